// The row observer of a table: told of every row stored or removed through a
// cursor, with the values before and after and the new row's identity, in
// the change's own transaction; held by the store until it closes.

#include "store/store.h"
#include "table_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace quintar::store;

namespace {

using quintar::test::Value;

class RowObserverTest : public testing::TestWithParam<quintar::test::StoreFactory> { };

using Fixture = quintar::test::TableFixture;

// Writes what it is told into table "LOG" of the same store, and fails on
// request after writing.
class LoggingObserver : public RowObserver {
public:
    explicit LoggingObserver(Database& db)
        : log_(db.OpenTable("LOG"))
    {
    }

    void RowChanged(Bookmark row, const RowValues* before, const RowValues* after) override
    {
        auto key = [](const RowValues* values) { return values ? (*values)[0].value_or("null") : std::string("-"); };
        log_->AddNew();
        log_->SetValue("E", std::to_string(row) + " " + key(before) + ">" + key(after));
        log_->Update();
        if (fail)
            throw std::runtime_error("observer failed");
    }

    bool fail = false;

private:
    std::unique_ptr<Table> log_;
};

std::vector<std::string> Log(Database& db)
{
    std::vector<std::string> lines;
    auto log = db.OpenTable("LOG");
    for (log->MoveFirst(); !log->EOF(); log->MoveNext())
        lines.push_back(log->Text("E"));
    return lines;
}

std::vector<Value> Keys(Database& db)
{
    std::vector<Value> keys;
    auto t = db.OpenTable("T");
    for (t->MoveFirst(); !t->EOF(); t->MoveNext())
        keys.push_back(t->Value("K"));
    return keys;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Engines, RowObserverTest, testing::ValuesIn(quintar::test::StoreFactories()), quintar::test::EngineName);

TEST_P(RowObserverTest, SeesEachRowBeforeAndAfterWithTheNewRowsIdentity)
{
    Fixture f(GetParam());
    f.db->AppendTableDef(TableDef { "LOG", { { "E", TypeText, 60 } }, {} });
    f.db->ObserveRows("t", std::make_shared<LoggingObserver>(*f.db)); // names match without regard to case

    const Bookmark a = f.Add("A");
    const Bookmark b = f.Add("B");
    f.t->SetBookmark(a);
    f.t->Edit();
    f.t->SetValue("K", std::string("A2"));
    f.t->Update();
    f.t->SetBookmark(b);
    f.t->Delete();
    // A change of another table is no row of "T".
    auto other = f.db->OpenTable("LOG");
    other->AddNew();
    other->SetValue("E", std::string("by hand"));
    other->Update();

    const std::string ia = std::to_string(a), ib = std::to_string(b);
    EXPECT_EQ(
        Log(*f.db), (std::vector<std::string> { ia + " ->A", ib + " ->B", ia + " A>A2", ib + " B>-", "by hand" }));
}

TEST_P(RowObserverTest, ChangeAndObserverCommitTogetherOrNotAtAll)
{
    Fixture f(GetParam());
    f.db->AppendTableDef(TableDef { "LOG", { { "E", TypeText, 60 } }, {} });
    auto observer = std::make_shared<LoggingObserver>(*f.db);
    f.db->ObserveRows("T", observer);
    const Bookmark a = f.Add("A");

    // Outside a transaction each change gets its own: a failing observer
    // undoes the row's change with its own write.
    observer->fail = true;
    EXPECT_THROW(f.Add("B"), std::runtime_error);
    f.t->SetBookmark(a);
    f.t->Edit();
    f.t->SetValue("K", std::string("A2"));
    EXPECT_THROW(f.t->Update(), std::runtime_error);
    f.t->SetBookmark(a);
    EXPECT_THROW(f.t->Delete(), std::runtime_error);
    EXPECT_EQ(Keys(*f.db), (std::vector<Value> { "A" }));
    EXPECT_EQ(Log(*f.db), (std::vector<std::string> { std::to_string(a) + " ->A" }));

    // Another program sees the row and what the observer wrote at once, in
    // the same commit.
    observer->fail = false;
    auto otherProgram = f.stores->Open("T");
    f.Add("C");
    EXPECT_EQ(Keys(*otherProgram).size(), 2u);
    EXPECT_EQ(Log(*otherProgram).size(), 2u);

    // Inside the caller's transaction the caller decides for both.
    f.db->BeginTrans();
    f.Add("D");
    f.db->Rollback();
    EXPECT_EQ(Keys(*f.db).size(), 2u);
    EXPECT_EQ(Log(*f.db).size(), 2u);
    otherProgram->Close();
}

TEST_P(RowObserverTest, StoreLetsGoOfItsObserverAtClose)
{
    Fixture f(GetParam());
    f.db->AppendTableDef(TableDef { "LOG", { { "E", TypeText, 60 } }, {} });
    auto observer = std::make_shared<LoggingObserver>(*f.db);
    const std::weak_ptr<LoggingObserver> watched = observer;
    f.db->ObserveRows("T", std::move(observer));
    EXPECT_EQ(f.db->RowObserverOf("t"), watched.lock());
    EXPECT_EQ(f.db->RowObserverOf("LOG"), nullptr);
    f.t->Close();
    f.db->Close(); // the observer's cursor on "LOG" holds the store: it would never go
    EXPECT_TRUE(watched.expired());
}
