// quintar-admin's maintenance commands, run as the program itself.

#include "maintenance/dbf_writer.h"
#include "picture/profile_tiff.h"
#include "platform/profile.h"
#include "support/temp_dir.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <thread>

#include <csignal>

using quintar::test::DbfTable;
using quintar::test::Encode;
using quintar::test::KeyBlankDbf;
using quintar::test::TempDir;
using quintar::test::WriteDbf;

namespace {

struct AdminRun {
    // status stays -1 when the program did not exit normally, for example on a crash, so it never
    // reads as an exit code.
    int status = -1;
    std::string out, err;
};

class AdminProgram : public ::testing::Test {
protected:
    TempDir data, sources, config;

    AdminRun admin(const QStringList& arguments)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Pointing XDG_CONFIG_HOME into a temporary folder keeps each run's settings file away
        // from the user's own; the maintenance-code test reads it back from there.
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(config.path().string()));
        process.setProcessEnvironment(env);
        process.start(QUINTAR_ADMIN_PROGRAM, QStringList { "--data", QString::fromStdString(data.dir()) } + arguments);
        // Closing stdin means the program sees end of input at once rather than waiting.
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString() };
    }
    QString source(const std::string& name) { return QString::fromStdString(sources.file(name)); }

    // Every test starts from freshly created, empty stores.
    void SetUp() override { ASSERT_EQ(admin({ "create" }).status, 0); }
};

TEST_F(AdminProgram, ImportsExportsAndLooksUpKeyBlanks)
{
    // The values test how the export rewrites text: "qx10p2" is upper-cased, Encode gives Ä its
    // Windows-1252 form, and the comma in "Äb,1" and the quote in S"Q must be quoted on export.
    WriteDbf(sources.file("PREISE.DBF"),
        KeyBlankDbf({ { { "ERR", "qx10p2" }, { "BOE", Encode("Äb,1", "WINDOWS-1252") }, { "SIL", "S\"Q" } },
            { { "ERR", "QX11" }, { "SIL", "QX10P2" } }, { { "ERR", "QX10P2" } } }));
    const AdminRun imported = admin({ "import-keyblanks", source("PREISE.DBF") });
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "stored 3 rows in QUINTAR.MDB\n");

    // The header lists the 20 supplier columns in supplier order; ERR is the fifth and SIL the
    // tenth.
    const std::string header = "ORG,BOE,CEA,ILC,ERR,JMA,KES,KIS,ORI,SIL,LOT,MIS,KRA,RR,DL,BEN,CUR,RST,SKS,TAY\n";
    // Fields with a comma or a quote are wrapped in quotes, and inner quotes are doubled: S"Q
    // becomes "S""Q".
    const std::string first = ",\"ÄB,1\",,,QX10P2,,,,,\"S\"\"Q\",,,,,,,,,,\n";
    const std::string second = ",,,,QX11,,,,,QX10P2,,,,,,,,,,\n";
    const std::string third = ",,,,QX10P2,,,,,,,,,,,,,,,\n";
    EXPECT_EQ(admin({ "export", "keyblanks" }).out, header + first + second + third);

    struct Case {
        QStringList arguments;
        int status;
        std::string out;
    };
    // Exit 0 means found, 1 nothing found with empty output, and 2 a usage error. The search text
    // is trimmed and upper-cased; a supplier given as a code in any case or as a name narrows the
    // search, while an unknown supplier, a missing number or an unknown export are errors.
    const std::vector<Case> lookups = {
        { { "lookup", " qx10p2 " }, 0, header + first + third + second }, // ERR before SIL: supplier order
        { { "lookup", "QX10P2", "--supplier", "err" }, 0, header + first + third },
        { { "lookup", "QX10P2", "--supplier", "Silca" }, 0, header + second },
        { { "lookup", "QX10P2", "--supplier", "BOE" }, 1, "" },
        { { "lookup", "QX99" }, 1, "" },
        { { "lookup", "QX10P2", "--supplier", "XYZ" }, 2, "" },
        { { "lookup" }, 2, "" },
        { { "export", "notes" }, 2, "" },
    };
    for (const Case& c : lookups) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const AdminRun run = admin(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
}

