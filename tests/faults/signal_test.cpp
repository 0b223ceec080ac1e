// The catalogue program signalled (SIGTERM) in the middle of a window's
// import and while the import's file dialog is open: it ends cleanly, from
// its outermost event loop, with the import stopped at a row boundary and
// status 1 for the import cut short. Run under the sanitizers in CI, where
// freeing the state under a nested loop shows as a use after free.

#include "maintenance/dbf_writer.h"
#include "store/catalogue_schema.h"
#include "store/store.h"
#include "support/temp_dir.h"
#include "text/scramble.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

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
        create.start(QUINTAR_ADMIN, {"--data", QString::fromStdString(data.dir()), "create"});
        ASSERT_TRUE(create.waitForFinished(60000));
        ASSERT_EQ(create.exitCode(), 0);
    }

    // Starts the program, waits for its line (and, given `rowsDone`, for its
    // import's title to count that many rows), signals it and waits for its end.
    void signalWhenItSays(QProcess& program, const QStringList& arguments, const std::string& line,
                          int signal = SIGTERM, int rowsDone = 0)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(config.path().string()));
        program.setProcessEnvironment(env);
        program.start(SIGNALLED_CATALOGUE, QStringList{QString::fromStdString(data.dir())} + arguments);
        ASSERT_TRUE(program.waitForStarted());
        std::string said;
        const auto counted = [&said, rowsDone] {
            int done = 0;
            static const std::regex title("title *(\\d+)/");
            for (auto it = std::sregex_iterator(said.begin(), said.end(), title); it != std::sregex_iterator(); ++it)
                done = std::max(done, std::stoi((*it)[1]));
            return done >= rowsDone;
        };
        while (said.find(line) == std::string::npos || !counted()) {
            ASSERT_TRUE(program.waitForReadyRead(120000)) << "no \"" << line << "\"; stderr: "
                                                         << program.readAllStandardError().toStdString();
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
        for (const char* lockFile : {"QUINTAR.LDB", "MOBILARO.LDB", "PICTURE.LDB", "NOTIZ.LDB"})
            EXPECT_FALSE(std::filesystem::exists(data.file(lockFile))) << lockFile << " left: the stores were not closed";
        EXPECT_TRUE(std::filesystem::exists(config.path() / "quintar" / "MOBILARO.INI")) << "settings not written";
    }
};

TEST_F(SignalTest, DuringAWindowImportTheImportStopsAtARowAndTheProgramEndsCleanlyWithStatus1)
{
    const int rows = 20000;
    std::vector<std::vector<std::pair<std::string, std::string>>> blanks;
    for (int i = 1; i <= rows; ++i)
        blanks.push_back({{"ERR", "E" + std::to_string(i)}});
    WriteDbf(sources.file("PREISE.DBF"), KeyBlankDbf(blanks));

    QProcess program;
    signalWhenItSays(program, {"import", QString::fromStdString(sources.file("PREISE.DBF"))}, "importing");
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
        blanks.push_back({{"ERR", "E" + std::to_string(i)}, {"SIL", "S" + std::to_string(i)}});
    WriteDbf(sources.file("PREISE.DBF"), KeyBlankDbf(blanks));

    QProcess program;
    signalWhenItSays(program, {"import", QString::fromStdString(sources.file("PREISE.DBF"))}, "importing", SIGKILL,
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

TEST_F(SignalTest, WithTheImportFileDialogOpenTheProgramEndsCleanly)
{
    QProcess program;
    signalWhenItSays(program, {"dialog"}, "dialog");
    expectCleanEnd(program, program.readAllStandardError().toStdString(), 0);
}

} // namespace
} // namespace quintar::test
