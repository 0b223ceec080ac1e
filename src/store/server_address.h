#pragma once

// The PostgreSQL server of the server mode, named by a connection URI
// ("postgresql://host/database?sslmode=require"). Passwords never come from
// the URI: libpq finds them in ~/.pgpass, the file named by PGPASSFILE or a
// service file, so no password is ever part of a setting, a message or a log.

#include <string>
#include <utility>
#include <vector>

namespace quintar::store {

class ServerAddress {
public:
    // Throws StoreError when `uri` is no postgresql:// URI or carries a
    // password, or when libpq, which parses it, cannot be loaded; the message
    // never repeats the URI.
    explicit ServerAddress(const std::string& uri);

    // Host (or socket folder) and database, for messages: "host/database".
    std::string Display() const;
    const std::string& Host() const { return host_; }
    const std::string& DatabaseName() const { return database_; }
    // Tells servers apart: the URI as given.
    const std::string& Key() const { return uri_; }

    // Keywords and values for libpq: the URI, then a connect timeout of 5 s,
    // and TCP keepalives with a user timeout so that a lost server is noticed
    // within 10 s.
    std::vector<std::pair<std::string, std::string>> ConnectionParameters() const;

private:
    std::string uri_;
    std::string host_;
    std::string port_;
    std::string database_;
};

} // namespace quintar::store
