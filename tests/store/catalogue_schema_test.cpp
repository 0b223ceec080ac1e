#include "store/catalogue_schema.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace quintar;
using namespace quintar::store;
using quintar::test::TempDir;

namespace {

std::string Describe(const TableDef& def)
{
    std::string s = def.Name + ":";
    for (const Field& f : def.Fields)
        s += " " + f.Name + "/" + std::to_string(f.Type) + "/" + std::to_string(f.Size);
    s += " |";
    for (const Index& i : def.Indexes)
        s += " " + i.Name + "=" + i.Fields;
    return s;
}

} // namespace

TEST(CatalogueSchema, SuppliersInFieldOrder)
{
    const char* expected[SupplierCount][2] = {
        { "ORG", "Original" },
        { "BOE", "B\xF6rkey" },
        { "CEA", "Cea" },
        { "ILC", "Ilco" },
        { "ERR", "Errebi" },
        { "JMA", "Jma" },
        { "KES", "Kessler" },
        { "KIS", "Kis" },
        { "ORI", "Orion" },
        { "SIL", "Silca" },
        { "LOT", "Lotus" },
        { "MIS", "Mister" },
        { "KRA", "Kraga" },
        { "RR", "RR-KR" },
        { "DL", "DL" },
        { "BEN", "Benco" },
        { "CUR", "Curtis" },
        { "RST", "RST" },
        { "SKS", "SKS" },
        { "TAY", "Taylor" },
    };
    for (int i = 0; i < SupplierCount; ++i) {
        const Supplier& s = Suppliers()[i];
        EXPECT_STREQ(s.fieldCode, expected[i][0]);
        EXPECT_STREQ(s.displayName, expected[i][1]);
    }
    EXPECT_STREQ(Suppliers()[ErrebiSupplier].fieldCode, "ERR");
}

// The tables as created, read back from a reopened file.
TEST(CatalogueSchema, CreatedTablesMatchTheCatalogueExactly)
{
    TempDir dir;
    {
        auto q = Database::CreateDatabase(dir.file("QUINTAR.MDB"));
        auto kb = CreateKeyBlankTable(*q);
        EXPECT_EQ(kb->RecordCount(), 0);
        EXPECT_TRUE(kb->EOF() && kb->BOF());
        EXPECT_EQ(kb->Index(), "");
        auto m = Database::CreateDatabase(dir.file("MOBILARO.MDB"));
        CreateVehicleTable(*m);
        auto n = Database::CreateDatabase(dir.file("NOTIZ.MDB"));
        CreateNotesTable(*n);
        auto p = Database::CreateDatabase(dir.file("PICTURE.MDB"));
        CreatePictureTable(*p);
    }
    std::string quintar = "QUINTAR:";
    std::string quintarIdx;
    for (const char* code : { "ORG", "BOE", "CEA", "ILC", "ERR", "JMA", "KES", "KIS", "ORI", "SIL", "LOT", "MIS", "KRA",
             "RR", "DL", "BEN", "CUR", "RST", "SKS", "TAY" }) {
        quintar += std::string(" ") + code + "/10/20";
        quintarIdx += std::string(" ") + code + "=" + code;
    }
    const std::pair<const char*, std::string> expected[] = {
        { "QUINTAR.MDB", quintar + " |" + quintarIdx },
        { "MOBILARO.MDB",
            "MOBILARO: MARKE/10/30 BJ_VON/10/2 BJ_BIS/10/2 TYP/10/30 ZUENDUNG/10/20 TUER_LENK/10/20 "
            "KOFFER_SIT/10/20 TANK/10/20 HAND_HELM/10/20 FZ_TYP/10/10 | MARKE=MARKE;TYP;BJ_VON;BJ_BIS "
            "TYP=TYP;MARKE;BJ_VON;BJ_BIS" },
        { "NOTIZ.MDB", "NOTIZ: BEZEICHNUNG/10/30 NOTIZ/12/0 | BEZEICHNUNG=BEZEICHNUNG" },
        { "PICTURE.MDB", "PICTURE: NAME/10/50 PICTURE/12/0 | NAME=NAME" },
    };
    for (const auto& [file, description] : expected) {
        auto db = Database::OpenDatabase(dir.file(file));
        const auto defs = db->TableDefs();
        ASSERT_EQ(defs.size(), 1u) << file;
        EXPECT_EQ(Describe(defs[0]), description);
        EXPECT_EQ(db->OpenTable(defs[0].Name)->RecordCount(), 0);
    }
    EXPECT_EQ(Describe(schema::KeyBlankTableDef()), quintar + " |" + quintarIdx);
}

TEST(CatalogueSchema, VehicleYearsHoldTwoCharacters)
{
    TempDir dir;
    auto db = Database::CreateDatabase(dir.file("MOBILARO.MDB"));
    auto t = CreateVehicleTable(*db);
    t->AddNew();
    t->SetValue("BJ_VON", std::string("98"));
    t->Update();
    t->AddNew();
    t->SetValue("BJ_BIS", std::string("198"));
    EXPECT_THROW(t->Update(), StoreError);
    EXPECT_EQ(t->RecordCount(), 1);
}
