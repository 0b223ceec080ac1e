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

#include <sys/stat.h>

using namespace quintar;
using namespace quintar::chart;
using quintar::test::CatalogueFixture;
using quintar::test::ChartPairs;
using quintar::test::PdfPages;

namespace fs = std::filesystem;

namespace {

// The maker numbers used as chart source and target; the chart titles below show 1 as Börkey, 4 as
// Errebi and 9 as Silca.
constexpr int BOE = 1, ERR = 4, SIL = 9;

// Each test gets a fresh CatalogueFixture and writes its chart to chart.pdf inside that
// catalogue's folder.
class ChartTest : public ::testing::Test {
protected:
    // Pointers into the fixture's state, valid only as long as catalogue lives; each call reads
    // them again, so stores added later are included.
    ChartStores stores()
    {
        AppState& s = catalogue.state();
        return { s.KeyBlanks.database.get(), s.Vehicles.database.get(), s.Pictures.database.get() };
    }

    // The fixed date makes the second header line predictable, and the default language 2 gives
    // the German texts these tests expect.
    static ChartRequest KeyBlanks(int from, int to, int language = 2)
    {
        ChartRequest request;
        request.from = from;
        request.to = { to };
        request.language = language;
        request.date = QDate(2026, 12, 17);
        return request;
    }

    // The title of a vehicle chart names only the target, so Vehicles(SIL) gives "Fahrzeugliste:
    // Silca" and from stays BOE.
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

    // Besides checking that the chart was written, this compares the writer's page count with the
    // pages pdftotext read back. An empty page would be dropped by PdfPages and show up as a
    // mismatch.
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
        // A name containing .MDB or .LDB belongs to the stores; anything else except the chart
        // itself counts as stray.
        for (const auto& entry : fs::directory_iterator(catalogue.dir().path())) {
            const std::string name = entry.path().filename().string();
            if (name.find(".MDB") == std::string::npos && name.find(".LDB") == std::string::npos
                && entry.path() != fs::path(path))
                stray.push_back(name);
        }
        return stray;
    }

    CatalogueFixture catalogue;
    // Members are initialised in declaration order, so catalogue exists before its folder is used
    // here.
    std::string path = catalogue.dir().file("chart.pdf");
};

TEST_F(ChartTest, KeyBlankChartListsTheFromNumberingInItsOrderWithTheTargetOrADash)
{
    // B1 appears twice with different Silca numbers and gets one row per blank. S9 has no Börkey
    // number, so it is never a row of a Börkey chart.
    catalogue.addKeyBlanks({ { { "BOE", "B3" }, { "SIL", "S3" } }, { { "BOE", "B1" }, { "SIL", "S1" } },
        { { "BOE", "B2" } }, // no Silca number
        { { "SIL", "S9" }, { "ERR", "E9" } }, // no Börkey number: not listed
        { { "BOE", "B1" }, { "SIL", "S1X" } } });

    const auto all = pages(KeyBlanks(BOE, SIL));
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0][0], "Rohling-Vergleichsliste: Börkey → Silca");
    // The second line holds the date, the first and last numbers of the page joined by "…", and
    // the page count.
    EXPECT_EQ(all[0][1], "17.12.2026 B1 … B3 Seite 1 / 1");
    EXPECT_EQ(all[0][2], "Quintar II");
    EXPECT_EQ(all[0][3], "Börkey Silca");
    EXPECT_EQ(ChartPairs(all, "Börkey Silca"), (std::vector<std::string> { "B1 S1", "B1 S1X", "B2 –", "B3 S3" }));

    ChartRequest matched = KeyBlanks(BOE, SIL);
    matched.onlyMatched = true;
    // onlyMatched drops "B2 –", the one row without a target number.
    EXPECT_EQ(ChartPairs(pages(matched), "Börkey Silca"), (std::vector<std::string> { "B1 S1", "B1 S1X", "B3 S3" }));

    // The other way round: Silca's order, Börkey's numbers.
    EXPECT_EQ(ChartPairs(pages(KeyBlanks(SIL, BOE)), "Silca Börkey"),
        (std::vector<std::string> { "S1 B1", "S1X B1", "S3 B3", "S9 –" }));
}

