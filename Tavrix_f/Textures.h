// The texture table: 256 slots, each a GL texture name with fixed sampling
// parameters; slots 1-21 get their images from the files beside the
// executable ("wall.jpg" 1-12, "pillar.jpg" 13-20, "sphere.jpg" 21).
//
// Conventions
// - Slots are indexed 1 to 256; slot k of Textures and of TextureNames
//   describe the same texture.
// - Texel rows are tightly packed, row 0 is the image's top row, texels run
//   left to right, red first (RGB, or RGBA with alpha 0 for pure black).
// - Every slot is read, decoded, converted and uploaded on its own, even
//   where slots share a file: each has its own texture object and texels.
// - Everything here runs once during start-up with the GL context current.
// - Images are uploaded at their own size (no rescaling, no mipmaps). One
//   wider or taller than GL's largest texture (or than the 16-bit sizes
//   hold) is not decoded: a warning goes to stderr and its slot stays 0 x 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Tavrix_f/Picture.h"
#include "Tavrix_f/Tables.h"

namespace Tavrix_f {

constexpr int TextureSlotCount = 256;

// The most that loading the slots may hold at any moment: 2 GiB. Counted
// are the loaded slots' texels and GL's copies of them (4 bytes a texel),
// and for the slot being loaded the larger of its decode (the file's bytes,
// the pixels, the decoder's own buffers) and what follows it (the picture,
// the slot's texels and GL's copy, all at once).
constexpr std::uint64_t TextureMemoryBudget = std::uint64_t(2) << 30;

// What the slots loaded so far hold, their texels and GL's copies.
extern std::uint64_t TextureMemoryHeld;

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

// The target of every load; after LoadTextures it holds the last image read.
extern TPicture ScratchPicture;
// Staging for the bitmap's pixels on their way to texels. The pictures here
// already hold top-down RGB rows, so no staging copy is made and it stays
// zero and empty.
extern TTexture ScratchTexture;

// Checks the memory the pictures need (CheckTextureMemory), names and
// configures all 256 slots, then loads slots 1 to 21.
void LoadTextures();

// Works out, from the headers of the pictures in directory alone, the peak
// that loading slots 1 to 21 will reach, as TextureMemoryBudget counts it.
// Above the budget it shows an error box naming the picture that needs the
// most, its size in pixels and the memory, and ends the program with exit
// code 1, before anything is decoded. Pictures that are missing or
// unreadable count nothing here; their own loads report them, and each load
// checks its own header again.
void CheckTextureMemory(const std::string& directory);

// Empties ScratchPicture, asks GL for 256 names one at a time (keeping the
// low 16 bits of each), resets every record to GL_RGB without texels and
// gives every name its wrap, filter and environment settings.
void InitTextures();

// Loads the image file at path into the slot and uploads it. The slot's
// layout is RGBA for the internal formats GL_RGBA2, 4, 8 and 16, RGB for
// every other one. What the slot holds is added to TextureMemoryHeld. Memory
// that runs out all the same shows an error box naming the file, and ends
// the program with exit code 1.
void LoadTexture(int slot, const std::string& path, std::uint16_t internalFormat);

// Reads the file into target by the extension of the path, in any letter
// case: ".jpg" as JPEG, ".bmp" as BMP; any other extension leaves target as
// it was. A missing file shows "Picture <path> not found !!!" in an error
// box and ends the program with exit code 1. A file that cannot be read
// raises the reader's exception. Messages name the path as given. With
// keptPerTexel above 0 (the bytes a texel that the slot will keep, GL's copy
// included) the load's peak is checked against TextureMemoryBudget on top
// of TextureMemoryHeld, from the file's size and then from its header; above
// it an error box says so and the program ends with exit code 1, before the
// memory is taken.
void LoadPicture(const std::string& path, TPicture& target, std::uint64_t keptPerTexel = 0);

// Sets the slot's size and fills its texel buffer from the picture.
void BuildTexels(int slot, const TPicture& picture);

// Binds the slot's name and hands its texels to GL at level 0.
void UploadTexture(int slot, std::uint16_t internalFormat);

// The largest width or height a slot takes: GL_MAX_TEXTURE_SIZE of the
// current context, at most 65535; 65535 when no context answers.
int MaxTextureSide();

// Back to the static start state: every record zero, every name 0.
void ResetTextureTables();

}  // namespace Tavrix_f
