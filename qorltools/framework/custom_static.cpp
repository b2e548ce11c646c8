/*
 * Draws a static control's window text as markup and turns its links into clickable rectangles.
 * DrawTextW splits the text into runs of one font and hands them to FormatText, which wraps and
 * draws a run and returns where the next one starts. A pass made while m_dirty is set also stores
 * the text size and the link rectangles, which later passes reuse. A change of text or enabled
 * state drops the rectangles, sets m_dirty and repaints. OnTimer and OnClicked test the cursor
 * against the rectangles, and a click ends in GotoURL, whose handlers are shared by the whole
 * process.
 */
#include "qorltools/framework/custom_static.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <cwctype>
#include <thread>

#include "platform/win32/controls.h"
#include "platform/win32/gdi.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_position.h"
#include "qorltools/framework/named_colors.h"
#include "qorltools/runtime/xexception.h"

extern char** environ;

namespace {

constexpr UINT_PTR kHoverTimer = 1;
constexpr UINT kHoverPeriod = 80;
constexpr wchar_t kSample[] = L"abcdefgABCDEFG";

std::atomic<CCustomStatic::LinkOpener> g_opener{nullptr};
std::atomic<CCustomStatic::HelpHandler> g_help{nullptr};

// Starts the program without a shell and reaps it in the background.
bool SpawnProgram(const std::vector<std::string>& args) {
  // The pointers in argv borrow the strings of args, so args must stay alive until the spawn call
  // returns. True means that the program was started, not that it succeeded.
  if (args.empty()) return false;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  // A finished child stays a zombie until someone waits for it. The detached thread does the
  // waiting, so the caller isn't held up while the program runs.
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  return true;
}

bool StartsWith(const wchar_t* text, const wchar_t* prefix) {
  return std::wcsncmp(text, prefix, std::wcslen(prefix)) == 0;
}

// The tag in exactly one of its two spellings.
bool IsTag(const wchar_t* text, const wchar_t* lower, const wchar_t* upper) {
  // Mixed case matches neither spelling: "<Br>" is no tag, and DrawTextW shows it as plain
  // characters.
  return StartsWith(text, lower) || StartsWith(text, upper);
}

// The prefix must be given in lower case, because only the characters of the text are folded.
bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
  const size_t n = std::wcslen(prefix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::towlower(wint_t(text[i])) != wint_t(prefix[i])) return false;
  return true;
}

std::wstring Trimmed(const std::wstring& s) {
  const size_t first = s.find_first_not_of(L" \t\r\n");
  if (first == std::wstring::npos) return {};
  // A non-blank character is known to exist here, so the backward search can't fail. For "  a b "
  // the first is at 2 and the last at 4, which gives the 3 characters "a b".
  return s.substr(first, s.find_last_not_of(L" \t\r\n") - first + 1);
}

std::string Utf8(const std::wstring& s) {
  const XCW2A narrow(s.c_str(), xEncodingUtf8);
  const char* p = narrow;
  return p != nullptr ? std::string(p) : std::string();
}

// An address that opens no program of its own: http, https or mailto,
// without control characters.
bool IsSafeAddress(const std::wstring& target) {
  if (!(StartsWithNoCase(target, L"http://") || StartsWithNoCase(target, L"https://") ||
        StartsWithNoCase(target, L"mailto:")))
    return false;
  return std::none_of(target.begin(), target.end(), [](wchar_t c) { return c < 0x20 || c == 0x7F; });
}

// The folder to show for an "explore:" item: an existing absolute path
// without control characters; a folder itself, else the folder holding it.
bool ExploreFolder(const std::wstring& item, std::string& folder) {
  if (item.empty() || item[0] != L'/' ||
      std::any_of(item.begin(), item.end(), [](wchar_t c) { return c < 0x20 || c == 0x7F; }))
    return false;
  const std::string path = Utf8(item);
  struct stat info{};
  // stat follows symbolic links: a link to a folder counts as a folder, and a dangling link is
  // refused.
  if (::stat(path.c_str(), &info) != 0) return false;
  if (S_ISDIR(info.st_mode)) {
    folder = path;
    return true;
  }
  const size_t slash = path.rfind('/');
  // The path starts with '/', so a slash is found. "/home/a.txt" gives "/home"; for "/a.txt" the
  // slash is at 0 and the cut would leave an empty string, hence the root.
  folder = slash == 0 ? std::string("/") : path.substr(0, slash);
  return true;
}

