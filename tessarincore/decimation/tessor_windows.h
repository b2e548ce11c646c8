// The windows the engine shows belong to the front end: this is the hook
// through which the engine reaches them. The front end installs its windows
// when the library loads; without them the engine opens no window and tells
// its log and progress callback only.
#pragma once

#include <memory>

#include "qorltools/runtime/xstring.h"

class CWnd;

// The information box and the progress window of one scene optimizer.
class CTessorProgressWindows {
 public:
  virtual ~CTessorProgressWindows() = default;

  virtual bool IsInfoBoxOpen() const = 0;
  virtual void OpenInfoBox(CWnd* parent) = 0;
  virtual void CloseInfoBox() = 0;
  // The box's title; a visible box is shown again without being activated.
  virtual void SetInfoBoxTitle(const CXTString<wchar_t>& title) = 0;

  virtual bool IsProgressOpen() const = 0;
  // Opens the window at its default position in the mode's layout.
  virtual void OpenProgress(CWnd* parent, unsigned int mode) = 0;
  virtual void CloseProgress() = 0;
  virtual void SetProgressRange(int minimum, int maximum, bool first) = 0;
  virtual void SetProgressPos(int pos, bool first) = 0;
  virtual void SetProgressStatus(const CXTString<wchar_t>& text) = 0;
  // Whether the user pressed the window's cancel button.
  virtual bool IsCancelPressed() = 0;
};

class CTessorWindows {
 public:
  virtual ~CTessorWindows() = default;
  // A new pair of progress windows for an optimizer (closed until opened).
  virtual std::unique_ptr<CTessorProgressWindows> CreateProgressWindows() = 0;
  // A stop notice the user acknowledges; false when none can be shown.
  virtual bool ShowStopNotice(const CXTString<wchar_t>& text) = 0;
};

// The installed windows, or null; the installer keeps them alive while the
// engine may use them.
void TessorInstallWindows(CTessorWindows* windows);
CTessorWindows* TessorGetWindows();
