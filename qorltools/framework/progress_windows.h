// The small modeless windows long operations show their state in, driven
// by the operation itself:
// - CTopInfoWnd, the base: appears only when the operation lasts longer
//   than 200 ms (unless shown at once), disables its parent while visible
//   and gives activation and focus back afterwards, pumps the thread's
//   messages on request and can destroy itself after a delay;
// - CInfoBox: a one-line box with a centred markup text;
// - CProgressDlg: title line, status text, one or two bars with their
//   percentages (and elapsed time), Cancel, "Hide and continue", error and
//   end-of-process texts; its bars can run in marquee mode for work of
//   unknown length;
// - CPrintStatus: the "Printing" box of a print job: an animation, a text,
//   the progress bar over the pages and Cancel.
// A thread marked silent never shows any of them.
//
// CProgressDlg's setters may be called from worker threads: they only store
// (under the window's own lock), and a threaded window (mode 0x40000) shows
// what they stored at its 500 ms tick on the user-interface thread. The
// percentage is (position - minimum) * 100 / (maximum - minimum) in 64 bits,
// the maximum being kept above the minimum.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/mfc/control_classes.h"
#include "qorltools/framework/custom_static.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/framework/default_dialog.h"

class CTopInfoWnd : public CQorlDialog {
  DECLARE_DYNAMIC(CTopInfoWnd)
 public:
  CTopInfoWnd(unsigned templateId, bool showAtOnce);
  ~CTopInfoWnd() override;

  virtual void DelayDestroy(unsigned milliseconds);
  virtual void DisableParent();
  virtual void ReEnableParent();

  // Creates the window hidden; shown at once or after the delayed show.
  BOOL Create(unsigned templateId, CWnd* parent);
  BOOL DestroyWindow() override;
  // Allows the window to be visible and shows it with command.
  void ShowWindow(int command);
  void PumpMessages();

  bool IsCreated() const { return m_hWnd != nullptr; }
  bool IsWindowVisible() const { return m_hWnd != nullptr && ::IsWindowVisible(m_hWnd) != 0; }
  bool IsShown() const { return m_shown; }
  CWnd* GetParentWnd() const { return m_parentWnd != nullptr ? CWnd::FromHandle(m_parentWnd) : nullptr; }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnShowWindow(BOOL show, UINT status);
  void OnTimer(UINT_PTR id);
  void OnDestroy();
  void PostNcDestroy() override;
  // The application's main thread, or without one the thread that created
  // the window.
  bool IsUserInterfaceThread() const;
  DECLARE_MESSAGE_MAP()

 protected:
  CCustomData m_data;
  bool m_showAtOnce;
  bool m_shown = false;
  unsigned long long m_creationTick = 0;
  std::atomic<unsigned long long> m_creatorThread{0};
  HWND m_parentWnd = nullptr;
  HWND m_previousActive = nullptr;
  HWND m_previousFocus = nullptr;
  bool m_parentDisabled = false;
  bool m_noPreferences = true;
  unsigned m_preferencesKey = 0;
  unsigned long long m_firstShownTick = 0;
  unsigned m_destroyDelay = 0;
  bool m_deleteOnDestroy = false;
};

class CInfoBox : public CTopInfoWnd {
  DECLARE_DYNAMIC(CInfoBox)
 public:
  explicit CInfoBox(bool showAtOnce = false);
  CInfoBox(CWnd* parent, const CXTString<wchar_t>& text, bool showAtOnce);
  CInfoBox(CWnd* parent, unsigned textId, bool showAtOnce);
  ~CInfoBox() override;

  BOOL Create(CWnd* parent);
  void ChangeTitle(const CXTString<wchar_t>& text);
  void ChangeTitle(unsigned textId);
  const CXTString<wchar_t>& GetTitle() const { return m_title; }
  void Init() {}

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 private:
  CCustomStatic m_text;
  CXTString<wchar_t> m_title;
};

class CProgressDlg : public CTopInfoWnd {
  DECLARE_DYNAMIC(CProgressDlg)
 public:
  static constexpr unsigned kNoCancel = 0x1000;
  static constexpr unsigned kPreferences = 0x2000;
  static constexpr unsigned kSecondBar = 0x4000;
  static constexpr unsigned kNoTitle = 0x8000;
  static constexpr unsigned kElapsed = 0x10000;
  static constexpr unsigned kTallStatus = 0x20000;
  static constexpr unsigned kThreaded = 0x40000;
  static constexpr unsigned kModeless = 0x80000;

  explicit CProgressDlg(unsigned mode = 0);
  ~CProgressDlg() override;

