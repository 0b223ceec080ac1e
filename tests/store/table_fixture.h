#pragma once

// The table most cursor tests run on, in a store of any engine.

#include "store/store.h"
#include "store_factory.h"

#include <optional>
#include <string>
#include <vector>

namespace quintar::test {

using Value = std::optional<std::string>;

// A table "T" with K (text 20), V (text 5), M (memo); indexes "K" on K and
// "KV" on K;V, in a store of the engine under test.
struct TableFixture {
    std::unique_ptr<StoresUnderTest> stores;
    std::unique_ptr<store::Database> db;
    std::unique_ptr<store::Table> t;

    explicit TableFixture(const StoreFactory& factory)
        : stores(factory.make())
        , db(stores->Create("T"))
    {
        using namespace store;
        db->AppendTableDef(
            TableDef { "T", { { "K", TypeText, 20 }, { "V", TypeText, 5 }, { "M", TypeMemo, 0 } }, { { "K", "K" } } });
        db->AppendIndex("T", Index { "KV", "K;V" });
        t = db->OpenTable("T");
    }

    // Adds a row through the cursor and returns its bookmark: new rows come
    // last in row-identity order.
    store::Bookmark Add(const Value& k, const Value& v = std::string("v"), const Value& m = std::nullopt)
    {
        t->AddNew();
        t->SetValue("K", k);
        t->SetValue("V", v);
        t->SetValue("M", m);
        t->Update();
        auto all = db->OpenTable("T");
        all->MoveLast();
        return all->GetBookmark();
    }

    std::vector<store::Bookmark> WalkForward()
    {
        std::vector<store::Bookmark> rows;
        for (t->MoveFirst(); !t->EOF(); t->MoveNext())
            rows.push_back(t->GetBookmark());
        return rows;
    }
    std::vector<store::Bookmark> WalkBackward()
    {
        std::vector<store::Bookmark> rows;
        for (t->MoveLast(); !t->BOF(); t->MovePrevious())
            rows.push_back(t->GetBookmark());
        return rows;
    }
};

const std::string Blanks20(20, ' ');

} // namespace quintar::test
