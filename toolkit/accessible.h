// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What screen readers get of the toolkit's own widget kinds.

namespace tk {

// Installs, once per process, the factory that gives pictures, gauges and game
// windows their roles for screen readers. Their constructors call it.
void installAccessibleFactory();

} // namespace tk
