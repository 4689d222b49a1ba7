#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints what a screen reader sees of the running game over the
# accessibility bus (AT-SPI): every showing window with its controls, each
# with role, name, description, value and "labelled by" relations.
# Run the game with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 in the same session bus.
#   tools/a11y-tree.py [application name, default de.velk.Velk]
# The game is listed under its application name, which is the name the desktop
# knows it by (its desktop entry's, de.velk.Velk). A game that is still
# starting is waited for, up to ten seconds.
import sys
import time

import pyatspi

GAME = "de.velk.Velk"


def relations(acc):
    out = []
    for rel in acc.getRelationSet():
        if rel.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            out.append("labelled by " + "; ".join(
                repr(rel.getTarget(i).name) for i in range(rel.getNTargets())))
    return out


def value(acc):
    try:
        v = acc.queryValue()
        return "value %g of %g" % (v.currentValue, v.maximumValue)
    except NotImplementedError:
        return None


def show(acc, depth):
    states = acc.getState()
    if depth > 1 and not states.contains(pyatspi.STATE_SHOWING):
        return
    parts = [acc.getRoleName(), repr(acc.name)]
    if acc.description:
        parts.append("description " + repr(acc.description))
    v = value(acc)
    if v:
        parts.append(v)
    parts += relations(acc)
    if states.contains(pyatspi.STATE_FOCUSED):
        parts.append("FOCUSED")
    print("  " * depth + ", ".join(parts))
    for child in acc:
        if child is not None:
            show(child, depth + 1)


def find(wanted):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == wanted:
            return app
    return None


def main():
    wanted = sys.argv[1] if len(sys.argv) > 1 else GAME
    deadline = time.monotonic() + 10
    app = find(wanted)
    while app is None and time.monotonic() < deadline:
        time.sleep(0.5)
        app = find(wanted)
    if app is None:
        names = [a.name for a in pyatspi.Registry.getDesktop(0) if a is not None]
        print("no application named %r on the bus (there: %s)" % (wanted, ", ".join(map(repr, names)) or "none"),
              file=sys.stderr)
        return 1
    show(app, 0)
    return 0


if __name__ == "__main__":
    sys.exit(main())
