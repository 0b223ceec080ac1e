// The paths a user walks on the first day, through both real windows on real
// stores: the catalogue filled through the windows' own import (real dBASE
// files, the file dialog answered by the scripted dialog service), emptied by
// the real delete-all, pop-ups dismissed, menus opened while typing with the
// notes store held by another program, and other programs changing the
// stores between two actions.

#include "catalogue/blank_details.h"
#include "catalogue/catalogue_menus.h"
#include "maintenance/dbf_writer.h"
#include "picture/picture_area.h"
#include "store/catalogue_schema.h"
#include "support/catalogue_fixture.h"
#include "support/controls.h"
#include "support/dark_desktop.h"
#include "support/list_rows.h"
#include "support/scripted_dialogs.h"
#include "support/store_lock.h"
#include "text/win1252.h"
#include "windows/keyblank_window.h"
#include "windows/vehicle_window.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quintar::test {
namespace {

namespace fs = std::filesystem;
using Cells = std::vector<std::pair<std::string, std::string>>;

std::string First(const QListView* list)
{
    // The text of the list's first row, or "(empty)" when the list has no rows. Tests compare
    // against "(empty)" to mean that the table behind the list was emptied.
    return ListTexts(list).size() > 0 ? FromQString(ListTexts(list)[0]) : std::string("(empty)");
}

// Another program: runs `program` with `arguments` to its end; its exit code.
int RunProgram(const char* program, const QStringList& arguments)
{
    QProcess process;
    process.start(QString::fromUtf8(program), arguments);
    // A program that runs for more than 30 seconds yields -1, and every caller's ASSERT_EQ(..., 0)
    // treats that as a failure. A nonzero exit code also records a failure that carries the
    // program's standard error.
    if (!process.waitForFinished(30000))
        return -1;
    if (process.exitCode() != 0)
        ADD_FAILURE() << program << ": " << process.readAllStandardError().toStdString();
    return process.exitCode();
}

// A right-click on a list row as the user makes it: the press opens the
// pop-up, which then receives the release; Esc dismisses it.
void RightClickAndDismiss(QListView* list, int row)
{
    // The row's centre is in viewport coordinates. The release is mapped through global
    // coordinates because it may go to the pop-up, whose own coordinates differ from the list's.
    const QPoint at = RowRect(list, row).center();
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, at);
    // The short wait lets the press open the pop-up before the release is sent.
    QTest::qWait(20);
    // The pop-up holds the mouse from the moment it opens.
    QWidget* popup = QApplication::activePopupWidget();
    QWidget* releasedOn = popup ? popup : list->viewport();
    QTest::mouseRelease(releasedOn, Qt::RightButton, {}, releasedOn->mapFromGlobal(list->viewport()->mapToGlobal(at)));
    // Esc is sent only if a pop-up is still active after the release, so a list that showed no
    // pop-up gets no stray key.
    if ((popup = QApplication::activePopupWidget()))
        QTest::keyClick(popup, Qt::Key_Escape);
    QTest::qWait(20);
}

// Each test starts from a fresh CatalogueFixture with master Errebi and target supplier 9. Each
// window is owned by a unique_ptr and is hidden before it is destroyed.
class CataloguePathsTest : public ::testing::Test {
public:
    CataloguePathsTest() { fresh(); }
    ~CataloguePathsTest() override { closeWindows(); }

    void closeWindows()
    {
        // Null pointers are skipped, so calling this with no window open does nothing. Hiding
        // comes before reset, so a window is never destroyed while it is shown.
        for (QDialog* w : { static_cast<QDialog*>(keyBlanks.get()), static_cast<QDialog*>(vehicles.get()) })
            if (w)
                w->hide();
        keyBlanks.reset();
        vehicles.reset();
    }

    // A new, empty catalogue: master Errebi, target Silca.
    void fresh()
    {
        // The windows were built on the old catalogue's state, so they are closed before that
        // catalogue is reset and replaced.
        closeWindows();
        catalogue.reset();
        catalogue = std::make_unique<CatalogueFixture>();
        dialogs.clear();
        state().Settings.SetMasterSupplier(ErrebiSupplier);
        // Index 9 is the "mm_silca" item in the supplier menu order, which is why the vehicle
        // window's target label reads "Silca".
        state().Settings.SetTargetSupplier(9);
    }
    AppState& state() { return catalogue->state(); }

