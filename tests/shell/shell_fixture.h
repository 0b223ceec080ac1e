#pragma once

// A data directory with empty catalogue stores and a configuration directory
// (XDG_CONFIG_HOME) of its own, with scripted dialogs.

#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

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

} // namespace quintar::test
