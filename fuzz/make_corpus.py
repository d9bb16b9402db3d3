#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/.

Each seed is a small input of the target's own format (see the comment at the top of
fuzz/<target>.cpp), nearly all of them valid, so that the fuzzers start from inputs that
reach deep into their parsers; a few are inputs of faults fixed since, kept as
regressions. Also writes each target's dictionary, fuzz/dict/<target>.dict. Run it again
after changing a format; its output is committed.
"""
import os
import shutil
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus")


def u16(v):
    return struct.pack("<H", v)


def u32(v):
    return struct.pack("<I", v)


def text(s, width):
    b = s.encode("ascii")[:width]
    return b + bytes(width - len(b))


# ---------------------------------------------------------------------------------------
# Fixture type records, file form.

NONE = 99


def even_steps(n, prefix, code=NONE):
    return [(f"{prefix}{i}", i * 65536 // n, (i + 1) * 65536 // n - 1, 0, code) for i in range(n)]


def fixture_record(name, file_name, footprint, params, controls=0, control_offset=NONE,
                   older=False, mount=2):
    """params: (name, function, coarse, fine, steps, home, sub, group, invert)."""
    out = bytearray()
    out += text(name, 5) + text(file_name, 12) + text("made for fuzzing", 25)
    out += u16(540) + u16(270) + bytes([1, 2, footprint, mount])
    checksum = sum(out[:50]) & 0xFFFF
    out += u16(checksum if older else (checksum + 1) & 0xFFFF)
    out += bytes([control_offset, 10, controls, len(params)])
    for i in range(controls):
        out += text(f"Ctl{i}", 6) + bytes([200 + i, 3, i % 3])
    for (pname, function, coarse, fine, steps, home, sub, group, invert) in params:
        out += text(pname, 8) + u16(home) + bytes([function, sub, coarse, fine, invert, group, 1])
        out += bytes([len(steps)]) if older else bytes([0]) + u16(len(steps))
        for (sname, lo, hi, stop, code) in steps:
            out += text(sname, 6) + u16(lo) + u16(hi) + bytes([stop, code])
    return bytes(out)


def dimmer_only():
    return fixture_record("DIM", "FUZZDIM-.---", 1,
                          [("Dimmer", 20, 0, NONE, [("Dim", 0, 0xFFFF, 0, 7)], 0, 0, 0, 0)])


def small_head():
    full = [("Full", 0, 0xFFFF, 0, NONE)]
    return fixture_record("HEAD", "FUZZHEAD.---", 8, [
        ("Dimmer", 20, 0, NONE, [("Dim", 0, 0xFFFF, 0, 7)], 0, 0, 0, 0),
        ("Pan", 0, 1, 2, full, 32768, 0, 0, 0),
        ("Tilt", 1, 3, 4, full, 32768, 0, 0, 1),
        ("Color", 47, 5, NONE, even_steps(4, "C", 2), 0, 0, 2, 0),
        ("Gobo", 60, 6, NONE, even_steps(3, "G", 1), 0, 0, 3, 0),
        ("Control", 106, 7, NONE, even_steps(2, "K"), 0, 0, 5, 0),
    ], controls=3, control_offset=7)


def older_head():
    # The older form: 8-bit dimmer values, 18-byte parameter heads, the plain checksum.
    return fixture_record("OLD", "FUZZOLD-.---", 4, [
        ("Dimmer", 20, 0, NONE, [("Dim", 0, 255, 0, NONE)], 200, 0, 0, 0),
        ("Cyan", 40, 1, NONE, [("Full", 0, 255, 0, NONE)], 0, 0, 2, 0),
        ("Magenta", 41, 2, NONE, [("Full", 0, 255, 0, NONE)], 0, 0, 2, 0),
        ("Yellow", 42, 3, NONE, [("Full", 0, 255, 0, NONE)], 0, 0, 2, 0),
    ], older=True, mount=1)


def scroller():
    return fixture_record("SCRL", "FUZZSCRL.---", 2, [
        ("Dimmer", 20, 98, NONE, [("Dim", 0, 0xFFFF, 0, 7)], 0, 0, 0, 0),
        ("Scroll", 50, 0, 1, even_steps(16, "F", 3), 0, 0, 2, 0),
    ], mount=0)


def single_records(*pairs):
    out = bytearray([0])
    for slot, record in pairs:
        out += bytes([slot]) + u16(len(record)) + record
    return bytes(out)


def show_section(*records):
    out = bytearray([1])
    for record in records:
        out += u32(len(record)) + record
    return bytes(out + u32(0))


# ---------------------------------------------------------------------------------------
# Patch lists: {u8 window, u16 offset, u8 length, bytes}.

def patch(window, offset, data):
    return bytes([window]) + u16(offset) + bytes([len(data)]) + data


# ---------------------------------------------------------------------------------------
# Messages.

def message_file(title, records, end=True):
    out = bytearray(title.encode("ascii") + b"\0")
    for number, message in records:
        out += u16(number) + u16(0) + message.encode("ascii") + b"\0"
    if end:
        out += u16(1000) + u16(0)
    return bytes(out)


# ---------------------------------------------------------------------------------------
# Panel link: escaped frames and chunks {u8 kind, u8 length, bytes}.

def frame(kind, data=b""):
    return b"\x01" + kind.encode("ascii") + data.replace(b"\x01", b"\x01\x01")


def chunk(kind, data):
    assert len(data) < 256
    return bytes([kind, len(data)]) + data


def key(code, pressed):
    return frame("c", bytes([0x20 | (code & 0x1F), (code & 0xE0) | (2 if pressed else 0)]))


# ---------------------------------------------------------------------------------------
# Profile: five lengths, five texts, the file.

def profile(section, key_, value, other_section, other_key, file_text):
    texts = [section, key_, value, other_section, other_key]
    head = bytes(len(t) for t in texts)
    return head + "".join(texts).encode("ascii") + file_text.encode("ascii")


# ---------------------------------------------------------------------------------------
# Floppy requests: {kind, head, u16 cylinder, sector, count}, then data.

def request(kind, head, cylinder, sector, count):
    return bytes([kind, head]) + u16(cylinder) + bytes([sector, count])


def format_entries(cylinder, head):
    return b"".join(bytes([cylinder, head, s, 2]) for s in range(1, 19))


# ---------------------------------------------------------------------------------------
# Packed blocks of the block codec.

# Packed blocks as PackBlock writes them (header and stream, hexadecimal), of the
# sources below: three level lists of 39 channels, a command text, a run of 2,000 'x'.
PACKED_BLOCKS = {
    "levels": (
        "5a010000da0100007d36e901013c6461c00d4a81fd1ef15ef78af0f0f79e2f7af54b980e6038ee38ee38c0e3"
        "038c17560bab05d5775d5775d561a611846118461184611846118461961a61ab0d586ac3561ab0d5ffdd0472"
        "82867828e7c24420970c275005750858f2c2d398171102f2285fc60c2a20eb5187679a1dce7078238792903c"
        "f4a18b4c1912032e9c33aa0346a4352486bca0daaa0dd961c1561e9ac0f5f3c3db303e1343e7d00fb4e0fcf4"
        "43f9d209fe9844ad08f0409db54edca76f53b809dc34ef5d3bda4ef753be14ef953be84ee3277253b989dcf4"
        "ee9277553bb09ddb4eef277853bc69df6277dc9df8a77e89dfba77f49dfea7612762a76913b253b313b5a9da"
        "f4ed9276d93b75ff3bde4ef893be64ee22771d3b949dcd4ee82774d3bac9dd94eee2777d3bc49df5277913be"
        "f4efc93bf54efe13bfb4eff93b0d3b193b4a9d949d9a9dea276c13b669db74edda76f93b829deaa77b09deda"
        "77be9df1c100"
    ),
    "text": (
        "3f0000000201000033a91e0100324a728dad17033e62a9b41d0931fb182aa94b792e86b11e3fb00000a4a6a2"
        "ae4481e98ad0402700baf6fe0d470c2ce8900dbd04b4a66eb639237fb13fd5"
    ),
    "run": (
        "0d000000d007000058528e01000928044bfc3269fe0e40100c"
    ),
}


def codec_sources():
    """The bytes of PACKED_BLOCKS before packing, for the round-trip target."""
    levels = b""
    for cue in range(3):
        for ch in range(1, 40):
            levels += u16(ch) + u16((ch * 7 + cue * 50) % 256 * 256)
        levels += u16(0xFFFF)
    command = (b"REC CUE 5 ENTER; REC CUE 6 ENTER; GROUP 1 AT FULL; GROUP 2 AT 50; "
               b"CUE 5 TIME 3 ENTER; ") * 3
    return {"levels": levels, "text": command, "run": b"x" * 2000}


def from_bits(bits):
    """Bytes of a string of 0 and 1 (blanks ignored), the last byte filled with zeros."""
    bits = bits.replace(" ", "")
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


def block(stream, unpacked, crc):
    head = u32(len(stream)) + u32(unpacked) + u16(crc)
    return head + u16(sum(head) & 0xFFFF) + stream


PEER_NODE = bytes([0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE])
OWN_NODE = bytes([0x02, 0x11, 0x22, 0x33, 0x44, 0x55])


def net_chunk(kind, data):
    return bytes([kind]) + u16(len(data)) + data


def ident(node, name, state, net=0):
    body = node + bytes(10) + u16(72) + u16(0) + u16(1) + b"3.34" + bytes([len(name)]) + \
        text(name, 22) + b"\0" + bytes([0x80 + state, net + 20]) + bytes(150) + u16(248) + \
        bytes([2, 1, net, 0x21])
    assert len(body) == 208
    return body


def control(node, sub, payload, kind=1100):
    return node + bytes(10) + u16(kind) + u16(sub) + payload


def member(role, state, node, name):
    return bytes([role, state]) + node + text(name, 23) + b"\x01" + bytes([0x21, 0xFF]) + \
        bytes([0xFF] * 14)


def envelope(socket, to, frm, packet):
    return b"ZNX1" + struct.pack(">HH", socket, socket) + to + frm + \
        bytes([0, 0, 0, 0, 0, 0, 6, 1, 0, 0, 0, 0]) + packet


def seeds():
    head, dim, old, scrl = small_head(), dimmer_only(), older_head(), scroller()
    yield "fixture_record", "head", single_records((3, head))
    yield "fixture_record", "dimmer-then-scroller", single_records((0, dim), (1, scrl))
    yield "fixture_record", "older-form", single_records((5, old))
    yield "fixture_record", "show-section", show_section(head, scrl, old)

    yield "fixture_cache", "as-written", b""
    yield "fixture_cache", "comment", patch(1, 20, b"another comment\0")
    yield "fixture_cache", "slot-offsets", patch(25, 96, u32(300000))

    yield "messages", "small", message_file("English", [
        (1, "Hello"), (100, "Event queue full"), (500, "%s items on %u cues, 100%%")])
    yield "messages", "no-end", message_file("Deutsch", [(2, "Zwei"), (2, "Noch zwei"),
                                                         (999, "Hilfe")], end=False)
    yield "messages", "title-only", b"Titel ohne Ende"

    ops = bytes([4, 7, 50, 0,  0, 40, 0, 2,  5, 7, 20, 0,  3, 0, 0, 0,  2, 1, 0, 9,  1, 2, 0, 0])
    yield "snapshot", "as-saved", b"\x00\x00"
    yield "snapshot", "operations", b"\x00" + bytes([len(ops) // 4]) + ops
    yield "snapshot", "through-file", b"\x01\x02" + ops[:8] + b"3.34\0\0" + b"\x00"
    yield "snapshot", "heap-words", b"\x00\x00" + patch(0, 16, u32(0)) + patch(0, 24, u16(0))
    # The dim palettes' descriptor naming the position palettes' block, then an insert.
    yield "snapshot", "shared-table-block", b"\x00\x01" + bytes([4, 0, 50, 0]) + \
        patch(0, 0xBE - 0x94, u32(0x400000 - 8))

    status = bytes(range(8)) + bytes(range(100, 148)) + bytes(13) + b"\x01" + bytes(5) + \
        u32(0x01020304) + b"\x02\x00"
    yield "panel_link", "controls", b"\x00\x00" + chunk(0, key(12, True) + key(12, False) +
                                                     frame("c", b"\x88\x40") +
                                                     frame("c", b"\x13\xfe"))
    yield "panel_link", "status-version", b"\x06\x00" + chunk(0, frame("e", status)) + \
        chunk(4, b"\x04" + frame("v", b"1.00-M24"))
    yield "panel_link", "to-panel", b"\x00\x00" + chunk(1, frame("S", bytes(range(24)))) + \
        chunk(1, frame("E") + frame("V") + frame("O")) + chunk(3, b"\x00" * 3)
    yield "panel_link", "text-entry", b"\x01\x10" + chunk(0, key(2, True) + key(2, False) +
                                                      key(2, True) + key(10, True)) + \
        chunk(2, b"D" + bytes(range(40)))

    for name, value in [("own-temp", b"\x00TEMP\\wQteKorvoZel.mem"),
                        ("drive-show", b"\x00C:SHOWS\\DEMO.SHW"),
                        ("link-inside", b"\x01C:\\LIB\\demo.shw"),
                        ("linked-drive", b"\x01A:DISK\\NEW.SHW"),
                        ("drive-of-links", b"\x00D:shows\\deeper\\X.SHW")]:
        yield "paths", name, value

    yield "profile", "crlf", profile("Console", "Language", "2", "Display", "Monitors",
                                     "[Console]\r\nLanguage=1\r\n\r\n[Display]\r\nMonitors=2\r\n")
    yield "profile", "new-section", profile("Network", "Interface", " lo ", "console", "language",
                                            "; settings\n[Console]\nlanguage = 'one'\n")
    yield "profile", "empty-file", profile("A", "b", "\"quoted\"", "A", "c", "")
    yield "profile", "cut-crlf", profile("S", "new", "x", "S", "k", "[S]\r\nk=v\r")

    data = bytes((i * 7) & 0xFF for i in range(1024))
    yield "floppy", "write-read", request(1, 0, 3, 5, 2) + data + request(0, 0, 3, 5, 2)
    yield "floppy", "format", request(2, 1, 79, 0, 18) + format_entries(79, 1) + \
        request(3, 0, 79, 18, 0) + request(4, 0, 0, 0, 0)
    yield "floppy", "protected", request(5, 1, 0, 0, 0) + request(1, 0, 0, 1, 1) + data[:512] + \
        request(5, 0, 0, 0, 0) + request(6, 0, 0, 0, 0) + request(0, 0, 0, 1, 1) + \
        request(6, 0, 0, 0, 0)

    # Level lists: form and count (bit 0 ranged, count in the remaining 15 bits), the
    # channel the look-ups ask for, then the list.
    def levels(ranged, count, probe, *words):
        head = bytes([(1 if ranged else 0) | ((count & 0x7F) << 1), count >> 7])
        return head + u16(probe) + b"".join(u16(w) for w in words)
    yield "level_lists", "ranged-run", levels(True, 512, 3, 0x4000, 4, 128, 6, 128, 0xFFFF)
    yield "level_lists", "ranged-palette", levels(True, 512, 6, 5 | 0x8000, 0x7000 | 10, 0xFFFF)
    yield "level_lists", "plain-attributes", levels(False, 512, 65, 64, 0, 65 | 0x8000, 0x7FFF,
                                                    1, 0xFFFF)

    # Block codec: a mode byte (bit 0 mend the header sum, bit 1 set the packed size to the
    # bytes present), then the block.
    for name, hexdigits in PACKED_BLOCKS.items():
        yield "block_codec", name, b"\0" + bytes.fromhex(hexdigits)
    yield "block_codec", "empty", b"\0" + block(bytes(7), 0, 0)
    yield "block_codec", "one-literal", b"\0" + block(bytes.fromhex("00010000041000"), 1, 0x30C0)
    # One LL symbol, a match of 256 from before the first byte: 256 zeros.
    yield "block_codec", "match-before-start", b"\3" + block(
        from_bits("0000000000000001 00000 00000 000000000 111111101 0000 0000"), 256, 0)
    # Found by fuzzing: matches that lie wholly before the first byte, then room behind.
    yield "block_codec", "matches-before-start", b"\0" + block(
        from_bits("0000000000001010 00000 00000 000000000 100000000 0000 0011" + "0" * 20), 30, 0)
    for name, data in codec_sources().items():
        yield "block_round_trip", name, data
    yield "block_round_trip", "short", b"AUxxxx"

    # Network packets: setup flags, then chunks for the identification and control
    # handlers and the envelope reader.
    session = member(0, 1, PEER_NODE, "PEER") + member(2, 4, OWN_NODE, "OWN")
    clock = bytes([1, 30, 15, 10, 19, 12, 26, 20])
    yield "network_packets", "ident", b"\x04" + net_chunk(0, ident(PEER_NODE, "PEER", 5))
    yield "network_packets", "session-list", b"\x05" + \
        net_chunk(1, control(PEER_NODE, 1, u16(2) + session))
    yield "network_packets", "status-event", b"\x07" + \
        net_chunk(1, control(PEER_NODE, 2, u16(0x0141) + b"\x01\x00" + clock))
    yield "network_packets", "status-screen", b"\x07" + \
        net_chunk(1, control(PEER_NODE, 2, u16(0) + b"\x10\x00" + clock) * 1)
    yield "network_packets", "node-reply", b"\x01" + net_chunk(0, ident(PEER_NODE, "NODE", 5)[:202] +
                                                             u16(249) + bytes(4)) + \
        net_chunk(0, control(PEER_NODE, 80, u16(1) + bytes(352), kind=101))
    yield "network_packets", "envelope", b"\x00" + \
        net_chunk(2, envelope(0x40E8, bytes([0xFF] * 6), PEER_NODE, ident(PEER_NODE, "PEER", 5)))

    # CITP and discovery: setup flags, then chunks for the CITP group, the visualiser's
    # stream and the discovery port.
    def citp(layer, message, data, size=None):
        body = layer + message + data
        return b"CITP\x01\x00" + u16(0) + u32(size if size is not None else 20 + len(body)) + \
            u16(1) + u16(1) + body
    ploc = citp(b"PINF", b"PLoc", u16(4810) + b"Visualizer\0Viz\0Running\0")
    yield "citp_discovery", "capture", b"\x00" + net_chunk(0, ploc)
    yield "citp_discovery", "selection", b"\x02" + net_chunk(1, citp(
        b"FSEL", b"Sele", b"\x01\x00" + u16(3) + u16(1) + u16(2) + u16(450)) + citp(
        b"FSEL", b"DeSe", u16(1) + u16(2)))
    yield "citp_discovery", "levels", b"\x00" + net_chunk(1, citp(
        b"SDMX", b"ChBk", b"\x00\x01" + u16(0) + u16(4) + bytes([10, 20, 30, 40]))[:30]) + \
        net_chunk(1, citp(b"SDMX", b"ChBk", b"\x00\x01" + u16(0) + u16(4) + bytes([10, 20, 30, 40]))[30:])
    node_announcement = b"\x28\x19\x00\x00" + b"0\x02\x00\x00" + b"3.34" + \
        b"NODE".ljust(23, b"\0") + b"\x01"
    record = u16(1) + bytes([0, 0x50, 0xC2, 1, 2, 3]) + bytes(227) + b"D" + bytes(118)
    node_reply = b"\x28\x19\x01\x00" + bytes(16) + u16(101) + u16(80) + record + \
        bytes(532 - 20 - len(record)) + u16(248)
    yield "citp_discovery", "node", b"\x00" + net_chunk(5, node_announcement) + \
        net_chunk(5, node_reply)
    # File requests and replies of socket 3 (the node bytes are stamped by the target).
    def file_packet(command, p1=0, p2=0, body=b"", length=16):
        p = bytes(6) + bytes([command, 0]) + u32(p1) + u32(p2) + body
        return p + bytes(max(0, length - len(p)))

    def path_field(path):
        return path.encode("ascii") + bytes(100 - len(path))
    yield "file_requests", "list", net_chunk(0, file_packet(0))
    yield "file_requests", "find", net_chunk(0, file_packet(1, 0x10, 0, path_field("0:.\\SHOWS\\*.*"))) + \
        net_chunk(0, file_packet(2, length=302)) + net_chunk(0, file_packet(3, length=302))
    yield "file_requests", "read", net_chunk(0, file_packet(9, 0x200, 0, path_field("0:.\\SHOWS\\DEMO.ZN"))) + \
        net_chunk(0, file_packet(11, 3, 512)) + net_chunk(0, file_packet(10, 3))
    yield "file_requests", "write", net_chunk(0, file_packet(9, 0x261, 0x180, path_field("0:.\\SHOWS\\NEW.ZN"))) + \
        net_chunk(0, file_packet(12, 3, 5, b"hello", 528)) + net_chunk(0, file_packet(10, 3))
    yield "file_requests", "folders", net_chunk(0, file_packet(4, 0, 0, path_field("0:.\\NEW"))) + \
        net_chunk(0, file_packet(5, 0, 0, path_field("0:.\\NEW") + path_field("0:.\\OLD"), 216)) + \
        net_chunk(0, file_packet(7, 0, 0, path_field("0:.\\OLD")))
    find_data = bytes(21) + b"\x20" + u16(0) + u16(0x5021) + u32(11) + text("DEMO.ZN", 256)
    yield "file_requests", "replies", net_chunk(1, file_packet(15, body=find_data, length=302)) + \
        net_chunk(2, file_packet(14, 1, 0, b"0\0" + text("Hard   disk\"PEER", 35) + b"\x80", 510)) + \
        net_chunk(0xFF, file_packet(25, 4, 0, b"data", 528))

    # USITT ASCII text: this console's own export, and files as other consoles write them.
    yield "usitt_import", "own-export", (
        b"IDENT 3:0\nMANUFACTURER ZN\nCONSOLE KORVO_ZEL  \nSET CHANNELS 100\n"
        b"SET DIMMERS 1024\nCLEAR ALL\nPATCH 1 1<1@HFF 3<5@HC8 2<701@H80\nCUE 2.5\n"
        b" TEXT Finale\n UP 4, 1.5\n LINK 1\n CHAN 2@H0A 3@HFF\n PART 2\n  UP 12.3\n"
        b"  CHAN 4@H14\nGROUP 3\n CHAN 7@H80 8@H80\nENDDATA\n\n")
    yield "usitt_import", "other-console", (
        b"Ident 3:0\r\nManufacturer Other Co\r\n! a comment\r\n$Lightco Special 1\r\n"
        b"Chan 1@100\r\nCue 1\r\n Up 1:30\r\n Down 3\r\n Chan 1@100 2@h7f 3@50\r\n"
        b" $$Wait 2\r\nCue 2\r\n FollowOn 3\r\n Part 2\r\n  Chan 5@FL 6@80\r\n"
        b"Group 1\r\n Chan 10@40\r\nSet Patch Default\r\nPatch 1 0<5@0\r\nEndData\r\n")
    yield "usitt_import", "errors", (
        b"CUE 5\nCHAN 1@150 2@H1FF 3@H12345\nGROUP 2.5\nCHAN 1@1\nCUE 99999999999\n"
        b"PATCH 2 1<1@1\nCLEAR GROUPS\nCUE 6\nUP 99:99:99.9\n" + b"!" + b"x" * 80 + b"\n")

    # Receive glue: setup (the three sockets open, net 0 or 1), then datagrams
    # {u16 length, bytes} as the stand-in socket gives them.
    def datagram(data):
        return u16(len(data)) + data
    everyone = bytes([0xFF] * 6)
    yield "receive_glue", "ident-to-all", b"\x07" + \
        datagram(envelope(0x40E8, everyone, PEER_NODE, ident(PEER_NODE, "PEER", 5)))
    yield "receive_glue", "session-list-to-own", b"\x07" + \
        datagram(envelope(0x4192, OWN_NODE, PEER_NODE, control(PEER_NODE, 1, u16(2) + session)))
    yield "receive_glue", "net-1-status", b"\x0f" + \
        datagram(envelope(0x419A, everyone, PEER_NODE,
                          control(PEER_NODE, 2, u16(0x0141) + b"\x01\x00" + clock)))
    yield "receive_glue", "spare-head-only", b"\x04" + \
        datagram(envelope(0x07D8, OWN_NODE, PEER_NODE, bytes(20)))
    # Dropped or ignored: cut, too short, from this node, to another node, closed socket.
    yield "receive_glue", "not-kept", b"\x03" + \
        datagram(envelope(0x40E8, everyone, PEER_NODE, bytes(1461))) + \
        datagram(envelope(0x40E8, everyone, PEER_NODE, bytes(19))) + \
        datagram(envelope(0x40E8, everyone, OWN_NODE, ident(OWN_NODE, "OWN", 5))) + \
        datagram(envelope(0x07D8, PEER_NODE, PEER_NODE, bytes(40)))

    # The device working file: form 0 (filled to the file's size with zeros), the six
    # 13-byte slot names, then slots {char[14] file, baud, data bits, parity, stop bits,
    # u16 count, 1000 commands of {char[14] name, char[42] data}, u16 reserved}.
    def device_slot(file_name, commands):
        out = text(file_name, 14) + bytes([1, 8, 2, 1]) + u16(len(commands))
        for name, data in commands:
            out += text(name, 14) + text(data, 42)
        return out + bytes(56 * (1000 - len(commands))) + u16(0)
    names = text("MDS-----.SNY", 13) + text("DVD-----.SNY", 13) + bytes(13 * 4)
    slots = device_slot("MDS-----.SNY", [("PLAY", "\x02PL\x03"), ("STOP", "\x02ST\x03")])
    # The zeros at the end come back as the filling.
    yield "device_file", "two-commands", (b"\x00" + names + slots).rstrip(b"\0")
    yield "device_file", "second-slot", (b"\x00" + names + slots + device_slot(
        "DVD-----.SNY", [("Chapter %u", "C%03u\r")] * 3 + [("", "")])).rstrip(b"\0")
    yield "device_file", "count-past-the-end", b"\x00" + names + \
        text("BIG-----.SNY", 14) + bytes(4) + u16(0xFFFF)
    yield "device_file", "short-as-given", b"\x01" + names + slots[:100]
    # Form 2: a show's device entries, {u32 length, DeviceDefinition} ... u32 0.
    def device_record(file_name, commands):
        head = text(file_name, 12) + bytes([0, 1, 0, 0])
        out = head + u16(sum(head) & 0xFFFF) + u16(len(commands))
        for name, data in commands:
            out += text(name, 12) + text(data, 40)
        return out + u16(0)
    entries = b"".join(u32(len(r)) + r for r in (
        device_record("MDS-----.SNY", [("PLAY", "PL*0D")]), device_record("mds.sny", []),
        device_record("MDS-----.SNY", [("STOP", "**")])))
    yield "device_file", "show-entries", b"\x02" + entries + u32(0)

    # The panel side's snapshot: flags (bits 0-2 the fixture, device and snapshot files
    # there, bit 3 the snapshot as given, bit 4 continue), then header and show memory.
    masters_at, master_size = 0x47180, 342
    span_end = 0x4B206 + 2 * 336
    memory = bytearray(span_end)
    memory[4] = 48
    for m in range(48):
        memory[masters_at + m * master_size + 5] = (m * 5 + 10) & 0xFF
    memory[0x4B206 + 330 + 3] = 200
    memory[0x4B206 + 330 + 5] = 55
    yield "panel_snapshot", "continue-48", b"\x17" + b"3.34\0\0" + bytes(memory)
    yield "panel_snapshot", "fresh-24", b"\x07" + b"3.34\0\0" + bytes([0, 0, 0, 0, 24])
    yield "panel_snapshot", "no-device-file", b"\x15" + b"3.34\0\0" + bytes([0, 0, 0, 0, 48])
    yield "panel_snapshot", "older-header", b"\x17" + b"3.30\0\0" + bytes([0, 0, 0, 0, 48])
    yield "panel_snapshot", "short-as-given", b"\x1f" + b"3.34\0\0" + bytes(4096)

    # zn.ini as the program writes it, and odd ones.
    yield "profile_values", "as-written", (
        b"[KorvoZelB]\nXYw=1200,700,12345678,0,100,-50,12345678,0,12345678,0\n"
        b"[Network]\nNode=021122334455\n")
    yield "profile_values", "crlf-quoted", (
        b"; zn\r\n[network]\r\n node = \"02AABBCCDDEE\"\r\n[korvozelb]\r\nXYw = ' -3 , +4,9'\r\n")
    yield "profile_values", "out-of-range", (
        b"[KorvoZelB]\nXYw=99999999999,-2147483648,2147483647,x,5\n[Network]\nNode=ffffffffffff\n")
    yield "profile_values", "long-value", b"[KorvoZelB]\nXYw=" + b"1," * 60 + b"\n[Network]\nNode=0\n"

    # Temporary-file names: {u8 kind (0 file, 1 folder, 2 link), u8 length, name}.
    def entries(*items):
        return b"".join(bytes([kind, len(name)]) + name for kind, name in items)
    yield "temp_names", "writers-form", entries(
        (0, b".wQteKorvoZel.mem.4000000.3.0.tmp"), (0, b".DEMO.ZN.1.0.0.tmp"),
        (0, b"..4000001.1.1.tmp"), (0, b"plain.tmp"), (0, b"DEMO.ZN"))
    yield "temp_names", "not-files", entries(
        (1, b".folder.4000000.1.0.tmp"), (2, b".link.4000000.2.0.tmp"), (0, b".4000000.1.0.tmp"))
    yield "temp_names", "odd-numbers", entries(
        (0, b".x.4294967296.1.1.tmp"), (0, b".x.4298967296.1.1.tmp"), (0, b".x.0.1.1.tmp"),
        (0, b".x.12345678901.1.1.tmp"), (0, b".x.4000000..1.tmp"), (0, b".x.-5.1.1.tmp"))


def dictionaries():
    """Tokens each target's parser looks for, so that mutations find them sooner."""
    yield "profile", [b"\r", b"\n", b"\r\n", b"[", b"]", b"=", b";", b"#", b'"', b"'", b" ",
                      b"\t"]
    yield "messages", [b"\0", u16(1000) + u16(0), b"%s", b"%u", b"%d", b"%%"]
    yield "panel_link", [b"\x01", b"\x01\x01"] + [b"\x01" + bytes([k]) for k in b"ceovrCDSEVO"]
    yield "paths", [b"\\", b"/", b"..", b".", b":", b"C:", b"A:", b"D:", b"a:", b"TEMP",
                    b"SHOWS", b"DEMO.SHW", b"LIB", b"DEEP", b"OUT", b"UP", b"TOA", b"DANGLE",
                    b"LOOP", b"BACK", b"Self", b"ESC", b"DISK", b"floppy-escape", b"Mixed",
                    b"FILE.TXT", b"Sub"]
    # The header, and the handles of the good show's first blocks: slots downwards from
    # the end of the heap area.
    yield "snapshot", [b"3.34\0\0"] + [u32(0x400000 - 8 * k) for k in range(1, 17)]
    yield "network_packets", [b"ZNX1", u16(72), u16(101), u16(1000), u16(1100), u16(1300),
                              u16(248), u16(249), b"3.34", b"\x80", b"\x85", bytes([0xFF] * 6),
                              PEER_NODE, OWN_NODE]
    yield "citp_discovery", [b"CITP", b"PINF", b"PLoc", b"FSEL", b"Sele", b"DeSe", b"SDMX",
                             b"ChBk", b"Visualizer\0", b"\x28\x19", u16(101), u16(80), b"D"]
    yield "file_requests", [b"0:", b"1:", b"2:", b".\\", b"\\", b"..", b"*.*", b"SHOWS", b"DEMO.ZN",
                            u32(0x200), u32(0x261), u32(0x180), u32(512), bytes([0xFF] * 4)]
    yield "usitt_import", [b"CUE ", b"GROUP ", b"CHAN ", b"PART ", b"UP ", b"DOWN ", b"LINK ",
                           b"TEXT ", b"FOLLOWON", b"PATCH 1 ", b"SET PATCH DEFAULT",
                           b"CLEAR ALL", b"CLEAR CUES", b"ENDDATA", b"IDENT 3:0",
                           b"MANUFACTURER", b"$", b"$$", b"!", b"@", b"<", b"H", b":", b".",
                           b"\r\n", b"\n", b"\t"]

    yield "receive_glue", [b"ZNX1", b"\x40\xe8", b"\x41\x92", b"\x41\x9a", b"\x07\xd8",
                           bytes([0xFF] * 6), PEER_NODE, OWN_NODE, u16(72), u16(1100), u16(248)]
    yield "profile_values", [b"[KorvoZelB]", b"XYw", b"[Network]", b"Node", b"=", b",", b"-",
                             b"+", b"12345678", b"2147483647", b"\r\n", b"\n", b'"', b"'"]
    yield "temp_names", [b".tmp", b".", b"0", b"4000000", b"4294967296", b"\x00"]
    yield "shows_screen", [b"GLEAM  INDUSTRIES\0", b"KORVO_ZEL  ", b"3.34", b"2.00", b".ZN",
                           b"\r\n", b"\t"]
    yield "fixture_record", [b"MAC500M4.---", b"GOLDSCAN.HPE", b"FUZZHEAD.---", b"\x14",
                             b"\x32", b"\x62", b"\x63"]


def write_dictionaries():
    folder = os.path.join(HERE, "dict")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for target, tokens in dictionaries():
        with open(os.path.join(folder, target + ".dict"), "w") as f:
            for token in tokens:
                shown = "".join(chr(c) if 0x20 <= c < 0x7F and c not in b'"\\' else
                                f"\\x{c:02x}" for c in token)
                f.write(f'"{shown}"\n')


def main():
    written = 0
    targets = set()
    for target, name, data in seeds():
        folder = os.path.join(OUT, target)
        if target not in targets:
            shutil.rmtree(folder, ignore_errors=True)
            os.makedirs(folder)
            targets.add(target)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        written += 1
    write_dictionaries()
    print(f"{written} seeds for {len(targets)} targets in {OUT}", file=sys.stderr)


if __name__ == "__main__":
    main()
