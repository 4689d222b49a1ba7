// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// All of the toolkit's controls in one include, for code that still takes them together.
//
// New code includes the unit of the job it needs instead.

#include "toolkit/controls.h"
#include "toolkit/focus_ring.h"
#include "toolkit/palette.h"
#include "toolkit/pictures.h"
