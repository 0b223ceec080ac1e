#pragma once

#include <string>

namespace quintar::maintenance {

// The name of a file without its folder ("PREISE.DBF"), in Windows-1252 for
// messages; paths themselves are local 8-bit (UTF-8) text.
std::string FileTitle1252(const std::string& path);

} // namespace quintar::maintenance
