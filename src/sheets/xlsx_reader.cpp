/*
 * Streams one worksheet of an XLSX zip as rows of display text. The constructor's findSheet first
 * calls readRelations, which maps relationship ids to part names and, on the way, loads the shared
 * strings into one text block with end offsets and the cell styles into a per-style date flag; it
 * then walks the workbook for the date system and the sheet list. After that, sheet_ streams the
 * chosen worksheet: next finds each row element, readRow places its cells by their references,
 * readCellContent takes each raw value, and cellValue turns it into text by cell type and style.
 * Merged areas, hidden rows and date cells are counted in notes_ as the stream passes them.
 */
#include "sheets/xlsx_reader.h"

#include "sheets/sheet_error.h"

#include <charconv>
#include <map>

namespace quintar::sheets {

namespace {

constexpr const char* WorkbookPart = "xl/workbook.xml";
constexpr const char* WorkbookRelations = "xl/_rels/workbook.xml.rels";
// 256 << 20 is 268,435,456 bytes; keeping the block below this also keeps every end offset within
// a uint32_t.
constexpr std::size_t MaxSharedStringBytes = 256U << 20;
// 16384 columns: the last column reference, XFD, is 24·676 + 6·26 + 4 = 16384.
constexpr int MaxColumns = 16384;

// A relationship's target as a part name: relative to xl/, or from the root.
std::string PartName(const QString& target)
{
    // "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml", and "/xl/styles.xml" becomes
    // "xl/styles.xml".
    const std::string name = target.toStdString();
    return name.starts_with('/') ? name.substr(1) : "xl/" + name;
}

// The r:id of a sheet, whatever prefix the file gives its namespace.
std::string RelationshipId(const QXmlStreamAttributes& attributes)
{
    // Matches on the local name, so the id is found under whatever namespace prefix the file
    // declares; with none, the empty id finds no relationship.
    for (const QXmlStreamAttribute& attribute : attributes)
        if (attribute.name() == u"id")
            return attribute.value().toString().toStdString();
    return {};
}

bool IsTrue(QStringView value)
{
    // An absent attribute gives an empty view and therefore false.
    return value == u"1" || value == u"true";
}

// Column of a cell reference ("C7" → 2), or -1 when it has none.
int ColumnOf(QStringView reference)
{
    int column = 0;
    qsizetype i = 0;
    // Letters are read as base 26 with A = 1: for "AA1" the loop gives 1·26 + 1 = 27 and stops at
    // '1', returning 26. Throwing as soon as the value passes MaxColumns keeps long letter runs
    // from overflowing.
    for (; i < reference.size() && reference[i].isLetter(); ++i) {
        column = column * 26 + (reference[i].toUpper().unicode() - 'A' + 1);
        if (column > MaxColumns)
            throw SheetError("Zellbezug " + reference.toString().toStdString() + " liegt hinter der letzten Spalte");
    }
    // A reference without letters gives -1, so readRow keeps counting from the previous cell.
    return i == 0 ? -1 : column - 1;
}

// A number format that shows a date: the built-in ones, or a code with day,
// month or year in it (outside quotes and brackets).
bool IsDateFormat(int id, const std::string& code)
{
    // These built-in ids are taken as dates whatever code the styles part gives them.
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return true;
    bool quoted = false;
    bool bracket = false;
    bool hours = false;
    bool day = false;
    // Quoted text, characters escaped by a backslash and bracketed sections are passed over. An
    // 'm' counts as a month only when no h or s precedes it and none occurs anywhere in the code:
    // "mm:ss" and "[h]:mm" give false, "mmm" gives true.
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == '\\')
            ++i;
        else if (c == '[')
            bracket = true;
        else if (c == ']')
            bracket = false;
        else if (!bracket && (c == 'y' || c == 'Y' || c == 'd' || c == 'D'))
            day = true;
        else if (!bracket && (c == 'h' || c == 'H' || c == 's' || c == 'S'))
            hours = true;
        else if (!bracket && (c == 'm' || c == 'M') && !hours)
            day = day || code.find_first_of("hHsS") == std::string::npos;
    }
    return day;
}

} // namespace

