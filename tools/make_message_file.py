#!/usr/bin/env python3
"""Builds a console message file ("66666666.NNN") from its text source.

Usage: make_message_file.py SOURCE.txt OUTPUT

Output layout: the language title and a NUL; then per message the u16 number
(little-endian), a u16 zero and the text with a NUL; then the end record 0xFFFF.
"""
import re
import struct
import sys


def unescape(text):
    out = bytearray()
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            if n == "n":
                out += b"\n"; i += 2; continue
            if n == "t":
                out += b"\t"; i += 2; continue
            if n == "\\":
                out += b"\\"; i += 2; continue
            if n == "x" and re.fullmatch(r"[0-9A-Fa-f]{2}", text[i + 2:i + 4]):
                out.append(int(text[i + 2:i + 4], 16)); i += 4; continue
        out += c.encode("latin-1")
        i += 1
    if 0 in out:
        raise SystemExit("a text may not hold a NUL byte")
    return bytes(out)


def main():
    source, output = sys.argv[1], sys.argv[2]
    title = b"English"
    records = {}
    with open(source, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            key, _, text = line.partition("\t")
            if key == "@title":
                title = unescape(text)
                continue
            number = int(key)
            if not 0 <= number < 1000:
                raise SystemExit(f"message number {number} out of range")
            records[number] = unescape(text)
    data = bytearray(title + b"\0")
    for number in sorted(records):
        data += struct.pack("<HH", number, 0) + records[number] + b"\0"
    data += struct.pack("<HH", 0xFFFF, 0)
    with open(output, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
