#pragma once

// What the shop's IT person runs, on a server or a folder alike: check,
// pull (the catalogue and notes into a folder of SQLite stores) and the
// notes' export and import. Entries of AdminCommands().

#include "admin/admin_command.h"

#include <string>
#include <vector>

namespace quintar::admin {

int CheckCommand(const AdminContext& context, const std::vector<std::string>& arguments);
int PullCommand(const AdminContext& context, const std::vector<std::string>& arguments);
int NotesCommand(const AdminContext& context, const std::vector<std::string>& arguments);

} // namespace quintar::admin
