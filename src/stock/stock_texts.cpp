/*
 * Holds the stock windows' texts in five languages as one Windows-1252 table and fills their %1-%9
 * slots. StockTextsFor picks a row, FillInAll puts values into a text, and InputFaultText turns a
 * StockInputError fault into the matching message for the windows.
 */
#include "stock/stock_texts.h"

namespace quintar::stock {

namespace {

// One row per language 1 to 5, with fields in StockTexts order. Some literals are split after an
// escape because a following hex-digit letter would otherwise join the escape. badCount's %1 takes
// the smallest count allowed.
const std::array<StockTexts, 5> Texts { {
    { "&Stock", "&Take one", "&Receive\x85", "&Edit entry\x85", "Reorder &list\x85",
        "Stock :", { "Maker", "Number", "Count", "Place" }, "None of these blanks is in stock.",
        "The stock is not available.", "Take one %1 %2 from the stock?\n\nIn stock: %3    Place: %4",
        "%1 %2: none left in stock. Nothing was taken.", "%1 %2: the count would go above 99,999. Nothing was changed.",
        "Nothing is at or under its reorder level.", "Receive %1 %2", "Received:", "Stock entry %1 %2",
        "In stock:", "Place:", "Reorder at:", "Please enter a whole number from %1 to 99,999.",
        "The place may have at most 30 characters." },
    { "&Lager", "&Einen entnehmen", "&Zugang\x85", "Eintrag &bearbeiten\x85", "&Nachbestellliste\x85",
        "Lager :", { "Anbieter", "Nummer", "Anzahl", "Platz" }, "Keiner dieser Rohlinge ist am Lager.",
        "Das Lager ist nicht verf\xFC"
        "gbar.",
        "Einen %1 %2 aus dem Lager entnehmen?\n\nBestand: %3    Platz: %4",
        "%1 %2: keiner mehr am Lager. Es wurde nichts entnommen.",
        "%1 %2: der Bestand w\xFC"
        "rde 99.999 \xFC"
        "bersteigen. Es wurde nichts ge\xE4ndert.",
        "Kein Eintrag ist auf oder unter seinem Mindestbestand.", "Zugang %1 %2", "Erhalten:", "Lagereintrag %1 %2",
        "Bestand:", "Platz:", "Mindestbestand:", "Bitte eine ganze Zahl von %1 bis 99.999 eingeben.",
        "Der Platz darf h\xF6"
        "chstens 30 Zeichen haben." },
    { "&Stock", "&Prendre une cl\xE9",
        "&R\xE9"
        "ception\x85",
        "&Modifier l'entr\xE9"
        "e\x85",
        "&Liste de r\xE9"
        "approvisionnement\x85",
        "Stock :", { "Fabricant", "Num\xE9ro", "Nombre", "Emplacement" }, "Aucune de ces cl\xE9s n'est en stock.",
        "Le stock n'est pas disponible.", "Prendre une cl\xE9 %1 %2 du stock ?\n\nEn stock : %3    Emplacement : %4",
        "%1 %2 : plus aucune en stock. Rien n'a \xE9t\xE9 pris.",
        "%1 %2 : le stock d\xE9passerait 99 999. Rien n'a \xE9t\xE9 modifi\xE9.",
        "Aucune entr\xE9"
        "e n'est au seuil de r\xE9"
        "approvisionnement ou en dessous.",
        "R\xE9"
        "ception %1 %2",
        "Re\xE7u :",
        "Entr\xE9"
        "e de stock %1 %2",
        "En stock :", "Emplacement :", "Seuil :", "Entrez un nombre entier de %1 \xE0 99 999.",
        "L'emplacement a au plus 30 caract\xE8res." },
    { "&Magazzino", "&Preleva una chiave", "&Ricevi\x85", "&Modifica voce\x85", "&Lista di riordino\x85",
        "Magazzino :", { "Produttore", "Numero", "Quantit\xE0", "Posizione" },
        "Nessuna di queste chiavi \xE8 in magazzino.", "Il magazzino non \xE8 disponibile.",
        "Prelevare una chiave %1 %2 dal magazzino?\n\nGiacenza: %3    Posizione: %4",
        "%1 %2: nessuna rimasta in magazzino. Non \xE8 stato prelevato nulla.",
        "%1 %2: la giacenza supererebbe 99.999. Non \xE8 stato modificato nulla.",
        "Nessuna voce \xE8 alla scorta minima o sotto.", "Ricevimento %1 %2", "Ricevute:", "Voce di magazzino %1 %2",
        "Giacenza:", "Posizione:", "Scorta minima:", "Inserire un numero intero da %1 a 99.999.",
        "La posizione ha al massimo 30 caratteri." },
    { "&Almac\xE9n", "&Sacar una llave", "&Recibir\x85", "&Editar entrada\x85", "&Lista de reposici\xF3n\x85",
        "Almac\xE9n :", { "Fabricante", "N\xFAmero", "Cantidad", "Ubicaci\xF3n" },
        "Ninguna de estas llaves est\xE1 en el almac\xE9n.", "El almac\xE9n no est\xE1 disponible.",
        "\xBFSacar una llave %1 %2 del almac\xE9n?\n\nExistencias: %3    Ubicaci\xF3n: %4",
        "%1 %2: no queda ninguna en el almac\xE9n. No se ha sacado nada.",
        "%1 %2: las existencias superar\xED"
        "an 99.999. No se ha cambiado nada.",
        "Ninguna entrada est\xE1 en su m\xEDnimo o por debajo.", "Recepci\xF3n %1 %2",
        "Recibidas:", "Entrada de almac\xE9n %1 %2", "Existencias:", "Ubicaci\xF3n:", "M\xEDnimo:",
        "Introduzca un n\xFAmero entero de %1 a 99.999.", "La ubicaci\xF3n tiene como m\xE1ximo 30 caracteres." },
} };

} // namespace

const StockTexts& StockTextsFor(int language)
{
    // Languages 1-5 map to rows 0-4; any other value gets the second row.
    return Texts[static_cast<std::size_t>(language >= 1 && language <= 5 ? language - 1 : 1)];
}

std::string FillInAll(const char* format, const std::vector<std::string>& values)
{
    std::string text;
    for (const char* c = format; *c != '\0'; ++c) {
        // A '%' followed by 1-9 selects values[digit-1], and 9 marks anything else. "Take %1 of
        // %2" with {"5", "A3"} gives "Take 5 of A3"; with one value, %2 stays as written.
        const std::size_t slot = c[0] == '%' && c[1] >= '1' && c[1] <= '9' ? static_cast<std::size_t>(c[1] - '1') : 9;
        if (slot < values.size()) {
            text += values[slot];
            // Skips the digit just used.
            ++c;
        } else {
            text += *c;
        }
    }
    return text;
}

std::string InputFaultText(InputFault fault, int language, int smallestCount)
{
    const StockTexts& texts = StockTextsFor(language);
    // Only PlaceTooLong has its own text. Every other fault, supplier and number faults included,
    // gets badCount with %1 set to smallestCount, so 1 gives "from 1 to 99,999".
    if (fault == InputFault::PlaceTooLong)
        return texts.placeTooLong;
    return FillInAll(texts.badCount, { std::to_string(smallestCount) });
}

} // namespace quintar::stock
