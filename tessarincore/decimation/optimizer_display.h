// What a scene optimizer shows of its progress: its information box and
// progress window (when the front end installed windows), the window they
// open over, and how deeply each is opened. The default progress callback
// hands each progress code here on the main thread.
#pragma once

#include <memory>

#include "tessarincore/decimation/tessor_progress.h"
#include "tessarincore/decimation/tessor_windows.h"

class COptimizerDisplay {
 public:
  // The windows of the installed front end, none without one.
  COptimizerDisplay();
  ~COptimizerDisplay();
  COptimizerDisplay(const COptimizerDisplay&) = delete;
  COptimizerDisplay& operator=(const COptimizerDisplay&) = delete;

  void SetParent(CWnd* window) { m_parent = window; }
  CWnd* GetParent() const { return m_parent; }
  CTessorProgressWindows* GetWindows() { return m_windows.get(); }
  // Closes the windows for good.
  void Release() { m_windows.reset(); }

  // Shows what code says of info: the information box or the progress
  // window opened, updated or closed, the cancel question answered (from
  // the window's cancel button or record's cancel state, which the answer
  // is stored in; a first opening clears it). The answer to the code.
  bool Show(unsigned int code, const TessorProgressInfo& info, TessorProgressInfo& record);

 private:
  std::unique_ptr<CTessorProgressWindows> m_windows;
  CWnd* m_parent = nullptr;
  int m_infoBoxNesting = 0;
  int m_progressNesting = 0;
};
