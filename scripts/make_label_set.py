#!/usr/bin/env python3
"""Writes a label file set (BASE.PPU and BASE.PND) of made-up labels, for trying
the program on a large set by hand: make_label_set.py FOLDER [COUNT] [BASE].

COUNT counts the header record too (32767 at most). Every third label is an
address label, the others free-style; every seventh label is deleted."""
import os
import struct
import sys


def field(text, width):
    return text.encode("cp437")[:width].ljust(width, b" ")


def header():
    names = b"".join(field(n, 14) for n in ["FRIENDS", "CLIENTS", "FAMILY", "", "", "", "", "", ""])
    return (b" " * 12 + b"DD" + names).ljust(320, b"\0")


def label(n):
    deleted = b"D" if n % 7 == 0 else b" "
    if n % 3 == 0:
        body = (field("First%d" % n, 12) + field("Q" if n % 2 else " ", 1) + field("Last%05d" % n, 17)
                + field("Company %d" % n if n % 4 else "", 32) + field("%d Main Street" % n, 32)
                + field("Suite %d" % n if n % 5 == 0 else "", 32) + field("City%d" % (n % 100), 17)
                + field(["IL", "NY", "CA", "TX"][n % 4], 2) + field("%05d-%04d" % (n % 99999, n % 9999), 10))
        title = field(("Last%05d" % n)[:8] + ("First%d" % n)[:3] + ("Q" if n % 2 else " "), 12)
        kind = b"A"
    else:
        body = b"".join(field("Line %d of label %d" % (i, n), 32) for i in range(1, 6))
        title = field("T%05d" % n, 12)
        kind = b"L"
    extra = (field("555-%04d" % (n % 10000), 13) + field("", 13) + field("01/02/26", 8) + field("", 8)
             + field("Associate %d" % n, 25) + field("Comment one of %d" % n, 30) + field("", 30)
             + field("TFT" if n % 2 else "FT", 9))
    rec = title + kind + deleted + body.ljust(170, b" ") + extra
    assert len(rec) == 320, len(rec)
    return rec


def main():
    folder = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    base = sys.argv[3] if len(sys.argv) > 3 else "DECK"
    count = max(1, min(count, 32767))
    with open(os.path.join(folder, base + ".PPU"), "wb") as ppu, open(os.path.join(folder, base + ".PND"), "wb") as pnd:
        ppu.write(header())
        pnd.write(b" " * 12 + b"\0\0" + struct.pack("<h", 1))
        for n in range(2, count + 1):
            rec = label(n)
            ppu.write(rec)
            pnd.write(rec[:13] + b"\0" + struct.pack("<h", n))


if __name__ == "__main__":
    main()
