/*
 * Checks that a maintenance code has the form NN.NN and writes it as MaintenanceCode in the
 * QUINTAR section of MOBILARO.INI in the Windows directory.
 */
#include "admin/admin_maintenance.h"
#include "admin/admin_support.h"

#include "platform/directories.h"
#include "platform/profile.h"

#include <cctype>
#include <iostream>

namespace quintar::admin {

namespace {

// Two digits, a point, two digits: the form typed into a search box.
bool IsMaintenanceCode(const std::string& code)
{
    const auto digit = [&](size_t i) { return std::isdigit(static_cast<unsigned char>(code[i])) != 0; };
    // The size test comes first, so the digit checks never index past the end of a shorter string.
    return code.size() == 5 && digit(0) && digit(1) && code[2] == '.' && digit(3) && digit(4);
}

} // namespace

int SetMaintenanceCodeCommand(const AdminContext&, const std::vector<std::string>& arguments)
{
    if (arguments.size() != 1)
        return Fail("set-maintenance-code takes one CODE");
    if (!IsMaintenanceCode(arguments[0]))
        return Fail("a maintenance code is two digits, a point and two digits, e.g. 12.34");
    const std::string path = WindowsDirectory() + "MOBILARO.INI";
    // Nothing is written when the code is refused above, so a bad code leaves the INI file as it
    // was.
    if (!WritePrivateProfileString("QUINTAR", "MaintenanceCode", arguments[0], path))
        return Fail("cannot write " + path);
    std::cerr << "maintenance code written to " << path << "\n";
    return 0;
}

} // namespace quintar::admin
