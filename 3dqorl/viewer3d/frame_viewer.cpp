/*
 * Runs the 3D viewer's frame window: it holds the current scene, feeds it to the view, tells the
 * registered callback windows about changes, and builds the bars, menus and panels. A file goes
 * from LoadCurrentFile through the file list to SetCurrentScene, which switches the view and then
 * reports the new scene. The frame normally only borrows m_scene; m_heldScene is set when the
 * frame itself must keep an empty scene alive. Teardown depends on order: callback windows close
 * first, then the base class lets go of files and view, and the scene pointers are cleared last.
 */
#include "3dqorl/viewer3d/frame_viewer.h"

#include <algorithm>

#include "3dqorl/render/renderer_base.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/viewer3d/file_list_3d.h"
#include "3dqorl/viewer3d/material_info_sheet.h"
#include "3dqorl/viewer3d/node_info_sheet.h"
#include "3dqorl/viewer3d/panels_3d.h"
#include "3dqorl/viewer3d/poi.h"
#include "3dqorl/viewer3d/preferences_3d.h"
#include "3dqorl/viewer3d/render_status_bar.h"
#include "3dqorl/viewer3d/scene_thumbnail_worker.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "bitmapqorl/commands/command_status_bar.h"
#include "bitmapqorl/commands/qorl_command.h"
#include "bitmapqorl/viewer2d/two_d_frame_viewer.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/framework/custom_menu.h"
#include "qorltools/framework/frame_panels.h"
#include "qorltools/framework/message_box.h"
#include "qorltools/resources/string_table.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/services/app_profile.h"

// Lets MFC create the frame from its runtime class, which requires a constructor without
// arguments.
IMPLEMENT_DYNCREATE(C3DFrameViewer, CDocumentFrameWnd)

namespace {

constexpr const wchar_t* kRenderSection = L"Render";
constexpr const wchar_t* kSettingsEntry = L"settings";
// The renderer class of the fixed pipeline.
constexpr unsigned int kFixedPipeline = FCC("GL2 ");
// "<e><b>OpenGL2 is activated</b></e>: ..."
constexpr unsigned int kIdleFixedPipeline = 9527;
// Update flags of the view the events ask for.
constexpr unsigned int kUpdateScene = 0x10000;
constexpr unsigned int kUpdateNewScene = 0x100000;
constexpr unsigned int kResetView = 0x20000;
// The view's change masks: the view flags, and the flags with the mode.
constexpr unsigned int kApplyFlags = GlViewSettings::GLVS_APPLY_FLAGS;
constexpr unsigned int kApplyMode = 0x10004;
// The view's update flag for a fit once the window is first shown.
constexpr unsigned int kFitOnShow = 0x40000;
// The 3D file kind of the file registry.
constexpr unsigned int k3DFileKind = 0x4000;
// "Scene was modified.\nDo you want to save it?"
constexpr unsigned int kAskSaveString = 9546;
// "Scenes list", docked on any side.
constexpr unsigned int kScenesListString = 9544;
constexpr unsigned int kDockAllSides = 0xF000;
// Open flags of dropped files: the first is made current, the others are
// added behind it.
constexpr unsigned int kDropFirst = OPEN_ADD | OPEN_MAKE_CURRENT;
constexpr unsigned int kDropNext = OPEN_ADD;

// Menu titles.
enum : int {
  kMenuFile = 9271, kMenuEdit = 9269, kMenuTools = 9429, kMenuView = 9457, kMenuWindow = 7481, kMenuHelp = 9281,
  kMenuPointsOfView = 9337, kMenuIsometric = 9336, kMenuCuttingPlane = 9226, kMenuRender = 9350, kMenuLight = 9285,
  kMenuAnimation = 9240, kMenuCuttingPlane2 = 9225, kMenuExtras = 9188, kMenuZoom = 9238, kMenuMove = 9217,
  kMenuRotate = 9222,
};
// Toolbar titles.
constexpr unsigned int kViewToolbarTitle = 9233, kToolsToolbarTitle = 9232;

// The popup of a command category: a top-level title and, inside it, a
// sub-popup title (0 for none).
struct CategoryMenu {
  unsigned int category;
  int popup;
  int subPopup;
};
// The first entry with a matching category wins. 'LIGH', for instance, leads to the Light popup
// inside View, while 'FILE' has sub-popup 0 and stays in File itself. A command whose category is
// not listed gets no menu entry, as AddCommandToMenu drops it.
const CategoryMenu kCategoryMenus[] = {
    {FCC("ANIM"), kMenuView, kMenuAnimation}, {FCC("EDI2"), kMenuEdit, 0},       {FCC("EDIT"), kMenuEdit, 0},
    {FCC("SELE"), kMenuEdit, 0},              {FCC("EXTR"), kMenuView, 0},       {FCC("FLTR"), kMenuView, 0},
    {FCC("REND"), kMenuView, 0},              {FCC("VCAM"), kMenuView, 0},       {FCC("VIEW"), kMenuView, 0},
    {FCC("VPOI"), kMenuView, 0},              {FCC("FILE"), kMenuFile, 0},       {FCC("HELP"), kMenuHelp, 0},
    {FCC("HLPY"), kMenuHelp, 0},              {FCC("LIGH"), kMenuView, kMenuLight},
    {FCC("MOVE"), kMenuView, kMenuMove},      {FCC("POVW"), kMenuView, kMenuPointsOfView},
    {FCC("ROTA"), kMenuView, kMenuRotate},    {FCC("SECT"), kMenuView, kMenuCuttingPlane},
    {FCC("TOOL"), kMenuTools, 0},             {FCC("WNDW"), kMenuWindow, 0},     {FCC("ZOOM"), kMenuView, kMenuZoom},
};

bool IsOneOf(unsigned int code, std::initializer_list<unsigned int> codes) {
  for (unsigned int c : codes)
    if (c == code) return true;
  return false;
}

void AppendSeparator(CMenu* menu) {
  // The custom menu has its own AppendMenuW with a bitmap parameter, so it is tried first; a plain
  // menu takes the MFC call, and null is ignored.
  if (auto* custom = dynamic_cast<CCustomMenu*>(menu))
    custom->AppendMenuW(MF_SEPARATOR, 0, nullptr, static_cast<CBitmap*>(nullptr));
  else if (menu != nullptr)
    menu->AppendMenu(MF_SEPARATOR);
}

// The toolbar of the control shown in a pane; null when the pane or its
// toolbar is missing.
CCustomToolbar* PaneToolbar(const CCustomFrameWnd* frame, unsigned int panelId) {
  const CCustomFramePanels* panels = frame->GetFramePanels();
  // dynamic_cast turns both a missing control and a control of another type into null, so one test
  // below covers the two cases.
  auto* control = dynamic_cast<C3DPaneControl*>(panels != nullptr ? panels->GetPanelControl(panelId) : nullptr);
  if (control == nullptr || control->GetPaneToolbar().m_hWnd == nullptr) return nullptr;
  return &control->GetPaneToolbar();
}

}  // namespace

