/*
 * Runs an interactive scene-reduction session inside a 3D viewer frame. HandleCreate builds the
 * docked panes; m_sheet, which leads to the optimizer, stays null until the tessor pane exists, so
 * handlers test it before use. DoModal enters the message loop, and EndModal alone decides whether
 * a close or an apply request leaves it. Commands that edit the source scene are bracketed:
 * OnOpenCommand announces the change to the sheet, and OnCloseCommand has it converted or ended.
 * Scene changes also swap the preview layers of the view.
 */
#include "3dqorl/resources/command_pictures_3d.h"
#include "tessarincore/frontend/optimizer_window.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <initializer_list>
#include <set>

#include "3dqorl/render/renderer_base.h"
#include "3dqorl/render/view_3d.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_io.h"
#include "3dqorl/viewer3d/command_3d.h"
#include "bitmapqorl/commands/qorl_command.h"
#include "bitmapqorl/commands/stock_commands.h"
#include "platform/mfc/win_app.h"
#include "qorltools/files/file_info.h"
#include "qorltools/framework/custom_menu.h"
#include "qorltools/framework/frame_panels.h"
#include "qorltools/framework/message_box.h"
#include "qorltools/resources/string_table.h"
#include "qorltools/runtime/fourcc.h"
#include "tessarincore/decimation/ext_object.h"
#include "tessarincore/frontend/constraint_layer.h"
#include "tessarincore/frontend/optimizer_commands.h"
#include "tessarincore/frontend/optimizer_panes.h"
#include "tessarincore/frontend/tessarin_object_creator.h"
#include "tessarincore/frontend/tessor_sheet.h"
#include "tessarincore/resources/optimizer_window_resources.h"

IMPLEMENT_DYNCREATE(COptimizerWnd, C3DFrameViewer)

namespace {

// Set by the constructor and cleared by the destructor, so it covers the life of the object, not
// just the time its window is open.
std::atomic<COptimizerWnd*> gCurrent{nullptr};

// Strings of the window.
constexpr unsigned int kTitleString = 3141;
constexpr unsigned int kQuitString = 3216;
// Frame mode bit with which the document frame leaves out its file panel.
constexpr unsigned int kNoFilePanel = 0x100;
// 3D view flag the window sets at creation.
constexpr unsigned long long kOptimizerViewFlag = 0x10000000000000ull;
// The renderer class whose layers show the constraint preview.
constexpr unsigned int kGL3 = FCC("GL3 ");
// The open command's mode bit that asks for one file: the window shows
// one scene.
constexpr uintptr_t kOpenSingleFile = 0x2;
// Command states of the framework's stock commands.
constexpr unsigned int kStockCommand = 0x4000;
// The popups of the main menu the engine's commands go to.
constexpr int kMenuEdit = 9269;
constexpr int kMenuHelp = 9281;
// Command categories of the engine's commands and of its help commands.
constexpr unsigned int kEngineCategory = FCC("TSCM");
constexpr unsigned int kEngineHelpCategory = FCC("TSHP");

bool IsOneOf(unsigned int id, std::initializer_list<unsigned int> ids) {
  for (unsigned int code : ids)
    if (id == code) return true;
  return false;
}

// Commands that change the source scene.
bool IsSceneModifying(unsigned int id) {
  // OnOpenCommand and OnCloseCommand both use this one list, which keeps every begin of a
  // modification paired with its end. A code added here must also pass IsActiveCommand, or the
  // command is not offered.
  return IsOneOf(id, {FCC("CMUN"), FCC("CRCB"), FCC("CRSC"), FCC("DMRG"), FCC("FMRG"), FCC("MRGF"), FCC("MRGP"), FCC("MRMT"), FCC("MROB"), FCC("TRIA"), FCC("XPIS")});
}

// The popup of menu (or of one of its popups) that holds the item id.
HMENU PopupHolding(HMENU menu, UINT id) {
  if (menu == nullptr) return nullptr;
  // A failed count is -1, so the loop does not run and the search ends with null.
  const int count = ::GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    // Entries that open a popup are searched in depth and never compared by id, since Windows
    // reports -1 as the id of such an entry. The result is the popup that directly holds the item,
    // not the top menu.
    if (HMENU sub = ::GetSubMenu(menu, i)) {
      if (HMENU found = PopupHolding(sub, id)) return found;
    } else if (::GetMenuItemID(menu, i) == id) {
      return menu;
    }
  }
  return nullptr;
}

}  // namespace

