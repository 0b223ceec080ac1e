#include "platform/directories.h"
#include "shell/app_state.h"
#include "shell/logo_animation.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "shell_fixture.h"
#include "store/catalogue_schema.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace quintar {
namespace {

using test::CounterOutcome;
using test::DescribeOutcome;
using test::NoteNames;
using test::ShellFixture;
using test::StartAndWriteNote;

const char* const SevenEntries = "[WINDOW]\n"
                                 "SPRACHE= 2\n"
                                 "\n"
                                 "[MOBILARO]\n"
                                 "AKT_ANBIETER= 4\n"
                                 "AKT_FELD= 1\n"
                                 "\n"
                                 "[QUINTAR]\n"
                                 "FEST_ANBIETER= 1\n"
                                 "\n"
                                 "[Installable ISAMs]\n"
                                 "dBASE III=C:\\WINDOWS\\SYSTEM\\xbs110.dll\n"
                                 "dBASE IV=C:\\WINDOWS\\SYSTEM\\xbs110.dll\n"
                                 "\n"
                                 "[dBASE ISAM]\n"
                                 "Deleted=On\n";

using StartupTest = ShellFixture;

TEST_F(StartupTest, FreshStartUsesDefaultsCreatesNotesAndShutdownLeavesTheSevenEntries)
{
    createCatalogueStores();
    AppState state;
    const StoreSizeTexts sizes = Startup(state, programDirectory());

    EXPECT_EQ(state.DataDirectory, dataDirectory()); // "Vb" in mixed case is kept
    EXPECT_EQ(state.WindowsDirectory, config.dir() + "quintar/");
    EXPECT_EQ(state.SupplierNames[1], "B\xF6rkey");
    EXPECT_EQ(state.SupplierNames[19], "Taylor");
    EXPECT_EQ(state.Settings.Language(), 2);
    EXPECT_EQ(state.Settings.TargetSupplier(), 4);
    EXPECT_EQ(state.Settings.LockPosition(), 1);
    EXPECT_EQ(state.Settings.MasterSupplier(), 1);
    EXPECT_EQ(state.MaintenanceCode, "");
    EXPECT_FALSE(state.NotesUnavailable);
    EXPECT_TRUE(dialogs.boxes.empty());

    ASSERT_TRUE(state.KeyBlanks.isOpen() && state.Vehicles.isOpen() && state.Pictures.isOpen() && state.Notes.isOpen());
    EXPECT_EQ(state.KeyBlanks.definition.Fields.size(), 20u);
    EXPECT_EQ(state.Vehicles.definition.Fields.size(), 10u);
    EXPECT_EQ(state.Notes.definition.Fields.size(), 2u);
    state.NotesTable().MoveFirst();
    EXPECT_TRUE(state.NotesTable().EOF()); // created empty
    EXPECT_EQ(state.KeyBlankTable().Index(), ""); // no index current after start-up
    EXPECT_TRUE(FileExists(dataFile("NOTIZ.MDB")));
    ASSERT_TRUE(state.Stock && state.Stock->IsOpen()); // LAGER.MDB made beside it, both tables empty
    for (const char* table : { "LAGER", "BEWEGUNG" })
        EXPECT_EQ(state.Stock->OpenTable(table)->RecordCount(), 0) << table;
    EXPECT_EQ(
        sizes[0], FormatByteCount(std::filesystem::file_size(dataFile("QUINTAR.MDB")), LocaleThousandsSeparator()));

    Shutdown(state);
    EXPECT_FALSE(state.KeyBlanks.database->IsOpen());
    EXPECT_FALSE(state.Notes.database->IsOpen());
    EXPECT_FALSE(state.Stock->IsOpen());
    for (const char* lockFile : { "QUINTAR.LDB", "MOBILARO.LDB", "PICTURE.LDB", "NOTIZ.LDB", "LAGER.LDB" })
        EXPECT_FALSE(std::filesystem::exists(dataFile(lockFile))) << lockFile;
    EXPECT_EQ(readSettings(), SevenEntries);
    Shutdown(state); // a second shutdown changes nothing
    EXPECT_EQ(readSettings(), SevenEntries);
}

TEST_F(StartupTest, HandEditedSettingsAreReadAsTheyStandAndOtherLinesSurvive)
{
    createCatalogueStores();
    const std::string handEdited = "; my settings\n"
                                   "[Window]\n"
                                   "sprache=abc\n"
                                   "[MOBILARO]\n"
                                   "AKT_ANBIETER= 3\n"
                                   "AKT_FELD=3\n"
                                   "Farbe=blau\n"
                                   "[QUINTAR]\n"
                                   "FEST_ANBIETER=99999\n"
                                   "MaintenanceCode=12.34\n";
    writeSettings(handEdited);
    AppState state;
    Startup(state, programDirectory());
    EXPECT_EQ(state.Settings.Language(), 0); // letters only
    EXPECT_EQ(state.Settings.TargetSupplier(), 3); // with a leading blank
    EXPECT_EQ(state.Settings.LockPosition(), 3); // without
    EXPECT_EQ(state.Settings.MasterSupplier(), 1); // beyond 16 bits: the default
    EXPECT_EQ(state.MaintenanceCode, "12.34");

    state.Settings.SetTargetSupplier(7);
    Shutdown(state);
    EXPECT_EQ(readSettings(),
        "; my settings\n"
        "[Window]\n"
        "sprache= 0\n"
        "[MOBILARO]\n"
        "AKT_ANBIETER= 7\n"
        "AKT_FELD= 3\n"
        "Farbe=blau\n"
        "[QUINTAR]\n"
        "FEST_ANBIETER= 1\n"
        "MaintenanceCode=12.34\n"
        "\n"
        "[Installable ISAMs]\n"
        "dBASE III=C:\\WINDOWS\\SYSTEM\\xbs110.dll\n"
        "dBASE IV=C:\\WINDOWS\\SYSTEM\\xbs110.dll\n"
        "\n"
        "[dBASE ISAM]\n"
        "Deleted=On\n");
}

// Sets the locale variables for its lifetime, LC_MESSAGES and LANG unset
// unless given.
class LocaleEnvironment {
public:
    LocaleEnvironment(const char* lcAll, const char* lcMessages = nullptr, const char* lang = nullptr)
    {
        for (const char* name : Names) {
            const char* old = std::getenv(name);
            saved_.push_back(old ? std::optional<std::string>(old) : std::nullopt);
        }
        const char* values[] = { lcAll, lcMessages, lang };
        for (std::size_t i = 0; i < std::size(Names); ++i)
            values[i] ? ::setenv(Names[i], values[i], 1) : ::unsetenv(Names[i]);
    }
    ~LocaleEnvironment()
    {
        for (std::size_t i = 0; i < std::size(Names); ++i)
            saved_[i] ? ::setenv(Names[i], saved_[i]->c_str(), 1) : ::unsetenv(Names[i]);
    }

private:
    static constexpr const char* Names[] = { "LC_ALL", "LC_MESSAGES", "LANG" };
    std::vector<std::optional<std::string>> saved_;
};

TEST(LanguageOfLocaleTest, TheFiveLanguagesAndAnythingElseGerman)
{
    struct Case {
        const char* name;
        int language;
    };
    for (const Case& c :
        { Case { "en_US.UTF-8", 1 }, Case { "en_GB", 1 }, Case { "de_AT.UTF-8", 2 }, Case { "fr_CH.UTF-8", 3 },
            Case { "fr", 3 }, Case { "it_IT@euro", 4 }, Case { "es_ES.UTF-8", 5 }, Case { "pt_BR.UTF-8", 2 },
            Case { "C", 2 }, Case { "C.UTF-8", 2 }, Case { "POSIX", 2 }, Case { "", 2 }, Case { "english", 2 } })
        EXPECT_EQ(LanguageOfLocaleName(c.name), c.language) << c.name;

    // The locale of messages: LC_ALL, then LC_MESSAGES, then LANG.
    struct Variables {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        int language;
    };
    for (const Variables& v : { Variables { "it_IT.UTF-8", "fr_FR.UTF-8", "en_US.UTF-8", 4 },
             Variables { nullptr, "fr_FR.UTF-8", "en_US.UTF-8", 3 }, Variables { "", "", "es_ES.UTF-8", 5 },
             Variables { nullptr, nullptr, nullptr, 2 } }) {
        LocaleEnvironment locale(v.lcAll, v.lcMessages, v.lang);
        EXPECT_EQ(LanguageOfLocale(), v.language) << (v.lang ? v.lang : "(no LANG)");
    }
}

TEST_F(StartupTest, FirstStartSpeaksTheLocalesLanguageWritesItAtShutdownAndAStoredLanguageWins)
{
    createCatalogueStores();
    {
        LocaleEnvironment english(nullptr, nullptr, "en_US.UTF-8");
        AppState state;
        Startup(state, programDirectory());
        EXPECT_EQ(state.Settings.Language(), 1); // no settings file yet
        Shutdown(state);
    }
    EXPECT_NE(readSettings().find("SPRACHE= 1\n"), std::string::npos) << readSettings();
    {
        LocaleEnvironment french("fr_FR.UTF-8");
        AppState state;
        Startup(state, programDirectory());
        EXPECT_EQ(state.Settings.Language(), 1); // the stored language, whatever the locale
        Shutdown(state);
    }
    // A settings file without a language (the maintenance code written
    // before the first start) still starts in the locale's; one holding a
    // language, even an odd one, starts in that.
    for (const auto& [settings, language] : { std::pair { "[QUINTAR]\nMaintenanceCode=12.34\n", 3 },
             std::pair { "[WINDOW]\nSPRACHE=2\n", 2 }, std::pair { "[WINDOW]\nSPRACHE=\n", 0 } }) {
        writeSettings(settings);
        LocaleEnvironment french("fr_FR.UTF-8");
        AppState state;
        Startup(state, programDirectory());
        EXPECT_EQ(state.Settings.Language(), language) << settings;
        Shutdown(state);
    }
}

TEST_F(StartupTest, NegativeAndOutOfRangeSettings)
{
    createCatalogueStores();
    writeSettings("[WINDOW]\nSPRACHE=-32768\n[MOBILARO]\nAKT_ANBIETER=-32769\nAKT_FELD= 32767\n");
    AppState state;
    Startup(state, programDirectory());
    EXPECT_EQ(state.Settings.Language(), -32768);
    EXPECT_EQ(state.Settings.TargetSupplier(), 4);
    EXPECT_EQ(state.Settings.LockPosition(), 32767);
    Shutdown(state);
    EXPECT_NE(readSettings().find("SPRACHE=-32768\n"), std::string::npos);
}

TEST_F(StartupTest, MissingCatalogueStoreOrTableFailsWithTheStoresErrorAndIsNotCreated)
{
    const struct {
        const char* file;
        bool tableOnly; // the file is there but its table is not
    } cases[] = { { "QUINTAR.MDB", false }, { "MOBILARO.MDB", false }, { "PICTURE.MDB", false },
        { "PICTURE.MDB", true }, { "QUINTAR.MDB", true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.tableOnly ? " without its table" : ""));
        std::filesystem::remove_all(programDirectory());
        std::filesystem::create_directories(programDirectory());
        createCatalogueStores();
        std::filesystem::remove(dataFile(c.file));
        if (c.tableOnly)
            store::Database::CreateDatabase(dataFile(c.file))->Close();

        AppState state;
        StoreSizeTexts sizes;
        EXPECT_THROW(sizes = Startup(state, programDirectory()), store::StoreError);
        Shutdown(state);
        EXPECT_EQ(FileExists(dataFile(c.file)), c.tableOnly);
        for (const char* lockFile : { "QUINTAR.LDB", "MOBILARO.LDB", "PICTURE.LDB", "NOTIZ.LDB" })
            EXPECT_FALSE(std::filesystem::exists(dataFile(lockFile))) << lockFile;
        for (OpenStore* store : { &state.KeyBlanks, &state.Vehicles, &state.Pictures, &state.Notes })
            EXPECT_TRUE(!store->database || !store->database->IsOpen());
    }
    EXPECT_TRUE(dialogs.boxes.empty()); // the caller reports it
}

