/*
 * Moves text between strings, files and a rich edit control, measures and paints the control's
 * content on other surfaces, and draws a slider over its parent's background. Text goes in and out
 * through stream callbacks that work on memory buffers, after a header check has chosen between
 * RTF and plain text. Measuring and painting both use FormatRange, which counts in twips, so pixel
 * sizes are converted on the way in and out. The slider first saves the parent's pixels when asked
 * to erase and copies them back during custom drawing.
 */
#include "qorltools/framework/rich_edit_helpers.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/mfc/file_dialog.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/item_views.h"
#include "platform/win32/kernel.h"
#include "qorltools/framework/window_helpers.h"

IMPLEMENT_DYNAMIC(CCustomRichEditCtrl, CRichEditCtrl)
IMPLEMENT_DYNAMIC(CCustomSlider, CSliderCtrl)

namespace {

constexpr char kRtfHeader[] = "{\\rtf";
constexpr int kHeaderLength = 5;
constexpr int kLastHeaderEnd = 10;  // the header's last character lies at most here

template <typename T>
bool HeaderIn(const T* text, int length) {
  if (text == nullptr) return false;
  // The header may follow a few other characters: it starts at index 6 at the latest, where its
  // last character is at 6 + 4 = 10. A zero or negative length never enters the loop.
  const int limit = std::min(length, kLastHeaderEnd + 1);
  for (int start = 0; start + kHeaderLength <= limit; ++start) {
    int k = 0;
    while (k < kHeaderLength && text[start + k] == T(kRtfHeader[k])) ++k;
    if (k == kHeaderLength) return true;
  }
  return false;
}

// Input from a buffer in the pieces the control asks for, never past its end.
struct ReadCursor {
  const BYTE* data;
  size_t size;
  size_t at = 0;
};

// Returning 0 means no error, and a piece of zero bytes ends the stream. If the control asks for
// 4096 at a time, 10000 bytes go over as 4096, 4096, 1808 and 0.
DWORD ReadPiece(DWORD_PTR cookie, BYTE* buffer, LONG size, LONG* done) {
  auto* cursor = reinterpret_cast<ReadCursor*>(cookie);
  const size_t left = cursor->size - cursor->at;
  const size_t n = std::min(left, size > 0 ? size_t(size) : size_t(0));
  if (n > 0) std::memcpy(buffer, cursor->data + cursor->at, n);
  cursor->at += n;
  *done = LONG(n);
  return 0;
}

// Appends to the string, so the caller starts with an empty one, and reports the whole piece as
// taken.
DWORD WritePiece(DWORD_PTR cookie, BYTE* buffer, LONG size, LONG* done) {
  auto* out = reinterpret_cast<std::string*>(cookie);
  if (size > 0) out->append(reinterpret_cast<const char*>(buffer), size_t(size));
  *done = size;
  return 0;
}

long StreamIn(CCustomRichEditCtrl& ctrl, int format, const void* data, size_t bytes) {
  // The cursor can live on the stack because the control makes its callbacks before StreamIn
  // returns.
  ReadCursor cursor{static_cast<const BYTE*>(data), bytes};
  EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&cursor), 0, &ReadPiece};
  return ctrl.StreamIn(format, stream);
}

long StreamOut(CCustomRichEditCtrl& ctrl, int format, std::string& bytes) {
  EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&bytes), 0, &WritePiece};
  return ctrl.StreamOut(format, stream);
}

bool HasWindow(const CCustomRichEditCtrl& ctrl) { return ctrl.m_hWnd != nullptr && ::IsWindow(ctrl.m_hWnd); }

// FORMATRANGE counts in twips, 1440 to the inch. At 96 pixels per inch, 200 pixels are 3000 twips.
// Divisions drop the remainder, so a value converted there and back can come out a pixel smaller.
struct Twips {
  int x, y;  // pixels per inch
  LONG ToX(long pixels) const { return LONG(pixels * 1440 / x); }
  LONG ToY(long pixels) const { return LONG(pixels * 1440 / y); }
  LONG FromX(long twips) const { return LONG(twips * x / 1440); }
  LONG FromY(long twips) const { return LONG(twips * y / 1440); }
};

Twips ScaleOf(CDC& dc) {
  // Kept at 1 or more, because Twips divides by these values.
  return Twips{std::max(1, dc.GetDeviceCaps(LOGPIXELSX)), std::max(1, dc.GetDeviceCaps(LOGPIXELSY))};
}

