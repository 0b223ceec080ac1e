// The data folder: which rule finds it, and the user's folder made at the
// first start from an installation's demo catalogue.

#include "shell/app_state.h"
#include "shell/data_folder.h"
#include "shell/start_window.h"
#include "shell/startup.h"
#include "shell_fixture.h"
#include "store/catalogue_schema.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace quintar {
namespace {

namespace fs = std::filesystem;

// An installation under data/usr (program in bin/, demo catalogue in
// share/quintar-demo/) and the user's XDG_DATA_HOME in data/home.
class DataFolderTest : public test::ShellFixture {
protected:
    DataFolderTest()
    {
        if (const char* old = std::getenv("XDG_DATA_HOME"))
            oldDataHome_ = old;
        ::setenv("XDG_DATA_HOME", dataHome().c_str(), 1);
        fs::create_directories(bin());
        fs::create_directories(demo());
        makeStores(demo());
    }
    ~DataFolderTest() override
    {
        if (oldDataHome_)
            ::setenv("XDG_DATA_HOME", oldDataHome_->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

    std::string bin() const { return (data.path() / "usr/bin").string(); }
    std::string demo() const { return (data.path() / "usr/share/quintar-demo").string() + "/"; }
    std::string dataHome() const { return (data.path() / "home").string(); }
    std::string userFolder() const { return dataHome() + "/quintar/"; }
    DataFolder installed() const { return FindDataFolder({ "", bin(), "" }); }

    static void makeStores(const std::string& folder)
    {
        auto keyBlanks = store::Database::CreateDatabase(folder + schema::KeyBlankStore);
        auto table = CreateKeyBlankTable(*keyBlanks);
        table->AddNew();
        table->SetValue(0, std::string("DEMO"));
        table->Update();
        table->Close();
        keyBlanks->Close();
        auto vehicles = store::Database::CreateDatabase(folder + schema::VehicleStore);
        CreateVehicleTable(*vehicles)->Close();
        vehicles->Close();
        auto pictures = store::Database::CreateDatabase(folder + schema::PictureStore);
        CreatePictureTable(*pictures);
        pictures->Close();
    }

    // Names in the folder, hidden ones (a temporary copy) included.
    static std::vector<std::string> entries(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::optional<std::string> oldDataHome_;
};

TEST_F(DataFolderTest, TheFirstRuleThatAppliesFindsTheFolder)
{
    const std::string dev = "/build/demo/";
    std::ofstream(dataFile(schema::KeyBlankStore)) << "x"; // the program folder holds a store
    const std::string withStores = programDirectory(); // ".../Quintar Vb"
    const struct {
        DataFolderRules rules;
        std::string expected;
        bool isUserFolder;
    } cases[] = {
        { { "/srv/stores", withStores, dev }, "/srv/stores/", false }, // --data wins over everything
        { { "/srv/stores/", "/opt/VB/bin", dev }, "/srv/stores/", false },
        { { "", "/opt/VB/bin", dev }, dev, false }, // development build, "VB" in capitals
        { { "", "/srv/xVBx/bin/", dev }, dev, false },
        { { "", "/opt/VB/bin", "" }, userFolder(), true }, // installed: no "VB" rule
        { { "", withStores, dev }, withStores + "/", false }, // "Vb" is not "VB"; the folder holds QUINTAR.MDB
        { { "", bin(), dev }, userFolder(), true }, // no QUINTAR.MDB beside the program
    };
    for (const auto& c : cases) {
        const DataFolder folder = FindDataFolder(c.rules);
        EXPECT_EQ(folder.directory, c.expected) << c.rules.requested << " " << c.rules.programDirectory;
        EXPECT_EQ(folder.isUserFolder, c.isUserFolder) << c.rules.programDirectory;
    }
    EXPECT_EQ(installed().installedDemoCatalogue, bin() + "/../share/quintar-demo/");
}

TEST_F(DataFolderTest, FirstStartCopiesTheDemoIntoTheUsersFolderAndKeepsNotesThere)
{
    {
        AppState state;
        Startup(state, installed());
        EXPECT_EQ(state.DataDirectory, userFolder());
        EXPECT_TRUE(state.KeyBlanks.isOpen() && state.Notes.isOpen());
        EXPECT_EQ(state.KeyBlankTable().RecordCount(), 1); // the demo's row
        Shutdown(state);
    }
    EXPECT_TRUE(dialogs.boxes.empty());
    for (const char* store : { schema::KeyBlankStore, schema::VehicleStore, schema::PictureStore })
        EXPECT_TRUE(fs::is_regular_file(userFolder() + store)) << store;
    EXPECT_TRUE(fs::is_regular_file(userFolder() + schema::NotesStore));
    EXPECT_EQ(entries(dataHome()), std::vector<std::string> { "quintar" }); // no temporary folder left
    EXPECT_EQ(entries(demo()).size(), 3u); // the installation is untouched

    // The folder exists now: a store lost from it is reported, not copied again.
    fs::remove(userFolder() + schema::VehicleStore);
    AppState again;
    EXPECT_THROW(Startup(again, installed()), store::StoreError);
    Shutdown(again);
    EXPECT_FALSE(fs::exists(userFolder() + schema::VehicleStore));
}

TEST_F(DataFolderTest, AFolderThatCannotBeMadeIsOneMessageNamingItAndNothingHalfCopied)
{
    // A demo that lacks a store fails after two copies; a data home under a
    // file cannot hold folders at all (whoever runs the test, root included).
    fs::remove(demo() + schema::PictureStore);
    {
        StartWindow window(installed());
        EXPECT_FALSE(window.load());
    }
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find("Konnte Ordner *" + userFolder() + "* nicht anlegen!"), std::string::npos)
        << dialogs.boxes[0].text;
    EXPECT_EQ(dialogs.boxes[0].icon, MessageIcon::Stop);
    EXPECT_TRUE(entries(dataHome()).empty()); // neither the folder nor its temporary copy

    dialogs.clear();
    std::ofstream(dataHome() + "/file") << "x";
    ::setenv("XDG_DATA_HOME", (dataHome() + "/file").c_str(), 1);
    {
        StartWindow window(installed());
        EXPECT_FALSE(window.load());
    }
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find(dataHome() + "/file/quintar/"), std::string::npos) << dialogs.boxes[0].text;
}

TEST_F(DataFolderTest, AnExistingFolderIsLeftAsItStands)
{
    fs::create_directories(userFolder());
    int fills = 0;
    EXPECT_FALSE(MakeFolderWhenMissing(userFolder(), [&](const std::string&) { ++fills; }));
    EXPECT_EQ(fills, 0);
    EXPECT_TRUE(entries(userFolder()).empty());
}

} // namespace
} // namespace quintar
