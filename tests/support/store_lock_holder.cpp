// A second program writing to a store: opens the SQLite file, begins a write
// transaction, says "locked" on stdout and keeps it open until its stdin
// closes.
//   store_lock_holder FILE             another writer; readers go on
//   store_lock_holder FILE exclusive   nobody else may even read (to be had
//                                      only while no one else has it open)

#include <sqlite3.h>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3)
        return 2;
    const bool exclusive = argc == 3 && std::string(argv[2]) == "exclusive";
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return 3;
    const char* sql = exclusive ? "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                                  "CREATE TABLE held(x); DROP TABLE held"
                                : "BEGIN IMMEDIATE";
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        return 4;
    }
    std::cout << "locked" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) { }
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}
