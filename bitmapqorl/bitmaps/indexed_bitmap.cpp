// Palette images: exact reduction and the two quantisers.
#include "bitmapqorl/bitmaps/indexed_bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "bitmapqorl/resources/bitmapqorl_resources.h"

namespace {

// Packs a colour with red in the low byte: (1, 2, 3) gives 0x030201. The top byte stays 0, so a
// key cannot equal the end mark 0xFFFFFFFF used in ExactReduce, which unpacks keys in this same
// order.
unsigned int ColourKey(const rgbPixel& p) { return unsigned(p.r) | unsigned(p.g) << 8 | unsigned(p.b) << 16; }

}  // namespace

// --- the classes ------------------------------------------------------------------

void indexedBitmap::Inherit(const Bitmap* source) {
  // Inheriting from itself or from null does nothing at all; the base class step is skipped too.
  if (source == nullptr || source == this) return;
  // Only palette bitmaps have a palette to hand over. From other sources just the base class part
  // is inherited, and the present palette, count and mode stay.
  if (source->GetBaseClass() == BITMAP_INDEXED || source->GetBaseClass() == BITMAP_MONOCHROME) {
    const auto* s = static_cast<const indexedBitmap*>(source);
    std::memcpy(m_palette, s->m_palette, sizeof m_palette);
    m_nColors = s->m_nColors;
    m_mode = s->m_mode;
  }
  Bitmap::Inherit(source);
}

void indexedBitmap::InitBitmap(int width, int height) {
  XPixelBitmap::InitBitmap(width, height);
  // A bitmap with pixels starts with a zeroed palette, so set the palette after this call, not
  // before. With a zero width or height the old palette, count and mode are kept.
  if (width != 0 && height != 0) {
    std::memset(m_palette, 0, sizeof m_palette);
    m_nColors = 0;
    m_mode = 0;
  }
}

void indexedBitmap::GetTypeName(CXTString<wchar_t>& text) const {
  text.Format(LoadResourceString(IDS_BITMAP_INDEXED, nullptr), int(m_nColors));
}

void monochromeBitmap::GetTypeName(CXTString<wchar_t>& text) const {
  text = LoadResourceString(IDS_BITMAP_MONOCHROME, nullptr);
}

void indexedBitmap::SetLut(const rgbPixel* colours, int n) {
  // Bad input is ignored without a report, and the old palette stays.
  if (n > 256 || colours == nullptr) return;
  // The count is raised before the copy, so colours must point to at least two entries even when n
  // is 0 or 1. Palette entries from n on keep their former values, and the pixels are not
  // remapped.
  if (n < 2) n = 2;
  std::memcpy(m_palette, colours, size_t(n) * sizeof(rgbPixel));
  m_nColors = uint16_t(n);
}

unsigned short indexedBitmap::GetFormatedColorNbr(unsigned char& bits) const {
  bits = 0;
  for (unsigned int n = m_nColors; n > 1; n >>= 1) ++bits;
  return uint16_t(1u << bits);
}

// --- colour counting and the exact palette ------------------------------------------

int indexedBitmap::GetColorNbr(Bitmap* bitmap, int limit, CColorSet* colours) {
  if (bitmap == nullptr) return 0;
  // An indexed bitmap answers with its stored count: its pixels are not scanned, limit is ignored
  // and colours is left unfilled.
  if (bitmap->GetBaseClass() == BITMAP_INDEXED) return static_cast<indexedBitmap*>(bitmap)->GetColorNbr();
  bool converted = false;
  Bitmap* rgb = bitmap->ConvertIfNeeded(BITMAP_RGB, converted);
  if (rgb == nullptr) return 0;
  CColorSet local;
  // Colours are added to the caller's set, and what it already holds counts in the result, so pass
  // an empty one.
  CColorSet& set = colours != nullptr ? *colours : local;
  const auto* image = static_cast<const rgbBitmap*>(rgb);
  int result = 0;
  for (int y = 0; y < image->GetHeight() && result >= 0; ++y) {
    const rgbPixel* row = image->GetLine(y);
    for (int x = 0; x < image->GetWidth(); ++x) set.Insert(ColourKey(row[x]));
    // limit is a switch and not a number: any nonzero value stops at more than 256 colours. The
    // test runs once after each row, so the set can pass 256 within a row; -1 then ends the outer
    // loop.
    if (limit && set.GetCount() > 256) result = -1;
  }
  if (result == 0) result = int(set.GetCount());
  rgb->DeleteIfNeeded(converted);
  return result;
}

