// Bitmap: the abstract, reference-counted base of every raster picture of
// the system (textures, snapshots, previews, toolbar pictures and the render
// channels), with its type bits and storage families, the factory that makes
// the class of a type bit, the conversion entry points, the colour
// comparison of two images and the automatic crop rectangle.
//
// A bitmap's type tag says what the channel means, its storage family how
// the pixels are laid out. Converting within a family only changes the tag;
// converting across families goes through the image library, and an
// in-place conversion across families consumes the source: only the
// returned pointer may be used afterwards.
//
// Bitmaps are shared by reference count (CInstanciatedObject) and released
// with DeleteBitmap or DeleteMe, never deleted directly. They carry no lock:
// one thread uses a bitmap at a time.
#pragma once

#include <cstdint>

#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/element_array.h"
#include "qorltools/runtime/geometry_values.h"
#include "qorltools/runtime/xstring.h"

// The single-bit type tags of bitmaps. Bits 0x10000000 and 0x20000000 and
// the mask 0xFFFFFFF select layers of a layered image; they are not types.
enum BitmapType : uint32_t {
  BITMAP_NONE = 0,
  BITMAP_RGB = 1,
  BITMAP_RGBA = 2,
  BITMAP_G8 = 4,
  BITMAP_GA = 8,
  BITMAP_RGBSHORT = 16,
  BITMAP_INDEXED = 32,
  BITMAP_MONOCHROME = 64,
  BITMAP_CMYK = 128,
  BITMAP_MAGICK = 256,
  BITMAP_ALPHA = 0x1000,
  BITMAP_Z = 0x2000,
  BITMAP_MATERIAL = 0x4000,
  BITMAP_OBJECT = 0x8000,
  BITMAP_UV = 0x10000,
  BITMAP_NORMAL = 0x20000,
  BITMAP_NONCLAMPED = 0x40000,
  BITMAP_COVERAGE = 0x80000,
  BITMAP_COVERAGE16 = 0x100000,
  BITMAP_BACKGROUND = 0x200000,
  BITMAP_MATERIALCOLOR = 0x400000,
  BITMAP_TRANSPARENCY = 0x800000,
  BITMAP_VELOCITY = 0x1000000,
  BITMAP_WEIGHT = 0x2000000,
  BITMAP_FLOAT = 0x4000000,
  BITMAP_G16 = 0x8000000,
};

enum AutoCropMode : int32_t {
  AUTOCROP_CORNERS = 0,  // and every value other than 2 and 4
  AUTOCROP_COLOR = 2,
  AUTOCROP_ALPHA = 4,
};

class alphaBitmap;
class backgroundBitmap;
class cmykBitmap;
class coverage16Bitmap;
class coverageBitmap;
class g16Bitmap;
class g8Bitmap;
class gaBitmap;
class indexedBitmap;
class magickBitmap;
class materialBitmap;
class monochromeBitmap;
class nonclampedBitmap;
class normalBitmap;
class objectBitmap;
class rgbBitmap;
class rgbShortBitmap;
class rgbaBitmap;
class transparencyBitmap;
class uvBitmap;
class velocityBitmap;
class weightBitmap;
class zBitmap;

class Bitmap : public CInstanciatedObject {
 public:
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  // --- virtual interface ---------------------------------------------------
  virtual bool HasAlpha() const { return false; }
  // Turns every transparency byte t into 255 - t; false when the class has
  // none.
  virtual bool InvertAlpha() { return false; }
  // A deep copy (pixels and attributes) made for the bitmap's type tag; null
  // when the factory makes nothing for that tag.
  virtual Bitmap* Copy() const = 0;
  // Takes over the source's type tag and a deep copy of its attributes (the
  // own attributes are deleted when the source has none). Pixels, size and
  // family are untouched.
  virtual void Inherit(const Bitmap* source);
  // Frees the pixels and allocates a zeroed block for the new size (none
  // when a side is 0). A negative side throws CXInvalidArgException; a block
  // that cannot be allocated (or exceeds 2 GiB) CXMemoryException.
  virtual void InitBitmap(int width, int height) = 0;
  // Frees the own pixels and takes over those of other, which is left
  // without pixels; the size comes along. Nothing happens for a null other
  // or one of another storage family.
  virtual void GetPixelsFrom(Bitmap* other) = 0;
  // The display name of the channel kind.
  virtual void GetTypeName(CXTString<wchar_t>& name) const = 0;
  // Bytes per pixel.
  virtual int GetPixelMemorySize() const = 0;

