#include "bitmapqorl/io2d/flash_io.h"

#include <atomic>

#include "bitmapqorl/resources/bitmapqorl_resources.h"
#include "qorltools/framework/message_box.h"
#include "qorltools/runtime/thread_tree.h"

namespace {

constexpr unsigned int kWarningNotice = 1;
constexpr unsigned int kFlashNoticeId = 7003;

std::atomic<FlashIO::NoticeHook> g_notice{nullptr};

}  // namespace

void FlashIO::SetNoticeHook(NoticeHook hook) { g_notice = hook; }

IoBitmapResult FlashIO::PrepareReading(const CXTString<wchar_t>&) {
  // There is no player control to host: the movie cannot be drawn.
  const CXTString<wchar_t> title = LoadResourceString(IDS_FLASH_PREVIEW, L"Flash preview");
  const CXTString<wchar_t> text = LoadResourceString(IDS_FLASH_NOT_AVAILABLE, nullptr);
  m_manager->SetIoError(text);
  if (!IsSilentMode() && !IsSilentThread(0)) {
    if (NoticeHook hook = g_notice.load())
      hook(kWarningNotice, kFlashNoticeId, title, text);
    else
      WarningBox(title, text);
  }
  return IO_BITMAP_FAILED;
}

CLayerBitmap* FlashIO::Read(const CXTString<wchar_t>&, int) { return nullptr; }
