#include "maintenance/dbase_reader.h"

#include "maintenance/file_names.h"
#include "store/open_store_files.h"
#include "text/win1252.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace quintar::maintenance {

namespace {

constexpr int HeaderSize = 32;
constexpr int DescriptorSize = 32;
constexpr char DescriptorEnd = 0x0D;
constexpr char DeletedFlag = '*';

bool IsKnownVersion(unsigned char version)
{
    // dBASE II/III/IV/5, FoxBase/FoxPro/Visual FoxPro, with or without memo.
    switch (version) {
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x43:
    case 0x63:
    case 0x7B:
    case 0x83:
    case 0x8B:
    case 0x8E:
    case 0xB3:
    case 0xCB:
    case 0xE5:
    case 0xF5:
    case 0xFB:
        return true;
    default:
        return false;
    }
}

unsigned Word(const unsigned char* p)
{
    return p[0] | (p[1] << 8);
}
std::uint32_t Long(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// Characters 0x80-0xFF of the DOS code pages as Windows-1252 codes; 0 where
// Windows-1252 has no such character (box drawing, Greek, maths).
constexpr std::array<unsigned char, 128> Cp437 = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5, // 80
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 0, 0x83, // 90
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB, // A0
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // B0
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // C0
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // D0
    0, 0xDF, 0, 0, 0, 0, 0xB5, 0, 0, 0, 0, 0, 0, 0, 0, 0, // E0
    0, 0xB1, 0, 0, 0, 0, 0xF7, 0, 0xB0, 0, 0xB7, 0, 0, 0xB2, 0, 0xA0, // F0
};

constexpr std::array<unsigned char, 128> Cp850 = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5, // 80
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xF8, 0xA3, 0xD8, 0xD7, 0x83, // 90
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0xAE, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB, // A0
    0, 0, 0, 0, 0, 0xC1, 0xC2, 0xC0, 0xA9, 0, 0, 0, 0, 0xA2, 0xA5, 0, // B0
    0, 0, 0, 0, 0, 0, 0xE3, 0xC3, 0, 0, 0, 0, 0, 0, 0, 0xA4, // C0
    0xF0, 0xD0, 0xCA, 0xCB, 0xC8, 0, 0xCD, 0xCE, 0xCF, 0, 0, 0, 0, 0xA6, 0xCC, 0, // D0
    0xD3, 0xDF, 0xD4, 0xD2, 0xF5, 0xD5, 0xB5, 0xFE, 0xDE, 0xDA, 0xDB, 0xD9, 0xFD, 0xDD, 0xAF, 0xB4, // E0
    0xAD, 0xB1, 0, 0xBE, 0xB6, 0xA7, 0xF7, 0xB8, 0xB0, 0xA8, 0xB7, 0xB9, 0xB3, 0xB2, 0, 0xA0, // F0
};

} // namespace

int CodePageOfLanguageDriver(unsigned char driver)
{
    switch (driver) {
    // DOS drivers on code page 437 (US, and the dBASE IV national variants)
    case 0x01:
    case 0x09:
    case 0x0B:
    case 0x0D:
    case 0x0F:
    case 0x11:
    case 0x15:
    case 0x18:
    case 0x19:
    case 0x1B:
        return 437;
    // DOS drivers on code page 850 (multilingual Latin 1)
    case 0x02:
    case 0x0A:
    case 0x0E:
    case 0x10:
    case 0x12:
    case 0x14:
    case 0x16:
    case 0x1A:
    case 0x1D:
    case 0x25:
    case 0x37:
        return 850;
    default: // 0x03, 0x57-0x59 (Windows ANSI), 0 (not set) and all we do not know
        return 1252;
    }
}

namespace {

void ConvertToWindows1252(std::string& text, int codePage)
{
    const std::array<unsigned char, 128>* table = codePage == 437 ? &Cp437 : codePage == 850 ? &Cp850 : nullptr;
    if (!table)
        return;
    for (char& c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (code >= 0x80) {
            const unsigned char mapped = (*table)[code - 0x80];
            c = static_cast<char>(mapped ? mapped : '?');
        }
    }
}

} // namespace

std::string ToWindows1252(const std::string& text, int codePage)
{
    std::string out = text;
    ConvertToWindows1252(out, codePage);
    return out;
}

