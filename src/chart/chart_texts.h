#pragma once

// The texts printed on the charts, in the five interface languages.
// Windows-1252, like every other text of the core.

#include <array>

namespace quintar::chart {

struct ChartTexts {
    const char* keyBlankTitle; // heading of a from -> to chart
    const char* vehicleTitle;  // heading of a vehicle chart
    const char* page;          // "Seite" in "Seite 3 / 12"
    std::array<const char*, 3> sections; // cars, lorries, motorcycles
    const char* type;
    const char* years;
    const char* continued;     // after a make heading repeated on the next page
    const char* cancel;        // the progress dialog's button
    const char* nothingToPrint;
    const char* printItem;     // the catalogue windows' File menu item
    const char* language;      // QLocale name for the date, e.g. "de_DE"
};

// The texts of `language` 1-5 (English, German, French, Italian, Spanish);
// German for any other value, as the program starts in German.
const ChartTexts& ChartTextsFor(int language);

} // namespace quintar::chart
