// The page model on both windows' rules, on real stores: every transition of
// the table under the page followed by every move. The store itself checks
// the invariants: a Seek without an index and a read of the current row
// without one throw.

#include "catalogue/page_model.h"
#include "keyblank/keyblank_page.h"
#include "store/catalogue_schema.h"
#include "support/catalogue_fixture.h"
#include "vehicle/vehicle_catalogue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace quintar::test {
namespace {

using Move = std::pair<const char*, std::function<void(PageModel&)>>;

std::vector<Move> Moves()
{
    return {
        { "|<<", [](PageModel& p) { p.First(); } },
        { "<<", [](PageModel& p) { p.PageBack(); } },
        { "<", [](PageModel& p) { p.RowBack(); } },
        { ">", [](PageModel& p) { p.RowForward(); } },
        { ">>", [](PageModel& p) { p.PageForward(); } },
        { ">>|", [](PageModel& p) { p.Last(); } },
        { "refill", [](PageModel& p) { p.Refill(); } },
    };
}

std::string Number(int i)
{
    char text[8];
    std::snprintf(text, sizeof text, "E%02d", i);
    return text;
}

// Blanks E01 ... E`count` with Silca numbers, after two without an Errebi number.
std::vector<KeyBlankNumbers> Blanks(int count, const char* prefix = "S")
{
    std::vector<KeyBlankNumbers> blanks = { { { "SIL", "X1" } }, { { "SIL", "X2" } } };
    for (int i = 1; i <= count; ++i)
        blanks.push_back({ { "ERR", Number(i) }, { "SIL", prefix + std::to_string(i) } });
    return blanks;
}

void Reopen(OpenStore& store, const char* tableName)
{
    const std::string path = store.database->Path();
    store.table->Close();
    store.table.reset();
    store.database->Close();
    store.database = store::Database::OpenDatabase(path);
    store.table = store.database->OpenTable(tableName);
}

// Another program's connection to the same file.
void OtherProgramRuns(const std::string& path, const std::function<void(store::Table&)>& work)
{
    auto db = store::Database::OpenDatabase(path);
    auto table = db->OpenTable(schema::KeyBlankTableName);
    work(*table);
    table->Close();
    db->Close();
}

void DeleteAll(store::Table& table)
{
    for (table.MoveFirst(); !table.EOF(); table.MoveNext())
        table.Delete();
}

class PageModelTest : public ::testing::Test {
protected:
    PageModelTest()
    {
        catalogue.state().Settings.SetMasterSupplier(ErrebiSupplier);
        catalogue.state().Settings.SetTargetSupplier(9);
    }
    CatalogueFixture catalogue;
    AppState& state = catalogue.state();
    KeyBlankPageRules rules { state };
};

// The page after a move that follows a transition: for every move but ">>|"
// the master's first numbered blank heads it; ">>|" shows the last blank
// alone. The target's numbers stand beside the master's.
void ExpectValidPage(const PageModel& page, const std::string& move, int blanks)
{
    ASSERT_FALSE(page.Rows().empty());
    EXPECT_EQ(page.Selected(), 0);
    const int first = move == ">>|" ? blanks : 1;
    EXPECT_EQ(page.Rows()[0], (PageRow { Number(first), "S" + std::to_string(first) }));
    EXPECT_EQ(page.RowCount(), move == ">>|" ? 1 : std::min(blanks, PageSize));
}

TEST_F(PageModelTest, EveryTransitionOfTheKeyBlankTableIsFollowedByAValidPage)
{
    const std::string path = state.KeyBlanks.database->Path();
    // Each transition happens to a page that starts at E18 (the second page)
    // and says how many numbered blanks remain.
    const std::vector<std::pair<const char*, std::function<int(PageModel&)>>> transitions = {
        { "empty at load, then rows imported",
            [&](PageModel& page) {
                DeleteAll(state.KeyBlankTable());
                page.Reset();
                page.Refill();
                EXPECT_TRUE(page.Rows().empty());
                EXPECT_FALSE(page.HasPage());
                catalogue.addKeyBlanks(Blanks(20));
                page.Reset();
                return 20;
            } },
        { "emptied by delete-all, then refilled",
            [&](PageModel& page) {
                DeleteAll(state.KeyBlankTable());
                page.Reset();
                catalogue.addKeyBlanks(Blanks(20));
                page.Reset();
                return 20;
            } },
        { "emptied and refilled by another program",
            [&](PageModel&) {
                OtherProgramRuns(path, [](store::Table& t) { DeleteAll(t); });
                catalogue.addKeyBlanks(Blanks(10)); // the page start's row is not among them
                return 10;
            } },
        { "the store reopened after a failed rebuild",
            [&](PageModel&) {
                Reopen(state.KeyBlanks, schema::KeyBlankTableName);
                return 20;
            } },
        { "the page's rows deleted by another program",
            [&](PageModel&) {
                OtherProgramRuns(path, [](store::Table& t) {
                    t.SetIndex("ERR");
                    t.MoveLast();
                    for (int i = 0; i < 3; ++i) {
                        t.Delete();
                        t.MoveLast();
                    }
                });
                return 17;
            } },
    };
    for (const auto& [transition, happen] : transitions) {
        for (const auto& [move, run] : Moves()) {
            SCOPED_TRACE(std::string(transition) + ", then " + move);
            DeleteAll(state.KeyBlankTable());
            catalogue.addKeyBlanks(Blanks(20));
            PageModel page(rules);
            page.Reset();
            page.Refill();
            page.PageForward();
            ASSERT_EQ(page.Rows()[0][0], Number(18));
            const int blanks = happen(page);
            std::this_thread::sleep_for(std::chrono::milliseconds(25)); // past the cursor's read-ahead
            ASSERT_NO_THROW(run(page));
            ExpectValidPage(page, move, blanks);
            EXPECT_EQ(state.KeyBlankTable().Index(), "ERR");
        }
    }
}

TEST_F(PageModelTest, ASupplierChangeAndASavedPositionShowValidPages)
{
    catalogue.addKeyBlanks(Blanks(20));
    PageModel page(rules);
    page.Reset();
    page.Refill();
    page.PageForward();
    page.Select(2);

    // Silca numbers every blank: its first page starts at X1, the highlight kept.
    state.Settings.SetMasterSupplier(9);
    state.Settings.SetTargetSupplier(ErrebiSupplier);
    page.ChangeOrder("SIL", true);
    page.Refill();
    EXPECT_EQ(page.Rows()[0], (PageRow { "S1", "E01" }));
    EXPECT_EQ(page.Selected(), 2);

    // The finder's entry: a row in another numbering, row 0 selected.
    const auto saved = page.PageStart();
    ASSERT_TRUE(saved);
    state.Settings.SetMasterSupplier(ErrebiSupplier);
    state.Settings.SetTargetSupplier(9);
    page.ChangeOrder("ERR", false);
    ASSERT_TRUE(page.ShowRow(*saved)); // S1 is E01 in Errebi order
    EXPECT_EQ(page.Rows()[0][0], "E01");
    EXPECT_EQ(page.Selected(), 0);

    // A saved position whose row is gone leaves the page as it was.
    const store::Bookmark gone = *page.PageStart();
    page.RowForward();
    state.KeyBlankTable().SetBookmark(gone);
    state.KeyBlankTable().Delete();
    page.Refill();
    EXPECT_FALSE(page.ShowRow(gone));
    EXPECT_EQ(page.Rows()[0][0], "E02");
}

TEST_F(PageModelTest, AMasterWithoutNumbersHasNoPageAndNoMoveFails)
{
    catalogue.addKeyBlanks(Blanks(5));
    state.Settings.SetMasterSupplier(0); // Original: no blank has a number
    PageModel page(rules);
    page.Reset();
    for (const auto& [move, run] : Moves()) {
        SCOPED_TRACE(move);
        ASSERT_NO_THROW(run(page));
        if (std::string(move) != ">>|") {
            EXPECT_TRUE(page.Rows().empty());
            EXPECT_EQ(page.Selected(), -1);
        }
        EXPECT_FALSE(page.AtSelectedRow([](store::Table&) {}) && page.Rows().empty());
    }
}

TEST_F(PageModelTest, VehiclesPageFromTheFirstRowOfTheIndexAfterATransition)
{
    vehicle::VehiclePageRules vehicleRules(state);
    auto addVehicles = [&] {
        for (int i = 1; i <= 20; ++i)
            catalogue.addVehicle({ "MAKE" + std::to_string(10 + i), "90", "99", "T", { "", "", "", "", "" }, "AUTO" });
    };
    for (const auto& [move, run] : Moves()) {
        SCOPED_TRACE(move);
        DeleteAll(state.VehicleTable());
        PageModel page(vehicleRules);
        page.Reset();
        page.Refill();
        EXPECT_TRUE(page.Rows().empty());
        addVehicles();
        page.Reset(); // an import
        ASSERT_NO_THROW(run(page));
        ASSERT_FALSE(page.Rows().empty());
        EXPECT_EQ(page.Rows()[0][0], std::string(move) == ">>|" ? "MAKE30" : "MAKE11");
        EXPECT_EQ(page.Selected(), 0);
        EXPECT_EQ(state.VehicleTable().Index(), "MARKE");
        EXPECT_EQ(state.KeyBlankTable().Index(), "ERR");

        // The table reopened (no index) under a second page.
        page.First();
        page.PageForward();
        Reopen(state.Vehicles, schema::VehicleTableName);
        ASSERT_NO_THROW(run(page));
        EXPECT_EQ(page.Rows()[0][0], std::string(move) == ">>|" ? "MAKE30" : "MAKE11");
    }
}

} // namespace
} // namespace quintar::test
