/*
 * Connects one scene optimizer with two settings pages and a ratio bar. A new scene enters through
 * SceneChanged, which settles the mode word, hands scene and mode to the optimizer and resets the
 * reduction. Later work runs through ResetOptimisation or SetOptimizeRatio, and RestoreParameters
 * carries the optimizer's state back into the controls. The sheet caches the scope, the node count
 * test and the largest threshold, so after a scene or selection change these must be refreshed in
 * order, with the threshold last because it depends on the other two.
 */
#include "tessarincore/frontend/tessor_sheet.h"

#include <algorithm>
#include <unordered_set>

#include "3dqorl/render/view_3d.h"
#include "3dqorl/scene/scene.h"
#include "platform/win32/virtual_keys.h"
#include "qorltools/services/app_profile.h"
#include "qorltools/services/profile_utils.h"
#include "tessarincore/decimation/ext_object.h"
#include "tessarincore/decimation/multiresolution_object.h"
#include "tessarincore/resources/tessor_dialogs.h"

namespace {

constexpr const wchar_t* kModeKey = L"optimizationMode";
constexpr const wchar_t* kSceneModeKey = L"sceneOptimizationMode";
constexpr const wchar_t* kVersionKey = L"optimizationModeVersion";
constexpr const wchar_t* kDisplayKey = L"viewConstraintMode";
// The view's full redraw after a change of the shown levels.
constexpr unsigned int kRedrawAll = 0x100000;

int ProfileInt(const wchar_t* key, int fallback) {
  const CApplicationProfile* profile = GetApplicationProfile();
  return profile != nullptr ? int(profile->GetProfileInt(CTessorSheet::kSection, key, fallback)) : fallback;
}

void WriteInt(const wchar_t* key, int value) {
  if (CApplicationProfile* profile = GetApplicationProfile())
    profile->WriteProfileInt(CTessorSheet::kSection, key, value);
}

// A dynamic_cast of a null pointer gives null, so a node without a base object simply does not
// count.
bool IsOptimizable(const C3DBaseObject* object) {
  return dynamic_cast<const C3DExtObject*>(object) != nullptr ||
         dynamic_cast<const CMultiresolutionObject*>(object) != nullptr;
}

template <class F>
void ForEachNode(C3DScene* scene, F&& f) {
  if (scene == nullptr) return;
  C3DNodePos pos = scene->GetFirstNode(~0u, 1, nullptr, nullptr);
  while (C3DSceneNode* node = scene->GetNextNode(pos)) f(node);
}

}  // namespace

CTessorSheet::CTessorSheet(COptimizerWnd* window, C3DScene* scene)
    : CCustomPropertySheet(static_cast<const wchar_t*>(xLoadString(3164))),
      C3DCallbackWnd(10, 10),
      m_ratioBar(nullptr),
      m_window(window),
      m_scene(scene) {
  C3DTessorCallbackWnd* children[] = {&m_optimizationPage, &m_advancedPage, &m_ratioBar};
  m_optimizationPage.SetTessorSheet(this);
  m_advancedPage.SetTessorSheet(this);
  m_ratioBar.SetTessorSheet(this);
  // The IsCallbackWnd test keeps a child from being registered twice with the same window.
  if (m_window != nullptr)
    for (C3DTessorCallbackWnd* child : children)
      if (!m_window->IsCallbackWnd(child)) m_window->AddCallbackWnd(child, child->GetPriority());
  AddPage(&m_optimizationPage);
  AddPage(&m_advancedPage);
}

// The pages and the bar are members and die with the sheet, so the window must drop its pointers
// to them first. This requires m_window, if set, to outlive the sheet.
CTessorSheet::~CTessorSheet() {
  if (m_window != nullptr) {
    m_window->RemoveCallbackWnd(this);
    m_window->RemoveCallbackWnd(&m_optimizationPage);
    m_window->RemoveCallbackWnd(&m_advancedPage);
    m_window->RemoveCallbackWnd(&m_ratioBar);
  }
  m_ratioBar.DestroyWindow();
}

bool CTessorSheet::CreateSheet(CWnd* parent) {
  if (!Create(parent, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | DS_CONTROL, WS_EX_CONTROLPARENT)) return false;
  if (parent != nullptr) ::SetParent(m_hWnd, parent->m_hWnd);
  return true;
}