XlsxReader::XlsxReader(std::unique_ptr<ZipArchive> archive, const std::string& sheetName)
    : archive_(std::move(archive))
{
    // findSheet must run before sheet_ exists, because it fills strings_, dateStyles_ and
    // from1904_, which cellValue needs for every row.
    const std::string sheetPart = findSheet(sheetName);
    sheet_ = std::make_unique<XmlPart>(*archive_, sheetPart);
}

// The workbook's relationships: part of each id; the shared strings and
// styles are read on the way.
std::map<std::string, std::string> XlsxReader::readRelations()
{
    std::map<std::string, std::string> targets; // relationship id → part
    // Without the relations part the map stays empty, and findSheet then throws for whichever
    // sheet it picks.
    if (!archive_->has(WorkbookRelations))
        return targets;
    std::string sharedStrings;
    std::string styles;
    XmlPart relations(*archive_, WorkbookRelations);
    for (auto token = relations.next(); token != QXmlStreamReader::EndDocument; token = relations.next()) {
        if (token != QXmlStreamReader::StartElement || relations.xml().name() != u"Relationship")
            continue;
        const QXmlStreamAttributes attributes = relations.xml().attributes();
        const std::string part = PartName(attributes.value("Target").toString());
        const QStringView type = attributes.value("Type");
        // A repeated Id keeps the last target met.
        targets[attributes.value("Id").toString().toStdString()] = part;
        // The type is matched by suffix, so any namespace URI in front of it is accepted.
        if (type.endsWith(u"/sharedStrings"))
            sharedStrings = part;
        else if (type.endsWith(u"/styles"))
            styles = part;
    }
    // Loaded after the loop, once every relationship is known; a missing part leaves no shared
    // strings, so any cell of type "s" then throws, and no date styles, so serials stay numbers.
    if (!sharedStrings.empty() && archive_->has(sharedStrings))
        readSharedStrings(sharedStrings);
    if (!styles.empty() && archive_->has(styles))
        readStyles(styles);
    return targets;
}

// The part of the sheet named `sheetName`, else of the first, through the
// workbook's list of sheets.
std::string XlsxReader::findSheet(const std::string& sheetName)
{
    const std::map<std::string, std::string> targets = readRelations();
    XmlPart workbook(*archive_, WorkbookPart);
    std::vector<std::string> names;
    for (auto token = workbook.next(); token != QXmlStreamReader::EndDocument; token = workbook.next()) {
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = workbook.xml().attributes();
        if (workbook.xml().name() == u"workbookPr") {
            from1904_ = IsTrue(attributes.value("date1904"));
            continue;
        }
        if (workbook.xml().name() != u"sheet")
            continue;
        const std::string name = attributes.value("name").toString().toStdString();
        names.push_back(name);
        // With an empty sheetName the first sheet element is taken.
        if (!sheetName.empty() && name != sheetName)
            continue;
        const auto target = targets.find(RelationshipId(attributes));
        if (target == targets.end() || !archive_->has(target->second))
            throw SheetError("Blatt " + name + " fehlt in der Datei");
        return target->second;
    }
    // names is gathered only to report the sheets the workbook has when none matches.
    if (names.empty())
        throw SheetError("die Arbeitsmappe hat kein Blatt");
    std::string known;
    for (const std::string& name : names)
        known += (known.empty() ? "" : ", ") + name;
    throw SheetError("kein Blatt " + sheetName + " (die Mappe hat: " + known + ")");
}

