// The bitmap base: factory, families, attributes, conversions, colour
// comparison and automatic crop.
#include "bitmapqorl/bitmaps/bitmap.h"

#include <atomic>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "bitmapqorl/bitmaps/float_bitmaps.h"
#include "bitmapqorl/bitmaps/image_library.h"
#include "bitmapqorl/bitmaps/indexed_bitmap.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "qorltools/runtime/xexception.h"

namespace {

// The families whose pixels this file reads as RGBA bytes itself: exactly
// the bytes the image library gives for them (grey replicated, the 16-bit
// words widened, transparency 0 where the family has none).
bool IsByteFamily(BitmapType family) {
  // This list and the cases of ReadRowAsRGBA must stay in step: a family named here without a case
  // there would pass the check, yet its rows would never be written.
  return family == BITMAP_RGB || family == BITMAP_RGBA || family == BITMAP_G8 || family == BITMAP_GA ||
         family == BITMAP_RGBSHORT;
}

// Row y of a bitmap of a byte family as RGBA pixels.
void ReadRowAsRGBA(const Bitmap& bitmap, int y, rgbaPixel* out) {
  // The caller provides room for GetWidth() pixels in out. The family, not the type tag, picks the
  // cast, since the tag only says what a channel means while the family says how its bytes lie.
  const int width = bitmap.GetWidth();
  switch (bitmap.GetBaseClass()) {
    case BITMAP_RGB: {
      const rgbPixel* p = static_cast<const rgbBitmap&>(bitmap).GetLine(y);
      for (int x = 0; x < width; ++x) out[x] = rgbaPixel{p[x].r, p[x].g, p[x].b, 0};
      break;
    }
    case BITMAP_RGBA: {
      const rgbaPixel* p = static_cast<const rgbaBitmap&>(bitmap).GetLine(y);
      for (int x = 0; x < width; ++x) out[x] = p[x];
      break;
    }
    case BITMAP_G8: {
      const g8Pixel* p = static_cast<const g8Bitmap&>(bitmap).GetLine(y);
      for (int x = 0; x < width; ++x) out[x] = rgbaPixel{p[x].v, p[x].v, p[x].v, 0};
      break;
    }
    case BITMAP_GA: {
      const gaPixel* p = static_cast<const gaBitmap&>(bitmap).GetLine(y);
      for (int x = 0; x < width; ++x) out[x] = rgbaPixel{p[x].v, p[x].v, p[x].v, p[x].a};
      break;
    }
    case BITMAP_RGBSHORT: {
      const rgbShortPixel* p = static_cast<const rgbShortBitmap&>(bitmap).GetLine(y);
      for (int x = 0; x < width; ++x) {
        const SPix s(&p[x]);
        out[x] = rgbaPixel{uint8_t(s.r), uint8_t(s.g), uint8_t(s.b), 0};
      }
      break;
    }
    default:
      // Another family leaves out untouched, so callers check with IsByteFamily or convert first.
      break;
  }
}

// The whole image as RGBA pixels: the bitmap's own block for the RGBA
// family, else a copy (through the image library for the families this
// file does not read itself).
class RgbaView {
 public:
  // For an RGBA source the view only borrows the pixel block, so the bitmap must outlive the view
  // and must not be resized or give its pixels away meanwhile.
  explicit RgbaView(Bitmap& bitmap) {
    Bitmap* source = &bitmap;
    if (!IsByteFamily(bitmap.GetBaseClass())) {
      m_pConverted = bitmap.ConvertToType(BITMAP_RGBA, false);
      // A failed conversion leaves m_pPixels null, which IsValid reports; At must not be called on
      // such a view.
      if (m_pConverted == nullptr) return;
      source = m_pConverted;
    }
    m_nWidth = source->GetWidth();
    m_nHeight = source->GetHeight();
    if (source->GetBaseClass() == BITMAP_RGBA) {
      m_pPixels = static_cast<rgbaBitmap*>(source)->GetPixels();
      return;
    }
    // Both sides are widened to size_t before the multiplication, so the pixel count is not
    // computed in int.
    m_copy.resize(size_t(m_nWidth) * size_t(m_nHeight));
    for (int y = 0; y < m_nHeight; ++y) ReadRowAsRGBA(*source, y, &m_copy[size_t(y) * size_t(m_nWidth)]);
    m_pPixels = m_copy.data();
  }
  ~RgbaView() { DeleteMe(m_pConverted); }
  // A copied view would release m_pConverted a second time, and its m_pPixels would still point
  // into the first view's storage.
  RgbaView(const RgbaView&) = delete;
  RgbaView& operator=(const RgbaView&) = delete;