BOOL CTessorSheet::OnInitDialog() {
  // The ratio bar stands in for the sheet's own buttons.
  m_ratioBar.CreateBar(this);
  const BOOL result = CCustomPropertySheet::OnInitDialog();
  for (int id : {int(IDOK), int(IDCANCEL), int(ID_APPLY_NOW)})
    if (HWND button = ::GetDlgItem(m_hWnd, id)) ::ShowWindow(button, SW_HIDE);
  // UpdateView and the view flags applied for the first scene work on this pointer.
  if (m_window != nullptr) m_view = m_window->Get3DView();
  LayOut();
  return result;
}

// Does nothing until both the bar and the tab control exist, so a WM_SIZE that arrives during
// creation is harmless.
void CTessorSheet::LayOut() {
  if (m_hWnd == nullptr || m_ratioBar.m_hWnd == nullptr) return;
  HWND tab = ::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL);
  if (tab == nullptr) return;
  RECT t, bar;
  ::GetWindowRect(tab, &t);
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&t), 2);
  ::GetWindowRect(m_ratioBar.m_hWnd, &bar);
  ::SetWindowPos(tab, nullptr, 0, 0, (bar.right - bar.left) + 10, t.bottom - t.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::SetWindowPos(m_ratioBar.m_hWnd, nullptr, t.left + 5, t.bottom + 5, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The sheet holds the tabs and the bar below them.
  RECT frame, client;
  ::GetWindowRect(m_hWnd, &frame);
  ::GetClientRect(m_hWnd, &client);
  // The width only grows: with the tab at 7 and a bar 300 wide it needs 7 + 300 + 15 = 322, so a
  // client width of 280 becomes 322 while 400 stays.
  const int width = std::max<int>(t.left + (bar.right - bar.left) + 10 + 5, client.right);
  // The height is exact and may also shrink: a tab ending at 250 and a bar 60 high give 250 + 5 +
  // 60 + 5 = 320.
  const int height = t.bottom + 5 + (bar.bottom - bar.top) + 5;
  // Resizing the sheet sends WM_SIZE, which calls LayOut again. The second pass finds the sizes
  // equal and stops; without this test the calls would have no such end. The frame's own borders
  // are kept by adding only the client difference to the window size.
  if (width != client.right || height != client.bottom)
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, (frame.right - frame.left) + width - client.right,
                   (frame.bottom - frame.top) + height - client.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CTessorSheet::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_SIZE) LayOut();
  return CCustomPropertySheet::OnWndMsg(message, wParam, lParam, result);
}

int CTessorSheet::CountOptimizableNodes() const {
  int count = 0;
  ForEachNode(m_scene, [&](C3DSceneNode* node) { count += IsOptimizable(node->GetBaseObject()) ? 1 : 0; });
  return count;
}

void CTessorSheet::OnUserLoadNewScene() {
  m_globalRatio = 1.0;
  m_maxThreshold = 1.0;
  m_ratioBar.OnUserLoadNewScene();
  m_optimizationPage.OnUserLoadNewScene();
  m_advancedPage.OnUserLoadNewScene();
}

