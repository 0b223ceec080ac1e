/*
 * Runs the create command of quintar-admin through RunAdmin on a temporary folder. It checks that
 * create makes missing QUINTAR.MDB and MOBILARO.MDB with their tables and no rows, leaves other
 * files and existing stores untouched, and does not make NOTIZ.MDB. Failures and usage errors must
 * return 2. --help and --version must return 0, write only to stdout, and not be taken for a
 * command.
 */
#include "admin/admin_command.h"
#include "store/catalogue_schema.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace quintar::admin {
namespace {

TEST(AdminCreateTest, CreatesMissingStoresWithEmptyTablesAndKeepsExistingOnes)
{
    test::TempDir dir;
    // A foreign PICTURE.MDB with text content, read back later to prove create never overwrote it.
    std::ofstream(dir.file("PICTURE.MDB")) << "not ours to touch";
    EXPECT_EQ(RunAdmin({ "--data", dir.path().string(), "create" }), 0);

    for (const auto& [file, table] :
        { std::pair { "QUINTAR.MDB", "QUINTAR" }, std::pair { "MOBILARO.MDB", "MOBILARO" } }) {
        auto db = store::Database::OpenDatabase(dir.file(file));
        const auto def = db->FindTableDef(table);
        ASSERT_TRUE(def.has_value()) << file;
        // The QUINTAR table is expected to have 20 fields and MOBILARO 10.
        EXPECT_EQ(def->Fields.size(), std::string(table) == "QUINTAR" ? 20u : 10u);
        auto cursor = db->OpenTable(table);
        // EOF on a freshly opened cursor means the table has no rows.
        EXPECT_TRUE(cursor->EOF());
        cursor->Close();
        db->Close();
    }
    std::ifstream picture(dir.file("PICTURE.MDB"));
    std::string content;
    std::getline(picture, content);
    EXPECT_EQ(content, "not ours to touch");
    EXPECT_FALSE(std::filesystem::exists(dir.file("NOTIZ.MDB"))); // the program makes that one

    // Any rewrite by the second run would change this timestamp.
    const auto written = std::filesystem::last_write_time(dir.file("QUINTAR.MDB"));
    EXPECT_EQ(RunAdmin({ "--data", dir.dir(), "create" }), 0); // a second run changes nothing
    EXPECT_EQ(std::filesystem::last_write_time(dir.file("QUINTAR.MDB")), written);
}

TEST(AdminCreateTest, FailuresAndUsageErrorsExitWithTwo)
{
    test::TempDir dir;
    // A directory with the store's name makes creating that one store fail.
    std::filesystem::create_directory(dir.path() / "MOBILARO.MDB"); // in the way
    EXPECT_EQ(RunAdmin({ "--data", dir.dir(), "create" }), 2);
    EXPECT_TRUE(std::filesystem::exists(dir.file("QUINTAR.MDB"))); // the others are still made
    EXPECT_TRUE(std::filesystem::exists(dir.file("PICTURE.MDB")));

    // A file where the folder should be: one line naming it, with the reason.
    testing::internal::CaptureStderr();
    // The folder path passes through a regular file, so the folder cannot be made.
    EXPECT_EQ(RunAdmin({ "--data", dir.file("QUINTAR.MDB") + "/sub", "create" }), 2);
    const std::string err = testing::internal::GetCapturedStderr();
    // rfind at position 0 tests for a prefix: the message starts with the folder, which ends in a
    // slash.
    EXPECT_EQ(err.rfind("quintar-admin: cannot create " + dir.file("QUINTAR.MDB") + "/sub/: ", 0), 0u) << err;
    // Exactly one newline means the reason fits on one line.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

    // No arguments, --data without a value, no command, an unknown command, and an extra argument
    // after create.
    const std::vector<std::vector<std::string>> usageErrors { {}, { "--data" }, { "--data", dir.dir() },
        { "frobnicate" }, { "--data", dir.dir(), "create", "extra" } };
    for (const auto& arguments : usageErrors)
        EXPECT_EQ(RunAdmin(arguments), 2) << arguments.size();

    // --help and --version among the options, never taken for a command.
    for (const char* option : { "--help", "--version" }) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // The option sits between --data and create, yet the run still ends with 0.
        EXPECT_EQ(RunAdmin({ "--data", dir.dir(), option, "create" }), 0) << option;
        EXPECT_NE(testing::internal::GetCapturedStdout(), "") << option;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << option;
    }
}

} // namespace
} // namespace quintar::admin
