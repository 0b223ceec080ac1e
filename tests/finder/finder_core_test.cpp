// The number index and the search on it, on real stores: SQLite files in a
// temporary folder, and where the engine matters on the suite's PostgreSQL
// server too.

#include "finder/number_index.h"
#include "finder/number_key.h"
#include "finder/number_search.h"
#include "maintenance/rebuild.h"
#include "store/catalogue_schema.h"
#include "store_factory.h"
#include "support/child_process.h"
#include "text/scramble.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace quintar::test {
namespace {

using finder::FindNumber;
using store::Database;

// Plain numbers by field code; every other field holds two blanks.
using Blank = std::map<std::string, std::string>;

const StoreFactory& SqliteEngine()
{
    static const StoreFactory sqlite = StoreFactories().front();
    return sqlite;
}

class FinderStore {
public:
    // `withIndex`: made as quintar-admin create makes it; without, as an older build did.
    explicit FinderStore(const StoreFactory& engine = SqliteEngine(), bool withIndex = true, bool kept = true)
        : stores(engine.make())
    {
        db = stores->Create("QUINTAR");
        table = CreateKeyBlankTable(*db);
        if (withIndex)
            finder::CreateNumberIndex(*db);
        if (kept)
            finder::KeepNumberIndex(*db);
    }

    store::Bookmark Add(const Blank& blank)
    {
        table->AddNew();
        for (int s = 0; s < SupplierCount; ++s) {
            const auto it = blank.find(Suppliers()[static_cast<std::size_t>(s)].fieldCode);
            table->SetValue(s, it == blank.end() ? std::string("  ") : ScrambleText(it->second));
        }
        table->Update();
        table->SetIndex("");
        table->MoveLast();
        return table->GetBookmark();
    }

    // A row added by a program that does not keep the index (an older build).
    void AddWithoutKeepingTheIndex(const Blank& blank)
    {
        auto other = stores->Open("QUINTAR");
        auto otherTable = other->OpenTable(schema::KeyBlankTableName);
        otherTable->AddNew();
        for (int s = 0; s < SupplierCount; ++s) {
            const auto it = blank.find(Suppliers()[static_cast<std::size_t>(s)].fieldCode);
            otherTable->SetValue(s, it == blank.end() ? std::string("  ") : ScrambleText(it->second));
        }
        otherTable->Update();
    }

    void AddMany(const std::vector<Blank>& blanks)
    {
        db->BeginTrans();
        for (const Blank& blank : blanks)
            Add(blank);
        db->CommitTrans();
    }

    // "BOE HU66 exact" per result, and the count line's numbers.
    std::vector<std::string> Find(const std::string& text, bool inMemory = false)
    {
        auto entries = inMemory ? finder::EntriesInMemory(*db) : finder::StoredEntries(*db);
        last = FindNumber(*entries, text);
        // The count of the rest, in slices as short as they come.
        finder::FurtherCount count(text, last.size());
        while (!count.Count(*entries, std::chrono::microseconds(0)))
            ++countSlices;
        further = count.Further();
        capped = count.Capped();
        std::vector<std::string> lines;
        auto reader = db->OpenTable(schema::KeyBlankTableName);
        for (const finder::FoundNumber& f : last) {
            const finder::BlankNumbers blank = finder::ReadBlank(*reader, f.row);
            lines.push_back(std::string(Suppliers()[static_cast<std::size_t>(f.numbering)].fieldCode) + " "
                + blank.numbers[static_cast<std::size_t>(f.numbering)]
                + (f.exact           ? " exact"
                        : f.worn > 0 ? " worn" + std::to_string(f.worn)
                                     : " prefix"));
        }
        return lines;
    }

    std::unique_ptr<StoresUnderTest> stores;
    std::unique_ptr<Database> db;
    std::unique_ptr<store::Table> table;
    std::vector<finder::FoundNumber> last;
    std::int64_t further = 0;
    bool capped = false;
    int countSlices = 0;
};

TEST(NumberKey, NormalisesAsTheCounterReadsIt)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        { "hu 66", "HU66" },
        { "HU-66", "HU66" },
        { "hu66p", "HU66P" },
        { " h.u/6_6- ", "HU66" },
        { "\xE9\xE4\xF6\xFC", "\xC9\xC4\xD6\xDC" }, // éäöü: accents kept, upper-cased
        { "\x9A\x9C\xFF", "\x8A\x8C\x9F" }, // š œ ÿ -> Š Œ Ÿ
        { "\xDF", "\xDF" }, // ß has no capital
        { "a%b'c\"d*", "A%B'C\"D*" }, // kept literally
        { "-./_ ", "" },
    };
    for (const auto& [text, normalised] : cases)
        EXPECT_EQ(finder::NormaliseNumber(text), normalised) << text;
    // The key of a prefix is a prefix of the key, in every numbering.
    EXPECT_EQ(finder::NumberKey(7, "HU66P").rfind(finder::NumberKey(7, "HU6"), 0), 0u);
    EXPECT_EQ(finder::KeyNumbering(finder::NumberKey(19, "X")), 19);
}

