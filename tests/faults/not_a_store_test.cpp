// Store files that are not our stores, met at start-up: the start window
// reports the failure once and gives up cleanly, and the file stays exactly
// as it was (it may be someone's only copy of something).

#include "shell/shell_fixture.h"
#include "shell/start_window.h"
#include "store/catalogue_schema.h"
#include "support/store_lock.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace quintar::test {
namespace {

// The shell fixture, plus helpers that lay out a full set of stores and replace one store file
// with given bytes.
class NotAStoreTest : public ShellFixture {
protected:
    // The notes store is created and closed here as well, so every case starts with all stores
    // present and none held open before start-up.
    void createAllStores()
    {
        createCatalogueStores();
        auto notes = store::Database::CreateDatabase(dataFile(schema::NotesStore));
        CreateNotesTable(*notes);
        notes->Close();
    }
    void writeFile(const std::string& name, const std::string& bytes)
    {
        // The old file is removed first, so the written file has exactly these bytes; for the
        // Empty case that is a zero-length file.
        std::filesystem::remove(dataFile(name));
        std::ofstream(dataFile(name), std::ios::binary) << bytes;
    }
};

std::string RandomBytes(std::size_t size)
{
    // The seed is fixed, so each run writes the same 8192 bytes and a failing case can be
    // repeated.
    std::mt19937 random(42);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() % 256);
    return bytes;
}

// An SQLite file of another program, with a table named like ours.
std::string ForeignDatabase(const std::string& path, const char* table)
{
    // The store made by createAllStores is already at this path; removing it makes SQLite build a
    // new file instead of adding a table to ours.
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
        (std::string("CREATE TABLE ") + table + "(NAME TEXT); INSERT INTO " + table + " VALUES('x')").c_str(), nullptr,
        nullptr, nullptr);
    sqlite3_close(db);
    // The bytes are returned so that writeFile puts the same content back and the later
    // byte-for-byte check has something to compare against.
    return ReadWholeFile(path);
}

TEST_F(NotAStoreTest, StartUpReportsItOnceAndLeavesTheFileAlone)
{
    enum Kind { Random, Empty, Text, Foreign, Truncated };
    const struct {
        const char* file;
        Kind kind;
    } cases[] = { { "QUINTAR.MDB", Random }, { "MOBILARO.MDB", Empty }, { "PICTURE.MDB", Foreign },
        { "NOTIZ.MDB", Random }, { "NOTIZ.MDB", Empty }, { "QUINTAR.MDB", Text }, { "QUINTAR.MDB", Truncated } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " kind " + std::to_string(c.kind));
        // Each case starts from an empty data folder, so nothing from the previous case is left
        // behind.
        std::filesystem::remove_all(data.path());
        std::filesystem::create_directories(programDirectory());
        createAllStores();
        std::string bytes;
        switch (c.kind) {
        case Random:
            bytes = RandomBytes(8192);
            break;
        case Empty:
            break;
        case Text:
            bytes = "Preisliste 1998\r\nHU66;12AB\r\n";
            break;
        case Foreign:
            bytes = ForeignDatabase(dataFile(c.file), "PICTURE");
            break;
        case Truncated:
            // Keeps the first 1024 bytes of the real store just created: a file that begins like a
            // store but ends early.
            bytes = ReadWholeFile(dataFile(c.file)).substr(0, 1024);
            break;
        }
        writeFile(c.file, bytes);
        // Only the box shown during start-up should be counted.
        dialogs.clear();

        {
            // The window is destroyed at the end of this block, before the lock files and settings
            // are checked.
            StartWindow window(programDirectory());
            EXPECT_FALSE(window.load());
        }
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].title, "Quintar II");
        EXPECT_EQ(dialogs.boxes[0].icon, MessageIcon::Stop);
        EXPECT_NE(dialogs.boxes[0].text.find(c.file), std::string::npos) << dialogs.boxes[0].text;
        EXPECT_EQ(ReadWholeFile(dataFile(c.file)), bytes);
        // No store may leave a lock file behind, not even stores other than the broken one.
        for (const char* lockFile : { "QUINTAR.LDB", "MOBILARO.LDB", "PICTURE.LDB", "NOTIZ.LDB" })
            EXPECT_FALSE(std::filesystem::exists(dataFile(lockFile))) << lockFile;
        EXPECT_NE(readSettings().find("FEST_ANBIETER"), std::string::npos); // the shutdown ran
    }
}

TEST_F(NotAStoreTest, AStoreHeldExclusivelyByAnotherProgramEndsStartUpAfterTheBoundedWait)
{
    createAllStores();
    // The exclusive lock is held for the window's whole life and released only after the window is
    // gone.
    StoreLockHolder other(dataFile(schema::NotesStore), StoreLockHolder::Mode::Exclusive);
    ASSERT_TRUE(other.locked());
    {
        StartWindow window(programDirectory());
        EXPECT_FALSE(window.load());
    }
    other.release();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].icon, MessageIcon::Stop);
    EXPECT_NE(dialogs.boxes[0].text.find("gesperrt"), std::string::npos) << dialogs.boxes[0].text;
    EXPECT_NE(dialogs.boxes[0].text.find("NOTIZ.MDB"), std::string::npos) << dialogs.boxes[0].text;
}

} // namespace
} // namespace quintar::test
