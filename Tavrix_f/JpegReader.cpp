// JPEG through libjpeg. libjpeg reports a fatal error by calling the error
// manager's error_exit, which must not return. Throwing a C++ exception
// through libjpeg's C frames is not safe, so error_exit jumps back with
// longjmp to the guard around the one libjpeg call that failed, and the
// guard's caller, a plain C++ frame, throws EJPEG. Nothing with a destructor
// lives between the guard and libjpeg, so the jump skips no clean-up.
#include <csetjmp>
#include <cstddef>
#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jpeglib.h>

#include "Tavrix_f/Picture.h"

namespace Tavrix_f {
namespace {

struct TErrorManager {
  jpeg_error_mgr pub;  // first, so libjpeg's pointer to it is ours too
  std::jmp_buf jump;
};

void JumpOnError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<TErrorManager*>(info->err)->jump, 1);
}

// Warnings and trace messages: the image is used as decoded, and nothing is
// printed.
void IgnoreMessage(j_common_ptr, int) {}
void IgnoreOutput(j_common_ptr) {}

class TDecoder {
 public:
  explicit TDecoder(const std::string& name) : name_(name) {
    info_.err = jpeg_std_error(&errors_.pub);
    errors_.pub.error_exit = JumpOnError;
    errors_.pub.emit_message = IgnoreMessage;
    errors_.pub.output_message = IgnoreOutput;
    try {
      Run([this] { jpeg_create_decompress(&info_); });
    } catch (...) {
      jpeg_destroy_decompress(&info_);  // what was made before the failure
      throw;
    }
  }
  ~TDecoder() { jpeg_destroy_decompress(&info_); }  // safe after any failure
  TDecoder(const TDecoder&) = delete;
  TDecoder& operator=(const TDecoder&) = delete;

  jpeg_decompress_struct& Info() { return info_; }

  // Runs one step of libjpeg work; a fatal error in it becomes EJPEG.
  template <class Step>
  void Run(Step&& step) {
    if (!Guarded(step)) Throw();
  }

 private:
  template <class Step>
  bool Guarded(Step& step) {
    if (setjmp(errors_.jump)) return false;
    step();
    return true;
  }

  [[noreturn]] void Throw() {
    char words[JMSG_LENGTH_MAX] = {};
    errors_.pub.format_message(reinterpret_cast<j_common_ptr>(&info_), words);
    const int code = errors_.pub.msg_code;
    throw EJPEG(code, "JPEG error #" + std::to_string(code) + ": " + name_ + ": " + words);
  }

  jpeg_decompress_struct info_{};
  TErrorManager errors_{};
  const std::string& name_;
};

std::uint8_t Scale255(unsigned a, unsigned b) { return std::uint8_t((a * b + 127) / 255); }

// CMYK (also what libjpeg makes of YCCK) to RGB. Adobe's files, by far the
// most common, store the inks inverted: 255 is no ink.
void CmykRowToRgb(const std::uint8_t* cmyk, std::uint8_t* rgb, unsigned width, bool inverted) {
  for (unsigned x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
    unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    rgb[0] = Scale255(c, k);
    rgb[1] = Scale255(m, k);
    rgb[2] = Scale255(y, k);
  }
}

// What libjpeg holds for a whole image's coefficients, which it keeps when the
// image comes in several scans (progressive, or one scan per component): two
// bytes each, the blocks of each component padded to whole MCUs. Known once
// the header and the first scan's header are read.
std::uint64_t CoefficientBytes(const jpeg_decompress_struct& info) {
  if (!info.progressive_mode && info.comps_in_scan >= info.num_components) return 0;
  std::uint64_t bytes = 0;
  for (int c = 0; c < info.num_components; ++c) {
    const jpeg_component_info& component = info.comp_info[c];
    const std::uint64_t h = unsigned(component.h_samp_factor), v = unsigned(component.v_samp_factor);
    const std::uint64_t across = (component.width_in_blocks + h - 1) / h * h;
    const std::uint64_t down = (component.height_in_blocks + v - 1) / v * v;
    bytes += across * down * DCTSIZE2 * sizeof(JCOEF);
  }
  return bytes;
}

}  // namespace

TReadResult ReadJpeg(std::span<const std::uint8_t> bytes, const std::string& name, int maxSide,
                     TPicture& target, TImageSize& size, const TAdmitRead& admit) {
  TDecoder decoder(name);
  jpeg_decompress_struct& info = decoder.Info();
  // An empty buffer is libjpeg's "Empty input file" error.
  decoder.Run([&] { jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size())); });
  decoder.Run([&] { jpeg_read_header(&info, TRUE); });

  size = {int(info.image_width), int(info.image_height)};
  if (info.image_width > unsigned(maxSide) || info.image_height > unsigned(maxSide))
    return TReadResult::TooLarge;

  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  if (admit && !admit(size, bytes.size() + std::uint64_t(info.image_width) * info.image_height * 3 +
                                (cmyk ? std::uint64_t(info.image_width) * 4 : 0) + CoefficientBytes(info)))
    return TReadResult::OverBudget;
  // Greyscale and YCbCr become RGB inside libjpeg; it refuses what it cannot
  // convert with an error of its own.
  info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  decoder.Run([&] { jpeg_start_decompress(&info); });

  const unsigned width = info.output_width, height = info.output_height;
  TBitmap bitmap;
  bitmap.Width = int(width);
  bitmap.Height = int(height);
  bitmap.Pixels.resize(std::size_t(width) * height * 3);
  std::vector<std::uint8_t> cmykRow(cmyk ? std::size_t(width) * 4 : 0);

  while (info.output_scanline < height) {
    std::uint8_t* rgbRow = bitmap.Pixels.data() + std::size_t(info.output_scanline) * width * 3;
    JSAMPROW row = cmyk ? cmykRow.data() : rgbRow;
    JDIMENSION read = 0;
    decoder.Run([&] { read = jpeg_read_scanlines(&info, &row, 1); });
    // A memory source never suspends; should it ever deliver nothing, the
    // rows not read stay black rather than loop for ever.
    if (read == 0) break;
    if (cmyk) CmykRowToRgb(cmykRow.data(), rgbRow, width, info.saw_Adobe_marker);
  }
  // The rest of the file after the last row is not needed; destroying the
  // decoder ends it without reading further.
  target.Bitmap = std::move(bitmap);
  return TReadResult::Loaded;
}

}  // namespace Tavrix_f
