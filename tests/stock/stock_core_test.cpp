// The stock on every engine: entries found as the finder finds numbers,
// movements that never drive a count below 0, bad input that writes
// nothing, the stocked equivalents of a blank, and two counters taking from
// one count at once, each a program of its own.

#include "finder/number_index.h"
#include "stock/equivalents.h"
#include "stock/stock.h"
#include "store/catalogue_schema.h"
#include "store_factory.h"
#include "support/catalogue_fixture.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace quintar::test {
namespace {

using stock::MoveKind;
using stock::MoveOutcome;
using stock::Stock;

// Runs the stock API against every store engine from StoreFactories, using BOE, ERR and SIL as
// supplier numbers. Each test gets a new LAGER database with the stock tables and a Stock that
// stamps its movements with one counter's host and user. The concurrency tests open the same store
// a second time or start STOCK_TAKER processes on it, and read each count back through the first
// Stock afterwards. The last test builds a catalogue with a kept number index so that
// StockedEquivalents can map a blank to the entries held for its other numberings.
constexpr int BOE = 1, ERR = 4, SIL = 9;

class StockStore : public ::testing::TestWithParam<StoreFactory> {
protected:
    void SetUp() override
    {
        stores = GetParam().make();
        db = stores->Create("LAGER");
        CreateStockTables(*db);
        held = std::make_unique<Stock>(*db, stock::Counter { "theke-1", "anna" });
    }
    // held is built over *db, so it is destroyed before the database closes.
    void TearDown() override
    {
        held.reset();
        db->Close();
    }

    // Returns -1 for a number with no entry, which keeps "not held" apart from a held count of 0.
    int count(int supplier, const std::string& number)
    {
        const auto entry = held->Find(supplier, number);
        return entry ? entry->count : -1;
    }

    std::unique_ptr<StoresUnderTest> stores;
    std::unique_ptr<store::Database> db;
    std::unique_ptr<Stock> held;
};

// "hu 66" stored once is found under any spelling that differs only in separators and case. The
// second Set reaches the same entry, replaces only the count, and leaves the place and level that
// it passes as nullopt. The changed stamp is a 24-character string.
TEST_P(StockStore, NumbersMatchAsTheFinderMatchesThem)
{
    held->Set(BOE, "hu 66", { 5, std::string("Lade 3"), 2 });
    for (const char* spelt : { "HU-66", "HU66", "h.u/6_6" })
        EXPECT_EQ(count(BOE, spelt), 5) << spelt;
    EXPECT_EQ(count(SIL, "HU66"), -1); // another maker's HU66 is another blank
    held->Set(BOE, "HU66", { 7, std::nullopt, std::nullopt });
    const std::vector<stock::StockEntry> list = held->List();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].number, "hu 66"); // as first stamped
    EXPECT_EQ(list[0].count, 7);
    EXPECT_EQ(list[0].place, "Lade 3"); // what a set leaves out stays
    EXPECT_EQ(list[0].reorderLevel, 2);
    EXPECT_EQ(list[0].changed.size(), 24u);
}

// Trace: a take with no entry gives NotHeld. After a set to 2, taking 3 gives TooFew and leaves 2,
// and taking 2 gives 0. Another take gives TooFew. Receiving 99999 gives 99999, and one more gives
// TooMany with the count unchanged.
TEST_P(StockStore, TakeNeverGoesBelowZeroAndARefusalIsNoMovement)
{
    EXPECT_EQ(held->Take(BOE, "X1").outcome, MoveOutcome::NotHeld);
    held->Set(BOE, "X1", { 2, std::nullopt, std::nullopt });
    stock::MoveResult result = held->Take(BOE, "X1", 3);
    EXPECT_EQ(result.outcome, MoveOutcome::TooFew);
    EXPECT_EQ(result.entry.count, 2);
    EXPECT_EQ(held->Take(BOE, "x 1", 2).entry.count, 0);
    EXPECT_EQ(held->Take(BOE, "X1").outcome, MoveOutcome::TooFew);
    EXPECT_EQ(held->Receive(BOE, "X1", 99999).entry.count, 99999);
    result = held->Receive(BOE, "X1", 1);
    EXPECT_EQ(result.outcome, MoveOutcome::TooMany);
    EXPECT_EQ(count(BOE, "X1"), 99999);

    // Only the three moves that succeeded are recorded, and none of the refusals. Moves(since)
    // includes a movement stamped exactly at the given time.
    const std::vector<stock::Movement> moves = held->Moves();
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[0].kind, MoveKind::Set);
    EXPECT_EQ(moves[0].change, 2);
    EXPECT_EQ(moves[1].kind, MoveKind::Take);
    EXPECT_EQ(moves[1].change, -2);
    EXPECT_EQ(moves[1].countAfter, 0);
    EXPECT_EQ(moves[1].counter.host, "theke-1");
    EXPECT_EQ(moves[1].counter.user, "anna");
    EXPECT_EQ(moves[2].kind, MoveKind::Receive);
    EXPECT_EQ(held->Moves("2000-01-01").size(), 3u);
    EXPECT_EQ(held->Moves(moves[2].time).back().kind, MoveKind::Receive);
    EXPECT_TRUE(held->Moves("9999-01-01").empty());
}

