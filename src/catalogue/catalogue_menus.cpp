/*
 * Holds the two fixed menu tables the catalogue windows share: one item per supplier and one per
 * language, each pairing an object name with a caption. Each table is a function-local static
 * built on the first call and returned by reference. Callers index the supplier table by supplier
 * number and the language table by language minus one, and never copy or own either table.
 */
#include "catalogue/catalogue_menus.h"

namespace quintar {

const std::array<SupplierMenuItem, SupplierCount>& SupplierMenuItems()
{
    static const std::array<SupplierMenuItem, SupplierCount> items = { {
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
    } };
    return items;
}

const std::array<LanguageMenuItem, 5>& LanguageMenuItems()
{
    // Entry 0 is language 1. AddLanguageItems reads entry language - 1 and turns its object name
    // from UTF-8, not Windows-1252 like the captions.
    static const std::array<LanguageMenuItem, 5> items = { {
        { "mm_opt_sprache_englisch", "&Englisch" },
        { "mm_opt_sprache_deutsch", "&Deutsch" },
        { "mm_opt_sprache_franz\xC3\xB6sisch", "&Franz\xF6sisch" },
        { "mm_opt_sprache_italienisch", "&Italienisch" },
        { "mm_opt_sprache_spanisch", "&Spanisch" },
    } };
    return items;
}

} // namespace quintar
