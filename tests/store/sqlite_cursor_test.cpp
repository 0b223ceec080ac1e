// What the SQLite engine's cursor queries do inside SQLite: their plans, how
// far they read ahead, and that no read transaction outlives a call.

#include "store/sqlite_handle.h"
#include "store/store.h"
#include "table_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>
#include <sstream>
#include <vector>

using namespace quintar::store;
using quintar::test::Blanks20;
using quintar::test::Value;

namespace {

struct Fixture : quintar::test::TableFixture {
    Fixture()
        : TableFixture(quintar::test::StoreFactories().front())
    {
    }
};

} // namespace

// The cursor's queries must use the current index and stay logarithmic: a
// plan that scans or sorts would grow with the number of duplicate keys.
TEST(SqliteCursor, CursorQueriesSearchTheIndex)
{
    Fixture f;
    for (int i = 0; i < 50; ++i)
        f.Add(i % 5 ? Blanks20 : std::to_string(i), i % 2 ? Value("1") : std::nullopt);
    std::set<std::string> sqls;
    sqlite3_trace_v2(
        SqliteHandle(*f.db), SQLITE_TRACE_STMT,
        [](unsigned, void* ctx, void* p, void*) {
            static_cast<std::set<std::string>*>(ctx)->insert(sqlite3_sql(static_cast<sqlite3_stmt*>(p)));
            return 0;
        },
        &sqls);
    for (const char* index : { "K", "KV" }) {
        f.t->SetIndex(index);
        f.WalkForward();
        f.WalkBackward();
        for (const char* cmp : { "=", ">", ">=" })
            f.t->Seek(cmp, Blanks20);
    }
    sqlite3_trace_v2(SqliteHandle(*f.db), 0, nullptr, nullptr);

    int checked = 0;
    for (const std::string& sql : sqls) {
        if (sql.find("INDEXED BY") == std::string::npos)
            continue;
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(SqliteHandle(*f.db), ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &st, nullptr),
            SQLITE_OK);
        std::string plan;
        while (sqlite3_step(st) == SQLITE_ROW)
            plan += reinterpret_cast<const char*>(sqlite3_column_text(st, 3)) + std::string("\n");
        sqlite3_finalize(st);
        SCOPED_TRACE(sql + "\n" + plan);
        const bool firstOrLast = sql.find("WHERE 1 ") != std::string::npos;
        std::istringstream lines(plan);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("SCAN T", 0) == 0) {
                EXPECT_TRUE(firstOrLast) << line;
            }
            if (line.rfind("SEARCH", 0) == 0 || line.rfind("SCAN T", 0) == 0) {
                // A page reading only indexed fields needs no table row at all.
                EXPECT_TRUE(line.find("USING INDEX") != std::string::npos
                    || line.find("USING COVERING INDEX") != std::string::npos)
                    << line;
            }
            EXPECT_EQ(line.find("TEMP B-TREE"), std::string::npos) << line;
        }
        ++checked;
    }
    EXPECT_GT(checked, 10);
}

// After a pause (Refresh) a cursor taking one step per action reads one row
// per step; one that came to its row by a Seek or a bookmark reads a page
// ahead, as a page fill walks on from there.
TEST(SqliteCursor, StepsAfterAPauseReadOneRowOrAPage)
{
    Fixture f;
    std::vector<quintar::store::Bookmark> rows;
    for (int i = 0; i < 60; ++i)
        rows.push_back(f.Add(std::to_string(100 + i)));
    f.t->SetIndex("K");
    std::vector<int> limits; // the rows each step query asks for
    sqlite3_trace_v2(
        SqliteHandle(*f.db), SQLITE_TRACE_STMT,
        [](unsigned, void* ctx, void* p, void*) {
            auto* st = static_cast<sqlite3_stmt*>(p);
            if (std::string(sqlite3_sql(st)).find(" AS depth,") == std::string::npos)
                return 0;
            char* expanded = sqlite3_expanded_sql(st);
            const std::string text = expanded;
            sqlite3_free(expanded);
            static_cast<std::vector<int>*>(ctx)->push_back(std::stoi(text.substr(text.rfind("LIMIT ") + 6)));
            return 0;
        },
        &limits);

    f.t->Seek("=", "130");
    for (int i = 0; i < 6; ++i) {
        f.db->Refresh();
        if (i % 2)
            f.t->MoveNext();
        else
            f.t->MovePrevious();
    }
    f.db->Refresh();
    f.t->SetBookmark(rows[40]);
    f.t->MoveNext();
    EXPECT_EQ(f.t->Text("K"), "141");
    sqlite3_trace_v2(SqliteHandle(*f.db), 0, nullptr, nullptr);

    ASSERT_EQ(limits.size(), 7u);
    EXPECT_GE(limits.front(), 17) << "the first step after the Seek";
    EXPECT_EQ(std::vector<int>(limits.begin() + 1, limits.end() - 1), std::vector<int>(5, 1)) << "single steps";
    EXPECT_GE(limits.back(), 17) << "the first step after the bookmark";
}

// Between calls the store holds no read transaction: another program can
// checkpoint the whole WAL away, and its changes show after Refresh (this
// connection's own changes, through any cursor, show at once).
TEST(SqliteCursor, NoReadTransactionOutlivesACallAndChangesShow)
{
    Fixture f;
    for (int i = 0; i < 40; ++i)
        f.Add(Blanks20, std::to_string(i % 10));
    f.t->SetIndex("K");
    f.t->MoveFirst();
    f.t->MoveNext(); // rows ahead are read now
    EXPECT_EQ(f.t->Text("V"), "1");

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(f.db->Path().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "UPDATE T SET V=x'58' WHERE rowid=3", nullptr, nullptr, nullptr), SQLITE_OK);
    int logFrames = -1, checkpointed = -1;
    EXPECT_EQ(
        sqlite3_wal_checkpoint_v2(other, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &checkpointed), SQLITE_OK);
    EXPECT_EQ(logFrames, 0);
    sqlite3_close(other);

    f.db->Refresh();
    f.t->MoveNext();
    EXPECT_EQ(f.t->Text("V"), "X");

    auto second = f.db->OpenTable("T");
    second->SetBookmark(4);
    second->Edit();
    second->SetValue("V", std::string("Y"));
    second->Update();
    f.t->MoveNext();
    EXPECT_EQ(f.t->Text("V"), "Y");
}
