// The server mode with several counters and under faults: other counters'
// changes and a delete-all show at the next action; the server stops while
// the key-blank window is open and a note is being typed (one message naming
// the server, the text stays in the box); two programs share a note. The
// vehicle window refreshes and outlives a lost server the same way.

#include "catalogue/blank_details.h"
#include "finder/number_index.h"
#include "keyblank/keyblank_window_support.h"
#include "maintenance/dbf_writer.h"
#include "store/catalogue_schema.h"
#include "store/server_push.h"
#include "store/server_store.h"
#include "support/controls.h"
#include "support/list_rows.h"
#include "support/postgres_server.h"
#include "text/scramble.h"
#include "windows/vehicle_window.h"

#include <QCoreApplication>
#include <QListView>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace quintar::test {
namespace {

// The server tells listeners of a change just after it commits: waits until
// the news has come (taking it counts it, as a window does).
void AwaitNews(const store::Table& table, std::uint64_t before)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (table.OthersChanges() == before && std::chrono::steady_clock::now() < until)
        QTest::qWait(5);
    ASSERT_NE(table.OthersChanges(), before) << "no notification from the server";
}

// Another counter's change of one field of the row found by `key` (shown
// text) in `index`, committed on its own.
void ChangeRow(
    store::Table& table, const char* index, const std::string& key, const char* field, const std::string& value)
{
    table.SetIndex(index);
    table.Seek("=", ScrambleText(key));
    ASSERT_FALSE(table.NoMatch()) << key;
    table.Edit();
    table.SetValue(field, ScrambleText(value));
    table.Update();
}

// The entries of a window's list.
std::vector<std::string> Entries(QWidget& window, const char* name)
{
    return ListRows(window.findChild<QListView*>(QString::fromUtf8(name)));
}

// "B01" ... "B40": blanks numbered for BOE, the master supplier.
std::string Blank(int n)
{
    return "B" + std::string(n < 10 ? "0" : "") + std::to_string(n);
}

class ServerWindowTest : public KeyBlankWindowTest {
protected:
    void moveCatalogueTo(const store::ServerAddress& server)
    {
        store::PushToServer(server, catalogue.dir().dir(), false);
        OpenOnServer(catalogue.state(), server);
    }
    void addBlanks(int count)
    {
        for (int n = 1; n <= count; ++n)
            catalogue.addKeyBlank({ { "BOE", Blank(n) }, { "ERR", "E" + Blank(n) } });
    }
    // Unlocks the maintenance items as the user does: the code typed into the search box.
    void unlockMaintenance()
    {
        catalogue.state().MaintenanceCode = "12.34";
        click("Command1");
        type("12.34");
        leaveNoteBox();
        ASSERT_TRUE(item("mm_datei_löschen")->isVisible());
    }
    // The program waits for input again, as between two actions of a user.
    static void idle() { QCoreApplication::processEvents(); }
    static void awaitNews(const store::Table& table, std::uint64_t before) { AwaitNews(table, before); }
};

