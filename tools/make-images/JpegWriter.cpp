/*
 * Compresses one image into memory with libjpeg and saves byte vectors to disk. Encode follows the
 * library's fixed order: error handler, compressor, destination, image description, defaults,
 * options, then the rows.
 */
#include "tools/make-images/JpegWriter.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace JpegWriter {

std::vector<std::uint8_t> Encode(int width, int height, TSamples samples,
                                 const std::vector<std::uint8_t>& pixels, const TOptions& options) {
  jpeg_compress_struct info{};
  // The error handler has to be in place before jpeg_create_compress, which may already report
  // through it.
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // A null buffer of size 0 makes libjpeg allocate and grow the memory itself.
  jpeg_mem_dest(&info, &buffer, &size);

  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  switch (samples) {
    case TSamples::Rgb: info.input_components = 3, info.in_color_space = JCS_RGB; break;
    case TSamples::Grey: info.input_components = 1, info.in_color_space = JCS_GRAYSCALE; break;
    case TSamples::Cmyk: info.input_components = 4, info.in_color_space = JCS_CMYK; break;
  }
  // Derives its settings from in_color_space, so it follows the switch, and it resets the
  // parameters, so the options come after it.
  jpeg_set_defaults(&info);
  if (samples == TSamples::Cmyk)  // writes the Adobe marker too
    jpeg_set_colorspace(&info, options.Stored == TStored::Ycck ? JCS_YCCK : JCS_CMYK);
  jpeg_set_quality(&info, options.Quality, TRUE);
  // The scan script depends on the stored colour space, which must be settled by now.
  if (options.Progressive) jpeg_simple_progression(&info);
  if (options.FullChroma)
    for (int c = 0; c < info.num_components; ++c)
      info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  info.restart_in_rows = options.RestartRows;
  info.arith_code = options.Arithmetic;

  jpeg_start_compress(&info, TRUE);
  const std::size_t stride = std::size_t(width) * std::size_t(info.input_components);
  while (info.next_scanline < info.image_height) {
    // libjpeg's row type is not const, though the rows are only read; next_scanline moves on with
    // each row written.
    JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + info.next_scanline * stride);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);

  std::vector<std::uint8_t> bytes(buffer, buffer + size);
  // Destroying the compressor does not release this buffer; the caller owns it.
  std::free(buffer);
  return bytes;
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Closes the file even after a short write, and counts a failed close, since buffered bytes may
  // reach the disk only then.
  return std::fclose(file) == 0 && written;
}

}  // namespace JpegWriter
