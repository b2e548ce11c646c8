/*
 * Turns a movie into layered bitmaps one frame at a time, through a player control that
 * PrepareReading creates and Read draws with. PrepareReading must succeed first: until then
 * m_control is null and Read returns null. Size, background and time limit are kept in members, so
 * they can be set before a player exists; the setters also pass them on to a live control. A
 * failure to prepare or draw is recorded as an I/O error, with a message when neither the I/O nor
 * the thread is silent.
 */
#include "bitmapqorl/io2d/flash_io.h"

#include <atomic>

#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/io2d/shockwave_flash.h"
#include "bitmapqorl/resources/bitmapqorl_resources.h"
#include "qorltools/framework/message_box.h"
#include "qorltools/runtime/thread_tree.h"
#include "qorltools/runtime/xexception.h"

namespace {

constexpr unsigned int kWarningNotice = 1;
constexpr unsigned int kFlashNoticeId = 7003;

// Atomic because the hook is shared by the whole process and may be installed on one thread while
// PrepareReading loads it on another; null selects the plain warning box.
std::atomic<FlashIO::NoticeHook> g_notice{nullptr};

// The rendering size's bounds.
constexpr int kMaxSide = 8192;

}  // namespace

void FlashIO::SetNoticeHook(NoticeHook hook) { g_notice = hook; }

FlashIO::FlashIO(CFileIo& io) : C2DParser(io), m_timeLimit(CShockwaveFlash::kDefaultTimeLimit) {}

FlashIO::~FlashIO() = default;

bool FlashIO::IsQuiet() const { return IsSilentMode() || IsSilentThread(0); }

void FlashIO::SetBackgroundColor(unsigned long colour) {
  m_background = colour;
  if (m_control != nullptr) m_control->SetBackgroundColor(long(colour & 0xFFFFFF));
}

void FlashIO::SetNeededBitmapSize(int width, int height) {
  m_width = width;
  m_height = height;
  if (m_control != nullptr) m_control->SetDrawSize(width, height);
}

void FlashIO::SetTimeLimit(int milliseconds) {
  // Zero or negative becomes 1 millisecond, so the control is not handed a limit below 1.
  m_timeLimit = milliseconds > 0 ? milliseconds : 1;
  if (m_control != nullptr) m_control->SetTimeLimit(m_timeLimit);
}

int FlashIO::GetFrameNbr() const {
  const long frames = m_control != nullptr ? m_control->GetTotalFrames() : 0;
  return frames > 0 ? int(frames) : 1;
}

IoBitmapResult FlashIO::PrepareReading(const CXTString<wchar_t>& path) {
  // The old player goes first, and the new one stays local until it has started, so a failed
  // attempt leaves m_control null rather than pointing to a previous movie.
  m_control.reset();
  auto control = std::make_unique<CShockwaveFlash>();
  control->SetTimeLimit(m_timeLimit);
  // A size outside 1 to 8192 is not an error yet; Read rejects it with IO_FILE_BAD_OPTIONS.
  if (m_width >= 1 && m_height >= 1 && m_width <= kMaxSide && m_height <= kMaxSide)
    control->SetDrawSize(m_width, m_height);
  CXTString<wchar_t> cause;
  // The movie first: a file that is not one needs no player.
  if (!control->SetMovie(path)) {
    cause = LoadResourceString(IDS_FLASH_BAD_MOVIE, nullptr);
  } else if (control->StartPlayer(&cause)) {
    control->SetBackgroundColor(long(m_background & 0xFFFFFF));
    m_control = std::move(control);
    return IO_BITMAP_READY;
  }
  const CXTString<wchar_t> title = LoadResourceString(IDS_FLASH_PREVIEW, L"Flash preview");
  const CXTString<wchar_t> text = LoadResourceString(IDS_FLASH_NOT_AVAILABLE, nullptr);
  m_manager->SetIoError(cause.IsEmpty() ? text : cause);
  if (!IsQuiet()) {
    if (NoticeHook hook = g_notice.load())
      hook(kWarningNotice, kFlashNoticeId, title, text);
    else
      WarningBox(title, text);
  }
  return IO_BITMAP_FAILED;
}

CLayerBitmap* FlashIO::Read(const CXTString<wchar_t>&, int frame) {
  if (m_control == nullptr) return nullptr;
  if (m_width < 1 || m_height < 1 || m_width > kMaxSide || m_height > kMaxSide) {
    SetIoError(IO_FILE_BAD_OPTIONS);
    return nullptr;
  }
  m_control->SetDrawSize(m_width, m_height);
  m_control->SetFrameNum(frame);
  CXTString<wchar_t> error;
  rgbBitmap* picture = m_control->DrawFrame(error);
  if (picture == nullptr) {
    if (!IsQuiet()) WarningBox(LoadResourceString(IDS_FLASH_PREVIEW, L"Flash preview"), error);
    SetIoError(IO_FILE_CANNOT_OPEN);
    // The frame is the background alone.
    try {
      picture = new rgbBitmap(m_width, m_height);
    } catch (CXException*) {
      XDeleteThreadException();
      SetIoError(IO_FILE_NO_MEMORY);
      return nullptr;
    }
    // The low byte comes first: 0xFF8000 fills the pixel with 0x00, 0x80, 0xFF.
    const rgbPixel fill{uint8_t(m_background & 0xFF), uint8_t((m_background >> 8) & 0xFF),
                        uint8_t((m_background >> 16) & 0xFF)};
    rgbPixel* pixels = picture->GetPixels();
    for (size_t i = 0, n = size_t(m_width) * size_t(m_height); i < n; ++i) pixels[i] = fill;
  }
  auto* image = new CLayerBitmap();
  image->AddLayer(picture);
  image->SetFileFrameInfo(unsigned(frame < 0 ? 0 : frame), unsigned(GetFrameNbr()));
  return image;
}