indexedBitmap* indexedBitmap::ExactReduce(rgbBitmap* source, unsigned int flags) {
  if (source == nullptr) return nullptr;
  CColorSet set;
  // source is an rgbBitmap, so the pixels are really scanned and set is filled. A result of -1
  // means too many colours for a palette; the null returned below lets Create go on to a
  // quantiser.
  const int n = GetColorNbr(source, 1, &set);
  const bool mono = (flags & INDEXED_MONOCHROME) != 0;
  if (n < 0 || (mono && n > 2)) return nullptr;
  indexedBitmap* out = mono ? new monochromeBitmap(source->GetWidth(), source->GetHeight())
                            : new indexedBitmap(source->GetWidth(), source->GetHeight());
  // A palette has at least two entries, even for an image with one colour or none.
  const int count = n < 2 ? 2 : n;
  out->m_nColors = uint16_t(count);
  out->m_mode = INDEXED_MODE_EXACT;
  int k = 0;
  // GetNext returns a key and moves pos on, until pos becomes 0xFFFFFFFF.
  for (unsigned int pos = set.GetFirst(); pos != 0xFFFFFFFFu && k < 256;) {
    const unsigned int key = set.GetNext(pos);
    out->m_palette[k++] = rgbPixel{uint8_t(key), uint8_t(key >> 8), uint8_t(key >> 16)};
  }
  // The spare entry is a grey made from the inverse of red: grey 200 gets 55. As 255 is odd, 255 -
  // r cannot equal r, so the two entries differ and the index map below stays unambiguous.
  if (n == 1) {
    const uint8_t g = uint8_t(255 - out->m_palette[0].r);
    out->m_palette[1] = rgbPixel{g, g, g};
  }
  // Puts the darker colours first, judged by the largest of the three channels. This has to happen
  // before the index map is built, since the map stores positions in the sorted palette. Create
  // relies on it for monochrome, where entry 0 becomes black and entry 1 white.
  std::qsort(out->m_palette, size_t(count), sizeof(rgbPixel), [](const void* a, const void* b) {
    auto bright = [](const rgbPixel* p) { return std::max({p->r, p->g, p->b}); };
    return bright(static_cast<const rgbPixel*>(b)) > bright(static_cast<const rgbPixel*>(a)) ? -1 : 1;
  });
  CHashMap<unsigned int, unsigned int, unsigned char, CHashMethods<unsigned int>> index;
  for (int i = 0; i < count; ++i) index.Insert(ColourKey(out->m_palette[i]), uint8_t(i));
  const size_t pixels = source->GetPixelCount();
  const rgbPixel* in = source->GetPixels();
  indexedPixel* px = out->GetPixels();
  for (size_t i = 0; i < pixels; ++i) {
    // At this point the palette holds every colour of the source, so Find succeeds for each pixel
    // and the 0 is just a starting value.
    unsigned char v = 0;
    index.Find(ColourKey(in[i]), v);
    px[i].v = v;
  }
  return out;
}

indexedBitmap* indexedBitmap::Create(Bitmap* source, int mayReturnSource, int colours, unsigned int flags) {
  // More than 256 colours is refused, while too few is raised to 2 on the next line.
  if (source == nullptr || colours > 256) return nullptr;
  if (colours < 2 || (flags & INDEXED_MONOCHROME)) colours = 2;
  // A source that is already indexed needs no new palette when an exact one is asked for or the
  // count matches. With mayReturnSource the result can be source itself, so a caller must compare
  // the two pointers before deleting either.
  if (!(flags & INDEXED_MONOCHROME) && source->GetBaseClass() == BITMAP_INDEXED) {
    auto* indexed = static_cast<indexedBitmap*>(source);
    if ((flags & (INDEXED_EXACT_ONLY | INDEXED_EXACT_FIRST)) || indexed->GetColorNbr() == colours)
      return mayReturnSource ? indexed : static_cast<indexedBitmap*>(indexed->Copy());
  }
  bool converted = false;
  Bitmap* rgbSource = source->ConvertIfNeeded(BITMAP_RGB, converted);
  if (rgbSource == nullptr) return nullptr;
  auto* rgb = static_cast<rgbBitmap*>(rgbSource);
  indexedBitmap* result = nullptr;
  // ExactReduce is not given colours: an exact palette can have up to 256 entries whatever count
  // was asked for, or 2 for monochrome.
  if (flags & (INDEXED_EXACT_ONLY | INDEXED_EXACT_FIRST)) result = ExactReduce(rgb, flags);
  // The quantisers run only with INDEXED_ADAPTIVE, and then if the exact step was not asked for or
  // failed. Without that flag a failed exact step makes the result null.
  if (result == nullptr && !(flags & INDEXED_EXACT_ONLY) && (flags & INDEXED_ADAPTIVE)) {
    result = (flags & INDEXED_MONOCHROME) ? new monochromeBitmap(rgb->GetWidth(), rgb->GetHeight())
                                          : new indexedBitmap(rgb->GetWidth(), rgb->GetHeight());
    // Set here because the quantisers write just pixels and palette entries. The count stays as
    // requested even when they find fewer colours.
    result->m_nColors = uint16_t(colours);
    result->m_mode = flags;
    if (rgb->GetPixelCount() > 0) {
      if (flags & INDEXED_DITHER)
        QuantizeMedianCut(*rgb, *result, colours);
      else
        QuantizeWu(*rgb, *result, colours);
    }
  }
  // The temporary image may go only now, after the quantisers have read it; a source that was RGB
  // already is left alone.
  rgb->DeleteIfNeeded(converted);
  // Pixel indices stay and only the palette is replaced, so index 0 must stand for the dark side.
  // ExactReduce sorts for this, and a quantiser that makes its one cut leaves the lower half of
  // the cut axis in box 0.
  if (result != nullptr && (flags & INDEXED_MONOCHROME)) {
    result->m_palette[0] = rgbPixel{0, 0, 0};
    result->m_palette[1] = rgbPixel{255, 255, 255};
  }
  return result;
}

