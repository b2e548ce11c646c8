// The log information dialog: the entries of the levels asked, one a line,
// shown by the input/output options.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/resources.h"
#include "qorltools/framework/log_info_dialog.h"
#include "qorltools/resources/framework_resources.h"
#include "tests/qorltools/dialog_test_support.h"

namespace {

// Takes levels as plain integers, so that a table can set them beside the masks. The entries keep
// the order given.
CIoOptions::CLog MakeLog(std::initializer_list<std::pair<int, const wchar_t*>> entries) {
  CIoOptions::CLog log;
  for (const auto& [level, text] : entries) {
    IoLogInfo info;
    info.level = static_cast<IoLogInfo::loglevel>(level);
    info.text = text;
    log.Add(info);
  }
  return log;
}

std::wstring ShownText(const CIoOptions::CLog& log, unsigned mask) {
  CLogInfo dialog(&log, mask, nullptr);
  // The dialog is created modeless, so its text can be read without a message loop. The marker
  // text returned on failure matches none of the expected strings.
  if (!dialog.CreateIndirect(dialog.m_lpDialogTemplate, nullptr)) return L"<no dialog>";
  std::wstring text(4096, L'\0');
  // The call returns the number of characters copied without the terminator, and the buffer is cut
  // to that. Longer texts would be truncated to 4095 characters.
  text.resize(size_t(::GetDlgItemTextW(dialog.m_hWnd, IDC_LOG_TEXT, text.data(), int(text.size()))));
  dialog.DestroyWindow();
  // The rich edit gives its paragraph breaks back as "\r\n": the lines are
  // what is compared.
  std::erase(text, L'\r');
  return text;
}

struct MaskCase {
  unsigned mask;
  const wchar_t* shown;
};

TEST(LogInfoDialog, ShowsTheEntriesOfTheMasksLevelsEachOnALine) {
  const CIoOptions::CLog log = MakeLog({{1, L"first"}, {2, L"second"}, {1, L"third"}});
  // The mask is a set of level bits: 3 is 1 | 2 and shows both levels, 4 matches no entry. The
  // lines keep the order of adding, so "second" stays between the two entries of level 1.
  const MaskCase cases[] = {{1, L"first\nthird\n"}, {3, L"first\nsecond\nthird\n"}, {2, L"second\n"}, {4, L""}};
  for (const MaskCase& c : cases) EXPECT_EQ(ShownText(log, c.mask), c.shown) << c.mask;
  EXPECT_EQ(ShownText(CIoOptions::CLog(), 3), L"");
  wintest::DestroyAll();
}

TEST(LogInfoDialog, TheTemplateIsTheLibrarysInEachLanguage) {
  const auto* english = FindDialogResource(xFrameworkResources(), MAKEINTRESOURCEW(WORD(IDD_LOG_INFO)));
  ASSERT_NE(english, nullptr);
  EXPECT_STREQ(english->title, L"Log information");
  EXPECT_EQ(english->cx, 332);
  EXPECT_EQ(english->cy, 169);
  ASSERT_EQ(english->items.size(), 2u);
  EXPECT_EQ(english->items[1].id, IDC_LOG_TEXT);
  EXPECT_STREQ(english->items[1].className, L"RichEdit20W");
  const LANGID previous = GetThreadUILanguage();
  SetThreadUILanguage(kFrench);
  const auto* french = FindDialogResource(xFrameworkResources(), MAKEINTRESOURCEW(WORD(IDD_LOG_INFO)));
  // Restored before the assertion, so a failed lookup cannot leave the thread in French for later
  // tests.
  SetThreadUILanguage(previous);
  ASSERT_NE(french, nullptr);
  EXPECT_STREQ(french->title, L"Journal d'information");
}

class OptionsWithLog : public CIoOptions {
 public:
  OptionsWithLog() : CIoOptions(false) {}
  void InitFromSavedPrefs(const CCustomData&) override {}
  const CCustomData& SaveToSavedPrefs() override { return saved; }
  CCustomData saved;
  void Add(int level, const wchar_t* text) { AddLogInfo(static_cast<IoLogInfo::loglevel>(level), text); }
};

TEST(LogInfoDialog, TheOptionsShowTheirLogModallyOnlyWhenItHoldsAnEntry) {
  dlgtest::CScriptOwner owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr, nullptr));
  OptionsWithLog options;
  options.SetFlag(CIoOptions::IO_OPTIONS_LOG, true);
  int shown = 0;
  std::wstring caption, text;
  // Runs while the modal box is up and is what ends it. The command is posted, not sent, so the
  // box handles it only after this step has returned.
  auto look = [&] {
    HWND box = ::GetActiveWindow();
    ++shown;
    caption.assign(64, L'\0');
    caption.resize(size_t(::GetWindowTextW(box, caption.data(), 64)));
    text.assign(256, L'\0');
    text.resize(size_t(::GetDlgItemTextW(box, IDC_LOG_TEXT, text.data(), 256)));
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
  };
  // The step that reads and closes a box is queued only after this call, so the count of 1 below
  // belongs to the second call.
  options.DisplayLog(3, &owner);  // an empty log shows nothing
  options.Add(2, L"a warning");
  owner.steps.push_back(look);
  options.DisplayLog(3, &owner);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(caption, L"Log information");
  EXPECT_EQ(text, L"a warning\r\n");  // a rich edit gives its paragraph break as CR LF
  owner.DestroyWindow();
  wintest::DestroyAll();
}

}  // namespace
