/*
 * Draws a printer page into an off-screen bitmap at the printer's resolution and scales the result
 * onto a screen DC. The attribute and output DCs must both be set before SetScaleRatio or
 * MirrorMappingMode, because those calls make the buffer through Prepare. Drawing then goes to
 * m_hDC until ReleaseOutputDC copies it out and drops it. When no buffer can be made, m_hDC stays
 * null and ReleaseOutputDC copies nothing.
 */
#include "platform/mfc/preview_dc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Pages larger than this (in attribute pixels) are not previewed.
constexpr long long kMaxBufferPixels = 64LL * 1024 * 1024;

int Caps(HDC dc, int index) { return dc != nullptr ? ::GetDeviceCaps(dc, index) : 0; }

// A 32-bit section with its rows top-down.
HBITMAP TopDownSection(int width, int height, void** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

}  // namespace

// A page not yet released to the output is discarded, not shown.
CPreviewDC::~CPreviewDC() { DropBuffer(); }

void CPreviewDC::SetOutputDC(HDC dc) {
  // The old buffer was sized for the previous output. No new one is made here.
  DropBuffer();
  m_hOutputDC = dc;
}

void CPreviewDC::SetScaleRatio(int numerator, int denominator) {
  // Zero and negative values become 1, which keeps the division in ScaleX and ScaleY valid.
  m_numerator = std::max(1, numerator);
  m_denominator = std::max(1, denominator);
  Prepare();
}

double CPreviewDC::ScaleX() const {
  const int printer = Caps(m_hAttribDC, LOGPIXELSX);
  if (printer <= 0) return 0.0;
  // A 96 dpi screen and a 600 dpi printer give 0.16 at 1/1 and 0.08 at 1/2. The 0.0 above means no
  // scale is known, and Prepare then makes no buffer.
  return double(Caps(m_hOutputDC, LOGPIXELSX)) / printer * m_numerator / m_denominator;
}

double CPreviewDC::ScaleY() const {
  const int printer = Caps(m_hAttribDC, LOGPIXELSY);
  if (printer <= 0) return 0.0;
  return double(Caps(m_hOutputDC, LOGPIXELSY)) / printer * m_numerator / m_denominator;
}

void CPreviewDC::DropBuffer() {
  if (m_hDC != nullptr) {
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    if (m_previous != nullptr) ::SelectObject(m_hDC, m_previous);
    ::DeleteDC(m_hDC);
  }
  if (m_buffer != nullptr) ::DeleteObject(m_buffer);
  m_hDC = nullptr;
  m_buffer = nullptr;
  m_previous = nullptr;
  m_bits = nullptr;
  m_area = CRect(0, 0, 0, 0);
}

void CPreviewDC::Prepare() {
  // Anything drawn so far is lost, so the scale has to be settled before the page is drawn.
  DropBuffer();
  const double sx = ScaleX(), sy = ScaleY();
  if (m_hOutputDC == nullptr || !(sx > 0.0) || !(sy > 0.0)) return;
  const int paperWidth = Caps(m_hAttribDC, PHYSICALWIDTH), paperHeight = Caps(m_hAttribDC, PHYSICALHEIGHT);
  RECT shown{};
  if (::GetClipBox(m_hOutputDC, &shown) == ERROR) return;
  // The shown part of the output, in attribute pixels, within the paper.
  CRect area(int(std::floor(shown.left / sx)), int(std::floor(shown.top / sy)), int(std::ceil(shown.right / sx)),
             int(std::ceil(shown.bottom / sy)));
  // Floor and ceil above take in partly shown pixels: at 0.16, an output edge at 200 becomes 1250.
  // The clamp then cuts off what lies beyond the paper.
  area.left = std::max<LONG>(area.left, 0);
  area.top = std::max<LONG>(area.top, 0);
  area.right = std::min<LONG>(area.right, paperWidth);
  area.bottom = std::min<LONG>(area.bottom, paperHeight);
  if (area.right <= area.left || area.bottom <= area.top) return;
  // Multiplied as long long so that a huge area cannot overflow int. A 5100 x 6600 page
  // (33,660,000 pixels) fits; 10200 x 13200 does not.
  if (static_cast<long long>(area.Width()) * area.Height() > kMaxBufferPixels) return;
  void* bits = nullptr;
  m_buffer = TopDownSection(area.Width(), area.Height(), &bits);
  if (m_buffer == nullptr || bits == nullptr) return DropBuffer();
  m_hDC = ::CreateCompatibleDC(m_hOutputDC);
  m_previous = ::SelectObject(m_hDC, m_buffer);
  m_bits = static_cast<uint32_t*>(bits);
  // Starts as white paper. The window origin set next lets callers keep page coordinates: with
  // area.left at 1000, x = 1010 lands in buffer column 10.
  std::fill(m_bits, m_bits + size_t(area.Width()) * size_t(area.Height()), 0xFFFFFFFFu);
  ::SetWindowOrgEx(m_hDC, area.left, area.top, nullptr);
  m_area = area;
}

