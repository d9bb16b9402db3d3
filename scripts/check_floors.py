#!/usr/bin/env python3
"""Checks that every source folder includes only the folders on its floor or below.

The floors, bottom up: platform; core; the subsystems (engine, command, screens,
network, storage, library, setup), which may include one another; console; frontend.
src/frontend/sdl, the window thread, also never includes the show memory or the settings
(it reads nothing of the show memory). Every quoted include of a project header is
checked; system headers in angle brackets are not.

Usage: check_floors.py [SOURCE_ROOT]   (default: the src folder beside this script)
Prints one line per offending include and exits 1 when there is any.
"""
import os
import re
import sys

FLOORS = {
    "platform": 0,
    "core": 1,
    "engine": 2,
    "command": 2,
    "screens": 2,
    "network": 2,
    "storage": 2,
    "library": 2,
    "setup": 2,
    "console": 3,
    "frontend": 4,
}

# Headers a folder must not include even though their floor is below it.
FORBIDDEN = {
    "frontend/sdl": ("core/show_memory.h", "core/settings.h"),
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(relative):
    """The floor folder of a path relative to the source root ("frontend/sdl/x.cpp")."""
    return relative.split("/", 1)[0]


def check(root):
    problems = []
    for base, _dirs, files in os.walk(root):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(base, name)
            relative = os.path.relpath(path, root).replace(os.sep, "/")
            folder = folder_of(relative)
            if folder not in FLOORS:
                problems.append(f"{relative}: folder '{folder}' has no floor")
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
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
                    for prefix, headers in FORBIDDEN.items():
                        if relative.startswith(prefix + "/") and header in headers:
                            problems.append(f"{relative}:{number}: {prefix} must not include {header}")
    return problems


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(here), "src")
    problems = check(root)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) break the floors", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
