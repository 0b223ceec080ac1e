// The transaction guard: committed rows stay, every other way out rolls back,
// on every engine.

#include "store/catalogue_schema.h"
#include "store/transaction.h"
#include "store_factory.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace quintar;

class Transaction : public testing::TestWithParam<test::StoreFactory> { };

// Each test runs once for every factory StoreFactories lists, named by EngineName.
INSTANTIATE_TEST_SUITE_P(Engines, Transaction, testing::ValuesIn(test::StoreFactories()), test::EngineName);

TEST_P(Transaction, RollsBackUnlessCommitted)
{
    auto stores = GetParam().make();
    auto db = stores->Create("NOTIZ");
    CreateNotesTable(*db);
    auto notes = db->OpenTable(schema::NotesTableName);
    const auto add = [&](const std::string& key) {
        notes->AddNew();
        notes->SetValue("BEZEICHNUNG", key);
        notes->Update();
    };
    {
        // Committed before the block ends, so this row is expected to outlive the guard.
        store::Transaction kept(*db);
        add("kept");
        kept.Commit();
    }
    {
        // Left without Commit: the test expects "dropped" gone once the guard ends.
        store::Transaction dropped(*db);
        add("dropped");
    }
    // The throw leaves the block through the guard's destructor, so "unwound" is expected rolled
    // back before EXPECT_THROW catches the exception.
    EXPECT_THROW(
        {
            store::Transaction unwound(*db);
            add("unwound");
            throw std::runtime_error("failure half-way");
        },
        std::runtime_error);
    // Of the three adds, only "kept" remains.
    EXPECT_EQ(notes->RecordCount(), 1);
    notes->MoveFirst();
    EXPECT_EQ(notes->Text("BEZEICHNUNG"), "kept");
    // No transaction is left open: a plain update commits by itself.
    add("later");
    notes->Close();
    db->Close();
    // Reopening the store shows "later" was stored outside any transaction, making two rows.
    db = stores->Open("NOTIZ");
    EXPECT_EQ(db->OpenTable(schema::NotesTableName)->RecordCount(), 2);
}
