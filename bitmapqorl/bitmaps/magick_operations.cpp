// Image operations of the image-library bitmap: geometry, resampling and
// the few filters the bitmap base offers.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include <memory>

#include "bitmapqorl/bitmaps/magick_bitmap.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "qorltools/runtime/math_constants.h"

using MagickCore::IndexPacket;
using MagickCore::PixelPacket;
using MagickCore::Quantum;

namespace {

// Runs a library call on the image; a library exception gives 0.
template <class F>
int Guarded(F f) {
  // Catches library warnings as well, since they derive from Magick::Exception. Other exceptions,
  // such as a failed allocation, pass through to the caller.
  try {
    return f();
  } catch (const Magick::Exception&) {
    return 0;
  }
}

// Calls the image's progress monitor for row y of height rows (every row up
// to 100 rows, else the last and every height / 100-th); false to stop.
bool ReportRow(const MagickCore::Image* image, const char* tag, int y, int height) {
  // Without a monitor nobody can ask for a stop, so the row loops run on.
  if (image->progress_monitor == nullptr) return true;
  // A height of 250 gives a step of 2: rows 0, 2, 4 and so on report, and so does row 249. The
  // test for more than 100 rows comes first and also keeps the divisor from being zero.
  if (height > 100 && y != height - 1 && y % (height / 100) != 0) return true;
  return image->progress_monitor(tag, y, MagickCore::MagickSizeType(height), image->client_data) !=
         MagickCore::MagickFalse;
}

}  // namespace

// Clamps the edges first, then puts them in order, then widens an empty result to one pixel. The
// bits refer to the edges as they were passed in, before any swap.
unsigned int magickBitmap::ClipRect(CXRect& rect, int width, int height) {
  unsigned int clipped = 0;
  // The bit is set when the left edge sticks out on its own side. A left edge beyond the right
  // border is clamped without a bit, and the other three edges follow the same pattern.
  if (rect.left < 0) rect.left = 0, clipped |= 1;
  else if (rect.left > width) rect.left = width;
  if (rect.right > width) rect.right = width, clipped |= 2;
  else if (rect.right < 0) rect.right = 0;
  if (rect.top < 0) rect.top = 0, clipped |= 4;
  else if (rect.top > height) rect.top = height;
  if (rect.bottom > height) rect.bottom = height, clipped |= 8;
  else if (rect.bottom < 0) rect.bottom = 0;
  if (rect.left > rect.right) std::swap(rect.left, rect.right);
  if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
  // An empty span grows to the right where there is room, else to the left: in a picture 100 wide,
  // 40..40 becomes 40..41 and 100..100 becomes 99..100.
  if (rect.left == rect.right) {
    if (rect.left < width) rect.right = rect.left + 1;
    else rect.left = rect.right - 1;
  }
  if (rect.top == rect.bottom) {
    if (rect.top < height) rect.bottom = rect.top + 1;
    else rect.top = rect.bottom - 1;
  }
  return clipped;
}

// Works on an ordered copy of the request, clips it, shifts it back inside if asked, and then
// compares the cut-out with the size first wanted.
int magickBitmap::Crop(const CXRect& requested, unsigned int flags) {
  if (m_pImage == nullptr) return 0;
  CXRect rect = requested;
  if (rect.left > rect.right) std::swap(rect.left, rect.right);
  if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
  // An empty request means one pixel, so the wanted size below is at least 1 x 1.
  if (rect.right == rect.left) rect.right = rect.left + 1;
  if (rect.bottom == rect.top) rect.bottom = rect.top + 1;
  // Taken before the clipping, because both the shift of the opposite edge and the final result
  // are measured against the requested size.
  const long wantWidth = long(rect.right) - rect.left, wantHeight = long(rect.bottom) - rect.top;
  const int w = GetWidth(), h = GetHeight();
  const unsigned int clipped = ClipRect(rect, w, h);
  if ((flags & 1) != 0 && clipped != 0) {
    // With a picture 100 wide and a request of -10..50, the wanted width is 60. The clip leaves
    // 0..50 with bit 1, and the right edge moves to 60.
    if (clipped & 1) rect.right = int(rect.left + wantWidth);
    else if (clipped & 2) rect.left = int(rect.right - wantWidth);
    if (clipped & 4) rect.bottom = int(rect.top + wantHeight);
    else if (clipped & 8) rect.top = int(rect.bottom - wantHeight);
    // The moved edge may now lie outside on the other side, when the request is larger than the
    // picture, so the rectangle is clipped once more.
    ClipRect(rect, w, h);
  }
  // A rectangle that covers the whole picture leaves nothing to cut, and the library call is
  // spared.
  if (rect.left == 0 && rect.top == 0 && rect.right == w && rect.bottom == h) return 1;
  return Guarded([&] {
    m_pImage->crop(Magick::Geometry(size_t(rect.right - rect.left), size_t(rect.bottom - rect.top), rect.left,
                                    rect.top));
    // The cut-out is a picture of its own, not a page of the old one.
    m_pImage->page(Magick::Geometry(0, 0, 0, 0));
    // The comparison below reads the bitmap's own width and height, which follow the image only
    // after this call.
    RefreshSize();
    // 0 reports here that the cut-out is smaller than requested; the crop itself has been made by
    // then.
    return GetWidth() == wantWidth && GetHeight() == wantHeight ? 1 : 0;
  });
}

namespace {

// Common path of Resize and FastZoom, which differ in the filter alone. Colour and opacity are
// zoomed as two separate images with the same filter and geometry, then joined again by SetAlpha.
int Resample(magickBitmap& bitmap, unsigned int width, unsigned int height, int keepAspect,
             MagickCore::FilterTypes filter) {
  // A zero side is let through with keepAspect, where the fitted size is worked out below.
  if ((width == 0 || height == 0) && keepAspect == 0) return 0;
  if (int(width) == bitmap.GetWidth() && int(height) == bitmap.GetHeight()) return 1;
  Magick::Image* image = bitmap.GetImage();
  if (image == nullptr) return 0;
  // Passes width and height by reference: they go in as the box and come out as the fitted size.
  if (keepAspect != 0) MagickGetConstraintSize(unsigned(bitmap.GetWidth()), unsigned(bitmap.GetHeight()), width, height);
  width = std::max(width, 1u), height = std::max(height, 1u);
  Magick::Geometry geometry(width, height);
  // In Magick++ this flag means that the size is taken exactly as given. Without it the library
  // would fit the picture into the box a second time and could miss the size by a pixel.
  geometry.aspect(true);
  // The filter is a setting that stays with the image, so both the normal and the exception path
  // put the old one back.
  const MagickCore::FilterTypes previous = image->filterType();
  try {
    // The destructor of the bitmap is protected, so the pointer releases the copy through
    // DeleteMe, also when a library call throws.
    std::unique_ptr<magickBitmap, bool (*)(CInstanciatedObject*)> opacity(nullptr, DeleteMe);
    if (bitmap.HasAlpha()) {
      // The copy has to be taken before matte is switched off below, while the image still counts
      // its opacity.
      opacity.reset(static_cast<magickBitmap*>(bitmap.Copy()));
      // Turns the copy into a grey picture of the opacity, the form in which SetAlpha reads a
      // mask.
      opacity->GetImage()->channel(MagickCore::OpacityChannel);
      // With matte off the zoom treats the colours as an opaque picture, so the opacity has no
      // part in their filtering.
      image->matte(false);
    }
    image->filterType(filter);
    image->zoom(geometry);
    if (opacity != nullptr) {
      opacity->GetImage()->filterType(filter);
      opacity->GetImage()->zoom(geometry);
      // Both sizes must be refreshed before SetAlpha, which compares them and copies no opacity
      // when they differ.
      opacity->RefreshSize();
      bitmap.RefreshSize();
      // Switches matte on again and writes the zoomed opacity into the packets.
      bitmap.SetAlpha(1, opacity.get());
    }
    image->filterType(previous);
    bitmap.RefreshSize();
    return 1;
  } catch (const Magick::Exception&) {
    image->filterType(previous);
    bitmap.RefreshSize();
    return 0;
  }
}

}  // namespace

