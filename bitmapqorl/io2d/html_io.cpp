#include "bitmapqorl/io2d/html_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/io2d/renderer_process.h"
#include "bitmapqorl/resources/bitmapqorl_resources.h"
#include "qorltools/files/shortcut.h"
#include "qorltools/runtime/thread_tree.h"
#include "qorltools/runtime/xexception.h"

namespace {

constexpr const char kRendererName[] = "TessarinHtmlRender";
constexpr size_t kHeaderSize = 12;
// The renderer's own exit codes (see its source).
constexpr int kRendererNoDisplay = 3;
constexpr int kRendererTimedOut = 5;
// The renderer stops itself at the limit; it is ended this much later.
constexpr auto kGrace = std::chrono::milliseconds(500);

std::mutex g_programLock;
std::string g_program;

}  // namespace

void HtmlIO::SetRendererProgram(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_programLock);
  g_program = path;
}

std::string HtmlIO::GetRendererProgram() {
  {
    std::lock_guard<std::mutex> lock(g_programLock);
    if (!g_program.empty()) return g_program;
  }
  return BitmapLibraryFolder() + "/" + kRendererName;
}

CLayerBitmap* HtmlIO::Read(const CXTString<wchar_t>& path, int) {
  if (m_width < 1 || m_height < 1 || m_width > kMaxSide || m_height > kMaxSide) {
    SetIoError(IO_FILE_BAD_OPTIONS);
    return nullptr;
  }
  // Only a local file is rendered; it is named by its full path.
  char* full = ::realpath(xHostPath(path).c_str(), nullptr);
  struct stat st {};
  const bool isFile = full != nullptr && ::stat(full, &st) == 0 && S_ISREG(st.st_mode);
  const std::string uri = full != nullptr ? fileUrlOfHostPath(full) : std::string();
  std::free(full);
  if (!isFile) {
    SetIoError(IO_FILE_CANNOT_OPEN);
    return nullptr;
  }
  if (!HasRenderDisplay()) {
    m_manager->SetIoError(LoadResourceString(IDS_HTML_NO_DISPLAY, nullptr));
    return nullptr;
  }
  const std::string program = GetRendererProgram();
  CXTString<wchar_t> noEngine;
  const CXTString<wchar_t> format = LoadResourceString(IDS_HTML_NO_ENGINE, nullptr);
  const CXTString<wchar_t> name = xFromHostName(program);
  noEngine.Format(static_cast<const wchar_t*>(format), static_cast<const wchar_t*>(name));
  if (::access(program.c_str(), X_OK) != 0) {
    m_manager->SetIoError(noEngine);
    return nullptr;
  }

  const int limit = m_timeLimit > 0 ? m_timeLimit : 1;
  const CRendererProcess::Clock::time_point deadline = CRendererProcess::Clock::now() + std::chrono::milliseconds(limit) + kGrace;
  CRendererProcess run;
  if (!run.Start(program, {uri, std::to_string(m_width), std::to_string(m_height), std::to_string(limit)})) {
    m_manager->SetIoError(noEngine);
    return nullptr;
  }
  rgbBitmap* colour = nullptr;
  try {
    colour = new rgbBitmap(m_width, m_height);
  } catch (CXException*) {
    XDeleteThreadException();
    SetIoError(IO_FILE_NO_MEMORY);
    return nullptr;
  }
  bool timedOut = false, cancelled = false;
  uint8_t header[kHeaderSize];
  bool drawn = run.ReadExactly(header, kHeaderSize, deadline, timedOut, cancelled) &&
               std::memcmp(header, "KHR1", 4) == 0 && RendererLE32(header + 4) == uint32_t(m_width) &&
               RendererLE32(header + 8) == uint32_t(m_height);
  drawn = drawn && run.ReadExactly(reinterpret_cast<uint8_t*>(colour->GetPixels()),
                                   size_t(m_width) * size_t(m_height) * sizeof(rgbPixel), deadline, timedOut,
                                   cancelled);
  const int code = run.Finish(drawn || timedOut || cancelled ? CRendererProcess::Clock::now() : deadline);
  if (!drawn) {
    colour->DeleteBitmap();
    if (cancelled) {
      SetIoError(IO_FILE_CANCELLED);
      return nullptr;
    }
    CXTString<wchar_t> text;
    if (timedOut || code == kRendererTimedOut)
      text.Format(static_cast<const wchar_t*>(LoadResourceString(IDS_HTML_TIME_LIMIT, nullptr)), limit);
    else if (code == kRendererNoDisplay)
      text = LoadResourceString(IDS_HTML_NO_DISPLAY, nullptr);
    else if (code == 127)
      text = noEngine;
    else
      text = LoadResourceString(IDS_HTML_NOT_LOADED, nullptr);
    m_manager->SetIoError(text);
    return nullptr;
  }
  auto* image = new CLayerBitmap();
  image->AddLayer(colour);
  return image;
}