namespace {

// Where a point of interest's view looks: its marker.
bool PoiMarkerOf(C3DSceneNode* node, C3DTPoint<float>& position) {
  C3DPoi poi;
  // Returning false leaves position unchanged, for nodes that are no point of interest.
  if (!GetNodePoi(node, poi)) return false;
  position = poi.GetPosition();
  return true;
}

}  // namespace

C3DFrameViewer::C3DFrameViewer() : m_viewClass(RUNTIME_CLASS(C3DView)) {
  SetFullScreenCommand(FCC("FULL"));
  // The hook is set on the view class, not on a view object, so it is in place before HandleCreate
  // makes the frame's view.
  C3DView::SetPoiPositionHook(&PoiMarkerOf);
}

C3DFrameViewer::~C3DFrameViewer() {
  // Destroyed here, while the frame's own handlers still run.
  if (m_hWnd != nullptr) DestroyWindow();
  // ReleaseHeldScene refuses to release a scene that is still current, so the current pointer is
  // cleared first when both are the same. This matters for a frame whose window was never made,
  // since WM_DESTROY did not clear it.
  if (m_scene == m_heldScene) m_scene = nullptr;
  ReleaseHeldScene();
  delete m_statusBar;
}

C2DFrameViewer* C3DFrameViewer::Get2DViewer() const { return new C2DFrameViewer; }

// ---- Callback windows ----

int C3DFrameViewer::AddCallbackWnd(C3DCallbackWnd* window, bool add) {
  if (window == nullptr) return GetCallbackWndCount();
  const int count = GetCallbackWndCount();
  // Removal only takes the window out of the list; it is neither closed nor deleted, and a window
  // that is not listed changes nothing.
  if (!add) {
    for (int i = 0; i < count; ++i)
      if (m_callbacks[i] == window) {
        m_callbacks.RemoveAt(i);
        break;
      }
    return GetCallbackWndCount();
  }
  // In front of the last window whose priority is at least the new one's.
  int at = 0;
  // With priorities 5, 3, 1 and a new window of 3, the loop leaves at on 1 and the list becomes 5,
  // new 3, 3, 1. If no window reaches the new priority, at stays 0 and the new one goes to the
  // front.
  for (int i = 0; i < count; ++i) {
    // A window already in the list is not added again, so it gets each event once.
    if (m_callbacks[i] == window) return count;
    if (m_callbacks[i]->GetPriority() >= window->GetPriority()) at = i;
  }
  m_callbacks.InsertAt(at, window);
  return GetCallbackWndCount();
}

