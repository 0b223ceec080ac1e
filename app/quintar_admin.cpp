// quintar-admin: maintenance of the catalogue stores from the command line.
//   quintar-admin [--data DIR] create

#include "admin/admin_command.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    return quintar::admin::RunAdmin(std::vector<std::string>(argv + 1, argv + argc));
}
