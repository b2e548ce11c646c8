#include "3dqorl/viewer3d/frame_viewer.h"

#include "3dqorl/render/renderer_base.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/viewer3d/material_info_sheet.h"
#include "3dqorl/viewer3d/node_info_sheet.h"
#include "3dqorl/viewer3d/panels_3d.h"
#include "3dqorl/viewer3d/preferences_3d.h"
#include "bitmapqorl/commands/qorl_command.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/services/app_profile.h"

IMPLEMENT_DYNCREATE(C3DFrameViewer, CCommandFrameWnd)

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

}  // namespace

C3DFrameViewer::C3DFrameViewer() { SetFullScreenCommand(FCC("FULL")); }

C3DFrameViewer::~C3DFrameViewer() = default;

// ---- Callback windows ----

int C3DFrameViewer::AddCallbackWnd(C3DCallbackWnd* window, bool add) {
  if (window == nullptr) return GetCallbackWndCount();
  const int count = GetCallbackWndCount();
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
  for (int i = 0; i < count; ++i) {
    if (m_callbacks[i] == window) return count;
    if (m_callbacks[i]->GetPriority() >= window->GetPriority()) at = i;
  }
  m_callbacks.InsertAt(at, window);
  return GetCallbackWndCount();
}

unsigned int C3DFrameViewer::FindCallbackWnd(uint32_t id) const {
  for (int i = 0; i < GetCallbackWndCount(); ++i)
    if (m_callbacks[i]->GetID() == id) return static_cast<unsigned int>(i);
  return 0xFFFFFFFFu;
}

// ---- Scene and events ----

void C3DFrameViewer::SetCurrentScene(C3DScene* scene, bool resetView) {
  if (scene == nullptr || scene == m_scene) return;
  DocumentChanged();
  OnSceneIsChanging(scene, m_scene);
  m_scene = scene;
  if (C3DView* view = Get3DView()) view->SetScene(scene, resetView ? kResetView : 0);
  SceneChanged(SCENE_CHANGE_REPLACED, nullptr, true);
  OnSceneChanged();
}

void C3DFrameViewer::OnSceneIsChanging(C3DScene* incoming, C3DScene* outgoing) {
  for (int i = 0; i < GetCallbackWndCount(); ++i) m_callbacks[i]->OnSceneIsChanging(incoming, outgoing);
}

void C3DFrameViewer::SceneChanged(uint32_t kind, void* data, bool redraw) {
  C3DView* view = Get3DView();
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
  if (flags == ~0ull) flags = view->GetViewSettings().viewFlags;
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
  return profile != nullptr ? profile->GetProfileInt(kRenderSection, kSettingsEntry, SETTINGS3D_DEFAULT)
                            : SETTINGS3D_DEFAULT;
}

void C3DFrameViewer::ModifyDefaultSettings(unsigned int bits, bool set) {
  CApplicationProfile* profile = GetApplicationProfile();
  if (profile == nullptr) return;
  const unsigned int word = GetSettings();
  profile->WriteProfileInt(kRenderSection, kSettingsEntry, static_cast<int>(set ? (word | bits) : (word & ~bits)));
}

// ---- Answers to the command framework ----

int C3DFrameViewer::IsActiveCommand(CQorlCommand* command, HINSTANCE module, unsigned int group) {
  const C3DView* view = Get3DView();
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
  if (view != nullptr && view->GetRendererClass() == kFixedPipeline) text = xLoadString(kIdleFixedPipeline);
}

int C3DFrameViewer::RestoreLastCommand() {
  if (CCommandFrameWnd::RestoreLastCommand() == 0) RunCommand(FCC("SELC"), 0, nullptr);
  return 1;
}

LRESULT C3DFrameViewer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    SetCreationFlag(CFRAME_DESTROYING, true);
    // A window may leave the list while it closes.
    const CXArray<C3DCallbackWnd*, C3DCallbackWnd*> windows(m_callbacks);
    for (int i = 0; i < static_cast<int>(windows.GetSize()); ++i) windows[i]->Close();
    const LRESULT result = CCommandFrameWnd::WindowProc(message, wParam, lParam);
    if (C3DPreferences* preferences = C3DPreferences::Get3DPreferences()) preferences->Save();
    return result;
  }
  if (message == WM_SHOWWINDOW) {
    const LRESULT result = CCommandFrameWnd::WindowProc(message, wParam, lParam);
    if (auto* panels = dynamic_cast<C3DPanels*>(GetFramePanels())) panels->SetTooltipPolling(wParam != 0);
    return result;
  }
  return CCommandFrameWnd::WindowProc(message, wParam, lParam);
}

// ---- Panels ----

CCustomFramePanels* C3DFrameViewer::CreateFramePanels() { return new C3DPanels(this); }

bool C3DFrameViewer::CreatePanel(unsigned panelId) {
  auto* panels = dynamic_cast<C3DPanels*>(GetFramePanels());
  if (panelId == PANEL3D_FILES || panels == nullptr) return false;
  panels->CreatePanel(panelId);
  return GetFramePanels()->GetPanelControl(panelId) != nullptr;
}

BOOL C3DFrameViewer::OnCreateClient(CREATESTRUCTW* cs, CCreateContext* context) {
  if (!CCommandFrameWnd::OnCreateClient(cs, context)) return FALSE;
  const C3DView* view = Get3DView();
  if (view != nullptr && view->GetRendererClass() == FCC("GL3 ")) CreatePanel(PANEL3D_NOTES);
  CreatePanel(PANEL3D_MATERIALS);
  CreatePanel(PANEL3D_OBJECTS);
  return TRUE;
}

bool C3DFrameViewer::ShowObjects(int mode) {
  const bool shown = TogglePanel(PANEL3D_OBJECTS, mode);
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
  if (GetSafeHwnd() != nullptr) RecalcLayout();
}

// ---- Information sheets ----

void C3DFrameViewer::ShowProperties(unsigned int materialId, unsigned int) {
  if (materialId == 0xFFFFFFFFu) return;
  CMaterialInfoSheet sheet(GetCurrentScene(), materialId, nullptr, this);
  sheet.DoModal();
}

void C3DFrameViewer::ShowProperties(C3DSceneNode* node) {
  if (FindCallbackWnd(CALLBACK_NODE_INFO_SHEET) != 0xFFFFFFFFu) return;
  auto* sheet = new CNodeInfoSheet(this, node);
  if (!sheet->Create(this)) {
    delete sheet;
    return;
  }
  AddCallbackWnd(sheet, true);
}
