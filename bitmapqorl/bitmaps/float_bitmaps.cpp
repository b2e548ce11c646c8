// The float render channels: statistics, intervals and previews.
#include "bitmapqorl/bitmaps/float_bitmaps.h"

#include <cmath>
#include <cstdint>

#include "bitmapqorl/resources/bitmapqorl_resources.h"

namespace {

// The zeros are also the result for a channel without pixels.
struct ChannelStatistics {
  float minimum = 0.0f;
  float maximum = 0.0f;
  float background = 0.0f;
};

// The statistics of count values taken every stride floats: the background
// is the largest value, the maximum the largest other value unless it lies
// within 1 of the background.
ChannelStatistics ComputeStatistics(const float* values, size_t count, size_t stride) {
  // A stride of 2 walks one component of interleaved UV pixels. The values 1, 5, 9, 1000 give
  // minimum 1, maximum 9 and background 1000; for 1, 5, 5.5 the gap of 0.5 is below 1, so maximum
  // and background are both 5.5.
  ChannelStatistics s;
  if (values == nullptr || count == 0) return s;
  const float* end = values + count * stride;
  float background = values[0];
  float minimum = values[0];
  for (const float* v = values; v != end; v += stride) {
    if (*v > background) background = *v;
    if (*v < minimum) minimum = *v;
  }
  // Starting from the minimum gives a channel of one repeated value a maximum too, equal to that
  // value.
  float maximum = minimum;
  for (const float* v = values; v != end; v += stride)
    if (*v > maximum && *v != background) maximum = *v;
  if (background - maximum < 1.0f) maximum = background;
  s.minimum = minimum, s.maximum = maximum, s.background = background;
  return s;
}

// A single-precision value truncated to a 64-bit integer; NaN gives 0 and
// values beyond the range saturate.
int64_t Truncate64(float v) {
  // NaN has to be tested first, since both comparisons below are false for it and the final cast
  // would be undefined. The upper limit is 2^63, which itself does not fit, hence >= there.
  if (std::isnan(v)) return 0;
  if (v >= 9.2233720368547758e18f) return INT64_MAX;
  if (v <= -9.2233720368547758e18f) return INT64_MIN;
  return int64_t(v);
}

// The low byte of a 0..255 level, wrapping as the previews do beyond 1.
uint8_t LevelByte(float ratio) { return uint8_t(Truncate64(ratio * 255.0f) & 0xFF); }

}  // namespace

void zBitmap::GetTypeName(CXTString<wchar_t>& text) const { text = LoadResourceString(IDS_BITMAP_Z, nullptr); }
void normalBitmap::GetTypeName(CXTString<wchar_t>& text) const {
  text = LoadResourceString(IDS_BITMAP_NORMAL, nullptr);
}
void uvBitmap::GetTypeName(CXTString<wchar_t>& text) const { text = LoadResourceString(IDS_BITMAP_UV, nullptr); }
void velocityBitmap::GetTypeName(CXTString<wchar_t>& text) const {
  text = LoadResourceString(IDS_BITMAP_VELOCITY, nullptr);
}

// --- float channels -------------------------------------------------------------

void floatBitmap::GetMinAndMaxDepth() const {
  // A channel without pixels passes null, which yields zeros and still counts as computed, so
  // later queries do not repeat the work.
  const ChannelStatistics s = ComputeStatistics(m_pPixels ? &m_pPixels->v : nullptr, GetPixelCount(), 1);
  m_fMinDepth = s.minimum, m_fMaxDepth = s.maximum, m_fBackgroundDepth = s.background;
  m_bStatsValid = true;
}

float floatBitmap::GetMinDepth() const {
  EnsureStatistics();
  return m_fMinDepth;
}

float floatBitmap::GetMaxDepth() const {
  EnsureStatistics();
  return m_fMaxDepth;
}

float floatBitmap::GetBackgroundDepth() const {
  EnsureStatistics();
  return m_fBackgroundDepth;
}

