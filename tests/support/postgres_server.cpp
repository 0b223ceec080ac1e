/*
 * Runs a throw-away PostgreSQL server for the tests. Start finds the server programs through
 * pg_config, makes a private folder under /tmp and runs initdb, then writes pg_hba.conf and
 * postgresql.conf. For TLS it also makes certificates with openssl. It then starts the server with
 * pg_ctl and creates the password role. Every outside program goes through run, which forks,
 * switches to the user nobody when running as root, writes output to server.log and throws with
 * that log on failure. A PostgresServer keeps only its folder and port, so Attach, Halt, Resume
 * and Stop work from the folder alone; TestServer shares one server per process and TestDatabase
 * makes databases on it.
 */
#include "support/postgres_server.h"

#include <libpq-fe.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quintar::test {

namespace {

namespace fs = std::filesystem;

// A file that is missing or cannot be opened gives an empty string; TestServer takes that as
// meaning CTest started no server.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string serverBinDirectory()
{
    // stderr is discarded, so a missing pg_config shows up only as empty output, which the check
    // below turns into an error.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen("pg_config --bindir 2>/dev/null", "r"), ::pclose);
    std::string out;
    if (pipe) {
        std::array<char, 512> buffer {};
        while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get()))
            out += buffer.data();
    }
    // Strips the newline pg_config prints, so paths can be built by appending "/initdb" and the
    // like.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    if (out.empty())
        throw std::runtime_error("pg_config not found: install libpq-dev and postgresql (./dev.sh deps)");
    // Checks all three programs at the start, so a partial install fails here with a clear message
    // rather than inside a later run.
    for (const char* program : { "initdb", "pg_ctl", "postgres" })
        if (::access((out + "/" + program).c_str(), X_OK) != 0)
            throw std::runtime_error(out + "/" + program + " not found: install postgresql (./dev.sh deps)");
    return out;
}

// The server refuses to run as root; the suite runs as root in CI.
struct ServerUser {
    uid_t uid;
    gid_t gid;
};

std::optional<ServerUser> serverUser()
{
    // Not root: run keeps the current identity and Start skips the chown.
    if (::geteuid() != 0)
        return std::nullopt;
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody)
        throw std::runtime_error("running as root, and there is no user \"nobody\" to run the server as");
    return ServerUser { nobody->pw_uid, nobody->pw_gid };
}

// Runs a server program as the server's user, its output into `log`
// (never into the caller's pipes: CTest would wait for the server).
void run(const std::vector<std::string>& command, const fs::path& log)
{
    // Looked up before fork, so a missing user throws in the parent rather than in the child.
    const auto user = serverUser();
    // execvp wants mutable char pointers. The strings in `command` outlive the call, and the list
    // must end with nullptr.
    std::vector<char*> argv;
    for (const std::string& part : command)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    // Converted before fork, so the child only needs a ready C string.
    const std::string logPath = log.string();

    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        // The order is groups, then group, then user, because after setuid the process may no
        // longer change its groups or gid. Exit code 126 makes the parent throw with the log.
        if (user && (::setgroups(0, nullptr) != 0 || ::setgid(user->gid) != 0 || ::setuid(user->uid) != 0))
            ::_exit(126);
        const int in = ::open("/dev/null", O_RDONLY);
        // Opened in append mode, so every run adds to the same log, and the parent reads the whole
        // log back when a run fails.
        const int out = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (in < 0 || out < 0)
            ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        // Nothing else of the caller's goes along: a server left running
        // would hold a file lock of whatever ran the tests for as long as it
        // runs.
        ::close_range(3, ~0u, 0);
        ::execvp(argv[0], argv.data());
        ::dprintf(2, "cannot run %s: install it (./dev.sh deps)\n", argv[0]);
        ::_exit(127);
    }
    int status = 0;
    // Retries until the child's status is collected, for example when a signal interrupts waitpid.
    while (::waitpid(child, &status, 0) < 0) { }
    // Death by a signal counts as failure, and so does any non-zero exit, including 126 and 127
    // from the child above.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(command[0] + " failed:\n" + readFile(log));
}

// Keeps letters, digits, '-', '_' and '.', and writes every other byte as %XX in upper-case hex.
// For example '/' (0x2F) becomes %2F, so the folder /tmp/x becomes %2Ftmp%2Fx and fits in the host
// part of a URI.
std::string percentEncoded(const std::string& text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.')
            out += static_cast<char>(c);
        else
            out += { '%', hex[c >> 4], hex[c & 15] };
    }
    return out;
}

