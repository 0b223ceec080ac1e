// Charts written to PDF from a real catalogue and read back with poppler.

#include "chart/chart_file.h"
#include "chart/chart_support.h"
#include "store/demo_marker.h"
#include "support/catalogue_fixture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPdfWriter>

#include <filesystem>
#include <sstream>

using namespace quintar;
using namespace quintar::chart;
using quintar::test::CatalogueFixture;
using quintar::test::ChartPairs;
using quintar::test::PdfPages;

namespace fs = std::filesystem;

namespace {

constexpr int BOE = 1, ERR = 4, SIL = 9;

class ChartTest : public ::testing::Test {
protected:
    ChartStores stores()
    {
        AppState& s = catalogue.state();
        return {s.KeyBlanks.database.get(), s.Vehicles.database.get(), s.Pictures.database.get()};
    }

    static ChartRequest KeyBlanks(int from, int to, int language = 2)
    {
        ChartRequest request;
        request.from = from;
        request.to = to;
        request.language = language;
        request.date = QDate(2026, 12, 17);
        return request;
    }

    static ChartRequest Vehicles(int to, int language = 2)
    {
        ChartRequest request = KeyBlanks(BOE, to, language);
        request.kind = ChartKind::Vehicles;
        return request;
    }

    WriteResult write(const ChartRequest& request, bool landscape = false, const ChartProgress& progress = {})
    {
        return WriteChartPdf(QString::fromStdString(path), ChartPageLayout(landscape), stores(), request, progress);
    }

    std::vector<std::vector<std::string>> pages(const ChartRequest& request, bool landscape = false)
    {
        const WriteResult result = write(request, landscape);
        EXPECT_EQ(result.status, WriteStatus::Written) << result.error.toStdString();
        auto read = PdfPages(path);
        EXPECT_EQ(static_cast<int>(read.size()), result.pages);
        return read;
    }

    // The folder holds the chart and the stores only: no temporary file stays.
    std::vector<std::string> strayFiles()
    {
        std::vector<std::string> stray;
        for (const auto& entry : fs::directory_iterator(catalogue.dir().path())) {
            const std::string name = entry.path().filename().string();
            if (name.find(".MDB") == std::string::npos && name.find(".LDB") == std::string::npos &&
                entry.path() != fs::path(path))
                stray.push_back(name);
        }
        return stray;
    }

    CatalogueFixture catalogue;
    std::string path = catalogue.dir().file("chart.pdf");
};

TEST_F(ChartTest, KeyBlankChartListsTheFromNumberingInItsOrderWithTheTargetOrADash)
{
    catalogue.addKeyBlanks({{{"BOE", "B3"}, {"SIL", "S3"}},
                            {{"BOE", "B1"}, {"SIL", "S1"}},
                            {{"BOE", "B2"}},               // no Silca number
                            {{"SIL", "S9"}, {"ERR", "E9"}}, // no Börkey number: not listed
                            {{"BOE", "B1"}, {"SIL", "S1X"}}});

    const auto all = pages(KeyBlanks(BOE, SIL));
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0][0], "Rohling-Vergleichsliste: Börkey → Silca");
    EXPECT_EQ(all[0][1], "17.12.2026 Seite 1 / 1");
    EXPECT_EQ(all[0][2], "Börkey Silca");
    EXPECT_EQ(ChartPairs(all, "Börkey Silca"),
              (std::vector<std::string>{"B1 S1", "B1 S1X", "B2 –", "B3 S3"}));

    ChartRequest matched = KeyBlanks(BOE, SIL);
    matched.onlyMatched = true;
    EXPECT_EQ(ChartPairs(pages(matched), "Börkey Silca"), (std::vector<std::string>{"B1 S1", "B1 S1X", "B3 S3"}));

    // The other way round: Silca's order, Börkey's numbers.
    EXPECT_EQ(ChartPairs(pages(KeyBlanks(SIL, BOE)), "Silca Börkey"),
              (std::vector<std::string>{"S1 B1", "S1X B1", "S3 B3", "S9 –"}));
}