int magickBitmap::Resize(unsigned int width, unsigned int height, int keepAspect) {
  return Resample(*this, width, height, keepAspect, MagickCore::LanczosFilter);
}

int magickBitmap::FastZoom(unsigned int width, unsigned int height, int keepAspect) {
  return Resample(*this, width, height, keepAspect, MagickCore::PointFilter);
}

// Sets the matte flag and, given a mask, copies its grey levels into the opacity row by row. Black
// in the mask makes a pixel opaque, white makes it transparent.
void magickBitmap::SetAlpha(int on, magickBitmap* mask) {
  if (m_pImage == nullptr) return;
  m_pImage->matte(on != 0);
  // Without a mask the flag alone changes; the opacity values in the packets stay as they are.
  if (on == 0 || mask == nullptr || mask->m_pImage == nullptr) return;
  // Converts the caller's mask itself, not a copy, so a mask that is still needed in colour has to
  // be copied before the call.
  mask->m_pImage->type(MagickCore::GrayscaleType);
  const int w = GetWidth(), h = GetHeight();
  // A mask of another size is not stretched: the function leaves with the flag set and the opacity
  // untouched.
  if (mask->GetWidth() != w || mask->GetHeight() != h || h == 0) return;
  for (int y = 0; y < h; ++y) {
    const PixelPacket* in = mask->m_pImage->getConstPixels(0, y, size_t(w), 1);
    PixelPacket* out = m_pImage->getPixels(0, y, size_t(w), 1);
    if (in == nullptr || out == nullptr) return;
    // In a grey picture the three colours are equal, so red stands for the level.
    for (int x = 0; x < w; ++x) out[x].opacity = in[x].red;
    // Writes the row back to the pixel cache; it must happen before the next row is requested, or
    // the changes to this one are lost.
    m_pImage->syncPixels();
  }
}

int magickBitmap::Reverse(int horizontal, int vertical) {
  if (m_pImage == nullptr) return 0;
  return Guarded([&] {
    // The library's flop mirrors left to right and its flip top to bottom. With both set the
    // picture is turned by 180 degrees.
    if (horizontal != 0) m_pImage->flop();
    if (vertical != 0) m_pImage->flip();
    return 1;
  });
}

int magickBitmap::Roll(int x, int y) {
  if (m_pImage == nullptr) return 0;
  const int w = GetWidth(), h = GetHeight();
  // The library takes unsigned offsets, so a negative one becomes the equivalent positive one. For
  // a width of 10, -3 gives 7 and -13 gives 7 too; -10 gives 10, a full turn that changes nothing.
  if (x < 0) x = w + x % w;
  if (y < 0) y = h + y % h;
  return Guarded([&] {
    m_pImage->roll(size_t(x), size_t(y));
    return 1;
  });
}

// The rotated picture is larger than the old one for most angles. With keepSize it is brought back
// either by a centred cut that follows the orientation or by ModifySize, which restores the exact
// old size.
int magickBitmap::Rotate(double degrees, unsigned long color, int keepSize, int crop) {
  if (degrees == 0) return 1;
  if (m_pImage == nullptr) return 0;
  const int oldWidth = GetWidth(), oldHeight = GetHeight();
  return Guarded([&] {
    const Magick::Color previous = m_pImage->backgroundColor();
    // The library fills the uncovered corners with the image's background colour, so the setting
    // is borrowed for the call and put back afterwards.
    m_pImage->backgroundColor(WordToMagickColor(color));
    m_pImage->rotate(degrees);
    m_pImage->backgroundColor(previous);
    // Rotation can leave a page geometry with offsets behind; it is cleared so that later crops
    // count from the picture's own corner.
    m_pImage->page(Magick::Geometry(0, 0, 0, 0));
    RefreshSize();
    if (keepSize == 0) return 1;
    if (crop != 0) {
      const int w = GetWidth(), h = GetHeight();
      // A rotation that turns landscape into portrait swaps the old sides for the cut. 300 x 200
      // turned by 90 degrees is 200 x 300, the cut is 200 x 300 as well, and nothing is lost.
      const bool wasLandscape = oldWidth > oldHeight, isLandscape = w > h;
      // The minimum keeps the cut inside the rotated picture, so a side may come out shorter than
      // the old one.
      const int cutWidth = std::min(w, wasLandscape == isLandscape ? oldWidth : oldHeight);
      const int cutHeight = std::min(h, wasLandscape == isLandscape ? oldHeight : oldWidth);
      m_pImage->crop(Magick::Geometry(size_t(cutWidth), size_t(cutHeight), (w - cutWidth) / 2, (h - cutHeight) / 2));
      m_pImage->page(Magick::Geometry(0, 0, 0, 0));
      RefreshSize();
      return 1;
    }
    // 0x12 is centre plus middle. ModifySize pads a side that is too short with color and trims
    // one that is too long evenly at both ends.
    return ModifySize(oldWidth, oldHeight, 0x12, color);
  });
}

