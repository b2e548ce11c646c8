/*
 * Shows a web page in a child window, as a picture with clickable links or as plain text in a
 * read-only edit control. Navigate starts a worker thread that draws the page or fetches its text,
 * fills a shared Fetch under its lock and posts a message to the window. OnPageArrived then takes
 * the result on the window's thread, so the worker touches no window state itself. The edit
 * control covers the client area for text and is hidden for a picture, which the view paints,
 * scrolls and hit-tests. A new page, or the end of the view, must go through Stop first, because
 * the thread has to be joined before it is replaced or destroyed.
 */
#include "qorltools/framework/web_page_view.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwctype>
#include <mutex>

#include "platform/win32/controls.h"
#include "platform/win32/gdi.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/scroll_bars.h"
#include "platform/win32/shell.h"
#include "platform/win32/window_input.h"
#include "platform/win32/unicode_units.h"
#include "qorltools/framework/drawing_helpers.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/services/xinternet.h"

namespace {

constexpr UINT kPageArrived = WM_APP + 0x316;
constexpr unsigned long kTimeoutMs = 10000;

std::atomic<XWebPageRenderer> g_renderer{nullptr};

bool IsWebAddress(const CXTString<wchar_t>& address) {
  const CXTString<wchar_t> lower = LowerCaseString(address);
  return lower.Find(L"https://") == 0 || lower.Find(L"http://") == 0;
}

// The page's text, fetched; empty when it cannot be had.
std::string FetchPage(const CXTString<wchar_t>& url, const std::atomic<bool>& stop) {
  std::string page;
  try {
    CXInternetSession session(nullptr, 1, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    session.SetOption(INTERNET_OPTION_CONNECT_TIMEOUT, kTimeoutMs);
    session.SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, kTimeoutMs);
    std::unique_ptr<CXStdioFile> file(session.OpenURL(url, 1, INTERNET_FLAG_RELOAD | INTERNET_FLAG_TRANSFER_BINARY));
    auto* http = dynamic_cast<CXHttpFile*>(file.get());
    unsigned long status = 0;
    // Only a plain 200 answer is read. Another status, or a file that is not an HTTP one, leaves
    // the page empty.
    if (http != nullptr && http->QueryInfoStatusCode(status) && status == 200) {
      char piece[4096];
      // The stop flag is looked at between pieces of 4096 bytes, so a read already under way
      // finishes or times out before Stop can return.
      while (!stop.load() && page.size() < CWebPageView::kMaxPageBytes) {
        const unsigned int n = file->Read(piece, sizeof piece);
        if (n == 0) break;
        // The last piece is cut so that the page never exceeds the limit, even when the limit
        // falls inside a piece.
        page.append(piece, std::min<size_t>(n, CWebPageView::kMaxPageBytes - page.size()));
      }
    }
    if (file != nullptr) file->Close();
  } catch (CXException*) {
    // A failure halfway drops what was read, so a partial page is not shown.
    page.clear();
  }
  XDeleteThreadException();
  return page;
}

// The picture as a bitmap to paint; null when it cannot be made.
HBITMAP PictureBitmap(const XWebPagePicture& picture) {
  // The byte count must match the size exactly, since the loop below trusts width and height: a 2
  // x 2 picture needs 12 bytes.
  if (picture.width < 1 || picture.height < 1 ||
      picture.rgb.size() != size_t(picture.width) * size_t(picture.height) * 3)
    return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -picture.height;  // top row first
  info.bmiHeader.biPlanes = 1;
  // At four bytes a pixel each row already ends on the four-byte boundary a DIB requires, so one
  // pointer can run through all rows without padding.
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr || bits == nullptr) return bitmap;
  auto* out = static_cast<uint8_t*>(bits);
  const uint8_t* in = picture.rgb.data();
  for (size_t i = 0, n = size_t(picture.width) * size_t(picture.height); i < n; ++i, in += 3, out += 4) {
    // The picture holds red, green, blue; the DIB wants blue, green, red. The pixel 10, 20, 30 is
    // stored as 30, 20, 10, 255.
    out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = 0xFF;
  }
  return bitmap;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The UTF-8 of a code point (none for a surrogate or beyond the range).
void AppendUtf8(std::string& out, unsigned long cp) {
  if (cp == 0 || (cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF) return;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // Two bytes carry 5 and 6 bits: U+00E9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9. The
    // longer forms below split the value the same way, six bits to each following byte.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A character reference at text[i] ('&'); the index after it, or i when it is none.
size_t DecodeReference(const std::string& text, size_t i, std::string& out) {
  const size_t end = text.find(';', i);
  // At most nine characters may stand between '&' and ';', enough for "#x" and seven digits. The
  // bound keeps a lone '&' from pairing with a semicolon far along in the text.
  if (end == std::string::npos || end - i > 10) return i;
  const std::string name = text.substr(i + 1, end - i - 1);
  static const struct {
    const char* name;
    // The names match in lower case only. "nbsp" becomes an ordinary space written straight to the
    // output, so PageText does not fold a run of them into one.
    unsigned long cp;
  } kNamed[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", ' '}};
  for (const auto& n : kNamed)
    if (name == n.name) {
      AppendUtf8(out, n.cp);
      return end + 1;
    }
  if (name.size() >= 2 && name[0] == '#') {
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string digits = name.substr(hex ? 2 : 1);
    // Seven digits, hexadecimal at most 0xFFFFFFF, cannot overflow the 32 bits of cp.
    if (digits.empty() || digits.size() > 7) return i;
    unsigned long cp = 0;
    for (char c : digits) {
      const int d = std::isdigit(static_cast<unsigned char>(c))                 ? c - '0'
                    : hex && std::isxdigit(static_cast<unsigned char>(c))       ? (std::tolower(c) - 'a' + 10)
                                                                                : -1;
      if (d < 0) return i;
      // For "&#x41;" this runs 4, then 4 * 16 + 1 = 65, the letter A.
      cp = cp * (hex ? 16 : 10) + static_cast<unsigned long>(d);
    }
    // A number AppendUtf8 refuses, such as "&#0;", adds nothing but still counts as a reference,
    // so its source text disappears.
    AppendUtf8(out, cp);
    return end + 1;
  }
  return i;
}

}  // namespace

// What the fetching thread and the view share.
struct CWebPageView::Fetch {
  // Guards page, picture, drawn and done. The stop flag is atomic because it is read while the
  // lock is not held, and notify is set before the thread starts.
  std::mutex lock;
  std::string page;
  XWebPagePicture picture;
  bool drawn = false;
  bool done = false;
  std::atomic<bool> stop{false};
  HWND notify = nullptr;
};

BEGIN_MESSAGE_MAP(CWebPageView, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_VSCROLL()
ON_WM_MOUSEWHEEL()
ON_WM_SETCURSOR()
ON_MESSAGE(kPageArrived, OnPageArrived)
END_MESSAGE_MAP()

CWebPageView::CWebPageView() = default;

// The thread is joined while the window still exists, as it posts to that window. With the window
// gone, DropPicture skips the scroll bar and just frees the bitmap.
CWebPageView::~CWebPageView() {
  Stop();
  if (m_hWnd != nullptr) DestroyWindow();
  DropPicture();
}

// Navigate reads the renderer once as it starts, so a change here affects later pages and not one
// already on its way.
void CWebPageView::SetRenderer(XWebPageRenderer renderer) { g_renderer.store(renderer); }
XWebPageRenderer CWebPageView::GetRenderer() { return g_renderer.load(); }

// Links, pressed index and height belong to the bitmap and are reset with it. The height goes to
// zero before ScrollTo, which then computes an empty range.
void CWebPageView::DropPicture() {
  if (m_picture != nullptr) ::DeleteObject(m_picture);
  m_picture = nullptr;
  m_links.clear();
  m_pressed = -1;
  m_pictureHeight = 0;
  if (m_hWnd != nullptr) ScrollTo(0);
}

// Every change of the offset goes through here, so callers may pass values out of range. With a
// picture 1500 high and a client area 600 high the offset is held within 0 to 900.
void CWebPageView::ScrollTo(int offset) {
  RECT client{};
  GetClientRect(&client);
  const int most = std::max(0, m_pictureHeight - int(client.bottom));
  m_scroll = std::clamp(offset, 0, most);
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  // The range is inclusive: with nMax 1499 and nPage 600 the bar's last position is 1499 - 600 + 1
  // = 900, the same limit as above.
  info.nMax = std::max(0, m_pictureHeight - 1);
  info.nPage = UINT(std::max(0, int(client.bottom)));
  info.nPos = m_scroll;
  ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
  Invalidate(FALSE);
}

void CWebPageView::OnVScroll(UINT code, UINT, CScrollBar*) {
  if (m_picture == nullptr) return;
  RECT client{};
  GetClientRect(&client);
  constexpr int kLine = 40;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  // The position is asked from the bar because the one in the scroll message has just 16 bits, too
  // few for a very tall page.
  info.fMask = SIF_TRACKPOS;
  ::GetScrollInfo(m_hWnd, SB_VERT, &info);
  switch (code) {
    case SB_LINEUP: ScrollTo(m_scroll - kLine); break;
    case SB_LINEDOWN: ScrollTo(m_scroll + kLine); break;
    case SB_PAGEUP: ScrollTo(m_scroll - int(client.bottom)); break;
    case SB_PAGEDOWN: ScrollTo(m_scroll + int(client.bottom)); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: ScrollTo(info.nTrackPos); break;
    case SB_TOP: ScrollTo(0); break;
    case SB_BOTTOM: ScrollTo(m_pictureHeight); break;
    default: break;
  }
}

// A positive delta, the wheel turned away from the user, lowers the offset. Without a picture the
// message is reported as not handled.
BOOL CWebPageView::OnMouseWheel(UINT, short delta, CPoint) {
  if (m_picture == nullptr) return FALSE;
  // Three lines of 40 pixels a notch.
  ScrollTo(m_scroll - delta / WHEEL_DELTA * 120);
  return TRUE;
}

// The flag must be set before the join, or the caller would wait for the whole page. The call
// blocks until the renderer or the current read gives up. Afterwards m_fetch is null, which makes
// OnPageArrived ignore a message still in the queue.
void CWebPageView::Stop() {
  if (m_fetch != nullptr) m_fetch->stop.store(true);
  if (m_thread.joinable()) m_thread.join();
  m_fetch.reset();
}

bool CWebPageView::CreateView(CWnd* parent, const RECT& rect, UINT id) {
  // The scroll bar of a drawn page is always there, so that the page is
  // laid out for the room it leaves.
  if (CreateEx(0, AfxRegisterWndClass(0, nullptr, ::GetSysColorBrush(COLOR_WINDOW)), L"",
               WS_CHILD | WS_VISIBLE | WS_VSCROLL, rect, parent, id) == FALSE)
    return false;
  ScrollTo(0);
  return true;
}

int CWebPageView::OnCreate(CREATESTRUCTW* create) {
  if (CWnd::OnCreate(create) == -1) return -1;
  RECT client;
  GetClientRect(&client);
  m_text = ::CreateWindowExW(0, WC_EDIT, L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 0, 0,
                             client.right, client.bottom, m_hWnd, nullptr, nullptr, nullptr);
  if (m_text == nullptr) return -1;
  if (CFont* font = GetNormalFont()) ::SendMessageW(m_text, WM_SETFONT, WPARAM(HFONT(*font)), FALSE);
  return 0;
}

// The edit control is sized even while a picture hides it, so it fits when Navigate shows it
// again.
void CWebPageView::OnSize(UINT, int width, int height) {
  if (m_text != nullptr) ::MoveWindow(m_text, 0, 0, width, height, TRUE);
}

// Whatever was shown is cleared before the address is checked, so a refused address leaves an
// empty view.
bool CWebPageView::Navigate(const CXTString<wchar_t>& address) {
  Stop();
  m_shown.Empty();
  m_done = false;
  DropPicture();
  // A text page hides this bar. It has to be back before the client area is measured below, since
  // the page is drawn at that width.
  if (m_hWnd != nullptr) ::ShowScrollBar(m_hWnd, SB_VERT, TRUE);
  if (m_text != nullptr) {
    ::SetWindowTextW(m_text, L"");
    ::ShowWindow(m_text, SW_SHOW);
  }
  if (m_hWnd == nullptr || !IsWebAddress(address)) return false;
  m_fetch = std::make_shared<Fetch>();
  m_fetch->notify = m_hWnd;
  // The thread holds its own share of the Fetch and its own url value, so it depends on neither
  // the view's member nor the caller's string.
  std::shared_ptr<Fetch> fetch = m_fetch;
  const CXTString<wchar_t> url = address;
  RECT client{};
  GetClientRect(&client);
  const XWebPageRenderer renderer = GetRenderer();
  m_thread = std::thread([fetch, url, renderer, client] {
    XWebPagePicture picture;
    const bool drawn = renderer != nullptr && client.right > 0 && client.bottom > 0 &&
                       renderer(url, client.right, client.bottom, fetch->stop, picture);
    // A page the renderer cannot draw still shows its text.
    std::string page = drawn || fetch->stop.load() ? std::string() : FetchPage(url, fetch->stop);
    std::lock_guard<std::mutex> guard(fetch->lock);
    fetch->page = std::move(page);
    if (drawn) fetch->picture = std::move(picture);
    fetch->drawn = drawn;
    fetch->done = true;
    // The message is posted, not sent: the window's thread may be waiting in Stop for this one to
    // end, and a sent message would leave both waiting.
    if (!fetch->stop.load()) ::PostMessageW(fetch->notify, kPageArrived, 0, 0);
  });
  return true;
}

LRESULT CWebPageView::OnPageArrived(WPARAM, LPARAM) {
  if (m_fetch == nullptr) return 0;
  std::string page;
  XWebPagePicture picture;
  bool drawn = false;
  {
    std::lock_guard<std::mutex> guard(m_fetch->lock);
    // A message left over from an earlier page can arrive while the present one is still being
    // fetched; it is ignored here.
    if (!m_fetch->done) return 0;
    page = m_fetch->page;
    drawn = m_fetch->drawn;
    if (drawn) picture = std::move(m_fetch->picture);
  }
  if (m_thread.joinable()) m_thread.join();
  m_done = true;
  if (drawn) m_picture = PictureBitmap(picture);
  if (m_picture != nullptr) {
    m_pictureHeight = picture.height;
    // Only what lies on the picture can be clicked.
    const RECT shown{0, 0, picture.width, picture.height};
    for (XWebPageLink& link : picture.links) {
      RECT inside{};
      // The link's area is cut to the picture: in one 800 wide, a link from 780 to 860 keeps 780
      // to 800. Links that lie outside it or lead to other schemes are dropped.
      if (::IntersectRect(&inside, &link.area, &shown) && IsWebAddress(link.address)) {
        link.area = inside;
        m_links.push_back(std::move(link));
      }
    }
    if (m_text != nullptr) ::ShowWindow(m_text, SW_HIDE);
    ScrollTo(0);
    return 0;
  }
  // A failed fetch also ends here, with an empty page: m_done is set and the shown text is empty.
  m_shown = PageText(page);
  // The text scrolls in its own control.
  ::ShowScrollBar(m_hWnd, SB_VERT, FALSE);
  // The edit control breaks lines at CR LF.
  CXTString<wchar_t> shown = m_shown;
  shown.Replace(L"\n", L"\r\n");
  if (m_text != nullptr) ::SetWindowTextW(m_text, shown);
  return 0;
}

void CWebPageView::OnPaint() {
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(m_hWnd, &paint);
  RECT client{};
  GetClientRect(&client);
  ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_WINDOW));
  if (m_picture != nullptr) {
    HDC source = ::CreateCompatibleDC(dc);
    HGDIOBJ old = ::SelectObject(source, m_picture);
    // The row at m_scroll goes to the top of the client area, and no more rows are copied than
    // remain: 1500 rows at offset 1000 leave 500. The fill above covers whatever the picture does
    // not reach.
    BITMAP size{};
    ::GetObjectW(m_picture, sizeof size, &size);
    ::BitBlt(dc, 0, 0, size.bmWidth, std::min(int(size.bmHeight) - m_scroll, int(client.bottom)), source, 0, m_scroll,
             SRCCOPY);
    ::SelectObject(source, old);
    ::DeleteDC(source);
  }
  ::EndPaint(m_hWnd, &paint);
}

// OnPaint fills the whole client area itself, so erasing first would only add flicker.
BOOL CWebPageView::OnEraseBkgnd(CDC*) { return TRUE; }

// Link areas are in picture pixels, so a point at y 50 with the page scrolled by 900 is tested at
// 950. Where links overlap the first wins. The pointer leads into m_links and is good until the
// links are next changed.
const XWebPageLink* CWebPageView::LinkAt(POINT point) const {
  point.y += m_scroll;
  for (const XWebPageLink& link : m_links)
    if (::PtInRect(&link.area, point)) return &link;
  return nullptr;
}

void CWebPageView::OnLButtonDown(UINT, CPoint point) {
  const XWebPageLink* link = LinkAt(point);
  // An index is kept, and DropPicture resets it, so a press on one page cannot be completed on the
  // next.
  m_pressed = link != nullptr ? int(link - m_links.data()) : -1;
}

void CWebPageView::OnLButtonUp(UINT, CPoint point) {
  const XWebPageLink* link = LinkAt(point);
  const int pressed = m_pressed;
  m_pressed = -1;
  // A link opens when the button went down and up on it.
  if (link != nullptr && int(link - m_links.data()) == pressed) OpenLink(link->address);
}

BOOL CWebPageView::OnSetCursor(CWnd* window, UINT hitTest, UINT message) {
  // The cursor message carries no position, so the pointer is asked for and turned into client
  // coordinates for LinkAt.
  POINT at{};
  ::GetCursorPos(&at);
  ::ScreenToClient(m_hWnd, &at);
  if (hitTest == HTCLIENT && LinkAt(at) != nullptr) {
    ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
    return TRUE;
  }
  return CWnd::OnSetCursor(window, hitTest, message);
}

bool CWebPageView::OpenLink(const CXTString<wchar_t>& address) {
  // The method is public and takes any string, so the scheme is tested here again.
  if (!IsWebAddress(address)) return false;
  const std::string bytes = win32_text::ToUtf8(static_cast<const wchar_t*>(address), size_t(address.GetLength()));
  static const char kHex[] = "0123456789ABCDEF";
  std::string target;
  for (const unsigned char c : bytes) {
    // Non-ASCII characters are encoded byte by byte, so U+00E9 becomes "%C3%A9", and a space
    // becomes "%20". The percent sign is left alone, which keeps an address that is already
    // encoded from being encoded twice.
    if (c <= 0x20 || c >= 0x7F || std::strchr("\"<>\\^`{|}", c) != nullptr) {
      target += '%';
      target += kHex[c >> 4];
      target += kHex[c & 15];
    } else {
      target += char(c);
    }
  }
  return SHOpenWithDesktop(target.c_str());
}

CXTString<wchar_t> CWebPageView::GetShownText() const { return m_shown; }
bool CWebPageView::IsDone() const { return m_done; }

CXTString<wchar_t> CWebPageView::PageText(const std::string& html) {
  // The cut may fall inside a character; the lenient conversion at the end copes with the broken
  // bytes.
  const std::string page = html.substr(0, std::min(html.size(), kMaxPageBytes));
  std::string out;
  bool blank = false;  // a blank is pending
  // Ends the line unless the text is empty or already at a line start, so neighbouring blocks
  // leave no empty lines: "<p>a</p><p>b</p>" gives "a" and "b" on two lines.
  auto breakLine = [&] {
    while (!out.empty() && out.back() == ' ') out.pop_back();
    if (!out.empty() && out.back() != '\n') out += '\n';
    blank = false;
  };
  size_t i = 0;
  while (i < page.size()) {
    const char c = page[i];
    if (c == '<') {
      const size_t close = page.find('>', i + 1);
      if (close == std::string::npos) break;  // an unclosed tag ends the text
      std::string tag = Lower(page.substr(i + 1, close - i - 1));
      if (tag.rfind("!--", 0) == 0) {
        // A comment may hold '>' itself, so its end is searched for from behind "<!--" instead of
        // using the '>' found above. Without an end it swallows the rest of the page.
        const size_t end = page.find("-->", i + 4);
        i = end == std::string::npos ? page.size() : end + 3;
        continue;
      }
      const bool closing = !tag.empty() && tag[0] == '/';
      // The name ends at the first character that is no letter or digit, so "br/" and "p class=x"
      // give "br" and "p".
      size_t nameEnd = closing ? 1 : 0;
      while (nameEnd < tag.size() && std::isalnum(static_cast<unsigned char>(tag[nameEnd]))) ++nameEnd;
      const std::string name = tag.substr(closing ? 1 : 0, nameEnd - (closing ? 1 : 0));
      i = close + 1;
      if (!closing && (name == "script" || name == "style")) {
        const size_t end = Lower(page.substr(i)).find("</" + name);
        // The index lands on the closing tag, which the next round reads as an ordinary tag. Lower
        // keeps the length, so the offset found in the lowered copy fits the page.
        i = end == std::string::npos ? page.size() : i + end;
        continue;
      }
      static const char* const kBlocks[] = {"p", "br", "div", "li", "tr", "h1", "h2", "h3", "h4", "h5", "h6",
                                            "ul", "ol", "table", "title", "hr"};
      // Opening and closing tags both break the line. Other tags vanish without a blank, so
      // "<b>a</b>b" reads "ab".
      for (const char* b : kBlocks)
        if (name == b) {
          breakLine();
          break;
        }
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      // A blank is noted, not written, and comes out only when more text follows on the same line.
      // Runs collapse and lines neither start nor end with it.
      blank = !out.empty() && out.back() != '\n';
      ++i;
      continue;
    }
    if (blank) out += ' ', blank = false;
    if (c == '&') {
      const size_t next = DecodeReference(page, i, out);
      // An unchanged index means no reference, and the '&' is then copied as it stands.
      if (next != i) {
        i = next;
        continue;
      }
    }
    out += c;
    ++i;
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '\n')) out.pop_back();
  // A page's bytes that are no UTF-8 still show, as replacement characters.
  return CXTString<wchar_t>(win32_text::FromUtf8Lenient(out.data(), out.size()).c_str());
}