  bool IsValid() const { return m_pPixels != nullptr; }
  int Width() const { return m_nWidth; }
  int Height() const { return m_nHeight; }
  // Rows follow each other without padding, so pixel (x, y) sits at y * width + x: in a picture 10
  // wide, (3, 2) is element 23. The coordinates are not checked.
  const rgbaPixel& At(int x, int y) const { return m_pPixels[size_t(y) * size_t(m_nWidth) + size_t(x)]; }

 private:
  Bitmap* m_pConverted = nullptr;
  std::vector<rgbaPixel> m_copy;
  const rgbaPixel* m_pPixels = nullptr;
  int m_nWidth = 0;
  int m_nHeight = 0;
};

// The three colour bytes weighted by the opacity, truncated.
rgbPixel Weighted(const rgbaPixel& p) {
  // The fourth byte is transparency: 0 is opaque and 255 fully transparent. A red of 200 with a =
  // 55 gives 200 * 200 / 255 = 156.86, stored as 156; with a = 255 every colour becomes black.
  const double opacity = 255 - p.a;
  return rgbPixel{uint8_t(int(p.r * opacity / 255.0)), uint8_t(int(p.g * opacity / 255.0)),
                  uint8_t(int(p.b * opacity / 255.0))};
}

bool SameColour(const rgbPixel& a, const rgbPixel& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// The border test of the automatic crop.
class CropTest {
 public:
  // The test keeps a reference to the view, so the view has to be declared before it and live at
  // least as long.
  CropTest(const RgbaView& view, AutoCropMode mode) : m_view(view), m_bAlpha(mode == AUTOCROP_ALPHA) {}
  bool IsBorder(int x, int y, const rgbPixel& reference) const {
    const rgbaPixel& p = m_view.At(x, y);
    // In alpha mode a border pixel must be fully transparent. Its weighted colour is then black
    // whatever its stored bytes are, so it only matches a reference that is black after weighting,
    // as a fully transparent corner is.
    return (!m_bAlpha || p.a == 255) && SameColour(Weighted(p), reference);
  }
  bool RowIsBorder(int y, const rgbPixel& reference) const {
    for (int x = 0; x < m_view.Width(); ++x)
      if (!IsBorder(x, y, reference)) return false;
    return true;
  }
  bool ColumnIsBorder(int x, const rgbPixel& reference) const {
    for (int y = 0; y < m_view.Height(); ++y)
      if (!IsBorder(x, y, reference)) return false;
    return true;
  }

 private:
  const RgbaView& m_view;
  bool m_bAlpha;
};

}  // namespace

// --- lifetime ---------------------------------------------------------------------

Bitmap::~Bitmap() {
  // The base holds no pointer to the pixels and so frees only the attribute bag; the block belongs
  // to the class that allocated it.
  m_nWidth = 0;
  m_nHeight = 0;
  delete m_pCustomData;
  m_pCustomData = nullptr;
}

int Bitmap::DeleteIfNeeded(bool doDelete) {
  // The result comes from the parameter and not from a member, because the object may be gone
  // after DeleteMe.
  if (doDelete) DeleteMe(this);
  return doDelete;
}

void* Bitmap::AllocatePixels(int width, int height, int pixelSize) {
  // Negative sides are refused before the casts below, which would turn them into huge unsigned
  // values.
  if (width < 0 || height < 0) XThrowException<CXInvalidArgException>();
  if (width == 0 || height == 0) return nullptr;
  // Sizes stay within what the int-valued memory size can express.
  const unsigned long long bytes = (unsigned long long)width * (unsigned long long)height * (unsigned)pixelSize;
  // With 4 bytes per pixel, 23170 x 23170 needs 2147395600 bytes and passes, while 23171 x 23171
  // needs 2147580964 and throws. GetMemorySize multiplies the same values in int and relies on
  // this bound.
  if (bytes > (unsigned long long)INT_MAX) XThrowException<CXMemoryException>();
  // calloc gives the zero filling that InitBitmap and CreateBitmap promise.
  void* block = std::calloc(size_t(bytes), 1);
  if (block == nullptr) XThrowException<CXMemoryException>();
  return block;
}

// Counterpart of the calloc in AllocatePixels; the null block of an empty bitmap is fine here,
// since free ignores null.
void Bitmap::FreePixels(void* block) { std::free(block); }

// --- factory --------------------------------------------------------------------

BitmapType Bitmap::GetBaseClass(BitmapType type) {
  switch (type) {
    case BITMAP_RGB:
    case BITMAP_BACKGROUND:
    case BITMAP_MATERIALCOLOR:
    case BITMAP_TRANSPARENCY:
    case BITMAP_WEIGHT:
      return BITMAP_RGB;
    case BITMAP_RGBA:
    case BITMAP_NONCLAMPED:
      return BITMAP_RGBA;
    case BITMAP_G8:
    case BITMAP_ALPHA:
    case BITMAP_MATERIAL:
    case BITMAP_COVERAGE:
      return BITMAP_G8;
    case BITMAP_GA:
      return BITMAP_GA;
    case BITMAP_RGBSHORT:
      return BITMAP_RGBSHORT;
    case BITMAP_INDEXED:
      return BITMAP_INDEXED;
    case BITMAP_MONOCHROME:
      return BITMAP_MONOCHROME;
    case BITMAP_CMYK:
      return BITMAP_CMYK;
    case BITMAP_MAGICK:
      return BITMAP_MAGICK;
    case BITMAP_Z:
    case BITMAP_NORMAL:
    case BITMAP_FLOAT:
      return BITMAP_FLOAT;
    case BITMAP_UV:
    case BITMAP_VELOCITY:
      return BITMAP_UV;
    case BITMAP_OBJECT:
    case BITMAP_COVERAGE16:
    case BITMAP_G16:
      return BITMAP_G16;
    // Combined type bits and the layer bits match no case either, so they have no family.
    default:
      return BITMAP_NONE;
  }
}

// Every type that GetBaseClass gives a family, apart from BITMAP_FLOAT, needs a case here, because
// FactoryMakes answers from that table and not from this switch. A new type therefore has to be
// added in both places.
Bitmap* Bitmap::CreateBitmap(BitmapType type, int width, int height) {
  switch (type) {
    case BITMAP_RGB: return new rgbBitmap(width, height);
    case BITMAP_RGBA: return new rgbaBitmap(width, height);
    case BITMAP_G8: return new g8Bitmap(width, height);
    case BITMAP_GA: return new gaBitmap(width, height);
    case BITMAP_RGBSHORT: return new rgbShortBitmap(width, height);
    case BITMAP_CMYK: return new cmykBitmap(width, height);
    case BITMAP_INDEXED: return new indexedBitmap(width, height);
    case BITMAP_MONOCHROME: return new monochromeBitmap(width, height);
    case BITMAP_MAGICK: return ImageLibraryCreateBitmap(width, height);
    case BITMAP_ALPHA: return new alphaBitmap(width, height);
    case BITMAP_Z: return new zBitmap(width, height);
    case BITMAP_MATERIAL: return new materialBitmap(width, height);
    case BITMAP_OBJECT: return new objectBitmap(width, height);
    case BITMAP_UV: return new uvBitmap(width, height);
    case BITMAP_NORMAL: return new normalBitmap(width, height);
    case BITMAP_NONCLAMPED: return new nonclampedBitmap(width, height);
    case BITMAP_COVERAGE: return new coverageBitmap(width, height);
    case BITMAP_COVERAGE16: return new coverage16Bitmap(width, height);
    case BITMAP_BACKGROUND: return new backgroundBitmap(width, height);
    case BITMAP_MATERIALCOLOR: return new materialcolorBitmap(width, height);
    case BITMAP_TRANSPARENCY: return new transparencyBitmap(width, height);
    case BITMAP_VELOCITY: return new velocityBitmap(width, height);
    case BITMAP_WEIGHT: return new weightBitmap(width, height);
    case BITMAP_G16: return new g16Bitmap(width, height);
    default: return nullptr;  // BITMAP_FLOAT and values that are no type
  }
}

namespace {

// The types the factory makes a bitmap for.
bool FactoryMakes(BitmapType type) {
  return Bitmap::GetBaseClass(type) != BITMAP_NONE && type != BITMAP_FLOAT;
}

// Palette indices to colour rows of the target (RGB, or opaque RGBA), one
// look-up per pixel.
void PaletteToColour(const indexedBitmap& source, Bitmap& target) {
  const rgbPixel* lut = source.GetLut();
  const int w = source.GetWidth(), h = source.GetHeight();
  // The family is asked rather than the tag, so a BITMAP_NONCLAMPED target also takes the
  // four-byte path.
  const bool alpha = target.GetBaseClass() == BITMAP_RGBA;
  for (int y = 0; y < h; ++y) {
    const indexedPixel* in = source.GetLine(y);
    if (alpha) {
      // The untyped GetLine returns void*, and the cast holds because the family just tested fixes
      // the pixel type of the row.
      rgbaPixel* out = static_cast<rgbaPixel*>(target.GetLine(y));
      for (int x = 0; x < w; ++x) {
        const rgbPixel& c = lut[in[x].v];
        out[x] = rgbaPixel{c.r, c.g, c.b, 0};
      }
    } else {
      rgbPixel* out = static_cast<rgbPixel*>(target.GetLine(y));
      for (int x = 0; x < w; ++x) out[x] = lut[in[x].v];
    }
  }
}

}  // namespace

Bitmap* Bitmap::CreateFrom(const Bitmap* source, int width, int height) {
  if (source == nullptr) return nullptr;
  // The class follows the source's tag and not its C++ class: a g8Bitmap retagged BITMAP_ALPHA
  // yields an alphaBitmap. Inherit then adds the attributes.
  Bitmap* made = CreateBitmap(source->GetType(), width, height);
  if (made != nullptr) made->Inherit(source);
  return made;
}

// --- attributes and rows ----------------------------------------------------------

void Bitmap::Inherit(const Bitmap* source) {
  // Inheriting from itself would change nothing, so it ends here together with the null source.
  if (source == nullptr || source == this) return;
  m_type = source->m_type;
  if (source->m_pCustomData != nullptr) {
    if (m_pCustomData == nullptr) m_pCustomData = new CCustomData;
    *m_pCustomData = *source->m_pCustomData;
  } else {
    // Having no bag is inherited too, so HasCustomData answers the same for both bitmaps
    // afterwards.
    delete m_pCustomData;
    m_pCustomData = nullptr;
  }
}

CCustomData& Bitmap::GetCustomData() {
  if (m_pCustomData == nullptr) m_pCustomData = new CCustomData;
  return *m_pCustomData;
}

// Even this const reading may allocate: m_pCustomData is mutable, and HasCustomData turns true
// after the first call. Ask HasCustomData first where an empty bag should not appear.
const CCustomData& Bitmap::GetCustomData() const {
  if (m_pCustomData == nullptr) m_pCustomData = new CCustomData;
  return *m_pCustomData;
}

// Dispatches by hand on the storage family. Each static_cast relies on every object of a family
// deriving from the class named for it, and reaches that class's own typed GetLine, which hides
// this one.
void* Bitmap::GetLine(int y) const {
  switch (m_family) {
    case BITMAP_RGB: return static_cast<const rgbBitmap*>(this)->GetLine(y);
    case BITMAP_RGBA: return static_cast<const rgbaBitmap*>(this)->GetLine(y);
    case BITMAP_G8: return static_cast<const g8Bitmap*>(this)->GetLine(y);
    case BITMAP_GA: return static_cast<const gaBitmap*>(this)->GetLine(y);
    case BITMAP_RGBSHORT: return static_cast<const rgbShortBitmap*>(this)->GetLine(y);
    case BITMAP_CMYK: return static_cast<const cmykBitmap*>(this)->GetLine(y);
    case BITMAP_INDEXED: return static_cast<const indexedBitmap*>(this)->GetLine(y);
    case BITMAP_UV: return static_cast<const uvBitmap*>(this)->GetLine(y);
    case BITMAP_FLOAT: return static_cast<const floatBitmap*>(this)->GetLine(y);
    case BITMAP_G16: return static_cast<const g16Bitmap*>(this)->GetLine(y);
    default: return nullptr;
  }
}

// --- conversion -------------------------------------------------------------------

Bitmap* Bitmap::ConvertToType(BitmapType type, bool inPlace) {
  if (m_family == GetBaseClass(type)) {
    // Copy builds for the tag the source has, so a BITMAP_G8 bitmap asked for BITMAP_ALPHA comes
    // back still tagged BITMAP_G8.
    if (!inPlace) return Copy();
    // Only the tag changes; the C++ class of the object stays as it was, which is why CastTo still
    // has to check it.
    m_type = type;
    return this;
  }
  // Nothing can be made for the type: the source stays as it is.
  if (!FactoryMakes(type)) return nullptr;
  const BitmapType target = GetBaseClass(type);
  if (m_family == BITMAP_INDEXED && (target == BITMAP_RGB || target == BITMAP_RGBA)) {
    // Created for type and not for the family in target, so that the result has the requested
    // class and tag.
    Bitmap* made = CreateBitmap(type, m_nWidth, m_nHeight);
    if (made == nullptr) return nullptr;
    PaletteToColour(*static_cast<const indexedBitmap*>(this), *made);
    // The source is given back only after its indices and palette have been read. This object may
    // no longer exist after the call, so nothing below may touch a member.
    if (inPlace) DeleteBitmap();
    return made;
  }
  return ImageLibraryConvertToType(this, type, inPlace);
}

Bitmap* Bitmap::ConvertIfNeeded(BitmapType type, bool& converted) {
  converted = false;
  if (m_family == GetBaseClass(type)) return this;
  Bitmap* made = ConvertToType(type, false);
  converted = made != nullptr;
  return made;
}

// Shared body of the conversion operators. ConvertToType settles the pixel layout first, then the
// C++ class is settled. For a g8Bitmap cast to alphaBitmap the first step only changes the tag,
// the dynamic_cast fails, and a new alphaBitmap receives the pixels.
template <class T>
T* Bitmap::CastTo(BitmapType type) {
  Bitmap* converted = ConvertToType(type, true);
  if (converted == nullptr) return nullptr;
  if (T* same = dynamic_cast<T*>(converted)) return same;
  // The family holds the layout but the object is another class of it: a
  // bitmap of the class takes over (or, when the source is shared, copies)
  // the pixels and the attributes, and the source is given back.
  Bitmap* made = nullptr;
  if (converted->GetRefCount() == 1) {
    // Created empty because GetPixelsFrom brings both the block and its size, so no pixels are
    // copied.
    made = CreateBitmap(type, 0, 0);
    made->GetPixelsFrom(converted);
    made->Inherit(converted);
  } else {
    // Other holders still use this bitmap, and taking its pixels would leave them with an empty
    // one. Copy builds by tag, which is already the requested type here.
    made = converted->Copy();
  }
  // Must follow the transfer or copy above, since it may destroy the object the pixels come from.
  converted->DeleteBitmap();
  return dynamic_cast<T*>(made);
}

// In each of these operators the tag must be one for which CreateBitmap makes the class T;
// otherwise the last dynamic_cast in CastTo gives null after the source has already been given
// back.
Bitmap::operator alphaBitmap*() { return CastTo<alphaBitmap>(BITMAP_ALPHA); }
Bitmap::operator backgroundBitmap*() { return CastTo<backgroundBitmap>(BITMAP_BACKGROUND); }
Bitmap::operator cmykBitmap*() { return CastTo<cmykBitmap>(BITMAP_CMYK); }
Bitmap::operator coverage16Bitmap*() { return CastTo<coverage16Bitmap>(BITMAP_COVERAGE16); }
Bitmap::operator coverageBitmap*() { return CastTo<coverageBitmap>(BITMAP_COVERAGE); }
Bitmap::operator g16Bitmap*() { return CastTo<g16Bitmap>(BITMAP_G16); }
Bitmap::operator g8Bitmap*() { return CastTo<g8Bitmap>(BITMAP_G8); }
Bitmap::operator gaBitmap*() { return CastTo<gaBitmap>(BITMAP_GA); }
Bitmap::operator indexedBitmap*() { return CastTo<indexedBitmap>(BITMAP_INDEXED); }
Bitmap::operator monochromeBitmap*() { return CastTo<monochromeBitmap>(BITMAP_MONOCHROME); }
Bitmap::operator materialBitmap*() { return CastTo<materialBitmap>(BITMAP_MATERIAL); }
Bitmap::operator nonclampedBitmap*() { return CastTo<nonclampedBitmap>(BITMAP_NONCLAMPED); }
Bitmap::operator normalBitmap*() { return CastTo<normalBitmap>(BITMAP_NORMAL); }
Bitmap::operator objectBitmap*() { return CastTo<objectBitmap>(BITMAP_OBJECT); }
Bitmap::operator rgbBitmap*() { return CastTo<rgbBitmap>(BITMAP_RGB); }
Bitmap::operator rgbShortBitmap*() { return CastTo<rgbShortBitmap>(BITMAP_RGBSHORT); }
Bitmap::operator rgbaBitmap*() { return CastTo<rgbaBitmap>(BITMAP_RGBA); }
Bitmap::operator transparencyBitmap*() { return CastTo<transparencyBitmap>(BITMAP_TRANSPARENCY); }
Bitmap::operator uvBitmap*() { return CastTo<uvBitmap>(BITMAP_UV); }
Bitmap::operator velocityBitmap*() { return CastTo<velocityBitmap>(BITMAP_VELOCITY); }
Bitmap::operator weightBitmap*() { return CastTo<weightBitmap>(BITMAP_WEIGHT); }
Bitmap::operator zBitmap*() { return CastTo<zBitmap>(BITMAP_Z); }

// --- automatic crop -----------------------------------------------------------------

bool Bitmap::GetAutoCropRect(CXRect& rect, AutoCropMode mode, uint32_t color) {
  // Set first so that the early returns below leave the whole picture as the result: alpha mode
  // without an alpha channel and a failed conversion both return true with nothing cropped.
  rect.SetRect(0, 0, m_nWidth, m_nHeight);
  if (m_nWidth == 0 || m_nHeight == 0) return false;
  if (mode == AUTOCROP_ALPHA && !HasAlpha()) return true;
  const RgbaView view(*this);
  if (!view.IsValid()) return true;
  const CropTest test(view, mode);
  const int width = view.Width();
  const int height = view.Height();

  // Each edge compares with the weighted colour of a corner, or with the
  // given colour's red, green and blue bytes.
  auto reference = [&](int x, int y) {
    // Red is the lowest byte: 0x00336699 means red 0x99, green 0x66 and blue 0x33. The pixels
    // compared with it are still weighted by their opacity.
    if (mode == AUTOCROP_COLOR) return rgbPixel{uint8_t(color), uint8_t(color >> 8), uint8_t(color >> 16)};
    return Weighted(view.At(x, y));
  };

  // The rectangle's right and bottom are exclusive. In a picture of 5 rows whose rows 0, 1 and 4
  // are border, top stops at 2 and bottom at 4, which leaves rows 2 and 3. If every row is border,
  // top reaches height and the rectangle is empty.
  int top = 0;
  for (const rgbPixel ref = reference(0, 0); top < height && test.RowIsBorder(top, ref);) ++top;
  int bottom = height;
  // The lower left corner gives the reference here, so the bottom border may differ in colour from
  // the top one. Stopping at top + 1 keeps bottom from passing top.
  for (const rgbPixel ref = reference(0, height - 1); bottom - 1 > top && test.RowIsBorder(bottom - 1, ref);) --bottom;
  int left = 0;
  // Columns are tested over the full height, including rows already cut off. With a white band
  // above and a black band at the left, column 0 holds both colours and left stays 0.
  for (const rgbPixel ref = reference(0, 0); left < width && test.ColumnIsBorder(left, ref);) ++left;
  int right = width;
  // The reference is the upper right corner, and the bound keeps right from falling below left.
  for (const rgbPixel ref = reference(width - 1, 0); right - 1 > left && test.ColumnIsBorder(right - 1, ref);) --right;
  rect.SetRect(left, top, right, bottom);
  return true;
}

// --- comparison ---------------------------------------------------------------------

namespace {

// One side of a comparison as 24-bit colour: the bitmap itself for the
// byte families, else a conversion given back at the end.
struct ComparedImage {
  explicit ComparedImage(Bitmap* source) {
    // Assigned in the body, after both members have their initial values. In the initializer list,
    // bitmap would be set first and the default of converted would then overwrite the flag, so the
    // conversion would never be released.
    bitmap = IsByteFamily(source->GetBaseClass()) ? source : source->ConvertIfNeeded(BITMAP_RGB, converted);
  }
  ~ComparedImage() {
    // After a failed conversion the flag is false and bitmap null, so only a bitmap made here is
    // given back.
    if (converted) DeleteMe(bitmap);
  }
  ComparedImage(const ComparedImage&) = delete;
  ComparedImage& operator=(const ComparedImage&) = delete;

