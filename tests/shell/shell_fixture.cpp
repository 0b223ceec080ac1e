#include "shell_fixture.h"

#include "shell/app_state.h"
#include "shell/startup.h"
#include "store/catalogue_schema.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quintar::test {

ShellFixture::ShellFixture()
{
    if (const char* old = std::getenv("XDG_CONFIG_HOME"))
        oldConfigHome_ = old;
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    std::filesystem::create_directories(programDirectory());
}

ShellFixture::~ShellFixture()
{
    if (oldConfigHome_)
        ::setenv("XDG_CONFIG_HOME", oldConfigHome_->c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

void ShellFixture::createCatalogueStores()
{
    auto keyBlanks = store::Database::CreateDatabase(dataFile(schema::KeyBlankStore));
    CreateKeyBlankTable(*keyBlanks)->Close();
    keyBlanks->Close();
    auto vehicles = store::Database::CreateDatabase(dataFile(schema::VehicleStore));
    CreateVehicleTable(*vehicles)->Close();
    vehicles->Close();
    auto pictures = store::Database::CreateDatabase(dataFile(schema::PictureStore));
    CreatePictureTable(*pictures);
    pictures->Close();
}

void ShellFixture::writeSettings(const std::string& content)
{
    std::filesystem::create_directories(config.path() / "quintar");
    std::ofstream(settingsFile(), std::ios::binary) << content;
}

std::string ShellFixture::readSettings() const
{
    return ReadWholeFile(settingsFile());
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

const char* DescribeOutcome(int exitCode)
{
    static const char* const texts[] = { "notes open", "start-up failed", "notes off", "its note could not be written",
        "the other's note not in its open store" };
    return exitCode >= 0 && exitCode < 5 ? texts[exitCode] : "ended abnormally";
}

CounterOutcome StartAndWriteNote(AppState& state, const DataFolder& folder, const std::string& name)
{
    try {
        Startup(state, folder);
    } catch (const std::exception&) {
        return CounterOutcome::StartFailed;
    }
    if (state.NotesUnavailable)
        return CounterOutcome::NotesOff;
    try {
        state.NotesTable().AddNew();
        state.NotesTable().SetValue("BEZEICHNUNG", name);
        state.NotesTable().SetValue("NOTIZ", std::string("from ") + name);
        state.NotesTable().Update();
    } catch (const std::exception&) {
        return CounterOutcome::NoteNotWritten;
    }
    return CounterOutcome::NotesOpen;
}

std::set<std::string> NoteNames(store::Table& notes)
{
    std::set<std::string> names;
    for (notes.MoveFirst(); !notes.EOF(); notes.MoveNext())
        names.insert(notes.Text("BEZEICHNUNG"));
    return names;
}

} // namespace quintar::test
