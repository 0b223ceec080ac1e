// Cursor semantics: index order with duplicates and nulls, Seek, paging in
// both directions, BOF/EOF, Bookmark, Delete, AddNew/Edit/Update, RecordCount.

#include "store/store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>

using namespace quintar::store;
using quintar::test::TempDir;

namespace {

using Value = std::optional<std::string>;

// A table "T" with K (text 20), V (text 5), M (memo); indexes "K" on K and
// "KV" on K;V.
struct Fixture {
    TempDir dir;
    std::unique_ptr<Database> db = Database::CreateDatabase(dir.file("T.MDB"));
    std::unique_ptr<Table> t;

    Fixture()
    {
        db->AppendTableDef(TableDef{"T", {{"K", TypeText, 20}, {"V", TypeText, 5}, {"M", TypeMemo, 0}}, {{"K", "K"}}});
        db->AppendIndex("T", Index{"KV", "K;V"});
        t = db->OpenTable("T");
    }

    Bookmark Add(const Value& k, const Value& v = std::string("v"), const Value& m = std::nullopt)
    {
        t->AddNew();
        t->SetValue("K", k);
        t->SetValue("V", v);
        t->SetValue("M", m);
        t->Update();
        Bookmark last = 0;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db->Handle(), "SELECT max(rowid) FROM T", -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW)
            last = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return last;
    }

    std::vector<Bookmark> WalkForward()
    {
        std::vector<Bookmark> rows;
        for (t->MoveFirst(); !t->EOF(); t->MoveNext())
            rows.push_back(t->GetBookmark());
        return rows;
    }
    std::vector<Bookmark> WalkBackward()
    {
        std::vector<Bookmark> rows;
        for (t->MoveLast(); !t->BOF(); t->MovePrevious())
            rows.push_back(t->GetBookmark());
        return rows;
    }
};

const std::string Blanks20(20, ' ');

} // namespace

// Walks in both directions over an index whose fields hold duplicates and
// nulls must agree with the order (fields..., row) where null sorts first.
TEST(TableCursor, PagingFollowsIndexOrderWithDuplicatesAndNulls)
{
    Fixture f;
    std::mt19937 rng(7);
    const std::vector<Value> keys = {std::nullopt, std::string(""), Blanks20, "A", "B", std::string("B\0", 2), "\xFF"};
    const std::vector<Value> vals = {std::nullopt, "1", "2"};
    struct Row { Value k, v; Bookmark id; };
    std::vector<Row> rows;
    for (int i = 0; i < 150; ++i) {
        // Most rows share the blank key, as in the catalogue.
        Value k = rng() % 10 < 6 ? Value(Blanks20) : keys[rng() % keys.size()];
        Value v = vals[rng() % vals.size()];
        Bookmark id = f.Add(k, v);
        rows.push_back({k, v, id});
    }
    auto less = [](const Value& a, const Value& b) { return b && (!a || *a < *b); };
    for (const char* index : {"", "K", "KV"}) {
        SCOPED_TRACE(index);
        std::vector<Row> expected = rows;
        std::stable_sort(expected.begin(), expected.end(), [&](const Row& a, const Row& b) {
            if (*index) {
                if (less(a.k, b.k) || less(b.k, a.k))
                    return less(a.k, b.k);
                if (std::string(index) == "KV" && (less(a.v, b.v) || less(b.v, a.v)))
                    return less(a.v, b.v);
            }
            return a.id < b.id;
        });
        std::vector<Bookmark> ids;
        for (const Row& r : expected)
            ids.push_back(r.id);
        if (*index)
            f.t->SetIndex(index);
        EXPECT_EQ(f.WalkForward(), ids);
        std::reverse(ids.begin(), ids.end());
        EXPECT_EQ(f.WalkBackward(), ids);
    }
}

TEST(TableCursor, BofAndEofAtBothEnds)
{
    Fixture f;
    EXPECT_TRUE(f.t->BOF() && f.t->EOF()); // empty table
    f.t->MoveFirst();
    EXPECT_TRUE(f.t->BOF() && f.t->EOF());
    const Bookmark a = f.Add("A");
    const Bookmark b = f.Add("B");
    f.t->SetIndex("K");

    f.t->MoveLast();
    f.t->MoveNext();
    EXPECT_TRUE(f.t->EOF());
    EXPECT_FALSE(f.t->BOF());
    EXPECT_THROW(f.t->GetBookmark(), StoreError);
    f.t->MoveNext(); // stays past the end
    EXPECT_TRUE(f.t->EOF());
    f.t->MovePrevious();
    EXPECT_EQ(f.t->GetBookmark(), b);

    f.t->MoveFirst();
    f.t->MovePrevious();
    EXPECT_TRUE(f.t->BOF());
    EXPECT_FALSE(f.t->EOF());
    f.t->MoveNext();
    EXPECT_EQ(f.t->GetBookmark(), a);
}

