#!/usr/bin/python3
"""Seeds for fuzz_csv_reader (csv/) and fuzz_sheet_reader (sheets/), taken
from the price-list fixtures of tests/fixtures/sheets (made by Python's csv
module, openpyxl and odfpy). A sheet seed's first byte says what follows:
0 a whole file, 1 the sheet XML of an XLSX, 2 the content.xml of an ODS.
Run here, in fuzz/corpus."""

import pathlib
import shutil
import zipfile

FIXTURES = pathlib.Path("../../tests/fixtures/sheets")

for name in ["keyblanks-utf8-comma.csv", "keyblanks-1252-semicolon.csv", "keyblanks-utf8bom-tab.csv"]:
    shutil.copy(FIXTURES / name, pathlib.Path("csv") / name)

for name in ["keyblanks.xlsx", "features.xlsx", "keyblanks.ods", "features.ods"]:
    whole = (FIXTURES / name).read_bytes()
    (pathlib.Path("sheets") / ("file-" + name)).write_bytes(b"\0" + whole)
    with zipfile.ZipFile(FIXTURES / name) as z:
        if name.endswith(".xlsx"):
            part = b"\1" + z.read("xl/worksheets/sheet1.xml")
        else:
            part = b"\2" + z.read("content.xml")
    (pathlib.Path("sheets") / ("part-" + name + ".xml")).write_bytes(part)
