/*
 * Shows a batch to its user: a sheet of settings pages that starts it, and a progress window that
 * lists what happens and lets it be cancelled. The optimizer reports to BatchProgressCallback,
 * which passes texts to the log and to CVyrBatchInfoDlg; that object holds the lines and mirrors
 * them into the list of a CBatchInfoWindow. Cancelling runs the other way: the button makes the
 * window go, and the next CheckCancel finds it gone and answers true. Window messages are handled
 * only when the batch pumps them, so long work must keep calling in.
 */
#include "tessarincore/frontend/batch_sheet.h"

#include <algorithm>
#include <atomic>

#include "platform/mfc/wnd.h"
#include "platform/win32/display.h"
#include "platform/win32/item_views.h"
#include "platform/win32/kernel.h"
#include "platform/win32/message_queue.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/runtime/xthread.h"
#include "qorltools/framework/default_dialog.h"
#include "tessarincore/frontend/batch_sheet_windows.h"
#include "tessarincore/frontend/tessarin_resources.h"
#include "tessarincore/resources/tessor_dialogs.h"

namespace {

// Null means that no hook is set.
std::atomic<CVyrBatchInfoDlg::DisplayHook> g_infoHook{nullptr};
// SetShowHook puts the real property sheet back when it is given null.
std::atomic<CBatchSheet::ShowHook> g_showHook{&ShowBatchPropertySheet};

// The cancel check pumps the window's messages at most this often.
constexpr unsigned long long kPumpInterval = 200;

}  // namespace

// ---------------------------------------------------------------------------
// The dialog of the progress window

class CBatchInfoWindow : public CQorlDialog {
 public:
  // The base class is constructed before m_record, so only the bag's address may be passed on
  // here.
  explicit CBatchInfoWindow(CVyrBatchInfoDlg& model) : CQorlDialog(&m_record, IDD_BATCH_INFO, nullptr), m_model(model) {
    m_lpDialogTemplate = TessorDialogTemplate(IDD_BATCH_INFO);
  }
  ~CBatchInfoWindow() override {
    // Done here because the overrides of this class are out of reach once the base destructor
    // runs. The lookup makes sure that the handle still belongs to this object.
    if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
  }
  bool Open(CWnd* parent) { return m_lpDialogTemplate != nullptr && CreateIndirect(m_lpDialogTemplate, parent) != FALSE; }

  BOOL OnInitDialog() override {
    CQorlDialog::OnInitDialog();
    // One column without a title, wider than the lines.
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    column.cx = 1024;
    ::SendMessageW(List(), LVM_INSERTCOLUMNW, 0, LPARAM(&column));
    return TRUE;
  }
  void ExchangeData() override { ExchangeString(IDC_BATCH_CURRENT_FILE, m_currentFile, 0, 1); }

  HWND List() const { return ::GetDlgItem(m_hWnd, IDC_BATCH_LINES); }
  int Count() const { return int(::SendMessageW(List(), LVM_GETITEMCOUNT, 0, 0)); }
  void Append(const CXTString<wchar_t>& text, int level) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = Count();
    item.pszText = const_cast<wchar_t*>(static_cast<const wchar_t*>(text));
    // The level travels with the row, and the custom draw in OnWndMsg reads it back to choose the
    // background.
    item.lParam = level;
    ::SendMessageW(List(), LVM_INSERTITEMW, 0, LPARAM(&item));
  }
  void ReplaceLast(const CXTString<wchar_t>& text) {
    LVITEMW item{};
    item.iSubItem = 0;
    item.pszText = const_cast<wchar_t*>(static_cast<const wchar_t*>(text));
    ::SendMessageW(List(), LVM_SETITEMTEXTW, WPARAM(Count() - 1), LPARAM(&item));
  }
  void DropFirst() { ::SendMessageW(List(), LVM_DELETEITEM, 0, 0); }
  void ShowLast() { ::SendMessageW(List(), LVM_ENSUREVISIBLE, WPARAM(Count() - 1), FALSE); }

  // Runs the window's modal loop until its button is pressed.
  void Wait() {
    // Tells OnCmdMsg that a press now ends the modal loop instead of cancelling the batch.
    m_waiting = true;
    RunModalLoop();
    m_waiting = false;
  }

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
    // Code 0 is a real press. A call with handler info only asks whether a handler exists, and
    // must not cancel anything.
    if (nID == IDCANCEL && nCode == 0 && pHandlerInfo == nullptr) {
      // At the end the button closes the waiting window; during the batch
      // it cancels, and the window goes.
      if (m_waiting)
        EndModalLoop(IDCANCEL);
      else
        m_model.PressCancel();
      return TRUE;
    }
    return CQorlDialog::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  }
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message == WM_NOTIFY) {
      // Every notification starts with an NMHDR, so its code and id can be read through this cast;
      // the custom draw fields are touched only once both match.
      auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
      if (draw != nullptr && draw->nmcd.hdr.code == NM_CUSTOMDRAW && draw->nmcd.hdr.idFrom == UINT_PTR(IDC_BATCH_LINES)) {
        LRESULT answer = CDRF_DODEFAULT;
        // Without this answer at the start of painting the list sends no notifications for single
        // rows, and no row gets its colour.
        if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) answer = CDRF_NOTIFYITEMDRAW;
        if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT)
          draw->clrTextBk = CVyrBatchInfoDlg::BkColorForLevel(int(draw->nmcd.lItemlParam));
        // The answer goes both to the caller of this method and to DWLP_MSGRESULT, where a dialog
        // procedure leaves its reply to a notification.
        if (result != nullptr) *result = answer;
        ::SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, answer);
        return TRUE;
      }
    }
    return CQorlDialog::OnWndMsg(message, wParam, lParam, result);
  }

  CXTString<wchar_t> m_currentFile;

 private:
  CCustomData m_record;
  CVyrBatchInfoDlg& m_model;
  bool m_waiting = false;
};