TEST(TableCursor, SeekComparesLeadingFieldAndSetsNoMatch)
{
    Fixture f;
    f.Add(Blanks20);
    f.Add(std::nullopt);
    const Bookmark a = f.Add("A", "2");
    const Bookmark b1 = f.Add("B", "9");
    f.Add(Blanks20);
    const Bookmark b2 = f.Add("B", "1");
    const Bookmark c = f.Add("C");
    struct Case { const char* index; const char* cmp; std::string key; Bookmark want; };
    const Bookmark none = -1;
    const Case cases[] = {
        {"K", "=", "B", b1},        {"K", ">=", "B", b1}, {"K", ">", "B", c},   {"K", ">", Blanks20, a},
        {"K", ">=", "", f.Add(std::string(""), "0")}, // empty text sorts before blanks, null before it
        {"K", "=", "BB", none},     {"K", ">", "C", none}, {"K", "=", "b", none},
        {"KV", "=", "B", b2},       {"KV", ">", "A", b2},  {"KV", ">=", "A", a},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.index) + " " + k.cmp + " '" + k.key + "'");
        f.t->SetIndex(k.index);
        f.t->SetBookmark(c);
        f.t->Seek(k.cmp, k.key);
        EXPECT_EQ(f.t->NoMatch(), k.want == none);
        if (k.want != none) {
            EXPECT_EQ(f.t->GetBookmark(), k.want);
        }
    }
    f.t->Seek("=", "A");
    EXPECT_FALSE(f.t->NoMatch()); // a later success clears it

    EXPECT_THROW(f.t->Seek("<", "A"), StoreError);
    auto fresh = f.db->OpenTable("T");
    EXPECT_THROW(fresh->Seek("=", "A"), StoreError); // no index current
}

TEST(TableCursor, SetIndexKeepsTheCurrentRowAndBookmarkReturnsToIt)
{
    Fixture f;
    for (const char* k : {"D", "A", "C", "B"})
        f.Add(k);
    f.t->SetIndex("K");
    f.t->Seek("=", "C");
    const Bookmark c = f.t->GetBookmark();
    f.t->SetIndex("");
    EXPECT_EQ(f.t->Index(), "");
    EXPECT_EQ(f.t->GetBookmark(), c);
    f.t->MoveNext(); // rowid order now: C was added third, B fourth
    EXPECT_EQ(f.t->Text("K"), "B");
    f.t->SetIndex("KV");
    f.t->MovePrevious(); // index order: A B C D
    EXPECT_EQ(f.t->Text("K"), "A");
    f.t->SetBookmark(c);
    EXPECT_EQ(f.t->Text("K"), "C");
    f.t->MoveNext();
    EXPECT_EQ(f.t->Text("K"), "D");
    EXPECT_THROW(f.t->SetBookmark(9999), StoreError);
    EXPECT_THROW(f.t->SetIndex("NOPE"), StoreError);
}

TEST(TableCursor, DeleteThenMoveReachesTheNeighbours)
{
    Fixture f;
    std::vector<Bookmark> ids;
    for (int i = 0; i < 6; ++i)
        ids.push_back(f.Add(Blanks20)); // all duplicates: order is by row alone
    f.t->SetIndex("K");
    f.t->SetBookmark(ids[2]);
    f.t->Delete();
    EXPECT_THROW(f.t->Value("K"), StoreError);
    EXPECT_THROW(f.t->GetBookmark(), StoreError);
    f.t->MoveNext();
    EXPECT_EQ(f.t->GetBookmark(), ids[3]);

    f.t->Delete();
    f.t->MovePrevious();
    EXPECT_EQ(f.t->GetBookmark(), ids[1]);

    // Emptying the table row by row, as the picture window does.
    for (f.t->MoveFirst(); !f.t->EOF(); f.t->MoveNext())
        f.t->Delete();
    EXPECT_EQ(f.t->RecordCount(), 0);
}