// NOLINTNEXTLINE(readability-function-cognitive-complexity): older than the check; split it when next changed
DbaseReader::DbaseReader(const std::string& path)
    : path_(path)
{
    // Reading a store's file, even once, would cost the store its locks.
    if (store::IsOpenStoreFile(path))
        fail(OpenStoreFileReason);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        fail("Datei nicht gefunden oder keine Datei.");
    const auto fileSize = std::filesystem::file_size(path, ec);
    file_.open(path, std::ios::binary);
    if (ec || !file_)
        fail("Datei kann nicht gelesen werden.");

    unsigned char header[HeaderSize];
    if (!file_.read(reinterpret_cast<char*>(header), HeaderSize))
        fail("Keine dBASE-Datei (zu kurz).");
    if (!IsKnownVersion(header[0]))
        fail("Keine dBASE-Datei (unbekannte Kennung).");
    rowCount_ = Long(header + 4);
    const unsigned headerLength = Word(header + 8);
    recordLength_ = static_cast<int>(Word(header + 10));
    codePage_ = CodePageOfLanguageDriver(header[29]);
    if (headerLength < HeaderSize + 1 || recordLength_ < 1)
        fail("Kopf der Datei ist besch\xE4"
             "digt.");

    // Field descriptors up to the terminator, all within the header.
    std::vector<int> highBytes; // of character fields: Clipper and FoxPro keep long widths there
    for (unsigned at = HeaderSize; at + DescriptorSize <= headerLength; at += DescriptorSize) {
        unsigned char d[DescriptorSize];
        if (!file_.read(reinterpret_cast<char*>(d), 1))
            fail("Kopf der Datei ist unvollst\xE4ndig.");
        if (d[0] == DescriptorEnd)
            break;
        if (!file_.read(reinterpret_cast<char*>(d) + 1, DescriptorSize - 1))
            fail("Kopf der Datei ist unvollst\xE4ndig.");
        DbaseField field;
        for (int i = 0; i < 11 && d[i]; ++i)
            field.name += static_cast<char>(d[i]);
        field.name = TrimBlanks(UpperCase1252(field.name));
        field.type = static_cast<char>(d[11]);
        field.length = d[16];
        highBytes.push_back(field.type == 'C' ? d[17] * 256 : 0);
        fields_.push_back(field);
    }
    // The high bytes count only when they make the fields fill the record;
    // elsewhere that byte is the decimal count, which a writer may leave set.
    int offset = 0, longOffset = 0;
    for (size_t i = 0; i < fields_.size(); ++i) {
        offset += fields_[i].length;
        longOffset += fields_[i].length + highBytes[i];
    }
    const bool longWidths = longOffset != offset && longOffset + 1 == recordLength_;
    offset = 0;
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (longWidths)
            fields_[i].length += highBytes[i];
        fields_[i].offset = offset;
        offset += fields_[i].length;
    }
    if (fields_.empty() || offset + 1 > recordLength_)
        fail("Kopf der Datei ist besch\xE4"
             "digt.");

    const auto needed = std::uintmax_t(headerLength) + std::uintmax_t(rowCount_) * std::uintmax_t(recordLength_);
    if (fileSize < needed) {
        const auto present = fileSize <= headerLength ? 0 : (fileSize - headerLength) / std::uintmax_t(recordLength_);
        fail("Datei ist unvollst\xE4ndig: " + std::to_string(rowCount_) + " Zeilen angek\xFCndigt, "
            + std::to_string(present) + " vorhanden.");
    }
    file_.seekg(headerLength);
    record_.resize(recordLength_);
}

int DbaseReader::column(const std::string& name) const
{
    const std::string wanted = UpperCase1252(name);
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name == wanted)
            return static_cast<int>(i);
    return -1;
}

int DbaseReader::requireColumn(const std::string& name) const
{
    const int position = column(name);
    if (position < 0)
        fail("Spalte " + name + " fehlt.");
    return position;
}

bool DbaseReader::next()
{
    while (rowsRead_ < rowCount_) {
        if (!file_.read(record_.data(), recordLength_))
            fail("Zeile " + std::to_string(rowsRead_ + 1) + " kann nicht gelesen werden.");
        ++rowsRead_;
        if (record_[0] != DeletedFlag)
            return true;
    }
    return false;
}

std::optional<std::string> DbaseReader::value(int column) const
{
    std::string text;
    if (!value(column, text))
        return std::nullopt;
    return text;
}

bool DbaseReader::value(int column, std::string& out) const
{
    const DbaseField& field = fields_.at(column);
    const char* cell = record_.data() + 1 + field.offset;
    size_t begin = 0;
    size_t end = field.length;
    // Pad is blanks; some writers pad with code 0. Most cells are mostly pad:
    // eight blanks at a time first.
    constexpr std::uint64_t EightBlanks = 0x2020202020202020;
    for (std::uint64_t word; end >= 8 && (std::memcpy(&word, cell + end - 8, 8), word == EightBlanks);)
        end -= 8;
    while (end > 0 && (cell[end - 1] == ' ' || cell[end - 1] == '\0'))
        --end;
    if (end > 0 && field.type != 'C') {
        while (cell[begin] == ' ')
            ++begin;
        // Writers fill an empty number with "*" and an empty date with "0".
        const char filler = field.type == 'D' ? '0' : (field.type == 'N' || field.type == 'F') ? '*' : '\0';
        if (filler && std::all_of(cell + begin, cell + end, [filler](char c) { return c == filler; }))
            end = begin;
    }
    if (end == begin) {
        out.clear();
        return false;
    }
    out.assign(cell + begin, end - begin);
    ConvertToWindows1252(out, codePage_);
    return true;
}

void DbaseReader::fail(const std::string& problem) const
{
    throw DbaseError(FileTitle1252(path_), problem);
}

} // namespace quintar::maintenance
