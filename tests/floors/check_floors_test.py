#!/usr/bin/env python3
"""The floors check passes on the tree and catches includes that break the floors."""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
CHECK = os.path.join(ROOT, "scripts", "check_floors.py")


def run(source_root):
    return subprocess.run([sys.executable, CHECK, source_root], capture_output=True, text=True)


def planted(relative, line):
    """A copy of src/ with one line added at the top of one file."""
    work = tempfile.mkdtemp(prefix="zn-floors-")
    tree = os.path.join(work, "src")
    shutil.copytree(os.path.join(ROOT, "src"), tree)
    path = os.path.join(tree, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    old = open(path).read() if os.path.exists(path) else ""
    with open(path, "w") as f:
        f.write(line + "\n" + old)
    return work, tree


def main():
    failures = []
    result = run(os.path.join(ROOT, "src"))
    if result.returncode != 0:
        failures.append("the tree itself breaks the floors:\n" + result.stdout)

    cases = [
        ("core/heap.cpp", '#include "console/dispatcher.h"', True),
        ("core/heap.h", '#include "engine/editor.h"', True),
        ("engine/editor.cpp", '#include "console/panel_link.h"', True),
        ("setup/main_menu.cpp", '#include "frontend/panel_side.h"', True),
        ("platform/clock.cpp", '#include "core/arena.h"', True),
        ("frontend/sdl/window_thread.cpp", '#include "core/show_memory.h"', True),
        ("frontend/sdl/window_thread.cpp", '#include "core/settings.h"', True),
        ("newfolder/x.cpp", '#include "core/arena.h"', True),
        ("ui/text_screen.cpp", '#include "engine/editor.h"', True),
        ("core/heap.cpp", '#include "ui/messages.h"', True),
        # Two folders that include each other (command already includes the engine).
        ("engine/editor.cpp", '#include "command/command_state.h"', True),
        # A header away from its body, and a climb to a floor that is not above.
        ("core/dispatcher.h", '#pragma once', True),
        ("engine/core_calls.h", '#pragma once', True),
        # Allowed: a floor below, and a subsystem beside another.
        ("console/dispatcher.cpp", '#include "engine/editor.h"', False),
        ("command/parser.cpp", '#include "engine/editor.h"', False),
        ("engine/editor.cpp", '#include "ui/screen_manager.h"', False),
        ("ui/modal.cpp", '#include "ui/console_calls.h"', False),
        ("frontend/program.cpp", '#include "console/console_main.h"', False),
    ]
    for relative, line, caught in cases:
        work, tree = planted(relative, line)
        try:
            result = run(tree)
        finally:
            shutil.rmtree(work, ignore_errors=True)
        if (result.returncode != 0) != caught:
            what = "not caught" if caught else "refused"
            failures.append(f"{line} in {relative}: {what}\n{result.stdout}")

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