TEST_F(ChartTest, AMultiPageChartHasItsHeaderAndPageCountOnEveryPage)
{
    std::vector<test::KeyBlankNumbers> blanks;
    std::vector<std::string> expected;
    // Every third blank, those with i % 3 == 0, has no Silca number. For example, i = 0 gives
    // "N00000 –" and i = 1 gives "N00001 T1"; the zero padding keeps the names of equal length.
    for (int i = 0; i < 1500; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "N%05d", i);
        const std::string target = i % 3 == 0 ? std::string() : "T" + std::to_string(i);
        blanks.push_back(target.empty() ? test::KeyBlankNumbers { { "BOE", number } }
                                        : test::KeyBlankNumbers { { "BOE", number }, { "SIL", target } });
        expected.push_back(std::string(number) + " " + (target.empty() ? "–" : target));
    }
    catalogue.addKeyBlanks(blanks);

    for (const bool landscape : { false, true }) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        const auto all = pages(KeyBlanks(BOE, SIL), landscape);
        // 1500 rows are expected to fill at least three pages on either paper.
        ASSERT_GE(all.size(), 3u);
        // Each page's header names its first and last number, like a dictionary.
        const std::string count = " / " + std::to_string(all.size());
        for (std::size_t p = 0; p < all.size(); ++p) {
            const auto pairs = ChartPairs({ all[p] }, "Börkey Silca");
            ASSERT_FALSE(pairs.empty());
            // Takes the text before the first space, so "N00042 T42" gives "N00042".
            const auto number = [](const std::string& pair) { return pair.substr(0, pair.find(' ')); };
            EXPECT_EQ(all[p][0], "Rohling-Vergleichsliste: Börkey → Silca");
            EXPECT_EQ(all[p][1],
                "17.12.2026 " + number(pairs.front()) + " … " + number(pairs.back()) + " Seite " + std::to_string(p + 1)
                    + count);
        }
        EXPECT_EQ(ChartPairs(all, "Börkey Silca"), expected);
    }
    // The last chart written was the landscape one.
    const test::ProgramRun info = test::RunProgram("pdfinfo", { path });
    // A4 in landscape is 842 points wide and 595 high, which tells the orientation apart from
    // portrait.
    EXPECT_NE(info.out.find("842 x 595 pts (A4)"), std::string::npos) << info.out;
}

TEST_F(ChartTest, TextsFollowTheLanguageAndEveryLetterPrints)
{
    // The stored numbers are single bytes, and the chart has to print them as the letters
    // pdftotext gives back in UTF-8 below.
    catalogue.addKeyBlanks({ { { "ERR",
                                   "\xC4-\xDF"
                                   "1" },
        { "BOE",
            "\x8A\xC9"
            "2" } } }); // Ä-ß1, ŠÉ2
    // Languages 1, 3, 4 and 5 write the date with slashes; only language 2 uses dots.
    const struct {
        int language;
        const char* title;
        const char* page;
    } cases[] = {
        { 1, "Key blank cross-reference: Errebi → Börkey", "17/12/2026 Ä-ß1 … Ä-ß1 Page 1 / 1" },
        { 2, "Rohling-Vergleichsliste: Errebi → Börkey", "17.12.2026 Ä-ß1 … Ä-ß1 Seite 1 / 1" },
        { 3, "Table de correspondance des clés: Errebi → Börkey", "17/12/2026 Ä-ß1 … Ä-ß1 Page 1 / 1" },
        { 4, "Tabella di corrispondenza chiavi: Errebi → Börkey", "17/12/2026 Ä-ß1 … Ä-ß1 Pagina 1 / 1" },
        { 5, "Tabla de equivalencias de llaves: Errebi → Börkey", "17/12/2026 Ä-ß1 … Ä-ß1 Página 1 / 1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const auto all = pages(KeyBlanks(ERR, BOE, c.language));
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0][0], c.title);
        EXPECT_EQ(all[0][1], c.page);
        // The single blank makes the last line its only pair, in every language.
        EXPECT_EQ(all[0].back(), "Ä-ß1 ŠÉ2");
    }
    // The fonts travel with the file.
    const test::ProgramRun fonts = test::RunProgram("pdffonts", { path });
    ASSERT_EQ(fonts.status, 0) << fonts.err;
    EXPECT_NE(fonts.out.find("DejaVuSans"), std::string::npos) << fonts.out;
    std::istringstream lines(fonts.out);
    std::string line;
    // Skips the two heading lines of pdffonts, so only the font rows are checked.
    for (int header = 0; header < 2; ++header)
        std::getline(lines, line);
    while (std::getline(lines, line))
        EXPECT_NE(line.find(" yes "), std::string::npos) << "not embedded: " << line;
}

