/*
 * Wraps the Win32 clipboard in a small interface so that the viewer's copy and paste reach it
 * through one accessor. Each exchange opens the clipboard, moves one block and closes it again on
 * every path that opened it. An installed replacement takes precedence over the built-in object
 * until null is installed.
 */
#include "bitmapqorl/viewer2d/two_d_clipboard.h"

#include <cstring>

#include "platform/win32/clipboard.h"

namespace {

// The window layer's clipboard, opened for each exchange.
class WindowClipboard : public C2DClipboard {
 public:
  bool IsAvailable(unsigned int format) override { return ::IsClipboardFormatAvailable(format) != FALSE; }

  bool Put(unsigned int format, const std::vector<uint8_t>& bytes) override {
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (block == nullptr) return false;
    if (void* target = ::GlobalLock(block)) {
      std::memcpy(target, bytes.data(), bytes.size());
      ::GlobalUnlock(block);
    }
    if (!::OpenClipboard(nullptr)) {
      ::GlobalFree(block);
      return false;
    }
    ::EmptyClipboard();
    // Success hands the block to the system, which frees it later; after a refusal it still
    // belongs here and is freed below.
    const bool taken = ::SetClipboardData(format, block) != nullptr;
    ::CloseClipboard();
    if (!taken) ::GlobalFree(block);
    return taken;
  }

  bool GetBytes(unsigned int format, std::vector<uint8_t>& bytes) override {
    bytes.clear();
    if (!::OpenClipboard(nullptr)) return false;
    bool got = false;
    if (HANDLE block = ::GetClipboardData(format)) {
      // GlobalSize may exceed the size first asked for, so the copy can end in padding bytes.
      const SIZE_T size = ::GlobalSize(block);
      if (const auto* source = static_cast<const uint8_t*>(::GlobalLock(block))) {
        bytes.assign(source, source + size);
        ::GlobalUnlock(block);
        got = true;
      }
    }
    ::CloseClipboard();
    return got;
  }

  HBITMAP GetBitmap() override {
    if (!::OpenClipboard(nullptr)) return nullptr;
    auto* bitmap = static_cast<HBITMAP>(::GetClipboardData(VIEWER2D_CLIP_BITMAP));
    ::CloseClipboard();
    return bitmap;
  }
};

WindowClipboard g_window;
C2DClipboard* g_clipboard = nullptr;

}  // namespace

C2DClipboard& Viewer2DClipboard() { return g_clipboard != nullptr ? *g_clipboard : g_window; }

// Only the pointer is kept, so the installed object must outlive its use here.
void SetViewer2DClipboard(C2DClipboard* clipboard) { g_clipboard = clipboard; }
