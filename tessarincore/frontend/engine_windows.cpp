/*
 * Supplies the engine's windows through one factory object, which is handed to the engine during
 * static initialisation and makes a progress-window object on request. Range and position reports
 * are compared with the values last sent for that bar, and only a change reaches the progress
 * dialog. A mutex guards those remembered values, and opening the progress window resets them.
 */
#include "tessarincore/frontend/engine_windows.h"

#include "platform/win32/display.h"
#include "qorltools/framework/message_box.h"
#include "tessarincore/decimation/scene_optimizer.h"

namespace {

// Show without activating.
constexpr int kShowNoActivate = 8;
// A stop icon and an OK button.
constexpr unsigned int kStopNotice = 0x10;

class CEngineWindows : public CTessorWindows {
 public:
  std::unique_ptr<CTessorProgressWindows> CreateProgressWindows() override {
    return std::make_unique<CEngineProgressWindows>();
  }
  bool ShowStopNotice(const CXTString<wchar_t>& text) override {
    if (!IsDisplayOpen()) return false;
    CMessageBox(static_cast<const wchar_t*>(text), kStopNotice, 0);
    return true;
  }
};

CEngineWindows g_engineWindows;

// The initialiser does the installing. It must stay below g_engineWindows, because objects in one
// source file are initialised in the order of their definitions.
const bool g_installed = [] {
  TessorInstallWindows(&g_engineWindows);
  return true;
}();

}  // namespace

CEngineProgressWindows::~CEngineProgressWindows() {
  m_infoBox.DestroyWindow();
  m_progressDlg.DestroyWindow();
}

void CEngineProgressWindows::SetInfoBoxTitle(const CXTString<wchar_t>& title) {
  m_infoBox.ChangeTitle(title);
  if (m_infoBox.IsWindowVisible()) m_infoBox.ShowWindow(kShowNoActivate);
}

void CEngineProgressWindows::OpenProgress(CWnd* parent, unsigned int mode) {
  {
    std::lock_guard<std::mutex> lock(m_barsLock);
    // Forgetting the old values lets the first report of a new run through even when it equals the
    // last one of the run before.
    m_bars[0] = m_bars[1] = Bar{};
  }
  m_progressDlg.SetProgressDlgMode(mode);
  m_progressDlg.Create(parent);
}

void CEngineProgressWindows::SetProgressRange(int minimum, int maximum, bool first) {
  {
    std::lock_guard<std::mutex> lock(m_barsLock);
    Bar& bar = m_bars[first ? 0 : 1];
    if (bar.minimum == minimum && bar.maximum == maximum) return;
    // Position -1 makes the next position count as a change: after 50 in a range of 0 to 100, a
    // new range of 0 to 200 still passes on 50.
    bar = Bar{minimum, maximum, -1};
  }
  m_progressDlg.SetRange(minimum, maximum, first);
}

void CEngineProgressWindows::SetProgressPos(int pos, bool first) {
  {
    std::lock_guard<std::mutex> lock(m_barsLock);
    Bar& bar = m_bars[first ? 0 : 1];
    if (bar.pos == pos) return;
    bar.pos = pos;
  }
  m_progressDlg.SetPos(pos, first);
}

CEngineProgressWindows* EngineProgressWindows(CSceneOptimizer& optimizer) {
  return dynamic_cast<CEngineProgressWindows*>(optimizer.GetProgressWindows());
}