// A port on 127.0.0.1 that nothing listens on now.
int freePort()
{
    // Binding to port 0 makes the kernel choose an unused port, which getsockname reads back. The
    // socket is closed again before returning, and the server binds the port later.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!ok)
        throw std::runtime_error("no free port on 127.0.0.1");
    return ntohs(address.sin_port);
}

} // namespace

// A root certificate and the server's certificate for "localhost" signed by
// it, made as the server's user so that the server may read its key.
void PostgresServer::MakeCertificates() const
{
    // Every file goes into the server's folder, and openssl's output is appended to server.log
    // like that of the other programs.
    const fs::path folder = folder_;
    const fs::path log = folder / "server.log";
    const std::string config = (folder / "tls.cnf").string();
    // The config has one section per kind of certificate: root may sign certificates, while server
    // names localhost and is limited to server authentication.
    std::ofstream(config) << "[req]\n"
                             "distinguished_name = name\n"
                             "[name]\n"
                             "[root]\n"
                             "basicConstraints = critical, CA:TRUE\n"
                             "keyUsage = critical, keyCertSign, cRLSign\n"
                             "[server]\n"
                             "basicConstraints = CA:FALSE\n"
                             "subjectAltName = DNS:localhost\n"
                             "extendedKeyUsage = serverAuth\n";
    auto file = [&](const char* name) { return (folder / name).string(); };
    // A self-signed root with a new P-256 key, valid for two days, whose key is written
    // unencrypted (-nodes).
    run({ "openssl", "req", "-config", config, "-x509", "-extensions", "root", "-newkey", "ec", "-pkeyopt",
            "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj", "/CN=Quintar Test Root", "-keyout",
            file("root.key"), "-out", file("root.crt") },
        log);
    // A new key and signing request for CN=localhost.
    run({ "openssl", "req", "-config", config, "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-subj", "/CN=localhost", "-keyout", file("server.key"), "-out", file("server.csr") },
        log);
    // The root signs the request with the server section's extensions, giving server.crt.
    run({ "openssl", "x509", "-req", "-in", file("server.csr"), "-CA", file("root.crt"), "-CAkey", file("root.key"),
            "-set_serial", "1", "-days", "2", "-extfile", config, "-extensions", "server", "-out", file("server.crt") },
        log);
    // Makes the key readable by its owner only, since the server refuses a private key that others
    // can read.
    fs::permissions(file("server.key"), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
}

PostgresServer PostgresServer::Start()
{
    return Start(false);
}

PostgresServer PostgresServer::StartWithTls()
{
    return Start(true);
}

PostgresServer PostgresServer::Start(bool tls)
{
    // Looked up first, so a missing install throws before any folder exists.
    const std::string bin = serverBinDirectory();
    std::string pattern = "/tmp/quintar-pg-XXXXXX";
    // mkdtemp replaces the X's in place, so `pattern` then holds the actual folder name.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a folder under /tmp");
    // A port is picked only for TLS. A port of 0 means no TCP listener, and uri then leaves the
    // port out.
    PostgresServer server(pattern, tls ? freePort() : 0);
    const fs::path folder = pattern;
    // On any failure below, Stop shuts down whatever has started and removes the folder, and the
    // exception is rethrown.
    try {
        // As root the folder is handed to nobody, since initdb and the server run as that user and
        // must write in it.
        if (const auto user = serverUser())
            if (::chown(pattern.c_str(), user->uid, user->gid) != 0)
                throw std::runtime_error("cannot hand " + pattern + " to the server's user");
        const fs::path data = folder / "data";
        const fs::path log = folder / "server.log";
        // Superuser quintar, trust authentication, UTF8 with the C locale; --no-sync skips
        // flushing to disk.
        run({ bin + "/initdb", "-D", data.string(), "-U", SuperUser, "-A", "trust", "-E", "UTF8", "--locale=C",
                "--no-sync", "--no-instructions" },
            log);
        // On the socket the password user must give its password, every
        // other role is trusted. On 127.0.0.1 (with TLS) every role gives
        // its password, and a connection without TLS is refused.
        std::ofstream hba(data / "pg_hba.conf", std::ios::trunc);
        // The file is rewritten from scratch. The first matching line wins, so the PasswordUser
        // line must come before the catch-all trust line.
        hba << "local all " << PasswordUser << " scram-sha-256\n"
            << "local all all trust\n";
        std::ofstream conf(data / "postgresql.conf", std::ios::app);
        // Appended after initdb's defaults, where the later setting of a name wins. The socket is
        // placed in the private folder.
        conf << "unix_socket_directories = '" << pattern << "'\n"
             << "fsync = off\n" // a throw-away server
             << "max_connections = 200\n"
             << "shared_buffers = 32MB\n";
        if (tls) {
            // The certificates must exist before the server starts, because ssl = on reads them at
            // startup.
            server.MakeCertificates();
            hba << "hostssl all all 127.0.0.1/32 scram-sha-256\n"
                << "hostnossl all all 127.0.0.1/32 reject\n";
            conf << "listen_addresses = '127.0.0.1'\n"
                 << "port = " << server.port_ << "\n"
                 << "ssl = on\n"
                 << "ssl_cert_file = '" << (folder / "server.crt").string() << "'\n"
                 << "ssl_key_file = '" << (folder / "server.key").string() << "'\n";
        } else {
            // No TCP listener at all: only the socket can be reached.
            conf << "listen_addresses = ''\n";
        }
        // Both files must be flushed before pg_ctl starts the server, which reads them at startup.
        hba.close();
        conf.close();
        // -w waits up to 60 seconds until the server takes connections, so execute below can
        // connect at once.
        run({ bin + "/pg_ctl", "start", "-w", "-t", "60", "-D", data.string(), "-l",
                (folder / "postgres.log").string() },
            log);
        // Connects as the superuser through the socket. The role name and password are spliced
        // into the statement unquoted and unescaped.
        server.execute(
            "postgres", std::string("CREATE ROLE ") + PasswordUser + " LOGIN PASSWORD '" + PasswordUserPassword + "'");
    } catch (...) {
        // Harmless for a server that never started: Stop calls pg_ctl only when postmaster.pid
        // exists.
        server.Stop();
        throw;
    }
    return server;
}

void PostgresServer::Halt() const
{
    const fs::path folder = folder_;
    // Fast mode ends sessions and shuts down cleanly, keeping the data folder for Resume.
    run({ serverBinDirectory() + "/pg_ctl", "stop", "-w", "-m", "fast", "-D", (folder / "data").string() },
        folder / "server.log");
}

void PostgresServer::Resume() const
{
    const fs::path folder = folder_;
    run({ serverBinDirectory() + "/pg_ctl", "start", "-w", "-t", "60", "-D", (folder / "data").string(), "-l",
            (folder / "postgres.log").string() },
        folder / "server.log");
}

PostgresServer PostgresServer::Attach(const std::string& folder)
{
    // Only wraps the folder. The port stays 0, so uri gives a socket-only URI even for a TLS
    // server.
    return PostgresServer(folder);
}

void PostgresServer::Stop()
{
    const fs::path folder = folder_;
    std::error_code ec;
    // postmaster.pid exists only while a server runs on the data, so a stopped or never-started
    // server skips pg_ctl.
    if (fs::exists(folder / "data" / "postmaster.pid", ec)) {
        try {
            // Immediate mode skips a clean shutdown, which is enough since the data is deleted
            // next. Failures are ignored so that the folder is still removed.
            run({ serverBinDirectory() + "/pg_ctl", "stop", "-w", "-m", "immediate", "-D", (folder / "data").string() },
                folder / "server.log");
        } catch (const std::exception&) {
        }
    }
    // The error_code overload reports errors instead of throwing, so Stop does not throw when the
    // folder is already gone.
    fs::remove_all(folder, ec);
}

void PostgresServer::Restart() const
{
    Halt();
    Resume();
}

FrozenServer::FrozenServer(const PostgresServer& server, int atMostSeconds)
{
    // The first value in postmaster.pid is the postmaster's pid.
    std::ifstream pidFile(fs::path(server.folder()) / "data" / "postmaster.pid");
    int postmaster = 0;
    if (!(pidFile >> postmaster) || postmaster <= 0)
        throw std::runtime_error("no postmaster.pid in " + server.folder());
    // The postmaster first, so it starts no backend meanwhile.
    pids_.push_back(postmaster);
    ::kill(postmaster, SIGSTOP);
    std::error_code ec;
    // Walks the Linux /proc tree looking for every process whose parent is the postmaster.
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        // Skips entries whose names are not all digits, since only those name processes.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // "pid (comm) state ppid ...": the name may hold blanks, the last ')' ends it.
        const std::string stat = readFile(entry.path() / "stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        int parent = 0;
        // After the last ')' come the state and the parent pid. For example, "812 (postgres: x) S
        // 45 ..." yields state 'S' and parent 45.
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == postmaster) {
            const int pid = std::stoi(name);
            pids_.push_back(pid);
            ::kill(pid, SIGSTOP);
        }
    }
    // The child gets its own copy of pids_ at fork time, so after sleeping it resumes exactly the
    // processes stopped above.
    const pid_t watchdog = ::fork();
    if (watchdog == 0) {
        ::sleep(static_cast<unsigned>(atMostSeconds));
        for (const int pid : pids_)
            ::kill(pid, SIGCONT);
        ::_exit(0);
    }
    watchdog_ = watchdog;
}

