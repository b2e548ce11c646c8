// magickBitmap: the bitmap whose pixels live in an image-library image
// (Magick::Image). It is the bridge through which conversions across storage
// families and the image operations of every bitmap run, and the form in
// which the image-library parser reads and writes files.
//
// Pixels are the library's packets (blue, green, red, opacity); opacity 0 is
// opaque, the same sense as the transparency byte of rgbaPixel. The library
// is built with 16-bit quanta: bytes go in and out through its exact 8-bit
// scaling, so 8-bit values and the bytes of float channels round-trip
// unchanged. "RGB" here is the library's sRGB colourspace: pixel values are
// stored as they are, never linearised.
//
// Colour words are 0x00BBGGRR. Image-library exceptions (Magick::Exception)
// leave the converters and accessors; the callers catch them.
#pragma once

// The library's headers take in <assert.h> inside a namespace of their own:
// it comes in first here, so that assert stays the standard one.
#include <cassert>

#include <Magick++.h>

#include "bitmapqorl/bitmaps/bitmap.h"
#include "platform/win32/gdi.h"

class CLayerBitmap;

class magickBitmap : public Bitmap {
 public:
  magickBitmap() { Init(); }
  magickBitmap(int width, int height, unsigned long color);
  // Adopts the image (no longer owned by the caller).
  explicit magickBitmap(MagickCore::Image* image);
  // A picture converted from any bitmap.
  explicit magickBitmap(const Bitmap* bitmap);
  // Adopts the pointer; it is deleted with the bitmap.
  explicit magickBitmap(Magick::Image* image);

  bool HasAlpha() const override;
  bool InvertAlpha() override;
  Bitmap* Copy() const override;
  void InitBitmap(int width, int height) override { InitBitmap(width, height, 0); }
  void InitBitmap(int width, int height, unsigned long color);
  void GetPixelsFrom(Bitmap* other) override;
  void GetTypeName(CXTString<wchar_t>& name) const override;
  int GetPixelMemorySize() const override { return 4; }

  // --- the image -------------------------------------------------------------
  Magick::Image* GetImage() const { return m_pImage; }
  // Adopts a new image as the picture (0 for null); the size follows.
  int ReplaceImage(MagickCore::Image* image);
  // Width and height again from the image.
  void RefreshSize();

  static Magick::Image* NewMagickImage();
  static Magick::Image* NewMagickImage(const Magick::Geometry& size, const Magick::Color& color);
  // Installs the process-wide progress dispatcher on the image.
  static void InstallProgressMonitor(Magick::Image& image);

  // --- settings ----------------------------------------------------------------
  void EnableAlpha(int on);
  bool IsFullyOpaque() const { return CheckAlphaValue(0); }
  bool IsFullyTransparent() const { return CheckAlphaValue(255); }
  MagickCore::ColorspaceType GetColorSpace() const;
  // Re-tags the colourspace (no pixel transform); the previous one.
  MagickCore::ColorspaceType SetColorSpace(MagickCore::ColorspaceType cs);
  float GetFuzz() const;
  float SetFuzz(float fraction);
  unsigned long GetBackgroundColor() const;
  unsigned long SetBackgroundColor(unsigned long color);
  int GetInitialWidth() const;
  int GetInitialHeight() const;
  int IsIndexedBitmap() const;
  void DeleteExtraInfo();

  // --- pixel access (the row is released before the next is asked for) -------
  MagickCore::PixelPacket* GetLine(int y) { return GetPixels(0, y, GetWidth(), 1); }
  MagickCore::PixelPacket* GetPixels(int x, int y, int width, int height);
  void ReleaseLine();
  // The same requests from a constant image: the pixel cache's rows, which
  // a caller releases (ReleasePixels) before it asks for the next.
  MagickCore::PixelPacket* GetReadOnlyLine(int y) const { return GetReadOnlyPixels(0, y, GetWidth(), 1); }
  MagickCore::PixelPacket* GetReadOnlyPixels(int x, int y, int width, int height) const;
  void ReleasePixels(MagickCore::PixelPacket* pixels);