void CTessorSheet::SceneChanged(C3DScene* scene, unsigned int flags, void*) {
  if ((flags & 1) == 0) return;
  m_scene = scene;
  // The window is also made to show the optimizer's own source and result scenes. Those are not
  // new scenes: going on would set the ratio back to 1 and reset the reduction. m_scene has still
  // been updated, so node walks follow the scene shown.
  if (!m_firstScene &&
      (scene == m_optimizer.GetScene(CSceneOptimizer::SCENE_SOURCE) ||
       (m_optimizer.HasMultiresolutionScene() && scene == m_optimizer.GetScene(CSceneOptimizer::SCENE_RESULT))))
    return;
  if (scene == nullptr) return;
  OnUserLoadNewScene();
  // A later scene inherits the mode in use. Zero, as when the optimizer has no source scene, sends
  // the choice to the profile below.
  OPTIMIZE_MODE_WORD mode = m_optimizer.GetSourceScene() != nullptr ? m_optimizer.GetOptimizeMode() : 0;
  unsigned int sceneFlags = 0;
  if (m_firstScene || mode == 0) {
    sceneFlags = unsigned(ProfileInt(kSceneModeKey, 4));
    unsigned long long stored = kDefaultMode;
    GetProfileLongUInt(kSection, kModeKey, stored, kDefaultMode);
    mode = stored;
    // The fallback for the version is the current one, so a profile without that entry passes,
    // while a differing version or a zero mode is replaced by the reset mode.
    if (ProfileInt(kVersionKey, kModeVersion) != kModeVersion || mode == 0) {
      mode = kResetMode;
      WriteProfileLongUInt(kSection, kModeKey, mode);
      WriteInt(kSceneModeKey, 4);
      sceneFlags = 4;
    }
  }
  // The keep bits for texture coordinates and vertex colours are added from the scene's content
  // only this once; afterwards the mode set in the pages is carried over unchanged.
  if (m_firstScene) {
    if (m_optimizer.ContainUVWInfo(scene)) mode |= OPTIMIZE_UV_KEEP;
    if (m_optimizer.ContainVCInfo(scene)) mode |= OPTIMIZE_VC_KEEP;
    m_optimizer.SetOptimizerWnd(m_window);
    m_optimizer.SetFlags(SCENEOPTIMIZER_KEEP_SOURCE | SCENEOPTIMIZER_TRACK_CONTRACTIONS, true);
    m_optimizer.SetFlags(sceneFlags, true);
    ChangeDisplayMode(ProfileInt(kDisplayKey, 1), true);
    COptimizerDialogBar::ApplyUVViewFlag(m_view, (mode & OPTIMIZE_UV_KEEP) != 0);
    COptimizerDialogBar::ApplyVCViewFlags(m_view, (mode & OPTIMIZE_VC_KEEP) != 0);
    COptimizerDialogBar::ApplyNormalViewFlag(m_view, (mode & OPTIMIZE_NORMAL_KEEP) != 0);
    m_firstScene = false;
  }
  m_optimizer.SetScene(*scene, true);
  m_optimizer.LockInitialization();
  m_optimizer.SetOptimizeMode(mode, true);
  m_optimizer.UnlockInitialization();
  ResetOptimisation(1);
  UpdateApplyToMode();
  UpdateMaxThreshold();
  UpdateLockStatus();
}

// Mode and ratio are read before the result is cleaned, so an automatic run repeats the earlier
// ratio: with a result at 0.4 the bar gets Optimize(0.4), without a result Optimize(1.0). A reset
// of 0 skips the cleaning but still puts the source scene in the window.
void CTessorSheet::ResetOptimisation(int reset) {
  const bool result = IsMultiresolutionMode();
  const double ratio = result ? m_ratioBar.GetCurrentRatio() : 1.0;
  if (reset != 0 && result && m_optimizer.GetSourceScene() != nullptr) {
    m_optimizer.LockInitialization();
    m_optimizer.CleanMultiresolutionScene();
    m_optimizer.UnlockInitialization();
  }
  if (m_window != nullptr) {
    m_window->SetCurrentScene(m_optimizer.GetScene(CSceneOptimizer::SCENE_SOURCE), false);
    m_window->UpdateTitle();
  }
  if (m_ratioBar.IsAutoCalculateMode()) {
    m_ratioBar.Optimize(ratio);
  } else {
    RestoreParameters();
    UpdateView(kRedrawAll);
  }
}

void CTessorSheet::RestoreParameters() {
  m_ratioBar.RestoreParameters();
  m_advancedPage.RefreshFromOptimizer();
  m_optimizationPage.RefreshFromOptimizer();
}

void CTessorSheet::SceneChange(int redraw) {
  RestoreParameters();
  if (redraw != 0) UpdateView(kRedrawAll);
}

void CTessorSheet::SceneChange(double ratio, CSceneOptimizer::ApplyTo mode) {
  // The global ratio follows only changes made while the scope is the whole scene; a ratio for a
  // narrower scope leaves it alone.
  if (m_applyTo == CSceneOptimizer::APPLY_TO_ALL) m_globalRatio = ratio;
  (void)mode;
  RestoreParameters();
  UpdateView(kRedrawAll);
}

