// Global memory blocks and the text clipboard.
#include "platform/win32/clipboard.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win32/kernel.h"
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
HGLOBAL gHandedOut = nullptr;  // the block GetClipboardData gave, freed on change

void DropHandedOut() {
  if (gHandedOut != nullptr) GlobalFree(gHandedOut);
  gHandedOut = nullptr;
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
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  std::lock_guard guard(gClipLock);
  if (!OpenedByMe()) return SetLastError(kClipboardNotOpen), nullptr;
  if (format != CF_UNICODETEXT || data == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  const SIZE_T bytes = GlobalSize(data);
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
  if (format != CF_UNICODETEXT) return nullptr;
  std::wstring text;
  if (kwin::FetchClipboardText(&text)) gText = text, gHasText = true;
  if (!gHasText) return nullptr;
  DropHandedOut();
  gHandedOut = GlobalAlloc(GMEM_MOVEABLE, (gText.size() + 1) * sizeof(wchar_t));
  auto* out = static_cast<wchar_t*>(GlobalLock(gHandedOut));
  std::memcpy(out, gText.c_str(), (gText.size() + 1) * sizeof(wchar_t));
  return gHandedOut;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  std::lock_guard guard(gClipLock);
  return format == CF_UNICODETEXT && gHasText;
}