TEST_F(StartupTest, NotesStoreThatCannotBeCreatedTurnsNotesOffForTheRun)
{
    // Tests run as root, which ignores file permissions: NOTIZ.MDB cannot be
    // made because a folder of that name is in the way.
    createCatalogueStores();
    std::filesystem::create_directory(dataFile("NOTIZ.MDB"));
    std::ofstream(dataFile("NOTIZ.LDB")) << "otherhost 42\n";

    AppState state;
    Startup(state, programDirectory());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Konnte Datei *NOTIZ.MDB* nicht anlegen!");
    EXPECT_EQ(dialogs.boxes[0].title, "Quintar II");
    EXPECT_EQ(dialogs.boxes[0].icon, MessageIcon::Information);
    EXPECT_EQ(dialogs.boxes[0].buttons, MessageButtons::Ok);
    EXPECT_TRUE(state.NotesUnavailable);
    EXPECT_FALSE(state.Notes.isOpen());
    EXPECT_TRUE(state.KeyBlanks.isOpen() && state.Vehicles.isOpen() && state.Pictures.isOpen());

    Shutdown(state);
    EXPECT_TRUE(std::filesystem::exists(dataFile("NOTIZ.LDB"))); // the notes store is not touched
    EXPECT_TRUE(std::filesystem::is_directory(dataFile("NOTIZ.MDB")));
    EXPECT_FALSE(std::filesystem::exists(dataFile("QUINTAR.LDB")));
}

