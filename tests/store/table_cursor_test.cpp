// Cursor semantics: index order with duplicates and nulls, Seek, paging in
// both directions, BOF/EOF, Bookmark, Delete, AddNew/Edit/Update, RecordCount.

#include "store/store.h"
#include "table_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

using namespace quintar::store;

namespace {

using quintar::test::Blanks20;
using quintar::test::Value;

class TableCursor : public testing::TestWithParam<quintar::test::StoreFactory> { };

using Fixture = quintar::test::TableFixture;

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Engines, TableCursor, testing::ValuesIn(quintar::test::StoreFactories()), quintar::test::EngineName);

// Walks in both directions over an index whose fields hold duplicates and
// nulls must agree with the order (fields..., row) where null sorts first.
TEST_P(TableCursor, PagingFollowsIndexOrderWithDuplicatesAndNulls)
{
    Fixture f(GetParam());
    std::mt19937 rng(7);
    const std::vector<Value> keys
        = { std::nullopt, std::string(""), Blanks20, "A", "B", std::string("B\0", 2), "\xFF" };
    const std::vector<Value> vals = { std::nullopt, "1", "2" };
    struct Row {
        Value k, v;
        Bookmark id;
    };
    std::vector<Row> rows;
    for (int i = 0; i < 150; ++i) {
        // Most rows share the blank key, as in the catalogue.
        Value k = rng() % 10 < 6 ? Value(Blanks20) : keys[rng() % keys.size()];
        Value v = vals[rng() % vals.size()];
        Bookmark id = f.Add(k, v);
        rows.push_back({ k, v, id });
    }
    auto less = [](const Value& a, const Value& b) { return b && (!a || *a < *b); };
    for (const char* index : { "", "K", "KV" }) {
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

// A new user action drops the rows read ahead (Refresh): single steps, each
// after one, and a walk after them must still follow the index exactly.
TEST_P(TableCursor, StepsAfterEachRefreshFollowTheIndex)
{
    Fixture f(GetParam());
    for (int i = 0; i < 60; ++i)
        f.Add(i % 3 ? Blanks20 : std::to_string(i % 7), std::to_string(i % 4));
    for (const char* index : { "K", "KV" }) {
        SCOPED_TRACE(index);
        f.t->SetIndex(index);
        const std::vector<Bookmark> forward = f.WalkForward();
        std::vector<Bookmark> stepped;
        for (f.t->MoveFirst(); !f.t->EOF(); f.t->MoveNext()) {
            stepped.push_back(f.t->GetBookmark());
            f.db->Refresh();
        }
        EXPECT_EQ(stepped, forward);
        stepped.clear();
        for (f.t->MoveLast(); !f.t->BOF(); f.t->MovePrevious()) {
            stepped.push_back(f.t->GetBookmark());
            f.db->Refresh();
        }
        std::reverse(stepped.begin(), stepped.end());
        EXPECT_EQ(stepped, forward);
        // A walk again after single steps: forward from the 10th row to the end.
        f.t->SetBookmark(forward[10]);
        stepped.clear();
        for (; !f.t->EOF(); f.t->MoveNext())
            stepped.push_back(f.t->GetBookmark());
        EXPECT_EQ(stepped, std::vector<Bookmark>(forward.begin() + 10, forward.end()));
    }
}

TEST_P(TableCursor, BofAndEofAtBothEnds)
{
    Fixture f(GetParam());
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

TEST_P(TableCursor, SeekComparesLeadingFieldAndSetsNoMatch)
{
    Fixture f(GetParam());
    const Bookmark blank = f.Add(Blanks20);
    f.Add(std::nullopt);
    const Bookmark a = f.Add("A", "2");
    const Bookmark b1 = f.Add("B", "9");
    f.Add(Blanks20);
    const Bookmark b2 = f.Add("B", "1");
    const Bookmark c = f.Add("C");
    struct Case {
        const char* index;
        const char* cmp;
        std::string key;
        Bookmark want;
    };
    const Bookmark none = -1;
    const Case cases[] = {
        { "K", "=", "B", b1 },
        { "K", ">=", "B", b1 },
        { "K", ">", "B", c },
        { "K", ">", Blanks20, a },
        { "K", ">=", "", f.Add(std::string(""), "0") }, // empty text sorts before blanks, null before it
        { "K", "=", "BB", none },
        { "K", ">", "C", none },
        { "K", "=", "b", none },
        { "KV", "=", "B", b2 },
        { "KV", ">", "A", b2 },
        { "KV", ">=", "A", a },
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

    // Several keys at once: the first key in their order that has a row.
    const std::string odd("\"\\{,}\0\xFF'", 8); // what a list of keys might quote
    const Bookmark o = f.Add(odd);
    struct Many {
        const char* index;
        std::vector<std::string> keys;
        Bookmark want;
    };
    const Many many[] = {
        { "K", { "X", "B", "A" }, b1 },
        { "K", { "A", "B" }, a },
        { "KV", { "Y", "B" }, b2 },
        { "K", { "BB", odd, "C" }, o },
        { "K", { "a", Blanks20 }, blank },
        { "K", { "BB", "b" }, none },
        { "K", {}, none },
    };
    for (const Many& k : many) {
        SCOPED_TRACE(std::string(k.index) + " " + std::to_string(k.keys.size()) + " keys");
        f.t->SetIndex(k.index);
        f.t->SetBookmark(c);
        f.t->SeekFirstOf(k.keys);
        EXPECT_EQ(f.t->NoMatch(), k.want == none);
        EXPECT_EQ(f.t->GetBookmark(), k.want == none ? c : k.want);
    }

    EXPECT_THROW(f.t->Seek("<", "A"), StoreError);
    auto fresh = f.db->OpenTable("T");
    EXPECT_THROW(fresh->Seek("=", "A"), StoreError); // no index current
}

TEST_P(TableCursor, SetIndexKeepsTheCurrentRowAndBookmarkReturnsToIt)
{
    Fixture f(GetParam());
    for (const char* k : { "D", "A", "C", "B" })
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

TEST_P(TableCursor, DeleteThenMoveReachesTheNeighbours)
{
    Fixture f(GetParam());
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

TEST_P(TableCursor, AddNewKeepsPositionEditMovesRowWithinIndex)
{
    Fixture f(GetParam());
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

TEST_P(TableCursor, UpdateRefusesTextLongerThanItsField)
{
    Fixture f(GetParam());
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

TEST_P(TableCursor, EveryByteRoundTripsAndNullStaysNull)
{
    Fixture f(GetParam());
    std::string all;
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);
    f.Add(std::string("\0\xFF\x80 ", 4), std::string("\0\0", 2), all);
    f.Add(std::string(""), std::nullopt, std::nullopt);
    f.db->Close();
    auto db = f.stores->Open("T");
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

TEST_P(TableCursor, NamesMatchWithoutRegardToCase)
{
    Fixture f(GetParam());
    f.db->AppendTableDef(TableDef { "B\xD6RSE", { { "\xC4RA", TypeText, 5 } }, {} });
    auto t = f.db->OpenTable("b\xF6rse");
    EXPECT_EQ(t->Name(), "B\xD6RSE");
    t->AddNew();
    t->SetValue("\xE4ra", std::string("x"));
    t->Update();
    f.db->AppendIndex("B\xF6rse", Index { "i", "\xE4RA" });
    t->SetIndex("I"); // an index added while the cursor is open
    t->MoveFirst();
    EXPECT_EQ(t->Text("\xC4ra"), "x");
    EXPECT_EQ(t->Definition().FieldIndex("\xE4ra"), 0);

    f.t = f.db->OpenTable("t");
    f.t->SetIndex("kv");
    EXPECT_EQ(f.t->Index(), "KV");
    EXPECT_THROW(f.db->AppendTableDef(TableDef { "t", { { "X", TypeText, 1 } }, {} }), StoreError);
    EXPECT_THROW(f.db->AppendIndex("T", Index { "k", "V" }), StoreError);
}

TEST_P(TableCursor, RecordCountIsExactAcrossConnections)
{
    Fixture f(GetParam());
    EXPECT_EQ(f.t->RecordCount(), 0);
    f.Add("A");
    f.Add("B");
    EXPECT_EQ(f.t->RecordCount(), 2);

    auto other = f.stores->Open("T");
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

    // A count kept between changes follows another connection's change
    // without a Refresh, as soon as the engine is told of it.
    ot->AddNew();
    ot->SetValue("K", std::string("F"));
    ot->Update();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (f.t->RecordCount() != 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(f.t->RecordCount(), 2);
}

// Fields are read as callers ask for them: a page's two fields with the rows,
// any other with its whole row. Every way of reaching a row must still give
// its own values, whichever fields were asked for before.
TEST_P(TableCursor, FieldsReadOnDemandKeepTheirRows)
{
    Fixture f(GetParam());
    std::map<Bookmark, std::pair<std::string, std::string>> values;
    for (int i = 0; i < 100; ++i) {
        const std::string v = std::to_string(i % 7), m = "memo" + std::to_string(i);
        values[f.Add(i % 4 ? Blanks20 : std::to_string(i), v, m)] = { v, m };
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

// Callers tell a missing name from a refused value by the error's kind.
TEST_P(TableCursor, ErrorsCarryTheirKind)
{
    Fixture f(GetParam());
    f.Add("A");
    auto kindOf = [](const std::function<void()>& op) {
        try {
            op();
        } catch (const StoreError& e) {
            return e.Kind();
        }
        ADD_FAILURE() << "no error";
        return StoreErrorKind::Other;
    };
    struct Case {
        const char* what;
        std::function<void()> op;
        StoreErrorKind kind;
    };
    const Case cases[] = {
        { "table", [&] { f.db->OpenTable("NONE"); }, StoreErrorKind::NotFound },
        { "dropped table", [&] { f.db->DeleteTableDef("NONE"); }, StoreErrorKind::NotFound },
        { "field", [&] { f.t->Value("NONE"); }, StoreErrorKind::NotFound },
        { "field position", [&] { f.t->Value(7); }, StoreErrorKind::NotFound },
        { "index", [&] { f.t->SetIndex("NONE"); }, StoreErrorKind::NotFound },
        { "dropped index", [&] { f.db->DeleteIndex("T", "NONE"); }, StoreErrorKind::NotFound },
        { "index field",
            [&] {
                f.db->AppendIndex("T", Index { "X", "NONE" });
            },
            StoreErrorKind::NotFound },
        { "too long",
            [&] {
                f.t->AddNew();
                f.t->SetValue("V", std::string(6, 'v'));
                f.t->Update();
            },
            StoreErrorKind::ValueTooLong },
        { "misuse",
            [&] {
                f.t->CancelUpdate();
                f.t->Update();
            },
            StoreErrorKind::Other },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kindOf(c.op), c.kind);
    }
}
