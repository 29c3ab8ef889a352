#pragma once

#include <QSize>

namespace tarnovelle {

// The window size to return to when full screen ends: 1280 × 720 until start-up stores the
// window's own size; replaced each time full screen is entered.
QSize &rememberedWindowSize();

} // namespace tarnovelle
