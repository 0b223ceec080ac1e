// Stores the user may not write: a read-only data folder, read-only store
// files. The program must answer with clear messages, never hang or crash.
//
// Tests run as root in CI, and root writes whatever the permissions say; so
// each case runs in a child process that has given up root for the "nobody"
// user, for whom root's files and folders are read-only.

#include "keyblank/blank_details.h"
#include "shell/app_state.h"
#include "shell/shell_fixture.h"
#include "shell/startup.h"
#include "store/catalogue_schema.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace quintar::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t Nobody = 65534;

struct ChildResult {
    bool ran = false;     // false: the user could not be changed
    std::string report;   // what the child found wrong, or saw
};

// Runs `work` in a child process without root's rights; its text comes back.
// A child that does not finish within a minute counts as hung.
ChildResult RunWithoutRoot(const std::function<std::string()>& work)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string report;
        if (::geteuid() == 0 && (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)) {
            report = "\x01";
        } else {
            ::alarm(60);
            try {
                report = work();
            } catch (const std::exception& error) {
                report = std::string("unexpected exception: ") + error.what();
            }
        }
        (void)!::write(fds[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (report == "\x01")
        return {};
    if (WIFSIGNALED(status))
        report += "child ended by signal " + std::to_string(WTERMSIG(status))
                  + (WTERMSIG(status) == SIGALRM ? " (hung)" : "");
    return {true, report};
}

class ReadOnlyStoreTest : public ShellFixture {
protected:
    void SetUp() override
    {
        createCatalogueStores();
        // The child must reach the folders; writing stays root's.
        for (const fs::path& p : {data.path(), config.path()})
            fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                                   | fs::perms::others_read | fs::perms::others_exec);
        fs::create_directories(config.path() / "quintar");
        ::chown((config.path() / "quintar").c_str(), Nobody, Nobody);
    }
};

TEST_F(ReadOnlyStoreTest, Explore)
{
    if (::getenv("RO_FILES")) { ::chown(data.path().c_str(), Nobody, Nobody); ::chown(programDirectory().c_str(), Nobody, Nobody); auto n = store::Database::CreateDatabase(dataFile("NOTIZ.MDB")); CreateNotesTable(*n); n->Close(); }
    const ChildResult result = RunWithoutRoot([&] {
        std::ostringstream out;
        AppState state;
        try {
            Startup(state, programDirectory());
            out << "started; notes unavailable " << state.NotesUnavailable << "\n";
            state.KeyBlankTable().MoveFirst();
            out << "read ok, rows " << state.KeyBlankTable().RecordCount() << "\n";
            state.KeyBlankTable().AddNew();
            state.KeyBlankTable().SetValue("ORG", std::string("X"));
            state.KeyBlankTable().Update();
            out << "write ok\n";
        } catch (const std::exception& e) {
            out << "error: " << e.what() << "\n";
        }
        Shutdown(state);
        for (const auto& box : dialogs.boxTexts())
            out << "box: " << box << "\n";
        return out.str();
    });
    if (!result.ran)
        GTEST_SKIP() << "cannot give up root here";
    std::cout << result.report;
}

} // namespace
} // namespace quintar::test
