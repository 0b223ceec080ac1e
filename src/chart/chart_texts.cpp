#include "chart/chart_texts.h"

namespace quintar::chart {

const ChartTexts& ChartTextsFor(int language)
{
    // "\x85" is the ellipsis; French and Spanish keep "I" for "&Import".
    static const std::array<ChartTexts, 5> texts{{
        {"Key blank cross-reference", "Vehicle chart", "Page", {"Cars", "Lorries", "Motorcycles"}, "Type", "Years",
         "(continued)", "Cancel", "Nothing to print.", "&Print\x85", "en_GB"},
        {"Rohling-Vergleichsliste", "Fahrzeugliste", "Seite", {"Pkw", "Lkw", "Motorr\xE4" "der"}, "Typ", "Baujahr",
         "(Fortsetzung)", "Abbrechen", "Nichts zu drucken.", "&Drucken\x85", "de_DE"},
        {"Table de correspondance des cl\xE9s", "Liste des v\xE9hicules", "Page", {"Voitures", "Camions", "Motos"},
         "Mod\xE8le", "Ann\xE9" "es", "(suite)", "Annuler", "Rien \xE0 imprimer.", "Im&primer\x85", "fr_FR"},
        {"Tabella di corrispondenza chiavi", "Elenco veicoli", "Pagina", {"Automobili", "Autocarri", "Moto"},
         "Modello", "Anni", "(continua)", "Annulla", "Niente da stampare.", "&Stampa\x85", "it_IT"},
        {"Tabla de equivalencias de llaves", "Lista de veh\xED" "culos", "P\xE1gina", {"Coches", "Camiones", "Motos"},
         "Modelo", "A\xF1os", "(continuaci\xF3n)", "Cancelar", "Nada que imprimir.", "Im&primir\x85", "es_ES"},
    }};
    return texts[static_cast<std::size_t>(language >= 1 && language <= 5 ? language - 1 : 1)];
}

} // namespace quintar::chart
