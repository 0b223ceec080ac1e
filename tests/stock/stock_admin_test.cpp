// quintar-admin stock, run as the program itself: exit codes, bad input,
// and the stock store made only by the commands that write.

#include "maintenance/dbf_writer.h"
#include "support/postgres_server.h"
#include "support/temp_dir.h"

#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace quintar::test {
namespace {

// Runs the admin program as a child process against a fresh data folder and checks its exit code,
// its CSV on standard output and its reasons on standard error for each stock command. Before
// every test the fixture creates the folder and imports a two-row key-blank table, so the
// suppliers and equivalent numbers used below exist. Across these tests exit 0 means done, 1 means
// nothing found or a movement refused, and 2 means bad input that wrote nothing. Each call is a
// separate run, so state passes between steps only through the folder, or the server where one is
// named.
struct AdminRun {
    int status = -1;
    std::string out, err;
};

class AdminStock : public ::testing::Test {
protected:
    TempDir data, sources;

    // Puts --data and the test's own folder before the given arguments, closes standard input so a
    // prompt cannot block, and waits up to 60 seconds. A crashed run reports status -1, so it can
    // never pass for an exit of 0, 1 or 2.
    AdminRun admin(const QStringList& arguments)
    {
        QProcess process;
        process.start(QUINTAR_ADMIN_PROGRAM, QStringList { "--data", QString::fromStdString(data.dir()) } + arguments);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString() };
    }

    // The stock store exists only once this file does, which is how the tests tell whether a
    // command wrote anything.
    bool stockStoreExists() const { return std::filesystem::exists(data.file("LAGER.MDB")); }

    // The create must succeed before the import. The first row has three numberings and the second
    // has two, and the tests look up these numbers in other spellings.
    void SetUp() override
    {
        ASSERT_EQ(admin({ "create" }).status, 0);
        WriteDbf(sources.file("PREISE.DBF"),
            KeyBlankDbf({ { { "BOE", "HU66" }, { "ERR", "E1" }, { "SIL", "HU-66S" } },
                { { "BOE", "HU67" }, { "ORG", "O7" } } }));
        const AdminRun imported = admin({ "import-keyblanks", QString::fromStdString(sources.file("PREISE.DBF")) });
        ASSERT_EQ(imported.status, 0) << imported.err;
    }
};

// While no stock store exists, each command that only reads exits 1 with empty output and creates
// nothing. The first receive then creates the file, matching "hu 66 s" to the catalogue's HU-66S.
TEST_F(AdminStock, ReadingCommandsNeverMakeTheStockStore)
{
    for (const QStringList& reading : { QStringList { "stock", "for", "BOE", "HU66" }, QStringList { "stock", "list" },
             QStringList { "stock", "take", "BOE", "HU66" } }) {
        const AdminRun run = admin(reading);
        EXPECT_EQ(run.status, 1) << reading.join(' ').toStdString() << run.err;
        EXPECT_TRUE(run.out.empty());
    }
    EXPECT_FALSE(stockStoreExists());
    EXPECT_EQ(admin({ "stock", "receive", "SIL", "hu 66 s", "--count", "3" }).status, 0);
    EXPECT_TRUE(stockStoreExists());
}