TEST(TableCursor, AddNewKeepsPositionEditMovesRowWithinIndex)
{
    Fixture f;
    f.Add("B");
    f.t->SetIndex("K");
    f.t->MoveFirst();
    const Bookmark b = f.t->GetBookmark();
    f.Add("A");
    f.Add("C");
    EXPECT_EQ(f.t->GetBookmark(), b);
    EXPECT_EQ(f.t->Text("K"), "B");

    f.t->Edit();
    f.t->SetValue("K", std::string("Z"));
    EXPECT_EQ(f.t->Text("K"), "Z"); // the edit buffer
    f.t->Update();
    EXPECT_EQ(f.t->GetBookmark(), b);
    f.t->MovePrevious();
    EXPECT_EQ(f.t->Text("K"), "C");

    f.t->Edit();
    f.t->SetValue("K", std::string("Q"));
    f.t->CancelUpdate();
    EXPECT_EQ(f.t->Text("K"), "C");
    EXPECT_THROW(f.t->SetValue("K", std::string("X")), StoreError); // not editing
    EXPECT_THROW(f.t->Update(), StoreError);
}

TEST(TableCursor, UpdateRefusesTextLongerThanItsField)
{
    Fixture f;
    f.Add("A", "12345");
    f.t->AddNew();
    f.t->SetValue("K", std::string("B"));
    f.t->SetValue("V", std::string("123456"));
    try {
        f.t->Update();
        FAIL() << "accepted";
    } catch (const StoreError& e) {
        EXPECT_NE(std::string(e.what()).find("Wert zu lang f\xFCr Feld V"), std::string::npos) << e.what();
    }
    EXPECT_EQ(f.t->RecordCount(), 1);

    f.t->MoveFirst();
    f.t->Edit();
    f.t->SetValue("K", std::string(21, 'x'));
    EXPECT_THROW(f.t->Update(), StoreError);
    f.t->CancelUpdate();
    EXPECT_EQ(f.t->Text("K"), "A");
    f.t->Edit();
    f.t->SetValue("M", std::string(100000, 'm')); // memo has no limit
    EXPECT_NO_THROW(f.t->Update());
}

TEST(TableCursor, EveryByteRoundTripsAndNullStaysNull)
{
    Fixture f;
    std::string all;
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);
    f.Add(std::string("\0\xFF\x80 ", 4), std::string("\0\0", 2), all);
    f.Add(std::string(""), std::nullopt, std::nullopt);
    f.db->Close();
    auto db = Database::OpenDatabase(f.dir.file("T.MDB"));
    auto t = db->OpenTable("T");
    EXPECT_EQ(t->Value("K"), std::string("\0\xFF\x80 ", 4));
    EXPECT_EQ(t->Value(1), std::string("\0\0", 2));
    EXPECT_EQ(t->Value("M"), all);
    t->MoveNext();
    EXPECT_EQ(t->Value("K"), std::string(""));
    EXPECT_EQ(t->Value("V"), std::nullopt);
    EXPECT_EQ(t->Text("M"), "");
    EXPECT_THROW(t->Value(3), StoreError);
    EXPECT_THROW(t->Value("X"), StoreError);
}

TEST(TableCursor, NamesMatchWithoutRegardToCase)
{
    Fixture f;
    f.db->AppendTableDef(TableDef{"B\xD6RSE", {{"\xC4RA", TypeText, 5}}, {}});
    auto t = f.db->OpenTable("b\xF6rse");
    EXPECT_EQ(t->Name(), "B\xD6RSE");
    t->AddNew();
    t->SetValue("\xE4ra", std::string("x"));
    t->Update();
    f.db->AppendIndex("B\xF6rse", Index{"i", "\xE4RA"});
    t->SetIndex("I"); // an index added while the cursor is open
    t->MoveFirst();
    EXPECT_EQ(t->Text("\xC4ra"), "x");
    EXPECT_EQ(t->Definition().FieldIndex("\xE4ra"), 0);

    f.t = f.db->OpenTable("t");
    f.t->SetIndex("kv");
    EXPECT_EQ(f.t->Index(), "KV");
    EXPECT_THROW(f.db->AppendTableDef(TableDef{"t", {{"X", TypeText, 1}}, {}}), StoreError);
    EXPECT_THROW(f.db->AppendIndex("T", Index{"k", "V"}), StoreError);
}

TEST(TableCursor, RecordCountIsExactAcrossConnections)
{
    Fixture f;
    EXPECT_EQ(f.t->RecordCount(), 0);
    f.Add("A");
    f.Add("B");
    EXPECT_EQ(f.t->RecordCount(), 2);

    auto other = Database::OpenDatabase(f.dir.file("T.MDB"));
    auto ot = other->OpenTable("T");
    ot->Delete();
    f.db->Refresh(); // reads share a snapshot for a moment
    EXPECT_EQ(f.t->RecordCount(), 1);

    // Writing after another connection wrote within our snapshot must not fail.
    ot->MoveFirst();
    ot->Delete();
    f.Add("E");
    EXPECT_EQ(f.t->RecordCount(), 1);

    f.db->BeginTrans();
    f.Add("C");
    f.Add("D");
    EXPECT_EQ(f.t->RecordCount(), 3);
    f.db->Rollback();
    EXPECT_EQ(f.t->RecordCount(), 1);
    other->Refresh();
    EXPECT_EQ(ot->RecordCount(), 1);
}