unsigned int C3DFrameViewer::FindCallbackWnd(uint32_t id) const {
  for (int i = 0; i < GetCallbackWndCount(); ++i)
    if (m_callbacks[i]->GetID() == id) return static_cast<unsigned int>(i);
  // This value means not found; it cannot be mistaken for an index.
  return 0xFFFFFFFFu;
}

// ---- Scene and events ----

void C3DFrameViewer::SetCurrentScene(C3DScene* scene, bool resetView) {
  // Setting the current scene again does nothing at all: no event is sent and the view is not
  // reset. Null is refused too, so a scene is taken away by clearing m_scene directly, as
  // OnFilesRemoved does.
  if (scene == nullptr || scene == m_scene) return;
  DocumentChanged();
  // Sent while m_scene still points to the old scene, so that windows can let go of it before the
  // switch.
  OnSceneIsChanging(scene, m_scene);
  m_scene = scene;
  if (C3DView* view = Get3DView()) view->SetScene(scene, resetView ? kResetView : 0);
  // Has to follow both the new m_scene and the view's switch: before that, the held scene could
  // still be the current one and would be kept, or be in use by the view.
  ReleaseHeldScene();
  SceneChanged(SCENE_CHANGE_REPLACED, nullptr, true);
  OnSceneChanged();
  SetCurrentFilePath(m_currentFile);
}

void C3DFrameViewer::OnSceneIsChanging(C3DScene* incoming, C3DScene* outgoing) {
  for (int i = 0; i < GetCallbackWndCount(); ++i) m_callbacks[i]->OnSceneIsChanging(incoming, outgoing);
}

void C3DFrameViewer::SceneChanged(uint32_t kind, void* data, bool redraw) {
  C3DView* view = Get3DView();
  // Before the frame is first displayed no drawing is requested, but the callback windows below
  // are told in any case.
  if (redraw && view != nullptr && IsCreationFlagSet(CFRAME_DISPLAYED, true))
    view->UpdateView(kind == SCENE_CHANGE_REPLACED ? kUpdateNewScene : kUpdateScene);
  for (int i = 0; i < GetCallbackWndCount(); ++i) m_callbacks[i]->SceneChanged(m_scene, kind, data);
  if (kind == SCENE_CHANGE_MATERIAL && data != nullptr && view != nullptr)
    view->MaterialChanged(static_cast<unsigned int>(reinterpret_cast<uintptr_t>(data)));
}

void C3DFrameViewer::NodeSelectionIsChanging() {
  for (int i = 0; i < GetCallbackWndCount(); ++i) m_callbacks[i]->NodeSelectionIsChanging();
}

void C3DFrameViewer::NodeSelectionChanged() {
  if (m_scene == nullptr) return;
  // Collected once for every window.
  C3DNodeArray selected;
  m_scene->GetSelectedNodes(nullptr, selected, ~0u);
  for (int i = 0; i < GetCallbackWndCount(); ++i) m_callbacks[i]->NodeSelectionChanged(selected);
  UpdateView(kUpdateScene);
}

void C3DFrameViewer::NodeDisplayChanged() {
  for (int i = 0; i < GetCallbackWndCount(); ++i) m_callbacks[i]->NodeDisplayChanged();
  UpdateView(kUpdateScene);
}

void C3DFrameViewer::OnBeforeClosingFile() {
  for (int i = 0; i < GetCallbackWndCount(); ++i) m_callbacks[i]->OnBeforeClosingFile();
}

void C3DFrameViewer::OnAfterClosingFile() {
  for (int i = 0; i < GetCallbackWndCount(); ++i) m_callbacks[i]->OnAfterClosingFile();
}

void C3DFrameViewer::OnBeforeLoadingFile(const CFileNameSpec& file) {
  for (int i = 0; i < GetCallbackWndCount(); ++i) m_callbacks[i]->OnBeforeLoadingFile(file);
}

void C3DFrameViewer::OnAfterLoadingFile(const CFileNameSpec& file) {
  for (int i = 0; i < GetCallbackWndCount(); ++i) m_callbacks[i]->OnAfterLoadingFile(file);
}

// ---- The view ----

unsigned long long C3DFrameViewer::GetViewFlags() const {
  const C3DView* view = Get3DView();
  return view != nullptr ? view->GetViewSettings().viewFlags : 0;
}

void C3DFrameViewer::SetViewFlags(unsigned long long flags, int set) {
  C3DView* view = Get3DView();
  if (view == nullptr) return;
  const unsigned long long current = view->GetViewSettings().viewFlags;
  // With current flags 0x12 and flags 0x2, set gives 0x12 and returns early below, while clear
  // gives 0x10 and is applied.
  const unsigned long long wanted = set ? (current | flags) : (current & ~flags);
  if (wanted == current) return;
  GlViewSettings settings = view->GetViewSettings();
  settings.viewFlags = wanted;
  settings.changeMask = kApplyFlags;
  view->SetViewSettings(settings);
}