// The narrowest rectangle, to a few pixels, at which the control's text
// keeps the height it has at width pixels.
CSize FitSize(CCustomRichEditCtrl& ctrl, CDC& dc, unsigned width) {
  if (ctrl.GetTextLength() == 0) return CSize(0, 0);
  const Twips scale = ScaleOf(dc);
  const RECT start{0, 0, scale.ToX(long(width)), scale.ToY(10000)};
  const LONG span = start.right;
  // The search stops once a step is under 6 pixels. From 3000 twips at 96 pixels per inch the
  // steps are 1500, 750, 375, 187, 93 and 46, and 46 is below the limit of 90, so the text is
  // measured at most six times.
  const LONG minStep = scale.ToX(6);
  LONG offset = 0;
  int divisor = 2;
  long fitted = -1;
  LONG reference = -1;
  RECT best = start;
  // A null range drops the formatting the control has cached for an earlier device; the call at
  // the end frees what this search leaves behind.
  ctrl.FormatRange(nullptr, FALSE);
  for (;;) {
    FORMATRANGE range{dc.m_hDC, dc.m_hDC, start, start, {0, -1}};
    // FormatRange writes the bottom of the text into rc, so each pass begins with a fresh copy of
    // the full height.
    range.rc.right = start.right + offset;
    range.rcPage = range.rc;
    const long fit = ctrl.FormatRange(&range, FALSE);
    if (fitted < 0) {
      fitted = fit;
    } else if (fit < fitted) {
      break;
    }
    const LONG height = range.rc.bottom - range.rc.top;
    const LONG step = span / divisor;
    if (reference < 0) {
      reference = height;
      best = range.rc;
      if (height == 0) break;
      offset -= step;
    } else if (height > reference) {
      offset += step;
    } else {
      best = range.rc;
      offset -= step;
    }
    if (step < minStep) break;
    divisor *= 2;
  }
  ctrl.FormatRange(nullptr, FALSE);
  return CSize(int(scale.FromX(best.right - best.left)), int(scale.FromY(best.bottom - best.top)));
}

}  // namespace

bool IsRtfHeader(const char* text, int length) { return HeaderIn(text, length); }
bool IsRtfHeader(const wchar_t* text, int length) { return HeaderIn(text, length); }

bool CreateRichEdit(CCustomRichEditCtrl& ctrl, CWnd* parent) {
  if (parent == nullptr) parent = FindMainThreadWindow(GetCurrentThreadId());
  // The control is a child without the visible style, so it can format text without being seen.
  if (!ctrl.CreateEx(WS_EX_TRANSPARENT, WS_CHILD | ES_MULTILINE | ES_READONLY, CRect(0, 0, 10, 10), parent, 0))
    return false;
  // The text mode can only be changed while the control is empty, so it is set before any text
  // goes in.
  ctrl.SetTextMode(UINT(TM_RICHTEXT | TM_SINGLELEVELUNDO | TM_MULTICODEPAGE));
  return ctrl.m_hWnd != nullptr;
}

// A format other than RTF or automatic means plain text here. The result is 1 or 0, not a
// character count, and empty text gives 0.
int SetRtfTxtToRichEdit(CCustomRichEditCtrl& ctrl, const CXTString<char>& text, int format) {
  if (!HasWindow(ctrl)) return 0;
  const char* bytes = text;
  const int length = text.GetLength();
  int stream = int(SF_TEXT);
  if (format == RICHTEXT_RTF || (format == RICHTEXT_AUTO && IsRtfHeader(bytes, length))) stream = int(SF_RTF);
  return StreamIn(ctrl, stream, bytes, size_t(length)) > 0 ? 1 : 0;
}

int SetTxtToRichEdit(CCustomRichEditCtrl& ctrl, const CXTString<wchar_t>& text, int format) {
  if (!HasWindow(ctrl)) return 0;
  const wchar_t* wide = text;
  const int length = text.GetLength();
  if (format == RICHTEXT_RTF || (format == RICHTEXT_AUTO && IsRtfHeader(wide, length))) {
    // RTF is streamed as bytes, so the wide text is narrowed first. This branch returns the 1 or 0
    // of that call, while the one below returns the control's own count.
    const CXTString<char> narrow(wide);
    return SetRtfTxtToRichEdit(ctrl, narrow, RICHTEXT_RTF);
  }
  // Any other format value goes to the control as its stream flags.
  const int stream = format == RICHTEXT_AUTO || format == RICHTEXT_PLAIN ? int(SF_TEXT | SF_UNICODE) : format;
  return int(StreamIn(ctrl, stream, wide, size_t(length) * sizeof(wchar_t)));
}