// Builds a new canvas with the settings of the old image, fills it, and copies over the rows that
// overlap. The old image stays untouched until ReplaceImage at the end.
int magickBitmap::ModifySize(int width, int height, unsigned int align, unsigned long color) {
  if (width == GetWidth() && height == GetHeight()) return 1;
  if (m_pImage == nullptr || width <= 0 || height <= 0) return 0;
  const int oldWidth = GetWidth(), oldHeight = GetHeight();
  // The first matching bit wins in the order left, centre, right; with none set the picture stays
  // at the left. The offset is negative when the canvas is narrower than the picture.
  const int dx = (align & 1) ? 0 : (align & 2) ? (width - oldWidth) / 2 : (align & 4) ? width - oldWidth : 0;
  const int dy = (align & 8) ? 0 : (align & 0x10) ? (height - oldHeight) / 2 : (align & 0x20) ? height - oldHeight : 0;
  return Guarded([&] {
    MagickCore::ExceptionInfo* exception = MagickCore::AcquireExceptionInfo();
    MagickCore::Image* old = m_pImage->image();
    // Cloning with a new size takes over the settings but not the pixels. The orphan argument
    // detaches the canvas from any image list the old one belongs to.
    MagickCore::Image* canvas = MagickCore::CloneImage(old, size_t(width), size_t(height), MagickCore::MagickTrue, exception);
    MagickCore::DestroyExceptionInfo(exception);
    if (canvas == nullptr) return 0;
    unsigned long fill = color;
    // A grey canvas gets the grey level of the colour in all three bytes. Pure red, 0x0000FF,
    // gives int(76.245) = 76 and so the fill 0x4C4C4C.
    if (canvas->colorspace == MagickCore::GRAYColorspace) {
      const int grey = int(0.299 * (color & 0xFF) + 0.587 * ((color >> 8) & 0xFF) + 0.114 * ((color >> 16) & 0xFF));
      fill = unsigned(grey) * 0x010101u;
    }
    const Magick::Color background = WordToMagickColor(fill);
    canvas->background_color = background;
    // The fill is opaque even when the old image carries transparency, so the added margins are
    // solid.
    canvas->background_color.opacity = OpaqueOpacity;
    MagickCore::SetImageBackgroundColor(canvas);
    // Read after the fill, because filling may change the storage class of the canvas.
    const bool palette = canvas->storage_class == MagickCore::PseudoClass;
    IndexPacket nearest = 255;
    if (palette && canvas->colors > 0) {
      // -1 marks that no entry has been looked at yet, so the first one is taken. Squared
      // distances are enough since just their order counts, and a tie keeps the lower index.
      double best = -1;
      for (size_t i = 0; i < canvas->colors; ++i) {
        const double r = double(canvas->colormap[i].red) - background.redQuantum();
        const double g = double(canvas->colormap[i].green) - background.greenQuantum();
        const double b = double(canvas->colormap[i].blue) - background.blueQuantum();
        const double d = r * r + g * g + b * b;
        if (best < 0 || d < best) best = d, nearest = IndexPacket(i);
      }
    }
    const int rows = std::min(height, oldHeight), cols = std::min(width, oldWidth);
    // Growing shifts the destination, shrinking shifts the source. From 100 to 160 centred, dx is
    // 30 and 100 columns go to column 30. From 100 to 60, dx is -20 and 60 columns are read from
    // column 20 on.
    const int dstX = width < oldWidth ? 0 : dx, srcX = width < oldWidth ? -dx : 0;
    const int dstY0 = height < oldHeight ? 0 : dy, srcY0 = height < oldHeight ? -dy : 0;
    MagickCore::ExceptionInfo* rowException = MagickCore::AcquireExceptionInfo();
    for (int y = 0; y < height; ++y) {
      PixelPacket* out = MagickCore::GetAuthenticPixels(canvas, 0, y, size_t(width), 1, rowException);
      if (out == nullptr) break;
      IndexPacket* outIndex = MagickCore::GetAuthenticIndexQueue(canvas);
      // The whole row gets the background index first; the picture's indexes then overwrite their
      // part of it.
      if (palette && outIndex != nullptr) std::fill(outIndex, outIndex + width, nearest);
      // Row of the overlap that falls on this canvas row. Outside 0..rows-1 the row keeps its
      // fill.
      const int row = y - dstY0;
      if (row >= 0 && row < rows) {
        const PixelPacket* in = MagickCore::GetVirtualPixels(old, srcX, srcY0 + row, size_t(cols), 1, rowException);
        // The index queue belongs to the latest pixel request on that image, so it has to be
        // fetched right after the row and before another request.
        const IndexPacket* inIndex = MagickCore::GetVirtualIndexQueue(old);
        if (in != nullptr) {
          std::copy(in, in + cols, out + dstX);
          if (outIndex != nullptr && inIndex != nullptr) std::copy(inIndex, inIndex + cols, outIndex + dstX);
        }
      }
      if (MagickCore::SyncAuthenticPixels(canvas, rowException) == MagickCore::MagickFalse) break;
      // A stop from the monitor ends the copying; rows not reached keep the background, and the
      // canvas still becomes the picture.
      if (!ReportRow(canvas, "Size/Image", y, height)) break;
    }
    MagickCore::DestroyExceptionInfo(rowException);
    // Hands the canvas over to the bitmap, which owns it from here on. The pointer old must not be
    // used after this.
    ReplaceImage(canvas);
    return 1;
  });
}

int magickBitmap::Threshold(double threshold) {
  if (m_pImage == nullptr) return 0;
  // Keeps the low eight bits of the whole number, so the level wraps instead of clamping: 256
  // becomes 0 and -1 becomes 255.
  const unsigned int level = unsigned(long(threshold)) & 0xFF;
  return Guarded([&] {
    // 257 stretches a byte over the 16-bit quantum range: 128 gives 32896 and 255 gives exactly
    // 65535.
    m_pImage->threshold(double(level) * 257.0);
    return 1;
  });
}

int magickBitmap::Invert(int grayOnly) {
  if (m_pImage == nullptr) return 0;
  return Guarded([&] {
    // With grayOnly set, pixels whose three colours differ are left as they are.
    m_pImage->negate(grayOnly != 0);
    return 1;
  });
}

int magickBitmap::Blur(double radius, double sigma) {
  if (m_pImage == nullptr) return 0;
  return Guarded([&] {
    m_pImage->blur(radius, sigma);
    return 1;
  });
}

// --- single library calls ------------------------------------------------------

namespace {

// Runs a library call on the bitmap's image; the size follows the image
// afterwards (a wave makes it taller), a library exception gives 0.
template <class F>
int OnImage(magickBitmap& bitmap, F f) {
  // The calls below rely on this for the null check, the exception handling and the size. An
  // operation that has to fail from inside f does so by throwing a library exception.
  Magick::Image* image = bitmap.GetImage();
  if (image == nullptr) return 0;
  const int done = Guarded([&] {
    f(*image);
    return 1;
  });
  // Runs after a failed call too, so the bitmap's size agrees with whatever image it holds.
  bitmap.RefreshSize();
  return done;
}

// Replaces the image by the result of a library function that makes a new
// one; 0 when it made none.
template <class F>
int ReplaceBy(magickBitmap& bitmap, F make) {
  // For the library's C functions, which report failure by a null result rather than by a C++
  // exception. The new image passes to the bitmap through ReplaceImage, so make must not keep or
  // free it.
  Magick::Image* image = bitmap.GetImage();
  if (image == nullptr) return 0;
  MagickCore::ExceptionInfo* exception = MagickCore::AcquireExceptionInfo();
  // constImage gives read access without first splitting off a private copy of a shared image;
  // make builds a separate result and leaves its source alone.
  MagickCore::Image* made = make(image->constImage(), exception);
  MagickCore::DestroyExceptionInfo(exception);
  return made == nullptr ? 0 : bitmap.ReplaceImage(made);
}

// The fuzz distance of a percentage, in the library's quanta.
double FuzzOfPercent(unsigned int percent) { return percent / 100.0 * 441.6729559300637 * 257.0; }

}  // namespace

