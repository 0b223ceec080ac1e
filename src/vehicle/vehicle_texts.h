#pragma once

// The vehicle window's texts in the five interface languages and the names of
// the lock positions. All texts are Windows-1252.

#include <array>
#include <optional>
#include <string>

namespace quintar::vehicle {

// Captions of one interface language. The menu texts go through the shared
// MenuTexts slots 10, 11, 13, 20, 30 and 31.
struct VehicleCaptions {
    const char* fileMenu; // slot 10
    const char* importItem; // slot 11
    const char* exitItem; // slot 13
    const char* supplierMenu; // slot 20
    const char* optionsMenu; // slot 30
    const char* languageMenu; // slot 31
    std::array<const char*, 5> languageNames; // languages 1-5, in this language
    const char* label1; // make
    const char* label2; // type
    const char* label3; // year from
    const char* label4; // year to
    const char* label6; // profile
    const char* label7; // year
    const char* command1; // search
    const char* command7; // exit
};

// The captions of `language` 1-5; nothing for any other value.
const VehicleCaptions* VehicleCaptionsFor(int language);

// The name of a lock position for the lock label. Positions 1 and 4 name the
// same lock on every vehicle; 2, 3 and 5 differ between cars and lorries
// ("AUTO", "LKW") and motorcycles ("MOTORRAD"). Nothing when the label must
// keep its text: a language or position outside 1-5, or another kind.
std::optional<std::string> LockLabelText(int language, int lockPosition, const std::string& vehicleKind);

} // namespace quintar::vehicle
