#include "tessarincore/frontend/batch_sheet.h"

#include <atomic>

#include "platform/mfc/wnd.h"
#include "platform/win32/kernel.h"
#include "platform/win32/message_queue.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/runtime/xthread.h"
#include "tessarincore/frontend/tessarin_resources.h"

namespace {

std::atomic<CVyrBatchInfoDlg::DisplayHook> g_infoHook{nullptr};
std::atomic<CBatchSheet::ShowHook> g_showHook{nullptr};

// The cancel check pumps the window's messages at most this often.
constexpr unsigned long long kPumpInterval = 200;

}  // namespace

// ---------------------------------------------------------------------------
// The progress window

CVyrBatchInfoDlg::~CVyrBatchInfoDlg() { DestroyWindow(); }

CVyrBatchInfoDlg::DisplayHook CVyrBatchInfoDlg::SetDisplayHook(DisplayHook hook) { return g_infoHook.exchange(hook); }

void CVyrBatchInfoDlg::Notify(ProgressWindowEvent event) {
  if (DisplayHook hook = g_infoHook.load()) hook(*this, event);
}

bool CVyrBatchInfoDlg::Create(CWnd* parent) {
  if (m_created) return false;
  m_created = true;
  m_parent = parent;
  m_button = L"Cancel";
  Notify(PROGRESS_WINDOW_CREATED);
  return true;
}

bool CVyrBatchInfoDlg::DestroyWindow() {
  if (!m_created) return false;
  m_created = false;
  m_waiting = false;
  Notify(PROGRESS_WINDOW_DESTROYED);
  if (m_parent != nullptr) m_parent->SetActiveWindow();
  return true;
}

void CVyrBatchInfoDlg::AddLine(const CXTString<wchar_t>& text, int level, bool replace) {
  if (!m_created) return;
  if (replace && !m_lines.empty()) {
    m_lines.back().text = text;
  } else {
    if (m_lines.size() > kMaxLines) m_lines.pop_front();
    m_lines.push_back({text, level});
  }
  Notify(PROGRESS_WINDOW_CHANGED);
  PumpMessages();
}

void CVyrBatchInfoDlg::SetCurrentFile(const CXTString<wchar_t>& path) {
  if (!m_created) return;
  m_currentFile = fileCompactPath(path, kCurrentFileChars);
  Notify(PROGRESS_WINDOW_CHANGED);
}

void CVyrBatchInfoDlg::WaitForUser() {
  if (!m_created) return;
  m_button = LoadResourceString(IDS_BATCH_OK, L"OK");
  m_waiting = true;
  // The display runs the window's modal loop until the button is pressed;
  // without one nobody can press it.
  Notify(PROGRESS_WINDOW_CHANGED);
  m_waiting = false;
}

