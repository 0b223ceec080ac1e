#pragma once

// What an entry or a movement may hold, checked before anything is written.

#include <stdexcept>
#include <string>

namespace quintar::stock {

inline constexpr int MaxCount = 99999;
inline constexpr std::size_t MaxPlaceLength = 30;

enum class InputFault {
    UnknownSupplier, // no supplier of that code
    EmptyNumber, // nothing left of the number once blanks and separators go
    NumberTooLong, // more than a stored number can hold
    CountOutOfRange, // a count or reorder level outside 0-99,999 (a movement: 1-99,999)
    PlaceTooLong, // a place over 30 characters
};

// Bad input to the stock; nothing was written. what() is an English text
// for the command line; the windows say it in their language by fault().
class StockInputError : public std::invalid_argument {
public:
    StockInputError(InputFault fault, const std::string& message)
        : std::invalid_argument(message)
        , fault_(fault)
    {
    }
    InputFault fault() const { return fault_; }

private:
    InputFault fault_;
};

// Throw StockInputError when the value cannot be stored.
void CheckSupplier(int supplier);
void CheckNumber(const std::string& number1252);
void CheckCount(long long count, const char* what); // 0-99,999
void CheckQuantity(long long quantity); // a movement: 1-99,999
void CheckPlace(const std::string& place1252);

} // namespace quintar::stock
