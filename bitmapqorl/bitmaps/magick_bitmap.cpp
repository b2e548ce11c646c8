// The image-library bitmap: construction, settings, pixel access and the
// conversions between every storage family and the library's images.
#include "bitmapqorl/bitmaps/magick_bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bitmapqorl/bitmaps/float_bitmaps.h"
#include "bitmapqorl/bitmaps/indexed_bitmap.h"
#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/bitmaps/magick_progress.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/resources/bitmapqorl_resources.h"

using MagickCore::IndexPacket;
using MagickCore::PixelPacket;
using MagickCore::Quantum;

namespace {

// The largest RGB distance: 255 x sqrt(3), in 8-bit units.
constexpr double kFuzzScale = 441.6729559300637;

// Multiplying by 257 copies the byte into both halves of a 16-bit quantum, so 0 stays 0, 128
// (0x80) becomes 0x8080 and 255 becomes 65535. B undoes this exactly, so bytes stored with Q come
// back unchanged. Values above 255 would wrap in the cast.
inline Quantum Q(unsigned int byte) { return Quantum(byte * 257u); }
inline uint8_t B(Quantum q) { return MagickCore::ScaleQuantumToChar(q); }

// The fourth value goes into the opacity field with no inversion. In the library's sense 0 is
// opaque and the full quantum is transparent, so a missing alpha bitmap, which reads as 0, gives
// an opaque pixel.
inline void SetPacket(PixelPacket& p, unsigned int r, unsigned int g, unsigned int b, unsigned int o) {
  p.red = Q(r), p.green = Q(g), p.blue = Q(b), p.opacity = Q(o);
}

// Both tags count as RGB, so a picture tagged RGBColorspace is read with its stored values and not
// transformed to sRGB first.
bool IsRgbSpace(MagickCore::ColorspaceType cs) {
  return cs == MagickCore::sRGBColorspace || cs == MagickCore::RGBColorspace;
}

// Re-tags an image's colourspace without touching its pixel values.
void Retag(Magick::Image& image, MagickCore::ColorspaceType cs) {
  // Image handles share one reference-counted picture. modifyImage gives this handle its own copy
  // before the raw pointer is taken; without it the new tag would also show up in other handles.
  image.modifyImage();
  MagickCore::Image* raw = image.image();
  MagickCore::SetImageColorspace(raw, cs);
  raw->colorspace = cs;
}

// The alpha byte of row y, x: the alpha bitmap's value, 0 without one.
inline unsigned int AlphaByte(const g8Pixel* row, int x) { return row == nullptr ? 0u : row[x].v; }

}  // namespace

// Red sits in the low byte, then green, then blue: red 255, green 128, blue 0 gives 0x0080FF.
// Opacity is dropped.
unsigned long MagickColorToWord(const Magick::Color& color) {
  return (unsigned long)B(color.redQuantum()) | (unsigned long)B(color.greenQuantum()) << 8 |
         (unsigned long)B(color.blueQuantum()) << 16;
}

// Reverse of MagickColorToWord. Bits above the low 24 are ignored, and a word that goes through
// both functions comes back the same.
Magick::Color WordToMagickColor(unsigned long word) {
  return Magick::Color(Q(word & 0xFF), Q((word >> 8) & 0xFF), Q((word >> 16) & 0xFF));
}

// --- construction --------------------------------------------------------------

magickBitmap::magickBitmap(int width, int height, unsigned long color) {
  Init();
  InitBitmap(width, height, color);
}

// The new handle takes over the raw image and frees it later, so the caller must not destroy it. A
// null image leaves an empty handle, which RefreshSize reports as 0 x 0.
magickBitmap::magickBitmap(MagickCore::Image* image) {
  Init();
  m_pImage = NewMagickImage();
  if (image != nullptr) m_pImage->replaceImage(image);
  InstallProgressMonitor(*m_pImage);
  RefreshSize();
}

// A null or empty source makes ConvertFromBitmap return null, which leaves this bitmap without an
// image and with size 0 x 0. The final 1 asks for float sources to be converted as visible
// previews, not as packed bytes.
magickBitmap::magickBitmap(const Bitmap* bitmap) {
  Init();
  m_pImage = ConvertFromBitmap(bitmap, nullptr, 1);
  RefreshSize();
}

// Takes ownership of the pointer, which the destructor deletes. Null is accepted, so the result of
// ConvertFromBitmap can be passed straight in.
magickBitmap::magickBitmap(Magick::Image* image) {
  Init();
  m_pImage = image;
  if (m_pImage != nullptr) InstallProgressMonitor(*m_pImage);
  RefreshSize();
}

magickBitmap::~magickBitmap() { delete m_pImage; }

// Frees the held image before clearing the pointer, so m_pImage must be null or owned whenever
// this runs, also at the start of a constructor.
void magickBitmap::Init() {
  delete m_pImage;
  m_pImage = nullptr;
  SetSize(0, 0);
  SetClassTypes(BITMAP_MAGICK, BITMAP_MAGICK, BITMAP_MAGICK);
}

// The old picture is dropped first, so a width or height of zero or less leaves an empty bitmap,
// not the previous one. The colour is a word with red in the low byte.
void magickBitmap::InitBitmap(int width, int height, unsigned long color) {
  Init();
  if (width <= 0 || height <= 0) return;
  m_pImage = NewMagickImage(Magick::Geometry(size_t(width), size_t(height)), WordToMagickColor(color));
  RefreshSize();
}

// The base class keeps its own copy of the size. Code that replaces m_pImage or changes its
// dimensions must call this afterwards, because AllPixels and the conversions take their loop
// bounds from GetWidth and GetHeight.
void magickBitmap::RefreshSize() {
  if (m_pImage == nullptr || !m_pImage->isValid())
    SetSize(0, 0);
  else
    SetSize(int(m_pImage->columns()), int(m_pImage->rows()));
}

// Null returns 0 and keeps the current picture; otherwise the bitmap takes over the image and
// returns 1.
int magickBitmap::ReplaceImage(MagickCore::Image* image) {
  if (image == nullptr) return 0;
  if (m_pImage == nullptr) m_pImage = NewMagickImage();
  // Installing a replacement releases the image held before. If the caller edited the held image
  // in place and hands the same pointer back, replacing it would free the very image being
  // installed, so only the size is refreshed.
  if (m_pImage->image() != image) {
    m_pImage->replaceImage(image);
    InstallProgressMonitor(*m_pImage);
  }
  RefreshSize();
  return 1;
}

// The monitor is stored in the raw image, not in the handle, so it has to be installed again each
// time a handle is given another image. modifyImage keeps the write from reaching other handles on
// the same picture.
void magickBitmap::InstallProgressMonitor(Magick::Image& image) {
  image.modifyImage();
  MagickCore::SetImageProgressMonitor(image.image(), DispatchMagickProgress, nullptr);
}

Magick::Image* magickBitmap::NewMagickImage() {
  auto* image = new Magick::Image();
  InstallProgressMonitor(*image);
  return image;
}

// The caller owns the result. The tag is written straight into the raw image, so the canvas colour
// is not converted by it.
Magick::Image* magickBitmap::NewMagickImage(const Magick::Geometry& size, const Magick::Color& color) {
  auto* image = new Magick::Image(size, color);
  // The library tags new canvases sRGB: stored values are the picture's own.
  image->modifyImage();
  image->image()->colorspace = MagickCore::sRGBColorspace;
  InstallProgressMonitor(*image);
  return image;
}