TEST_F(StartupTest, StockStoreThatCannotBeCreatedTurnsTheStockOffForTheRun)
{
    createCatalogueStores();
    std::filesystem::create_directory(dataFile("LAGER.MDB"));
    AppState state;
    Startup(state, programDirectory());
    EXPECT_EQ(dialogs.boxTexts(), std::vector<std::string> { "Konnte Datei *LAGER.MDB* nicht anlegen!" });
    EXPECT_TRUE(state.StockUnavailable);
    EXPECT_FALSE(state.Stock);
    EXPECT_FALSE(state.NotesUnavailable);
    EXPECT_TRUE(state.KeyBlanks.isOpen() && state.Notes.isOpen());
    Shutdown(state);
    EXPECT_TRUE(std::filesystem::is_directory(dataFile("LAGER.MDB")));
}

TEST_F(StartupTest, ANotesStoreThatCannotBeMadeLeavesNothingBehindAndIsTriedAgainAtTheNextStart)
{
    createCatalogueStores();
    std::filesystem::create_directory(dataFile("NOTIZ.MDB"));
    {
        AppState state;
        Startup(state, programDirectory());
        EXPECT_EQ(dialogs.boxTexts(), std::vector<std::string> { "Konnte Datei *NOTIZ.MDB* nicht anlegen!" });
        EXPECT_TRUE(state.NotesUnavailable);
        EXPECT_TRUE(state.KeyBlanks.isOpen() && state.Vehicles.isOpen() && state.Pictures.isOpen());
        Shutdown(state);
        EXPECT_TRUE(std::filesystem::is_empty(dataFile("NOTIZ.MDB"))) << "what was not ours stays as it was";
        for (const auto& entry : std::filesystem::directory_iterator(programDirectory()))
            EXPECT_TRUE(entry.path().filename() == "NOTIZ.MDB" || entry.path().extension() == ".MDB")
                << "left behind: " << entry.path().filename();
    }
    std::filesystem::remove(dataFile("NOTIZ.MDB"));
    dialogs.clear();
    AppState state;
    Startup(state, programDirectory());
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(state.Notes.isOpen());
    Shutdown(state);
}

