/*
 * Declares the maintenance commands, each taking the context and the words after the command name,
 * and returning the process's exit status.
 */
#pragma once

// The maintenance commands of quintar-admin: imports, export, lookup, the
// picture renderer and the maintenance code. Entries of AdminCommands().

#include "admin/admin_command.h"

#include <string>
#include <vector>

namespace quintar::admin {

int ImportKeyBlanksCommand(const AdminContext& context, const std::vector<std::string>& arguments);
int ImportVehiclesCommand(const AdminContext& context, const std::vector<std::string>& arguments);
int ImportPicturesCommand(const AdminContext& context, const std::vector<std::string>& arguments);
int ExportCommand(const AdminContext& context, const std::vector<std::string>& arguments);
// FindCommand and LookupCommand return 1 when nothing matches, apart from 2 for other failures.
int FindCommand(const AdminContext& context, const std::vector<std::string>& arguments);
int LookupCommand(const AdminContext& context, const std::vector<std::string>& arguments);
int RenderPictureCommand(const AdminContext& context, const std::vector<std::string>& arguments);
int ChartCommand(const AdminContext& context, const std::vector<std::string>& arguments);
int MarkDemoCommand(const AdminContext& context, const std::vector<std::string>& arguments);
int StockCommandMain(const AdminContext& context, const std::vector<std::string>& arguments);
int SetMaintenanceCodeCommand(const AdminContext& context, const std::vector<std::string>& arguments);

} // namespace quintar::admin