Bitmap* magickBitmap::Copy() const {
  // An empty bitmap has no copy, and callers get null. RefreshSize sets a size other than zero
  // only for a valid image, which is why m_pImage is not tested again below.
  if (GetWidth() == 0 || GetHeight() == 0) return nullptr;
  auto* copy = new magickBitmap(NewMagickImage());
  *copy->m_pImage = *m_pImage;
  // The assignment above only shares the pixels by reference count. This call separates the two,
  // so later edits through raw pointers stay in one bitmap.
  copy->m_pImage->modifyImage();
  InstallProgressMonitor(*copy->m_pImage);
  copy->RefreshSize();
  copy->Inherit(this);
  return copy;
}

// Other families, null and the bitmap itself are ignored and leave this picture as it is. The self
// test matters because Init deletes the held image, which would then also be the source.
void magickBitmap::GetPixelsFrom(Bitmap* other) {
  if (other == nullptr || other == this || other->GetBaseClass() != BITMAP_MAGICK) return;
  const Magick::Image* source = static_cast<magickBitmap*>(other)->m_pImage;
  // Init runs even when the source turns out to hold no image, so copying from an empty bitmap
  // empties this one.
  Init();
  if (source == nullptr) return;
  m_pImage = new Magick::Image(*source);
  InstallProgressMonitor(*m_pImage);
  RefreshSize();
}

void magickBitmap::GetTypeName(CXTString<wchar_t>& name) const {
  // The palette test has to come before the plain RGB one, since palette pictures carry an RGB tag
  // too. Without an image the colour space is undefined and the name falls through to the unknown
  // type.
  const MagickCore::ColorspaceType cs = GetColorSpace();
  if (IsRgbSpace(cs) && IsIndexedBitmap())
    name.Format(LoadResourceString(IDS_BITMAP_INDEXED, L"Indexed RGB channel (%d colors)"),
                int(m_pImage->constImage()->colors));
  else if (IsRgbSpace(cs))
    name = LoadResourceString(IDS_BITMAP_RGB, L"RGB Channel (24 bits)");
  else if (cs == MagickCore::GRAYColorspace)
    name = LoadResourceString(IDS_BITMAP_G8, L"Gray channel (8 bits)");
  else if (cs == MagickCore::CMYKColorspace)
    name = LoadResourceString(IDS_BITMAP_CMYK, L"CMYK Channel (32 bits)");
  else
    name = LoadResourceString(IDS_BITMAP_UNKNOWN, L"Bitmap (unknown type)");
}

// --- settings --------------------------------------------------------------------

bool magickBitmap::HasAlpha() const { return m_pImage != nullptr && m_pImage->constImage()->matte != 0; }

// Each opacity becomes the full quantum minus itself, so 0 turns into 65535 and a second call
// restores the first state. Without an alpha channel, or when the library throws, the result is
// false.
bool magickBitmap::InvertAlpha() {
  if (!HasAlpha()) return false;
  try {
    m_pImage->modifyImage();
    // Direct storage gives each pixel a packet of its own, so that opacity can be changed pixel by
    // pixel without a palette behind it.
    m_pImage->classType(MagickCore::DirectClass);
    PixelPacket* p = m_pImage->getPixels(0, 0, m_pImage->columns(), m_pImage->rows());
    if (p == nullptr) return false;
    const size_t n = m_pImage->columns() * m_pImage->rows();
    for (size_t i = 0; i < n; ++i) p[i].opacity = Quantum(QuantumRange - p[i].opacity);
    // Edits made through getPixels reach the image only when they are synced.
    m_pImage->syncPixels();
    return true;
  } catch (const Magick::Exception&) {
    return false;
  }
}

// The library does more here than flip a flag: when the setting changes, it also fills the opacity
// channel as opaque. Switching alpha off and on again therefore loses the old values.
void magickBitmap::EnableAlpha(int on) {
  if (m_pImage != nullptr) m_pImage->matte(on != 0);
}

// True only if every pixel has this opacity byte, so passing 0 asks whether the whole picture is
// opaque. A picture without alpha or without pixels gives false, and the loop stops at the first
// pixel that differs.
bool magickBitmap::CheckAlphaValue(unsigned int value) const {
  if (!HasAlpha()) return false;
  const PixelPacket* p = AllPixels();
  if (p == nullptr) return false;
  const size_t n = size_t(GetWidth()) * size_t(GetHeight());
  for (size_t i = 0; i < n; ++i)
    if (B(p[i].opacity) != value) return false;
  return true;
}

MagickCore::ColorspaceType magickBitmap::GetColorSpace() const {
  return m_pImage == nullptr ? MagickCore::UndefinedColorspace : m_pImage->constImage()->colorspace;
}

// Changes the tag only; pixel values stay, unlike the library's colorSpace call, which recomputes
// them. A library exception is swallowed and the previous tag is returned either way, so a caller
// who must know has to ask GetColorSpace.
MagickCore::ColorspaceType magickBitmap::SetColorSpace(MagickCore::ColorspaceType cs) {
  const MagickCore::ColorspaceType previous = GetColorSpace();
  if (m_pImage == nullptr) return previous;
  try {
    Retag(*m_pImage, cs);
  } catch (const Magick::Exception&) {
  }
  return previous;
}

// The fraction is relative to the largest RGB distance. SetFuzz(0.1) stores 0.1 x 441.67 x 257,
// about 11351 quanta, and this division turns that back into 0.1.
float magickBitmap::GetFuzz() const { return m_pImage == nullptr ? 0.f : float(m_pImage->colorFuzz() / 257.0 / kFuzzScale); }

float magickBitmap::SetFuzz(float fraction) {
  const float previous = GetFuzz();
  // The library's fuzz is in quanta; the stored distance is in 8-bit units.
  if (m_pImage != nullptr) m_pImage->colorFuzz(double(fraction) * kFuzzScale * 257.0);
  return previous;
}

unsigned long magickBitmap::GetBackgroundColor() const {
  return m_pImage == nullptr ? 0 : MagickColorToWord(m_pImage->backgroundColor());
}

unsigned long magickBitmap::SetBackgroundColor(unsigned long color) {
  const unsigned long previous = GetBackgroundColor();
  if (m_pImage != nullptr) m_pImage->backgroundColor(WordToMagickColor(color));
  return previous;
}

// Prefers the size recorded in the image and uses the current width when none was recorded (0).
// After a resize the two can differ.
int magickBitmap::GetInitialWidth() const {
  if (m_pImage == nullptr) return 0;
  const size_t w = m_pImage->constImage()->magick_columns;
  return int(w != 0 ? w : m_pImage->columns());
}

int magickBitmap::GetInitialHeight() const {
  if (m_pImage == nullptr) return 0;
  const size_t h = m_pImage->constImage()->magick_rows;
  return int(h != 0 ? h : m_pImage->rows());
}

int magickBitmap::IsIndexedBitmap() const {
  return m_pImage != nullptr && m_pImage->constImage()->storage_class == MagickCore::PseudoClass ? 1 : 0;
}

// Drops the embedded profiles, such as colour, EXIF and IPTC data, and leaves the pixel values
// alone. modifyImage lets other handles on the same picture keep theirs.
void magickBitmap::DeleteExtraInfo() {
  if (m_pImage == nullptr) return;
  m_pImage->modifyImage();
  MagickCore::DestroyImageProfiles(m_pImage->image());
}

// The returned block is width x height packets in row order. Changes count only after ReleaseLine,
// and the pointer should not be kept across another pixel request on the same image, which may
// reuse the buffer.
PixelPacket* magickBitmap::GetPixels(int x, int y, int width, int height) {
  if (m_pImage == nullptr) return nullptr;
  return m_pImage->getPixels(x, y, size_t(width), size_t(height));
}

void magickBitmap::ReleaseLine() {
  if (m_pImage != nullptr) m_pImage->syncPixels();
}

