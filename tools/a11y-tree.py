#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints what a screen reader sees of the running game over the
# accessibility bus (AT-SPI): every showing window with its controls, each
# with role, name, description, value and "labelled by" relations.
# Run the game with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 in the same session bus.
#   tools/a11y-tree.py [application name, default velk]
import sys

import pyatspi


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


def main():
    wanted = sys.argv[1] if len(sys.argv) > 1 else "velk"
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == wanted:
            show(app, 0)
            return 0
    print("no application named %r on the bus" % wanted, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
