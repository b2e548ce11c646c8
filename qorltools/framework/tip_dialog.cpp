/*
 * Shows one tip at a time out of a single RTF text. The whole text is loaded into a hidden rich
 * edit, m_source, which is searched for the end markers; the tip found is selected there and
 * streamed as RTF into the visible box. That selection doubles as the reading position for the
 * next tip, so nothing else may move it between calls. The profile supplies the last index when
 * the dialog opens and receives the new one in OnOK.
 */
#include "qorltools/framework/tip_dialog.h"

#include <cwctype>

#include "platform/mfc/data_exchange.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/controls.h"
#include "platform/win32/gdi.h"
#include "platform/win32/resources.h"
#include "platform/win32/rich_edit.h"
#include "qorltools/framework/added_dialogs.h"

namespace {

constexpr const wchar_t* kSection = L"Tip";
constexpr const wchar_t* kShowTip = L"ShowTipDlg";
constexpr const wchar_t* kCurrentTip = L"CurrentTip";
constexpr const wchar_t kMarker[] = L"endtip";
// The characters of kMarker without its NUL; the two must change together, because the search
// skips this many characters to step past a marker.
constexpr LONG kMarkerLength = 6;
constexpr int kSourceId = 10;

struct TipTexts {
  const wchar_t* caption;
  const wchar_t* dontDisplay;
  const wchar_t* next;
  const wchar_t* close;
};

DialogTemplate TipTemplate(const TipTexts& t) {
  constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
  return DialogTemplate{
      DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
      0, 0, 0, 307, 235, t.caption, L"MS Sans Serif", 8,
      {
          {kChild | WS_TABSTOP | BS_AUTOCHECKBOX | BS_MULTILINE, 0, 12, 214, 117, 14, IDC_TIP_DONT_DISPLAY, WC_BUTTON,
           t.dontDisplay},
          {kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 184, 214, 60, 14, IDC_TIP_NEXT, WC_BUTTON, t.next},
          {kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 250, 214, 50, 14, IDOK, WC_BUTTON, t.close},
          {kChild | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY, WS_EX_STATICEDGE, 7, 7, 293, 202, IDC_TIP_TEXT,
           RICHEDIT_CLASSW, L""},
      }};
}

// Both language templates are built once, on the first call, and stay alive as statics.
HINSTANCE TipResources() {
  static const DialogTemplate english =
      TipTemplate({L"Tip of the Day", L"&Don't display this dialog again", L"&Next Tip", L"&Close"});
  static const DialogTemplate french =
      TipTemplate({L"Astuce du jour", L"&Ne plus afficher", L"Astuce &suivante", L"&Fermer"});
  return AddFrameworkDialog(IDD_TIP, english, french);
}

// The tips text: the bytes of the program's "TXT" resource up to the first
// NUL or the end; empty when there is none.
CXTString<char> TipsText(UINT tipsId) {
  HINSTANCE module = AfxGetResourceHandle();
  HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(WORD(tipsId)), L"TXT");
  const auto* bytes = static_cast<const char*>(::LockResource(::LoadResource(module, found)));
  const DWORD size = ::SizeofResource(module, found);
  // A resource that was not found ends up here as a null pointer or a zero size, so the earlier
  // calls need no checks of their own.
  if (bytes == nullptr || size == 0) return CXTString<char>();
  DWORD length = 0;
  while (length < size && bytes[length] != 0) ++length;
  return CXTString<char>(bytes, static_cast<int64_t>(length));
}

int ProfileInt(const wchar_t* entry, int fallback) {
  CWinApp* app = AfxGetApp();
  // The cast turns a stored -1, which the profile call returns as an unsigned value, back into -1.
  return app != nullptr ? static_cast<int>(app->GetProfileInt(kSection, entry, fallback)) : fallback;
}

}  // namespace

BEGIN_MESSAGE_MAP(CCustomTipDlg, CDialog)
ON_COMMAND(IDC_TIP_NEXT, OnNextTip)
ON_WM_PAINT()
END_MESSAGE_MAP()

