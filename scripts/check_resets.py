#!/usr/bin/env python3
"""Finds every mutable global of the folder libraries that no folder reset covers.

Built from the symbol tables and relocations of the static libraries (nm, objdump): the
mutable globals are the data and bss symbols of libzn_<folder>.a; a global is covered when
a function reachable from one of the folder resets (Reset<Folder>State, ResetProcessState)
refers to it. A global that stays as it is on purpose is listed, with its reason, in
tests/floors/reset_exceptions.txt.

Usage: check_resets.py BUILD_DIR
Prints one line per global no reset covers and exits 1 when there is any.
"""
import os
import re
import subprocess
import sys

FOLDERS = ["platform", "core", "ui", "engine", "command", "screens", "network", "storage",
           "library", "setup", "console", "frontend"]
ROOTS = {"zn::ResetProcessState()"}
SKIP = re.compile(r"^(guard variable|vtable|typeinfo|construction vtable|VTT)|"
                  r"__PRETTY_FUNCTION__|__func__|\._anon_|^\.L|^_GLOBAL_|^__odr_asan|^__asan|::kRows$")
HERE = os.path.dirname(os.path.abspath(__file__))
EXCEPTIONS = os.path.join(os.path.dirname(HERE), "tests", "floors", "reset_exceptions.txt")


def run(args):
    return subprocess.run(args, capture_output=True, text=True, check=True).stdout


def data_symbols(library):
    """{object: [(section, start, end, name)]} of the writable data and bss objects."""
    found = {}
    member = None
    for line in run(["nm", "-C", "-f", "sysv", "--defined-only", library]).splitlines():
        if line.startswith("Symbols from "):
            member = line.split("[", 1)[-1].split("]", 1)[0]
            continue
        parts = [p.strip() for p in line.split("|")]
        if len(parts) != 7 or parts[3] != "OBJECT" or parts[6] not in (".data", ".bss"):
            continue
        name, start, size, section = parts[0], int(parts[1], 16), int(parts[4] or "0", 16), parts[6]
        if SKIP.search(name):
            continue
        found.setdefault(member, []).append((section, start, start + size, name))
    return found


def references(library, symbols):
    """{function: set(names)} of what each function's code refers to."""
    refs = {}
    member = None
    function = None
    pending = None  # a RIP-relative reference waiting for the next instruction's address

    def settle(next_address):
        nonlocal pending
        if pending is None:
            return
        owner, base, address, addend, relative = pending
        pending = None
        # A RIP-relative field holds the target less the distance to the next instruction.
        target = addend + (next_address - address if relative and next_address else 0)
        for sect, start, end, name in symbols.get(member, []):
            if sect == base and start <= target < end:
                refs[owner].add(name)
                return

    for line in run(["objdump", "-dr", "-C", "--no-show-raw-insn", library]).splitlines():
        if line.endswith("file format elf64-x86-64"):
            settle(None)
            member = line.split(":", 1)[0].split("(")[-1].rstrip(")")
            continue
        header = re.match(r"^([0-9a-f]+) <(.*)>:$", line)
        if header:
            settle(None)
            function = header.group(2)
            refs.setdefault(function, set())
            continue
        instruction = re.match(r"^\s+([0-9a-f]+):\t", line)
        if instruction:
            settle(int(instruction.group(1), 16))
            # A call or jump inside the file carries no relocation, only its target's name.
            call = re.search(r"\t(?:call|jmp)\w*\s+[0-9a-f]+ <([^>]*?)(?:\+0x[0-9a-f]+)?>$", line)
            if call and function is not None and call.group(1) != function:
                refs[function].add(call.group(1))
            continue
        reloc = re.match(r"^\s+([0-9a-f]+): (R_X86_64_\w+)\s+(.*)$", line)
        if not reloc or function is None:
            continue
        settle(None)
        kind, target = reloc.group(2), reloc.group(3).strip()
        section = re.match(r"^(\.bss|\.data)([+-]0x[0-9a-f]+)?$", target)
        if section:
            addend = int(section.group(2) or "0", 16)
            relative = kind in ("R_X86_64_PC32", "R_X86_64_PLT32", "R_X86_64_GOTPCREL")
            pending = (function, section.group(1), int(reloc.group(1), 16), addend, relative)
            continue
        refs[function].add(re.sub(r"([+-]0x[0-9a-f]+)$", "", target))
    settle(None)
    return refs


def main(argv):
    build = argv[1]
    symbols, refs, owner = {}, {}, {}
    for folder in FOLDERS:
        library = os.path.join(build, f"libzn_{folder}.a")
        found = data_symbols(library)
        for member, rows in found.items():
            for row in rows:
                owner[row[3]] = folder
        symbols.update({(folder, m): r for m, r in found.items()})
        for function, names in references(library, found).items():
            refs.setdefault(function, set()).update(names)
    roots = set(ROOTS) | {f for f in refs if re.match(r"^zn::Reset\w*State\(\)$", f)}
    reached, todo = set(), list(roots)
    while todo:
        function = todo.pop()
        if function in reached:
            continue
        reached.add(function)
        for name in refs.get(function, ()):
            # Everything a reset calls counts: a global written by a routine that a reset
            # runs (a publish, a stop) is covered by that reset.
            if name in refs and name not in reached:
                todo.append(name)
    covered = set()
    for function in reached:
        covered |= refs.get(function, set())
    exceptions = set()
    if os.path.exists(EXCEPTIONS):
        for line in open(EXCEPTIONS):
            line = line.split("#", 1)[0].strip()
            if line:
                exceptions.add(line)
    missing = sorted((owner[n], n) for n in owner if n not in covered and n not in exceptions)
    for folder, name in missing:
        print(f"{folder}: {name} is covered by no reset")
    if missing:
        print(f"{len(missing)} global(s) no reset covers", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
