// Resource lookup by module, id and the thread's UI language.
#include "platform/win32/resources.h"

#include <algorithm>
#include <cwctype>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/win32/gdi.h"
#include "platform/win32/kernel.h"
#include "platform/win32/menus.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/window_input.h"

namespace {

constexpr DWORD kResourceNotFound = 1814;  // ERROR_RESOURCE_NAME_NOT_FOUND

// Guards the maps in this file and the table counter. It is not recursive, so code holding it must
// not call a function here that takes it, nor send messages, whose handlers may come back in. The
// bitmap work is likewise done outside it.
std::mutex gLock;
// The sets are not owned: they must stay alive and in place while registered, and as long as
// pointers into them are in use.
std::unordered_map<HINSTANCE, std::vector<const ResourceSet*>> gSets;
std::unordered_map<uintptr_t, std::vector<ACCEL>> gTables;
// A handle is a number from this counter and not an address. Destroying a table doesn't give its
// number back.
uintptr_t gNextTable = 0x31000000;
thread_local LANGID tLanguage = kEnglishUs;

// The module's sets in the order they are searched.
std::vector<const ResourceSet*> SetsFor(HINSTANCE module) {
  std::lock_guard guard(gLock);
  const auto it = gSets.find(module);
  if (it == gSets.end()) return {};
  // A copy, so that callers can search it after the lock is released.
  std::vector<const ResourceSet*> sets = it->second;
  // Lower is better: the exact language, then the same primary language, then any English, then
  // the rest. For a thread set to Canadian French, a French (France) set ranks 1, a US English set
  // 2 and a German set 3.
  auto rank = [](const ResourceSet* s) {
    if (s->language == tLanguage) return 0;
    if (PRIMARYLANGID(s->language) == PRIMARYLANGID(tLanguage)) return 1;
    if (PRIMARYLANGID(s->language) == LANG_ENGLISH) return 2;
    return 3;
  };
  // Being stable, the sort leaves sets of equal rank in the order they were registered.
  std::stable_sort(sets.begin(), sets.end(), [&](auto* a, auto* b) { return rank(a) < rank(b); });
  return sets;
}

// The first entry with the id in the ordered sets.
template <typename T>
const T* Find(HINSTANCE module, LPCWSTR name, std::vector<T> ResourceSet::*table) {
  if (name == nullptr || !IS_INTRESOURCE(name)) return SetLastError(kResourceNotFound), nullptr;
  const UINT id = UINT(ULONG_PTR(name));
  for (const ResourceSet* s : SetsFor(module))
    for (const T& entry : s->*table)
      if (entry.id == id) return &entry;
  SetLastError(kResourceNotFound);
  return nullptr;
}

void AddItems(HMENU menu, const std::vector<MenuResourceItem>& items) {
  for (const MenuResourceItem& it : items) {
    // A popup is filled before it is attached. Its handle goes where a plain item passes its id,
    // as AppendMenuW expects with MF_POPUP.
    if (it.flags & MF_POPUP) {
      HMENU sub = CreatePopupMenu();
      AddItems(sub, it.items);
      AppendMenuW(menu, it.flags, UINT_PTR(sub), it.text);
    } else {
      AppendMenuW(menu, it.flags, it.id, it.text);
    }
  }
}

}  // namespace

void RegisterResources(HINSTANCE module, const ResourceSet* set) {
  if (set == nullptr) return;
  std::lock_guard guard(gLock);
  auto& sets = gSets[module];
  // Replaces whatever the module has for exactly this language; another variant of the same
  // primary language stays.
  std::erase_if(sets, [set](const ResourceSet* s) { return s->language == set->language; });
  sets.push_back(set);
}

// Unlike RegisterResources this keeps the sets of the same language, so a module can spread one
// language over several sets. They are searched in the order added, and the same set is entered
// once.
void AddResources(HINSTANCE module, const ResourceSet* set) {
  if (set == nullptr) return;
  std::lock_guard guard(gLock);
  auto& sets = gSets[module];
  if (std::find(sets.begin(), sets.end(), set) == sets.end()) sets.push_back(set);
}

// Drops the language sets alone; custom resources, icons and cursors are registered separately and
// remain.
void UnregisterResources(HINSTANCE module) {
  std::lock_guard guard(gLock);
  gSets.erase(module);
}