int magickBitmap::AddNoise(MagickCore::NoiseType type) { return OnImage(*this, [&](Magick::Image& i) { i.addNoise(type); }); }
int magickBitmap::Charcoal(double radius, double sigma) {
  return OnImage(*this, [&](Magick::Image& i) { i.charcoal(radius, sigma); });
}
int magickBitmap::Contrast(unsigned int sharpen) { return OnImage(*this, [&](Magick::Image& i) { i.contrast(sharpen); }); }
int magickBitmap::Despeckle() { return OnImage(*this, [](Magick::Image& i) { i.despeckle(); }); }
int magickBitmap::Edge(double radius) { return OnImage(*this, [&](Magick::Image& i) { i.edge(radius); }); }
int magickBitmap::Emboss(double radius, double sigma) {
  return OnImage(*this, [&](Magick::Image& i) { i.emboss(radius, sigma); });
}
int magickBitmap::Enhance() { return OnImage(*this, [](Magick::Image& i) { i.enhance(); }); }
int magickBitmap::Equalize() { return OnImage(*this, [](Magick::Image& i) { i.equalize(); }); }
int magickBitmap::Gamma(double gamma) { return OnImage(*this, [&](Magick::Image& i) { i.gamma(gamma); }); }
int magickBitmap::Gamma(double red, double green, double blue) {
  return OnImage(*this, [&](Magick::Image& i) { i.gamma(red, green, blue); });
}
int magickBitmap::GaussianBlur(double width, double sigma) {
  return OnImage(*this, [&](Magick::Image& i) { i.gaussianBlur(width, sigma); });
}
int magickBitmap::Implode(double factor) { return OnImage(*this, [&](Magick::Image& i) { i.implode(factor); }); }
int magickBitmap::MedianFilter(double radius) { return OnImage(*this, [&](Magick::Image& i) { i.medianFilter(radius); }); }
int magickBitmap::Normalize() { return OnImage(*this, [](Magick::Image& i) { i.normalize(); }); }
int magickBitmap::OilPaint(unsigned int radius) { return OnImage(*this, [&](Magick::Image& i) { i.oilPaint(radius); }); }
int magickBitmap::Raise(int raised) {
  // The bevel is fixed at 6 pixels on every side; raised chooses between a raised and a sunken
  // look.
  return OnImage(*this, [&](Magick::Image& i) { i.raise(Magick::Geometry("6x6+0+0"), raised != 0); });
}
int magickBitmap::ReduceNoise(unsigned int order) { return OnImage(*this, [&](Magick::Image& i) { i.reduceNoise(order); }); }
int magickBitmap::Segment(double clusterThreshold, double smoothingThreshold) {
  return OnImage(*this, [&](Magick::Image& i) { i.segment(clusterThreshold, smoothingThreshold); });
}
int magickBitmap::Shade(double azimuth, double elevation, int colorShading) {
  return OnImage(*this, [&](Magick::Image& i) { i.shade(azimuth, elevation, colorShading != 0); });
}
int magickBitmap::Sharpen(double radius, double sigma) {
  return OnImage(*this, [&](Magick::Image& i) { i.sharpen(radius, sigma); });
}
int magickBitmap::SigmoidalContrast(int sharpen, double contrast, double midpoint) {
  return OnImage(*this, [&](Magick::Image& i) { i.sigmoidalContrast(size_t(sharpen), contrast, midpoint); });
}
int magickBitmap::Solarize(double factor) { return OnImage(*this, [&](Magick::Image& i) { i.solarize(factor); }); }
int magickBitmap::Spread(unsigned int amount) { return OnImage(*this, [&](Magick::Image& i) { i.spread(amount); }); }
int magickBitmap::Swirl(double degrees) { return OnImage(*this, [&](Magick::Image& i) { i.swirl(degrees); }); }
int magickBitmap::UnsharpMask(double radius, double sigma, double amount, double threshold) {
  // The library expects fractions, so an amount of 150 percent is passed as 1.5.
  return OnImage(*this, [&](Magick::Image& i) { i.unsharpmask(radius, sigma, amount / 100, threshold / 100); });
}

int magickBitmap::Sepia(float threshold) {
  return ReplaceBy(*this, [&](const MagickCore::Image* i, MagickCore::ExceptionInfo* e) {
    return MagickCore::SepiaToneImage(i, threshold, e);
  });
}

int magickBitmap::Sketch(float radius, float sigma, float angle) {
  return ReplaceBy(*this, [&](const MagickCore::Image* i, MagickCore::ExceptionInfo* e) {
    return MagickCore::SketchImage(i, radius, sigma, angle, e);
  });
}

int magickBitmap::Wave(double amplitude, double wavelength, unsigned long color) {
  return OnImage(*this, [&](Magick::Image& i) {
    // The wave fills the uncovered area with the background colour, which is lent to it here in
    // the same way as in Rotate.
    const Magick::Color previous = i.backgroundColor();
    i.backgroundColor(WordToMagickColor(color));
    i.wave(amplitude, wavelength);
    i.backgroundColor(previous);
  });
}

int magickBitmap::ReplaceColor(unsigned long from, unsigned long to, unsigned int fuzzPercent) {
  return OnImage(*this, [&](Magick::Image& i) {
    // The fuzz is a lasting setting of the image that other colour comparisons use too, so it is
    // changed just for this call.
    const double previous = i.colorFuzz();
    i.colorFuzz(FuzzOfPercent(fuzzPercent));
    try {
      i.opaque(WordToMagickColor(from), WordToMagickColor(to));
    } catch (...) {
      // Puts the fuzz back before the exception travels on; OnImage then turns it into the result
      // 0.
      i.colorFuzz(previous);
      throw;
    }
    i.colorFuzz(previous);
  });
}

int magickBitmap::Watermark(const Bitmap* mark) {
  if (mark == nullptr) return 0;
  return OnImage(*this, [&](Magick::Image& i) {
    std::unique_ptr<Magick::Image> watermark(ConvertFromBitmap(mark, nullptr, 1));
    // Throwing is the way to make OnImage return 0 from inside the call.
    if (watermark == nullptr) throw Magick::ErrorOption("the watermark is empty");
    i.stegano(*watermark);
  });
}