COptimizerWnd::COptimizerWnd() {
  gCurrent = this;
  SetFlag(kNoFilePanel, true);
}

COptimizerWnd::~COptimizerWnd() {
  // Destroyed here, while the window's own handlers still run.
  if (m_hWnd != nullptr) DestroyWindow();
  // The exchange clears the pointer only if it still names this window. If another window was
  // constructed in the meantime, that one stays current.
  COptimizerWnd* self = this;
  gCurrent.compare_exchange_strong(self, nullptr);
}

COptimizerWnd* COptimizerWnd::GetCurrent() { return gCurrent; }

// Also null while a window exists whose tessor pane has not been created.
CTessorSheet* GetTessorSheet() {
  const COptimizerWnd* window = COptimizerWnd::GetCurrent();
  return window != nullptr ? window->GetTessorSheet() : nullptr;
}

bool COptimizerWnd::IsCallbackWnd(const C3DCallbackWnd* window) const {
  for (int i = 0; i < GetCallbackWndCount(); ++i)
    if (GetCallbackWnd(i) == window) return true;
  return false;
}

// The result points into the sheet, so it must not be kept longer than the sheet lives.
CSceneOptimizer* COptimizerWnd::GetOptimizer() const {
  return m_sheet != nullptr ? &m_sheet->GetOptimizer() : nullptr;
}

void COptimizerWnd::LockRedraw(bool lock) {
  // Counts only the calls made through here. The LockWindow in HandleCreate and the UnlockWindow
  // in DoModal go past this counter.
  m_redrawLocks += lock ? 1 : -1;
  if (lock)
    LockWindow();
  else
    UnlockWindow();
}

// ---- Session ----

void COptimizerWnd::InitScene(C3DScene* scene, const CFileNameSpec& file, unsigned int flags) {
  m_sessionFlags = flags;
  m_currentFile = file;
  if (scene != nullptr) scene->SetFilename(file);
  UpdateTitle();
  // Before the window exists only the flags, the file and the title are taken over; the scene is
  // handed to the viewer only once there is a window.
  if (m_hWnd != nullptr) SetCurrentScene(scene, true);
}

void COptimizerWnd::UpdateTitle() {
  CXTString<wchar_t> name;
  if (!m_currentFile.GetFileName().IsEmpty()) {
    CFileInfo info;
    info.Init(m_currentFile, FILENAME_UNKNOWN);
    name = info.GetName();
  }
  CCustomFrameWnd::UpdateTitle(true, name);
}

int COptimizerWnd::DoModal(float ratio) {
  if (m_sheet != nullptr) m_sheet->SetOptimizeRatio(ratio);
  // Pairs with the LockWindow in HandleCreate: redrawing stays off from creation until the
  // starting ratio has been set.
  UnlockWindow();
  m_modal = 1;
  // With flags 0 the loop still sends WM_KICKIDLE when it runs out of messages, and WindowProc
  // relies on that to refresh the commands.
  const int result = RunModalLoop(0);
  m_modal = 0;
  return result;
}

