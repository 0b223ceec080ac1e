#pragma once

#include <stdexcept>
#include <string>

namespace quintar::sheets {

// A file that cannot be read as a price list. The problem is a German
// Windows-1252 text like every maintenance message, e.g. "keine Textdatei".
class SheetError : public std::runtime_error {
public:
    explicit SheetError(const std::string& problem)
        : std::runtime_error(problem)
    {
    }
};

} // namespace quintar::sheets