class OnEngine : public testing::TestWithParam<StoreFactory> { };
INSTANTIATE_TEST_SUITE_P(Engines, OnEngine, testing::ValuesIn(StoreFactories()), EngineName);

TEST_P(OnEngine, FindsExactFirstThenPrefixByNumberingThenNumber)
{
    for (const bool inMemory : { false, true }) {
        FinderStore store(GetParam());
        store.Add({ { "BOE", "HU66" }, { "CEA", "HU66P" } });
        store.Add({ { "ORG", "HU-661" }, { "SIL", "hu66" }, { "BOE", "HU660" } });
        store.Add({ { "ERR", "HU 66" }, { "BOE", "HU66A" } });
        store.Add({ { "BOE", "HU5" }, { "ORG", "XHU66" } });
        EXPECT_EQ(store.Find("hu 66", inMemory),
            (std::vector<std::string> { "BOE HU66 exact", "ERR HU 66 exact", "SIL HU66 exact", "ORG HU-661 prefix",
                "BOE HU660 prefix", "BOE HU66A prefix", "CEA HU66P prefix", "ORG XHU66 worn1" }))
            << (inMemory ? "in memory" : "stored");
        EXPECT_EQ(store.further, 0);
        EXPECT_EQ(store.Find("hu66p", inMemory), (std::vector<std::string> { "CEA HU66P exact" }));
        EXPECT_TRUE(store.Find("hu67", inMemory).empty());
    }
}

// A worn first character (or two): after the exact and prefix matches, the
// numbers that begin with the text once one, then two characters are
// dropped, each number listed once, and counted with the rest.
TEST_P(OnEngine, FindsNumbersWithAWornFirstCharacterAfterThePrefixes)
{
    for (const bool inMemory : { false, true }) {
        SCOPED_TRACE(inMemory ? "in memory" : "stored");
        FinderStore store(GetParam());
        store.Add({ { "BOE", "HU66" }, { "ORG", "U66" } });
        store.Add({ { "SIL", "HU-66" }, { "KES", "U660" }, { "ERR", "QX102" } });
        store.Add({ { "TAY", "UU66" }, { "ILC", "XYU66Z" }, { "CEA", "U" } });
        store.Add({ { "JMA", "AAA" }, { "BOE", "XAAB" }, { "CEA", "XYAA" }, { "DL", "XAAA" } });
        EXPECT_EQ(store.Find("u66", inMemory),
            (std::vector<std::string> { "ORG U66 exact", "KES U660 prefix", "BOE HU66 worn1", "SIL HU-66 worn1",
                "TAY UU66 worn1", "ILC XYU66Z worn2" }));
        EXPECT_EQ(store.Find("x102", inMemory), (std::vector<std::string> { "ERR QX102 worn1" }));
        EXPECT_EQ(store.Find("102", inMemory), (std::vector<std::string> { "ERR QX102 worn2" }));
        EXPECT_EQ(store.Find("aa", inMemory),
            (std::vector<std::string> { "JMA AAA prefix", "DL XAAA worn1", "BOE XAAB worn1", "CEA XYAA worn2" }));
        EXPECT_TRUE(store.Find("u67", inMemory).empty());
        EXPECT_EQ(store.further, 0);
    }

    // Beyond the list, worn matches are counted like the others.
    FinderStore store(GetParam());
    std::vector<Blank> blanks;
    for (int i = 0; i < 150; ++i)
        blanks.push_back({ { "KES", "K7" + std::to_string(1000 + i) } });
    for (int i = 0; i < 100; ++i)
        blanks.push_back({ { "SIL", "ZK7" + std::to_string(i) }, { "RST", "ZZK7" + std::to_string(i) } });
    store.AddMany(blanks);
    const std::vector<std::string> found = store.Find("k7");
    ASSERT_EQ(found.size(), 200u);
    EXPECT_EQ(found[149], "KES K71149 prefix");
    EXPECT_EQ(found[150], "SIL ZK70 worn1");
    EXPECT_EQ(store.further, 50 + 100);
    EXPECT_GT(store.countSlices, 0);
}

