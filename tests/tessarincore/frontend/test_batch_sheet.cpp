// The interactive batch: the progress window's lines, the sheet's texts,
// its cancel through the progress window and the ends of a batch with and
// without the sheet.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/xthread.h"
#include "tessarincore/frontend/batch_sheet.h"
#include "tests/tessarincore/frontend/frontend_test_support.h"

using namespace frontendtest;

namespace {

// What the display saw of the progress windows.
struct Display {
  std::vector<ProgressWindowEvent> events;
  // The button's text, taken at each change the window reports while it waits. An empty list means
  // that the window did not wait.
  std::vector<std::string> waitButtons;
  // Makes the hook press the button as soon as the window waits, in place of a user; the wait
  // needs someone to end it.
  bool pressWhenWaiting = true;
};
// The hook is a plain function without a context argument, so it reaches the running test's
// Display through this pointer. It is null between tests.
Display* g_display = nullptr;

void RecordDisplay(CVyrBatchInfoDlg& window, ProgressWindowEvent event) {
  if (g_display == nullptr) return;
  g_display->events.push_back(event);
  if (event == PROGRESS_WINDOW_CHANGED && window.IsWaiting()) {
    g_display->waitButtons.push_back(Narrow(window.GetButtonText()));
    if (g_display->pressWhenWaiting) window.PressCancel();
  }
}

// The arguments are in another order than the constructor's: the state comes second here and last
// there. Level and replace default to an information line that does not replace.
TessorProgressInfo Text(const wchar_t* text, TessorProgressInfo::ProgressState state,
                        TessorProgressInfo::LogLevel level = TessorProgressInfo::LOG_INFORMATION, bool replace = false) {
  TessorProgressInfo info(text, level, replace, state);
  return info;
}

std::vector<std::string> Texts(const CVyrBatchInfoDlg& window) {
  std::vector<std::string> out;
  for (const auto& line : window.GetLines()) out.push_back(Narrow(line.text));
  return out;
}

class BatchSheet : public ScratchProduct {
 protected:
  void SetUp() override {
    ScratchProduct::SetUp();
    // The pointer is set before the hook, and TearDown removes the hook before clearing the
    // pointer, so the hook finds a live Display for as long as it is installed.
    g_display = &m_display;
    CVyrBatchInfoDlg::SetDisplayHook(&RecordDisplay);
    // A batch of no file: the selected-files mode with an empty list, or
    // an empty source folder.
    m_bag.SetUInt(FCC("SRMD"), 0);
    std::filesystem::create_directories(Path("empty"));
    m_bag.SetString(FCC("SRDI"), Wide(Path("empty")));
  }
  void TearDown() override {
    CVyrBatchInfoDlg::SetDisplayHook(nullptr);
    // SetUp does not install this hook but one test does. It is static, so it would otherwise stay
    // in force for the tests that follow.
    CBatchSheet::SetShowHook(nullptr);
    g_display = nullptr;
    ScratchProduct::TearDown();
  }
  Display m_display;
  CCustomData m_bag;
};

}  // namespace

TEST(BatchInfoWindow, KeepsTheLastLinesWithTheirLevels) {
  CVyrBatchInfoDlg window;
  // A line added before the window is created is dropped, not kept for later.
  window.AddLine(L"before", 1, false);
  EXPECT_TRUE(window.GetLines().empty());
  ASSERT_TRUE(window.Create(nullptr));
  EXPECT_FALSE(window.Create(nullptr));
  for (int i = 0; i < 1005; ++i) window.AddLine(Wide(std::to_string(i)), i % 4, false);
  ASSERT_EQ(window.GetLines().size(), 1001u);
  EXPECT_EQ(Narrow(window.GetLines().front().text), "4");
  EXPECT_EQ(Narrow(window.GetLines().back().text), "1004");
  // Replacing changes the last line's text and leaves the number of lines alone; the level 3
  // passed here is ignored.
  window.AddLine(L"again", 3, true);
  EXPECT_EQ(window.GetLines().size(), 1001u);
  EXPECT_EQ(Narrow(window.GetLines().back().text), "again");
  EXPECT_EQ(window.GetLines().back().level, 0);  // the level stays the line's
  EXPECT_EQ(CVyrBatchInfoDlg::BkColorForLevel(2), RGB(255, 247, 153));
  EXPECT_EQ(CVyrBatchInfoDlg::BkColorForLevel(3), RGB(230, 181, 166));
  EXPECT_EQ(CVyrBatchInfoDlg::BkColorForLevel(1), RGB(206, 223, 179));
  EXPECT_EQ(CVyrBatchInfoDlg::BkColorForLevel(0), RGB(206, 223, 179));
}

