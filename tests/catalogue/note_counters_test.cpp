// Two counters and one note, through the real windows: the second counter is
// a program of its own (note_counter) on the same folder or server. A note
// another counter stored while this one was typing is never overwritten
// silently: the box shows it when it takes the focus, and the save asks
// (keep mine, take the other, keep both). A note that cannot be stored (the
// notes store locked by another program, the server stopped) stays the
// counter's: moving away asks (Retry, Discard, Stay), and once the store is
// back the next action stores it.

#include "catalogue/blank_details.h"
#include "store/server_push.h"
#include "store/server_store.h"
#include "support/catalogue_fixture.h"
#include "support/list_rows.h"
#include "support/postgres_server.h"
#include "support/scripted_dialogs.h"
#include "support/store_lock.h"
#include "windows/keyblank_window.h"
#include "windows/vehicle_window.h"

#include <QApplication>
#include <QListView>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quintar::test {
namespace {

// The other counter: note_counter in a process of its own.
class OtherCounter {
public:
    OtherCounter(const char* window, const std::string& where)
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(NOTE_COUNTER), { QString::fromUtf8(window), QString::fromStdString(where) });
        started_ = process_.waitForStarted(10000);
    }
    ~OtherCounter()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000))
            process_.kill();
        process_.waitForFinished();
    }
    bool started() const { return started_; }

    // One line of input; what the program printed before its "ok".
    std::vector<std::string> send(const std::string& line)
    {
        process_.write((line + "\n").c_str());
        std::vector<std::string> printed;
        for (;;) {
            while (!process_.canReadLine()) {
                if (!process_.waitForReadyRead(30000)) {
                    ADD_FAILURE() << "the other counter did not answer \"" << line << "\"";
                    return printed;
                }
            }
            std::string out = process_.readLine().toStdString();
            if (!out.empty() && out.back() == '\n')
                out.pop_back();
            if (out == "ok")
                return printed;
            printed.push_back(out);
        }
    }

private:
    QProcess process_;
    bool started_ = false;
};

struct Counter {
    const char* name;
    bool vehicles; // the vehicle window, else the key-blank window
    bool server; // on the suite's PostgreSQL, else on a folder
};

void PrintTo(const Counter& counter, std::ostream* out)
{
    *out << counter.name;
}

std::string PrintCounter(const ::testing::TestParamInfo<Counter>& info)
{
    return info.param.name;
}

// Three blanks B01-B03 (Errebi E01-E03) and three vehicles whose ignition
// locks they fit; both windows show the Börkey numbers, so the first row's
// note is the one under B01's key in either.
class NoteCountersTest : public ::testing::TestWithParam<Counter> {
protected:
    NoteCountersTest()
    {
        AppState& state = catalogue.state();
        state.Settings.SetMasterSupplier(1);
        state.Settings.SetTargetSupplier(1);
        for (int n = 1; n <= 3; ++n) {
            const std::string two = "0" + std::to_string(n);
            catalogue.addVehicle({ "MAKE" + two, "90", "99", "TYPE" + two, { "E" + two, "", "", "", "" }, "AUTO" });
            catalogue.addKeyBlank({ { "BOE", "B" + two }, { "ERR", "E" + two } });
        }
    }
    ~NoteCountersTest() override
    {
        if (window)
            window->hide();
        window.reset();
    }