void SetFaceName(LOGFONTW& font, const std::wstring& face) {
  // A face name too long for the fixed array is cut, with one place kept for the terminator.
  const size_t n = std::min(face.size(), sizeof(font.lfFaceName) / sizeof(wchar_t) - 1);
  std::wmemcpy(font.lfFaceName, face.data(), n);
  font.lfFaceName[n] = L'\0';
}

}  // namespace

IMPLEMENT_DYNAMIC(CCustomStatic, CStatic)

BEGIN_MESSAGE_MAP(CCustomStatic, CStatic)
  ON_WM_PAINT()
  ON_WM_TIMER()
  ON_WM_SETCURSOR()
  ON_WM_DESTROY()
  ON_CONTROL_REFLECT(STN_CLICKED, OnClicked)
END_MESSAGE_MAP()

CCustomStatic::CCustomStatic()
    : m_bkColor(::GetSysColor(COLOR_BTNFACE)),
      m_textColor(::GetSysColor(COLOR_BTNTEXT)),
      m_linkCursor(::LoadCursorW(nullptr, IDC_HAND)) {}

CCustomStatic::~CCustomStatic() {
  DeleteAnchors();
  m_font.DeleteObject();
}

COLORREF CCustomStatic::SetBkColor(COLORREF color) {
  const COLORREF old = m_bkColor;
  m_bkColor = color;
  // From now on DrawTextW fills with m_bkColor and no longer asks the parent for a brush. Nothing
  // is repainted here; the colour shows with the next paint.
  m_ownBackground = 1;
  return old;
}

COLORREF CCustomStatic::SetTextColor(COLORREF color) {
  const COLORREF old = m_textColor;
  m_textColor = color;
  return old;
}

CRect CCustomStatic::GetAnchor(size_t index) const {
  if (index >= m_anchors.size()) throw CXInvalidArgException();
  return *m_anchors[index];
}

// The reference points into m_targets, so it lasts only until DeleteAnchors runs, which a change
// of text or enabled state brings about.
const CXTString<wchar_t>& CCustomStatic::GetAnchorTarget(size_t index) const {
  if (index >= m_targets.size()) throw CXInvalidArgException();
  return m_targets[index];
}

void CCustomStatic::SetLinkHandlers(LinkOpener opener, HelpHandler help) {
  g_opener.store(opener);
  g_help.store(help);
}

// Rectangle i belongs to target i, so the two vectors are cleared together and filled together.
void CCustomStatic::DeleteAnchors() {
  m_anchors.clear();
  m_targets.clear();
}

int CCustomStatic::IsBlank(const wchar_t* text) {
  if (text == nullptr) return 1;
  for (; *text != 0; ++text)
    if (*text != L' ' && *text != L'\t') return 0;
  return 1;
}

// Null reports from WM_GETFONT are normal: they mean that the control uses the system font. The
// same stock font serves before a window exists and when the reported handle can't be read.
void CCustomStatic::BaseFont(LOGFONTW& font) {
  font = LOGFONTW{};
  HGDIOBJ reported = m_hWnd != nullptr ? HGDIOBJ(SendMessage(WM_GETFONT)) : nullptr;
  if (reported == nullptr || ::GetObjectW(reported, sizeof font, &font) == 0)
    ::GetObjectW(::GetStockObject(SYSTEM_FONT), sizeof font, &font);
}

// SS_NOTIFY is what makes a static control send STN_CLICKED; without it OnClicked would not run.
// The font made here gives DrawTextW something to select before its first run.
void CCustomStatic::PreSubclassWindow() {
  ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, LONG_PTR(GetStyle() | SS_NOTIFY));
  CStatic::PreSubclassWindow();
  LOGFONTW font;
  BaseFont(font);
  m_font.DeleteObject();
  m_font.CreateFontIndirect(&font);
}

