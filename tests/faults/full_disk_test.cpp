// A disk that fills up under the notes store. Each case runs start-up in a
// child process whose files may not grow beyond a limit (RLIMIT_FSIZE, with
// SIGXFSZ ignored so a write fails instead of ending the process): the
// nearest thing to a full disk that needs no file system of its own.

#include "catalogue/blank_details.h"
#include "shell/app_state.h"
#include "shell/shell_fixture.h"
#include "shell/startup.h"
#include "store/catalogue_schema.h"
#include "support/child_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <csignal>
#include <sys/resource.h>

namespace quintar::test {
namespace {

namespace fs = std::filesystem;

// From now on no file of this process grows beyond `bytes`.
void LimitFileSize(rlim_t bytes)
{
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit { bytes, bytes };
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

std::uintmax_t SizeOf(const std::string& path)
{
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

std::string Joined(const std::vector<std::string>& texts)
{
    std::string joined;
    for (const std::string& text : texts)
        joined += "[" + text + "]";
    return joined;
}

// The note stored under `key`, or "" when there is none.
std::string StoredNote(store::Table& notes, const std::string& key)
{
    for (notes.MoveFirst(); !notes.EOF(); notes.MoveNext())
        if (notes.Text("BEZEICHNUNG") == key)
            return notes.Text("NOTIZ");
    return "";
}

using FullDiskTest = ShellFixture;

TEST_F(FullDiskTest, ANotesStoreWhoseTableCannotBeWrittenIsRemovedReportedAndTriedAgainAtTheNextStart)
{
    createCatalogueStores();
    // How far the write-ahead log grows when the notes store is made, and
    // then its table: the limit lets the first through but not the second.
    std::uintmax_t madeLog = 0, tableLog = 0;
    {
        TempDir probe;
        const std::string path = probe.file("NOTIZ.MDB");
        auto notes = store::Database::CreateDatabase(path);
        madeLog = SizeOf(path + "-wal");
        CreateNotesTable(*notes);
        tableLog = SizeOf(path + "-wal");
        notes->Close();
    }
    const std::uintmax_t walIndex = 32768; // what SQLite sets aside beside each store
    const rlim_t limit = std::max(madeLog, walIndex) + 4096;
    ASSERT_LT(limit, tableLog) << "the table would fit: no fault to show";

    const std::string seen = RunInChild([&] {
        LimitFileSize(limit);
        AppState state;
        Startup(state, programDirectory());
        std::string report = "boxes " + Joined(dialogs.boxTexts()) + "\n";
        report += "notes off " + std::to_string(state.NotesUnavailable) + ", notes open "
            + std::to_string(state.Notes.isOpen()) + "\n";
        report += "stock off " + std::to_string(state.StockUnavailable) + "\n";
        report += "catalogue open "
            + std::to_string(state.KeyBlanks.isOpen() && state.Vehicles.isOpen() && state.Pictures.isOpen()) + "\n";
        Shutdown(state);
        for (const char* name : { "NOTIZ.MDB", "NOTIZ.MDB-wal", "NOTIZ.MDB-shm", "NOTIZ.LDB", "LAGER.MDB",
                 "LAGER.MDB-wal", "LAGER.MDB-shm", "LAGER.LDB" })
            if (fs::exists(dataFile(name)))
                report += std::string("left behind: ") + name + "\n";
        return report;
    });
    // The stock store, made the same way, finds no room either.
    EXPECT_EQ(seen,
        "boxes [Konnte Datei *NOTIZ.MDB* nicht anlegen!][Konnte Datei *LAGER.MDB* nicht anlegen!]\n"
        "notes off 1, notes open 0\n"
        "stock off 1\n"
        "catalogue open 1\n");

    // With room again, the next start makes the store.
    dialogs.clear();
    AppState state;
    Startup(state, programDirectory());
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_FALSE(state.NotesUnavailable);
    EXPECT_TRUE(state.Notes.isOpen());
    EXPECT_TRUE(state.Stock && state.Stock->IsOpen());
    Shutdown(state);
}

TEST_F(FullDiskTest, ANoteSaveThatFindsNoRoomShowsTheStoresOwnTextNotTheLockMessage)
{
    createCatalogueStores();
    const std::string key = NoteKey("BOE", "B1");
    {
        AppState state;
        Startup(state, programDirectory());
        ASSERT_EQ(SaveBlankNote(state.NotesTable(), key, "alt").result, NoteSaveResult::Stored);
        Shutdown(state);
    }
    const std::string seen = RunInChild([&] {
        AppState state;
        Startup(state, programDirectory());
        dialogs.clear();
        LimitFileSize(SizeOf(dataFile("NOTIZ.MDB-wal"))); // the log cannot grow by one page
        const NotesAccess notes { state.Notes.database.get(), state.Notes.table.get() };
        NoteEdit edit;
        edit.Begin(notes, key, "alt");
        if (edit.Save(notes, "neu") == NoteEdit::State::Pending)
            ReportNoteSaveFailure(edit.Failure());
        std::string report = "boxes " + std::to_string(dialogs.boxes.size()) + "\n";
        for (const MessageBoxRequest& box : dialogs.boxes) {
            report += "lock message " + std::to_string(box.text == NotesLockedMessage) + "\n";
            report += "names the store " + std::to_string(box.text.find("NOTIZ.MDB") != std::string::npos) + "\n";
            report += "stop icon " + std::to_string(box.icon == MessageIcon::Stop) + "\n";
        }
        Shutdown(state);
        return report;
    });
    EXPECT_EQ(seen, "boxes 1\nlock message 0\nnames the store 1\nstop icon 1\n");

    AppState state;
    Startup(state, programDirectory());
    EXPECT_EQ(StoredNote(state.NotesTable(), key), "alt"); // the stored note is untouched
    Shutdown(state);
}

} // namespace
} // namespace quintar::test