namespace {
// The lists are not owned, and resource handles point at their entries, so a list must neither
// move nor change while it is in use.
std::unordered_map<HINSTANCE, std::vector<const std::vector<CustomResource>*>> gCustom;

bool SameType(const wchar_t* a, LPCWSTR b) {
  // An integer type matches by value. A string type never matches an entry whose type is null.
  if (IS_INTRESOURCE(b) || a == nullptr) return IS_INTRESOURCE(b) && ULONG_PTR(a) == ULONG_PTR(b);
  for (; *a != 0 && *b != 0; ++a, ++b)
    if (towupper(wint_t(*a)) != towupper(wint_t(*b))) return false;
  // True just when both texts ended together, so a mere prefix doesn't match.
  return *a == *b;
}
}  // namespace

void RegisterCustomResources(HINSTANCE module, const std::vector<CustomResource>* entries) {
  std::lock_guard guard(gLock);
  if (entries == nullptr) {
    gCustom.erase(module);
    return;
  }
  auto& lists = gCustom[module];
  if (std::find(lists.begin(), lists.end(), entries) == lists.end()) lists.push_back(entries);
}

HRSRC FindResourceW(HINSTANCE module, LPCWSTR name, LPCWSTR type) {
  if (name == nullptr || !IS_INTRESOURCE(name) || type == nullptr) return SetLastError(kResourceNotFound), nullptr;
  const UINT id = UINT(ULONG_PTR(name));
  const LANGID language = tLanguage;
  std::lock_guard guard(gLock);
  const auto it = gCustom.find(module);
  HRSRC best = nullptr;
  // One worse than the worst rank, so that any matching entry is taken at first.
  int bestRank = 4;
  if (it != gCustom.end())
    for (const auto* list : it->second)
      for (const CustomResource& r : *list) {
        if (r.id != id || !SameType(r.type, type)) continue;
        const int rank = r.language == language                                  ? 0
                         : PRIMARYLANGID(r.language) == PRIMARYLANGID(language) ? 1
                         : PRIMARYLANGID(r.language) == LANG_ENGLISH             ? 2
                                                                                 : 3;
        // Strictly less, so of several entries with the same rank the first registered wins.
        if (rank < bestRank) best = &r, bestRank = rank;
      }
  if (best == nullptr) SetLastError(kResourceNotFound);
  return best;
}

HANDLE LoadResource(HINSTANCE, HRSRC resource) {
  // Nothing is loaded or copied: the handle is the address of the registered data. The cast only
  // fits the HANDLE type, and the bytes must be treated as read-only.
  return resource == nullptr ? nullptr : const_cast<void*>(resource->data);
}

const void* LockResource(HANDLE loaded) { return loaded; }

DWORD SizeofResource(HINSTANCE, HRSRC resource) { return resource == nullptr ? 0 : resource->size; }

LANGID SetThreadUILanguage(LANGID language) {
  // Zero returns the thread to the default. The setting affects later lookups of this thread
  // alone.
  tLanguage = language == 0 ? kEnglishUs : language;
  return tLanguage;
}

LANGID GetThreadUILanguage() { return tLanguage; }

int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size) {
  if (buffer == nullptr) return 0;
  // An entry with null text is passed over, so a set of lower rank can still supply the string.
  for (const ResourceSet* s : SetsFor(module))
    for (const StringResource& entry : s->strings)
      if (entry.id == id && entry.text != nullptr) {
        const size_t length = std::wcslen(entry.text);
        // With size 0 the buffer argument is really the address of a pointer, which receives the
        // registered text itself. The caller must not write to it or free it.
        if (size == 0) {
          *reinterpret_cast<const wchar_t**>(buffer) = entry.text;
          return int(length);
        }
        // Leaves room for the terminator. "Cancel" with size 5 gives n = min(6, 4) = 4, stores
        // "Canc" and returns 4.
        const size_t n = std::min(length, size_t(std::max(size, 1) - 1));
        std::copy(entry.text, entry.text + n, buffer);
        buffer[n] = 0;
        return int(n);
      }
  // A missing string still leaves an empty, terminated text in the buffer.
  if (size > 0) buffer[0] = 0;
  SetLastError(kResourceNotFound);
  return 0;
}