    // The window of the parameter on the catalogue at `where`: the folder,
    // or the server it was pushed to.
    void open(const std::string& uri = {})
    {
        if (!uri.empty()) {
            store::PushToServer(store::ServerAddress(uri), catalogue.dir().dir(), false);
            OpenOnServer(catalogue.state(), store::ServerAddress(uri));
        }
        where = uri.empty() ? catalogue.dir().dir() : uri;
        if (GetParam().vehicles) {
            auto made = std::make_unique<VehicleWindow>(catalogue.state());
            made->Load();
            window = std::move(made);
        } else {
            auto made = std::make_unique<KeyBlankWindow>(catalogue.state());
            made->Load();
            window = std::move(made);
        }
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // The other counter runs the other window.
    const char* otherWindow() const { return GetParam().vehicles ? "keyblank" : "vehicle"; }

    QPlainTextEdit* noteBox() const
    {
        return window->findChild<QPlainTextEdit*>(GetParam().vehicles ? "Text3" : "Text2");
    }
    std::string note() const { return noteBox()->toPlainText().toStdString(); }
    QListView* page() const { return window->findChild<QListView*>("List1"); }
    void clickRow(int row) { QTest::mouseClick(page()->viewport(), Qt::LeftButton, {}, RowRect(page(), row).center()); }
    int selectedRow() const { return CurrentRow(page()); }
    void focusNote()
    {
        QTest::mouseClick(noteBox()->viewport(), Qt::LeftButton);
        ASSERT_TRUE(noteBox()->hasFocus());
    }
    void type(const char* text) { QTest::keyClicks(noteBox(), QString::fromUtf8(text)); }
    void leaveNote()
    {
        page()->setFocus();
        ASSERT_FALSE(noteBox()->hasFocus());
    }
    // The program waits for input again, as between two actions of a user.
    static void idle() { QCoreApplication::processEvents(); }

    // The note stored under B01's key, read as a third program would.
    std::optional<std::string> storedNote()
    {
        std::unique_ptr<store::Database> notes = GetParam().server
            ? store::OpenServerDatabase(store::ServerAddress(where), "NOTIZ.MDB")
            : store::Database::OpenDatabase(where + "NOTIZ.MDB");
        auto table = notes->OpenTable("NOTIZ");
        std::optional<std::string> text = StoredNote(*table, key);
        table->Close();
        notes->Close();
        return text;
    }
    void removeNote()
    {
        store::Table& notes = catalogue.state().NotesTable();
        if (notes.RecordCount() == 0)
            return;
        notes.SetIndex("BEZEICHNUNG");
        notes.Seek("=", key);
        if (!notes.NoMatch())
            notes.Delete();
    }
    // Clicks `row` until the click goes through without a message: the
    // window's other connections come back on their own.
    void clickUntilShown(int row)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        do {
            idle();
            dialogs.clear();
            clickRow(row);
            if (dialogs.boxes.empty())
                return;
            QTest::qWait(250);
        } while (std::chrono::steady_clock::now() < until);
        ADD_FAILURE() << "the window does not work again: " << dialogs.boxes.back().text;
    }

    const std::string key = NoteKey("BOE", "B01");
    CatalogueFixture catalogue;
    ScriptedDialogs dialogs;
    std::unique_ptr<QDialog> window;
    std::string where;
};

class NoteConflictTest : public NoteCountersTest { };

TEST_P(NoteConflictTest, ANoteTheOtherCounterStoredMeanwhileIsNeverOverwrittenSilently)
{
    std::optional<TestDatabase> database;
    if (GetParam().server)
        database.emplace();
    open(database ? database->uri() : std::string());
    clickRow(0);
    OtherCounter other(otherWindow(), where);
    ASSERT_TRUE(other.started());
    other.send("row 0");

    // The other counter's note shows as soon as the box takes the focus.
    other.send("focus");
    other.send("type Bart kurz");
    other.send("leave");
    focusNote();
    EXPECT_EQ(note(), "Bart kurz");

    // Entered and left without typing while the other counter changed the
    // note: its note stands, and nothing is asked.
    other.send("focus");
    other.send("type en");
    other.send("leave");
    leaveNote();
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(storedNote(), "Bart kurzen");
    EXPECT_EQ(note(), "Bart kurzen");

    // Both type: the one who leaves last is asked.
    const struct {
        const char* what;
        MessageAnswer answer;
        const char* stored;
    } answers[] = {
        { "keep mine", MessageAnswer::Yes, "von A" },
        { "take the other", MessageAnswer::No, "von B" },
        { "keep both", MessageAnswer::Cancel, "von A\n\nvon B" },
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.what);
        removeNote();
        clickRow(1);
        clickRow(0);
        dialogs.clear();
        focusNote();
        ASSERT_EQ(note(), "");
        other.send("focus");
        other.send("type von B");
        EXPECT_TRUE(other.send("leave").empty());
        type("von A");
        dialogs.answerNext(a.answer);
        leaveNote();

        ASSERT_EQ(dialogs.boxes.size(), 1u);
        const MessageBoxRequest& asked = dialogs.boxes[0];
        EXPECT_EQ(asked.buttons, MessageButtons::YesNoCancel);
        EXPECT_EQ(asked.buttonTexts.size(), 3u);
        EXPECT_NE(asked.text.find("von B"), std::string::npos) << asked.text;
        EXPECT_EQ(storedNote(), a.stored);
        EXPECT_EQ(note(), a.stored);
        idle();
    }
}