// ---------------------------------------------------------------------------
// The progress window

CVyrBatchInfoDlg::CVyrBatchInfoDlg() = default;

CVyrBatchInfoDlg::~CVyrBatchInfoDlg() { DestroyWindow(); }

CWnd* CVyrBatchInfoDlg::GetDialog() const { return m_dialog != nullptr && m_dialog->m_hWnd != nullptr ? m_dialog.get() : nullptr; }

void CVyrBatchInfoDlg::Mirror(bool replaced) {
  CBatchInfoWindow* dialog = m_dialog.get();
  if (dialog == nullptr || dialog->m_hWnd == nullptr) return;
  // Both counters run on when old lines are dropped, so their difference is the number of lines
  // not yet in the list. With 12 appended and 10 mirrored, the last two lines are added.
  const unsigned long long fresh = m_appended - m_mirrored;
  // A replace asked for while there was no line yet has appended one instead; fresh is then 1 and
  // the loop below adds it.
  if (fresh == 0 && replaced && dialog->Count() > 0) dialog->ReplaceLast(m_lines.back().text);
  // The newest lines, at most as many as are kept.
  const size_t from = m_lines.size() - size_t(std::min<unsigned long long>(fresh, m_lines.size()));
  for (size_t i = from; i < m_lines.size(); ++i) {
    // The same limit as in AddLine, so the list and the kept lines drop their oldest entry in
    // step.
    if (dialog->Count() > int(kMaxLines)) dialog->DropFirst();
    dialog->Append(m_lines[i].text, m_lines[i].level);
  }
  m_mirrored = m_appended;
  if (dialog->Count() > 0) dialog->ShowLast();
  dialog->m_currentFile = m_currentFile;
  dialog->SetDataToDialog();
  dialog->SetText(IDCANCEL, m_button);
}

// Returns the previous hook, so that a caller can put it back.
CVyrBatchInfoDlg::DisplayHook CVyrBatchInfoDlg::SetDisplayHook(DisplayHook hook) { return g_infoHook.exchange(hook); }

void CVyrBatchInfoDlg::Notify(ProgressWindowEvent event) {
  // Loaded once into a local, so that a hook removed by another thread between the test and the
  // call cannot lead to a null call.
  if (DisplayHook hook = g_infoHook.load()) hook(*this, event);
}

bool CVyrBatchInfoDlg::Create(CWnd* parent) {
  if (m_created) return false;
  auto dialog = std::make_unique<CBatchInfoWindow>(*this);
  // On failure the local pointer deletes the dialog and the members stay as they were, so Create
  // may be tried again.
  if (!dialog->Open(parent)) return false;
  dialog->ShowWindow(SW_SHOW);
  // Must be set before Mirror, which does nothing without a dialog.
  m_dialog = std::move(dialog);
  m_created = true;
  m_parent = parent;
  m_button = L"Cancel";
  Mirror(false);
  Notify(PROGRESS_WINDOW_CREATED);
  return true;
}

bool CVyrBatchInfoDlg::DestroyWindow() {
  if (!m_created) return false;
  // Cleared first, so that a call coming back in while the window is destroyed, or from the hook,
  // returns at once.
  m_created = false;
  m_waiting = false;
  // Only the window goes; the dialog object stays in m_dialog, so a cancel from its own OnCmdMsg
  // does not return into a deleted object.
  if (m_dialog != nullptr) m_dialog->DestroyWindow();
  Notify(PROGRESS_WINDOW_DESTROYED);
  if (m_parent != nullptr) m_parent->SetActiveWindow();
  return true;
}

