#include "vehicle/vehicle_catalogue.h"
#include "vehicle/vehicle_texts.h"

#include "store/catalogue_schema.h"
#include "support/temp_dir.h"
#include "text/scramble.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_set>
#include <vector>

namespace quintar::vehicle {
namespace {

struct VehicleStore {
    test::TempDir dir;
    std::unique_ptr<store::Database> db = store::Database::CreateDatabase(dir.file("MOBILARO.MDB"));
    std::unique_ptr<store::Table> table = CreateVehicleTable(*db);

    store::Bookmark add(const std::string& make, const std::string& type, const std::string& from = "90")
    {
        table->AddNew();
        table->SetValue("MARKE", ScrambleText(make));
        table->SetValue("TYP", ScrambleText(type));
        table->SetValue("BJ_VON", ScrambleText(from));
        table->SetValue("BJ_BIS", ScrambleText("99"));
        table->SetValue("FZ_TYP", ScrambleText("AUTO"));
        table->Update();
        table->MoveLast(); // no index yet: row-identity order, the new row is last
        return table->GetBookmark();
    }
};

// The search as first designed: both runs collected in full, then every make
// position compared with every type position.
std::optional<store::Bookmark> NestedLoopSearch(store::Table& t, const std::string& make, const std::string& type)
{
    const store::Bookmark start = t.GetBookmark();
    std::optional<store::Bookmark> target;
    std::vector<store::Bookmark> typeRun, makeRun;
    auto collect = [&](const char* field, const std::string& text, std::vector<store::Bookmark>& run) {
        while (!t.EOF() && UnscrambleText(*t.Value(field)).starts_with(text)) {
            run.push_back(t.GetBookmark());
            t.MoveNext();
        }
    };
    if (!type.empty()) {
        t.SetIndex("TYP");
        t.Seek(">=", ScrambleText(type));
        if (!t.NoMatch()) {
            target = t.GetBookmark();
            if (!make.empty())
                collect("TYP", type, typeRun);
        }
    }
    if (!make.empty()) {
        t.SetIndex("MARKE");
        t.Seek(">=", ScrambleText(make));
        if (!t.NoMatch()) {
            target = t.GetBookmark();
            if (!type.empty())
                collect("MARKE", make, makeRun);
        }
    }
    if (!makeRun.empty() && !typeRun.empty()) {
        target.reset();
        for (store::Bookmark m : makeRun) {
            for (store::Bookmark ty : typeRun)
                if (m == ty) {
                    target = m;
                    break;
                }
            if (target)
                break;
        }
    }
    t.SetBookmark(target.value_or(start));
    return target;
}

TEST(SearchVehicle, FindsTheRowTheSearchTableDescribes)
{
    VehicleStore s;
    const auto audiA4 = s.add("AUDI", "A4");
    const auto bmw3 = s.add("BMW", "3ER");
    const auto bmwX5 = s.add("BMW", "X5");
    const auto fordFiesta = s.add("FORD", "FIESTA");
    s.add("VW", "GOLF");
    (void)audiA4;

    struct Case {
        const char* make;
        const char* type;
        std::optional<store::Bookmark> expected;
        const char* indexAfter;
    };
    const Case cases[] = {
        { "BMW", "X", bmwX5, "MARKE" }, // first row of the make run also in the type run
        { "BM", "", bmw3, "MARKE" }, // make alone: first row of that make
        { "C", "", fordFiesta, "MARKE" }, // no such make: the next make in order
        { "", "FIE", fordFiesta, "TYP" }, // type alone: the type index stays current
        { "BMW", "GOLF", std::nullopt, "MARKE" }, // both runs hold rows, none in common
        { "ZZ", "X5", bmwX5, "MARKE" }, // make seek finds nothing: the type's row
        { "", "", std::nullopt, "" }, // nothing to search for
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.make) + "/" + c.type);
        s.table->SetIndex("MARKE");
        s.table->MoveFirst();
        const store::Bookmark pageStart = s.table->GetBookmark();
        const auto found = SearchVehicle(*s.table, c.make, c.type);
        EXPECT_EQ(found, c.expected);
        EXPECT_EQ(s.table->GetBookmark(), found.value_or(pageStart));
        if (*c.indexAfter) {
            EXPECT_EQ(s.table->Index(), c.indexAfter);
        }
    }
}

