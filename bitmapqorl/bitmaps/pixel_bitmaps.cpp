// The integer pixel classes: names, transparency and SPix conversions.
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"

#include "bitmapqorl/resources/bitmapqorl_resources.h"

namespace {

void LoadName(CXTString<wchar_t>& text, unsigned int id) { text = LoadResourceString(id, nullptr); }

// Works on any pixel record with an 8-bit member a: 0 becomes 255, 200 becomes 55, and a second
// pass restores the original.
template <class PIXEL>
void InvertTransparency(PIXEL* pixels, size_t count) {
  for (size_t i = 0; i < count; ++i) pixels[i].a = uint8_t(255 - pixels[i].a);
}

}  // namespace

// Each class that declares its own GetTypeName needs one line below; without it the override has
// no definition and the program does not link.
#define XIMPLEMENT_TYPE_NAME(name, id) \
  void name::GetTypeName(CXTString<wchar_t>& text) const { LoadName(text, id); }

XIMPLEMENT_TYPE_NAME(rgbBitmap, IDS_BITMAP_RGB)
XIMPLEMENT_TYPE_NAME(backgroundBitmap, IDS_BITMAP_BACKGROUND)
XIMPLEMENT_TYPE_NAME(materialcolorBitmap, IDS_BITMAP_MATERIALCOLOR)
XIMPLEMENT_TYPE_NAME(transparencyBitmap, IDS_BITMAP_TRANSPARENCY)
XIMPLEMENT_TYPE_NAME(weightBitmap, IDS_BITMAP_WEIGHT)
XIMPLEMENT_TYPE_NAME(rgbaBitmap, IDS_BITMAP_RGBA)
XIMPLEMENT_TYPE_NAME(nonclampedBitmap, IDS_BITMAP_NONCLAMPED)
XIMPLEMENT_TYPE_NAME(g8Bitmap, IDS_BITMAP_G8)
XIMPLEMENT_TYPE_NAME(alphaBitmap, IDS_BITMAP_ALPHA)
XIMPLEMENT_TYPE_NAME(coverageBitmap, IDS_BITMAP_COVERAGE)
XIMPLEMENT_TYPE_NAME(materialBitmap, IDS_BITMAP_MATERIAL)
XIMPLEMENT_TYPE_NAME(gaBitmap, IDS_BITMAP_GA)
XIMPLEMENT_TYPE_NAME(g16Bitmap, IDS_BITMAP_G16)
XIMPLEMENT_TYPE_NAME(objectBitmap, IDS_BITMAP_OBJECT)
XIMPLEMENT_TYPE_NAME(coverage16Bitmap, IDS_BITMAP_COVERAGE16)
XIMPLEMENT_TYPE_NAME(rgbShortBitmap, IDS_BITMAP_RGBSHORT)
XIMPLEMENT_TYPE_NAME(cmykBitmap, IDS_BITMAP_CMYK)

// --- RGB with transparency ---------------------------------------------------

bool rgbaBitmap::InvertAlpha() {
  InvertTransparency(m_pPixels, GetPixelCount());
  return true;
}

// Scales the caller's SPix down in place, so s may come back changed.
void rgbaBitmap::FromSPixel(SPix& s, rgbaPixel* pixel) const {
  s.Normalize8();
  pixel->r = uint8_t(s.r), pixel->g = uint8_t(s.g), pixel->b = uint8_t(s.b);
  // Without the alpha flag the target keeps its old transparency, so writing a plain colour does
  // not make a pixel opaque.
  if (s.flags & SPIX_ALPHA) pixel->a = uint8_t(s.a);
}

// Stops at the first mismatch. A bitmap with no pixels matches any value, so it counts as both
// fully opaque and fully transparent.
bool rgbaBitmap::CheckAlphaValue(unsigned int value) const {
  const size_t count = GetPixelCount();
  for (size_t i = 0; i < count; ++i)
    if (m_pPixels[i].a != value) return false;
  return true;
}

// Returns a new bitmap that the caller owns; neither source is changed. The equal sizes checked
// first let one index run over all three pixel blocks.
rgbaBitmap* rgbaBitmap::CreateRGBABitmap(const rgbBitmap* colour, const Bitmap* alpha, int invert) {
  if (colour == nullptr || alpha == nullptr) return nullptr;
  if (alpha->GetWidth() != colour->GetWidth() || alpha->GetHeight() != colour->GetHeight()) return nullptr;
  if (alpha->GetType() != BITMAP_G8 && alpha->GetType() != BITMAP_ALPHA) return nullptr;
  // A grey tag on another family has no grey bytes to read.
  if (alpha->GetBaseClass() != BITMAP_G8) return nullptr;
  // The cast relies on the family check above, since the type tag alone does not prove the storage
  // layout.
  const auto* grey = static_cast<const g8Bitmap*>(alpha);
  auto* made = new rgbaBitmap(colour->GetWidth(), colour->GetHeight());
  const size_t count = made->GetPixelCount();
  const rgbPixel* c = colour->GetPixels();
  const g8Pixel* a = grey->GetPixels();
  rgbaPixel* out = made->GetPixels();
  // With invert, a grey value of 200 is stored as transparency 55; without it, as 200.
  for (size_t i = 0; i < count; ++i)
    out[i] = rgbaPixel{c[i].r, c[i].g, c[i].b, uint8_t(invert ? 255 - a[i].v : a[i].v)};
  return made;
}

// --- grey with transparency --------------------------------------------------

bool gaBitmap::InvertAlpha() {
  InvertTransparency(m_pPixels, GetPixelCount());
  return true;
}

void gaBitmap::FromSPixel(SPix& s, gaPixel* pixel) const {
  s.Normalize8();
  // The mean is taken in 32 bits, where three 8-bit channels cannot overflow, and rounds down: 10,
  // 20 and 40 give 23.
  pixel->v = uint8_t((s.r + s.g + s.b) / 3);
  if (s.flags & SPIX_ALPHA) pixel->a = uint8_t(s.a);
}

// --- 16-bit grey -------------------------------------------------------------

void g16Bitmap::ToSPixel(const g16Pixel* pixel, SPix& s) const {
  // Init clears the fourth channel too, so no transparency from an earlier use of s remains.
  s.Init();
  // The grey word goes into the upper half of each channel: 0x1234 becomes 0x12340000.
  s.r = s.g = s.b = uint32_t(pixel->v) << 16;
  s.flags = SPIX_COLOR | SPIX_32BIT;
}

void g16Bitmap::FromSPixel(SPix& s, g16Pixel* pixel) const {
  s.Normalize32();
  // Three 32-bit channels can add up to more than 32 bits hold, hence the 64-bit sum. Equal
  // channels of 0x12340000 average to themselves, and the shift gives back 0x1234.
  const uint64_t sum = uint64_t(s.r) + s.g + s.b;
  pixel->v = uint16_t((sum / 3) >> 16);
}