// Supplier 20 is unknown. A reorder level of 100000 is reported with the same CountOutOfRange
// fault as a count. Each Set must throw, because reaching ADD_FAILURE means the bad entry was
// stored.
TEST_P(StockStore, BadInputIsRefusedAndWritesNothing)
{
    const struct {
        int supplier;
        std::string number;
        stock::EntryChanges changes;
        stock::InputFault fault;
    } cases[] = {
        { 20, "A1", { 1, std::nullopt, std::nullopt }, stock::InputFault::UnknownSupplier },
        { BOE, " -./_", { 1, std::nullopt, std::nullopt }, stock::InputFault::EmptyNumber },
        { BOE, "123456789012345678901", { 1, std::nullopt, std::nullopt }, stock::InputFault::NumberTooLong },
        { BOE, "A1", { -1, std::nullopt, std::nullopt }, stock::InputFault::CountOutOfRange },
        { BOE, "A1", { 100000, std::nullopt, std::nullopt }, stock::InputFault::CountOutOfRange },
        { BOE, "A1", { 1, std::nullopt, 100000 }, stock::InputFault::CountOutOfRange },
        { BOE, "A1", { 1, std::string(31, 'x'), std::nullopt }, stock::InputFault::PlaceTooLong },
    };
    for (const auto& c : cases) {
        try {
            held->Set(c.supplier, c.number, c.changes);
            ADD_FAILURE() << c.number << " was stored";
        } catch (const stock::StockInputError& error) {
            EXPECT_EQ(error.fault(), c.fault) << error.what();
        }
    }
    // A take of 0 and a receive of -5 are refused as input errors, not as movement outcomes.
    EXPECT_THROW(held->Take(BOE, "A1", 0), stock::StockInputError);
    EXPECT_THROW(held->Receive(BOE, "A1", -5), stock::StockInputError);
    // A batch with one bad line stores none of its lines.
    EXPECT_THROW(held->SetAll({ { BOE, "A1", { 1, std::nullopt, std::nullopt } },
                     { BOE, "A2", { 1, std::string(31, 'x'), std::nullopt } } }),
        stock::StockInputError);
    // Both are empty, so neither a single bad Set nor the rejected batch left an entry or a
    // movement.
    EXPECT_TRUE(held->List().empty());
    EXPECT_TRUE(held->Moves().empty());
}

// The second Stock runs on its own connection. After the first counter takes, the second's take
// sees 0 rather than the 1 it read before, and its receive of 4 is what the first counter then
// takes from, leaving 3.
TEST_P(StockStore, AnotherCounterSeesEveryTakeAndNoUpdateIsLost)
{
    held->Set(BOE, "HU66", { 1, std::nullopt, std::nullopt });
    std::unique_ptr<store::Database> other = stores->Open("LAGER");
    {
        Stock second(*other, stock::Counter { "theke-2", "ben" });
        EXPECT_EQ(second.Find(BOE, "HU66")->count, 1); // read before the first counter's take
        EXPECT_EQ(held->Take(BOE, "HU66").outcome, MoveOutcome::Done);
        const stock::MoveResult late = second.Take(BOE, "HU66");
        EXPECT_EQ(late.outcome, MoveOutcome::TooFew);
        EXPECT_EQ(late.entry.count, 0);
        EXPECT_EQ(second.Receive(BOE, "HU66", 4).entry.count, 4);
    }
    other->Close();
    EXPECT_EQ(held->Take(BOE, "HU66").entry.count, 3);
}

