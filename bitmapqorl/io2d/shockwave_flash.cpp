#include "bitmapqorl/io2d/shockwave_flash.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/bitmaps/windows_bitmap.h"
#include "bitmapqorl/io2d/html_io.h"
#include "bitmapqorl/io2d/renderer_process.h"
#include "bitmapqorl/resources/bitmapqorl_resources.h"
#include "platform/mfc/dc.h"
#include "qorltools/files/file_system_ops.h"
#include "qorltools/runtime/xexception.h"

IMPLEMENT_DYNCREATE(CShockwaveFlash, CWnd)

namespace {

constexpr const char kPlayerScript[] = "ruffle.js";
constexpr size_t kHeaderSize = 12;
// The timer of the playing window.
constexpr UINT_PTR kPlayTimer = 1;
// The frame rate a capture copy plays at on its way to its frame; and the
// rate of a copy that holds its frame (an actionscript 3 movie's), taken
// in the middle of the frames that hold it.
constexpr int kCaptureRate = 120;
constexpr int kHoldRate = 20;
constexpr double kDefaultRate = 12.0;
// How long a frame's first request may go unanswered before its page is
// replaced (ms).
constexpr int kFirstAnswer = 5000;

std::mutex g_folderLock;
std::string g_playerFolder;

// The player's page. Its script shows one movie per request: the movie
// plays from its start; a capture copy stops at its frame and traces the
// frame command, after which two display refreshes let the frame reach the
// screen before the page says "drawn". The movie has no script access to
// the page and no networking, and the content rule keeps every load to the
// session's own scheme whatever it asks.
std::string PlayerPage() {
  return R"(<!DOCTYPE html>
<html><head><meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src tessarin-flash: blob: data: 'unsafe-inline' 'unsafe-eval' 'wasm-unsafe-eval'">
<style>html,body{margin:0;padding:0;overflow:hidden;background:#ffffff}ruffle-player{display:block;width:100vw;height:100vh}</style>
<script>
window.RufflePlayer = {config: {
  publicPath: "tessarin-flash://local/player/", autoplay: "off", unmuteOverlay: "hidden", splashScreen: false,
  letterbox: "off", contextMenu: "off", allowScriptAccess: false, allowNetworking: "none", openUrlMode: "deny",
  preferredRenderer: "canvas", logLevel: "error", warnOnUnsupportedContent: false, showSwfDownload: false,
  allowFullscreen: false}};
</script>
<script src="tessarin-flash://local/player/ruffle.js"></script>
</head><body><script>
var player = null, pending = null, timer = 0;
function post(word) { window.webkit.messageHandlers.tessarin.postMessage(word); }
function drawn(request) {
  requestAnimationFrame(function() { requestAnimationFrame(function() {
    if (pending === request) { pending = null; post("drawn"); }
  }); });
}
function timed(request) {
  if (pending !== request) return;
  if (!player.metadata) { timer = setTimeout(function() { timed(request); }, 20); return; }
  timer = setTimeout(function() { drawn(request); }, (request.frame + )" +
         std::to_string(kSwfHoldFrames / 2) + R"( + 0.5) * 1000 / )" + std::to_string(kHoldRate) + R"();
}
function tessarinShow(frame, colour, signalled, uri) {
  if (timer) clearTimeout(timer);
  timer = 0;
  var request = {frame: frame, signalled: signalled};
  pending = request;
  var options = {url: uri, backgroundColor: colour, frameRate: signalled ? )" +
         std::to_string(kCaptureRate) + " : " + std::to_string(kHoldRate) + R"(};
  document.body.style.background = colour || "#ffffff";
  // The movie waits for its trace to be watched before it plays.
  player.ruffle().load(options).then(function() {
    if (pending !== request) return;
    player.traceObserver = function(message) {
      if (pending === request && signalled && message === "tessarin_frame " + frame) drawn(request);
    };
    player.play();
    if (!signalled) timed(request);
  })
      .catch(function() { if (pending === request) { pending = null; post("failed"); } });
}
function start(tries) {
  var made = null;
  try { made = window.RufflePlayer.newest().createPlayer(); } catch (e) { made = null; }
  if (!made || typeof made.ruffle !== "function") {
    if (tries < 250) setTimeout(function() { start(tries + 1); }, 20); else post("no player");
    return;
  }
  player = made;
  document.body.appendChild(player);
  post("ready");
}
window.addEventListener("load", function() { start(0); });
</script></body></html>
)";
}

bool WriteFile(const std::string& path, const void* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
  bytes.clear();
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  struct stat st {};
  const bool regular = ::fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
  // A movie file larger than the largest movie (compressed or not) is not read.
  if (regular && size_t(st.st_size) <= kSwfMaxSize) {
    bytes.resize(size_t(st.st_size));
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  }
  std::fclose(f);
  return regular && !bytes.empty();
}

CXTString<wchar_t> Text(unsigned int id) { return LoadResourceString(id, nullptr); }

CXTString<wchar_t> TextWithNumber(unsigned int id, int number) {
  CXTString<wchar_t> text;
  text.Format(static_cast<const wchar_t*>(Text(id)), number);
  return text;
}

// "#RRGGBB" of 0x00BBGGRR; empty for the movie's own.
std::string CssColour(long colour) {
  if (colour < 0) return std::string();
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", unsigned(colour & 0xFF), unsigned((colour >> 8) & 0xFF),
                unsigned((colour >> 16) & 0xFF));
  return text;
}

}  // namespace

