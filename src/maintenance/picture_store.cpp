/*
 * Lists a folder's files, stores each one as a table row of NAME and PICTURE, and deletes every
 * row of that table. PictureFileNames gives the listing; ImportPictures reads each named file
 * through ReadPictureRow, which checks the file's size and the name's length against the NAME
 * field, and writes the row with StoreRow. A file that cannot be taken becomes an ImportError,
 * which is either collected as skipped or, under RefuseFolder, ends the run. The import and the
 * delete both check StopRequested after each row.
 */
#include "maintenance/picture_store.h"

#include "maintenance/file_names.h"
#include "platform/stop_request.h"
#include "store/open_store_files.h"
#include "store/store.h"
#include "text/win1252.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace quintar::maintenance {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// One file as its row will hold it.
struct PictureRow {
    std::string title; // the file name as a Windows-1252 text, for NAME and messages
    std::string base; // NAME before scrambling
    std::string content; // PICTURE
};

// Reads the file `name` (bytes) of the folder; throws ImportError naming it
// when it cannot be stored.
PictureRow ReadPictureRow(const std::string& folder, const std::string& name, int nameSize)
{
    PictureRow row;
    row.title = PathText(name);
    // NAME is the title up to its first dot: "Key.A.tif" gives "Key"; a name without a dot is kept
    // whole.
    row.base = row.title.substr(0, row.title.find('.'));
    const fs::path path = fs::path(folder) / fs::path(name);
    if (store::IsOpenStoreFile(path.string()))
        throw ImportError(row.title, 0, OpenStoreFileReason);
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec)
        throw ImportError(row.title, 0, "Datei kann nicht gelesen werden.");
    // The size is checked before reading, so an oversize file is never loaded.
    if (size > std::uintmax_t(MaxPictureFileSize))
        throw ImportError(row.title, 0,
            "Die Datei hat " + std::to_string(size)
                + " Bytes; ein Bild darf h\xF6"
                  "chstens "
                + std::to_string(MaxPictureFileSize) + " Bytes haben.");
    // A zero nameSize, when the table has no NAME field, turns this check off.
    if (nameSize > 0 && row.base.size() > std::size_t(nameSize))
        throw ImportError(row.title, 0,
            "Der Name hat " + std::to_string(row.base.size())
                + " Zeichen; ein Bildname darf h\xF6"
                  "chstens "
                + std::to_string(nameSize) + " Zeichen haben.");
    row.content.assign(static_cast<std::size_t>(size), '\0');
    std::ifstream in(path, std::ios::binary);
    // The read must fill exactly the stated size and then meet the end, so a file whose size
    // changed since file_size is refused.
    if (!in || !in.read(row.content.data(), static_cast<std::streamsize>(size))
        || in.peek() != std::ifstream::traits_type::eof())
        throw ImportError(row.title, 0, "Datei kann nicht gelesen werden.");
    // The TIFF byte-order mark and version are not kept.
    std::fill_n(row.content.begin(), std::min<std::size_t>(4, row.content.size()), '\0');
    return row;
}

void StoreRow(const PictureRow& row, store::Table& target)
{
    target.AddNew();
    try {
        // NAME holds the scrambled base, not its plain text.
        target.SetValue("NAME", ScrambleForStore(row.base));
        target.SetValue("PICTURE", row.content);
        target.Update();
    } catch (const std::exception& e) {
        try {
            // A failure of CancelUpdate itself is swallowed, so the caller sees the ImportError of
            // the first failure.
            target.CancelUpdate(); // no half-made row behind the failure
        } catch (...) {
        }
        throw ImportError(row.title, 0, e.what());
    }
}

int NameFieldSize(const store::Table& target)
{
    const store::TableDef& definition = target.Definition();
    const int field = definition.FieldIndex("NAME");
    // Zero when NAME is absent, which ReadPictureRow takes as no length limit.
    return field < 0 ? 0 : definition.Fields[static_cast<std::size_t>(field)].Size;
}

} // namespace

std::vector<std::string> PictureFileNames(const std::string& folder)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        throw ImportError(FileTitle1252(folder), 0, "Ordner nicht gefunden.");
    std::vector<std::string> names;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        // The open stores' own files are no pictures (the data folder itself).
        if (!name.empty() && name.front() != '.' && it->is_regular_file(typeError)
            && !store::IsOpenStoreFile(it->path().string()))
            names.push_back(name);
    }
    // A read error part-way through throws rather than returning a partial listing.
    if (ec)
        throw ImportError(FileTitle1252(folder), 0, "Ordner kann nicht gelesen werden.");
    // Case-insensitive order with byte order breaking ties: "b.tif", "B.tif", "a.tif" sorts to
    // "a.tif", "B.tif", "b.tif".
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string la = Lower(a), lb = Lower(b);
        return la != lb ? la < lb : a < b;
    });
    return names;
}

ImportResult ImportPictures(const std::string& folder, const std::vector<std::string>& names, store::Table& target,
    BadPictureFile policy, const ProgressCallback& progress)
{
    const int nameSize = NameFieldSize(target);
    // Refuse before storing anything, so a mended folder can be imported
    // again without doubling the pictures already taken.
    if (policy == BadPictureFile::RefuseFolder)
        for (const std::string& name : names)
            ReadPictureRow(folder, name, nameSize);

    ImportResult result;
    result.sourceRows = static_cast<std::int64_t>(names.size());
    std::int64_t done = 0;
    for (const std::string& name : names) {
        try {
            StoreRow(ReadPictureRow(folder, name, nameSize), target);
            ++result.rowsStored;
        } catch (const ImportError& e) {
            // Under RefuseFolder the thrown copy carries the count of rows already stored, so the
            // caller can say how many are in.
            if (policy == BadPictureFile::RefuseFolder) {
                ImportError stopped = e; // every picture before it is committed
                stopped.setRowsCommitted(result.rowsStored);
                throw stopped;
            }
            result.skipped.push_back(e);
        }
        ++done;
        if (progress)
            progress(done, result.sourceRows);
        // stopped is true only while files remain: a stop after the fifth of five files counts as
        // a full import.
        if (StopRequested()) {
            result.stopped = done < result.sourceRows;
            break;
        }
    }
    return result;
}

// Deletes row by row from the first and counts each one; after a stop request the remaining rows
// stay, and the count says how many were deleted.
std::int64_t DeleteAllPictures(store::Table& pictures, const std::function<void()>& perRow)
{
    std::int64_t deleted = 0;
    pictures.MoveFirst();
    while (!pictures.EOF()) {
        pictures.Delete();
        ++deleted;
        pictures.MoveNext();
        if (perRow)
            perRow();
        if (StopRequested())
            break;
    }
    return deleted;
}

} // namespace quintar::maintenance
