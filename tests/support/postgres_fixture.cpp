// The test suite's PostgreSQL server, for CTest's fixture "postgres":
//   quintar_test_postgres start STATEFILE   starts a server, writes its folder into STATEFILE
//   quintar_test_postgres stop STATEFILE    stops it and removes its folder and STATEFILE
// A server left by an interrupted run is stopped before a new one starts.

#include "support/postgres_server.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

using quintar::test::PostgresServer;

namespace {

void stopRecorded(const std::string& stateFile)
{
    std::ifstream in(stateFile);
    std::string folder;
    if (std::getline(in, folder) && folder.rfind("/tmp/quintar-pg-", 0) == 0)
        PostgresServer::Attach(folder).Stop();
    std::error_code ec;
    std::filesystem::remove(stateFile, ec);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: quintar_test_postgres start|stop STATEFILE\n";
        return 2;
    }
    const std::string command = argv[1], stateFile = argv[2];
    try {
        stopRecorded(stateFile);
        if (command == "start") {
            const PostgresServer server = PostgresServer::Start();
            std::ofstream(stateFile, std::ios::trunc) << server.folder();
            std::cout << "PostgreSQL test server in " << server.folder() << "\n";
        } else if (command != "stop") {
            std::cerr << "unknown command " << command << "\n";
            return 2;
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}
