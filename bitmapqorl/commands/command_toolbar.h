// CCustomToolbar: the toolbar of a command frame. Its buttons are commands
// (placed by the toolbar place of their access), strips of plain buttons
// loaded from a bitmap resource, or single plain buttons. Pictures come from
// the process-wide command picture cache in two looks: the normal look for
// the hot button and the desaturated look for the others. Commands with a
// toolbar menu get a drop-down button (split, or opening at once with
// ACCESS_MENU_BUTTON); multiple-choice commands a button that only opens
// their menu. Button changes are laid out together at the next tick of the
// toolbar's timer, and only once the toolbar was first displayed.
//
// It is a control bar over the platform toolbar control, its own
// notification window: clicks go to the owner frame as WM_COMMAND,
// drop-downs open through OpenPopup. It computes its own size; a frame that
// docks it lays it out in its rows.
#pragma once

#include "platform/mfc/bar_classes.h"
#include "platform/mfc/image_list.h"
#include "qorltools/framework/dock_panes.h"
#include "qorltools/framework/custom_tooltip.h"
#include "qorltools/framework/dockable_pane.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xstring.h"

class CCommandMgr;
class CQorlCommand;

// One record per command button, strip of buttons or control.
struct ToolbarButtonInfo {
  enum ButtonType : int { BUTTON_NONE = 0, BUTTON_COMMAND = 1, BUTTON_STANDARD = 2, BUTTON_CONTROL = 3 };
  ButtonType type = BUTTON_NONE;
  int count = 0;              // ids that share the record
  unsigned int bitmapId = 0;  // the strip's bitmap resource
  bool hasMenu = false;       // ACCESS_TOOLBAR_MENU or ACCESS_MULTICHOICE
  CQorlCommand* command = nullptr;  // not owned
  unsigned int pictureId = 0;       // commands: the toolbar picture the images show
  unsigned int flags = 0;     // controls: 0x1 separator before, 0x2 after, 0x4 expandable
};

// Toolbar flags.
inline constexpr unsigned int TBF_FILL_ROW = 0x1;
inline constexpr unsigned int TBF_STRETCH = 0x2;
inline constexpr unsigned int TBF_CREATED = 0x1000;
inline constexpr unsigned int TBF_LAYOUT_PENDING = 0x2000;
inline constexpr unsigned int TBF_IN_LAYOUT = 0x4000;
inline constexpr unsigned int TBF_SHOWN = 0x8000;
inline constexpr unsigned int TBF_DRAGGING = 0x10000;
inline constexpr unsigned int TBF_FLOATING = 0x20000;

// The bar styles of the creation style are the docking layout's; the
// toolbar's dynamic-size bit is the one its creation styles carry.
inline constexpr DWORD TOOLBAR_SIZE_DYNAMIC = 0x0004;
inline constexpr DWORD TOOLBAR_STYLE_HORIZONTAL = 0x50402824;
inline constexpr DWORD TOOLBAR_STYLE_VERTICAL = 0x50401424;

// The layout timer, every 200 ms.
inline constexpr UINT_PTR TOOLBAR_LAYOUT_TIMER = 455;
inline constexpr UINT TOOLBAR_LAYOUT_PERIOD = 200;

class CCustomToolbar : public CMFCToolBar {
  DECLARE_DYNCREATE(CCustomToolbar)
 public:
  CCustomToolbar() : CCustomToolbar(true) {}
  explicit CCustomToolbar(bool horizontal);
  ~CCustomToolbar() override;

  int InitToolbar(CWnd* parent, unsigned int id, int largeIcons, const CXTString<wchar_t>& title,
                  unsigned int addFlags, bool horizontal);
  // The unnamed integer is not used.
  int InitStandardToolbar(CWnd* parent, unsigned int id, const unsigned int* ids, int count, int, int largeIcons,
                          unsigned int bitmapId);

  // A button for the command at its toolbar place; with append at the end,
  // even for a command without ACCESS_TOOLBAR. 1 when it was inserted.
  int AddCommand(CQorlCommand* command, int append);
  // A plain button with a one-picture strip, appended; 1 when inserted.
  int AddButton(unsigned int id, unsigned int bitmapId);
  // A button holding a control, before the button of beforeId (at the end
  // for 0 or an absent id), its place width wide: of kind when that is a
  // toolbar button class, a drop-down list for CComboBox, an edit box for
  // CEdit, else a plain button. Flags: 0x1 a separator before it, 0x2 one
  // after it. The command is not recorded here. Null when refused.
  CMFCToolBarButton* InsertControl(const CRuntimeClass* kind, unsigned int beforeId, unsigned int flags, unsigned int id,
                                   int width, CQorlCommand* command);
  // The same for a given button (taken over); with a command, its id gets a
  // control record with flags (0x4: the control takes the room the toolbar
  // has left). 1 when inserted.
  int InsertControl(CMFCToolBarButton* button, unsigned int beforeId, unsigned int flags, unsigned int id,
                    CQorlCommand* command);