TEST_F(AdminProgram, AnAnswerThatCannotBeWrittenIsAFailureNotASuccess)
{
    WriteDbf(sources.file("PREISE.DBF"), KeyBlankDbf({ { { "ERR", "QX10" } } }));
    ASSERT_EQ(admin({ "import-keyblanks", source("PREISE.DBF") }).status, 0);
    for (const QStringList& command :
        { QStringList { "export", "keyblanks" }, QStringList { "lookup", "QX10" }, QStringList { "find", "QX" } }) {
        SCOPED_TRACE(command.join(' ').toStdString());
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(config.path().string()));
        process.setProcessEnvironment(env);
        process.setStandardOutputFile("/dev/full"); // a full disk under the redirection
        process.start(QUINTAR_ADMIN_PROGRAM, QStringList { "--data", QString::fromStdString(data.dir()) } + command);
        ASSERT_TRUE(process.waitForFinished(60000));
        // Writing to /dev/full fails with no space left, so the answer never reaches the caller
        // and the exit must be 2.
        EXPECT_EQ(process.exitCode(), 2);
        const std::string err = process.readAllStandardError().toStdString();
        // rfind at position 0 checks that stderr starts with the message; the count asks for
        // exactly one line.
        EXPECT_EQ(err.rfind("quintar-admin: cannot write", 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

TEST_F(AdminProgram, ImportFailuresExitWithTwoAndKeepWhatWasStored)
{
    DbfTable vehicles;
    vehicles.columns
        = { "MARKE", "BJ_VON", "BJ_BIS", "TYP", "ZUENDUNG", "TUER_LENK", "KOFFER_SIT", "TANK", "HAND_HELM", "FZ_TYP" };
    // The row fills only five of the ten columns; the rest stay empty.
    vehicles.rows = { { "Fiat", "1998", "2004", "Panda", "QX11" } };
    WriteDbf(sources.file("CARS.DBF"), vehicles);
    // Dropping FZ_TYP leaves BROKEN.DBF without a column the import needs.
    vehicles.columns.pop_back();
    WriteDbf(sources.file("BROKEN.DBF"), vehicles);

    AdminRun run = admin({ "import-vehicles", source("CARS.DBF") });
    EXPECT_EQ(run.status, 0) << run.err;
    run = admin({ "import-vehicles", source("BROKEN.DBF") });
    EXPECT_EQ(run.status, 2);
    // The failed run still reports its count, 0, and names both the file and the missing column on
    // stderr.
    EXPECT_EQ(run.out, "stored 0 rows in MOBILARO.MDB\n");
    EXPECT_NE(run.err.find("BROKEN.DBF"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("FZ_TYP"), std::string::npos) << run.err;
    EXPECT_EQ(admin({ "import-vehicles" }).status, 2);

    // Only the Fiat row from CARS.DBF is in the store; the export shows it upper-cased with
    // two-digit years.
    EXPECT_EQ(admin({ "export", "vehicles" }).out,
        "MARKE,BJ_VON,BJ_BIS,TYP,ZUENDUNG,TUER_LENK,KOFFER_SIT,TANK,HAND_HELM,FZ_TYP\n"
        "FIAT,98,04,PANDA,QX11,,,,,\n");
}

TEST_F(AdminProgram, ARealListIsNeverMixedIntoTheDemoCatalogue)
{
    // The demo the program copied at its first start, then the user's own lists.
    WriteDbf(sources.file("PREISE.DBF"), KeyBlankDbf({ { { "ERR", "QX10" } } }));
    DbfTable vehicles;
    vehicles.columns
        = { "MARKE", "BJ_VON", "BJ_BIS", "TYP", "ZUENDUNG", "TUER_LENK", "KOFFER_SIT", "TANK", "HAND_HELM", "FZ_TYP" };
    vehicles.rows = { { "Fiat", "1998", "2004", "Panda", "QX10" } };
    WriteDbf(sources.file("CARS.DBF"), vehicles);
    ASSERT_EQ(admin({ "import-keyblanks", source("PREISE.DBF") }).status, 0);
    ASSERT_EQ(admin({ "import-vehicles", source("CARS.DBF") }).status, 0);
    // mark-demo flags both stores as the demo catalogue; the exports taken now are what the
    // refused imports must leave unchanged.
    ASSERT_EQ(admin({ "mark-demo" }).status, 0);
    const std::string demoBlanks = admin({ "export", "keyblanks" }).out;
    const std::string demoVehicles = admin({ "export", "vehicles" }).out;

    const struct {
        const char *import, *file, *store, *emptying;
    } cases[] = { { "import-keyblanks", "PREISE.DBF", "QUINTAR.MDB", "delete-keyblanks --yes" },
        { "import-vehicles", "CARS.DBF", "MOBILARO.MDB", "delete-vehicles --yes" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.import);
        // Each import into a demo store is refused: exit 2, nothing on stdout, and one stderr line
        // naming the store and the delete command that empties it.
        const AdminRun refused = admin({ c.import, source(c.file) });
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err.rfind(std::string("quintar-admin: ") + c.store + " holds the demo catalogue", 0), 0u)
            << refused.err;
        EXPECT_NE(refused.err.find(c.emptying), std::string::npos) << refused.err;
        EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
    }
    EXPECT_EQ(admin({ "export", "keyblanks" }).out, demoBlanks);
    EXPECT_EQ(admin({ "export", "vehicles" }).out, demoVehicles);

    // Emptied, the store takes the user's list.
    ASSERT_EQ(admin({ "delete-keyblanks", "--yes" }).status, 0);
    const AdminRun imported = admin({ "import-keyblanks", source("PREISE.DBF") });
    EXPECT_EQ(imported.status, 0) << imported.err;
    // With one row the message says "row", not "rows".
    EXPECT_EQ(imported.out, "stored 1 row in QUINTAR.MDB\n");
}

TEST_F(AdminProgram, RendersTheProfileOfABlankAsPng)
{
    // 8 × 2 pixels, all black: centred in a 20 × 10 area, the picture's
    // pixel (1, 1) lands on point (6 + 1, 4 + 1).
    std::filesystem::create_directory(sources.path() / "pictures");
    std::ofstream(sources.path() / "pictures" / "qx10.tif", std::ios::binary)
        << quintar::EncodeProfileTiff(8, 2, std::vector<bool>(16, true));
    const AdminRun imported = admin({ "import-pictures", source("pictures") });
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "stored 1 row in PICTURE.MDB\n");

    const QString png = QString::fromStdString(sources.file("out.png"));
    // --size 20x10 sets the PNG's size; (20 - 8) / 2 = 6 and (10 - 2) / 2 = 4 are the offsets the
    // comment above builds on.
    ASSERT_EQ(admin({ "render-picture", "QX10P12", png, "--size", "20x10" }).status, 0);
    QImage image(png);
    ASSERT_EQ(image.size(), QSize(20, 10));
    std::string drawn, expected;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            // Any pixel that is neither pure black nor pure white shows as '?', so grey edges fail
            // the test.
            drawn += image.pixelColor(x, y) == QColor(Qt::black) ? '#'
                : image.pixelColor(x, y) == QColor(Qt::white)    ? '.'
                                                                 : '?';
            // Black on columns 7..14 and rows 5..6, white everywhere else.
            expected += x >= 7 && x <= 14 && y >= 5 && y <= 6 ? '#' : '.';
        }
    EXPECT_EQ(drawn, expected);

    // QX11 has no picture (1); "--size 20" without a height and a PNG path in a missing folder are
    // errors (2).
    EXPECT_EQ(admin({ "render-picture", "QX11", png }).status, 1);
    EXPECT_EQ(admin({ "render-picture", "QX10", png, "--size", "20" }).status, 2);
    EXPECT_EQ(admin({ "render-picture", "QX10", QString::fromStdString(sources.file("no/such/dir/x.png")) }).status, 2);
}

TEST_F(AdminProgram, ImportsPicturesByTheBytesOfTheirNamesAndRefusesAFolderWithABadFile)
{
    const std::string tiff = quintar::EncodeProfileTiff(8, 2, std::vector<bool>(16, true));
    const std::filesystem::path folder = sources.path() / "pictures";
    std::filesystem::create_directory(folder);
    std::ofstream(folder / "caf\xE9.tif", std::ios::binary) << tiff; // Latin-1 é, no UTF-8
    std::ofstream(folder / "th\xC3\xA9.tif", std::ios::binary) << tiff; // UTF-8 é
    AdminRun run = admin({ "import-pictures", source("pictures") });
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "stored 2 rows in PICTURE.MDB\n");
    // Both are found under their names in Windows-1252.
    const QString png = QString::fromStdString(sources.file("out.png"));
    // Both numbers are asked for in UTF-8; THÉ in capitals finds thé, so the lookup ignores the
    // case of É as well.
    for (const char* number : { "caf\xC3\xA9", "TH\xC3\x89" })
        EXPECT_EQ(admin({ "render-picture", QString::fromUtf8(number), png }).status, 0) << number;

    // One file too large: the folder is refused, nothing of it is stored.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    std::ofstream(folder / "A1.TIF", std::ios::binary) << tiff;
    std::ofstream(folder / "B2.TIF", std::ios::binary) << std::string(40000, 'x');
    std::ofstream(folder / "C3.TIF", std::ios::binary) << tiff;
    run = admin({ "import-pictures", source("pictures") });
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "stored 0 rows in PICTURE.MDB\n");
    EXPECT_NE(run.err.find("B2.TIF"), std::string::npos) << run.err;
    // A1 and C3 are valid, yet neither is stored: the refusal covers the whole folder.
    for (const char* number : { "A1", "C3" })
        EXPECT_EQ(admin({ "render-picture", number, png }).status, 1) << number;
}

