// The notification box with remembered answers, driven through its modal
// loop with real clicks: the answers returned, the box shown or not, and
// the 8-byte entries of "notifydlg.prefs" read back byte by byte.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "platform/mfc/wnd.h"
#include "platform/win32/virtual_keys.h"
#include "qorltools/framework/notify_dialog.h"
#include "qorltools/resources/framework_resources.h"
#include "qorltools/runtime/thread_tree.h"
#include "qorltools/services/app_paths.h"
#include "tests/platform/win32/window_test_support.h"

namespace {

namespace fs = std::filesystem;
// Stored as a little-endian 32-bit number this id reads "1TST" in the file, last letter first,
// which is why the expected entries below begin that way.
constexpr unsigned kId = FCC("TST1");

// Runs one step each time a modal loop it owns runs out of messages.
class StepOwner : public CWnd {
 public:
  // One step is taken from the front per idle call, so the order of pushing is the order of the
  // clicks.
  std::deque<std::function<void()>> steps;
  // Counts the steps run over the whole test. A count that stays the same across a call shows that
  // no box came up to use one.
  int ran = 0;

 protected:
  // A modal box sends its owner WM_ENTERIDLE when its queue is empty, so the earlier click has
  // been handled by then. The step leaves the queue before it runs, so an idle call arriving
  // during it can't start it twice. With no steps left nothing here ends the box, so each test
  // must push a step that does.
  void OnEnterIdle(UINT, CWnd*) {
    if (steps.empty()) return;
    auto step = std::move(steps.front());
    steps.pop_front();
    ++ran;
    step();
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(StepOwner, CWnd)
  ON_WM_ENTERIDLE()
END_MESSAGE_MAP()

void ClickItem(int id) {
  // The box is found as the active window, so this works only from a step, while the box is up.
  HWND box = ::GetActiveWindow();
  HWND item = ::GetDlgItem(box, id);
  // A failed ASSERT returns from this helper alone. The click is skipped, but the test and the
  // box's loop go on.
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(::IsWindowVisible(item));
  RECT r;
  ::GetWindowRect(item, &r);
  wintest::Click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

// Each test gets its own preferences folder and an owner window whose idle calls drive the box.
// The settings changed here are shared by the whole process, so TearDown has to put them back.
class NotifyBox : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/notify_box_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied before setenv, which may invalidate the pointer from getenv. The flag beside it tells
    // an unset variable from an empty one, so that TearDown can restore either.
    savedConfig = saved != nullptr ? saved : "";
    hadConfig = saved != nullptr;
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    // The name is set again to itself after the environment has changed, and once more in TearDown
    // after the variable is restored. Keep both calls behind the environment change.
    SetInternalProductName(GetInternalProductName(), true);
    // The record is also held in memory for the process, so without this an answer from an earlier
    // test would be seen here.
    CNotifyDlg::ForgetRecord();
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 600, 400, nullptr,
                               nullptr));
    ::SetActiveWindow(owner.m_hWnd);
  }
  void TearDown() override {
    owner.DestroyWindow();
    wintest::DestroyAll();
    CNotifyDlg::ForgetRecord();
    if (hadConfig) setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    SetInternalProductName(GetInternalProductName(), true);
    fs::remove_all(root);
  }
  // Reads the file itself and not the record in memory. A file that can't be opened gives an empty
  // string, in which no entry is found.
  std::string RecordBytes() const {
    const std::string file = std::string(XCW2A(GetUserPreferencesPath(false), xEncodingUtf8)) + "notifydlg.prefs";
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Every call uses the same id, so successive calls in a test meet the entry the earlier ones
  // left.
  int Show(unsigned flags) { return CNotifyDlg::ShowDialog(flags, kId, CXTString<wchar_t>(L"Title"), CXTString<wchar_t>(L"A <b>text</b>")); }

  std::string root, savedConfig;
  bool hadConfig = false;
  StepOwner owner;
};

TEST_F(NotifyBox, ATickedAnswerIsStoredAsAnEightByteEntryAndNotAskedAgain) {
  // False is also the result for a remembered answer further down; only an entry that exists but
  // isn't remembered gives true.
  EXPECT_FALSE(CNotifyDlg::DialogIsShown(kId));
  // The tick has to come first, because the click on the answer ends the box.
  owner.steps.push_back([] { ClickItem(IDC_NOTIFY_CHECK); });
  owner.steps.push_back([] { ClickItem(CNotifyDlg::kSecond); });
  EXPECT_EQ(Show(0), CNotifyDlg::kSecond);
  EXPECT_EQ(owner.ran, 2);
  // id, size 8, type " BIN", remembered 1, answer 44016, all little-endian.
  const std::string entry("1TST\x08\x00\x00\x00NIB \x01\x00\x00\x00\xF0\xAB\x00\x00", 20);
  // The entry is searched for because other bytes may surround it. Its length of 20, five 32-bit
  // fields, is given outright since the text contains zero bytes that would cut it short.
  const std::string bytes = RecordBytes();
  EXPECT_NE(bytes.find(entry), std::string::npos);

  // Remembered: answered at once without a box, also after a reload.
  CNotifyDlg::ForgetRecord();
  EXPECT_EQ(Show(0), CNotifyDlg::kSecond);
  EXPECT_EQ(owner.ran, 2);
  EXPECT_FALSE(CNotifyDlg::DialogIsShown(kId));
  EXPECT_EQ(CNotifyDlg::GetDefaultAnswer(kId), CNotifyDlg::kSecond);

  // Forced, it shows again; its check box is hidden and keeps the answer remembered.
  owner.steps.push_back([] {
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(::GetActiveWindow(), IDC_NOTIFY_CHECK)));
    ClickItem(CNotifyDlg::kFirst);
  });
  // Forcing asks in spite of the remembered answer, and the new answer then replaces the stored
  // one: kSecond becomes kFirst.
  EXPECT_EQ(Show(NOTIFY_FORCE | NOTIFY_ONE_BUTTON), CNotifyDlg::kFirst);
  EXPECT_EQ(owner.ran, 3);
  EXPECT_FALSE(CNotifyDlg::DialogIsShown(kId));
  EXPECT_EQ(CNotifyDlg::GetDefaultAnswer(kId), CNotifyDlg::kFirst);
}

