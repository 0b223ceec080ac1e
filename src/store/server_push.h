#pragma once

// Uploads the catalogue of a data folder to the server: quintar-admin push.

#include "store/server_address.h"
#include "store/store.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quintar::store {

struct PushReport {
    std::int64_t keyBlanks = 0;
    std::int64_t vehicles = 0;
    std::int64_t pictures = 0;
    std::int64_t notesAdded = 0;
    // Note keys in both the folder and the server: the server's note stays.
    std::vector<std::string> noteConflicts;
    std::int64_t stockAdded = 0;
    // Blanks in stock in both ("BOE HU66", Windows-1252): the server's entry stays.
    std::vector<std::string> stockConflicts;
};

// Copies QUINTAR, MOBILARO and PICTURE of the SQLite stores in `directory`
// onto the server with the tables kept beside them (the demo mark, the
// number index), and adds the notes of NOTIZ.MDB (when there is one) whose
// keys the server lacks, and the stock entries of LAGER.MDB (when there is
// one) that the server lacks, with their movements. One transaction: rows by COPY, then the indexes; a
// failed or killed push leaves the server as it was. A table replaced keeps
// what was granted on it. `completeKeyBlanks` runs on the server's key-blank
// store in the same transaction once its tables are in (the number index
// brought up to date). Refuses (StoreError) when the server holds key
// blanks, vehicles or pictures already, unless `replace`, and while another
// counter imports.
PushReport PushToServer(const ServerAddress& server, const std::string& directory, bool replace,
    const std::function<void(Database&)>& completeKeyBlanks = {});

} // namespace quintar::store
