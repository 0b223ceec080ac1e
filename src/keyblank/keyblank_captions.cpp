/*
 * Fills a caption state with one language's menu texts and returns the profile heading and the
 * button captions of the key-blank window; it also forms the heading of a supplier. Languages are
 * numbered 1 to 5 and pick rows 0 to 4 of a fixed table.
 */
#include "keyblank/keyblank_captions.h"

#include <array>

namespace quintar {

namespace {

// One language's captions; languageNames holds the five language names as written in that
// language, in the order of the language numbers.
struct LanguageTexts {
    const char* file;
    const char* import;
    const char* exit;
    const char* suppliers;
    const char* generalSearch;
    const char* searchNext;
    const char* options;
    const char* language;
    std::array<const char*, 5> languageNames;
    const char* profileHeading;
    const char* searchButton;
    const char* exitButton;
};

// Windows-1252: \xF6 is o-umlaut.
const std::array<LanguageTexts, 5> Texts { {
    { "&File", "&Import", "&Exit", "&Keyblank", "&Search", "&Search Next", "&Option", "&Language",
        { "English", "German", "French", "Italian", "Spanish" }, "Keyhole :", "&search for", "&Exit" },
    { "&Datei", "&Import", "&Ende", "&Anbieter", "&General Suche", "&Weitersuchen", "&Optionen", "&Sprache",
        { "Englisch", "Deutsch", "Franz\xF6sisch", "Italienisch", "Spanisch" }, "Profil :", "&Suchen", "&Ende" },
    { "&Fichier", "&Import", "&Fin", "&Cle Brute", "&Rechercher gen.", "&Cont. a recher.", "&Option", "&Langue",
        { "Anglais", "Alemand", "Francais", "Italien", "Espagnol" }, "Ent. de la serr", "&recherche", "&fin" },
    { "&Archivio", "&Import", "&Fine", "&Chiave Grezza", "&Ricerca gener.", "&Ricerca continua", "&Opzione", "&Lingua",
        { "Inglese", "Tedesco", "Francese", "Italiano", "Spagnolo" }, "Entr. della ser", "&ricerca", "&fine" },
    { "&Archivo", "&Import", "&Fin", "&Marka Llave", "Busqueda &General", "Busqueda &Siguiente", "&Opciones", "&Idioma",
        { "Ingles", "Aleman", "Frances", "Italiano", "Espanol" }, "Perfil :", "&Buscar", "&Fin" },
} };

} // namespace

std::optional<KeyBlankCaptions> FillKeyBlankMenuTexts(MenuCaptions& state, int language)
{
    // The state is cleared first, so an invalid language leaves it empty as well as giving
    // nullopt.
    state.Clear();
    if (language < 1 || language > 5)
        return std::nullopt;
    // Language 3, for example, picks row 2.
    const LanguageTexts& t = Texts[static_cast<std::size_t>(language - 1)];
    state.MenuTexts[menuslot::File] = t.file;
    state.MenuTexts[menuslot::Import] = t.import;
    state.MenuTexts[menuslot::Exit] = t.exit;
    state.MenuTexts[menuslot::Suppliers] = t.suppliers;
    state.MenuTexts[menuslot::GeneralSearch] = t.generalSearch;
    state.MenuTexts[menuslot::SearchNext] = t.searchNext;
    state.MenuTexts[menuslot::Options] = t.options;
    state.MenuTexts[menuslot::Language] = t.language;
    // LanguageNames is filled from index 1, so its slots 1 to 5 match the language numbers and
    // slot 0 keeps what Clear left there.
    for (std::size_t i = 0; i < t.languageNames.size(); ++i)
        state.LanguageNames[i + 1] = t.languageNames[i];
    return KeyBlankCaptions { t.profileHeading, t.searchButton, t.exitButton };
}

std::string SupplierHeading(const AppState& state, int supplier)
{
    // A supplier outside the list of names gives " :" with no name; supplier 0 gives the first
    // name followed by " :".
    if (supplier < 0 || supplier >= static_cast<int>(state.SupplierNames.size()))
        return " :";
    return state.SupplierNames[static_cast<std::size_t>(supplier)] + " :";
}

} // namespace quintar
