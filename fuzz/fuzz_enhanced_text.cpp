// Draws arbitrary text as enhanced-text markup on a small memory device
// context with flags from the first bytes. Drawing and measuring must agree
// on the size, and no markup (unclosed, unknown or nested tags, long lines)
// may read past the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/mfc/dc.h"
#include "qorltools/framework/drawing_helpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const unsigned flags = (data[0] | (unsigned(data[1]) << 8)) & 0x3FFF & ~ETEXT_MEASURE;
  const int width = 1 + data[2];
  std::wstring text;
  // Two bytes a character, so that tags and line feeds are easy to reach.
  for (size_t i = 3; i + 1 < size; i += 2) text += wchar_t(data[i] | (data[i + 1] << 8));
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(dc, 64, 32);
  HGDIOBJ old = dc.SelectObject(bitmap.GetSafeHandle());
  const CXTString<wchar_t> markup(text.c_str());
  const CSize drawn = DrawEnhancedText(&dc, markup, 2, 2, width, 28, flags, nullptr);
  const CSize measured = DrawEnhancedText(&dc, markup, 2, 2, width, 28, flags | ETEXT_MEASURE, nullptr);
  if (drawn.cx != measured.cx || drawn.cy != measured.cy) std::abort();
  if (drawn.cx < 0 || drawn.cy < 0) std::abort();
  dc.SelectObject(old);
  return 0;
}
