// quintar-admin's imports of price lists as spreadsheets and its exports,
// run as the program itself.

#include "support/temp_dir.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

using quintar::test::TempDir;

namespace {

// status holds the exit code, or -1 when the program did not exit normally.
struct AdminRun {
    int status = -1;
    std::string out, err;
};

// Plain string concatenation, so QUINTAR_TEST_FIXTURES must already end in a path separator.
QString Fixture(const std::string& name)
{
    return QString::fromStdString(std::string(QUINTAR_TEST_FIXTURES) + "sheets/" + name);
}

// Expected texts carry their trailing newline, so "to add: 6\n" does not match a line reading "to
// add: 60".
bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class AdminSheets : public ::testing::Test {
protected:
    // data is the catalogue most commands use. other is a second catalogue that also holds export
    // files. config is pointed to by XDG_CONFIG_HOME, so the user's own settings never reach the
    // program.
    TempDir data, other, config;

    // Each call starts QUINTAR_ADMIN_PROGRAM with "--data <folder>" ahead of the arguments, with
    // folder defaulting to data, and collects the exit status, stdout and stderr.
    AdminRun admin(const QStringList& arguments, const TempDir* folder = nullptr)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(config.path().string()));
        process.setProcessEnvironment(env);
        process.start(QUINTAR_ADMIN_PROGRAM,
            QStringList { "--data", QString::fromStdString((folder ? *folder : data).dir()) } + arguments);
        // Closing stdin means a command that reads input sees end of input instead of waiting
        // until the timeout.
        process.closeWriteChannel();
        // This is EXPECT rather than ASSERT, so a run that passes the 60000 ms limit is reported
        // but still returns its output.
        EXPECT_TRUE(process.waitForFinished(60000));
        return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString() };
    }

    void SetUp() override
    {
        // Both folders get a fresh catalogue. ASSERT stops the test if either creation fails,
        // because every later command needs one.
        ASSERT_EQ(admin({ "create" }).status, 0);
        ASSERT_EQ(admin({ "create" }, &other).status, 0);
    }
};

} // namespace

TEST_F(AdminSheets, PreviewsImportsAndUpdatesAList)
{
    // A dry run must report the format, the column mapping and the counts, yet write nothing.
    const AdminRun dry = admin({ "import-keyblanks", Fixture("keyblanks.xlsx"), "--dry-run" });
    EXPECT_EQ(dry.status, 0) << dry.err;
    for (const char* line : { "format: XLSX, headings in line 1\n", "  B\xC3\xB6rkey -> BOE\n", "  &Errebi -> ERR\n",
             "unmapped columns, ignored: Preis\n", "rows read: 6\n", "to add: 6\n", "skipped: 0\n" })
        EXPECT_TRUE(Has(dry.out, line)) << line << "\n" << dry.out;
    EXPECT_FALSE(Has(dry.out, "stored"));
    const std::string empty = admin({ "export", "keyblanks" }).out;
    // The export of the untouched table holds a single line, which proves no row arrived.
    EXPECT_EQ(std::count(empty.begin(), empty.end(), '\n'), 1) << "the dry run wrote nothing";

    const AdminRun imported = admin({ "import-keyblanks", Fixture("keyblanks.xlsx") });
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_TRUE(Has(imported.out, "added: 6\n"));
    EXPECT_TRUE(Has(imported.out, "stored 6 rows in QUINTAR.MDB\n"));

    const AdminRun updated
        = admin({ "import-keyblanks", Fixture("keyblanks-update.xlsx"), "--update", "--key", "ERR" });
    EXPECT_EQ(updated.status, 0) << updated.err;
    for (const char* line : { "rows matched by ERR\n", "added: 2\n", "updated: 2\n", "unchanged: 1\n", "skipped: 1\n",
             "  1 because its key matches more than one stored row (line 2)\n",
             "conflicts: 1 rows with numbers that differ from the stored ones, kept (line 4)\n",
             "stored 4 rows in QUINTAR.MDB\n" })
        EXPECT_TRUE(Has(updated.out, line)) << line << "\n" << updated.out;
    // The number index follows the filled-in number.
    const AdminRun found = admin({ "find", "MM55" });
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_TRUE(Has(found.out, ",55A,")) << found.out;

    const AdminRun dbase = admin({ "import-keyblanks", Fixture("keyblanks.dbf"), "--update" });
    // Exit status 2 with a message on stderr is how a refused import shows; --update is refused
    // for dBASE input.
    EXPECT_EQ(dbase.status, 2);
    EXPECT_TRUE(Has(dbase.err, "not for dBASE files")) << dbase.err;
    const AdminRun bomb = admin({ "import-keyblanks", Fixture("bomb.xlsx") });
    EXPECT_EQ(bomb.status, 2);
    EXPECT_TRUE(Has(bomb.err, "Zip-Bombe")) << bomb.err;
}

TEST_F(AdminSheets, ExportsReadBackAsTheSameCatalogue)
{
    ASSERT_EQ(admin({ "import-keyblanks", Fixture("keyblanks.ods") }).status, 0);
    ASSERT_EQ(admin({ "import-vehicles", Fixture("vehicles.xlsx") }).status, 0);
    // These exports to stdout use the default format and serve as the reference text.
    const std::string keyBlanks = admin({ "export", "keyblanks" }).out;
    const std::string vehicles = admin({ "export", "vehicles" }).out;

    for (const char* format : { "xlsx", "csv" }) {
        SCOPED_TRACE(format);
        // Each format gets a fresh catalogue, so the check sees only what that format's files
        // bring back.
        TempDir copy;
        ASSERT_EQ(admin({ "create" }, &copy).status, 0);
        for (const auto& [table, command] :
            { std::pair { "keyblanks", "import-keyblanks" }, std::pair { "vehicles", "import-vehicles" } }) {
            // Export files are written into other's folder, so they never mix with either
            // catalogue being compared.
            const QString file = QString::fromStdString(other.file(std::string(table) + "." + format));
            const AdminRun exported = admin({ "export", table, "--format", format, file });
            EXPECT_EQ(exported.status, 0) << exported.err;
            const AdminRun imported = admin({ command, file }, &copy);
            EXPECT_EQ(imported.status, 0) << imported.err;
        }
        // Reading the exports back must give byte-for-byte the same text as the original
        // catalogue's exports.
        EXPECT_EQ(admin({ "export", "keyblanks" }, &copy).out, keyBlanks);
        EXPECT_EQ(admin({ "export", "vehicles" }, &copy).out, vehicles);
    }
    // To stdout, an XLSX is a zip all the same.
    const AdminRun piped = admin({ "export", "keyblanks", "--format", "xlsx" });
    EXPECT_EQ(piped.status, 0) << piped.err;
    // "PK" is how a zip file starts.
    EXPECT_EQ(piped.out.substr(0, 2), "PK");
}

TEST_F(AdminSheets, TheDemoTakesNoListButShowsAPreview)
{
    // Once the catalogue is marked as demo, an import is refused with status 2, while a dry run
    // still succeeds.
    ASSERT_EQ(admin({ "mark-demo" }).status, 0);
    const AdminRun refused = admin({ "import-keyblanks", Fixture("keyblanks.xlsx") });
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(Has(refused.err, "holds the demo catalogue")) << refused.err;
    EXPECT_EQ(admin({ "import-keyblanks", Fixture("keyblanks.xlsx"), "--dry-run" }).status, 0);
}
