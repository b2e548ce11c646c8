// A device context that shows on the screen what a page drawn for a
// printer looks like. The drawing code works in the attribute DC's pixels
// (the printer's); the page is drawn at that resolution into an off-screen
// buffer covering the part of the page that the output DC shows, and is
// scaled onto the output DC, at the ratio of the two resolutions times the
// zoom, when the output is released.
#pragma once

#include <vector>

#include "platform/mfc/dc.h"

class CPreviewDC : public CDC {
 public:
  CPreviewDC() = default;
  ~CPreviewDC() override;

  void SetAttribDC(HDC dc) { m_hAttribDC = dc; }
  void ReleaseAttribDC() { m_hAttribDC = nullptr; }
  // The screen DC: its viewport origin and clip region say where the page
  // goes and which part of it shows.
  void SetOutputDC(HDC dc);
  // Scales the page drawn so far onto the output, then forgets both.
  void ReleaseOutputDC();
  HDC GetOutputDC() const { return m_hOutputDC; }
  // The page's top-left corner in the output's client coordinates.
  void SetTopLeftOffset(CSize offset) { m_offset = offset; }
  CSize GetTopLeftOffset() const { return m_offset; }
  // The zoom: at 1/1 the page has its physical size on the output.
  void SetScaleRatio(int numerator, int denominator);
  void MirrorMappingMode(BOOL) { Prepare(); }
  // The part of the page being drawn, in attribute pixels.
  const CRect& GetDrawnArea() const { return m_area; }
  // Output pixels per attribute pixel, horizontally and vertically.
  double ScaleX() const;
  double ScaleY() const;

  HDC m_hAttribDC = nullptr;

 protected:
  // The buffer for the visible part of the page at the current scale.
  void Prepare();
  void DropBuffer();

  HDC m_hOutputDC = nullptr;
  CSize m_offset{0, 0};
  int m_numerator = 1, m_denominator = 1;
  CRect m_area{0, 0, 0, 0};
  HBITMAP m_buffer = nullptr;
  HGDIOBJ m_previous = nullptr;
  uint32_t* m_bits = nullptr;
};