// The cursor's queries must use the current index and stay logarithmic: a
// plan that scans or sorts would grow with the number of duplicate keys.
TEST(TableCursor, CursorQueriesSearchTheIndex)
{
    Fixture f;
    for (int i = 0; i < 50; ++i)
        f.Add(i % 5 ? Blanks20 : std::to_string(i), i % 2 ? Value("1") : std::nullopt);
    std::set<std::string> sqls;
    sqlite3_trace_v2(
        f.db->Handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* ctx, void* p, void*) {
            static_cast<std::set<std::string>*>(ctx)->insert(sqlite3_sql(static_cast<sqlite3_stmt*>(p)));
            return 0;
        },
        &sqls);
    for (const char* index : {"K", "KV"}) {
        f.t->SetIndex(index);
        f.WalkForward();
        f.WalkBackward();
        for (const char* cmp : {"=", ">", ">="})
            f.t->Seek(cmp, Blanks20);
    }
    sqlite3_trace_v2(f.db->Handle(), 0, nullptr, nullptr);

    int checked = 0;
    for (const std::string& sql : sqls) {
        if (sql.find("INDEXED BY") == std::string::npos)
            continue;
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(f.db->Handle(), ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &st, nullptr),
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

// Between calls the store holds no read transaction: another program can
// checkpoint the whole WAL away, and its changes show after Refresh (this
// connection's own changes, through any cursor, show at once).
TEST(TableCursor, NoReadTransactionOutlivesACallAndChangesShow)
{
    Fixture f;
    for (int i = 0; i < 40; ++i)
        f.Add(Blanks20, std::to_string(i % 10));
    f.t->SetIndex("K");
    f.t->MoveFirst();
    f.t->MoveNext(); // rows ahead are read now
    EXPECT_EQ(f.t->Text("V"), "1");

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(f.dir.file("T.MDB").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "UPDATE T SET V=x'58' WHERE rowid=3", nullptr, nullptr, nullptr), SQLITE_OK);
    int logFrames = -1, checkpointed = -1;
    EXPECT_EQ(sqlite3_wal_checkpoint_v2(other, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &checkpointed),
              SQLITE_OK);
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

// Fields are read as callers ask for them: a page's two fields with the rows,
// any other with its whole row. Every way of reaching a row must still give
// its own values, whichever fields were asked for before.
TEST(TableCursor, FieldsReadOnDemandKeepTheirRows)
{
    Fixture f;
    std::map<Bookmark, std::pair<std::string, std::string>> values;
    for (int i = 0; i < 100; ++i) {
        const std::string v = std::to_string(i % 7), m = "memo" + std::to_string(i);
        values[f.Add(i % 4 ? Blanks20 : std::to_string(i), v, m)] = {v, m};
    }
    auto check = [&](const char* where) {
        SCOPED_TRACE(where);
        ASSERT_FALSE(f.t->EOF() || f.t->BOF());
        const auto& [v, m] = values.at(f.t->GetBookmark());
        EXPECT_EQ(f.t->Text("V"), v);
        EXPECT_EQ(f.t->Text(2), m);
    };
    f.t->SetIndex("K");
    f.t->Seek(">", Blanks20);
    check("seek");
    const Bookmark start = f.t->GetBookmark();
    for (int i = 0; i < 17; ++i) { // a page, reading one field
        f.t->MovePrevious();
        values.at(f.t->GetBookmark());
        EXPECT_EQ(f.t->Text("V"), values.at(f.t->GetBookmark()).first);
    }
    for (int i = 0; i < 17; ++i) {
        f.t->MoveNext();
        check("back again");
    }
    EXPECT_EQ(f.t->GetBookmark(), start);
    f.t->SetIndex("KV"); // keys the rows read so far lack
    f.t->MovePrevious();
    check("other index");
    f.t->Edit();
    EXPECT_EQ(f.t->Text("M"), values.at(f.t->GetBookmark()).second); // the edit buffer has every field
    f.t->CancelUpdate();

    const Bookmark gone = f.t->GetBookmark();
    f.t->MovePrevious();
    const Bookmark before = f.t->GetBookmark();
    f.t->MoveNext();
    f.t->Delete();
    f.t->SetIndex("K");
    f.t->SetIndex("KV");
    f.t->MovePrevious();
    EXPECT_EQ(f.t->GetBookmark(), before);
    check("after delete");
    EXPECT_THROW(f.t->SetBookmark(gone), StoreError);
}