void C3DFrameViewer::ChangeViewMode(unsigned int mode, unsigned long long flags) {
  C3DView* view = Get3DView();
  if ((mode & 0xF) == 0 || view == nullptr) return;
  // All bits set stands for the view's present flags, so a caller can change the mode alone.
  if (flags == ~0ull) flags = view->GetViewSettings().viewFlags;
  // The mode lives in the lowest four bits and the rest is kept: flags 0x123 with mode 4 become
  // 0x124. Mode 0 was refused above, so these bits never end up empty.
  const unsigned long long wanted = (flags & ~0xFull) | (mode & 0xF);
  if (wanted == flags) return;
  GlViewSettings settings = view->GetViewSettings();
  settings.viewFlags = wanted;
  settings.changeMask = kApplyMode;
  view->SetViewSettings(settings);
}

const GlViewSettings* C3DFrameViewer::GetViewSettings() const {
  const C3DView* view = Get3DView();
  return view != nullptr ? &view->GetViewSettings() : nullptr;
}

void C3DFrameViewer::SetViewSettings(const GlViewSettings& settings) {
  if (C3DView* view = Get3DView()) view->SetViewSettings(settings);
}

void C3DFrameViewer::UpdateView(unsigned int flags) {
  if (C3DView* view = Get3DView()) view->UpdateView(flags);
}

void C3DFrameViewer::LockWindow() {
  if (C3DView* view = Get3DView()) view->LockWindow();
}

void C3DFrameViewer::UnlockWindow() {
  if (C3DView* view = Get3DView()) view->UnlockWindow();
}

// ---- The viewer settings word ----

unsigned int C3DFrameViewer::GetSettings() {
  const CApplicationProfile* profile = GetApplicationProfile();
  // Without a profile, or without a stored entry, the default word is returned, so callers always
  // get usable settings.
  return profile != nullptr ? profile->GetProfileInt(kRenderSection, kSettingsEntry, SETTINGS3D_DEFAULT)
                            : SETTINGS3D_DEFAULT;
}

void C3DFrameViewer::ModifyDefaultSettings(unsigned int bits, bool set) {
  CApplicationProfile* profile = GetApplicationProfile();
  if (profile == nullptr) return;
  const unsigned int word = GetSettings();
  // The whole word is written back, so bits outside the argument survive: clearing 0x4 in 0x5
  // stores 0x1.
  profile->WriteProfileInt(kRenderSection, kSettingsEntry, static_cast<int>(set ? (word | bits) : (word & ~bits)));
}

// ---- Answers to the command framework ----

int C3DFrameViewer::IsActiveCommand(CQorlCommand* command, HINSTANCE module, unsigned int group) {
  const C3DView* view = Get3DView();
  // With the 'GL2 ' renderer, the section and viewpoint categories and the 'VIST' command are
  // reported inactive without asking the base class. Everything else, and any command while there
  // is no view, takes the normal path.
  if (command != nullptr && view != nullptr && view->GetRendererClass() == kFixedPipeline) {
    const unsigned int category = command->GetCommandID().GetCategory();
    if (category == FCC("SECT") || category == FCC("VPOI") || category == FCC("VPO2") ||
        command->GetCommandID().GetID() == FCC("VIST"))
      return 0;
  }
  return CCommandFrameWnd::IsActiveCommand(command, module, group);
}

void C3DFrameViewer::GetIdleMessage(CXTString<wchar_t>& text) const {
  const C3DView* view = Get3DView();
  // With another renderer the text is left as the caller passed it.
  if (view != nullptr && view->GetRendererClass() == kFixedPipeline) text = xLoadString(kIdleFixedPipeline);
}

int C3DFrameViewer::RestoreLastCommand() {
  // When the base class has no command to restore, 'SELC' is started instead, so the frame falls
  // back to a known command; the answer is 1 either way.
  if (CCommandFrameWnd::RestoreLastCommand() == 0) RunCommand(FCC("SELC"), 0, nullptr);
  return 1;
}

