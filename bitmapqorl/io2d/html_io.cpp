/*
 * Has web pages drawn by a separate program and takes the result from its output. HtmlIO::Read
 * does this for a local file and gives a one-layer image; RenderWebPage does it for a server
 * address and also collects the page's links. Both first check the sizes, the display and the
 * program, then start a CRendererProcess and read a fixed header before the pixels, all against
 * one deadline. The output is a stream, so the reads must keep this order: header, pixels, then
 * for RenderWebPage the links. The program's path is state shared by both and is guarded by a
 * lock.
 */
#include "bitmapqorl/io2d/html_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>

#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/io2d/renderer_process.h"
#include "bitmapqorl/resources/bitmapqorl_resources.h"
#include "platform/win32/unicode_units.h"
#include "qorltools/files/shortcut.h"
#include "qorltools/runtime/thread_tree.h"
#include "qorltools/runtime/xexception.h"

namespace {

constexpr const char kRendererName[] = "TessarinHtmlRender";
// Four bytes of tag "KHR1", then the picture's width at offset 4 and its height at offset 8, 32
// bits each.
constexpr size_t kHeaderSize = 12;
// The renderer's own exit codes (see its source).
constexpr int kRendererNoDisplay = 3;
constexpr int kRendererTimedOut = 5;
// The renderer stops itself at the limit; it is ended this much later.
constexpr auto kGrace = std::chrono::milliseconds(500);

// Guards g_program, which can be set on one thread while another starts a read; GetRendererProgram
// therefore returns a copy and not a reference.
std::mutex g_programLock;
std::string g_program;

// The framework's page views draw through the renderer.
bool DrawWebPage(const CXTString<wchar_t>& address, int width, int height, const std::atomic<bool>& stop,
                 XWebPagePicture& picture) {
  return RenderWebPage(address, width, height, HtmlIO::kDefaultTimeLimit, stop, picture);
}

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

// On false, links may still hold the entries read before the bad one, so a caller may use the list
// only after true; RenderWebPage parses into a local list for this reason.
bool ParseWebPageLinks(const uint8_t* data, size_t size, std::vector<XWebPageLink>& links) {
  links.clear();
  if (size < 8 || std::memcmp(data, "KHL1", 4) != 0) return false;
  const uint32_t count = RendererLE32(data + 4);
  if (count > kMaxWebPageLinks) return false;
  size_t at = 8;
  for (uint32_t i = 0; i < count; ++i) {
    // size - at cannot wrap: at starts at 8 with size at least 8, and each advance comes after a
    // check that the bytes are there.
    if (size - at < 20) return false;
    // The sides are signed; going through int32_t keeps a negative one negative even where LONG is
    // wider than 32 bits.
    const auto side = [&](size_t offset) { return LONG(int32_t(RendererLE32(data + at + offset))); };
    XWebPageLink link;
    link.area = RECT{side(0), side(4), side(8), side(12)};
    const uint32_t length = RendererLE32(data + at + 16);
    at += 20;
    if (length == 0 || length > kMaxWebPageAddress || size - at < length) return false;
    // A written address holds no NUL; one that does is no address.
    if (std::memchr(data + at, 0, length) != nullptr) return false;
    const std::wstring address = win32_text::FromUtf8Lenient(reinterpret_cast<const char*>(data + at), length);
    // The position moves on before the rectangle is looked at, so a skipped link does not shift
    // the reading of the next one.
    at += length;
    // An empty or inverted rectangle covers nothing.
    if (link.area.right <= link.area.left || link.area.bottom <= link.area.top) continue;
    link.address = CXTString<wchar_t>(address.c_str());
    links.push_back(std::move(link));
  }
  // Bytes left over after the last link make the whole block invalid.
  return at == size;
}

bool RenderWebPage(const CXTString<wchar_t>& address, int width, int height, int timeLimit,
                   const std::atomic<bool>& stop, XWebPagePicture& picture) {
  // Cleared first and filled only after the last check, so a failed call leaves an empty picture
  // and never a partial one.
  picture = XWebPagePicture();
  const std::string url = win32_text::ToUtf8(static_cast<const wchar_t*>(address), size_t(address.GetLength()));
  const bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
  if (!web || width < 1 || height < 1 || width > HtmlIO::kMaxSide || height > HtmlIO::kMaxSide || !HasRenderDisplay())
    return false;
  const std::string program = HtmlIO::GetRendererProgram();
  if (::access(program.c_str(), X_OK) != 0) return false;
  // A limit of zero or less becomes 1 ms. With the default of 20000 the deadline is 20500 ms from
  // now, so the program's own stop comes first.
  const int limit = timeLimit > 0 ? timeLimit : 1;
  const CRendererProcess::Clock::time_point deadline = CRendererProcess::Clock::now() + std::chrono::milliseconds(limit) + kGrace;
  CRendererProcess run;
  if (!run.Start(program, {"--page", url, std::to_string(width), std::to_string(height), std::to_string(limit)}))
    return false;
  bool timedOut = false, cancelled = false;
  const std::function<bool()> stopped = [&stop] { return stop.load(); };
  // The picture is the whole page: as tall as it, from the view's height up.
  uint8_t header[kHeaderSize];
  if (!run.ReadExactly(header, kHeaderSize, deadline, timedOut, cancelled, stopped) ||
      std::memcmp(header, "KHR1", 4) != 0 || RendererLE32(header + 4) != uint32_t(width))
    return false;
  // The height comes from the program, so it is bounded before it sizes the buffer. With both
  // sides at most 8192, the pixels take no more than 8192 x 8192 x 3 = 201326592 bytes.
  const uint32_t pageHeight = RendererLE32(header + 8);
  if (pageHeight < uint32_t(height) || pageHeight > uint32_t(std::max(height, kMaxWebPageHeight))) return false;
  std::vector<uint8_t> rgb(size_t(width) * pageHeight * 3);
  if (!run.ReadExactly(rgb.data(), rgb.size(), deadline, timedOut, cancelled, stopped)) return false;
  // The links follow, to the end of the output.
  std::vector<uint8_t> rest;
  if (!run.ReadToEnd(rest, kMaxWebPageLinkBytes, deadline, timedOut, cancelled, stopped)) return false;
  // Complete output is not enough here: any exit code other than 0 discards the picture.
  if (run.Finish(deadline) != 0) return false;
  std::vector<XWebPageLink> links;
  if (!ParseWebPageLinks(rest.data(), rest.size(), links)) return false;
  picture.width = width;
  picture.height = int(pageHeight);
  picture.rgb = std::move(rgb);
  picture.links = std::move(links);
  return true;
}

// Removing takes away only this file's own function; a renderer that someone else has set since
// stays in place.
void InstallWebPageRenderer(bool install) {
  if (install)
    CWebPageView::SetRenderer(&DrawWebPage);
  else if (CWebPageView::GetRenderer() == &DrawWebPage)
    CWebPageView::SetRenderer(nullptr);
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
  // The address is built from the resolved path, so this must come before the path is freed.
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
  // The text is prepared early because three cases share it: the program cannot be executed, it
  // does not start, or it ends with code 127.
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
  // The && chain stops at the first failure, so pixels are read only once the header names exactly
  // the size the bitmap was made for. They go straight into the bitmap's memory, without a buffer
  // between.
  bool drawn = run.ReadExactly(header, kHeaderSize, deadline, timedOut, cancelled) &&
               std::memcmp(header, "KHR1", 4) == 0 && RendererLE32(header + 4) == uint32_t(m_width) &&
               RendererLE32(header + 8) == uint32_t(m_height);
  drawn = drawn && run.ReadExactly(reinterpret_cast<uint8_t*>(colour->GetPixels()),
                                   size_t(m_width) * size_t(m_height) * sizeof(rgbPixel), deadline, timedOut,
                                   cancelled);
  // After a full picture, a timeout or a cancel there is nothing to wait for, so the time given is
  // now. Otherwise the output ended early or was wrong, and the program gets until the deadline to
  // end, because its exit code chooses the error text below.
  const int code = run.Finish(drawn || timedOut || cancelled ? CRendererProcess::Clock::now() : deadline);
  if (!drawn) {
    // The bitmap belongs to no image yet, so it has to be released here.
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
