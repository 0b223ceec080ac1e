// quintar-admin chart, run as the program itself on a real catalogue.

#include "chart/chart_support.h"
#include "platform/profile.h"
#include "support/catalogue_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

using namespace quintar;
using quintar::test::ChartPairs;
using quintar::test::PdfPages;
using quintar::test::ProgramRun;

namespace fs = std::filesystem;

namespace {

class AdminChart : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Three blanks: B2 with S2, B1 with no Silca number, and one with Silca and Errebi numbers
        // but no Börkey number, so a Börkey chart lists B1 and B2 only.
        catalogue.addKeyBlanks(
            { { { "BOE", "B2" }, { "SIL", "S2" } }, { { "BOE", "B1" } }, { { "SIL", "S3" }, { "ERR", "E3" } } });
        // The vehicle's listed number E3 is the third blank's Errebi number, so a Silca vehicle
        // chart shows that blank as S3.
        catalogue.addVehicle({ "Fiat", "90", "99", "Uno", { "E3", "", "", "", "" }, "AUTO" });
    }

    // Runs the real program against the fixture's catalogue, with a private config folder so no
    // user settings leak into the run.
    ProgramRun admin(std::vector<std::string> arguments, std::vector<std::string> environment = {})
    {
        // Inserted before the caller's arguments, so every run reads this catalogue whatever the
        // subcommand.
        arguments.insert(arguments.begin(), { "--data", catalogue.dir().dir() });
        // Points the program's settings lookup at the temporary folder, where the test may write
        // its profile.
        environment.push_back("XDG_CONFIG_HOME=" + config.dir());
        return test::RunProgram(QUINTAR_ADMIN_PROGRAM, arguments, environment);
    }

    test::CatalogueFixture catalogue;
    test::TempDir config, out;
    std::string pdf = out.file("chart.pdf");
};