FrozenServer::~FrozenServer()
{
    // Thaws on destruction, so a test that ends early never leaves the server stopped.
    thaw();
}

void FrozenServer::thaw()
{
    // The watchdog is killed and reaped first, so it cannot resume anything later. Setting
    // watchdog_ to -1 lets a second thaw skip this step.
    if (watchdog_ > 0) {
        ::kill(watchdog_, SIGKILL);
        ::waitpid(watchdog_, nullptr, 0);
        watchdog_ = -1;
    }
    for (const int pid : pids_)
        ::kill(pid, SIGCONT);
    // Cleared, so a second thaw sends no more signals.
    pids_.clear();
}

std::string PostgresServer::uri(const std::string& database, const std::string& user) const
{
    const std::string port = port_ ? ":" + std::to_string(port_) : "";
    return "postgresql://" + percentEncoded(user) + "@" + percentEncoded(folder_) + port + "/"
        + percentEncoded(database);
}

void PostgresServer::execute(const std::string& database, const std::string& sql) const
{
    // Each call opens a fresh connection, and PQfinish closes it when the unique_ptr goes out of
    // scope.
    std::unique_ptr<PGconn, void (*)(PGconn*)> conn(PQconnectdb(uri(database).c_str()), PQfinish);
    if (PQstatus(conn.get()) != CONNECTION_OK)
        throw std::runtime_error("test server: " + std::string(PQerrorMessage(conn.get())));
    std::unique_ptr<PGresult, void (*)(PGresult*)> result(PQexec(conn.get(), sql.c_str()), PQclear);
    const auto status = PQresultStatus(result.get());
    // When PQexec runs several statements separated by semicolons, only the status of the last one
    // is checked here.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error("test server: " + sql + ": " + PQresultErrorMessage(result.get()));
}