TEST_F(AdminProgram, WritesTheMaintenanceCodeIntoTheSettingsFile)
{
    EXPECT_EQ(admin({ "set-maintenance-code", "12.34" }).status, 0);
    // The value lands under section QUINTAR, key MaintenanceCode, in quintar/MOBILARO.INI below
    // the redirected config folder.
    EXPECT_EQ(quintar::GetPrivateProfileString("QUINTAR", "MaintenanceCode", "", config.file("quintar/MOBILARO.INI")),
        "12.34");
    // Only two digits, a dot and two digits are accepted: no dot, three decimals, letters or an
    // empty code give 2.
    for (const char* wrong : { "1234", "12.345", "ab.cd", "" })
        EXPECT_EQ(admin({ "set-maintenance-code", wrong }).status, 2) << wrong;
}

// A price list of `rows` blanks numbered E1, E2, ... in the Errebi column.
DbfTable NumberedKeyBlanks(int rows)
{
    std::vector<std::vector<std::pair<std::string, std::string>>> blanks;
    // Numbers are unpadded: E1, E2, ..., E10.
    for (int i = 1; i <= rows; ++i)
        blanks.push_back({ { "ERR", "E" + std::to_string(i) } });
    return KeyBlankDbf(blanks);
}

// The Errebi numbers in the order the rows were stored.
std::vector<std::string> ExportedErrebiNumbers(const std::string& csv)
{
    std::vector<std::string> numbers;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);
    // The ERR column index is the count of commas before "ERR" in the header: with
    // ORG,BOE,CEA,ILC,ERR it is 4.
    const auto column = std::count(line.begin(), line.begin() + static_cast<long>(line.find("ERR")), ',');
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string field;
        // Reads fields 0 through column, leaving field with the ERR value; splitting on every
        // comma works because the E numbers hold none.
        for (long i = 0; i <= column && std::getline(fields, field, ','); ++i) { }
        numbers.push_back(field);
    }
    return numbers;
}

