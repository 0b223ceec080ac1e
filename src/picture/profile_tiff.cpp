/*
 * Encodes a bilevel picture as an uncompressed little-endian TIFF with one strip. The file holds
 * an 8-byte header, a count word, 13 directory entries of 12 bytes, a zero next-directory long,
 * two 96-dpi rationals, and then the packed rows.
 */
#include "picture/profile_tiff.h"

#include <cstdint>
#include <stdexcept>

namespace quintar {

namespace {

enum FieldType : std::uint16_t { Short = 3, Long = 4, Rational = 5 };

struct Entry {
    std::uint16_t tag;
    FieldType type;
    std::uint32_t value;
};

// Only the low 16 bits are written, low byte first.
void PutWord(std::string& out, std::uint32_t value)
{
    out.push_back(char(value & 0xFF));
    out.push_back(char((value >> 8) & 0xFF));
}

void PutLong(std::string& out, std::uint32_t value)
{
    PutWord(out, value & 0xFFFF);
    PutWord(out, value >> 16);
}

} // namespace

std::string EncodeProfileTiff(int width, int height, const std::vector<bool>& black, int photometric)
{
    if (width < 0 || width > 32767 || height < 0 || height > 32767)
        throw std::invalid_argument("picture size outside 0-32767");
    if (black.size() != std::size_t(width) * std::size_t(height))
        throw std::invalid_argument("pixel count does not match the picture size");
    if (photometric != 0 && photometric != 1)
        throw std::invalid_argument("photometric must be 0 or 1");

    // Rows are padded to whole bytes: width 10 gives 2 bytes per row with 6 padding bits.
    const std::uint32_t rowBytes = (std::uint32_t(width) + 7) / 8;
    const std::uint32_t dataBytes = rowBytes * std::uint32_t(height);
    constexpr std::uint32_t EntryCount = 13;
    // With 13 entries: next directory at 166, the resolutions at 170 and 178, and pixels at 186,
    // which is 30 + 12·13.
    constexpr std::uint32_t NextDirectory = 10 + 12 * EntryCount;
    constexpr std::uint32_t XResolutionAt = NextDirectory + 4;
    constexpr std::uint32_t YResolutionAt = XResolutionAt + 8;
    constexpr std::uint32_t PixelDataAt = YResolutionAt + 8; // 30 + 12·N

    const Entry entries[EntryCount] = {
        { 254, Long, 0 }, // NewSubfileType
        { 256, Short, std::uint32_t(width) }, // ImageWidth
        { 257, Short, std::uint32_t(height) }, { 258, Short, 1 }, // BitsPerSample
        { 259, Short, 1 }, // Compression: none
        { 262, Short, std::uint32_t(photometric) }, { 273, Long, PixelDataAt }, // StripOffsets
        { 277, Short, 1 }, // SamplesPerPixel
        { 278, Long, std::uint32_t(height) }, // RowsPerStrip
        { 279, Long, dataBytes }, // StripByteCounts
        { 282, Rational, XResolutionAt }, { 283, Rational, YResolutionAt }, { 296, Short, 2 }, // ResolutionUnit: inch
    };

    std::string out = std::string("II*\0", 4);
    PutLong(out, 8);
    PutWord(out, EntryCount);
    for (const Entry& entry : entries) {
        PutWord(out, entry.tag);
        PutWord(out, entry.type);
        PutLong(out, 1);
        PutLong(out, entry.value); // a short sits in the low word
    }
    PutLong(out, 0); // no further directory
    for (int i = 0; i < 2; ++i) { // 96 dpi
        PutLong(out, 96);
        PutLong(out, 1);
    }

    // Photometric 0 stores black as 1 bits; photometric 1 stores black as 0 bits.
    const bool blackIsOne = photometric == 0;
    for (int y = 0; y < height; ++y) {
        for (std::uint32_t byteIndex = 0; byteIndex < rowBytes; ++byteIndex) {
            unsigned byte = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = int(byteIndex) * 8 + bit;
                const bool isBlack = x < width && black[std::size_t(y) * std::size_t(width) + std::size_t(x)];
                // Padding bits past the width are white.
                if (isBlack == blackIsOne)
                    byte |= 0x80u >> bit;
            }
            out.push_back(char(byte));
        }
    }
    return out;
}

} // namespace quintar
