#pragma once

#include <string>

namespace quintar::maintenance {

// The name of a file without its folder ("PREISE.DBF"), in Windows-1252 for
// messages; paths themselves are local 8-bit (UTF-8) text.
std::string FileTitle1252(const std::string& path);

// Why an import does not read a file of a store the program holds open.
inline constexpr const char* OpenStoreFileReason = "Die Datei geh\xF6rt zu einer ge\xF6"
                                                   "ffneten Datenbank und wird nicht importiert.";

} // namespace quintar::maintenance
