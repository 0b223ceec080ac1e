#pragma once

// The commands of quintar-admin. Each command lives in its own file and is
// one entry of AdminCommands().

#include <string>
#include <vector>

namespace quintar::admin {

struct AdminContext {
    std::string dataDirectory; // ends in "/"
};

struct AdminCommand {
    const char* name;
    const char* arguments; // shown in the usage text, e.g. "FILE.DBF"
    const char* summary;
    // 0 when done; 2 on a usage error or failure. Messages go to stderr.
    int (*run)(const AdminContext& context, const std::vector<std::string>& arguments);
};

const std::vector<AdminCommand>& AdminCommands();

int CreateStores(const AdminContext& context, const std::vector<std::string>& arguments);

// Runs quintar-admin with its command line (without the program name).
int RunAdmin(const std::vector<std::string>& arguments);

} // namespace quintar::admin