void CVyrBatchInfoDlg::AddLine(const CXTString<wchar_t>& text, int level, bool replace) {
  if (!m_created) return;
  if (replace && !m_lines.empty()) {
    // Only the text changes; the line keeps the level, and so the colour, it was added with.
    m_lines.back().text = text;
  } else {
    if (m_lines.size() > kMaxLines) m_lines.pop_front();
    m_lines.push_back({text, level});
    ++m_appended;
  }
  Mirror(replace);
  Notify(PROGRESS_WINDOW_CHANGED);
  // Comes last, because a press of the button handled here may destroy the window.
  PumpMessages();
}

void CVyrBatchInfoDlg::SetCurrentFile(const CXTString<wchar_t>& path) {
  if (!m_created) return;
  m_currentFile = fileCompactPath(path, kCurrentFileChars);
  Mirror(false);
  Notify(PROGRESS_WINDOW_CHANGED);
}

void CVyrBatchInfoDlg::WaitForUser() {
  // After a cancel the window is gone, so the end of the batch does not wait for a second press.
  if (!m_created) return;
  m_button = LoadResourceString(IDS_BATCH_OK, L"OK");
  m_waiting = true;
  Mirror(false);
  // A display hook plays the user; else, on a display, the window's modal
  // loop runs until its button is pressed. Without a display nobody can
  // press it.
  Notify(PROGRESS_WINDOW_CHANGED);
  if (g_infoHook.load() == nullptr && m_created && m_dialog != nullptr && IsDisplayOpen()) m_dialog->Wait();
  m_waiting = false;
}