// Hands out the same kind of block as GetPixels, and ReleasePixels syncs it whatever pointer it is
// given, so callers should treat the packets as read-only themselves.
PixelPacket* magickBitmap::GetReadOnlyPixels(int x, int y, int width, int height) const {
  if (m_pImage == nullptr) return nullptr;
  return m_pImage->getPixels(x, y, size_t(width), size_t(height));
}

void magickBitmap::ReleasePixels(PixelPacket*) { ReleaseLine(); }

// The whole picture as one block: pixel (x, y) is at y * width + x, so in a picture 4 wide, (1, 2)
// is packet 9. The index channel read by getConstIndexes belongs to the region requested last, so
// conversions call this first.
const PixelPacket* magickBitmap::AllPixels() const {
  if (m_pImage == nullptr || GetWidth() == 0 || GetHeight() == 0) return nullptr;
  return m_pImage->getConstPixels(0, 0, size_t(GetWidth()), size_t(GetHeight()));
}

// --- from bitmaps --------------------------------------------------------------

namespace {

// Writes header fields only and converts no pixel. The raw pointer must come from an image that
// has already been through modifyImage, and the colour space has to match what the packets will
// hold.
void SetKind(MagickCore::Image* raw, MagickCore::ColorspaceType cs, MagickCore::ImageType plain,
             MagickCore::ImageType matte, bool hasAlpha) {
  raw->colorspace = cs;
  raw->matte = hasAlpha ? MagickCore::MagickTrue : MagickCore::MagickFalse;
  raw->type = hasAlpha ? matte : plain;
}

// Writes every packet of the image from fill(x, y, packet), then syncs.
template <class FILL>
void FillPackets(Magick::Image& image, int width, int height, FILL fill) {
  // One request covers the whole picture, which makes the packets contiguous and the index below
  // valid. If the library gives no pixels, the image keeps its canvas colour.
  PixelPacket* p = image.getPixels(0, 0, size_t(width), size_t(height));
  if (p == nullptr) return;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) fill(x, y, p[size_t(y) * size_t(width) + size_t(x)]);
  image.syncPixels();
}

}  // namespace

// Returns a new image that the caller owns, or null for a null or empty bitmap. The convert flag
// matters for float bitmaps alone: non-zero makes a visible preview, zero packs the raw bytes for
// a later way back. Library errors are thrown to the caller.
Magick::Image* magickBitmap::ConvertFromBitmap(const Bitmap* bitmap, const alphaBitmap* alpha, int convert) {
  if (bitmap == nullptr || bitmap->GetWidth() == 0 || bitmap->GetHeight() == 0) return nullptr;
  const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
  const BitmapType family = bitmap->GetBaseClass();
  // Previews of depth and UV channels are converted as the RGB pictures
  // they are.
  if (family == BITMAP_UV || (family == BITMAP_FLOAT && convert != 0)) {
    // The preview is an RGB bitmap, so the call below goes one level deep and ends in the RGB
    // case. It is temporary and has to be released on the normal and on the throwing path.
    Bitmap* preview = family == BITMAP_UV ? static_cast<const uvBitmap*>(bitmap)->GetUVBitmap(BITMAP_RGB)
                                          : static_cast<const floatBitmap*>(bitmap)->GetFloatBitmap(BITMAP_RGB, 1, 0.2f);
    if (preview == nullptr) return nullptr;
    Magick::Image* image = nullptr;
    try {
      image = ConvertFromBitmap(preview, alpha, convert);
    } catch (...) {
      preview->DeleteBitmap();
      throw;
    }
    preview->DeleteBitmap();
    return image;
  }
  // The smart pointer frees the half-built image if a case below throws, for example when no
  // colour map can be allocated.
  std::unique_ptr<Magick::Image> image(NewMagickImage(Magick::Geometry(size_t(w), size_t(h)), Magick::Color(0, 0, 0)));
  image->modifyImage();
  MagickCore::Image* raw = image->image();
  // Recording the size here lets GetInitialWidth and GetInitialHeight report the source's
  // dimensions even after the image has been resized.
  raw->magick_columns = size_t(w);
  raw->magick_rows = size_t(h);
  // An alpha bitmap of another size is treated as absent, since its rows are read with this
  // picture's x and y.
  if (alpha != nullptr && (alpha->GetWidth() != w || alpha->GetHeight() != h)) alpha = nullptr;
  const bool withAlpha = alpha != nullptr;
  auto alphaRow = [alpha](int y) -> const g8Pixel* { return alpha == nullptr ? nullptr : alpha->GetLine(y); };

  switch (family) {
    case BITMAP_RGB: {
      auto* b = static_cast<const rgbBitmap*>(bitmap);
      SetKind(raw, MagickCore::sRGBColorspace, MagickCore::TrueColorType, MagickCore::TrueColorMatteType, withAlpha);
      FillPackets(*image, w, h, [&](int x, int y, PixelPacket& p) {
        const rgbPixel& s = b->GetLine(y)[x];
        SetPacket(p, s.r, s.g, s.b, AlphaByte(alphaRow(y), x));
      });
      break;
    }
    case BITMAP_RGBA: {
      auto* b = static_cast<const rgbaBitmap*>(bitmap);
      SetKind(raw, MagickCore::sRGBColorspace, MagickCore::TrueColorMatteType, MagickCore::TrueColorMatteType, true);
      FillPackets(*image, w, h, [&](int x, int y, PixelPacket& p) {
        const rgbaPixel& s = b->GetLine(y)[x];
        // A separate alpha bitmap takes precedence over the alpha stored in the pixels.
        SetPacket(p, s.r, s.g, s.b, withAlpha ? AlphaByte(alphaRow(y), x) : s.a);
      });
      break;
    }
    case BITMAP_G8: {
      auto* b = static_cast<const g8Bitmap*>(bitmap);
      SetKind(raw, MagickCore::GRAYColorspace, MagickCore::GrayscaleType, MagickCore::GrayscaleMatteType, withAlpha);
      FillPackets(*image, w, h, [&](int x, int y, PixelPacket& p) {
        const unsigned int v = b->GetLine(y)[x].v;
        // The level goes into all three colour channels. TransformForTarget relies on this when it
        // lets grey pictures be read as RGB without a transform.
        SetPacket(p, v, v, v, AlphaByte(alphaRow(y), x));
      });
      break;
    }
    case BITMAP_GA: {
      auto* b = static_cast<const gaBitmap*>(bitmap);
      SetKind(raw, MagickCore::GRAYColorspace, MagickCore::GrayscaleMatteType, MagickCore::GrayscaleMatteType, true);
      FillPackets(*image, w, h, [&](int x, int y, PixelPacket& p) {
        const gaPixel& s = b->GetLine(y)[x];
        SetPacket(p, s.v, s.v, s.v, s.a);
      });
      break;
    }
    case BITMAP_RGBSHORT: {
      auto* b = static_cast<const rgbShortBitmap*>(bitmap);
      SetKind(raw, MagickCore::sRGBColorspace, MagickCore::TrueColorType, MagickCore::TrueColorMatteType, withAlpha);
      FillPackets(*image, w, h, [&](int x, int y, PixelPacket& p) {
        // The word holds six bits of red, five of green and five of blue from the top down. Each
        // field is moved to the high end of a byte with zeros below, so 0xFFFF becomes 252, 248,
        // 248. ConvertToRGBShort drops those low bits again, so the word survives the round trip.
        const unsigned int word = b->GetLine(y)[x].v;
        SetPacket(p, (word >> 8) & 0xFC, (word >> 2) & 0xF8, (word & 0x1F) << 3, AlphaByte(alphaRow(y), x));
      });
      break;
    }
    case BITMAP_INDEXED:
    case BITMAP_MONOCHROME: {
      auto* b = static_cast<const indexedBitmap*>(bitmap);
      // At least one entry, or two for monochrome, so that the map is never empty and the clamp on
      // colours - 1 below stays at zero or above.
      const int colours = std::max<int>(b->GetColorNbr(), family == BITMAP_MONOCHROME ? 2 : 1);
      if (MagickCore::AcquireImageColormap(raw, size_t(colours)) == MagickCore::MagickFalse)
        throw Magick::ErrorResourceLimit("the colour map of the picture could not be made");
      for (int i = 0; i < colours; ++i) {
        const rgbPixel& c = b->GetLut()[i];
        // Palette entries are stored opaque; transparency is set per pixel further down.
        SetPacket(raw->colormap[i], c.r, c.g, c.b, 0);
      }
      SetKind(raw, MagickCore::sRGBColorspace, MagickCore::PaletteType, MagickCore::PaletteMatteType, withAlpha);
      // The index channel exists only for palette images and CMYK images, so the storage class
      // must be set before the pixels and indexes are requested.
      raw->storage_class = MagickCore::PseudoClass;
      if (family == BITMAP_MONOCHROME) raw->depth = 1;
      PixelPacket* p = image->getPixels(0, 0, size_t(w), size_t(h));
      // Refers to the region of the last getPixels call, so the two requests must stay in this
      // order.
      IndexPacket* indexes = image->getIndexes();
      if (p == nullptr || indexes == nullptr) break;
      for (int y = 0; y < h; ++y) {
        const indexedPixel* row = b->GetLine(y);
        const g8Pixel* a = alphaRow(y);
        for (int x = 0; x < w; ++x) {
          const size_t at = size_t(y) * size_t(w) + size_t(x);
          // An index beyond the palette is clamped to the last entry: with 16 colours, 200 becomes
          // 15. Without the clamp the colormap lookup below would run past its end.
          const int index = std::min<int>(row[x].v, colours - 1);
          indexes[at] = IndexPacket(index);
          p[at] = raw->colormap[index];
          // Comes after the palette copy, which would overwrite it. Palette pictures get on/off
          // transparency here: any alpha byte other than 0 becomes fully transparent.
          p[at].opacity = AlphaByte(a, x) != 0 ? Q(255) : Q(0);
        }
      }
      image->syncPixels();
      break;
    }
    case BITMAP_CMYK: {
      auto* b = static_cast<const cmykBitmap*>(bitmap);
      // The library keeps the black of CMYK pictures in the index channel.
      SetKind(raw, MagickCore::CMYKColorspace, MagickCore::ColorSeparationType, MagickCore::ColorSeparationType,
              false);
      PixelPacket* p = image->getPixels(0, 0, size_t(w), size_t(h));
      // The CMYK tag set above is what makes the library keep an index channel for these pixels,
      // so SetKind must come before this request.
      IndexPacket* black = image->getIndexes();
      if (p == nullptr || black == nullptr) break;
      for (int y = 0; y < h; ++y) {
        const cmykPixel* row = b->GetLine(y);
        for (int x = 0; x < w; ++x) {
          const size_t at = size_t(y) * size_t(w) + size_t(x);
          SetPacket(p[at], row[x].c, row[x].m, row[x].y, 0);
          black[at] = Q(row[x].k);
        }
      }
      image->syncPixels();
      break;
    }
    case BITMAP_MAGICK: {
      const Magick::Image* source = static_cast<const magickBitmap*>(bitmap)->m_pImage;
      if (source == nullptr) break;
      *image = *source;
      // The assignment above only shares the source's pixels. Installing the monitor calls
      // modifyImage, which gives the result its own copy, so the alpha written below does not
      // reach the source.
      InstallProgressMonitor(*image);
      if (withAlpha) {
        image->modifyImage();
        // The raw pointer taken before the switch belonged to the canvas that the assignment
        // replaced, so the image is asked for its current one.
        image->image()->matte = MagickCore::MagickTrue;
        FillPackets(*image, w, h, [&](int x, int y, PixelPacket& p) { p.opacity = Q(AlphaByte(alphaRow(y), x)); });
      }
      break;
    }
    case BITMAP_FLOAT: {
      // The four bytes of each float as four samples, so that they come
      // back bit for bit.
      auto* b = static_cast<const floatBitmap*>(bitmap);
      // As an example, 1.0f is 0x3F800000, which on a little-endian machine gives red 0, green 0,
      // blue 128 and opacity 63. Only the convert == 0 path gets here; ConvertToFloat is the
      // reverse.
      FillPackets(*image, w, h, [&](int x, int y, PixelPacket& p) {
        uint8_t bytes[4];
        std::memcpy(bytes, &b->GetLine(y)[x], 4);
        SetPacket(p, bytes[0], bytes[1], bytes[2], bytes[3]);
      });
      // The fourth byte of each float lives in the opacity channel, so the image must be marked as
      // having one.
      raw->matte = MagickCore::MagickTrue;
      break;
    }
    case BITMAP_G16: {
      auto* b = static_cast<const g16Bitmap*>(bitmap);
      SetKind(raw, MagickCore::GRAYColorspace, MagickCore::GrayscaleType, MagickCore::GrayscaleMatteType, withAlpha);
      // 16-bit grey fits the library's 16-bit quanta exactly.
      FillPackets(*image, w, h, [&](int x, int y, PixelPacket& p) {
        // The level is used as it is and not passed through Q, which expects a byte.
        const Quantum v = Quantum(b->GetLine(y)[x].v);
        p.red = p.green = p.blue = v;
        p.opacity = Q(AlphaByte(alphaRow(y), x));
      });
      break;
    }
    default:
      // A family without a case of its own yields a black canvas of the same size, not null.
      break;
  }
  return image.release();
}

