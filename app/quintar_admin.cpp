// quintar-admin: maintenance of the catalogue stores from the command line.
//   quintar-admin [--data DIR] COMMAND [ARGUMENTS]; see quintar-admin(1).

#include "admin/admin_command.h"
#include "platform/directories.h"
#include "program_build.h"

#include <QCoreApplication>

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // The charts name the program's version.
    QCoreApplication::setApplicationVersion(QString::fromStdString(quintar::ProgramVersion()));
    return quintar::admin::RunAdmin(std::vector<std::string>(argv + 1, argv + argc),
        { quintar::ProgramVersion(), quintar::ProgramDirectory(), quintar::DevelopmentDataDirectory() });
}