void XlsxReader::readSharedStrings(const std::string& part)
{
    XmlPart xml(*archive_, part);
    for (auto token = xml.next(); token != QXmlStreamReader::EndDocument; token = xml.next()) {
        if (token != QXmlStreamReader::StartElement || xml.xml().name() != u"si")
            continue;
        // Phonetic guides (rPh) are no part of the text.
        strings_ += xml.elementText(u"rPh");
        // The limit is checked after appending, so the block can pass it by one string before the
        // throw.
        if (strings_.size() > MaxSharedStringBytes)
            throw SheetError(part + " ist zu gro\xDF");
        stringEnds_.push_back(std::uint32_t(strings_.size()));
    }
    // Shrinking makes the capacities match the sizes that sharedStringBytes reports.
    strings_.shrink_to_fit();
    stringEnds_.shrink_to_fit();
}

void XlsxReader::readStyles(const std::string& part)
{
    std::map<int, std::string> codes;
    XmlPart xml(*archive_, part);
    bool inCellFormats = false;
    for (auto token = xml.next(); token != QXmlStreamReader::EndDocument; token = xml.next()) {
        const QStringView name = xml.xml().name();
        // The end of cellXfs is checked before the StartElement filter, because xf elements also
        // occur in other lists; only those inside cellXfs count, and their order is the style
        // index that a cell's s attribute names.
        if (token == QXmlStreamReader::EndElement && name == u"cellXfs")
            inCellFormats = false;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = xml.xml().attributes();
        if (name == u"numFmt") {
            // The numFmts list precedes cellXfs in the styles schema, so each custom code is known
            // by the time an xf names it.
            codes[attributes.value("numFmtId").toInt()] = attributes.value("formatCode").toString().toStdString();
        } else if (name == u"cellXfs") {
            inCellFormats = true;
        } else if (name == u"xf" && inCellFormats) {
            const int id = attributes.value("numFmtId").toInt();
            const auto code = codes.find(id);
            // An id without a custom code is judged by the built-in id ranges alone.
            dateStyles_.push_back(IsDateFormat(id, code == codes.end() ? std::string() : code->second));
        }
    }
}

std::string XlsxReader::cellValue(QStringView type, int style, const std::string& written, bool hasValue)
{
    // A cell with neither v nor is gives an empty value, which readRow leaves out.
    if (!hasValue)
        return {};
    if (type == u"s") {
        std::size_t index = 0;
        const char* end = written.data() + written.size();
        // The index is parsed strictly: "3" yields the text from stringEnds_[2] to stringEnds_[3],
        // while "3x", "-1" or an index past the last string throws.
        const auto [stop, error] = std::from_chars(written.data(), end, index);
        if (error != std::errc() || stop != end || index >= stringEnds_.size())
            throw SheetError("Zeile " + std::to_string(line_) + ": Verweis auf einen Text, den die Datei nicht hat");
        const std::uint32_t begin = index == 0 ? 0 : stringEnds_[index - 1];
        return strings_.substr(begin, stringEnds_[index] - begin);
    }
    // Inline strings, formula strings and error values such as "#DIV/0!" come through as written.
    if (type == u"inlineStr" || type == u"str" || type == u"e")
        return written;
    // Only "1" reads TRUE; any other value reads FALSE.
    if (type == u"b")
        return written == "1" ? "TRUE" : "FALSE";
    if (type == u"d") {
        ++notes_.dateCells;
        // The first ten characters of an ISO date or date-time are its YYYY-MM-DD part.
        return written.substr(0, 10);
    }
    // A cell without a style attribute has style -1, and such a cell, like one with an unknown
    // index, is read as a plain number.
    if (style >= 0 && std::size_t(style) < dateStyles_.size() && dateStyles_[std::size_t(style)]) {
        bool ok = false;
        const double serial = QString::fromStdString(written).toDouble(&ok);
        // Up to the last day of 9999, the last a spreadsheet shows.
        if (ok && serial >= 0 && serial < 2958466) {
            ++notes_.dateCells;
            return DateFromSerial(serial, from1904_);
        }
    }
    // Reached by numbers in non-date styles and by date-styled values that do not parse or lie
    // outside the range.
    return PlainNumber(written);
}