float floatBitmap::GetPixelDepth(unsigned int x, unsigned int y) const {
  if (x >= unsigned(GetWidth()) || y >= unsigned(GetHeight())) return 0.0f;
  return GetLine(int(y))[x].v;
}

unsigned long floatBitmap::GetPixelNumberInDepthInterval(float low, float high) const {
  unsigned long n = 0;
  const size_t count = GetPixelCount();
  // Each comparison adds 0 or 1. Both bounds are included, NaN fails the test, and low above high
  // counts nothing.
  for (size_t i = 0; i < count; ++i) n += low <= m_pPixels[i].v && m_pPixels[i].v <= high;
  return n;
}

g8Bitmap* floatBitmap::GetBitmapInterval(float low, float high) const {
  auto* out = new g8Bitmap(GetWidth(), GetHeight());
  const size_t count = GetPixelCount();
  g8Pixel* grey = out->GetPixels();
  for (size_t i = 0; i < count; ++i) grey[i].v = low <= m_pPixels[i].v && m_pPixels[i].v <= high ? 0 : 255;
  return out;
}

Bitmap* floatBitmap::GetFloatBitmap(BitmapType type, int linear, float power) const {
  if (type != BITMAP_RGB && type != BITMAP_G8) return nullptr;
  EnsureStatistics();
  const float minimum = m_fMinDepth;
  float range = m_fMaxDepth - m_fMinDepth;
  // A range of 0 would divide by zero; with 1, the pixels at the minimum get ratio 0.
  if (range == 0.0f) range = 1.0f;
  const float exponent = power <= 0.0f ? 0.01f : (power < 1.0f ? power : 1.0f);
  const size_t count = GetPixelCount();
  auto ratio = [&](size_t i) {
    // The background may lie far above the maximum and then gives a ratio over 1. With minimum 0,
    // maximum 10 and background 1000 the ratio is 100, and in a linear grey preview 25500 wraps to
    // level 156.
    const float t = (m_pPixels[i].v - minimum) / range;
    return linear ? t : std::pow(t, exponent);
  };
  if (type == BITMAP_G8) {
    auto* out = new g8Bitmap(GetWidth(), GetHeight());
    g8Pixel* grey = out->GetPixels();
    for (size_t i = 0; i < count; ++i) grey[i].v = LevelByte(ratio(i));
    return out;
  }
  // A 24-bit depth code, red the low byte.
  auto* out = new rgbBitmap(GetWidth(), GetHeight());
  rgbPixel* rgb = out->GetPixels();
  for (size_t i = 0; i < count; ++i) {
    // The factor is 2^24 - 1, the largest 24-bit code. Ratio 0.5 gives 8388607, or 0x7FFFFF: red
    // 255, green 255, blue 127.
    const int64_t n = Truncate64(ratio(i) * 16777215.0f);
    rgb[i] = rgbPixel{uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16)};
  }
  return out;
}

void floatBitmap::ReplaceBackgroundDepth(float depth) {
  // The statistics must exist before pixels change, because they name the value to look for. Exact
  // comparison works since the background was copied from a pixel, not calculated.
  EnsureStatistics();
  const float background = m_fBackgroundDepth;
  const size_t count = GetPixelCount();
  for (size_t i = 0; i < count; ++i)
    if (m_pPixels[i].v == background) m_pPixels[i].v = depth;
  // The statistics stay marked valid, so this depth is what later queries return, even if it is no
  // longer the largest value.
  m_fBackgroundDepth = depth;
}

void floatBitmap::Negative() {
  const size_t count = GetPixelCount();
  for (size_t i = 0; i < count; ++i) m_pPixels[i].v = -m_pPixels[i].v;
  // A change of sign swaps the ends of the range and makes another value the largest, so all three
  // statistics have to be computed again.
  m_bStatsValid = false;
}

