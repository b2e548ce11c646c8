#include "bitmapqorl/commands/document_frame.h"

#include "platform/win32/window_messages.h"
#include "qorltools/files/file_info.h"
#include "qorltools/files/file_system.h"

namespace {

using String = CXTString<wchar_t>;

constexpr unsigned int kNone = 0xFFFFFFFFu;
// Slow paths get this long to answer whether the file exists.
constexpr unsigned int kExistsTimeOut = 750;

String NameOf(const String& path) {
  if (path.IsEmpty()) return String();
  CFileInfo info;
  info.Init(CFileNameSpec(path, 0), FILENAME_UNKNOWN);
  return info.GetName();
}

}  // namespace

CDocumentFrameWnd::CDocumentFrameWnd() = default;

CDocumentFrameWnd::~CDocumentFrameWnd() {
  if (m_hWnd != nullptr) DestroyWindow();
  delete m_list;
}

// --- creation and destruction --------------------------------------------------------

LRESULT CDocumentFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    if (m_list == nullptr) m_list = CreateDocumentList();
    const LRESULT result = CCommandFrameWnd::WindowProc(message, wParam, lParam);
    if (result == -1) return result;
    CreateView(this, AFX_IDW_PANE_FIRST);
    CreatePanel(0);
    return result;
  }
  if (message == WM_DESTROY) {
    if (CDocumentFilePanel* panel = GetDockableFilePane()) panel->EndTask(true);
    if (m_list != nullptr) m_list->RemoveAll();
  }
  return CCommandFrameWnd::WindowProc(message, wParam, lParam);
}

void CDocumentFrameWnd::OnFirstDisplay() {
  CCommandFrameWnd::OnFirstDisplay();
  ShowThumbnails(GetFileNbr() > 1 && IsFlagSet(DOCFRAME_AUTO_THUMBNAILS) ? PANEL_SHOW : PANEL_HIDE);
}

CDocumentFilePanel* CDocumentFrameWnd::GetDockableFilePane() const {
  CCustomFramePanels* panels = GetFramePanels();
  return panels != nullptr ? dynamic_cast<CDocumentFilePanel*>(panels->GetPanelPane(0)) : nullptr;
}

void CDocumentFrameWnd::ShowPanelForList() {
  if (IsFlagSet(DOCFRAME_AUTO_THUMBNAILS) && GetFileNbr() > 1) ShowThumbnails(PANEL_SHOW);
}

void CDocumentFrameWnd::UpdateTitle(bool, const CXTString<wchar_t>& path) {
  if (m_hWnd == nullptr) return;
  SetWindowText(static_cast<const wchar_t*>(NameOf(path)));
}

// --- the list ------------------------------------------------------------------------

CXTString<wchar_t> CDocumentFrameWnd::GetCurrentFileName() const {
  return NameOf(m_current.GetFileName());
}

CXTString<wchar_t> CDocumentFrameWnd::GetFilePath(unsigned int index) const {
  return m_list != nullptr ? m_list->GetFilePath(index).GetFileName() : String();
}

unsigned int CDocumentFrameWnd::FindFile(const CFileNameSpec& spec) const {
  return m_list != nullptr ? m_list->GetFileIndex(spec) : kNone;
}

bool CDocumentFrameWnd::SetCurrentFilePath(const CFileNameSpec& spec) {
  if (spec.IsSameFile(m_current)) return true;
  m_current = spec;
  UpdateTitle(true, spec.GetFileName());
  OnSetCurrentFilePath(spec);
  return true;
}

bool CDocumentFrameWnd::SetEmptyFile() {
  if (!OnSetEmptyFile()) return false;
  SetCurrentFilePath(CFileNameSpec());
  return true;
}

CommandResult CDocumentFrameWnd::OnCloseDocument(bool ask) {
  OnBeforeClosingFile();
  if (ask) {
    const CommandResult answer = AskForSave(0, 0);
    if (answer != CMD_OK) return answer;
  }
  OnAfterClosingFile();
  SetCurrentFilePath(CFileNameSpec());
  return CMD_OK;
}

unsigned int CDocumentFrameWnd::SetCurrentFile(const CFileNameSpec& spec, bool ask, bool reload) {
  const unsigned int index = FindFile(spec);
  if (index == kNone) return kNone;
  if (OnCloseDocument(ask) != CMD_OK) return kNone;
  OnBeforeLoadingFile(spec);
  if (!LoadCurrentFile(spec, reload)) {
    RemoveFile(spec, false, false);
    OnLoadingFileFailed(spec);
    return kNone;
  }
  OnAfterLoadingFile(spec);
  SetCurrentFilePath(spec);
  if (CDocumentFilePanel* panel = GetDockableFilePane()) panel->SetCurrentFile(spec.GetFileName());
  return FindFile(spec);
}

bool CDocumentFrameWnd::InvalidateFile(const CFileNameSpec& spec, bool keepCache) {
  if (FindFile(spec) == kNone) return false;
  if (!keepCache) m_list->InvalidateFile(spec);
  if (CDocumentFilePanel* panel = GetDockableFilePane()) panel->InvalidateFile(spec.GetFileName(), nullptr);
  return true;
}