// The created flag tells the caller whether the result has to be deleted. When it is 0 the result
// is the source itself with const removed, so changing it changes the source. The bitmap must not
// be null.
magickBitmap* magickBitmap::ConvertIfNeeded(const Bitmap* bitmap, int& created) {
  if (bitmap->GetBaseClass() == BITMAP_MAGICK) {
    created = 0;
    return const_cast<magickBitmap*>(static_cast<const magickBitmap*>(bitmap));
  }
  created = 1;
  return new magickBitmap(ConvertFromBitmap(bitmap, nullptr, 1));
}

// --- change protocol -------------------------------------------------------------

magickBitmap* magickBitmap::PrepareChanges(Bitmap* bitmap, const alphaBitmap* alpha) {
  // A bitmap of this family is its own work copy and is changed in place. Others get a new one,
  // which ReleaseChanges or CancelChanges must later receive. The 0 packs floats byte for byte, so
  // untouched values return exactly.
  if (bitmap->GetBaseClass() == BITMAP_MAGICK) return static_cast<magickBitmap*>(bitmap);
  return new magickBitmap(ConvertFromBitmap(bitmap, alpha, 0));
}

// Writes the work copy back into the source's family and frees it. With createNew the source is
// left alone and a new bitmap is returned; otherwise the source is overwritten, and re-initialised
// first if the size changed. For a source of this family the work bitmap is returned whatever
// createNew says.
Bitmap* magickBitmap::ReleaseChanges(Bitmap* source, magickBitmap* work, int createNew) {
  if (source->GetBaseClass() == BITMAP_MAGICK) return work;
  Bitmap* target = source;
  if (createNew != 0) {
    target = CreateBitmap(source->GetType(), work->GetWidth(), work->GetHeight());
    // Second attempt, modelled on the source itself, for when no bitmap could be made from the
    // type alone. If this fails too, the work copy is freed and the caller gets null.
    if (target == nullptr) target = CreateFrom(source, work->GetWidth(), work->GetHeight());
    if (target == nullptr) {
      work->DeleteBitmap();
      return nullptr;
    }
  } else if (source->GetWidth() != work->GetWidth() || source->GetHeight() != work->GetHeight()) {
    source->InitBitmap(work->GetWidth(), work->GetHeight());
  }
  try {
    // Mode true makes an alpha bitmap take the grey levels of the work copy and not its opacity,
    // because PrepareChanges put its values into the colour channels.
    work->ConvertToType(target, true);
  } catch (...) {
    work->DeleteBitmap();
    // Only a bitmap created here is freed; the source still belongs to the caller.
    if (target != source) target->DeleteBitmap();
    throw;
  }
  work->DeleteBitmap();
  return target;
}