LRESULT C3DFrameViewer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return HandleCreate(message, wParam, lParam);
    case WM_DESTROY: {
      // Must run before the base handler, so that callback windows close while the scene and the
      // view can still be used.
      HandleDestroy();
      const LRESULT result = CDocumentFrameWnd::WindowProc(message, wParam, lParam);
      // The files and the view are gone: the frame shows no scene.
      m_scene = nullptr;
      // Takes effect because m_scene was just cleared; a held scene that is still current would be
      // kept.
      ReleaseHeldScene();
      if (C3DPreferences* preferences = C3DPreferences::Get3DPreferences()) preferences->Save();
      return result;
    }
    case WM_ERASEBKGND: {
      // The frame clips its children: only what the view, the bars and the
      // panes leave uncovered is filled.
      RECT client;
      ::GetClientRect(m_hWnd, &client);
      ::FillRect(reinterpret_cast<HDC>(wParam), &client, ::GetSysColorBrush(COLOR_BTNFACE));
      // Nonzero tells Windows that the background is erased.
      return 1;
    }
    case WM_SHOWWINDOW: {
      // Worked out before the base handler runs, because that call may mark the frame as
      // displayed. Hiding the window, or showing it again later, does not count as a first show.
      const bool firstShow = wParam != 0 && !IsCreationFlagSet(CFRAME_DISPLAYED, true);
      const LRESULT result = CDocumentFrameWnd::WindowProc(message, wParam, lParam);
      if (firstShow && IsSettingsFlagSet(SETTINGS3D_AUTO_FIT)) UpdateView(kFitOnShow);
      if (auto* panels = dynamic_cast<C3DPanels*>(GetFramePanels())) panels->SetTooltipPolling(wParam != 0);
      return result;
    }
    default:
      return CDocumentFrameWnd::WindowProc(message, wParam, lParam);
  }
}

int C3DFrameViewer::HandleCreate(UINT message, WPARAM wParam, LPARAM lParam) {
  // Made before the base handler, since InitToolbars fails without a status bar.
  if (m_statusBar == nullptr) m_statusBar = CreateStatusBar();
  CCommandView* made = nullptr;
  // A viewer set beforehand is used as it is; otherwise one is created from m_viewClass. The
  // pointer made remembers that this call created it and must clean it up on failure.
  if (GetViewer() == nullptr && m_viewClass != nullptr) {
    CObject* object = m_viewClass->CreateObject();
    made = dynamic_cast<CCommandView*>(object);
    // An object of the wrong class is deleted here, because nothing else refers to it.
    if (made == nullptr) delete object;
    if (made != nullptr) SetViewer(made);
  }
  if (CDocumentFrameWnd::WindowProc(message, wParam, lParam) == -1) {
    if (made != nullptr && GetViewer() == made) SetViewer(nullptr);
    // Only a view that never got a window is deleted here; the pointer in the frame is cleared
    // first, so it never points to a deleted view.
    if (made != nullptr && made->GetSafeHwnd() == nullptr) delete made;
    return -1;
  }
  if (made != nullptr && made->GetSafeHwnd() == nullptr) {
    // The document frame could not make its window: the frame goes on
    // without a view.
    if (GetViewer() == made) SetViewer(nullptr);
    delete made;
  }
  // A scene made current before the view existed could not be shown then, so it is handed over
  // now.
  if (C3DView* view = Get3DView()) view->SetScene(m_scene, kResetView);
  return 0;
}

void C3DFrameViewer::HandleDestroy() {
  // Set before any window closes, so that code called from Close can already see that the frame is
  // going.
  SetCreationFlag(CFRAME_DESTROYING, true);
  // A window may leave the list while it closes.
  const CXArray<C3DCallbackWnd*, C3DCallbackWnd*> windows(m_callbacks);
  // The loop walks the copy: if a closing window removed itself from m_callbacks, the later ones
  // would move down and an index into that list would skip one.
  for (int i = 0; i < static_cast<int>(windows.GetSize()); ++i) windows[i]->Close();
  // The document frame ends the scenes list's worker and lets go of the
  // files; the status bar is told nothing more.
  if (m_statusBar != nullptr) AddCallbackWnd(m_statusBar, false);
}

// ---- Files ----

CDocumentFileList* C3DFrameViewer::CreateDocumentList() { return new C3DFileList(this); }

bool C3DFrameViewer::LoadCurrentFile(const CFileNameSpec& file, bool reload) {
  // These values are FILELIST3D_SILENT (1) and FILELIST3D_OPTIONS_DIALOG (2). The loading option
  // wins over reload, so a reload with that flag set reads silently and shows no dialog.
  const unsigned int readFlags = IsFlagSet(DOCFRAME_LOADING_OPTION) ? 1u : reload ? 2u : 0u;
  auto* list = const_cast<CDocumentFileList*>(GetFileList());
  if (list == nullptr) return false;
  auto* scene = static_cast<C3DScene*>(const_cast<void*>(list->ReadFile(file, readFlags, this)));
  // On failure the current file and scene are left as they were.
  if (scene == nullptr) return false;
  // Has to be set before SetCurrentScene, which passes m_currentFile on as the frame's path.
  m_currentFile = file;
  // The view is reset for the only file in the list or when automatic fitting is on; otherwise
  // changing files keeps the user's viewpoint.
  const bool reset = GetFileNbr() == 1 || IsSettingsFlagSet(SETTINGS3D_AUTO_FIT);
  SetCurrentScene(scene, reset);
  return true;
}

