/*
 * Checks that the spreadsheet reader turns XLSX, ODS and CSV fixtures into rows of text cells,
 * each with the line it came from and notes on hidden rows, merged areas and date cells. It also
 * checks that formats are told apart by content, that damaged or oversized files are refused with
 * a reason, and how numbers and date serials are written out. ReadAll drives every read the same
 * way: OpenSheet, then next() until it returns false, recording line() after each record. At the
 * end it checks that bytesRead() reached bytesTotal().
 */
#include "sheets/sheet_error.h"
#include "sheets/sheet_reader.h"

#include <gtest/gtest.h>

using namespace quintar::sheets;

namespace {

using Records = std::vector<std::vector<std::string>>;

// The path is plain concatenation, so QUINTAR_TEST_FIXTURES must already end in a separator.
std::string Fixture(const std::string& name)
{
    return std::string(QUINTAR_TEST_FIXTURES) + "sheets/" + name;
}

// records and lines run in parallel: lines[i] is the line() the reader reported right after
// handing out records[i].
struct ReadBack {
    Records records;
    std::vector<std::int64_t> lines;
    SheetNotes notes;
};

// An empty sheet name is passed through to OpenSheet; the tests below show that a given name
// selects that sheet and that an unknown one throws.
ReadBack ReadAll(const std::string& name, const std::string& sheet = {})
{
    const auto reader = OpenSheet(Fixture(name), sheet);
    ReadBack back;
    // One buffer is refilled by every next() call and copied into records on each push.
    std::vector<std::string> cells;
    while (reader->next(cells)) {
        back.records.push_back(cells);
        back.lines.push_back(reader->line());
    }
    // EXPECT rather than ASSERT, so the notes are still collected and returned after a mismatch.
    EXPECT_EQ(reader->bytesRead(), reader->bytesTotal());
    back.notes = reader->notes();
    return back;
}

} // namespace

// The same list written by openpyxl and by odfpy reads alike: numbers without
// ".0", text with its leading zeros, umlauts, empty cells in their places.
TEST(SheetReader, ReadsTheListsOfOtherWriters)
{
    const Records rows = {
        { "0071", "B\xC3\x96-12", "1234", "ab12", "MM 7", "", "K9", "4.5" },
        { "", "", "55A", "SX1", "", "R-2", "", "3" },
        { "HU66", "B7", "9", "", "M1", "", "K1", "2.25" },
        { "\xC3\x84-1", "", "77B" },
        { "", "", "1234", "SX9", "", "", "", "1" },
        { "12.5", "", "E 5", "", "", "", "K 5", "7" },
    };
    for (const char* file : { "keyblanks.xlsx", "keyblanks.ods" }) {
        SCOPED_TRACE(file);
        const ReadBack back = ReadAll(file);
        // Seven records means the header plus the six expected rows, which is why the comparison
        // starts at begin() + 1.
        ASSERT_EQ(back.records.size(), 7U);
        EXPECT_EQ(back.records[0].size(), 8U);
        EXPECT_EQ(Records(back.records.begin() + 1, back.records.end()), rows);
        EXPECT_EQ(back.lines, (std::vector<std::int64_t> { 1, 2, 3, 4, 5, 6, 7 }));
    }
    const ReadBack csv = ReadAll("keyblanks-1252-semicolon.csv");
    EXPECT_EQ(csv.records[1][1], "B\xC3\x96-12");
    EXPECT_EQ(csv.lines[2], 4); // the remark of the row before spans two lines
}