// Half the space left over on a centred axis: a client 200 wide with text 120 wide gives 40. Text
// larger than the client gives a negative offset and sticks out equally at both ends. Either the
// window style or m_flags can ask for centring.
CXSize CCustomStatic::GetCenterOffset(const CXSize& size) const {
  CRect client;
  ::GetClientRect(m_hWnd, &client);
  const DWORD style = GetStyle();
  CXSize offset;
  if ((style & SS_CENTERIMAGE) == SS_CENTERIMAGE || (m_flags & kCenterVertically) != 0)
    offset.cy = (client.Height() - size.cy) / 2;
  if ((style & 0x3) == SS_CENTER || (m_flags & kCenterHorizontally) != 0) offset.cx = (client.Width() - size.cx) / 2;
  return offset;
}

// Runs the full layout against a memory context, so nothing reaches the screen. While m_dirty is
// set this has lasting effects too: the link rectangles are collected and m_dirty is cleared.
CXSize CCustomStatic::GetTextSize() {
  if (m_hWnd == nullptr) return CXSize();
  HDC client = ::GetDC(m_hWnd);
  CDC memory;
  memory.Attach(::CreateCompatibleDC(client));
  ::ReleaseDC(m_hWnd, client);
  return DrawTextW(&memory, true);
}

CXSize CCustomStatic::DrawTextW(CDC* cdc, bool measureOnly) {
  HDC dc = cdc != nullptr ? cdc->GetSafeHdc() : nullptr;
  if (dc == nullptr || m_hWnd == nullptr) return CXSize();
  // 1. The text, line feeds as "<br>".
  const int length = ::GetWindowTextLengthW(m_hWnd);
  std::wstring raw(size_t(length) + 1, L'\0');
  ::GetWindowTextW(m_hWnd, raw.data(), length + 1);
  raw.resize(std::wcslen(raw.c_str()));
  std::wstring text;
  // A carriage return in front of the line feed stays in the text and is skipped by FormatText:
  // "a\r\nb" becomes "a\r<br>b" and breaks once.
  for (wchar_t c : raw) {
    if (c == L'\n') text += L"<br>";
    else text += c;
  }
  // 2.
  COLORREF color = m_textColor;
  COLORREF background = m_bkColor;
  ::SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = ::SelectObject(dc, HGDIOBJ(HFONT(m_font)));
  // 3.
  CRect area;
  ::GetClientRect(m_hWnd, &area);
  CXSize offset;
  // Measuring lets the text run down to the height of the screen, so lines below the client's
  // bottom count as well. The width stays the client's, which makes both kinds of pass wrap alike.
  if (measureOnly) area.bottom = ::GetSystemMetrics(SM_CYSCREEN);
  else offset = GetCenterOffset(m_textSize);
  // 4.
  HWND parent = ::GetParent(m_hWnd);
  HBRUSH brush = nullptr;
  // The parent's brush stays the parent's and isn't deleted here, unlike the one made below. A
  // text colour that the parent sets in the context has no effect, since it is set again for each
  // run.
  if (m_ownBackground == 0 && parent != nullptr)
    brush = HBRUSH(::SendMessageW(parent, WM_CTLCOLORSTATIC, WPARAM(dc), LPARAM(m_hWnd)));
  if (brush != nullptr) {
    LOGBRUSH logBrush{};
    if (::GetObjectW(brush, sizeof logBrush, &logBrush) != 0) background = logBrush.lbColor;
    ::FillRect(dc, &area, brush);
  } else {
    HBRUSH own = ::CreateSolidBrush(m_bkColor);
    ::FillRect(dc, &area, own);
    ::DeleteObject(own);
  }
  const COLORREF baseColor = color, baseBackground = background;
  // 5.
  LOGFONTW base;
  BaseFont(base);
  LOGFONTW working = base;
  // These are nesting depths, not switches: "<b><b>x</b>y" leaves y bold. A closing tag at depth 0
  // is ignored.
  m_underline = m_bold = m_italic = m_strike = 0;
  m_inLink = 0;
  int x = 0;
  CXSize result;
  CXTString<wchar_t> target;
  const bool enabled = (GetStyle() & WS_DISABLED) == 0;
  // 6.
  size_t at = 0;
  // Moves past the next '>'. A tag that isn't closed swallows the rest of the text, which also
  // ends the loop.
  auto consumeTag = [&] {
    const size_t gt = text.find(L'>', at);
    at = gt == std::wstring::npos ? text.size() : gt + 1;
  };
  while (at < text.size()) {
    const wchar_t* rest = text.c_str() + at;
    auto counter = [&](int& depth, int step) {
      if (step > 0) ++depth;
      else if (depth > 0) --depth;
      consumeTag();
    };
    if (IsTag(rest, L"<b>", L"<B>")) { counter(m_bold, 1); continue; }
    if (IsTag(rest, L"</b>", L"</B>")) { counter(m_bold, -1); continue; }
    if (IsTag(rest, L"<i>", L"<I>")) { counter(m_italic, 1); continue; }
    if (IsTag(rest, L"</i>", L"</I>")) { counter(m_italic, -1); continue; }
    if (IsTag(rest, L"<u>", L"<U>")) { counter(m_underline, 1); continue; }
    if (IsTag(rest, L"</u>", L"</U>")) { counter(m_underline, -1); continue; }
    if (IsTag(rest, L"<strike>", L"<STRIKE>")) { counter(m_strike, 1); continue; }
    if (IsTag(rest, L"</strike>", L"</STRIKE>")) { counter(m_strike, -1); continue; }
    if (IsTag(rest, L"<font", L"<FONT")) {
      const size_t gt = text.find(L'>', at);
      // The 5 skips "<font". In <font size="2"> the '>' is at 14, so the 9 characters of size="2"
      // with the blank before it remain.
      std::wstring attributes = text.substr(at + 5, gt == std::wstring::npos ? std::wstring::npos : gt - at - 5);
      consumeTag();
      size_t p = 0;
      while (p < attributes.size()) {
        if (attributes[p] == L' ') {
          ++p;
          continue;
        }
        const wchar_t* a = attributes.c_str() + p;
        int kind = -1;
        size_t nameLength = 0;
        static const wchar_t* const kNames[4][2] = {
            {L"color", L"COLOR"}, {L"bgcolor", L"BGCOLOR"}, {L"face", L"FACE"}, {L"size", L"SIZE"}};
        for (int k = 0; k < 4 && kind < 0; ++k)
          if (IsTag(a, kNames[k][0], kNames[k][1])) kind = k, nameLength = std::wcslen(kNames[k][0]);
        // An unknown attribute is skipped up to the next blank, where the search for a name
        // resumes.
        if (kind < 0) {
          const size_t space = attributes.find(L' ', p);
          p = space == std::wstring::npos ? attributes.size() : space;
          continue;
        }
        const size_t open = attributes.find(L'"', p + nameLength);
        if (open == std::wstring::npos) break;
        const size_t close = attributes.find(L'"', open + 1);
        // With no closing quote the scan goes on behind the opening one. Each way through the loop
        // moves p forward, so it ends on malformed input too.
        if (close == std::wstring::npos) {
          p = open + 1;
          continue;
        }
        const std::wstring value = attributes.substr(open + 1, close - open - 1);
        p = close + 1;
        const CXTString<wchar_t> v(value.c_str());
        if (kind == 0) color = CXNamedColors(v).Get();
        else if (kind == 1) background = CXNamedColors(v).Get();
        else if (kind == 2) SetFaceName(working, value);
        else working.lfHeight -= LONG(std::wcstol(value.c_str(), nullptr, 10));
      }
      continue;
    }
    if (IsTag(rest, L"</font>", L"</FONT>")) {
      // Font tags aren't stacked: one </font> undoes all that were opened before it and returns to
      // the colours, face and size of the start.
      color = baseColor, background = baseBackground, working = base;
      consumeTag();
      continue;
    }
    if (IsTag(rest, L"<a href=", L"<A HREF=")) {
      const size_t gt = text.find(L'>', at);
      const size_t end = gt == std::wstring::npos ? text.size() : gt;
      // The target is cut out by position, one character dropped at each end for the quotes. In <a
      // href="abc"> the '>' is at 13, so 3 characters are taken from 9. The length test keeps the
      // unsigned subtraction from wrapping on a shorter tag.
      const std::wstring inside = end >= at + 10 ? text.substr(at + 9, end - 1 - (at + 9)) : std::wstring();
      target = CXTString<wchar_t>(Trimmed(inside).c_str());
      consumeTag();
      // A disabled control shows the link grey and leaves m_inLink at 0, so no rectangle is
      // collected and a click finds nothing.
      if (enabled) {
        m_inLink = 1;
        color = RGB(0, 0, 255);
      } else {
        color = ::GetSysColor(COLOR_GRAYTEXT);
      }
      ++m_underline;
      continue;
    }
    if (IsTag(rest, L"</a>", L"</A>")) {
      color = m_textColor;
      m_inLink = 0;
      if (m_underline > 0) --m_underline;
      consumeTag();
      continue;
    }
    // 7. A run of text.
    std::wstring run;
    const size_t lt = text.find(L'<', at);
    if (lt == std::wstring::npos) {
      run = text.substr(at);
      at = text.size();
    } else if (IsTag(rest, L"<br>", L"<BR>")) {
      run = L"\r\n";
      at += 4;
    } else if (lt == at) {
      // A '<' that starts no known tag is drawn alone, and what follows it is read as text: "1 <
      // 2" gives the runs "1 ", "<" and " 2".
      run = L"<";
      ++at;
    } else {
      run = text.substr(at, lt - at);
      at = lt;
    }
    // 8.
    working.lfWeight = m_bold > 0 ? 700 : 400;
    working.lfItalic = BYTE(m_italic != 0);
    working.lfUnderline = BYTE(m_underline != 0);
    working.lfStrikeOut = BYTE(m_strike != 0);
    ::SelectObject(dc, oldFont);
    // GDI doesn't delete a font that is selected in a context, so the old font goes back in first.
    m_font.DeleteObject();
    m_font.CreateFontIndirect(&working);
    ::SelectObject(dc, HGDIOBJ(HFONT(m_font)));
    ::SetTextColor(dc, color);
    ::SetBkColor(dc, background);
    std::vector<CRect> pieces;
    // Rectangles are collected just once per change; otherwise each repaint would add them again.
    const bool collect = m_inLink != 0 && m_dirty != 0;
    int widest = 0;
    // The returned x and the updated area.top are where the next run continues, so a change of
    // font in mid-line doesn't break the line.
    x = FormatText(dc, run.c_str(), &area, x, widest, offset, collect ? &pieces : nullptr);
    result.cx = std::max<LONG>(result.cx, x);
    // 9.
    if (collect) {
      // A link wrapped over several lines yields one rectangle per line, all with the same target.
      for (const CRect& piece : pieces) {
        m_anchors.push_back(std::make_unique<CRect>(piece));
        m_targets.push_back(target);
      }
      if (m_hoverTimer == 0) {
        SetTimer(kHoverTimer, kHoverPeriod);
        m_hoverTimer = 1;
      }
    }
  }
  // 10.
  SIZE sample{};
  ::GetTextExtentPoint32W(dc, kSample, int(std::wcslen(kSample)), &sample);
  // area.top is now the top of the last line, so one more line height gives the bottom: two lines
  // of 16 make 16 + 16 = 32.
  result.cy = std::min<LONG>(area.top + sample.cy, area.bottom);
  ::SelectObject(dc, oldFont);
  // 11.
  if (m_dirty != 0) {
    // A measuring pass lays the text out without an offset, so its rectangles are moved here to
    // where the drawing pass will put the text.
    m_textSize = result;
    const CXSize shift = GetCenterOffset(result);
    for (auto& anchor : m_anchors) anchor->OffsetRect(shift.cx, shift.cy);
    m_dirty = 0;
  }
  return result;
}

