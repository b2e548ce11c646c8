// Global memory blocks and the clipboard.
#include "platform/win32/clipboard.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win32/drag_drop.h"
#include "platform/win32/kernel.h"
#include "platform/win32/unicode_units.h"
#include "platform/win32/uri_list.h"
#include "platform/win32/window_internal.h"
#include "platform/win32/window_tree.h"

namespace {

constexpr DWORD kClipboardNotOpen = 1418;  // ERROR_CLIPBOARD_NOT_OPEN
constexpr SIZE_T kMaxBlock = SIZE_T(1) << 31;

std::mutex gMemoryLock;
std::unordered_map<uintptr_t, std::vector<uint8_t>> gBlocks;
uintptr_t gNextBlock = 0x51000000;

std::recursive_mutex gClipLock;
DWORD gOpenedBy = 0;
std::wstring gText;
bool gHasText = false;
std::map<UINT, std::vector<uint8_t>> gFormats;  // every format but the text
std::map<UINT, HGLOBAL> gHandedOut;  // the blocks GetClipboardData gave, freed on change
std::vector<std::wstring> gFormatNames;  // registered formats from 0xC000
constexpr UINT kFirstRegistered = 0xC000;

void DropHandedOut() {
  for (const auto& [format, block] : gHandedOut) GlobalFree(block);
  gHandedOut.clear();
}

bool SameName(const std::wstring& a, const wchar_t* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != 0; ++i)
    if (std::towlower(wint_t(a[i])) != std::towlower(wint_t(b[i]))) return false;
  return i == a.size() && b[i] == 0;
}

// Offers the file list (when there is one) to the display's other clients.
void OfferFiles() {
  const auto files = gFormats.find(CF_HDROP);
  if (files == gFormats.end()) return;
  const std::string uris = FileUriList(ReadFileList(files->second.data(), files->second.size()));
  bool cut = false;
  const auto effect = gFormats.find(PreferredDropEffectFormat());
  if (effect != gFormats.end() && effect->second.size() >= 4) {
    DWORD value = 0;
    std::memcpy(&value, effect->second.data(), 4);
    cut = (value & DROPEFFECT_MOVE) != 0;
  }
  kwin::OfferClipboardFiles(uris, cut);
}

// The files another client holds on the clipboard, as the file list
// block and the drop effect a paste should have (move after a cut); only
// local files count. False when it holds none.
bool ForeignFiles(std::vector<uint8_t>* list, DWORD* effect) {
  std::string uris;
  bool cut = false;
  if (!kwin::FetchClipboardFiles(&uris, &cut)) return false;
  char host[256] = {0};
  if (gethostname(host, sizeof host - 1) != 0) host[0] = 0;
  std::vector<std::wstring> paths;
  for (const std::string& path : LocalPathsOfUriList(uris.data(), uris.size(), host))
    paths.push_back(win32_text::FromUtf8Lenient(path.data(), path.size()));
  if (paths.empty()) return false;
  HGLOBAL block = DragCreateFileList(paths, POINT{0, 0}, FALSE);
  const auto* bytes = static_cast<const uint8_t*>(GlobalLock(block));
  if (bytes == nullptr) return false;
  list->assign(bytes, bytes + GlobalSize(block));
  GlobalFree(block);
  *effect = cut ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
  return true;
}

bool OpenedByMe() { return gOpenedBy != 0 && gOpenedBy == GetCurrentThreadId(); }

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  if (bytes > kMaxBlock) return SetLastError(ERROR_NOT_ENOUGH_MEMORY), nullptr;
  std::lock_guard guard(gMemoryLock);
  const uintptr_t h = gNextBlock;
  gNextBlock += 0x10;
  gBlocks.emplace(h, std::vector<uint8_t>(bytes == 0 ? 1 : bytes, 0));
  (void)flags;  // blocks start zeroed whatever the flags say
  return reinterpret_cast<HGLOBAL>(h);
}

void* GlobalLock(HGLOBAL memory) {
  std::lock_guard guard(gMemoryLock);
  const auto it = gBlocks.find(uintptr_t(memory));
  if (it == gBlocks.end()) return SetLastError(ERROR_INVALID_HANDLE), nullptr;
  return it->second.data();
}

BOOL GlobalUnlock(HGLOBAL memory) {
  std::lock_guard guard(gMemoryLock);
  return gBlocks.count(uintptr_t(memory)) != 0 ? FALSE : (SetLastError(ERROR_INVALID_HANDLE), FALSE);
}

SIZE_T GlobalSize(HGLOBAL memory) {
  std::lock_guard guard(gMemoryLock);
  const auto it = gBlocks.find(uintptr_t(memory));
  return it == gBlocks.end() ? 0 : it->second.size();
}

HGLOBAL GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT) {
  if (bytes > kMaxBlock) return SetLastError(ERROR_NOT_ENOUGH_MEMORY), nullptr;
  std::lock_guard guard(gMemoryLock);
  const auto it = gBlocks.find(uintptr_t(memory));
  if (it == gBlocks.end()) return SetLastError(ERROR_INVALID_HANDLE), nullptr;
  it->second.resize(bytes == 0 ? 1 : bytes, 0);
  return memory;
}

HGLOBAL GlobalFree(HGLOBAL memory) {
  std::lock_guard guard(gMemoryLock);
  if (gBlocks.erase(uintptr_t(memory)) == 0) return SetLastError(ERROR_INVALID_HANDLE), memory;
  return nullptr;
}

