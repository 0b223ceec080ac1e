#pragma once

// The demo catalogue's marker: a one-row table beside the catalogue table of
// a store, written when the demo catalogue is built. Delete-all replaces the
// store file without it, so a catalogue imported afterwards is unmarked.

#include "store/store.h"

namespace quintar {

inline constexpr const char* DemoMarkerTableName = "DEMO";

// Adds the marker table with its row; a store that has it already stays as it is.
void WriteDemoMarker(store::Database& db);
bool HasDemoMarker(store::Database& db);
bool IsDemoMarkerTable(const std::string& tableName);

} // namespace quintar
