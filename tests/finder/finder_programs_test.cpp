// The finder in a window while another program works on the same key-blank
// store: that program runs as a real process of its own, importing as
// quintar-admin does, and the window finds what it imported.

#include "finder/finder_window.h"
#include "finder/index_upkeep.h"
#include "finder/number_index.h"
#include "maintenance/dbf_writer.h"
#include "maintenance/import_engine.h"
#include "store/catalogue_schema.h"
#include "store/store.h"
#include "support/catalogue_fixture.h"
#include "support/scripted_dialogs.h"
#include "text/win1252.h"
#include "windows/keyblank_window.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace quintar::test {
namespace {

// Another program: a forked process that imports price lists into the store
// through its own connection, each when the test says so; keeping the number
// index as quintar-admin does, or not, as a build from before the index did.
class ImportingProgram {
public:
    explicit ImportingProgram(const std::string& storePath, bool keepsIndex = true)
    {
        int orders[2], replies[2];
        if (::pipe(orders) != 0 || ::pipe(replies) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(orders[1]);
            ::close(replies[0]);
            ::alarm(60);
            Serve(storePath, keepsIndex, orders[0], replies[1]);
            ::_exit(0);
        }
        ::close(orders[0]);
        ::close(replies[1]);
        orders_ = orders[1];
        replies_ = replies[0];
    }
    ~ImportingProgram()
    {
        if (orders_ >= 0)
            ::close(orders_);
        if (replies_ >= 0)
            ::close(replies_);
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
    }

