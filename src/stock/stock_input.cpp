/*
 * Checks stock input before any store access. A bad value throws StockInputError, which carries a
 * fault code and an English message naming that value.
 */
#include "stock/stock_input.h"

#include "finder/number_key.h"
#include "store/catalogue_schema.h"

namespace quintar::stock {

void CheckSupplier(int supplier)
{
    if (supplier < 0 || supplier >= SupplierCount)
        throw StockInputError(InputFault::UnknownSupplier, "no supplier with the number " + std::to_string(supplier));
}

void CheckNumber(const std::string& number1252)
{
    const std::string normalised = finder::NormaliseNumber(number1252);
    if (normalised.empty())
        throw StockInputError(InputFault::EmptyNumber, "the number is empty");
    // The length limit applies to the number as given, before normalising.
    if (number1252.size() > finder::MaxNumberLength)
        throw StockInputError(InputFault::NumberTooLong,
            "the number \"" + number1252 + "\" is longer than " + std::to_string(finder::MaxNumberLength)
                + " characters");
}

// Takes long long so that a parsed value wider than int is range-checked before any narrowing. 0
// is allowed here; CheckQuantity starts at 1.
void CheckCount(long long count, const char* what)
{
    if (count < 0 || count > MaxCount)
        throw StockInputError(InputFault::CountOutOfRange,
            std::string(what) + " " + std::to_string(count) + " is not between 0 and 99999");
}

void CheckQuantity(long long quantity)
{
    if (quantity < 1 || quantity > MaxCount)
        throw StockInputError(
            InputFault::CountOutOfRange, "the count " + std::to_string(quantity) + " is not between 1 and 99999");
}

void CheckPlace(const std::string& place1252)
{
    // size() counts bytes, and in single-byte Windows-1252 text that equals the number of
    // characters.
    if (place1252.size() > MaxPlaceLength)
        throw StockInputError(InputFault::PlaceTooLong,
            "the place \"" + place1252 + "\" is longer than " + std::to_string(MaxPlaceLength) + " characters");
}

} // namespace quintar::stock