TEST_F(ChartTest, VehicleChartHasASectionPerKindGroupedByMakeWithEachLocksBlank)
{
    catalogue.addKeyBlanks(
        { { { "ERR", "E1" }, { "SIL", "S1" } }, { { "ERR", "E2" }, { "SIL", "S2" } }, { { "ERR", "E3" } } });
    // The five lock slots map to the five lock columns of a kind's heading. Here E3 has no Silca
    // number, the empty slot prints nothing, and E9 is no blank at all, which gives "S1 S2 – –".
    catalogue.addVehicle({ "Ducati", "90", "95", "Monster", { "E1", "E2", "E3", "", "E9" }, "MOTORRAD" });
    catalogue.addVehicle({ "\x8Akoda", "98", "04",
        "Stra\xDF"
        "enkreuzer",
        { "E2", "", "", "E1", "" }, "AUTO" });
    catalogue.addVehicle({ "Audi", "80", "88", "Quattro", { "E1", "E1", "", "", "" }, "AUTO" });
    catalogue.addVehicle({ "\x8Akoda", "95", "98", "Felicia", { "E1", "", "", "", "" }, "AUTO" });
    catalogue.addVehicle({ "MAN", "00", "09", "TGA", { "E3", "", "", "", "" }, "LKW" });

    const auto all = pages(Vehicles(SIL));
    // Sections follow the order Pkw, Lkw, Motorräder rather than the order the vehicles were
    // added. Makes and types are printed in capitals, and Audi comes before Škoda.
    ASSERT_EQ(all.size(), 3u); // each kind starts a page
    const std::vector<std::vector<std::string>> expected {
        { "Fahrzeugliste: Silca", "17.12.2026 AUDI QUATTRO … ŠKODA STRAßENKREUZER Seite 1 / 3", "Quintar II", "Pkw",
            "Typ Baujahr Zündung Tür Kofferraum Tank Handschuhfach", "AUDI", "QUATTRO 80–88 S1 S1", "ŠKODA",
            "FELICIA 95–98 S1", "STRAßENKREUZER 98–04 S2 S1" },
        { "Fahrzeugliste: Silca", "17.12.2026 MAN TGA … MAN TGA Seite 2 / 3", "Quintar II", "Lkw",
            "Typ Baujahr Zündung Tür Kofferraum Tank Handschuhfach", "MAN", "TGA 00–09 –" },
        // E3 has no Silca number, E9 is no blank of the catalogue: both "–".
        { "Fahrzeugliste: Silca", "17.12.2026 DUCATI MONSTER … DUCATI MONSTER Seite 3 / 3", "Quintar II", "Motorräder",
            "Typ Baujahr Zündung Lenkerschloss Sitzbank Tank Helm", "DUCATI", "MONSTER 90–95 S1 S2 – –" },
    };
    EXPECT_EQ(all, expected);

    // Errebi: the lock values themselves, the unknown E9 too.
    const auto errebi = pages(Vehicles(ERR, 1));
    ASSERT_EQ(errebi.size(), 3u);
    EXPECT_EQ(errebi[2][3], "Motorcycles");
    EXPECT_EQ(errebi[2][4], "Type Years Contact Antitheft Cycle seat Fuel cap Helmet holder");
    EXPECT_EQ(errebi[2].back(), "MONSTER 90–95 E1 E2 E3 E9");
}