// Three entries are set: SIL with a place that contains a comma, the first row's second numbering
// given by supplier name as "E-1" with count 0, and O7 of the second row. "for boe hu-66" prints
// only the first row's held equivalents, each number spelt as it was stored. A count of 0 is still
// listed, the place with a comma is quoted, and a missing place is an empty field.
TEST_F(AdminStock, ForPrintsTheStockedEquivalentsAndTakeRefusesBelowZero)
{
    ASSERT_EQ(
        admin({ "stock", "set", "SIL", "hu 66 s", "--count", "2", "--place", "Lade 4, links", "--min", "1" }).status,
        0);
    ASSERT_EQ(admin({ "stock", "set", "Errebi", "E-1", "--count", "0" }).status, 0);
    ASSERT_EQ(admin({ "stock", "set", "ORG", "O7", "--count", "5" }).status, 0);
    AdminRun run = admin({ "stock", "for", "boe", "hu-66" });
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "supplier_code,number,count,place\nERR,E-1,0,\nSIL,hu 66 s,2,\"Lade 4, links\"\n");

    // Taking 3 of 2 is refused whole. Taking 1 twice brings the count to 1 and then to 0, so the
    // third take is refused. A number with no entry exits 1.
    run = admin({ "stock", "take", "SIL", "HU66S", "--count", "3" });
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("only 2 of SIL hu 66 s in stock: nothing taken"), std::string::npos) << run.err;
    EXPECT_EQ(admin({ "stock", "take", "SIL", "HU66S" }).status, 0);
    run = admin({ "stock", "take", "SIL", "HU66S" });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "took 1 of SIL hu 66 s: 0 left\n");
    EXPECT_EQ(admin({ "stock", "take", "SIL", "HU66S" }).status, 1);
    EXPECT_EQ(admin({ "stock", "take", "SIL", "NOPE" }).status, 1);

    // The output is cut after its last comma so that the changed time is not compared. BOE holds
    // no entry here, so listing it exits 1.
    run = admin({ "stock", "list", "--supplier", "SIL" });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.substr(0, run.out.rfind(',') + 1),
        "supplier_code,number,count,place,min,changed\nSIL,hu 66 s,0,\"Lade 4, links\",1,");
    EXPECT_EQ(admin({ "stock", "list", "--supplier", "BOE" }).status, 1);
}

