#pragma once

#include "sheets/sheet_reader.h"
#include "sheets/xml_part.h"
#include "sheets/zip_archive.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quintar::sheets {

// An OpenDocument spreadsheet (.ods): one table of content.xml read row by
// row. Repeated empty rows and cells cost nothing, however many a file
// claims; a repeated row that holds something comes once per repetition.
class OdsReader : public SheetReader {
public:
    // The rows of the last sheet may stop here; a sheet cannot hold more.
    static constexpr std::int64_t MaxRows = 1048576;

    // Opens the table named `sheetName`, else the first; throws SheetError.
    OdsReader(std::unique_ptr<ZipArchive> archive, const std::string& sheetName);

    bool next(std::vector<std::string>& cells) override;
    std::int64_t line() const override { return line_; }
    std::int64_t bytesRead() const override { return content_->bytesRead(); }
    std::int64_t bytesTotal() const override { return content_->bytesTotal(); }

private:
    void findTable(const std::string& sheetName);
    bool readRow(std::vector<std::string>& cells);
    std::string cellText();
    std::string cellValue(const QXmlStreamAttributes& attributes);

    std::unique_ptr<ZipArchive> archive_;
    std::unique_ptr<XmlPart> content_;
    std::vector<std::string> repeated_; // a row still to come again
    std::int64_t repeatsLeft_ = 0;
    std::int64_t line_ = 0;
    std::int64_t nextLine_ = 1;
    bool ended_ = false;
};

} // namespace quintar::sheets
