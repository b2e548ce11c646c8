/*
 * Hands out numbered drawing handles and stretches DIBs onto device contexts. The handles carry no
 * state: a set guarded by a mutex records which are open, and drawing only checks that its handle
 * is among them. Each draw copies the DIB into a temporary section, selects that into a memory
 * context, stretches from there and then frees both.
 */
#include "platform/win32/drawdib.h"

#include <cstdlib>
#include <mutex>
#include <unordered_set>

namespace {

std::mutex gLock;
std::unordered_set<uintptr_t> gOpen;
uintptr_t gNext = 0x51000000;

bool IsOpen(HDRAWDIB handle) {
  std::lock_guard guard(gLock);
  return gOpen.count(uintptr_t(handle)) != 0;
}

}  // namespace

HDRAWDIB DrawDibOpen() {
  std::lock_guard guard(gLock);
  const uintptr_t h = gNext;
  gNext += 0x10;
  gOpen.insert(h);
  return reinterpret_cast<HDRAWDIB>(h);
}

BOOL DrawDibClose(HDRAWDIB handle) {
  std::lock_guard guard(gLock);
  return gOpen.erase(uintptr_t(handle)) != 0 ? TRUE : FALSE;
}

BOOL DrawDibDraw(HDRAWDIB handle, HDC dc, int xDst, int yDst, int dxDst, int dyDst, const BITMAPINFOHEADER* header,
                 const void* bits, int xSrc, int ySrc, int dxSrc, int dySrc, UINT flags) {
  if (!IsOpen(handle) || dc == nullptr || header == nullptr || bits == nullptr) return FALSE;
  const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(header);
  HBITMAP section = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, nullptr, nullptr, 0);
  if (section == nullptr) return FALSE;
  const int height = std::abs(header->biHeight);
  // SetDIBits answers the rows it copied, so anything but the full height means it refused the
  // DIB.
  if (SetDIBits(nullptr, section, 0, UINT(height), bits, info, DIB_RGB_COLORS) != height) {
    DeleteObject(section);
    return FALSE;
  }
  // The source sides settle first because a destination side of -1 takes them over.
  if (dxSrc == -1) dxSrc = header->biWidth;
  if (dySrc == -1) dySrc = height;
  if (dxDst == -1) dxDst = dxSrc;
  if (dyDst == -1) dyDst = dySrc;
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, section);
  const int mode = SetStretchBltMode(dc, (flags & DDF_HALFTONE) ? HALFTONE : COLORONCOLOR);
  const BOOL drawn = StretchBlt(dc, xDst, yDst, dxDst, dyDst, memory, xSrc, ySrc, dxSrc, dySrc, SRCCOPY);
  SetStretchBltMode(dc, mode);
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(section);
  return drawn;
}