// A ratio of exactly 1 asks for no reduction and returns without a redraw. Otherwise the controls
// are refreshed even after a cancelled run, so that they show what the optimizer holds.
void CTessorSheet::SetOptimizeRatio(float ratio) {
  if (ratio == 1.0f || m_optimizer.GetSourceScene() == nullptr) return;
  bool cancelled = false;
  m_optimizer.Optimize(ratio, cancelled, 17);
  RestoreParameters();
  UpdateView(kRedrawAll);
}

void CTessorSheet::InitMultiresolutionMode() {
  C3DScene* result = m_optimizer.GetScene(CSceneOptimizer::SCENE_RESULT);
  if (result == nullptr) return;
  int nodes = 0;
  ForEachNode(result, [&](C3DSceneNode* node) {
    nodes += dynamic_cast<CMultiresolutionObject*>(node->GetBaseObject()) != nullptr ? 1 : 0;
  });
  // Zero or one multiresolution node counts as single; two or more do not.
  m_singleNode = nodes < 2;
  m_applyTo = m_optimizer.GetApplyToMode();
  m_maxThreshold = m_optimizer.GetMaxThresholdFromSelection(m_applyTo);
  if (m_window != nullptr) {
    m_window->SetCurrentScene(result, false);
    m_window->UpdateTitle();
  }
  RestoreParameters();
  UpdateView(kRedrawAll);
}

namespace {
// What a scene-modifying command found before it ran.
struct AutoState {
  bool on = false;
  double ratio = 1.0;
} g_autoBeforeCommand;
}  // namespace

void CTessorSheet::ModifyScene(CSceneOptimizer::ModifySceneMode mode) {
  if (mode == CSceneOptimizer::MODIFY_SCENE_BEGIN) {
    // Saved before the next line switches automatic mode off, or the switched-off state would be
    // restored later. There is one such record for the whole process, so a second begin before the
    // first command ends would overwrite it.
    g_autoBeforeCommand = {m_ratioBar.IsAutoCalculateMode(), m_ratioBar.GetCurrentRatio()};
    // Must precede the reset: with automatic mode still on, ResetOptimisation would start a new
    // reduction just before the scene is modified.
    m_ratioBar.SetAutoCalculateMode(false, 1.0);
    ResetOptimisation(1);
    m_optimizer.ModifyScene(mode);
    return;
  }
  m_optimizer.ModifyScene(mode);
  if (int(mode) == 8) ResetOptimisation(1);
  RestoreParameters();
  m_ratioBar.SetAutoCalculateMode(g_autoBeforeCommand.on, g_autoBeforeCommand.ratio);
}

void CTessorSheet::UpdateApplyToMode() {
  const CSceneOptimizer::ApplyTo mode = m_optimizer.GetApplyToMode();
  if (mode == m_applyTo) return;
  m_applyTo = mode;
  m_ratioBar.ApplyToChanged();
}

void CTessorSheet::UpdateMaxThreshold() {
  // With several nodes the whole-scene scope is narrowed to the unlocked ones: two nodes and
  // APPLY_TO_ALL ask for APPLY_TO_UNLOCKED, one node keeps APPLY_TO_ALL, and other scopes pass
  // unchanged.
  const CSceneOptimizer::ApplyTo mode =
      (m_singleNode || m_applyTo != CSceneOptimizer::APPLY_TO_ALL) ? m_applyTo : CSceneOptimizer::APPLY_TO_UNLOCKED;
  m_maxThreshold = m_optimizer.GetMaxThresholdFromSelection(mode);
  m_nothingToOptimize = IsMultiresolutionMode() && m_maxThreshold == 0.0;
}

void CTessorSheet::UpdateLockStatus() {
  // Status 1 is locked and 2 unlocked. The bar and pages are told only when it changes, not on
  // each selection.
  const int status = IsMultiresolutionMode() && m_optimizer.HasLockedRatio() ? 1 : 2;
  if (status == m_lockStatus) return;
  m_lockStatus = status;
  m_ratioBar.ObjectLockStatusChanged(status == 1);
  m_optimizationPage.SetLocked(status == 1);
  m_advancedPage.SetLocked(status == 1);
}