void CVyrBatchInfoDlg::PumpMessages() {
  MSG msg;
  // m_created is tested again for each message, since the one just dispatched may have closed the
  // window.
  while (m_created && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

COLORREF CVyrBatchInfoDlg::BkColorForLevel(int level) {
  switch (level) {
    case TessorProgressInfo::LOG_WARNING: return RGB(255, 247, 153);
    case TessorProgressInfo::LOG_ERROR: return RGB(230, 181, 166);
    // Every level other than warning and error is painted as information.
    default: return RGB(206, 223, 179);
  }
}

// ---------------------------------------------------------------------------
// The sheet

CBatchSheet::ShowHook CBatchSheet::SetShowHook(ShowHook hook) {
  return g_showHook.exchange(hook != nullptr ? hook : &ShowBatchPropertySheet);
}

CBatchSheet::CBatchSheet(const BatchTessorOptions& options, HWND parent)
    : CBatchOptimizer(options, parent), m_parentWnd(parent != nullptr ? CWnd::FromHandle(parent) : nullptr) {
  // The callback casts this pointer straight back to CBatchSheet, so it must be set from a
  // CBatchSheet pointer.
  SetCallbackData(this);
  SetProgressCallback(&CBatchSheet::BatchProgressCallback);
}

CBatchSheet::~CBatchSheet() { DeleteProgressWindow(); }

bool CBatchSheet::Batch() {
  if (GetFlags() & BATCH_NO_SHEET) return DoBatch();
  // The pages work on this copy; the optimizer gets it back in OnApplyOrOK, which also starts the
  // batch when the sheet is closed with OK.
  if (GetSettingsData() != nullptr) m_record = *GetSettingsData();
  const ShowHook show = g_showHook.load();
  return show != nullptr && show(*this);
}

void CBatchSheet::OnInitDialog() {
  GetBatchInfoHelper(true);
  for (CBatchPage* page : {static_cast<CBatchPage*>(&m_sourcePage), static_cast<CBatchPage*>(&m_optimizePage),
                           static_cast<CBatchPage*>(&m_destinationPage)}) {
    // The page takes its values from the record before it is asked to check them.
    page->PreInitData(m_record);
    page->VerifyData(kBatchPageStart, 0);
  }
}

bool CBatchSheet::ValidateAndSavePages() {
  CBatchPage* pages[] = {&m_sourcePage, &m_optimizePage, &m_destinationPage};
  // All pages are checked before the first one is saved, so a refused page leaves the record
  // without a half-saved mix.
  for (CBatchPage* page : pages)
    if (!page->VerifyData(kBatchPageValidate, 0)) return false;
  for (CBatchPage* page : pages) page->SaveData(m_record);
  return true;
}

bool CBatchSheet::OnApplyOrOK(bool ok) {
  SetSettingsData(m_record);
  // Apply only stores the settings. The return value does not tell how the batch went.
  if (ok) DoBatch();
  return true;
}

void CBatchSheet::CreateProgressWindow() {
  if (m_progressWnd != nullptr) return;
  auto* window = new CVyrBatchInfoDlg;
  // A window that cannot be made does not stop the batch: m_progressWnd stays null, lines go to
  // the log only, and CheckCancel asks the base class.
  if (!window->Create(m_parentWnd)) {
    delete window;
    return;
  }
  m_progressWnd = window;
}

void CBatchSheet::DeleteProgressWindow() {
  delete m_progressWnd;
  m_progressWnd = nullptr;
}

void CBatchSheet::OnBatchStateChanged(BatchState state, void* data) {
  CBatchOptimizer::OnBatchStateChanged(state, data);
  switch (state) {
    case BATCH_STATE_BEGIN:
      // The pages have set the job already.
      if (data != nullptr && !(GetFlags() & BATCH_NO_SHEET)) *static_cast<bool*>(data) = false;
      break;
    case BATCH_STATE_FILE_BEGIN:
      // The first settings text of the new file then gets a line of its own instead of replacing
      // the last line of the file before.
      m_statusLineShown = false;
      if (m_progressWnd != nullptr) m_progressWnd->SetCurrentFile(GetCurrentOptimizedFilePath());
      break;
    case BATCH_STATE_END:
      // Waits while the window still exists; it is deleted only after the user has read the list
      // and pressed the button.
      if (m_progressWnd != nullptr && !(GetFlags() & BATCH_CLOSE_AT_END)) m_progressWnd->WaitForUser();
      if (m_parentWnd != nullptr) m_parentWnd->SetActiveWindow();
      DeleteProgressWindow();
      break;
    default: break;
  }
}

bool CBatchSheet::CheckCancel() {
  if (GetFlags() & BATCH_NO_UI) return CBatchOptimizer::CheckCancel();
  if (m_progressWnd != nullptr && GetTickCount64() - m_lastPumpTick > kPumpInterval) {
    m_progressWnd->PumpMessages();
    // Read again after the pump, so the time spent handling messages does not count towards the
    // interval. After a pump at tick 10000 the next one comes at 10201 at the earliest.
    m_lastPumpTick = GetTickCount64();
  }
  // Without a window (none made yet, or none could be made) nobody can
  // have cancelled through it.
  if (m_progressWnd == nullptr) return CBatchOptimizer::CheckCancel();
  // The window may have gone in the pump above or in an earlier AddLine.
  if (m_progressWnd->HasWindow()) return false;
  // The user closed the window.
  Log(LoadResourceString(IDS_OPERATION_CANCELED, L"Operation canceled"), false);
  return true;
}

bool CBatchSheet::BatchProgressCallback(unsigned int code, const TessorProgressInfo& info, void* user) {
  // Worker threads must not touch the sheet or its window, so they leave here; they only learn
  // whether a cancel has been recorded.
  if (CXThread::GetCurrentThreadID() != info.GetMainOptimizerThreadID())
    return (code & TESSOR_PROGRESS_CANCEL) != 0 && info.GetCancelState();
  auto* sheet = static_cast<CBatchSheet*>(user);
  if (sheet == nullptr) return false;
  // The end of the batch log needs no work here, since the window stays until BATCH_STATE_END.
  if ((code & TESSOR_DISPLAY_MASK) == TESSOR_DISPLAY_BATCHLOG && (code & (TESSOR_PROGRESS_BEGIN | TESSOR_PROGRESS_END))) {
    if ((code & TESSOR_PROGRESS_BEGIN) && !(sheet->GetFlags() & BATCH_NO_UI)) sheet->CreateProgressWindow();
    return false;
  }
  // Compares the whole code without its display bits, so a cancel bit combined with others does
  // not end here and a text sent with it is still shown.
  if ((code & ~TESSOR_DISPLAY_MASK) == TESSOR_PROGRESS_CANCEL) return sheet->CheckCancel();
  if (code & TESSOR_PROGRESS_TEXT) {
    CVyrBatchInfoDlg* window = sheet->m_progressWnd;
    const CXTString<wchar_t>& text = info.GetText();
    switch (info.GetState()) {
      case TessorProgressInfo::PROGRESS_SETTINGS:
        // The first settings text of a file is appended; from then on the flag is set and the next
        // one replaces the last line.
        if (window != nullptr) window->AddLine(text, TessorProgressInfo::LOG_INFORMATION, sheet->m_statusLineShown);
        sheet->m_statusLineShown = true;
        sheet->Log(text, true);
        break;
      case TessorProgressInfo::PROGRESS_LOG:
        if (window != nullptr) window->AddLine(text, info.GetLogLevel(), info.ReplaceLastLogLine());
        sheet->Log(text, info.ReplaceLastLogLine());
        break;
      // Status texts go to the window only and leave no trace in the log.
      case TessorProgressInfo::PROGRESS_STATUS:
        if (window != nullptr) window->AddLine(text, info.GetLogLevel(), info.ReplaceLastLogLine());
        break;
      default: break;
    }
    if (sheet->m_progressWnd != nullptr) sheet->m_progressWnd->PumpMessages();
  }
  return false;
}
