// Writes 8-bit RGB and RGBA images as PNG files (zlib's deflate, no
// filtering), for the screenshot tool and the build's icon.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/harness/Harness.h"

namespace Png {

// False when the file cannot be written.
bool Write(const std::string& path, const Harness::Image& image);
// rgba: width x height pixels, rows from the top, four bytes each, alpha
// not premultiplied.
bool WriteRgba(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace Png