    // Imports the file and waits for the program to report.
    std::string Import(const std::string& dbfPath)
    {
        const std::string order = dbfPath + "\n";
        if (::write(orders_, order.data(), order.size()) != static_cast<ssize_t>(order.size()))
            return "no order";
        return ReadLine(replies_);
    }

private:
    static std::string ReadLine(int fd)
    {
        std::string line;
        char c;
        while (::read(fd, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }

    static void Serve(const std::string& storePath, bool keepsIndex, int orders, int replies)
    {
        std::string reply;
        try {
            auto db = store::Database::OpenDatabase(storePath);
            if (keepsIndex)
                finder::KeepNumberIndex(*db);
            auto table = db->OpenTable(schema::KeyBlankTableName);
            for (std::string path; !(path = ReadLine(orders)).empty();) {
                const maintenance::BatchCommits batches { *db };
                const auto result = maintenance::ImportKeyBlanks(path, *table, {}, &batches);
                reply = std::to_string(result.rowsStored) + " stored\n";
                (void)!::write(replies, reply.data(), reply.size());
            }
            table->Close();
            db->Close();
        } catch (const std::exception& e) {
            reply = std::string(e.what()) + "\n";
            (void)!::write(replies, reply.data(), reply.size());
        }
    }

    pid_t pid_ = -1;
    int orders_ = -1;
    int replies_ = -1;
};

class FinderProgramsTest : public ::testing::Test {
protected:
    FinderProgramsTest()
    {
        catalogue.state().Settings.SetMasterSupplier(ErrebiSupplier);
        catalogue.state().Settings.SetTargetSupplier(9);
    }

    void openWindow()
    {
        window = std::make_unique<KeyBlankWindow>(catalogue.state());
        window->Load();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    std::string priceList(const std::string& errebi)
    {
        const std::string path = files.file(errebi + ".DBF");
        WriteDbf(path, KeyBlankDbf({ { { "ERR", errebi }, { "SIL", "S" + errebi } } }));
        return path;
    }

    // Ctrl+F in the window, `text` typed into the finder; the numbers found
    // once the index can be read.
    std::vector<std::string> find(const char* text)
    {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        auto found = std::make_shared<std::vector<std::string>>();
        QTimer::singleShot(0, [found, typed = std::string(text)] {
            auto* finderWindow = qobject_cast<finder::FinderWindow*>(QApplication::activeModalWidget());
            if (!finderWindow)
                return;
            auto* box = finderWindow->findChild<QLineEdit*>("Text1");
            QTest::keyClicks(box, QString::fromStdString(typed));
            auto* status = finderWindow->findChild<QLabel*>("Label1");
            if (!QTest::qWaitFor([status] { return status->text().isEmpty(); }, 10000))
                found->push_back(FromQString(status->text()));
            QAbstractItemModel* model = finderWindow->findChild<QTreeView*>("List1")->model();
            for (int r = 0; r < model->rowCount(); ++r)
                found->push_back(FromQString(model->index(r, 1).data().toString()));
            QTest::keyClick(box, Qt::Key_Escape);
        });
        QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
        return *found;
    }

    ScriptedDialogs dialogs;
    CatalogueFixture catalogue;
    TempDir files;
    std::unique_ptr<KeyBlankWindow> window;
};

// The window builds the index of a store from an older build in the
// background; another program imports while it does, and again after.
TEST_F(FinderProgramsTest, RowsAnotherProgramImportsAfterTheRebuildEndedAreFound)
{
    catalogue.addKeyBlank({ { "ERR", "E1" } });
    store::Database& db = *catalogue.state().KeyBlanks.database;
    finder::KeepNumberIndex(db);
    openWindow();
    // The background rebuild has taken its first slice.
    ASSERT_FALSE(finder::KeptIndexOf(db)->Step(std::chrono::milliseconds(0)));

    ImportingProgram other(db.Path());
    ASSERT_EQ(other.Import(priceList("EARLY")), "1 stored");
    catalogue.state().IndexUpkeep.Start();
    ASSERT_TRUE(QTest::qWaitFor([this] { return catalogue.state().IndexUpkeep.Ready(); }, 10000));
    EXPECT_EQ(find("early"), (std::vector<std::string> { "EARLY", "(S)EARLY" })); // its Silca number, worn

    ASSERT_EQ(other.Import(priceList("LATE")), "1 stored");
    EXPECT_EQ(find("late"), (std::vector<std::string> { "LATE", "(S)LATE" })); // its Silca number, worn
    EXPECT_TRUE(finder::NumberIndexCurrent(db));
}

// A price list imported through the window's own menu; in the finder a worn
// first character, or two, still finds its numbers, after the prefixes and
// marked with what was dropped.
TEST_F(FinderProgramsTest, NumbersImportedInTheWindowAreFoundWithAWornFirstCharacter)
{
    store::Database& db = *catalogue.state().KeyBlanks.database;
    finder::KeepNumberIndex(db);
    catalogue.state().IndexUpkeep.Start();
    ASSERT_TRUE(QTest::qWaitFor([this] { return catalogue.state().IndexUpkeep.Ready(); }, 10000));
    catalogue.state().MaintenanceCode = "12.34";
    openWindow();
    window->findChild<QPushButton*>("Command1")->click(); // opens the search box
    auto* searchBox = window->findChild<QLineEdit*>("Text1");
    searchBox->setFocus();
    QTest::keyClicks(searchBox, "12.34");
    window->findChild<QWidget*>("List1")->setFocus(); // leaving the box unlocks
    QApplication::processEvents();

    const std::string path = files.file("PREISE.DBF");
    WriteDbf(
        path, KeyBlankDbf({ { { "ERR", "QX102" }, { "SIL", "S1" } }, { { "ERR", "HU66" } }, { { "ERR", "U66-0" } } }));
    dialogs.chooseFile(path);
    dialogs.answerNext(MessageAnswer::Yes);
    window->findChild<QAction*>("mm_datei_import")->trigger();
    ASSERT_EQ(catalogue.state().KeyBlankTable().RecordCount(), 3);

    EXPECT_EQ(find("u66"), (std::vector<std::string> { "U66-0", "(H)U66" }));
    EXPECT_EQ(find("x102"), (std::vector<std::string> { "(Q)X102" }));
    EXPECT_EQ(find("102"), (std::vector<std::string> { "(QX)102" }));
    EXPECT_TRUE(find("q102").empty());
}

// The window's index is current; a program that does not keep it adds a row
// meanwhile. The finder sees the index no longer matches and builds it anew.
TEST_F(FinderProgramsTest, AnIndexMadeStaleByAnotherProgramWhileTheWindowIsOpenIsRebuilt)
{
    catalogue.addKeyBlank({ { "ERR", "E1" } });
    store::Database& db = *catalogue.state().KeyBlanks.database;
    finder::KeepNumberIndex(db);
    catalogue.state().IndexUpkeep.Start();
    ASSERT_TRUE(QTest::qWaitFor([this] { return catalogue.state().IndexUpkeep.Ready(); }, 10000));
    openWindow();
    EXPECT_EQ(find("e1"), (std::vector<std::string> { "E1" }));

    ImportingProgram older(db.Path(), false);
    ASSERT_EQ(older.Import(priceList("OLDER")), "1 stored");
    EXPECT_EQ(find("older"), (std::vector<std::string> { "OLDER", "(S)OLDER" })); // its Silca number, worn
    EXPECT_TRUE(finder::NumberIndexCurrent(db));
}

} // namespace
} // namespace quintar::test
