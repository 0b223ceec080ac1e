/*
 * Pulls tokens from QXmlStreamReader and feeds it the next unpacked piece of the part only when it
 * runs dry, so the part is never held whole. elementText and skipElement build on next() to
 * consume everything from the current start element through its matching end element, counting
 * depth as they go.
 */
#include "sheets/xml_part.h"

#include "sheets/sheet_error.h"

namespace quintar::sheets {

XmlPart::XmlPart(const ZipArchive& archive, const std::string& name)
    : name_(name)
    , part_(archive, name)
{
    // With namespace processing, name() is the local name, so a skip name matches whatever prefix
    // the part uses.
    xml_.setNamespaceProcessing(true);
}

QXmlStreamReader::TokenType XmlPart::next()
{
    for (;;) {
        const QXmlStreamReader::TokenType token = xml_.readNext();
        if (token == QXmlStreamReader::DTD)
            throw SheetError(name_ + ": XML mit Dokumenttyp-Deklaration (DTD) wird nicht gelesen");
        if (!xml_.hasError())
            return token;
        // PrematureEndOfDocumentError only means the data fed so far ran out; any other error is
        // malformed XML.
        if (xml_.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            throw SheetError(name_ + ": kein g\xFCltiges XML (" + xml_.errorString().toStdString() + ", Zeile "
                + std::to_string(xml_.lineNumber()) + ")");
        // The part was already read to its end, so the document really is cut short.
        if (ended_)
            throw SheetError(name_ + ": XML endet zu fr\xFCh");
        const std::string_view piece = part_.read();
        // An empty piece marks the end of the part; the next readNext then decides whether the
        // document was complete.
        if (piece.empty())
            ended_ = true;
        else
            xml_.addData(QByteArray(piece.data(), qsizetype(piece.size())));
    }
}

std::string XmlPart::elementText(QStringView skip)
{
    std::string text;
    // Depth starts at 1 for the start element already read; skipping "x" in <a>1<x>2</x>3</a> sets
    // skipped to 2 at <x>, clears it at </x> and returns "13".
    int depth = 1;
    int skipped = 0; // depth inside an element to leave out
    while (depth > 0) {
        switch (next()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (skipped == 0 && !skip.isEmpty() && xml_.name() == skip)
                skipped = depth;
            break;
        case QXmlStreamReader::EndElement:
            if (skipped == depth)
                skipped = 0;
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (skipped == 0) {
                const QByteArray piece = xml_.text().toUtf8();
                text.append(piece.constData(), std::size_t(piece.size()));
            }
            // Counted in UTF-8 bytes, not characters, and checked after every text token, even
            // while skipping.
            if (text.size() > MaxCellChars)
                throw SheetError(name_ + ": Zelle l\xE4nger als " + std::to_string(MaxCellChars) + " Zeichen");
            break;
        case QXmlStreamReader::EndDocument:
            throw SheetError(name_ + ": XML endet zu fr\xFCh");
        default:
            break;
        }
    }
    return text;
}

void XmlPart::skipElement()
{
    int depth = 1;
    while (depth > 0) {
        const QXmlStreamReader::TokenType token = next();
        if (token == QXmlStreamReader::StartElement)
            ++depth;
        else if (token == QXmlStreamReader::EndElement)
            --depth;
        else if (token == QXmlStreamReader::EndDocument)
            throw SheetError(name_ + ": XML endet zu fr\xFCh");
    }
}

} // namespace quintar::sheets
