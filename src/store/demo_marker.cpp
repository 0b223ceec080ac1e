/*
 * Writes and detects the demo marker. WriteDemoMarker returns early when the marker is present,
 * adds the table definition only when it is missing, and then adds its one row. HasDemoMarker
 * counts rows, so a marker table left empty counts as unmarked.
 */
#include "store/demo_marker.h"

#include <strings.h>

namespace quintar {

void WriteDemoMarker(store::Database& db)
{
    if (HasDemoMarker(db))
        return;
    if (!db.FindTableDef(DemoMarkerTableName))
        db.AppendTableDef({ DemoMarkerTableName, { { "HINWEIS", store::TypeText, 30 } }, {} });
    auto table = db.OpenTable(DemoMarkerTableName);
    table->AddNew();
    table->SetValue("HINWEIS", std::string("DEMO DATA"));
    table->Update();
    table->Close();
}

bool HasDemoMarker(store::Database& db)
{
    if (!db.FindTableDef(DemoMarkerTableName))
        return false;
    auto table = db.OpenTable(DemoMarkerTableName);
    const bool marked = table->RecordCount() > 0;
    table->Close();
    return marked;
}

bool IsDemoMarkerTable(const std::string& tableName)
{
    // The name matches ignoring case, as strcasecmp compares.
    return strcasecmp(tableName.c_str(), DemoMarkerTableName) == 0;
}

} // namespace quintar
