// libFuzzer target: the JPEG reader on arbitrary bytes. A fatal decoder
// error is the expected answer to most inputs; anything else the sanitizers
// or libFuzzer see (a crash, a bad read, a leak, a hang) is a finding.
#include <cstddef>
#include <cstdint>

#include "Tavrix_f/Picture.h"

// Big enough for every path of the decoder, small enough that a header
// claiming a huge image costs the fuzzer no time.
constexpr int kMaxSide = 1024;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Tavrix_f::TPicture picture;
  Tavrix_f::TImageSize imageSize;
  try {
    Tavrix_f::ReadJpeg({data, size}, "FUZZ.JPG", kMaxSide, picture, imageSize);
  } catch (const Tavrix_f::EJPEG&) {
  }
  return 0;
}