// Three paths return early and leave the loop running: an apply that only saves, a second close
// while the question is open, and the answer No. On these m_modalResult keeps its former value.
void COptimizerWnd::EndModal(int code) {
  if (code == OPTIMIZER_APPLY) {
    m_cancelled = 0;
    if ((m_sessionFlags & OPTIMIZER_SESSION_SAVE) != 0) {
      RunCommand(FCC("TSSA"), 0, nullptr);
      return;
    }
    if (m_sheet != nullptr) m_sheet->SaveState();
  } else {
    // Only a modified result in multiresolution mode is worth a question; in any other state the
    // session is left at once.
    if (m_sheet != nullptr && m_sheet->IsMultiresolutionMode() && IsModified()) {
      // A close asked for while the question is open adds nothing: the
      // answer to the open one decides.
      static std::set<const COptimizerWnd*> asking;
      // The message box dispatches messages while it is open, so another close can re-enter this
      // method. The set is shared by all windows but keyed by pointer, so one window's question
      // does not block another's.
      if (!asking.insert(this).second) return;
      const int answer = CaptionedMessageBox(xLoadString(kTitleString), xLoadString(kQuitString), MB_YESNO | MB_TOPMOST);
      asking.erase(this);
      if (answer == IDNO) return;
    }
    m_cancelled = 1;
  }
  m_modalResult = code;
  // Positions can be read only while the windows still exist, so they are stored before the loop
  // ends.
  if (m_hWnd != nullptr) SaveAllWindowPosition();
  // The framework's own flag tells whether a loop is running, so EndModal may also be called on a
  // window that was never run modally. The code passed here is what DoModal returns.
  if (m_hWnd != nullptr && (m_nFlags & WF_MODALLOOP) != 0) EndModalLoop(code);
  m_modal = 0;
}

// ---- Panes ----

bool COptimizerWnd::CreatePanel(unsigned int kind) {
  // Each case creates its pane first and stores the member pointers only after success. A pane
  // that fails is deleted on the spot, so m_sheet, m_materialPane and m_scenePane are never set to
  // a deleted object.
  CCustomDockablePane* pane = nullptr;
  CDockControl* control = nullptr;
  switch (kind) {
    case PANE_TESSOR: {
      auto* tessor = new CPaneTessor;
      if (!tessor->CreatePane(this, GetCurrentScene())) {
        delete tessor;
        return false;
      }
      m_sheet = tessor->GetSheet();
      pane = tessor;
      control = new CDockControl(m_sheet);
      break;
    }
    case PANE_MATERIAL:
    case PANE_SCENE: {
      CPaneTessorTree* tree = nullptr;
      if (kind == PANE_MATERIAL) {
        auto* material = new CPaneMaterial;
        if (!material->CreatePane(this, GetCurrentScene())) {
          delete material;
          return false;
        }
        tree = m_materialPane = material;
      } else {
        auto* scene = new CPaneScene;
        if (!scene->CreatePane(this)) {
          delete scene;
          return false;
        }
        tree = m_scenePane = scene;
      }
      pane = tree;
      control = new CDockControl(tree->GetTree());
      break;
    }
    default:
      return false;
  }
  InsertPanel(kind, pane, control);
  // The trees share one tab group on the left, the sheet stands alone on
  // the right.
  if (CCustomFramePanels* panels = GetFramePanels())
    panels->AttachPanelToWnd(kind, kind != PANE_TESSOR, kind == PANE_TESSOR ? CBRS_ALIGN_RIGHT : CBRS_ALIGN_LEFT);
  // The optimization pane is exactly as wide as its sheet.
  if (kind == PANE_TESSOR) pane->SetDockedSize(pane->GetMinWidth());
  return true;
}

