// CGammaColor: a gamma curve and its inverse applied to the three colour
// channels of a CRGBColor through two 256-entry tables.
#pragma once

#include <cstdint>

#include "qorltools/runtime/rgb_color.h"

class CGammaColor {
 public:
  CGammaColor() : CGammaColor(1.3f) {}
  explicit CGammaColor(float gamma) { Init(gamma); }
  virtual ~CGammaColor() {}

  // Refills both tables: entry i is (i / 255) raised to gamma (to 1 /
  // gamma for the inverse) times 255, truncated.
  void Init(float gamma);

  // The corrected red, green and blue with alpha 255 (the source alpha is
  // not carried over).
  CRGBColor GetGammaColor(const CRGBColor& colour) const { return Apply(m_gamma, colour); }
  CRGBColor GetDegammaColor(const CRGBColor& colour) const { return Apply(m_degamma, colour); }

  uint8_t GetGammaEntry(int i) const { return m_gamma[i & 0xFF]; }
  uint8_t GetDegammaEntry(int i) const { return m_degamma[i & 0xFF]; }

 private:
  static CRGBColor Apply(const uint8_t (&table)[256], const CRGBColor& colour) {
    CRGBColor out;
    out.r = table[colour.r], out.g = table[colour.g], out.b = table[colour.b];
    return out;
  }

  uint8_t m_gamma[256];
  uint8_t m_degamma[256];
};
