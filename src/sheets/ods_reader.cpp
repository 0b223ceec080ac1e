/*
 * Streams one sheet of an OpenDocument spreadsheet from its content.xml. The constructor positions
 * the XML reader inside the chosen table, or the first table when no name is given. Each next call
 * reads one table-row element and turns its cells into strings. A repeated row is read once and
 * handed out again from a saved copy, and rows without content only advance the line count. Values
 * come from the cells' typed attributes or their paragraphs. Counts of date cells, merged areas
 * and hidden rows are gathered in notes_ along the way.
 */
#include "sheets/ods_reader.h"

#include "sheets/sheet_error.h"

#include <algorithm>

namespace quintar::sheets {

namespace {

constexpr const char* ContentPart = "content.xml";
const QString TableNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString OfficeNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString TextNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
constexpr std::int64_t MaxColumns = 16384;

// Caps how many extra cells a repeated row may produce, counted as (repeats - 1) times its cells.
constexpr std::int64_t MaxRepeatedCells = 1 << 22;

// A repetition count, at least 1; counts beyond any sheet are cut, so line
// numbers cannot overflow.
std::int64_t Repeats(const QXmlStreamAttributes& attributes, const QString& name)
{
    const qlonglong count = attributes.value(TableNs, name).toLongLong();
    // toLongLong gives 0 for a missing or non-numeric attribute, which becomes 1. For example,
    // "99999999" becomes 16777216.
    return std::clamp<std::int64_t>(count, 1, 1 << 24);
}

} // namespace

OdsReader::OdsReader(std::unique_ptr<ZipArchive> archive, const std::string& sheetName)
    : archive_(std::move(archive))
{
    content_ = std::make_unique<XmlPart>(*archive_, ContentPart);
    findTable(sheetName);
}

void OdsReader::findTable(const std::string& sheetName)
{
    std::string known;
    for (auto token = content_->next(); token != QXmlStreamReader::EndDocument; token = content_->next()) {
        if (token != QXmlStreamReader::StartElement || content_->xml().name() != u"table"
            || content_->xml().namespaceUri() != TableNs)
            continue;
        const std::string name = content_->xml().attributes().value(TableNs, "name").toString().toStdString();
        // An empty name takes the first sheet. Returning leaves the reader just inside that table
        // element.
        if (sheetName.empty() || name == sheetName)
            return;
        known += (known.empty() ? "" : ", ") + name;
        // Passes over the whole of the other sheet, so tables nested in it are not found.
        content_->skipElement();
    }
    // When no sheet names were collected, the file counts as having no sheet.
    if (known.empty())
        throw SheetError("die Datei hat kein Tabellenblatt");
    throw SheetError("kein Blatt " + sheetName + " (die Datei hat: " + known + ")");
}

// The text of a cell: its paragraphs, one a line, with their spaces, tabs and
// line breaks; notes (annotations) left out.
std::string OdsReader::cellText()
{
    QString text;
    int paragraphs = 0;
    // Counts open elements, starting at 1 for the cell itself; the loop ends at the cell's own end
    // element.
    int depth = 1;
    while (depth > 0) {
        const QXmlStreamReader::TokenType token = content_->next();
        QXmlStreamReader& xml = content_->xml();
        if (token == QXmlStreamReader::EndDocument)
            throw SheetError("Tabellenblatt endet mitten in Zeile " + std::to_string(nextLine_));
        if (token == QXmlStreamReader::EndElement) {
            --depth;
        } else if (token == QXmlStreamReader::Characters && paragraphs > 0) {
            text += xml.text();
        } else if (token == QXmlStreamReader::StartElement) {
            const QStringView name = xml.name();
            // skipElement consumes the annotation up to its end, so depth is not raised for it.
            if (name == u"annotation") {
                content_->skipElement();
                continue;
            }
            ++depth;
            if (xml.namespaceUri() != TextNs)
                continue;
            // The first paragraph adds nothing, and each later one starts a new line. A text:s
            // element with c="3" adds three spaces; the count is held to 1..1024, so a missing c
            // gives 1.
            if ((name == u"p" && paragraphs++ > 0) || name == u"line-break")
                text += u'\n';
            else if (name == u"s")
                text += QString(std::clamp(xml.attributes().value(TextNs, "c").toInt(), 1, 1024), u' ');
            else if (name == u"tab")
                text += u'\t';
        }
        // Checked after each token, so an over-long cell fails before it grows much further.
        if (text.size() > qsizetype(XmlPart::MaxCellChars))
            throw SheetError("Zelle in Zeile " + std::to_string(nextLine_) + " l\xE4nger als "
                + std::to_string(XmlPart::MaxCellChars) + " Zeichen");
    }
    return text.toStdString();
}

// The value of the cell element just started, its content read: by its
// value type, else its text.
std::string OdsReader::cellValue(const QXmlStreamAttributes& attributes)
{
    const QStringView type = attributes.value(OfficeNs, "value-type");
    std::string value;
    // Typed cells take their value from attributes: numbers go through PlainNumber, dates keep the
    // first ten characters of date-value, and booleans become TRUE or FALSE.
    if (type == u"float" || type == u"percentage" || type == u"currency") {
        value = PlainNumber(attributes.value(OfficeNs, "value").toString().toStdString());
    } else if (type == u"date") {
        value = attributes.value(OfficeNs, "date-value").left(10).toString().toStdString();
        ++notes_.dateCells;
    } else if (type == u"boolean") {
        value = attributes.value(OfficeNs, "boolean-value") == u"true" ? "TRUE" : "FALSE";
    }
    // cellText runs for every type because it consumes the cell's content up to its end element.
    // Strings, times and untyped cells keep the displayed text.
    std::string text = cellText();
    return type.isEmpty() || type == u"string" || type == u"time" ? text : value;
}

// The cells of the row element just started; empty cells before a filled one
// are made, repeated empty cells after the last are not.
bool OdsReader::readRow(std::vector<std::string>& cells)
{
    cells.clear();
    std::int64_t emptyBefore = 0;
    for (;;) {
        const QXmlStreamReader::TokenType token = content_->next();
        QXmlStreamReader& xml = content_->xml();
        // A row whose cells are all empty returns false, which next treats as an empty line.
        if (token == QXmlStreamReader::EndElement && xml.name() == u"table-row")
            return !cells.empty();
        if (token == QXmlStreamReader::EndDocument)
            throw SheetError("Tabellenblatt endet mitten in Zeile " + std::to_string(nextLine_));
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = xml.name();
        if (name != u"table-cell" && name != u"covered-table-cell") {
            content_->skipElement();
            continue;
        }
        const QXmlStreamAttributes attributes = xml.attributes();
        const std::int64_t repeats = Repeats(attributes, "number-columns-repeated");
        // A span over 1 in either direction counts as one merged area; covered cells are read like
        // any others.
        if (Repeats(attributes, "number-columns-spanned") > 1 || Repeats(attributes, "number-rows-spanned") > 1)
            ++notes_.mergedAreas;
        const std::string value = cellValue(attributes);
        // Empty values only add to a pending count and become empty strings only when a filled
        // cell follows. For "", "", "x" the result is ["", "", "x"], while empty cells after the
        // last filled one, however often repeated, are dropped.
        if (value.empty()) {
            emptyBefore += repeats;
            continue;
        }
        // Pending empties are included in the column check. For example, 16380 cells plus 2
        // empties plus 3 repeats makes 16385, which is over 16384.
        if (std::int64_t(cells.size()) + emptyBefore + repeats > MaxColumns)
            throw SheetError(
                "Zeile " + std::to_string(nextLine_) + " hat mehr als " + std::to_string(MaxColumns) + " Spalten");
        cells.resize(cells.size() + std::size_t(emptyBefore));
        emptyBefore = 0;
        cells.insert(cells.end(), std::size_t(repeats), value);
    }
}

bool OdsReader::next(std::vector<std::string>& cells)
{
    // Leftover copies of a repeated row come before any further reading, each on the next line.
    if (repeatsLeft_ > 0) {
        --repeatsLeft_;
        cells = repeated_;
        line_ = nextLine_++;
        return true;
    }
    while (!ended_) {
        const QXmlStreamReader::TokenType token = content_->next();
        QXmlStreamReader& xml = content_->xml();
        // Reaching the end of the table or of the document sets ended_, so later calls return
        // false without reading.
        if (token == QXmlStreamReader::EndDocument
            || (token == QXmlStreamReader::EndElement && xml.name() == u"table" && xml.namespaceUri() == TableNs)) {
            ended_ = true;
            break;
        }
        if (token != QXmlStreamReader::StartElement || xml.name() != u"table-row")
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        const std::int64_t repeats = Repeats(attributes, "number-rows-repeated");
        const QStringView visibility = attributes.value(TableNs, "visibility");
        const bool hidden = visibility == u"collapse" || visibility == u"filter";
        if (!readRow(cells)) {
            // A repeated empty row advances the line count by all its repeats.
            nextLine_ += repeats; // empty rows, however many, cost nothing
            continue;
        }
        // The last line of the repetition must stay within MaxRows.
        if (nextLine_ + repeats - 1 > MaxRows)
            throw SheetError("das Blatt hat mehr als " + std::to_string(MaxRows) + " Zeilen");
        // A row repeated that often would take long for nothing a list holds.
        if ((repeats - 1) * std::int64_t(cells.size()) > MaxRepeatedCells)
            throw SheetError(
                "Zeile " + std::to_string(nextLine_) + " wird " + std::to_string(repeats) + "-mal wiederholt");
        // Hidden rows count with all their repeats, but at most five starting lines are kept.
        if (hidden) {
            notes_.hiddenRows += repeats;
            if (notes_.hiddenLines.size() < 5)
                notes_.hiddenLines.push_back(nextLine_);
        }
        line_ = nextLine_++;
        // With repeats 3, this call gives line n, and the next two calls give n+1 and n+2 from
        // repeated_.
        if (repeats > 1) {
            repeated_ = cells;
            repeatsLeft_ = repeats - 1;
        }
        return true;
    }
    // Cleared so that a caller sees no leftover cells once the sheet has ended.
    cells.clear();
    return false;
}

} // namespace quintar::sheets