TEST_F(ChartTest, AMultiPageChartHasItsHeaderAndPageCountOnEveryPage)
{
    std::vector<test::KeyBlankNumbers> blanks;
    std::vector<std::string> expected;
    for (int i = 0; i < 1500; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "N%05d", i);
        const std::string target = i % 3 == 0 ? std::string() : "T" + std::to_string(i);
        blanks.push_back(target.empty() ? test::KeyBlankNumbers{{"BOE", number}}
                                        : test::KeyBlankNumbers{{"BOE", number}, {"SIL", target}});
        expected.push_back(std::string(number) + " " + (target.empty() ? "–" : target));
    }
    catalogue.addKeyBlanks(blanks);

    for (const bool landscape : {false, true}) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        const auto all = pages(KeyBlanks(BOE, SIL), landscape);
        ASSERT_GE(all.size(), 3u);
        const std::string count = " / " + std::to_string(all.size());
        for (std::size_t p = 0; p < all.size(); ++p) {
            EXPECT_EQ(all[p][0], "Rohling-Vergleichsliste: Börkey → Silca");
            EXPECT_EQ(all[p][1], "17.12.2026 Seite " + std::to_string(p + 1) + count);
        }
        EXPECT_EQ(ChartPairs(all, "Börkey Silca"), expected);
    }
    // The last chart written was the landscape one.
    const test::ProgramRun info = test::RunProgram("pdfinfo", {path});
    EXPECT_NE(info.out.find("842 x 595 pts (A4)"), std::string::npos) << info.out;
}

TEST_F(ChartTest, TextsFollowTheLanguageAndEveryLetterPrints)
{
    catalogue.addKeyBlanks({{{"ERR", "\xC4-\xDF" "1"}, {"BOE", "\x8A\xC9" "2"}}}); // Ä-ß1, ŠÉ2
    const struct {
        int language;
        const char* title;
        const char* page;
    } cases[] = {
        {1, "Key blank cross-reference: Errebi → Börkey", "17/12/2026 Page 1 / 1"},
        {2, "Rohling-Vergleichsliste: Errebi → Börkey", "17.12.2026 Seite 1 / 1"},
        {3, "Table de correspondance des clés: Errebi → Börkey", "17/12/2026 Page 1 / 1"},
        {4, "Tabella di corrispondenza chiavi: Errebi → Börkey", "17/12/2026 Pagina 1 / 1"},
        {5, "Tabla de equivalencias de llaves: Errebi → Börkey", "17/12/2026 Página 1 / 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const auto all = pages(KeyBlanks(ERR, BOE, c.language));
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0][0], c.title);
        EXPECT_EQ(all[0][1], c.page);
        EXPECT_EQ(all[0].back(), "Ä-ß1 ŠÉ2");
    }
    // The fonts travel with the file.
    const test::ProgramRun fonts = test::RunProgram("pdffonts", {path});
    ASSERT_EQ(fonts.status, 0) << fonts.err;
    EXPECT_NE(fonts.out.find("DejaVuSans"), std::string::npos) << fonts.out;
    std::istringstream lines(fonts.out);
    std::string line;
    for (int header = 0; header < 2; ++header)
        std::getline(lines, line);
    while (std::getline(lines, line))
        EXPECT_NE(line.find(" yes "), std::string::npos) << "not embedded: " << line;
}

