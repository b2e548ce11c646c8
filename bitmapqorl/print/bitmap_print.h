// Printing one image on one page: at a chosen size, at one of nine places
// inside the margins, fitted to the page or at its real size.
#pragma once

#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/bitmaps/windows_bitmap.h"
#include "bitmapqorl/print/print_handler.h"

// Position bits: one of each group.
inline constexpr int kBitmapLeft = 1;
inline constexpr int kBitmapCentre = 2;
inline constexpr int kBitmapRight = 4;
inline constexpr int kBitmapTop = 8;
inline constexpr int kBitmapMiddle = 16;
inline constexpr int kBitmapBottom = 32;

class CPrintBitmapHandler : public CPrintGenericHandler {
 public:
  explicit CPrintBitmapHandler(CLayerBitmap* image);

  CXTString<wchar_t> GetDocumentName() override;
  unsigned GetHandlerClass() override;
  int Print(CDC& dc, int page, int drawFlags, CPrintStatus* status) override;

  int GetBitmapPosition() const { return m_position; }
  void SetBitmapPosition(int position) { m_position = position; }
  CFSize GetBitmapPrintSize(_UNIT_MODE unit);
  void SetBitmapPrintSize(_UNIT_MODE unit, const CFSize& size);
  CLayerBitmap* GetImage() const { return m_image; }

  // The size that fits the image into the document area, keeping its
  // proportions when asked, in the area's unit.
  static CFSize FitToArea(const CFRect& area, int imageWidth, int imageHeight, bool keepProportions);
  // The image's size from its resolution, in millimetres; false when it
  // has none.
  static bool RealSize(const CLayerBitmap& image, CFSize& sizeMm);
  // The image's horizontal resolution, 0 when unknown.
  static float ResolutionX(const CLayerBitmap& image);

 private:
  CLayerBitmap* m_image;
  NTBitmap m_display;
  int m_position = kBitmapCentre | kBitmapMiddle;
  CFSize m_printSize;  // millimetres
};
