#pragma once

// The language-dependent texts of the key-blank window. Texts are
// Windows-1252; the ampersand marks the access key.

#include "catalogue/catalogue_menus.h"
#include "shell/app_state.h"

#include <optional>
#include <string>

namespace quintar {

// Captions of controls that keep theirs when the language is unknown.
struct KeyBlankCaptions {
    std::string profileHeading; // Label6
    std::string searchButton; // Command1
    std::string exitButton; // Command7
};

// Empties the window's MenuTexts and LanguageNames, then fills the key-blank
// window's slots for `language` (1 English ... 5 Spanish). For any other
// language the tables stay empty and there are no control captions.
std::optional<KeyBlankCaptions> FillKeyBlankMenuTexts(MenuCaptions& captions, int language);

// "Silca :" - the heading over a supplier's list.
std::string SupplierHeading(const AppState& state, int supplier);

} // namespace quintar
