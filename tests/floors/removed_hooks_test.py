#!/usr/bin/env python3
"""A lower floor reaches a higher one by declared entry points only: the hook tables that
once stood beside them stay gone from src/. Screen hooks and the macro replay observer are
run-time hooks that a screen or a test installs, and are not listed here."""
import os
import re
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

REMOVED = (
    "g_CommandLineHooks",
    "g_ConsoleModeHooks",
    "g_HotSpotHooks",
    "g_PanelLinkHooks",
    "g_MacroEditorFadesTick",
)
PATTERN = re.compile(r"\b(" + "|".join(REMOVED) + r")\b")


def find(source_root):
    """One line per use of a removed name under source_root."""
    hits = []
    for base, _dirs, files in os.walk(source_root):
        for name in sorted(files):
            path = os.path.join(base, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    match = PATTERN.search(line)
                    if match:
                        relative = os.path.relpath(path, source_root)
                        hits.append(f"{relative}:{number}: {match.group(1)}")
    return hits


def main():
    failures = []
    hits = find(os.path.join(ROOT, "src"))
    if hits:
        failures.append("removed hook tables are back:\n" + "\n".join(hits))

    # The scan itself finds a planted name, and not a longer name that contains one.
    work = tempfile.mkdtemp(prefix="zn-hooks-")
    try:
        with open(os.path.join(work, "planted.h"), "w") as f:
            f.write("extern HotSpotHooks g_HotSpotHooks;\nint g_PanelLinkHooksSeen;\n")
        planted = find(work)
        if planted != ["planted.h:1: g_HotSpotHooks"]:
            failures.append("the scan does not see what it should: " + repr(planted))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
