/*
 * Tests DbaseReader on dBASE files, most built by WriteDbf and one written directly through
 * shapelib. It checks walking rows with next() and reading cells with value() and rowsRead(),
 * column lookup by name, integer fields read back as text, conversion from the file's
 * language-driver code page to Windows-1252, and a DbaseError naming the file for damaged input.
 * Every test calls next() before value(), so a fresh reader stands before the first row.
 */
#include "maintenance/dbase_reader.h"
#include "maintenance/dbf_writer.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <shapefil.h>

using namespace quintar::maintenance;
using quintar::test::DbfTable;
using quintar::test::Encode;
using quintar::test::TempDir;
using quintar::test::WriteDbf;

namespace {

// Reads from the reader's current position until next() returns false, so the reader is used up
// afterwards.
std::vector<std::optional<std::string>> ReadAll(DbaseReader& reader, int column)
{
    std::vector<std::optional<std::string>> cells;
    while (reader.next())
        cells.push_back(reader.value(column));
    return cells;
}

} // namespace

TEST(DbaseReader, ReadsCellsAsStoredAndSkipsDeletedRows)
{
    TempDir dir;
    DbfTable table;
    table.columns = { "Nr", "Extra" };
    table.widths = { 10, 4 };
    table.rows
        = { { "  AB 12", "x" }, { std::nullopt, "y" }, { "gone", "z" }, { "          ", "w" }, { "0123456789", "" } };
    // Indexes here count from 0, so this deletes the third row, the one holding "gone".
    table.deletedRows = { 2 };
    WriteDbf(dir.file("KEYS.DBF"), table);

    DbaseReader reader(dir.file("KEYS.DBF"));
    // The count includes the deleted row, so it is 5 and not 4.
    EXPECT_EQ(reader.rowCount(), 5);
    // The lookup ignores case: "nR" finds "Nr" and "EXTRA" finds "Extra", while a name with no
    // match gives -1.
    const int nr = reader.column("nR");
    ASSERT_EQ(nr, 0);
    EXPECT_EQ(reader.column("EXTRA"), 1);
    EXPECT_EQ(reader.column("MISSING"), -1);

    // Leading spaces are kept ("  AB 12"). A cell of all spaces reads as nullopt, just like the
    // NULL cell. The deleted row gives no entry, so five stored rows yield four cells.
    std::vector<std::optional<std::string>> expected = { "  AB 12", std::nullopt, std::nullopt, "0123456789" };
    std::vector<std::int64_t> rowNumbers;
    std::vector<std::optional<std::string>> cells;
    while (reader.next()) {
        rowNumbers.push_back(reader.rowsRead());
        cells.push_back(reader.value(nr));
    }
    EXPECT_EQ(cells, expected);
    // rowsRead() counts stored rows from 1 and includes the skipped deleted one, so after row 2 it
    // jumps to 4.
    EXPECT_EQ(rowNumbers, (std::vector<std::int64_t> { 1, 2, 4, 5 }));
    // Once the rows run out, further calls keep returning false.
    EXPECT_FALSE(reader.next());
}

TEST(DbaseReader, NumericColumnsReadAsTheirText)
{
    TempDir dir;
    // Uses shapelib directly because WriteDbf writes only character fields. This gives an integer
    // field of width 6, where row 0 holds 1998 and row 1 is NULL.
    DBFHandle dbf = DBFCreate(dir.file("YEARS.dbf").c_str());
    DBFAddField(dbf, "BJ_VON", FTInteger, 6, 0);
    DBFWriteIntegerAttribute(dbf, 0, 0, 1998);
    DBFWriteNULLAttribute(dbf, 1, 0);
    DBFClose(dbf);

    DbaseReader reader(dir.file("YEARS.dbf"));
    EXPECT_EQ(ReadAll(reader, 0), (std::vector<std::optional<std::string>> { "1998", std::nullopt }));
}