Bitmap* magickBitmap::CancelChanges(Bitmap* source, magickBitmap* work) {
  // For a source of this family the work bitmap is the source, so deleting it would destroy the
  // caller's picture. Changes already made to it in place remain.
  if (source->GetBaseClass() != BITMAP_MAGICK && work != nullptr) work->DeleteBitmap();
  return source;
}

// --- into bitmaps ----------------------------------------------------------------

// A picture of another colour model is transformed (not merely re-tagged)
// before it is read as colour or grey levels: re-tagging CMYK as RGB would
// read cyan as red.
void magickBitmap::TransformForTarget(MagickCore::ColorspaceType target) {
  // Conversions call this before SetColorSpace. In the reverse order the picture would already
  // carry the target's tag and no transform would happen. An image must be present; ConvertToType
  // checks that before it dispatches.
  const MagickCore::ColorspaceType cs = GetColorSpace();
  const bool grey = cs == MagickCore::GRAYColorspace || cs == MagickCore::LinearGRAYColorspace;
  if (target == MagickCore::sRGBColorspace) {
    // Grey levels are already red = green = blue.
    if (!grey && !IsRgbSpace(cs)) m_pImage->colorSpace(MagickCore::sRGBColorspace);
  } else if (target == MagickCore::GRAYColorspace) {
    if (!grey) m_pImage->colorSpace(MagickCore::GRAYColorspace);
  } else if (cs != target) {
    m_pImage->colorSpace(target);
  }
}

// The base class picks the conversion, so related types share one branch; mode matters to the grey
// branch alone. A conversion may transform this bitmap in place and leave it in the target's
// colour space. The target must have the same size as this picture.
void magickBitmap::ConvertToType(Bitmap* target, bool mode) {
  if (target == nullptr || m_pImage == nullptr) return;
  switch (target->GetBaseClass()) {
    case BITMAP_RGB: ConvertToRGB(static_cast<rgbBitmap*>(target)); break;
    case BITMAP_RGBA: ConvertToRGBA(static_cast<rgbaBitmap*>(target)); break;
    case BITMAP_G8: ConvertToGray(static_cast<g8Bitmap*>(target), mode); break;
    case BITMAP_GA: ConvertToAlphaGray(static_cast<gaBitmap*>(target)); break;
    case BITMAP_RGBSHORT: ConvertToRGBShort(static_cast<rgbShortBitmap*>(target)); break;
    case BITMAP_INDEXED: ConvertToIndexed(static_cast<indexedBitmap*>(target)); break;
    case BITMAP_MONOCHROME: ConvertToMonochrome(static_cast<monochromeBitmap*>(target)); break;
    case BITMAP_CMYK: ConvertToCMYK(static_cast<cmykBitmap*>(target)); break;
    case BITMAP_UV: ConvertToUV(static_cast<uvBitmap*>(target)); break;
    case BITMAP_FLOAT: ConvertToFloat(target); break;
    case BITMAP_G16: ConvertToG16(static_cast<g16Bitmap*>(target)); break;
    default: break;
  }
}

// Returns a new bitmap the caller owns, or null if the type cannot be created. A conversion that
// throws releases the half-filled target first.
Bitmap* magickBitmap::ConvertToType(BitmapType type, bool mode) {
  Bitmap* target = CreateBitmap(type, GetWidth(), GetHeight());
  if (target == nullptr) return nullptr;
  try {
    ConvertToType(target, mode);
  } catch (...) {
    target->DeleteBitmap();
    throw;
  }
  return target;
}

Bitmap* magickBitmap::ConvertToType(Bitmap* bitmap, BitmapType type, bool inPlace) {
  // Types with the same base class need no pixel conversion: in place only the type label changes,
  // otherwise a copy is returned and the input stays as it was.
  if (bitmap->GetBaseClass() == Bitmap::GetBaseClass(type)) {
    if (inPlace) {
      bitmap->SetType(type);
      return bitmap;
    }
    return bitmap->Copy();
  }
  const bool isWork = bitmap->GetBaseClass() == BITMAP_MAGICK;
  // A bitmap of this library family serves as its own work copy, so isWork decides below whether
  // the work bitmap is ours to delete.
  magickBitmap* work = isWork ? static_cast<magickBitmap*>(bitmap) : new magickBitmap(ConvertFromBitmap(bitmap, nullptr, 1));
  if (type == BITMAP_MAGICK) {
    // Since equal base classes were handled above, the input here belongs to another family and
    // work is a separate object, so deleting the input does not touch the result.
    if (inPlace) bitmap->DeleteBitmap();
    return work;
  }
  Bitmap* target = nullptr;
  try {
    // Mode false lets an alpha target receive the picture's opacity if there is one, in contrast
    // to ReleaseChanges, which writes grey levels back.
    target = work->ConvertToType(type, false);
  } catch (...) {
    if (!isWork) work->DeleteBitmap();
    throw;
  }
  if (!isWork) work->DeleteBitmap();
  if (inPlace) bitmap->DeleteBitmap();
  return target;
}

namespace {

// Each target pixel from its packet, row by row through the target's rows.
template <class BITMAP, class PUT>
void ReadPackets(const PixelPacket* p, BITMAP* target, PUT put) {
  // The target's width serves as the row length of the packet block as well. A target of another
  // width would read shifted rows, and a larger one would read past the end.
  const int w = target->GetWidth(), h = target->GetHeight();
  for (int y = 0; y < h; ++y) {
    auto* row = target->GetLine(y);
    const PixelPacket* in = p + size_t(y) * size_t(w);
    for (int x = 0; x < w; ++x) put(in[x], row[x]);
  }
}

}  // namespace

void magickBitmap::ConvertToRGB(rgbBitmap* target) {
  TransformForTarget(MagickCore::sRGBColorspace);
  // A grey picture passes the transform untouched, because its channels are already equal, so the
  // tag still has to be set to match the way it is now read.
  SetColorSpace(MagickCore::sRGBColorspace);
  const PixelPacket* p = AllPixels();
  if (p == nullptr) return;
  ReadPackets(p, target, [](const PixelPacket& s, rgbPixel& d) { d = rgbPixel{B(s.red), B(s.green), B(s.blue)}; });
}

void magickBitmap::ConvertToRGBA(rgbaBitmap* target) {
  TransformForTarget(MagickCore::sRGBColorspace);
  SetColorSpace(MagickCore::sRGBColorspace);
  // Read before EnableAlpha, after which the flag is set in any case. Pictures that had no alpha
  // get 0 for every pixel.
  const bool matte = HasAlpha();
  EnableAlpha(1);
  const PixelPacket* p = AllPixels();
  if (p == nullptr) return;
  ReadPackets(p, target, [matte](const PixelPacket& s, rgbaPixel& d) {
    d = rgbaPixel{B(s.red), B(s.green), B(s.blue), matte ? B(s.opacity) : uint8_t(0)};
  });
}