// HU66 is set to 4 first, so each case targets a real entry and the end check can show that none
// of them changed it.
TEST_F(AdminStock, BadInputSaysWhyAndWritesNothing)
{
    ASSERT_EQ(admin({ "stock", "set", "BOE", "HU66", "--count", "4" }).status, 0);
    const struct {
        QStringList arguments;
        const char* said;
    } cases[] = {
        { { "stock", "set", "XYZ", "HU66", "--count", "1" }, "unknown supplier \"XYZ\"" },
        { { "stock", "set", "BOE", " - ", "--count", "1" }, "the number is empty" },
        { { "stock", "set", "BOE", "123456789012345678901" }, "longer than 20 characters" },
        { { "stock", "set", "BOE", "HU66", "--count", "-1" }, "the count -1 is not between 0 and 99999" },
        { { "stock", "set", "BOE", "HU66", "--count", "99999999999999" }, "not between 0 and 99999" },
        { { "stock", "set", "BOE", "HU66", "--count", "1e3" }, "--count needs a whole number" },
        { { "stock", "set", "BOE", "HU66", "--min", "100000" }, "the reorder level 100000 is not between" },
        { { "stock", "set", "BOE", "HU66", "--place", QString(31, 'x') }, "longer than 30 characters" },
        { { "stock", "set", "BOE", "HU66", "--place", "Lade \u20AC\u4E2D" }, "a character the stock cannot hold" },
        { { "stock", "take", "BOE", "HU66", "--count", "0" }, "not between 1 and 99999" },
        { { "stock", "receive", "BOE", "HU66" }, "needs --count N" },
        { { "stock", "receive", "BOE", "HU66", "--count", "99996" }, "would pass 99999" },
        { { "stock", "take", "BOE" }, "take needs SUPPLIER NUMBER" },
        { { "stock", "take", "BOE", "HU66", "--place", "x" }, "unknown option --place" },
        { { "stock", "dance" }, "unknown stock command" },
    };
    // Every case must exit 2 and name its reason. In " - " only separators remain once they are
    // dropped, and receiving 99996 onto 4 would reach 100000.
    for (const auto& c : cases) {
        const AdminRun run = admin(c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments.join(' ').toStdString();
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
    // "4,,0," means count 4, an empty place and a reorder level of 0 when none was given. Two
    // newlines mean the heading and that one line, so no refused case added an entry.
    const AdminRun list = admin({ "stock", "list" });
    EXPECT_NE(list.out.find("BOE,HU66,4,,0,"), std::string::npos) << list.out;
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 2);
}

// With no entries reorder exits 1. An entry is listed when its count is at or under its level: SIL
// at 1 with level 2, and HU67 at 3 with level 3. HU66 is at 8 after the take, above its level of
// 3, so it stays off the list.
TEST_F(AdminStock, ReorderListsWhatIsAtOrUnderItsLevelAsCsvAndPdfAndMovesExplainTheCounts)
{
    EXPECT_EQ(admin({ "stock", "reorder" }).status, 1);
    ASSERT_EQ(admin({ "stock", "set", "SIL", "HU66S", "--count", "1", "--min", "2", "--place", "Wand" }).status, 0);
    ASSERT_EQ(admin({ "stock", "set", "BOE", "HU67", "--count", "3", "--min", "3" }).status, 0);
    ASSERT_EQ(admin({ "stock", "set", "BOE", "HU66", "--count", "9", "--min", "3" }).status, 0);
    ASSERT_EQ(admin({ "stock", "take", "BOE", "HU66" }).status, 0);
    AdminRun run = admin({ "stock", "reorder" });
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
        "supplier_code,supplier_name,number,count,min,place\n"
        "BOE,Börkey,HU67,3,3,\n"
        "SIL,Silca,HU66S,1,2,Wand\n");
    // The PDF is read back as text through pdftotext, which must be on the PATH. The words checked
    // are the ones it prints for --language 2.
    const std::string pdf = sources.file("nachbestellen.pdf");
    run = admin({ "stock", "reorder", "--pdf", QString::fromStdString(pdf), "--language", "2" });
    ASSERT_EQ(run.status, 0) << run.err;
    QProcess text;
    text.start("pdftotext", { QString::fromStdString(pdf), "-" });
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    for (const char* says :
        { "Nachbestellliste", "Börkey (BOE)", "HU67", "Silca (SIL)", "HU66S", "Wand", "Seite 1 / 1" })
        EXPECT_TRUE(printed.contains(QString::fromUtf8(says))) << says << "\n" << printed.toStdString();
    // The newline separates a bare HU66 line from HU66S, which is listed and contains HU66.
    EXPECT_FALSE(printed.contains("HU66\n"));

    // Five lines are the heading, three sets and one take. The take is last and shows BOE HU66
    // changed by -1 to 8, stamped in UTC ISO form.
    run = admin({ "stock", "moves" });
    EXPECT_EQ(run.status, 0);
    const QStringList lines = QString::fromStdString(run.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], "time,supplier_code,number,kind,change,count,host,user");
    EXPECT_TRUE(lines[4].contains(QRegularExpression("^20\\d\\d-\\d\\d-\\d\\dT[0-9:.]+Z,BOE,HU66,take,-1,8,")))
        << lines[4].toStdString();
    // An early --since returns every movement. A date past them all exits 1. A word, month 13 and
    // a space in place of T are each refused with exit 2.
    EXPECT_EQ(admin({ "stock", "moves", "--since", "2000-01-01" }).out, run.out);
    EXPECT_EQ(admin({ "stock", "moves", "--since", "9999-12-31T00:00Z" }).status, 1);
    for (const char* bad : { "gestern", "2026-13-01", "2026-12-01 08:00" }) {
        const AdminRun refused = admin({ "stock", "moves", "--since", bad });
        EXPECT_EQ(refused.status, 2) << bad;
        EXPECT_NE(refused.err.find("--since needs an ISO 8601 date"), std::string::npos) << refused.err;
    }
}

