// The engine's windows as the front end shows them: an information box and a
// progress window per scene optimizer, and a message box for stop notices
// when a display is open. Installed for the engine when the library loads.
#pragma once

#include <mutex>

#include "qorltools/framework/progress_windows.h"
#include "tessarincore/decimation/tessor_windows.h"

class CEngineProgressWindows : public CTessorProgressWindows {
 public:
  ~CEngineProgressWindows() override;

  bool IsInfoBoxOpen() const override { return m_infoBox.IsCreated(); }
  void OpenInfoBox(CWnd* parent) override { m_infoBox.Create(parent); }
  void CloseInfoBox() override { m_infoBox.DestroyWindow(); }
  void SetInfoBoxTitle(const CXTString<wchar_t>& title) override;

  bool IsProgressOpen() const override { return m_progressDlg.IsCreated(); }
  void OpenProgress(CWnd* parent, unsigned int mode) override;
  void CloseProgress() override { m_progressDlg.DestroyWindow(); }
  // The engine repeats its range and position with every report; a repeat
  // would start the window's elapsed time again, so only changes go on.
  void SetProgressRange(int minimum, int maximum, bool first) override;
  void SetProgressPos(int pos, bool first) override;
  void SetProgressStatus(const CXTString<wchar_t>& text) override { m_progressDlg.SetStatus(text); }
  bool IsCancelPressed() override { return m_progressDlg.CheckCancelButton(false); }

  CInfoBox& GetInfoBox() { return m_infoBox; }
  CProgressDlg& GetProgressDlg() { return m_progressDlg; }

 private:
  // What each bar was last given; a range of 0 to -1 for none.
  struct Bar {
    int minimum = 0, maximum = -1, pos = -1;
  };
  CInfoBox m_infoBox{false};
  CProgressDlg m_progressDlg{0};
  // Reports may come from the engine's workers.
  std::mutex m_barsLock;
  Bar m_bars[2];
};

// The engine's windows of a scene optimizer, as the front end made them;
// null when the optimizer has none of the front end's.
class CSceneOptimizer;
CEngineProgressWindows* EngineProgressWindows(CSceneOptimizer& optimizer);
