// Gamma tables.
#include "bitmapqorl/bitmaps/gamma_color.h"

#include <cmath>

namespace {

// A level on 0..255 truncated to an entry; the levels a gamma of 0 or below
// gives (infinite, NaN) are held to the table's range.
uint8_t Entry(float level) {
  if (!(level > 0.0f)) return 0;
  if (level >= 255.0f) return 255;
  return uint8_t(int(level));
}

}  // namespace

void CGammaColor::Init(float gamma) {
  const float inverse = 1.0f / gamma;
  for (int i = 0; i < 256; ++i) {
    const float level = float(i) / 255.0f;
    m_gamma[i] = Entry(std::pow(level, gamma) * 255.0f);
    m_degamma[i] = Entry(std::pow(level, inverse) * 255.0f);
  }
}
