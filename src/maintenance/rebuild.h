#pragma once

// Delete all, rebuild and compact: empties a catalogue table by replacing its
// store file with a compacted copy in which the table is new and empty.
//
// The replacement is built completely under the temporary name ("QUINTAR.$$$")
// and then renamed over the store in one step, so the file under its own name
// is always either the whole old store or the whole new one; a crash at any
// moment never leaves the catalogue under the temporary name only.

#include "store/open_store.h"

#include <string>

namespace quintar::maintenance {

using store::OpenStore;

enum class Catalogue { KeyBlanks, Vehicles };

// The two catalogue stores, either of which an import or a delete-all may
// replace, and the folder they are in.
struct CatalogueStores {
    OpenStore& keyBlanks;
    OpenStore& vehicles;
    std::string folder;
    // The shop's notes, none while they are unavailable: an import that
    // replaces a blank's number moves its note along.
    const OpenStore* notes = nullptr;

    OpenStore& Of(Catalogue catalogue) const { return catalogue == Catalogue::KeyBlanks ? keyBlanks : vehicles; }
};

// "QUINTAR.MDB" -> "QUINTAR.$$$"
std::string TemporaryStorePath(const std::string& storePath);

// Drops the catalogue's table from the open store and compacts the file;
// every other table of the file is copied, the table is created again, empty,
// with all its fields and indexes. On return `store` holds the reopened
// database, a cursor on the new table (no index current) and its definition.
// Throws store::StoreError; the old store then stays as it was, open.
// On a server store the table is emptied in one transaction instead
// (store::EmptyServerTable), refused while another counter imports.
void DropTableAndCompact(OpenStore& store, Catalogue catalogue);

} // namespace quintar::maintenance