int magickBitmap::Stereo(const Bitmap* right) {
  return OnImage(*this, [&](Magick::Image& i) {
    std::unique_ptr<Magick::Image> view;
    // Passing the bitmap itself as the right view counts as giving none, since two identical views
    // would show no depth.
    if (right != nullptr && right != this) {
      view.reset(ConvertFromBitmap(right, nullptr, 1));
      if (view == nullptr) throw Magick::ErrorOption("the right view is empty");
    } else {
      // The copy shares its pixels with the picture until roll changes it; the library then
      // separates the two, and the left view keeps its place.
      view.reset(new Magick::Image(i));
      view->roll(5, 0);
    }
    i.stereo(*view);
  });
}

int magickBitmap::Fill(const CXPoint& at, unsigned long color, float fuzz, int toBorder, unsigned long border) {
  return OnImage(*this, [&](Magick::Image& i) {
    // Unlike in ReplaceColor, the fuzz is not put back afterwards.
    SetFuzz(fuzz);
    if (toBorder != 0)
      i.floodFillColor(at.x, at.y, WordToMagickColor(color), WordToMagickColor(border));
    else
      i.floodFillColor(at.x, at.y, WordToMagickColor(color));
  });
}

int magickBitmap::Fill(const CXPoint& at, const Bitmap* texture, float fuzz, int toBorder, unsigned long border) {
  if (texture == nullptr) return 0;
  return OnImage(*this, [&](Magick::Image& i) {
    // The texture is converted before the fuzz is set, so an empty texture fails without changing
    // any setting.
    std::unique_ptr<Magick::Image> tile(ConvertFromBitmap(texture, nullptr, 1));
    if (tile == nullptr) throw Magick::ErrorOption("the texture is empty");
    SetFuzz(fuzz);
    if (toBorder != 0)
      i.floodFillTexture(at.x, at.y, *tile, WordToMagickColor(border));
    else
      i.floodFillTexture(at.x, at.y, *tile);
  });
}

// --- resampling to a fitted size -------------------------------------------------

namespace {

// width x height fitted into the box at the picture's aspect ratio, no side
// below 1.
Magick::Geometry FittedGeometry(const magickBitmap& bitmap, unsigned int width, unsigned int height, int keepAspect) {
  if (keepAspect != 0) {
    // Two unsigned numbers of up to ten digits and the x fit easily into 64 characters.
    char box[64];
    std::snprintf(box, sizeof box, "%ux%u", width, height);
    ssize_t x = 0, y = 0;
    size_t w = size_t(bitmap.GetWidth()), h = size_t(bitmap.GetHeight());
    // w and h go in as the picture's size and come out fitted to the box: 400 x 200 with the box
    // 100x100 gives 100 x 50. The offsets are required by the call and not used.
    MagickCore::ParseMetaGeometry(box, &x, &y, &w, &h);
    width = unsigned(w), height = unsigned(h);
  }
  Magick::Geometry geometry(std::max(width, 1u), std::max(height, 1u));
  // The ratio has been settled above, so the library is told to take the size literally.
  geometry.aspect(true);
  return geometry;
}

}  // namespace

int magickBitmap::Scale(unsigned int width, unsigned int height, int keepAspect) {
  // A zero side is refused here even with keepAspect, unlike in Resize and LiquidResize.
  if (width == 0 || height == 0) return 0;
  if (int(width) == GetWidth() && int(height) == GetHeight()) return 1;
  const Magick::Geometry geometry = FittedGeometry(*this, width, height, keepAspect);
  return OnImage(*this, [&](Magick::Image& i) { i.scale(geometry); });
}

int magickBitmap::LiquidResize(unsigned int width, unsigned int height, double deltaX, double rigidity,
                               int keepAspect) {
  if ((width == 0 || height == 0) && keepAspect == 0) return 0;
  if (int(width) == GetWidth() && int(height) == GetHeight()) return 1;
  const Magick::Geometry geometry = FittedGeometry(*this, width, height, keepAspect);
  // Seam carving yields a new image, hence ReplaceBy; when the library returns none, the picture
  // stays as it was and the result is 0.
  return ReplaceBy(*this, [&](const MagickCore::Image* i, MagickCore::ExceptionInfo* e) {
    return MagickCore::LiquidRescaleImage(i, geometry.width(), geometry.height(), deltaX, rigidity, e);
  });
}

// --- the system's own pixel loops ------------------------------------------------

namespace {

inline uint8_t Byte(Quantum q) { return MagickCore::ScaleQuantumToChar(q); }
// The inverse of Byte for values from 0 to 255. Larger values lose their high bits instead of
// saturating, so callers keep their results within a byte.
inline Quantum FromByte(unsigned int b) { return Quantum((b & 0xFF) * 257u); }

// The grey level of a colour word, in all three bytes.
unsigned long GreyOf(unsigned long color) {
  // The weights apply to red, green and blue, with red in the lowest byte. Pure green, 0x00FF00,
  // gives int(149.685) = 149 and so 0x959595.
  const int grey = int(0.299 * (color & 0xFF) + 0.587 * ((color >> 8) & 0xFF) + 0.114 * ((color >> 16) & 0xFF));
  return unsigned(grey) * 0x010101u;
}

// Runs put on every packet of the image (a direct-colour image), then syncs.
template <class PUT>
int EveryPacket(Magick::Image& image, PUT put) {
  // Pixels may be shared with another Image object; this makes them private before they are
  // written.
  image.modifyImage();
  // In a palette image the colours follow from the indexes, so changes to the packets would not
  // last. As a direct-colour image it keeps them.
  image.classType(MagickCore::DirectClass);
  const size_t w = image.columns(), h = image.rows();
  // The whole picture is requested as one block, which makes the packets contiguous and lets row y
  // start at y * w.
  PixelPacket* p = image.getPixels(0, 0, w, h);
  if (p == nullptr) return 0;
  for (size_t y = 0; y < h; ++y)
    for (size_t x = 0; x < w; ++x) put(p[y * w + x], int(x), int(y));
  image.syncPixels();
  return 1;
}

}  // namespace

