/*
 * Checks the supplier menu table that SupplierMenuItems returns. For every index below
 * SupplierCount, both the object name and the caption must equal the pair at the same index in the
 * expected table, so the test pins down the order of the suppliers as well as their text.
 */
#include "catalogue/catalogue_menus.h"

#include <gtest/gtest.h>

namespace quintar {
namespace {

TEST(CatalogueMenus, SupplierItemsInSupplierOrder)
{
    // Rows are indexed by supplier number, so row 0 is the first menu item. A menu entry that is
    // added, dropped or swapped fails at its index.
    const char* expected[SupplierCount][2] = {
        { "mm_original", "&Original" },
        { "mm_b\xF6rkey", "&B\xF6rkey" },
        { "mm_cea", "&Cea" },
        { "mm_ilco", "&Ilco" },
        { "mm_Errebi", "&Errebi" },
        { "mm_jma", "&Jma" },
        { "mm_kessler", "&Kessler" },
        { "mm_kiss", "&Kis" },
        { "mm_orion", "&Orion" },
        { "mm_silca", "&Silca" },
        { "mm_lotus", "&Lotus" },
        { "mm_mister_minit", "&Mister Minit" },
        { "mm_kraga", "&Kraga" },
        { "mm_rr", "&RR - KR" },
        { "mm_dl", "&DL" },
        { "mm_benco", "&Benco" },
        { "mm_curtis", "&Curtis" },
        { "mm_rst", "&RST" },
        { "mm_sks", "&SKS" },
        { "mm_taylor", "&Taylor" },
    };
    for (int i = 0; i < SupplierCount; ++i) {
        EXPECT_STREQ(SupplierMenuItems()[i].objectName, expected[i][0]);
        EXPECT_STREQ(SupplierMenuItems()[i].caption, expected[i][1]);
    }
}

} // namespace
} // namespace quintar