  // --- image operations (1 done, 0 failed; the image is unchanged on 0) -----
  // Crops to rect; with bit 1 of flags an edge cut by the image moves the
  // opposite edge to keep the requested size. 1 when the result has it.
  int Crop(const CXRect& rect, unsigned int flags);
  // The clip of a rectangle to a width x height image; the clipped edges
  // (1 left, 2 right, 4 top, 8 bottom).
  static unsigned int ClipRect(CXRect& rect, int width, int height);
  // Lanczos resampling to width x height (fitted into it with keepAspect);
  // the opacity is resampled separately.
  int Resize(unsigned int width, unsigned int height, int keepAspect);
  // The same with pixel replication.
  int FastZoom(unsigned int width, unsigned int height, int keepAspect);
  int Reverse(int horizontal, int vertical);
  int Roll(int x, int y);
  // Rotation by degrees, corners filled with color; keepSize cuts (crop) or
  // frames the result back to the old size.
  int Rotate(double degrees, unsigned long color, int keepSize, int crop);
  // A canvas of the new size filled with color, the picture placed by the
  // alignment bits (1 left, 2 centre, 4 right, 8 top, 0x10 middle, 0x20
  // bottom), without scaling.
  int ModifySize(int width, int height, unsigned int align, unsigned long color);
  int Threshold(double threshold);
  int Invert(int grayOnly);
  int Blur(double radius, double sigma);
  // Single library filters; the arguments are the library's.
  int AddNoise(MagickCore::NoiseType type);
  int Charcoal(double radius, double sigma);
  int Contrast(unsigned int sharpen);
  int Despeckle();
  int Edge(double radius);
  int Emboss(double radius, double sigma);
  int Enhance();
  int Equalize();
  int Gamma(double gamma);
  int Gamma(double red, double green, double blue);
  int GaussianBlur(double width, double sigma);
  int Implode(double factor);
  int MedianFilter(double radius);
  int Normalize();
  int OilPaint(unsigned int radius);
  int Raise(int raised);
  int ReduceNoise(unsigned int order);
  int Segment(double clusterThreshold, double smoothingThreshold);
  int Shade(double azimuth, double elevation, int colorShading);
  int Sharpen(double radius, double sigma);
  int SigmoidalContrast(int sharpen, double contrast, double midpoint);
  int Solarize(double factor);
  int Spread(unsigned int amount);
  int Swirl(double degrees);
  // amount and threshold in percent.
  int UnsharpMask(double radius, double sigma, double amount, double threshold);
  int Sepia(float threshold);
  int Sketch(float radius, float sigma, float angle);
  // The corners the wave uncovers are filled with color.
  int Wave(double amplitude, double wavelength, unsigned long color);
  // Pixels within fuzzPercent of from become to.
  int ReplaceColor(unsigned long from, unsigned long to, unsigned int fuzzPercent);
  int Watermark(const Bitmap* mark);
  // A red/cyan stereo picture with right as the right view (this picture
  // rolled by 5 columns when none is given).
  int Stereo(const Bitmap* right);
  // Flood fill from at within fuzz (a fraction; it stays set), up to the
  // border colour with toBorder.
  int Fill(const CXPoint& at, unsigned long color, float fuzz, int toBorder, unsigned long border);
  int Fill(const CXPoint& at, const Bitmap* texture, float fuzz, int toBorder, unsigned long border);

  // Pixel-averaging scale to width x height (fitted into it with keepAspect).
  int Scale(unsigned int width, unsigned int height, int keepAspect);
  // Seam-carving resize.
  int LiquidResize(unsigned int width, unsigned int height, double deltaX, double rigidity, int keepAspect);
  // The picture centred on a canvas of at least its size filled with color
  // (0 for a smaller canvas).
  int CenterBitmap(int width, int height, unsigned long color);
  // Every colour moved towards color by amount (0 to 1), less where the
  // mask (or the picture's opacity) says so.
  int Colorize(unsigned long color, float amount, const g8Bitmap* mask);
  // Lightness and saturation scaled by percentages, hue turned by a
  // fraction of a full turn.
  int Modulate(double brightness, double saturation, double hue);
  int ModulateMatte(float factor);
  // Transparent pixels take color in proportion to their transparency.
  int FillMatte(unsigned long color);
  // A new alpha bitmap: 255 where the colour matches color within
  // fuzzPercent, 0 elsewhere; null on failure.
  alphaBitmap* ExtractAlpha(unsigned long color, unsigned int fuzzPercent) const;
  // Text with the gravity in rect (all zero: the whole picture), rotated by
  // angle radians; pointSize 0xFFFFFFFF fits the text to the width. An
  // empty font becomes "Arial".
  int Annotate(const CXTString<wchar_t>& text, unsigned long color, unsigned char alpha, unsigned int pointSize,
               CXTString<wchar_t>& font, CXRect& rect, float angle, MagickCore::GravityType gravity);
  // A drop shadow under the picture on a larger canvas of background.
  int Shadow(float opacity, float blur, const CFSize& offset, unsigned long color, unsigned long background,
             int maskOnly);
  // The picture framed and tilted as an instant photograph with a caption.
  int Polaroid(const CXTString<wchar_t>& caption, float angle, unsigned long color, unsigned long background,
               int maskOnly);
  // Opacity from the grey levels of mask (same size).
  void SetAlpha(int on, magickBitmap* mask);
  // The picture becomes a grey image of one channel.
  void KeepChannel(MagickCore::ChannelType channel);
  // The library's image type (determined when unset); setting it converts the
  // pixels. Named apart from the type tag of every bitmap.
  MagickCore::ImageType GetImageType() const;
  void SetImageType(MagickCore::ImageType type);
  int GetIOQuality() const;
  int SetIOQuality(int quality);
  unsigned long GetBorderColor() const;
  unsigned long SetBorderColor(unsigned long color);
  int GetStats(Magick::Image::ImageStatistics& statistics) const;