int GetRtfTxtFromRichEdit(CCustomRichEditCtrl& ctrl, CXTString<char>& out, int format) {
  // Emptied first, so a missing window leaves no old text behind.
  out.Empty();
  if (!HasWindow(ctrl)) return 0;
  std::string bytes;
  const long result = StreamOut(ctrl, format == RICHTEXT_AUTO ? int(SF_RTF) : format, bytes);
  out = CXTString<char>(bytes.data(), int(bytes.size()));
  return int(result);
}

int GetTxtFromRichEdit(CCustomRichEditCtrl& ctrl, CXTString<wchar_t>& out, int format) {
  out.Empty();
  if (!HasWindow(ctrl)) return 0;
  std::string bytes;
  if (format == RICHTEXT_AUTO || format == RICHTEXT_RTF) {
    const long result = StreamOut(ctrl, int(SF_RTF), bytes);
    // RTF arrives as single bytes and is widened by the assignment; the other formats below are
    // read as wide characters, two bytes each.
    out = CXTString<char>(bytes.data(), int(bytes.size()));
    return int(result);
  }
  const long result = StreamOut(ctrl, format == RICHTEXT_PLAIN ? int(SF_TEXT | SF_UNICODE) : format, bytes);
  out = CXTString<wchar_t>(reinterpret_cast<const wchar_t*>(bytes.data()), int(bytes.size() / sizeof(wchar_t)));
  return int(result);
}

int LoadTxtFileInRichEdit(const wchar_t* path, CCustomRichEditCtrl& ctrl, int clearWhenEmpty) {
  if (path == nullptr) return 0;
  const CXTString<char> narrowPath(path);
  std::error_code error;
  if (!std::filesystem::exists(static_cast<const char*>(narrowPath), error)) return 1;  // gone meanwhile: nothing to load
  std::ifstream file(static_cast<const char*>(narrowPath));
  if (!file.is_open()) return 0;
  std::string text, line;
  // Both line endings become a single '\n', and a last line without one gets it too.
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    text += line;
    text += '\n';
  }
  if (file.bad()) return 0;
  if (text.empty()) {
    // An empty file still counts as loaded; the old text goes only when the caller asked for that.
    if (clearWhenEmpty != 0 && HasWindow(ctrl)) ctrl.SetWindowText(L"");
    return 1;
  }
  std::wstring name(path);
  // The last dot of the whole path decides. For a file without an extension in a folder named
  // "a.b", the result holds a backslash, does not match ".rtf", and the text is loaded as plain.
  const size_t dot = name.rfind(L'.');
  std::wstring extension = dot == std::wstring::npos ? L"" : name.substr(dot);
  for (wchar_t& c : extension) c = wchar_t(std::towlower(c));
  const CXTString<char> bytes(text.data(), int(text.size()));
  if (extension == L".rtf") {
    SetRtfTxtToRichEdit(ctrl, bytes, RICHTEXT_RTF);
  } else {
    SetTxtToRichEdit(ctrl, CXTString<wchar_t>(static_cast<const char*>(bytes)), RICHTEXT_PLAIN);
  }
  return 1;
}

int LoadTxtInRichEdit(CWnd* parent, CCustomRichEditCtrl& ctrl, int clearWhenEmpty) {
  constexpr unsigned int kRtfFilter = 5306, kTextFilter = 5355, kTitle = 5316;
  // The final bar closes the filter list, which the dialog expects to end in two bars.
  const CXTString<wchar_t> filter = xLoadString(kRtfFilter) + xLoadString(kTextFilter) + L"|";
  const CXTString<wchar_t> title = xLoadString(kTitle);
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_LONGNAMES |
                     OFN_ENABLESIZING, filter, parent != nullptr ? parent : AfxGetMainWnd());
  // The dialog keeps only this pointer, so the title string has to live until DoModal returns.
  dialog.m_ofn.lpstrTitle = title;
  if (dialog.DoModal() != IDOK) return 0;
  const std::wstring path = dialog.GetPathName();
  return LoadTxtFileInRichEdit(path.c_str(), ctrl, clearWhenEmpty);
}

