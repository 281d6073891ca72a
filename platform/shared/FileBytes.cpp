// The portable part of TFileBytes: the whole file read, and the checks that
// it did not change meanwhile. The system's steps are in each platform's
// Files.cpp.
#include "platform/Platform.h"

namespace Platform {

bool TFileBytes::Read() {
  if (!error_.empty()) return false;
  bytes_.resize(std::size_t(size_));
  std::size_t done = 0;
  bool changed = false;
  while (error_.empty() && !changed) {
    if (done == bytes_.size()) {
      // One byte more than the size: a file that has grown shows.
      std::uint8_t extra = 0;
      const long n = ReadNative(&extra, 1, error_);
      changed = n > 0;
      if (n == 0) break;
      continue;
    }
    const long n = ReadNative(bytes_.data() + done, bytes_.size() - done, error_);
    changed = n == 0;  // cut short
    if (n > 0) done += std::size_t(n);
  }
  if (error_.empty() && (changed || !UnchangedNative())) error_ = "the file changed while it was read";
  if (error_.empty()) return true;
  bytes_ = {};
  return false;
}

}  // namespace Platform
