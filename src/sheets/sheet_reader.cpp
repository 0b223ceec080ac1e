/*
 * Picks a reader for a price list by the file's first bytes, not by its name, and turns number and
 * date cells into the text users see. DetectSheetFormat reads up to twelve bytes: a zip signature
 * leads to ZipFormat, which inspects the archive's parts; the compound-document signature is
 * refused; a plausible dBASE header gives Dbase; anything else is taken as CSV. OpenSheet
 * dispatches on that result and hands the XLSX and ODS readers a newly opened ZipArchive, so a zip
 * is opened twice, once to detect and once to read. PlainNumber and DateFromSerial are the shared
 * helpers the sheet readers use for cell values.
 */
#include "sheets/sheet_reader.h"

#include "sheets/csv_reader.h"
#include "sheets/ods_reader.h"
#include "sheets/sheet_error.h"
#include "sheets/xlsx_reader.h"
#include "sheets/zip_archive.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace quintar::sheets {

namespace {

// ZipFormat reads at most 256 bytes of the mimetype part and accepts it when they begin with this
// text.
constexpr std::string_view OdsMimeType = "application/vnd.oasis.opendocument.spreadsheet";

// A dBASE header: a version byte we know, a plausible date of last change,
// a header of whole 32-byte field descriptors and a record length.
bool LooksLikeDbase(const std::array<unsigned char, 12>& head)
{
    constexpr std::array<unsigned char, 10> versions = { 0x03, 0x04, 0x05, 0x30, 0x31, 0x43, 0x83, 0x8B, 0xCB, 0xF5 };
    const bool knownVersion = std::find(versions.begin(), versions.end(), head[0]) != versions.end();
    // Both lengths are little-endian 16-bit fields: bytes 0x61 0x00 give 97.
    const int headerLength = head[8] | (head[9] << 8);
    const int recordLength = head[10] | (head[11] << 8);
    return knownVersion && head[2] >= 1 && head[2] <= 12 && head[3] >= 1 && head[3] <= 31 && headerLength >= 65
        && recordLength > 0;
}

// A zip holding both a workbook and an ODS content part counts as XLSX, because that test comes
// first.
SheetFormat ZipFormat(const ZipArchive& archive)
{
    if (archive.has("xl/workbook.xml"))
        return SheetFormat::Xlsx;
    // The && chain reads the mimetype part only once both parts are known to exist.
    if (archive.has("content.xml") && archive.has("mimetype") && archive.read("mimetype", 256).starts_with(OdsMimeType))
        return SheetFormat::Ods;
    throw SheetError("Zip-Datei ohne Tabellenblatt (weder XLSX noch ODS)");
}

} // namespace

SheetFormat DetectSheetFormat(const std::string& path)
{
    // The error_code overload turns a missing path or an access error into false instead of a
    // thrown filesystem_error.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        throw SheetError("Datei nicht gefunden oder keine Datei.");
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw SheetError("Datei kann nicht gelesen werden");
    std::array<unsigned char, 12> head {};
    file.read(reinterpret_cast<char*>(head.data()), head.size());
    // A file shorter than twelve bytes fills only part of head; the rest stays zero from the {}
    // initialiser.
    const auto got = std::size_t(file.gcount());
    // "PK" followed by 3 starts a local file header, and by 5 an end-of-directory record, as an
    // empty zip begins.
    if (got >= 4 && head[0] == 'P' && head[1] == 'K' && (head[2] == 3 || head[2] == 5))
        return ZipFormat(ZipArchive(path));
    if (got >= 4 && head[0] == 0xD0 && head[1] == 0xCF && head[2] == 0x11 && head[3] == 0xE0)
        throw SheetError("altes Excel-Format (.xls) wird nicht gelesen; bitte als XLSX speichern");
    // The dBASE test needs all twelve bytes; a shorter file falls through to CSV.
    if (got == head.size() && LooksLikeDbase(head))
        return SheetFormat::Dbase;
    // Everything else, an empty file included, is handed to the CSV reader.
    return SheetFormat::Csv;
}

std::unique_ptr<SheetReader> OpenSheet(const std::string& path, const std::string& sheetName)
{
    switch (DetectSheetFormat(path)) {
    case SheetFormat::Xlsx:
        return std::make_unique<XlsxReader>(std::make_unique<ZipArchive>(path), sheetName);
    case SheetFormat::Ods:
        return std::make_unique<OdsReader>(std::make_unique<ZipArchive>(path), sheetName);
    case SheetFormat::Csv:
        // A sheet name asked of a CSV file throws rather than being silently ignored.
        if (!sheetName.empty())
            throw SheetError("eine CSV-Datei hat keine Bl\xE4tter");
        return std::make_unique<CsvReader>(path);
    case SheetFormat::Dbase:
        break;
    }
    // Reached by Dbase, which breaks out of the switch, and by any enumerator the switch has no
    // case for.
    throw SheetError("dBASE-Datei: wird von der dBASE-Einfuhr gelesen");
}

std::string PlainNumber(const std::string& written)
{
    double value = 0;
    const char* end = written.data() + written.size();
    // from_chars is locale-independent and accepts forms like "3E2"; stop != end rejects trailing
    // text such as "12 kg", and isfinite rejects values like "inf".
    const auto [stop, error] = std::from_chars(written.data(), end, value);
    if (error != std::errc() || stop != end || !std::isfinite(value))
        return written;
    // Below 1e15 the double holds the integer exactly and the cast to long long cannot overflow:
    // "3E2" → 300 → "300", "1.0" → "1", while "2.50" fails the floor test and is returned as
    // written.
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        std::array<char, 32> text {};
        const auto result = std::to_chars(text.data(), text.data() + text.size(), static_cast<long long>(value));
        return { text.data(), result.ptr };
    }
    return written;
}

std::string DateFromSerial(double serial, bool from1904)
{
    using namespace std::chrono;
    // Day 0 of the 1900 system is 1899-12-30 for every date after February
    // 1900, the only ones a price list holds.
    const sys_days origin = from1904 ? sys_days(year(1904) / January / 1) : sys_days(year(1899) / December / 30);
    // floor drops the time of day, so serial 2.9 counts as day 2 after the origin.
    const year_month_day date(origin + days(static_cast<long long>(std::floor(serial))));
    std::array<char, 16> text {};
    std::snprintf(
        text.data(), text.size(), "%04d-%02u-%02u", int(date.year()), unsigned(date.month()), unsigned(date.day()));
    return text.data();
}

// The Csv case breaks to the final return, so any value the switch lacks also reads "CSV".
const char* FormatName(SheetFormat format)
{
    switch (format) {
    case SheetFormat::Xlsx:
        return "XLSX";
    case SheetFormat::Ods:
        return "ODS";
    case SheetFormat::Dbase:
        return "dBASE";
    case SheetFormat::Csv:
        break;
    }
    return "CSV";
}

} // namespace quintar::sheets
