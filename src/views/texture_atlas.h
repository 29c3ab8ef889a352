#pragma once

namespace tarnovelle {

// Keeps the scene graph's shared texture atlas at 512 x 512 pixels (1 MB) instead of the
// power of two above the window's size (8 MB for a 1280 x 720 window). The first picture a
// window draws creates its atlas, and on the software renderer creating a large one costs
// the first frame most of its time and keeps its memory for the whole run. Images up to
// 256 pixels (logos, icons) share the atlas; larger ones get a texture of their own size.
// Called before the first window; sizes the environment sets (QSG_ATLAS_WIDTH,
// QSG_ATLAS_HEIGHT) are kept.
void limitTextureAtlasSize();

} // namespace tarnovelle
