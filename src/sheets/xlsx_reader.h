#pragma once

#include "sheets/sheet_reader.h"
#include "sheets/xml_part.h"
#include "sheets/zip_archive.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quintar::sheets {

// An Office Open XML workbook (.xlsx): one sheet read row by row. The shared
// strings are held in one block of text with their end offsets (about the
// size of the texts themselves); the sheet itself is never held whole.
class XlsxReader : public SheetReader {
public:
    // Opens the workbook in `archive` and the sheet named `sheetName`, else
    // the first; throws SheetError.
    XlsxReader(std::unique_ptr<ZipArchive> archive, const std::string& sheetName);

    bool next(std::vector<std::string>& cells) override;
    std::int64_t line() const override { return line_; }
    std::int64_t bytesRead() const override { return sheet_->bytesRead(); }
    std::int64_t bytesTotal() const override { return sheet_->bytesTotal(); }

    // Bytes the shared strings take in memory.
    std::size_t sharedStringBytes() const
    {
        return strings_.capacity() + stringEnds_.capacity() * sizeof(std::uint32_t);
    }

private:
    std::map<std::string, std::string> readRelations();
    std::string findSheet(const std::string& sheetName);
    void readSharedStrings(const std::string& part);
    void readStyles(const std::string& part);
    bool readRow(std::vector<std::string>& cells);
    bool readCellContent(std::string& written);
    std::string cellValue(QStringView type, int style, const std::string& written, bool hasValue);

    std::unique_ptr<ZipArchive> archive_;
    std::unique_ptr<XmlPart> sheet_;
    std::string strings_;
    std::vector<std::uint32_t> stringEnds_;
    std::vector<bool> dateStyles_; // by cell style index
    bool from1904_ = false;
    std::int64_t line_ = 0;
};

} // namespace quintar::sheets
