#include "Tavrix_f/Textures.h"

namespace Tavrix_f {

OneBased<std::uint16_t, TextureSlotCount> TextureNames;
OneBased<TTexture, TextureSlotCount> Textures;

void LoadTextures() {}

void ResetTextureTables() {
  TextureNames.Clear();
  Textures.Clear();
}

}  // namespace Tavrix_f
