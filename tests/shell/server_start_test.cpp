// Start-up in the server mode ([DATENBANK] SERVER= in MOBILARO.INI): the
// stores on the suite's PostgreSQL server, the notes store made there when
// missing; every way the server can fail at start-up gives one message
// naming host and database (never a password) and a clean end; and TLS
// follows the URI's sslmode, against a server that takes TLS only.

#include "shell/app_state.h"
#include "shell/start_window.h"
#include "shell/startup.h"
#include "shell_fixture.h"
#include "store/catalogue_schema.h"
#include "store/server_address.h"
#include "store/server_store.h"
#include "support/postgres_server.h"
#include "text/scramble.h"

#include <QLabel>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include <sys/wait.h>
#include <unistd.h>

namespace quintar {
namespace {

using test::CounterOutcome;
using test::DescribeOutcome;
using test::NoteNames;
using test::PostgresServer;
using test::StartAndWriteNote;
using test::TestDatabase;
using test::TestServer;

class ServerStartTest : public test::ShellFixture {
protected:
    void useServer(const std::string& uri) { writeSettings("[DATENBANK]\nSERVER=" + uri + "\n"); }

    void createServerCatalogue(const std::string& uri)
    {
        const store::ServerAddress server(uri);
        auto keyBlanks = store::CreateServerDatabase(server, schema::KeyBlankStore);
        CreateKeyBlankTable(*keyBlanks)->Close();
        auto vehicles = store::CreateServerDatabase(server, schema::VehicleStore);
        CreateVehicleTable(*vehicles)->Close();
        auto pictures = store::CreateServerDatabase(server, schema::PictureStore);
        CreatePictureTable(*pictures);
    }