void CTessorSheet::NodeSelectionChanged(const CXArray<C3DSceneNode*>&) {
  // Holds the object IDs of selected instances already met. If the first of two nodes sharing ID 7
  // is selected, the second is skipped and the count is 1; instances that are not selected are
  // counted one by one.
  std::unordered_set<unsigned long long> counted;
  int count = 0;
  ForEachNode(m_scene, [&](C3DSceneNode* node) {
    if (!IsOptimizable(node->GetBaseObject()) || counted.count(node->GetObjectID()) != 0) return;
    ++count;
    if (node->IsFlagSet(SCENE_NODE_SELECTED) && node->IsObjectIntanciated(false)) {
      m_scene->Select(node, 3);
      counted.insert(node->GetObjectID());
    }
  });
  m_singleNode = count < 2;
  const CSceneOptimizer::ApplyTo mode = m_optimizer.GetApplyToMode();
  if (mode != m_applyTo) {
    m_applyTo = mode;
    m_ratioBar.ApplyToChanged();
  }
  UpdateMaxThreshold();
  UpdateLockStatus();
}

// The version is stored along with the mode, so that the next first scene accepts the saved mode
// instead of resetting it.
void CTessorSheet::SaveState() {
  WriteProfileLongUInt(kSection, kModeKey, m_optimizer.GetOptimizeMode());
  WriteInt(kSceneModeKey, int(m_optimizer.SaveFlags()));
  WriteInt(kVersionKey, kModeVersion);
  WriteInt(kDisplayKey, m_displayMode);
}

// Returns 0 when the key is finished with here and 1 when the caller should go on with it.
int CTessorSheet::HandleKeydown(MSG* msg) {
  if (msg == nullptr) return 1;
  const WPARAM key = msg->wParam;
  if (msg->message == WM_KEYUP)
    return (key == VK_LEFT || key == VK_RIGHT) && msg->hwnd == ::GetDlgItem(m_ratioBar.m_hWnd, IDC_RATIO_SLIDER)
               ? 0
               : 1;
  // The high bit of GetKeyState means the key is held down. This branch comes before the test for
  // an edit control, so the ratio can be stepped while a field has the focus.
  if (msg->message == WM_KEYDOWN &&
      ((::GetKeyState(VK_CONTROL) & 0x8000) != 0 || (::GetKeyState(VK_SHIFT) & 0x8000) != 0)) {
    if (key == 43 || key == VK_ADD) {
      m_ratioBar.IncreaseByOne(true);
      return 0;
    }
    if (key == 45 || key == VK_SUBTRACT) {
      m_ratioBar.IncreaseByOne(false);
      return 0;
    }
  }
  if (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) {
    if (key == VK_TAB || key == VK_RETURN || key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN)
      return 1;
    // Swallowed without action, since a dialog would otherwise turn Escape into IDCANCEL.
    if (key == VK_ESCAPE) return 0;
    // Keys typed into an edit field must not reach the window's own key handling.
    if (CDefaultDlg::GetClassNameW(::GetFocus()).CompareNoCase(L"Edit") == 0) return 1;
    return m_window != nullptr && m_window->ProcessKeyMsg(msg) ? 0 : 1;
  }
  return 1;
}

// Bits are added or removed one call at a time: from 1, setting 2 gives 3, and clearing 1 then
// leaves 2.
void CTessorSheet::ChangeDisplayMode(int mode, bool set) {
  // Setting no bit at all clears the mode.
  const int wanted = !set ? (m_displayMode & ~mode) : mode != 0 ? (m_displayMode | mode) : 0;
  if (wanted == m_displayMode) return;
  m_displayMode = wanted;
  m_dragging = false;
  // The old display state and any drag are dropped before the display is installed for the new
  // mode.
  m_constraintDisplay.Reset(this, m_view);
  InstallConstraintDisplay(m_view, &m_constraintDisplay, wanted);
  UpdateView(0x100000);
}

void CTessorSheet::UpdateView(unsigned int flags) {
  if (m_view != nullptr && m_view->m_hWnd != nullptr) m_view->UpdateView(flags);
}
