#!/usr/bin/env python3
"""Checks that every source folder includes only the folders on its floor or below.

The floors, bottom up: platform; core; ui; the subsystems (engine, command, screens,
network, storage, library, setup), which may include one another; console; frontend.

A header stands on the floor of its body: a header x.h whose body x.cpp lives in another
folder is an error. The one exception are the climbs: a header named <folder>_calls.h
declares entry points that <folder>, a higher floor or another subsystem, defines for the
folder the header sits in (core/engine_calls.h), and counts with that folder.

No two folders include each other, not even two subsystems on the same floor: where both
need a piece it moves down to a floor both stand on, or becomes a declared climb.

src/frontend/sdl, the window thread, also never includes the show memory or the settings
(it reads nothing of the show memory). Every quoted include of a project header is
checked; system headers in angle brackets are not.

Usage: check_floors.py [SOURCE_ROOT]   (default: the src folder beside this script)
Prints one line per problem and exits 1 when there is any.
"""
import os
import re
import sys

FLOORS = {
    "platform": 0,
    "core": 1,
    "ui": 2,
    "engine": 3,
    "command": 3,
    "screens": 3,
    "network": 3,
    "storage": 3,
    "library": 3,
    "setup": 3,
    "console": 4,
    "frontend": 5,
}

# Headers a folder must not include even though their floor is below it.
FORBIDDEN = {
    "frontend/sdl": ("core/show_memory.h", "core/settings.h"),
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
CLIMB = re.compile(r"^([a-z]+)_calls\.h$")


def folder_of(relative):
    """The floor folder of a path relative to the source root ("frontend/sdl/x.cpp")."""
    return relative.split("/", 1)[0]


def source_files(root):
    """Every .h and .cpp under the root, as paths relative to it."""
    found = []
    for base, _dirs, files in os.walk(root):
        for name in sorted(files):
            if name.endswith((".h", ".cpp")):
                path = os.path.join(base, name)
                found.append(os.path.relpath(path, root).replace(os.sep, "/"))
    return sorted(found)


def check_headers(files):
    """A header beside its body, and every climb header named for a floor above its own."""
    problems = []
    bodies = {}
    for relative in files:
        if relative.endswith(".cpp"):
            bodies.setdefault(os.path.basename(relative)[:-4], []).append(relative)
    for relative in files:
        if not relative.endswith(".h"):
            continue
        name = os.path.basename(relative)
        folder = folder_of(relative)
        climb = CLIMB.match(name)
        if climb and climb.group(1) in FLOORS:
            called = climb.group(1)
            if folder in FLOORS and (called == folder or FLOORS[called] < FLOORS[folder]):
                problems.append(f"{relative}: a climb to {called}, which is below {folder}")
            continue
        here = os.path.dirname(relative)
        elsewhere = [b for b in bodies.get(name[:-2], []) if os.path.dirname(b) != here]
        beside = [b for b in bodies.get(name[:-2], []) if os.path.dirname(b) == here]
        if elsewhere and not beside:
            problems.append(f"{relative}: its body {elsewhere[0]} is in another folder")
    return problems


def check(root):
    files = source_files(root)
    problems = check_headers(files)
    includes = {}  # (from folder, to folder) -> the first include that makes the edge
    for relative in files:
        folder = folder_of(relative)
        if folder not in FLOORS:
            problems.append(f"{relative}: folder '{folder}' has no floor")
            continue
        with open(os.path.join(root, relative), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                header = match.group(1)
                target = folder_of(header)
                if target not in FLOORS:
                    continue  # a header beside the file, not a project folder
                if FLOORS[target] > FLOORS[folder]:
                    problems.append(
                        f"{relative}:{number}: includes {header}, a floor above {folder}")
                if target != folder:
                    includes.setdefault((folder, target), f"{relative}:{number} ({header})")
                for prefix, headers in FORBIDDEN.items():
                    if relative.startswith(prefix + "/") and header in headers:
                        problems.append(f"{relative}:{number}: {prefix} must not include {header}")
    for (a, b), where in sorted(includes.items()):
        if a < b and (b, a) in includes:
            problems.append(f"{a} and {b} include each other: {where} and {includes[(b, a)]}")
    return problems


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(here), "src")
    problems = check(root)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} problem(s) break the floors", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
