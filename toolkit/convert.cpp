// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/convert.h"
#include "toolkit/services.h"

namespace tk {

// Reads the text once from left to right, one index passing blanks, sign and base prefix before
// the digit loop takes the rest; StrToInt turns an empty result into an exception.
std::optional<int32_t> tryStrToInt(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    // The sign comes before the prefix: "-$10" gives -16, while "$-10" fails in the digit loop.
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';

    int base = 10;
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // Without this, an empty text, a lone sign or a bare "0x" would come out as 0.
    if (i == n)
        return std::nullopt;

    // Accumulate the magnitude; the negative range reaches one further.
    const int64_t limit = negative ? int64_t{2147483648} : int64_t{2147483647};
    int64_t value = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return std::nullopt;
        value = value * base + digit;
        // Checked after each digit, so the next multiplication starts from at most 2147483648 and
        // cannot overflow 64 bits, however long the text.
        if (value > limit)
            return std::nullopt;
    }
    // Negated while still 64 bits wide, since 2147483648 itself does not fit int32_t.
    return static_cast<int32_t>(negative ? -value : value);
}

int32_t StrToInt(const QString &text)
{
    if (const auto value = tryStrToInt(text))
        return *value;
    throw Failure(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(text));
}

} // namespace tk