TEST_F(ServerWindowTest, AnotherCountersChangesShowAtTheNextAction)
{
    addBlanks(30);
    TestDatabase database;
    const store::ServerAddress server(database.uri());
    moveCatalogueTo(server);
    open();
    ASSERT_EQ(rows("List1")[0], "B01");
    const store::Table& shown = catalogue.state().KeyBlankTable();

    // A second counter renumbers a blank on the page.
    std::uint64_t news = shown.OthersChanges();
    auto other = store::OpenServerDatabase(server, "QUINTAR.MDB");
    auto blanks = other->OpenTable("QUINTAR");
    ChangeRow(*blanks, "BOE", "B03", "ERR", "NEU3");
    awaitNews(shown, news);
    EXPECT_EQ(rows("List5")[2], "EB03"); // nothing shows before the user acts

    // Whatever the user does next, the page is shown anew before it acts:
    // here a click on a row, which then selects that row of the fresh page.
    clickRow("List1", 5);
    EXPECT_EQ(rows("List5")[2], "NEU3");
    EXPECT_EQ(highlight(), 5);

    // The rows under the page vanish (the page start with them): the page
    // starts anew at the first page, and the key acts on that page.
    news = shown.OthersChanges();
    for (int n = 1; n <= 8; ++n) {
        blanks->Seek("=", ScrambleText(Blank(n)));
        ASSERT_FALSE(blanks->NoMatch());
        blanks->Delete();
    }
    awaitNews(shown, news);
    key(Qt::Key_Down);
    EXPECT_EQ(rows("List1").front(), "B10");
    EXPECT_EQ(rows("List1").size(), 17u);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(ServerWindowTest, ALostServerEndsOnlyTheActionWithOneMessageAndTheNoteStays)
{
    addBlanks(40);
    PostgresServer server = PostgresServer::Start();
    server.execute("postgres", "CREATE DATABASE gone TEMPLATE template0");
    moveCatalogueTo(store::ServerAddress(server.uri("gone")));
    open();
    clickRow("List1", 2);
    focusNoteBox();
    type("Bart abgenutzt");
    const std::vector<std::string> page = rows("List1");

    server.Stop();
    // The click leaves the note box (its save fails) and asks for the next page.
    const auto start = std::chrono::steady_clock::now();
    click("Command12");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find("/gone"), std::string::npos) << dialogs.boxes[0].text;
    EXPECT_EQ(noteBox(), "Bart abgenutzt");
    EXPECT_EQ(rows("List1"), page);

    // The note is not stored: each further move asks once (Retry, Discard,
    // Stay), and staying keeps the note, the page and the window.
    for (const auto& act : std::vector<std::function<void()>> {
             [&] { click("Command12"); }, [&] { clickRow("List1", 4); }, [&] { click("Command8"); } }) {
        idle();
        dialogs.clear();
        act();
        EXPECT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(noteBox(), "Bart abgenutzt");
    }
    EXPECT_EQ(rows("List1"), page);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(ServerWindowTest, DeleteAllThroughTheWindowEmptiesTheOtherCountersPageAtItsNextAction)
{
    addBlanks(30);
    TestDatabase database;
    const store::ServerAddress server(database.uri());
    moveCatalogueTo(server);
    // The second counter: its own connections and window on the same server.
    AppState second;
    OpenOnServer(second, server);
    KeyBlankWindow otherWindow(second);
    otherWindow.Load();
    otherWindow.show();
    ASSERT_EQ(Entries(otherWindow, "List1").front(), "B01");

    open();
    unlockMaintenance();
    const std::uint64_t news = second.KeyBlankTable().OthersChanges();
    dialogs.answerNext(MessageAnswer::Yes);
    item("mm_datei_löschen")->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 1u) << dialogs.boxes.back().text; // the question alone
    EXPECT_TRUE(rows("List1").empty());
    EXPECT_EQ(catalogue.state().KeyBlankTable().RecordCount(), 0);

    // The other counter still shows its page until its user acts; then the
    // rows are gone and the page is empty.
    EXPECT_EQ(Entries(otherWindow, "List1").size(), 17u);
    awaitNews(second.KeyBlankTable(), news);
    auto* next = otherWindow.findChild<QPushButton*>("Command12");
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_TRUE(Entries(otherWindow, "List1").empty());
    EXPECT_TRUE(Entries(otherWindow, "List5").empty());
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    otherWindow.hide();
}

TEST_F(ServerWindowTest, DeleteAllThroughTheWindowIsRefusedWhileAnotherCounterImports)
{
    addBlanks(20);
    TestDatabase database;
    const store::ServerAddress server(database.uri());
    moveCatalogueTo(server);
    open();
    unlockMaintenance();

    // Another counter's import holds the import lock.
    auto other = store::OpenServerDatabase(server, "QUINTAR.MDB");
    std::optional<store::ServerImportLock> importing(std::in_place, *other);
    dialogs.answerNext(MessageAnswer::Yes);
    item("mm_datei_löschen")->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_NE(dialogs.boxes[1].text.find("importiert gerade ein anderer Platz"), std::string::npos)
        << dialogs.boxes[1].text;
    EXPECT_EQ(catalogue.state().KeyBlankTable().RecordCount(), 20);
    EXPECT_EQ(rows("List1").front(), "B01");
    EXPECT_TRUE(window->isVisible());

    // Once the import is over, the delete-all goes through.
    importing.reset();
    dialogs.clear();
    dialogs.answerNext(MessageAnswer::Yes);
    item("mm_datei_löschen")->trigger();
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(catalogue.state().KeyBlankTable().RecordCount(), 0);
    EXPECT_TRUE(rows("List1").empty());
}

