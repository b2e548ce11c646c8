// One image on one page.
#include "bitmapqorl/print/bitmap_print.h"

#include <algorithm>

#include "qorltools/runtime/fourcc.h"
#include "qorltools/services/tag_values.h"

namespace {

// The image's value of a numeric attribute, def when it has none.
float FloatAttribute(const CLayerBitmap& image, const char (&id)[5], _TAGDATA_INFO format, float def) {
  // A result of 0 or less from the attribute query counts as absent and yields the default.
  CTagValue value;
  if (image.GetImageAttribute(FCC(id), value, format) <= 0) return def;
  return format == TAGDATA_UINT ? float(value.GetUInt()) : value.GetFloat();
}

}  // namespace

// The pointer is kept and not deleted here, so the image must outlive the handler. The layer is
// looked up by type first, then the first layer is taken; an image without layers leaves m_display
// unattached.
CPrintBitmapHandler::CPrintBitmapHandler(CLayerBitmap* image) : m_image(image) {
  if (m_image == nullptr) return;
  const Bitmap* layer = m_image->GetLayerByType(0xFFF);
  if (layer == nullptr && m_image->GetSize() > 0) layer = m_image->GetLayer(0);
  if (layer != nullptr) m_display.Attach(layer, true, true);
}

// Takes the last path component, so a file "C:\pics\cat.tif" gives "cat.tif (base name)". A
// missing attribute, or a path that ends in a slash, leaves the base name alone.
CXTString<wchar_t> CPrintBitmapHandler::GetDocumentName() {
  const CXTString<wchar_t> base = CPrintGenericHandler::GetDocumentName();
  CTagValue value;
  if (m_image == nullptr || m_image->GetImageAttribute(FCC("FLNM"), value, TAGDATA_FILENAME) <= 0) return base;
  const std::wstring path(static_cast<const wchar_t*>(value.GetText()));
  const size_t slash = path.find_last_of(L"/\\");
  const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  if (name.empty()) return base;
  return CXTString<wchar_t>(name.c_str()) + L" (" + base + L")";
}

// The preferences are stored under this code, so changing it would leave the saved settings
// unfound.
unsigned CPrintBitmapHandler::GetHandlerClass() { return FCC("BMTP"); }

CFSize CPrintBitmapHandler::GetBitmapPrintSize(_UNIT_MODE unit) {
  return ConvertUnits(UNIT_MILLIMETER, unit, m_printSize);
}

// Kept in millimetres so that the size survives a change of printer or resolution; pixels are
// worked out at each query.
void CPrintBitmapHandler::SetBitmapPrintSize(_UNIT_MODE unit, const CFSize& size) {
  m_printSize = ConvertUnits(unit, UNIT_MILLIMETER, size);
}

// Tries the full width first and falls back to the full height when that is too tall: a 400 x 400
// image in a 200 x 100 area gives 200 x 200, then 100 x 100. Without a usable image size the whole
// area is returned.
CFSize CPrintBitmapHandler::FitToArea(const CFRect& area, int imageWidth, int imageHeight, bool keepProportions) {
  if (!keepProportions || imageWidth <= 0 || imageHeight <= 0) return CFSize(area.Width(), area.Height());
  CFSize size(area.Width(), float(imageHeight) * area.Width() / float(imageWidth));
  if (size.cy > area.Height()) size = CFSize(float(imageWidth) * area.Height() / float(imageHeight), area.Height());
  return size;
}

float CPrintBitmapHandler::ResolutionX(const CLayerBitmap& image) {
  return FloatAttribute(image, "RESX", TAGDATA_RESOLUTION, 0.0f);
}

