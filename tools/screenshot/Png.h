// Writes 8-bit RGB images as PNG files (zlib's deflate, no filtering), for
// the screenshot tool.
#pragma once

#include <string>

#include "tests/harness/Harness.h"

namespace Png {

// False when the file cannot be written.
bool Write(const std::string& path, const Harness::Image& image);

}  // namespace Png
