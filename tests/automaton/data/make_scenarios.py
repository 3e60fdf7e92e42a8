#!/usr/bin/env python3
"""Writes the golden scenario files of the automaton tests from the file layout alone.

Run from this folder: python3 make_scenarios.py. The files it writes are committed.
"""
import struct

SCENARIO_TAG, TAG_V12, TAG_V11 = 0x10000003, 0x10000002, 0x10000001
SENDER, RECEIVER = 0x20031106, 0x20031105


def put(buf, offset, fmt, *values):
    struct.pack_into("<" + fmt, buf, offset, *values)


def text(buf, offset, s):
    b = s.encode("latin-1")
    buf[offset:offset + len(b)] = b


def header(tag, auto=0, period=0, mode=0, names=("", "", "")):
    h = bytearray(792)
    put(h, 0, "I", tag)
    put(h, 4, "i", period)
    put(h, 8, "BB", auto, mode)
    for i, name in enumerate(names):
        text(h, 10 + 260 * i, name)
    return h


def part(tag, part_tag, lines):
    return struct.pack("<IIi", tag, part_tag, len(lines)) + b"".join(lines)


def line(code, sender, indent=0, comment="", params=b""):
    """An 868-byte line: params are (offset-in-params, fmt, values) or raw bytes."""
    b = bytearray(868)
    put(b, 0, "i", code)
    for offset, fmt, *values in params:
        if fmt == "s":
            text(b, 4 + offset, values[0])
        else:
            put(b, 4 + offset, fmt, *values)
    put(b, 604, "B", 1 if sender else 0)
    put(b, 608, "i", indent)
    text(b, 612, comment)
    return bytes(b)


def line_v11(code, sender, indent=0, comment="", params=()):
    b = bytearray(624)
    put(b, 0, "i", code)
    for offset, fmt, *values in params:
        if fmt == "s":
            text(b, 4 + offset, values[0])
        else:
            put(b, 4 + offset, fmt, *values)
    put(b, 360, "B", 1 if sender else 0)
    put(b, 364, "i", indent)
    text(b, 368, comment)
    return bytes(b)


def conn(*numbers):
    flags = [0] * 16
    for n in numbers:
        flags[n - 1] = 1
    return flags


# Current format: every kind of arm once, results options on.
current_sender = [
    line(0, True, 0, "sender part"),
    line(2, True, 0, "", [(0, "i", 0), (4, "s", "/tmp/base.Ctx")]),
    line(4, True, 0, "", [(0, "i", 3)]),
    line(8, True, 1, "go", [(0, "16i", *conn(1, 3)), (64, "s", "10.0.0.2"), (320, "i", 5001), (324, "s", "UDP"),
                            (328, "i", 10), (336, "i", 1400), (340, "i", 10), (344, "i", 1000),
                            (348, "B", 1), (350, "h", 46), (352, "s", "MB")]),
    line(14, True, 1, "", [(0, "7i", 16, 0, 0, 0, 0, 1, 30)]),
    line(1, True, 0),
    line(10, True, 0),
]
current_receiver = [
    line(23, False, 0, "", [(0, "16i", *conn(2)), (64, "s", "ANY_ADDRESS"), (320, "i", 2009), (324, "s", "TCP"),
                            (328, "i", 0), (332, "i", -1), (336, "i", 0), (340, "i", 2)]),
    line(25, False, 0, "start"),
    line(30, False, 0, "", [(0, "7i", 30, 0, 0, 0, 10, 0, 0)]),
    line(27, False, 0),
]
with open("current.scn", "wb") as f:
    f.write(header(SCENARIO_TAG, 1, 60, 0, ("all.txt", "sender.txt", "receiver.txt")))
    f.write(part(SCENARIO_TAG, SENDER, current_sender))
    f.write(part(SCENARIO_TAG, RECEIVER, current_receiver))

# Second format: older numbering (receiver codes one lower), 7 statistic flags.
v12_sender = [
    line(3, True, 0, "stats", [(0, "7i", 1, 0, 0, 1, 0, 0, 1), (52, "16i", *conn(4)), (116, "s", "tx.txt"),
                               (372, "i", 20)]),
    line(14, True, 0, "", [(0, "7i", 16, 0, 0, 0, 0, 0, 5)]),
]
v12_receiver = [
    line(20, False, 0, "", [(0, "7i", 4, 6, -1, -1, -1, -1, -1)]),
    line(22, False, 2, "cnx", [(0, "16i", *conn(5)), (64, "s", "1.2.3.4"), (320, "i", 7), (324, "s", "ICMP"),
                               (328, "i", 99), (332, "i", 98), (340, "i", 4), (345, "s", "dropped")]),
    line(18, False, 0, "", [(0, "7i", 1, 1, 0, 1, 0, 1, 0), (52, "16i", *conn(16)), (116, "s", "rx.txt"),
                            (372, "i", 8)]),
    line(29, False, 0, "", [(0, "7i", 29, 0, 0, 2, 1, 2, 3)]),
]
with open("v12.scn", "wb") as f:
    f.write(header(TAG_V12))
    f.write(part(TAG_V12, SENDER, v12_sender))
    f.write(part(TAG_V12, RECEIVER, v12_receiver))

# First format: 624-byte lines, first numbering and the first Register Statistics layout.
v11_sender = [
    line_v11(13, True, 0, "wait", [(0, "7i", 28, 12, 2026, 25, 8, 30, 0)]),
    line_v11(3, True, 0, "", [(0, "7i", 0, 1, 1, 0, 0, 0, 0), (28, "16i", *conn(2)), (92, "s", "old.txt"),
                              (348, "i", 3)]),
    line_v11(7, True, 0, "", [(0, "16i", *conn(1)), (64, "s", "host"), (320, "i", 80), (324, "s", "TCP"),
                              (340, "i", -1), (350, "h", -1)]),
]
v11_receiver = [
    line_v11(27, False, 0, "", [(0, "7i", 30, 0, 0, 0, 23, 59, 0)]),
    line_v11(20, False, 1, "", [(0, "16i", *conn(9)), (64, "s", "ANY_ADDRESS"), (320, "i", 2500), (324, "s", "UDP"),
                                (328, "i", 55)]),
    line_v11(17, False, 0, "", [(0, "7i", 1, 0, 0, 1, 0, 1, 0), (28, "16i", *conn(3)), (92, "s", "r.txt"),
                                (348, "i", 1)]),
]
with open("v11.scn", "wb") as f:
    f.write(header(TAG_V11))
    f.write(part(TAG_V11, SENDER, v11_sender))
    f.write(part(TAG_V11, RECEIVER, v11_receiver))

# A first-format sender part of two lines with a current receiver part.
with open("mixed.scn", "wb") as f:
    f.write(header(SCENARIO_TAG))
    f.write(part(TAG_V11, SENDER, v11_sender[:2]))
    f.write(part(SCENARIO_TAG, RECEIVER, current_receiver[:1]))
