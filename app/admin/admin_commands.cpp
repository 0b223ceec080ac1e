#include "admin/admin_command.h"
#include "admin/admin_delete.h"
#include "admin/admin_maintenance.h"

#include "platform/directories.h"

#include <iostream>

namespace quintar::admin {

const std::vector<AdminCommand>& AdminCommands()
{
    static const std::vector<AdminCommand> commands{
        {"create", "", "creates the catalogue stores that are missing, with empty tables", CreateStores},
        {"import-keyblanks", "FILE.DBF", "appends the key blanks of a dBASE price list", ImportKeyBlanksCommand},
        {"import-vehicles", "FILE.DBF", "appends the vehicles of a dBASE file", ImportVehiclesCommand},
        {"import-pictures", "FOLDER", "appends every file of the folder as a profile picture", ImportPicturesCommand},
        {"export", "keyblanks|vehicles", "writes the table as CSV (UTF-8) to stdout", ExportCommand},
        {"lookup", "NUMBER [--supplier CODE]", "prints the key blanks with that number as CSV", LookupCommand},
        {"render-picture", "NUMBER OUT.png [--size WxH]", "draws the profile of a blank into a PNG file",
         RenderPictureCommand},
        {"set-maintenance-code", "CODE", "writes MaintenanceCode (e.g. 12.34) into MOBILARO.INI",
         SetMaintenanceCodeCommand},
        {"delete-keyblanks", "--yes", "empties the key-blank table and compacts QUINTAR.MDB", DeleteKeyBlanksCommand},
        {"delete-vehicles", "--yes", "empties the vehicle table and compacts MOBILARO.MDB", DeleteVehiclesCommand},
        {"delete-pictures", "--yes", "deletes every picture of PICTURE.MDB", DeletePicturesCommand},
    };
    return commands;
}

namespace {

int usage()
{
    std::cerr << "usage: quintar-admin [--data DIR] COMMAND [ARGUMENTS]\n"
                 "  --data DIR  folder of the stores (default: beside the program)\n"
                 "commands:\n";
    for (const AdminCommand& command : AdminCommands())
        std::cerr << "  " << command.name << (command.arguments[0] ? " " : "") << command.arguments << "  "
                  << command.summary << "\n";
    return 2;
}

} // namespace

int RunAdmin(const std::vector<std::string>& arguments)
{
    AdminContext context;
    std::size_t next = 0;
    if (next < arguments.size() && arguments[next] == "--data") {
        if (next + 1 >= arguments.size() || arguments[next + 1].empty())
            return usage();
        context.dataDirectory = arguments[next + 1];
        if (context.dataDirectory.back() != '/')
            context.dataDirectory += '/';
        next += 2;
    } else {
        context.dataDirectory = DataDirectoryFor(ProgramDirectory());
    }
    if (next >= arguments.size())
        return usage();
    for (const AdminCommand& command : AdminCommands()) {
        if (arguments[next] == command.name)
            return command.run(context, std::vector<std::string>(arguments.begin() + static_cast<std::ptrdiff_t>(next) + 1,
                                                                 arguments.end()));
    }
    std::cerr << "quintar-admin: unknown command \"" << arguments[next] << "\"\n";
    return usage();
}

} // namespace quintar::admin
