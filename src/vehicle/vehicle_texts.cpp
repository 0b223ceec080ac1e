/*
 * Holds the vehicle window's fixed captions and lock names in five languages, numbered 1 to 5, and
 * hands them out by language number. VehicleCaptionsFor returns a pointer into the captions table,
 * or nullptr when the number is out of range. LockLabelText picks a lock's name by position, and
 * for positions 2, 3 and 5 also by vehicle kind.
 */
#include "vehicle/vehicle_texts.h"

namespace quintar::vehicle {

namespace {

// Windows-1252 literals: \xFC is ü, \xF6 is ö, \xE4 is ä.
const std::array<VehicleCaptions, 5> Captions { {
    { "&File", "&Import", "&Exit", "&Keyblank", "&Option", "&Language",
        { "English", "German", "French", "Italian", "Spanish" },
        "Marks :", "Typ :", "up :", "to :", "Keyhole :", "Year", "&search for", "&Exit" },
    { "&Datei", "&Import", "&Ende", "&Anbieter", "&Optionen", "&Sprache",
        { "Englisch", "Deutsch", "Franz\xF6sisch", "Italienisch", "Spanisch" },
        "Marke :", "Typ :", "von :", "bis :", "Profil :", "Baujahr", "&Suchen", "&Ende" },
    { "&Fichier", "&Import", "&Fin", "&Cle Brute", "&Option", "&Langue",
        { "Anglais", "Alemand", "Francais", "Italien", "Espagnol" },
        "Marque :", "Models :", "dep.:", "jus.:", "Ent. de la serr", "Ennee de", "&recherche", "&fin" },
    { "&Archivio", "&Import", "&Fine", "&Chiave Grezza", "&Opzione", "&Lingua",
        { "Inglese", "Tedesco", "Francese", "Italiano", "Spagnolo" },
        "Marca :", "Modelli :", "da :", "fino :", "Entr. della ser", "e anno di", "&ricerca", "&fine" },
    { "&Archivo", "&Import", "&Fin", "&Marka Llave", "&Opciones", "&Idioma",
        { "Ingles", "Aleman", "Frances", "Italiano", "Espanol" },
        "Marca :", "Modelo :", "del :", "al :", "Perfil :", "Ano", "&Busquedo General", "&Fin" },
} };

// Per language: ignition, door (car), steering lock (motorcycle), boot (car),
// seat (motorcycle), fuel cap, glove box (car), helmet holder (motorcycle).
struct LockNames {
    // Used for position 1 in every vehicle kind.
    const char* ignition;
    const char* doorCar;
    const char* doorMotorcycle;
    const char* bootCar;
    const char* bootMotorcycle;
    // Used for position 4 in every vehicle kind.
    const char* fuelCap;
    const char* gloveBoxCar;
    const char* gloveBoxMotorcycle;
};

// The rows follow the same language order as Captions, and each row follows the LockNames field
// order.
const std::array<LockNames, 5> Locks { {
    { "Contact", "Car door", "Antitheft", "Trunk", "Cycle seat", "Fuel cap", "Drawer", "Helmet holder" },
    { "Z\xFCndung", "T\xFCr", "Lenkerschloss", "Kofferraum", "Sitzbank", "Tank", "Handschuhfach", "Helm" },
    { "Arranque", "Portiere voit", "Anti-vol", "Coffre", "Selle", "Bouchons essence", "Tiroir", "Tporte-casque" },
    { "Avviamento", "Portiera", "Antifurto", "Bagagliaio", "Sella", "Tappo benzina", "Cassettino", "Porta casco" },
    { "Contacto", "Puerta", "Antirrobo", "Porton Trasero", "Asiento", "Tapon Gasolina", "Guantera", "Portacasco" },
} };

} // namespace

const VehicleCaptions* VehicleCaptionsFor(int language)
{
    // Languages are numbered from 1, so 0 and anything above 5 give nullptr.
    if (language < 1 || language > 5)
        return nullptr;
    return &Captions[static_cast<std::size_t>(language - 1)];
}

std::optional<std::string> LockLabelText(int language, int lockPosition, const std::string& vehicleKind)
{
    if (language < 1 || language > 5)
        return std::nullopt;
    const LockNames& names = Locks[static_cast<std::size_t>(language - 1)];
    // Positions 1 and 4 are returned before the kind is checked, so an unknown kind still gets
    // them.
    if (lockPosition == 1)
        return names.ignition;
    if (lockPosition == 4)
        return names.fuelCap;
    // Any position other than 1 to 5 gives no label.
    if (lockPosition != 2 && lockPosition != 3 && lockPosition != 5)
        return std::nullopt;

    // Kinds are compared exactly as given, and a lorry ("LKW") takes the car names.
    const bool carOrLorry = vehicleKind == "AUTO" || vehicleKind == "LKW";
    const bool motorcycle = vehicleKind == "MOTORRAD";
    // An unknown or empty kind gives no label for positions 2, 3 and 5.
    if (!carOrLorry && !motorcycle)
        return std::nullopt;
    switch (lockPosition) {
    case 2:
        return carOrLorry ? names.doorCar : names.doorMotorcycle;
    case 3:
        // For example, language 2, position 3 and kind "MOTORRAD" give bootMotorcycle, which is
        // "Sitzbank".
        return carOrLorry ? names.bootCar : names.bootMotorcycle;
    default:
        // Only position 5 can reach this branch after the checks above.
        return carOrLorry ? names.gloveBoxCar : names.gloveBoxMotorcycle;
    }
}

} // namespace quintar::vehicle
