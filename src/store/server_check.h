#pragma once

// What quintar-admin check asks the server beside the stores themselves:
// the server's version, each store's schema version, what the role may do,
// and who else is connected.

#include "store/server_address.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quintar::store {

struct ServerStoreVersion {
    std::string store; // "QUINTAR.MDB"
    int version = 0; // 0: missing; see server_schema.h
};

struct OtherConnections {
    std::string client; // address, or "local" for the Unix socket; "" when the server does not say
    std::string program; // application_name; "" when the server does not say
    std::int64_t connections = 0;
    std::string since; // the oldest connection's start, "YYYY-MM-DD HH:MM"
};

struct ServerFacts {
    std::string serverVersion; // "15.5"
    std::string role;
    std::vector<ServerStoreVersion> stores; // the five, in the order of schema::
    // What the role may do: read the catalogue stores, keep notes (read and
    // write the notes store, or make it when it is missing), keep the stock
    // (the same for the stock store), and import
    // (write and make tables in the catalogue stores).
    bool canRead = false;
    bool canWriteNotes = false;
    bool canKeepStock = false; // read and write the stock store, or make it when it is missing
    bool canImport = false;
    // Other connections to this database, by client and program.
    std::vector<OtherConnections> others;
};

// Throws StoreError when the server cannot be reached.
ServerFacts AskServer(const ServerAddress& server);

} // namespace quintar::store