TEST_F(AdminProgram, AnImportThatFailsHalfWayKeepsEveryCommittedRowAndSaysHowMany)
{
    WriteDbf(sources.file("BIG.DBF"), NumberedKeyBlanks(2500));
    for (const QStringList& options : { QStringList {}, QStringList { "--commit-per-row" } }) {
        SCOPED_TRACE(options.join(" ").toStdString());
        // The store is emptied first so each pass counts only its own rows.
        ASSERT_EQ(admin({ "delete-keyblanks", "--yes" }).status, 0);
        // As on a full disk: no file of the run may grow past 500 KiB.
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(config.path().string()));
        process.setProcessEnvironment(env);
        // trap '' XFSZ makes bash ignore SIGXFSZ, and an ignored signal stays ignored across exec,
        // so a write past the limit fails with an error instead of killing the program; ulimit -f
        // 500 counts in bash's 1024-byte blocks; exec "$0" "$@" then runs the admin program with
        // the arguments that follow.
        process.start("bash",
            QStringList { "-c", "trap '' XFSZ; ulimit -f 500; exec \"$0\" \"$@\"", QUINTAR_ADMIN_PROGRAM, "--data",
                QString::fromStdString(data.dir()), "import-keyblanks", source("BIG.DBF") }
                + options);
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 2);
        const std::string out = process.readAllStandardOutput().toStdString();
        const std::string err = process.readAllStandardError().toStdString();
        std::smatch said;
        // Even when a write fails the program reports how many rows it stored, and the run must
        // end with 2.
        ASSERT_TRUE(std::regex_match(out, said, std::regex("stored (\\d+) rows in QUINTAR.MDB\n"))) << out << err;
        const std::size_t stored = std::stoul(said[1]);
        EXPECT_GT(stored, 0u) << err;
        EXPECT_LT(stored, 2500u) << "the limit stops the import half-way";
        const std::vector<std::string> numbers = ExportedErrebiNumbers(admin({ "export", "keyblanks" }).out);
        ASSERT_EQ(numbers.size(), stored);
        // The stored rows are exactly E1..EN in source order: the count matches and the last is E
        // followed by that count.
        EXPECT_EQ(numbers.back(), "E" + std::to_string(stored)) << "a prefix of the source";
    }
}