bool C3DFrameViewer::OnSetEmptyFile() {
  // The new scene belongs to this function until the share count below decides who keeps it.
  auto* scene = new C3DScene;
  SetCurrentScene(scene, true);
  // The view holds its own share; without one the frame keeps it.
  if (scene->GetRefCount() > 1)
    DeleteMe(scene);
  else
    m_heldScene = scene;
  return true;
}

void C3DFrameViewer::ReleaseHeldScene() {
  // A held scene stays alive as long as it is current, so callers must change or clear m_scene
  // before they call this.
  if (m_heldScene == nullptr || m_heldScene == m_scene) return;
  C3DScene* held = m_heldScene;
  // Cleared before the release, so a nested call finds nothing left to release a second time.
  m_heldScene = nullptr;
  DeleteMe(held);
}

void C3DFrameViewer::OnFilesRemoved() {
  // The view lets go of the scene first, then the frame's pointer is cleared, and only then can
  // the held scene be released.
  if (C3DView* view = Get3DView()) view->SetScene(nullptr, kResetView);
  m_scene = nullptr;
  ReleaseHeldScene();
}

void C3DFrameViewer::OnSetCurrentFilePath(const CFileNameSpec& file) {
  // A scene made current without a file of the list (a merge into a new
  // scene) keeps the name it was given.
  if (m_scene != nullptr && !file.GetFileName().IsEmpty()) m_scene->SetFilename(file);
}

void C3DFrameViewer::OnLoadingFileFailed(const CFileNameSpec&) {
  // Puts the path back to the file that is still shown, provided it is still in the list.
  if (m_scene != nullptr && !m_currentFile.GetFileName().IsEmpty() && FindFile(m_currentFile) != 0xFFFFFFFFu)
    SetCurrentFilePath(m_currentFile);
}

void C3DFrameViewer::OnDropFiles(const CXArray<CXTString<wchar_t>>& paths) {
  bool first = true;
  for (int i = 0; i < paths.GetSize(); ++i) {
    // Files of other kinds are skipped without using up the first place: a text file followed by
    // two scenes still makes the first scene current.
    if ((fileGetKindOf(paths[i]) & k3DFileKind) == 0) continue;
    OpenFile(CFileNameSpec(paths[i], 0), first ? kDropFirst : kDropNext);
    first = false;
  }
}

unsigned int C3DFrameViewer::SaveCommandCode() const { return FCC("SAVS"); }

CommandResult C3DFrameViewer::AskForSave(int, int noCancel) {
  // With saving disabled or nothing modified there is no question, and the caller may go on.
  if (SaveEnabled() == 0 || !IsModified()) return CMD_OK;
  const int answer = CMessageBox(kAskSaveString, noCancel != 0 ? MB_YESNO : MB_YESNOCANCEL, 0xFFFFFFFF);
  if (answer == IDYES) {
    const unsigned int save = SaveCommandCode();
    // Without a registered save command the answer Yes cannot be carried out, so the caller is
    // stopped rather than allowed to drop the changes.
    if (FindCommand(save) == nullptr) return CMD_NOT_APPLIED;
    // Any result but CMD_OK, a cancelled file dialog included, comes back as CMD_NOT_APPLIED, so
    // the document stays open unless it was really saved.
    return GetCommands()->StackCommand(save, 0, nullptr) == CMD_OK ? CMD_OK : CMD_NOT_APPLIED;
  }
  if (answer == IDNO) {
    // Dropping the changes also clears the flag, so the same question is not asked again for this
    // document.
    SetModifiedFlag(false);
    return CMD_OK;
  }
  return CMD_CANCELLED;  // cancelled, or a box that gave no answer: nothing is lost
}

// ---- Bars and menus ----

CRenderStatusBar* C3DFrameViewer::CreateStatusBar() const { return new CRenderStatusBar; }

