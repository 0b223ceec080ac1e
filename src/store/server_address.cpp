/*
 * Checks and takes apart a PostgreSQL connection URI before anything connects with it. The
 * constructor rejects other schemes, lets libpq parse the URI, refuses any password, and keeps
 * host, port and database for display. The URI itself stays unchanged as the key and as the
 * connection string handed back with fixed timeout and keepalive settings.
 */
#include "store/server_address.h"

#include "store/libpq_functions.h"
#include "store/store.h"

#include <memory>

namespace quintar::store {

namespace {

const char* const UriForm = " (postgresql://RECHNER/DATENBANK)";

struct OptionsDeleter {
    void operator()(PQconninfoOption* options) const { Libpq().PQconninfoFree(options); }
};

} // namespace

ServerAddress::ServerAddress(const std::string& uri)
    : uri_(uri)
{
    // `rfind(prefix, 0)` only matches at position 0, so this is a prefix test for either scheme.
    if (uri.rfind("postgresql://", 0) != 0 && uri.rfind("postgres://", 0) != 0)
        throw StoreError(std::string("Die Server-Adresse ist keine PostgreSQL-Adresse") + UriForm + ".");
    char* error = nullptr;
    std::unique_ptr<PQconninfoOption, OptionsDeleter> options(Libpq().PQconninfoParse(uri.c_str(), &error));
    // libpq's message may quote parts of the URI, a password among them.
    Libpq().PQfreemem(error);
    if (!options)
        throw StoreError(std::string("Die Server-Adresse ist ung\xFCltig") + UriForm + ".");
    // libpq's option array ends at the entry whose keyword is null.
    for (const PQconninfoOption* option = options.get(); option->keyword; ++option) {
        const std::string keyword = option->keyword;
        const std::string value = option->val ? option->val : "";
        if (keyword == "password" && option->val)
            throw StoreError("Die Server-Adresse enth\xE4lt ein Passwort. Passw\xF6rter stehen nur in ~/.pgpass, "
                             "in der Datei von PGPASSFILE oder in einer Dienstdatei (pg_service.conf).");
        // A `hostaddr` fills the host only while no host has been set; a later `host` entry
        // overwrites it.
        if (keyword == "host" || (keyword == "hostaddr" && host_.empty()))
            host_ = value;
        else if (keyword == "port")
            port_ = value;
        else if (keyword == "dbname")
            database_ = value;
    }
}

std::string ServerAddress::Display() const
{
    // With no host the display falls back to "localhost"; host "db", port "5433" and database
    // "kat" give "db:5433/kat".
    std::string text = host_.empty() ? std::string("localhost") : host_;
    if (!port_.empty())
        text += ":" + port_;
    return text + "/" + database_;
}

std::vector<std::pair<std::string, std::string>> ServerAddress::ConnectionParameters() const
{
    // After the URI, so that they hold whatever it says.
    return { { "dbname", uri_ }, { "connect_timeout", "5" }, { "keepalives", "1" }, { "keepalives_idle", "3" },
        { "keepalives_interval", "2" }, { "keepalives_count", "3" }, { "tcp_user_timeout", "9000" },
        { "application_name", "quintar" } };
}

} // namespace quintar::store
