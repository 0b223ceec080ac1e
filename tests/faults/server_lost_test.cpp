// The server mode under faults: the server stops while the key-blank window
// is open and a note is being typed (one message naming the server, the text
// stays in the box); and two programs share a note through the server.

#include "catalogue/blank_details.h"
#include "keyblank/keyblank_window_support.h"
#include "store/catalogue_schema.h"
#include "store/server_push.h"
#include "store/server_store.h"
#include "support/postgres_server.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <chrono>
#include <sys/wait.h>
#include <unistd.h>

namespace quintar::test {
namespace {

// The fixture's catalogue pushed onto a server, and the window's state
// switched to the stores there, as a start-up with SERVER= makes it.
class ServerWindowTest : public KeyBlankWindowTest {
protected:
    void moveCatalogueTo(const store::ServerAddress& server)
    {
        store::PushToServer(server, catalogue.dir().dir(), false);
        AppState& state = catalogue.state();
        const std::pair<OpenStore*, const char*> stores[] = {{&state.KeyBlanks, "QUINTAR"},
                                                             {&state.Vehicles, "MOBILARO"},
                                                             {&state.Pictures, "PICTURE"},
                                                             {&state.Notes, "NOTIZ"}};
        for (const auto& [open, table] : stores) {
            open->table->Close();
            open->table.reset();
            open->database->Close();
            open->database = store::OpenServerDatabase(server, std::string(table) + ".MDB");
            open->table = open->database->OpenTable(table);
            open->definition = *open->database->FindTableDef(table);
        }
    }
};

TEST_F(ServerWindowTest, AStoppedServerGivesOneMessageAndTheTypedNoteStays)
{
    catalogue.addKeyBlank({{"BOE", "B1"}, {"ERR", "E1"}});
    catalogue.addKeyBlank({{"BOE", "B2"}});
    // A server of this test's own: it is stopped under the window.
    PostgresServer server = PostgresServer::Start();
    server.execute("postgres", "CREATE DATABASE lost TEMPLATE template0");
    moveCatalogueTo(store::ServerAddress(server.uri("lost")));
    open();
    clickRow("List1", 0);
    focusNoteBox();
    type("Schluessel klemmt");

    server.Stop();
    const auto start = std::chrono::steady_clock::now();
    leaveNoteBox();
    const auto waited = std::chrono::steady_clock::now() - start;

    EXPECT_LT(waited, std::chrono::seconds(10));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find("Verbindung zum Server verloren"), std::string::npos)
        << dialogs.boxes[0].text;
    EXPECT_NE(dialogs.boxes[0].text.find("/lost"), std::string::npos) << dialogs.boxes[0].text;
    EXPECT_EQ(noteBox(), "Schluessel klemmt");
    EXPECT_TRUE(window->isVisible());
}

TEST_F(ServerWindowTest, ANoteSavedByAnotherProgramShowsAtTheNextStep)
{
    catalogue.addKeyBlank({{"BOE", "B1"}});
    catalogue.addKeyBlank({{"BOE", "B2"}});
    TestDatabase database;
    const store::ServerAddress server(database.uri());
    moveCatalogueTo(server);
    open();
    clickRow("List1", 0);
    EXPECT_EQ(noteBox(), "");

    // A second program on the same server saves a note for the blank B1.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int status = 1;
        try {
            auto notes = store::OpenServerDatabase(server, "NOTIZ.MDB");
            auto table = notes->OpenTable("NOTIZ");
            table->AddNew();
            table->SetValue("BEZEICHNUNG", NoteKey("BOE", "B1"));
            table->SetValue("NOTIZ", std::string("von Kasse 2"));
            table->Update();
            notes->Close();
            status = 0;
        } catch (...) {
        }
        ::_exit(status);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The next action shows it; and a note saved here is there for the other.
    clickRow("List1", 1);
    clickRow("List1", 0);
    EXPECT_EQ(noteBox(), "von Kasse 2");
    clickRow("List1", 1);
    focusNoteBox();
    type("von Kasse 1");
    leaveNoteBox();
    EXPECT_TRUE(dialogs.boxes.empty());
    auto other = store::OpenServerDatabase(server, "NOTIZ.MDB");
    auto notes = other->OpenTable("NOTIZ");
    notes->SetIndex("BEZEICHNUNG");
    notes->Seek("=", NoteKey("BOE", "B2"));
    ASSERT_FALSE(notes->NoMatch());
    EXPECT_EQ(notes->Text("NOTIZ"), "von Kasse 1");
}

} // namespace
} // namespace quintar::test