// Wraps greedily: a word is added, the whole line measured, and the word taken back if the line
// has grown too wide. On entry area->top is the current line and x the place in it; on return
// area->top is the line reached.
int CCustomStatic::FormatText(HDC dc, const wchar_t* text, RECT* area, int x, int& widest, CXSize offset,
                              std::vector<CRect>* pieces) {
  widest = 0;
  int y = area->top;
  if (y >= area->bottom - 1) return 0;
  SIZE sample{};
  ::GetTextExtentPoint32W(dc, kSample, int(std::wcslen(kSample)), &sample);
  const int lineHeight = int(sample.cy);
  const size_t n = std::wcslen(text);
  size_t pos = 0;
  int end = 0;
  std::wstring buffer;
  auto measure = [&](const std::wstring& s) {
    SIZE size{};
    ::GetTextExtentPoint32W(dc, s.c_str(), int(s.size()), &size);
    return int(size.cx);
  };
  auto drawLine = [&] {
    const int cx = measure(buffer);
    const int dx = offset.cx + x + area->left, dy = offset.cy + y;
    if (y <= area->bottom - lineHeight && !IsBlank(buffer.c_str()))
      ::TextOutW(dc, dx, dy, buffer.c_str(), int(buffer.size()));
    buffer.clear();
    // The line advances only while text remains, so that the next run can go on in the same one.
    if (pos < n) y += lineHeight;
    if (pieces != nullptr) pieces->emplace_back(dx, dy, dx + cx, dy + lineHeight);
    end = area->left + x + cx;
    x = 0;
  };
  while (pos < n && y < area->bottom) {
    const size_t lineStart = pos;
    bool firstTry = true;
    bool again = true;
    while (again) {
      again = false;
      pos = lineStart;
      buffer.clear();
      // Blanks at the left edge are dropped, but after earlier text they separate two runs, as in
      // "<b>a</b> b".
      for (; pos < n && text[pos] == L' '; ++pos)
        if (x > 0) buffer += L' ';
      for (;;) {
        const size_t wordStart = pos;
        const size_t kept = buffer.size();
        bool lineBreak = false;
        for (; pos < n && text[pos] == L' '; ++pos) buffer += L' ';
        if (pos < n && text[pos] == L'\r') {
          ++pos;
        } else if (pos < n && text[pos] == L'\n') {
          buffer.clear();
          ++pos;
          lineBreak = true;
        } else {
          for (; pos < n && text[pos] != L' ' && text[pos] != L'\r' && text[pos] != L'\n'; ++pos)
            buffer += text[pos];
        }
        const int w = measure(buffer);
        widest = std::max(widest, w);
        // Five pixels stay free at the right. With a right edge of 200 and x at 40, a width of 154
        // still fits.
        if (w < area->right - x - 5) {
          if (lineBreak) {
            x = 0;
            y += lineHeight;
            drawLine();
            break;
          }
          if (pos >= n) {
            drawLine();
            break;
          }
          continue;
        }
        // Takes the last word back and draws what came before it; the next line then starts with
        // that word.
        if (kept > 0 && wordStart > lineStart) {
          buffer.resize(kept);
          pos = wordStart;
          drawLine();
          break;
        }
        if (!firstTry) {
          // Wider than a whole line: drawn as it is (clipped), and the
          // layout goes on after it.
          drawLine();
          break;
        }
        // Nothing can be taken back, so the line is tried again one lower, from the left edge.
        // firstTry limits this to one repeat, without which a very wide word would loop forever.
        buffer.clear();
        x = 0;
        y += lineHeight;
        firstTry = false;
        again = true;
        break;
      }
    }
  }
  // Once no full line fits, the top is set to the bottom, and later runs return at the check on
  // entry.
  area->top = y > area->bottom - lineHeight ? area->bottom : y;
  return end;
}

