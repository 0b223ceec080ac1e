#pragma once

// What a finder reads: the key-blank store with the upkeep of its number
// index, the picture store, the supplier names and the interface language.

#include "finder/index_upkeep.h"
#include "store/catalogue_schema.h"
#include "store/open_store.h"

#include <array>
#include <string>

namespace quintar::finder {

struct FinderSources {
    NumberIndexUpkeep& upkeep;
    // The finder reads the rows through a cursor of its own on this database:
    // the shared cursor keeps its page.
    const store::OpenStore& keyBlanks;
    store::OpenStore& pictures;
    const std::array<std::string, SupplierCount>& supplierNames;
    int language;
};

} // namespace quintar::finder
