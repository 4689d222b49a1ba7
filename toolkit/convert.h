// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <cstdint>
#include <optional>

namespace tk {

// Text to a signed 32-bit whole number: leading blanks, then an optional sign,
// then decimal digits or hexadecimal ones after "$", "0x" or "x"; nothing may
// follow. The value must lie in the signed 32-bit range.
std::optional<int32_t> tryStrToInt(const QString &text);

// As tryStrToInt, but a text that is not a whole number throws tk::Failure
// with "'<text>' ist kein gültiger Integerwert".
int32_t StrToInt(const QString &text);

} // namespace tk
