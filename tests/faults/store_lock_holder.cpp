// A second program holding a store: opens the SQLite file, takes the lock
// named on the command line, says "locked" on stdout and keeps the lock until
// its stdin closes.
//   store_lock_holder FILE write      another writer (BEGIN IMMEDIATE)
//   store_lock_holder FILE exclusive  nobody else may even read

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return 3;
    const bool exclusive = std::strcmp(argv[2], "exclusive") == 0;
    const char* sql = exclusive ? "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                                  "UPDATE quintar_tables SET name = name"
                                : "BEGIN IMMEDIATE";
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        return 4;
    }
    std::cout << "locked" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}
