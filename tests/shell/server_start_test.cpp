// Start-up in the server mode ([DATENBANK] SERVER= in MOBILARO.INI): the
// stores on the suite's PostgreSQL server, the notes store made there when
// missing; and every way the server can fail at start-up gives one message
// naming host and database (never a password) and a clean end.

#include "shell/app_state.h"
#include "shell/start_window.h"
#include "shell_fixture.h"
#include "store/catalogue_schema.h"
#include "store/server_address.h"
#include "store/server_store.h"
#include "support/postgres_server.h"

#include <QLabel>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace quintar {
namespace {

using test::PostgresServer;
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

TEST_F(ServerStartTest, OpensTheStoresOnTheServerAndMakesTheNotesStore)
{
    createServerCatalogue(database.uri());
    useServer(database.uri());
    StartWindow window{DataFolder(dataDirectory())};
    ASSERT_TRUE(window.load()) << (dialogs.boxes.empty() ? "" : dialogs.boxes[0].text);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(window.Label6->text(), "Server");
    ASSERT_TRUE(HasState());
    EXPECT_FALSE(State().NotesUnavailable);
    EXPECT_EQ(State().KeyBlankTable().RecordCount(), 0);
    window.close();
    EXPECT_FALSE(HasState());

    EXPECT_TRUE(store::ServerDatabaseExists(store::ServerAddress(database.uri()), schema::NotesStore));
    // Nothing of the SQLite files was made or needed in the data folder.
    EXPECT_FALSE(std::filesystem::exists(dataFile("NOTIZ.MDB")));
}

TEST_F(ServerStartTest, EveryFailureIsOneMessageNamingTheServerAndACleanEnd)
{
    createServerCatalogue(database.uri());
    TestDatabase empty; // a database without the catalogue
    const std::string socket = TestServer().socketDirectory();
    test::TempDir home;
    const std::string passFile = home.file("pgpass");
    std::ofstream(passFile) << "*:*:*:" << PostgresServer::PasswordUser << ":falsch-7\n";
    std::filesystem::permissions(passFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace);
    ::setenv("PGPASSFILE", passFile.c_str(), 1);

    const struct {
        std::string uri;
        std::string names; // the server as the message names it
        const char* cause;
    } cases[] = {
        {"postgresql:///quintar?host=%2Ftmp%2Fno-server-here", "/tmp/no-server-here/quintar", "Keine Verbindung"},
        {TestServer().uri(database.name(), PostgresServer::PasswordUser), socket + "/" + database.name(),
         "password authentication failed"},
        {TestServer().uri("no_such_database"), socket + "/no_such_database", "does not exist"},
        {empty.uri(), socket + "/" + empty.name(), "nicht gefunden"},
        {"postgresql://kunde:falsch-7@kasse/quintar", "", "Passwort"},
    };
    for (const auto& c : cases) {
        dialogs.boxes.clear();
        useServer(c.uri);
        StartWindow window{DataFolder(dataDirectory())};
        EXPECT_FALSE(window.load()) << c.uri;
        ASSERT_EQ(dialogs.boxes.size(), 1u) << c.uri;
        const std::string& text = dialogs.boxes[0].text;
        EXPECT_NE(text.find(c.names), std::string::npos) << text;
        EXPECT_NE(text.find(c.cause), std::string::npos) << text;
        EXPECT_EQ(text.find("falsch-7"), std::string::npos) << text;
        EXPECT_EQ(dialogs.boxes[0].icon, MessageIcon::Stop);
        EXPECT_FALSE(HasState());
    }
    ::unsetenv("PGPASSFILE");
}

} // namespace
} // namespace quintar
