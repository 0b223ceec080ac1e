#pragma once

// What the windows say about the stock, in the five interface languages
// (Language 1 English, 2 German, 3 French, 4 Italian, 5 Spanish; any other
// value German). Windows-1252, as every caption and message box takes them.

#include "stock/stock_input.h"

#include <array>
#include <string>
#include <vector>

namespace quintar::stock {

struct StockTexts {
    // The Stock menu and its items.
    const char* menu;
    const char* takeItem;
    const char* receiveItem;
    const char* editItem;
    const char* reorderItem;
    // The strip below the panels: its heading, the columns maker, number,
    // count and place, and what it says instead of entries.
    const char* heading;
    std::array<const char*, 4> columns;
    const char* noneHeld;
    const char* unavailable;
    // Messages: %1 the maker, %2 the number, %3 the count, %4 the place.
    const char* confirmTake;
    const char* noneLeft;
    const char* tooMany;
    const char* nothingToReorder;
    // The forms that ask for counts (%1 the maker, %2 the number).
    const char* receiveTitle;
    const char* receivedLabel;
    const char* editTitle;
    const char* countLabel;
    const char* placeLabel;
    const char* levelLabel;
    // Bad input: %1 the smallest count allowed.
    const char* badCount;
    const char* placeTooLong;
};

const StockTexts& StockTextsFor(int language);

// `format` with %1, %2, ... replaced by `values` in turn.
std::string FillInAll(const char* format, const std::vector<std::string>& values);

// The message for bad input to a form, in `language`.
std::string InputFaultText(InputFault fault, int language, int smallestCount);

} // namespace quintar::stock
