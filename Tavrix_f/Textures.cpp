#include "Tavrix_f/Textures.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <set>
#include <string>

#include "Tavrix_f/PictureFile.h"
#include "platform/Platform.h"

namespace Tavrix_f {

std::uint64_t TextureMemoryHeld = 0;
OneBased<std::uint16_t, TextureSlotCount> TextureNames;
OneBased<TTexture, TextureSlotCount> Textures;
TPicture ScratchPicture;
TTexture ScratchTexture;

namespace {

constexpr int kLoadedSlots = 21;

// The pictures already said to be too large for GL: a file that covers
// twelve slots is named once.
std::set<std::string> tooLargeSaid;

const char* FileOfSlot(int slot) {
  if (slot <= 12) return "wall.jpg";
  if (slot <= 20) return "pillar.jpg";
  return "sphere.jpg";
}

// Per texel, once loaded: the slot's RGB texels, and GL's own copy at 4.
constexpr std::uint64_t kKeptPerTexel = 3 + 4;

// A picture as its header describes it, and what its decode holds at its
// peak; all 0 when the file is missing, of a kind not read, unreadable, or
// larger than the budget itself, since its own load reports that in turn.
struct THeader {
  TImageSize size;
  std::uint64_t decodeBytes = 0;
};

THeader ReadHeader(const std::string& path, int maxSide) {
  const std::string entry = FindPictureEntry(path);
  const std::string upper = UpperCaseAscii(path);
  const std::string extension = ExtensionPart(upper);
  if (entry.empty() || (extension != ".JPG" && extension != ".BMP")) return {};
  const TPictureKind kind = extension == ".JPG" ? TPictureKind::Jpeg : TPictureKind::Bmp;
  TPicture unused;
  THeader header;
  // The read stops once the header has told what the decode would hold.
  const TAdmitRead look = [&](const TImageSize& size, std::uint64_t bytes) {
    if (size.Width == 0 && size.Height == 0) return bytes <= TextureMemoryBudget;
    header.decodeBytes = bytes;
    return false;
  };
  try {
    if (ReadPictureFile(entry, kind, upper, maxSide, unused, header.size, look) != TReadResult::OverBudget)
      return {};  // beyond GL's limit: never decoded
  } catch (...) {
    return {};
  }
  return header;
}

// The peak of loading a picture of the texels into a slot that keeps kept
// bytes a texel, on top of held: the decode, or after it the picture, the
// slot's texels and GL's copy together.
std::uint64_t LoadPeak(std::uint64_t held, std::uint64_t decodeBytes, std::uint64_t texels,
                       std::uint64_t kept) {
  return held + std::max(decodeBytes, texels * (3 + kept));
}

std::string Mebibytes(std::uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB"; }

bool IsRgbaFormat(std::uint16_t internalFormat) {
  return internalFormat == GL_RGBA2 || internalFormat == GL_RGBA4 || internalFormat == GL_RGBA8 ||
         internalFormat == GL_RGBA16;
}

}  // namespace

void LoadTextures() {
  const std::string directory = ExecutableDirectory();
  CheckTextureMemory(directory);
  InitTextures();
  for (int slot = 1; slot <= kLoadedSlots; ++slot)
    LoadTexture(slot, directory + FileOfSlot(slot), GL_RGB8);
}

void CheckTextureMemory(const std::string& directory) {
  const int maxSide = MaxTextureSide();
  struct TNeed {
    std::string path;
    THeader header;
    int slots = 0;
    std::uint64_t bytes = 0;
  };
  std::vector<TNeed> needs;
  std::uint64_t held = 0, total = 0;
  for (int slot = 1; slot <= kLoadedSlots; ++slot) {
    const std::string path = directory + FileOfSlot(slot);
    if (needs.empty() || needs.back().path != path) needs.push_back({path, ReadHeader(path, maxSide)});
    TNeed& need = needs.back();
    ++need.slots;
    const TImageSize& size = need.header.size;
    const std::uint64_t texels = std::uint64_t(size.Width) * std::uint64_t(size.Height);
    total = std::max(total, LoadPeak(held, need.header.decodeBytes, texels, kKeptPerTexel));
    need.bytes += texels * kKeptPerTexel;
    held += texels * kKeptPerTexel;
  }
  if (total <= TextureMemoryBudget) return;
  const TNeed& worst =
      *std::max_element(needs.begin(), needs.end(), [](const TNeed& a, const TNeed& b) { return a.bytes < b.bytes; });
  Platform::ShowErrorBox("Picture " + worst.path + " is " + std::to_string(worst.header.size.Width) + " x " +
                         std::to_string(worst.header.size.Height) + " pixels: its " + std::to_string(worst.slots) +
                         (worst.slots == 1 ? " texture" : " textures") + " would need " + Mebibytes(worst.bytes) +
                         " of memory, and loading the three pictures " + Mebibytes(total) + " at its peak, more than the " +
                         Mebibytes(TextureMemoryBudget) + " the textures may take. Use smaller pictures.");
  Platform::Halt(1);
}

void InitTextures() {
  ScratchPicture = TPicture{};
  TextureMemoryHeld = 0;
  // One name per request, as the slots are numbered.
  for (int k = 1; k <= TextureSlotCount; ++k) {
    GLuint name = 0;
    glGenTextures(1, &name);
    TextureNames[k] = std::uint16_t(name);
  }
  for (int k = 1; k <= TextureSlotCount; ++k) {
    TTexture& texture = Textures[k];
    texture.RGBATexels = {};
    texture.RGBTexels = {};
    texture.Format = GL_RGB;
    glBindTexture(GL_TEXTURE_2D, TextureNames[k]);
    // Enum values through the float variant, as floats.
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, 10497.0f);      // GL_REPEAT
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, 10497.0f);      // GL_REPEAT
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, 9729.0f);   // GL_LINEAR
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, 9729.0f);   // GL_LINEAR: no mipmaps needed
    // The environment is not part of the texture object; setting it with
    // every name leaves modulation in force for the scene.
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, 8448.0f);  // GL_MODULATE
  }
}