  BOOL Create(CWnd* parent, const CXTString<wchar_t>& status = CXTString<wchar_t>(),
              const CXTString<wchar_t>& title = CXTString<wchar_t>());
  void SetProgressDlgMode(unsigned mode);
  unsigned GetProgressDlgMode() const { return m_mode; }
  bool IsSecondBarShown() const { return (m_mode & kSecondBar) != 0; }

  // The bar: main true for the first.
  void SetRange(int minimum, int maximum, bool main);
  bool SetPos(int position, bool main);
  bool OffsetPos(int delta, bool main);
  void SetStep(int step, bool main);
  void SetStatus(const wchar_t* text);
  void SetTitle(const wchar_t* text);
  void SetCancel(const wchar_t* text);
  void SetErrorMsg(const wchar_t* text);
  void SetEndProcessMsg(const wchar_t* text);
  void EnableCancel(bool enable);
  // The bar's marquee style (work of unknown length) on or off, the
  // taskbar button indeterminate while a bar is; interface thread only.
  void SetIndeterminate(bool on, bool main);
  bool IsIndeterminate(bool main) const;
  bool CheckCancelButton(bool reset);
  void DelayDestroy(unsigned milliseconds) override;
  void DisableParent() override;
  void ReEnableParent() override;

  void GetRange(bool main, int& minimum, int& maximum) const;
  int GetPos(bool main) const;
  CXTString<wchar_t> GetStatus() const;
  // The percentage the bar shows (0..100).
  int GetPercent(bool main) const;

  void OnCancel() override;
  void OnOK() override {}
  // Cancel only raises the flag: the window stays.
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  int VerifyData(unsigned id, unsigned notification) override;
  void OnTimer(UINT_PTR id);
  void OnDestroy();
  // True when it ended the window and deleted the object.
  bool ProcessThreadEvent();
  void UpdatePercent(int bar);
  DECLARE_MESSAGE_MAP()

 private:
  struct Bar {
    unsigned long long startTick = 0;
    int minimum = 0, maximum = 100, position = 0, step = 10;
    bool fresh = false;  // no position since the range was set
    bool changed = false;
    int percent = 0;
  };
  static int PercentOf(const Bar& bar, long long position);
  void ShowStatusLine(const CXTString<wchar_t>& text);
  void SetItem(int id, const CXTString<wchar_t>& text);
  // Stores a text: true on the interface thread with a window (the caller
  // shows it at once), else the text is marked pending.
  bool StoreText(CXTString<wchar_t>& stored, unsigned pending, const wchar_t* text);
  void SetControlText(CXTString<wchar_t>& stored, unsigned pending, int id, const wchar_t* text);

  mutable std::mutex m_lock;
  Bar m_bars[2];
  long long m_errorTick = -1;
  unsigned m_mode;
  CXTString<wchar_t> m_status, m_cancelText, m_titleText, m_errorText, m_endText;
  unsigned m_pending = 0;
  bool m_cancelled = false;
  bool m_inTimer = false;
  // Whether a window is being made or exists, for workers that end the
  // window (under the lock).
  bool m_windowLive = false;
  CCustomStatic m_statusLine;
  CProgressCtrl m_barCtrls[2];
};

// The status box of a print job, shown at once, modeless. The job drives
// it: the range and position of its bar (PBM_SETRANGE / PBM_SETPOS on the
// bar 5056), and between pages CheckCancelButton, which handles the
// waiting messages and answers whether Cancel was pressed.
class CPrintStatus : public CDialog {
  DECLARE_DYNAMIC(CPrintStatus)
 public:
  // How long the box stays on the screen at least, and how long it is
  // waited for to show.
  static constexpr unsigned kReadableMilliseconds = 800;
  static constexpr unsigned kMapBoundMilliseconds = 3000;

  explicit CPrintStatus(CWnd* parent);
  // The box goes once it has been on the screen for kReadableMilliseconds.
  ~CPrintStatus() override;

  void SetRange(int low, int high);
  void SetPos(int pos);
  int GetLow() const { return m_low; }
  int GetHigh() const { return m_high; }
  int GetPos() const { return m_pos; }
  CWnd* GetParent() const { return m_parent; }
  void SetText(const CXTString<wchar_t>& text);
  const CXTString<wchar_t>& GetText() const { return m_text; }
  // Handles every waiting message of the thread (the box's keys first).
  void PumpMessages();
  int CheckCancelButton();
  bool IsCancelled() const { return m_cancelled; }

  void OnCancel() override;
  void OnOK() override {}

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;

 private:
  CWnd* m_parent;
  CXTString<wchar_t> m_text;
  bool m_cancelled = false;
  int m_low = 0, m_high = 0, m_pos = 0;
  CProgressCtrl m_bar;
  CAnimateCtrl m_animation;
};