TEST_F(ChartTest, AMakeGoingOnOverAPageBreakIsNamedAgain)
{
    for (int i = 0; i < 120; ++i)
        catalogue.addVehicle(
            { "Opel", "90", "99", "Typ " + std::to_string(1000 + i), { "E1", "", "", "", "" }, "AUTO" });
    const auto all = pages(Vehicles(ERR));
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0][5], "OPEL");
    EXPECT_EQ(all[1][5], "OPEL (Fortsetzung)");
    // First page: three header lines, the section, the column head and the make make six lines, so
    // rows = size − 6. With 40 lines, rows are Typ 1000–1033 and page two goes on with Typ 1034.
    const std::size_t onFirst = all[0].size() - 6; // after the header, section, column head and make
    EXPECT_EQ(all[0].back(), "TYP " + std::to_string(1000 + onFirst - 1) + " 90–99 E1");
    EXPECT_EQ(all[1][6], "TYP " + std::to_string(1000 + onFirst) + " 90–99 E1");
}

TEST_F(ChartTest, ADemoCatalogueSaysDemoOnEveryPage)
{
    std::vector<test::KeyBlankNumbers> blanks;
    for (int i = 0; i < 600; ++i)
        blanks.push_back({ { "BOE", "B" + std::to_string(1000 + i) }, { "ERR", "E" + std::to_string(i) } });
    catalogue.addKeyBlanks(blanks);
    catalogue.addVehicle({ "Fiat", "90", "99", "Uno", { "E1", "", "", "", "" }, "AUTO" });

    EXPECT_EQ(pages(KeyBlanks(BOE, ERR))[0][0], "Rohling-Vergleichsliste: Börkey → Errebi");

    // The marker in the vehicle store changes only the vehicle chart's title, as the next check
    // shows.
    WriteDemoMarker(*catalogue.state().Vehicles.database);
    EXPECT_EQ(pages(Vehicles(BOE))[0][0], "Fahrzeugliste: Börkey DEMO");
    EXPECT_EQ(pages(KeyBlanks(BOE, ERR))[0][0], "Rohling-Vergleichsliste: Börkey → Errebi"); // vehicles only

    // Once the key-blank store has the marker too, every page of the 600-row chart carries DEMO,
    // not just the first.
    WriteDemoMarker(*catalogue.state().KeyBlanks.database);
    const auto all = pages(KeyBlanks(BOE, ERR));
    ASSERT_GE(all.size(), 2u);
    for (const auto& page : all)
        EXPECT_EQ(page[0], "Rohling-Vergleichsliste: Börkey → Errebi DEMO");
}

TEST_F(ChartTest, ProfilesAddAThumbnailPerBlankThatHasAPicture)
{
    // Only QX10 gets a picture. The count of two below means B1, whose Errebi number is QX10P2, is
    // also shown with a thumbnail, while B3's QX77 gets none.
    catalogue.addKeyBlanks({ { { "BOE", "B1" }, { "ERR", "QX10P2" }, { "SIL", "S1" } },
        { { "BOE", "B2" }, { "ERR", "QX10" } }, { { "BOE", "B3" }, { "ERR", "QX77" } } }); // no picture
    catalogue.addPicture("QX10", CatalogueFixture::SolidPictureFile(40, 120));

    ChartRequest request = KeyBlanks(BOE, SIL);
    request.profiles = true;
    EXPECT_EQ(ChartPairs(pages(request), "Börkey Silca"), (std::vector<std::string> { "B1 S1", "B2 –", "B3 –" }));
    const test::ProgramRun images = test::RunProgram("pdfimages", { "-list", path });
    ASSERT_EQ(images.status, 0) << images.err;
    // Two rows show the one picture, which the file holds once.
    std::istringstream lines(images.out);
    int count = 0;
    // Each image drawn on a page is one line of pdfimages -list containing " image ", so two lines
    // mean two rows showing a thumbnail.
    for (std::string line; std::getline(lines, line);)
        count += line.find(" image ") != std::string::npos ? 1 : 0;
    EXPECT_EQ(count, 2) << images.out;
}

