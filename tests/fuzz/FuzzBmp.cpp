// libFuzzer target: the BMP reader on arbitrary bytes. Refusing a file with
// EInvalidGraphic is the expected answer to most inputs; anything else the
// sanitizers or libFuzzer see is a finding.
#include <cstddef>
#include <cstdint>

#include "Tavrix_f/Picture.h"

constexpr int kMaxSide = 4096;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Tavrix_f::TPicture picture;
  Tavrix_f::TImageSize imageSize;
  try {
    Tavrix_f::ReadBmp({data, size}, "FUZZ.BMP", kMaxSide, picture, imageSize);
  } catch (const Tavrix_f::EInvalidGraphic&) {
  }
  return 0;
}