// Another program pushes a folder over the server while this counter is
// open, its number index built and kept: the counter's next import goes
// through the first time, and the number index follows it.
TEST_F(ServerWindowTest, TheFirstImportAfterAnotherProgramsPushGoesThrough)
{
    addBlanks(5);
    TestDatabase database;
    const store::ServerAddress server(database.uri());
    moveCatalogueTo(server);
    // As the program does: the index kept by every change, built by the finder's upkeep.
    store::Database& keyBlanks = *catalogue.state().KeyBlanks.database;
    finder::KeepNumberIndex(keyBlanks);
    while (!finder::KeptIndexOf(keyBlanks)->Step(std::chrono::milliseconds(200))) { }
    open();
    unlockMaintenance();
    TempDir files;
    const auto import = [&](const std::string& name, const std::string& number) {
        const std::string path = files.file(name);
        WriteDbf(path, KeyBlankDbf({ { { "BOE", number } } }));
        idle();
        dialogs.clear();
        dialogs.chooseFile(path);
        dialogs.answerNext(MessageAnswer::Yes);
        item("mm_datei_import")->trigger();
        EXPECT_EQ(dialogs.boxes.size(), 1u)
            << (dialogs.boxes.empty() ? "" : dialogs.boxes.back().text); // the question only
    };
    import("EINS.DBF", "N1");
    ASSERT_EQ(catalogue.state().KeyBlankTable().RecordCount(), 6);

    // A folder without a number index, pushed by quintar-admin.
    QProcess push;
    push.start(QUINTAR_ADMIN,
        { "--server", QString::fromStdString(database.uri()), "push", "--from",
            QString::fromStdString(catalogue.dir().dir()), "--replace" });
    ASSERT_TRUE(push.waitForFinished(60000));
    ASSERT_EQ(push.exitCode(), 0) << push.readAllStandardError().toStdString();

    import("ZWEI.DBF", "N2");
    EXPECT_EQ(catalogue.state().KeyBlankTable().RecordCount(), 6);
    EXPECT_TRUE(finder::NumberIndexCurrent(keyBlanks));
    EXPECT_TRUE(finder::KeptIndexOf(keyBlanks)->Step(std::chrono::milliseconds(200)));
}

TEST_F(ServerWindowTest, AStoppedServerGivesOneMessageAndTheTypedNoteStays)
{
    catalogue.addKeyBlank({ { "BOE", "B1" }, { "ERR", "E1" } });
    catalogue.addKeyBlank({ { "BOE", "B2" } });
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
    EXPECT_NE(dialogs.boxes[0].text.find("Verbindung zum Server verloren"), std::string::npos) << dialogs.boxes[0].text;
    EXPECT_NE(dialogs.boxes[0].text.find("/lost"), std::string::npos) << dialogs.boxes[0].text;
    EXPECT_EQ(noteBox(), "Schluessel klemmt");
    EXPECT_TRUE(window->isVisible());
}

// A frozen server (its processes stopped, its kernel still taking
// connections and data) answers nothing: each action waits about 5 s, says
// so once, and leaves the window as it was; once it answers again, the next
// action goes through without a message.
TEST_F(ServerWindowTest, AFrozenServerCostsEachActionAboutFiveSecondsAndOneMessage)
{
    addBlanks(40);
    PostgresServer server = PostgresServer::Start();
    struct StopAtEnd {
        PostgresServer& server;
        ~StopAtEnd() { server.Stop(); }
    } stop { server };
    server.execute("postgres", "CREATE DATABASE frozen TEMPLATE template0");
    moveCatalogueTo(store::ServerAddress(server.uri("frozen")));
    open();
    clickRow("List1", 2);
    const std::vector<std::string> page = rows("List1");

    FrozenServer frozen(server);
    for (const auto& act : std::vector<std::function<void()>> {
             [&] { click("Command12"); }, [&] { key(Qt::Key_PageDown); }, [&] { clickRow("List1", 4); } }) {
        idle();
        dialogs.clear();
        const auto start = std::chrono::steady_clock::now();
        act();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(9));
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_NE(dialogs.boxes[0].text.find("/frozen"), std::string::npos) << dialogs.boxes[0].text;
        EXPECT_EQ(rows("List1"), page);
    }
    EXPECT_TRUE(window->isVisible());

    frozen.thaw();
    idle();
    dialogs.clear();
    click("Command12");
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
    EXPECT_EQ(rows("List1").front(), "B18");
}