// Builds a new menu on each call, so changes to one don't reach another loaded from the same
// resource.
HMENU LoadMenuW(HINSTANCE module, LPCWSTR name) {
  const MenuResource* m = Find(module, name, &ResourceSet::menus);
  if (m == nullptr) return nullptr;
  HMENU menu = CreateMenu();
  AddItems(menu, m->items);
  return menu;
}

HACCEL CreateAcceleratorTableW(const ACCEL* entries, int count) {
  if (entries == nullptr || count <= 0) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  std::lock_guard guard(gLock);
  const uintptr_t h = gNextTable;
  gNextTable += 0x10;
  // The entries are copied, so the caller's array may go away after the call.
  gTables.emplace(h, std::vector<ACCEL>(entries, entries + count));
  return reinterpret_cast<HACCEL>(h);
}

HACCEL LoadAcceleratorsW(HINSTANCE module, LPCWSTR name) {
  const AcceleratorResource* a = Find(module, name, &ResourceSet::accelerators);
  if (a == nullptr) return nullptr;
  // Makes a separate table per call, each to be released by DestroyAcceleratorTable. A resource
  // without entries fails here with ERROR_INVALID_PARAMETER.
  return CreateAcceleratorTableW(a->entries.data(), int(a->entries.size()));
}

BOOL DestroyAcceleratorTable(HACCEL table) {
  std::lock_guard guard(gLock);
  return gTables.erase(uintptr_t(table)) != 0;
}

int TranslateAcceleratorW(HWND hwnd, HACCEL table, MSG* msg) {
  if (msg == nullptr || hwnd == nullptr) return 0;
  // Copied out so that the lock is free during SendMessageW below: the handler of the command may
  // create or destroy tables, and these calls take the same lock.
  std::vector<ACCEL> entries;
  {
    std::lock_guard guard(gLock);
    const auto it = gTables.find(uintptr_t(table));
    if (it == gTables.end()) return SetLastError(ERROR_INVALID_HANDLE), 0;
    entries = it->second;
  }
  const UINT m = msg->message;
  const bool keyDown = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
  const bool character = m == WM_CHAR || m == WM_SYSCHAR;
  if (!keyDown && !character) return 0;
  // The high bit of the key state means the key is down; the low bit is the toggle state and is
  // not wanted.
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  const bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
  for (const ACCEL& a : entries) {
    const bool virtualKey = (a.fVirt & FVIRTKEY) != 0;
    // Entries with FVIRTKEY answer key-down messages and the others character messages, so one
    // keystroke that produces both isn't matched twice by the same entry.
    if (virtualKey != keyDown || a.key != WORD(msg->wParam)) continue;
    // Shift and Control must match both ways: an entry for Ctrl+S doesn't fire on Ctrl+Shift+S.
    // Character entries skip this test, since the character already reflects these keys.
    if (virtualKey && (((a.fVirt & FSHIFT) != 0) != shift || ((a.fVirt & FCONTROL) != 0) != control)) continue;
    if (((a.fVirt & FALT) != 0) != alt) continue;
    // The 1 in the high word tells the window that the command came from an accelerator. The first
    // matching entry ends the search, and the result 1 tells the message loop that the message is
    // used up.
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
    return 1;
  }
  return 0;
}

HBITMAP LoadBitmapW(HINSTANCE module, LPCWSTR name) {
  const BitmapResource* b = Find(module, name, &ResourceSet::bitmaps);
  if (b == nullptr || b->pixels == nullptr) return nullptr;
  // One plane of 32 bits per pixel. Each call makes a new bitmap, which the caller deletes.
  return CreateBitmap(b->width, b->height, 1, 32, b->pixels);
}

namespace {
// One list per module: registering again replaces it instead of adding to it. An icon handle is
// the address of an entry, so the list must stay in place while handles are in use.
std::unordered_map<HINSTANCE, const std::vector<BitmapResource>*> gIcons;
}  // namespace

void RegisterIcons(HINSTANCE module, const std::vector<BitmapResource>* icons) {
  std::lock_guard guard(gLock);
  if (icons == nullptr)
    gIcons.erase(module);
  else
    gIcons[module] = icons;
}