// The stock is the shop's, not the catalogue's: a delete-all and a fresh
// import leave every entry and movement as it was.
TEST_F(AdminStock, TheStockSurvivesADeleteAllAndAFreshImport)
{
    // After setting 5 and taking 1 the count is 4. Deleting every key blank and importing them
    // again leaves the list and the movements as they were.
    ASSERT_EQ(admin({ "stock", "set", "BOE", "HU66", "--count", "5", "--place", "Lade 2" }).status, 0);
    ASSERT_EQ(admin({ "stock", "take", "BOE", "HU66" }).status, 0);
    const AdminRun before = admin({ "stock", "list" });
    const AdminRun moves = admin({ "stock", "moves" });
    ASSERT_EQ(admin({ "delete-keyblanks", "--yes" }).status, 0);
    EXPECT_EQ(admin({ "stock", "list" }).out, before.out);
    const AdminRun imported = admin({ "import-keyblanks", QString::fromStdString(sources.file("PREISE.DBF")) });
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(admin({ "stock", "list" }).out, before.out);
    EXPECT_EQ(admin({ "stock", "moves" }).out, moves.out);
    // SIL's spelling "HU-66-S" still leads to BOE HU66 with count 4, so the re-imported catalogue
    // links the kept entry again.
    EXPECT_EQ(admin({ "stock", "for", "SIL", "HU-66-S" }).out, "supplier_code,number,count,place\nBOE,HU66,4,Lade 2\n");
}

// stock import: the values of a CSV file are set, not added, in UTF-8 or
// Windows-1252; one bad line rejects the file with its line number.
TEST_F(AdminStock, ImportSetsEveryLineOrNoneAndNamesTheBadLine)
{
    // HU66 starts at 9 with place "alt". After the import it holds 5, not 14, and the new place,
    // because import replaces values rather than adding them.
    ASSERT_EQ(admin({ "stock", "set", "BOE", "HU66", "--count", "9", "--place", "alt" }).status, 0);
    const auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(sources.file(name), std::ios::binary) << bytes;
        return QString::fromStdString(sources.file(name));
    };
    // CRLF line ends, a supplier code in lower case, a supplier name and an empty min field are
    // all accepted. "hu-66" updates the existing entry, which keeps its stored spelling HU66.
    AdminRun run = admin({ "stock", "import",
        write("lager.csv",
            "supplier_code,number,count,place,min\r\n"
            "boe,hu-66,5,\"Lade 4, links\",2\r\n"
            "Silca,HU66S,0,Wand,\r\n") });
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(admin({ "stock", "for", "BOE", "HU66" }).out,
        "supplier_code,number,count,place\nBOE,HU66,5,\"Lade 4, links\"\nSIL,HU66S,0,Wand\n");
    // The bytes in this file are not valid UTF-8, so they are read as Windows-1252 and listed as
    // the UTF-8 text the expectation shows.
    run = admin({ "stock", "import",
        write("ansi.csv",
            "supplier_code,number,count,place,min\nBOE,\xC4"
            "1,3,Gr\xFCn,1\n") });
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(admin({ "stock", "list" }).out.find("BOE,Ä1,3,Grün,1,"), std::string::npos);

    // The list is captured so that it can be shown unchanged after every bad file.
    const std::string before = admin({ "stock", "list" }).out;
    const struct {
        std::string file;
        const char* said;
    } bad[] = {
        { "supplier_code,number,count,place,min\nBOE,A1,1,,\nXYZ,A2,1,,\n", "line 3: unknown supplier \"XYZ\"" },
        { "supplier_code,number,count,place,min\nBOE,A1,-1,,\n", "line 2: the count -1 is not between 0 and 99999" },
        { "supplier_code,number,count,place,min\nBOE,A1,viele,,\n", "line 2: the count needs a whole number" },
        { "supplier_code,number,count,place,min\nBOE,,1,,\n", "line 2: the number is empty" },
        { "supplier_code,number,count,place,min\nBOE,A1,1," + std::string(31, 'x') + ",\n", "line 2: the place" },
        { "supplier_code,number,count,place,min\nBOE,A1,1\n", "line 2: needs five fields" },
        { "number,count\nA1,1\n", "the first line must be supplier_code,number,count,place,min" },
        { "supplier_code,number,count,place,min\nBOE,\"A1,1,,\n", "nothing was imported" },
    };
    for (const auto& c : bad) {
        run = admin({ "stock", "import", write("schlecht.csv", c.file) });
        EXPECT_EQ(run.status, 2) << c.file;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("nothing was imported"), std::string::npos) << run.err;
    }
    // A file that does not exist is also refused with exit 2.
    EXPECT_EQ(admin({ "stock", "list" }).out, before);
    EXPECT_EQ(admin({ "stock", "import", QString::fromStdString(sources.file("fehlt.csv")) }).status, 2);
}

