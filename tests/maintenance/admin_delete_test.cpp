/*
 * Runs the admin tool's three delete commands in process against a fresh data folder, one
 * parameter set per store. SetUp makes the stores with "create" and adds two rows with a scrambled
 * value in the given field; each test then runs the command and counts the rows left by opening
 * the store anew. Without the exact "--yes" flag the command exits with 2 and deletes nothing;
 * with it the table ends empty and no lock file remains. A store that was never created makes the
 * command fail with 2.
 */
#include "admin/admin_command.h"
#include "store/catalogue_schema.h"
#include "support/temp_dir.h"
#include "text/scramble.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace quintar;
using quintar::test::TempDir;

namespace {

struct Case {
    const char* command;
    const char* storeFile;
    const char* tableName;
    const char* field;
};

std::int64_t Rows(const std::string& path, const char* table)
{
    auto db = store::Database::OpenDatabase(path);
    return db->OpenTable(table)->RecordCount();
}

class AdminDeleteTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(admin::RunAdmin({ "--data", dir.dir(), "create" }), 0);
        auto db = store::Database::OpenDatabase(path());
        auto table = db->OpenTable(GetParam().tableName);
        for (const char* value : { "A1", "B2" }) {
            table->AddNew();
            table->SetValue(GetParam().field, ScrambleText(value));
            table->Update();
        }
    }
    std::string path() { return dir.file(GetParam().storeFile); }

    TempDir dir;
};

} // namespace

TEST_P(AdminDeleteTest, RefusesWithoutYes)
{
    // No extra argument, "--force" and a bare "yes" are each refused.
    for (const std::vector<std::string>& extra : { std::vector<std::string> {}, { "--force" }, { "yes" } }) {
        std::vector<std::string> arguments { "--data", dir.dir(), GetParam().command };
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        EXPECT_EQ(admin::RunAdmin(arguments), 2);
    }
    EXPECT_EQ(Rows(path(), GetParam().tableName), 2);
}

TEST_P(AdminDeleteTest, DeletesEveryRowWithYes)
{
    EXPECT_EQ(admin::RunAdmin({ "--data", dir.dir(), GetParam().command, "--yes" }), 0);
    EXPECT_EQ(Rows(path(), GetParam().tableName), 0);
    EXPECT_FALSE(std::filesystem::exists(store::LockFilePath(path())));
}

INSTANTIATE_TEST_SUITE_P(Commands, AdminDeleteTest,
    ::testing::Values(Case { "delete-keyblanks", schema::KeyBlankStore, schema::KeyBlankTableName, "ERR" },
        Case { "delete-vehicles", schema::VehicleStore, schema::VehicleTableName, "MARKE" },
        Case { "delete-pictures", schema::PictureStore, schema::PictureTableName, "NAME" }),
    [](const auto& p) { return std::string(p.param.tableName); });

TEST(AdminDelete, AMissingStoreFails)
{
    TempDir dir;
    EXPECT_EQ(admin::RunAdmin({ "--data", dir.dir(), "delete-keyblanks", "--yes" }), 2);
    // The failing command does not create the store.
    EXPECT_FALSE(std::filesystem::exists(dir.file(schema::KeyBlankStore)));
}