namespace {

// The server of a test program run without CTest, stopped when it exits.
struct OwnServer {
    // Started when the object is first constructed inside TestServer. The static's destructor runs
    // at program exit and stops the server.
    PostgresServer server = PostgresServer::Start();
    ~OwnServer() { server.Stop(); }
};

} // namespace

const PostgresServer& TestServer()
{
    // The lambda runs once, on the first call, and every later call returns the same pointer.
    static const PostgresServer* server = [] {
        // The file holds the folder of CTest's server. That server is used only if its
        // postmaster.pid exists; otherwise the process starts its own.
        const std::string folder = readFile(QUINTAR_TEST_POSTGRES_STATE);
        std::error_code ec;
        if (!folder.empty() && fs::exists(fs::path(folder) / "data" / "postmaster.pid", ec)) {
            // Attached, not owned: this process never stops it and leaves that to CTest.
            static PostgresServer attached = PostgresServer::Attach(folder);
            return &attached;
        }
        static OwnServer own;
        return &own.server;
    }();
    return *server;
}

TestDatabase::TestDatabase()
{
    static std::atomic<unsigned> counter { 0 };
    // The process id plus a counter give names such as t4711_0 and t4711_1, so parallel test
    // programs and several databases in one program get different names.
    name_ = "t" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    // template0 gives a database with none of the objects that might have been added to template1.
    TestServer().execute("postgres", "CREATE DATABASE " + name_ + " TEMPLATE template0");
}

TestDatabase::~TestDatabase()
{
    try {
        // FORCE ends other sessions on the database first, so a connection a test left open does
        // not block the drop. Errors are swallowed because a destructor must not throw.
        TestServer().execute("postgres", "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    } catch (const std::exception&) {
    }
}

} // namespace quintar::test
