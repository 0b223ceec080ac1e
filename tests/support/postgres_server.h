#pragma once

// A PostgreSQL server of the test suite's own: made with initdb in a fresh
// folder under /tmp, reachable only through a Unix socket in that folder, run
// as "nobody" when the tests run as root (the server refuses root). The
// programs come from `pg_config --bindir`; a missing one is an error, so a
// machine without the server fails the tests instead of skipping them.
//
// CTest starts one server for the whole run (fixture "postgres") and notes
// its folder in the build tree; a test program run without it starts its own
// and stops it when it exits.
//
// StartWithTls makes one that also listens on 127.0.0.1 (a free port) and
// takes TLS connections only there, with a certificate for "localhost" made
// by openssl at start and signed by a root of its own.

#include <string>
#include <vector>

namespace quintar::test {

class PostgresServer {
public:
    // Makes and starts a server; throws std::runtime_error with the
    // server's log when that fails.
    static PostgresServer Start();
    static PostgresServer StartWithTls();
    // The server whose folder is `folder` (one that Start made).
    static PostgresServer Attach(const std::string& folder);
    // Stops the server and removes its folder. Harmless when it is gone.
    void Stop();
    // Stops the server as `pg_ctl stop` does, keeping its data, and starts it
    // again on the same data (a server restarted under the counters);
    // Restart does both.
    void Halt() const;
    void Resume() const;
    void Restart() const;

    const std::string& folder() const { return folder_; }
    // The folder of the socket: the libpq "host".
    const std::string& socketDirectory() const { return folder_; }
    // The port on 127.0.0.1 of a server with TLS; 0 for the others.
    int port() const { return port_; }
    // The root certificate that signed the server's certificate (TLS only).
    std::string rootCertificate() const { return folder_ + "/root.crt"; }

    // A connection URI for `database` as the superuser "quintar" (trusted on
    // the socket), or as `user`.
    std::string uri(const std::string& database, const std::string& user = SuperUser) const;

    // Runs statements as the superuser in `database`; throws on failure.
    void execute(const std::string& database, const std::string& sql) const;

    static constexpr const char* SuperUser = "quintar";
    // A role that must log in with the password PasswordUserPassword, for the
    // tests of wrong passwords and of password files.
    static constexpr const char* PasswordUser = "kunde";
    static constexpr const char* PasswordUserPassword = "richtig-7";

private:
    explicit PostgresServer(std::string folder, int port = 0)
        : folder_(std::move(folder))
        , port_(port)
    {
    }
    static PostgresServer Start(bool tls);
    void MakeCertificates() const;
    std::string folder_;
    int port_ = 0;
};

// While one lives, the server's postmaster and every backend are stopped
// (SIGSTOP): its kernel still takes connections and data, nothing answers.
// Only for a server of the test's own. A watchdog resumes them after
// `atMost`, so a program that waits on them without limit shows as slow
// rather than hanging the test.
class FrozenServer {
public:
    explicit FrozenServer(const PostgresServer& server, int atMostSeconds = 30);
    ~FrozenServer();
    FrozenServer(const FrozenServer&) = delete;
    FrozenServer& operator=(const FrozenServer&) = delete;
    // Resumes the server now.
    void thaw();

private:
    std::vector<int> pids_;
    int watchdog_ = -1;
};

// The suite's server: the one CTest started, else one for this process.
const PostgresServer& TestServer();

// A database of its own on the suite's server, dropped with everything in it
// when the object goes away.
class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const std::string& name() const { return name_; }
    std::string uri() const { return TestServer().uri(name_); }
    void execute(const std::string& sql) const { TestServer().execute(name_, sql); }

private:
    std::string name_;
};

} // namespace quintar::test
