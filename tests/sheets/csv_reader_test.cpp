/*
 * Checks CsvReader, which at open settles the delimiter and whether the file is UTF-8 or
 * Windows-1252, then hands out one record per next call as UTF-8 cells, with line() giving the
 * line that record began on. Text that is no list, a quote left open, or a cell or record over the
 * limits ends in a SheetError whose message names the problem. The last test covers the
 * conversions between UTF-8 and Windows-1252, and Utf8Check, which checks UTF-8 fed in pieces.
 */
#include "sheets/csv_reader.h"
#include "sheets/sheet_error.h"
#include "sheets/sheet_text.h"
#include "support/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace quintar::sheets;
using quintar::test::TempDir;

namespace {

using Records = std::vector<std::vector<std::string>>;

// Binary mode keeps the bytes exact, so CR, byte order marks and NUL bytes reach the reader as
// written.
std::string WriteFile(const TempDir& dir, const std::string& bytes, const std::string& name = "LIST.CSV")
{
    std::ofstream(dir.file(name), std::ios::binary) << bytes;
    return dir.file(name);
}

struct ReadBack {
    Records records;
    std::vector<std::int64_t> lines;
};

// next fills cells and returns false after the last record; line() is read right after each
// record.
ReadBack ReadAll(CsvReader& reader)
{
    ReadBack back;
    std::vector<std::string> cells;
    while (reader.next(cells)) {
        back.records.push_back(cells);
        back.lines.push_back(reader.line());
    }
    return back;
}

} // namespace