void CCustomStatic::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  ::IntersectClipRect(dc.GetSafeHdc(), client.left, client.top, client.right, client.bottom);
  if (m_dirty != 0) {
    const DWORD style = GetStyle();
    if ((style & 0x3) == SS_CENTER) m_flags |= kCenterHorizontally;
    if ((style & SS_CENTERIMAGE) == SS_CENTERIMAGE) m_flags |= kCenterVertically;
    // Centring needs the size of the whole text before the first line is drawn, hence a measuring
    // pass first. Without centring the drawing pass itself collects the links.
    if (m_flags != 0) GetTextSize();
  }
  DrawTextW(&dc, false);
}

void CCustomStatic::OnTimer(UINT_PTR id) {
  if (id != kHoverTimer) {
    Default();
    return;
  }
  if (m_anchors.empty()) return;
  POINT cursor{};
  ::GetCursorPos(&cursor);
  for (const auto& anchor : m_anchors) {
    POINT corners[2] = {{anchor->left, anchor->top}, {anchor->right, anchor->bottom}};
    ::ClientToScreen(m_hWnd, &corners[0]);
    ::ClientToScreen(m_hWnd, &corners[1]);
    const RECT onScreen{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    if (::PtInRect(&onScreen, cursor)) {
      HCURSOR replaced = ::SetCursor(m_linkCursor);
      // Saved on the first tick over a link only; on the next tick the replaced cursor is already
      // the hand.
      if (m_replacedCursor == nullptr) m_replacedCursor = replaced;
      m_overLink = 1;
      return;
    }
  }
  m_overLink = 0;
  if (m_replacedCursor != nullptr) {
    ::SetCursor(m_replacedCursor);
    m_replacedCursor = nullptr;
  }
}

BOOL CCustomStatic::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
  // The base handler would set the control's normal cursor again on each mouse move and make the
  // hand flicker.
  if (m_overLink != 0) return FALSE;
  return CStatic::OnSetCursor(wnd, hitTest, message);
}