bool COptimizerWnd::LoadCurrentFile(const CFileNameSpec& file, bool ask) {
  // Bit 1 is always set, and the frame flag takes precedence over ask. With the flag set the value
  // is 3 whatever ask says; with it clear, ask gives 5 and no ask gives 1.
  unsigned int openFlags = 1;
  if (IsFlagSet(0x10))
    openFlags |= 2;
  else if (ask)
    openFlags |= 4;
  C3DIo io(file, openFlags, this);
  C3DScene* scene = io.Read(false, nullptr, 0x1000000);
  bool loaded = false;
  if (scene != nullptr) {
    C3DTessarinObjectCreator creator(TESSARIN_CREATOR_SHARE_POINTS);
    // A scene that was read must pass two tests: the conversion may not return a negative value,
    // and the viewer must really have taken the scene. If either fails the scene is still owned
    // here and is deleted below.
    if (TessorConvertScene(*scene, creator) >= 0) {
      m_currentFile = file;
      SetCurrentScene(scene, true);
      loaded = GetCurrentScene() == scene;
    }
    if (!loaded) DeleteMe(scene);
  }
  // Reached on success and on failure alike, after the scene has been handed over or deleted.
  io.CloseParser();
  return loaded;
}

// ---- Command framework ----

void COptimizerWnd::AddCommands() {
  AddOwnedCommand(new C3DTessorSaveAs, Command3DPictures());
  AddOwnedCommand(new C3DTessorShowConstraint, OptimizerWindowModule());
  AddOwnedCommand(new C3DNoTooltip, nullptr);
  for (CQorlCommand* help : std::initializer_list<CQorlCommand*>{new CHelpCommand, new CHelpAboutKelvane, new CHelpCheckUpgrade, new CHelpDownloadUpgrade,
                                                                  new CHelpTechnicalSupport, new CHelpForum, new CHelpAbout})
    AddOwnedCommand(help, nullptr);
  C3DFrameViewer::AddCommands();
}

void COptimizerWnd::InitCommands() {
  // Moves a command within its menu section. The access record is a copy, so it has to be written
  // back with SetAccess; a command that is not registered is skipped.
  const auto place = [this](unsigned int id, int position) {
    CQorlCommand* command = FindCommand(id);
    if (command == nullptr) return;
    CCommandAccess access = command->GetAccess();
    access.SetMenuPosition(PLACE_SECTION, position, 0);
    command->SetAccess(access);
  };
  // These placements come before the viewer's InitCommands, so they are already in force when it
  // runs. The menu is searched only after that call.
  place(FCC("PRNT"), 3);
  place(FCC("RSZO"), 0);
  place(FCC("ZOSL"), 0x10000);
  C3DFrameViewer::InitCommands();
  CQorlCommand* move = FindCommand(FCC("MOVE"));
  CCustomMenu* menu = GetMainMenu();
  if (move == nullptr || menu == nullptr) return;
  HMENU popup = PopupHolding(menu->m_hMenu, GetCommands()->GetWindowsId(move));
  // A separator has id 0 and no popup. Only the entry at index 0 is tested, so an ordinary first
  // item is kept, as are separators further down.
  if (popup != nullptr && ::GetMenuItemCount(popup) > 0 && ::GetSubMenu(popup, 0) == nullptr && ::GetMenuItemID(popup, 0) == 0)
    ::DeleteMenu(popup, 0, MF_BYPOSITION);
}

CCommandMenu* COptimizerWnd::GetCommandMenu(CQorlCommand* command) {
  // A null command gets category 0, which matches neither engine category, and so is left to the
  // viewer. For an engine command, a popup that is not found or is of another class gives null.
  const unsigned int category = command != nullptr ? command->GetCommandID().GetCategory() : 0;
  if (category == kEngineCategory || category == kEngineHelpCategory)
    return dynamic_cast<CCommandMenu*>(FindPopupMenu(GetMainMenu(), 0, category == kEngineCategory ? kMenuEdit : kMenuHelp, nullptr));
  return C3DFrameViewer::GetCommandMenu(command);
}

CCustomToolbar* COptimizerWnd::GetCommandToolbar(CQorlCommand* command) {
  if (command != nullptr && command->GetCommandID().GetCategory() == kEngineCategory) return &m_toolbar;
  return C3DFrameViewer::GetCommandToolbar(command);
}

// ---- Bars and sheets ----

