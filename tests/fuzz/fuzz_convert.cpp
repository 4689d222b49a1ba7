// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the conversion of text to a whole number against a small model of its
// rules: leading blanks, an optional sign, decimal digits or hexadecimal ones
// after "$", "0x" or "x", nothing after them, and the signed 32-bit range.
// The model reads the text differently from the conversion: it cuts it into
// its parts first and judges the size of a number by its significant digits.

#include "toolkit/convert.h"
#include "toolkit/services.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

namespace {

std::optional<int64_t> model(std::u16string_view s)
{
    const size_t start = s.find_first_not_of(u' ');
    if (start == std::u16string_view::npos)
        return std::nullopt;
    s.remove_prefix(start);

    bool negative = false;
    if (s.starts_with(u'-') || s.starts_with(u'+')) {
        negative = s.front() == u'-';
        s.remove_prefix(1);
    }

    int base = 10;
    for (std::u16string_view prefix : {u"$", u"0x", u"0X", u"x", u"X"}) {
        if (s.starts_with(prefix)) {
            base = 16;
            s.remove_prefix(prefix.size());
            break;
        }
    }

    const std::u16string_view digits = base == 16 ? u"0123456789abcdefABCDEF" : u"0123456789";
    if (s.empty() || s.find_first_not_of(digits) != std::u16string_view::npos)
        return std::nullopt;

    const size_t significant = s.find_first_not_of(u'0');
    if (significant == std::u16string_view::npos)
        return 0;
    s.remove_prefix(significant);
    if (s.size() > (base == 16 ? 8u : 10u))
        return std::nullopt;

    uint64_t magnitude = 0;
    for (char16_t c : s) {
        const int digit = c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10;
        magnitude = magnitude * base + digit;
    }
    if (magnitude > (negative ? 2147483648u : 2147483647u))
        return std::nullopt;
    return negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
}

[[noreturn]] void fail(const char *what, const QString &text)
{
    std::fprintf(stderr, "%s for the text \"%s\"\n", what, qUtf8Printable(text));
    std::abort();
}

// The first byte chooses how the rest becomes text: UTF-8, or raw UTF-16 code
// units (lone surrogates, full-width digits and other non-Latin characters).
QString textOf(const uint8_t *data, size_t size)
{
    if (size == 0)
        return {};
    if (data[0] & 1) {
        QString text(qsizetype((size - 1) / 2), Qt::Uninitialized);
        std::memcpy(text.data(), data + 1, text.size() * sizeof(char16_t));
        return text;
    }
    return QString::fromUtf8(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = textOf(data, size);
    const std::optional<int64_t> expected
        = model(std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()), text.size()));

    const std::optional<int32_t> value = tk::tryStrToInt(text);
    if (value.has_value() != expected.has_value())
        fail(expected ? "rejected a whole number" : "accepted a text that is no whole number", text);
    if (value && *value != *expected)
        fail("gave the wrong value", text);

    try {
        const int32_t converted = tk::StrToInt(text);
        if (!expected || converted != *expected)
            fail("StrToInt disagrees", text);
    } catch (const tk::Failure &failure) {
        if (expected)
            fail("StrToInt failed on a whole number", text);
        if (failure.message() != u'\'' + text + QStringLiteral("' ist kein gültiger Integerwert"))
            fail("wrong message", text);
        if (std::strcmp(failure.what(), failure.message().toUtf8().constData()) != 0)
            fail("what() differs from the message", text);
    }
    return 0;
}
