// The catalogue program signalled (SIGTERM) in the middle of a window's
// import and while the import's file dialog is open: it ends cleanly, from
// its outermost event loop, with the import stopped at a row boundary and
// status 1 for the import cut short. Run under the sanitizers in CI, where
// freeing the state under a nested loop shows as a use after free. Also the
// same program importing through its file dialog with quintar-admin find run
// beside it on the same folder.

#include "maintenance/dbf_writer.h"
#include "store/catalogue_schema.h"
#include "store/store.h"
#include "support/temp_dir.h"
#include "text/scramble.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>

#include <csignal>

namespace quintar::test {
namespace {

class SignalTest : public ::testing::Test {
protected:
    TempDir data, config, sources;

    void SetUp() override
    {
        QProcess create;
        create.start(QUINTAR_ADMIN, { "--data", QString::fromStdString(data.dir()), "create" });
        ASSERT_TRUE(create.waitForFinished(60000));
        ASSERT_EQ(create.exitCode(), 0);
    }

    // PREISE.DBF among the sources: blanks E1 ... E`rows` (Errebi numbers).
    void writePriceList(int rows)
    {
        std::vector<std::vector<std::pair<std::string, std::string>>> blanks;
        for (int i = 1; i <= rows; ++i)
            blanks.push_back({ { "ERR", "E" + std::to_string(i) } });
        WriteDbf(sources.file("PREISE.DBF"), KeyBlankDbf(blanks));
    }

    // Starts the program on the data folder.
    void start(QProcess& program, const QStringList& arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(config.path().string()));
        program.setProcessEnvironment(env);
        program.start(SIGNALLED_CATALOGUE, QStringList { QString::fromStdString(data.dir()) } + arguments);
        ASSERT_TRUE(program.waitForStarted());
    }

    // Starts the program, waits for its line (and, given `rowsDone`, for its
    // import's title to count that many rows), signals it and waits for its end.
    void signalWhenItSays(QProcess& program, const QStringList& arguments, const std::string& line,
        int signal = SIGTERM, int rowsDone = 0)
    {
        start(program, arguments);
        std::string said;
        const auto counted = [&said, rowsDone] {
            int done = 0;
            static const std::regex title("title *(\\d+)/");
            for (auto it = std::sregex_iterator(said.begin(), said.end(), title); it != std::sregex_iterator(); ++it)
                done = std::max(done, std::stoi((*it)[1]));
            return done >= rowsDone;
        };
        while (said.find(line) == std::string::npos || !counted()) {
            ASSERT_TRUE(program.waitForReadyRead(120000))
                << "no \"" << line << "\"; stderr: " << program.readAllStandardError().toStdString();
            said += program.readAllStandardOutput().toStdString();
        }
        ::kill(static_cast<pid_t>(program.processId()), signal);
        ASSERT_TRUE(program.waitForFinished(60000));
    }

    // `status`: 1 when the signal cut a run short, as quintar-admin's import ends.
    void expectCleanEnd(QProcess& program, const std::string& err, int status)
    {
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err;
        EXPECT_EQ(program.exitCode(), status) << err;
        EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
        EXPECT_EQ(err.find("runtime error"), std::string::npos) << err;
        for (const char* lockFile : { "QUINTAR.LDB", "MOBILARO.LDB", "PICTURE.LDB", "NOTIZ.LDB" })
            EXPECT_FALSE(std::filesystem::exists(data.file(lockFile)))
                << lockFile << " left: the stores were not closed";
        EXPECT_TRUE(std::filesystem::exists(config.path() / "quintar" / "MOBILARO.INI")) << "settings not written";
    }
};

TEST_F(SignalTest, DuringAWindowImportTheImportStopsAtARowAndTheProgramEndsCleanlyWithStatus1)
{
    const int rows = 20000;
    writePriceList(rows);

    QProcess program;
    signalWhenItSays(program, { "import", QString::fromStdString(sources.file("PREISE.DBF")) }, "importing");
    const std::string err = program.readAllStandardError().toStdString();
    expectCleanEnd(program, err, 1);

    std::smatch note;
    ASSERT_TRUE(std::regex_search(err, note, std::regex("(\\d+) von (\\d+) Zeilen gespeichert"))) << err;
    const int stored = std::stoi(note[1]);
    EXPECT_EQ(note[2], std::to_string(rows));
    EXPECT_GT(stored, 0);
    EXPECT_LT(stored, rows);
    auto db = store::Database::OpenDatabase(data.file("QUINTAR.MDB"));
    auto table = db->OpenTable(schema::KeyBlankTableName);
    EXPECT_EQ(table->RecordCount(), stored);
    table->MoveLast();
    EXPECT_EQ(UnscrambleText(table->Text("ERR")), "E" + std::to_string(stored)) << "a prefix of the file";
    table->Close();
    db->Close();
}

// Killed outright mid-import, the window's batches leave whole rows, a
// prefix of the file, in a store that opens and reads to its end.
TEST_F(SignalTest, KilledDuringAWindowImportTheStoreKeepsAPrefixOfWholeRows)
{
    const int rows = 100000;
    std::vector<std::vector<std::pair<std::string, std::string>>> blanks;
    for (int i = 1; i <= rows; ++i)
        blanks.push_back({ { "ERR", "E" + std::to_string(i) }, { "SIL", "S" + std::to_string(i) } });
    WriteDbf(sources.file("PREISE.DBF"), KeyBlankDbf(blanks));

    QProcess program;
    signalWhenItSays(program, { "import", QString::fromStdString(sources.file("PREISE.DBF")) }, "importing", SIGKILL,
        rows / 5); // many batches in, far from the end on any machine

    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);