CSize GetRTFHeight(CCustomRichEditCtrl& ctrl, CDC& dc, const CXTString<char>& rtf, unsigned width) {
  if (!HasWindow(ctrl)) return CSize(0, 0);
  // The text replaces whatever the control held and stays there after the measuring.
  if (StreamIn(ctrl, int(SF_RTF), static_cast<const char*>(rtf), size_t(rtf.GetLength())) <= 0) return CSize(0, 0);
  return FitSize(ctrl, dc, width);
}

// With render off, the text is only measured. The returned size covers the formatted area without
// the margins.
CSize DrawRTFToDC(CDC* dc, CCustomRichEditCtrl& ctrl, const CSize& size, bool render, const CRect& margins) {
  if (dc == nullptr || !HasWindow(ctrl) || ctrl.GetTextLength() == 0) return CSize(0, 0);
  const int saved = dc->SaveDC();
  // Text leaves the surface behind it visible, so a caller has to fill the background first.
  dc->SetBkMode(TRANSPARENT);
  const Twips scale = ScaleOf(*dc);
  FORMATRANGE range{dc->m_hDC, dc->m_hDC, {}, {0, 0, scale.ToX(size.cx), scale.ToY(size.cy)}, {0, -1}};
  range.rc = range.rcPage;
  range.rc.left += scale.ToX(margins.left);
  range.rc.top += scale.ToY(margins.top);
  range.rc.right -= scale.ToX(margins.right);
  range.rc.bottom -= scale.ToY(margins.bottom);
  ctrl.FormatRange(nullptr, FALSE);
  ctrl.FormatRange(&range, render ? TRUE : FALSE);
  ctrl.FormatRange(nullptr, FALSE);
  dc->RestoreDC(saved);
  return CSize(int(scale.FromX(range.rc.right - range.rc.left)), int(scale.FromY(range.rc.bottom - range.rc.top)));
}

bool DrawRTFToBitmap(CBitmap& bitmap, CCustomRichEditCtrl& ctrl, CDC& dc, const CXTString<char>& rtf, const CSize& size,
                     COLORREF background, const CRect& margins) {
  // The bitmap object must be empty, because a new handle is attached to it below.
  if (bitmap.m_hObject != nullptr || !HasWindow(ctrl)) return false;
  // Empty RTF skips the loading and draws what the control already holds.
  if (!rtf.IsEmpty() && SetRtfTxtToRichEdit(ctrl, rtf, RICHTEXT_RTF) == 0) return false;
  CDC memory;
  if (!memory.CreateCompatibleDC(&dc)) return false;
  CSize area = size;
  // A height of 0 asks for a fitted size, at most 200 pixels wide when no width is given. A given
  // height is used as it is.
  if (area.cy == 0) {
    area = FitSize(ctrl, dc, unsigned(size.cx == 0 ? 200 : size.cx));
    if (area.cx == 0 || area.cy == 0) return false;
  }
  // Margins come on top of the text size: a fitted 150 by 40 with margins of 5 makes a bitmap of
  // 160 by 50.
  area.cx += margins.left + margins.right;
  area.cy += margins.top + margins.bottom;
  // Made for dc and not for the memory context, which still holds a one-colour bitmap and would
  // pass that format on.
  if (!bitmap.CreateCompatibleBitmap(dc.m_hDC, area.cx, area.cy)) return false;
  HGDIOBJ previous = memory.SelectObject(bitmap.m_hObject);
  memory.FillSolidRect(0, 0, area.cx, area.cy, background);
  const CSize drawn = DrawRTFToDC(&memory, ctrl, area, true, margins);
  // The bitmap must be out of the context before it can be deleted or used by the caller.
  memory.SelectObject(previous);
  if (drawn.cx == 0 || drawn.cy == 0) {
    bitmap.DeleteObject();
    return false;
  }
  return true;
}

bool DrawRTFToBitmap(CBitmap& bitmap, const CXTString<char>& rtf, const CSize& size, COLORREF background) {
  CCustomRichEditCtrl ctrl;
  if (!CreateRichEdit(ctrl, nullptr)) return false;
  // A null window gives the context of the whole screen, used for its resolution and colour
  // format.
  CClientDC screen(nullptr);
  const bool drawn = DrawRTFToBitmap(bitmap, ctrl, screen, rtf, size, background, CRect(0, 0, 0, 0));
  ctrl.DestroyWindow();
  return drawn;
}


