#include "picture/profile_picture.h"

#include <cstdint>

namespace quintar {

namespace {

// Offsets of the fixed stored layout.
constexpr int DirectoryOffset = 8;
constexpr int FirstEntryOffset = 10;
constexpr int EntrySize = 12;
constexpr int PixelDataAfterEntries = 30; // + 12·N
// Word positions are signed 16-bit in the stored layout; so is the last
// pixel byte's offset.
constexpr int LargestWord = 32767;
constexpr int LastPixelByteLimit = 32765;

int WordAt(const std::string& picture, std::size_t offset)
{
    return static_cast<unsigned char>(picture[offset]) | (static_cast<unsigned char>(picture[offset + 1]) << 8);
}

// Nearest integer of half of `twice`, halves to the even neighbour.
int HalfRoundedToEven(int twice)
{
    const int floorHalf = twice >= 0 ? twice / 2 : -((-twice + 1) / 2);
    if (twice % 2 == 0)
        return floorHalf;
    return floorHalf % 2 == 0 ? floorHalf : floorHalf + 1;
}

int PixelDataOffset(int entryCount)
{
    return PixelDataAfterEntries + EntrySize * entryCount;
}

int StoredRowBytes(int width)
{
    return (width + 7) / 8;
}

} // namespace

StoredPictureHeader ReadStoredPicture(const std::string& picture)
{
    StoredPictureHeader header;
    const std::int64_t size = std::int64_t(picture.size());
    if (size < FirstEntryOffset)
        return header;
    header.entryCount = WordAt(picture, DirectoryOffset);
    const int n = header.entryCount;
    if (n < 6 || n > LargestWord || size < FirstEntryOffset + std::int64_t(EntrySize) * n)
        return header;

    bool wordsInRange = true;
    for (int offset = FirstEntryOffset; offset < FirstEntryOffset + EntrySize * n; offset += 2)
        wordsInRange = wordsInRange && WordAt(picture, std::size_t(offset)) <= LargestWord;
    // The first word of the value field of entries 2, 3 and 6.
    auto valueOfEntry = [&](int entry) {
        return WordAt(picture, std::size_t(FirstEntryOffset) + std::size_t(EntrySize) * std::size_t(entry - 1) + 8);
    };
    header.width = valueOfEntry(2);
    header.height = valueOfEntry(3);
    header.photometric = valueOfEntry(6);
    if (!wordsInRange)
        return header;

    const std::int64_t dataBytes = std::int64_t(StoredRowBytes(header.width)) * header.height;
    const std::int64_t end = PixelDataOffset(n) + dataBytes; // one past the last pixel byte
    header.valid = end <= size && end - 1 <= LastPixelByteLimit;
    return header;
}

void DrawProfilePicture(ProfileCanvas& area, const std::string& picture)
{
    area.clear();

    const StoredPictureHeader header = ReadStoredPicture(picture);
    // A picture that breaks the stored layout draws nothing at all rather than
    // a part of something that may not be a profile.
    if (!header.valid || header.width == 0 || header.height == 0)
        return;

    const int width = header.width;
    const bool zeroIsBlack = header.photometric == 1;
    const int offX = HalfRoundedToEven(area.innerWidth() - width);
    const int offY = HalfRoundedToEven(area.innerHeight() - header.height);

    // The reader checked that every byte of every row lies inside the text.
    std::size_t next = std::size_t(PixelDataOffset(header.entryCount));
    for (int y = 1; y <= header.height; ++y) {
        const int row = offY + y;
        for (int x = 1; x <= width; x += 8) {
            int e = static_cast<unsigned char>(picture[next++]);
            if (zeroIsBlack)
                e = 255 - e;
            if (e == 0)
                continue;
            if (e == 255) {
                // Always eight points, also past the width in a row's last byte.
                area.run(offX + x, offX + x + 7, row);
                continue;
            }
            for (int bit = 0; bit < 8 && x + bit <= width; ++bit)
                if (e & (0x80 >> bit))
                    area.point(offX + x + bit, row);
        }
    }
}

} // namespace quintar
