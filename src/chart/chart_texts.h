#pragma once

// The texts printed on the charts and shown by the print options, in the
// five interface languages. Windows-1252, like every other text of the core.

#include <array>

namespace quintar::chart {

struct ChartTexts {
    const char* keyBlankTitle; // heading of a from -> to chart
    const char* vehicleTitle; // heading of a vehicle chart
    const char* page; // "Seite" in "Seite 3 / 12"
    // cars, lorries, motorcycles, vehicles of any other kind
    std::array<const char*, 4> sections;
    const char* type;
    const char* years;
    const char* continued; // after a make heading repeated on the next page
    const char* cancel; // the progress dialog's button
    const char* nothingToPrint;
    const char* printItem; // the catalogue windows' File menu item
    const char* language; // QLocale name for the date, e.g. "de_DE"
    const char* vehicles; // "Fahrzeuge" in the document title "Fahrzeuge → Silca"
    const char* catalogueOf; // "Katalogstand" before the catalogue's date in the footer
    const char* reading; // the progress while the rows are read
    // The print options dialog.
    const char* optionsTitle;
    const char* paper;
    const char* landscape;
    const char* fontSize;
    const char* order;
    const char* numberOrder;
    const char* storedOrder;
    const char* targets; // key-blank charts: up to five
    const char* target; // vehicle charts: one
    const char* ok;
};

// The texts of `language` 1-5 (English, German, French, Italian, Spanish);
// German for any other value, as the program starts in German.
const ChartTexts& ChartTextsFor(int language);

} // namespace quintar::chart