    auto db = store::Database::OpenDatabase(data.file("QUINTAR.MDB"));
    auto table = db->OpenTable(schema::KeyBlankTableName);
    int stored = 0;
    for (table->MoveFirst(); !table->EOF(); table->MoveNext()) {
        ++stored;
        ASSERT_EQ(UnscrambleText(table->Text("ERR")), "E" + std::to_string(stored));
        ASSERT_EQ(UnscrambleText(table->Text("SIL")), "S" + std::to_string(stored));
    }
    EXPECT_GT(stored, 0);
    EXPECT_LT(stored, rows);
    EXPECT_EQ(table->RecordCount(), stored);
    table->Close();
    db->Close();
}

// The import run as a user runs it, through its file dialog (which lists the
// data folder first), with quintar-admin find opening the same folder again
// and again beside it: every find answers, and the import stores every row
// and ends as it should. A dialog that dropped the window's SQLite locks let
// the first find take the stores' shared index for unused and rebuild it
// under the window, which then died mid-import.
TEST_F(SignalTest, AWindowImportWithFindsBesideItStoresEveryRow)
{
    const int rows = 20000;
    writePriceList(rows);

    QProcess program;
    start(program, { "import", QString::fromStdString(sources.file("PREISE.DBF")), "dialog" });
    std::string said;
    int finds = 0;
    // Until the window's title, counting while the import runs, is its own again.
    const auto importEnded = [&said] {
        const std::size_t counting = said.find('/');
        return counting != std::string::npos
            && std::regex_search(said.substr(counting), std::regex("\ntitle [^/\n]*\n"));
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    while (!importEnded()) {
        ASSERT_EQ(program.state(), QProcess::Running) << said << program.readAllStandardError().toStdString();
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the import did not end after " << finds << " finds";
        if (said.find("importing") != std::string::npos) {
            QProcess find;
            find.start(QUINTAR_ADMIN, { "--data", QString::fromStdString(data.dir()), "find", "E1", "--limit", "3" });
            ASSERT_TRUE(find.waitForFinished(60000)) << "find " << finds + 1 << " did not end";
            // 1: nothing stored yet
            EXPECT_LE(find.exitCode(), 1) << find.readAllStandardError().toStdString();
            ++finds;
            program.waitForReadyRead(50); // what it said meanwhile
        } else {
            ASSERT_TRUE(program.waitForReadyRead(120000)) << said << program.readAllStandardError().toStdString();
        }
        said += program.readAllStandardOutput().toStdString();
    }
    EXPECT_GT(finds, 0);
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(60000));
    const std::string err = program.readAllStandardError().toStdString();
    expectCleanEnd(program, err, 0);
    EXPECT_EQ(err.find("Import"), std::string::npos) << err; // no box about the import

    auto db = store::Database::OpenDatabase(data.file("QUINTAR.MDB"));
    EXPECT_EQ(db->OpenTable(schema::KeyBlankTableName)->RecordCount(), rows);
    db->Close();
    QProcess find;
    find.start(QUINTAR_ADMIN, { "--data", QString::fromStdString(data.dir()), "find", "E20000" });
    ASSERT_TRUE(find.waitForFinished(60000));
    EXPECT_EQ(find.exitCode(), 0);
    EXPECT_NE(find.readAllStandardOutput().toStdString().find(",E20000,exact,"), std::string::npos);
}

TEST_F(SignalTest, WithTheImportFileDialogOpenTheProgramEndsCleanly)
{
    QProcess program;
    signalWhenItSays(program, { "dialog" }, "dialog");
    expectCleanEnd(program, program.readAllStandardError().toStdString(), 0);
}

} // namespace
} // namespace quintar::test