TEST_F(ChartTest, VehicleChartHasASectionPerKindGroupedByMakeWithEachLocksBlank)
{
    catalogue.addKeyBlanks({{{"ERR", "E1"}, {"SIL", "S1"}}, {{"ERR", "E2"}, {"SIL", "S2"}}, {{"ERR", "E3"}}});
    catalogue.addVehicle({"Ducati", "90", "95", "Monster", {"E1", "E2", "E3", "", "E9"}, "MOTORRAD"});
    catalogue.addVehicle({"\x8Akoda", "98", "04", "Stra\xDF" "enkreuzer", {"E2", "", "", "E1", ""}, "AUTO"});
    catalogue.addVehicle({"Audi", "80", "88", "Quattro", {"E1", "E1", "", "", ""}, "AUTO"});
    catalogue.addVehicle({"\x8Akoda", "95", "98", "Felicia", {"E1", "", "", "", ""}, "AUTO"});
    catalogue.addVehicle({"MAN", "00", "09", "TGA", {"E3", "", "", "", ""}, "LKW"});

    const auto all = pages(Vehicles(SIL));
    ASSERT_EQ(all.size(), 3u); // each kind starts a page
    const std::vector<std::vector<std::string>> expected{
        {"Fahrzeugliste: Silca", "17.12.2026 Seite 1 / 3", "Pkw",
         "Typ Baujahr Zündung Tür Kofferraum Tank Handschuhfach", "AUDI", "QUATTRO 80–88 S1 S1", "ŠKODA",
         "FELICIA 95–98 S1", "STRAßENKREUZER 98–04 S2 S1"},
        {"Fahrzeugliste: Silca", "17.12.2026 Seite 2 / 3", "Lkw",
         "Typ Baujahr Zündung Tür Kofferraum Tank Handschuhfach", "MAN", "TGA 00–09 –"},
        // E3 has no Silca number, E9 is no blank of the catalogue: both "–".
        {"Fahrzeugliste: Silca", "17.12.2026 Seite 3 / 3", "Motorräder",
         "Typ Baujahr Zündung Lenkerschloss Sitzbank Tank Helm", "DUCATI", "MONSTER 90–95 S1 S2 – –"},
    };
    EXPECT_EQ(all, expected);

    // Errebi: the lock values themselves, the unknown E9 too.
    const auto errebi = pages(Vehicles(ERR, 1));
    ASSERT_EQ(errebi.size(), 3u);
    EXPECT_EQ(errebi[2][2], "Motorcycles");
    EXPECT_EQ(errebi[2][3], "Type Years Contact Antitheft Cycle seat Fuel cap Helmet holder");
    EXPECT_EQ(errebi[2].back(), "MONSTER 90–95 E1 E2 E3 E9");
}

TEST_F(ChartTest, AMakeGoingOnOverAPageBreakIsNamedAgain)
{
    for (int i = 0; i < 120; ++i)
        catalogue.addVehicle({"Opel", "90", "99", "Typ " + std::to_string(1000 + i), {"E1", "", "", "", ""}, "AUTO"});
    const auto all = pages(Vehicles(ERR));
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0][4], "OPEL");
    EXPECT_EQ(all[1][4], "OPEL (Fortsetzung)");
    const std::size_t onFirst = all[0].size() - 5; // after the header, section, column head and make
    EXPECT_EQ(all[0].back(), "TYP " + std::to_string(1000 + onFirst - 1) + " 90–99 E1");
    EXPECT_EQ(all[1][5], "TYP " + std::to_string(1000 + onFirst) + " 90–99 E1");
}

TEST_F(ChartTest, ADemoCatalogueSaysDemoOnEveryPage)
{
    std::vector<test::KeyBlankNumbers> blanks;
    for (int i = 0; i < 600; ++i)
        blanks.push_back({{"BOE", "B" + std::to_string(1000 + i)}, {"ERR", "E" + std::to_string(i)}});
    catalogue.addKeyBlanks(blanks);
    catalogue.addVehicle({"Fiat", "90", "99", "Uno", {"E1", "", "", "", ""}, "AUTO"});

    EXPECT_EQ(pages(KeyBlanks(BOE, ERR))[0][0], "Rohling-Vergleichsliste: Börkey → Errebi");

    WriteDemoMarker(*catalogue.state().Vehicles.database);
    EXPECT_EQ(pages(Vehicles(BOE))[0][0], "Fahrzeugliste: Börkey DEMO");
    EXPECT_EQ(pages(KeyBlanks(BOE, ERR))[0][0], "Rohling-Vergleichsliste: Börkey → Errebi"); // vehicles only

    WriteDemoMarker(*catalogue.state().KeyBlanks.database);
    const auto all = pages(KeyBlanks(BOE, ERR));
    ASSERT_GE(all.size(), 2u);
    for (const auto& page : all)
        EXPECT_EQ(page[0], "Rohling-Vergleichsliste: Börkey → Errebi DEMO");
}