void ShowTipAtStartup(UINT tipsId) {
  CWinApp* app = AfxGetApp();
  if (app == nullptr) return;
  CCommandLineInfo info;
  app->ParseCommandLine(info);
  if (!info.m_bShowSplash) return;
  // The dialog object is built before the decision to show it, because its constructor is what
  // reads the "don't display" setting.
  CCustomTipDlg dialog(tipsId, AfxGetMainWnd());
  if (dialog.m_dontDisplay == 0) dialog.DoModal();
}

void ShowTipOfTheDay(UINT tipsId) {
  CCustomTipDlg dialog(tipsId, AfxGetMainWnd());
  dialog.DoModal();
}

CCustomTipDlg::CCustomTipDlg(UINT tipsId, CWnd* parent) : CDialog(IDD_TIP, parent), m_tipsId(tipsId) {
  m_lpDialogTemplate = FindDialogResource(TipResources(), MAKEINTRESOURCEW(WORD(IDD_TIP)));
  // Despite the entry's name, a nonzero value means the tip is not shown at start-up; a missing
  // entry gives 0, so the tip appears.
  m_dontDisplay = ProfileInt(kShowTip, 0);
}

CCustomTipDlg::~CCustomTipDlg() = default;

void CCustomTipDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Check(dx, IDC_TIP_DONT_DISPLAY, m_dontDisplay);
  DDX_Control(dx, IDC_TIP_TEXT, m_tipBox);
}

BOOL CCustomTipDlg::PreTranslateMessage(MSG* msg) {
  // The tip box only shows: keys and clicks on it go nowhere.
  if (m_tipBox.m_hWnd != nullptr && msg->hwnd == m_tipBox.m_hWnd &&
      (msg->message == WM_KEYDOWN || msg->message == WM_LBUTTONDOWN || msg->message == WM_LBUTTONDBLCLK))
    return TRUE;
  return CDialog::PreTranslateMessage(msg);
}

BOOL CCustomTipDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Created without WS_VISIBLE, so its tiny size does not matter: it only stores the text with its
  // formatting.
  m_source.Create(WS_CHILD | ES_READONLY | ES_MULTILINE, RECT{0, 0, 10, 10}, this, kSourceId);
  // The tips wrap at the box's width.
  RECT client;
  m_tipBox.GetClientRect(&client);
  HDC dc = ::GetDC(m_tipBox.m_hWnd);
  const int perInch = dc != nullptr ? ::GetDeviceCaps(dc, LOGPIXELSX) : 96;
  // The wrap width is given in twips, 1440 to the inch. At 96 dots per inch a pixel is 15 twips,
  // so a client width of 402 pixels gives (402 - 2) * 15 = 6000.
  const float twipsPerPixel = 1440.0f / static_cast<float>(perInch > 0 ? perInch : 96);
  const auto wrap = static_cast<LPARAM>(static_cast<float>(client.right - client.left - 2) * twipsPerPixel);
  ::SendMessageW(m_tipBox.m_hWnd, EM_SETTARGETDEVICE, WPARAM(dc), wrap);
  if (dc != nullptr) ::ReleaseDC(m_tipBox.m_hWnd, dc);
  SetRtfTxtToRichEdit(m_source, TipsText(m_tipsId), RICHTEXT_RTF);
  // An empty selection tells ShowNextTip that no tip has been shown yet and that it must count
  // from the top.
  m_source.SetSel(0, 0);
  m_currentTip = ShowNextTip(ProfileInt(kCurrentTip, -1));
  return TRUE;
}

