#include "qorltools/framework/message_box.h"

#include <cstdio>

#include "platform/win32/dialog_manager.h"

#include "qorltools/runtime/report_hooks.h"
#include "qorltools/runtime/thread_tree.h"
#include "qorltools/services/app_paths.h"

namespace {

constexpr unsigned kButtonsMask = 0xF;
constexpr unsigned kDefaultButtonMask = 0xF00;
constexpr unsigned kDefaultButtonShift = 8;

// The answers of the buttons of each button style, in their order on the box.
struct ButtonSet {
  int count;
  int answers[3];
  int silentAnswer;  // the answer that commits to nothing
};

constexpr ButtonSet kButtonSets[] = {
    {1, {1, 0, 0}, 1},    // OK
    {2, {1, 2, 0}, 2},    // OK, Cancel
    {3, {3, 4, 5}, 3},    // Abort, Retry, Ignore
    {3, {6, 7, 2}, 2},    // Yes, No, Cancel
    {2, {6, 7, 0}, 7},    // Yes, No
    {2, {4, 2, 0}, 2},    // Retry, Cancel
    {3, {2, 10, 11}, 2},  // Cancel, Try again, Continue
};

const ButtonSet& ButtonsOf(unsigned style) {
  const unsigned kind = style & kButtonsMask;
  return kind < sizeof(kButtonSets) / sizeof(kButtonSets[0]) ? kButtonSets[kind] : kButtonSets[0];
}

void WriteToConsole(const CXTString<wchar_t>& caption, const wchar_t* text) {
  const XCW2A title(caption, xEncodingUtf8);
  const XCW2A body(text, xEncodingUtf8);
  const char* t = title;
  const char* b = body;
  std::fprintf(stderr, "%s: %s\n", t != nullptr ? t : "", b != nullptr ? b : "");
  std::fflush(stderr);
}

}  // namespace

int CMessageBox(const wchar_t* text, unsigned style, unsigned) {
  const ButtonSet& buttons = ButtonsOf(style);
  if (IsSilentThread(0)) return buttons.silentAnswer;
  const CXTString<wchar_t> caption = GetApplicationName(true);
  const wchar_t* body = text != nullptr ? text : L"";
  WriteToConsole(caption, body);
  // The box itself is a modal dialog of the window layer; without anyone to
  // answer it, it takes its default button.
  const int answer = MessageBoxW(nullptr, body, caption, style);
  if (answer != 0) return answer;
  const unsigned index = (style & kDefaultButtonMask) >> kDefaultButtonShift;
  return buttons.answers[index < static_cast<unsigned>(buttons.count) ? index : 0];
}

int CMessageBox(unsigned id, unsigned style, unsigned helpContext) {
  const CXTString<wchar_t> text = xLoadString(id);
  return CMessageBox(static_cast<const wchar_t*>(text), style, helpContext);
}

void WarningBox(const CXTString<wchar_t>& caption, const CXTString<wchar_t>& message) {
  if (IsSilentThread(0)) return;
  const CXTString<wchar_t> title = caption.IsEmpty() ? GetApplicationName(true) : caption;
  WriteToConsole(title, message);
  MessageBoxW(nullptr, message, title, MB_OK | MB_ICONEXCLAMATION);
}

namespace {

// The window framework shows the boxes that the lower layers ask for.
const bool g_reportHooksInstalled = [] {
  xSetMessageBoxHook(static_cast<int (*)(const wchar_t*, unsigned, unsigned)>(&CMessageBox));
  xSetWarningBoxHook(&WarningBox);
  return true;
}();

}  // namespace
