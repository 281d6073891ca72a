// The start-up cost of the textures without GL: reading, decoding and
// converting the demo's images, one slot and all 21 slots as LoadTextures
// does them (GL calls find no context here, so the upload is left out).
#include <GL/gl.h>

#include <string>

#include <benchmark/benchmark.h>

#include "Tavrix_f/Textures.h"

namespace {

const std::string kImages = QUELVARN_IMAGE_DIR "/";

void BM_DecodeWallJpeg(benchmark::State& state) {
  for (auto _ : state) {
    Tavrix_f::TPicture picture;
    Tavrix_f::LoadPicture(kImages + "wall.jpg", picture);
    benchmark::DoNotOptimize(picture.Bitmap.Pixels.data());
  }
}
BENCHMARK(BM_DecodeWallJpeg)->Unit(benchmark::kMillisecond);

void BM_TwentyOneSlots(benchmark::State& state) {
  for (auto _ : state) {
    Tavrix_f::ResetTextureTables();
    for (int slot = 1; slot <= 21; ++slot)
      Tavrix_f::LoadTexture(slot, kImages + (slot <= 12 ? "wall.jpg" : slot <= 20 ? "pillar.jpg" : "sphere.jpg"),
                            GL_RGB8);
    benchmark::DoNotOptimize(Tavrix_f::Textures[21].RGBTexels.data());
  }
}
BENCHMARK(BM_TwentyOneSlots)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