// Ticking "Always answer Yes" and then pressing No contradict each other, so the pressed answer is
// returned and stored but the remembered field stays 0.
TEST_F(NotifyBox, AlwaysYesTickedAndNoPressedAnswersNoAndAsksAgain) {
  owner.steps.push_back([] {
    HWND box = ::GetActiveWindow();
    wchar_t text[64] = {};
    ::GetWindowTextW(::GetDlgItem(box, IDC_NOTIFY_CHECK), text, 64);
    EXPECT_STREQ(text, L"Always answer Yes");
    ::GetWindowTextW(::GetDlgItem(box, CNotifyDlg::kSecond), text, 64);
    EXPECT_STREQ(text, L"No");
    ClickItem(IDC_NOTIFY_CHECK);
  });
  owner.steps.push_back([] { ClickItem(CNotifyDlg::kSecond); });
  EXPECT_EQ(Show(NOTIFY_QUESTION | NOTIFY_ALWAYS_YES), CNotifyDlg::kSecond);
  EXPECT_TRUE(CNotifyDlg::DialogIsShown(kId));
  const std::string entry("1TST\x08\x00\x00\x00NIB \x00\x00\x00\x00\xF0\xAB\x00\x00", 20);
  EXPECT_NE(RecordBytes().find(entry), std::string::npos);
}

