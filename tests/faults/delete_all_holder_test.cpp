// Delete-all while another program has the store open and idle: the catalogue
// program (a real second process) holds QUINTAR.MDB; quintar-admin's
// delete-all refuses, naming it from the lock file, and the store stays as it
// was. Lock-file entries of other hosts or ended programs never block.

#include "maintenance/dbf_writer.h"
#include "support/temp_dir.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace quintar::test {
namespace {

struct AdminRun {
    int status = -1;
    std::string out, err;
};

class DeleteAllHolderTest : public ::testing::Test {
protected:
    // `data` holds the store and its lock file, `config` gives each child its own settings through
    // XDG_CONFIG_HOME, and `sources` holds the DBF to import.
    TempDir data, config, sources;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Offscreen lets the catalogue program run with no display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(config.path().string()));
        return env;
    }

    AdminRun admin(const QStringList& arguments)
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(QUINTAR_ADMIN, QStringList { "--data", QString::fromStdString(data.dir()) } + arguments);
        // A run that outlives the 60 s limit fails the test, but its exit code and output are
        // still returned.
        EXPECT_TRUE(process.waitForFinished(60000));
        return { process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString() };
    }

    std::string lockFile() const
    {
        // This returns the whole lock file, or "" while it does not exist.
        std::ifstream in(data.file("QUINTAR.LDB"));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Entries no live program of this host stands behind.
    void addStaleEntries()
    {
        // A child that exits at once and is reaped leaves a pid of this host with no live process
        // behind it.
        const pid_t ended = ::fork();
        if (ended == 0)
            ::_exit(0);
        ::waitpid(ended, nullptr, 0);
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        // These append one line for another host and one for the ended pid, in the lock file's
        // "host pid" form.
        std::ofstream(data.file("QUINTAR.LDB"), std::ios::app) << "otherhost 42\n" << host << " " << ended << "\n";
        endedPid = std::to_string(ended);
    }

    std::string endedPid;
};

TEST_F(DeleteAllHolderTest, AnIdleSecondProgramKeepsTheStoreAndIsNamedStaleEntriesNeverBlock)
{
    ASSERT_EQ(admin({ "create" }).status, 0);
    WriteDbf(sources.file("A.DBF"), KeyBlankDbf({ { { "ERR", "A1" } }, { { "ERR", "A2" } } }));
    ASSERT_EQ(admin({ "import-keyblanks", QString::fromStdString(sources.file("A.DBF")) }).status, 0);

    QProcess holder;
    holder.setProcessEnvironment(environment());
    holder.start(QUINTAR_PROGRAM, { "--data", QString::fromStdString(data.dir()) });
    ASSERT_TRUE(holder.waitForStarted());
    const std::string pid = std::to_string(holder.processId());
    // This polls for up to 3000 × 10 ms = 30 s until the holder's pid appears in the lock file.
    for (int i = 0; i < 3000 && lockFile().find(" " + pid) == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(lockFile().find(" " + pid), std::string::npos) << "the program did not open the store";
    addStaleEntries();

    const AdminRun refused = admin({ "delete-keyblanks", "--yes" });
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.err.find("benutzt"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("Prozess " + pid), std::string::npos) << "the live holder is named: " << refused.err;
    // The other host's entry is listed, yet once the holder has ended it alone does not stop the
    // delete below.
    EXPECT_NE(refused.err.find("otherhost"), std::string::npos) << refused.err;
    // An ended program's entry goes when the command opens the store; it is no holder.
    EXPECT_EQ(refused.err.find(" " + endedPid + ")"), std::string::npos) << refused.err;
    EXPECT_EQ(admin({ "lookup", "A2" }).out.empty(), false) << "the store stays as it was";

    ::kill(static_cast<pid_t>(holder.processId()), SIGTERM);
    ASSERT_TRUE(holder.waitForFinished(60000));
    EXPECT_EQ(holder.exitCode(), 0);

    // The stale entries are written again after the holder's exit, so the delete that must now
    // succeed still meets them.
    addStaleEntries();
    const AdminRun deleted = admin({ "delete-keyblanks", "--yes" });
    EXPECT_EQ(deleted.status, 0) << deleted.err;
    // A1 no longer appearing in the export shows the delete really emptied the store.
    EXPECT_EQ(admin({ "export", "keyblanks" }).out.find("A1"), std::string::npos);
}

} // namespace
} // namespace quintar::test