TEST_F(ChartTest, ACancelledOrEmptyChartLeavesNoFile)
{
    std::vector<test::KeyBlankNumbers> blanks;
    for (int i = 0; i < 1000; ++i)
        blanks.push_back({ { "BOE", "B" + std::to_string(i) } });
    catalogue.addKeyBlanks(blanks);

    std::vector<std::pair<int, int>> reported;
    // The progress callback returns false to cancel. Here it returns true for 0 and 1 and false
    // for 2, so exactly three calls happen, each with the full page count as total.
    const WriteResult cancelled = write(KeyBlanks(BOE, SIL), false, [&](int done, int total) {
        reported.emplace_back(done, total);
        return done < 2;
    });
    EXPECT_EQ(cancelled.status, WriteStatus::Cancelled);
    ASSERT_GE(cancelled.pages, 3);
    EXPECT_EQ(reported,
        (std::vector<std::pair<int, int>> { { 0, cancelled.pages }, { 1, cancelled.pages }, { 2, cancelled.pages } }));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(strayFiles(), std::vector<std::string> {});

    // A cancelled chart does not replace the one already there.
    ASSERT_EQ(write(KeyBlanks(BOE, SIL)).status, WriteStatus::Written);
    const auto written = fs::file_size(path);
    // This callback allows page 0 and cancels at page 1. The unchanged size shows the earlier file
    // was not replaced.
    EXPECT_EQ(
        write(KeyBlanks(BOE, SIL), false, [](int done, int) { return done == 0; }).status, WriteStatus::Cancelled);
    EXPECT_EQ(fs::file_size(path), written);
    fs::remove(path);

    // Nobody has a Kessler number: nothing to print, and no file.
    const WriteResult empty = write(KeyBlanks(6, BOE));
    EXPECT_EQ(empty.status, WriteStatus::NothingToPrint);
    EXPECT_EQ(empty.pages, 0);
    // No vehicles exist in this test, so the vehicle chart has nothing to print either.
    EXPECT_EQ(write(Vehicles(BOE)).status, WriteStatus::NothingToPrint);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(strayFiles(), std::vector<std::string> {});

    // A printer hears of a cancel while its job is still open, so it can drop it.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Paints into an in-memory PDF so the abandon callback can be watched without any file.
    QPdfWriter writer(&buffer);
    int abandoned = 0;
    // The last argument is called once when painting is cancelled, while the writer still paints.
    // The second call has no progress and is not cancelled, so the count stays at 1.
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

TEST_F(ChartTest, NumbersComeInTheOrderPeopleReadThemUnlessTheStoredOrderIsAsked)
{
    // Stored (and so in the index's order) the other way round.
    catalogue.addKeyBlanks({ { { "BOE", "KORIS 11.420" } }, { { "BOE", "KORIS 8.480" } }, { { "BOE", "QX381P12" } },
        { { "BOE", "QX381P2" } }, { { "BOE", "BQ-1003" } }, { { "BOE", "BQ-194" } },
        { { "BOE", "\xC4RA" }, { "SIL", "1" } }, { { "BOE", "ARA" }, { "SIL", "2" } },
        { { "BOE", "ARA" }, { "SIL", "3" } }, { { "BOE", "ARB" } } });
    // Number runs compare by value: 194 before 1003, 8.480 before 11.420, P2 before P12. ÄRA sorts
    // between the two ARA rows and ARB.
    EXPECT_EQ(ChartPairs(pages(KeyBlanks(BOE, SIL)), "Börkey Silca"),
        (std::vector<std::string> { "ARA 2", "ARA 3", "ÄRA 1", "ARB –", "BQ-194 –", "BQ-1003 –", "KORIS 8.480 –",
            "KORIS 11.420 –", "QX381P2 –", "QX381P12 –" }));

    ChartRequest stored = KeyBlanks(BOE, SIL);
    stored.order = ChartOrder::Stored;
    // The stored order compares text as it is stored: 1003 comes before 194, and ÄRA comes after
    // every plain letter.
    EXPECT_EQ(ChartPairs(pages(stored), "Börkey Silca"),
        (std::vector<std::string> { "ARA 2", "ARA 3", "ARB –", "BQ-1003 –", "BQ-194 –", "KORIS 11.420 –",
            "KORIS 8.480 –", "QX381P12 –", "QX381P2 –", "ÄRA 1" }));

    // Vehicles by make and type the same way.
    catalogue.addVehicle({ "Golf", "90", "99", "GTI 16V", { "E1", "", "", "", "" }, "AUTO" });
    catalogue.addVehicle({ "Golf", "90", "99", "GTI 8V", { "E1", "", "", "", "" }, "AUTO" });
    const auto vehicles = pages(Vehicles(ERR));
    ASSERT_EQ(vehicles.size(), 1u);
    // Index 6 is the first row after the header, the section, the column head and the make. Here
    // 8V comes before 16V.
    EXPECT_EQ(vehicles[0][6], "GTI 8V 90–99 E1");
    EXPECT_EQ(vehicles[0][7], "GTI 16V 90–99 E1");
}

TEST_F(ChartTest, SeveralTargetsHaveAColumnEachAndOnlyMatchedWantsOneOfThem)
{
    catalogue.addKeyBlanks({ { { "BOE", "B1" }, { "SIL", "S1" }, { "ERR", "E1" } },
        { { "BOE", "B2" }, { "JMA", "J2" } }, { { "BOE", "B3" } } });
    ChartRequest request = KeyBlanks(BOE, SIL);
    // Three targets give three columns, and 5 shows as Jma in the title and the column head.
    request.to = { SIL, ERR, 5 };
    const auto all = pages(request);
    EXPECT_EQ(all[0][0], "Rohling-Vergleichsliste: Börkey → Silca, Errebi, Jma");
    EXPECT_EQ(ChartPairs(all, "Börkey Silca Errebi Jma"),
        (std::vector<std::string> { "B1 S1 E1 –", "B2 – – J2", "B3 – – –" }));
    request.onlyMatched = true;
    // A row stays if any one target has a number. Only B3, which has none, is dropped.
    EXPECT_EQ(ChartPairs(pages(request), "Börkey Silca Errebi Jma"),
        (std::vector<std::string> { "B1 S1 E1 –", "B2 – – J2" }));
}

// The text of a chart's rows without blanks or line breaks: a wrapped cell
// reads as its text again.
std::string Joined(const std::vector<std::vector<std::string>>& pages)
{
    std::string text;
    for (const auto& page : pages)
        for (std::size_t i = test::HeaderLines; i < page.size(); ++i)
            for (char c : page[i])
                if (c != ' ')
                    text += c;
    return text;
}

TEST_F(ChartTest, ALongNumberWrapsInItsOwnCellAndNothingIsCutOff)
{
    std::vector<test::KeyBlankNumbers> blanks;
    for (int i = 0; i < 500; ++i)
        blanks.push_back({ { "BOE", "B" + std::to_string(1000 + i) }, { "SIL", "S" + std::to_string(i) } });
    catalogue.addKeyBlanks(blanks);
    // The page count without long numbers; two more wrapped rows must not add a page to the
    // 500-row chart.
    const std::size_t shortPages = pages(KeyBlanks(BOE, SIL)).size();

    // One number of twenty W and one of twenty digits keep the page's columns.
    catalogue.addKeyBlanks({ { { "BOE", "B1200" }, { "SIL", std::string(20, 'W') } },
        { { "BOE", "B1201" }, { "SIL", "SQ-1000-1000-1000-10" } } });
    const auto all = pages(KeyBlanks(BOE, SIL));
    EXPECT_EQ(all.size(), shortPages);
    const std::string text = Joined(all);
    EXPECT_NE(text.find("B1200" + std::string(20, 'W')), std::string::npos);
    EXPECT_NE(text.find("B1201SQ-1000-1000-1000-10"), std::string::npos);
    EXPECT_EQ(text.find("…"), std::string::npos);

    // Types and numbers of the vehicle chart, on every paper and with profiles.
    catalogue.addKeyBlanks({ { { "ERR", "E-LONG" }, { "SIL", "SQ-1000-1000-1000" } } });
    for (int i = 10; i < 20; ++i)
        catalogue.addVehicle({ "Lumova", "90", "99", "LUMOVA IV COUP\xC9 VARIANT V" + std::to_string(i),
            { "E-LONG", "E-LONG", "", "", "E-LONG" }, "AUTO" });
    for (const bool profiles : { false, true }) {
        ChartRequest request = Vehicles(SIL);
        request.profiles = profiles;
        // Profiles are also tried at 12 pt, the setting where cells have the least room.
        request.fontSize = profiles ? 12 : DefaultFontSize;
        const auto vehicles = pages(request);
        const std::string joined = Joined(vehicles);
        EXPECT_EQ(joined.find("…"), std::string::npos) << joined;
        for (int i = 10; i < 20; ++i)
            EXPECT_NE(joined.find("LUMOVAIVCOUPÉVARIANTV" + std::to_string(i)), std::string::npos) << i;
        // The first two lock slots are both E-LONG, so their Silca numbers stand side by side once
        // the spaces are removed.
        EXPECT_NE(joined.find("SQ-1000-1000-1000SQ-1000-1000-1000"), std::string::npos) << joined;
    }
}

TEST_F(ChartTest, VehiclesOfAnyOtherKindHaveASectionOfTheirOwn)
{
    catalogue.addVehicle({ "Fiat", "90", "99", "Uno", { "E1", "", "", "", "" }, "AUTO" });
    catalogue.addVehicle({ "Claas", "90", "99", "Ares", { "E2", "", "", "", "" }, "TRAKTOR" });
    catalogue.addVehicle({ "Setra", "80", "89", "S 215", { "E3", "E4", "", "", "" }, "BUS" });
    for (const int language : { 1, 2, 3, 4, 5 }) {
        const auto all = pages(Vehicles(ERR, language));
        ASSERT_EQ(all.size(), 2u);
        // Drops the three header lines of the second page, leaving the section title, the column
        // head and the rows.
        const std::vector<std::string> others(all[1].begin() + 3, all[1].end());
        const char* const titles[]
            = { "Other vehicles", "Sonstige Fahrzeuge", "Autres véhicules", "Altri veicoli", "Otros vehículos" };
        EXPECT_EQ(others[0], titles[language - 1]);
        EXPECT_EQ(others[1], all[0][4]); // a car's lock headings
        EXPECT_EQ(std::vector<std::string>(others.begin() + 2, others.end()),
            (std::vector<std::string> { "SETRA (BUS)", "S 215 80–89 E3 E4", "CLAAS (TRAKTOR)", "ARES 90–99 E2" }));
    }
}

TEST_F(ChartTest, APageRangePaintsThosePagesWithTheirNumbers)
{
    std::vector<test::KeyBlankNumbers> blanks;
    for (int i = 0; i < 1500; ++i)
        blanks.push_back({ { "BOE", "B" + std::to_string(10000 + i) } });
    catalogue.addKeyBlanks(blanks);
    const auto whole = pages(KeyBlanks(BOE, SIL));
    ASSERT_GE(whole.size(), 4u);

    ChartRequest request = KeyBlanks(BOE, SIL);
    // Page numbers start at 1, so pages 2 and 4 are whole[1] and whole[3]. They keep their own
    // "Seite n / N" lines, and result.pages still counts the whole chart.
    request.pages.addRange(2, 2);
    request.pages.addPage(4);
    const WriteResult result = write(request);
    ASSERT_EQ(result.status, WriteStatus::Written);
    EXPECT_EQ(result.pages, static_cast<int>(whole.size()));
    EXPECT_EQ(PdfPages(path), (std::vector<std::vector<std::string>> { whole[1], whole[3] }));
}

TEST_F(ChartTest, ReadingTheRowsIsReportedBeforeThePagesAndCanBeCancelled)
{
    std::vector<test::KeyBlankNumbers> blanks;
    for (int i = 0; i < 3000; ++i)
        blanks.push_back({ { "BOE", "B" + std::to_string(i) } });
    catalogue.addKeyBlanks(blanks);
    std::vector<std::string> events;
    const WriteResult written = WriteChartPdf(
        QString::fromStdString(path), ChartPageLayout(false), stores(), KeyBlanks(BOE, SIL),
        [&](int done, int total) {
            events.push_back("page " + std::to_string(done) + "/" + std::to_string(total));
            return true;
        },
        [&](std::int64_t done, std::int64_t total) {
            events.push_back("row " + std::to_string(done) + "/" + std::to_string(total));
            return true;
        });
    ASSERT_EQ(written.status, WriteStatus::Written);
    ASSERT_GE(events.size(), 4u);
    // Reading rows is reported in steps, first at 256 of 3000. The last row report comes right
    // before "page 0/N", which is followed by N more page reports.
    EXPECT_EQ(events[0], "row 256/3000");
    EXPECT_EQ(events[events.size() - written.pages - 2], "row 3000/3000");
    EXPECT_EQ(events[events.size() - written.pages - 1], "page 0/" + std::to_string(written.pages));

    fs::remove(path);
    const WriteResult cancelled = WriteChartPdf(QString::fromStdString(path), ChartPageLayout(false), stores(),
        KeyBlanks(BOE, SIL), {}, [](std::int64_t done, std::int64_t) { return done < 1000; });
    EXPECT_EQ(cancelled.status, WriteStatus::Cancelled);
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(ChartTest, AnExistingChartKeepsItsModeALinkIsWrittenThroughANewFileFollowsTheUmask)
{
    catalogue.addKeyBlanks({ { { "BOE", "B1" } } });
    // With umask 027, a new file gets 0666 & ~027 = 0640.
    const mode_t old = ::umask(027);
    EXPECT_EQ(write(KeyBlanks(BOE, SIL)).status, WriteStatus::Written);
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0640));

    fs::permissions(path, fs::perms(0600));
    EXPECT_EQ(write(KeyBlanks(BOE, SIL)).status, WriteStatus::Written);
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0600));

    // A link to the chart, and a link to a chart not yet written.
    const std::string link = catalogue.dir().file("link.pdf"), dangling = catalogue.dir().file("dangling.pdf");
    fs::create_symlink("chart.pdf", link);
    fs::create_symlink("new.pdf", dangling);
    // Writing through a link keeps the link and writes to its target. The dangling link creates
    // new.pdf, which follows the umask.
    for (const std::string& name : { link, dangling }) {
        SCOPED_TRACE(name);
        const WriteResult result
            = WriteChartPdf(QString::fromStdString(name), ChartPageLayout(false), stores(), KeyBlanks(BOE, ERR));
        EXPECT_EQ(result.status, WriteStatus::Written);
        EXPECT_TRUE(fs::is_symlink(name));
        EXPECT_EQ(PdfPages(name)[0][0], "Rohling-Vergleichsliste: Börkey → Errebi");
    }
    // Writing through the link did not change the 0600 mode of the chart it points at.
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0600));
    EXPECT_EQ(fs::status(catalogue.dir().file("new.pdf")).permissions(), fs::perms(0640));
    ::umask(old);
}

