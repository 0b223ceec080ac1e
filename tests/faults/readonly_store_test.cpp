// Stores the user may not write: a read-only data folder, read-only store
// files. The program must answer with clear messages, never hang or crash.
//
// Tests run as root in CI, and root writes whatever the permissions say; so
// each case runs in a child process that has given up root for the "nobody"
// user, for whom root's files and folders are read-only.

#include "catalogue/blank_details.h"
#include "maintenance/delete_all.h"
#include "maintenance/rebuild.h"
#include "shell/app_state.h"
#include "shell/shell_fixture.h"
#include "shell/startup.h"
#include "store/catalogue_schema.h"
#include "support/child_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include <unistd.h>

namespace quintar::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t Nobody = 65534;

struct ChildResult {
    bool ran = false; // false: the user could not be changed
    std::string report; // what the child found wrong, or saw
};

// Runs `work` in a child process without root's rights; its text comes back.
ChildResult RunWithoutRoot(const std::function<std::string()>& work)
{
    const std::string notRan = "\x01";
    const std::string report = RunInChild([&] {
        if (::geteuid() == 0 && (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0))
            return notRan;
        return work();
    });
    if (report == notRan)
        return {};
    return { true, report };
}

// What a child found wrong, one line each.
class Findings {
public:
    void check(bool ok, const std::string& what)
    {
        if (!ok)
            out_ << what << "\n";
    }
    std::string text() const { return out_.str(); }

private:
    std::ostringstream out_;
};

// The text of the StoreError `step` throws, or "" when it throws none.
template <typename Step> std::string StoreErrorOf(Step step)
{
    try {
        step();
    } catch (const store::StoreError& error) {
        return error.what();
    }
    return {};
}

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

class ReadOnlyStoreTest : public ShellFixture {
protected:
    void SetUp() override
    {
        createCatalogueStores();
        auto db = store::Database::OpenDatabase(dataFile(schema::KeyBlankStore));
        auto table = db->OpenTable(schema::KeyBlankTableName);
        table->AddNew();
        table->SetValue("ORG", std::string("STORED"));
        table->Update();
        table->Close();
        db->Close();
        // The child must reach the folders; writing them stays root's.
        for (const fs::path& p : { data.path(), config.path() })
            fs::permissions(p,
                fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
                    | fs::perms::others_exec);
        fs::create_directories(config.path() / "quintar");
        ::chown((config.path() / "quintar").c_str(), Nobody, Nobody);
    }

    // The catalogue's files, name -> bytes.
    std::map<std::string, std::string> files() const
    {
        std::map<std::string, std::string> all;
        for (const auto& entry : fs::directory_iterator(programDirectory()))
            all[entry.path().filename().string()] = ReadWholeFile(entry.path().string());
        return all;
    }

    void makeStoreFilesReadOnly();

    // Reads the catalogue and tries to write it; the findings of the child.
    std::string readAndTryToWrite(bool notesExpected)
    {
        Findings found;
        AppState state;
        const std::string startError = StoreErrorOf([&] { Startup(state, programDirectory()); });
        found.check(startError.empty(), "start-up failed: " + startError);
        if (state.KeyBlanks.isOpen()) {
            store::Table& table = state.KeyBlankTable();
            table.MoveFirst();
            found.check(!table.EOF() && table.Text("ORG") == "STORED", "stored row not read");
            const std::string error = StoreErrorOf([&] {
                table.AddNew();
                table.SetValue("ORG", std::string("NEW"));
                table.Update();
            });
            found.check(Contains(error, "schreibgesch\xFCtzt") && Contains(error, "QUINTAR.MDB"),
                "write to QUINTAR.MDB gave \"" + error + "\"");
            table.CancelUpdate();
            found.check(table.RecordCount() == 1, "row count changed");
        }
        found.check(state.NotesUnavailable != notesExpected, "notes availability");
        if (notesExpected && state.Notes.isOpen()) {
            const NoteSave save = SaveBlankNote(state.NotesTable(), NoteKey("BOE", "B1"), "Vorsicht");
            found.check(save.result == NoteSaveResult::Failed, "a note was saved into a read-only store");
            found.check(save.errorKind == store::StoreErrorKind::ReadOnly,
                "a read-only note store reported as \"" + save.errorText + "\"");
        }
        Shutdown(state);
        return found.text();
    }
};

