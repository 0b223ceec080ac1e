/*
 * Holds the note-saving dialog texts in five languages, encoded as Windows-1252 and indexed by
 * language minus one, and fills their single placeholder. Each entry gives the unstored question
 * and its three buttons, the conflict question and its three buttons, the text for a deleted other
 * note, and the warning that joined notes were cut. The entries follow the field order of
 * NoteTexts. Ampersands mark access keys.
 */
#include "catalogue/note_texts.h"

#include <array>

namespace quintar {

namespace {
// Adjacent literals are split wherever a hex escape is followed by a letter that is also a hex
// digit, since the escape would otherwise absorb that letter.
const std::array<NoteTexts, 5> Texts = { {
    { "The note could not be stored:\n%1\n\nRetry, discard the note, or stay with it?", "&Retry", "&Discard", "&Stay",
        "Another counter changed this note while you were typing it.\n\nTheir note:\n%1\n\nKeep your note, "
        "take theirs, or keep both?",
        "Keep &mine", "Take &theirs", "Keep &both", "(deleted)",
        "Both notes together are longer than 32,000 characters: the end of the other note was cut." },
    { "Die Notiz konnte nicht gespeichert werden:\n%1\n\nNochmals versuchen, die Notiz verwerfen oder bei ihr "
      "bleiben?",
        "&Wiederholen", "&Verwerfen", "&Bleiben",
        "Ein anderer Platz hat diese Notiz ge\xE4ndert, w\xE4hrend Sie sie schrieben.\n\nSeine Notiz:\n%1\n\nIhre "
        "behalten, seine \xFC"
        "bernehmen oder beide behalten?",
        "&Meine behalten",
        "&Seine \xFC"
        "bernehmen",
        "&Beide behalten", "(gel\xF6scht)",
        "Beide Notizen zusammen sind l\xE4nger als 32.000 Zeichen: das Ende der anderen Notiz wurde abgeschnitten." },
    { "La note n'a pas pu \xEAtre enregistr\xE9"
      "e :\n%1\n\nR\xE9"
      "essayer, abandonner la note ou rester ?",
        "&R\xE9"
        "essayer",
        "&Abandonner", "Re&ster",
        "Un autre poste a modifi\xE9 cette note pendant votre saisie.\n\nSa note :\n%1\n\nGarder la v\xF4tre, "
        "prendre la sienne ou garder les deux ?",
        "Garder la &mienne", "Prendre la &sienne", "Garder les &deux",
        "(supprim\xE9"
        "e)",
        "Les deux notes ensemble d\xE9passent 32 000 caract\xE8res : la fin de l'autre note a \xE9t\xE9 coup\xE9"
        "e." },
    { "Non \xE8 stato possibile salvare la nota:\n%1\n\nRiprovare, scartare la nota o restare?", "&Riprova", "&Scarta",
        "R&esta",
        "Un'altra postazione ha modificato questa nota mentre la scrivevate.\n\nLa sua nota:\n%1\n\nTenere la "
        "vostra, prendere la sua o tenerle entrambe?",
        "Tieni la &mia", "Prendi la &sua", "Tieni &entrambe", "(eliminata)",
        "Le due note insieme superano 32.000 caratteri: la fine dell'altra nota \xE8 stata tagliata." },
    { "No se pudo guardar la nota:\n%1\n\n\xBFReintentar, descartar la nota o quedarse con ella?", "&Reintentar",
        "&Descartar", "&Quedarse",
        "Otro puesto cambi\xF3 esta nota mientras usted la escrib\xED"
        "a.\n\nSu nota:\n%1\n\n\xBF"
        "Conservar la "
        "suya, tomar la del otro puesto o conservar ambas?",
        "Conservar la &m\xED"
        "a",
        "Tomar la &otra", "Conservar &ambas", "(eliminada)",
        "Las dos notas juntas superan los 32.000 caracteres: se ha cortado el final de la otra nota." },
} };
} // namespace

const NoteTexts& NoteTextsFor(int language)
{
    // An out-of-range language falls back to 2, the German entry, as KeepLanguageInRange does.
    if (language < 1 || language > 5)
        language = 2;
    return Texts[static_cast<std::size_t>(language - 1)];
}

std::string FillIn(const char* format, const std::string& value)
{
    std::string text = format;
    // Only the first %1 is replaced, and a %1 inside the value is not expanded again; a format
    // without %1 comes back unchanged.
    if (const auto at = text.find("%1"); at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

} // namespace quintar