void CCustomStatic::OnDestroy() {
  if (m_hoverTimer != 0) {
    KillTimer(kHoverTimer);
    m_hoverTimer = 0;
  }
  Default();
}

void CCustomStatic::OnClicked() {
  // The click notification carries no position, so the cursor is asked for its own.
  POINT cursor{};
  ::GetCursorPos(&cursor);
  ::ScreenToClient(m_hWnd, &cursor);
  for (size_t i = 0; i < m_anchors.size(); ++i)
    if (::PtInRect(m_anchors[i].get(), cursor)) {
      GotoURL(GetAnchorTarget(i), SW_SHOW);
      return;
    }
}

LRESULT CCustomStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_SETTEXT && message != WM_ENABLE) return CStatic::WindowProc(message, wParam, lParam);
  // With redrawing off, the base class can't paint the raw markup while it stores the text.
  // m_dirty has to be set before RedrawWindow, which paints at once and collects the links anew.
  SendMessage(WM_SETREDRAW, FALSE);
  const LRESULT result = CStatic::WindowProc(message, wParam, lParam);
  DeleteAnchors();
  SendMessage(WM_SETREDRAW, TRUE);
  m_dirty = 1;
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  return result;
}

bool CCustomStatic::GotoURL(const CXTString<wchar_t>& target, int) {
  const wchar_t* t = target;
  const std::wstring text = t != nullptr ? std::wstring(t) : std::wstring();
  // The two prefixes are looked for anywhere in the target, help first; only a target with neither
  // is taken as an address. "hlp:120" calls the handler with 120, while "hlp:" without a number is
  // refused.
  if (const size_t help = text.find(L"hlp:"); help != std::wstring::npos) {
    const wchar_t* number = text.c_str() + help + 4;
    wchar_t* end = nullptr;
    const unsigned long context = std::wcstoul(number, &end, 10);
    if (end == number) return false;
    if (HelpHandler handler = g_help.load()) {
      handler(context);
      return true;
    }
    return false;
  }
  std::vector<std::string> argv;
  if (const size_t explore = text.find(L"explore:"); explore != std::wstring::npos) {
    std::string folder;
    if (!ExploreFolder(text.substr(explore + 8), folder)) return false;
    argv = {"xdg-open", folder};
  } else {
    const std::wstring address = Trimmed(text);
    if (!IsSafeAddress(address)) return false;
    argv = {"xdg-open", Utf8(address)};
  }
  LinkOpener opener = g_opener.load();
  // A custom opener gets the same arguments that would otherwise be spawned, and its result is
  // passed on.
  return opener != nullptr ? opener(argv) : SpawnProgram(argv);
}
