// quintar-admin find, run as the program itself, and the number index across
// the delete-all.

#include "finder/number_index.h"
#include "finder/number_search.h"
#include "maintenance/dbf_writer.h"
#include "maintenance/rebuild.h"
#include "store/catalogue_schema.h"
#include "support/catalogue_fixture.h"
#include "support/temp_dir.h"
#include "text/scramble.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace quintar::test {
namespace {

// Result of one run: status is the exit code, or -1 when the program did not exit normally; out
// and err are everything it wrote.
struct AdminRun {
    int status = -1;
    std::string out, err;
};

class AdminFind : public ::testing::Test {
protected:
    // Each test gets a fresh data folder for the stores and a separate folder for the dBASE file
    // it imports.
    TempDir data, sources;

    AdminRun admin(const QStringList& arguments)
    {
        QProcess process;
        process.start(QUINTAR_ADMIN_PROGRAM, QStringList { "--data", QString::fromStdString(data.dir()) } + arguments);
        // Closing stdin means any read of standard input by the program ends at once instead of
        // waiting.
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString() };
    }

    void SetUp() override
    {
        // The stores are made by the program itself, so they carry whatever index its create step
        // writes.
        ASSERT_EQ(admin({ "create" }).status, 0);
        // Three blanks: BOE hu66, ERR E1 and SIL "S,1"; ORG HU-661 and ERR É2 in Windows-1252, as
        // a dBASE file holds it; CEA X%Y. The expected CSV lines below are these rows.
        WriteDbf(sources.file("PREISE.DBF"),
            KeyBlankDbf({ { { "BOE", "hu66" }, { "ERR", "E1" }, { "SIL", "S,1" } },
                { { "ORG", "HU-661" }, { "ERR", Encode("É2", "WINDOWS-1252") } }, { { "CEA", "X%Y" } } }));
        const AdminRun imported = admin({ "import-keyblanks", QString::fromStdString(sources.file("PREISE.DBF")) });
        ASSERT_EQ(imported.status, 0) << imported.err;
    }
};

// Four leading columns, then one column per supplier field code in the order the program prints
// them.
const std::string Header = "supplier_code,supplier_name,number,match,ORG,BOE,CEA,ILC,ERR,JMA,KES,KIS,ORI,SIL,LOT,MIS,"
                           "KRA,RR,DL,BEN,CUR,RST,SKS,TAY\n";

TEST_F(AdminFind, PrintsExactThenPrefixMatchesAsCsv)
{
    // "Hu 66" normalises to HU66. It is an exact match on the first blank and a prefix of ORG
    // HU-661. Each line lists all numbers of its blank, so "S,1" is quoted for its comma.
    AdminRun run = admin({ "find", "Hu 66" });
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
        Header
            + "BOE,Börkey,HU66,exact,,HU66,,,E1,,,,,\"S,1\",,,,,,,,,,\n"
              "ORG,Original,HU-661,prefix,HU-661,,,,É2,,,,,,,,,,,,,,,\n");
    // Both HU66 and HU-661 begin with "hu". The ORG match comes first because ORG's numbering
    // precedes BOE's, so --limit 1 keeps only that line.
    run = admin({ "find", "hu", "--limit", "1" });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, Header + "ORG,Original,HU-661,prefix,HU-661,,,,É2,,,,,,,,,,,,,,,\n");
    // A worn first character: "U66" for HU66, after any prefix match, marked so.
    run = admin({ "find", "U66" });
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
        Header
            + "BOE,Börkey,HU66,worn,,HU66,,,E1,,,,,\"S,1\",,,,,,,,,,\n"
              "ORG,Original,HU-661,worn,HU-661,,,,É2,,,,,,,,,,,,,,,\n");
    // é is upper-cased to É and matches ERR É2 as a prefix; the line lists the second blank.
    run = admin({ "find", "é" }); // UTF-8 on the command line, accents kept
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, Header + "ERR,Errebi,É2,prefix,HU-661,,,,É2,,,,,,,,,,,,,,,\n");
}