TEST_F(NotifyBox, EscapeDoesNotEndTheBoxOnlyItsButtonsDo) {
  bool stillOpen = false;
  owner.steps.push_back([] { wintest::Tap(VK_ESCAPE); });
  owner.steps.push_back([&] {
    // The first button is looked up in whatever window is active now. If Escape had closed the
    // box, it would not be found there.
    stillOpen = ::GetDlgItem(::GetActiveWindow(), CNotifyDlg::kFirst) != nullptr;
    ClickItem(CNotifyDlg::kFirst);
  });
  EXPECT_EQ(Show(0), CNotifyDlg::kFirst);
  EXPECT_TRUE(stillOpen);
}

// One row of the silent cases: the flags passed, the entry prepared beforehand and the answer
// expected without a box.
struct SilentCase {
  const char* name;
  unsigned flags;
  uint32_t remembered, stored;  // stored 0: no entry
  int answer;
};

// A stored answer is returned as it stands, remembered or not, unless a flag overrides it. With
// NOTIFY_ALWAYS_NO, for example, a remembered kFirst still comes back as kSecond.
const SilentCase kSilentCases[] = {
    {"NothingStoredOk", 0, 0, 0, CNotifyDlg::kFirst},
    {"NothingStoredQuestionDefaultNo", NOTIFY_QUESTION | NOTIFY_DEFAULT_NO, 0, 0, CNotifyDlg::kSecond},
    {"NotRememberedKeepsTheStoredAnswer", 0, 0, CNotifyDlg::kSecond, CNotifyDlg::kSecond},
    {"PreselectResetsToTheDefault", NOTIFY_PRESELECT_DEFAULT, 0, CNotifyDlg::kSecond, CNotifyDlg::kFirst},
    {"RememberedAnswer", 0, 1, CNotifyDlg::kSecond, CNotifyDlg::kSecond},
    {"RememberedAlwaysYes", NOTIFY_QUESTION | NOTIFY_ALWAYS_YES, 1, CNotifyDlg::kSecond, CNotifyDlg::kFirst},
    {"RememberedAlwaysNo", NOTIFY_QUESTION | NOTIFY_ALWAYS_NO, 1, CNotifyDlg::kFirst, CNotifyDlg::kSecond},
};

class SilentNotify : public NotifyBox, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(SilentNotify, AnswersWithoutABoxAndStoresNothing) {
  const SilentCase& c = GetParam();
  if (c.stored != 0) {
    // This makes a remembered entry. For an unremembered one the forced box comes up with its
    // check box ticked, the first click clears it and the second stores the same answer again.
    CNotifyDlg::SetDefaultAnswer(kId, int(c.stored));  // remembered
    if (c.remembered == 0) {
      // The entry of a box shown again and unticked.
      owner.steps.push_back([] { ClickItem(IDC_NOTIFY_CHECK); });
      owner.steps.push_back([&] { ClickItem(int(c.stored)); });
      Show(NOTIFY_FORCE);
    }
  }
  // Taken after the entry is prepared, so the comparison at the end covers the silent call alone.
  const std::string before = RecordBytes();
  int answer = 0;
  // The thread makes itself silent before it asks. No steps are queued, so a box would find nobody
  // to answer it.
  std::thread worker([&] {
    SetSilentThread(true, 0);
    answer = Show(c.flags);
  });
  // The answer is written by the worker without a lock and may be read only after the join.
  worker.join();
  EXPECT_EQ(answer, c.answer);
  EXPECT_EQ(RecordBytes(), before);
}

// The names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, SilentNotify, ::testing::ValuesIn(kSilentCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NotifyBox, SettingTheAnswerToZeroForgetsIt) {
  CNotifyDlg::SetDefaultAnswer(kId, CNotifyDlg::kSecond);
  EXPECT_EQ(CNotifyDlg::GetDefaultAnswer(kId), CNotifyDlg::kSecond);
  // Zero isn't stored as an answer: reading it back gives 0, the same as for an id that has no
  // entry.
  CNotifyDlg::SetDefaultAnswer(kId, 0);
  EXPECT_EQ(CNotifyDlg::GetDefaultAnswer(kId), 0);
  EXPECT_FALSE(CNotifyDlg::DialogIsShown(kId));
}

}  // namespace
