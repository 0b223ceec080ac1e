/*
 * Runs a function in a forked child and collects its report through a pipe. The child writes its
 * result or exception text and leaves with _exit, while the parent reads until end of file, then
 * waits for the child and appends a line when a signal ended it.
 */
#include "support/child_process.h"

#include <csignal>
#include <exception>

#include <sys/wait.h>
#include <unistd.h>

namespace quintar::test {

std::string RunInChild(const std::function<std::string()>& work)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "no pipe";
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return "no child process";
    }
    if (pid == 0) {
        ::close(fds[0]);
        ::alarm(60);
        std::string report;
        try {
            report = work();
        } catch (const std::exception& error) {
            report = std::string("unexpected exception: ") + error.what();
        }
        (void)!::write(fds[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string report;
    char buffer[4096];
    // Reads until the child's write end closes; the parent closed its own write end first, or read
    // would never reach end of file.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Any ending signal is named, and SIGALRM also adds " (hung)".
    if (WIFSIGNALED(status))
        report += "child ended by signal " + std::to_string(WTERMSIG(status))
            + (WTERMSIG(status) == SIGALRM ? " (hung)" : "");
    return report;
}

} // namespace quintar::test