TEST_F(ChartTest, APosterHasItsPaperFontFooterAndTheDocumentSaysWhatItIs)
{
    std::vector<test::KeyBlankNumbers> blanks;
    for (int i = 0; i < 400; ++i)
        blanks.push_back({ { "BOE", "B" + std::to_string(1000 + i) }, { "SIL", "S" + std::to_string(i) } });
    catalogue.addKeyBlanks(blanks);
    ChartRequest request = KeyBlanks(BOE, SIL);
    // The catalogue date and version replace the plain footer, as each page's third line shows.
    request.catalogueDate = QDate(2026, 11, 30);
    request.version = QStringLiteral("2.0.0");
    request.fontSize = 12;
    const WriteResult result
        = WriteChartPdf(QString::fromStdString(path), ChartPageLayout(false, PaperSize::A3), stores(), request);
    ASSERT_EQ(result.status, WriteStatus::Written);
    const auto poster = PdfPages(path);
    for (const auto& page : poster)
        EXPECT_EQ(page[2], "Katalogstand 30.11.2026 · Quintar II 2.0.0");
    EXPECT_EQ(ChartPairs(poster, "Börkey Silca").size(), 400u);
    const test::ProgramRun info = test::RunProgram("pdfinfo", { path });
    // A3 in portrait is 842 by 1191 points. Title and Creator come from the sources and targets
    // and from the version.
    EXPECT_NE(info.out.find("842 x 1191 pts (A3)"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Title:           Börkey → Silca\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Creator:         Quintar II 2.0.0\n"), std::string::npos) << info.out;
    // The larger font is in the file at its size: 12 pt rows on A3 hold
    // fewer rows a page than 8 pt rows on A4 would on A3.
    request.fontSize = DefaultFontSize;
    ASSERT_EQ(
        WriteChartPdf(QString::fromStdString(path), ChartPageLayout(false, PaperSize::A3), stores(), request).status,
        WriteStatus::Written);
    EXPECT_LT(PdfPages(path).size(), poster.size());

    request.kind = ChartKind::Vehicles;
    request.language = 1;
    // The document title of a vehicle chart follows the language and names only the target.
    EXPECT_EQ(ChartDocumentTitle(request).toStdString(), "Vehicles → Silca");
}

} // namespace
