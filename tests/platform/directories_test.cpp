/*
 * Checks where the program puts its configuration and user data folders under the XDG environment
 * rules, and how FileExists and FileLength treat files, directories, links and missing paths.
 * ScopedEnv changes one environment variable for the length of a block, so each case sets only
 * what it needs and hands the environment back as it found it.
 */
#include "platform/directories.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace quintar {
namespace {

// Sets or, with a null value, unsets one variable; the destructor puts back the earlier value or
// unsets it again, so nested guards undo in reverse order of construction.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value)
        : name_(name)
    {
        // The old value is copied at once, because the setenv that follows may overwrite the
        // string getenv pointed to.
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; every caller here passes a
    // literal.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DirectoriesTest, WindowsDirectoryIsTheConfigFolderAndIsCreated)
{
    test::TempDir config;
    test::TempDir home;
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", config.path().c_str());
        // The result ends in a slash, so the expected path is config.dir() plus the folder name;
        // the call also creates that folder, which the next line checks.
        EXPECT_EQ(WindowsDirectory(), config.dir() + "quintar/");
        EXPECT_TRUE(std::filesystem::is_directory(config.path() / "quintar"));
    }
    {
        // With XDG_CONFIG_HOME unset the path falls back to HOME plus .config.
        ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
        ScopedEnv homeVar("HOME", home.path().c_str());
        EXPECT_EQ(WindowsDirectory(), home.dir() + ".config/quintar/");
        EXPECT_TRUE(std::filesystem::is_directory(home.path() / ".config" / "quintar"));
    }
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "relative/path"); // invalid by the XDG rules
        ScopedEnv homeVar("HOME", home.path().c_str());
        EXPECT_EQ(WindowsDirectory(), home.dir() + ".config/quintar/");
    }
}

TEST(DirectoriesTest, UserDataDirectoryFollowsXdgDataHomeAndIsNotCreated)
{
    test::TempDir data;
    test::TempDir home;
    ScopedEnv homeVar("HOME", home.path().c_str());
    {
        ScopedEnv xdg("XDG_DATA_HOME", data.path().c_str());
        EXPECT_EQ(UserDataDirectory(), data.dir() + "quintar/");
    }
    // Unset, empty and relative values must all give the same HOME fallback; each pass restores
    // the variable before the next one sets it.
    for (const char* unusable : { static_cast<const char*>(nullptr), "", "relative/path" }) {
        ScopedEnv xdg("XDG_DATA_HOME", unusable);
        EXPECT_EQ(UserDataDirectory(), home.dir() + ".local/share/quintar/");
    }
    // Both lookups only compute paths: neither candidate folder may exist afterwards.
    EXPECT_FALSE(std::filesystem::exists(data.path() / "quintar"));
    EXPECT_FALSE(std::filesystem::exists(home.path() / ".local"));
}

// Run by CTest, every entry of the suite's environment arrives, not only the
// first: no test falls back on the user's own data folder.
TEST(DirectoriesTest, TheSuiteRunsOnADataHomeOfItsOwn)
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // ASSERT ends the test before the string compare could read a null pointer.
    ASSERT_NE(dataHome, nullptr);
    EXPECT_STREQ(dataHome, SUITE_DATA_HOME);
    const char* logging = std::getenv("QT_LOGGING_RULES");
    ASSERT_NE(logging, nullptr);
    EXPECT_STREQ(logging, "qt.qpa.*=false");
}

TEST(DirectoriesTest, FileExistsOnlyForOrdinaryFiles)
{
    test::TempDir dir;
    // The temporary stream writes one byte and closes at the end of the statement, so the file is
    // complete before the checks.
    std::ofstream(dir.file("QUINTAR.MDB")) << "x";
    std::ofstream(dir.file("EMPTY.MDB"));
    std::filesystem::create_directory(dir.path() / "NOTIZ.MDB");
    // The link points to an ordinary file, and FileExists must follow it and count it as a file.
    std::filesystem::create_symlink(dir.path() / "QUINTAR.MDB", dir.path() / "link.MDB");

    EXPECT_TRUE(FileExists(dir.file("QUINTAR.MDB")));
    EXPECT_TRUE(FileExists(dir.file("EMPTY.MDB")));
    EXPECT_TRUE(FileExists(dir.file("link.MDB")));
    EXPECT_FALSE(FileExists(dir.file("NOTIZ.MDB"))); // a directory
    EXPECT_FALSE(FileExists(dir.file("MISSING.MDB")));
    // A path that goes on below an ordinary file cannot exist and must give false rather than an
    // error.
    EXPECT_FALSE(FileExists(dir.file("QUINTAR.MDB") + "/x.MDB")); // under a file
    EXPECT_FALSE(FileExists(""));
    EXPECT_EQ(FileLength(dir.file("QUINTAR.MDB")), 1u);
    EXPECT_EQ(FileLength(dir.file("EMPTY.MDB")), 0u);
    // A directory gives an empty optional, while an empty file gives a length of 0.
    EXPECT_FALSE(FileLength(dir.file("NOTIZ.MDB")).has_value());
}

} // namespace
} // namespace quintar