TEST_F(AdminProgram, ATerminatedImportCommitsThePrefixItStoredAndSaysHowMuch)
{
    const int rows = 20000;
    WriteDbf(sources.file("BIG.DBF"), NumberedKeyBlanks(rows));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(config.path().string()));
    process.setProcessEnvironment(env);
    // One commit a row: slow enough that the signal lands inside the import.
    process.start(QUINTAR_ADMIN_PROGRAM,
        { "--data", QString::fromStdString(data.dir()), "import-keyblanks", source("BIG.DBF"), "--commit-per-row" });
    ASSERT_TRUE(process.waitForStarted());
    // SIGTERM after 400 ms relies on the import, slowed by one commit per row, still running.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(60000));
    // A normal exit with code 1 shows the program caught the signal rather than being killed by
    // it.
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    const std::string err = process.readAllStandardError().toStdString();
    std::smatch note;
    // The stderr note gives the rows stored and the rows in the source, in German; the second must
    // be 20000.
    ASSERT_TRUE(std::regex_search(err, note, std::regex("(\\d+) von (\\d+) Zeilen gespeichert"))) << err;
    const int stored = std::stoi(note[1]);
    EXPECT_EQ(note[2], std::to_string(rows));
    EXPECT_GT(stored, 0);
    EXPECT_LT(stored, rows);
    const std::vector<std::string> numbers = ExportedErrebiNumbers(admin({ "export", "keyblanks" }).out);
    // The store must hold exactly as many rows as the note claims, ending with the last one
    // stored.
    ASSERT_EQ(numbers.size(), static_cast<std::size_t>(stored));
    EXPECT_EQ(numbers.back(), "E" + std::to_string(stored));
}

} // namespace
