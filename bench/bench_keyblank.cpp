// The key-blank window on a large catalogue: 200,000 key blanks, each
// supplier's number present on one blank in five, and 20,000 profile
// pictures of 160 x 300 pixels. Measured on the real window (offscreen):
//   - a page move (">>") with the page fill and ShowKeyBlankDetails,
//   - a general search that finds nothing (20 seeks, then the way back),
//   - a plain search that moves the page,
//   - the drawing of one 160 x 300 profile, apart,
//   - a page move with the stock strip shown beside one with it hidden,
//     alternating in one run, on 5,000 stock entries (one on every 40th
//     blank, in one of its numberings): the figure is what the strip adds.
// A page move or search draws a profile when the newly selected blank has
// one; the "median_us" counter is the median over the iterations, which
// leaves those few drawings out, and "drawn_%" says how often one happened.
#include "catalogue/blank_details.h"
#include "windows/keyblank_window.h"

#include "large_catalogue.h"
#include "picture/picture_area.h"
#include "picture/profile_tiff.h"
#include "shell/app_state.h"
#include "stock/stock.h"
#include "store/catalogue_schema.h"
#include "support/catalogue_fixture.h"
#include "support/scripted_dialogs.h"
#include "text/scramble.h"

#include <QApplication>
#include <QLineEdit>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