  Bitmap* bitmap = nullptr;
  bool converted = false;
};

}  // namespace

double CompareBitmap(Bitmap* a, Bitmap* b) {
  if (a == nullptr || b == nullptr || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight())
    return FLT_MAX;
  const int width = a->GetWidth();
  const int height = a->GetHeight();
  // Also keeps the division by the pixel count below away from zero.
  if (width == 0 || height == 0) return 0.0;
  // Both are scope objects, so a conversion that succeeded is released even when the other fails
  // and the function returns early.
  const ComparedImage first(a);
  const ComparedImage second(b);
  if (first.bitmap == nullptr || second.bitmap == nullptr) return FLT_MAX;
  // One row of each picture is enough, as the sum is built row by row; byte families are never
  // expanded as a whole.
  std::vector<rgbaPixel> rowA(static_cast<size_t>(width)), rowB(static_cast<size_t>(width));
  double sum = 0.0;
  for (int y = 0; y < height; ++y) {
    ReadRowAsRGBA(*first.bitmap, y, rowA.data());
    ReadRowAsRGBA(*second.bitmap, y, rowB.data());
    for (int x = 0; x < width; ++x) {
      // The fourth byte is left out, so pictures that differ only in transparency have distance 0.
      const double dr = double(rowA[x].r) - rowB[x].r;
      const double dg = double(rowA[x].g) - rowB[x].g;
      const double db = double(rowA[x].b) - rowB[x].b;
      sum += dr * dr + dg * dg + db * db;
    }
  }
  // In a 2 x 1 picture where one pixel differs by 30 in red alone, the sum is 900, divided by 2 *
  // 1 * 3 gives 150, and the result is about 12.25. The largest possible distance is 255.
  return double(float(std::sqrt(sum / (double(width) * double(height) * 3.0))));
}

// --- the readers' limit ---------------------------------------------------------------

namespace {
// 128 * 1048576 = 134217728 pixels. It is atomic because it is shared by the whole process;
// relaxed order suffices, as no other data is published with it.
std::atomic<unsigned long long> g_pictureReadLimit{128ull << 20};
}  // namespace

unsigned long long GetPictureReadLimit() { return g_pictureReadLimit.load(std::memory_order_relaxed); }

void SetPictureReadLimit(unsigned long long pixels) { g_pictureReadLimit.store(pixels, std::memory_order_relaxed); }

// The sides are long long so that sizes read from a header can be tested before they are narrowed
// to int.
bool PictureWithinReadLimit(long long width, long long height) {
  if (width < 0 || height < 0) return false;
  // Zero is settled here so that the division below never has w = 0.
  if (width == 0 || height == 0) return true;
  const unsigned long long w = static_cast<unsigned long long>(width), h = static_cast<unsigned long long>(height);
  const unsigned long long limit = GetPictureReadLimit();
  // Dividing instead of multiplying cannot overflow, and rounding down keeps the test exact: with
  // a limit of 100 and w = 30 the quotient is 3, so h = 3 (90 pixels) passes and h = 4 (120) does
  // not.
  return w <= limit && h <= limit / w;
}
