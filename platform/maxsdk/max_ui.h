// The host's user interface as the plug-ins use it: the Utilities panel
// with its rollup pages, the custom buttons, the selection and its change
// notification, pick modes, the select-by-name dialog and the scene file
// operations. The stand-in runs on the window layer; its host window and
// rollups are real windows, and a test drives picks, the select-by-name
// choice and file loading through the hooks below.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/maxsdk/max_nodes.h"
#include "platform/win32/user_types.h"

class Interface;

class IUtil {
 public:
  virtual ~IUtil() = default;
  virtual void CloseUtility() {}
};

class UtilityObj {
 public:
  virtual ~UtilityObj() = default;
  virtual void BeginEditParams(Interface* ip, IUtil* iu) = 0;
  virtual void EndEditParams(Interface* ip, IUtil* iu) = 0;
  virtual void SelectionSetChanged(Interface*, IUtil*) {}
  virtual void DeleteThis() = 0;
  virtual void SetStartupParam(MSTR) {}
};


// The host's custom button control, window class "CustButton" (register
// it with RegisterCustomControls before a dialog that holds one is made).
// It looks like a push button, or like a pushed-in one while a check
// button is checked. A release inside it sends its parent WM_COMMAND with
// BN_BUTTONUP when it was set to notify its presses (a press then sends
// BN_BUTTONDOWN), with BN_CLICKED otherwise; a check button changes its
// state first. A button made with the check-box style is a check button.
inline constexpr const wchar_t* kCustButtonClass = L"CustButton";
inline constexpr UINT BN_BUTTONDOWN = 8173;
inline constexpr UINT BN_BUTTONUP = 8174;
void RegisterCustomControls();

enum CustButType { CBT_PUSH = 0, CBT_CHECK = 1 };
// The interface to one custom button; its settings live in the control.
class ICustButton {
 public:
  explicit ICustButton(HWND hwnd) : hwnd_(hwnd) {}
  void Enable(BOOL on = TRUE);
  void Disable() { Enable(FALSE); }
  BOOL IsEnabled() const;
  void SetType(CustButType type);
  CustButType GetType() const;
  void SetButtonDownNotify(BOOL notify);
  void SetCheck(BOOL on);
  BOOL IsChecked() const;
  void SetText(const MCHAR* text);
  HWND Window() const { return hwnd_; }
 private:
  HWND hwnd_;
};
// Null for a window that is no custom button.
ICustButton* GetICustButton(HWND hwnd);
void ReleaseICustButton(ICustButton* button);

struct IPoint2 {
  int x = 0, y = 0;
};

// The viewport of a pick: the stand-in's closest hit is the node the test
// points at.
class ViewExp {
 public:
  INode* GetClosestHit() { return hit; }
  INode* hit = nullptr;
};

class PickNodeCallback {
 public:
  virtual ~PickNodeCallback() = default;
  virtual BOOL Filter(INode* node) = 0;
};

class PickModeCallback {
 public:
  virtual ~PickModeCallback() = default;
  virtual BOOL HitTest(Interface* ip, HWND hWnd, ViewExp* vpt, IPoint2 m, int flags) = 0;
  virtual BOOL Pick(Interface* ip, ViewExp* vpt) = 0;
  virtual BOOL RightClick(Interface*, ViewExp*) { return FALSE; }
  virtual void EnterMode(Interface*) {}
  virtual void ExitMode(Interface*) {}
  virtual HCURSOR GetDefCursor(Interface*) { return nullptr; }
  virtual HCURSOR GetHitCursor(Interface*) { return nullptr; }
  virtual PickNodeCallback* GetFilter() { return nullptr; }
  virtual BOOL AllowMultiSelect() { return FALSE; }
};

class HitByNameDlgCallback {
 public:
  virtual ~HitByNameDlgCallback() = default;
  virtual const MCHAR* dialogTitle() { return L""; }
  virtual const MCHAR* buttonText() { return L""; }
  virtual BOOL singleSelect() { return FALSE; }
  virtual BOOL useFilter() { return FALSE; }
  virtual int filter(INode*) { return TRUE; }
  virtual BOOL useProc() { return FALSE; }
  virtual void proc(Tab<INode*>& nodeTab) { (void)nodeTab; }
  virtual BOOL doCustomHilite() { return FALSE; }
  virtual BOOL doHilite(INode*) { return FALSE; }
  virtual BOOL showHiddenAndFrozen() { return FALSE; }
};

// Notifications.
inline constexpr int NOTIFY_SELECTIONSET_CHANGED = 0x00000006;
struct NotifyInfo {
  int intcode = 0;
  void* callParam = nullptr;
};
using NOTIFYPROC = void (*)(void* param, NotifyInfo* info);
int RegisterNotification(NOTIFYPROC proc, void* param, int code);
int UnRegisterNotification(NOTIFYPROC proc, void* param, int code);
void BroadcastNotification(int code);

// A rollup page's mouse messages (left button down and up, moves): a drag
// on the page scrolls the command panel's pages, within their height.
void RollupMouseMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// The stand-in cursor of a pick hit.
HCURSOR GetSysCursor(int id);

namespace maxhost {

// The host's main window (made on first use) and its Utilities panel,
// the parent of the rollup pages.
HWND MainWindow();
HWND UtilityPanelWindow();
void DestroyHostWindows();

// What the select-by-name dialog chooses among the nodes it lists (those
// the callback's filter accepts); without a chooser it chooses nothing.
// The dialog is the host's own: the stand-in host has none, and the tests
// install a chooser to play the user.
using HitByNameChooser = std::function<std::vector<INode*>(const std::vector<INode*>& listed)>;
void SetHitByNameChooser(HitByNameChooser chooser);

// The scene files of the host: load, save and reset go through these
// handlers (a test host's own file format); without one they fail.
struct SceneFileHandlers {
  std::function<bool(const std::wstring& path)> load;
  std::function<bool(const std::wstring& path)> save;
  std::function<void()> reset;
  std::function<bool()> checkForSave;
  // The host's own file-open and save-as commands, with their dialogs.
  std::function<void()> open;
  std::function<void()> saveAs;
};
void SetSceneFileHandlers(SceneFileHandlers handlers);

// A pick in a viewport: the node under the cursor, then a left click (or a
// right click with null); false when no pick mode is on.
bool PickInViewport(INode* node);
bool RightClickInViewport();

}  // namespace maxhost
