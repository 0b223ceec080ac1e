/*
 * Writes the demo marker into the key blank store and the vehicle store; the picture store gets
 * none. The imports check this marker and refuse to load real lists over the demo.
 */
#include "admin/admin_maintenance.h"
#include "admin/admin_support.h"

#include "store/catalogue_schema.h"
#include "store/demo_marker.h"

namespace quintar::admin {

int MarkDemoCommand(const AdminContext& context, const std::vector<std::string>& arguments)
{
    if (!arguments.empty())
        return Fail("mark-demo takes no arguments");
    try {
        // Each store is closed before the next is opened. The first StoreError stops the loop, so
        // an earlier store may already carry the marker.
        for (const char* storeFile : { schema::KeyBlankStore, schema::VehicleStore }) {
            auto db = OpenCatalogueStore(context, storeFile);
            WriteDemoMarker(*db);
            db->Close();
        }
        return 0;
    } catch (const store::StoreError& e) {
        return Fail(Utf8(e.what()));
    }
}

} // namespace quintar::admin