namespace {

using namespace quintar;
using Clock = std::chrono::steady_clock;

constexpr int KeyBlanks = 200'000;
constexpr int Pictures = 20'000;
constexpr int ProfileWidth = 160;
constexpr int ProfileHeight = 300;
constexpr int StockedEvery = 40; // blanks: 5,000 stock entries

std::string Profile(int n)
{
    std::vector<bool> black(std::size_t(ProfileWidth * ProfileHeight));
    for (int y = 0; y < ProfileHeight; ++y) {
        const double left = 40 + 12 * std::sin((y + n) / 17.0);
        const double right = 120 - 8 * std::cos((y + 2 * n) / 11.0);
        for (int x = 0; x < ProfileWidth; ++x)
            black[std::size_t(y * ProfileWidth + x)] = x >= left && x <= right && !(x > 75 && x < 82 && y > 30);
    }
    return EncodeProfileTiff(ProfileWidth, ProfileHeight, black);
}

// Built once per process.
class LargeCatalogue {
public:
    LargeCatalogue()
    {
        std::mt19937 random(20261217);
        std::uniform_int_distribution<int> present(0, 4);
        std::uniform_int_distribution<int> digits(0, 999'999);
        std::vector<std::string> errebi;
        std::vector<stock::Stock::SetLine> held;
        bench::AddKeyBlanks(catalogue, KeyBlanks, [&](int i) {
            test::KeyBlankNumbers numbers;
            for (const Supplier& supplier : Suppliers()) {
                if (present(random) != 0)
                    continue;
                char text[24];
                std::snprintf(text, sizeof text, "%.2s%06d", supplier.fieldCode, digits(random));
                numbers[supplier.fieldCode] = text;
                if (std::string(supplier.fieldCode) == "ERR" && errebi.size() < std::size_t(Pictures))
                    errebi.push_back(text);
                if (i % StockedEvery == 0 && numbers.size() == 1)
                    held.push_back({ int(&supplier - Suppliers().data()), text, { i % 30, std::string("Lade 1"), 2 } });
            }
            return numbers;
        });
        catalogue.addStockStore();
        stock::Stock(*catalogue.state().Stock).SetAll(held);

        AppState& state = catalogue.state();
        state.Pictures.database->BeginTrans();
        for (std::size_t i = 0; i < errebi.size(); ++i)
            catalogue.addPicture(errebi[i], Profile(int(i % 50)));
        state.Pictures.database->CommitTrans();
        state.Settings.SetMasterSupplier(1);
        state.Settings.SetTargetSupplier(4);
    }

    test::CatalogueFixture catalogue;
};

LargeCatalogue& Catalogue()
{
    static LargeCatalogue large;
    return large;
}

// Times each iteration of `measured` by hand; `between` runs untimed.
template <typename Measured, typename Between>
void Run(benchmark::State& state, KeyBlankWindow& window, Measured measured, Between between)
{
    std::vector<double> micros;
    int drawn = 0;
    for (auto _ : state) {
        between();
        const std::string shownBefore = window.ShownPictureName();
        const auto start = Clock::now();
        measured();
        const auto end = Clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        micros.push_back(seconds * 1e6);
        const std::string& shown = window.ShownPictureName();
        drawn += shown != shownBefore && shown != LogoPictureName;
    }
    std::sort(micros.begin(), micros.end());
    if (!micros.empty()) {
        state.counters["median_us"] = micros[micros.size() / 2];
        state.counters["drawn_%"] = 100.0 * drawn / double(micros.size());
    }
}

struct OpenWindow {
    OpenWindow()
    {
        window.Load();
        window.show();
    }
    test::ScriptedDialogs dialogs;
    LargeCatalogue& catalogue = Catalogue();
    KeyBlankWindow window { quintar::State() };
};

void BM_PageForward(benchmark::State& state)
{
    OpenWindow open;
    int moves = 0;
    Run(
        state, open.window, [&] { open.window.showNextPage(); },
        [&] {
            // Back to the first page now and then, so the walk never sits at the end.
            if (++moves % 400 == 0)
                open.window.showFirstPage();
        });
}
BENCHMARK(BM_PageForward)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_GeneralSearchFindingNothing(benchmark::State& state)
{
    OpenWindow open;
    auto* box = open.window.findChild<QLineEdit*>("Text1");
    open.window.showNextPage();
    Run(
        state, open.window, [&] { open.window.searchNext(); },
        [&] {
            open.window.toggleGeneralSearch(); // on: the Original page, first search pending
            box->setText("ZZ999999");
        });
}
BENCHMARK(BM_GeneralSearchFindingNothing)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_PlainSearch(benchmark::State& state)
{
    OpenWindow open;
    auto* box = open.window.findChild<QLineEdit*>("Text1");
    std::mt19937 random(7);
    std::uniform_int_distribution<int> digits(0, 999'999);
    Run(
        state, open.window, [&] { open.window.search(); },
        [&] {
            if (!open.window.SearchBoxOpen())
                open.window.search();
            char text[16];
            std::snprintf(text, sizeof text, "BO%06d", digits(random));
            box->setText(text);
        });
}
BENCHMARK(BM_PlainSearch)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

// Page moves in turn with the strip shown and hidden, each timed apart: the
// medians side by side, and what the strip adds.
void BM_PageForwardStripShownAndHidden(benchmark::State& state)
{
    OpenWindow open;
    QWidget* strip = open.window.findChild<QWidget*>("Panel3D3");
    std::vector<double> shown, hidden;
    int moves = 0;
    for (auto _ : state) {
        if (++moves % 400 == 0)
            open.window.showFirstPage();
        const bool withStrip = moves % 2 == 0;
        strip->setHidden(!withStrip);
        const auto start = Clock::now();
        open.window.showNextPage();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        (withStrip ? shown : hidden).push_back(seconds * 1e6);
    }
    for (auto* times : { &shown, &hidden })
        std::sort(times->begin(), times->end());
    if (!shown.empty() && !hidden.empty()) {
        const double withStrip = shown[shown.size() / 2], without = hidden[hidden.size() / 2];
        state.counters["shown_median_us"] = withStrip;
        state.counters["hidden_median_us"] = without;
        state.counters["added_us"] = withStrip - without;
    }
}
BENCHMARK(BM_PageForwardStripShownAndHidden)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(4000);

void BM_DrawProfile160x300(benchmark::State& state)
{
    PictureArea area;
    area.resize(145, 257); // Picture1 of the key-blank window
    const std::string picture = Profile(3);
    for (auto _ : state)
        DrawProfilePicture(area, picture);
}
BENCHMARK(BM_DrawProfile160x300)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