    void openKeyBlanks()
    {
        // Load fills the window from the stores before it is shown. Activation is awaited so that
        // later key clicks reach this window. An ASSERT failing here returns only from this
        // helper, not from the test.
        keyBlanks = std::make_unique<KeyBlankWindow>(state());
        keyBlanks->Load();
        keyBlanks->show();
        keyBlanks->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(keyBlanks.get()));
    }
    // Clicks into the window's note box and types at the end of its text.
    QPlainTextEdit* typeAtTheNoteEnd(QDialog& w, const char* box, const char* text)
    {
        // The click gives the box the focus, as a user's click would. Moving to End makes the
        // typed text follow any stored note, so "old" followed by " typed" reads "old typed".
        auto* note = in<QPlainTextEdit>(&w, box);
        QTest::mouseClick(note->viewport(), Qt::LeftButton);
        note->moveCursor(QTextCursor::End);
        QTest::keyClicks(note, text);
        return note;
    }

    void openVehicles()
    {
        vehicles = std::make_unique<VehicleWindow>(state());
        vehicles->Load();
        vehicles->show();
        vehicles->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(vehicles.get()));
    }

    template <typename T = QWidget> static T* in(QWidget* window, const char* name)
    {
        // A child that is not found is reported with its name as a non-fatal failure, and the test
        // goes on.
        auto* found = window->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static QListView* list(QWidget* window, const char* name) { return in<QListView>(window, name); }
    static std::string label(QWidget* window, const char* name)
    {
        return FromQString(in<QLabel>(window, name)->text());
    }
    static void click(QWidget* window, const char* button)
    {
        QTest::mouseClick(in<QPushButton>(window, button), Qt::LeftButton);
    }
    static QAction* supplierItem(QWidget* window, int supplier)
    {
        // Finds the action by the object name that SupplierMenuItems gives for that supplier
        // index. For example, index 2 finds "mm_cea".
        return window->findChild<QAction*>(
            ToQString(SupplierMenuItems()[static_cast<std::size_t>(supplier)].objectName));
    }

    // Price list rows through "Daten Import": the file dialog and the question answered.
    void importKeyBlanks(const std::vector<Cells>& rows)
    {
        // Each import writes a new numbered file (PREISE1.DBF, PREISE2.DBF, ...), so two imports
        // in one test never share a path. The chosen file and a Yes are queued before the trigger,
        // because the import uses them while the trigger runs.
        const std::string path = files.file("PREISE" + std::to_string(++fileCount) + ".DBF");
        WriteDbf(path, KeyBlankDbf(rows));
        dialogs.chooseFile(path);
        dialogs.answerNext(MessageAnswer::Yes);
        in<QAction>(keyBlanks.get(), "mm_datei_import")->trigger();
    }
    // Vehicles (make, type, ignition blank) through "&Import".
    void importVehicles(const std::vector<std::array<const char*, 3>>& rows)
    {
        DbfTable file;
        // Ten columns with fixed widths. Only make, type and ignition vary. The years are always
        // 1990 to 1999, the four other blank columns are null, and the vehicle type is always
        // "AUTO".
        file.columns = { "MARKE", "BJ_VON", "BJ_BIS", "TYP", "ZUENDUNG", "TUER_LENK", "KOFFER_SIT", "TANK", "HAND_HELM",
            "FZ_TYP" };
        file.widths = { 30, 4, 4, 30, 20, 20, 20, 20, 20, 10 };
        for (const auto& [make, type, ignition] : rows)
            file.rows.push_back({ std::string(make), std::string("1990"), std::string("1999"), std::string(type),
                std::string(ignition), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::string("AUTO") });
        const std::string path = files.file("AUTOS" + std::to_string(++fileCount) + ".DBF");
        WriteDbf(path, file);
        dialogs.chooseFile(path);
        dialogs.answerNext(MessageAnswer::Yes);
        in<QAction>(vehicles.get(), "mm_datei_import")->trigger();
    }
    void deleteAll(QWidget* window)
    {
        // The queued Yes answers the delete-all's confirmation question.
        dialogs.answerNext(MessageAnswer::Yes);
        window->findChild<QAction*>(QString::fromUtf8("mm_datei_löschen"))->trigger();
    }
    void searchKeyBlanks(const char* text)
    {
        // The first click puts the search box in use (test (f) sees it take the focus). The text
        // is set, and the second click runs the search with it.
        click(keyBlanks.get(), "Command1");
        in<QLineEdit>(keyBlanks.get(), "Text1")->setText(QString::fromUtf8(text));
        click(keyBlanks.get(), "Command1");
    }
    void searchVehicles(const char* make, const char* type)
    {
        click(vehicles.get(), "Command1");
        Find<QLineEdit>(*vehicles, "Text1")->setText(QString::fromUtf8(make));
        Find<QLineEdit>(*vehicles, "Text2")->setText(QString::fromUtf8(type));
        click(vehicles.get(), "Command1");
    }

    // Twenty blanks E01 ... E20 with Silca numbers, after two without an
    // Errebi number, which stay off the page.
    static std::vector<Cells> PriceList()
    {
        // The two Silca-only rows have no Errebi number, so they stay off the master's page. The
        // loop appends E20 down to E01, so a page that starts at E01 shows the store's sorting
        // rather than the order of insertion. For example, i = 7 gives "E07" with Silca "S07",
        // because number + 1 skips the leading 'E'.
        std::vector<Cells> rows = { { { "SIL", "X1" } }, { { "SIL", "X2" } } };
        for (int i = 20; i >= 1; --i) {
            char number[8];
            std::snprintf(number, sizeof number, "E%02d", i);
            rows.push_back({ { "ERR", number }, { "SIL", std::string("S") + (number + 1) } });
        }
        return rows;
    }
    static std::vector<std::string> Numbers(int first, int last)
    {
        std::vector<std::string> numbers;
        for (int i = first; i <= last; ++i) {
            char number[8];
            // For example, Numbers(1, 3) gives E01, E02, E03. The %02d padding keeps E09 before
            // E10 in text order.
            std::snprintf(number, sizeof number, "E%02d", i);
            numbers.emplace_back(number);
        }
        return numbers;
    }
    static std::vector<std::array<const char*, 3>> Cars()
    {
        // Ignition blanks: E07 and E09 exist in test (a) with Silca and Cea numbers. E08 exists
        // only once test (c)'s price list is imported. E99 is never added, so Beta's
        // cross-reference cell always stays empty.
        return { { "Zeta", "Z1", "E07" }, { "Alpha", "A1", "E08" }, { "Beta", "B1", "E99" }, { "Zeta", "Z2", "E09" } };
    }

    // Members are destroyed in reverse order, so the scripted dialogs and the temporary folder
    // outlive the catalogue and both windows.
    ScriptedDialogs dialogs;
    TempDir files;
    // Makes each import file name in one test unique.
    int fileCount = 0;
    std::unique_ptr<CatalogueFixture> catalogue;
    std::unique_ptr<KeyBlankWindow> keyBlanks;
    std::unique_ptr<VehicleWindow> vehicles;
};

// (a) The vehicle table is empty at load; vehicles are imported; then a
// search, ">" or a supplier from the menu.
TEST_F(CataloguePathsTest, VehiclesImportedIntoAnEmptyTableCanBeSearchedPagedAndCrossReferenced)
{
    // Each step runs after its own fresh() and import, so no step sees what an earlier step did.
    const std::vector<std::pair<const char*, std::function<void(CataloguePathsTest&)>>> nextSteps = {
        { "search", [](CataloguePathsTest& t) { t.searchVehicles("zeta", "z2"); } },
        { ">", [](CataloguePathsTest& t) { click(t.vehicles.get(), "Command11"); } },
        { "supplier menu", [](CataloguePathsTest& t) { supplierItem(t.vehicles.get(), 2)->trigger(); } },
    };
    for (const auto& [what, step] : nextSteps) {
        SCOPED_TRACE(what);
        fresh();
        // Only E07 and E09 exist as blanks, each with Silca and Cea numbers. List5 shows S07 and
        // S09 for the Silca target, or C07 and C09 once supplier 2 (Cea) is chosen.
        catalogue->addKeyBlanks({ { { "ERR", "E07" }, { "SIL", "S07" }, { "CEA", "C07" } },
            { { "ERR", "E09" }, { "SIL", "S09" }, { "CEA", "C09" } } });
        openVehicles();
        // The captions stand even on an empty table.
        EXPECT_EQ(FromQString(vehicles->windowTitle()), "Motolog");
        EXPECT_EQ(label(vehicles.get(), "Label5"), "Silca");
        EXPECT_EQ(label(vehicles.get(), "Label3"), "von :");

        importVehicles(Cars());
        // Cleared after the import, so the checks below see only the boxes and beeps that the step
        // itself raised.
        dialogs.clear();
        ASSERT_NO_THROW(step(*this));

        EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
        EXPECT_EQ(dialogs.beeps, 0);
        // The search for make "zeta" and type "z2" in lowercase must find the uppercase data and
        // leave the single type "Z2" in List2.
        if (std::string(what) == "search") {
            EXPECT_EQ(ListRows(Find<QListView>(*vehicles, "List2")), (std::vector<std::string> { "Z2" }));
        } else {
            // Paging and the supplier menu both leave the page in make order ALPHA, BETA, ZETA,
            // ZETA.
            EXPECT_EQ(ListRows(Find<QListView>(*vehicles, "List1")),
                (std::vector<std::string> { "ALPHA", "BETA", "ZETA", "ZETA" }));
            const bool cea = std::string(what) == "supplier menu";
            // Alpha's E08 and Beta's E99 are not in this catalogue, so their cells are empty. Only
            // the two Zeta rows get a number in the current target's column.
            EXPECT_EQ(ListRows(Find<QListView>(*vehicles, "List5")),
                (std::vector<std::string> { "", "", cea ? "C07" : "S07", cea ? "C09" : "S09" }));
            EXPECT_EQ(label(vehicles.get(), "Label5"), cea ? "Cea" : "Silca");
        }
        EXPECT_EQ(FromQString(vehicles->windowTitle()), "Motolog");
    }
}

