#include "platform/directories.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace quintar {
namespace {

TEST(DirectoriesTest, DataDirectoryFollowsTheProgramFolderUnlessItHoldsCapitalVB)
{
    const std::string dev = DevelopmentDataDirectory();
    ASSERT_FALSE(dev.empty());
    EXPECT_EQ(dev.front(), '/');
    EXPECT_EQ(dev.back(), '/');
    const struct {
        const char* program;
        std::string expected;
    } cases[] = {
        {"/opt/quintar", "/opt/quintar/"},
        {"/opt/quintar/", "/opt/quintar/"},
        {"/", "/"}, // the root keeps its one slash
        {"/home/anna/VBAPPS", dev},
        {"/srv/xVBx/bin/", dev},
        {"/home/anna/vbapps", "/home/anna/vbapps/"},
        {"/home/anna/Vb/", "/home/anna/Vb/"},
        {"/home/anna/vB", "/home/anna/vB/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataDirectoryFor(c.program), c.expected) << c.program;
}

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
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
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DirectoriesTest, WindowsDirectoryIsTheConfigFolderAndIsCreated)
{
    test::TempDir config;
    test::TempDir home;
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", config.path().c_str());
        EXPECT_EQ(WindowsDirectory(), config.dir() + "quintar/");
        EXPECT_TRUE(std::filesystem::is_directory(config.path() / "quintar"));
    }
    {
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

TEST(DirectoriesTest, FileExistsOnlyForOrdinaryFiles)
{
    test::TempDir dir;
    std::ofstream(dir.file("QUINTAR.MDB")) << "x";
    std::ofstream(dir.file("EMPTY.MDB"));
    std::filesystem::create_directory(dir.path() / "NOTIZ.MDB");
    std::filesystem::create_symlink(dir.path() / "QUINTAR.MDB", dir.path() / "link.MDB");

    EXPECT_TRUE(FileExists(dir.file("QUINTAR.MDB")));
    EXPECT_TRUE(FileExists(dir.file("EMPTY.MDB")));
    EXPECT_TRUE(FileExists(dir.file("link.MDB")));
    EXPECT_FALSE(FileExists(dir.file("NOTIZ.MDB")));             // a directory
    EXPECT_FALSE(FileExists(dir.file("MISSING.MDB")));
    EXPECT_FALSE(FileExists(dir.file("QUINTAR.MDB") + "/x.MDB")); // under a file
    EXPECT_FALSE(FileExists(""));
    EXPECT_EQ(FileLength(dir.file("QUINTAR.MDB")), 1u);
    EXPECT_EQ(FileLength(dir.file("EMPTY.MDB")), 0u);
    EXPECT_FALSE(FileLength(dir.file("NOTIZ.MDB")).has_value());
}

} // namespace
} // namespace quintar
