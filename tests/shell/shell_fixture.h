#pragma once

// A data directory with empty catalogue stores and a configuration directory
// (XDG_CONFIG_HOME) of its own, with scripted dialogs.

#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace quintar {
struct AppState;
struct DataFolder;
namespace store {
class Table;
}
} // namespace quintar

namespace quintar::test {

class ShellFixture : public ::testing::Test {
protected:
    ShellFixture();
    ~ShellFixture() override;

    // The program folder: a subfolder of the temporary folder, without the trailing "/".
    std::string programDirectory() const { return (data.path() / "Quintar Vb").string(); }
    std::string dataDirectory() const { return programDirectory() + "/"; }
    std::string dataFile(const std::string& name) const { return dataDirectory() + name; }
    std::string settingsFile() const { return config.dir() + "quintar/MOBILARO.INI"; }

    void createCatalogueStores();
    void writeSettings(const std::string& content);
    std::string readSettings() const;

    TempDir data;
    TempDir config;
    ScriptedDialogs dialogs;

private:
    std::optional<std::string> oldConfigHome_;
};

std::string ReadWholeFile(const std::string& path);

// What one of two counters started together saw, as its child's exit code.
enum class CounterOutcome { NotesOpen, StartFailed, NotesOff, NoteNotWritten, NotesNotShared };
const char* DescribeOutcome(int exitCode);

// A counter's start: the program started into `state` (shut down by the
// caller), then a note of its own named `name` written.
CounterOutcome StartAndWriteNote(AppState& state, const DataFolder& folder, const std::string& name);

// The names of the notes stored.
std::set<std::string> NoteNames(store::Table& notes);

} // namespace quintar::test
