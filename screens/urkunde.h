// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An empty window that is created with the others and never shown.

#include "toolkit/form.h"

class TForm9 : public tk::Form {
    Q_OBJECT
public:
    explicit TForm9(tk::Services &services);
};
