// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/services.h"

namespace tk {

Failure::Failure(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}

} // namespace tk
