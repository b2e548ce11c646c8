#include "qorltools/framework/message_box.h"

#include <cstdio>

#include "platform/mfc/wnd.h"
#include "platform/win32/dialog_manager.h"
#include "platform/win32/kernel.h"
#include "qorltools/framework/window_helpers.h"
#include "qorltools/runtime/report_hooks.h"
#include "qorltools/runtime/thread_tree.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/services/app_paths.h"

namespace {

// The answers of the buttons of each box type, in their order on the box.
struct ButtonSet {
  int count;
  int answers[3];
};

constexpr ButtonSet kButtonSets[] = {
    {1, {IDOK, 0, 0}},               // MB_OK
    {2, {IDOK, IDCANCEL, 0}},        // MB_OKCANCEL
    {3, {IDABORT, IDRETRY, IDIGNORE}},  // MB_ABORTRETRYIGNORE
    {3, {IDYES, IDNO, IDCANCEL}},    // MB_YESNOCANCEL
    {2, {IDYES, IDNO, 0}},           // MB_YESNO
    {2, {IDRETRY, IDCANCEL, 0}},     // MB_RETRYCANCEL
    {3, {IDCANCEL, 10, 11}},         // MB_CANCELTRYCONTINUE: Cancel, Try again, Continue
};

void WriteToConsole(const CXTString<wchar_t>& caption, const wchar_t* text) {
  const XCW2A title(caption, xEncodingUtf8);
  const XCW2A body(text, xEncodingUtf8);
  const char* t = title;
  const char* b = body;
  std::fprintf(stderr, "%s: %s\n", t != nullptr ? t : "", b != nullptr ? b : "");
  std::fflush(stderr);
}

}  // namespace

int SilentMessageBoxAnswer(unsigned style) {
  const unsigned kind = style & MB_TYPEMASK;
  const ButtonSet& buttons = kButtonSets[kind < sizeof(kButtonSets) / sizeof(kButtonSets[0]) ? kind : 0];
  const int index = (style & MB_DEFBUTTON2) != 0 ? 1 : (style & MB_DEFBUTTON3) != 0 ? 2 : 0;
  return buttons.answers[index < buttons.count ? index : 0];
}

int CMessageBox(const wchar_t* text, unsigned style, unsigned) {
  if (IsSilentThread(0)) return SilentMessageBoxAnswer(style);
  return CaptionedMessageBox(GetApplicationName(true), text, style);
}

int CaptionedMessageBox(const CXTString<wchar_t>& caption, const wchar_t* text, unsigned style) {
  if (IsSilentThread(0)) return SilentMessageBoxAnswer(style);
  const wchar_t* body = text != nullptr ? text : L"";
  WriteToConsole(caption, body);
  // The application's box: owned by the window a modal window of this
  // thread would have.
  CWnd* owner = CWnd::GetSafeOwner(nullptr);
  const int answer = MessageBoxW(owner != nullptr ? owner->m_hWnd : nullptr, body, caption, style);
  return answer != 0 ? answer : SilentMessageBoxAnswer(style);
}

int CMessageBox(unsigned id, unsigned style, unsigned helpContext) {
  const CXTString<wchar_t> text = xLoadString(id);
  return CMessageBox(static_cast<const wchar_t*>(text), style, helpContext);
}

void WarningBox(const CXTString<wchar_t>& caption, const CXTString<wchar_t>& message) {
  if (IsSilentThread(0)) return;
  const CXTString<wchar_t> title = caption.IsEmpty() ? GetApplicationName(true) : caption;
  WriteToConsole(title, message);
  HWND candidate = GetActiveWindow();
  if (candidate == nullptr) {
    CWnd* main = FindMainThreadWindow(GetCurrentThreadId());
    candidate = main != nullptr ? main->m_hWnd : nullptr;
  }
  if (candidate != nullptr && IsWindowVisible(candidate))
    MessageBoxW(candidate, message, title, MB_ICONWARNING);
  else
    MessageBoxW(nullptr, message, title, MB_ICONWARNING | MB_TOPMOST);
}

void WarningBox(int titleId, int textId) {
  WarningBox(xLoadString(static_cast<unsigned>(titleId)), xLoadString(static_cast<unsigned>(textId)));
}

void ShowLastError(unsigned long errorCode) {
  // The system's texts take no arguments: their inserts are left as they stand.
  constexpr unsigned kFromSystem = 0x1000, kIgnoreInserts = 0x200;
  const CXTString<wchar_t> text =
      xFormatMessage(kFromSystem | kIgnoreInserts, static_cast<unsigned>(errorCode), 0x400, nullptr, nullptr);
  if (text.IsEmpty() || IsSilentThread(0)) return;
  CMessageBox(static_cast<const wchar_t*>(text), MB_OK, 0);
}

namespace {

// The window framework shows the boxes that the lower layers ask for.
const bool g_reportHooksInstalled = [] {
  xSetMessageBoxHook(static_cast<int (*)(const wchar_t*, unsigned, unsigned)>(&CMessageBox));
  xSetWarningBoxHook(static_cast<void (*)(const CXTString<wchar_t>&, const CXTString<wchar_t>&)>(&WarningBox));
  return true;
}();

}  // namespace
