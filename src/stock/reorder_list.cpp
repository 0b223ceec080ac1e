/*
 * Turns reorder entries into a UTF-8 CSV text and a localised chart::ListChart. Both look up each
 * entry's maker in Suppliers() by its index and convert the Windows-1252 texts, the CSV through
 * Utf8, the chart through ToQString. The chart starts a section whenever the maker heading
 * changes.
 */
#include "stock/reorder_list.h"

#include "chart/chart_texts.h"
#include "store/catalogue_schema.h"
#include "text/win1252.h"

#include <QLocale>

#include <array>

namespace quintar::stock {

namespace {

// Windows-1252.
struct ReorderTexts {
    const char* title;
    std::array<const char*, 4> columns; // number, in stock, reorder level, place
};

const ReorderTexts& TextsFor(int language)
{
    // Rows in language order 1 to 5. Where a letter after an escape is a hex digit, it is escaped
    // too, so that it does not join the escape before it.
    static const std::array<ReorderTexts, 5> texts { {
        { "Reorder list", { "Number", "In stock", "Reorder at", "Place" } },
        { "Nachbestellliste", { "Nummer", "Bestand", "Mindestbestand", "Platz" } },
        { "Liste de r\xE9\x61pprovisionnement", { "Num\xE9ro", "En stock", "Seuil", "Emplacement" } },
        { "Lista di riordino", { "Numero", "Giacenza", "Scorta minima", "Posizione" } },
        { "Lista de reposici\xF3n", { "N\xFAmero", "Existencias", "M\xEDnimo", "Ubicaci\xF3n" } },
    } };
    // Languages 1-5 map to rows 0-4; any other value, 0 included, gets the second row.
    return texts[static_cast<std::size_t>(language >= 1 && language <= 5 ? language - 1 : 1)];
}

std::string Utf8(const std::string& text1252)
{
    // Decodes the Windows-1252 bytes through ToQString, then encodes them as UTF-8 for the CSV.
    return ToQString(text1252).toUtf8().toStdString();
}

std::string CsvField(const std::string& field)
{
    // Only fields holding a comma, quote, CR or LF are quoted, with inner quotes doubled: a"b
    // becomes "a""b".
    if (field.find_first_of(",\"\r\n") == std::string::npos)
        return field;
    std::string quoted = "\"";
    for (char c : field)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

} // namespace

std::string ReorderCsv(const std::vector<StockEntry>& entries)
{
    std::string csv = "supplier_code,supplier_name,number,count,min,place\n";
    for (const StockEntry& e : entries) {
        // The supplier index is used unchecked. List, which ReorderEntries calls, drops entries
        // with an unknown code (-1).
        const Supplier& supplier = Suppliers()[static_cast<std::size_t>(e.supplier)];
        csv += std::string(supplier.fieldCode) + "," + CsvField(Utf8(supplier.displayName)) + ","
            + CsvField(Utf8(e.number)) + "," + std::to_string(e.count) + "," + std::to_string(e.reorderLevel) + ","
            + CsvField(Utf8(e.place)) + "\n";
    }
    return csv;
}

chart::ListChart ReorderChart(
    const std::vector<StockEntry>& entries, int language, const QDate& date, const QString& version)
{
    const ReorderTexts& texts = TextsFor(language);
    const chart::ChartTexts& chartTexts = chart::ChartTextsFor(language);
    chart::ListChart list;
    list.title = ToQString(texts.title);
    for (const char* column : texts.columns)
        list.columns << ToQString(column);
    // One width per column, summing to 1.0.
    list.widths = { 0.3, 0.15, 0.2, 0.35 };
    for (const StockEntry& e : entries) {
        const Supplier& supplier = Suppliers()[static_cast<std::size_t>(e.supplier)];
        const QString heading = ToQString(supplier.displayName) + QStringLiteral(" (") + supplier.fieldCode + ")";
        // A heading that differs from the last one starts a new section, so unsorted entries would
        // split one maker over several sections.
        if (list.sections.empty() || list.sections.back().heading != heading)
            list.sections.push_back({ heading, {} });
        list.sections.back().rows.push_back(
            { ToQString(e.number), QString::number(e.count), QString::number(e.reorderLevel), ToQString(e.place) });
    }
    // The date in the short format of the locale that the chart texts name for this language.
    list.footer = QLocale(QString::fromLatin1(chartTexts.language)).toString(date, QLocale::ShortFormat);
    list.pageWord = ToQString(chartTexts.page);
    list.creator = version.isEmpty() ? QStringLiteral("Quintar II") : QStringLiteral("Quintar II ") + version;
    return list;
}

} // namespace quintar::stock
