// The crash dialog on an X11 display: the crash handler's dialog hook shows
// it, the user types an address and sends.
#include <gtest/gtest.h>

#include "platform/win32/window_timers.h"
#include "qorltools/framework/crash_dialogs.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/crash_handler.h"
#include "qorltools/services/mail.h"
// The private X server of the window tests.
#include "tests/platform/win32/window_test_support.cpp"

namespace {

class AvailableMail : public CMailBackend {
 public:
  bool IsAvailable() override { return true; }
  int Send(const MailMessage&) override { return MAIL_SUCCESS; }
};

std::wstring g_shownCaption;
bool g_shownVisible = false;

// Plays the user once the dialog is up.
void TypeAndSend(HWND, UINT, UINT_PTR id, DWORD) {
  HWND dialog = GetActiveWindow();
  if (dialog == nullptr || GetDlgItem(dialog, IDC_CRASH_EMAIL) == nullptr) return;
  KillTimer(nullptr, id);
  wchar_t caption[256] = {};
  GetWindowTextW(dialog, caption, 256);
  g_shownCaption = caption;
  g_shownVisible = IsWindowVisible(dialog) != 0;
  SetDlgItemTextW(dialog, IDC_CRASH_EMAIL, L"user@example.org");
  SetDlgItemTextW(dialog, IDC_CRASH_DESCRIPTION, L"saving a scene");
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

TEST(CrashDialogDisplay, ShowsTheDialogAndReadsTheAnswerBack) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  AvailableMail mail;
  SetMailBackend(&mail);
  SetTimer(nullptr, 0, 20, &TypeAndSend);
  CrashDialogRequest request;
  request.flags = CRASH_FLAG_EXIT;
  request.supportAddress = L"support@example.org";
  const CrashDialogAnswer answer = xShowCrashDialog(request);
  SetMailBackend(nullptr);
  EXPECT_EQ(answer.result, IDOK);
  EXPECT_STREQ(static_cast<const wchar_t*>(answer.address), L"user@example.org");
  EXPECT_STREQ(static_cast<const wchar_t*>(answer.description), L"saving a scene");
  EXPECT_TRUE(g_shownVisible);
  EXPECT_EQ(g_shownCaption, std::wstring(static_cast<const wchar_t*>(GetApplicationName(false))));
}

}  // namespace
