/*
 * Keeps lists of equally sized images as 32-bit pixels and draws them with alpha blending. Bitmaps
 * come in through ReadBitmap, which converts them to 32 bits, and Cut, which slices them into
 * images and zeroes the transparent pixels. Drawing goes the other way: ImageList_DrawIndirect
 * copies one image into a temporary section, applies styles and effects, premultiplies and blends.
 * A handle is a plain pointer that counts as live while it is in gLists, from ImageList_Create to
 * ImageList_Destroy, and the calls look it up there before reading the list.
 */
#include "platform/win32/image_list.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "platform/win32/gdi.h"

// Each entry in images must hold exactly cx * cy pixels, since reading and drawing compute offsets
// from the list's size alone. A fully transparent pixel has alpha 0.
struct IMAGELIST_ {
  int cx = 0, cy = 0;
  UINT flags = 0;
  int grow = 4;
  COLORREF background = CLR_NONE;
  std::vector<std::vector<uint32_t>> images;  // cx * cy pixels each, 0xAARRGGBB, not premultiplied
};

namespace {

std::mutex gLock;
std::unordered_set<HIMAGELIST> gLists;

// Looks up the pointer value without following it, so a null or unknown handle gives false instead
// of a bad read.
bool Valid(HIMAGELIST list) {
  std::lock_guard guard(gLock);
  return list != nullptr && gLists.count(list) != 0;
}

// The pixels of a bitmap as 32-bit values, read through a 32-bit section.
bool ReadBitmap(HBITMAP bitmap, int* width, int* height, std::vector<uint32_t>* pixels) {
  BITMAP info{};
  if (bitmap == nullptr || GetObjectW(bitmap, sizeof(info), &info) == 0) return false;
  // Bounds the size before the section and the pixel copy are allocated; the width limit is the
  // larger one because a bitmap can be a long strip of images.
  if (info.bmWidth <= 0 || info.bmHeight <= 0 || info.bmWidth > 65536 || info.bmHeight > 4096) return false;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = info.bmWidth;
  bi.bmiHeader.biHeight = -info.bmHeight;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (section == nullptr || bits == nullptr) return false;
  HDC src = CreateCompatibleDC(nullptr), dst = CreateCompatibleDC(nullptr);
  HGDIOBJ oldSrc = SelectObject(src, bitmap), oldDst = SelectObject(dst, section);
  BitBlt(dst, 0, 0, info.bmWidth, info.bmHeight, src, 0, 0, SRCCOPY);
  // GDI may batch its drawing, so the copy must be completed before the section's memory is read
  // directly.
  GdiFlush();
  pixels->assign(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + size_t(info.bmWidth) * size_t(info.bmHeight));
  // The old objects go back first, because a bitmap still selected into a device context cannot be
  // deleted.
  SelectObject(src, oldSrc);
  SelectObject(dst, oldDst);
  DeleteDC(src);
  DeleteDC(dst);
  DeleteObject(section);
  *width = info.bmWidth;
  *height = info.bmHeight;
  return true;
}

// Cuts a bitmap into images; `transparent` says which pixels to clear.
template <typename Transparent>
bool Cut(HIMAGELIST list, HBITMAP image, Transparent transparent, std::vector<std::vector<uint32_t>>* out) {
  int w = 0, h = 0;
  std::vector<uint32_t> pixels;
  if (!ReadBitmap(image, &w, &h, &pixels)) return false;
  // Bitmaps without alpha become opaque.
  const bool hasAlpha = (list->flags & 0xFE) == ILC_COLOR32 &&
                        std::any_of(pixels.begin(), pixels.end(), [](uint32_t p) { return (p >> 24) != 0; });
  // Only whole images count: a strip 70 wide with cx 16 gives 4 images and drops the last 6
  // columns. A bitmap narrower than cx gives none, and the call fails.
  const int count = w / list->cx;
  for (int n = 0; n < count; ++n) {
    // Starts out transparent, so a bitmap shorter than cy leaves clear rows at the bottom; rows
    // beyond cy are ignored.
    std::vector<uint32_t> img(size_t(list->cx) * size_t(list->cy), 0);
    for (int y = 0; y < std::min(h, list->cy); ++y)
      for (int x = 0; x < list->cx; ++x) {
        const size_t at = size_t(y) * size_t(w) + size_t(n * list->cx + x);
        uint32_t p = pixels[at];
        if (!hasAlpha) p |= 0xFF000000u;
        if (transparent(at, p)) p = 0;
        img[size_t(y) * size_t(list->cx) + size_t(x)] = p;
      }
    out->push_back(std::move(img));
  }
  return count > 0;
}

bool CutWithMask(HIMAGELIST list, HBITMAP image, HBITMAP mask, std::vector<std::vector<uint32_t>>* out) {
  std::vector<uint32_t> maskPixels;
  int mw = 0, mh = 0;
  // A mask given to a list created without ILC_MASK is ignored, and the image is cut as if there
  // were none.
  if (mask != nullptr && (list->flags & ILC_MASK) && !ReadBitmap(mask, &mw, &mh, &maskPixels)) return false;
  return Cut(list, image, [&](size_t at, uint32_t) {
    // A set (white) mask pixel is transparent.
    return !maskPixels.empty() && at < maskPixels.size() && (maskPixels[at] & 0x00FFFFFFu) != 0;
  }, out);
}

// AlphaBlend expects colours already multiplied by their alpha. Adding 127 rounds to nearest:
// alpha 128 with colour 1 gives 255 / 255 = 1, where plain division would give 0.
uint32_t Premultiplied(uint32_t p) {
  const uint32_t a = p >> 24;
  auto c = [a](uint32_t v) { return (v * a + 127) / 255; };
  return (a << 24) | (c((p >> 16) & 0xFF) << 16) | (c((p >> 8) & 0xFF) << 8) | c(p & 0xFF);
}

}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int grow) {
  if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096 || grow < 0 || grow > 65536) return nullptr;
  auto* list = new IMAGELIST_;
  // The fourth argument is ignored, and the list starts without images.
  list->cx = cx, list->cy = cy, list->flags = flags, list->grow = std::max(1, grow);
  std::lock_guard guard(gLock);
  gLists.insert(list);
  return list;
}

