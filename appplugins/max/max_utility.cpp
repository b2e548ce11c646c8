// The utility plug-in's panel, its optimisations and its batch through the
// running host.
#include "appplugins/max/max_utility.h"

#include <filesystem>

#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_io.h"
#include "3dqorl/scene/scene_node.h"
#include "3dqorl/viewer3d/preferences_3d.h"
#include "appplugins/max/max_notices.h"
#include "appplugins/max/max_session.h"
#include "appplugins/max/max_shell.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/controls.h"
#include "platform/win32/dialog_manager.h"
#include "platform/win32/gdi.h"
#include "platform/win32/kernel.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_messages.h"
#include "platform/win32/window_styles.h"
#include "platform/win32/window_timers.h"
#include "platform/win32/window_tree.h"
#include "qorltools/controls/file_dialogs.h"
#include "qorltools/files/file_ext.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/files/prefs_file.h"
#include "qorltools/framework/progress_windows.h"
#include "qorltools/services/app_paths.h"
#include "tessarincore/frontend/batch_options.h"
#include "tessarincore/frontend/batch_sheet.h"
#include "tessarincore/frontend/tessarin_object_creator.h"

namespace maxplugin {
namespace {

// Borrowed: this code never deletes the session, so whoever installs one must keep it alive while
// it is set.
OptimizerSession* g_session = nullptr;
// Makes the next session show the splash screen. OptimizeNodes clears it once a session has really
// started, so a failed start keeps the splash for the next try.
bool g_firstSession = true;

constexpr unsigned int kFileDialogFlags = 0x4000;
constexpr unsigned int kAllFilesClass = FCC("ALLF");
constexpr unsigned int kPluginLoaderCode = FCC("PLGP");
constexpr unsigned int kMaxFileProperties = 0x4013;
constexpr unsigned int kBatchSelectButton = 0x400;
constexpr unsigned int kExportHidden = 0x100;
constexpr int kLoadFlags = 14;

// Copies the string out of the shared buffer, so a later load cannot change it, and turns a
// missing string into an empty one.
std::wstring Text(unsigned int id) {
  const wchar_t* s = LoadPluginString(id);
  return s != nullptr ? s : L"";
}

HWND Item(HWND panel, int id) { return panel != nullptr ? GetDlgItem(panel, id) : nullptr; }

// Without a panel the message goes to a null window and the answer is false, not the stored
// option. Callers therefore test the panel before they overwrite an option with this.
bool IsChecked(HWND panel, int id) { return SendMessageW(Item(panel, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void SetChecked(HWND panel, int id, bool on) {
  SendMessageW(Item(panel, id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

// A button obtained with GetICustButton has to be given back with ReleaseICustButton, here as in
// the other places that use one.
void EnableButton(HWND panel, int id, bool on) {
  if (ICustButton* button = GetICustButton(Item(panel, id))) {
    button->Enable(on);
    ReleaseICustButton(button);
  }
}

void SelectionChanged(void* param, NotifyInfo*) { static_cast<Tessarin*>(param)->OnSelectionChanged(); }

Tab<INode*> SelectedNodes() {
  Tab<INode*> nodes;
  Interface* ip = GetCOREInterface();
  for (int i = 0; i < ip->GetSelNodeCount(); ++i) {
    INode* node = ip->GetSelNode(i);
    nodes.Append(1, &node);
  }
  return nodes;
}

// A window the validation may answer: a dialog (message boxes are
// dialogs) of this thread, so of the host's user interface.
bool IsHostDialog(HWND w) {
  if (w == nullptr || !IsWindow(w) || GetWindowThreadProcessId(w, nullptr) != GetCurrentThreadId()) return false;
  wchar_t name[16] = {};
  GetClassNameW(w, name, 16);
  return std::wstring(name) == WC_DIALOG;
}

}  // namespace

void SetOptimizerSession(OptimizerSession* session) { g_session = session; }
OptimizerSession* GetOptimizerSession() { return g_session; }

// Built on the first call and the same object ever after: the class description hands it to the
// host and PanelProc reaches it here.
Tessarin& TheUtility() {
  static Tessarin utility;
  return utility;
}

bool Tessarin::FirstSession() { return g_firstSession; }
void Tessarin::ResetFirstSession() { g_firstSession = true; }

// ---- the pick mode and the select-by-name chooser

TessorPickObject::TessorPickObject(Tessarin& utility)
    : filterConverter(std::make_unique<CMax3DHelper>(CMax3DHelper::kOptionsAll, nullptr)), m_utility(utility) {
  filterConverter->SetOption(CMax3DHelper::kApplyModifiers, utility.ApplyModifiers());
  // OptimizeNodes turns shapes off as well, so the filter does not offer nodes on the strength of
  // a shape that would not be converted.
  filterConverter->SetOption(CMax3DHelper::kShapes, false);
}

// Passes this object as the filter of PickNode, so Filter decides which nodes under the mouse
// count as a hit and change the cursor.
BOOL TessorPickObject::HitTest(Interface* ip, HWND hWnd, ViewExp*, IPoint2 m, int) {
  if (ip->PickNode(hWnd, m, this) == nullptr) return FALSE;
  SetCursor(GetSysCursor(6));
  return TRUE;
}

BOOL TessorPickObject::Pick(Interface* ip, ViewExp* vpt) {
  if (INode* node = vpt != nullptr ? vpt->GetClosestHit() : nullptr) {
    ip->SelectNode(node, 1);
    picked = true;
  }
  // TRUE ends the pick mode, after which the host calls ExitMode.
  return TRUE;
}

void TessorPickObject::ExitMode(Interface*) {
  if (ICustButton* button = GetICustButton(Item(m_utility.Panel(), IDC_PICK_OPTIMIZE))) {
    button->SetCheck(FALSE);
    ReleaseICustButton(button);
  }
  // Posted, not called: the optimisation runs a modal session, which must not start while the host
  // is still leaving the pick mode. The message reaches EndPick once control is back in the
  // message loop.
  if (picked && m_utility.Panel() != nullptr) PostMessageW(m_utility.Panel(), kPickEndMessage, 0, 0);
}

BOOL TessorPickObject::Filter(INode* node) {
  if (node == nullptr) return FALSE;
  if (node->NumberOfChildren() > 0) return TRUE;
  return m_utility.CanConvert(*filterConverter, node);
}

TessorSelectObject::TessorSelectObject(Tessarin& utility)
    : m_utility(utility), m_converter(std::make_unique<CMax3DHelper>(CMax3DHelper::kOptionsAll, nullptr)) {
  m_converter->SetOption(CMax3DHelper::kApplyModifiers, utility.ApplyModifiers());
  m_converter->SetOption(CMax3DHelper::kShapes, false);
  // Kept as members because dialogTitle and buttonText return bare pointers. Pointers into the
  // shared string buffer would both show whichever text was loaded last.
  m_title = Text(IDS_SELECT_TITLE);
  m_button = Text(IDS_SELECT_BUTTON);
}

const MCHAR* TessorSelectObject::dialogTitle() { return m_title.c_str(); }
const MCHAR* TessorSelectObject::buttonText() { return m_button.c_str(); }

// A node without children takes the same conversion test as in the pick mode. A node with children
// is listed only if the count finds both points and faces; 8 points with 0 faces, for instance, is
// refused.
int TessorSelectObject::filter(INode* node) {
  if (node == nullptr) return FALSE;
  if (node->NumberOfChildren() == 0) return m_utility.CanConvert(*m_converter, node);
  int points = 0, faces = 0;
  m_converter->CountNodePointsFaces(node, points, faces, true);
  return points > 0 && faces > 0;
}

// Gets the chosen nodes straight from the chooser, so the host's current selection plays no part.
void TessorSelectObject::proc(Tab<INode*>& nodeTab) { m_utility.OptimizeNodes(nodeTab); }

// ---- the utility object

Tessarin::Tessarin() = default;
Tessarin::~Tessarin() = default;

bool Tessarin::ApplyModifiers() const { return applyModifiers; }

bool Tessarin::CanConvert(CMax3DHelper& converter, INode* node) const {
  // Object mode 1 is the evaluated world state, 3 the base object.
  return converter.CanConvertNode(triObjectClassID, node, applyModifiers);
}

void Tessarin::LoadOptions() {
  LoadCustomDataFromPrefs(options, GetPreferencesFile(), kUtilityPrefsKey, kUtilityPrefsKey);
  // Both options are asked for with true as the default.
  options.GetBool(kApplyModifiersKey, applyModifiers, true);
  options.GetBool(kValidateDialogsKey, validateDialogs, true);
}

void Tessarin::SaveOptions() {
  // Uses the same bag LoadOptions filled, so both options are brought up to date in it before it
  // is written.
  options.SetBool(kApplyModifiersKey, applyModifiers);
  options.SetBool(kValidateDialogsKey, validateDialogs);
  SaveCustomDataToPrefs(options, GetPreferencesFile(), kUtilityPrefsKey, kUtilityPrefsKey);
}

void Tessarin::BeginEditParams(Interface* ip, IUtil* util) {
  iu = util;
  pick = std::make_unique<TessorPickObject>(*this);
  C3dsMaxDll* app = GetPluginApp();
  // Creating the page sends WM_INITDIALOG to PanelProc before this call returns, so OnInitPanel
  // has by then stored the same window, loaded the options and set the check boxes.
  panel = ip->AddRollupPage(app != nullptr ? app->Instance() : nullptr, MAKEINTRESOURCEW(IDD_UTILITY_PANEL),
                            &Tessarin::PanelProc, Text(IDS_PANEL_TITLE).c_str(), reinterpret_cast<LPARAM>(this), 0,
                            ROLLUP_CAT_STANDARD);
  RegisterNotification(&SelectionChanged, this, NOTIFY_SELECTIONSET_CHANGED);
  // The notification reports later changes only, so the button's first state is set by hand.
  OnSelectionChanged();
}

void Tessarin::EndEditParams(Interface* ip, IUtil*) {
  if (panel != nullptr) {
    // The check boxes go with the page, so they are read before DeleteRollupPage, and before
    // SaveOptions so that the saved values are current.
    applyModifiers = IsChecked(panel, IDC_APPLY_MODIFIERS);
    validateDialogs = IsChecked(panel, IDC_VALIDATE_DIALOGS);
  }
  SaveOptions();
  // Function and parameter must be the same pair as at registration, or the host would keep
  // calling SelectionChanged.
  UnRegisterNotification(&SelectionChanged, this, NOTIFY_SELECTIONSET_CHANGED);
  iu = nullptr;
  // The host may still hold pick as its current mode and calls ExitMode on leaving it, so the mode
  // is cleared before the object is destroyed.
  ip->ClearPickMode();
  pick.reset();
  ip->DeleteRollupPage(panel);
  panel = nullptr;
}

void Tessarin::OnSelectionChanged() {
  EnableButton(panel, IDC_OPTIMIZE_SELECTION, GetCOREInterface()->GetSelNodeCount() > 0);
}

void Tessarin::OnInitPanel(HWND hwnd) {
  panel = hwnd;
  for (int id : {IDC_OPTIMIZE_SELECTION, IDC_PICK_OPTIMIZE, IDC_SELECT_OPTIMIZE})
    if (ICustButton* button = GetICustButton(Item(hwnd, id))) {
      // Check buttons stay down while their mode or chooser is active; ExitMode and
      // SelectAndOptimize raise them again.
      if (id != IDC_OPTIMIZE_SELECTION) button->SetType(CBT_CHECK);
      // Makes the button report both press and release; PanelProc acts on the release.
      button->SetButtonDownNotify(TRUE);
      ReleaseICustButton(button);
    }
  LoadOptions();
  SetChecked(hwnd, IDC_APPLY_MODIFIERS, applyModifiers);
  SetChecked(hwnd, IDC_VALIDATE_DIALOGS, validateDialogs);
}

INT_PTR Tessarin::PanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The window may send messages before BeginEditParams has its handle, so the utility is taken
  // from TheUtility and not from the window.
  Tessarin& self = TheUtility();
  switch (message) {
    case WM_INITDIALOG:
      self.OnInitPanel(hwnd);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const bool buttonUp = HIWORD(wParam) == BN_BUTTONUP;
      // One click on these three buttons sends BN_BUTTONDOWN and then BN_BUTTONUP. Letting only
      // the second through runs the command once per click; the other controls pass whatever their
      // notification is.
      if ((id == IDC_OPTIMIZE_SELECTION || id == IDC_PICK_OPTIMIZE || id == IDC_SELECT_OPTIMIZE) && !buttonUp)
        return TRUE;
      self.OnCommand(id);
      return TRUE;
    }
    case kPickEndMessage:
      self.EndPick();
      return TRUE;
    case WM_TIMER:
      // Modal dialogs of the host dispatch timer messages too, which is how this runs while a
      // load, reset or save call is still waiting for an answer.
      if (wParam == kValidationTimer) self.ValidateActiveDialog();
      return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
      // Passes the mouse on to the rollup, so that dragging on the panel's empty area scrolls it.
      RollupMouseMessage(hwnd, message, wParam, lParam);
      return TRUE;
    case WM_DRAWITEM:
      if (wParam == IDC_MAX_FOLDERS && lParam != 0) self.DrawFoldersButton(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    default:
      return FALSE;
  }
}

void Tessarin::OnCommand(int id) {
  Interface* ip = GetCOREInterface();
  switch (id) {
    case IDC_OPTIMIZE_SELECTION:
      OptimizeSelection();
      break;
    case IDC_PICK_OPTIMIZE:
      if (pick) {
        // Read back in EndPick, which optimises the selection only when this is 1.
        pick->optimizeAfterPick = 1;
        ip->SetPickMode(pick.get());
      }
      break;
    case IDC_SELECT_OPTIMIZE:
      SelectAndOptimize();
      break;
    case IDC_BATCH:
      BatchOptimization();
      break;
    case IDC_IMPORT_SCENE:
      ImportScene();
      break;
    case IDC_MAX_FOLDERS:
      UseMaxBitmapFolders();
      break;
    case IDC_APPLY_MODIFIERS:
      applyModifiers = IsChecked(panel, IDC_APPLY_MODIFIERS);
      break;
    case IDC_PANEL_CLOSE:
      if (iu != nullptr) iu->CloseUtility();
      break;
    default:
      break;
  }
}

void Tessarin::DrawFoldersButton(const DRAWITEMSTRUCT& item) {
  RECT r = item.rcItem;
  C3dsMaxDll* app = GetPluginApp();
  if (HBITMAP bitmap = LoadBitmapW(app != nullptr ? app->Instance() : nullptr, MAKEINTRESOURCEW(IDB_UTILITY_FOLDERS))) {
    BITMAP info{};
    GetObjectW(bitmap, sizeof(info), &info);
    HDC memory = CreateCompatibleDC(item.hDC);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // Centres the bitmap: with left 10, right 40 and a bitmap 16 wide, it starts at 10 + (30 - 16)
    // / 2 = 17.
    BitBlt(item.hDC, r.left + (r.right - r.left - info.bmWidth) / 2, r.top + (r.bottom - r.top - info.bmHeight) / 2,
           info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back in first.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
  }
  // Drawn even when the bitmap could not be loaded, so the button keeps its outline and its
  // pressed look.
  DrawEdge(item.hDC, &r, (item.itemState & ODS_SELECTED) ? EDGE_ETCHED : EDGE_RAISED, BF_RECT);
}

// ---- optimising nodes

void Tessarin::OptimizeNodes(const Tab<INode*>& nodes) {
  Interface* ip = GetCOREInterface();
  HWND main = ip->GetMAXHWnd();
  CInfoBox box;
  box.Create(CWnd::FromHandle(main));
  box.ChangeTitle(CXTString<wchar_t>(Text(IDS_CONVERT_SCENE).c_str()));
  // An open panel has the latest word; without one the stored option stands.
  applyModifiers = panel != nullptr ? IsChecked(panel, IDC_APPLY_MODIFIERS) : applyModifiers;

  CMax3DHelper converter(CMax3DHelper::kOptionsPanel, nullptr);
  C3DTessarinObjectCreator creator(TESSARIN_CREATOR_SHARE_POINTS);
  converter.SetCreator(&creator, false);
  converter.SetOption(CMax3DHelper::kApplyModifiers, applyModifiers);
  converter.SetOption(CMax3DHelper::kShapes, false);
  converter.SetOption(CMax3DHelper::kClean, false);
  converter.ConvertNodes(nodes, false);
  C3DScene* scene = converter.GetConvertedScene(true);
  // Closed before GetActiveWindow below, which could otherwise pick this short-lived box as the
  // session's window.
  box.DestroyWindow();

  const CXTString<wchar_t> path(ip->GetCurFilePathName().data());
  HWND active = GetActiveWindow();
  OptimizerSession* session = GetOptimizerSession();
  void* info = session != nullptr && scene != nullptr
                   ? session->InitOptimizer(scene, path, active, g_firstSession ? kSessionSplash : 0)
                   : nullptr;
  // No session or an empty scene ends here, before the main window is disabled. The converter has
  // not given up its scene yet.
  if (info == nullptr) return;
  g_firstSession = false;
  EnableWindow(main, FALSE);
  // The session owns the scene from its start on, so the converter lets go of it; otherwise both
  // would free it.
  converter.TakeConvertedScene(false);
  session->StartOptimizer(info, 1.0f);
  C3DScene* result = session->GetOptimizerResult(info);
  const unsigned int flags = session->GetSessionFlags(info);
  if (result != nullptr) {
    // Groups the changes into one undo step. If the host is already recording, the changes join
    // that record, and whoever began it also accepts it.
    const bool began = !theHold.Holding();
    if (began) theHold.Begin();
    // After a replacement the converter's links to the host's nodes no longer fit, so a fresh
    // converter brings in the whole result instead of updating node by node.
    if (flags & kSessionSceneReplaced) {
      CMax3DHelper back(CMax3DHelper::kOptionsAll, nullptr);
      back.ConvertSceneToMax(result, false);
    } else {
      converter.SetTargetScene(result);
      C3DNodePos pos = result->GetFirstNode(~0u, 0, nullptr, nullptr);
      while (C3DSceneNode* node = result->GetNextNode(pos)) {
        if (node->IsFlagSet(SCENE_NODE_HIDDEN)) continue;
        auto* object = dynamic_cast<C3DObject*>(node->GetBaseObject());
        if (object == nullptr) continue;
        // Clears the mapping channels left from the previous object, so they are not applied to
        // this one.
        converter.ResetChannels();
        // An object that came from one of the converted nodes updates that node; one that appeared
        // during the session gets a new node.
        if (converter.IsMaxNodeInScene(object))
          converter.UpdateMaxNode(node);
        else
          converter.CreateMaxNode(node);
      }
    }
    if (began) theHold.Accept(L"Tessarin");
    // Frees the result together with the session, so this has to follow the last use of result.
    session->StopOptimizer(info, active);
    EnableWindow(main, TRUE);
    ip->ForceCompleteRedraw(TRUE);
  } else {
    // Cancelled: no node was touched and no undo step was opened, but the session still has to be
    // freed and the main window enabled.
    session->StopOptimizer(info, active);
    EnableWindow(main, TRUE);
  }
  SetActiveWindow(main);
}

void Tessarin::OptimizeSelection() {
  Tab<INode*> nodes = SelectedNodes();
  if (nodes.Count() > 0) OptimizeNodes(nodes);
}

void Tessarin::EndPick() {
  // Read before ClearPickMode, which can run ExitMode on the same object. Without a pick object
  // the answer is 0 and nothing is optimised.
  const int optimize = pick ? pick->optimizeAfterPick : 0;
  GetCOREInterface()->ClearPickMode();
  Tab<INode*> nodes = SelectedNodes();
  if (nodes.Count() > 0 && optimize == 1) OptimizeNodes(nodes);
}

void Tessarin::SelectAndOptimize() {
  TessorSelectObject select(*this);
  // The chosen nodes come back through proc, so nothing is left to do after a confirmed choice.
  // The button below is raised after a cancel as well.
  GetCOREInterface()->DoHitByNameDialog(&select);
  if (ICustButton* button = GetICustButton(Item(panel, IDC_SELECT_OPTIMIZE))) {
    button->SetCheck(FALSE);
    ReleaseICustButton(button);
  }
}

void Tessarin::ImportScene() {
  Interface* ip = GetCOREInterface();
  CFileNameSpec name;
  if (!fileOpenFile(CWnd::FromHandle(ip->GetMAXHWnd()), name, kFileDialogFlags, kAllFilesClass)) return;
  C3DIo io(name, 1, CWnd::FromHandle(ip->GetMAXHWnd()));
  C3DScene* scene = io.Read(nullptr);
  if (scene == nullptr) return;
  {
    // The block ends the converter before the scene it worked on is deleted.
    CMax3DHelper back(CMax3DHelper::kOptionsAll, nullptr);
    back.ConvertSceneToMax(scene, false);
  }
  DeleteMe(scene);
  ip->ViewportZoomExtents(TRUE, FALSE);
}

// Hands the host's bitmap folders, in their order, to the 3D preferences as the texture paths and
// saves them. The list starts out empty, so without a manager an empty list is stored.
void Tessarin::UseMaxBitmapFolders() {
  C3DPreferences::StringArray paths;
  if (TheManager != nullptr)
    for (int i = 0; i < TheManager->GetMapDirCount(); ++i) paths.Add(CXTString<wchar_t>(TheManager->GetMapDir(i)));
  C3DPreferences* prefs = C3DPreferences::Get3DPreferences();
  if (prefs == nullptr) return;
  prefs->SetTexturePaths(paths);
  prefs->Save();
}

// ---- the batch through the host

namespace {

// The engine's batch sheet with the utility for its two callbacks.
class C3DSMaxBatchSheet : public CBatchSheet {
 public:
  C3DSMaxBatchSheet(const BatchTessorOptions& options, HWND parent, Tessarin& utility)
      : CBatchSheet(options, parent), utility(utility) {}
  Tessarin& utility;
};

}  // namespace

bool Tessarin::BatchOptimization() {
  Interface* ip = GetCOREInterface();
  // The batch may load other files into the host or reset it, so the user gets the chance to save
  // the open scene first; a cancel stops the batch here.
  if (!ip->CheckForSave()) return false;
  applyModifiers = panel != nullptr ? IsChecked(panel, IDC_APPLY_MODIFIERS) : applyModifiers;
  // Fixed for the whole batch; the load and save callbacks read this copy and not the check box.
  batchValidate = panel != nullptr ? IsChecked(panel, IDC_VALIDATE_DIALOGS) : validateDialogs;
  batchTouchedMax = false;
  HWND main = ip->GetMAXHWnd();
  // Walks the top-level windows for a visible popup that belongs to the main window. The first one
  // found brings up the notice and ends the search; the batch goes on afterwards.
  for (HWND w = GetWindow(main, GW_HWNDFIRST); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
    const auto style = static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE));
    if (GetParent(w) == main && (style & WS_POPUP) && (style & WS_VISIBLE)) {
      ShowNotice(kNoticeOpenToolWindows, kNoticeInformation, Text(IDS_PRODUCT_TITLE), Text(IDS_CLOSE_TOOL_WINDOWS));
      break;
    }
  }
  EnableWindow(main, FALSE);
  // Makes .max a known type for the length of the batch. The callbacks compare a file's class with
  // kMaxFileClass to decide whether the host or the engine's own reader and writer handles it.
  CFileExt type;
  type.extensions = L".max";
  type.classId = kMaxFileClass;
  type.properties = kMaxFileProperties;
  type.loader = type.saver = kPluginLoaderCode;
  type.description = L"3DS Max files";
  fileRegisterFile(type);

  CCustomData bag;
  BatchTessorOptions batchOptions(bag, kBatchSelectButton);
  batchOptions.PrefsLoadBatchOptions();
  // Takes the error in place of an exception; if the current folder cannot be read, the path is
  // just empty.
  std::error_code ec;
  batchOptions.SetCurrentFolder(CXTString<wchar_t>(std::filesystem::current_path(ec).wstring().c_str()));
  const std::wstring current = ip->GetCurFilePathName().str();
  // An unnamed scene has an empty path and one whose file is gone fails the second test; both keep
  // the process's current folder. For C:\work\a.max the file is preselected and the folder becomes
  // C:\work.
  if (!current.empty() && std::filesystem::is_regular_file(current, ec)) {
    batchOptions.SetFileToOptimize(CXTString<wchar_t>(current.c_str()));
    batchOptions.SetCurrentFolder(
        CXTString<wchar_t>(std::filesystem::path(current).parent_path().wstring().c_str()));
  }
  bool ok = false;
  {
    C3DSMaxBatchSheet sheet(batchOptions, main, *this);
    sheet.SetSaveCallback(&Tessarin::SaveThroughMax);
    sheet.SetLoadCallback(&Tessarin::LoadThroughMax);
    // The callbacks are static functions and get the utility back through this pointer.
    sheet.SetCallbackData(this);
    ok = DoBatchOptimization(sheet);
    fileUnregisterFile(kMaxFileClass, 3);
    EnableWindow(main, TRUE);
    SetActiveWindow(main);
    if (ok) {
      batchOptions.PrefsSaveBatchOptions();
      // A batch that only read and wrote other formats leaves the host's
      // scene as the user had it.
      if (batchTouchedMax) {
        // Forced, so that questions during the reset are answered even if the user left validation
        // off: the scene now in the host is the batch's, not the user's.
        StartValidation(true);
        ip->FileReset(TRUE);
        StopValidation();
      }
    }
  }
  // Covers a batch that ended without the final save call. After one that did, the members are
  // already null and this changes nothing.
  ReleaseBatchScene();
  return ok;
}

// Frees the current batch scene according to who owns it. A scene converted from the host belongs
// to its converter and goes with it; one read by C3DIo is deleted directly. The creator is
// released last because the converter refers to it by plain pointer.
void Tessarin::ReleaseBatchScene() {
  if (batchFromMax) {
    delete batchConverter;
  } else if (batchScene != nullptr) {
    DeleteMe(batchScene);
  }
  batchConverter = nullptr;
  batchScene = nullptr;
  batchCreator.reset();
  batchFromMax = false;
}

C3DScene* Tessarin::LoadThroughMax(const CXTString<wchar_t>& path, CSceneImportOptions& options,
                                   CXTString<wchar_t>& errorText, void* user) {
  auto& self = *static_cast<Tessarin*>(user);
  const CFileNameSpec file(path, 0);
  Interface* ip = GetCOREInterface();
  // The previous file's scene is freed before the next is read, so no more than one is held at a
  // time.
  self.ReleaseBatchScene();
  if (file.GetClass() == kMaxFileClass && ip != nullptr) {
    if (self.batchValidate) self.StartValidation(false);
    const bool ok = ip->LoadFromFile(static_cast<const wchar_t*>(path), TRUE) != FALSE;
    self.StopValidation();
    // Set even if the load failed, since the attempt may already have changed the host's scene.
    self.batchTouchedMax = true;
    if (!ok) return nullptr;
    // Kept as a member and not as a local, because the converter goes on using it when
    // SaveThroughMax updates the nodes.
    self.batchCreator = std::make_unique<C3DTessarinObjectCreator>(TESSARIN_CREATOR_COPY_POINTS);
    self.batchFromMax = true;
    self.batchConverter = new CMax3DHelper(CMax3DHelper::kOptionsPanel, nullptr);
    self.batchConverter->SetCreator(self.batchCreator.get(), false);
    self.batchConverter->SetOption(CMax3DHelper::kApplyModifiers, self.applyModifiers);
    self.batchConverter->ConvertMaxScene(nullptr);
    self.batchScene = self.batchConverter->GetConvertedScene(true);
    // Drops the converter and clears batchFromMax, so a later save cannot take the update path
    // with nothing converted.
    if (self.batchScene == nullptr) self.ReleaseBatchScene();
    return self.batchScene;
  }
  self.batchFromMax = false;
  C3DIo io(file, 3, nullptr);
  C3DScene* scene = io.Read(&options);
  // Taken before the null test, so a failed read still reports its reason.
  errorText = io.GetIoErrorTxt();
  if (scene == nullptr) return nullptr;
  C3DTessarinObjectCreator creator(TESSARIN_CREATOR_COPY_POINTS);
  scene->ConvertToType(nullptr, &creator);
  self.batchScene = scene;
  return scene;
}

bool Tessarin::SaveMaxFile(const CXTString<wchar_t>& path) {
  if (batchValidate) StartValidation(false);
  const bool ok = GetCOREInterface()->SaveToFile(static_cast<const wchar_t*>(path), TRUE, TRUE) != FALSE;
  StopValidation();
  return ok;
}

bool Tessarin::SaveThroughMax(bool final, const CFileNameSpec& file, CSceneExportOptions& options, C3DScene* scene,
                              CXTString<wchar_t>& errorText, void* user) {
  auto& self = *static_cast<Tessarin*>(user);
  // The closing call writes nothing; it just frees what the last load left behind.
  if (final) {
    self.ReleaseBatchScene();
    return true;
  }
  Interface* ip = GetCOREInterface();
  if (file.GetClass() == kMaxFileClass && ip != nullptr && scene != nullptr) {
    // The host still has the loaded file open, so its nodes are updated in place and whatever was
    // not converted is saved as it was. Unlike OptimizeNodes, this path creates no new nodes.
    if (self.batchFromMax && self.batchConverter != nullptr) {
      self.batchConverter->SetTargetScene(scene);
      const bool withHidden = (options.GetFlags() & kExportHidden) != 0;
      C3DNodePos pos = scene->GetFirstNode(~0u, 0, nullptr, nullptr);
      while (C3DSceneNode* node = scene->GetNextNode(pos)) {
        // Hidden nodes keep their old geometry unless the export options ask for them; flags of
        // 0x100, for example, make withHidden true.
        if (node->IsFlagSet(SCENE_NODE_HIDDEN) && !withHidden) continue;
        if (dynamic_cast<C3DObject*>(node->GetBaseObject()) == nullptr) continue;
        self.batchConverter->ResetChannels();
        self.batchConverter->UpdateMaxNode(node);
      }
      return self.SaveMaxFile(file.GetFileName());
    }
    // The scene came from another format, so the host is emptied first; otherwise the saved file
    // would also contain whatever was open before.
    self.StartValidation(true);
    ip->FileReset(TRUE);
    self.StopValidation();
    self.batchTouchedMax = true;
    {
      CMax3DHelper back(CMax3DHelper::kOptionsAll, nullptr);
      back.ConvertSceneToMax(scene, true);
    }
    return self.SaveMaxFile(file.GetFileName());
  }
  // Other formats go through the engine's writer and leave the host alone.
  C3DIo io(file, 10, nullptr);
  const bool ok = io.Save(true, scene, &options, 0);
  errorText = io.GetIoErrorTxt();
  return ok;
}

// ---- automatic validation

void Tessarin::StartValidation(bool force) {
  // The load and save calls pass false and follow the user's choice; the resets pass true and are
  // validated regardless.
  if (!force && !batchValidate) return;
  validating = true;
  // The window active before the host's call is not one of its questions, so ValidateActiveDialog
  // leaves it alone.
  validateWindow = GetActiveWindow();
  // The timer belongs to the panel, so with no panel open no dialog is answered and the user has
  // to do it.
  if (panel != nullptr) SetTimer(panel, kValidationTimer, kValidationPeriod, nullptr);
}

// Called after each host call, even if validation never started; clearing the members and killing
// a missing timer then has no effect.
void Tessarin::StopValidation() {
  validating = false;
  validateWindow = nullptr;
  if (panel != nullptr) KillTimer(panel, kValidationTimer);
}

void Tessarin::ValidateActiveDialog() {
  HWND w = GetActiveWindow();
  // Only the host's own message boxes and dialogs, and only while one of
  // the host's load, reset or save calls runs.
  if (!validating || w == nullptr || w == validateWindow || !IsHostDialog(w)) return;
  HWND button = nullptr;
  int id = 0;
  // The order is the policy: a "save changes?" box with Yes, No and Cancel gets No, one with OK
  // and Cancel gets OK, and Yes is pressed only if none of the others exists.
  for (int candidate : {IDNO, IDOK, IDCANCEL, IDYES})
    if ((button = GetDlgItem(w, candidate)) != nullptr) {
      id = candidate;
      break;
    }
  if (button == nullptr) {
    const LRESULT def = SendMessageW(w, DM_GETDEFID, 0, 0);
    // The reply packs two values: the high word tells whether the dialog has a default button, the
    // low word is its id.
    if (HIWORD(def) == DC_HASDEFID) {
      id = LOWORD(def);
      button = GetDlgItem(w, id);
    }
    // Nothing to press, so the dialog is asked to close; otherwise the host's call would go on
    // waiting.
    if (button == nullptr) {
      SendMessageW(w, WM_CLOSE, 0, 0);
      return;
    }
  }
  // Imitates a click: the id in the low word, 0 (BN_CLICKED) in the high word and the button's
  // window as the sender.
  SendMessageW(w, WM_COMMAND, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(button));
}

}  // namespace maxplugin