TEST_F(ReadOnlyStoreTest, AReadOnlyFolderOpensTheCatalogueWithoutNotes)
{
    const auto before = files();
    const ChildResult result = RunWithoutRoot([&] {
        std::string findings = readAndTryToWrite(false);
        const std::vector<std::string> boxes = dialogs.boxTexts();
        if (boxes
            != std::vector<std::string> {
                "Konnte Datei *NOTIZ.MDB* nicht anlegen!", "Konnte Datei *LAGER.MDB* nicht anlegen!" })
            findings
                += "messages: " + std::to_string(boxes.size()) + (boxes.empty() ? "" : ", first " + boxes[0]) + "\n";
        return findings;
    });
    if (!result.ran)
        GTEST_SKIP() << "cannot give up root here, and root may write everywhere";
    EXPECT_EQ(result.report, "");
    EXPECT_EQ(files(), before);
}

// The folder is the user's, the store files are not.
void ReadOnlyStoreTest::makeStoreFilesReadOnly()
{
    auto notes = store::Database::CreateDatabase(dataFile(schema::NotesStore));
    CreateNotesTable(*notes);
    notes->Close();
    ASSERT_EQ(::chown(programDirectory().c_str(), Nobody, Nobody), 0);
}

TEST_F(ReadOnlyStoreTest, ReadOnlyStoreFilesAreReadAndRefuseEveryWrite)
{
    makeStoreFilesReadOnly();
    const auto before = files();
    const ChildResult result = RunWithoutRoot([&] {
        std::string findings = readAndTryToWrite(true);
        if (!dialogs.boxes.empty())
            findings += "message: " + dialogs.boxes[0].text + "\n";
        return findings;
    });
    if (!result.ran)
        GTEST_SKIP() << "cannot give up root here, and root may write everywhere";
    EXPECT_EQ(result.report, "");
    for (const auto& [name, bytes] : before) {
        if (name.find(".MDB") != std::string::npos && name.find('-') == std::string::npos) {
            EXPECT_EQ(ReadWholeFile(dataFile(name)), bytes) << name;
        }
    }
}

TEST_F(ReadOnlyStoreTest, DeleteAllOnAReadOnlyStoreFileIsRefusedAsReadOnly)
{
    makeStoreFilesReadOnly();
    const std::string before = ReadWholeFile(dataFile(schema::KeyBlankStore));
    const ChildResult result = RunWithoutRoot([&] {
        Findings found;
        AppState state;
        Startup(state, programDirectory());
        SetState(&state);
        dialogs.clear();
        dialogs.answerNext(MessageAnswer::Yes);
        found.check(
            !maintenance::RunDeleteAll(state.KeyBlanks, maintenance::Catalogue::KeyBlanks), "the table was emptied");
        const std::vector<std::string> boxes = dialogs.boxTexts();
        found.check(boxes.size() == 2 && Contains(boxes[1], "schreibgesch\xFCtzt") && Contains(boxes[1], "QUINTAR.MDB"),
            "refused with \"" + (boxes.empty() ? "" : boxes.back()) + "\"");
        found.check(
            state.KeyBlanks.isOpen() && state.KeyBlankTable().RecordCount() == 1, "the store was not kept open");
        SetState(nullptr);
        Shutdown(state);
        return found.text();
    });
    if (!result.ran)
        GTEST_SKIP() << "cannot give up root here, and root may write everywhere";
    EXPECT_EQ(result.report, "");
    EXPECT_EQ(ReadWholeFile(dataFile(schema::KeyBlankStore)), before);
    EXPECT_FALSE(fs::exists(maintenance::TemporaryStorePath(dataFile(schema::KeyBlankStore))));
}

} // namespace
} // namespace quintar::test