// Like ModifySize with centred alignment, but for growing only, and the result is a direct-colour
// image.
int magickBitmap::CenterBitmap(int width, int height, unsigned long color) {
  if (width == GetWidth() && height == GetHeight()) return 1;
  // A smaller canvas in either direction would cut the picture: refused.
  if (m_pImage == nullptr || width < GetWidth() || height < GetHeight()) return 0;
  const int oldWidth = GetWidth(), oldHeight = GetHeight();
  return Guarded([&] {
    MagickCore::Image* old = m_pImage->image();
    MagickCore::ExceptionInfo* exception = MagickCore::AcquireExceptionInfo();
    MagickCore::Image* canvas = MagickCore::CloneImage(old, size_t(width), size_t(height), MagickCore::MagickTrue, exception);
    MagickCore::DestroyExceptionInfo(exception);
    if (canvas == nullptr) return 0;
    // The rows copied below carry full colours, so the canvas needs no colour map. It is freed,
    // and pointer, count and class are changed together to keep the image consistent.
    if (canvas->storage_class == MagickCore::PseudoClass) {
      canvas->colormap = static_cast<PixelPacket*>(MagickCore::RelinquishMagickMemory(canvas->colormap));
      canvas->colors = 0;
      canvas->storage_class = MagickCore::DirectClass;
    }
    const unsigned long fill = canvas->colorspace == MagickCore::GRAYColorspace ? GreyOf(color) : color;
    // The fill colour is just for this canvas; the picture's own background setting is put back
    // after the fill.
    const PixelPacket previous = canvas->background_color;
    canvas->background_color = WordToMagickColor(fill);
    canvas->background_color.opacity = OpaqueOpacity;
    MagickCore::SetImageBackgroundColor(canvas);
    canvas->background_color = previous;
    // An odd difference puts the extra column on the right and the extra row at the bottom: 3
    // spare columns become 1 on the left and 2 on the right.
    const int dx = (width - oldWidth) / 2, dy = (height - oldHeight) / 2;
    MagickCore::ExceptionInfo* rowException = MagickCore::AcquireExceptionInfo();
    // Goes over the rows of the picture, not those of the canvas; the margins already have their
    // fill.
    for (int y = 0; y < oldHeight; ++y) {
      const PixelPacket* in = MagickCore::GetVirtualPixels(old, 0, y, size_t(oldWidth), 1, rowException);
      PixelPacket* out = MagickCore::GetAuthenticPixels(canvas, dx, y + dy, size_t(oldWidth), 1, rowException);
      if (in == nullptr || out == nullptr) break;
      std::copy(in, in + oldWidth, out);
      if (MagickCore::SyncAuthenticPixels(canvas, rowException) == MagickCore::MagickFalse) break;
    }
    MagickCore::DestroyExceptionInfo(rowException);
    ReplaceImage(canvas);
    return 1;
  });
}

int magickBitmap::Colorize(unsigned long color, float amount, const g8Bitmap* mask) {
  if (m_pImage == nullptr) return 0;
  // The mask is read at the same x and y as the picture, so its size must match exactly.
  if (mask != nullptr && (mask->GetWidth() != GetWidth() || mask->GetHeight() != GetHeight())) return 0;
  const unsigned int colour[3] = {unsigned(color & 0xFF), unsigned((color >> 8) & 0xFF), unsigned((color >> 16) & 0xFF)};
  const bool matte = HasAlpha();
  return Guarded([&] {
    return EveryPacket(*m_pImage, [&](PixelPacket& p, int x, int y) {
      Quantum* channel[3] = {&p.red, &p.green, &p.blue};
      // Without mask and transparency the amount is the same everywhere. The colour's share is cut
      // to a whole number by itself: value 101, colour 255 and amount 0.25 give 75.75 + 63, so
      // 138, where the formula below gives 139.
      if (mask == nullptr && !matte) {
        for (int c = 0; c < 3; ++c)
          *channel[c] = FromByte(unsigned(Byte(*channel[c]) * (1 - amount) + int(colour[c] * amount)));
        return;
      }
      // A mask takes precedence over the opacity. 0 in either means the full amount and 255 none;
      // a mask value of 51 leaves 80 percent of the amount.
      const float h = mask != nullptr ? (1 - mask->GetLine(y)[x].v / 255.f) * amount : (1 - Byte(p.opacity) / 255.f) * amount;
      for (int c = 0; c < 3; ++c) *channel[c] = FromByte(unsigned(Byte(*channel[c]) * (1 - h) + colour[c] * h));
    });
  });
}

namespace {

// One colour through the HSL modulation.
void ModulateColor(Quantum& red, Quantum& green, Quantum& blue, double brightness, double saturation, double hue) {
  double h = 0, s = 0, l = 0;
  MagickCore::ConvertRGBToHSL(red, green, blue, &h, &s, &l);
  // A brightness of 100 gives a factor of 1.0001, practically unchanged. The clamp holds the
  // product within the range that the conversion back expects.
  l = std::clamp(l * brightness * 0.010001, 0.0, 1.0);
  s = std::clamp(s * saturation * 0.010001, 0.0, 1.0);
  // A hue of -1 is handed on without being turned.
  if (h != -1) {
    h += hue;
    // One correction by a full turn is enough while hue lies between -1 and 1: 0.8 turned by 0.5
    // is 1.3 and becomes 0.3.
    if (h < 0) h += 1;
    else if (h > 1) h -= 1;
  }
  MagickCore::ConvertHSLToRGB(h, s, l, &red, &green, &blue);
}

}  // namespace

int magickBitmap::Modulate(double brightness, double saturation, double hue) {
  if (m_pImage == nullptr) return 0;
  return Guarded([&] {
    // The raw image is written directly below, so it has to be made private first; the pointer is
    // taken afterwards because this step may replace the image.
    m_pImage->modifyImage();
    MagickCore::Image* raw = m_pImage->image();
    if (raw->storage_class == MagickCore::PseudoClass) {
      // In a palette image it suffices to change each colour of the map once; SyncImage then
      // carries the new colours to the pixels through their indexes.
      for (size_t i = 0; i < raw->colors; ++i)
        ModulateColor(raw->colormap[i].red, raw->colormap[i].green, raw->colormap[i].blue, brightness, saturation, hue);
      MagickCore::SyncImage(raw);
      return 1;
    }
    const int w = GetWidth(), h = GetHeight();
    for (int y = 0; y < h; ++y) {
      PixelPacket* row = m_pImage->getPixels(0, y, size_t(w), 1);
      if (row == nullptr) break;
      for (int x = 0; x < w; ++x) ModulateColor(row[x].red, row[x].green, row[x].blue, brightness, saturation, hue);
      m_pImage->syncPixels();
      // A stop leaves the rows below unchanged, while those already done keep their new colours.
      if (!ReportRow(raw, "Modulate/Image", y, h)) break;
    }
    return 1;
  });
}

int magickBitmap::ModulateMatte(float factor) {
  if (!HasAlpha()) return 0;
  return Guarded([&] {
    return EveryPacket(*m_pImage, [&](PixelPacket& p, int, int) {
      // Factor 0 makes the picture opaque and 1 leaves it as it is. The product has to stay within
      // a byte because FromByte drops higher bits; factors from 0 to 1 ensure that.
      p.opacity = FromByte(unsigned(int(Byte(p.opacity) * factor)));
    });
  });
}

int magickBitmap::FillMatte(unsigned long color) {
  if (!HasAlpha()) return 0;
  const unsigned int colour[3] = {unsigned(color & 0xFF), unsigned((color >> 8) & 0xFF), unsigned((color >> 16) & 0xFF)};
  return Guarded([&] {
    return EveryPacket(*m_pImage, [&](PixelPacket& p, int, int) {
      const unsigned int o = Byte(p.opacity);
      // Opaque pixels take no share of the colour and are skipped.
      if (o == 0) return;
      Quantum* channel[3] = {&p.red, &p.green, &p.blue};
      // Value 100, colour 200 and opacity 51 give 100 * 0.8 + 40 = 120; at opacity 255 the colour
      // replaces the pixel entirely. The opacity itself is not changed.
      for (int c = 0; c < 3; ++c)
        *channel[c] = FromByte(unsigned(int(Byte(*channel[c]) * (1 - o / 255.0) + colour[c] * o / 255.0)));
    });
  });
}

