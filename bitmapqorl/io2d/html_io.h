// HTML pages ('IHTM', .htm, .html, ...), rendered into one RGB image.
//
// The page is drawn by the WebKitGTK browser engine in a program of its
// own, TessarinHtmlRender beside the library (or the one set with
// SetRendererProgram), so that the engine and its toolkit load only when a
// page is read and a page that hangs or crashes takes nothing else with it.
// The program lays the page out off screen at the rendering size, without
// border, scroll bars or any dialog, opening no window, starting no
// download and navigating nowhere but the page's own local file, and
// writes the visible part once the page has loaded.
//
// Every read is bounded in time: at the limit, or when the reading thread
// is cancelled, the program and the page's processes are ended and the
// read gives null. Only local files are read.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "bitmapqorl/io2d/two_d_io.h"
#include "qorltools/framework/web_page_view.h"

class HtmlIO : public C2DParser {
 public:
  explicit HtmlIO(CFileIo& io) : C2DParser(io) {}
  HtmlIO(const HtmlIO&) = default;
  HtmlIO& operator=(const HtmlIO&) = default;
  ~HtmlIO() override = default;

  // One RGB layer of the rendering size; the frame is ignored. Null with
  // the cause as the I/O error text when there is no engine or no display,
  // when the page does not load or the time limit passes; -1 when the file
  // cannot be opened, -9 for a rendering size outside 1 to kMaxSide, -11
  // when the thread was cancelled.
  CLayerBitmap* Read(const CXTString<wchar_t>& path, int frame) override;
  // The rendering size (800 x 600 until set). The driver's three-argument
  // request does not reach it.
  void SetNeededBitmapSize(int width, int height) { m_width = width, m_height = height; }
  using C2DParser::SetNeededBitmapSize;
  // How long one read may take, in milliseconds (kDefaultTimeLimit until set).
  void SetTimeLimit(int milliseconds) { m_timeLimit = milliseconds; }

  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }

  // The rendering program; empty (the default) for the one beside the
  // library.
  static void SetRendererProgram(const std::string& path);
  static std::string GetRendererProgram();

  static constexpr int kMaxSide = 8192;
  static constexpr int kDefaultTimeLimit = 20000;

 private:
  int m_width = 800;
  int m_height = 600;
  int m_timeLimit = kDefaultTimeLimit;
};

// A page of a web server (http or https), drawn by the same program, laid
// out at width x height and drawn whole (the picture is as tall as the
// page, height at least and kMaxWebPageHeight at most), with its links
// (see the program's source for what a page may do there: its own scripts
// do not run). False when there is no display
// or no program, when the page does not load in timeLimit milliseconds or
// stop is set.
bool RenderWebPage(const CXTString<wchar_t>& address, int width, int height, int timeLimit,
                   const std::atomic<bool>& stop, XWebPagePicture& picture);
// The program's links after a page's pixels: "KHL1", their count, then per
// link its rectangle (four 32-bit sides), the length of its address and the
// address in UTF-8 (without NUL). False for anything else; empty rectangles
// are left out.
bool ParseWebPageLinks(const uint8_t* data, size_t size, std::vector<XWebPageLink>& links);
inline constexpr int kMaxWebPageHeight = 8192;
inline constexpr uint32_t kMaxWebPageLinks = 1024;
inline constexpr uint32_t kMaxWebPageAddress = 4096;
inline constexpr size_t kMaxWebPageLinkBytes = 8 + kMaxWebPageLinks * (20 + size_t(kMaxWebPageAddress));
// Makes the framework's page views (the upgrade dialog's) draw their pages
// through RenderWebPage, or no longer.
void InstallWebPageRenderer(bool install);