// A restart ends every connection of the counter: the next action makes them
// all again and goes through without a message, notes included. While the
// server is down each action says so once; once it is back, none does.
TEST_F(ServerWindowTest, AfterARestartTheNextActionReconnectsWithoutAMessage)
{
    addBlanks(40);
    PostgresServer server = PostgresServer::Start();
    struct StopAtEnd {
        PostgresServer& server;
        ~StopAtEnd() { server.Stop(); }
    } stop { server };
    server.execute("postgres", "CREATE DATABASE restarted TEMPLATE template0");
    const store::ServerAddress address(server.uri("restarted"));
    moveCatalogueTo(address);
    open();

    server.Restart();
    click("Command12");
    EXPECT_EQ(rows("List1").front(), "B18");
    clickRow("List1", 1);
    focusNoteBox();
    type("nach dem Neustart");
    clickRow("List1", 3);
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
    {
        auto notes = store::OpenServerDatabase(address, "NOTIZ.MDB");
        auto table = notes->OpenTable("NOTIZ");
        table->SetIndex("BEZEICHNUNG");
        table->Seek("=", NoteKey("BOE", "B19"));
        ASSERT_FALSE(table->NoMatch());
        EXPECT_EQ(table->Text("NOTIZ"), "nach dem Neustart");
    }

    server.Halt();
    for (const auto& act : std::vector<std::function<void()>> {
             [&] { click("Command12"); }, [&] { key(Qt::Key_PageDown); }, [&] { clickRow("List1", 5); } }) {
        idle();
        dialogs.clear();
        act();
        EXPECT_EQ(dialogs.boxes.size(), 1u);
    }
    server.Resume();
    for (const auto& act : std::vector<std::function<void()>> {
             [&] { click("Command8"); }, [&] { clickRow("List1", 2); }, [&] { click("Command12"); } }) {
        idle();
        dialogs.clear();
        act();
        EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
    }
    EXPECT_EQ(rows("List1").front(), "B18");
}