// (b) The key-blank table is empty at load; a price list is imported.
TEST_F(CataloguePathsTest, KeyBlanksImportedIntoAnEmptyTablePageFromTheFirstNumberedBlank)
{
    // Page size is 17 rows. After the 20-blank import, ">", ">>" and Page Down must each show E01
    // to E17 with the top row current. End must show a page holding only E20.
    const struct {
        const char* what;
        std::function<void(CataloguePathsTest&)> move;
        std::vector<std::string> page;
    } cases[] = {
        { ">", [](CataloguePathsTest& t) { click(t.keyBlanks.get(), "Command11"); }, Numbers(1, 17) },
        { ">>", [](CataloguePathsTest& t) { click(t.keyBlanks.get(), "Command12"); }, Numbers(1, 17) },
        { "Page Down", [](CataloguePathsTest& t) { QTest::keyClick(t.keyBlanks->focusWidget(), Qt::Key_PageDown); },
            Numbers(1, 17) },
        { "End", [](CataloguePathsTest& t) { QTest::keyClick(t.keyBlanks->focusWidget(), Qt::Key_End); },
            Numbers(20, 20) },
    };
    // Every case starts over with fresh(), so each move is made on a page that has just been
    // imported.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        openKeyBlanks();
        importKeyBlanks(PriceList());
        ASSERT_NO_THROW(c.move(*this));
        EXPECT_EQ(ListRows(list(keyBlanks.get(), "List1")), c.page);
        EXPECT_EQ(CurrentRow(list(keyBlanks.get(), "List1")), 0);
        // The import's own Yes question is the only box expected; any other box fails the case.
        EXPECT_TRUE(dialogs.boxes.size() == 1) << "only the import's question";
    }
}

// (c) Delete-all, then an import, then browsing and searching.
TEST_F(CataloguePathsTest, AfterDeleteAllAndImportBothWindowsBrowseAndSearch)
{
    // The old rows OLD1 and OLD2, and the vehicle pointing at OLD1, would appear on the pages
    // checked below if delete-all left them behind.
    catalogue->addKeyBlanks({ { { "ERR", "OLD1" }, { "SIL", "Q1" } }, { { "ERR", "OLD2" }, { "SIL", "Q2" } } });
    catalogue->addVehicle({ "OLDMAKE", "90", "99", "OLDTYPE", { "OLD1", "", "", "", "" }, "AUTO" });

    openKeyBlanks();
    deleteAll(keyBlanks.get());
    importKeyBlanks(PriceList());
    ASSERT_NO_THROW(click(keyBlanks.get(), "Command12"));
    EXPECT_EQ(ListRows(list(keyBlanks.get(), "List1")), Numbers(1, 17));
    // A lowercase "e05" must still put E05 at the top of the page.
    ASSERT_NO_THROW(searchKeyBlanks("e05"));
    EXPECT_EQ(First(list(keyBlanks.get(), "List1")), "E05");
    closeWindows();

    openVehicles();
    deleteAll(vehicles.get());
    importVehicles(Cars());
    ASSERT_NO_THROW(click(vehicles.get(), "Command12"));
    EXPECT_EQ(
        ListRows(Find<QListView>(*vehicles, "List1")), (std::vector<std::string> { "ALPHA", "BETA", "ZETA", "ZETA" }));
    // Alpha's E08 now comes from the price list and gives S08. Beta's E99 still has no blank, so
    // its cell is empty.
    EXPECT_EQ(ListRows(Find<QListView>(*vehicles, "List5")), (std::vector<std::string> { "S08", "", "S07", "S09" }));
    // The make prefix "BE" with an empty type must bring Beta to the top.
    ASSERT_NO_THROW(searchVehicles("BE", ""));
    EXPECT_EQ(First(Find<QListView>(*vehicles, "List1")), "BETA");
    EXPECT_EQ(dialogs.beeps, 2) << "the two delete-all questions only";
}

// (d) A delete-all whose rebuild fails after the store was closed: the data
// folder lets everyone add files but only the owner replace them (the sticky
// bit), and QUINTAR.MDB is root's, so replacing it fails for a user who is
// not root. Runs in a child process that has given up root.
constexpr uid_t Nobody = 65534;

