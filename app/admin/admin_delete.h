#pragma once

// quintar-admin delete-keyblanks|delete-vehicles|delete-pictures --yes: the
// maintenance windows' delete-all from the command line. Without --yes they
// refuse, so a mistyped command never empties a catalogue.

#include "admin/admin_command.h"

namespace quintar::admin {

int DeleteKeyBlanksCommand(const AdminContext& context, const std::vector<std::string>& arguments);
int DeleteVehiclesCommand(const AdminContext& context, const std::vector<std::string>& arguments);
int DeletePicturesCommand(const AdminContext& context, const std::vector<std::string>& arguments);

} // namespace quintar::admin
