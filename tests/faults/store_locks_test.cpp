// The program keeps its SQLite locks while the user imports: the import's
// file dialog lists the data folder, a picture import may be pointed at the
// data folder and a dBASE import at a store's own file. None of them may
// open a store's file, for closing any descriptor of a file drops all of the
// process's POSIX locks on it; the next program to open the folder (here a
// real quintar-admin beside the window) would then take the stores' shared
// index for unused and rebuild it under the running window.

#include "keyblank/keyblank_window_support.h"
#include "maintenance/picture_import_window.h"
#include "platform/qt_dialog_service.h"
#include "store/catalogue_schema.h"
#include "store/store.h"
#include "support/list_rows.h"

#include <QFileDialog>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace quintar::test {
namespace {

const char* const Stores[] = { schema::KeyBlankStore, schema::VehicleStore, schema::PictureStore, schema::NotesStore };

// This process's POSIX locks on the file, as /proc/locks lists them.
int LocksOn(const std::string& path)
{
    struct stat file { };
    if (::stat(path.c_str(), &file) != 0)
        return -1;
    std::ifstream in("/proc/locks");
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        // "1: POSIX  ADVISORY  READ 1234 08:01:5678 128 128"
        std::istringstream fields(line);
        std::string id, kind, mode, access, device;
        long pid = 0;
        if (!(fields >> id >> kind >> mode >> access))
            continue;
        if (access == "->") // a waiter: "1: -> POSIX ..."
            continue;
        if (kind != "POSIX" || !(fields >> pid >> device) || pid != ::getpid())
            continue;
        const std::string inode = device.substr(device.rfind(':') + 1);
        count += inode == std::to_string(file.st_ino);
    }
    return count;
}

class StoreLocksTest : public KeyBlankWindowTest {
protected:
    void SetUp() override
    {
        catalogue.addKeyBlank({ { "BOE", "B1" } });
        catalogue.addNote("\x03"
                          "BOEB1",
            "note");
        for (const char* store : Stores)
            ASSERT_GT(shmLocks(store), 0) << store << ": no lock to keep";
    }
    int shmLocks(const char* store) const { return LocksOn(catalogue.dir().file(store) + "-shm"); }
    void expectLocksKept(const char* after)
    {
        for (const char* store : Stores)
            EXPECT_GT(shmLocks(store), 0) << store << "-shm lost its lock after " << after;
    }
};

// Once the file dialog is up and has had time to look at every file of its
// folder (Qt fetches names, icons and types in a thread of its own).
void WhenTheDialogHasListedItsFolder(const std::function<void(QFileDialog&)>& then)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, then] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll->stop();
        poll->deleteLater();
        QTimer::singleShot(1500, dialog, [dialog, then] { then(*dialog); });
    });
    poll->start(20);
}

TEST_F(StoreLocksTest, TheImportDialogAndBothImportsLeaveTheStoresFilesAlone)
{
    open();
    {
        QtDialogService qtDialogs;
        DialogService* scripted = SetDialogs(&qtDialogs);
        WhenTheDialogHasListedItsFolder([](QFileDialog& dialog) { dialog.reject(); });
        EXPECT_EQ(
            qtDialogs.openFile({ "Import Datei", { { "dBase (*.DBF)", "*.DBF" } }, "DBF", catalogue.dir().dir() }),
            std::nullopt);
        SetDialogs(scripted);
    }
    expectLocksKept("the file dialog");

    {
        maintenance::PictureImportWindow pictures(catalogue.state().PictureTable(), window.get());
        ASSERT_TRUE(pictures.setFolder(catalogue.dir().dir()));
        pictures.Command1_Click();
        auto* files = pictures.findChild<QListView*>("File1");
        ASSERT_NE(files, nullptr);
        EXPECT_EQ(ListRows(files), std::vector<std::string> {}) << "listed for import";
        EXPECT_EQ(catalogue.state().PictureTable().RecordCount(), 0);
    }
    expectLocksKept("a picture import of the data folder");

    const std::string store = catalogue.dir().file(schema::KeyBlankStore);
    for (const std::string& file : { store, store + "-wal", store + "-shm", store::LockFilePath(store) }) {
        if (!std::filesystem::exists(file))
            continue;
        SCOPED_TRACE(file);
        dialogs.clear();
        dialogs.chooseFile(file);
        window->importCatalogue();
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text,
            "Import aus " + std::filesystem::path(file).filename().string()
                + " abgebrochen: Die Datei geh\xF6rt zu einer ge\xF6"
                  "ffneten Datenbank "
                  "und wird nicht importiert.");
        EXPECT_EQ(dialogs.boxes[0].icon, MessageIcon::Exclamation);
    }
    expectLocksKept("a dBASE import of a store's own files");
    EXPECT_EQ(catalogue.state().KeyBlankTable().RecordCount(), 1);
}

} // namespace
} // namespace quintar::test