TEST_F(StartupTest, ExistingNotesStoreIsOpenedAsItIs)
{
    createCatalogueStores();
    {
        auto notes = store::Database::CreateDatabase(dataFile("NOTIZ.MDB"));
        CreateNotesTable(*notes);
        auto table = notes->OpenTable("NOTIZ");
        table->AddNew();
        table->SetValue("BEZEICHNUNG",
            std::string("\x03"
                        "BOE123"));
        table->SetValue("NOTIZ", std::string("Vorsicht"));
        table->Update();
        table->Close();
        notes->Close();
    }
    AppState state;
    Startup(state, programDirectory());
    state.NotesTable().MoveFirst();
    ASSERT_FALSE(state.NotesTable().EOF());
    EXPECT_EQ(state.NotesTable().Text("NOTIZ"), "Vorsicht");
    Shutdown(state);
}

// One counter's start: waits for the start signal, starts, writes its note,
// tells it has written, waits until the other has written too, and then
// looks for both notes through the store it holds open.
CounterOutcome StartCounter(
    const std::string& programDirectory, const std::string& name, int go, int written, int bothWritten)
{
    char c = 0;
    (void)!::read(go, &c, 1);
    AppState state;
    CounterOutcome outcome = StartAndWriteNote(state, programDirectory, name);
    if (outcome == CounterOutcome::NotesOpen)
        (void)!::write(written, "w", 1);
    ::close(written);
    if (outcome == CounterOutcome::NotesOpen) {
        (void)!::read(bothWritten, &c, 1);
        if (NoteNames(state.NotesTable()) != std::set<std::string> { "counter 1", "counter 2" })
            outcome = CounterOutcome::NotesNotShared;
    }
    Shutdown(state);
    return outcome;
}

