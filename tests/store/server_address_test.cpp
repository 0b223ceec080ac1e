// The server's connection URI: what is refused, and that no message ever
// repeats a password. Then real connections to the suite's server with the
// parameters the program uses, a password taken from a password file and a
// wrong one refused.

#include "store/server_address.h"
#include "store/store.h"
#include "support/postgres_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>

using namespace quintar::store;
using quintar::test::PostgresServer;
using quintar::test::TestServer;

namespace {

std::string RefusalOf(const std::string& uri)
{
    try {
        ServerAddress address(uri);
    } catch (const StoreError& e) {
        return e.what();
    }
    return "(accepted)";
}

TEST(ServerAddressTest, RefusesWhatIsNoServerUriOrCarriesAPassword)
{
    const struct {
        const char* uri;
        const char* says;
    } cases[] = {
        { "", "keine PostgreSQL-Adresse" },
        { "host=kasse dbname=quintar", "keine PostgreSQL-Adresse" },
        { "mysql://kasse/quintar", "keine PostgreSQL-Adresse" },
        { "postgresql://kasse/quintar?geheim7=1", "ung\xFCltig" },
        { "postgresql://[kasse::geheim7/quintar", "ung\xFCltig" },
        { "postgresql://kasse/quintar%zzgeheim7", "ung\xFCltig" },
        { "postgresql://anna:geheim7@kasse/quintar", "Passwort" },
        { "postgres://anna:geheim7@kasse:5433/quintar?sslmode=require", "Passwort" },
        { "postgresql://kasse/quintar?password=geheim7", "Passwort" },
    };
    for (const auto& c : cases) {
        const std::string refusal = RefusalOf(c.uri);
        EXPECT_NE(refusal.find(c.says), std::string::npos) << c.uri << " -> " << refusal;
        EXPECT_EQ(refusal.find("geheim7"), std::string::npos) << refusal;
        EXPECT_EQ(refusal.find("kasse"), std::string::npos) << refusal;
    }
}

TEST(ServerAddressTest, NamesHostAndDatabaseAndAddsTimeoutsAfterTheUri)
{
    EXPECT_EQ(
        ServerAddress("postgresql://kasse.laden.de/quintar?sslmode=verify-full").Display(), "kasse.laden.de/quintar");
    EXPECT_EQ(ServerAddress("postgresql://anna@kasse:5433/katalog").Display(), "kasse:5433/katalog");
    EXPECT_EQ(
        ServerAddress("postgresql:///quintar?host=%2Fvar%2Frun%2Fpostgresql").Display(), "/var/run/postgresql/quintar");
    EXPECT_EQ(ServerAddress("postgresql:///quintar").Display(), "localhost/quintar");

    const auto parameters = ServerAddress("postgresql://kasse/quintar?connect_timeout=60").ConnectionParameters();
    ASSERT_FALSE(parameters.empty());
    EXPECT_EQ(parameters.front().first, "dbname");
    auto value = [&](const std::string& keyword) {
        std::string found;
        for (const auto& [k, v] : parameters)
            if (k == keyword)
                found = v; // the last one holds, as in libpq
        return found;
    };
    EXPECT_EQ(value("connect_timeout"), "5");
    EXPECT_EQ(value("keepalives"), "1");
    // Idle time plus every probe, and the wait for an answer, stay under 10 s.
    EXPECT_LE(std::stoi(value("keepalives_idle"))
            + std::stoi(value("keepalives_interval")) * std::stoi(value("keepalives_count")),
        10);
    EXPECT_LE(std::stoi(value("tcp_user_timeout")), 10000);
}

// A connection made with the program's parameters.
struct Connection {
    std::unique_ptr<PGconn, void (*)(PGconn*)> conn { nullptr, PQfinish };
    explicit Connection(const ServerAddress& address)
    {
        std::vector<const char*> keywords, values;
        const auto parameters = address.ConnectionParameters();
        for (const auto& [k, v] : parameters) {
            keywords.push_back(k.c_str());
            values.push_back(v.c_str());
        }
        keywords.push_back(nullptr);
        values.push_back(nullptr);
        conn.reset(PQconnectdbParams(keywords.data(), values.data(), 1));
    }
    bool ok() const { return PQstatus(conn.get()) == CONNECTION_OK; }
    std::string error() const { return PQerrorMessage(conn.get()); }
};

TEST(ServerAddressTest, ConnectsToARealServerWithThePasswordFromAPasswordFile)
{
    const PostgresServer& server = TestServer();
    EXPECT_TRUE(Connection(ServerAddress(server.uri("postgres"))).ok());

    quintar::test::TempDir home;
    const std::string passFile = home.file("pgpass");
    auto connectWith = [&](const std::string& password) {
        std::ofstream(passFile, std::ios::trunc) << "*:*:*:" << PostgresServer::PasswordUser << ":" << password << "\n";
        std::filesystem::permissions(passFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
            std::filesystem::perm_options::replace);
        ::setenv("PGPASSFILE", passFile.c_str(), 1);
        Connection connection(ServerAddress(server.uri("postgres", PostgresServer::PasswordUser)));
        ::unsetenv("PGPASSFILE");
        return connection.ok() ? std::string() : connection.error();
    };
    EXPECT_EQ(connectWith(PostgresServer::PasswordUserPassword), "");
    const std::string wrong = connectWith("falsch-9");
    EXPECT_NE(wrong.find("password authentication failed"), std::string::npos) << wrong;
    EXPECT_EQ(wrong.find("falsch-9"), std::string::npos) << wrong;
}

TEST(ServerAddressTest, TheSuiteServerListensOnlyOnItsSocketAndNotAsRoot)
{
    const PostgresServer& server = TestServer();
    Connection connection(ServerAddress(server.uri("postgres")));
    ASSERT_TRUE(connection.ok()) << connection.error();
    std::unique_ptr<PGresult, void (*)(PGresult*)> result(
        PQexec(connection.conn.get(), "SELECT current_setting('listen_addresses')"), PQclear);
    ASSERT_EQ(PQresultStatus(result.get()), PGRES_TUPLES_OK);
    EXPECT_STREQ(PQgetvalue(result.get(), 0, 0), "");
    struct stat info { };
    ASSERT_EQ(::stat((server.folder() + "/data").c_str(), &info), 0);
    EXPECT_NE(info.st_uid, 0u);
}

} // namespace
