// The bitmap classes' entries into the image library: start-up and
// shut-down, conversions across storage families and the image operations
// of the bitmap base, run on a work image and kept or dropped.
#include "bitmapqorl/bitmaps/image_library.h"

#include "bitmapqorl/bitmaps/magick_bitmap.h"

namespace {
// What starts and stops the image library: the image I/O layer's, set when
// the library loads.
void (*g_start)() = nullptr;
void (*g_stop)() = nullptr;
}  // namespace

// Answers without looking at the hooks below, so it is true even before ImageLibraryStart has run.
bool ImageLibraryIsAvailable() { return true; }

// Only stores the two hooks and runs neither. A later call replaces both, and a null for either
// one switches that step off. To have an effect it must come before ImageLibraryStart.
void SetImageLibraryStartStop(void (*start)(), void (*stop)()) {
  g_start = start;
  g_stop = stop;
}

// A hook that was not set is skipped silently and is no error. Nothing here remembers earlier
// calls, so a second call would run the hook again.
void ImageLibraryStart() {
  if (g_start != nullptr) g_start();
}

void ImageLibraryStop() {
  if (g_stop != nullptr) g_stop();
}

// A plain forward: the rules for the types and for the release of bitmap are those of
// magickBitmap::ConvertToType.
Bitmap* ImageLibraryConvertToType(Bitmap* bitmap, BitmapType type, bool inPlace) {
  return magickBitmap::ConvertToType(bitmap, type, inPlace);
}

// The object comes from new and nothing here keeps a pointer to it, so it belongs to the caller.
Bitmap* ImageLibraryCreateBitmap(int width, int height) { return new magickBitmap(width, height, 0); }

// The downcast is unchecked and relies on ConvertToType answering BITMAP_MAGICK with a
// magickBitmap; a null result stays null. The conversion is asked for in place, so go on with the
// returned pointer and not with the one that was converted.
Bitmap::operator magickBitmap*() { return static_cast<magickBitmap*>(ConvertToType(BITMAP_MAGICK, true)); }

namespace {

// Runs op on the work image of bitmap; on success the result goes back into
// the bitmap itself, on failure the bitmap stays as it was.
template <class OP>
int RunOnWorkImage(Bitmap* bitmap, OP op) {
  // An empty bitmap counts as a failure before any work image is made, so a Resize of a 0 x 0
  // bitmap returns 0 and does not enlarge it.
  if (bitmap->GetWidth() == 0 || bitmap->GetHeight() == 0) return 0;
  // Declared outside the try block so that the handler can tell a throw inside PrepareChanges,
  // with nothing to cancel, from a throw by op.
  magickBitmap* work = nullptr;
  try {
    work = magickBitmap::PrepareChanges(bitmap, nullptr);
    if (work == nullptr) return 0;
    // An op reports failure with 0 and success with any other value; callers of the Bitmap methods
    // see just 0 or 1.
    if (op(*work) == 0) {
      magickBitmap::CancelChanges(bitmap, work);
      return 0;
    }
    // Reached only after op has succeeded, since this is the step that changes the caller's
    // bitmap.
    magickBitmap::ReleaseChanges(bitmap, work, 0);
    return 1;
  } catch (const Magick::Exception&) {
    // Magick++ reports errors by throwing. The handler turns that into the same 0 as an op that
    // refused, so callers do not have to catch Magick::Exception themselves.
    if (work != nullptr) magickBitmap::CancelChanges(bitmap, work);
    return 0;
  }
}

}  // namespace

// The pattern of the operations below: the lambda calls the method of the same name on the work
// image. Capturing by reference is sound because RunOnWorkImage runs the lambda before it returns
// and does not store it.
int Bitmap::Crop(const CXRect& rect, unsigned int flags) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Crop(rect, flags); });
}

int Bitmap::Resize(int width, int height, int flag) {
  // Must come before the casts to unsigned: a width of -1 would turn into 4294967295. Zero is let
  // through, and work.Resize decides about it.
  if (width < 0 || height < 0) return 0;
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Resize(unsigned(width), unsigned(height), flag); });
}

int Bitmap::Reverse(int horizontal, int vertical) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Reverse(horizontal, vertical); });
}

int Bitmap::Rotate(double angle, unsigned long colour, int a, int b) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Rotate(angle, colour, a, b); });
}

// type holds a MagickCore::NoiseType value as an int; the cast does not check it, so callers must
// pass a value of that enumeration.
int Bitmap::AddNoise(int type) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.AddNoise(MagickCore::NoiseType(type)); });
}

int Bitmap::Blur(double radius, double sigma) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Blur(radius, sigma); });
}

int Bitmap::CenterBitmap(int width, int height, unsigned long colour) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.CenterBitmap(width, height, colour); });
}

int Bitmap::Charcoal(double radius, double sigma) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Charcoal(radius, sigma); });
}

// mask is handed on as it is, null included; it is neither converted nor released here.
int Bitmap::Colorize(unsigned long colour, float amount, g8Bitmap* mask) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Colorize(colour, amount, mask); });
}

int Bitmap::Contrast(unsigned int sharpen) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Contrast(sharpen); });
}

int Bitmap::Despeckle() {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Despeckle(); });
}

int Bitmap::Edge(double radius) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Edge(radius); });
}

int Bitmap::Emboss(double radius, double sigma) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Emboss(radius, sigma); });
}

int Bitmap::Enhance() {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Enhance(); });
}

int Bitmap::Equalize() {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Equalize(); });
}

