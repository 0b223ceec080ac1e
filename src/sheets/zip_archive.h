#pragma once

// The parts of an XLSX or ODS file, read through libzip with limits that
// keep a zip bomb from filling memory or time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct zip;
struct zip_file;

namespace quintar::sheets {

class ZipArchive {
public:
    // A part larger than this, or one that unpacks far beyond its packed
    // size, is refused before a byte is unpacked.
    static constexpr std::uint64_t MaxPartBytes = 512ULL << 20;
    static constexpr std::uint64_t MaxRatio = 200;

    // Throws SheetError when the file is no readable zip.
    explicit ZipArchive(const std::string& path);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool has(const std::string& name) const;
    // A small part whole (at most `limit` bytes); throws SheetError.
    std::string read(const std::string& name, std::size_t limit) const;

    // One part, unpacked piece by piece.
    class Part {
    public:
        Part(const ZipArchive& archive, const std::string& name);
        ~Part();
        Part(const Part&) = delete;
        Part& operator=(const Part&) = delete;
        // The next piece; empty at the end. Throws SheetError.
        std::string_view read();
        std::uint64_t bytesRead() const { return got_; }
        std::uint64_t size() const { return size_; }

    private:
        std::string name_;
        zip_file* file_ = nullptr;
        std::uint64_t size_ = 0; // as the archive declares it
        std::uint64_t got_ = 0;
        std::string buffer_;
    };

private:
    friend class Part;
    zip* archive_ = nullptr;
};

} // namespace quintar::sheets
