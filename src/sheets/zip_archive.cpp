/*
 * Opens a zip read-only through libzip and hands out its parts either whole, capped by a caller's
 * limit, or as a Part that unpacks 64 KiB at a time into its own buffer. A Part checks the
 * declared size and packing ratio before it opens the entry, then counts what it unpacks so no
 * part yields more than it declares. Each Part reads through the archive's libzip handle, so the
 * ZipArchive must outlive its Parts.
 */
#include "sheets/zip_archive.h"

#include "sheets/sheet_error.h"

#include <zip.h>

namespace quintar::sheets {

namespace {

constexpr std::size_t PieceBytes = 65536;

// Turns a libzip error code, as zip_open reports it, into message text; the error struct is
// finalised after use.
std::string ZipProblem(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

} // namespace

ZipArchive::ZipArchive(const std::string& path)
{
    int code = 0;
    // ZIP_CHECKCONS makes libzip run its consistency checks on the archive while opening it.
    archive_ = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive_)
        throw SheetError("besch\xE4"
                         "digte Zip-Datei ("
            + ZipProblem(code) + ")");
}

ZipArchive::~ZipArchive()
{
    // zip_discard closes the read-only archive without writing anything back.
    if (archive_)
        zip_discard(archive_);
}

bool ZipArchive::has(const std::string& name) const
{
    return zip_name_locate(archive_, name.c_str(), 0) >= 0;
}

std::string ZipArchive::read(const std::string& name, std::size_t limit) const
{
    Part part(*this, name);
    std::string whole;
    for (std::string_view piece = part.read(); !piece.empty(); piece = part.read()) {
        // Checked before appending: with limit 100, 90 bytes held and a 20-byte piece, 110 > 100
        // throws.
        if (whole.size() + piece.size() > limit)
            throw SheetError(name + " ist zu gro\xDF");
        whole.append(piece);
    }
    return whole;
}

ZipArchive::Part::Part(const ZipArchive& archive, const std::string& name)
    : name_(name)
{
    const zip_int64_t index = zip_name_locate(archive.archive_, name.c_str(), 0);
    if (index < 0)
        throw SheetError(name + " fehlt in der Zip-Datei");
    zip_stat_t stat;
    zip_stat_init(&stat);
    // Both sizes are needed for the limits below; an entry whose stat lacks either is refused.
    if (zip_stat_index(archive.archive_, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)
        || !(stat.valid & ZIP_STAT_COMP_SIZE))
        throw SheetError(name + " kann nicht gelesen werden");
    size_ = stat.size;
    // The ratio counts only above 1 MiB; the +1 keeps a packed size of zero from dividing by zero.
    // Example: 10 MiB from 40 KiB packed gives 10485760 / 40961 = 255 > 200, refused.
    if (size_ > MaxPartBytes || (size_ > (1U << 20) && size_ / (stat.comp_size + 1) > MaxRatio))
        throw SheetError(
            name + " entpackt zu " + std::to_string(size_ >> 20) + " MiB; das ist keine Preisliste (Zip-Bombe?)");
    file_ = zip_fopen_index(archive.archive_, zip_uint64_t(index), 0);
    if (!file_)
        throw SheetError(name + " kann nicht entpackt werden ("
            + std::string(zip_error_strerror(zip_get_error(archive.archive_))) + ")");
    // Allocated once; each read() fills it again.
    buffer_.resize(PieceBytes);
}

ZipArchive::Part::~Part()
{
    if (file_)
        zip_fclose(file_);
}

std::string_view ZipArchive::Part::read()
{
    const zip_int64_t got = zip_fread(file_, buffer_.data(), buffer_.size());
    if (got < 0)
        throw SheetError(name_
            + " ist besch\xE4"
              "digt ("
            + std::string(zip_error_strerror(zip_file_get_error(file_))) + ")");
    got_ += std::uint64_t(got);
    // libzip stops at the declared size; a part that claims less than it
    // holds is cut there, and its XML then ends too early.
    if (got_ > size_)
        throw SheetError(name_
            + " ist gr\xF6\xDF"
              "er als angegeben");
    // The view points into buffer_ and is valid only until the next read().
    return { buffer_.data(), std::size_t(got) };
}

} // namespace quintar::sheets