// On a server the stock is the server's: push adds the folder's entries the
// server lacks (with their movements) and keeps the server's count of those
// it has; pull brings it back; check names it; counters share it.
TEST_F(AdminStock, OnAServerPushPullAndCheckCarryTheStock)
{
    // Needs a test PostgreSQL server. The folder holds BOE HU66 at 4 and SIL HU66S at 2, and the
    // server already holds SIL at 7 under its own spelling.
    TestDatabase server;
    const QString uri = QString::fromStdString(server.uri());
    ASSERT_EQ(admin({ "stock", "set", "BOE", "HU66", "--count", "4", "--place", "Lade 1" }).status, 0);
    ASSERT_EQ(admin({ "stock", "set", "SIL", "HU66S", "--count", "2" }).status, 0);
    ASSERT_EQ(admin({ "--server", uri, "create" }).status, 0);
    ASSERT_EQ(admin({ "--server", uri, "stock", "set", "SIL", "hu-66-s", "--count", "7" }).status, 0);

    // Push adds BOE, which the server lacks, and keeps SIL at the server's 7 and spelling, listing
    // it by name.
    const AdminRun push = admin({ "--server", uri, "push", "--from", QString::fromStdString(data.dir()) });
    ASSERT_EQ(push.status, 0) << push.err;
    EXPECT_NE(push.out.find("1 stock entries added\n1 stock entries kept as they are on the server:\n  SIL HU66S"),
        std::string::npos)
        << push.out;
    AdminRun run = admin({ "--server", uri, "stock", "for", "BOE", "HU66" });
    EXPECT_EQ(run.out, "supplier_code,number,count,place\nBOE,HU66,4,Lade 1\nSIL,hu-66-s,7,\n") << run.err;
    // Taking all 4 empties BOE HU66 on the server, so a further take is refused.
    EXPECT_EQ(admin({ "--server", uri, "stock", "take", "BOE", "HU66", "--count", "4" }).status, 0);
    EXPECT_EQ(admin({ "--server", uri, "stock", "take", "BOE", "HU66" }).status, 1);
    // Only the folder's BOE set came across with push. The folder's SIL set was not pushed,
    // because that entry was kept as the server had it.
    run = admin({ "--server", uri, "stock", "moves" });
    EXPECT_EQ(QString::fromStdString(run.out).count("\n"), 4)
        << run.out; // heading, the server's set, the folder's set, the take

    // check counts the server's two entries and reports the schema version it expects.
    const AdminRun check = admin({ "--server", uri, "check" });
    EXPECT_NE(check.out.find("LAGER.MDB     2 stock entries"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("schema        version 3, as this program's"), std::string::npos) << check.out;

    // Pulling into an empty folder brings both entries, and the folder's list and movements then
    // match the server's exactly.
    TempDir target;
    const QString pulled = QString::fromStdString(target.file("abzug"));
    run = admin({ "--server", uri, "pull", "--to", pulled });
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(", 2 stock entries"), std::string::npos) << run.out;
    EXPECT_EQ(admin({ "--data", pulled, "stock", "list" }).out, admin({ "--server", uri, "stock", "list" }).out);
    EXPECT_EQ(admin({ "--data", pulled, "stock", "moves" }).out, admin({ "--server", uri, "stock", "moves" }).out);
}

} // namespace
} // namespace quintar::test