// Two programs take one blank each, 100 times without waiting, from a count
// of 100: every blank is taken once, the rest refused, and only the takes
// are movements.
TEST_P(StockStore, TwoCountersTakingFromOneCountOfAHundred)
{
    // Each process gets the store location, supplier, a spelling and 100 attempts, and prints four
    // words. Word 1 is its taken count and word 3 its refused count. The 200 attempts must split
    // as exactly 100 taken and 100 refused, with 100 Take movements and a final count of 0.
    held->Set(SIL, "hu66", { 100, std::nullopt, std::nullopt });
    QProcess counters[2];
    for (QProcess& counter : counters)
        counter.start(STOCK_TAKER, { QString::fromStdString(stores->Where()), QString::number(SIL), "HU-66", "100" });
    int taken = 0, refused = 0;
    for (QProcess& counter : counters) {
        ASSERT_TRUE(counter.waitForFinished(120000));
        ASSERT_EQ(counter.exitCode(), 0) << counter.readAllStandardError().toStdString();
        const QStringList words = QString::fromUtf8(counter.readAllStandardOutput()).split(' ');
        ASSERT_EQ(words.size(), 4);
        taken += words[1].toInt();
        refused += words[3].trimmed().toInt();
    }
    EXPECT_EQ(taken, 100);
    EXPECT_EQ(refused, 100);
    EXPECT_EQ(count(SIL, "HU66"), 0);
    int takes = 0;
    for (const stock::Movement& move : held->Moves())
        takes += move.kind == MoveKind::Take ? 1 : 0;
    EXPECT_EQ(takes, 100);
}

INSTANTIATE_TEST_SUITE_P(Engines, StockStore, ::testing::ValuesIn(StoreFactories()), EngineName);

// Which equivalents of a blank the shop holds, in every numbering.
TEST(StockedEquivalents, EveryNumberingOfEveryRowWithTheNumber)
{
    // The second row repeats BOE's number spelt as "HU 66". The index is kept before the rows are
    // added and is built afterwards.
    CatalogueFixture catalogue;
    store::Database& keyBlanks = *catalogue.state().KeyBlanks.database;
    finder::KeepNumberIndex(keyBlanks);
    catalogue.addKeyBlanks({ { { "BOE", "HU66" }, { "SIL", "HU-66S" }, { "ERR", "E1" } },
        { { "BOE", "HU 66" }, { "CEA", "C9" } }, // a second row with the same number, spelt otherwise
        { { "BOE", "HU67" }, { "ORG", "O7" } } });
    finder::NumberIndexBuilder(keyBlanks).Finish();

    std::unique_ptr<store::Database> db = store::Database::CreateDatabase(catalogue.dir().file("LAGER.MDB"));
    CreateStockTables(*db);
    {
        // SIL's and ERR's numbers from the first row and supplier 2's C-9 are held. O7 belongs to
        // the third row, so it must not come back for hu-66.
        Stock held(*db);
        held.Set(SIL, "hu66s", { 3, std::string("A4"), std::nullopt });
        held.Set(ERR, "E 1", { 0, std::string("B1"), std::nullopt });
        held.Set(2, "C-9", { 1, std::nullopt, std::nullopt });
        held.Set(0, "O7", { 9, std::nullopt, std::nullopt }); // HU67's: not an equivalent

        // Step must finish within 5 seconds before Entries can be read. The results are ordered by
        // supplier number: 2, then 4, then 9. ERR's entry is returned even though its count is 0.
        const std::shared_ptr<finder::KeptNumberIndex> index = finder::KeptIndexOf(keyBlanks);
        ASSERT_TRUE(index->Step(std::chrono::seconds(5)));
        std::unique_ptr<store::Table> cursor = keyBlanks.OpenTable(schema::KeyBlankTableName);
        std::vector<stock::StockEntry> found = stock::StockedEquivalents(held, index->Entries(), *cursor, BOE, "hu-66");
        ASSERT_EQ(found.size(), 3u);
        EXPECT_EQ(found[0].supplier, 2); // by numbering
        EXPECT_EQ(found[1].supplier, ERR);
        EXPECT_EQ(found[1].place, "B1");
        EXPECT_EQ(found[2].supplier, SIL);
        EXPECT_EQ(found[2].count, 3);

        // The blank itself counts, in the catalogue or not.
        held.Set(BOE, "ZZ1", { 2, std::nullopt, std::nullopt });
        found = stock::StockedEquivalents(held, index->Entries(), *cursor, BOE, "zz1");
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].number, "ZZ1");
        EXPECT_TRUE(stock::StockedEquivalents(held, index->Entries(), *cursor, BOE, "HU68").empty());

        // A row the window holds already.
        finder::BlankNumbers row;
        row.numbers[BOE] = "HU66";
        row.numbers[SIL] = "HU-66S";
        EXPECT_EQ(stock::StockedEquivalents(held, row).size(), 1u);
        cursor->Close();
    }
    db->Close();
}

} // namespace
} // namespace quintar::test