TEST_F(ServerWindowTest, ANoteSavedByAnotherProgramShowsAtTheNextStep)
{
    catalogue.addKeyBlank({ { "BOE", "B1" } });
    catalogue.addKeyBlank({ { "BOE", "B2" } });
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

// The vehicle window on a server: 25 vehicles MAKE01 ... MAKE25 of types
// TYPE01 ... whose ignition locks E01 ... are blanks B01 ... for Börkey,
// the target supplier.
class VehicleServerTest : public ::testing::Test {
protected:
    VehicleServerTest()
    {
        catalogue.state().Settings.SetTargetSupplier(1);
        std::vector<KeyBlankNumbers> blanks;
        for (int n = 1; n <= 25; ++n) {
            const std::string two = Blank(n).substr(1);
            catalogue.addVehicle({ "MAKE" + two, "90", "99", "TYPE" + two, { "E" + two, "", "", "", "" }, "AUTO" });
            blanks.push_back({ { "ERR", "E" + two }, { "BOE", "B" + two } });
        }
        catalogue.addKeyBlanks(blanks);
    }
    ~VehicleServerTest() override
    {
        if (window)
            window->hide();
        window.reset();
    }

    void openOn(const store::ServerAddress& server)
    {
        store::PushToServer(server, catalogue.dir().dir(), false);
        OpenOnServer(catalogue.state(), server);
        window = std::make_unique<VehicleWindow>(catalogue.state());
        window->Load();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    std::vector<std::string> rows(const char* list) { return Entries(*window, list); }
    void clickRow(QListView* list, int row)
    {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowRect(list, row).center());
    }
    void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    CatalogueFixture catalogue;
    ScriptedDialogs dialogs;
    std::unique_ptr<VehicleWindow> window;
};

TEST_F(VehicleServerTest, AnotherCountersChangesShowAtTheNextAction)
{
    TestDatabase database;
    const store::ServerAddress server(database.uri());
    openOn(server);
    ASSERT_EQ(rows("List2")[2], "TYPE03");
    ASSERT_EQ(rows("List5")[4], "B05");
    AppState& state = catalogue.state();
    const std::uint64_t vehicleNews = state.VehicleTable().OthersChanges();
    const std::uint64_t blankNews = state.KeyBlankTable().OthersChanges();

    // A second counter changes a vehicle on the page and the blank of another.
    auto otherVehicles = store::OpenServerDatabase(server, "MOBILARO.MDB");
    auto vehicles = otherVehicles->OpenTable("MOBILARO");
    ChangeRow(*vehicles, "MARKE", "MAKE03", "TYP", "NEUTYP");
    auto otherBlanks = store::OpenServerDatabase(server, "QUINTAR.MDB");
    auto blanks = otherBlanks->OpenTable("QUINTAR");
    ChangeRow(*blanks, "ERR", "E05", "BOE", "NEU5");
    AwaitNews(state.VehicleTable(), vehicleNews);
    AwaitNews(state.KeyBlankTable(), blankNews);
    EXPECT_EQ(rows("List2")[2], "TYPE03"); // nothing shows before the user acts

    // The click shows the page anew first, then selects its row on it.
    clickRow(Find<QListView>(*window, "List1"), 6);
    EXPECT_EQ(rows("List2")[2], "NEUTYP");
    EXPECT_EQ(rows("List5")[4], "NEU5");
    EXPECT_EQ(CurrentRow(Find<QListView>(*window, "List1")), 6);
    EXPECT_EQ(CurrentRow(Find<QListView>(*window, "List5")), 6);

    // The rows under the page vanish, the page start with them: the page
    // starts anew at the first row, and the key acts on that page.
    const std::uint64_t news = state.VehicleTable().OthersChanges();
    for (int n = 1; n <= 4; ++n) {
        vehicles->Seek("=", ScrambleText("MAKE" + Blank(n).substr(1)));
        ASSERT_FALSE(vehicles->NoMatch());
        vehicles->Delete();
    }
    AwaitNews(state.VehicleTable(), news);
    QTest::keyClick(Find<QListView>(*window, "List1"), Qt::Key_PageDown);
    EXPECT_EQ(rows("List1").front(), "MAKE22");
    EXPECT_EQ(rows("List1").size(), 4u);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(VehicleServerTest, ALostServerEndsOnlyTheActionWithOneMessageAndTheNoteStays)
{
    PostgresServer server = PostgresServer::Start();
    server.execute("postgres", "CREATE DATABASE gone TEMPLATE template0");
    openOn(store::ServerAddress(server.uri("gone")));
    clickRow(Find<QListView>(*window, "List1"), 2);
    Find<QPlainTextEdit>(*window, "Text3")->setFocus();
    QTest::keyClicks(Find<QPlainTextEdit>(*window, "Text3"), "Schloss klemmt");
    const std::vector<std::string> page = rows("List1");

    server.Stop();
    // The click leaves the note box (its save fails) and asks for the next page.
    const auto start = std::chrono::steady_clock::now();
    click(Find<QPushButton>(*window, "Command12"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find("/gone"), std::string::npos) << dialogs.boxes[0].text;
    EXPECT_EQ(Find<QPlainTextEdit>(*window, "Text3")->toPlainText(), "Schloss klemmt");
    EXPECT_EQ(rows("List1"), page);

    // The note is not stored: each further move asks once (Retry, Discard,
    // Stay), and staying keeps the note, the page and the window.
    for (const auto& act : std::vector<std::function<void()>> { [&] { click(Find<QPushButton>(*window, "Command12")); },
             [&] { clickRow(Find<QListView>(*window, "List1"), 4); },
             [&] { click(Find<QPushButton>(*window, "Command8")); } }) {
        QCoreApplication::processEvents();
        dialogs.clear();
        const auto began = std::chrono::steady_clock::now();
        act();
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
        EXPECT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(Find<QPlainTextEdit>(*window, "Text3")->toPlainText(), "Schloss klemmt");
    }
    EXPECT_EQ(rows("List1"), page);
    EXPECT_TRUE(window->isVisible());
}

} // namespace
} // namespace quintar::test