TEST(DbaseReader, ConvertsTheFileCodePageToWindows1252)
{
    struct Case {
        int languageDriver;
        const char* encoding; // how the file's bytes are written
        std::string text; // UTF-8
        std::string expected; // UTF-8 of the Windows-1252 result
    };
    // The language-driver byte picks the code page the bytes are read in. A driver of 0 or an
    // unknown driver falls back to Windows-1252, and a character Windows-1252 lacks comes out as
    // '?'.
    const std::vector<Case> cases = {
        { 0x01, "CP437", "Größe Ça ñ ß é ƒ", "Größe Ça ñ ß é ƒ" },
        { 0x01, "CP437", "a│b", "a?b" }, // box drawing has no Windows-1252 character
        { 0x02, "CP850", "Ørsted Ã õ ¤ È", "Ørsted Ã õ ¤ È" }, { 0x1A, "CP850", "Åkerø", "Åkerø" },
        { 0x03, "WINDOWS-1252", "Œuvre € ä", "Œuvre € ä" }, { 0x57, "WINDOWS-1252", "Straße", "Straße" },
        { 0, "WINDOWS-1252", "Müller", "Müller" }, // no byte: read as Windows-1252
        { 0x99, "WINDOWS-1252", "Müller", "Müller" }, // unknown byte: the same
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.languageDriver) + " " + c.text);
        TempDir dir;
        DbfTable table;
        table.languageDriver = c.languageDriver;
        table.columns = { "MARKE" };
        table.rows = { { Encode(c.text, c.encoding) } };
        WriteDbf(dir.file("CP.DBF"), table);

        DbaseReader reader(dir.file("CP.DBF"));
        ASSERT_TRUE(reader.next());
        // The result is compared with Windows-1252 bytes, so value() returns that encoding and not
        // UTF-8.
        EXPECT_EQ(reader.value(0), Encode(c.expected, "WINDOWS-1252"));
    }
}

TEST(DbaseReader, DamagedFilesGiveAnErrorNamingTheFile)
{
    TempDir dir;
    DbfTable table;
    table.columns = { "ERR" };
    table.rows = { { "A1" }, { "A2" }, { "A3" } };
    WriteDbf(dir.file("GOOD.DBF"), table);
    std::filesystem::copy_file(dir.file("GOOD.DBF"), dir.file("CUT.DBF"));
    // Cutting 30 bytes leaves the last record short. HEAD.DBF keeps only 40 bytes, which is the
    // 32-byte main header plus part of the first field descriptor. NONE.DBF is never created.
    std::filesystem::resize_file(dir.file("CUT.DBF"), std::filesystem::file_size(dir.file("CUT.DBF")) - 30);
    std::ofstream(dir.file("TEXT.DBF")) << "ERR;BOE\nA1;B1\n";
    std::ofstream(dir.file("EMPTY.DBF"));
    std::filesystem::copy_file(dir.file("GOOD.DBF"), dir.file("HEAD.DBF"));
    std::filesystem::resize_file(dir.file("HEAD.DBF"), 40);

    struct Case {
        const char* file;
        const char* problem;
    };
    for (const Case& c : std::vector<Case> { { "CUT.DBF", "unvollst" }, { "TEXT.DBF", "Keine dBASE-Datei" },
             { "EMPTY.DBF", "Keine dBASE-Datei" }, { "HEAD.DBF", "Kopf der Datei" },
             { "NONE.DBF", "nicht gefunden" } }) {
        SCOPED_TRACE(c.file);
        try {
            DbaseReader reader(dir.file(c.file));
            ADD_FAILURE() << "opened";
        } catch (const DbaseError& e) {
            // fileTitle() holds only the file name, the same name what() must also contain.
            EXPECT_EQ(e.fileTitle(), c.file);
            EXPECT_NE(e.problem().find(c.problem), std::string::npos) << e.problem();
            EXPECT_NE(std::string(e.what()).find(c.file), std::string::npos);
        }
    }

    DbaseReader good(dir.file("GOOD.DBF"));
    try {
        good.requireColumn("BOE");
        ADD_FAILURE() << "found";
    } catch (const DbaseError& e) {
        EXPECT_EQ(std::string(e.what()), "GOOD.DBF: Spalte BOE fehlt.");
    }
}

TEST(DbaseReader, TheDecimalByteOfACharacterColumnWidensItOnlyWhenTheRecordSaysSo)
{
    TempDir dir;
    DbfTable table;
    table.columns = { "ERR", "SIL" };
    table.widths = { 4, 4 };
    table.rows = { { "QX1", "SQ2" } };
    WriteDbf(dir.file("DEC.DBF"), table);
    {
        // A writer that left a decimal count of 1 on the first column.
        std::fstream file(dir.file("DEC.DBF"), std::ios::in | std::ios::out | std::ios::binary);
        // In dBASE the 32-byte main header comes first and field descriptors follow it, so byte 17
        // of the first descriptor is that column's decimal count.
        file.seekp(32 + 17);
        file.put('\x01');
    }
    DbaseReader reader(dir.file("DEC.DBF"));
    ASSERT_TRUE(reader.next());
    // The record holds just 4 + 4 character bytes after the deletion flag. If the decimal byte
    // widened column 0, its cell would also take the "SQ2" bytes.
    EXPECT_EQ(reader.fields()[0].length, 4);
    EXPECT_EQ(reader.value(0), "QX1");
    EXPECT_EQ(reader.value(1), "SQ2");
}
