// Image operations of the image-library bitmap: geometry, resampling and
// the few filters the bitmap base offers.
#include <algorithm>
#include <memory>

#include "bitmapqorl/bitmaps/magick_bitmap.h"

using MagickCore::IndexPacket;
using MagickCore::PixelPacket;
using MagickCore::Quantum;

namespace {

// Runs a library call on the image; a library exception gives 0.
template <class F>
int Guarded(F f) {
  try {
    return f();
  } catch (const Magick::Exception&) {
    return 0;
  }
}

// Calls the image's progress monitor for row y of height rows (every row up
// to 100 rows, else the last and every height / 100-th); false to stop.
bool ReportRow(const MagickCore::Image* image, const char* tag, int y, int height) {
  if (image->progress_monitor == nullptr) return true;
  if (height > 100 && y != height - 1 && y % (height / 100) != 0) return true;
  return image->progress_monitor(tag, y, MagickCore::MagickSizeType(height), image->client_data) !=
         MagickCore::MagickFalse;
}

}  // namespace

unsigned int magickBitmap::ClipRect(CXRect& rect, int width, int height) {
  unsigned int clipped = 0;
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

int magickBitmap::Crop(const CXRect& requested, unsigned int flags) {
  if (m_pImage == nullptr) return 0;
  CXRect rect = requested;
  if (rect.left > rect.right) std::swap(rect.left, rect.right);
  if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
  if (rect.right == rect.left) rect.right = rect.left + 1;
  if (rect.bottom == rect.top) rect.bottom = rect.top + 1;
  const long wantWidth = long(rect.right) - rect.left, wantHeight = long(rect.bottom) - rect.top;
  const int w = GetWidth(), h = GetHeight();
  const unsigned int clipped = ClipRect(rect, w, h);
  if ((flags & 1) != 0 && clipped != 0) {
    if (clipped & 1) rect.right = int(rect.left + wantWidth);
    else if (clipped & 2) rect.left = int(rect.right - wantWidth);
    if (clipped & 4) rect.bottom = int(rect.top + wantHeight);
    else if (clipped & 8) rect.top = int(rect.bottom - wantHeight);
    ClipRect(rect, w, h);
  }
  if (rect.left == 0 && rect.top == 0 && rect.right == w && rect.bottom == h) return 1;
  return Guarded([&] {
    m_pImage->crop(Magick::Geometry(size_t(rect.right - rect.left), size_t(rect.bottom - rect.top), rect.left,
                                    rect.top));
    // The cut-out is a picture of its own, not a page of the old one.
    m_pImage->page(Magick::Geometry(0, 0, 0, 0));
    RefreshSize();
    return GetWidth() == wantWidth && GetHeight() == wantHeight ? 1 : 0;
  });
}

namespace {

int Resample(magickBitmap& bitmap, unsigned int width, unsigned int height, int keepAspect,
             MagickCore::FilterTypes filter) {
  if ((width == 0 || height == 0) && keepAspect == 0) return 0;
  if (int(width) == bitmap.GetWidth() && int(height) == bitmap.GetHeight()) return 1;
  Magick::Image* image = bitmap.GetImage();
  if (image == nullptr) return 0;
  if (keepAspect != 0) MagickGetConstraintSize(unsigned(bitmap.GetWidth()), unsigned(bitmap.GetHeight()), width, height);
  width = std::max(width, 1u), height = std::max(height, 1u);
  Magick::Geometry geometry(width, height);
  geometry.aspect(true);
  const MagickCore::FilterTypes previous = image->filterType();
  try {
    std::unique_ptr<magickBitmap, bool (*)(CInstanciatedObject*)> opacity(nullptr, DeleteMe);
    if (bitmap.HasAlpha()) {
      opacity.reset(static_cast<magickBitmap*>(bitmap.Copy()));
      opacity->GetImage()->channel(MagickCore::OpacityChannel);
      image->matte(false);
    }
    image->filterType(filter);
    image->zoom(geometry);
    if (opacity != nullptr) {
      opacity->GetImage()->filterType(filter);
      opacity->GetImage()->zoom(geometry);
      opacity->RefreshSize();
      bitmap.RefreshSize();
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

void magickBitmap::SetAlpha(int on, magickBitmap* mask) {
  if (m_pImage == nullptr) return;
  m_pImage->matte(on != 0);
  if (on == 0 || mask == nullptr || mask->m_pImage == nullptr) return;
  mask->m_pImage->type(MagickCore::GrayscaleType);
  const int w = GetWidth(), h = GetHeight();
  if (mask->GetWidth() != w || mask->GetHeight() != h || h == 0) return;
  for (int y = 0; y < h; ++y) {
    const PixelPacket* in = mask->m_pImage->getConstPixels(0, y, size_t(w), 1);
    PixelPacket* out = m_pImage->getPixels(0, y, size_t(w), 1);
    if (in == nullptr || out == nullptr) return;
    for (int x = 0; x < w; ++x) out[x].opacity = in[x].red;
    m_pImage->syncPixels();
  }
}

int magickBitmap::Reverse(int horizontal, int vertical) {
  if (m_pImage == nullptr) return 0;
  return Guarded([&] {
    if (horizontal != 0) m_pImage->flop();
    if (vertical != 0) m_pImage->flip();
    return 1;
  });
}

int magickBitmap::Roll(int x, int y) {
  if (m_pImage == nullptr) return 0;
  const int w = GetWidth(), h = GetHeight();
  if (x < 0) x = w + x % w;
  if (y < 0) y = h + y % h;
  return Guarded([&] {
    m_pImage->roll(size_t(x), size_t(y));
    return 1;
  });
}

int magickBitmap::Rotate(double degrees, unsigned long color, int keepSize, int crop) {
  if (degrees == 0) return 1;
  if (m_pImage == nullptr) return 0;
  const int oldWidth = GetWidth(), oldHeight = GetHeight();
  return Guarded([&] {
    const Magick::Color previous = m_pImage->backgroundColor();
    m_pImage->backgroundColor(WordToMagickColor(color));
    m_pImage->rotate(degrees);
    m_pImage->backgroundColor(previous);
    m_pImage->page(Magick::Geometry(0, 0, 0, 0));
    RefreshSize();
    if (keepSize == 0) return 1;
    if (crop != 0) {
      const int w = GetWidth(), h = GetHeight();
      const bool wasLandscape = oldWidth > oldHeight, isLandscape = w > h;
      const int cutWidth = std::min(w, wasLandscape == isLandscape ? oldWidth : oldHeight);
      const int cutHeight = std::min(h, wasLandscape == isLandscape ? oldHeight : oldWidth);
      m_pImage->crop(Magick::Geometry(size_t(cutWidth), size_t(cutHeight), (w - cutWidth) / 2, (h - cutHeight) / 2));
      m_pImage->page(Magick::Geometry(0, 0, 0, 0));
      RefreshSize();
      return 1;
    }
    return ModifySize(oldWidth, oldHeight, 0x12, color);
  });
}

int magickBitmap::ModifySize(int width, int height, unsigned int align, unsigned long color) {
  if (width == GetWidth() && height == GetHeight()) return 1;
  if (m_pImage == nullptr || width <= 0 || height <= 0) return 0;
  const int oldWidth = GetWidth(), oldHeight = GetHeight();
  const int dx = (align & 1) ? 0 : (align & 2) ? (width - oldWidth) / 2 : (align & 4) ? width - oldWidth : 0;
  const int dy = (align & 8) ? 0 : (align & 0x10) ? (height - oldHeight) / 2 : (align & 0x20) ? height - oldHeight : 0;
  return Guarded([&] {
    MagickCore::ExceptionInfo* exception = MagickCore::AcquireExceptionInfo();
    MagickCore::Image* old = m_pImage->image();
    MagickCore::Image* canvas = MagickCore::CloneImage(old, size_t(width), size_t(height), MagickCore::MagickTrue, exception);
    MagickCore::DestroyExceptionInfo(exception);
    if (canvas == nullptr) return 0;
    unsigned long fill = color;
    if (canvas->colorspace == MagickCore::GRAYColorspace) {
      const int grey = int(0.299 * (color & 0xFF) + 0.587 * ((color >> 8) & 0xFF) + 0.114 * ((color >> 16) & 0xFF));
      fill = unsigned(grey) * 0x010101u;
    }
    const Magick::Color background = WordToMagickColor(fill);
    canvas->background_color = background;
    canvas->background_color.opacity = OpaqueOpacity;
    MagickCore::SetImageBackgroundColor(canvas);
    const bool palette = canvas->storage_class == MagickCore::PseudoClass;
    IndexPacket nearest = 255;
    if (palette && canvas->colors > 0) {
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
    const int dstX = width < oldWidth ? 0 : dx, srcX = width < oldWidth ? -dx : 0;
    const int dstY0 = height < oldHeight ? 0 : dy, srcY0 = height < oldHeight ? -dy : 0;
    MagickCore::ExceptionInfo* rowException = MagickCore::AcquireExceptionInfo();
    for (int y = 0; y < height; ++y) {
      PixelPacket* out = MagickCore::GetAuthenticPixels(canvas, 0, y, size_t(width), 1, rowException);
      if (out == nullptr) break;
      IndexPacket* outIndex = MagickCore::GetAuthenticIndexQueue(canvas);
      if (palette && outIndex != nullptr) std::fill(outIndex, outIndex + width, nearest);
      const int row = y - dstY0;
      if (row >= 0 && row < rows) {
        const PixelPacket* in = MagickCore::GetVirtualPixels(old, srcX, srcY0 + row, size_t(cols), 1, rowException);
        const IndexPacket* inIndex = MagickCore::GetVirtualIndexQueue(old);
        if (in != nullptr) {
          std::copy(in, in + cols, out + dstX);
          if (outIndex != nullptr && inIndex != nullptr) std::copy(inIndex, inIndex + cols, outIndex + dstX);
        }
      }
      if (MagickCore::SyncAuthenticPixels(canvas, rowException) == MagickCore::MagickFalse) break;
      if (!ReportRow(canvas, "Size/Image", y, height)) break;
    }
    MagickCore::DestroyExceptionInfo(rowException);
    ReplaceImage(canvas);
    return 1;
  });
}

int magickBitmap::Threshold(double threshold) {
  if (m_pImage == nullptr) return 0;
  const unsigned int level = unsigned(long(threshold)) & 0xFF;
  return Guarded([&] {
    m_pImage->threshold(double(level) * 257.0);
    return 1;
  });
}

int magickBitmap::Invert(int grayOnly) {
  if (m_pImage == nullptr) return 0;
  return Guarded([&] {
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