// Two programs started at the same moment on a fresh data folder (two
// counters, or a double-click) race to make NOTIZ.MDB. Both must end with the
// one store open, so neither's notes go into a file the other removed.
TEST_F(StartupTest, TwoProgramsStartedTogetherShareOneNotesStore)
{
    createCatalogueStores();
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::filesystem::remove(dataFile("NOTIZ.MDB"));
        int go[2], written[2], bothWritten[2];
        ASSERT_EQ(::pipe(go), 0);
        ASSERT_EQ(::pipe(written), 0);
        ASSERT_EQ(::pipe(bothWritten), 0);
        pid_t counters[2];
        for (int i = 0; i < 2; ++i) {
            counters[i] = ::fork();
            if (counters[i] == 0) {
                ::alarm(60);
                ::close(go[1]);
                ::close(written[0]);
                ::close(bothWritten[1]);
                const CounterOutcome outcome = StartCounter(
                    programDirectory(), "counter " + std::to_string(i + 1), go[0], written[1], bothWritten[0]);
                ::_exit(static_cast<int>(outcome));
            }
        }
        ::close(go[0]);
        ::close(written[1]);
        ::close(bothWritten[0]);
        ::close(go[1]); // both read the end of the pipe at once
        char c[2];
        for (ssize_t n = 0, got; n < 2 && (got = ::read(written[0], c, 2)) > 0;)
            n += got;
        ::close(written[0]);
        ::close(bothWritten[1]);
        for (pid_t counter : counters) {
            int status = 0;
            ::waitpid(counter, &status, 0);
            const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            EXPECT_EQ(code, 0) << DescribeOutcome(code);
        }

        if (FileExists(dataFile("NOTIZ.MDB"))) {
            auto notes = store::Database::OpenDatabase(dataFile("NOTIZ.MDB"));
            auto table = notes->OpenTable(schema::NotesTableName);
            EXPECT_EQ(NoteNames(*table), (std::set<std::string> { "counter 1", "counter 2" }));
            table->Close();
            notes->Close();
        } else {
            ADD_FAILURE() << "no NOTIZ.MDB left";
        }
        for (const auto& entry : std::filesystem::directory_iterator(programDirectory()))
            EXPECT_NE(entry.path().filename().string()[0], '.') << "left behind: " << entry.path().filename();
        if (HasFailure())
            break;
    }
}

TEST_F(StartupTest, ExistingNotesStoreWithoutItsTableFails)
{
    createCatalogueStores();
    store::Database::CreateDatabase(dataFile("NOTIZ.MDB"))->Close();
    AppState state;
    EXPECT_THROW(Startup(state, programDirectory()), store::StoreError);
    Shutdown(state);
    EXPECT_FALSE(std::filesystem::exists(dataFile("QUINTAR.LDB")));
}

TEST_F(StartupTest, ShutdownRemovesLeftOverLockFiles)
{
    createCatalogueStores();
    // Lock files of a program on another machine: the store leaves them, the shutdown deletes them.
    for (const char* lockFile : { "QUINTAR.LDB", "MOBILARO.LDB", "PICTURE.LDB", "NOTIZ.LDB" })
        std::ofstream(dataFile(lockFile)) << "otherhost 4242\n";
    AppState state;
    Startup(state, programDirectory());
    Shutdown(state);
    for (const char* lockFile : { "QUINTAR.LDB", "MOBILARO.LDB", "PICTURE.LDB", "NOTIZ.LDB" })
        EXPECT_FALSE(std::filesystem::exists(dataFile(lockFile))) << lockFile;
}

TEST(StoreSizeTextTest, GroupsDigitsByThreesWithTheSeparator)
{
    const struct {
        std::uint64_t bytes;
        const char* separator;
        const char* expected;
    } cases[] = {
        { 0, ".", " Byte" },
        { 7, ".", "7 Byte" },
        { 999, ",", "999 Byte" },
        { 1000, ".", "1.000 Byte" },
        { 1234567, ",", "1,234,567 Byte" },
        { 123456789, ".", "123.456.789 Byte" },
        { 12345678901ULL, ".", "12.345.678.901 Byte" },
        { 1234567, "\xA0",
            "1\xA0"
            "234\xA0"
            "567 Byte" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatByteCount(c.bytes, c.separator), c.expected) << c.bytes;

    test::TempDir dir;
    EXPECT_EQ(StoreSizeText(dir.file("QUINTAR.MDB")), "NA");
    EXPECT_EQ(StoreSizeText(dir.dir()), "NA");
    std::ofstream(dir.file("EMPTY.MDB"));
    EXPECT_EQ(StoreSizeText(dir.file("EMPTY.MDB")), " Byte");
}

TEST(LogoAnimationTest, CellsRunOneToSeventeenThenZero)
{
    LogoAnimation animation;
    EXPECT_EQ(animation.cell(), 0);
    for (int tick = 1; tick <= 17; ++tick)
        EXPECT_EQ(animation.tick(), tick);
    EXPECT_EQ(animation.tick(), 0); // the 18th tick
    EXPECT_EQ(animation.tick(), 1);
    EXPECT_EQ(LogoAnimation::cellLeft(7), 66);
    EXPECT_EQ(LogoAnimation::cellTop(7), 61);
    EXPECT_EQ(LogoAnimation::cellLeft(17), 330);
    EXPECT_EQ(LogoAnimation::cellTop(17), 122);
}

} // namespace
} // namespace quintar
