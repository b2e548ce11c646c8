/*
 * Binds a thumbnail list to one document frame and holds it in a dockable pane. Control runs both
 * ways: the frame's file changes go through the pane to the list while the list window exists, and
 * a selection made in the list comes back as a notification, on which the list asks the frame to
 * load that file. Create makes the pane first, since the list is its child window, and then fills
 * the list from the frame. Pane and list keep the frame as a plain pointer that they do not
 * delete.
 */
#include "bitmapqorl/viewer2d/dockable_file_panel.h"

#include "bitmapqorl/resources/bitmapqorl_resources.h"
#include "bitmapqorl/bitmaps/windows_bitmap.h"
#include "platform/mfc/win_app.h"
#include "qorltools/framework/dock_panes.h"
#include "qorltools/framework/shell_pidl.h"
#include "qorltools/resources/framework_resources.h"

IMPLEMENT_DYNCREATE(CFileThumbnailList, CImagesCtrl)
IMPLEMENT_DYNCREATE(CDockableFilePanel, CCustomDockablePane)

namespace {

constexpr DWORD kPaneStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_LEFT;
constexpr DWORD kPaneAbilities = AFX_CBRS_FLOAT | AFX_CBRS_AUTOHIDE | AFX_CBRS_RESIZE | AFX_CBRS_CLOSE;
constexpr DWORD kListStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | LVS_ICON | LVS_NOLABELWRAP |
                             LVS_SHAREIMAGELISTS | LVS_SHOWSELALWAYS | LVS_SINGLESEL;
constexpr unsigned kPanelListFlags = IMAGESCTRL_ONLY_VISIBLE | IMAGESCTRL_ONE_PER_ENTRY | IMAGESCTRL_SINGLE_SELECTION;

}  // namespace

// ---- The list ----

CFileThumbnailList::CFileThumbnailList(CThreadImagesCtrlInfo* info) : CImagesCtrl(info), CDockControl(this) {}

CFileThumbnailList::~CFileThumbnailList() = default;

void CFileThumbnailList::ShowFrameFiles() {
  if (m_frame != nullptr && m_hWnd != nullptr)
    SetFileList(m_frame->GetFileList(), CSize(kFilePanelThumbnail, kFilePanelThumbnail));
}

void CFileThumbnailList::SetInfo(CThumbnailPanelFrame* frame, unsigned) {
  m_frame = frame;
  ShowFrameFiles();
}

// Activation and deactivation both go by the real visibility of the window. A false argument stops
// the timer because Create has set IMAGESCTRL_ONLY_VISIBLE.
void CFileThumbnailList::OnActivatePanel(bool) { EnableThumbnailsTimer(IsWindowVisible() != FALSE); }

void CFileThumbnailList::OnDeactivatePanel() { EnableThumbnailsTimer(IsWindowVisible() != FALSE); }

void CFileThumbnailList::PreSubclassWindow() {
  CImagesCtrl::PreSubclassWindow();
  ModifyStyleEx(0, WS_EX_CLIENTEDGE);
}

void CFileThumbnailList::EndTask(bool endThread) {
  if (endThread)
    WhileEndOfThread();
  else
    WhileBitmapNotComputed();
}

// Replaces the base behaviour, which posts the notification to the parent window; here the list
// deals with the frame itself.
LRESULT CFileThumbnailList::OnImagesCtrlNotification(WPARAM code, LPARAM) {
  if (m_frame == nullptr) return 1;
  if (code == IMAGESCTRL_SELECTION_CHANGING) {
    m_frame->ThumbnailSelectionIsChanging();
    return 1;
  }
  if (code != IMAGESCTRL_SELECTION_CHANGED) return 1;
  const int selected = GetSelectedItem();
  if (selected < 0) return 1;
  // The running commands are closed first, and the short-circuit keeps the file from being loaded
  // when one of them refuses. Either failure falls through to the code that takes the selection
  // back.
  if (m_frame->CloseRunningCommands() == CMD_OK &&
      m_frame->SetCurrentFile(CFileNameSpec(GetFilePath(unsigned(selected)), 0), true, false) != 0xFFFFFFFFu)
    return 1;
  // Back to the frame's current file.
  const unsigned current = FindFileIndex(m_frame->GetCurrentFilePath().GetFileName());
  // SelectIndex locks the notifications, so going back does not count as a new selection and does
  // not load the file again.
  if (current != 0xFFFFFFFFu)
    SelectIndex(current, true);
  else
    SelectItems(LIST_DESELECT_ALL);
  return 1;
}