BOOL OpenClipboard(HWND owner) {
  if (owner != nullptr && !IsWindow(owner)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  std::lock_guard guard(gClipLock);
  if (gOpenedBy != 0 && gOpenedBy != GetCurrentThreadId()) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  gOpenedBy = GetCurrentThreadId();
  return TRUE;
}

BOOL CloseClipboard() {
  std::lock_guard guard(gClipLock);
  if (!OpenedByMe()) return SetLastError(kClipboardNotOpen), FALSE;
  gOpenedBy = 0;
  return TRUE;
}

BOOL EmptyClipboard() {
  std::lock_guard guard(gClipLock);
  if (!OpenedByMe()) return SetLastError(kClipboardNotOpen), FALSE;
  DropHandedOut();
  gText.clear();
  gHasText = false;
  gFormats.clear();
  kwin::OfferClipboardFiles(std::string(), false);
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  std::lock_guard guard(gClipLock);
  if (!OpenedByMe()) return SetLastError(kClipboardNotOpen), nullptr;
  // Text is wide text here: narrow text is refused.
  if (format == 0 || format == CF_TEXT || data == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  const SIZE_T bytes = GlobalSize(data);
  if (format != CF_UNICODETEXT) {
    const auto* block = static_cast<const uint8_t*>(GlobalLock(data));
    if (block == nullptr) return nullptr;
    DropHandedOut();
    gFormats[format].assign(block, block + bytes);
    GlobalFree(data);
    OfferFiles();
    return data;
  }
  const auto* text = static_cast<const wchar_t*>(GlobalLock(data));
  if (text == nullptr) return nullptr;
  // The text ends at its 0 or at the end of the block, whichever comes first.
  const size_t most = bytes / sizeof(wchar_t);
  size_t n = 0;
  while (n < most && text[n] != 0) ++n;
  DropHandedOut();
  gText.assign(text, n);
  gHasText = true;
  GlobalFree(data);
  kwin::OfferClipboardText(gText);
  return data;
}

HANDLE GetClipboardData(UINT format) {
  std::lock_guard guard(gClipLock);
  if (!OpenedByMe()) return SetLastError(kClipboardNotOpen), nullptr;
  const auto given = gHandedOut.find(format);
  if (given != gHandedOut.end()) GlobalFree(given->second), gHandedOut.erase(given);
  if (format != CF_UNICODETEXT) {
    const auto it = gFormats.find(format);
    std::vector<uint8_t> foreign;
    if (it == gFormats.end()) {
      // Files another client copied or cut; asked afresh each time, as
      // nothing tells when that client's clipboard changes.
      std::vector<uint8_t> list;
      DWORD effect = 0;
      if ((format != CF_HDROP && format != PreferredDropEffectFormat()) || !ForeignFiles(&list, &effect))
        return nullptr;
      if (format == CF_HDROP) foreign = std::move(list);
      else foreign.assign(reinterpret_cast<const uint8_t*>(&effect), reinterpret_cast<const uint8_t*>(&effect) + 4);
    }
    const std::vector<uint8_t>& bytes = it != gFormats.end() ? it->second : foreign;
    HGLOBAL out = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!bytes.empty()) std::memcpy(GlobalLock(out), bytes.data(), bytes.size());
    return gHandedOut[format] = out;
  }
  std::wstring text;
  if (kwin::FetchClipboardText(&text)) gText = text, gHasText = true;
  if (!gHasText) return nullptr;
  HGLOBAL out = GlobalAlloc(GMEM_MOVEABLE, (gText.size() + 1) * sizeof(wchar_t));
  std::memcpy(GlobalLock(out), gText.c_str(), (gText.size() + 1) * sizeof(wchar_t));
  return gHandedOut[format] = out;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  std::lock_guard guard(gClipLock);
  if ((format == CF_UNICODETEXT && gHasText) || (format != CF_UNICODETEXT && gFormats.count(format) != 0)) return TRUE;
  std::vector<uint8_t> list;
  DWORD effect = 0;
  return format == CF_HDROP && ForeignFiles(&list, &effect);
}

UINT EnumClipboardFormats(UINT format) {
  std::lock_guard guard(gClipLock);
  if (!OpenedByMe()) return SetLastError(kClipboardNotOpen), 0;
  std::vector<UINT> all;
  if (gHasText) all.push_back(CF_UNICODETEXT);
  for (const auto& [id, bytes] : gFormats) all.push_back(id);
  if (format == 0) return all.empty() ? 0 : all.front();
  for (size_t i = 0; i + 1 < all.size(); ++i)
    if (all[i] == format) return all[i + 1];
  return 0;
}

UINT RegisterClipboardFormatW(LPCWSTR name) {
  if (name == nullptr || name[0] == 0) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  std::lock_guard guard(gClipLock);
  for (size_t i = 0; i < gFormatNames.size(); ++i)
    if (SameName(gFormatNames[i], name)) return kFirstRegistered + UINT(i);
  gFormatNames.emplace_back(name);
  return kFirstRegistered + UINT(gFormatNames.size() - 1);
}

int GetClipboardFormatNameW(UINT format, LPWSTR name, int size) {
  std::lock_guard guard(gClipLock);
  if (format < kFirstRegistered || format - kFirstRegistered >= gFormatNames.size() || name == nullptr || size <= 0)
    return SetLastError(ERROR_INVALID_PARAMETER), 0;
  const std::wstring& text = gFormatNames[format - kFirstRegistered];
  const size_t n = std::min(text.size(), size_t(size - 1));
  std::wmemcpy(name, text.data(), n);
  name[n] = 0;
  return int(n);
}

namespace kwin {

void ClipboardTakenElsewhere() {
  std::lock_guard guard(gClipLock);
  DropHandedOut();
  gFormats.clear();
}

}  // namespace kwin
