// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Qt's own texts (edit box context menus, standard dialogs) in German, from
// the translations of the system's Qt.

namespace tk {

// Installs Qt's German translations into the running application, whatever
// the system's language. False when they are not installed.
bool installQtGerman();

} // namespace tk
