// A counter that takes blanks as fast as it can, for the tests of two
// counters at one count: takes one of SUPPLIER NUMBER `times` times without
// waiting, from LAGER.MDB in FOLDER/ or on a server, then prints
// "taken N refused M".
//
//   stock_taker FOLDER/|postgresql://... SUPPLIER NUMBER TIMES

#include "stock/stock.h"
#include "store/catalogue_schema.h"
#include "store/server_address.h"
#include "store/server_store.h"

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    using namespace quintar;
    if (argc != 5)
        return 2;
    const std::string where = argv[1];
    try {
        std::unique_ptr<store::Database> db = where.rfind("postgresql:", 0) == 0
            ? store::OpenServerDatabase(store::ServerAddress(where), schema::StockStore)
            : store::Database::OpenDatabase(where + schema::StockStore);
        stock::Stock held(*db);
        int taken = 0, refused = 0;
        for (int i = std::stoi(argv[4]); i > 0; --i) {
            const stock::MoveResult result = held.Take(std::stoi(argv[2]), argv[3]);
            (result.outcome == stock::MoveOutcome::Done ? taken : refused) += 1;
        }
        std::cout << "taken " << taken << " refused " << refused << std::endl;
        db->Close();
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
        return 2;
    }
    return 0;
}
