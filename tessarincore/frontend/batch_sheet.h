// CBatchSheet: the interactive face of the batch engine. It is the batch
// engine itself, with the settings record its pages edit and a progress
// window that lists the log lines while the batch runs; with option flag 8
// the batch runs at once, without the sheet.
//
// The progress window keeps its lines and state and shows them in a dialog
// of the window layer (dialog 3133, the lines in a list view coloured by
// level); a display hook, when one is installed, hears of every change and
// then plays the user in place of the dialog's modal wait at the end. The
// sheet is shown by its show hook, the property sheet of the window
// layer unless another one is installed.
#pragma once

#include <deque>
#include <memory>

#include "platform/win32/user_types.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/xstring.h"
#include "tessarincore/frontend/batch_optimizer.h"
#include "tessarincore/frontend/batch_pages.h"

class CWnd;
class CBatchInfoWindow;

// What changed in a window the display shows.
enum ProgressWindowEvent : int {
  PROGRESS_WINDOW_CREATED = 1,
  PROGRESS_WINDOW_CHANGED = 2,
  PROGRESS_WINDOW_DESTROYED = 3,
};

// The progress window of an interactive batch: the current file, the log
// lines with their levels, and a Cancel button that reads "OK" while the
// window waits for the user at the end.
class CVyrBatchInfoDlg {
 public:
  using DisplayHook = void (*)(CVyrBatchInfoDlg& window, ProgressWindowEvent event);

  struct Line {
    CXTString<wchar_t> text;
    int level = 0;
  };
  // Beyond this many lines the oldest goes before a new one comes.
  static constexpr size_t kMaxLines = 1000;
  // The characters of the current-file line.
  static constexpr int kCurrentFileChars = 80;

  CVyrBatchInfoDlg();
  virtual ~CVyrBatchInfoDlg();
  CVyrBatchInfoDlg(const CVyrBatchInfoDlg&) = delete;
  CVyrBatchInfoDlg& operator=(const CVyrBatchInfoDlg&) = delete;

  // Creates the window above parent; false when it exists already.
  bool Create(CWnd* parent);
  bool DestroyWindow();
  bool HasWindow() const { return m_created; }

  // Nothing without a window. Replace changes the last line's text.
  void AddLine(const CXTString<wchar_t>& text, int level, bool replace);
  void SetCurrentFile(const CXTString<wchar_t>& path);
  // The button reads "OK" and the window waits until the user presses it.
  void WaitForUser();
  // What the display does when the user presses the button: the window
  // goes.
  void PressCancel() { DestroyWindow(); }
  // Dispatches the messages waiting for this thread.
  void PumpMessages();

  const std::deque<Line>& GetLines() const { return m_lines; }
  const CXTString<wchar_t>& GetCurrentFile() const { return m_currentFile; }
  const CXTString<wchar_t>& GetButtonText() const { return m_button; }
  bool IsWaiting() const { return m_waiting; }
  CWnd* GetParentWnd() const { return m_parent; }
  // The dialog that shows the window; null when it has none.
  CWnd* GetDialog() const;

  // The background of a line of a level: warnings yellow, errors light red,
  // any other light green.
  static COLORREF BkColorForLevel(int level);

  // Plays the user of the information window in place of its modal loop;
  // for tests (the programs show the window on the display).
  static DisplayHook SetDisplayHook(DisplayHook hook);

 private:
  void Notify(ProgressWindowEvent event);
  // Brings the dialog up to the lines and texts.
  void Mirror(bool replaced);

  std::unique_ptr<CBatchInfoWindow> m_dialog;
  // The lines shown in the dialog: every appended line counts.
  unsigned long long m_appended = 0, m_mirrored = 0;
  bool m_created = false;
  bool m_waiting = false;
  CWnd* m_parent = nullptr;
  CXTString<wchar_t> m_currentFile;
  CXTString<wchar_t> m_button;
  std::deque<Line> m_lines;
};

class CBatchSheet : public CBatchOptimizer {
 public:
  // Shows the sheet modally over its record; true when it closed with OK
  // (after OnApplyOrOK).
  using ShowHook = bool (*)(CBatchSheet& sheet);

  CBatchSheet(const BatchTessorOptions& options, HWND parent);
  ~CBatchSheet() override;

  bool CheckCancel() override;
  void OnBatchStateChanged(BatchState state, void* data) override;
  // With option flag 8 the batch at once; otherwise the sheet, whose OK
  // runs it. Whether it ran.
  bool Batch() override;

  // The sheet's start: the job rebuilt from the settings, then the pages
  // filled from the record.
  void OnInitDialog();
  // What OK does before OnApplyOrOK: every page checks its values (false,
  // the page's report telling why, when one refuses), then writes them into
  // the record.
  bool ValidateAndSavePages();
  // The pages are saved into the record and valid: the record becomes the
  // batch settings and, with ok, the batch runs. True: the sheet closes.
  bool OnApplyOrOK(bool ok);

  static bool BatchProgressCallback(unsigned int code, const TessorProgressInfo& info, void* user);

  // The record the sheet shares with its pages.
  CCustomData& GetRecord() { return m_record; }
  CVyrBatchInfoDlg* GetProgressWindow() const { return m_progressWnd; }
  CVyrBatchSrcDlg& GetSourcePage() { return m_sourcePage; }
  CVyrBatchOptimize& GetOptimizePage() { return m_optimizePage; }
  CVyrBatchDstDlg& GetDestinationPage() { return m_destinationPage; }
  CWnd* GetParentWnd() const { return m_parentWnd; }

  // Shows the sheet in place of the window layer's property sheet, for
  // tests that play the user; null puts the window layer's sheet back,
  // which the programs use.
  static ShowHook SetShowHook(ShowHook hook);

 private:
  void CreateProgressWindow();
  void DeleteProgressWindow();

  CCustomData m_record;
  CVyrBatchSrcDlg m_sourcePage{*this};
  CVyrBatchOptimize m_optimizePage{*this};
  CVyrBatchDstDlg m_destinationPage{*this};
  bool m_statusLineShown = false;
  unsigned long long m_lastPumpTick = 0;
  CVyrBatchInfoDlg* m_progressWnd = nullptr;
  CWnd* m_parentWnd = nullptr;
};
