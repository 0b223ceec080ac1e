// quintar-admin chart, run as the program itself on a real catalogue.

#include "chart/chart_support.h"
#include "platform/profile.h"
#include "support/catalogue_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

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
        catalogue.addKeyBlanks({{{"BOE", "B2"}, {"SIL", "S2"}}, {{"BOE", "B1"}}, {{"SIL", "S3"}, {"ERR", "E3"}}});
        catalogue.addVehicle({"Fiat", "90", "99", "Uno", {"E3", "", "", "", ""}, "AUTO"});
    }

    ProgramRun admin(std::vector<std::string> arguments, std::vector<std::string> environment = {})
    {
        arguments.insert(arguments.begin(), {"--data", catalogue.dir().dir()});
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
    ASSERT_TRUE(WritePrivateProfileString("WINDOW", "SPRACHE", "1", config.file("quintar/MOBILARO.INI")));

    // No display at all: the program finds its own way to draw.
    const ProgramRun run = admin({"chart", "--from", "boe", "--to", "Silca", pdf}, {"DISPLAY", "QT_QPA_PLATFORM"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "wrote 1 page to " + pdf + "\n");
    auto pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0][0], "Key blank cross-reference: Börkey → Silca");
    EXPECT_EQ(ChartPairs(pages, "Börkey Silca"), (std::vector<std::string>{"B1 –", "B2 S2"}));

    ASSERT_EQ(admin({"chart", "--only-matched", "--language", "5", "--from", "B\xC3\xB6rkey", "--to", "SIL", pdf}).status, 0);
    pages = PdfPages(pdf);
    EXPECT_EQ(pages[0][0], "Tabla de equivalencias de llaves: Börkey → Silca");
    EXPECT_EQ(ChartPairs(pages, "Börkey Silca"), (std::vector<std::string>{"B2 S2"}));

    // ORG may be either end; the vehicle chart in landscape, with profiles.
    ASSERT_EQ(admin({"chart", "--from", "SIL", "--to", "ORG", "--profiles", pdf}).status, 0);
    const ProgramRun vehicles = admin({"chart", "--vehicles", "--to", "sil", "--landscape", "--profiles", pdf});
    ASSERT_EQ(vehicles.status, 0) << vehicles.err;
    pages = PdfPages(pdf);
    EXPECT_EQ(pages[0][0], "Vehicle chart: Silca");
    EXPECT_EQ(pages[0].back(), "UNO 90–99 S3");
}

TEST_F(AdminChart, ABadRequestExitsWithOneClearMessageAndWritesNothing)
{
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"chart", "--from", "XYZ", "--to", "SIL", pdf}, "unknown supplier \"XYZ\""},
        {{"chart", "--from", "BOE", "--to", "Nobody", pdf}, "unknown supplier \"Nobody\""},
        {{"chart", "--vehicles", "--to", "XYZ", pdf}, "unknown supplier \"XYZ\""},
        {{"chart", "--from", "sil", "--to", "Silca", pdf}, "--from and --to both name Silca"},
        {{"chart", "--from", "BOE", "--to", "SIL", out.file("no/such/folder/chart.pdf")}, "cannot write"},
        {{"chart", "--from", "KES", "--to", "SIL", pdf}, "nothing to print: no blank has a Kessler number"},
        {{"chart", "--from", "BOE", "--to", "KES", "--only-matched", pdf}, "nothing to print: no blank has numbers for"},
        {{"chart", "--from", "BOE", "--to", "SIL", "--language", "9", pdf}, "--language takes 1"},
        {{"chart", "--from", "BOE", "--to", "SIL"}, "usage: chart"},
        {{"chart", "--from", "BOE", "--vehicles", "--to", "SIL", pdf}, "usage: chart"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[2] + " " + c.arguments[c.arguments.size() - 1]);
        const ProgramRun run = admin(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind("quintar-admin: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_TRUE(fs::is_empty(out.path()));
    }
}

TEST_F(AdminChart, ATargetThatIsNoOrdinaryFileIsRefusedAndLeftInPlace)
{
    // A pipe stands for any device (/dev/full, /dev/stdout): the finished
    // chart is renamed onto its target, which would replace the device.
    const std::string pipe = out.file("chart.pdf");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_directories(out.path() / "folder.pdf");
    for (const std::string& target : {pipe, out.file("folder.pdf")}) {
        SCOPED_TRACE(target);
        const ProgramRun run = admin({"chart", "--from", "BOE", "--to", "SIL", target});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind("quintar-admin: cannot write " + target + ": ", 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_TRUE(fs::is_directory(out.path() / "folder.pdf"));
    EXPECT_EQ(std::distance(fs::directory_iterator(out.path()), fs::directory_iterator()), 2);
}

TEST_F(AdminChart, HelpNamesBothForms)
{
    const ProgramRun run = test::RunProgram(QUINTAR_ADMIN_PROGRAM, {"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("chart --from CODE --to CODE [--only-matched] [--profiles] [--landscape] [--language N] OUT.pdf"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("chart --vehicles --to CODE"), std::string::npos) << run.out;
}

} // namespace
