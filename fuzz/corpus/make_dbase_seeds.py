#!/usr/bin/env python3
"""Writes the seed price lists of fuzz/corpus/dbase: small dBASE III/IV
tables like the import fixtures of tests/maintenance (the twenty supplier
columns, a deleted row, a DOS code page, a numeric and a date column)."""
import os
import struct

SUPPLIERS = ["ORG", "BOE", "CEA", "ILC", "ERR", "JMA", "KES", "KIS", "ORI", "SIL",
             "LOT", "MIS", "KRA", "RR", "DL", "BEN", "CUR", "RST", "SKS", "TAY"]


def dbf(columns, rows, version=0x03, driver=0x03, deleted=()):
    """columns: (name, type, length); rows: lists of bytes (None = blank)."""
    record_length = 1 + sum(length for _, _, length in columns)
    header_length = 32 + 32 * len(columns) + 1
    out = struct.pack("<BBBBIHH20x", version, 98, 1, 1, len(rows), header_length, record_length)
    out = out[:29] + bytes([driver]) + out[30:]
    for name, kind, length in columns:
        out += struct.pack("<11sc4xBB14x", name.encode(), kind.encode(), length & 0xFF, length >> 8)
    out += b"\r"
    for i, row in enumerate(rows):
        out += b"*" if i in deleted else b" "
        for (_, _, length), cell in zip(columns, row):
            out += (cell or b"").ljust(length, b" ")[:length]
    return out + b"\x1a"


here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "dbase")
os.makedirs(here, exist_ok=True)
keyblank_columns = [(code, "C", 20) for code in SUPPLIERS]
blank = [None] * 20
row1 = list(blank); row1[0] = b"HU66"; row1[1] = b"12AB"; row1[4] = b"HU66P2"
row2 = list(blank); row2[13] = b"rr-1"; row2[14] = b"  DL 7"
row3 = list(blank); row3[2] = b"CEA\x84\x81X" + b"Y" * 20
seeds = {
    "keyblanks.dbf": dbf(keyblank_columns, [row1, row2, row3], deleted={1}),
    "keyblanks_cp850.dbf": dbf(keyblank_columns, [row3, row1], version=0x04, driver=0x02),
    "empty.dbf": dbf(keyblank_columns, []),
    "vehicles.dbf": dbf([("MARKE", "C", 20), ("TYP", "C", 30), ("BAUJAHR", "N", 4), ("DATUM", "D", 8),
                         ("ART", "C", 300)],
                        [[b"AUDI", b"A4", b"1998", b"19980101", b"AUTO"],
                         [b"VW", None, b"****", b"00000000", None]]),
}
for name, content in seeds.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(content)