alphaBitmap* magickBitmap::ExtractAlpha(unsigned long color, unsigned int fuzzPercent) const {
  if (m_pImage == nullptr) return nullptr;
  const int w = GetWidth(), h = GetHeight();
  const int r = int(color & 0xFF), g = int((color >> 8) & 0xFF), b = int((color >> 16) & 0xFF);
  // The same scale as in FuzzOfPercent but in bytes, since the comparison below works on 8-bit
  // values: 10 percent is about 44.2.
  const double distance = fuzzPercent / 100.0 * 441.6729559300637;
  const auto matches = [&](const PixelPacket& p) {
    const int dr = Byte(p.red) - r, dg = Byte(p.green) - g, db = Byte(p.blue) - b;
    // Fuzz 0 asks for equal bytes and saves the square root.
    if (distance == 0) return dr == 0 && dg == 0 && db == 0;
    return std::sqrt(double(dr * dr + dg * dg + db * db)) <= distance;
  };
  alphaBitmap* alpha = new alphaBitmap(w, h);
  try {
    const MagickCore::Image* raw = m_pImage->constImage();
    if (raw->storage_class == MagickCore::PseudoClass) {
      // Each colour of the map is tested once.
      std::vector<bool> matching(raw->colors);
      for (size_t i = 0; i < raw->colors; ++i) matching[i] = matches(raw->colormap[i]);
      for (int y = 0; y < h; ++y) {
        // The indexes become available through the pixel request for the row, so the call is
        // needed although the packets themselves are not read.
        if (m_pImage->getConstPixels(0, y, size_t(w), 1) == nullptr) break;
        const IndexPacket* indexes = m_pImage->getConstIndexes();
        if (indexes == nullptr) break;
        g8Pixel* out = alpha->GetLine(y);
        for (int x = 0; x < w; ++x) {
          const size_t index = size_t(indexes[x]);
          // An index beyond the colour map counts as no match instead of reading past the vector.
          out[x].v = index < matching.size() && matching[index] ? 255 : 0;
        }
      }
    } else {
      for (int y = 0; y < h; ++y) {
        const PixelPacket* row = m_pImage->getConstPixels(0, y, size_t(w), 1);
        if (row == nullptr) break;
        g8Pixel* out = alpha->GetLine(y);
        for (int x = 0; x < w; ++x) out[x].v = matches(row[x]) ? 255 : 0;
      }
    }
  } catch (const Magick::Exception&) {
    // The half-filled result is released here, so the caller receives either a bitmap to own or
    // null.
    alpha->DeleteBitmap();
    return nullptr;
  }
  return alpha;
}

namespace {

// Characters below 0x100 keep their code as a single byte; higher ones, such as the euro sign at
// 0x20AC, become a question mark. Text, font names and captions all pass through here.
std::string NarrowText(const CXTString<wchar_t>& text) {
  std::string out;
  for (int i = 0; i < text.GetLength(); ++i) out += text[i] < 0x100 ? char(text[i]) : '?';
  return out;
}

// The library's name of a font: the name itself when the library knows it
// or it is a file; otherwise a face of the same metrics that the system has
// (Windows faces such as "Arial" are not installed everywhere).
std::string LibraryFont(const std::string& name) {
  MagickCore::ExceptionInfo* exception = MagickCore::AcquireExceptionInfo();
  std::string chosen = name;
  if (MagickCore::GetTypeInfo(name.c_str(), exception) == nullptr &&
      MagickCore::IsPathAccessible(name.c_str()) == MagickCore::MagickFalse) {
    // The first face that the library knows wins. When it knows neither, the requested name is
    // returned unchanged and the library deals with it.
    for (const char* face : {"Liberation-Sans", "DejaVu-Sans"})
      if (MagickCore::GetTypeInfo(face, exception) != nullptr) {
        chosen = face;
        break;
      }
  }
  MagickCore::DestroyExceptionInfo(exception);
  return chosen;
}

}  // namespace

int magickBitmap::Annotate(const CXTString<wchar_t>& text, unsigned long color, unsigned char alpha,
                           unsigned int pointSize, CXTString<wchar_t>& font, CXRect& rect, float angle,
                           MagickCore::GravityType gravity) {
  if (m_pImage == nullptr || GetWidth() == 0 || GetHeight() == 0) return 0;
  // font and rect are written back, so the caller sees which font and area were assumed.
  if (font.IsEmpty()) font = L"Arial";
  if (rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0) rect = CXRect(0, 0, GetWidth(), GetHeight());
  const std::string narrow = NarrowText(text);
  try {
    Magick::Color fill = WordToMagickColor(color);
    // The library stores opacity, the inverse of alpha: alpha 255 becomes opacity 0, which is
    // solid text.
    fill.alphaQuantum(FromByte(255u - alpha));
    // Fill colour, font and point size remain set on the image after the call.
    m_pImage->fillColor(fill);
    m_pImage->font(LibraryFont(NarrowText(font)));
    if (pointSize == 0xFFFFFFFFu) {
      // The text is measured at 10 points and the size scaled up from that. Width 500 and a text
      // width of 100 give 500 / 111 * 10, about 45 points. The 1.1 leaves some margin, and the
      // added 1 prevents a division by zero for empty text.
      m_pImage->fontPointsize(10);
      Magick::TypeMetric metrics;
      m_pImage->fontTypeMetricsMultiline(narrow, &metrics);
      m_pImage->fontPointsize(std::max(1.0, GetWidth() / (metrics.textWidth() * 1.1 + 1) * 10));
    } else {
      m_pImage->fontPointsize(pointSize);
    }
    // The angle arrives in radians, and the library wants degrees.
    m_pImage->annotate(narrow, Magick::Geometry(size_t(std::max(0, rect.Width())), size_t(std::max(0, rect.Height())), 0, 0),
                       gravity, angle * 180 / kPi);
  } catch (const Magick::Warning&) {
    // A warning counts as success. Warning derives from Exception, so this handler has to stand
    // before the general one.
    return 1;
  } catch (const Magick::Exception&) {
    return 0;
  }
  return 1;
}