INSTANTIATE_TEST_SUITE_P(, NoteConflictTest,
    ::testing::Values(Counter { "KeyBlankWindowOnFiles", false, false },
        Counter { "VehicleWindowOnFiles", true, false }, Counter { "KeyBlankWindowOnServer", false, true },
        Counter { "VehicleWindowOnServer", true, true }),
    PrintCounter);

// What keeps the notes store from storing: another program writing to
// NOTIZ.MDB, or the server stopped; then the store back.
class Outage {
public:
    virtual ~Outage() = default;
    virtual void begin() = 0;
    virtual void end() = 0;
};

class LockedFile final : public Outage {
public:
    explicit LockedFile(std::string store)
        : store_(std::move(store))
    {
    }
    void begin() override
    {
        holder_.emplace(store_);
        ASSERT_TRUE(holder_->locked());
    }
    void end() override { holder_.reset(); }

private:
    std::string store_;
    std::optional<StoreLockHolder> holder_;
};

class StoppedServer final : public Outage {
public:
    explicit StoppedServer(const PostgresServer& server)
        : server_(server)
    {
    }
    void begin() override { server_.Halt(); }
    void end() override { server_.Resume(); }

private:
    const PostgresServer& server_;
};

class UnstoredNoteTest : public NoteCountersTest { };

TEST_P(UnstoredNoteTest, StaysTheCountersUntilStoredOrDiscarded)
{
    std::optional<PostgresServer> server;
    // The private server goes with the test, whatever its end.
    struct StopAtEnd {
        std::optional<PostgresServer>& server;
        ~StopAtEnd()
        {
            if (server)
                server->Stop();
        }
    } stopAtEnd { server };
    std::unique_ptr<Outage> outage;
    if (GetParam().server) {
        // A server of this test's own: it is stopped under the window.
        server.emplace(PostgresServer::Start());
        server->execute("postgres", "CREATE DATABASE stopped TEMPLATE template0");
        open(server->uri("stopped"));
        outage = std::make_unique<StoppedServer>(*server);
    } else {
        open();
        outage = std::make_unique<LockedFile>(catalogue.dir().file("NOTIZ.MDB"));
    }
    clickRow(0);
    focusNote();
    type("Bart abgenutzt");
    outage->begin();
    leaveNote();
    ASSERT_EQ(dialogs.boxes.size(), 1u); // the failure, as every failed save says it
    EXPECT_EQ(note(), "Bart abgenutzt");

    // Moving away asks once; Stay keeps the blank, the note and the box.
    idle();
    dialogs.clear();
    clickRow(1);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].buttons, MessageButtons::YesNoCancel);
    EXPECT_EQ(dialogs.boxes[0].buttonTexts.size(), 3u);
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_EQ(note(), "Bart abgenutzt");
    EXPECT_TRUE(noteBox()->hasFocus());

    // The store is back: the next action stores the note first (asking
    // again only while a lost server is not tried yet: Retry tries it now).
    outage->end();
    idle();
    dialogs.clear();
    dialogs.answerNext(MessageAnswer::Yes);
    clickRow(1);
    EXPECT_EQ(storedNote(), "Bart abgenutzt");
    clickUntilShown(1);
    EXPECT_EQ(selectedRow(), 1);
    EXPECT_EQ(note(), "");

    // Discard gives the unstored text up: the stored note stays as it was.
    clickRow(0);
    ASSERT_EQ(note(), "Bart abgenutzt");
    focusNote();
    type(" und krumm");
    outage->begin();
    leaveNote();
    idle();
    dialogs.clear();
    dialogs.answerNext(MessageAnswer::No);
    clickRow(1);
    ASSERT_GE(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].buttons, MessageButtons::YesNoCancel);
    outage->end();
    clickUntilShown(0);
    EXPECT_EQ(note(), "Bart abgenutzt");
    EXPECT_EQ(storedNote(), "Bart abgenutzt");
}

INSTANTIATE_TEST_SUITE_P(, UnstoredNoteTest,
    ::testing::Values(Counter { "KeyBlankWindowOnFiles", false, false },
        Counter { "VehicleWindowOnFiles", true, false }, Counter { "KeyBlankWindowOnServer", false, true },
        Counter { "VehicleWindowOnServer", true, true }),
    PrintCounter);

} // namespace
} // namespace quintar::test