TEST_F(ChartTest, ProfilesAddAThumbnailPerBlankThatHasAPicture)
{
    catalogue.addKeyBlanks({{{"BOE", "B1"}, {"ERR", "QX10P2"}, {"SIL", "S1"}},
                            {{"BOE", "B2"}, {"ERR", "QX10"}},
                            {{"BOE", "B3"}, {"ERR", "QX77"}}}); // no picture
    catalogue.addPicture("QX10", CatalogueFixture::SolidPictureFile(40, 120));

    ChartRequest request = KeyBlanks(BOE, SIL);
    request.profiles = true;
    EXPECT_EQ(ChartPairs(pages(request), "Börkey Silca"), (std::vector<std::string>{"B1 S1", "B2 –", "B3 –"}));
    const test::ProgramRun images = test::RunProgram("pdfimages", {"-list", path});
    ASSERT_EQ(images.status, 0) << images.err;
    // Two rows show the one picture, which the file holds once.
    std::istringstream lines(images.out);
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        count += line.find(" image ") != std::string::npos ? 1 : 0;
    EXPECT_EQ(count, 2) << images.out;
}

TEST_F(ChartTest, ACancelledOrEmptyChartLeavesNoFile)
{
    std::vector<test::KeyBlankNumbers> blanks;
    for (int i = 0; i < 1000; ++i)
        blanks.push_back({{"BOE", "B" + std::to_string(i)}});
    catalogue.addKeyBlanks(blanks);

    std::vector<std::pair<int, int>> reported;
    const WriteResult cancelled = write(KeyBlanks(BOE, SIL), false, [&](int done, int total) {
        reported.emplace_back(done, total);
        return done < 2;
    });
    EXPECT_EQ(cancelled.status, WriteStatus::Cancelled);
    ASSERT_GE(cancelled.pages, 3);
    EXPECT_EQ(reported, (std::vector<std::pair<int, int>>{{0, cancelled.pages}, {1, cancelled.pages}, {2, cancelled.pages}}));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(strayFiles(), std::vector<std::string>{});

    // A cancelled chart does not replace the one already there.
    ASSERT_EQ(write(KeyBlanks(BOE, SIL)).status, WriteStatus::Written);
    const auto written = fs::file_size(path);
    EXPECT_EQ(write(KeyBlanks(BOE, SIL), false, [](int done, int) { return done == 0; }).status,
              WriteStatus::Cancelled);
    EXPECT_EQ(fs::file_size(path), written);
    fs::remove(path);

    // Nobody has a Kessler number: nothing to print, and no file.
    const WriteResult empty = write(KeyBlanks(6, BOE));
    EXPECT_EQ(empty.status, WriteStatus::NothingToPrint);
    EXPECT_EQ(empty.pages, 0);
    EXPECT_EQ(write(Vehicles(BOE)).status, WriteStatus::NothingToPrint);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(strayFiles(), std::vector<std::string>{});

    // A printer hears of a cancel while its job is still open, so it can drop it.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    int abandoned = 0;
    const ChartResult painted = PaintChart(
        writer, stores(), KeyBlanks(BOE, SIL), [](int done, int) { return done < 1; },
        [&] {
            ++abandoned;
            EXPECT_TRUE(writer.paintingActive());
        });
    EXPECT_TRUE(painted.cancelled);
    EXPECT_EQ(abandoned, 1);
    EXPECT_FALSE(PaintChart(writer, stores(), KeyBlanks(BOE, SIL), {}, [&] { ++abandoned; }).cancelled);
    EXPECT_EQ(abandoned, 1);

    // A folder that is not there.
    const WriteResult nowhere = WriteChartPdf(QString::fromStdString(catalogue.dir().file("missing/chart.pdf")),
                                              ChartPageLayout(false), stores(), KeyBlanks(BOE, SIL));
    EXPECT_EQ(nowhere.status, WriteStatus::CannotWrite);
    EXPECT_FALSE(nowhere.error.isEmpty());
}

} // namespace