TEST(SearchVehicle, AgreesWithComparingEveryPairOfRunPositions)
{
    VehicleStore s;
    std::mt19937 random(7);
    // Inner blanks, and a control character whose stored form is a blank (at
    // which unscrambling stops).
    const std::vector<std::string> makes { "A", "AB", "ABC", "A B",
        "A\x01"
        "B",
        "B", "BA", "OPEL" };
    const std::vector<std::string> types { "A", "AA", "A A", "A\x01", "B", "BA", "BAB", "C" };
    for (int i = 0; i < 160; ++i)
        s.add(makes[random() % makes.size()], types[random() % types.size()]);

    const std::vector<std::string> texts { "", "A", "AB", "A B", "A\x01", "B", "BA", "C", "O", "Z" };
    for (const std::string& make : texts)
        for (const std::string& type : texts) {
            SCOPED_TRACE(make + "/" + type);
            s.table->SetIndex("MARKE");
            s.table->MoveFirst();
            const auto expected = NestedLoopSearch(*s.table, make, type);
            const std::string expectedIndex = s.table->Index();
            s.table->SetIndex("MARKE");
            s.table->MoveFirst();
            EXPECT_EQ(SearchVehicle(*s.table, make, type), expected);
            EXPECT_EQ(s.table->Index(), expectedIndex);
        }
}

TEST(SearchVehicle, EmptyTableFindsNothing)
{
    VehicleStore s;
    EXPECT_EQ(SearchVehicle(*s.table, "BMW", "X5"), std::nullopt);
}

TEST(CrossReferenceEntry, TranslatesTheErrebiNumberOfALock)
{
    test::TempDir dir;
    auto db = store::Database::CreateDatabase(dir.file("QUINTAR.MDB"));
    auto keyBlanks = CreateKeyBlankTable(*db);
    auto addBlank = [&](const std::string& boe, const std::string& err) {
        keyBlanks->AddNew();
        for (int i = 0; i < SupplierCount; ++i)
            keyBlanks->SetValue(i, std::string("  "));
        keyBlanks->SetValue("BOE", ScrambleText(boe));
        keyBlanks->SetValue("ERR", ScrambleText(err));
        keyBlanks->Update();
    };
    addBlank("B100", "HU66");
    addBlank("  ", "YM28");
    keyBlanks->SetIndex("ERR");

    struct Case {
        std::string lock;
        int target;
        std::string expected;
    };
    const Case cases[] = {
        { "HU66", 1, "B100" }, // known blank, number of the target
        { "YM28", 1, "  " }, // known blank without a number for the target
        { "XX99", 1, "" }, // not in the key-blank table
        { "XX99", 4, "XX99" }, // Errebi: the lock itself, known or not
        { "HU66", 0, "" }, // Original is never a target here
        { "  ", 1, "  " }, // no blank for this lock
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lock + " -> " + std::to_string(c.target));
        EXPECT_EQ(CrossReferenceEntry(*keyBlanks, ScrambleText(c.lock), c.target), c.expected);
    }
}

TEST(LockLabelText, DependsOnTheKindOnlyForDoorBootAndGloveBox)
{
    struct Case {
        int language;
        int position;
        const char* kind;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        { 2, 2, "MOTORRAD", "Lenkerschloss" },
        { 2, 2, "LKW", "T\xFCr" },
        { 2, 2, "AUTO", "T\xFCr" },
        { 2, 2, "", std::nullopt }, // unknown kind: the label keeps its text
        { 2, 2, "motorrad", std::nullopt }, // the kind is compared exactly
        { 3, 1, "", "Arranque" }, // ignition whatever the kind
        { 1, 4, "MOTORRAD", "Fuel cap" },
        { 1, 5, "MOTORRAD", "Helmet holder" },
        { 5, 3, "AUTO", "Porton Trasero" },
        { 4, 3, "MOTORRAD", "Sella" },
        { 0, 1, "AUTO", std::nullopt },
        { 2, 6, "AUTO", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.language) + "/" + std::to_string(c.position) + "/" + c.kind);
        EXPECT_EQ(LockLabelText(c.language, c.position, c.kind), c.expected);
    }
}

} // namespace
} // namespace quintar::vehicle
