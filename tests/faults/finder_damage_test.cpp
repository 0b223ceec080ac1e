// A key-blank store whose number index pages were overwritten: the finder
// window reports the damage as every other read of the store does (a stop
// message, then the program ends with status 1), as quintar-admin find says
// it, rather than showing an empty list as if the blank did not exist.

#include "maintenance/dbf_writer.h"
#include "store/catalogue_schema.h"
#include "support/temp_dir.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <vector>

namespace quintar::test {
namespace {

class FinderDamageTest : public ::testing::Test {
protected:
    TempDir data, config, sources;

    void SetUp() override
    {
        std::vector<std::vector<std::pair<std::string, std::string>>> blanks;
        for (int i = 1; i <= 2000; ++i)
            blanks.push_back({ { "ERR", "E" + std::to_string(i) }, { "BOE", "B" + std::to_string(i) } });
        WriteDbf(sources.file("PREISE.DBF"), KeyBlankDbf(blanks));
        ASSERT_EQ(admin({ "create" }), 0);
        ASSERT_EQ(admin({ "import-keyblanks", QString::fromStdString(sources.file("PREISE.DBF")) }), 0);
    }

    int admin(const QStringList& arguments, std::string* err = nullptr)
    {
        QProcess program;
        program.start(QUINTAR_ADMIN, QStringList { "--data", QString::fromStdString(data.dir()) } + arguments);
        EXPECT_TRUE(program.waitForFinished(60000));
        if (err)
            *err = program.readAllStandardError().toStdString();
        return program.exitCode();
    }

    // The catalogue program's finder, `text` typed: what it printed, and its
    // exit status (ended by SIGTERM once it had nothing more to say).
    std::pair<std::string, int> find(const char* text)
    {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(config.path().string()));
        program.setProcessEnvironment(env);
        program.start(SIGNALLED_CATALOGUE, { QString::fromStdString(data.dir()), "find", text });
        std::string said;
        while (said.find("done\n") == std::string::npos && program.state() != QProcess::NotRunning) {
            program.waitForReadyRead(1000);
            said += program.readAllStandardOutput().toStdString();
        }
        if (program.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
            EXPECT_TRUE(program.waitForFinished(60000));
        }
        said += program.readAllStandardOutput().toStdString();
        return { said, program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1 };
    }

    // Overwrites every page of the number index's table and its indexes.
    void damageNumberIndex()
    {
        const std::string store = data.file(schema::KeyBlankStore);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* pages = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db,
                      "SELECT pageno FROM dbstat WHERE name IN "
                      "(SELECT name FROM sqlite_master WHERE tbl_name = ?) AND pageno > 1",
                      -1, &pages, nullptr),
            SQLITE_OK);
        sqlite3_bind_text(pages, 1, schema::NumberIndexTableName, -1, SQLITE_STATIC);
        std::vector<long> numbers;
        while (sqlite3_step(pages) == SQLITE_ROW)
            numbers.push_back(sqlite3_column_int64(pages, 0));
        sqlite3_finalize(pages);
        int pageSize = 0;
        sqlite3_stmt* size = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &size, nullptr);
        if (sqlite3_step(size) == SQLITE_ROW)
            pageSize = sqlite3_column_int(size, 0);
        sqlite3_finalize(size);
        sqlite3_close(db);
        ASSERT_GT(numbers.size(), 2u);
        ASSERT_GT(pageSize, 0);
        std::fstream file(store, std::ios::in | std::ios::out | std::ios::binary);
        const std::string garbage(static_cast<std::size_t>(pageSize), '\x5A');
        for (long page : numbers) {
            file.seekp((page - 1) * pageSize);
            file.write(garbage.data(), pageSize);
        }
        ASSERT_TRUE(file.good());
    }
};

TEST_F(FinderDamageTest, ADamagedNumberIndexIsReportedAndTheProgramEnds)
{
    const auto [before, beforeStatus] = find("E1999");
    EXPECT_NE(before.find("found: E1999\n"), std::string::npos) << before;
    EXPECT_EQ(before.find("box:"), std::string::npos) << before;

    damageNumberIndex();
    std::string err;
    EXPECT_EQ(admin({ "find", "E1999" }, &err), 2);
    EXPECT_NE(err.find("Keine g\xC3\xBCltige Datenbank"), std::string::npos) << err; // UTF-8 on a terminal

    const auto [after, status] = find("E1999");
    EXPECT_NE(after.find("box: Keine g\xFCltige Datenbank"), std::string::npos) << after;
    EXPECT_EQ(after.find("found:"), std::string::npos) << after;
    EXPECT_EQ(status, 1) << after;
}

} // namespace
} // namespace quintar::test
