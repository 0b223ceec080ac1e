// The links of the server mode under faults of the other side: the limits
// every connection sets on the server, a counter stopped while it holds the
// import lock (its lock freed within the idle limit, so push and delete-all
// go on), and a connection the server ends (nothing of libpq's own on
// standard error, among it no warning of a lock released that the new
// connection does not hold).

#include "store/catalogue_schema.h"
#include "store/postgres_connection.h"
#include "store/server_store.h"
#include "support/postgres_server.h"
#include "support/temp_dir.h"
#include "text/scramble.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quintar::test {
namespace {

store::PostgresConnection& Server(store::Database& db)
{
    return dynamic_cast<store::PostgresConnection&>(db.Backend());
}

std::string Show(store::Database& db, const std::string& setting)
{
    return Server(db).Run("SHOW " + setting).Bytes(0, 0);
}

// An empty key-blank store on the server.
void MakeKeyBlankStore(const store::ServerAddress& server)
{
    auto keyBlanks = store::CreateServerDatabase(server, schema::KeyBlankStore);
    CreateKeyBlankTable(*keyBlanks)->Close();
}

TEST(ServerLinkTest, EveryConnectionSetsItsLimitsOnTheServer)
{
    // Over TCP, where the server's keepalives apply (on a socket they read 0).
    PostgresServer server = PostgresServer::StartWithTls();
    struct StopAtEnd {
        PostgresServer& server;
        ~StopAtEnd() { server.Stop(); }
    } stop { server };
    server.execute("postgres",
        std::string("CREATE DATABASE limits OWNER ") + PostgresServer::PasswordUser + " TEMPLATE template0");
    TempDir home;
    const std::string passFile = home.file("pgpass");
    std::ofstream(passFile) << "*:*:*:" << PostgresServer::PasswordUser << ":" << PostgresServer::PasswordUserPassword
                            << "\n";
    std::filesystem::permissions(passFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
        std::filesystem::perm_options::replace);
    ::setenv("PGPASSFILE", passFile.c_str(), 1);
    struct UnsetAtEnd {
        ~UnsetAtEnd() { ::unsetenv("PGPASSFILE"); }
    } unset;
    const store::ServerAddress address("postgresql://" + std::string(PostgresServer::PasswordUser)
        + "@127.0.0.1:" + std::to_string(server.port()) + "/limits?sslmode=require");
    MakeKeyBlankStore(address);

    auto db = store::OpenServerDatabase(address, schema::KeyBlankStore);
    const std::pair<const char*, const char*> limits[] = {
        { "lock_timeout", "3s" },
        { "statement_timeout", "2min" },
        { "idle_in_transaction_session_timeout", "30s" },
        { "tcp_keepalives_idle", "10" },
        { "tcp_keepalives_interval", "5" },
        { "tcp_keepalives_count", "4" },
        { "tcp_user_timeout", "30000" },
        { "client_connection_check_interval", "5s" },
        { "idle_session_timeout", "0" },
    };
    for (const auto& [setting, value] : limits)
        EXPECT_EQ(Show(*db, setting), value) << setting;
    {
        // An import holds its lock across batches: meanwhile an idle
        // connection is ended too.
        const store::ServerImportLock importing(*db);
        EXPECT_EQ(Show(*db, "idle_session_timeout"), "30s");
    }
    EXPECT_EQ(Show(*db, "idle_session_timeout"), "0");

    // A connection made again after a loss sets them as well.
    server.execute("limits",
        "SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity"
        " WHERE application_name = 'quintar'");
    EXPECT_EQ(Show(*db, "idle_in_transaction_session_timeout"), "30s");
    EXPECT_EQ(Show(*db, "tcp_keepalives_idle"), "10");
}

// A counter that holds the import lock and is then stopped (SIGSTOP: its
// kernel keeps its connection open and answers for it).
class StoppedImporter {
public:
    StoppedImporter(const store::ServerAddress& server, bool inTransaction)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            try {
                auto db = store::OpenServerDatabase(server, schema::KeyBlankStore);
                store::ServerImportLock importing(*db);
                if (inTransaction) { // in the middle of a batch
                    db->BeginTrans();
                    auto table = db->OpenTable(schema::KeyBlankTableName);
                    table->AddNew();
                    table->SetValue("BOE", ScrambleText("HALB"));
                    table->Update();
                }
                const char byte = 1;
                if (::write(ready[1], &byte, 1) != 1)
                    ::_exit(1);
                for (;;)
                    ::pause();
            } catch (...) {
                ::_exit(1);
            }
        }
        ::close(ready[1]);
        char byte = 0;
        const bool holding = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        if (!holding)
            throw std::runtime_error("the importer could not take the lock");
        ::kill(pid_, SIGSTOP);
    }
    ~StoppedImporter()
    {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = -1;
};

TEST(ServerLinkTest, ACounterStoppedWhileItHoldsTheImportLockLosesItWithinTheIdleLimit)
{
    TestDatabase database;
    const store::ServerAddress server(database.uri());
    MakeKeyBlankStore(server);
    {
        auto db = store::OpenServerDatabase(server, schema::KeyBlankStore);
        auto table = db->OpenTable(schema::KeyBlankTableName);
        table->AddNew();
        table->SetValue("BOE", ScrambleText("B1"));
        table->Update();
    }
    // One stopped in the middle of a batch, one between two batches.
    const StoppedImporter midBatch(server, true);
    const StoppedImporter betweenBatches(server, false);

    auto db = store::OpenServerDatabase(server, schema::KeyBlankStore);
    const auto start = std::chrono::steady_clock::now();
    bool emptied = false;
    std::string refused;
    while (!emptied && std::chrono::steady_clock::now() - start < std::chrono::seconds(75)) {
        try {
            store::EmptyServerTable(*db, schema::KeyBlankTableName);
            emptied = true;
        } catch (const store::StoreError& e) {
            refused = e.what();
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(emptied) << refused;
    EXPECT_FALSE(refused.empty()); // refused while the stopped counters held the lock
    EXPECT_LT(waited, std::chrono::seconds(45));
    EXPECT_EQ(db->OpenTable(schema::KeyBlankTableName)->RecordCount(), 0);
}

// What the process writes to standard error while `work` runs.
template <typename Work> std::string StandardErrorOf(Work&& work)
{
    TempDir dir;
    const std::string path = dir.file("stderr");
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, 2);
    ::close(file);
    try {
        work();
    } catch (...) {
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        throw;
    }
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ServerLinkTest, AConnectionTheServerEndsIsMadeAgainWithoutAWordOnStandardError)
{
    TestDatabase database;
    const store::ServerAddress server(database.uri());
    MakeKeyBlankStore(server);
    auto db = store::OpenServerDatabase(server, schema::KeyBlankStore);
    auto table = db->OpenTable(schema::KeyBlankTableName);

    std::int64_t rows = -1;
    const std::string written = StandardErrorOf([&] {
        std::optional<store::ServerImportLock> importing(std::in_place, *db);
        // The server ends the importing connection (a restart, an administrator).
        database.execute("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity"
                         " WHERE datname = current_database() AND application_name = 'quintar'");
        // The next call finds it gone and connects anew; the import's end
        // then has no lock to release on the new connection.
        rows = table->RecordCount();
        importing.reset();
    });
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(written, "");
}

} // namespace
} // namespace quintar::test
