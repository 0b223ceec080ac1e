#pragma once

// Uploads the catalogue of a data folder to the server: quintar-admin push.

#include "store/server_address.h"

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
};

// Copies QUINTAR, MOBILARO and PICTURE of the SQLite stores in `directory`
// onto the server, and adds the notes of NOTIZ.MDB (when there is one) whose
// keys the server lacks. One transaction: rows by COPY, then the indexes; a
// failed or killed push leaves the server as it was. Refuses (StoreError)
// when the server holds key blanks, vehicles or pictures already, unless
// `replace`, and while another counter imports.
PushReport PushToServer(const ServerAddress& server, const std::string& directory, bool replace);

} // namespace quintar::store