bool COptimizerWnd::InitToolbars(CWnd* neighbour) {
  const int large = IsSettingsFlagSet(SETTINGS3D_LARGE_TOOLBARS) ? 1 : 0;
  // The own toolbar must exist before the viewer makes its bars, because it is passed to them as
  // their neighbour. The neighbour given here is kept for RecalcLayout.
  if (!m_toolbar.InitToolbar(this, OPTIMIZER_TOOLBAR, large, xLoadString(kTitleString), 0, true)) return false;
  // Docked on any side; the layout puts it beside the viewer's toolbars.
  m_toolbar.SetCreationFlag(int(FRAME3D_DOCK_ANY), true);
  m_toolbarNeighbour = neighbour;
  return C3DFrameViewer::InitToolbars(&m_toolbar);
}

void COptimizerWnd::ToolbarsSizeChanged() {
  if (m_toolbar.GetSafeHwnd() != nullptr) m_toolbar.SetLargeIcons(IsSettingsFlagSet(SETTINGS3D_LARGE_TOOLBARS) ? 1 : 0);
  C3DFrameViewer::ToolbarsSizeChanged();
}

void COptimizerWnd::RecalcLayout(BOOL notify) {
  // The viewer's layout has to run first: all positions below are read from the windows it has
  // just placed.
  C3DFrameViewer::RecalcLayout(notify);
  if (m_hWnd == nullptr || IsCreationFlagSet(CFRAME_DESTROYING, true) || m_toolbar.GetSafeHwnd() == nullptr ||
      !m_toolbar.IsWindowVisible() || m_toolbar.GetDockRow() >= 0)  // one the user docked is the frame's
    return;
  // HandleCreate gives the view this id when it makes one, and the frame's layout uses the same id
  // for the main pane.
  HWND view = ::GetDlgItem(m_hWnd, int(AFX_IDW_PANE_FIRST));
  if (view == nullptr) return;
  // GetWindowRect answers in screen coordinates, while SetWindowPos expects a child's position in
  // client coordinates of its parent.
  const auto clientRect = [this](HWND window) {
    CRect r;
    ::GetWindowRect(window, &r);
    ScreenToClient(&r);
    return r;
  };
  const CRect bar = clientRect(m_toolbar.m_hWnd);
  // Used for the last case, where the bar takes a row from the view. With the view at top 30 and
  // height 500, a bar 26 high sits at 30 and the view moves to 56 with height 474. The height is
  // held at 0 or more for very small windows.
  CRect room = clientRect(view);
  // To the left of the neighbour when it is shown, else after the last of
  // the viewer's toolbars in the row above the view; without such a row
  // the toolbar takes one of its own.
  CWnd* neighbour = m_toolbarNeighbour;
  if (neighbour == nullptr || neighbour->GetSafeHwnd() == nullptr || !neighbour->IsWindowVisible()) {
    neighbour = nullptr;
    // The last match wins, so the view toolbar is preferred to the file toolbar. A toolbar counts
    // only if it ends above the view: with the view's top at 60, a bottom of 60 qualifies and one
    // of 84, as for a bar docked at the side, does not.
    for (CCustomToolbar* row : {&m_fileToolbar, &m_viewToolbar})
      if (row->GetSafeHwnd() != nullptr && row->IsWindowVisible() && clientRect(row->m_hWnd).bottom <= room.top) neighbour = row;
  }
  // A neighbour that differs from the remembered one was found by the loop, so the bar goes to its
  // right. The remembered one gets the bar on its left: with its left edge at 200 and a bar 80
  // wide, the bar starts at 120.
  if (neighbour != nullptr && neighbour != m_toolbarNeighbour) {
    const CRect after = clientRect(neighbour->m_hWnd);
    ::SetWindowPos(m_toolbar.m_hWnd, nullptr, after.right, after.top, bar.Width(), bar.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  if (neighbour != nullptr) {
    const CRect before = clientRect(neighbour->m_hWnd);
    ::SetWindowPos(m_toolbar.m_hWnd, nullptr, before.left - bar.Width(), before.top, bar.Width(), bar.Height(),
                   SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  ::SetWindowPos(m_toolbar.m_hWnd, nullptr, room.left, room.top, bar.Width(), bar.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  ::SetWindowPos(view, nullptr, room.left, room.top + bar.Height(), room.Width(), std::max(0, room.Height() - bar.Height()),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void COptimizerWnd::ShowProperties(C3DSceneNode* node) {
  auto* object = node != nullptr ? dynamic_cast<C3DExtObject*>(node->GetBaseObject()) : nullptr;
  if (object == nullptr) {
    C3DFrameViewer::ShowProperties(node);
    return;
  }
  // The call switches the object and returns the state it had, which is passed back once the
  // properties have been shown.
  const bool optimised = object->PrepareDisplayedObject(false);
  C3DFrameViewer::ShowProperties(node);
  object->PrepareDisplayedObject(optimised);
}

// The tests run in order and the first match decides, so moving one changes the outcome. The list
// of named codes comes before the stock test and therefore admits commands that are not stock. The
// camera category comes after it and admits stock commands only. What no test catches is left to
// the viewer.
int COptimizerWnd::IsActiveCommand(CQorlCommand* command, HINSTANCE module, unsigned int group) {
  if (command == nullptr) return COMMAND_REMOVED;
  const CCommandID id = command->GetCommandID();
  const unsigned int moduleCode = id.GetModule();
  if (moduleCode == FCC("GNCD")) return COMMAND_ACTIVE;
  if (moduleCode != FCC("3DCO") && moduleCode != FCC("TSCM")) return COMMAND_REMOVED;
  const unsigned int code = id.GetID();
  if (IsOneOf(code, {FCC("CMUN"), FCC("CRCB"), FCC("CRJT"), FCC("CRLY"), FCC("TSSA"), FCC("CRSC"), FCC("CTCM"), FCC("CTRS"), FCC("DMRG"), FCC("FMRG"), FCC("MRGF"), FCC("MRGP"),
                     FCC("MRMT"), FCC("MROB"), FCC("OPEN"), FCC("SLFC"), FCC("TRIA"), FCC("XPIS")}))
    return COMMAND_ACTIVE;
  // Tested ahead of the stock state, so this code is removed even when the command is a stock one.
  if (code == FCC("VIST")) return COMMAND_REMOVED;
  if (!command->GetState(kStockCommand)) return COMMAND_REMOVED;
  const unsigned int category = id.GetCategory();
  if (category == FCC("VCAM")) return COMMAND_ACTIVE;
  if (category == FCC("ANIM") || category == FCC("VPO2") || category == FCC("VPOI")) return COMMAND_REMOVED;
  if (IsOneOf(code, {FCC("3HLP"), FCC("CLOS"), FCC("DPFN"), FCC("DPPN"), FCC("ENSN"), FCC("ENTX"), FCC("ENVC"), FCC("SAVS"), FCC("SCGP"), FCC("SHMA"), FCC("SHNT"), FCC("SHOB"),
                     FCC("SHSC")}))
    return COMMAND_REMOVED;
  return C3DFrameViewer::IsActiveCommand(command, module, group);
}

unsigned int COptimizerWnd::SaveCommandCode() const { return FCC("TSSA"); }

int COptimizerWnd::OnApplyCommand(CQorlCommand* command) {
  if (command != nullptr && command->GetID() == FCC("DELN") && m_sheet != nullptr && m_sheet->IsMultiresolutionMode())
    return 0;
  return 1;
}

void* COptimizerWnd::OnOpenCommand(CQorlCommand* command, void* data) {
  if (command == nullptr) return data;
  const unsigned int code = command->GetID();
  if (IsSceneModifying(code)) {
    // Must be followed by the convert or end call in OnCloseCommand for the same command.
    if (m_sheet != nullptr) m_sheet->ModifyScene(CSceneOptimizer::MODIFY_SCENE_BEGIN);
    return data;
  }
  // For this command data carries mode bits, not an address. The bit is added and the others are
  // kept: null becomes 0x2 and 0x1 becomes 0x3.
  if (code == FCC("OPEN")) return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(data) | kOpenSingleFile);
  return data;
}

void COptimizerWnd::OnCloseCommand(CQorlCommand* command, void*) {
  if (command == nullptr || m_sheet == nullptr) return;
  const unsigned int code = command->GetID();
  if (IsSceneModifying(code)) {
    // An applied command has changed the source, so the sheet converts it before the scene is
    // announced as replaced. One that was not applied just closes the bracket, without a
    // conversion or an announcement.
    const bool applied = command->GetState(CS_APPLIED);
    m_sheet->ModifyScene(applied ? CSceneOptimizer::MODIFY_SCENE_CONVERT : CSceneOptimizer::MODIFY_SCENE_END);
    if (applied) SceneChanged(SCENE_CHANGE_REPLACED, nullptr, true);
    return;
  }
  // In multiresolution mode the command's first node is also added, as a copy, to the root of the
  // source scene. An empty node list, a null node or a missing source leaves the source as it is.
  if (code == FCC("CTCM") && m_sheet->IsMultiresolutionMode()) {
    // Declared before the array is fetched and alive to the end of the block, so it outlasts every
    // use of nodes.
    CXSingleLock lock;
    unsigned int count = 0;
    const void* nodes = command->GetCustomData().GetArray(COMMAND3D_NODES, count, sizeof(C3DSceneNode*), &lock);
    // The array's bytes need not be aligned for a pointer: the node is
    // copied out of them.
    C3DSceneNode* node = nullptr;
    if (nodes != nullptr && count > 0) std::memcpy(&node, nodes, sizeof node);
    C3DScene* source = m_sheet->GetOptimizer().GetScene(CSceneOptimizer::SCENE_SOURCE);
    if (node != nullptr && source != nullptr)
      if (C3DSceneNode* copy = node->Copy(0, nullptr)) source->AddNode(source->GetRoot(), copy, true);
  }
}

BOOL COptimizerWnd::PreTranslateMessage(MSG* msg) {
  // Handled before dispatch, so the shortcut works whichever control has the focus. It needs the
  // plus or minus key of the numeric keypad with Ctrl or Shift down; without either the key goes
  // on to the viewer.
  if (msg->message == WM_KEYDOWN && m_sheet != nullptr &&
      (msg->wParam == VK_ADD || msg->wParam == VK_SUBTRACT) &&
      ((::GetKeyState(VK_CONTROL) & 0x8000) != 0 || (::GetKeyState(VK_SHIFT) & 0x8000) != 0)) {
    m_sheet->GetRatioBar().IncreaseByOne(msg->wParam == VK_ADD);
    return TRUE;
  }
  return C3DFrameViewer::PreTranslateMessage(msg);
}

void COptimizerWnd::OnSceneChanged() {
  if (m_sheet == nullptr) return;
  C3DView* view = Get3DView();
  // With any other renderer the layers and m_previewLayers stay as they are.
  if (view == nullptr || view->GetRendererClass() != kGL3) return;
  if (m_sheet->IsMultiresolutionMode()) {
    // The source outlines take the preview's place.
    AttachSourceOutlineLayer(view);
    if (m_previewLayers == 0) return;
    m_previewLayers = 0;
    DetachConstraintLayers(view);
    return;
  }
  DetachSourceOutlineLayer(view);
  // The flag keeps repeated scene changes from attaching the preview twice. It is set only when
  // attaching succeeds, so a failed attempt is repeated at the next change.
  if (m_previewLayers != 0) return;
  if (AttachConstraintLayers(view)) m_previewLayers = 1;
}

// ---- Creation and destruction ----

int COptimizerWnd::HandleCreate(CREATESTRUCTW*) {
  // The viewer frame made the view already, unless its view class is none.
  if (GetViewer() == nullptr) {
    auto* view = new C3DView;
    SetViewer(view);
    // On failure the frame's pointer is cleared before the view is deleted, so it never refers to
    // a freed view.
    if (CreateView(this, AFX_IDW_PANE_FIRST) == 0) {
      SetViewer(nullptr);
      delete view;
    }
  }
  if (HICON icon = ::LoadIconW(OptimizerWindowModule(), MAKEINTRESOURCEW(IDI_OPTIMIZER))) SetIcon(icon, TRUE);
  UpdateTitle();
  LockWindow();
  SetViewFlags(kOptimizerViewFlag, 1);
  // The results are not checked: a pane that cannot be made leaves its pointer null and the window
  // still opens.
  for (unsigned int kind : {unsigned(PANE_SCENE), unsigned(PANE_MATERIAL), unsigned(PANE_TESSOR)}) CreatePanel(kind);
  ActivatePanel(PANE_SCENE, false);
  RecalcLayout();
  return 0;
}

// Runs before the viewer handles WM_DESTROY. Child windows still exist at that point, so the
// optimizer can be emptied and the view parted from its scene before either goes away.
void COptimizerWnd::HandleDestroy() {
  if (m_sheet != nullptr) m_sheet->GetOptimizer().Clean();
  m_scene = nullptr;
  if (C3DView* view = Get3DView()) view->SetScene(nullptr, 0);
}

LRESULT COptimizerWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // The panes need a finished frame, so HandleCreate runs only after the viewer's part has
      // succeeded. Returning -1 makes Windows abandon the creation.
      if (C3DFrameViewer::WindowProc(message, wParam, lParam) == -1) return -1;
      return HandleCreate(reinterpret_cast<CREATESTRUCTW*>(lParam));
    case WM_DESTROY:
      HandleDestroy();
      // The view deletes itself with its window.
      return C3DFrameViewer::WindowProc(message, wParam, lParam);
    case WM_ACTIVATEAPP:
      // Remembers the focused control when the program goes to the background; WM_ACTIVATE gives
      // it back the focus.
      if (wParam == FALSE) m_focus = ::GetFocus();
      return C3DFrameViewer::WindowProc(message, wParam, lParam);
    case WM_ACTIVATE: {
      // The viewer goes first, so the focus restored below is not overridden by its own activation
      // handling.
      const LRESULT result = C3DFrameViewer::WindowProc(message, wParam, lParam);
      if (LOWORD(wParam) != WA_INACTIVE && m_focus != nullptr) {
        // The remembered window may have been destroyed or may belong elsewhere, hence the test.
        // The handle is then dropped, so it is used for one activation only.
        if (::IsChild(m_hWnd, m_focus)) ::SetFocus(m_focus);
        m_focus = nullptr;
      }
      return result;
    }
    // Not passed on, because the default handling would destroy the window even when EndModal
    // decides to stay.
    case WM_CLOSE:
      // The close box of the display's window manager.
      EndModal(2);
      return 0;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of wParam internally, so they are masked off before
      // comparing. Default handling would turn this command into WM_CLOSE; answering it here calls
      // EndModal once.
      if ((wParam & 0xFFF0) == SC_CLOSE) {
        EndModal(2);
        return 0;
      }
      return C3DFrameViewer::WindowProc(message, wParam, lParam);
    case WM_KICKIDLE:
      // The session's loop is the program's while it runs: the image
      // viewers opened from it follow their commands too.
      DoCommandUpdate();
      AfxUpdateFrameWindows(m_hWnd);
      // Zero ends the idle phase, so the loop waits for the next message before it sends this
      // again.
      return 0;
    default:
      return C3DFrameViewer::WindowProc(message, wParam, lParam);
  }
}