void LoadTexture(int slot, const std::string& path, std::uint16_t internalFormat) {
  TTexture& texture = Textures[slot];
  texture.Format = IsRgbaFormat(internalFormat) ? GL_RGBA : GL_RGB;
  const std::uint64_t kept = (texture.Format == GL_RGBA ? 4 : 3) + 4;
  try {
    LoadPicture(path, ScratchPicture, kept);
    texture.FileName = FileNamePart(path);
    BuildTexels(slot, ScratchPicture);
  } catch (const std::bad_alloc&) {
    ScratchPicture = TPicture{};
    Platform::ShowErrorBox("Picture " + path + " could not be loaded: the memory ran out (" +
                           Mebibytes(TextureMemoryHeld) + " held by the textures loaded before it).");
    Platform::Halt(1);
  }
  UploadTexture(slot, internalFormat);
  TextureMemoryHeld += std::uint64_t(texture.Width) * texture.Height * kept;
}

void LoadPicture(const std::string& path, TPicture& target, std::uint64_t keptPerTexel) {
  // Messages name the path as it was looked for; the file itself is found
  // in any letter case, and its extension is compared in any case too.
  const std::string entry = FindPictureEntry(path);
  if (entry.empty()) {
    Platform::ShowErrorBox("Picture " + path + " not found !!!");
    Platform::Halt(1);  // the demo cannot run without it
  }
  const std::string extension = UpperCaseAscii(ExtensionPart(path));
  TPictureKind kind;
  if (extension == ".JPG")
    kind = TPictureKind::Jpeg;
  else if (extension == ".BMP")
    kind = TPictureKind::Bmp;
  else
    return;  // not a kind we read: the previous image stays

  const int maxSide = MaxTextureSide();
  TImageSize size;
  std::uint64_t peak = 0;
  TAdmitRead admit;
  if (keptPerTexel > 0) {
    // The previous picture's memory is this one's to use.
    target = TPicture{};
    admit = [&](const TImageSize& s, std::uint64_t bytes) {
      peak = LoadPeak(TextureMemoryHeld, bytes, std::uint64_t(s.Width) * std::uint64_t(s.Height), keptPerTexel);
      return peak <= TextureMemoryBudget;
    };
  }
  const TReadResult result = ReadPictureFile(entry, kind, path, maxSide, target, size, admit);
  if (result == TReadResult::OverBudget) {
    const std::string what = size.Width == 0 && size.Height == 0
                                 ? "a file of " + Mebibytes(peak - TextureMemoryHeld)
                                 : std::to_string(size.Width) + " x " + std::to_string(size.Height) + " pixels";
    Platform::ShowErrorBox("Picture " + path + " is " + what + ": loading it would bring the memory of the textures to " +
                           Mebibytes(peak) + ", more than the " + Mebibytes(TextureMemoryBudget) +
                           " they may take. Use smaller pictures.");
    Platform::Halt(1);
  }
  if (result == TReadResult::TooLarge) {
    if (tooLargeSaid.insert(path).second)
      std::fprintf(stderr,
                   "Picture %s is %d x %d, larger than the %d texels per side this GL takes: "
                   "the textures that use it stay without an image\n",
                   path.c_str(), size.Width, size.Height, maxSide);
    target = TPicture{};
  }
}

void BuildTexels(int slot, const TPicture& picture) {
  TTexture& texture = Textures[slot];
  const TBitmap& bitmap = picture.Bitmap;
  texture.Width = std::uint16_t(bitmap.Width);
  texture.Height = std::uint16_t(bitmap.Height);
  if (texture.Format == GL_RGB) {
    texture.RGBTexels = bitmap.Pixels;  // already top-down RGB rows
    return;
  }
  const std::size_t count = std::size_t(bitmap.Width) * std::size_t(bitmap.Height);
  texture.RGBATexels.assign(count * 4, 0);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* in = &bitmap.Pixels[3 * i];
    std::uint8_t* out = &texture.RGBATexels[4 * i];
    out[0] = in[0], out[1] = in[1], out[2] = in[2];
    out[3] = in[0] + in[1] + in[2] == 0 ? 0 : 255;  // pure black is transparent
  }
}

void UploadTexture(int slot, std::uint16_t internalFormat) {
  TTexture& texture = Textures[slot];
  texture.Modified = false;
  glBindTexture(GL_TEXTURE_2D, TextureNames[slot]);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);  // texel rows are tightly packed
  const bool rgb = texture.Format == GL_RGB;
  const std::uint8_t* texels = rgb ? texture.RGBTexels.data() : texture.RGBATexels.data();
  glTexImage2D(GL_TEXTURE_2D, 0, GLint(internalFormat), texture.Width, texture.Height, 0,
               rgb ? GL_RGB : GL_RGBA, GL_UNSIGNED_BYTE, texels);
}

int MaxTextureSide() {
  GLint side = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);  // stays 0 without a context
  return side <= 0 || side > 65535 ? 65535 : side;
}

void ResetTextureTables() {
  tooLargeSaid.clear();
  TextureMemoryHeld = 0;
  TextureNames.Clear();
  Textures.Clear();
  ScratchPicture = TPicture{};
  ScratchTexture = TTexture{};
}

}  // namespace Tavrix_f