void magickBitmap::ConvertToGray(g8Bitmap* target, int mode) {
  // An alpha target in mode 0 takes the opacity channel, with no colour transform. If the picture
  // has no alpha, the code goes on and uses its grey levels.
  if (mode == 0 && target->GetType() == BITMAP_ALPHA && HasAlpha()) {
    const PixelPacket* p = AllPixels();
    if (p == nullptr) return;
    ReadPackets(p, target, [](const PixelPacket& s, g8Pixel& d) { d.v = B(s.opacity); });
    return;
  }
  TransformForTarget(MagickCore::GRAYColorspace);
  SetColorSpace(MagickCore::GRAYColorspace);
  const PixelPacket* p = AllPixels();
  if (p == nullptr) return;
  // After the transform red, green and blue are equal, so one channel is enough.
  ReadPackets(p, target, [](const PixelPacket& s, g8Pixel& d) { d.v = B(s.red); });
}

void magickBitmap::ConvertToAlphaGray(gaBitmap* target) {
  TransformForTarget(MagickCore::GRAYColorspace);
  SetColorSpace(MagickCore::GRAYColorspace);
  // As in ConvertToRGBA, the flag has to be read before alpha is switched on.
  const bool matte = HasAlpha();
  EnableAlpha(1);
  const PixelPacket* p = AllPixels();
  if (p == nullptr) return;
  ReadPackets(p, target, [matte](const PixelPacket& s, gaPixel& d) {
    d = gaPixel{B(s.red), matte ? B(s.opacity) : uint8_t(0)};
  });
}

void magickBitmap::ConvertToRGBShort(rgbShortBitmap* target) {
  TransformForTarget(MagickCore::sRGBColorspace);
  SetColorSpace(MagickCore::sRGBColorspace);
  const PixelPacket* p = AllPixels();
  if (p == nullptr) return;
  ReadPackets(p, target, [](const PixelPacket& s, rgbShortPixel& d) {
    // Packs six bits of red, five of green and five of blue: 200, 100, 50 becomes 50 << 10 | 12 <<
    // 5 | 6, which is 0xC986. Reading that word back gives 200, 96, 48, as the low bits are lost.
    d.v = uint16_t((B(s.red) >> 2) << 10 | (B(s.green) >> 3) << 5 | (B(s.blue) >> 3));
  });
}

void magickBitmap::ConvertToCMYK(cmykBitmap* target) {
  TransformForTarget(MagickCore::CMYKColorspace);
  SetColorSpace(MagickCore::CMYKColorspace);
  const PixelPacket* p = AllPixels();
  if (p == nullptr) return;
  // Must follow AllPixels, because the indexes belong to the region read last. If there is no
  // index channel, black is written as 0.
  const IndexPacket* black = m_pImage->getConstIndexes();
  const int w = target->GetWidth(), h = target->GetHeight();
  for (int y = 0; y < h; ++y) {
    cmykPixel* row = target->GetLine(y);
    for (int x = 0; x < w; ++x) {
      const size_t at = size_t(y) * size_t(w) + size_t(x);
      row[x] = cmykPixel{B(p[at].red), B(p[at].green), B(p[at].blue), black == nullptr ? uint8_t(0) : B(black[at])};
    }
  }
}

void magickBitmap::ConvertToUV(uvBitmap* target) {
  const PixelPacket* p = AllPixels();
  if (p == nullptr) return;
  ReadPackets(p, target, [](const PixelPacket& s, uvPixel& d) {
    // The first value comes from red and the second from blue, each scaled to 0..1, so a red of 51
    // gives 0.2. The channels are read as stored, with no colour transform.
    d = uvPixel{B(s.red) / 255.f, B(s.blue) / 255.f};
  });
}

void magickBitmap::ConvertToFloat(Bitmap* target) {
  const PixelPacket* p = AllPixels();
  if (p == nullptr) return;
  ReadPackets(p, static_cast<floatBitmap*>(target), [](const PixelPacket& s, floatPixel& d) {
    // Puts the four bytes back in the order the float case of ConvertFromBitmap wrote them. A
    // colour transform here would change the bytes and with them the number, so none is made.
    const uint8_t bytes[4] = {B(s.red), B(s.green), B(s.blue), B(s.opacity)};
    std::memcpy(&d, bytes, 4);
  });
}

void magickBitmap::ConvertToG16(g16Bitmap* target) {
  TransformForTarget(MagickCore::GRAYColorspace);
  SetColorSpace(MagickCore::GRAYColorspace);
  const PixelPacket* p = AllPixels();
  if (p == nullptr) return;
  // Takes the full 16-bit quantum and skips B, which would cut it to eight bits, so a g16 bitmap
  // survives the round trip exactly.
  ReadPackets(p, target, [](const PixelPacket& s, g16Pixel& d) { d.v = uint16_t(s.red); });
}

// Reduces the picture by way of a temporary RGB bitmap and copies pixels, palette and indexed mode
// into the target. If no reduced bitmap comes back, the target is left unchanged.
void magickBitmap::ConvertThroughPalette(indexedBitmap* target, int colours, unsigned int flags) {
  TransformForTarget(MagickCore::sRGBColorspace);
  SetColorSpace(MagickCore::sRGBColorspace);
  rgbBitmap* rgb = new rgbBitmap(GetWidth(), GetHeight());
  indexedBitmap* reduced = nullptr;
  try {
    ConvertToRGB(rgb);
    reduced = indexedBitmap::Create(rgb, 1, colours, flags);
  } catch (...) {
    rgb->DeleteBitmap();
    throw;
  }
  if (reduced != nullptr) {
    // Saved here and set again after the copy steps, so that the target ends with the type it came
    // with, whatever those calls do to it.
    const BitmapType type = target->GetType();
    // The target keeps its family; the palette and its count come along.
    target->GetPixelsFrom(reduced);
    target->SetLut(reduced->GetLut(), std::max<int>(reduced->GetColorNbr(), 2));
    target->SetIndexedMode(unsigned(reduced->GetIndexedMode()));
    target->SetType(type);
    // Create's result is compared with its input so that one object is not deleted twice.
    if (reduced != static_cast<Bitmap*>(rgb)) reduced->DeleteBitmap();
  }
  rgb->DeleteBitmap();
}

void magickBitmap::ConvertToIndexed(indexedBitmap* target) {
  // Pictures in direct storage have no palette to copy and are reduced to at most 256 colours.
  // Palette pictures take the path below, which keeps their own colours and order.
  if (!IsIndexedBitmap()) {
    ConvertThroughPalette(target, 256, 0x31);
    return;
  }
  const PixelPacket* p = AllPixels();
  if (p == nullptr) return;
  const IndexPacket* indexes = m_pImage->getConstIndexes();
  if (indexes == nullptr) return;
  const MagickCore::Image* raw = m_pImage->constImage();
  // Target indexes are single bytes, so at most 256 palette entries can be addressed.
  const int colours = int(std::min<size_t>(raw->colors, 256));
  const int w = target->GetWidth(), h = target->GetHeight();
  for (int y = 0; y < h; ++y) {
    indexedPixel* row = target->GetLine(y);
    for (int x = 0; x < w; ++x) {
      const unsigned int index = unsigned(indexes[size_t(y) * size_t(w) + size_t(x)]);
      // An index outside the palette becomes 0: with 16 colours, 20 turns into 0. The test comes
      // before the cast, since cutting to a byte first would turn 256 into a seemingly valid 0 and
      // 257 into 1.
      row[x].v = uint8_t(index < unsigned(colours) ? index : 0);
    }
  }
  rgbPixel lut[256] = {};
  for (int i = 0; i < colours; ++i)
    lut[i] = rgbPixel{B(raw->colormap[i].red), B(raw->colormap[i].green), B(raw->colormap[i].blue)};
  // The table is passed with at least two entries. For a palette of one colour the second is
  // black, from the zeroed array.
  target->SetLut(lut, std::max(colours, 2));
}

void magickBitmap::ConvertToMonochrome(monochromeBitmap* target) {
  // A palette of exactly two colours is copied with its own colours and order. Anything else,
  // one-colour palettes included, is reduced to two.
  if (IsIndexedBitmap() && m_pImage->constImage()->colors == 2) {
    ConvertToIndexed(target);
    return;
  }
  ConvertThroughPalette(target, 2, 0x71);
}