LONG CCustomTipDlg::FindMarker(LONG from) const {
  // 1200 asks for UTF-16. The length is counted in characters, with a paragraph end as one, so it
  // fits the positions used by the text range and by SetSel.
  GETTEXTLENGTHEX how{GTL_NUMCHARS, 1200};
  const LONG length = static_cast<LONG>(::SendMessageW(m_source.m_hWnd, EM_GETTEXTLENGTHEX, WPARAM(&how), 0));
  if (from >= length) return -1;
  // One character more than the range, for the terminator the control writes; the resize below
  // cuts the string to what was really copied.
  std::wstring text(static_cast<size_t>(length - from) + 1, L'\0');
  TEXTRANGEW range{{from, length}, text.data()};
  text.resize(static_cast<size_t>(::SendMessageW(m_source.m_hWnd, EM_GETTEXTRANGE, 0, LPARAM(&range))));
  for (auto& c : text) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  const size_t at = text.find(kMarker);
  return at == std::wstring::npos ? -1 : from + static_cast<LONG>(at);
}

// With a tip selected, the search resumes behind its marker and the counter starts at n, so the
// next marker ends tip n + 1. With no selection it counts from the top: a stored n of 2 makes the
// target 3, three markers are passed and the fourth ends the tip. An empty tip leaves no selection
// either, so the call after it also recounts.
int CCustomTipDlg::ShowNextTip(int n) {
  CHARRANGE shown{};
  ::SendMessageW(m_source.m_hWnd, EM_EXGETSEL, 0, LPARAM(&shown));
  LONG start = 0;
  int counter = -1;
  if (shown.cpMax > shown.cpMin) start = shown.cpMax + kMarkerLength, counter = n;
  int target = n + 1;
  LONG found = -1, tipStart = start;
  for (;;) {
    tipStart = start;
    found = FindMarker(start);
    if (found < 0) {
      // The counter is still -1 only if a search from the very top met no marker, so giving up
      // here also keeps the wrap-around from looping forever.
      if (counter == -1) return -1;  // no tip at all
      start = 0, counter = -1, target = 0;  // past the last tip: the first again
      continue;
    }
    if (++counter == target) break;
    start = found + kMarkerLength;
  }
  // The tip goes over with its formatting as RTF, straight from one box to
  // the other; the user's clipboard is left alone.
  m_source.SetSel(tipStart, found);
  CXTString<char> rtf;
  GetRtfTxtFromRichEdit(m_source, rtf, static_cast<int>(SF_RTF | SFF_SELECTION));
  // Clearing has no effect on a read-only box, so the protection is lifted while the text is
  // exchanged.
  m_tipBox.SetReadOnly(FALSE);
  m_tipBox.SetSel(0, -1);
  m_tipBox.Clear();
  SetRtfTxtToRichEdit(m_tipBox, rtf, RICHTEXT_RTF);
  wchar_t first[2] = {};
  TEXTRANGEW head{{0, 1}, first};
  // When a line end follows a marker, it becomes the first character of the next tip; one such
  // character is dropped so the tip does not open with a blank line.
  if (::SendMessageW(m_tipBox.m_hWnd, EM_GETTEXTRANGE, 0, LPARAM(&head)) == 1 && (first[0] == L'\r' || first[0] == L'\n')) {
    m_tipBox.SetSel(0, 1);
    m_tipBox.ReplaceSel(L"");
  }
  m_tipBox.SetReadOnly(TRUE);
  m_tipBox.SetSel(0, 0);
  m_tipBox.SetFocus();
  return target;
}

void CCustomTipDlg::OnOK() {
  // Reads the check box into m_dontDisplay before it is saved. Only this handler writes the
  // profile, so leaving the dialog by another way keeps the old settings and place.
  UpdateData(TRUE);
  EndDialog(IDOK);
  CWinApp* app = AfxGetApp();
  if (app == nullptr) return;
  app->WriteProfileInt(kSection, kShowTip, m_dontDisplay);
  app->WriteProfileInt(kSection, kCurrentTip, m_currentTip);
}

// Constructing the paint DC validates the window; without it WM_PAINT would keep coming back.
void CCustomTipDlg::OnPaint() { CPaintDC dc(this); }
