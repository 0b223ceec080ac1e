#pragma once

// An XML part of a zip read token by token with QXmlStreamReader, fed piece
// by piece, never whole. A document type declaration is refused: a price
// list needs none, and entities defined in one could expand without end.

#include "sheets/zip_archive.h"

#include <QXmlStreamReader>

#include <cstdint>
#include <string>

namespace quintar::sheets {

class XmlPart {
public:
    // A longer text is refused: no cell of a price list comes near.
    static constexpr std::size_t MaxCellChars = 65536;

    XmlPart(const ZipArchive& archive, const std::string& name);

    // The next token; EndDocument at the end. Throws SheetError for XML that
    // is not well-formed or holds a DTD.
    QXmlStreamReader::TokenType next();
    QXmlStreamReader& xml() { return xml_; }
    // Unpacked bytes handed to the parser so far, of the part's size.
    std::int64_t bytesRead() const { return std::int64_t(part_.bytesRead()); }
    std::int64_t bytesTotal() const { return std::int64_t(part_.size()); }

    // The text of the current start element and its children, up to its end
    // element (consumed); text inside elements named `skip` is left out.
    std::string elementText(QStringView skip = {});
    // Reads past the end of the current start element.
    void skipElement();

private:
    std::string name_;
    ZipArchive::Part part_;
    QXmlStreamReader xml_;
    bool ended_ = false; // the part has been read to its end
};

} // namespace quintar::sheets
