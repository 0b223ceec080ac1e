// Settings files as people leave them: start-up goes on with sensible
// values, shutdown stores the settings where it can and never destroys a
// file it could not read.

#include "shell/app_state.h"
#include "shell/settings.h"
#include "shell/shell_fixture.h"
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sys/stat.h>

namespace quintar::test {
namespace {

using namespace std::string_literals;

class SettingsAbuseTest : public ShellFixture { };

std::string Junk(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() % 256);
    return bytes;
}

struct Expected {
    int language, target, lock, master;
};

TEST_F(SettingsAbuseTest, StartUpGoesOnWithSensibleValues)
{
    const Expected defaults { 2, 4, 1, 1 };
    const struct {
        const char* what;
        std::string content;
        Expected expected;
    } cases[] = {
        { "huge values",
            "[WINDOW]\nSPRACHE=" + std::string(100000, '9')
                + "\n[MOBILARO]\nAKT_ANBIETER= 70000\n"
                  "AKT_FELD=-99999999999999999999\n[QUINTAR]\nFEST_ANBIETER= 12abc\n",
            { 2, 4, 1, 12 } },
        { "binary junk", Junk(50000, 7) + "\n", defaults },
        { "junk with NUL bytes inside the entries", "[WINDOW]\nSPRACHE= 3\0\0x\n[MOBI\0LARO]\nAKT_FELD= 5\n"s,
            { 3, 4, 1, 1 } },
        { "missing sections", "[dBASE ISAM]\nDeleted=On\n", defaults },
        { "duplicated keys and sections: the first one counts",
            "[WINDOW]\nSPRACHE= 3\nSPRACHE= 5\n[MOBILARO]\nAKT_FELD= 2\n[WINDOW]\nSPRACHE= 4\n[mobilaro]\nakt_feld= "
            "4\n",
            { 3, 4, 2, 1 } },
        { "a key only in the second copy of a section is not read",
            "[MOBILARO]\nAKT_FELD= 2\n[QUINTAR]\n[MOBILARO]\nAKT_ANBIETER= 7\n", { 2, 4, 2, 1 } },
        { "a 10 MB file is not read", "[WINDOW]\nSPRACHE= 3\n" + std::string(10 << 20, 'x'), defaults },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(data.path());
        std::filesystem::create_directories(programDirectory());
        createCatalogueStores();
        writeSettings(c.content);
        dialogs.clear();

        AppState state;
        ASSERT_NO_THROW(Startup(state, programDirectory()));
        EXPECT_EQ(state.Settings.Language(), c.expected.language);
        EXPECT_EQ(state.Settings.TargetSupplier(), c.expected.target);
        EXPECT_EQ(state.Settings.LockPosition(), c.expected.lock);
        EXPECT_EQ(state.Settings.MasterSupplier(), c.expected.master);
        EXPECT_TRUE(state.KeyBlanks.isOpen() && state.Notes.isOpen());

        // Changed during the run, then stored and read again.
        state.Settings.SetLanguage(5);
        state.Settings.SetLockPosition(3);
        Shutdown(state);
        AppState next;
        ASSERT_NO_THROW(Startup(next, programDirectory()));
        if (c.content.size() > (1u << 20)) {
            EXPECT_EQ(readSettings(), c.content); // too large to be ours: left alone
            EXPECT_EQ(next.Settings.Language(), 2);
        } else {
            EXPECT_EQ(next.Settings.Language(), 5);
            EXPECT_EQ(next.Settings.LockPosition(), 3);
            EXPECT_EQ(next.Settings.TargetSupplier(), c.expected.target);
        }
        Shutdown(next);
        // Each start-up says once that a file that large is not read.
        const bool tooLarge = c.content.size() > (1u << 20);
        EXPECT_EQ(dialogs.boxTexts(),
            tooLarge ? std::vector<std::string>(2, SettingsTooLargeMessage) : std::vector<std::string> {});
    }
}

TEST_F(SettingsAbuseTest, ASettingsFileThatIsNoFileNeitherBlocksNorBreaksStartUp)
{
    // A pipe would block a reader forever; a folder cannot be read at all.
    for (const bool pipe : { true, false }) {
        SCOPED_TRACE(pipe ? "named pipe" : "folder");
        std::filesystem::remove_all(config.path() / "quintar");
        std::filesystem::create_directories(config.path() / "quintar");
        if (pipe)
            ASSERT_EQ(::mkfifo(settingsFile().c_str(), 0644), 0);
        else
            std::filesystem::create_directory(settingsFile());
        std::filesystem::remove_all(data.path());
        std::filesystem::create_directories(programDirectory());
        createCatalogueStores();

        AppState state;
        ASSERT_NO_THROW(Startup(state, programDirectory()));
        EXPECT_EQ(state.Settings.Language(), 2);
        EXPECT_EQ(state.Settings.MasterSupplier(), 1);
        Shutdown(state);
        EXPECT_EQ(std::filesystem::is_fifo(settingsFile()), pipe);
        EXPECT_EQ(std::filesystem::is_directory(settingsFile()), !pipe);
    }
}

TEST_F(SettingsAbuseTest, AStrayCarriageReturnIsNoPartOfAValue)
{
    // A file whose line ends were converted twice: "\r\r\n". The code would
    // never match what the user types, until some rewrite dropped the CR.
    createCatalogueStores();
    writeSettings("[WINDOW]\r\r\nSPRACHE= 3\r\r\n[QUINTAR]\r\r\nMaintenanceCode=12.34\r\r\n");
    AppState state;
    Startup(state, programDirectory());
    EXPECT_EQ(state.Settings.Language(), 3);
    EXPECT_EQ(state.MaintenanceCode, "12.34");
    Shutdown(state);
    AppState next;
    Startup(next, programDirectory());
    EXPECT_EQ(next.MaintenanceCode, "12.34");
    Shutdown(next);
}

// Settings files the fuzzer found a fault with: a start-up, a shutdown that
// writes the settings and a second start-up read the same values.
TEST_F(SettingsAbuseTest, FuzzFindsReadTheSameBeforeAndAfterTheShutdownWrites)
{
    createCatalogueStores();
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(FUZZ_FINDS "settings")) {
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        writeSettings(ReadWholeFile(entry.path().string()));
        AppState state;
        Startup(state, programDirectory());
        Shutdown(state);
        AppState next;
        Startup(next, programDirectory());
        EXPECT_EQ(next.Settings.Language(), state.Settings.Language());
        EXPECT_EQ(next.Settings.TargetSupplier(), state.Settings.TargetSupplier());
        EXPECT_EQ(next.Settings.LockPosition(), state.Settings.LockPosition());
        EXPECT_EQ(next.Settings.MasterSupplier(), state.Settings.MasterSupplier());
        EXPECT_EQ(next.MaintenanceCode, state.MaintenanceCode);
        Shutdown(next);
    }
    EXPECT_GT(files, 0);
}

} // namespace
} // namespace quintar::test