void floatBitmap::CleanFloatBuffer() {
  const size_t count = GetPixelCount();
  size_t first = 0;
  while (first < count && m_pPixels[first].v == 0.0f) ++first;
  // A channel of zeros only is left alone, as is one whose first other value is positive.
  if (first == count || m_pPixels[first].v > 0.0f) return;
  Negative();
}

floatBitmap* floatBitmap::Create(BitmapType type, Bitmap* model, int) {
  // The family test must come before the cast below, which is unchecked. The model supplies only
  // the size; its pixels are not read.
  if (model == nullptr || type == BITMAP_FLOAT || GetBaseClass(type) != BITMAP_FLOAT) return nullptr;
  return static_cast<floatBitmap*>(CreateBitmap(type, model->GetWidth(), model->GetHeight()));
}

zBitmap* zBitmap::CreateZBitmap(Bitmap* source, int invert) {
  if (source == nullptr || source->GetWidth() == 0 || source->GetHeight() == 0) return nullptr;
  bool converted = false;
  Bitmap* grey = source->ConvertIfNeeded(BITMAP_G8, converted);
  if (grey == nullptr) return nullptr;
  auto* z = new zBitmap(grey->GetWidth(), grey->GetHeight());
  const g8Pixel* in = static_cast<g8Bitmap*>(grey)->GetPixels();
  floatPixel* out = z->GetPixels();
  const size_t count = z->GetPixelCount();
  // Grey 0 becomes 1, or 256 when inverted, and grey 255 becomes 256 or 1, so no pixel gets depth
  // 0.
  for (size_t i = 0; i < count; ++i) out[i].v = invert ? 256.0f - in[i].v : in[i].v + 1.0f;
  // This has to follow the loop, which still reads the grey pixels. The flag from ConvertIfNeeded
  // tells a temporary copy from the source itself.
  grey->DeleteIfNeeded(converted);
  return z;
}

// --- UV channels --------------------------------------------------------------------

void uvBitmap::GetMinAndMaxDepth() const {
  const size_t count = GetPixelCount();
  // U and V alternate in memory, so each is walked with a stride of 2 and gets a background of its
  // own.
  const ChannelStatistics u = ComputeStatistics(m_pPixels ? &m_pPixels->u : nullptr, count, 2);
  const ChannelStatistics v = ComputeStatistics(m_pPixels ? &m_pPixels->v : nullptr, count, 2);
  m_fMinU = u.minimum, m_fMaxU = u.maximum, m_fBackgroundU = u.background;
  m_fMinV = v.minimum, m_fMaxV = v.maximum, m_fBackgroundV = v.background;
  m_bStatsValid = true;
}

void uvBitmap::GetUInterval(float& low, float& high) const {
  EnsureStatistics();
  low = m_fMinU, high = m_fMaxU;
}

void uvBitmap::GetVInterval(float& low, float& high) const {
  EnsureStatistics();
  low = m_fMinV, high = m_fMaxV;
}

Bitmap* uvBitmap::GetUVBitmap(BitmapType type) const {
  if (type != BITMAP_RGB) return nullptr;
  EnsureStatistics();
  // Both differences are taken as minimum minus something, so numerator and divisor are negative
  // together and the ratio comes out positive. With minimum 0 and maximum 2, a U of 1 gives -1 /
  // -2 = 0.5, which is red 127.
  float du = m_fMinU - m_fMaxU;
  float dv = m_fMinV - m_fMaxV;
  if (du == 0.0f) du = 1.0f;
  if (dv == 0.0f) dv = 1.0f;
  auto* out = new rgbBitmap(GetWidth(), GetHeight());
  rgbPixel* rgb = out->GetPixels();
  const size_t count = GetPixelCount();
  for (size_t i = 0; i < count; ++i)
    rgb[i] = rgbPixel{LevelByte((m_fMinU - m_pPixels[i].u) / du), 0, LevelByte((m_fMinV - m_pPixels[i].v) / dv)};
  return out;
}