// --- suited bitmaps --------------------------------------------------------------

void magickBitmap::GetBitmapFromColorSpace(Bitmap** colour, alphaBitmap** alpha, bool separateAlpha) {
  *colour = nullptr;
  // Chooses and allocates bitmaps but fills no pixels; ConvertToLayer does that. Both outputs
  // belong to the caller and stay null for an empty picture, and alpha may be passed as null.
  if (alpha != nullptr) *alpha = nullptr;
  const int w = GetWidth(), h = GetHeight();
  if (w == 0 || h == 0) return;
  const bool matte = HasAlpha();
  // A separate alpha bitmap is made only if it was asked for and the picture has alpha. Otherwise
  // keepMatte decides whether the colour bitmap should be of a family that carries alpha itself.
  if (separateAlpha && alpha != nullptr && matte) *alpha = new alphaBitmap(w, h);
  const bool keepMatte = matte && !separateAlpha;
  MagickCore::ColorspaceType cs = GetColorSpace();
  if (cs == MagickCore::GRAYColorspace || cs == MagickCore::LinearGRAYColorspace) {
    *colour = keepMatte ? static_cast<Bitmap*>(new gaBitmap(w, h)) : new g8Bitmap(w, h);
    return;
  }
  if (cs == MagickCore::CMYKColorspace) {
    *colour = new cmykBitmap(w, h);
    return;
  }
  // Remaining colour models are transformed in place, so that the type and palette tests below
  // look at RGB values. The raw pointer is taken after this, since the transform can give the
  // handle another image.
  if (!IsRgbSpace(cs)) m_pImage->colorSpace(MagickCore::sRGBColorspace);
  MagickCore::Image* raw = m_pImage->image();
  const auto grey = [&] { return static_cast<Bitmap*>(new g8Bitmap(w, h)); };
  const auto mono = [&] { return static_cast<Bitmap*>(new monochromeBitmap(w, h)); };
  if (raw->type == MagickCore::GrayscaleType || raw->type == MagickCore::GrayscaleMatteType) {
    *colour = grey();
    return;
  }
  if (raw->type == MagickCore::BilevelType) {
    *colour = mono();
    return;
  }
  if (raw->storage_class == MagickCore::PseudoClass) {
    // The stored type can be missing for palette pictures. The library then works it out, and the
    // answer is kept in the image for the tests that follow.
    if (raw->type == MagickCore::UndefinedType) raw->type = m_pImage->type();
    if (raw->type == MagickCore::GrayscaleType) *colour = grey();
    else if (raw->type == MagickCore::BilevelType) *colour = mono();
    else if (raw->colors > 2) *colour = new indexedBitmap(w, h);
    else {
      // True if palette entry i exists and all three of its channels equal v. The range test comes
      // first, so a palette of one colour is not read past its end.
      const auto is = [&](size_t i, unsigned int v) {
        return i < raw->colors && B(raw->colormap[i].red) == v && B(raw->colormap[i].green) == v &&
               B(raw->colormap[i].blue) == v;
      };
      // Only pure black and white, in either order, becomes monochrome. A palette of red and white
      // stays indexed, as does one with a single colour.
      const bool blackWhite = (is(0, 0) && is(1, 255)) || (is(0, 255) && is(1, 0));
      *colour = blackWhite ? mono() : new indexedBitmap(w, h);
    }
    return;
  }
  *colour = keepMatte ? static_cast<Bitmap*>(new rgbaBitmap(w, h)) : new rgbBitmap(w, h);
}

// Returns a new layer bitmap that the caller owns, with the colour bitmap first and the separate
// alpha second, or null for an empty picture.
CLayerBitmap* magickBitmap::ConvertToLayer(bool separateAlpha) {
  Bitmap* colour = nullptr;
  alphaBitmap* alpha = nullptr;
  GetBitmapFromColorSpace(&colour, &alpha, separateAlpha);
  if (colour == nullptr) return nullptr;
  CLayerBitmap* layers = new CLayerBitmap();
  try {
    ConvertToType(colour, false);
    // Mode false makes the alpha bitmap take the opacity channel; with true it would receive grey
    // levels.
    if (alpha != nullptr) ConvertToType(alpha, false);
  } catch (...) {
    // Nothing has been added to the layers at this point, so each bitmap has to be released by
    // itself.
    colour->DeleteBitmap();
    if (alpha != nullptr) alpha->DeleteBitmap();
    delete layers;
    throw;
  }
  layers->AddLayer(colour);
  if (alpha != nullptr) layers->AddLayer(alpha);
  return layers;
}

// --- free functions --------------------------------------------------------------

namespace {

bool ChannelMatches(const Magick::Image::ImageChannelStatistics& a, const Magick::Image::ImageChannelStatistics& b,
                    double tolerance) {
  // The mean may differ ten times as much as the other moments: with a tolerance of 0.01, means up
  // to 0.1 apart still match. A value that is not a number fails its comparison, so the channel
  // counts as different.
  return std::fabs(a.mean - b.mean) <= 10 * tolerance &&
         std::fabs(a.standard_deviation - b.standard_deviation) <= tolerance &&
         std::fabs(a.skewness - b.skewness) <= tolerance && std::fabs(a.kurtosis - b.kurtosis) <= tolerance;
}

}  // namespace

int CompareImageStats(const Magick::Image::ImageStatistics& a, const Magick::Image::ImageStatistics& b,
                      double tolerance) {
  // A tolerance of 0 still allows differences of 0.005, and large values are cut to 1.
  tolerance = std::clamp(tolerance, 0.005, 1.0);
  return ChannelMatches(a.red, b.red, tolerance) && ChannelMatches(a.green, b.green, tolerance) &&
                 ChannelMatches(a.blue, b.blue, tolerance) && ChannelMatches(a.opacity, b.opacity, tolerance)
             ? 1
             : 0;
}

void InitImageStats(Magick::Image::ImageStatistics& stats) { std::memset(&stats, 0, sizeof stats); }

// The box is both input and output: it comes in as the limit and goes out as the largest size with
// the picture's proportions that fits. For 800 x 600 in a 400 x 400 box the result is 400 x 300.
// Pictures smaller than the box are scaled up, so 100 x 50 gives 400 x 200.
void MagickGetConstraintSize(unsigned int width, unsigned int height, unsigned int& boxWidth, unsigned int& boxHeight) {
  char geometry[64];
  std::snprintf(geometry, sizeof geometry, "%ux%u", boxWidth, boxHeight);
  ssize_t x = 0, y = 0;
  size_t w = width, h = height;
  MagickCore::ParseMetaGeometry(geometry, &x, &y, &w, &h);
  // Very narrow pictures could round to nothing; each side is kept at one pixel or more.
  boxWidth = w == 0 ? 1 : unsigned(w);
  boxHeight = h == 0 ? 1 : unsigned(h);
}