// Runs `work` in a child without root's rights; what it reports comes back.
// The child may ask the parent, once, to act for it as root (`asRoot`) and
// goes on when that is done.
std::string RunWithoutRoot(const std::function<std::string(const std::function<void()>& askRoot)>& work,
    const std::function<void()>& asRoot = {})
{
    // report carries the child's text to the parent. ask carries the child's single request byte.
    // done carries the parent's reply once the root action has run.
    int report[2], ask[2], done[2];
    if (::pipe(report) != 0 || ::pipe(ask) != 0 || ::pipe(done) != 0)
        return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        ::close(ask[0]);
        ::close(done[1]);
        std::string text;
        // The group is dropped before the user, because once setuid has left root the process can
        // no longer change its group. A 60-second alarm ends a child that hangs, which the parent
        // then reports as ended by a signal.
        if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) {
            text = "cannot give up root";
        } else {
            ::alarm(60);
            // Blocks the child: it writes one byte on ask, then waits until the parent writes back
            // on done.
            const auto askRoot = [&] {
                char c = 'a';
                (void)!::write(ask[1], &c, 1);
                (void)!::read(done[0], &c, 1);
            };
            // An exception from the work becomes part of the report instead of escaping the forked
            // child.
            try {
                text = work(askRoot);
            } catch (const std::exception& error) {
                text = std::string("unexpected exception: ") + error.what();
            }
        }
        (void)!::write(report[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(report[1]);
    ::close(ask[1]);
    ::close(done[0]);
    char c;
    // The parent blocks on ask before it reads the report. End of file arrives here because the
    // parent closed its own write end of ask above, so a child that exits without asking does not
    // leave it waiting.
    if (::read(ask[0], &c, 1) == 1) { // asked, or 0 when the child ended without asking
        if (asRoot)
            asRoot();
        (void)!::write(done[1], &c, 1);
    }
    std::string text;
    char buffer[4096];
    // Reads until end of file, which comes once the child exits and its write end of report
    // closes.
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    for (int fd : { report[0], ask[0], done[1] })
        ::close(fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal, such as the alarm, adds the signal number to the text, so the
    // caller's check for an empty report fails.
    if (WIFSIGNALED(status))
        text += "child ended by signal " + std::to_string(WTERMSIG(status));
    return text;
}

// The scripted dialogs, and a hook run when the hourglass first shows.
class HookedDialogs final : public DialogService {
public:
    // Installs itself as the dialog service on construction and puts the previous service back on
    // destruction, so its lifetime bounds the override.
    HookedDialogs(ScriptedDialogs& script, std::function<void()> onHourglass)
        : script_(script)
        , onHourglass_(std::move(onHourglass))
        , previous_(SetDialogs(this))
    {
    }
    ~HookedDialogs() override { SetDialogs(previous_); }
    MessageAnswer messageBox(const MessageBoxRequest& request) override { return script_.messageBox(request); }
    std::optional<std::string> openFile(const OpenFileRequest& request) override { return script_.openFile(request); }
    void beep() override { script_.beep(); }
    void setMousePointer(MousePointer pointer) override
    {
        // The hook runs at the first hourglass only. std::exchange empties onHourglass_ before the
        // call, so later hourglasses, including any raised while the hook runs, only reach the
        // script.
        if (pointer == MousePointer::Hourglass && onHourglass_)
            std::exchange(onHourglass_, {})();
        script_.setMousePointer(pointer);
    }

private:
    ScriptedDialogs& script_;
    std::function<void()> onHourglass_;
    DialogService* previous_;
};

// The four stores of `folder` opened into `state`.
void OpenStores(AppState& state, const std::string& folder)
{
    auto open = [&](OpenStore& store, const char* file, const char* table) {
        // Each store gets its database file, its table and a copy of the table's definition.
        // FindTableDef's result is dereferenced, so the table named by the schema is expected in
        // every file.
        store.database = store::Database::OpenDatabase(folder + file);
        store.table = store.database->OpenTable(table);
        store.definition = *store.database->FindTableDef(table);
    };
    open(state.KeyBlanks, schema::KeyBlankStore, schema::KeyBlankTableName);
    open(state.Vehicles, schema::VehicleStore, schema::VehicleTableName);
    open(state.Pictures, schema::PictureStore, schema::PictureTableName);
    open(state.Notes, schema::NotesStore, schema::NotesTableName);
}

TEST_F(CataloguePathsTest, ADeleteAllWhoseRebuildFailsLeavesAWorkingWindow)
{
    // Only root can switch the child to Nobody, and only then is the child refused the replacement
    // of root's store file.
    ASSERT_EQ(::geteuid(), 0u) << "this test gives up root in a child process";
    // Three rows, one of them without an Errebi number. Only E01 and E02 are on the master's page.
    catalogue->addKeyBlanks(
        { { { "SIL", "X1" } }, { { "ERR", "E01" }, { "SIL", "S01" } }, { { "ERR", "E02" }, { "SIL", "S02" } } });
    const std::string folder = catalogue->dir().dir();
    const auto supplierNames = state().SupplierNames;
    // The parent closes all four stores, so the child opens the files as a separate program.
    for (OpenStore* s : { &state().KeyBlanks, &state().Vehicles, &state().Pictures, &state().Notes }) {
        s->table->Close();
        s->database->Close(); // the child opens the files as its own program
    }
    ::chmod(folder.c_str(), 01777);
    // The folder mode 01777 lets everyone create files, but the sticky bit stops non-owners from
    // replacing or removing root's files, so the rebuild that swaps in a new store fails for
    // Nobody. The files themselves become readable and writable by all, so the child can still
    // open and change them in place.
    for (const auto& entry : fs::directory_iterator(folder))
        ::chmod(entry.path().c_str(), 0666);

    // This work never asks the parent for anything. The child builds its own AppState from the
    // copied supplier names and the same settings, and records each mismatch as one line of text.
    const std::string report = RunWithoutRoot([&](const std::function<void()>&) {
        std::string found;
        AppState child;
        child.DataDirectory = folder;
        child.SupplierNames = supplierNames;
        child.Settings.SetMasterSupplier(ErrebiSupplier);
        child.Settings.SetTargetSupplier(9);
        OpenStores(child, folder);
        // Cleared again before the child's AppState goes out of scope.
        SetState(&child);
        {
            ScriptedDialogs childDialogs;
            KeyBlankWindow window(child);
            window.Load();
            window.show();
            // The Yes answers the delete-all confirmation.
            childDialogs.answerNext(MessageAnswer::Yes);
            window.findChild<QAction*>(QString::fromUtf8("mm_datei_löschen"))->trigger();
            const auto texts = childDialogs.boxTexts();
            // Exactly two boxes are expected: the confirmation and one message about the failed
            // rebuild.
            if (texts.size() != 2)
                found += "boxes: " + std::to_string(texts.size()) + "\n";
            // After the failure, the table still uses the master's "ERR" index and still holds all
            // three rows.
            if (child.KeyBlankTable().Index() != "ERR")
                found += "index after the failed rebuild: \"" + child.KeyBlankTable().Index() + "\"\n";
            if (child.KeyBlankTable().RecordCount() != 3)
                found += "rows: " + std::to_string(child.KeyBlankTable().RecordCount()) + "\n";
            try {
                // With only E01 and E02 numbered, "|<<" followed by ">" must leave a page holding
                // just E02, and must raise no further box.
                QTest::mouseClick(window.findChild<QPushButton*>("Command8"), Qt::LeftButton);
                QTest::mouseClick(window.findChild<QPushButton*>("Command11"), Qt::LeftButton);
            } catch (const std::exception& e) {
                found += std::string("paging failed: ") + e.what() + "\n";
            }
            const auto page = ListRows(window.findChild<QListView*>("List1"));
            if (page != std::vector<std::string> { "E02" })
                found += "page after |<< and >: " + std::to_string(page.size()) + " rows, first "
                    + (page.empty() ? "-" : page[0]) + "\n";
            if (childDialogs.boxTexts().size() != 2)
                found += "further boxes while paging\n";
            // Hidden before it is destroyed at the end of the scope.
            window.hide();
        }
        SetState(nullptr);
        // Each table is released before its database is closed.
        for (OpenStore* s : { &child.KeyBlanks, &child.Vehicles, &child.Pictures, &child.Notes }) {
            s->table.reset();
            s->database->Close();
        }
        return found;
    });
    ::chmod(folder.c_str(), 0700);
    // An empty report means that every check in the child passed.
    EXPECT_EQ(report, "");
}

// (d) ... and when even the old store cannot be opened again: the parent
// (root) takes it from the child while the rebuild runs. One message, then
// the window closes.
TEST_F(CataloguePathsTest, ADeleteAllThatCannotReopenTheStoreClosesTheWindowAfterOneMessage)
{
    ASSERT_EQ(::geteuid(), 0u) << "this test gives up root in a child process";
    catalogue->addKeyBlanks({ { { "ERR", "E01" }, { "SIL", "S01" } } });
    const std::string folder = catalogue->dir().dir();
    const auto supplierNames = state().SupplierNames;
    for (OpenStore* s : { &state().KeyBlanks, &state().Vehicles, &state().Pictures, &state().Notes }) {
        s->table->Close();
        s->database->Close();
    }
    ::chmod(folder.c_str(), 01777);
    for (const auto& entry : fs::directory_iterator(folder))
        ::chmod(entry.path().c_str(), 0666);
    // The key-blank store file, from which the parent takes every permission while the child's
    // rebuild runs.
    const std::string store = folder + schema::KeyBlankStore;

    const std::string report = RunWithoutRoot(
        [&](const std::function<void()>& askRoot) {
            std::string found;
            AppState child;
            child.DataDirectory = folder;
            child.SupplierNames = supplierNames;
            child.Settings.SetMasterSupplier(ErrebiSupplier);
            child.Settings.SetTargetSupplier(9);
            OpenStores(child, folder);
            SetState(&child);
            {
                ScriptedDialogs script;
                // Wraps the script so that the first hourglass calls askRoot. The parent then sets
                // the store file to mode 0, so the old store cannot be opened again.
                HookedDialogs childDialogs(script, askRoot);
                KeyBlankWindow window(child);
                window.Load();
                window.show();
                script.answerNext(MessageAnswer::Yes);
                try {
                    // A throw is recorded as a finding rather than crashing the child.
                    window.findChild<QAction*>(QString::fromUtf8("mm_datei_löschen"))->trigger();
                } catch (const std::exception& e) {
                    found += std::string("delete-all threw: ") + e.what() + "\n";
                }
                // Two boxes: the confirmation, then the single message before the window closes.
                if (script.boxTexts().size() != 2)
                    found += "boxes: " + std::to_string(script.boxTexts().size()) + "\n";
                if (window.isVisible())
                    found += "the window stayed open\n";
                // The window must have closed with the rejected result, not merely been hidden.
                if (window.result() != QDialog::Rejected)
                    found += "the window did not close\n";
            }
            SetState(nullptr);
            for (OpenStore* s : { &child.KeyBlanks, &child.Vehicles, &child.Pictures, &child.Notes }) {
                s->table.reset();
                // Unlike the previous test, each database is checked before it is closed, because
                // here a store may have been left without one.
                if (s->database)
                    s->database->Close();
            }
            return found;
        },
        [&] { ::chmod(store.c_str(), 0); });
    ::chmod(folder.c_str(), 0700);
    ::chmod(store.c_str(), 0600);
    // The store file gets mode 0600 back for root afterwards.
    EXPECT_EQ(report, "");
}

// (e) A right-click on a list with its pop-up dismissed: the details follow
// the row the click selected, and a note is saved only under the blank
// whose details are shown.
TEST_F(CataloguePathsTest, APopupDismissedLeavesTheDetailsWithTheSelectedRow)
{
    // Notes are keyed by the BOE number, so note "A" belongs with blank E01 and note "B" with E02.
    catalogue->addKeyBlanks({ { { "ERR", "E01" }, { "BOE", "B1" }, { "SIL", "S01" } },
        { { "ERR", "E02" }, { "BOE", "B2" }, { "SIL", "S02" } } });
    catalogue->addNote(NoteKey("BOE", "B1"), "A");
    catalogue->addNote(NoteKey("BOE", "B2"), "B");
    catalogue->addVehicle({ "ONE", "90", "99", "T1", { "E01", "", "", "", "" }, "AUTO" });
    catalogue->addVehicle({ "TWO", "90", "99", "T2", { "E02", "", "", "", "" }, "AUTO" });

    openVehicles();
    // The vehicle window opens on ONE, whose ignition blank E01 shows note "A".
    ASSERT_EQ(Find<QPlainTextEdit>(*vehicles, "Text3")->toPlainText(), "A");
    // Right-clicking row 1 of the cross-reference list must also move List1 to row 1 and show note
    // "B".
    RightClickAndDismiss(Find<QListView>(*vehicles, "List5"), 1);
    EXPECT_EQ(CurrentRow(Find<QListView>(*vehicles, "List1")), 1);
    EXPECT_EQ(Find<QPlainTextEdit>(*vehicles, "Text3")->toPlainText(), "B");
    // Clicking into the note and then moving the focus away is a leave with unchanged text.
    // Neither note may be stored under the other blank.
    QTest::mouseClick(Find<QPlainTextEdit>(*vehicles, "Text3")->viewport(), Qt::LeftButton);
    Find<QListView>(*vehicles, "List1")->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(catalogue->note(NoteKey("BOE", "B2")), "B");
    EXPECT_EQ(catalogue->note(NoteKey("BOE", "B1")), "A");
    closeWindows();

    openKeyBlanks();
    // Each of the three lists is right-clicked in turn, always on the row that is not currently
    // shown.
    for (const char* name : { "List1", "List5", "List6" }) {
        SCOPED_TRACE(name);
        QListView* l = list(keyBlanks.get(), name);
        const int shown = CurrentRow(list(keyBlanks.get(), "List1"));
        // 1 - shown turns 0 into 1 and 1 into 0, so every right-click changes the selection.
        const int other = 1 - shown;
        RightClickAndDismiss(l, other);
        const int row = CurrentRow(list(keyBlanks.get(), "List1"));
        EXPECT_EQ(CurrentRow(list(keyBlanks.get(), "List5")), row);
        const char* note = row == 0 ? "A" : "B";
        EXPECT_EQ(in<QPlainTextEdit>(keyBlanks.get(), "Text2")->toPlainText(), note);
        QTest::mouseClick(in<QPlainTextEdit>(keyBlanks.get(), "Text2")->viewport(), Qt::LeftButton);
        list(keyBlanks.get(), "List1")->setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(catalogue->note(NoteKey("BOE", "B1")), "A");
        EXPECT_EQ(catalogue->note(NoteKey("BOE", "B2")), "B");
    }
}

// (f) A menu or another program taking the focus while the user types is no
// leave: nothing is saved, re-selected or normalised; the next real leave
// saves once.
TEST_F(CataloguePathsTest, AMenuOrAnotherWindowWhileTypingIsNoLeave)
{
    catalogue->addKeyBlanks({ { { "ERR", "E01" }, { "BOE", "B1" }, { "SIL", "S01" } } });
    catalogue->addVehicle({ "ONE", "90", "99", "T1", { "E01", "", "", "", "" }, "AUTO" });
    // A plain top-level widget that takes the activation, standing in for another program's
    // window.
    QWidget otherProgram;
    otherProgram.resize(100, 100);

    const auto interruptions = std::vector<std::pair<const char*, std::function<void(QDialog&)>>> {
        { "menu",
            [](QDialog& w) {
                // The menu is opened and closed without a choice. The 20 ms waits let the pop-up
                // appear and go.
                QMenu* menu = w.findChild<QMenu*>("mm_datei");
                menu->popup(w.mapToGlobal(QPoint(10, 10)));
                QTest::qWait(20);
                menu->close();
                QTest::qWait(20);
            } },
        { "another program",
            [&otherProgram](QDialog& w) {
                otherProgram.show();
                otherProgram.activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(&otherProgram));
                otherProgram.hide();
                // The window is activated again, as when the user returns to it.
                w.activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
            } },
    };
    for (const auto& [what, interrupt] : interruptions) {
        SCOPED_TRACE(what);
        // Each interruption is tried on both windows, four runs in all.
        for (bool vehicleWindow : { false, true }) {
            SCOPED_TRACE(vehicleWindow ? "vehicle window" : "key-blank window");
            closeWindows();
            vehicleWindow ? openVehicles() : openKeyBlanks();
            QDialog& w = vehicleWindow ? static_cast<QDialog&>(*vehicles) : static_cast<QDialog&>(*keyBlanks);
            auto* note = in<QPlainTextEdit>(&w, vehicleWindow ? "Text3" : "Text2");

            // The note box, with the notes store held by another program.
            {
                // While this holder is in scope, the notes store is locked, so any save attempted
                // during the interruption would have to raise a box. The empty box list shows that
                // no save was attempted.
                StoreLockHolder other(state().Notes.database->Path());
                ASSERT_TRUE(other.locked());
                dialogs.clear();
                QTest::mouseClick(note->viewport(), Qt::LeftButton);
                ASSERT_TRUE(note->hasFocus());
                QTest::keyClicks(note, "typed");
                interrupt(w);
                EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.size() << " boxes";
                EXPECT_TRUE(note->hasFocus());
                EXPECT_EQ(note->toPlainText(), "typed");
            }
            // The other program has let go: Tab is a leave, and saves once.
            QTest::keyClick(note, Qt::Key_Tab);
            // With the lock released, the Tab leave stores the note with no box.
            EXPECT_TRUE(dialogs.boxes.empty());
            EXPECT_EQ(catalogue->note(NoteKey("BOE", "B1")), "typed");
            store::Table& notes = state().NotesTable();
            // Every stored note is deleted, so the next run starts with no note for B1.
            for (notes.MoveFirst(); !notes.EOF(); notes.MoveNext())
                notes.Delete();

            // The search box: neither normalised nor selected again.
            click(&w, "Command1");
            auto* search = in<QLineEdit>(&w, "Text1");
            ASSERT_TRUE(search->hasFocus());
            // The leading space and lowercase are what a real leave would change. " e0" kept as
            // typed, with nothing selected, shows the interruption was no leave. After "1" and
            // Tab, " e01" becomes "E01".
            QTest::keyClicks(search, " e0");
            interrupt(w);
            EXPECT_EQ(search->text(), " e0");
            EXPECT_FALSE(search->hasSelectedText());
            QTest::keyClicks(search, "1");
            QTest::keyClick(search, Qt::Key_Tab);
            EXPECT_EQ(search->text(), "E01");
        }
    }
}

// (f2) A menu item that shows the page again while a note is being typed
// (the vehicle window's target, the key-blank window's language): the menu
// is no leave, the focus and the caret stay in the box, and the text typed
// before and after stays with its blank.
TEST_F(CataloguePathsTest, AMenuItemChosenWhileANoteIsTypedKeepsTheNoteAndTheCaret)
{
    for (bool vehicleWindow : { true, false }) {
        SCOPED_TRACE(vehicleWindow ? "vehicle window, Börkey" : "key-blank window, English");
        fresh();
        catalogue->addKeyBlanks({ { { "ERR", "E01" }, { "BOE", "B1" }, { "SIL", "S01" } } });
        catalogue->addNote(NoteKey("BOE", "B1"), "old");
        catalogue->addVehicle({ "ONE", "90", "99", "T1", { "E01", "", "", "", "" }, "AUTO" });
        // Each run uses a fresh catalogue holding the note "old" for B1.
        vehicleWindow ? openVehicles() : openKeyBlanks();
        QDialog& w = vehicleWindow ? static_cast<QDialog&>(*vehicles) : static_cast<QDialog&>(*keyBlanks);
        QPlainTextEdit* note = typeAtTheNoteEnd(w, vehicleWindow ? "Text3" : "Text2", " typed");

        // In the vehicle window the supplier menu changes the target. In the key-blank window the
        // language menu changes the captions.
        QMenu* menu = in<QMenu>(&w, vehicleWindow ? "mm_anbieter" : "mm_opt_sprache");
        menu->popup(w.mapToGlobal(QPoint(10, 10)));
        QTest::qWait(20);
        // In the vehicle window, supplier index 1 is chosen; in the key-blank window, the English
        // item is chosen. The item is chosen with Return, as the user would.
        menu->setActiveAction(vehicleWindow ? supplierItem(&w, 1) : in<QAction>(&w, "mm_opt_sprache_englisch"));
        QTest::keyClick(menu, Qt::Key_Return);
        QTest::qWait(20);
        // The label shows that the chosen item took effect before the focus and the text are
        // checked.
        ASSERT_EQ(vehicleWindow ? label(&w, "Label5") : label(&w, "Label6"), vehicleWindow ? "B\xF6rkey" : "Keyhole :");
        ASSERT_TRUE(note->hasFocus());
        EXPECT_EQ(note->toPlainText(), "old typed");

        QTest::keyClicks(note, " more");
        // Moving the focus to List1 is the leave, and it stores the text typed before and after
        // the menu as one note.
        in(&w, "List1")->setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(catalogue->note(NoteKey("BOE", "B1")), "old typed more");
        EXPECT_TRUE(dialogs.boxes.empty());
    }
}

// (f3) The same with the notes store held by another program: the note
// cannot be stored, so moving away asks once (Retry, Discard, Stay); staying,
// the text stays in the box with its blank until a leave can store it.
TEST_F(CataloguePathsTest, ANoteThatCannotBeStoredWhenTheMenuShowsThePageStaysInTheBox)
{
    for (bool vehicleWindow : { true, false }) {
        SCOPED_TRACE(vehicleWindow ? "vehicle window, Börkey" : "key-blank window, Silca");
        fresh();
        // On the Silca page, S01 belongs to E02 (B2) and S02 to E01 (B1). Switching the key-blank
        // window to supplier 9 therefore puts E02 first, and the unsaved note for B1 must not move
        // to it.
        catalogue->addKeyBlanks({ { { "ERR", "E01" }, { "BOE", "B1" }, { "SIL", "S02" } },
            { { "ERR", "E02" }, { "BOE", "B2" }, { "SIL", "S01" } } });
        catalogue->addNote(NoteKey("BOE", "B1"), "old");
        catalogue->addNote(NoteKey("BOE", "B2"), "other");
        catalogue->addVehicle({ "ONE", "90", "99", "T1", { "E01", "", "", "", "" }, "AUTO" });
        vehicleWindow ? openVehicles() : openKeyBlanks();
        QDialog& w = vehicleWindow ? static_cast<QDialog&>(*vehicles) : static_cast<QDialog&>(*keyBlanks);
        QPlainTextEdit* note = typeAtTheNoteEnd(w, vehicleWindow ? "Text3" : "Text2", " typed");
        {
            StoreLockHolder other(state().Notes.database->Path());
            ASSERT_TRUE(other.locked());
            // The key-blank window's page then starts at the other blank.
            QMenu* menu = in<QMenu>(&w, "mm_anbieter");
            menu->popup(w.mapToGlobal(QPoint(10, 10)));
            QTest::qWait(20);
            // The vehicle window gets supplier 1; the key-blank window gets supplier 9, which is
            // Silca.
            menu->setActiveAction(supplierItem(&w, vehicleWindow ? 1 : 9));
            QTest::keyClick(menu, Qt::Key_Return);
            QTest::qWait(20);
            // One box, with the lock message and three buttons, and the script's default answer is
            // taken.
            ASSERT_EQ(dialogs.boxes.size(), 1u);
            EXPECT_NE(dialogs.boxes[0].text.find("Datenbank gesperrt !"), std::string::npos);
            EXPECT_EQ(dialogs.boxes[0].buttonTexts.size(), 3u); // Stay, its default, is taken
            EXPECT_TRUE(note->hasFocus());
            EXPECT_EQ(note->toPlainText(), "old typed");
        }
        // With the lock released, Tab stores the text under B1. B2 keeps "other", and no second
        // box appears.
        QTest::keyClick(note, Qt::Key_Tab);
        EXPECT_EQ(catalogue->note(NoteKey("BOE", "B1")), "old typed");
        EXPECT_EQ(catalogue->note(NoteKey("BOE", "B2")), "other");
        EXPECT_EQ(dialogs.boxes.size(), 1u);
    }
}

// (f4) F2 while a note is typed, the notes store held by another program:
// the search box takes the focus, so the note is left once, the person is
// asked once and discards it, and it is never stored under a blank of
// Original's page.
TEST_F(CataloguePathsTest, GeneralSearchWhileANoteIsTypedLeavesTheBoxOnce)
{
    // E01 has an Errebi number. O1 has only an Original (ORG) number and carries B2, so B2's blank
    // is on the general search's page.
    catalogue->addKeyBlanks({ { { "ERR", "E01" }, { "BOE", "B1" } }, { { "ORG", "O1" }, { "BOE", "B2" } } });
    openKeyBlanks();
    auto* note = in<QPlainTextEdit>(keyBlanks.get(), "Text2");
    QTest::mouseClick(note->viewport(), Qt::LeftButton);
    QTest::keyClicks(note, "typed");
    {
        StoreLockHolder other(state().Notes.database->Path());
        ASSERT_TRUE(other.locked());
        // The queued No discards the note at the lock box that F2's leave raises.
        dialogs.answerNext(MessageAnswer::No); // Discard
        QTest::keyClick(note, Qt::Key_F2);
        ASSERT_TRUE(keyBlanks->GeneralSearchOn());
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_NE(dialogs.boxes[0].text.find("Datenbank gesperrt !"), std::string::npos);
    }
    EXPECT_TRUE(in<QLineEdit>(keyBlanks.get(), "Text1")->hasFocus());
    // Clicking back in and leaving again must neither store "typed" under B2 nor ask a second
    // time.
    QTest::mouseClick(note->viewport(), Qt::LeftButton);
    list(keyBlanks.get(), "List1")->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(catalogue->note(NoteKey("BOE", "B2")), std::nullopt);
    EXPECT_EQ(dialogs.boxes.size(), 1u);
}

// (g) The general search switched off when supplier 0 had no numbered blank.
TEST_F(CataloguePathsTest, GeneralSearchOffReturnsToTheMastersPageWhenOriginalHadNone)
{
    // Neither blank has an Original number, so switching the general search on shows an empty
    // page.
    catalogue->addKeyBlanks({ { { "ERR", "E01" }, { "SIL", "S01" } }, { { "ERR", "E02" }, { "SIL", "S02" } } });
    openKeyBlanks();
    QAction* generalSearch = in<QAction>(keyBlanks.get(), "mm_Suche");
    generalSearch->trigger();
    EXPECT_TRUE(ListRows(list(keyBlanks.get(), "List1")).empty()); // no Original numbers
    // Switching it off returns to the Errebi page, with the master's caption and the top row
    // current.
    generalSearch->trigger();
    EXPECT_EQ(ListRows(list(keyBlanks.get(), "List1")), (std::vector<std::string> { "E01", "E02" }));
    EXPECT_EQ(label(keyBlanks.get(), "Label1"), "Errebi :");
    EXPECT_EQ(CurrentRow(list(keyBlanks.get(), "List1")), 0);
}

// (h) A Language outside 1-5 in the settings file.
TEST_F(CataloguePathsTest, ALanguageOutsideTheFiveBecomesGerman)
{
    for (bool vehicleWindow : { false, true }) {
        SCOPED_TRACE(vehicleWindow ? "vehicle window" : "key-blank window");
        closeWindows();
        // Language 9 is set before each window opens. Opening the window must store 2 instead and
        // show the German menu titles.
        state().Settings.SetLanguage(9);
        catalogue->addVehicle({ "ONE", "90", "99", "T1", { "E01", "", "", "", "" }, "AUTO" });
        vehicleWindow ? openVehicles() : openKeyBlanks();
        QWidget* w = vehicleWindow ? static_cast<QWidget*>(vehicles.get()) : keyBlanks.get();
        EXPECT_EQ(state().Settings.Language(), 2);
        EXPECT_EQ(in<QMenu>(w, "mm_datei")->title(), "&Datei");
        EXPECT_EQ(in<QMenu>(w, "mm_anbieter")->title(), "&Anbieter");
        EXPECT_EQ(in<QMenu>(w, "mm_optionen")->title(), "&Optionen");
        EXPECT_EQ(in<QAction>(w, "mm_opt_sprache_englisch")->text(), "Englisch");
    }
}

// (i) A desktop with a dark colour theme.
TEST_F(CataloguePathsTest, ADarkDesktopThemeKeepsTheDesignColours)
{
    catalogue->addKeyBlanks({ { { "ERR", "E01" }, { "BOE", "B1" }, { "SIL", "S01" } } });
    catalogue->addPicture("E01", CatalogueFixture::SolidPictureFile(40, 6));
    catalogue->addVehicle({ "ONE", "90", "99", "T1", { "E01", "", "", "", "" }, "AUTO" });
    // The dark theme stays in force until the test ends.
    const DarkDesktopTheme dark;

    // The design grey that frames, panels and list backgrounds keep despite the dark theme.
    const QColor grey(0xC0, 0xC0, 0xC0);
    for (bool vehicleWindow : { false, true }) {
        SCOPED_TRACE(vehicleWindow ? "vehicle window" : "key-blank window");
        closeWindows();
        vehicleWindow ? openVehicles() : openKeyBlanks();
        QWidget* w = vehicleWindow ? static_cast<QWidget*>(vehicles.get()) : keyBlanks.get();
        for (const char* name : { "Frame1", "Frame2", "Panel3D1" })
            EXPECT_EQ(in(w, name)->palette().color(QPalette::Window), grey) << name;
        // Each list keeps black text on the grey base.
        for (const char* name : { "List1", "List5", "List6" }) {
            EXPECT_EQ(in(w, name)->palette().color(QPalette::Text), QColor(Qt::black)) << name;
            EXPECT_EQ(in(w, name)->palette().color(QPalette::Base), grey) << name;
        }
        EXPECT_EQ(in(w, "Command8")->palette().color(QPalette::ButtonText), QColor(Qt::black));
        EXPECT_EQ(in(w, vehicleWindow ? "Text3" : "Text2")->palette().color(QPalette::Text), QColor(Qt::black));
        // The picture area's image is scanned pixel by pixel. Each pixel comparison adds 0 or 1 to
        // its count, so the counts show black lines on a mostly grey area.
        const QImage drawing = in<PictureArea>(w, "Picture1")->image();
        int black = 0, light = 0;
        for (int y = 0; y < drawing.height(); ++y)
            for (int x = 0; x < drawing.width(); ++x) {
                const QColor c = drawing.pixelColor(x, y);
                black += c == QColor(Qt::black);
                light += c == grey;
            }
        EXPECT_GT(black, 0) << "the profile in black";
        EXPECT_GT(light, black) << "on its light area";
    }
    closeWindows();
}

// (j) Another program deletes rows under the page, or replaces the whole
// table, between two of the user's actions.
TEST_F(CataloguePathsTest, RowsDeletedOrReplacedByAnotherProgramLeaveAValidPage)
{
    std::vector<KeyBlankNumbers> blanks;
    // Twenty blanks E01 to E20, with BOE numbers BE01 and onward and Silca numbers S01 and onward.
    for (const std::string& number : Numbers(1, 20))
        blanks.push_back({ { "ERR", number }, { "BOE", "B" + number }, { "SIL", "S" + number.substr(1) } });
    catalogue->addKeyBlanks(blanks);
    // Twenty vehicles, MAKE11 to MAKE30, with vehicle i using blank Ei as its ignition blank.
    for (int i = 1; i <= 20; ++i)
        catalogue->addVehicle(
            { "MAKE" + std::to_string(10 + i), "90", "99", "T", { Numbers(i, i)[0], "", "", "", "" }, "AUTO" });
    // The store file paths that are handed to the outside programs.
    const QString keyBlankFile = QString::fromStdString(state().KeyBlanks.database->Path());
    const QString vehicleFile = QString::fromStdString(state().Vehicles.database->Path());

    const struct {
        const char* what;
        bool vehicleWindow;
        QString sql;
        std::function<void(CataloguePathsTest&)> action;
        // "(empty)" means List1 must have no rows at all.
        std::string first; // List1's first entry afterwards
    } cases[] = {
        // The page start and the rows after it, under the key-blank page.
        { "key blanks: page rows deleted, then >", false, "DELETE FROM QUINTAR WHERE rowid BETWEEN 3 AND 8",
            [](CataloguePathsTest& t) { click(t.keyBlanks.get(), "Command11"); }, "E09" },
        { "key blanks: page rows deleted, then a row click", false, "DELETE FROM QUINTAR WHERE rowid <= 5",
            [](CataloguePathsTest& t) {
                QListView* l = list(t.keyBlanks.get(), "List1");
                QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, RowRect(l, 2).center());
            },
            "E09" },
        { "key blanks: every row deleted, then >>", false, "DELETE FROM QUINTAR",
            [](CataloguePathsTest& t) { click(t.keyBlanks.get(), "Command12"); }, "(empty)" },
        { "vehicles: page rows deleted, then >", true, "DELETE FROM MOBILARO WHERE rowid <= 3",
            [](CataloguePathsTest& t) { click(t.vehicles.get(), "Command11"); }, "MAKE14" },
        { "vehicles: every row deleted, then <", true, "DELETE FROM MOBILARO",
            [](CataloguePathsTest& t) { click(t.vehicles.get(), "Command10"); }, "(empty)" },
    };
    // Each case opens a new window, lets the outside program delete with its SQL, then performs
    // one user action. No box may appear, and List1 must start with the given entry.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        closeWindows();
        c.vehicleWindow ? openVehicles() : openKeyBlanks();
        // One ">" first, so the key-blank page does not start at the table's first row when the
        // rows are deleted.
        if (!c.vehicleWindow)
            click(keyBlanks.get(), "Command11"); // the page starts at E02
        dialogs.clear();
        // STORE_SQL receives the store file and the SQL statement as its two arguments.
        ASSERT_EQ(RunProgram(STORE_SQL, { c.vehicleWindow ? vehicleFile : keyBlankFile, c.sql }), 0);
        QTest::qWait(30); // longer than a cursor keeps the rows it read
        ASSERT_NO_THROW(c.action(*this));
        EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
        QWidget* w = c.vehicleWindow ? static_cast<QWidget*>(vehicles.get()) : keyBlanks.get();
        EXPECT_EQ(First(list(w, "List1")), c.first);
    }

    // Replaced: a second program fills the emptied table anew; the window
    // shows the new rows from its first page.
    closeWindows();
    openKeyBlanks();
    const std::string path = files.file("NEU.DBF");
    WriteDbf(path, KeyBlankDbf({ { { "ERR", "N1" }, { "SIL", "T1" } }, { { "ERR", "N2" }, { "SIL", "T2" } } }));
    // The admin program imports into the data folder while the key-blank window stays open. ">>"
    // must then show only N1 and N2, with no box.
    ASSERT_EQ(RunProgram(QUINTAR_ADMIN,
                  { "--data", QString::fromStdString(catalogue->dir().dir()), "import-keyblanks",
                      QString::fromStdString(path) }),
        0);
    QTest::qWait(30);
    dialogs.clear();
    ASSERT_NO_THROW(click(keyBlanks.get(), "Command12"));
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(ListRows(list(keyBlanks.get(), "List1")), (std::vector<std::string> { "N1", "N2" }));
}

} // namespace
} // namespace quintar::test
