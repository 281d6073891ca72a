// The texture table: 256 slots, each a GL texture name with fixed sampling
// parameters; slots 1-21 get their images from the files beside the
// executable ("wall.jpg" 1-12, "pillar.jpg" 13-20, "sphere.jpg" 21).
//
// Conventions
// - Slots are indexed 1 to 256; slot k of Textures and of TextureNames
//   describe the same texture.
// - Texel rows are tightly packed, row 0 is the image's top row, texels run
//   left to right, red first (RGB, or RGBA with alpha 0 for pure black).
// - Everything here runs once during start-up with the GL context current.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Tavrix_f/Tables.h"

namespace Tavrix_f {

constexpr int TextureSlotCount = 256;

struct TTexture {
  std::uint32_t Format = 0;  // GL_RGB or GL_RGBA
  std::string FileName;      // as the caller gave it, without directory
  std::vector<std::uint8_t> RGBTexels;   // Width * Height * 3 when GL_RGB
  std::vector<std::uint8_t> RGBATexels;  // Width * Height * 4 when GL_RGBA
  std::uint16_t Width = 0;
  std::uint16_t Height = 0;
  bool Modified = false;
};

extern OneBased<std::uint16_t, TextureSlotCount> TextureNames;
extern OneBased<TTexture, TextureSlotCount> Textures;

// Names and configures all 256 slots, then loads slots 1 to 21.
void LoadTextures();

// Back to the static start state: every record zero, every name 0.
void ResetTextureTables();

}  // namespace Tavrix_f