TEST_F(AdminFind, NothingFoundIsOneAndMisuseIsTwo)
{
    // Each of these finds nothing, and the program exits 1 without printing even the header. "_"
    // is dropped, leaving XY; blanks-only and empty texts normalise to nothing; 21 digits is
    // longer than any number.
    for (const QStringList& none :
        { QStringList { "find", "x_y" }, QStringList { "find", "X'Y" }, QStringList { "find", "   " },
            QStringList { "find", "" }, QStringList { "find", "123456789012345678901" } }) {
        const AdminRun run = admin(none);
        EXPECT_EQ(run.status, 1) << none.join(' ').toStdString() << run.err;
        EXPECT_TRUE(run.out.empty());
    }
    // "%" is literal, so "x%" is a prefix of X%Y.
    EXPECT_EQ(admin({ "find", "x%" }).status, 0);
    // Misuse exits 2: a missing text, an extra argument, or --limit with no value, zero, or
    // non-digits.
    for (const QStringList& wrong :
        { QStringList { "find" }, QStringList { "find", "a", "b" }, QStringList { "find", "a", "--limit" },
            QStringList { "find", "a", "--limit", "0" }, QStringList { "find", "a", "--limit", "5x" } })
        EXPECT_EQ(admin(wrong).status, 2) << wrong.join(' ').toStdString();
    EXPECT_NE(admin({}).err.find("find TEXT [--limit N]"), std::string::npos); // in the usage text
}

TEST_F(AdminFind, BringsAStaleIndexUpToDateFirst)
{
    {
        // A program that keeps no index adds a blank.
        auto db = store::Database::OpenDatabase(data.file(schema::KeyBlankStore));
        auto table = db->OpenTable(schema::KeyBlankTableName);
        table->AddNew();
        for (int s = 0; s < SupplierCount; ++s)
            table->SetValue(s, std::string("  "));
        table->SetValue("TAY", ScrambleText("T-9"));
        table->Update();
        EXPECT_FALSE(finder::NumberIndexCurrent(*db));
    }
    // find brings the index up to date before searching, so T-9 is found and the file's index is
    // current afterwards.
    const AdminRun run = admin({ "find", "t9" });
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, Header + "TAY,Taylor,T-9,exact,,,,,,,,,,,,,,,,,,,,T-9\n");
    auto db = store::Database::OpenDatabase(data.file(schema::KeyBlankStore));
    EXPECT_TRUE(finder::NumberIndexCurrent(*db));
}

TEST(NumberIndexDeleteAll, TheReplacementStoreCarriesAnEmptyCurrentIndex)
{
    CatalogueFixture catalogue;
    AppState& state = catalogue.state();
    // The index is kept before the add, so the add is written to the index as well.
    finder::KeepNumberIndex(*state.KeyBlanks.database);
    catalogue.addKeyBlank({ { "BOE", "HU66" } });
    finder::NumberIndexBuilder(*state.KeyBlanks.database).Finish();
    ASSERT_EQ(finder::FindNumber(*finder::StoredEntries(*state.KeyBlanks.database), "hu66").size(), 1u);

    // After the delete-all, the replacement store must hold a current, empty entry table, and its
    // kept index must follow new rows. NEU1 is found at once, and the old HU66 is no longer found.
    maintenance::DropTableAndCompact(state.KeyBlanks, maintenance::Catalogue::KeyBlanks);
    store::Database& db = *state.KeyBlanks.database;
    EXPECT_TRUE(finder::NumberIndexCurrent(db));
    EXPECT_EQ(db.OpenTable(finder::index_schema::EntryTable)->RecordCount(), 0);
    // The reopened store keeps its index: a row imported now is found at once.
    catalogue.addKeyBlank({ { "CEA", "NEU1" } });
    EXPECT_TRUE(finder::NumberIndexCurrent(db));
    ASSERT_TRUE(finder::KeptIndexOf(db));
    EXPECT_TRUE(finder::KeptIndexOf(db)->Ready());
    EXPECT_EQ(finder::FindNumber(finder::KeptIndexOf(db)->Entries(), "neu").size(), 1u);
    EXPECT_TRUE(finder::FindNumber(finder::KeptIndexOf(db)->Entries(), "hu").empty());
}

} // namespace
} // namespace quintar::test
