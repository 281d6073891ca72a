// Checks shared by the fuzz targets of the trace's inputs: a broken rule
// aborts, which libFuzzer reports as a finding with the input saved.
#pragma once

#include <cstdlib>
#include <string_view>

namespace FuzzCheck {

inline void Require(bool condition) {
  if (!condition) std::abort();
}

// Messages are one line of printable ASCII, whatever bytes the input had.
inline bool PrintableAscii(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x20 || c > 0x7e) return false;
  return true;
}

}  // namespace FuzzCheck