// The content of the cell element just started, up to its end: the text of
// its value or inline string (the formula is left: its value is cached).
bool XlsxReader::readCellContent(std::string& written)
{
    bool hasValue = false;
    // The loop ends at the cell's own end tag; skipElement consumes other children, such as the
    // formula, whole, so nothing nested in them can end it early. When both v and is occur, the
    // later one wins.
    for (auto token = sheet_->next(); token != QXmlStreamReader::EndElement || sheet_->xml().name() != u"c";
         token = sheet_->next()) {
        if (token == QXmlStreamReader::EndDocument)
            throw SheetError("Tabellenblatt endet mitten in Zeile " + std::to_string(line_));
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (sheet_->xml().name() == u"v" || sheet_->xml().name() == u"is") {
            written = sheet_->elementText(u"rPh");
            hasValue = true;
        } else {
            sheet_->skipElement();
        }
    }
    return hasValue;
}

// The cells of the row element just started, each at the column its
// reference names (cells without one follow the one before).
bool XlsxReader::readRow(std::vector<std::string>& cells)
{
    cells.clear();
    bool any = false;
    int column = 0;
    for (;;) {
        const QXmlStreamReader::TokenType token = sheet_->next();
        if (token == QXmlStreamReader::EndElement && sheet_->xml().name() == u"row")
            return any;
        if (token == QXmlStreamReader::EndDocument)
            throw SheetError("Tabellenblatt endet mitten in Zeile " + std::to_string(line_));
        if (token != QXmlStreamReader::StartElement || sheet_->xml().name() != u"c")
            continue;
        const QXmlStreamAttributes attributes = sheet_->xml().attributes();
        const int at = ColumnOf(attributes.value("r"));
        // Cells "B3", one without a reference, and then "E3" land in columns 1, 2 and 4.
        if (at >= 0)
            column = at;
        const QStringView type = attributes.value("t");
        const int style = attributes.hasAttribute("s") ? attributes.value("s").toInt() : -1;
        std::string written;
        const bool hasValue = readCellContent(written);
        std::string value = cellValue(type, style, written, hasValue);
        // Checked whatever the value, so a run of unreferenced cells that reaches column 16384
        // throws even if the cell is empty.
        if (column >= MaxColumns)
            throw SheetError(
                "Zeile " + std::to_string(line_) + " hat mehr als " + std::to_string(MaxColumns) + " Spalten");
        // Empty values take no slot: gaps before a value are filled by resize with empty strings,
        // trailing empty cells never appear, and a row with no value returns false.
        if (!value.empty()) {
            if (cells.size() <= std::size_t(column))
                cells.resize(std::size_t(column) + 1);
            cells[std::size_t(column)] = std::move(value);
            any = true;
        }
        ++column;
    }
}

bool XlsxReader::next(std::vector<std::string>& cells)
{
    for (auto token = sheet_->next(); token != QXmlStreamReader::EndDocument; token = sheet_->next()) {
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = sheet_->xml().name();
        // Counted only as the stream passes them; the schema places them after the rows, so the
        // count is complete once next has returned false.
        if (name == u"mergeCell") {
            ++notes_.mergedAreas;
            continue;
        }
        if (name != u"row")
            continue;
        const QXmlStreamAttributes attributes = sheet_->xml().attributes();
        const qlonglong number = attributes.value("r").toLongLong();
        // A missing or unreadable r makes the row follow the previous one.
        line_ = number > 0 ? number : line_ + 1;
        const bool hidden = IsTrue(attributes.value("hidden"));
        // Rows without a value are skipped, but their numbers still advance line_.
        if (!readRow(cells))
            continue;
        // Only hidden rows that hold something are counted, and only the first five of their
        // numbers are kept.
        if (hidden) {
            ++notes_.hiddenRows;
            if (notes_.hiddenLines.size() < 5)
                notes_.hiddenLines.push_back(line_);
        }
        return true;
    }
    // cells is left empty at the end, so a caller never sees the previous row again.
    cells.clear();
    return false;
}

} // namespace quintar::sheets
