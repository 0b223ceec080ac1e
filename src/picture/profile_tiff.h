#pragma once

#include <string>
#include <vector>

namespace quintar {

// Writes a picture file in the stored layout DrawProfilePicture reads: an
// uncompressed bilevel little-endian TIFF with its directory right after the
// header, entries in ascending tag order from NewSubfileType, resolutions in
// the 16 bytes after the next-directory offset, one strip of pixel data.
// `black` holds width × height pixels row by row, true for black; photometric
// 0 stores black as 1 bits, 1 stores black as 0 bits. Throws
// std::invalid_argument for a size outside 0-32767, a pixel count that does
// not match, or another photometric value.
std::string EncodeProfileTiff(int width, int height, const std::vector<bool>& black, int photometric = 0);

} // namespace quintar