TEST(FindNumber, ShowsTwoHundredAndCountsTheRestUpToTenThousand)
{
    FinderStore store;
    std::vector<Blank> blanks;
    for (int i = 0; i < 250; ++i)
        blanks.push_back({ { "KES", "K" + std::to_string(1000 + i) } });
    store.AddMany(blanks);
    EXPECT_EQ(store.Find("k").size(), 200u);
    EXPECT_EQ(store.further, 50);
    EXPECT_FALSE(store.capped);
    // The list keeps number order: the first 200 of the 250.
    EXPECT_EQ(store.Find("k").back(), "KES K1199 prefix");

    blanks.clear();
    for (int i = 0; i < 10000; ++i)
        blanks.push_back({ { "TAY", "K" + std::to_string(i) }, { "ORG", "K" + std::to_string(i) } });
    store.AddMany(blanks);
    store.Find("k");
    EXPECT_TRUE(store.capped);
    EXPECT_EQ(store.further, finder::CountedFurther);
    EXPECT_GT(store.countSlices, 10); // the count went on where each slice stopped
    // "k1": K1, K10-K19, K100-K199, K1000-K1999 in ORG and in TAY, K1000-K1249 in KES.
    store.Find("k1");
    EXPECT_FALSE(store.capped);
    EXPECT_EQ(store.further, 2 * 1111 + 250 - 200);
}

// Counts the lookups, so a text that finds nothing is seen to look nothing up.
class CountingEntries : public finder::NumberEntries {
public:
    explicit CountingEntries(finder::NumberEntries& inner)
        : inner_(inner)
    {
    }
    void Walk(const std::string& from, const std::function<bool(const std::string&, store::Bookmark)>& visit) override
    {
        ++walks;
        inner_.Walk(from, visit);
    }
    void WalkWorn(const std::string& from,
        const std::function<bool(const std::string&, const std::string&, store::Bookmark)>& visit) override
    {
        ++walks;
        inner_.WalkWorn(from, visit);
    }
    int walks = 0;

private:
    finder::NumberEntries& inner_;
};

TEST(FindNumber, BadInputFindsNothingAndEveryCharacterIsLiteral)
{
    FinderStore store;
    store.Add({ { "BOE", "A%B" }, { "CEA", "A'B" }, { "ILC", "A\"B" }, { "JMA", "12345678901234567890" } });
    store.Add({ { "BOE", "AXB" }, { "CEA", "A''B" } });
    auto stored = finder::StoredEntries(*store.db);
    CountingEntries counting(*stored);
    for (const std::string text : { "", "    ", " - . / _ ", "123456789012345678901", "1234567890 1234567890 x" }) {
        EXPECT_TRUE(FindNumber(counting, text).empty()) << text;
        finder::FurtherCount count(text, 0);
        EXPECT_TRUE(count.Count(counting, std::chrono::microseconds(0)));
        EXPECT_EQ(counting.walks, 0) << text;
    }
    EXPECT_EQ(store.Find("12345678901234567890"), (std::vector<std::string> { "JMA 12345678901234567890 exact" }));
    EXPECT_EQ(store.Find("a%b"), (std::vector<std::string> { "BOE A%B exact" }));
    EXPECT_EQ(store.Find("a%"), (std::vector<std::string> { "BOE A%B prefix" }));
    EXPECT_EQ(store.Find("a'"), (std::vector<std::string> { "CEA A''B prefix", "CEA A'B prefix" })); // number order
    EXPECT_EQ(store.Find("a\"b"), (std::vector<std::string> { "ILC A\"B exact" }));
    EXPECT_TRUE(store.Find("a_b").empty()); // "_" is no wildcard: it is dropped, and "AB" is no number here
}