// One running page: the renderer's process and the private folder of its
// page and of the movies it is given.
struct CShockwaveFlash::Session {
  CRendererProcess process;
  std::string folder;
  int width = 0, height = 0;
  unsigned int requests = 0;

  ~Session() {
    process.End();
    if (folder.empty()) return;
    std::remove((folder + "/page.html").c_str());
    ::rmdir(folder.c_str());
  }
};

CShockwaveFlash::CShockwaveFlash() = default;

CShockwaveFlash::~CShockwaveFlash() {
  EndPlayer();
  if (m_hWnd != nullptr) DestroyWindow();
}

std::string CShockwaveFlash::GetPlayerFolder() {
  {
    std::lock_guard<std::mutex> lock(g_folderLock);
    if (!g_playerFolder.empty()) return g_playerFolder;
  }
  return BitmapLibraryFolder() + "/ruffle";
}

void CShockwaveFlash::SetPlayerFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(g_folderLock);
  g_playerFolder = folder;
}

bool CShockwaveFlash::IsPlayerInstalled() {
  const std::string script = GetPlayerFolder() + "/" + kPlayerScript;
  struct stat st {};
  return ::stat(script.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

BOOL CShockwaveFlash::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (!CWnd::Create(nullptr, nullptr, style, rect, parent, id)) return FALSE;
  SetDrawSize(rect.right - rect.left, rect.bottom - rect.top);
  return TRUE;
}

void CShockwaveFlash::SetDrawSize(int width, int height) {
  if (width < 1) width = 1;
  if (height < 1) height = 1;
  if (width == m_width && height == m_height) return;
  m_width = width;
  m_height = height;
  // The page is laid out at its size: a new size needs a new page.
  EndPlayer();
}

bool CShockwaveFlash::IsPlayerStarted() const { return m_session != nullptr && m_session->process.IsRunning(); }

void CShockwaveFlash::EndPlayer() { m_session.reset(); }

bool CShockwaveFlash::StartPlayer(CXTString<wchar_t>* error) {
  if (IsPlayerStarted()) return true;
  EndPlayer();
  CXTString<wchar_t> cause;
  const std::string program = HtmlIO::GetRendererProgram();
  if (!IsPlayerInstalled()) {
    cause = Text(IDS_FLASH_NOT_AVAILABLE);
  } else if (!HasRenderDisplay()) {
    cause = Text(IDS_HTML_NO_DISPLAY);
  } else if (::access(program.c_str(), X_OK) != 0) {
    cause.Format(static_cast<const wchar_t*>(Text(IDS_HTML_NO_ENGINE)),
                 static_cast<const wchar_t*>(xFromHostName(program)));
  }
  if (!cause.IsEmpty()) {
    if (error != nullptr) *error = cause;
    return false;
  }
  auto session = std::make_unique<Session>();
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/tessarin-flash-XXXXXX";
  // mkdtemp makes the folder for this user alone.
  if (::mkdtemp(pattern.data()) != nullptr) session->folder = pattern;
  const std::string page = PlayerPage();
  bool ok = !session->folder.empty() && WriteFile(session->folder + "/page.html", page.data(), page.size());
  session->width = m_width;
  session->height = m_height;
  ok = ok && session->process.Start(program,
                                    {"--flash", GetPlayerFolder(), session->folder, std::to_string(m_width),
                                     std::to_string(m_height), std::to_string(m_timeLimit)},
                                    true);
  uint8_t header[kHeaderSize];
  bool timedOut = false, cancelled = false;
  const auto deadline = CRendererProcess::Clock::now() + std::chrono::milliseconds(m_timeLimit);
  ok = ok && session->process.ReadExactly(header, kHeaderSize, deadline, timedOut, cancelled) &&
       std::memcmp(header, "KHRR", 4) == 0;
  if (!ok) {
    if (error != nullptr)
      *error = timedOut ? TextWithNumber(IDS_FLASH_TIME_LIMIT, m_timeLimit) : Text(IDS_FLASH_NOT_AVAILABLE);
    return false;
  }
  m_session = std::move(session);
  return true;
}

bool CShockwaveFlash::SetMovie(const CXTString<wchar_t>& path) {
  StopPlay();
  m_hasMovie = false;
  m_movie = SwfMovie();
  m_frame = 0;
  m_shown.reset();
  std::vector<uint8_t> bytes;
  if (!ReadFile(xHostPath(path), bytes)) return false;
  if (DecodeSwf(bytes.data(), bytes.size(), m_movie) != SwfStatus::ok) {
    m_movie = SwfMovie();
    return false;
  }
  m_hasMovie = true;
  ShowFrameInWindow();
  return true;
}

void CShockwaveFlash::SetFrameNum(long frame) {
  m_frame = frame < 0 ? 0 : frame;
  ShowFrameInWindow();
}

void CShockwaveFlash::SetBackgroundColor(long colour) {
  m_background = colour < 0 ? -1 : (colour & 0xFFFFFF);
  ShowFrameInWindow();
}

long CShockwaveFlash::GetTotalFrames() const { return m_hasMovie ? m_movie.header.frameCount : 0; }

rgbBitmap* CShockwaveFlash::DrawFrame(CXTString<wchar_t>& error) {
  error.Empty();
  if (!m_hasMovie) {
    error = Text(IDS_FLASH_BAD_MOVIE);
    return nullptr;
  }
  std::vector<uint8_t> copy;
  // The frame must be in the movie's tags (its header's count may be short).
  if (!MakeSwfFrameCapture(m_movie, int(m_frame), copy)) {
    error = TextWithNumber(IDS_FLASH_NOT_DRAWN, int(m_frame));
    return nullptr;
  }
  if (!StartPlayer(&error)) return nullptr;
  // Now and then the player's page never finishes loading a movie (its
  // script stays alive, the load's promise never settles, and a load the
  // page starts again waits on the same): a page that ends, or does not
  // answer within kFirstAnswer ms (half the time limit when that is
  // shorter, twice the time the movie plays to its frame when that is
  // longer), is replaced once and asked again within the rest of the limit.
  using std::chrono::milliseconds;
  const auto start = CRendererProcess::Clock::now();
  const auto end = start + milliseconds(m_timeLimit);
  const double playing = m_movie.header.actionScript3 ? (double(m_frame) + kSwfHoldFrames / 2 + 0.5) * 1000.0 / kHoldRate
                                                      : (double(m_frame) + 1.0) * 1000.0 / kCaptureRate;
  const double firstTry = std::max(std::min(double(m_timeLimit) / 2.0, double(kFirstAnswer)), 2.0 * playing);
  const auto firstEnd = firstTry < double(m_timeLimit) ? start + milliseconds(long(firstTry)) : end;
  for (int attempt = 0;; ++attempt) {
    if (attempt > 0 && !StartPlayer(&error)) return nullptr;
    const FrameAnswer answer = RequestFrame(copy, attempt == 0 ? firstEnd : end);
    if (answer.picture != nullptr) return answer.picture;
    // Anything but a clean refusal leaves the page's state unknown: it goes.
    if (!answer.refused) EndPlayer();
    if (attempt == 0 && !answer.refused && !answer.cancelled && CRendererProcess::Clock::now() < end) continue;
    error = answer.timedOut ? TextWithNumber(IDS_FLASH_TIME_LIMIT, m_timeLimit)
                            : TextWithNumber(IDS_FLASH_NOT_DRAWN, int(m_frame));
    return nullptr;
  }
}

CShockwaveFlash::FrameAnswer CShockwaveFlash::RequestFrame(const std::vector<uint8_t>& copy,
                                                           CRendererProcess::Clock::time_point deadline) {
  Session& s = *m_session;
  FrameAnswer answer;
  // A name of its own for each request: the page's engine may keep what it
  // read under a name.
  const std::string name = "frame-" + std::to_string(++s.requests) + ".swf";
  const std::string file = s.folder + "/" + name;
  const bool signalled = !m_movie.header.actionScript3;
  const std::string colour = CssColour(m_background);
  bool ok = WriteFile(file, copy.data(), copy.size()) &&
            s.process.WriteLine(std::to_string(m_frame) + " " + (colour.empty() ? "-" : colour.substr(1)) + " " +
                                (signalled ? "1" : "0") + " " + name);
  uint8_t header[kHeaderSize] = {};
  ok = ok && s.process.ReadExactly(header, kHeaderSize, deadline, answer.timedOut, answer.cancelled);
  rgbBitmap* picture = nullptr;
  if (ok && std::memcmp(header, "KHR1", 4) == 0 && RendererLE32(header + 4) == uint32_t(s.width) &&
      RendererLE32(header + 8) == uint32_t(s.height)) {
    try {
      picture = new rgbBitmap(s.width, s.height);
    } catch (CXException*) {
      XDeleteThreadException();
      picture = nullptr;
    }
    ok = picture != nullptr &&
         s.process.ReadExactly(reinterpret_cast<uint8_t*>(picture->GetPixels()),
                               size_t(s.width) * size_t(s.height) * sizeof(rgbPixel), deadline, answer.timedOut,
                               answer.cancelled);
  } else {
    ok = false;
  }
  std::remove(file.c_str());
  if (ok) {
    answer.picture = picture;
    return answer;
  }
  if (picture != nullptr) picture->DeleteBitmap();
  answer.refused = !answer.timedOut && !answer.cancelled && std::memcmp(header, "KHRF", 4) == 0;
  return answer;
}

// --- the window -------------------------------------------------------------------

void CShockwaveFlash::ShowFrameInWindow() {
  if (m_hWnd == nullptr || !m_hasMovie) return;
  CXTString<wchar_t> error;
  rgbBitmap* picture = DrawFrame(error);
  if (picture != nullptr) {
    m_shown = std::make_unique<NTBitmap>(picture, false);
    picture->DeleteBitmap();
  }
  Invalidate(FALSE);
}

void CShockwaveFlash::Play() {
  if (m_hWnd == nullptr || !m_hasMovie || GetTotalFrames() < 1) return;
  const double rate = m_movie.header.frameRate > 0.0 ? m_movie.header.frameRate : kDefaultRate;
  m_playing = true;
  SetTimer(kPlayTimer, UINT(1000.0 / rate + 0.5), nullptr);
}

void CShockwaveFlash::StopPlay() {
  if (m_playing && m_hWnd != nullptr) KillTimer(kPlayTimer);
  m_playing = false;
}

void CShockwaveFlash::Paint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  if (m_shown != nullptr) {
    m_shown->Draw(&dc, 0, 0, 1.0f, 0);
  } else {
    const long colour = m_background < 0 ? 0xFFFFFF : m_background;
    dc.FillSolidRect(&client, COLORREF(colour));
  }
}

LRESULT CShockwaveFlash::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE: {
      const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      CRect client;
      GetClientRect(&client);
      SetDrawSize(client.Width(), client.Height());
      return result;
    }
    case WM_TIMER:
      if (wParam == kPlayTimer && m_playing) {
        const long total = GetTotalFrames();
        SetFrameNum(total > 0 && m_frame + 1 < total ? m_frame + 1 : 0);
        return 0;
      }
      break;
    case WM_DESTROY:
      StopPlay();
      break;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
