/*
 * Holds the chart and print-option texts for the five interface languages in one static table,
 * built on the first call, and returns the entry for a language. The entries list their strings in
 * the field order of ChartTexts. Some literals are split after a hex escape, as in "Motorr\xE4"
 * "der", because a C++ hex escape would otherwise also take the letters a to f after it as digits.
 */
#include "chart/chart_texts.h"

namespace quintar::chart {

// The reference stays valid for the whole program because the table is a function-local static.
const ChartTexts& ChartTextsFor(int language)
{
    // "\x85" is the ellipsis; French and Spanish keep "I" for "&Import".
    static const std::array<ChartTexts, 5> texts { {
        { "Key blank cross-reference", "Vehicle chart", "Page", { "Cars", "Lorries", "Motorcycles", "Other vehicles" },
            "Type", "Years", "(continued)", "Cancel", "Nothing to print.", "&Print\x85", "en_GB", "Vehicles",
            "Catalogue of", "Reading the catalogue\x85", "Print chart", "Paper", "Landscape", "Font size", "Order",
            "Number order", "As in the window", "Target numberings (up to five)", "Target numbering", "OK" },
        { "Rohling-Vergleichsliste", "Fahrzeugliste", "Seite",
            { "Pkw", "Lkw",
                "Motorr\xE4"
                "der",
                "Sonstige Fahrzeuge" },
            "Typ", "Baujahr", "(Fortsetzung)", "Abbrechen", "Nichts zu drucken.", "&Drucken\x85", "de_DE", "Fahrzeuge",
            "Katalogstand", "Katalog wird gelesen\x85", "Liste drucken", "Papier", "Querformat",
            "Schriftgr\xF6\xDF"
            "e",
            "Reihenfolge", "Nummernfolge", "Wie im Fenster", "Zielnummerierungen (bis zu f\xFCnf)", "Zielnummerierung",
            "OK" },
        { "Table de correspondance des cl\xE9s", "Liste des v\xE9hicules", "Page",
            { "Voitures", "Camions", "Motos", "Autres v\xE9hicules" }, "Mod\xE8le",
            "Ann\xE9"
            "es",
            "(suite)", "Annuler", "Rien \xE0 imprimer.", "Im&primer\x85", "fr_FR", "V\xE9hicules", "Catalogue du",
            "Lecture du catalogue\x85", "Imprimer la liste", "Papier", "Paysage", "Taille des caract\xE8res", "Ordre",
            "Ordre des num\xE9ros", "Comme dans la fen\xEAtre", "Num\xE9rotations cibles (cinq au plus)",
            "Num\xE9rotation cible", "OK" },
        { "Tabella di corrispondenza chiavi", "Elenco veicoli", "Pagina",
            { "Automobili", "Autocarri", "Moto", "Altri veicoli" }, "Modello", "Anni", "(continua)", "Annulla",
            "Niente da stampare.", "&Stampa\x85", "it_IT", "Veicoli", "Catalogo del", "Lettura del catalogo\x85",
            "Stampa elenco", "Carta", "Orizzontale", "Dimensione carattere", "Ordine", "Ordine dei numeri",
            "Come nella finestra", "Numerazioni di destinazione (fino a cinque)", "Numerazione di destinazione", "OK" },
        { "Tabla de equivalencias de llaves",
            "Lista de veh\xED"
            "culos",
            "P\xE1gina",
            { "Coches", "Camiones", "Motos",
                "Otros veh\xED"
                "culos" },
            "Modelo", "A\xF1os", "(continuaci\xF3n)", "Cancelar", "Nada que imprimir.", "Im&primir\x85", "es_ES",
            "Veh\xED"
            "culos",
            "Cat\xE1logo del", "Leyendo el cat\xE1logo\x85", "Imprimir lista", "Papel", "Horizontal",
            "Tama\xF1o de letra", "Orden", "Orden de n\xFAmeros", "Como en la ventana",
            "Numeraciones de destino (hasta cinco)", "Numeraci\xF3n de destino", "Aceptar" },
    } };
    // Language n picks entry n - 1: 3 gives index 2 (French), while 0, 6 or a negative value gives
    // index 1 (German).
    return texts[static_cast<std::size_t>(language >= 1 && language <= 5 ? language - 1 : 1)];
}

} // namespace quintar::chart