// --- median cut with error diffusion ---------------------------------------------------

namespace {

// Red keeps all 8 bits, green and blue their upper 6, which makes 256 x 64 x 64 = 1048576 cells.
constexpr int kC0 = 256, kC1 = 64, kC2 = 64;

// A box of histogram cells with both bounds inclusive. volume is the squared weighted diagonal and
// not a product of sides, so 0 means a single cell; colours counts occupied cells, not pixels.
struct MedianBox {
  int c0min, c0max, c1min, c1max, c2min, c2max;
  long long volume;
  long colours;
};

// Works on a table that serves twice: first as a histogram for Update and Colour, then, once
// cleared, as the inverse colour map for FillBlock and Lookup. The two uses must not be mixed.
class MedianCut {
 public:
  explicit MedianCut(uint32_t* histogram) : m_h(histogram) {}

  // Blue varies fastest: cell (1, 2, 3) is at (1 * 64 + 2) * 64 + 3 = 4227. The indices are not
  // checked.
  uint32_t& Cell(int c0, int c1, int c2) { return m_h[(size_t(c0) * kC1 + size_t(c1)) * kC2 + size_t(c2)]; }

  // Shrinks the box to its occupied cells, then recomputes volume and colours. It must run after
  // each change of the bounds, because the choice of the next box reads both fields.
  void Update(MedianBox& b) {
    // Tells whether the plane at v on one axis holds an occupied cell, looking only inside the
    // present bounds of the other two. b is captured by reference, so an axis already shrunk makes
    // the next scans shorter.
    auto planeHas = [&](int axis, int v) {
      for (int c0 = axis == 0 ? v : b.c0min; c0 <= (axis == 0 ? v : b.c0max); ++c0)
        for (int c1 = axis == 1 ? v : b.c1min; c1 <= (axis == 1 ? v : b.c1max); ++c1)
          for (int c2 = axis == 2 ? v : b.c2min; c2 <= (axis == 2 ? v : b.c2max); ++c2)
            if (Cell(c0, c1, c2) != 0) return true;
      return false;
    };
    int* mins[3] = {&b.c0min, &b.c1min, &b.c2min};
    int* maxs[3] = {&b.c0max, &b.c1max, &b.c2max};
    for (int axis = 0; axis < 3; ++axis) {
      int& lo = *mins[axis];
      int& hi = *maxs[axis];
      if (hi > lo)
        for (int v = lo; v <= hi; ++v)
          if (planeHas(axis, v)) {
            lo = v;
            break;
          }
      if (hi > lo)
        for (int v = hi; v >= lo; --v)
          if (planeHas(axis, v)) {
            hi = v;
            break;
          }
    }
    // The scales are the colour weights 2, 3 and 1 of red, green and blue times the levels a cell
    // spans (1, 4 and 4). The full box gives sides of 510, 756 and 252.
    const long long d0 = 2LL * (b.c0max - b.c0min), d1 = 12LL * (b.c1max - b.c1min), d2 = 4LL * (b.c2max - b.c2min);
    b.volume = d0 * d0 + d1 * d1 + d2 * d2;
    long n = 0;
    for (int c0 = b.c0min; c0 <= b.c0max; ++c0)
      for (int c1 = b.c1min; c1 <= b.c1max; ++c1)
        for (int c2 = b.c2min; c2 <= b.c2max; ++c2) n += Cell(c0, c1, c2) != 0;
    b.colours = n;
  }