  void SetLargeIcons(int large);
  int AreIconsLarge() const { return m_largeIcons; }
  CSize GetIconsSize() const;
  CWnd* GetToolbarParent() const { return m_parent; }
  // The command of a button whose command has a menu; null otherwise.
  CQorlCommand* GetCommandMenu(unsigned int windowsId) const;
  // The ids of every button that is not a separator, in order: a new array
  // the caller frees with delete[]; null with count 0 when there is none.
  unsigned int* GetCommandsID(int& count) const;
  void SetCreationFlag(int style, bool set);
  DWORD GetCreationStyle() const { return m_creationStyle; }
  void SetFlags(int flags, bool set) { m_flags = set ? (m_flags | unsigned(flags)) : (m_flags & ~unsigned(flags)); }
  unsigned int GetFlags() const { return m_flags; }
  bool IsFlagSet(unsigned int flags) const { return (m_flags & flags) == flags; }
  void ShowButton(unsigned int index, int show);
  // Makes a button a drop-down of its command; 0 when the id is absent.
  int SetDropDownButton(unsigned int windowsId);
  // Lays the buttons out at once.
  void UpdatePanel();
  // The first expandable control reaches to 5 pixels short of the
  // toolbar's (or its floating frame's) right edge.
  void AdjustExpandableControls();
  // Docked, with no shown bar after it in its row.
  bool IsLastToolbarOnRow() const { return IsLastInDockRow(); }
  // With TBF_FILL_ROW, docked last in its row (and not dragged): the rest
  // of the row; TBF_STRETCH: always stretched.
  CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
  // While its gripper is dragged, a TBF_FILL_ROW toolbar has its own
  // length; it stretches again where it is docked.
  void SetDragMode(BOOL on) override;

  // The frame calls it once, when it is first shown: layouts are honoured
  // from then on.
  virtual void OnFirstDisplay();
  // Opens the drop-down of a button below (or beside) it: the command's
  // toolbar menu, else the popup of the nearest custom frame that has one.
  // 0 while a popup is open.
  virtual int OpenPopup(unsigned int windowsId, int atArrow);

  int GetRecordCount() const { return m_infos.GetSize(); }
  const ToolbarButtonInfo& GetRecord(int index) const { return m_infos[index]; }
  // The record of a button id; -1 when none.
  int GetRecordIndex(unsigned int id) const;
  CImageList& GetNormalImages() { return m_normal; }
  CImageList& GetColdImages() { return m_cold; }
  CCustomToolTip& GetToolTip() { return m_tooltip; }
  long long GetLastLayoutTime() const { return m_lastLayout; }
  bool IsPopupOpen() const { return m_popupOpen; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The command frame the toolbar serves, null when none.
  CWnd* GetCommandFrame() const;

 protected:
  ToolbarButtonInfo* NewButtonInfo(int& index);
  int AddCommandButton(unsigned int windowsId, CQorlCommand* command, ToolbarButtonInfo::ButtonType type,
                       unsigned int flags);
  int AddCommandButtonToToolbar(int infoIndex);
  int AddStandardButtons(const unsigned int* ids, int count, unsigned int bitmapId);
  int AddStandardButtonsToToolbar(int infoIndex);
  int AddBitmapToToolbar(CBitmap& strip);
  void DeleteButtonInfo();
  void InitImageList();
  // The platform layout; the layout time is now. Only once shown.
  virtual void AdjustLayout();
  // Whether a button of that id opens only its menu (multiple choice): its
  // click sends no command.
  bool OnSendCommand(unsigned int id) const;
  // The button's kind and image for its command.
  bool InsertCommandButton(int index, unsigned int windowsId, int image, CQorlCommand* command);
  // The laid-out buttons at once, inside the layout flag.
  void LayoutNow();
  virtual void OnLayoutTimer();
  // Multiple-choice buttons whose command now names another toolbar
  // picture take it.
  void RefreshChangedPictures();
  CCommandMgr* Manager() const;
  // The idle update: command buttons follow their commands' states
  // (enabled, checked, the current command pressed) as the frame answers
  // them, and a command button nobody answers is disabled; other buttons
  // ask the frame too and stay as they are when it has no answer.
  bool DisablesWithoutHandler(UINT id) const override;

 private:
  void HandleMouseMove(LPARAM lParam);
  LRESULT HandleDropDown(const NMTOOLBARW* notification);
  int SectionIndex(int section);
  bool PlaceControl(CMFCToolBarButton* button, unsigned int beforeId, unsigned int flags, int width,
                    CQorlCommand* command);

  CCustomToolTip m_tooltip;
  CWnd* m_parent = nullptr;
  CXArray<ToolbarButtonInfo> m_infos;
  CHashMap<unsigned int, unsigned int, unsigned int> m_idMap{23};
  int m_largeIcons = 0;
  DWORD m_creationStyle = TOOLBAR_STYLE_HORIZONTAL;
  unsigned int m_flags = 0;
  long long m_lastLayout = -1;
  bool m_popupOpen = false;
  // The toolbar's own row expansion runs: its layout sets no layout time.
  bool m_expandingRow = false;
  CImageList m_normal;
  CImageList m_cold;
};

// Adds a command to the toolbar the frame names for it; 0 for a hidden
// command, no toolbar or a command without ACCESS_TOOLBAR.
int AddCommandToToolbar(CCommandMgr& manager, CQorlCommand* command, CCustomToolbar* toolbar);

// After the frame's commands were added: where commands were left out no
// empty slot stays; a separator first or last goes, and each run of
// separators becomes one.
void TidyCommandToolbar(CCustomToolbar& toolbar);