void CPreviewDC::ReleaseOutputDC() {
  if (m_hDC != nullptr && m_hOutputDC != nullptr && m_bits != nullptr) {
    const double sx = ScaleX(), sy = ScaleY();
    // The edges are rounded, not the size, so the copy lines up with the page's position on the
    // output.
    const int x0 = int(std::lround(m_area.left * sx)), y0 = int(std::lround(m_area.top * sy));
    const int x1 = int(std::lround(m_area.right * sx)), y1 = int(std::lround(m_area.bottom * sy));
    const int w = x1 - x0, h = y1 - y0;
    const int bw = m_area.Width(), bh = m_area.Height();
    if (w > 0 && h > 0 && (w < bw || h < bh)) {
      // Shrinking: each output pixel is the mean of the buffer pixels it
      // covers, so that thin lines stay visible.
      void* bits = nullptr;
      HBITMAP shrunk = TopDownSection(w, h, &bits);
      if (shrunk != nullptr && bits != nullptr) {
        auto* out = static_cast<uint32_t*>(bits);
        for (int y = 0; y < h; ++y) {
          // With 10 buffer rows and 4 output rows, the rows cover 0-1, 2-4, 5-6 and 7-9. Taking at
          // least one row keeps n above zero when just the other direction shrinks.
          const int ya = std::min(bh - 1, y * bh / h), yb = std::max(ya + 1, std::min(bh, (y + 1) * bh / h));
          for (int x = 0; x < w; ++x) {
            const int xa = std::min(bw - 1, x * bw / w), xb = std::max(xa + 1, std::min(bw, (x + 1) * bw / w));
            uint32_t sum[3] = {0, 0, 0};
            for (int v = ya; v < yb; ++v) {
              for (int u = xa; u < xb; ++u) {
                const uint32_t p = m_bits[size_t(v) * size_t(bw) + size_t(u)];
                sum[0] += p & 0xFF, sum[1] += (p >> 8) & 0xFF, sum[2] += (p >> 16) & 0xFF;
              }
            }
            // Adding n / 2 rounds to nearest: a sum of 510 over 4 pixels gives 128, not 127.
            const uint32_t n = uint32_t((yb - ya) * (xb - xa));
            out[size_t(y) * size_t(w) + size_t(x)] =
                0xFF000000u | ((sum[2] + n / 2) / n) << 16 | ((sum[1] + n / 2) / n) << 8 | ((sum[0] + n / 2) / n);
          }
        }
        HDC source = ::CreateCompatibleDC(m_hOutputDC);
        HGDIOBJ old = ::SelectObject(source, shrunk);
        ::BitBlt(m_hOutputDC, x0, y0, w, h, source, 0, 0, SRCCOPY);
        ::SelectObject(source, old);
        ::DeleteDC(source);
      }
      if (shrunk != nullptr) ::DeleteObject(shrunk);
    } else if (w > 0 && h > 0) {
      // StretchBlt reads its source in logical coordinates, so the origin moves to the buffer's
      // corner for the copy.
      POINT origin{};
      ::SetWindowOrgEx(m_hDC, 0, 0, &origin);
      ::StretchBlt(m_hOutputDC, x0, y0, w, h, m_hDC, 0, 0, bw, bh, SRCCOPY);
      ::SetWindowOrgEx(m_hDC, origin.x, origin.y, nullptr);
    }
  }
  DropBuffer();
  m_hOutputDC = nullptr;
}
