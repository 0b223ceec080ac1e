/*
 * Supplies the two engine setups that the parameterized store tests run on, and each setup owns
 * its storage for the life of one test. The SQLite setup maps a store name to a file in a
 * temporary folder. The PostgreSQL setup maps it to a named database on the test's server.
 * StoreFactories pairs each setup with the engine name that labels the instantiated tests.
 */
#include "store_factory.h"

#include "store/server_store.h"
#include "support/postgres_server.h"
#include "support/temp_dir.h"

namespace quintar::test {

namespace {

// SQLite files in a temporary folder: "T" is "T.MDB".
class SqliteStores : public StoresUnderTest {
public:
    std::unique_ptr<store::Database> Create(const std::string& name) override
    {
        return store::Database::CreateDatabase(dir_.file(name + ".MDB"));
    }
    std::unique_ptr<store::Database> Open(const std::string& name) override
    {
        return store::Database::OpenDatabase(dir_.file(name + ".MDB"));
    }
    std::string Where() const override { return dir_.dir(); }

private:
    TempDir dir_;
};

// Stores on the suite's PostgreSQL server, in a database of the test's own.
class PostgresStores : public StoresUnderTest {
public:
    std::unique_ptr<store::Database> Create(const std::string& name) override
    {
        return store::CreateServerDatabase(server_, name + ".MDB");
    }
    std::unique_ptr<store::Database> Open(const std::string& name) override
    {
        return store::OpenServerDatabase(server_, name + ".MDB");
    }
    std::string Where() const override { return database_.uri(); }

private:
    TestDatabase database_;
    // server_ is initialised from database_.uri(), so it must stay declared after database_,
    // because members are constructed in declaration order.
    store::ServerAddress server_ { database_.uri() };
};

} // namespace

std::vector<StoreFactory> StoreFactories()
{
    // Each lambda builds a fresh setup when called, so every test that calls make gets its own
    // folder or database.
    return { { "SQLite", [] { return std::make_unique<SqliteStores>(); } },
        { "PostgreSQL", [] { return std::make_unique<PostgresStores>(); } } };
}

} // namespace quintar::test