// No language is considered. The handle refers to the registered entry, and loading the same icon
// twice gives the same handle.
HICON LoadIconW(HINSTANCE module, LPCWSTR name) {
  if (name == nullptr || !IS_INTRESOURCE(name)) return SetLastError(kResourceNotFound), nullptr;
  const UINT id = UINT(ULONG_PTR(name));
  std::lock_guard guard(gLock);
  const auto it = gIcons.find(module);
  if (it != gIcons.end())
    for (const BitmapResource& icon : *it->second)
      if (icon.id == id && icon.pixels != nullptr) return reinterpret_cast<HICON>(const_cast<BitmapResource*>(&icon));
  SetLastError(kResourceNotFound);
  return nullptr;
}

namespace {

// An icon made by CreateIconIndirect: its picture (the handle is the
// picture's address), the colour rows as given (B, G, R, A, top-down; empty
// for a mask-only icon), the mask (1: transparent; empty without one).
struct CreatedIcon {
  // Its pixel pointer leads into the vector below, so that vector must not be resized once the
  // picture is set.
  BitmapResource picture{};
  // pixels holds the composed picture used for drawing, colour the rows as given, which
  // GetIconInfo hands back.
  std::vector<uint32_t> pixels, colour;
  std::vector<uint8_t> mask;
  BOOL isIcon = TRUE;
  DWORD hotX = 0, hotY = 0;
};
// Owns the icons. Each is allocated on its own, so its address, and with it the handle, survives a
// rehash of the map.
std::unordered_map<HICON, std::unique_ptr<CreatedIcon>> gCreatedIcons;

// The caller must hold gLock. The handle is compared and not dereferenced, so an unknown value
// just yields null.
const BitmapResource* RegisteredIcon(HICON icon) {
  // Only the address of a registered entry is read as one.
  for (const auto& [module, icons] : gIcons)
    for (const BitmapResource& entry : *icons)
      if (reinterpret_cast<HICON>(const_cast<BitmapResource*>(&entry)) == icon) return &entry;
  return nullptr;
}

// The bitmap's pixels as top-down 32-bit rows; false without a bitmap.
bool ReadPixels(HBITMAP bitmap, int& width, int& height, std::vector<uint32_t>& pixels) {
  BITMAP info{};
  if (bitmap == nullptr || GetObjectW(bitmap, sizeof info, &info) == 0 || info.bmWidth <= 0 || info.bmHeight <= 0)
    return false;
  width = info.bmWidth, height = info.bmHeight;
  BITMAPINFO header{};
  // A negative height asks for top-down rows. At 32 bits per pixel rows need no padding, so width
  // * height elements hold the picture exactly.
  header.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  pixels.assign(size_t(width) * size_t(height), 0);
  return GetDIBits(nullptr, bitmap, 0, UINT(height), pixels.data(), &header, DIB_RGB_COLORS) == height;
}

// A new 32-bit bitmap of top-down pixels.
HBITMAP BitmapOfPixels(int width, int height, const uint32_t* pixels) {
  BITMAPINFO header{};
  header.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HBITMAP bitmap = CreateDIBSection(nullptr, &header, DIB_RGB_COLORS, nullptr, nullptr, 0);
  // SetDIBits returns the number of rows copied; anything short of the full height discards the
  // bitmap.
  if (bitmap != nullptr && SetDIBits(nullptr, bitmap, 0, UINT(height), pixels, &header, DIB_RGB_COLORS) != height) {
    DeleteObject(bitmap);
    return nullptr;
  }
  return bitmap;
}

}  // namespace

const BitmapResource* GetIconPicture(HICON icon) {
  if (icon == nullptr) return nullptr;
  std::lock_guard guard(gLock);
  const auto made = gCreatedIcons.find(icon);
  // Created icons stay readable until DestroyIcon frees them; the pointer outlives the lock but
  // not the icon.
  if (made != gCreatedIcons.end()) return &made->second->picture;
  return RegisteredIcon(icon);
}

