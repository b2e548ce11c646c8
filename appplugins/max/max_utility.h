// The utility plug-in's panel in the Utilities command panel: it optimises
// the selected, a picked or chosen nodes through an optimizer session and
// writes the result back in one undo step, runs a batch whose ".max" files
// load and save through the running host, imports scene files and takes
// the host's bitmap folders as texture paths.
#pragma once

#include <memory>

#include "appplugins/max/max_helper.h"
#include "platform/maxsdk/max_ui.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/xstring.h"

class C3DObjectCreator;
class CFileNameSpec;
class CSceneExportOptions;
class CSceneImportOptions;

namespace maxplugin {

// The panel's template, controls, timer and messages.
enum : unsigned int {
  IDD_UTILITY_PANEL = 111,
  IDB_UTILITY_BANNER = 100,
  IDB_UTILITY_FOLDERS = 101,
  IDC_PANEL_BANNER = 30,
  IDC_PANEL_GROUP_SCENE = 52,
  IDC_PANEL_GROUP_FILES = 63,
  IDC_PANEL_GROUP_OPTIONS = 64,
  IDC_PANEL_FOLDERS_LABEL = 41,
  IDC_APPLY_MODIFIERS = 102,
  IDC_IMPORT_SCENE = 104,
  IDC_BATCH = 105,
  IDC_OPTIMIZE_SELECTION = 106,
  IDC_PICK_OPTIMIZE = 107,
  IDC_MAX_FOLDERS = 108,
  IDC_SELECT_OPTIMIZE = 109,
  IDC_VALIDATE_DIALOGS = 110,
  kValidationTimer = 10,
  kValidationPeriod = 250,
  kPickEndMessage = 0x0400 + 26,
  kNoticeOpenToolWindows = 1005,
};

inline constexpr unsigned int kUtilityPrefsKey = FCC("TSMX");
inline constexpr unsigned int kApplyModifiersKey = FCC("MODI");
inline constexpr unsigned int kValidateDialogsKey = FCC("CLDI");
inline constexpr unsigned int kMaxFileClass = FCC("3MAX");

class Tessarin;

// The pick mode of "Pick and optimize object" with its node filter.
class TessorPickObject : public PickModeCallback, public PickNodeCallback {
 public:
  explicit TessorPickObject(Tessarin& utility);
  BOOL HitTest(Interface* ip, HWND hWnd, ViewExp* vpt, IPoint2 m, int flags) override;
  BOOL Pick(Interface* ip, ViewExp* vpt) override;
  BOOL RightClick(Interface*, ViewExp*) override { return TRUE; }
  void EnterMode(Interface*) override { picked = false; }
  void ExitMode(Interface* ip) override;
  PickNodeCallback* GetFilter() override { return this; }
  BOOL AllowMultiSelect() override { return FALSE; }
  BOOL Filter(INode* node) override;

  bool picked = false;
  std::unique_ptr<CMax3DHelper> filterConverter;
  int optimizeAfterPick = 1;

 private:
  Tessarin& m_utility;
};

// The chooser of "Select and optimize objects".
class TessorSelectObject : public HitByNameDlgCallback {
 public:
  explicit TessorSelectObject(Tessarin& utility);
  const MCHAR* dialogTitle() override;
  const MCHAR* buttonText() override;
  BOOL singleSelect() override { return FALSE; }
  BOOL useFilter() override { return TRUE; }
  int filter(INode* node) override;
  BOOL useProc() override { return TRUE; }
  void proc(Tab<INode*>& nodeTab) override;

 private:
  Tessarin& m_utility;
  std::unique_ptr<CMax3DHelper> m_converter;
  std::wstring m_title, m_button;
};

class Tessarin : public UtilityObj {
 public:
  Tessarin();
  ~Tessarin() override;
  void BeginEditParams(Interface* ip, IUtil* iu) override;
  void EndEditParams(Interface* ip, IUtil* iu) override;
  void DeleteThis() override {}

  HWND Panel() const { return panel; }
  bool ApplyModifiers() const;
  // Whether the node can become a triangle mesh in the panel's object mode.
  bool CanConvert(CMax3DHelper& converter, INode* node) const;

  // The operations behind the panel's buttons.
  void OptimizeNodes(const Tab<INode*>& nodes);
  void OptimizeSelection();
  void EndPick();
  void SelectAndOptimize();
  void ImportScene();
  void UseMaxBitmapFolders();
  bool BatchOptimization();
  void OnSelectionChanged();

  // The batch's callbacks; user data is the utility.
  static C3DScene* LoadThroughMax(const CXTString<wchar_t>& path, CSceneImportOptions& options,
                                  CXTString<wchar_t>& errorText, void* user);
  static bool SaveThroughMax(bool final, const CFileNameSpec& file, CSceneExportOptions& options, C3DScene* scene,
                             CXTString<wchar_t>& errorText, void* user);

  // Automatic validation of the host's message boxes while it loads,
  // resets or saves.
  void StartValidation(bool force);
  void StopValidation();
  bool Validating() const { return validating; }
  void ValidateActiveDialog();

  static INT_PTR PanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  // Whether the next optimisation is the first of the process.
  static bool FirstSession();
  static void ResetFirstSession();

 private:
  void LoadOptions();
  void SaveOptions();
  void OnInitPanel(HWND hwnd);
  void OnCommand(int id);
  void DrawFoldersButton(const DRAWITEMSTRUCT& item);
  bool SaveMaxFile(const CXTString<wchar_t>& path);
  void ReleaseBatchScene();

  IUtil* iu = nullptr;
  HWND panel = nullptr;
  std::unique_ptr<TessorPickObject> pick;
  CCustomData options;
  C3DScene* batchScene = nullptr;
  CMax3DHelper* batchConverter = nullptr;
  std::unique_ptr<C3DObjectCreator> batchCreator;
  HWND validateWindow = nullptr;
  bool validating = false;
  bool applyModifiers = true;
  bool validateDialogs = true;
  bool batchFromMax = false;
  bool batchValidate = true;
  // A scene of the host was loaded or reset during the batch.
  bool batchTouchedMax = false;
};

// The process's one utility object.
Tessarin& TheUtility();

}  // namespace maxplugin
