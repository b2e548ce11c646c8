#include "bitmapqorl/commands/notify_dialog2.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/mfc/data_exchange.h"
#include "platform/win32/resources.h"
#include "qorltools/resources/framework_resources.h"
#include "qorltools/services/profile_utils.h"

namespace {

constexpr int kSide = 64;
char g_pictureModule;

// Pixels are B, G, R, A bytes, rows top-down; the edge is smoothed over one
// pixel.
uint32_t Pixel(uint8_t r, uint8_t g, uint8_t b, double coverage) {
  const auto a = uint8_t(std::lround(std::clamp(coverage, 0.0, 1.0) * 255.0));
  return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

double Disc(double x, double y, double cx, double cy, double radius) {
  return radius - std::hypot(x - cx, y - cy) + 0.5;
}

double Box(double x, double y, double left, double top, double right, double bottom) {
  return std::min({x - left, right - x, y - top, bottom - y}) + 0.5;
}

// A mark of the picture: its coverage at a point.
using Mark = double (*)(double, double);

std::vector<uint32_t> Make(uint8_t r, uint8_t g, uint8_t b, bool triangle, Mark mark) {
  std::vector<uint32_t> pixels(size_t(kSide * kSide));
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      double shape;
      if (triangle) {
        // Apex at the top, base at the bottom.
        const double t = (py - 4.0) / 56.0;
        shape = std::min({py - 4.0, 60.0 - py, 28.0 * t - std::fabs(px - 32.0)}) + 0.5;
      } else {
        shape = Disc(px, py, 32, 32, 29);
      }
      const double ink = mark(px, py);
      if (ink > 0.5)
        pixels[size_t(y * kSide + x)] = triangle ? Pixel(0, 0, 0, shape) : Pixel(255, 255, 255, shape);
      else
        pixels[size_t(y * kSide + x)] = Pixel(r, g, b, shape);
    }
  return pixels;
}

const std::vector<uint32_t>& Information() {
  static const std::vector<uint32_t> p = Make(30, 90, 200, false, [](double x, double y) {
    return std::max(Disc(x, y, 32, 17, 4.5), Box(x, y, 28, 26, 36, 50));
  });
  return p;
}
const std::vector<uint32_t>& Warning() {
  static const std::vector<uint32_t> p = Make(250, 200, 30, true, [](double x, double y) {
    return std::max(Box(x, y, 29, 22, 35, 44), Disc(x, y, 32, 51, 3.5));
  });
  return p;
}
const std::vector<uint32_t>& Question() {
  static const std::vector<uint32_t> p = Make(40, 150, 60, false, [](double x, double y) {
    const double ring = 4.0 - std::fabs(std::hypot(x - 32, y - 24) - 9.0);
    const double upper = (y < 26 || x > 32) && y < 32 ? ring : -1.0;
    return std::max({upper, Box(x, y, 29, 31, 35, 40), Disc(x, y, 32, 48, 3.5)});
  });
  return p;
}

const ResourceSet& Pictures() {
  static const ResourceSet set{kEnglishUs,
                               {},
                               {},
                               {},
                               {},
                               {{IDB_NOTIFY_INFORMATION, kSide, kSide, Information().data()},
                                {IDB_NOTIFY_WARNING, kSide, kSide, Warning().data()},
                                {IDB_NOTIFY_QUESTION, kSide, kSide, Question().data()}}};
  return set;
}

}  // namespace

HINSTANCE BitmapQorlPictureModule() {
  static const bool registered = [] {
    RegisterResources(reinterpret_cast<HINSTANCE>(&g_pictureModule), &Pictures());
    return true;
  }();
  (void)registered;
  return reinterpret_cast<HINSTANCE>(&g_pictureModule);
}

CNotifyDlg2::CNotifyDlg2(unsigned int flags, const CXTString<wchar_t>& title, const CXTString<wchar_t>& text)
    : CNotifyDlg(flags, title, text), m_flags(flags) {}

CNotifyDlg2::CNotifyDlg2(unsigned int flags, unsigned int id, const CXTString<wchar_t>& title,
                         const CXTString<wchar_t>& text, const CXTString<wchar_t>& okText,
                         const CXTString<wchar_t>& cancelText, const CXTString<wchar_t>& checkText)
    : CNotifyDlg(flags, id, title, text, okText, cancelText, checkText), m_flags(flags) {}

unsigned int CNotifyDlg2::PictureOf(unsigned int flags) {
  if (flags & 0x2) return IDB_NOTIFY_INFORMATION;
  if (flags & (0x1 | 0x8)) return IDB_NOTIFY_WARNING;
  if (flags & 0x4) return IDB_NOTIFY_QUESTION;
  return 0;
}

int CNotifyDlg2::ShowDialog(unsigned int flags, unsigned int id, const CXTString<wchar_t>& title,
                            const CXTString<wchar_t>& text, const CXTString<wchar_t>& okText,
                            const CXTString<wchar_t>& cancelText, const CXTString<wchar_t>& checkText) {
  CNotifyDlg2 box(flags, id, title, text, okText, cancelText, checkText);
  return box.ShowDialog2(flags, id, title, text, okText, cancelText, checkText);
}

void CNotifyDlg2::DoDataExchange(CDataExchange* dx) {
  CNotifyDlg::DoDataExchange(dx);
  DDX_Control(dx, IDC_NOTIFY_CORNER, m_picture);
}

BOOL CNotifyDlg2::OnInitDialog() {
  CNotifyDlg::OnInitDialog();
  m_picture.ShowWindow(SW_SHOW);
  m_pictureId = PictureOf(m_flags);
  if (m_pictureId != 0) {
    CUseResourceHandle pictures(BitmapQorlPictureModule());
    m_picture.SetTransparentBitmap(int(m_pictureId), 4, 0);
  }
  return TRUE;
}
