#!/usr/bin/env python3
"""Reads a Trellion grid through AT-SPI, as a screen reader would.

    atspi_read_grid.py PID NAME

Finds the table named NAME in the application of process PID, prints its counts, headers, cells,
states and extents, then prints "moving" and records the focus and name-change events that come
within a few seconds. Exit status 1 when the table is not found.
"""
import sys

import pyatspi
from gi.repository import GLib


def find_app(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def find_table(node, name, depth=0):
    if node is None or depth > 12:
        return None
    if node.getRole() == pyatspi.ROLE_TABLE and node.name == name:
        return node
    if node.getRole() == pyatspi.ROLE_TABLE:
        return None  # do not walk another table's cells
    for child in node:
        found = find_table(child, name, depth + 1)
        if found is not None:
            return found
    return None


def states(acc):
    shown = []
    state_set = acc.getState()
    for state, label in ((pyatspi.STATE_FOCUSED, "focused"), (pyatspi.STATE_SELECTED, "selected"),
                         (pyatspi.STATE_READ_ONLY, "read-only"), (pyatspi.STATE_FOCUSABLE, "focusable"),
                         (pyatspi.STATE_SHOWING, "showing")):
        if state_set.contains(state):
            shown.append(label)
    return ",".join(shown)


def main():
    pid, name = int(sys.argv[1]), sys.argv[2]
    app = find_app(pid)
    if app is None:
        print("no application with process id", pid)
        return 1
    grid = find_table(app, name)
    if grid is None:
        print("no table named", repr(name))
        return 1
    table = grid.queryTable()
    print(f"table {grid.name!r} rows={table.nRows} columns={table.nColumns} children={grid.childCount}")
    print("column headers: " + " | ".join(table.getColumnHeader(c).name for c in range(table.nColumns)))
    print("row headers: " + " | ".join(table.getRowHeader(r).name for r in range(table.nRows)))
    for r in range(table.nRows):
        for c in range(table.nColumns):
            cell = table.getAccessibleAt(r, c)
            ext = cell.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            index = table.getIndexAt(r, c)
            print(f"cell({r},{c}) {cell.name!r} role={cell.getRoleName()} index={index} "
                  f"at=({table.getRowAtIndex(index)},{table.getColumnAtIndex(index)}) "
                  f"states={states(cell)} extents=({ext.x},{ext.y} {ext.width}x{ext.height})")
    sys.stdout.flush()

    def on_event(event):
        if event.type.startswith("focus") or event.type == "object:state-changed:focused":
            if event.type == "object:state-changed:focused" and event.detail1 == 0:
                return
            print(f"event focus: {event.source.name!r} ({event.type}, {event.source.getRoleName()})")
        else:
            print(f"event name: {event.source.name!r} ({event.type})")
        sys.stdout.flush()

    pyatspi.Registry.registerEventListener(on_event, "focus:", "object:state-changed:focused",
                                           "object:property-change:accessible-name")

    def say_moving():
        print("moving")
        sys.stdout.flush()
        return False

    GLib.idle_add(say_moving)
    GLib.timeout_add(4000, lambda: pyatspi.Registry.stop())
    pyatspi.Registry.start()
    return 0


if __name__ == "__main__":
    sys.exit(main())