// ---- Slider ----

BOOL CCustomSlider::OnEraseBkgnd(CDC* dc) {
  CWnd* parent = GetParent();
  if (parent == nullptr || dc == nullptr) return TRUE;
  // The old copy goes first, as a new bitmap can only be created in an empty object. If a later
  // step fails, custom drawing finds no background and skips the copying.
  m_background.DeleteObject();
  CRect clip;
  dc->GetClipBox(&clip);
  if (clip.IsRectEmpty()) return TRUE;
  CRect inParent = clip;
  ClientToScreen(&inParent);
  parent->ScreenToClient(&inParent);
  CClientDC parentDC(parent);
  CDC memory;
  // The bitmap reaches from the client origin to the clip's far corner, so its pixels have the
  // same coordinates as the client area.
  if (!memory.CreateCompatibleDC(dc) || !m_background.CreateCompatibleBitmap(dc->m_hDC, clip.right, clip.bottom))
    return TRUE;
  HGDIOBJ previous = memory.SelectObject(m_background.m_hObject);
  memory.BitBlt(clip.left, clip.top, clip.Width(), clip.Height(), &parentDC, inParent.left, inParent.top, SRCCOPY);
  memory.SelectObject(previous);
  return TRUE;
}

void CCustomSlider::OnCustomDraw(NMHDR* header, LRESULT* result) {
  auto* draw = reinterpret_cast<NMCUSTOMDRAW*>(header);
  *result = CDRF_DODEFAULT;
  if (draw->dwDrawStage == CDDS_PREPAINT) {
    *result = CDRF_NOTIFYITEMDRAW;
    return;
  }
  if (draw->dwDrawStage != CDDS_ITEMPREPAINT) return;
  CDC dc;
  dc.Attach(draw->hdc);
  if (m_background.m_hObject != nullptr) {
    const int saved = dc.SaveDC();
    // Ticks get the whole background back. For the other parts only the thumb's last known place
    // is restored, which removes it there before it is drawn anew.
    if (draw->dwItemSpec != TBCD_TICS) dc.IntersectClipRect(&m_thumb);
    CDC memory;
    if (memory.CreateCompatibleDC(&dc)) {
      CRect client;
      GetClientRect(&client);
      HGDIOBJ previous = memory.SelectObject(m_background.m_hObject);
      dc.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
      memory.SelectObject(previous);
    }
    dc.RestoreDC(saved);
  }
  if (draw->dwItemSpec == TBCD_THUMB) {
    m_thumb = draw->rc;
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_BTNSHADOW);
    CRect channel;
    // The channel frame is drawn in the thumb stage, so that it comes after the background and
    // under the thumb; the channel's own stage only suppresses the default drawing.
    SendMessage(TBM_GETCHANNELRECT, 0, LPARAM(static_cast<RECT*>(&channel)));
    dc.Draw3dRect(&channel, light, dark);
    dc.Draw3dRect(&m_thumb, light, dark);
    CRect inside(m_thumb.left + 1, m_thumb.top + 1, m_thumb.right - 1, m_thumb.bottom - 1);
    dc.FillSolidRect(&inside, GetSysColor(COLOR_BTNFACE));
    *result = CDRF_SKIPDEFAULT;
  } else if (draw->dwItemSpec == TBCD_CHANNEL) {
    *result = CDRF_SKIPDEFAULT;
  }
  // The context belongs to the control. Without Detach the destructor of dc would delete it.
  dc.Detach();
}

LRESULT CCustomSlider::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) {
    CDC dc;
    dc.Attach(HDC(wParam));
    const BOOL done = OnEraseBkgnd(&dc);
    dc.Detach();
    // Returning here keeps the base class from painting its own background.
    return done;
  }
  return CSliderCtrl::WindowProc(message, wParam, lParam);
}

BOOL CCustomSlider::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  // The parent passes the control's notification back to it, and TRUE marks it as handled. Other
  // notifications go to the base class.
  if (message == WM_NOTIFY && header != nullptr && header->code == UINT(NM_CUSTOMDRAW)) {
    LRESULT answer = CDRF_DODEFAULT;
    OnCustomDraw(header, &answer);
    if (result != nullptr) *result = answer;
    return TRUE;
  }
  return CSliderCtrl::OnChildNotify(message, wParam, lParam, result);
}