bool C3DFrameViewer::InitToolbars(CWnd*) {
  const int large = IsSettingsFlagSet(SETTINGS3D_LARGE_TOOLBARS) ? 1 : 0;
  // The status bar comes from HandleCreate. The first bar that fails ends the setup, and the later
  // ones are not tried.
  if (m_statusBar == nullptr || !m_statusBar->Init(this)) return false;
  if (!m_fileToolbar.InitToolbar(this, FRAME3D_FILE_TOOLBAR, large, xLoadString(kMenuFile), 0, true)) return false;
  if (!m_viewToolbar.InitToolbar(this, FRAME3D_VIEW_TOOLBAR, large, xLoadString(kViewToolbarTitle), 0, true))
    return false;
  // The window layer docks no toolbar: the sides each may dock on are kept
  // with its bar flags, for the layout.
  m_viewToolbar.SetCreationFlag(int(FRAME3D_DOCK_ANY), true);
  m_fileToolbar.SetCreationFlag(int(FRAME3D_DOCK_ANY), true);
  if (!m_toolsToolbar.InitToolbar(this, FRAME3D_TOOLS_TOOLBAR, large, xLoadString(kToolsToolbarTitle), 0, false))
    return false;
  m_toolsToolbar.SetCreationFlag(int(FRAME3D_DOCK_LEFT_RIGHT), true);
  return true;
}

int C3DFrameViewer::InitMenu(CCustomMenu* menu) {
  if (CDocumentFrameWnd::InitMenu(menu) == 0) return 0;
  // These calls are made for their effect, and the results are not used. FindCategoryPopup later
  // looks popups up by the same title ids, so a title used in kCategoryMenus must also be set up
  // in this method.
  for (int title : {kMenuFile, kMenuEdit, kMenuTools, kMenuView}) FindPopupMenu(menu, 1, title, nullptr);
  CMenu* view = FindPopupMenu(menu, 0, kMenuView, nullptr);
  AppendSeparator(view);
  AppendSeparator(view);
  for (int title : {kMenuPointsOfView, kMenuIsometric, kMenuCuttingPlane, kMenuRender, kMenuLight, kMenuAnimation,
                    kMenuCuttingPlane2, kMenuExtras})
    FindPopupMenu(view, 1, title, nullptr);
  AppendSeparator(view);
  for (int title : {kMenuWindow, kMenuHelp}) FindPopupMenu(menu, 1, title, nullptr);
  for (int title : {kMenuZoom, kMenuMove, kMenuRotate}) FindPopupMenu(view, 1, title, nullptr);
  return 1;
}

void C3DFrameViewer::RecalcLayout(BOOL notify) {
  CDocumentFrameWnd::RecalcLayout(notify);
  // The base layout goes first because the toolbars are placed over the view it has just sized.
  DockToolbarsOverView({&m_fileToolbar, &m_viewToolbar}, &m_toolsToolbar);
}

void C3DFrameViewer::OnFirstDisplay() {
  CDocumentFrameWnd::OnFirstDisplay();
  // The toolbars know their sizes once first shown.
  RecalcLayout();
}

CMenu* C3DFrameViewer::FindCategoryPopup(unsigned int category) const {
  for (const CategoryMenu& entry : kCategoryMenus) {
    if (entry.category != category) continue;
    CMenu* popup = FindPopupMenu(GetMainMenu(), 0, entry.popup, nullptr);
    // A missing outer popup arrives here as null and is passed on to the inner search.
    return entry.subPopup != 0 ? FindPopupMenu(popup, 0, entry.subPopup, nullptr) : popup;
  }
  return nullptr;
}

void C3DFrameViewer::AddCommandToMenu(CQorlCommand* command) {
  // A command without a popup is left out of the menus here instead of being passed to the base
  // class.
  if (GetCommandMenu(command) != nullptr) CDocumentFrameWnd::AddCommandToMenu(command);
}

CCommandMenu* C3DFrameViewer::GetCommandMenu(CQorlCommand* command) {
  if (command == nullptr) return nullptr;
  // The result is also null if the popup is not a command menu.
  return dynamic_cast<CCommandMenu*>(FindCategoryPopup(command->GetCommandID().GetCategory()));
}

CCustomToolbar* C3DFrameViewer::GetCommandToolbar(CQorlCommand* command) {
  if (command == nullptr) return nullptr;
  const unsigned int category = command->GetCommandID().GetCategory();
  if (IsOneOf(category, {FCC("ANIM"), FCC("EXTR"), FCC("LIGH"), FCC("POVW"), FCC("REND"), FCC("VCAM"), FCC("VIEW")}))
    return &m_viewToolbar;
  if (IsOneOf(category, {FCC("EDIT"), FCC("MOVE"), FCC("ROTA"), FCC("SECT"), FCC("SELE"), FCC("TOOL"), FCC("ZOOM")}))
    return &m_toolsToolbar;
  if (category == FCC("FILE")) return &m_fileToolbar;
  // These categories belong to toolbars inside panes, so the result is null until the pane and its
  // toolbar window exist.
  if (IsOneOf(category, {FCC("EDI2"), FCC("FLTR")})) return PaneToolbar(this, PANEL3D_OBJECTS);
  if (IsOneOf(category, {FCC("MDI2"), FCC("MLTR")})) return PaneToolbar(this, PANEL3D_MATERIALS);
  if (category == FCC("VPOI")) return PaneToolbar(this, PANEL3D_NOTES);
  return nullptr;
}