TEST_P(OnEngine, IndexFollowsEveryUpdateAndDeleteThroughTheStore)
{
    FinderStore store(GetParam());
    const store::Bookmark row = store.Add({ { "BOE", "HU66" }, { "CEA", "AB1" } });
    store.Add({ { "BOE", "HU67" } });
    EXPECT_TRUE(finder::NumberIndexCurrent(*store.db));

    store.table->SetBookmark(row);
    store.table->Edit();
    store.table->SetValue("BOE", ScrambleText("HU99"));
    store.table->Update();
    EXPECT_TRUE(store.Find("hu66").empty());
    EXPECT_EQ(store.Find("hu99"), (std::vector<std::string> { "BOE HU99 exact" }));
    EXPECT_EQ(store.Find("ab1"), (std::vector<std::string> { "CEA AB1 exact" }));

    store.table->SetBookmark(row);
    store.table->Delete();
    EXPECT_TRUE(store.Find("hu99").empty());
    EXPECT_TRUE(store.Find("ab").empty());
    EXPECT_EQ(store.Find("hu"), (std::vector<std::string> { "BOE HU67 prefix" }));
    EXPECT_TRUE(finder::NumberIndexCurrent(*store.db));
}

TEST_P(OnEngine, StaleIndexIsRebuiltInShortSteps)
{
    // A store of an older build: no index at all, rows added without one.
    FinderStore store(GetParam(), false, false);
    std::vector<Blank> blanks;
    for (int i = 0; i < 3000; ++i)
        blanks.push_back({ { "BOE", "B" + std::to_string(i) }, { "SKS", "S-" + std::to_string(i) } });
    store.AddMany(blanks);
    finder::KeepNumberIndex(*store.db);
    EXPECT_FALSE(finder::NumberIndexCurrent(*store.db));

    // The program's own rebuild, as the background runs it.
    auto kept = finder::KeptIndexOf(*store.db);
    int steps = 0;
    bool restarted = false;
    while (!kept->Step(std::chrono::milliseconds(0))) { // as short as they come
        ++steps;
        if (steps == 3 && !restarted) {
            // Meanwhile a row it has read changes, and a row is added.
            restarted = true;
            steps = 0;
            store.table->SetIndex("");
            store.table->MoveFirst();
            store.table->Edit();
            store.table->SetValue("BOE", ScrambleText("CHANGED"));
            store.table->Update();
            store.Add({ { "DL", "NEW1" } });
        }
    }
    EXPECT_GE(steps, 5);
    EXPECT_TRUE(finder::NumberIndexCurrent(*store.db));
    EXPECT_EQ(store.Find("changed"), (std::vector<std::string> { "BOE CHANGED exact" }));
    EXPECT_TRUE(store.Find("b0").empty());
    EXPECT_EQ(store.Find("new1"), (std::vector<std::string> { "DL NEW1 exact" }));
    EXPECT_EQ(store.Find("s2999"), (std::vector<std::string> { "SKS S-2999 exact" }));

    // Another program without the index adds a row: stale again, rebuilt from scratch.
    store.AddWithoutKeepingTheIndex({ { "KRA", "OTHER" } });
    EXPECT_FALSE(finder::NumberIndexCurrent(*store.db));
    finder::NumberIndexBuilder(*store.db).Finish();
    EXPECT_EQ(store.Find("other"), (std::vector<std::string> { "KRA OTHER exact" }));
    EXPECT_EQ(store.Find("s2999"), (std::vector<std::string> { "SKS S-2999 exact" }));
}