    TestDatabase database;
};

// Passwords from a password file of the test's own (PGPASSFILE) while it lives.
class PasswordFile {
public:
    explicit PasswordFile(const std::string& password)
    {
        std::ofstream(path_) << "*:*:*:" << PostgresServer::PasswordUser << ":" << password << "\n";
        std::filesystem::permissions(path_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
            std::filesystem::perm_options::replace);
        ::setenv("PGPASSFILE", path_.c_str(), 1);
    }
    ~PasswordFile() { ::unsetenv("PGPASSFILE"); }

private:
    test::TempDir home_;
    std::string path_ = home_.file("pgpass");
};

TEST_F(ServerStartTest, OpensTheStoresOnTheServerAndMakesTheNotesStore)
{
    createServerCatalogue(database.uri());
    useServer(database.uri());
    StartWindow window { DataFolder(dataDirectory()) };
    ASSERT_TRUE(window.load()) << (dialogs.boxes.empty() ? "" : dialogs.boxes[0].text);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(window.Label6->text(), "Server");
    ASSERT_TRUE(HasState());
    EXPECT_FALSE(State().NotesUnavailable);
    EXPECT_EQ(State().KeyBlankTable().RecordCount(), 0);
    window.close();
    EXPECT_FALSE(HasState());

    EXPECT_TRUE(store::ServerDatabaseExists(store::ServerAddress(database.uri()), schema::NotesStore));
    EXPECT_TRUE(store::ServerTableExists(store::ServerAddress(database.uri()), schema::StockStore, "BEWEGUNG"));
    // Nothing of the SQLite files was made or needed in the data folder.
    EXPECT_FALSE(std::filesystem::exists(dataFile("NOTIZ.MDB")));
    EXPECT_FALSE(std::filesystem::exists(dataFile("LAGER.MDB")));
}

TEST_F(ServerStartTest, EveryFailureIsOneMessageNamingTheServerAndACleanEnd)
{
    createServerCatalogue(database.uri());
    TestDatabase empty; // a database without the catalogue
    // Stores made before their schema version was kept, and by a newer program.
    TestDatabase older, newer;
    createServerCatalogue(older.uri());
    older.execute("DROP TABLE picture.quintar_version");
    createServerCatalogue(newer.uri());
    newer.execute("UPDATE picture.quintar_version SET version = 4");
    const std::string socket = TestServer().socketDirectory();
    const PasswordFile passwords("falsch-7");

    const struct {
        std::string uri;
        std::string names; // the server as the message names it
        const char* cause;
    } cases[] = {
        { "postgresql:///quintar?host=%2Ftmp%2Fno-server-here", "/tmp/no-server-here/quintar", "Keine Verbindung" },
        { TestServer().uri(database.name(), PostgresServer::PasswordUser), socket + "/" + database.name(),
            "password authentication failed" },
        { TestServer().uri("no_such_database"), socket + "/no_such_database", "does not exist" },
        { empty.uri(), socket + "/" + empty.name(), "nicht gefunden" },
        { older.uri(), socket + "/" + older.name(),
            "Datenbankschema 1, dieses Programm braucht Schema 3: bitte den Server mit" },
        { newer.uri(), socket + "/" + newer.name(),
            "Datenbankschema 4, dieses Programm kennt nur Schema 3: bitte Quintar II" },
        { "postgresql://kunde:falsch-7@kasse/quintar", "", "Passwort" },
    };
    for (const auto& c : cases) {
        dialogs.boxes.clear();
        useServer(c.uri);
        StartWindow window { DataFolder(dataDirectory()) };
        EXPECT_FALSE(window.load()) << c.uri;
        ASSERT_EQ(dialogs.boxes.size(), 1u) << c.uri;
        const std::string& text = dialogs.boxes[0].text;
        EXPECT_NE(text.find(c.names), std::string::npos) << text;
        EXPECT_NE(text.find(c.cause), std::string::npos) << text;
        EXPECT_EQ(text.find("falsch-7"), std::string::npos) << text;
        EXPECT_EQ(dialogs.boxes[0].icon, MessageIcon::Stop);
        EXPECT_FALSE(HasState());
    }
}

TEST_F(ServerStartTest, TlsFollowsTheSslModeOfTheUri)
{
    PostgresServer server = PostgresServer::StartWithTls();
    struct StopAtEnd {
        PostgresServer& server;
        ~StopAtEnd() { server.Stop(); }
    } stop { server };
    server.execute(
        "postgres", std::string("CREATE DATABASE tls OWNER ") + PostgresServer::PasswordUser + " TEMPLATE template0");
    const PasswordFile passwords(PostgresServer::PasswordUserPassword);
    const std::string at = ":" + std::to_string(server.port()) + "/tls";
    auto uri = [&](const std::string& host, const std::string& options) {
        return "postgresql://" + std::string(PostgresServer::PasswordUser) + "@" + host + at + "?" + options;
    };
    const std::string verified = "hostaddr=127.0.0.1&sslmode=verify-full&sslrootcert=" + server.rootCertificate();

    createServerCatalogue(uri("127.0.0.1", "sslmode=require"));
    {
        auto keyBlanks = store::OpenServerDatabase(
            store::ServerAddress(uri("127.0.0.1", "sslmode=require")), schema::KeyBlankStore);
        auto table = keyBlanks->OpenTable("QUINTAR");
        table->AddNew();
        table->SetValue("BOE", ScrambleText("B1"));
        table->Update();
    }

    const struct {
        std::string uri;
        const char* names; // the server as a refusal names it; null: the stores open
        const char* cause;
    } cases[] = {
        { uri("127.0.0.1", "sslmode=require"), nullptr, nullptr },
        { uri("localhost", verified), nullptr, nullptr },
        { uri("127.0.0.1", "sslmode=disable"), "127.0.0.1", "no encryption" },
        // The certificate names "localhost": any other name is refused.
        { uri("kasse.invalid", verified), "kasse.invalid", "does not match host name" },
    };
    for (const auto& c : cases) {
        dialogs.boxes.clear();
        useServer(c.uri);
        StartWindow window { DataFolder(dataDirectory()) };
        const bool loaded = window.load();
        if (!c.names) {
            ASSERT_TRUE(loaded) << c.uri << ": " << (dialogs.boxes.empty() ? "" : dialogs.boxes[0].text);
            EXPECT_TRUE(dialogs.boxes.empty());
            store::Table& keyBlanks = State().KeyBlankTable();
            keyBlanks.MoveFirst();
            ASSERT_FALSE(keyBlanks.EOF());
            EXPECT_EQ(keyBlanks.Text("BOE"), ScrambleText("B1"));
            window.close();
            EXPECT_FALSE(HasState());
            continue;
        }
        EXPECT_FALSE(loaded) << c.uri;
        ASSERT_EQ(dialogs.boxes.size(), 1u) << c.uri;
        const std::string& text = dialogs.boxes[0].text;
        EXPECT_NE(text.find(c.names + at), std::string::npos) << text;
        EXPECT_NE(text.find(c.cause), std::string::npos) << text;
        EXPECT_EQ(text.find(PostgresServer::PasswordUserPassword), std::string::npos) << text;
        EXPECT_FALSE(HasState());
    }
}

// One counter's start on the server: waits for the start signal, starts and
// writes a note of its own.
CounterOutcome StartCounter(const std::string& programDirectory, const std::string& name, int go)
{
    char c = 0;
    (void)!::read(go, &c, 1);
    AppState state;
    const CounterOutcome outcome = StartAndWriteNote(state, DataFolder(programDirectory), name);
    Shutdown(state);
    return outcome;
}

// A shop setting up its two counters starts both at once against a fresh
// server: both race to make the notes store there. Each must start with
// notes, and both notes must land in the one store.
TEST_F(ServerStartTest, TwoCountersStartedTogetherOnAFreshServerBothHaveNotes)
{
    createServerCatalogue(database.uri());
    useServer(database.uri());
    const store::ServerAddress server(database.uri());
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        database.execute("DROP SCHEMA IF EXISTS notiz CASCADE");
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        pid_t counters[2];
        for (int i = 0; i < 2; ++i) {
            counters[i] = ::fork();
            if (counters[i] == 0) {
                ::alarm(60);
                ::close(go[1]);
                ::_exit(static_cast<int>(StartCounter(programDirectory(), "counter " + std::to_string(i + 1), go[0])));
            }
        }
        ::close(go[0]);
        ::close(go[1]); // both read the end of the pipe at once
        for (pid_t counter : counters) {
            int status = 0;
            ::waitpid(counter, &status, 0);
            const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            EXPECT_EQ(code, 0) << DescribeOutcome(code);
        }

        if (store::ServerDatabaseExists(server, schema::NotesStore)) {
            auto notes = store::OpenServerDatabase(server, schema::NotesStore);
            auto table = notes->OpenTable(schema::NotesTableName);
            EXPECT_EQ(NoteNames(*table), (std::set<std::string> { "counter 1", "counter 2" }));
        } else {
            ADD_FAILURE() << "no notes store on the server";
        }
        if (HasFailure())
            break;
    }
}

} // namespace
} // namespace quintar