  // The mean colour of the box, weighted by pixel counts. A green or blue cell stands for the
  // middle of its four levels, so cell 63 counts as 254. Adding total / 2 rounds to nearest: three
  // pixels of red 10 and one of red 20 give (50 + 2) / 4 = 13.
  rgbPixel Colour(const MedianBox& b) {
    unsigned long long total = 0, s0 = 0, s1 = 0, s2 = 0;
    for (int c0 = b.c0min; c0 <= b.c0max; ++c0)
      for (int c1 = b.c1min; c1 <= b.c1max; ++c1)
        for (int c2 = b.c2min; c2 <= b.c2max; ++c2) {
          const unsigned long long count = Cell(c0, c1, c2);
          total += count;
          s0 += count * unsigned(c0);
          s1 += count * unsigned(4 * c1 + 2);
          s2 += count * unsigned(4 * c2 + 2);
        }
    if (total == 0) return rgbPixel{0, 0, 0};
    return rgbPixel{uint8_t((s0 + total / 2) / total), uint8_t((s1 + total / 2) / total),
                    uint8_t((s2 + total / 2) / total)};
  }

  // Fills the 32 x 8 x 8 block of cells around (c0, c1, c2) with palette
  // index + 1 of the nearest colour.
  void FillBlock(int c0, int c1, int c2, const std::vector<rgbPixel>& palette) {
    // The block's bounds in colour levels: red cell 70 gives 64 to 95. Green and blue use cell
    // middles, so green cell 20 lies in the block of cells 16 to 23, from 66 to 94.
    const int min0 = c0 & ~31, max0 = min0 + 31;
    const int min1 = (c1 >> 3) * 32 + 2, max1 = min1 + 28;
    const int min2 = (c2 >> 3) * 32 + 2, max2 = min2 + 28;
    const int mid0 = (min0 + max0) / 2, mid1 = (min1 + max1) / 2, mid2 = (min2 + max2) / 2;
    const int n = int(palette.size());
    std::vector<long long> minDist(size_t(n), 0);
    // Becomes the smallest of the colours' greatest distances to the block. A colour whose least
    // distance is larger than this loses everywhere in the block, so the inner loops can skip it.
    long long bestMax = -1;
    // The squared weighted distance from x to the nearest point of the range, 0 when x lies inside
    // it.
    auto axisMin = [](int x, int lo, int hi, int w) -> long long {
      const long long d = x < lo ? (x - lo) * w : x > hi ? (x - hi) * w : 0;
      return d * d;
    };
    // The same to the farthest point, which is the end on the other side of the middle.
    auto axisMax = [](int x, int lo, int hi, int mid, int w) -> long long {
      const long long d = x <= mid ? (x - hi) * w : (x - lo) * w;
      return d * d;
    };
    for (int i = 0; i < n; ++i) {
      const rgbPixel& p = palette[size_t(i)];
      minDist[size_t(i)] = axisMin(p.r, min0, max0, 2) + axisMin(p.g, min1, max1, 3) + axisMin(p.b, min2, max2, 1);
      const long long maxDist =
          axisMax(p.r, min0, max0, mid0, 2) + axisMax(p.g, min1, max1, mid1, 3) + axisMax(p.b, min2, max2, mid2, 1);
      if (bestMax < 0 || maxDist < bestMax) bestMax = maxDist;
    }
    // The colour that set bestMax passes this test itself, so the list is not empty as long as the
    // palette has an entry.
    std::vector<int> candidates;
    for (int i = 0; i < n; ++i)
      if (minDist[size_t(i)] <= bestMax) candidates.push_back(i);
    for (int i = 0; i < 32; ++i)
      for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 8; ++k) {
          const int v0 = min0 + i, v1 = min1 + 4 * j, v2 = min2 + 4 * k;
          long long best = -1;
          int chosen = 0;
          for (int c : candidates) {
            const rgbPixel& p = palette[size_t(c)];
            const long long d0 = 2LL * (v0 - p.r), d1 = 3LL * (v1 - p.g), d2 = v2 - p.b;
            const long long d = d0 * d0 + d1 * d1 + d2 * d2;
            // The strict comparison keeps the lowest palette index on a tie.
            if (best < 0 || d < best) best = d, chosen = c;
          }
          // Stored plus 1, since 0 marks a cell that has not been filled; Lookup takes the 1 off
          // again.
          Cell(v0, (c1 & ~7) + j, (c2 & ~7) + k) = uint32_t(chosen + 1);
        }
  }

  // Fills the map on demand, one block at a time, so regions of colour the image does not use cost
  // nothing. Colours that differ only in the low two bits of green or blue share a cell and get
  // the same answer.
  int Lookup(const rgbPixel& p, const std::vector<rgbPixel>& palette) {
    const int c1 = p.g >> 2, c2 = p.b >> 2;
    if (Cell(p.r, c1, c2) == 0) FillBlock(p.r, c1, c2, palette);
    return int(Cell(p.r, c1, c2)) - 1;
  }

 private:
  // Borrowed and not released here; the table must outlive this object.
  uint32_t* m_h;
};