  // --- device-independent bitmaps ------------------------------------------
  // Fill the pixel rows of a bottom-up DIB of width x height (rows padded to
  // 4 bytes): 24 bits blue, green, red; 32 bits blue, green, red, opacity or,
  // premultiplied, alpha; 8 bits the indexes of a palette image, whose
  // colour map (blue, green, red) goes into colours, count set to its size.
  void ConvertTo24NTBitmap(uint8_t* bits, int width, int height);
  void ConvertTo32NTBitmap(uint8_t* bits, int width, int height, int premultiply);
  void ConvertTo8NTBitmap(uint8_t* bits, int width, int height, RGBQUAD* colours, int& count);

  // --- conversions -------------------------------------------------------------
  // A new image from any bitmap; with convert 0 a float channel keeps its
  // bytes, otherwise it becomes its normalised RGB preview. Null for an
  // empty bitmap.
  static Magick::Image* ConvertFromBitmap(const Bitmap* bitmap, const alphaBitmap* alpha, int convert);
  static magickBitmap* ConvertIfNeeded(const Bitmap* bitmap, int& created);
  // The change protocol of the image operations: PrepareChanges gives the
  // work image, ReleaseChanges turns it back into the source's type (a new
  // bitmap with createNew), CancelChanges drops it.
  static magickBitmap* PrepareChanges(Bitmap* bitmap, const alphaBitmap* alpha);
  static Bitmap* ReleaseChanges(Bitmap* source, magickBitmap* work, int createNew);
  static Bitmap* CancelChanges(Bitmap* source, magickBitmap* work);

  // Fills a typed bitmap of the same size from this image.
  void ConvertToType(Bitmap* target, bool mode);
  Bitmap* ConvertToType(BitmapType type, bool mode);
  // The implementation of Bitmap::ConvertToType.
  static Bitmap* ConvertToType(Bitmap* bitmap, BitmapType type, bool inPlace);
  // A new layer set of the bitmap classes that suit the image (colour, and
  // alpha when asked for and present); null for an empty image.
  CLayerBitmap* ConvertToLayer(bool separateAlpha);

  void ConvertToRGB(rgbBitmap* target);
  void ConvertToRGBA(rgbaBitmap* target);
  void ConvertToGray(g8Bitmap* target, int mode);
  void ConvertToAlphaGray(gaBitmap* target);
  void ConvertToRGBShort(rgbShortBitmap* target);
  void ConvertToIndexed(indexedBitmap* target);
  void ConvertToMonochrome(monochromeBitmap* target);
  void ConvertToCMYK(cmykBitmap* target);
  void ConvertToUV(uvBitmap* target);
  void ConvertToFloat(Bitmap* target);
  void ConvertToG16(g16Bitmap* target);

 protected:
  ~magickBitmap() override;
  void Init();
  bool CheckAlphaValue(unsigned int value) const;
  void GetBitmapFromColorSpace(Bitmap** colour, alphaBitmap** alpha, bool separateAlpha);

 private:
  // The whole image's packets, read-only; null when the cache yields none.
  const MagickCore::PixelPacket* AllPixels() const;
  // Transforms the pixels when the picture's colour model differs from the
  // target's (CMYK read as RGB, colour read as grey).
  void TransformForTarget(MagickCore::ColorspaceType target);
  void ConvertThroughPalette(indexedBitmap* target, int colours, unsigned int flags);

  Magick::Image* m_pImage = nullptr;
};

// Packs a library colour into a colour word and back (8-bit quanta).
unsigned long MagickColorToWord(const Magick::Color& color);
Magick::Color WordToMagickColor(unsigned long word);

// 1 when the red, green, blue and opacity statistics match within the
// tolerance (clamped to [0.005, 1]; means within ten times it).
int CompareImageStats(const Magick::Image::ImageStatistics& a, const Magick::Image::ImageStatistics& b,
                      double tolerance);
void InitImageStats(Magick::Image::ImageStatistics& stats);
// The size of a width x height picture fitted into the box, keeping its
// aspect ratio; no side below 1.
// A new image of image's channel after the morphology method with the
// kernel (the library's kernel text); null for a kernel that does not
// parse or a failed call. The caller owns the image.
MagickCore::Image* MagickMorphology(const MagickCore::Image* image, const CXTString<wchar_t>& kernel,
                                    MagickCore::ChannelType channel, MagickCore::MorphologyMethod method,
                                    long long iterations);
void InitMagickPixelPacket(const MagickCore::Image* image, MagickCore::MagickPixelPacket* pixel);
int IsColorSimilar(const MagickCore::MagickPixelPacket* p, const MagickCore::MagickPixelPacket* q);
void MagickGetConstraintSize(unsigned int width, unsigned int height, unsigned int& boxWidth,
                             unsigned int& boxHeight);