HICON CreateIconIndirect(ICONINFO* info) {
  if (info == nullptr) return SetLastError(87), nullptr;
  auto icon = std::make_unique<CreatedIcon>();
  int width = 0, height = 0, maskWidth = 0, maskHeight = 0;
  std::vector<uint32_t> maskPixels;
  const bool hasColour = ReadPixels(info->hbmColor, width, height, icon->colour);
  const bool hasMask = ReadPixels(info->hbmMask, maskWidth, maskHeight, maskPixels);
  if (!hasColour && !hasMask) return SetLastError(87), nullptr;
  // An icon made from a mask alone takes its size from the mask.
  if (!hasColour) width = maskWidth, height = maskHeight;
  if (hasMask && (maskWidth != width || maskHeight != height)) return SetLastError(87), nullptr;
  const size_t count = size_t(width) * size_t(height);
  if (hasMask) {
    icon->mask.resize(count);
    // Any colour other than black in the mask counts as transparent; the top byte is ignored.
    for (size_t i = 0; i < count; ++i) icon->mask[i] = (maskPixels[i] & 0xFFFFFFu) != 0 ? 1 : 0;
  }
  bool alpha = false;
  // If every top byte is zero, the colour bitmap is taken to carry no alpha, as otherwise the icon
  // would be wholly invisible.
  for (uint32_t p : icon->colour) alpha = alpha || (p >> 24) != 0;
  icon->pixels.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t rgb = hasColour ? icon->colour[i] & 0xFFFFFFu : 0;
    // Real alpha takes precedence over the mask. Without it 0x00336699 becomes 0xFF336699 where
    // the mask is 0 and keeps alpha 0 where it is 1. A mask-only icon is black where opaque.
    const uint32_t a = alpha ? icon->colour[i] >> 24 : (hasMask && icon->mask[i] != 0 ? 0u : 255u);
    icon->pixels[i] = (a << 24) | rgb;
  }
  // Comes after pixels has its final size, because the picture stores the address of its data.
  icon->picture = BitmapResource{0, width, height, icon->pixels.data()};
  icon->isIcon = info->fIcon;
  icon->hotX = info->xHotspot, icon->hotY = info->yHotspot;
  // This address lies inside the heap object, so moving the owning pointer into the map leaves it
  // valid.
  HICON handle = reinterpret_cast<HICON>(&icon->picture);
  std::lock_guard guard(gLock);
  gCreatedIcons.emplace(handle, std::move(icon));
  return handle;
}

BOOL GetIconInfo(HICON icon, ICONINFO* info) {
  if (info == nullptr) return FALSE;
  int width = 0, height = 0;
  std::vector<uint32_t> colour;
  // Pixels are copied under the lock and turned into bitmaps after it, so the icon may be
  // destroyed meanwhile without harm.
  std::vector<uint32_t> mask;
  {
    std::lock_guard guard(gLock);
    const auto made = gCreatedIcons.find(icon);
    if (made != gCreatedIcons.end()) {
      const CreatedIcon& c = *made->second;
      width = c.picture.width, height = c.picture.height;
      colour = c.colour;
      mask.assign(size_t(width) * size_t(height), 0);
      // An icon created without a mask has an empty one here, and the zeros assigned above then
      // mark all of it as opaque.
      for (size_t i = 0; i < c.mask.size(); ++i) mask[i] = c.mask[i] != 0 ? 0xFFFFFFu : 0u;
      info->fIcon = c.isIcon, info->xHotspot = c.hotX, info->yHotspot = c.hotY;
    } else if (const BitmapResource* r = RegisteredIcon(icon)) {
      width = r->width, height = r->height;
      colour.assign(r->pixels, r->pixels + size_t(width) * size_t(height));
      mask.resize(colour.size());
      // A registered icon has no mask of its own, so one is derived: white where alpha is 0, black
      // elsewhere, partly transparent pixels included.
      for (size_t i = 0; i < colour.size(); ++i) mask[i] = (colour[i] >> 24) == 0 ? 0xFFFFFFu : 0u;
      // The hot spot defaults to the centre: 16, 16 for a 32 by 32 picture.
      info->fIcon = TRUE, info->xHotspot = DWORD(width / 2), info->yHotspot = DWORD(height / 2);
    } else {
      return SetLastError(1402), FALSE;  // ERROR_INVALID_CURSOR_HANDLE
    }
  }
  info->hbmColor = colour.empty() ? nullptr : BitmapOfPixels(width, height, colour.data());
  info->hbmMask = BitmapOfPixels(width, height, mask.data());
  // A null colour bitmap is a failure only if the icon has colour; for a mask-only icon it is the
  // expected result.
  return info->hbmMask != nullptr && (colour.empty() || info->hbmColor != nullptr);
}

