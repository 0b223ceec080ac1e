#include "store_factory.h"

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

private:
    TempDir dir_;
};

} // namespace

std::vector<StoreFactory> StoreFactories()
{
    return {{"SQLite", [] { return std::make_unique<SqliteStores>(); }}};
}

} // namespace quintar::test