TEST_F(BatchSheet, StatusTextsOfOneFileShareALineAndStatusOnlyTextsAreNotLogged) {
  BatchTessorOptions options(m_bag, 11);
  CBatchSheet sheet(options, nullptr);
  // The begin code is what creates the progress window, so it has to come before any text. False
  // means that the batch is to go on.
  EXPECT_FALSE(CBatchSheet::BatchProgressCallback(TESSOR_CODE_LOG_BEGIN, TessorProgressInfo(), &sheet));
  CVyrBatchInfoDlg* window = sheet.GetProgressWindow();
  ASSERT_NE(window, nullptr);
  // Every text must return false, since true from this callback means cancel.
  auto send = [&](const TessorProgressInfo& info) {
    EXPECT_FALSE(CBatchSheet::BatchProgressCallback(TESSOR_CODE_LOG_TEXT, info, &sheet));
  };
  // Two settings texts in a row share one line, the second replacing the first. The log text and
  // the status text that follow each get a line of their own.
  send(Text(L"status one", TessorProgressInfo::PROGRESS_SETTINGS));
  send(Text(L"status two", TessorProgressInfo::PROGRESS_SETTINGS));
  send(Text(L"a warning", TessorProgressInfo::PROGRESS_LOG, TessorProgressInfo::LOG_WARNING));
  send(Text(L"shown only", TessorProgressInfo::PROGRESS_STATUS, TessorProgressInfo::LOG_ERROR));
  EXPECT_EQ(Texts(*window), (std::vector<std::string>{"status two", "a warning", "shown only"}));
  EXPECT_EQ(window->GetLines()[1].level, 2);
  EXPECT_EQ(window->GetLines()[2].level, 3);
  // The next file starts a status line of its own.
  sheet.SetBatchState(BATCH_STATE_FILE_BEGIN, nullptr);
  send(Text(L"next file", TessorProgressInfo::PROGRESS_SETTINGS));
  EXPECT_EQ(Texts(*window).back(), "next file");
  EXPECT_EQ(window->GetLines().size(), 4u);
  EXPECT_EQ(Narrow(sheet.GetBatchLog().GetPendingLine()), "next file");
}

TEST_F(BatchSheet, ClosingTheProgressWindowCancels) {
  BatchTessorOptions options(m_bag, 11);
  CBatchSheet sheet(options, nullptr);
  // No window yet: nobody can have cancelled through it.
  EXPECT_FALSE(sheet.CheckCancel());
  CBatchSheet::BatchProgressCallback(TESSOR_CODE_LOG_BEGIN, TessorProgressInfo(), &sheet);
  ASSERT_NE(sheet.GetProgressWindow(), nullptr);
  // Asked before and after the press, so the change from false to true can only come from the
  // button.
  EXPECT_FALSE(CBatchSheet::BatchProgressCallback(TESSOR_CODE_LOG_CANCEL, TessorProgressInfo(), &sheet));
  sheet.GetProgressWindow()->PressCancel();
  EXPECT_TRUE(CBatchSheet::BatchProgressCallback(TESSOR_CODE_LOG_CANCEL, TessorProgressInfo(), &sheet));
  EXPECT_EQ(Narrow(sheet.GetBatchLog().GetPendingLine()), "Operation canceled");
  // Without a user interface the engine's own check answers.
  BatchTessorOptions quiet(m_bag, 11 | BATCH_NO_UI);
  CBatchSheet noWindow(quiet, nullptr);
  CBatchSheet::BatchProgressCallback(TESSOR_CODE_LOG_BEGIN, TessorProgressInfo(), &noWindow);
  EXPECT_EQ(noWindow.GetProgressWindow(), nullptr);
  EXPECT_FALSE(noWindow.CheckCancel());
}

TEST_F(BatchSheet, TheProgressWindowWaitsAtTheEndUnlessToldToClose) {
  for (unsigned int flags : {11u, 11u | BATCH_CLOSE_AT_END}) {
    // Starts the second round with no events from the first. Assigning keeps the object's address,
    // so g_display stays valid.
    m_display = Display();
    BatchTessorOptions options(m_bag, flags);
    CBatchSheet sheet(options, nullptr);
    // A batch that finds no file still counts as a success, which lets the test reach the end of a
    // batch without any scene.
    EXPECT_TRUE(DoBatchOptimization(sheet));
    EXPECT_EQ(sheet.GetProgressWindow(), nullptr);
    ASSERT_FALSE(m_display.events.empty());
    EXPECT_EQ(m_display.events.front(), PROGRESS_WINDOW_CREATED);
    EXPECT_EQ(m_display.events.back(), PROGRESS_WINDOW_DESTROYED);
    if (flags & BATCH_CLOSE_AT_END)
      EXPECT_TRUE(m_display.waitButtons.empty());
    else
      EXPECT_EQ(m_display.waitButtons, std::vector<std::string>{"OK"});
  }
}

TEST_F(BatchSheet, TheSheetRunsTheBatchOnlyOnOK) {
  // A sheet that is not shown runs nothing.
  BatchTessorOptions options(m_bag, 0x401);
  CBatchSheet sheet(options, nullptr);
  // The hook stands in for showing the sheet, and false means that it was not confirmed. No window
  // event may follow, as the batch must not start.
  CBatchSheet::SetShowHook([](CBatchSheet&) { return false; });
  EXPECT_FALSE(DoBatchOptimization(sheet));
  EXPECT_TRUE(m_display.events.empty());
  // Static, so that the lambda below can read it without a capture and see the value set before
  // each run.
  static bool s_ok = false;
  CBatchSheet::SetShowHook([](CBatchSheet& shown) {
    shown.OnInitDialog();
    // The pages changed the record.
    shown.GetRecord().SetUInt(FCC("NAME"), 1);
    // Passes s_ok on as the choice between Apply and OK. A successful Apply must not start the
    // batch, hence the second condition.
    return shown.OnApplyOrOK(s_ok) && s_ok;
  });
  s_ok = false;
  EXPECT_FALSE(DoBatchOptimization(sheet));
  EXPECT_TRUE(m_display.events.empty());
  s_ok = true;
  EXPECT_TRUE(DoBatchOptimization(sheet));
  EXPECT_FALSE(m_display.events.empty());
  unsigned int naming = 0;
  // The change made to the sheet's record has arrived in the bag the options were built on.
  EXPECT_TRUE(m_bag.GetUInt(FCC("NAME"), naming));
  EXPECT_EQ(naming, 1u);
}