  // --- lifetime ------------------------------------------------------------
  // Gives back one reference.
  void DeleteBitmap() { DeleteMe(this); }
  // Gives back one reference when doDelete is set; returns the flag.
  int DeleteIfNeeded(bool doDelete);

  // A new bitmap of the class that carries type, zero-filled; null for
  // BITMAP_FLOAT and for values that are no type.
  static Bitmap* CreateBitmap(BitmapType type, int width, int height);
  // A bitmap of the source's type and attributes, zero-filled, of the given
  // size; null for a null source or a type the factory does not make.
  static Bitmap* CreateFrom(const Bitmap* source, int width, int height);

  // --- accessors -------------------------------------------------------------
  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  BitmapType GetType() const { return m_type; }
  void SetType(BitmapType type) { m_type = type; }
  // The storage family the object holds.
  BitmapType GetBaseClass() const { return m_family; }
  // The storage family of a type (0 for values that are no type).
  static BitmapType GetBaseClass(BitmapType type);
  BitmapType GetWorkingType() const { return m_workingType; }
  // Bytes of the pixel block.
  int GetMemorySize() const { return GetPixelMemorySize() * m_nHeight * m_nWidth; }
  // The attribute bag, created empty on first use.
  CCustomData& GetCustomData();
  const CCustomData& GetCustomData() const;
  // True when the attribute bag exists.
  bool HasCustomData() const { return m_pCustomData != nullptr; }
  // Row y of the pixel block for the families with a typed row; null for
  // the others (monochrome, image library) and for a bitmap without pixels.
  void* GetLine(int y) const;

  // --- conversion ----------------------------------------------------------
  // Within the storage family: in place, the tag becomes type and the same
  // object is returned; otherwise a Copy (which keeps the source's tag).
  // Across families: a new bitmap made through the image library (indexed
  // pixels to RGB or RGBA directly through their palette); in place the
  // source is released. Null for a type the factory does not make.
  Bitmap* ConvertToType(BitmapType type, bool inPlace);
  // This bitmap when it already has the family of type (converted false),
  // else a new conversion (converted true), to be released with
  // DeleteIfNeeded(converted).
  Bitmap* ConvertIfNeeded(BitmapType type, bool& converted);

  // In-place conversions to each class: only the returned pointer may be
  // used afterwards. Within a family the same object comes back when it is
  // of that class already; otherwise a new object of the class takes over
  // the pixels and attributes and this bitmap is released.
  operator alphaBitmap*();
  operator backgroundBitmap*();
  operator cmykBitmap*();
  operator coverage16Bitmap*();
  operator coverageBitmap*();
  operator g16Bitmap*();
  operator g8Bitmap*();
  operator gaBitmap*();
  operator indexedBitmap*();
  operator magickBitmap*();
  operator materialBitmap*();
  operator monochromeBitmap*();
  operator nonclampedBitmap*();
  operator normalBitmap*();
  operator objectBitmap*();
  operator rgbBitmap*();
  operator rgbShortBitmap*();
  operator rgbaBitmap*();
  operator transparencyBitmap*();
  operator uvBitmap*();
  operator velocityBitmap*();
  operator weightBitmap*();
  operator zBitmap*();

  // --- geometry ------------------------------------------------------------
  // The rectangle inside the uniform border of the image (see the source);
  // false only for an empty bitmap.
  bool GetAutoCropRect(CXRect& rect, AutoCropMode mode, uint32_t color);