// Brings the resolution to pixels per millimetre and divides the pixel counts by it: 3000 pixels
// at 300 per inch (unit 1) give 3000 / 11.81 = 254 mm. Unit 2 is per centimetre. A missing
// vertical value copies the horizontal one.
bool CPrintBitmapHandler::RealSize(const CLayerBitmap& image, CFSize& sizeMm) {
  float x = ResolutionX(image);
  if (!(x > 0.0f)) return false;
  float y = FloatAttribute(image, "RESY", TAGDATA_RESOLUTION, 0.0f);
  if (!(y > 0.0f)) y = x;
  const float unit = FloatAttribute(image, "RESU", TAGDATA_UINT, 1.0f);
  if (unit == 1.0f) x /= 25.4f, y /= 25.4f;
  if (unit == 2.0f) x /= 10.0f, y /= 10.0f;
  sizeMm = CFSize(float(image.GetWidth()) / x, float(image.GetHeight()) / y);
  return true;
}

int CPrintBitmapHandler::Print(CDC& dc, int page, int drawFlags, CPrintStatus* status) {
  const CFRect d = GetDocumentArea(UNIT_PIXEL, unsigned(page));
  const CFSize s = GetBitmapPrintSize(UNIT_PIXEL);
  const CFRect m = GetMargins(UNIT_PIXEL, unsigned(page));
  // With no bit of a group set, the picture starts at the paper's edge. Centred, a 400 pixel
  // picture in a 1000 pixel area with a left margin of 100 starts at 300 + 100 = 400.
  float x = 0.0f, y = 0.0f;
  if (m_position & kBitmapLeft) x = m.left;
  else if (m_position & kBitmapCentre) x = (d.Width() - s.cx) * 0.5f + m.left;
  else if (m_position & kBitmapRight) x = d.right - s.cx;
  if (m_position & kBitmapTop) y = m.top;
  else if (m_position & kBitmapMiddle) y = (d.Height() - s.cy) * 0.5f + m.top;
  else if (m_position & kBitmapBottom) y = d.bottom - s.cy;
  const CRect area = static_cast<const RECT&>(static_cast<CXRect>(d));
  if (drawFlags & kPrintDrawWhitePaper) {
    const int saved = dc.SaveDC();
    if (drawFlags & kPrintDrawClipArea) dc.IntersectClipRect(&area);
    CPrintGenericHandler::Print(dc, page, kPrintDrawWhitePaper, status);
    dc.RestoreDC(saved);
  }
  const CRect picture(int(x), int(y), int(x + s.cx), int(y + s.cy));
  {
    // The clip to the document area must be undone before the overflow bands, which lie wholly
    // outside it and would otherwise not show.
    const int saved = dc.SaveDC();
    dc.IntersectClipRect(&area);
    if (m_display.HasAlpha()) {
      m_display.DrawAlpha(&dc, picture, 1.0f, 0, -1, -1);
    } else {
      m_display.Draw(&dc, picture, 0, -1, -1);
    }
    dc.RestoreDC(saved);
  }
  if (drawFlags & kPrintDrawOverflow) {
    // The parts of the picture outside the document area: the bands of its
    // rectangle above, below, left and right of the area.
    CBrush red(RGB(255, 0, 0));
    // The side bands stop at the area's top and bottom, so they do not overlap the other two.
    // Bands turned inside out, where the picture does not stick out, are skipped below.
    const RECT bands[4] = {
        {picture.left, picture.top, picture.right, std::min(picture.bottom, area.top)},
        {picture.left, std::max(picture.top, area.bottom), picture.right, picture.bottom},
        {picture.left, std::max(picture.top, area.top), std::min(picture.right, area.left),
         std::min(picture.bottom, area.bottom)},
        {std::max(picture.left, area.right), std::max(picture.top, area.top), picture.right,
         std::min(picture.bottom, area.bottom)},
    };
    for (const RECT& band : bands) {
      if (band.right > band.left && band.bottom > band.top) dc.FillRect(&band, red);
    }
  }
  // Runs after the picture so that what the base draws for these flag bits lies on top of it.
  CPrintGenericHandler::Print(dc, page, drawFlags & 0xFE00, status);
  return 1;
}