TEST(SheetReader, SaysWhatItMetAndChoosesSheets)
{
    const ReadBack xlsx = ReadAll("features.xlsx");
    ASSERT_EQ(xlsx.records.size(), 4U);
    EXPECT_EQ(xlsx.records[1], (std::vector<std::string> { "A1", "S1", "x", "", "", "2024-01-31" }));
    EXPECT_EQ(xlsx.records[3], (std::vector<std::string> { "A3", "S3", "", "merged" }));
    EXPECT_EQ(xlsx.notes.hiddenRows, 1);
    // hiddenLines holds the line numbers of the hidden rows, one entry here to match hiddenRows.
    EXPECT_EQ(xlsx.notes.hiddenLines, (std::vector<std::int64_t> { 3 }));
    EXPECT_EQ(xlsx.notes.mergedAreas, 1);
    EXPECT_EQ(xlsx.notes.dateCells, 1);
    EXPECT_EQ(ReadAll("features.xlsx", "Zweites").records, (Records { { "SIL" }, { "Z-1" } }));
    try {
        ReadAll("features.xlsx", "Drittes");
        ADD_FAILURE() << "no such sheet";
    } catch (const SheetError& e) {
        // The error names the sheets that do exist, so the message is searched for the list
        // "Preise, Zweites".
        EXPECT_NE(std::string(e.what()).find("Preise, Zweites"), std::string::npos) << e.what();
    }

    // A repeated row twice, a hidden row, a formula by its value, a date, a
    // spanned cell, then a million empty rows that cost nothing.
    const ReadBack ods = ReadAll("features.ods");
    // The repeated row comes out as two equal records. The trailing empty rows yield none, so
    // lines stays 1 to 7.
    EXPECT_EQ(ods.records,
        (Records { { "ERR", "SIL" }, { "A1", "S1" }, { "R1", "R2" }, { "R1", "R2" }, { "H1", "H2" },
            { "1234", "2024-01-31" }, { "M1" } }));
    EXPECT_EQ(ods.lines, (std::vector<std::int64_t> { 1, 2, 3, 4, 5, 6, 7 }));
    EXPECT_EQ(ods.notes.hiddenRows, 1);
    EXPECT_EQ(ods.notes.mergedAreas, 1);
    EXPECT_EQ(ods.notes.dateCells, 1);
}

// Formulas by the values the writer computed: LibreOffice's own XLSX keeps
// them beside each formula, as the ODS it came from does.
TEST(SheetReader, FormulasReadAsTheirValues)
{
    for (const char* file : { "formulas.ods", "formulas-libreoffice.xlsx" }) {
        SCOPED_TRACE(file);
        EXPECT_EQ(ReadAll(file).records, (Records { { "ERR", "SIL", "KES" }, { "1234", "AB12", "2468" } }));
    }
}

TEST(SheetReader, TellsFormatsByContent)
{
    EXPECT_EQ(DetectSheetFormat(Fixture("keyblanks.xlsx")), SheetFormat::Xlsx);
    EXPECT_EQ(DetectSheetFormat(Fixture("keyblanks.ods")), SheetFormat::Ods);
    EXPECT_EQ(DetectSheetFormat(Fixture("keyblanks.dbf")), SheetFormat::Dbase);
    EXPECT_EQ(DetectSheetFormat(Fixture("keyblanks-utf8bom-tab.csv")), SheetFormat::Csv);
    // An unreadable path throws instead of returning a format.
    EXPECT_THROW(DetectSheetFormat(Fixture("missing.csv")), SheetError);
}

// Each refused at once with its reason, long before it could fill memory.
TEST(SheetReader, RefusesHostileFilesQuickly)
{
    struct Case {
        const char* file;
        const char* problem;
    };
    // Each file is paired with a word that its German error message must contain.
    for (const Case& c : { Case { "broken.xlsx", "Zip" }, Case { "bomb.xlsx", "Zip-Bombe" },
             Case { "entities.xlsx", "DTD" }, Case { "junk.csv", "keine Textdatei" } }) {
        SCOPED_TRACE(c.file);
        try {
            ReadAll(c.file);
            ADD_FAILURE() << "read without complaint";
        } catch (const SheetError& e) {
            EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
        }
    }
    // Empty rows after the data are dropped, leaving only the header.
    EXPECT_EQ(ReadAll("empty-rows.ods").records, (Records { { "ERR", "SIL" } }));
}

TEST(SheetReader, NumbersAndDatesReadAsShown)
{
    const std::vector<std::pair<std::string, std::string>> numbers = {
        { "1234", "1234" },
        { "1234.0", "1234" },
        { "3E2", "300" },
        { "12.5", "12.5" },
        { "0.1", "0.1" },
        { "-7", "-7" },
        { "abc", "abc" },
        { "1e300", "1e300" },
        { "", "" },
    };
    // "1234.0" loses its ".0" and "3E2" becomes "300", while "1e300" is kept as written. Text and
    // the empty string pass through unchanged.
    for (const auto& [written, shown] : numbers)
        EXPECT_EQ(PlainNumber(written), shown) << written;
    EXPECT_EQ(DateFromSerial(45322, false), "2024-01-31");
    // The fraction, a time of day, is dropped: 45322.75 gives the same date as 45322.
    EXPECT_EQ(DateFromSerial(45322.75, false), "2024-01-31");
    // With the flag set, 1462 fewer days give the same date, which matches Excel's 1904 date
    // system.
    EXPECT_EQ(DateFromSerial(43860, true), "2024-01-31");
}