void CVyrBatchInfoDlg::PumpMessages() {
  MSG msg;
  while (m_created && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

COLORREF CVyrBatchInfoDlg::BkColorForLevel(int level) {
  switch (level) {
    case TessorProgressInfo::LOG_WARNING: return RGB(255, 247, 153);
    case TessorProgressInfo::LOG_ERROR: return RGB(230, 181, 166);
    default: return RGB(206, 223, 179);
  }
}

// ---------------------------------------------------------------------------
// The sheet

CBatchSheet::ShowHook CBatchSheet::SetShowHook(ShowHook hook) { return g_showHook.exchange(hook); }

CBatchSheet::CBatchSheet(const BatchTessorOptions& options, HWND parent)
    : CBatchOptimizer(options, parent), m_parentWnd(parent != nullptr ? CWnd::FromHandle(parent) : nullptr) {
  SetCallbackData(this);
  SetProgressCallback(&CBatchSheet::BatchProgressCallback);
}

CBatchSheet::~CBatchSheet() { DeleteProgressWindow(); }

bool CBatchSheet::Batch() {
  if (GetFlags() & BATCH_NO_SHEET) return DoBatch();
  if (GetSettingsData() != nullptr) m_record = *GetSettingsData();
  const ShowHook show = g_showHook.load();
  return show != nullptr && show(*this);
}

void CBatchSheet::OnInitDialog() {
  GetBatchInfoHelper(true);
  for (CBatchPage* page : {static_cast<CBatchPage*>(&m_sourcePage), static_cast<CBatchPage*>(&m_optimizePage),
                           static_cast<CBatchPage*>(&m_destinationPage)}) {
    page->PreInitData(m_record);
    page->VerifyData(kBatchPageStart, 0);
  }
}

bool CBatchSheet::ValidateAndSavePages() {
  CBatchPage* pages[] = {&m_sourcePage, &m_optimizePage, &m_destinationPage};
  for (CBatchPage* page : pages)
    if (!page->VerifyData(kBatchPageValidate, 0)) return false;
  for (CBatchPage* page : pages) page->SaveData(m_record);
  return true;
}

bool CBatchSheet::OnApplyOrOK(bool ok) {
  SetSettingsData(m_record);
  if (ok) DoBatch();
  return true;
}

void CBatchSheet::CreateProgressWindow() {
  if (m_progressWnd != nullptr) return;
  auto* window = new CVyrBatchInfoDlg;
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
      m_statusLineShown = false;
      if (m_progressWnd != nullptr) m_progressWnd->SetCurrentFile(GetCurrentOptimizedFilePath());
      break;
    case BATCH_STATE_END:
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
    m_lastPumpTick = GetTickCount64();
  }
  if (m_progressWnd != nullptr && m_progressWnd->HasWindow()) return false;
  // The user closed the window (or there never was one).
  Log(LoadResourceString(IDS_OPERATION_CANCELED, L"Operation canceled"), false);
  return true;
}

bool CBatchSheet::BatchProgressCallback(unsigned int code, const TessorProgressInfo& info, void* user) {
  if (CXThread::GetCurrentThreadID() != info.GetMainOptimizerThreadID())
    return (code & TESSOR_PROGRESS_CANCEL) != 0 && info.GetCancelState();
  auto* sheet = static_cast<CBatchSheet*>(user);
  if (sheet == nullptr) return false;
  if ((code & TESSOR_DISPLAY_MASK) == TESSOR_DISPLAY_BATCHLOG && (code & (TESSOR_PROGRESS_BEGIN | TESSOR_PROGRESS_END))) {
    if ((code & TESSOR_PROGRESS_BEGIN) && !(sheet->GetFlags() & BATCH_NO_UI)) sheet->CreateProgressWindow();
    return false;
  }
  if ((code & ~TESSOR_DISPLAY_MASK) == TESSOR_PROGRESS_CANCEL) return sheet->CheckCancel();
  if (code & TESSOR_PROGRESS_TEXT) {
    CVyrBatchInfoDlg* window = sheet->m_progressWnd;
    const CXTString<wchar_t>& text = info.GetText();
    switch (info.GetState()) {
      case TessorProgressInfo::PROGRESS_SETTINGS:
        if (window != nullptr) window->AddLine(text, TessorProgressInfo::LOG_INFORMATION, sheet->m_statusLineShown);
        sheet->m_statusLineShown = true;
        sheet->Log(text, true);
        break;
      case TessorProgressInfo::PROGRESS_LOG:
        if (window != nullptr) window->AddLine(text, info.GetLogLevel(), info.ReplaceLastLogLine());
        sheet->Log(text, info.ReplaceLastLogLine());
        break;
      case TessorProgressInfo::PROGRESS_STATUS:
        if (window != nullptr) window->AddLine(text, info.GetLogLevel(), info.ReplaceLastLogLine());
        break;
      default: break;
    }
    if (sheet->m_progressWnd != nullptr) sheet->m_progressWnd->PumpMessages();
  }
  return false;
}