BOOL ImageList_Destroy(HIMAGELIST list) {
  {
    std::lock_guard guard(gLock);
    // Erasing the handle decides who may delete: of two calls with the same handle, only one finds
    // it in the set.
    if (list == nullptr || gLists.erase(list) == 0) return FALSE;
  }
  delete list;
  return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list) { return Valid(list) ? int(list->images.size()) : 0; }

BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count) {
  if (!Valid(list) || count > 65536) return FALSE;
  // Growing adds fully transparent images, and shrinking drops those at the end.
  list->images.resize(count, std::vector<uint32_t>(size_t(list->cx) * size_t(list->cy), 0));
  return TRUE;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
  if (!Valid(list)) return FALSE;
  if (cx != nullptr) *cx = list->cx;
  if (cy != nullptr) *cy = list->cy;
  return TRUE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
  if (!Valid(list)) return -1;
  // Cut into a local vector first, so a failure leaves the list as it was. Adding a strip of 4 to
  // a list of 3 returns 3, and the new images are 3 to 6.
  std::vector<std::vector<uint32_t>> cut;
  if (!CutWithMask(list, image, mask, &cut)) return -1;
  const int first = int(list->images.size());
  for (auto& img : cut) list->images.push_back(std::move(img));
  return first;
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask) {
  if (!Valid(list)) return -1;
  // COLORREF is 0x00BBGGRR, the pixels 0xAARRGGBB.
  const uint32_t key = (uint32_t(GetRValue(mask)) << 16) | (uint32_t(GetGValue(mask)) << 8) | GetBValue(mask);
  std::vector<std::vector<uint32_t>> cut;
  // Alpha is left out of the comparison, as Cut may have set it already. The COLORREF 0x000080FF
  // becomes the key 0xFF8000; CLR_NONE turns keying off.
  if (!Cut(list, image, [&](size_t, uint32_t p) { return mask != CLR_NONE && (p & 0x00FFFFFFu) == key; }, &cut)) return -1;
  const int first = int(list->images.size());
  for (auto& img : cut) list->images.push_back(std::move(img));
  return first;
}

BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask) {
  if (!Valid(list) || index < 0 || index >= int(list->images.size())) return FALSE;
  std::vector<std::vector<uint32_t>> cut;
  if (!CutWithMask(list, image, mask, &cut)) return FALSE;
  // A successful cut holds at least one image, so the first exists; further ones are dropped.
  list->images[size_t(index)] = std::move(cut[0]);
  return TRUE;
}

BOOL ImageList_Remove(HIMAGELIST list, int index) {
  if (!Valid(list)) return FALSE;
  if (index == -1) {
    list->images.clear();
    return TRUE;
  }
  if (index < 0 || index >= int(list->images.size())) return FALSE;
  // Later images move down by one, so indexes that callers hold above this one change meaning.
  list->images.erase(list->images.begin() + index);
  return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color) {
  if (!Valid(list)) return CLR_NONE;
  const COLORREF old = list->background;
  list->background = color;
  return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST list) { return Valid(list) ? list->background : CLR_NONE; }

// Returns 0 for bad arguments as well as for a cleared pixel, so the two cannot be told apart.
DWORD ImageList_GetPixel(HIMAGELIST list, int index, int x, int y) {
  if (!Valid(list) || index < 0 || index >= int(list->images.size()) || x < 0 || y < 0 || x >= list->cx || y >= list->cy)
    return 0;
  return list->images[size_t(index)][size_t(y) * size_t(list->cx) + size_t(x)];
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style) {
  IMAGELISTDRAWPARAMS params{};
  params.cbSize = sizeof(params);
  params.himl = list;
  params.i = index;
  params.hdcDst = dc;
  params.x = x;
  params.y = y;
  params.fStyle = style;
  return ImageList_DrawIndirect(&params);
}

BOOL ImageList_DrawIndirect(IMAGELISTDRAWPARAMS* params) {
  if (params == nullptr) return FALSE;
  const HIMAGELIST list = params->himl;
  const int index = params->i;
  const HDC dc = params->hdcDst;
  const int x = params->x, y = params->y;
  const UINT style = params->fStyle;
  if (!Valid(list) || dc == nullptr || index < 0 || index >= int(list->images.size())) return FALSE;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = list->cx;
  bi.bmiHeader.biHeight = -list->cy;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (section == nullptr || bits == nullptr) return FALSE;
  auto* out = static_cast<uint32_t*>(bits);
  const std::vector<uint32_t>& img = list->images[size_t(index)];
  // The background replaces only pixels with alpha 0; partly transparent ones still blend with
  // what is on the destination.
  const bool opaqueBack = list->background != CLR_NONE && !(style & ILD_TRANSPARENT);
  const uint32_t back = 0xFF000000u | (uint32_t(GetRValue(list->background)) << 16) |
                        (uint32_t(GetGValue(list->background)) << 8) | GetBValue(list->background);
  for (size_t i = 0; i < img.size(); ++i) {
    uint32_t p = img[i];
    if (style & ILD_MASK) p = (p >> 24) != 0 ? 0xFF000000u : 0xFFFFFFFFu;  // the mask: black where the image is
    else if (style & ILD_IMAGE) p |= 0xFF000000u;
    else if (opaqueBack && (p >> 24) == 0) p = back;
    if (params->fState & ILS_SATURATE) {
      // The image's brightness in grey, its opacity kept.
      const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      // The weights add up to 256, so the shift by 8 keeps white at 255.
      const uint32_t grey = (r * 77 + g * 150 + b * 29) >> 8;
      p = (p & 0xFF000000u) | (grey << 16) | (grey << 8) | grey;
    }
    if (params->fState & ILS_ALPHA) {
      // Frame scales the existing opacity: alpha 200 with Frame 128 gives 25600 / 255 = 100.
      // Values above 255 count as 255.
      const uint32_t alpha = ((p >> 24) * std::min<DWORD>(params->Frame, 255)) / 255;
      p = (alpha << 24) | (p & 0xFFFFFFu);
    }
    // Comes last because the effects above work on colours not yet multiplied by alpha.
    out[i] = Premultiplied(p);
  }
  HDC src = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(src, section);
  // The constant alpha of 255 leaves the opacity to the pixels alone.
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  const BOOL done = AlphaBlend(dc, x, y, list->cx, list->cy, src, 0, 0, list->cx, list->cy, blend);
  SelectObject(src, old);
  DeleteDC(src);
  DeleteObject(section);
  return done;
}