// Passes errors up to 15 as they are, halves the slope up to 47 and holds larger ones at 32: 31
// gives 16 + 15 / 2 = 23, and 100 gives 32. This keeps one large error from streaking across many
// pixels.
int LimitError(int e) {
  const int a = e < 0 ? -e : e;
  int l = a <= 15 ? a : a <= 47 ? 16 + (a - 16) / 2 : 32;
  return e < 0 ? -l : l;
}

uint8_t Clamp255(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

void QuantizeMedianCut(const rgbBitmap& in, indexedBitmap& out, int colours) {
  const int width = in.GetWidth(), height = in.GetHeight();
  if (width == 0 || height == 0 || out.GetPixels() == nullptr) return;
  // The trailing parentheses zero the table, which the counting and the tests for empty cells
  // depend on.
  std::unique_ptr<uint32_t[]> histogram(new (std::nothrow) uint32_t[size_t(kC0) * kC1 * kC2]());
  if (!histogram) return;
  MedianCut cut(histogram.get());
  const size_t pixels = in.GetPixelCount();
  const rgbPixel* src = in.GetPixels();
  for (size_t i = 0; i < pixels; ++i) {
    uint32_t& c = cut.Cell(src[i].r, src[i].g >> 2, src[i].b >> 2);
    // Stops at the largest value; wrapping round to 0 would make a very common colour look unused.
    if (c != 0xFFFFFFFFu) ++c;
  }

  std::vector<MedianBox> boxes;
  boxes.push_back({0, kC0 - 1, 0, kC1 - 1, 0, kC2 - 1, 0, 0});
  // Also needed for the first choice, since volume and colours start at 0 and a box with volume 0
  // is not split.
  cut.Update(boxes[0]);
  while (int(boxes.size()) < colours) {
    // Early splits go to the box with the most occupied cells, later ones to the largest. For 16
    // colours the first rule holds while there are 1 to 8 boxes, the second from 9 to 15.
    const bool byColours = int(boxes.size()) * 2 <= colours;
    int which = -1;
    long long best = 0;
    for (int i = 0; i < int(boxes.size()); ++i) {
      const MedianBox& b = boxes[size_t(i)];
      const long long v = byColours ? (b.volume > 0 ? b.colours : 0) : b.volume;
      if (v > best) best = v, which = i;
    }
    // Each box is down to a single cell, so the palette ends up with fewer entries than asked for.
    if (which < 0) break;
    MedianBox& b = boxes[size_t(which)];
    const int l0 = 2 * (b.c0max - b.c0min), l1 = 12 * (b.c1max - b.c1min), l2 = 4 * (b.c2max - b.c2min);
    // Picks the longest weighted side. Green wins a tie with red, and blue must be strictly longer
    // than the winner.
    int axis = l0 > l1 ? 0 : 1;
    if (l2 > (axis == 0 ? l0 : l1)) axis = 2;
    MedianBox other = b;
    int* lo[3] = {&b.c0min, &b.c1min, &b.c2min};
    int* hi[3] = {&b.c0max, &b.c1max, &b.c2max};
    int* olo[3] = {&other.c0min, &other.c1min, &other.c2min};
    // Update left occupied planes at both ends of the axis and mid is below the upper one, so
    // neither half is empty.
    const int mid = (*lo[axis] + *hi[axis]) / 2;
    *hi[axis] = mid;
    *olo[axis] = mid + 1;
    // b is a reference into boxes, so it has to be finished before the push_back, which may move
    // the storage.
    cut.Update(b);
    cut.Update(other);
    boxes.push_back(other);
  }
  std::vector<rgbPixel> palette;
  // Must run before the table is cleared, as the means come from the histogram. Box i becomes
  // palette index i.
  for (const MedianBox& b : boxes) palette.push_back(cut.Colour(b));

  // The inverse map reuses the histogram: 0 not filled, else index + 1.
  std::memset(histogram.get(), 0, sizeof(uint32_t) * size_t(kC0) * kC1 * kC2);
  // Two rows of three channel errors with a spare column at each side. Pixel x uses column x + 1,
  // so its neighbours at both edges stay inside the array.
  std::vector<int> errors(size_t(width + 2) * 3 * 2, 0);
  int* current = errors.data();
  int* next = errors.data() + size_t(width + 2) * 3;
  for (int y = 0; y < height; ++y) {
    const rgbPixel* row = in.GetLine(y);
    indexedPixel* dst = out.GetLine(y);
    // Odd rows run from right to left, which keeps the diffused error from drifting to one side.
    const int dir = (y & 1) ? -1 : 1;
    // After the swap this row holds the errors already used up, so it is cleared before new ones
    // are added.
    std::fill(next, next + size_t(width + 2) * 3, 0);
    for (int n = 0; n < width; ++n) {
      const int x = dir > 0 ? n : width - 1 - n;
      const rgbPixel& p = row[x];
      const int u = cut.Lookup(p, palette);
      const rgbPixel& U = palette[size_t(u)];
      const int channels[3] = {p.r, p.g, p.b};
      int value[3];
      // Clamping matters beyond colour: the values index the map in Lookup and must stay within 0
      // to 255.
      for (int c = 0; c < 3; ++c) value[c] = Clamp255(channels[c] + LimitError(current[size_t(x + 1) * 3 + c]));
      const rgbPixel dithered{uint8_t(value[0]), uint8_t(value[1]), uint8_t(value[2])};
      const int d = cut.Lookup(dithered, palette);
      const rgbPixel& D = palette[size_t(d)];
      const int nearest[3] = {U.r, U.g, U.b};
      bool far = false;
      // Where the nearest palette colour is within 4 levels on each channel, the pixel takes it
      // undithered, so areas the palette already matches stay free of noise. Differences of 4, 2
      // and 0 keep u; a single 5 switches to d.
      for (int c = 0; c < 3; ++c) far = far || std::abs(channels[c] - nearest[c]) >= 5;
      dst[x].v = uint8_t(far ? d : u);
      const int chosen[3] = {D.r, D.g, D.b};
      for (int c = 0; c < 3; ++c) {
        const int e = value[c] - chosen[c];
        // The Floyd-Steinberg shares of 7, 3, 5 and 1 sixteenths. The last takes the remainder, so
        // truncation loses nothing: an error of 20 splits into 8, 3, 6 and 3. dir mirrors the
        // pattern on rows that run to the left.
        const int s7 = 7 * e / 16, s3 = 3 * e / 16, s5 = 5 * e / 16, s1 = e - s7 - s3 - s5;
        current[size_t(x + 1 + dir) * 3 + c] += s7;
        next[size_t(x + 1 - dir) * 3 + c] += s3;
        next[size_t(x + 1) * 3 + c] += s5;
        next[size_t(x + 1 + dir) * 3 + c] += s1;
      }
    }
    std::swap(current, next);
  }
  for (size_t i = 0; i < palette.size() && i < 256; ++i) out.GetLut()[i] = palette[i];
}

// --- Wu's quantiser -----------------------------------------------------------------------

namespace {

// 32 levels a channel plus a plane at index 0 that stays zero, so a box starting at the edge needs
// no special case in the sums.
constexpr int kWuSide = 33;

// The exclusive lower bounds let a box's corners index the cumulative sums directly. vol is the
// number of cells.
struct WuBox {
  int r0, r1, g0, g1, b0, b1;  // lower bounds exclusive, upper inclusive
  int vol;
};

// Holds for each cell the pixel count, the sums of red, green and blue and the sum of squares.
// Cumulate turns these into running totals, which the other methods need.
class WuMoments {
 public:
  WuMoments()
      : wt(kCells, 0), mr(kCells, 0), mg(kCells, 0), mb(kCells, 0), m2(kCells, 0.0f) {}
  // 33 cubed is 35937, so a cell number fits the uint16_t that QuantizeWu stores for each pixel.
  static constexpr size_t kCells = size_t(kWuSide) * kWuSide * kWuSide;
  static size_t At(int r, int g, int b) { return (size_t(r) * kWuSide + size_t(g)) * kWuSide + size_t(b); }

  // Makes each cell the total of all cells at or below it on the three axes: line adds along blue,
  // area adds the lines along green, and the finished plane r - 1 adds the rest. It works in place
  // because a cell is read before it is overwritten, so run it just once.
  void Cumulate() {
    for (int r = 1; r < kWuSide; ++r) {
      long long area[kWuSide] = {}, areaR[kWuSide] = {}, areaG[kWuSide] = {}, areaB[kWuSide] = {};
      float area2[kWuSide] = {};
      for (int g = 1; g < kWuSide; ++g) {
        long long line = 0, lineR = 0, lineG = 0, lineB = 0;
        float line2 = 0;
        for (int b = 1; b < kWuSide; ++b) {
          const size_t i = At(r, g, b);
          line += wt[i], lineR += mr[i], lineG += mg[i], lineB += mb[i], line2 += m2[i];
          area[b] += line, areaR[b] += lineR, areaG[b] += lineG, areaB[b] += lineB, area2[b] += line2;
          const size_t p = At(r - 1, g, b);
          wt[i] = wt[p] + area[b], mr[i] = mr[p] + areaR[b], mg[i] = mg[p] + areaG[b], mb[i] = mb[p] + areaB[b];
          m2[i] = m2[p] + area2[b];
        }
      }
    }
  }

  template <class T>
  static T Vol(const WuBox& c, const std::vector<T>& m) {
    // Adds and subtracts the running totals at the eight corners, so the sum over a box costs the
    // same whatever its size.
    return m[At(c.r1, c.g1, c.b1)] - m[At(c.r1, c.g1, c.b0)] - m[At(c.r1, c.g0, c.b1)] + m[At(c.r1, c.g0, c.b0)] -
           m[At(c.r0, c.g1, c.b1)] + m[At(c.r0, c.g1, c.b0)] + m[At(c.r0, c.g0, c.b1)] - m[At(c.r0, c.g0, c.b0)];
  }
  // The part of Vol that does not depend on the cut position on an axis.
  static long long Bottom(const WuBox& c, int dir, const std::vector<long long>& m) {
    switch (dir) {
      case 0: return -m[At(c.r0, c.g1, c.b1)] + m[At(c.r0, c.g1, c.b0)] + m[At(c.r0, c.g0, c.b1)] - m[At(c.r0, c.g0, c.b0)];
      case 1: return -m[At(c.r1, c.g0, c.b1)] + m[At(c.r1, c.g0, c.b0)] + m[At(c.r0, c.g0, c.b1)] - m[At(c.r0, c.g0, c.b0)];
      default: return -m[At(c.r1, c.g1, c.b0)] + m[At(c.r1, c.g0, c.b0)] + m[At(c.r0, c.g1, c.b0)] - m[At(c.r0, c.g0, c.b0)];
    }
  }
  // The part that does depend on the position. Bottom plus Top at pos is the sum over the box with
  // its upper bound on that axis moved to pos.
  static long long Top(const WuBox& c, int dir, int pos, const std::vector<long long>& m) {
    switch (dir) {
      case 0: return m[At(pos, c.g1, c.b1)] - m[At(pos, c.g1, c.b0)] - m[At(pos, c.g0, c.b1)] + m[At(pos, c.g0, c.b0)];
      case 1: return m[At(c.r1, pos, c.b1)] - m[At(c.r1, pos, c.b0)] - m[At(c.r0, pos, c.b1)] + m[At(c.r0, pos, c.b0)];
      default: return m[At(c.r1, c.g1, pos)] - m[At(c.r1, c.g0, pos)] - m[At(c.r0, c.g1, pos)] + m[At(c.r0, c.g0, pos)];
    }
  }

  // The summed squared distance of the pixels from their mean: red values 10 and 20 give 500 - 900
  // / 2 = 50. The box must hold pixels because the count is the divisor; Cut makes sure of that
  // for both halves.
  float Var(const WuBox& c) const {
    const float dr = float(Vol(c, mr)), dg = float(Vol(c, mg)), db = float(Vol(c, mb));
    const float xx = Vol(c, m2);
    return xx - (dr * dr + dg * dg + db * db) / float(Vol(c, wt));
  }

  // Finds the cut with the largest sum of squared totals over count for the two halves. The sum of
  // squares does not change with the cut, so this largest value means the least variance left. cut
  // is -1 if no position has pixels on both sides.
  float Maximize(const WuBox& c, int dir, int first, int last, int& cut, long long wholeR, long long wholeG,
                 long long wholeB, long long wholeW) const {
    const long long baseR = Bottom(c, dir, mr), baseG = Bottom(c, dir, mg), baseB = Bottom(c, dir, mb),
                    baseW = Bottom(c, dir, wt);
    float best = 0.0f;
    cut = -1;
    for (int i = first; i < last; ++i) {
      long long halfR = baseR + Top(c, dir, i, mr), halfG = baseG + Top(c, dir, i, mg),
                halfB = baseB + Top(c, dir, i, mb), halfW = baseW + Top(c, dir, i, wt);
      // An empty half would divide by zero and would be a useless split.
      if (halfW == 0) continue;
      float temp = (float(halfR) * halfR + float(halfG) * halfG + float(halfB) * halfB) / float(halfW);
      halfR = wholeR - halfR, halfG = wholeG - halfG, halfB = wholeB - halfB, halfW = wholeW - halfW;
      if (halfW == 0) continue;
      temp += (float(halfR) * halfR + float(halfG) * halfG + float(halfB) * halfB) / float(halfW);
      if (temp > best) best = temp, cut = i;
    }
    return best;
  }

  // Splits a at the best position of the three axes: a keeps the lower part and b receives the
  // upper. When it returns false, neither box has been changed.
  bool Cut(WuBox& a, WuBox& b) const {
    const long long wholeR = Vol(a, mr), wholeG = Vol(a, mg), wholeB = Vol(a, mb), wholeW = Vol(a, wt);
    int cutR, cutG, cutB;
    const float maxR = Maximize(a, 0, a.r0 + 1, a.r1, cutR, wholeR, wholeG, wholeB, wholeW);
    const float maxG = Maximize(a, 1, a.g0 + 1, a.g1, cutG, wholeR, wholeG, wholeB, wholeW);
    const float maxB = Maximize(a, 2, a.b0 + 1, a.b1, cutB, wholeR, wholeG, wholeB, wholeW);
    int dir;
    if (maxR >= maxG && maxR >= maxB) {
      dir = 0;
      // Only red needs this test. The other branch is taken when green or blue beats red strictly,
      // so its best is above 0 and its cut is valid.
      if (cutR < 0) return false;
    } else {
      dir = maxG >= maxR && maxG >= maxB ? 1 : 2;
    }
    b.r1 = a.r1, b.g1 = a.g1, b.b1 = a.b1;
    if (dir == 0) b.r0 = a.r1 = cutR, b.g0 = a.g0, b.b0 = a.b0;
    if (dir == 1) b.g0 = a.g1 = cutG, b.r0 = a.r0, b.b0 = a.b0;
    if (dir == 2) b.b0 = a.b1 = cutB, b.r0 = a.r0, b.g0 = a.g0;
    a.vol = (a.r1 - a.r0) * (a.g1 - a.g0) * (a.b1 - a.b0);
    b.vol = (b.r1 - b.r0) * (b.g1 - b.g0) * (b.b1 - b.b0);
    return true;
  }

  std::vector<long long> wt, mr, mg, mb;
  std::vector<float> m2;
};

}  // namespace

void QuantizeWu(const rgbBitmap& in, indexedBitmap& out, int colours) {
  const size_t pixels = in.GetPixelCount();
  if (pixels == 0 || out.GetPixels() == nullptr) return;
  WuMoments m;
  std::vector<uint16_t> cellOf(pixels);
  const rgbPixel* src = in.GetPixels();
  for (size_t i = 0; i < pixels; ++i) {
    // Drops to 5 bits and moves up by one to leave index 0 empty: 200 becomes 25 + 1 = 26, and 255
    // becomes 32.
    const int r = (src[i].r >> 3) + 1, g = (src[i].g >> 3) + 1, b = (src[i].b >> 3) + 1;
    const size_t cell = WuMoments::At(r, g, b);
    cellOf[i] = uint16_t(cell);
    // The sums take the full 8-bit values, so the palette colours are not tied to the 32 coarse
    // levels.
    m.wt[cell] += 1, m.mr[cell] += src[i].r, m.mg[cell] += src[i].g, m.mb[cell] += src[i].b;
    m.m2[cell] += float(src[i].r * src[i].r + src[i].g * src[i].g + src[i].b * src[i].b);
  }
  m.Cumulate();

  std::vector<WuBox> cube(static_cast<size_t>(colours));
  std::vector<float> variance(size_t(colours), 0.0f);
  cube[0] = {0, kWuSide - 1, 0, kWuSide - 1, 0, kWuSide - 1, 0};
  int count = colours;
  int next = 0;
  for (int i = 1; i < count; ++i) {
    if (m.Cut(cube[size_t(next)], cube[size_t(i)])) {
      // A box of one cell cannot be cut, so its variance is set to 0 and it is not chosen.
      variance[size_t(next)] = cube[size_t(next)].vol > 1 ? m.Var(cube[size_t(next)]) : 0.0f;
      variance[size_t(i)] = cube[size_t(i)].vol > 1 ? m.Var(cube[size_t(i)]) : 0.0f;
    } else {
      // The box could not be cut: its variance of 0 takes it out of the choice, and stepping i
      // back makes the loop use the same free slot again.
      variance[size_t(next)] = 0.0f;
      --i;
    }
    next = 0;
    float best = variance[0];
    for (int k = 1; k <= i; ++k)
      if (variance[size_t(k)] > best) best = variance[size_t(k)], next = k;
    // No box is worth cutting any more. i is the last box in use, so i + 1 boxes remain; an image
    // with one colour ends here with a single box.
    if (best <= 0.0f) {
      count = i + 1;
      break;
    }
  }

  // Maps each cell to its palette index. The boxes do not overlap, so their order does not matter,
  // and with at most 256 of them k fits a byte.
  std::vector<uint8_t> label(WuMoments::kCells, 0);
  for (int k = 0; k < count; ++k) {
    const WuBox& c = cube[size_t(k)];
    for (int r = c.r0 + 1; r <= c.r1; ++r)
      for (int g = c.g0 + 1; g <= c.g1; ++g)
        for (int b = c.b0 + 1; b <= c.b1; ++b) label[WuMoments::At(r, g, b)] = uint8_t(k);
    const long long w = WuMoments::Vol(c, m.wt);
    // The box mean by integer division, which drops the fraction.
    out.GetLut()[k] = w ? rgbPixel{uint8_t(WuMoments::Vol(c, m.mr) / w), uint8_t(WuMoments::Vol(c, m.mg) / w),
                                   uint8_t(WuMoments::Vol(c, m.mb) / w)}
                        : rgbPixel{0, 0, 0};
  }
  indexedPixel* dst = out.GetPixels();
  // The cell saved for each pixel in the first pass gives its index without looking at the colour
  // again.
  for (size_t i = 0; i < pixels; ++i) dst[i].v = label[cellOf[i]];
}