TEST_F(AdminChart, WritesTheChartInTheLanguageOfTheSettingsOrTheOption)
{
    fs::create_directories(config.path() / "quintar");
    // The profile's language setting decides the first chart's title; the second run overrides it
    // with --language.
    ASSERT_TRUE(WritePrivateProfileString("WINDOW", "SPRACHE", "1", config.file("quintar/MOBILARO.INI")));

    // No display at all: the program finds its own way to draw.
    const ProgramRun run = admin({ "chart", "--from", "boe", "--to", "Silca", pdf }, { "DISPLAY", "QT_QPA_PLATFORM" });
    // On failure the program's standard error is printed with the assertion.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "wrote 1 page to " + pdf + "\n");
    auto pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    // Codes are matched without regard to case ("boe", "Silca"), and the title uses the suppliers'
    // full names.
    EXPECT_EQ(pages[0][0], "Key blank cross-reference: Börkey → Silca");
    // Rows are sorted by the Börkey number; a dash stands where the blank has no Silca number.
    EXPECT_EQ(ChartPairs(pages, "Börkey Silca"), (std::vector<std::string> { "B1 –", "B2 S2" }));

    // A full supplier name is accepted as well as a code.
    ASSERT_EQ(
        admin({ "chart", "--only-matched", "--language", "5", "--from", "B\xC3\xB6rkey", "--to", "SIL", pdf }).status,
        0);
    pages = PdfPages(pdf);
    EXPECT_EQ(pages[0][0], "Tabla de equivalencias de llaves: Börkey → Silca");
    // --only-matched drops B1, which has no Silca number.
    EXPECT_EQ(ChartPairs(pages, "Börkey Silca"), (std::vector<std::string> { "B2 S2" }));

    // ORG may be either end; the vehicle chart in landscape, with profiles.
    ASSERT_EQ(admin({ "chart", "--from", "SIL", "--to", "ORG", "--profiles", pdf }).status, 0);
    // --from is not allowed with --vehicles; the vehicle chart takes only a target.
    const ProgramRun vehicles = admin({ "chart", "--vehicles", "--to", "sil", "--landscape", "--profiles", pdf });
    ASSERT_EQ(vehicles.status, 0) << vehicles.err;
    pages = PdfPages(pdf);
    EXPECT_EQ(pages[0][0], "Vehicle chart: Silca");
    // The last text line is the vehicle row: type in capitals, years joined by a dash, then the
    // blank's Silca number.
    EXPECT_EQ(pages[0].back(), "UNO 90–99 S3");

    // A poster: A3, a large font, a footer with the catalogue's date and the version.
    ASSERT_EQ(admin({ "chart", "--from", "BOE", "--to", "SIL", "--size", "a3", "--font-size", "12", "--order", "stored",
                        pdf })
                  .status,
        0);
    // pdfinfo reports the paper size and the PDF's creator field.
    const ProgramRun info = test::RunProgram("pdfinfo", { pdf });
    EXPECT_NE(info.out.find("(A3)"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Creator:         Quintar II 2."), std::string::npos) << info.out;
    pages = PdfPages(pdf);
    // Line index 2 of the first page is the footer; rfind at position 0 checks for a prefix.
    EXPECT_EQ(pages[0][2].rfind("Catalogue of ", 0), 0u) << pages[0][2]; // the settings' English
    EXPECT_NE(pages[0][2].find(" · Quintar II 2."), std::string::npos) << pages[0][2];
}

TEST_F(AdminChart, ABadRequestExitsWithOneClearMessageAndWritesNothing)
{
    // Each bad request paired with a fragment its one error line must contain.
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        { { "chart", "--from", "XYZ", "--to", "SIL", pdf }, "unknown supplier \"XYZ\"" },
        { { "chart", "--from", "BOE", "--to", "Nobody", pdf }, "unknown supplier \"Nobody\"" },
        { { "chart", "--vehicles", "--to", "XYZ", pdf }, "unknown supplier \"XYZ\"" },
        { { "chart", "--from", "sil", "--to", "Silca", pdf }, "--from and --to both name Silca" },
        { { "chart", "--from", "BOE", "--to", "SIL", out.file("no/such/folder/chart.pdf") }, "cannot write" },
        { { "chart", "--from", "KES", "--to", "SIL", pdf }, "nothing to print: no blank has a Kessler number" },
        { { "chart", "--from", "BOE", "--to", "KES", "--only-matched", pdf },
            "nothing to print: no blank has numbers for" },
        { { "chart", "--from", "BOE", "--to", "SIL", "--language", "9", pdf }, "--language takes 1" },
        { { "chart", "--from", "BOE", "--to", "SIL" }, "usage: chart" },
        { { "chart", "--from", "BOE", "--vehicles", "--to", "SIL", pdf }, "usage: chart" },
        { { "chart", "--from", "BOE", "--to", "SIL,XYZ", pdf }, "unknown supplier \"XYZ\"" },
        { { "chart", "--from", "BOE", "--to", "SIL,ERR,SIL", pdf }, "--to names Silca twice" },
        { { "chart", "--from", "BOE", "--to", "SIL,ERR,JMA,KES,KIS,ORI", pdf }, "--to takes up to five" },
        { { "chart", "--from", "BOE", "--to", "SIL,BOE", pdf }, "--from and --to both name Börkey" },
        { { "chart", "--vehicles", "--to", "SIL,ERR", pdf }, "the vehicle chart takes one --to" },
        { { "chart", "--from", "BOE", "--to", "SIL", "--order", "alpha", pdf }, "--order takes numbers or stored" },
        { { "chart", "--from", "BOE", "--to", "SIL", "--size", "B5", pdf }, "--size takes A4, A3 or letter" },
        { { "chart", "--from", "BOE", "--to", "SIL", "--font-size", "3", pdf }, "--font-size takes 6 to 24" },
    };
    for (const auto& c : cases) {
        // The trace names the first option and the last argument; the usage case without an output
        // file ends in "SIL".
        SCOPED_TRACE(c.arguments[2] + " " + c.arguments[c.arguments.size() - 1]);
        const ProgramRun run = admin(c.arguments);
        // Status 2 marks a refused request, unlike 0 for success.
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind("quintar-admin: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Exactly one newline: the message is a single line with nothing before or after it.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // The output folder stays empty: no partial chart and no temporary file is left behind.
        EXPECT_TRUE(fs::is_empty(out.path()));
    }
}

TEST_F(AdminChart, ATargetThatIsNoOrdinaryFileIsRefusedAndLeftInPlace)
{
    // A pipe stands for any device (/dev/full, /dev/stdout): the finished
    // chart is renamed onto its target, which would replace the device.
    const std::string pipe = out.file("chart.pdf");
    // A named pipe under the chart's name; the program must not rename over it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // A folder whose name looks like a PDF file, the second kind of target that is not an ordinary
    // file.
    fs::create_directories(out.path() / "folder.pdf");
    for (const std::string& target : { pipe, out.file("folder.pdf") }) {
        SCOPED_TRACE(target);
        const ProgramRun run = admin({ "chart", "--from", "BOE", "--to", "SIL", target });
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind("quintar-admin: cannot write " + target + ": ", 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_TRUE(fs::is_directory(out.path() / "folder.pdf"));
    // Exactly the pipe and the folder remain, so no temporary chart was left next to them.
    EXPECT_EQ(std::distance(fs::directory_iterator(out.path()), fs::directory_iterator()), 2);
}

TEST_F(AdminChart, HelpNamesBothFormsAndChartHelpItsOptions)
{
    // Run directly, without --data, since top-level help needs no catalogue.
    const ProgramRun run = test::RunProgram(QUINTAR_ADMIN_PROGRAM, { "--help" });
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(
        run.out.find("chart --from CODE --to CODE[,CODE...] [--only-matched] [--profiles] [--order numbers|stored] "
                     "[--size A4|A3|letter] [--landscape] [--font-size PT] [--language N] OUT.pdf"),
        std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("chart --vehicles --to CODE"), std::string::npos) << run.out;

    const ProgramRun chartHelp = admin({ "chart", "--help" });
    EXPECT_EQ(chartHelp.status, 0) << chartHelp.err;
    // Requested help is no error: it goes to standard output and standard error stays empty.
    EXPECT_EQ(chartHelp.err, "");
    EXPECT_EQ(
        chartHelp.out.rfind("usage: quintar-admin chart --from CODE --to CODE[,CODE...] [OPTIONS] OUT.pdf\n", 0), 0u)
        << chartHelp.out;
    for (const char* option : { "--only-matched", "--profiles", "--order numbers|stored", "--size A4|A3|letter",
             "--landscape", "--font-size PT", "--language N", "standard output" })
        EXPECT_NE(chartHelp.out.find(option), std::string::npos) << option;
}

TEST_F(AdminChart, ADashWritesThePdfToStandardOutputAndSpeaksOnStandardError)
{
    // "-" as the output name means standard output.
    const ProgramRun run = admin({ "chart", "--from", "BOE", "--to", "SIL,ERR,JMA", "-" });
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "wrote 1 page to standard output\n");
    // The PDF bytes are written to standard output, while the progress message goes to standard
    // error.
    EXPECT_EQ(run.out.rfind("%PDF-", 0), 0u);
    // The dash is not taken as a file name in the working folder.
    EXPECT_FALSE(fs::exists("-"));
    // Saves the captured bytes so PdfPages and pdfinfo can read them as a file.
    std::ofstream(pdf, std::ios::binary) << run.out;
    // Three targets on one sheet.
    const auto pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0][0], "Rohling-Vergleichsliste: Börkey → Silca, Errebi, Jma");
    // One column per target; B2 has a Silca number but neither of the other two.
    EXPECT_EQ(ChartPairs(pages, "Börkey Silca Errebi Jma"), (std::vector<std::string> { "B1 – – –", "B2 S2 – –" }));
    EXPECT_EQ(test::RunProgram("pdfinfo", { pdf }).status, 0);
}

} // namespace