BOOL DestroyIcon(HICON icon) {
  std::lock_guard guard(gLock);
  if (gCreatedIcons.erase(icon) != 0) return TRUE;
  // Registered icons belong to their module, so destroying one succeeds but leaves it usable.
  return RegisteredIcon(icon) != nullptr ? TRUE : FALSE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  const BitmapResource* picture = GetIconPicture(icon);
  if (dc == nullptr || picture == nullptr || picture->width <= 0 || picture->height <= 0) return FALSE;
  // Blended as premultiplied pixels.
  std::vector<uint32_t> pixels(picture->pixels, picture->pixels + size_t(picture->width) * size_t(picture->height));
  for (uint32_t& p : pixels) {
    const uint32_t a = p >> 24;
    // AlphaBlend with AC_SRC_ALPHA expects colours already multiplied by alpha. For 0x80FF0000, a
    // is 128 and red becomes 255 * 128 / 255 = 128, giving 0x80800000.
    p = (a << 24) | (((p >> 16 & 0xFF) * a / 255) << 16) | (((p >> 8 & 0xFF) * a / 255) << 8) | ((p & 0xFF) * a / 255);
  }
  HBITMAP bitmap = BitmapOfPixels(picture->width, picture->height, pixels.data());
  HDC memory = CreateCompatibleDC(dc);
  if (bitmap == nullptr || memory == nullptr) {
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (memory != nullptr) DeleteDC(memory);
    return FALSE;
  }
  HGDIOBJ old = SelectObject(memory, bitmap);
  // Source and target sizes are equal, so nothing is scaled. The constant alpha of 255 leaves the
  // pixels' own alpha as the sole weight.
  const BOOL drawn = AlphaBlend(dc, x, y, picture->width, picture->height, memory, 0, 0, picture->width,
                                picture->height, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
  // The bitmap has to be deselected before it is deleted, since one still selected into a device
  // context can't be.
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(bitmap);
  return drawn;
}

namespace {
// Follows the rules of gIcons: one list per module, not owned, with handles that are addresses of
// its entries.
std::unordered_map<HINSTANCE, const std::vector<CursorResource>*> gCursors;
}  // namespace

void RegisterCursors(HINSTANCE module, const std::vector<CursorResource>* cursors) {
  std::lock_guard guard(gLock);
  if (cursors == nullptr)
    gCursors.erase(module);
  else
    gCursors[module] = cursors;
}

HCURSOR LoadModuleCursor(HINSTANCE module, UINT id) {
  std::lock_guard guard(gLock);
  const auto it = gCursors.find(module);
  if (it != gCursors.end())
    for (const CursorResource& cursor : *it->second)
      if (cursor.picture.id == id && cursor.picture.pixels != nullptr)
        return reinterpret_cast<HCURSOR>(const_cast<CursorResource*>(&cursor));
  SetLastError(kResourceNotFound);
  return nullptr;
}

// The way back from the handle that LoadModuleCursor gives out. A cursor handle from elsewhere
// matches no entry and yields null.
const CursorResource* GetCursorPicture(HCURSOR cursor) {
  if (cursor == nullptr) return nullptr;
  std::lock_guard guard(gLock);
  // Only the address of a registered entry is read as one.
  for (const auto& [module, cursors] : gCursors)
    for (const CursorResource& entry : *cursors)
      if (reinterpret_cast<HCURSOR>(const_cast<CursorResource*>(&entry)) == cursor) return &entry;
  return nullptr;
}

const DialogTemplate* FindDialogResource(HINSTANCE module, LPCWSTR name) {
  const DialogResource* d = Find(module, name, &ResourceSet::dialogs);
  // The template is the registered one, not a copy, in the language chosen for the calling thread.
  return d == nullptr ? nullptr : d->dialog;
}

INT_PTR DialogBoxParamW(HINSTANCE module, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  const DialogTemplate* t = FindDialogResource(module, name);
  // -1 is the failure value of DialogBoxParamW; the last error was already set by the search.
  return t == nullptr ? -1 : DialogBoxIndirectParamW(module, t, owner, proc, param);
}

HWND CreateDialogParamW(HINSTANCE module, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  const DialogTemplate* t = FindDialogResource(module, name);
  return t == nullptr ? nullptr : CreateDialogIndirectParamW(module, t, owner, proc, param);
}