namespace {

// A new opaque canvas of the size filled with the colour word, in the
// picture's settings.
MagickCore::Image* NewCanvas(const MagickCore::Image* like, size_t width, size_t height, unsigned long color) {
  // The canvas belongs to the caller until AdoptCanvas hands it to the bitmap.
  MagickCore::ExceptionInfo* exception = MagickCore::AcquireExceptionInfo();
  MagickCore::Image* canvas = MagickCore::CloneImage(like, width, height, MagickCore::MagickTrue, exception);
  MagickCore::DestroyExceptionInfo(exception);
  if (canvas == nullptr) return nullptr;
  // Whatever the picture's own form, the canvas is direct colour, sRGB and opaque, so that
  // compositing onto it blends plain colours.
  canvas->storage_class = MagickCore::DirectClass;
  canvas->colorspace = MagickCore::sRGBColorspace;
  canvas->matte = MagickCore::MagickFalse;
  canvas->background_color = WordToMagickColor(color);
  canvas->background_color.opacity = OpaqueOpacity;
  MagickCore::SetImageBackgroundColor(canvas);
  return canvas;
}

// The picture over its canvas: back in the picture's colourspace, it
// becomes the bitmap's image.
int AdoptCanvas(magickBitmap& bitmap, MagickCore::Image* canvas, MagickCore::ColorspaceType colorspace) {
  // Converts the pixels of the canvas, which was composed in sRGB; the tag is then set explicitly
  // so that it agrees with the picture's earlier colourspace.
  MagickCore::TransformImageColorspace(canvas, colorspace);
  canvas->colorspace = colorspace;
  return bitmap.ReplaceImage(canvas);
}

}  // namespace

int magickBitmap::Shadow(float opacity, float blur, const CFSize& offset, unsigned long color, unsigned long background,
                         int maskOnly) {
  if (m_pImage == nullptr) return 0;
  // ShadowImage paints in the background colour of its source, so the shadow colour is set there.
  // For a mask it is black, to be laid on a white canvas.
  const unsigned long previous = SetBackgroundColor(maskOnly != 0 ? 0 : color);
  const int done = Guarded([&] {
    // Picture and shadow are placed in common coordinates and the canvas is their union. For 100 x
    // 80, blur 4 and offset (-10, -10) the shadow spans -14..94 by -14..74, so the canvas is 114 x
    // 94.
    CFRect picture(0, 0, float(GetWidth()), float(GetHeight())), shadow = picture, canvas;
    shadow.InflateRect(blur, blur);
    shadow.OffsetRect(offset.cx, offset.cy);
    canvas.UnionRect(picture, shadow);
    // Moves the canvas origin to zero and the other two rectangles with it; in the example the
    // picture lands at (14, 14).
    const float dx = -canvas.left, dy = -canvas.top;
    picture.OffsetRect(dx, dy), shadow.OffsetRect(dx, dy), canvas.OffsetRect(dx, dy);
    const CXRect p = picture, s = shadow, u = canvas;
    const MagickCore::Image* raw = m_pImage->constImage();
    MagickCore::ExceptionInfo* exception = MagickCore::AcquireExceptionInfo();
    // The library widens the shadow by about two sigma on each side, so half the blur matches the
    // inflation above. Its own offsets are zero because the composite below does the placing.
    MagickCore::Image* made = MagickCore::ShadowImage(raw, opacity, blur / 2, 0, 0, exception);
    MagickCore::DestroyExceptionInfo(exception);
    if (made == nullptr) return 0;
    if (maskOnly != 0) MagickCore::SeparateImageChannel(made, MagickCore::OpacityChannel);
    MagickCore::Image* out = NewCanvas(raw, size_t(u.Width()), size_t(u.Height()), maskOnly != 0 ? 0xFFFFFF : background);
    if (out == nullptr) {
      MagickCore::DestroyImage(made);
      return 0;
    }
    // The shadow goes down first and the picture second, so the picture covers the part of the
    // shadow beneath it.
    MagickCore::CompositeImage(out, MagickCore::OverCompositeOp, made, s.left, s.top);
    MagickCore::CompositeImage(out, MagickCore::OverCompositeOp, raw, p.left, p.top);
    MagickCore::DestroyImage(made);
    // The colourspace is passed by value before ReplaceImage drops the old image, on which raw
    // depends.
    return AdoptCanvas(*this, out, raw->colorspace);
  });
  // Stands outside the guarded call so that it also runs after a failure. After success it applies
  // to the new image, whose background was that of the canvas.
  SetBackgroundColor(previous);
  return done;
}

int magickBitmap::Polaroid(const CXTString<wchar_t>& caption, float angle, unsigned long color,
                           unsigned long background, int maskOnly) {
  if (m_pImage == nullptr) return 0;
  const unsigned long previous = SetBackgroundColor(color);
  const int done = Guarded([&] {
    // The caption is written straight into the raw image, which therefore must not be shared with
    // another bitmap.
    m_pImage->modifyImage();
    MagickCore::Image* raw = m_pImage->image();
    const char* saved = MagickCore::GetImageProperty(raw, "Caption");
    // Copied into a string because the pointer belongs to the property that is overwritten just
    // below.
    const std::string savedCaption = saved != nullptr ? saved : "";
    // Tells a missing caption from an empty one, so that restore deletes the property instead of
    // leaving an empty one behind.
    const bool hadCaption = saved != nullptr;
    MagickCore::SetImageProperty(raw, "Caption", NarrowText(caption).c_str());
    const MagickCore::ColorspaceType colorspace = raw->colorspace;
    MagickCore::DrawInfo* draw = MagickCore::CloneDrawInfo(m_pImage->imageInfo(), nullptr);
    // Centres the caption and places it at the bottom, in the frame under the picture.
    draw->align = MagickCore::CenterAlign;
    draw->gravity = MagickCore::SouthGravity;
    MagickCore::ExceptionInfo* exception = MagickCore::AcquireExceptionInfo();
    MagickCore::Image* made = MagickCore::PolaroidImage(raw, draw, angle, exception);
    MagickCore::DestroyExceptionInfo(exception);
    MagickCore::DestroyDrawInfo(draw);
    // The caption is a setting of the operation: the picture keeps its own.
    const auto restore = [&](MagickCore::Image* image) {
      if (hadCaption) MagickCore::SetImageProperty(image, "Caption", savedCaption.c_str());
      else MagickCore::DeleteImageProperty(image, "Caption");
    };
    // The source gets its caption back before the null check, so a failed call leaves no trace of
    // the text. The new image may have inherited the property and is treated the same way further
    // down.
    restore(raw);
    if (made == nullptr) return 0;
    restore(made);
    if (maskOnly != 0) MagickCore::SeparateImageChannel(made, MagickCore::OpacityChannel);
    // The frame and the tilt make the result larger than the picture, so the canvas takes its size
    // from made.
    MagickCore::Image* out = NewCanvas(made, made->columns, made->rows, maskOnly != 0 ? 0xFFFFFF : background);
    if (out == nullptr) {
      MagickCore::DestroyImage(made);
      return 0;
    }
    // Flattens the tilted photograph onto the opaque canvas; its transparent corners show the
    // background, or white for a mask.
    MagickCore::CompositeImage(out, MagickCore::OverCompositeOp, made, 0, 0);
    MagickCore::DestroyImage(made);
    return AdoptCanvas(*this, out, colorspace);
  });
  // As in Shadow, this applies to whichever image the bitmap now holds, the new one or the old
  // one.
  SetBackgroundColor(previous);
  return done;
}