  // --- image operations ----------------------------------------------------
  // Each works on the bitmap itself through the image library, keeping its
  // class and type tag (the size may change); nonzero when done, and the
  // bitmap stays as it was when not.
  int Crop(const CXRect& rect, unsigned int flags);
  int Resize(int width, int height, int flag);
  int Reverse(int horizontal, int vertical);
  int Rotate(double angle, unsigned long colour, int a, int b);
  // type: the image library's noise type.
  int AddNoise(int type);
  int Blur(double radius, double sigma);
  int CenterBitmap(int width, int height, unsigned long colour);
  int Charcoal(double radius, double sigma);
  int Colorize(unsigned long colour, float amount, g8Bitmap* mask);
  int Contrast(unsigned int sharpen);
  int Despeckle();
  int Edge(double radius);
  int Emboss(double radius, double sigma);
  int Enhance();
  int Equalize();
  // A new alpha bitmap of the pixels matching colour (null on failure); the
  // bitmap itself is not changed.
  alphaBitmap* ExtractAlpha(unsigned long colour, unsigned int fuzzPercent);
  int FastZoom(int width, int height, int keepAspect);
  int Gamma(double gamma);
  int Gamma(double red, double green, double blue);
  int GaussianBlur(double width, double sigma);
  int Implode(double factor);
  int Invert(int grayOnly);
  int LiquidResize(int width, int height, double deltaX, double rigidity, int keepAspect);
  int MedianFilter(double radius);
  int ModifySize(int width, int height, unsigned int align, unsigned long colour);
  int Modulate(double brightness, double saturation, double hue);
  int ModulateMatte(float factor);
  int Normalize();
  int OilPaint(unsigned int radius);
  int Polaroid(const CXTString<wchar_t>& caption, float angle, unsigned long colour, unsigned long background,
               int maskOnly);
  int Raise(int raised);
  int ReduceNoise(unsigned int order);
  int ReplaceColor(unsigned long from, unsigned long to, unsigned int fuzzPercent);
  int Roll(int x, int y);
  int Scale(int width, int height, int keepAspect);
  int Segment(double clusterThreshold, double smoothingThreshold);
  int Sepia(float threshold);
  int Shade(double azimuth, double elevation, int colorShading);
  int Shadow(float opacity, float blur, const CFSize& offset, unsigned long colour, unsigned long background,
             int maskOnly);
  int Sharpen(double radius, double sigma);
  int SigmoidalContrast(int sharpen, double contrast, double midpoint);
  int Sketch(float radius, float sigma, float angle);
  int Solarize(double factor);
  int Spread(unsigned int amount);
  int Stereo(Bitmap* right);
  int Swirl(double degrees);
  int Threshold(double threshold);
  int UnsharpMask(double radius, double sigma, double amount, double threshold);
  int Watermark(Bitmap* mark);
  int Wave(double amplitude, double wavelength, unsigned long colour);

 protected:
  Bitmap() {}
  Bitmap(int width, int height) : m_nWidth(width), m_nHeight(height) {}
  ~Bitmap() override;

  // Set by each class's constructor.
  void SetClassTypes(BitmapType type, BitmapType family, BitmapType workingType) {
    m_type = type, m_family = family, m_workingType = workingType;
  }
  void SetSize(int width, int height) { m_nWidth = width, m_nHeight = height; }

  // The zeroed block of width x height pixels of pixelSize bytes; null when
  // a side is 0. Throws as InitBitmap says.
  static void* AllocatePixels(int width, int height, int pixelSize);
  static void FreePixels(void* block);

 private:
  template <class T>
  T* CastTo(BitmapType type);

  int32_t m_nWidth = 0;
  int32_t m_nHeight = 0;
  BitmapType m_type = BITMAP_NONE;
  BitmapType m_family = BITMAP_NONE;
  BitmapType m_workingType = BITMAP_NONE;
  mutable CCustomData* m_pCustomData = nullptr;
};

// The colour distance of two images: the root mean square of the
// differences of their 24-bit RGB bytes, in single precision; the largest
// single-precision value when the sizes differ or an image is missing, 0
// for two empty images.
double CompareBitmap(Bitmap* a, Bitmap* b);

// The largest picture the readers of files and foreign memory make, in
// pixels: a header that declares more is refused with the reader's error
// before anything is allocated. 128 Mi pixels (the image library's own area
// limit) until set; a test or fuzzer may lower it for the process.
unsigned long long GetPictureReadLimit();
void SetPictureReadLimit(unsigned long long pixels);
// Whether a picture of the sides stays within the limit (false for a
// negative side; a picture without pixels always does).
bool PictureWithinReadLimit(long long width, long long height);