// ---- Panels ----

CCustomFramePanels* C3DFrameViewer::CreateFramePanels() { return new C3DPanels(this); }

bool C3DFrameViewer::CreatePanel(unsigned panelId) {
  if (panelId == PANEL3D_FILES) {
    if (IsFlagSet(FRAME3D_NO_FILE_PANEL) || GetFramePanels() == nullptr) return false;
    auto* list = new CFileThumbnailList(new CThread3DThumbnailInfo(this));
    auto* pane = new CDockableFilePanel(this, list, kScenesListString);
    if (!pane->Create(PANEL3D_FILES)) {
      // Windows are destroyed before the objects that wrap them, the list's before the pane's.
      // Nothing has been registered with the frame at this point, so both objects are deleted
      // here.
      if (list->GetSafeHwnd() != nullptr) list->DestroyWindow();
      if (pane->GetSafeHwnd() != nullptr) pane->DestroyWindow();
      delete pane;
      delete list;
      return false;
    }
    InsertPanel(PANEL3D_FILES, pane, list);
    GetFramePanels()->AttachPanelToWnd(PANEL3D_FILES, true, kDockAllSides);
    ActivatePanel(PANEL3D_FILES, false);
    return true;
  }
  auto* panels = dynamic_cast<C3DPanels*>(GetFramePanels());
  if (panels == nullptr) return false;
  panels->CreatePanel(panelId);
  // Success is judged by whether the control now exists, not by what the panels object reported.
  return GetFramePanels()->GetPanelControl(panelId) != nullptr;
}

BOOL C3DFrameViewer::OnCreateClient(CREATESTRUCTW* cs, CCreateContext* context) {
  if (!CDocumentFrameWnd::OnCreateClient(cs, context)) return FALSE;
  const C3DView* view = Get3DView();
  // The notes pane depends on the renderer, so it can be decided only after the base class has
  // created the view. A panel that fails to appear does not stop the frame from opening.
  if (view != nullptr && view->GetRendererClass() == FCC("GL3 ")) CreatePanel(PANEL3D_NOTES);
  CreatePanel(PANEL3D_MATERIALS);
  CreatePanel(PANEL3D_OBJECTS);
  return TRUE;
}

bool C3DFrameViewer::ShowObjects(int mode) {
  const bool shown = TogglePanel(PANEL3D_OBJECTS, mode);
  // Windows are told the state that TogglePanel returned, not the mode requested, as a toggle
  // alone does not say which way it went.
  for (int i = 0; i < GetCallbackWndCount(); ++i) m_callbacks[i]->ShowObjects(shown);
  return shown;
}

bool C3DFrameViewer::ShowMaterials(int mode) {
  const bool shown = TogglePanel(PANEL3D_MATERIALS, mode);
  for (int i = 0; i < GetCallbackWndCount(); ++i) m_callbacks[i]->ShowMaterials(shown);
  return shown;
}

bool C3DFrameViewer::ShowNotes(int mode) {
  const bool shown = TogglePanel(PANEL3D_NOTES, mode);
  for (int i = 0; i < GetCallbackWndCount(); ++i) m_callbacks[i]->ShowNotes(shown);
  return shown;
}

void C3DFrameViewer::ToolbarsSizeChanged() {
  const int large = IsSettingsFlagSet(SETTINGS3D_LARGE_TOOLBARS) ? 1 : 0;
  // Toolbars not created yet are skipped; InitToolbars reads the same setting when it makes them.
  for (CCustomToolbar* toolbar : {&m_fileToolbar, &m_toolsToolbar, &m_viewToolbar})
    if (toolbar->GetSafeHwnd() != nullptr) toolbar->SetLargeIcons(large);
  if (GetSafeHwnd() != nullptr) RecalcLayout();
}

// ---- Information sheets ----

void C3DFrameViewer::ShowProperties(unsigned int materialId, unsigned int) {
  // This id stands for no material, so there is nothing to show.
  if (materialId == 0xFFFFFFFFu) return;
  CMaterialInfoSheet sheet(GetCurrentScene(), materialId, nullptr, this);
  sheet.DoModal();
}

void C3DFrameViewer::ShowProperties(C3DSceneNode* node) {
  // One node sheet at a time: while one is registered, a further request is ignored, even for
  // another node.
  if (FindCallbackWnd(CALLBACK_NODE_INFO_SHEET) != 0xFFFFFFFFu) return;
  auto* sheet = new CNodeInfoSheet(this, node);
  if (!sheet->Create(this)) {
    delete sheet;
    return;
  }
  // The sheet is modeless and outlives this call. As a registered callback window it hears about
  // scene changes and is closed by HandleDestroy if still open.
  AddCallbackWnd(sheet, true);
}