unsigned int CDocumentFrameWnd::OpenFile(const CFileNameSpec& spec, unsigned int flags) {
  unsigned int timeOut = kExistsTimeOut;
  if (m_list == nullptr || !fileExists(spec.GetFileName(), &timeOut)) return kNone;
  const bool loadingOption = (flags & OPEN_LOADING_OPTION) != 0;
  unsigned int working = flags & ~OPEN_LOADING_OPTION;
  if (FindFile(spec) != kNone) {
    if (working & OPEN_RELOAD) {
      if (!InvalidateFile(spec, false)) return kNone;
      if (spec.IsSameFile(m_current)) {
        if (!SetEmptyFile()) return kNone;
        working |= OPEN_MAKE_CURRENT;
      }
    }
  } else {
    working &= ~OPEN_RELOAD;
    if (!(working & OPEN_ADD) && RemoveFiles(true) != CMD_OK) return FindFile(m_current);
    m_list->AddTailFile(spec, nullptr, 1);
    if (CDocumentFilePanel* panel = GetDockableFilePane()) panel->InsertFile(spec.GetFileName(), -1);
    ShowPanelForList();
    OnInsertFile(spec, kNone);
  }
  if (working == 0 || GetFileNbr() <= 1) working |= OPEN_MAKE_CURRENT;
  if (working & OPEN_MAKE_CURRENT) {
    if (AskForSave(0, 0) == CMD_OK) {
      SetFlag(DOCFRAME_LOADING_OPTION, loadingOption);
      const unsigned int index = SetCurrentFile(spec, false, (flags & OPEN_RELOAD_ARGUMENT) != 0);
      SetFlag(DOCFRAME_LOADING_OPTION, false);
      if (index == kNone) return kNone;
    }
  }
  return FindFile(spec);
}

bool CDocumentFrameWnd::InsertFile(const CFileNameSpec& spec, bool makeCurrent, void* data, unsigned int position) {
  if (m_list == nullptr || FindFile(spec) != kNone) return false;
  if (position == kNone)
    m_list->AddTailFile(spec, data, 1);
  else
    m_list->InsertFile(position, spec, data, 1);
  // The list owns the document from now on, also when it cannot be made
  // current (the user kept the file on screen).
  if (data != nullptr) m_list->SetDocumentCacheFlag(spec, CDocumentFileList::CACHE_KEPT);
  if (makeCurrent && SetCurrentFile(spec, true, false) == kNone) return false;
  if (CDocumentFilePanel* panel = GetDockableFilePane()) panel->InsertFile(spec.GetFileName(), int(position));
  ShowPanelForList();
  OnInsertFile(spec, position);
  return true;
}

bool CDocumentFrameWnd::RemoveFile(const CFileNameSpec& spec, bool selectNext, bool ask) {
  const bool current = spec.IsSameFile(m_current);
  if (current && ask && AskForSave(0, 0) != CMD_OK) return false;
  const unsigned int index = FindFile(spec);
  if (index == kNone) return false;
  OnRemoveFile(spec.GetFileName());
  m_list->RemoveFile(index, false);
  if (CDocumentFilePanel* panel = GetDockableFilePane()) {
    panel->EndTask(false);
    panel->RemoveFile(spec.GetFileName());
  }
  if (!current) return true;
  SetModifiedFlag(false);
  if (selectNext && GetFileNbr() > 0) {
    const CFileNameSpec next = m_list->GetFilePath(index < GetFileNbr() ? index : 0);
    if (SetCurrentFile(next, false, false) != kNone) return true;
  }
  SetEmptyFile();
  return true;
}

CommandResult CDocumentFrameWnd::RemoveFiles(bool ask) {
  const CommandResult answer = OnCloseDocument(ask);
  if (answer != CMD_OK) return answer;
  if (m_list != nullptr) m_list->RemoveAll();
  if (CDocumentFilePanel* panel = GetDockableFilePane()) panel->FilesChanged();
  OnFilesRemoved();
  DocumentChanged();
  return CMD_OK;
}

bool CDocumentFrameWnd::RenameFile(const CFileNameSpec& oldSpec, const CFileNameSpec& newSpec) {
  if (oldSpec.IsSameFile(newSpec)) return true;
  OnRenameFile(oldSpec.GetFileName(), newSpec.GetFileName());
  if (m_list != nullptr) m_list->RenameFile(oldSpec, newSpec);
  if (CDocumentFilePanel* panel = GetDockableFilePane()) panel->RenameFile(oldSpec.GetFileName(), newSpec.GetFileName());
  if (oldSpec.IsSameFile(m_current)) SetCurrentFilePath(newSpec);
  return true;
}

HWND CDocumentFrameWnd::RecalcBaseLayout(BOOL notify, CRect& room) {
  CDocumentFrameWnd::RecalcLayout(notify);
  if (m_hWnd == nullptr || IsCreationFlagSet(CFRAME_DESTROYING, true)) return nullptr;
  HWND view = ::GetDlgItem(m_hWnd, GetViewerID());
  if (view == nullptr) return nullptr;
  ::GetWindowRect(view, &room);
  ScreenToClient(&room);
  return view;
}