TEST(CsvReader, ReadsQuotedFieldsDelimitersAndEncodings)
{
    struct Case {
        const char* name;
        std::string bytes;
        char delimiter;
        bool utf8;
        Records records;
        std::vector<std::int64_t> lines;
    };
    const std::vector<Case> cases = {
        { "commas, CRLF", "ERR,SIL\r\nAB1,XY2\r\n", ',', true, { { "ERR", "SIL" }, { "AB1", "XY2" } }, { 1, 2 } },
        { "semicolons, last line unended", "ERR;SIL\nAB1;\n;XY2", ';', true,
            { { "ERR", "SIL" }, { "AB1", "" }, { "", "XY2" } }, { 1, 2, 3 } },
        { "tabs, comma inside a cell", "ERR\tSIL\nA,1\tB\n", '\t', true, { { "ERR", "SIL" }, { "A,1", "B" } },
            { 1, 2 } },
        { "quotes doubled, line break inside, delimiter inside", "ERR,Note\n\"A\"\"1\",\"x\r\ny,z\"\nB2,w\n", ',', true,
            { { "ERR", "Note" }, { "A\"1", "x\r\ny,z" }, { "B2", "w" } }, { 1, 2, 4 } },
        { "empty lines passed over, their lines counted", "ERR;SIL\n\n\r\nA;B\n\n", ';', true,
            { { "ERR", "SIL" }, { "A", "B" } }, { 1, 4 } },
        { "UTF-8 with a mark",
            "\xEF\xBB\xBF"
            "B\xC3\xB6rkey;ERR\n\xC3\xA4;1\n",
            ';', true, { { "B\xC3\xB6rkey", "ERR" }, { "\xC3\xA4", "1" } }, { 1, 2 } },
        { "Windows-1252", "B\xF6rkey;ERR\n\x80\x9C;1\n", ';', false,
            { { "B\xC3\xB6rkey", "ERR" }, { "\xE2\x82\xAC\xC5\x93", "1" } }, { 1, 2 } },
        { "semicolons beat commas in the cells", "ERR;SIL;KES\n1,5;2,5;3\n", ';', true,
            { { "ERR", "SIL", "KES" }, { "1,5", "2,5", "3" } }, { 1, 2 } },
        { "one column", "ERR\nA1\n", ',', true, { { "ERR" }, { "A1" } }, { 1, 2 } },
        { "quoted empty and leading zeros", "\"\",\"007\"\n", ',', true, { { "", "007" } }, { 1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Delimiter and encoding are known right after construction, before any record is read.
        CsvReader reader(WriteFile(dir, c.bytes));
        EXPECT_EQ(reader.delimiter(), c.delimiter);
        EXPECT_EQ(reader.isUtf8(), c.utf8);
        const ReadBack back = ReadAll(reader);
        EXPECT_EQ(back.records, c.records);
        EXPECT_EQ(back.lines, c.lines);
    }
}

TEST(CsvReader, RefusesWhatIsNoTextList)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool atOpen; // refused before the first record
        std::string problem;
    };
    // The first three cases are refused at open, the rest only when the bad record is reached. The
    // last case has MaxCells + 1 delimiters, so MaxCells + 2 cells.
    const std::vector<Case> cases = {
        { "binary junk", std::string("PK\x03\x04\x00\x01\xFF", 7), true, "keine Textdatei" },
        { "UTF-16",
            "\xFF\xFE"
            "E\0R\0R\0",
            true, "UTF-16" },
        { "marked UTF-8 that is not",
            "\xEF\xBB\xBF"
            "A\xFF;B\n",
            true, "UTF-8" },
        { "unclosed quote", "ERR\n\"AB\n", false, "Zeile 2 nicht geschlossen" },
        { "a cell past the limit", "ERR\n" + std::string(CsvReader::MaxCellBytes + 1, 'x') + "\n", false,
            "Zelle in Zeile 2" },
        { "a record past the limit", "ERR\n" + std::string(CsvReader::MaxCells + 1, ',') + "\n", false, "Spalten" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = WriteFile(dir, c.bytes);
        try {
            CsvReader reader(path);
            // Getting here in an at-open case is a failure; the later problems must surface during
            // ReadAll.
            EXPECT_FALSE(c.atOpen);
            ReadAll(reader);
            ADD_FAILURE() << "read without complaint";
        } catch (const SheetError& e) {
            // The message is matched as a substring, so it may carry more text around the named
            // problem.
            EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
        }
    }
}

TEST(CsvReader, ALargeFileIsReadRecordByRecord)
{
    TempDir dir;
    std::string bytes = "ERR;SIL\n";
    // Every record after the header takes two lines, because its quoted cell holds a line break.
    for (int i = 0; i < 50000; ++i)
        bytes += "A" + std::to_string(i) + ";\"B\n" + std::to_string(i) + "\"\n";
    CsvReader reader(WriteFile(dir, bytes));
    std::vector<std::string> cells;
    std::vector<std::string> last;
    std::int64_t records = 0;
    while (reader.next(cells)) {
        ++records;
        last = cells;
    }
    EXPECT_EQ(records, 50001);
    EXPECT_EQ(reader.line(), 1 + 2 * 49999 + 1);
    EXPECT_EQ(last, (std::vector<std::string> { "A49999", "B\n49999" }));
}

TEST(SheetText, ConvertsBetweenUtf8AndWindows1252)
{
    std::string out;
    EXPECT_TRUE(Windows1252FromUtf8("B\xC3\xB6rkey \xE2\x82\xAC", out));
    EXPECT_EQ(out, "B\xF6rkey \x80");
    EXPECT_EQ(Utf8FromWindows1252(out), "B\xC3\xB6rkey \xE2\x82\xAC");
    // Each of these inputs is refused, and the conversion returns false.
    for (const char* outside : { "\xE4\xB8\xAD", "\xF0\x9F\x94\x91", "\xC3", "\xC0\xAF", "\xFF" })
        EXPECT_FALSE(Windows1252FromUtf8(outside, out)) << outside;

    // Utf8Check carries a sequence split between feeds: the first piece is valid but incomplete
    // until the rest arrives.
    Utf8Check split;
    EXPECT_TRUE(split.feed("\xE2\x82"));
    EXPECT_FALSE(split.complete());
    EXPECT_TRUE(split.feed("\xAC"));
    EXPECT_TRUE(split.complete());
    Utf8Check broken;
    // An invalid byte inside a feed makes feed return false at once.
    EXPECT_FALSE(broken.feed("a\xE9z"));
}
