/*
 * Takes the last component of a path and passes it through PathText for messages.
 */
#include "maintenance/file_names.h"

#include "text/win1252.h"

#include <filesystem>

namespace quintar::maintenance {

std::string FileTitle1252(const std::string& path)
{
    return PathText(std::filesystem::path(path).filename().string());
}

} // namespace quintar::maintenance
