/*
 * Checks the INI helpers against files written into a temporary folder: reading numbers and
 * strings by section and key, and rewriting one key while every other byte of the file stays.
 * Names match without regard to case, the first copy of a section or key wins, and each write is
 * checked by reading the file back whole and often by a following read. Missing files,
 * directories, junk bytes and files over MaxProfileFileSize must neither throw nor be damaged, and
 * writes that would add lines or break the syntax are refused and leave the file as it was.
 */
#include "platform/profile.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quintar {
namespace {

// Binary mode keeps CR bytes, so the CRLF cases reach the parser exactly as written.
void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// Reads the whole file byte for byte, so tests can compare exact contents, line ends included.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

struct IntCase {
    const char* file;
    const char* section;
    const char* key;
    int expected; // default passed is always 77
};

TEST(ProfileTest, ReadsNumbersLikeTheWindowsFunction)
{
    // Each case is written over the same file in turn. 77 in the result means no entry was found,
    // while 0 means an entry was found without a number. Values far beyond int clamp to INT_MAX or
    // INT_MIN, and quotes around a value are dropped.
    const IntCase cases[] = {
        { "[WINDOW]\nSPRACHE= 3\n", "WINDOW", "SPRACHE", 3 },
        { "[WINDOW]\nSPRACHE=3\n", "WINDOW", "SPRACHE", 3 },
        { "[window]\nsprache =  5  \n", "WINDOW", "SPRACHE", 5 }, // names without regard to case
        { "[ WINDOW ]\r\nSPRACHE= 4\r\n", "window", "Sprache", 4 }, // CRLF, blanks in the header
        { "[WINDOW]\nSPRACHE=abc\n", "WINDOW", "SPRACHE", 0 }, // no digits
        { "[WINDOW]\nSPRACHE=\n", "WINDOW", "SPRACHE", 0 }, // empty value
        { "[WINDOW]\nSPRACHE=12abc\n", "WINDOW", "SPRACHE", 12 }, // leading digits only
        { "[WINDOW]\nSPRACHE=-7\n", "WINDOW", "SPRACHE", -7 },
        { "[WINDOW]\nSPRACHE=99999\n", "WINDOW", "SPRACHE", 99999 },
        { "[WINDOW]\nSPRACHE=123456789012345678901234567890\n", "WINDOW", "SPRACHE", INT_MAX },
        { "[WINDOW]\nSPRACHE=-123456789012345678901234567890\n", "WINDOW", "SPRACHE", INT_MIN },
        { "[WINDOW]\n;SPRACHE=3\n", "WINDOW", "SPRACHE", 77 }, // a comment is no entry
        { "[OTHER]\nSPRACHE=3\n[WINDOW]\nX=1\n", "WINDOW", "SPRACHE", 77 }, // key of another section
        { "SPRACHE=3\n[WINDOW]\n", "WINDOW", "SPRACHE", 77 }, // key before any section
        { "[WINDOW]\nSPRACHE=1\nSPRACHE=2\n", "WINDOW", "SPRACHE", 1 }, // the first one counts
        { "[WINDOW]\nSPRACHE=\"8\"\n", "WINDOW", "SPRACHE", 8 },
    };
    test::TempDir dir;
    const std::string path = dir.file("MOBILARO.INI");
    for (const IntCase& c : cases) {
        writeFile(path, c.file);
        EXPECT_EQ(GetPrivateProfileInt(c.section, c.key, 77, path), c.expected) << c.file;
    }
    // A missing file or a directory at the path gives the default rather than an error.
    EXPECT_EQ(GetPrivateProfileInt("WINDOW", "SPRACHE", 77, dir.file("missing.ini")), 77);
    EXPECT_EQ(GetPrivateProfileInt("WINDOW", "SPRACHE", 77, dir.dir()), 77); // a directory
}

TEST(ProfileTest, ReadsStringsTrimmed)
{
    test::TempDir dir;
    const std::string path = dir.file("a.ini");
    writeFile(path, "[QUINTAR]\nMaintenanceCode =  12.34 \t\n");
    // The value is trimmed of blanks and tabs on both sides; a missing key gives the passed
    // default.
    EXPECT_EQ(GetPrivateProfileString("quintar", "MAINTENANCECODE", "", path), "12.34");
    EXPECT_EQ(GetPrivateProfileString("QUINTAR", "Other", "none", path), "none");
}

TEST(ProfileTest, WriteChangesOnlyItsOwnLine)
{
    test::TempDir dir;
    const std::string path = dir.file("MOBILARO.INI");
    const std::string before = "; hand-written\n"
                               "[Mobilaro]\n"
                               "Akt_Anbieter = 4\n"
                               "Unknown=keep me\n"
                               "\n"
                               "[WINDOW]\n"
                               "SPRACHE= 2\n";
    writeFile(path, before);
    // Only the text after the equals sign is replaced: 'Akt_Anbieter = 4' keeps its spelling and
    // the blank before '=', and the value ' 9' is written as given, so the line becomes
    // 'Akt_Anbieter = 9'. The section is found though its header is spelt 'Mobilaro'.
    ASSERT_TRUE(WritePrivateProfileString("MOBILARO", "AKT_ANBIETER", " 9", path));
    EXPECT_EQ(readFile(path),
        "; hand-written\n"
        "[Mobilaro]\n"
        "Akt_Anbieter = 9\n"
        "Unknown=keep me\n"
        "\n"
        "[WINDOW]\n"
        "SPRACHE= 2\n");

    // A new key goes after the section's last entry, not after the blank line.
    ASSERT_TRUE(WritePrivateProfileString("MOBILARO", "AKT_FELD", " 1", path));
    EXPECT_EQ(readFile(path),
        "; hand-written\n"
        "[Mobilaro]\n"
        "Akt_Anbieter = 9\n"
        "Unknown=keep me\n"
        "AKT_FELD= 1\n"
        "\n"
        "[WINDOW]\n"
        "SPRACHE= 2\n");
    // The new key is readable at once, and its leading blank does not disturb the number parse.
    EXPECT_EQ(GetPrivateProfileInt("MOBILARO", "AKT_FELD", 0, path), 1);
}

TEST(ProfileTest, WriteCreatesFileSectionAndKeyAndKeepsLineEnds)
{
    test::TempDir dir;
    const std::string path = dir.file("new.ini");
    // A missing file is created with the section and key spelt as in the call; the second call
    // appends a new section, set apart from the first by a blank line.
    ASSERT_TRUE(WritePrivateProfileString("Installable ISAMs", "dBASE IV", "C:\\WINDOWS\\SYSTEM\\xbs110.dll", path));
    ASSERT_TRUE(WritePrivateProfileString("dBASE ISAM", "Deleted", "On", path));
    EXPECT_EQ(
        readFile(path), "[Installable ISAMs]\ndBASE IV=C:\\WINDOWS\\SYSTEM\\xbs110.dll\n\n[dBASE ISAM]\nDeleted=On\n");

    const std::string crlf = dir.file("crlf.ini");
    writeFile(crlf, "[A]\r\nx=1\r\n");
    // The new line takes the CRLF ending of the lines already in the file.
    ASSERT_TRUE(WritePrivateProfileString("A", "y", "2", crlf));
    EXPECT_EQ(readFile(crlf), "[A]\r\nx=1\r\ny=2\r\n");
}

TEST(ProfileTest, WriteThroughALinkKeepsTheLink)
{
    test::TempDir dir;
    writeFile(dir.file("real.ini"), "[A]\nx=1\n");
    std::filesystem::create_symlink(dir.path() / "real.ini", dir.path() / "link.ini");
    // The write goes through the link into real.ini, and the link itself stays a link.
    ASSERT_TRUE(WritePrivateProfileString("A", "x", "2", dir.file("link.ini")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link.ini"));
    EXPECT_EQ(readFile(dir.file("real.ini")), "[A]\nx=2\n");
}

TEST(ProfileTest, WriteRefusesTextsThatWouldAddLines)
{
    test::TempDir dir;
    const std::string path = dir.file("a.ini");
    writeFile(path, "[QUINTAR]\nMaintenanceCode=12.34\n");
    // Each refused call would change more than one entry or nothing sensible: a line break would
    // add lines, '=' in the key or ']' in the section would be read back differently, and an empty
    // key names nothing. None of them may touch the file.
    EXPECT_FALSE(WritePrivateProfileString("QUINTAR", "MaintenanceCode", "1\n[WINDOW]\nSPRACHE=9", path));
    EXPECT_FALSE(WritePrivateProfileString("QUINTAR", "a=b", "1", path));
    EXPECT_FALSE(WritePrivateProfileString("QUIN]TAR", "a", "1", path));
    EXPECT_FALSE(WritePrivateProfileString("QUINTAR", "", "1", path));
    EXPECT_EQ(readFile(path), "[QUINTAR]\nMaintenanceCode=12.34\n");
    EXPECT_FALSE(WritePrivateProfileString("A", "b", "1", dir.dir())); // a directory is no file
}

TEST(ProfileTest, JunkAndOversizedFilesNeitherStopNorGetRewritten)
{
    test::TempDir dir;
    const std::string junk = dir.file("junk.ini");
    std::string bytes;
    // 70000 bytes spread over every byte value, from i * 7919 mod 256; for i = 1 that is 7919 - 30
    // * 256 = 239. The valid section follows after them.
    for (int i = 0; i < 70000; ++i)
        bytes += static_cast<char>((i * 7919) % 256);
    bytes += "\n[WINDOW]\nSPRACHE=5\n";
    writeFile(junk, bytes);
    EXPECT_EQ(GetPrivateProfileInt("WINDOW", "SPRACHE", 2, junk), 5);
    ASSERT_TRUE(WritePrivateProfileString("WINDOW", "SPRACHE", " 3", junk));
    EXPECT_EQ(GetPrivateProfileInt("WINDOW", "SPRACHE", 2, junk), 3);
    // The rewrite leaves the junk prefix unchanged byte for byte.
    EXPECT_EQ(readFile(junk).substr(0, 70000), bytes.substr(0, 70000));

    const std::string huge = dir.file("huge.ini");
    // The file is the header plus MaxProfileFileSize filler bytes, so it is over the limit: the
    // read gives the default 2, and the write is refused without changing the size.
    const std::string hugeContent = "[WINDOW]\nSPRACHE=5\n" + std::string(MaxProfileFileSize, ';');
    writeFile(huge, hugeContent);
    EXPECT_EQ(GetPrivateProfileInt("WINDOW", "SPRACHE", 2, huge), 2);
    EXPECT_FALSE(WritePrivateProfileString("WINDOW", "SPRACHE", " 3", huge));
    EXPECT_EQ(readFile(huge).size(), hugeContent.size());
}

TEST(ProfileTest, ADuplicatedSectionIsReadAndWrittenInItsFirstCopyOnly)
{
    test::TempDir dir;
    const std::string path = dir.file("MOBILARO.INI");
    writeFile(path, "[WINDOW]\nSPRACHE= 3\n[QUINTAR]\nX=1\n[window]\nSPRACHE= 5\nNUR_HIER= 9\n");
    EXPECT_EQ(GetPrivateProfileInt("WINDOW", "SPRACHE", 77, path), 3);
    EXPECT_EQ(GetPrivateProfileInt("WINDOW", "NUR_HIER", 77, path), 77); // only in the second copy

    // What a write changes is what the next read sees; the second copy stays as it was.
    ASSERT_TRUE(WritePrivateProfileString("WINDOW", "NUR_HIER", " 4", path));
    EXPECT_EQ(GetPrivateProfileInt("WINDOW", "NUR_HIER", 77, path), 4);
    EXPECT_EQ(readFile(path), "[WINDOW]\nSPRACHE= 3\nNUR_HIER= 4\n[QUINTAR]\nX=1\n[window]\nSPRACHE= 5\nNUR_HIER= 9\n");
}

TEST(ProfileTest, NumberFormatHasABlankOrTheMinus)
{
    // Non-negative numbers get one leading blank and negatives only their minus, the same form as
    // the ' 9' style values written above.
    EXPECT_EQ(ProfileNumber(4), " 4");
    EXPECT_EQ(ProfileNumber(0), " 0");
    EXPECT_EQ(ProfileNumber(-12), "-12");
}

} // namespace
} // namespace quintar