TEST_P(OnEngine, AKeptIndexThatAnotherProgramMadeStaleIsNoLongerReadyAndIsRebuilt)
{
    FinderStore store(GetParam());
    store.Add({ { "BOE", "HU66" } });
    const auto kept = finder::KeptIndexOf(*store.db);
    ASSERT_TRUE(kept->Ready());
    store.AddWithoutKeepingTheIndex({ { "KRA", "OTHER" } });
    // A server tells of the change a moment later.
    for (int waited = 0; kept->Ready() && waited < 5000; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(kept->Ready());
    while (!kept->Step(std::chrono::milliseconds(10))) { }
    EXPECT_EQ(finder::FindNumber(kept->Entries(), "other").size(), 1u);
    EXPECT_EQ(finder::FindNumber(kept->Entries(), "hu66").size(), 1u);
}

TEST_P(OnEngine, RebuildStoppedBeforeItsIndexIsMadeIsDoneAgainAfterTheImport)
{
    FinderStore store(GetParam(), false, false);
    std::vector<Blank> blanks;
    for (int i = 0; i < 1000; ++i)
        blanks.push_back({ { "BOE", "B" + std::to_string(i) }, { "SKS", "S-" + std::to_string(i) } });
    store.AddMany(blanks);
    finder::KeepNumberIndex(*store.db);
    auto kept = finder::KeptIndexOf(*store.db);

    // Stepped until entries are written and their index is not made yet.
    const auto halfMade = [&] {
        const auto def = store.db->FindTableDef(finder::index_schema::EntryTable);
        return def && def->Indexes.empty() && store.db->OpenTable(finder::index_schema::EntryTable)->RecordCount() > 0;
    };
    for (int steps = 0; !halfMade(); ++steps) {
        ASSERT_LT(steps, 1000);
        ASSERT_FALSE(kept->Step(std::chrono::milliseconds(0)));
    }

    // An import comes: the rebuild stops, and the rows stored, changed and
    // removed meanwhile leave the half-made entries alone.
    {
        const finder::NumberIndexPause importing;
        EXPECT_FALSE(kept->Ready());
        store.table->SetIndex("");
        store.table->MoveFirst();
        store.table->Edit();
        store.table->SetValue("BOE", ScrambleText("CHANGED"));
        store.table->Update();
        store.table->MoveLast();
        store.table->Delete();
        store.Add({ { "DL", "NEW1" } });
    }
    EXPECT_FALSE(kept->Ready()); // the finder still says the index is being built
    EXPECT_FALSE(finder::NumberIndexCurrent(*store.db));

    while (!kept->Step(std::chrono::milliseconds(0))) { }
    EXPECT_TRUE(finder::NumberIndexCurrent(*store.db));
    EXPECT_EQ(store.db->FindTableDef(finder::index_schema::EntryTable)->Indexes.size(), 2u);
    EXPECT_EQ(store.Find("changed"), (std::vector<std::string> { "BOE CHANGED exact" }));
    EXPECT_TRUE(store.Find("b0").empty());
    EXPECT_TRUE(store.Find("s999").empty());
    EXPECT_EQ(store.Find("new1"), (std::vector<std::string> { "DL NEW1 exact" }));
    EXPECT_EQ(store.Find("s-998"), (std::vector<std::string> { "SKS S-998 exact" }));
    // Every number once: 999 rows of two numbers and the new one, and the closing entry.
    EXPECT_EQ(store.db->OpenTable(finder::index_schema::EntryTable)->RecordCount(), 999 * 2 + 1 + 1);
}

TEST(NumberIndex, ReadOnlyStoreIsSearchedFromMemory)
{
    FinderStore store(SqliteEngine(), false, false);
    store.Add({ { "BOE", "HU66" } });
    const std::string path = store.db->Path();
    store.table.reset();
    store.db->Close();
    ::chmod(std::filesystem::path(path).parent_path().c_str(), 0755);
    ::chmod(path.c_str(), 0644);

    // Root writes anything: the reader gives up root first.
    const std::string report = RunInChild([&]() -> std::string {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return "cannot give up root";
        std::string found;
        auto db = Database::OpenDatabase(path);
        finder::KeepNumberIndex(*db);
        auto kept = finder::KeptIndexOf(*db);
        if (kept->Ready())
            found += "ready before any step; ";
        if (!kept->Step(std::chrono::milliseconds(20)))
            found += "not ready after the first step; ";
        found += std::to_string(FindNumber(kept->Entries(), "hu-6").size()) + " found";
        if (db->FindTableDef(finder::index_schema::EntryTable))
            found += "; index written";
        return found;
    });
    EXPECT_EQ(report, "1 found");
}

TEST_P(OnEngine, DeleteAllLeavesAnEmptyIndexMadeWithTheEmptyTable)
{
    FinderStore store(GetParam());
    store.Add({ { "BOE", "HU66" } });
    store::OpenStore keyBlanks;
    keyBlanks.database = std::move(store.db);
    keyBlanks.table = std::move(store.table);
    keyBlanks.definition = *keyBlanks.database->FindTableDef(schema::KeyBlankTableName);

    maintenance::DropTableAndCompact(keyBlanks, maintenance::Catalogue::KeyBlanks);
    store.db = std::move(keyBlanks.database);
    store.table = std::move(keyBlanks.table);
    ASSERT_TRUE(finder::KeptIndexOf(*store.db)); // kept by the reopened file, or all along on a server
    EXPECT_TRUE(finder::NumberIndexCurrent(*store.db));
    EXPECT_EQ(store.db->OpenTable(finder::index_schema::EntryTable)->RecordCount(), 0);
    store.Add({ { "CEA", "NEU1" } });
    EXPECT_TRUE(finder::NumberIndexCurrent(*store.db));
    EXPECT_EQ(store.Find("neu"), (std::vector<std::string> { "CEA NEU1 prefix" }));
    EXPECT_TRUE(store.Find("hu").empty());
}

} // namespace
} // namespace quintar::test