int Bitmap::Gamma(double gamma) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Gamma(gamma); });
}

// The variant with a factor for each channel; the overload above sends one factor for the whole
// image.
int Bitmap::Gamma(double red, double green, double blue) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Gamma(red, green, blue); });
}

int Bitmap::GaussianBlur(double width, double sigma) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.GaussianBlur(width, sigma); });
}

int Bitmap::Implode(double factor) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Implode(factor); });
}

int Bitmap::Invert(int grayOnly) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Invert(grayOnly); });
}

int Bitmap::MedianFilter(double radius) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.MedianFilter(radius); });
}

int Bitmap::ModifySize(int width, int height, unsigned int align, unsigned long colour) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.ModifySize(width, height, align, colour); });
}

int Bitmap::Modulate(double brightness, double saturation, double hue) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Modulate(brightness, saturation, hue); });
}

int Bitmap::ModulateMatte(float factor) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.ModulateMatte(factor); });
}

int Bitmap::Normalize() {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Normalize(); });
}

int Bitmap::OilPaint(unsigned int radius) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.OilPaint(radius); });
}

int Bitmap::Polaroid(const CXTString<wchar_t>& caption, float angle, unsigned long colour, unsigned long background, int maskOnly) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Polaroid(caption, angle, colour, background, maskOnly); });
}

int Bitmap::Raise(int raised) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Raise(raised); });
}

int Bitmap::ReduceNoise(unsigned int order) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.ReduceNoise(order); });
}

int Bitmap::ReplaceColor(unsigned long from, unsigned long to, unsigned int fuzzPercent) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.ReplaceColor(from, to, fuzzPercent); });
}

int Bitmap::Roll(int x, int y) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Roll(x, y); });
}

int Bitmap::Segment(double clusterThreshold, double smoothingThreshold) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Segment(clusterThreshold, smoothingThreshold); });
}

int Bitmap::Sepia(float threshold) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Sepia(threshold); });
}

int Bitmap::Shade(double azimuth, double elevation, int colorShading) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Shade(azimuth, elevation, colorShading); });
}

int Bitmap::Shadow(float opacity, float blur, const CFSize& offset, unsigned long colour, unsigned long background, int maskOnly) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Shadow(opacity, blur, offset, colour, background, maskOnly); });
}

int Bitmap::Sharpen(double radius, double sigma) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Sharpen(radius, sigma); });
}

int Bitmap::SigmoidalContrast(int sharpen, double contrast, double midpoint) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.SigmoidalContrast(sharpen, contrast, midpoint); });
}

int Bitmap::Sketch(float radius, float sigma, float angle) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Sketch(radius, sigma, angle); });
}

int Bitmap::Solarize(double factor) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Solarize(factor); });
}

int Bitmap::Spread(unsigned int amount) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Spread(amount); });
}

// When a bitmap is paired with itself, the work image stands in for right, so both halves come
// from the same work image and not from the bitmap whose changes are still pending.
int Bitmap::Stereo(Bitmap* right) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Stereo(right == this ? &work : right); });
}

int Bitmap::Swirl(double degrees) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Swirl(degrees); });
}

int Bitmap::Threshold(double threshold) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Threshold(threshold); });
}

int Bitmap::UnsharpMask(double radius, double sigma, double amount, double threshold) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.UnsharpMask(radius, sigma, amount, threshold); });
}

int Bitmap::Watermark(Bitmap* mark) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Watermark(mark); });
}

int Bitmap::Wave(double amplitude, double wavelength, unsigned long colour) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Wave(amplitude, wavelength, colour); });
}

int Bitmap::FastZoom(int width, int height, int keepAspect) {
  // The same guard as in Resize, needed because the sizes become unsigned in the lambda.
  if (width < 0 || height < 0) return 0;
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.FastZoom(unsigned(width), unsigned(height), keepAspect); });
}

int Bitmap::Scale(int width, int height, int keepAspect) {
  if (width < 0 || height < 0) return 0;
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Scale(unsigned(width), unsigned(height), keepAspect); });
}

int Bitmap::LiquidResize(int width, int height, double deltaX, double rigidity, int keepAspect) {
  // Negative sizes are refused here as well, before the casts; the other arguments go on
  // unchecked.
  if (width < 0 || height < 0) return 0;
  return RunOnWorkImage(this, [&](magickBitmap& work) {
    return work.LiquidResize(unsigned(width), unsigned(height), deltaX, rigidity, keepAspect);
  });
}

// Repeats the steps of RunOnWorkImage because the result is a bitmap pointer, which the int of
// that helper cannot carry. Null stands for an empty bitmap, a missing work image or a Magick++
// error.
alphaBitmap* Bitmap::ExtractAlpha(unsigned long colour, unsigned int fuzzPercent) {
  if (GetWidth() == 0 || GetHeight() == 0) return nullptr;
  magickBitmap* work = nullptr;
  try {
    work = magickBitmap::PrepareChanges(this, nullptr);
    if (work == nullptr) return nullptr;
    // A null from the work image is not treated as a failure: the changes are still released
    // below, and the null goes to the caller.
    alphaBitmap* alpha = work->ExtractAlpha(colour, fuzzPercent);
    // Released and not cancelled, so whatever the extraction did to the work image goes back into
    // this bitmap along with the returned alpha.
    magickBitmap::ReleaseChanges(this, work, 0);
    return alpha;
  } catch (const Magick::Exception&) {
    if (work != nullptr) magickBitmap::CancelChanges(this, work);
    return nullptr;
  }
}
