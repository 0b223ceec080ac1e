#include "store/catalogue_schema.h"

namespace quintar {

const std::array<Supplier, SupplierCount>& Suppliers()
{
    // Windows-1252 bytes; "\xF6" is ö.
    static const std::array<Supplier, SupplierCount> suppliers = { {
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
    } };
    return suppliers;
}

namespace schema {

using store::Field;
using store::Index;
using store::TableDef;
using store::TypeMemo;
using store::TypeText;

TableDef KeyBlankTableDef()
{
    TableDef def { KeyBlankTableName, {}, {} };
    for (const Supplier& s : Suppliers())
        def.Fields.push_back(Field { s.fieldCode, TypeText, 20 });
    for (const Supplier& s : Suppliers())
        def.Indexes.push_back(Index { s.fieldCode, s.fieldCode });
    return def;
}

TableDef VehicleTableDef()
{
    return TableDef { VehicleTableName,
        { { "MARKE", TypeText, 30 }, { "BJ_VON", TypeText, 2 }, { "BJ_BIS", TypeText, 2 }, { "TYP", TypeText, 30 },
            { "ZUENDUNG", TypeText, 20 }, { "TUER_LENK", TypeText, 20 }, { "KOFFER_SIT", TypeText, 20 },
            { "TANK", TypeText, 20 }, { "HAND_HELM", TypeText, 20 }, { "FZ_TYP", TypeText, 10 } },
        { { "MARKE", "MARKE;TYP;BJ_VON;BJ_BIS" }, { "TYP", "TYP;MARKE;BJ_VON;BJ_BIS" } } };
}

TableDef PictureTableDef()
{
    // NAME holds a file's base name; 50 (the usual default text size) leaves
    // room beyond the 20 characters of a blank number.
    return TableDef { PictureTableName, { { "NAME", TypeText, 50 }, { "PICTURE", TypeMemo, 0 } },
        { { "NAME", "NAME" } } };
}

TableDef NotesTableDef()
{
    return TableDef { NotesTableName, { { "BEZEICHNUNG", TypeText, 30 }, { "NOTIZ", TypeMemo, 0 } },
        { { "BEZEICHNUNG", "BEZEICHNUNG" } } };
}

// An entry is one blank as the shop holds it: the maker's field code and the
// number as stamped, found by KEY (the finder's key of the normalised
// number, so "hu 66" and "HU-66" are one entry). Counts are decimal texts.
TableDef StockTableDef()
{
    return TableDef { StockTableName,
        { { "LIEFERANT", TypeText, 3 }, { "NUMMER", TypeText, 20 }, { "SCHLUESSEL", TypeText, 21 },
            { "ANZAHL", TypeText, 5 }, { "PLATZ", TypeText, 30 }, { "MINDEST", TypeText, 5 },
            { "GEAENDERT", TypeText, 24 } },
        { { "SCHLUESSEL", "SCHLUESSEL" }, { "LIEFERANT", "LIEFERANT;NUMMER" } } };
}

// One row for every change of a count: when (ISO 8601, UTC), which entry,
// which kind, by how much, the count after it, and which counter.
TableDef MovementTableDef()
{
    return TableDef { MovementTableName,
        { { "ZEIT", TypeText, 24 }, { "LIEFERANT", TypeText, 3 }, { "NUMMER", TypeText, 20 },
            { "SCHLUESSEL", TypeText, 21 }, { "ART", TypeText, 10 }, { "MENGE", TypeText, 6 },
            { "BESTAND", TypeText, 5 }, { "RECHNER", TypeText, 64 }, { "BENUTZER", TypeText, 32 } },
        { { "ZEIT", "ZEIT" }, { "SCHLUESSEL", "SCHLUESSEL;ZEIT" } } };
}

} // namespace schema

namespace {

// The table first, then its indexes one by one, then a cursor with no index.
std::unique_ptr<store::Table> CreateThenIndex(store::Database& db, const store::TableDef& full)
{
    store::TableDef fieldsOnly = full;
    fieldsOnly.Indexes.clear();
    db.AppendTableDef(fieldsOnly);
    for (const store::Index& index : full.Indexes)
        db.AppendIndex(full.Name, index);
    return db.OpenTable(full.Name);
}

} // namespace

std::unique_ptr<store::Table> CreateKeyBlankTable(store::Database& db)
{
    return CreateThenIndex(db, schema::KeyBlankTableDef());
}

std::unique_ptr<store::Table> CreateVehicleTable(store::Database& db)
{
    return CreateThenIndex(db, schema::VehicleTableDef());
}

void CreateNotesTable(store::Database& db)
{
    // The index is part of the definition when it is appended.
    db.AppendTableDef(schema::NotesTableDef());
}

void CreateStockTables(store::Database& db)
{
    for (const store::TableDef& def : { schema::StockTableDef(), schema::MovementTableDef() })
        if (!db.FindTableDef(def.Name))
            db.AppendTableDef(def);
}

void CreatePictureTable(store::Database& db)
{
    db.AppendTableDef(schema::PictureTableDef());
}

} // namespace quintar
