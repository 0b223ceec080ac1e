#pragma once

// The menu data both catalogue windows share: the supplier items, the
// language items, and each window's language-dependent menu texts. Texts
// are Windows-1252; the ampersand marks the access key.

#include "store/catalogue_schema.h"

#include <array>
#include <string>

namespace quintar {

// One supplier's item of the "&Anbieter" menu, in supplier order 0-19.
struct SupplierMenuItem {
    const char* objectName; // "mm_original", ... Windows-1252 ("mm_b\xF6rkey")
    const char* caption; // "&Original", ... fixed in every language
};
const std::array<SupplierMenuItem, SupplierCount>& SupplierMenuItems();

// The language submenu's items, languages 1-5, with their design captions.
struct LanguageMenuItem {
    const char* objectName; // UTF-8 ("mm_opt_sprache_französisch")
    const char* caption; // Windows-1252
};
const std::array<LanguageMenuItem, 5>& LanguageMenuItems();

// The MenuTexts slots.
namespace menuslot {
inline constexpr int File = 10;
inline constexpr int Import = 11;
inline constexpr int Exit = 13;
inline constexpr int Suppliers = 20;
inline constexpr int GeneralSearch = 28;
inline constexpr int SearchNext = 29;
inline constexpr int Options = 30;
inline constexpr int Language = 31;
} // namespace menuslot

// A window's menu texts, filled by its caption routine for the current
// language: 32 slots (10 File, 11 Import, 13 Exit, 20 suppliers, 28 general
// search, 29 search next, 30 options, 31 language) and the names of the
// languages 1-5 written in it.
struct MenuCaptions {
    std::array<std::string, 32> MenuTexts;
    std::array<std::string, 6> LanguageNames;

    void Clear()
    {
        MenuTexts.fill({});
        LanguageNames.fill({});
    }
};

} // namespace quintar
