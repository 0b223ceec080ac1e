#pragma once

// The commands of quintar-admin. Each command lives in its own file and is
// one entry of AdminCommands().

#include <string>
#include <vector>

namespace quintar::admin {

struct AdminContext {
    std::string dataDirectory; // ends in "/"
    // The server mode's connection URI (--server, else [DATENBANK] SERVER=
    // of MOBILARO.INI); empty for the SQLite stores of dataDirectory.
    std::string server;
};

struct AdminCommand {
    const char* name;
    const char* arguments; // shown in the usage text, e.g. "FILE.DBF"
    const char* summary;
    // 0 when done; 2 on a usage error or failure. Messages go to stderr.
    int (*run)(const AdminContext& context, const std::vector<std::string>& arguments);
    // False for a command that never opens a store: it leaves a missing
    // user's data folder missing, for quintar to fill with the demo.
    bool usesStores = true;
    // True for a command that only reads the stores: it never makes the
    // data folder, and says there is no catalogue yet when there is none.
    bool onlyReads = false;
};

const std::vector<AdminCommand>& AdminCommands();

int CreateStores(const AdminContext& context, const std::vector<std::string>& arguments);
int PushCommand(const AdminContext& context, const std::vector<std::string>& arguments);

// The three catalogue stores with empty tables, where they are missing.
// False when one could not be made (said on stderr); `quiet` leaves out the
// line for each store made.
bool CreateMissingStores(const std::string& directory, bool quiet);

// What the running program knows of itself (program_build.h).
struct AdminProgram {
    std::string version;
    std::string programDirectory; // empty: the folder of the running program
    std::string developmentDataDirectory; // empty in an installed program
};

// Runs quintar-admin with its command line (without the program name).
int RunAdmin(const std::vector<std::string>& arguments, const AdminProgram& program = {});

} // namespace quintar::admin