// Returns a new image that the caller must destroy, or null if the input is null, the kernel text
// cannot be parsed or the library reports an error. The input image is not changed.
MagickCore::Image* MagickMorphology(const MagickCore::Image* image, const CXTString<wchar_t>& kernel,
                                    MagickCore::ChannelType channel, MagickCore::MorphologyMethod method,
                                    long long iterations) {
  if (image == nullptr) return nullptr;
  std::string text;
  // The library takes the kernel as narrow text. Characters outside ASCII become question marks,
  // as a plain cast would cut them to some unrelated character.
  for (int i = 0; i < kernel.GetLength(); ++i) text += kernel[i] < 0x80 ? char(kernel[i]) : '?';
  MagickCore::KernelInfo* info = MagickCore::AcquireKernelInfo(text.c_str());
  if (info == nullptr) return nullptr;
  MagickCore::ExceptionInfo* exception = MagickCore::AcquireExceptionInfo();
  MagickCore::Image* made = MagickCore::MorphologyImageChannel(image, channel, method, ssize_t(iterations), info, exception);
  // Read before the exception record is destroyed. Warnings rank below ErrorException, so a result
  // that came with a mere warning is kept.
  const bool failed = exception->severity >= MagickCore::ErrorException;
  MagickCore::DestroyExceptionInfo(exception);
  MagickCore::DestroyKernelInfo(info);
  // The library can return an image together with an error. It is destroyed here, so callers need
  // to test only for null.
  if (failed && made != nullptr) {
    MagickCore::DestroyImage(made);
    return nullptr;
  }
  return made;
}

// Prepares the packet from the image's settings, such as colour space, matte flag and fuzz.
// IsColorSimilar later takes its tolerance from the packets, so they should be set up this way
// before colours are filled in.
void InitMagickPixelPacket(const MagickCore::Image* image, MagickCore::MagickPixelPacket* pixel) {
  MagickCore::GetMagickPixelPacket(image, pixel);
}

int IsColorSimilar(const MagickCore::MagickPixelPacket* p, const MagickCore::MagickPixelPacket* q) {
  return MagickCore::IsMagickColorSimilar(p, q) != MagickCore::MagickFalse ? 1 : 0;
}

// --- more settings -------------------------------------------------------------

void magickBitmap::KeepChannel(MagickCore::ChannelType channel) {
  if (m_pImage == nullptr) return;
  m_pImage->modifyImage();
  // The picture becomes a grey one that shows the chosen channel; the other channels are lost. The
  // raw call works in place, hence modifyImage before it.
  MagickCore::SeparateImageChannel(m_pImage->image(), channel);
}

MagickCore::ImageType magickBitmap::GetImageType() const {
  return m_pImage == nullptr ? MagickCore::UndefinedType : m_pImage->type();
}

void magickBitmap::SetImageType(MagickCore::ImageType type) {
  if (m_pImage != nullptr) m_pImage->type(type);
}

int magickBitmap::GetIOQuality() const { return m_pImage == nullptr ? 0 : int(m_pImage->quality()); }

int magickBitmap::SetIOQuality(int quality) {
  const int previous = GetIOQuality();
  // Negative values are raised to 0, because the cast to an unsigned size would turn them into
  // huge numbers.
  if (m_pImage != nullptr) m_pImage->quality(size_t(std::max(quality, 0)));
  return previous;
}

unsigned long magickBitmap::GetBorderColor() const {
  return m_pImage == nullptr ? 0 : MagickColorToWord(m_pImage->borderColor());
}

unsigned long magickBitmap::SetBorderColor(unsigned long color) {
  const unsigned long previous = GetBorderColor();
  if (m_pImage != nullptr) m_pImage->borderColor(WordToMagickColor(color));
  return previous;
}

// Returns 0 and leaves the statistics untouched when there is no image. CompareImageStats can
// compare two results filled here.
int magickBitmap::GetStats(Magick::Image::ImageStatistics& statistics) const {
  if (m_pImage == nullptr) return 0;
  m_pImage->statistics(&statistics);
  return 1;
}

// --- device-independent bitmaps ----------------------------------------------

namespace {

// Row y of a bottom-up DIB whose rows are stride bytes.
inline uint8_t* DibRow(uint8_t* bits, int height, int y, size_t stride) { return bits + size_t(height - 1 - y) * stride; }

}  // namespace

// Writes blue, green, red triples, bottom row first. If the size differs from the picture's, or a
// pointer is missing, nothing is written. The picture itself is transformed to sRGB on the way.
void magickBitmap::ConvertTo24NTBitmap(uint8_t* bits, int width, int height) {
  if (bits == nullptr || m_pImage == nullptr || width != GetWidth() || height != GetHeight()) return;
  m_pImage->colorSpace(MagickCore::sRGBColorspace);
  const PixelPacket* p = AllPixels();
  if (p == nullptr) return;
  // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16. The
  // buffer must hold stride x height bytes; the padding bytes are not written.
  const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
  for (int y = 0; y < height; ++y) {
    uint8_t* out = DibRow(bits, height, y, stride);
    const PixelPacket* in = p + size_t(y) * size_t(width);
    for (int x = 0; x < width; ++x, out += 3) out[0] = B(in[x].blue), out[1] = B(in[x].green), out[2] = B(in[x].red);
  }
}

void magickBitmap::ConvertTo32NTBitmap(uint8_t* bits, int width, int height, int premultiply) {
  if (bits == nullptr || m_pImage == nullptr || width != GetWidth() || height != GetHeight()) return;
  m_pImage->colorSpace(MagickCore::sRGBColorspace);
  const PixelPacket* p = AllPixels();
  if (p == nullptr) return;
  const size_t stride = size_t(width) * 4;
  for (int y = 0; y < height; ++y) {
    uint8_t* out = DibRow(bits, height, y, stride);
    const PixelPacket* in = p + size_t(y) * size_t(width);
    for (int x = 0; x < width; ++x, out += 4) {
      const unsigned int b = B(in[x].blue), g = B(in[x].green), r = B(in[x].red), o = B(in[x].opacity);
      if (premultiply == 0) {
        // Without premultiplying, the fourth byte is the library's opacity as it stands, so 0
        // means opaque here, while the premultiplied branches write alpha with 255 as opaque.
        out[0] = uint8_t(b), out[1] = uint8_t(g), out[2] = uint8_t(r), out[3] = uint8_t(o);
      } else if (o == 0) {
        out[0] = uint8_t(b), out[1] = uint8_t(g), out[2] = uint8_t(r), out[3] = 255;
      } else {
        // Opacity is turned into alpha and the colours are scaled by it: opacity 55 gives alpha
        // 200, and a colour of 100 becomes 100 * 200 / 255 = 78. The opaque branch above gives the
        // same result as this formula would, without the divisions.
        const unsigned int a = 255 - o;
        out[0] = uint8_t(b * a / 255), out[1] = uint8_t(g * a / 255), out[2] = uint8_t(r * a / 255), out[3] = uint8_t(a);
      }
    }
  }
}

void magickBitmap::ConvertTo8NTBitmap(uint8_t* bits, int width, int height, RGBQUAD* colours, int& count) {
  // Cleared first, so a count of 0 tells the caller that nothing was converted, whether for a
  // wrong size, a missing pointer or a picture without a palette.
  count = 0;
  if (bits == nullptr || m_pImage == nullptr || width != GetWidth() || height != GetHeight() || !IsIndexedBitmap()) return;
  // The call is made for its effect: it loads the region that getIndexes refers to. Nothing is
  // changed, so no sync follows.
  if (m_pImage->getPixels(0, 0, size_t(width), size_t(height)) == nullptr) return;
  const IndexPacket* indexes = m_pImage->getIndexes();
  if (indexes == nullptr) return;
  const size_t stride = (size_t(width) + 3) / 4 * 4;
  for (int y = 0; y < height; ++y) {
    uint8_t* out = DibRow(bits, height, y, stride);
    for (int x = 0; x < width; ++x) out[x] = uint8_t(indexes[size_t(y) * size_t(width) + size_t(x)]);
  }
  const MagickCore::Image* raw = m_pImage->constImage();
  // The table has to hold up to 256 entries. With a null table the pixels and the count are still
  // delivered, and only the colours are skipped.
  count = int(std::min<size_t>(raw->colors, 256));
  for (int i = 0; colours != nullptr && i < count; ++i)
    colours[i] = RGBQUAD{B(raw->colormap[i].blue), B(raw->colormap[i].green), B(raw->colormap[i].red), 0};
}
