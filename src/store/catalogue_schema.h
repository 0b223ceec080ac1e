#pragma once

// The catalogue's stores, tables, fields and indexes, and the twenty suppliers.

#include "store/store.h"

#include <array>
#include <memory>
#include <string>

namespace quintar {

inline constexpr int SupplierCount = 20;
inline constexpr int ErrebiSupplier = 4; // vehicle locks and picture names use its numbering

struct Supplier {
    const char* fieldCode; // "ORG" ... "TAY": field and index of "QUINTAR"
    const char* displayName; // SupplierNames, Windows-1252
};

// Index 0-19 is the field position in "QUINTAR", the value of MasterSupplier
// and TargetSupplier, and the order of the supplier menus.
const std::array<Supplier, SupplierCount>& Suppliers();

namespace schema {
inline constexpr const char* KeyBlankStore = "QUINTAR.MDB";
inline constexpr const char* VehicleStore = "MOBILARO.MDB";
inline constexpr const char* PictureStore = "PICTURE.MDB";
inline constexpr const char* NotesStore = "NOTIZ.MDB";
// The shop's stock: what it holds of each blank, and every change of a count.
inline constexpr const char* StockStore = "LAGER.MDB";
inline constexpr const char* KeyBlankTableName = "QUINTAR";
inline constexpr const char* VehicleTableName = "MOBILARO";
inline constexpr const char* PictureTableName = "PICTURE";
inline constexpr const char* NotesTableName = "NOTIZ";
inline constexpr const char* StockTableName = "LAGER";
inline constexpr const char* MovementTableName = "BEWEGUNG";
// The number index beside "QUINTAR" (finder/number_index.h): its entries and
// its marker. A "QUINTAR" made anew by other means drops them.
inline constexpr const char* NumberIndexTableName = "NUMMERN";
inline constexpr const char* NumberIndexMarkerTableName = "NUMMERN_STAND";

store::TableDef KeyBlankTableDef();
store::TableDef VehicleTableDef();
store::TableDef PictureTableDef();
store::TableDef NotesTableDef();
store::TableDef StockTableDef();
store::TableDef MovementTableDef();
} // namespace schema

// Create the table in `db` and return a cursor on it (no index current).
std::unique_ptr<store::Table> CreateKeyBlankTable(store::Database& db);
std::unique_ptr<store::Table> CreateVehicleTable(store::Database& db);
void CreateNotesTable(store::Database& db);
// The tables of the stock store, "LAGER" then "BEWEGUNG", those missing.
void CreateStockTables(store::Database& db);
// "PICTURE" is never created by the program itself; the demo catalogue and
// quintar-admin create it with this.
void CreatePictureTable(store::Database& db);

} // namespace quintar