// ---- The pane ----

CDockableFilePanel::CDockableFilePanel(CThumbnailPanelFrame* frame, CFileThumbnailList* list, unsigned captionId)
    : m_captionId(captionId != 0 ? captionId : unsigned(IDS_IMAGES_LIST)), m_frame(frame), m_list(list) {}

CDockableFilePanel::~CDockableFilePanel() {
  if (m_icon != nullptr) ::DestroyIcon(m_icon);
}

void CDockableFilePanel::SetSmallIcon(HINSTANCE module, unsigned int bitmapId) {
  // The resource handle is shared state, so it is changed for this one load only and put back
  // before the early return on a null icon.
  const HINSTANCE before = AfxGetResourceHandle();
  AfxSetResourceHandle(module);
  HICON icon = HIconFromResourceBitmap(bitmapId, ShellGetIconSize(1));
  AfxSetResourceHandle(before);
  if (icon == nullptr) return;
  // The window gets the new icon before the old one is destroyed, so it does not keep a dead
  // handle.
  if (m_hWnd != nullptr) SendMessage(WM_SETICON, ICON_SMALL, LPARAM(icon));
  if (m_icon != nullptr) ::DestroyIcon(m_icon);
  m_icon = icon;
}

bool CDockableFilePanel::Create(unsigned index) {
  // A pane from the default constructor has neither frame nor list and cannot be created.
  if (m_frame == nullptr || m_list == nullptr) return false;
  CWnd* parent = m_frame->GetPanelParent();
  if (!CCustomDockablePane::CDockablePane::Create(L"", parent, GetDefaultPaneRect(parent), TRUE,
                                                  kFilePanelControlId + index, kPaneStyle, kPaneAbilities))
    return false;
  SetSmallIcon(xFrameworkResources(), IDB_TREE_OPEN_FOLDER);
  SetWindowText(LoadResourceString(m_captionId, L"Images list"));
  if (!m_list->Create(kListStyle, RECT{0, 0, 100, 100}, this, 0xFFFF)) return false;
  // The flags must be set before SetInfo fills the list: InsertLayer reads them, and a file given
  // without a picture gets an item here only because of IMAGESCTRL_ONE_PER_ENTRY.
  m_list->SetFlags(int(kPanelListFlags));
  m_list->SetInfo(m_frame, 0);
  return true;
}

void CDockableFilePanel::FilesChanged() {
  if (HasList()) m_list->SetInfo(m_frame, 0);
}

void CDockableFilePanel::InsertFile(const CXTString<wchar_t>& path, int position) {
  if (HasList()) m_list->InsertFile(path, static_cast<unsigned>(position));
}

void CDockableFilePanel::InvalidateFile(const CXTString<wchar_t>& path, void* data) {
  if (HasList()) m_list->InvalidateFile(path, static_cast<const CLayerBitmap*>(data));
}

void CDockableFilePanel::RemoveFile(const CXTString<wchar_t>& path) {
  if (HasList()) m_list->RemoveFile(path);
}

void CDockableFilePanel::RenameFile(const CXTString<wchar_t>& oldPath, const CXTString<wchar_t>& newPath) {
  if (HasList()) m_list->RenameFile(oldPath, newPath);
}

void CDockableFilePanel::SetCurrentFile(const CXTString<wchar_t>& path) {
  if (HasList()) m_list->SelectFile(path, true);
}

void CDockableFilePanel::EndTask(bool endThread) {
  if (HasList()) m_list->EndTask(endThread);
}
