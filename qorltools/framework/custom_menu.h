// Custom menus: the menu object of every menu of the system. A CCustomMenu
// owns the CCustomMenu objects of its sub-menus; item images are kept by
// command id in two process-wide image lists (normal and large). Beside the
// class stand free functions that find or create pop-ups by the text of a
// string resource, add separators and pop-ups at computed places and find
// item positions in any menu.
//
// Image-list choice: when only one of the two lists exists it serves both
// sizes; when both exist the large one serves a large menu. "Both lists"
// means the normal list when it exists, then the large one when it exists.
#pragma once

#include <unordered_map>
#include <vector>

#include "platform/mfc/dc.h"
#include "platform/mfc/geometry_types.h"
#include "platform/mfc/image_list.h"
#include "platform/mfc/menu.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xstring.h"

class CWnd;

// An image list of size x size images with a map from command id to image
// index and the reverse array. Removed images are only marked (-1 in the
// reverse array) until a compaction deletes them.
class CCustomToolbarImage : public CImageList {
 public:
  explicit CCustomToolbarImage(int size);
  ~CCustomToolbarImage() override = default;

  // Adds a copy of the bitmap (stretched to the image size) as the image of
  // id, or replaces id's image in place; nothing for a null bitmap.
  virtual void SetImage(unsigned id, const CBitmap* bitmap);
  // Forgets id's image (true when it had one) and, with compact, deletes
  // every forgotten image, moving the others down.
  bool RemoveImage(unsigned id, bool compact);
  // Removes the images of the temporary commands of run-time pop-ups (ids
  // above 0xBFFF).
  void CleanTrackPopupImages();
  void Clear();
  int GetImage(unsigned id) const;  // -1 when id has none
  int GetSize() const { return m_size; }
  // The command of an image, -1 for a forgotten one or an index out of range.
  int GetCommandOfImage(int index) const;

 private:
  void Compact();
  int m_size;
  std::unordered_map<unsigned, int> m_imageOfCommand;
  std::vector<int> m_commandOfImage;
  bool m_compactionPending = false;
};

class CCustomMenu : public CMenu {
  DECLARE_DYNCREATE(CCustomMenu)
 public:
  struct MenuPosition {
    CCustomMenu* menu;
    unsigned position;
  };

  CCustomMenu() = default;
  ~CCustomMenu() override;

  // A new menu object of this object's own class (no parent), or a
  // CCustomMenu with the parent's size for a sub-menu.
  virtual CCustomMenu* CreateMenuObject(CCustomMenu* parent);

  // Loads the menu resource, or attaches a menu, making sub-menu objects
  // for its sub-menus, recursively; 0 when it is no menu.
  int LoadMenuW(unsigned resourceId);
  int LoadMenuW(HMENU menu);
  // Deletes the sub-menu objects, drops the images of temporary commands
  // after a tracked pop-up, then destroys the menu; 0 without a menu.
  int DestroyMenu();

  // Appends an item given by menu flags; with a bitmap object the item is
  // drawn by the menu and the bitmap becomes the image of id (removed when
  // the object holds none or no object is given).
  int AppendMenuW(unsigned flags, UINT_PTR id, const wchar_t* text, CBitmap* bitmap);
  int InsertMenuW(unsigned position, unsigned flags, UINT_PTR id, const wchar_t* text, int);
  int InsertMenuW(unsigned position, unsigned flags, UINT_PTR id, const wchar_t* text, CBitmap* bitmap);
  // Inserts at the place of text in the menu's order.
  int SortInsertMenu(unsigned flags, UINT_PTR id, const wchar_t* text, CBitmap* bitmap);
  // The first item whose text sorts after text (without regard to case),
  // the item count when none does; for null the first item with a text.
  unsigned GetSortPosition(const wchar_t* text);
  // A new empty custom pop-up titled title at position (-1: the end).
  CCustomMenu* InsertODPopupMenu(const wchar_t* title, unsigned position, unsigned flags);
  // Changes the text (when not null) and the image (when a bitmap object is
  // given) of every item with command id, in this menu and its custom
  // sub-menus; 1 when there was one.
  int ModifyODMenu(UINT_PTR id, const wchar_t* text, CBitmap* bitmap);
  // The menu holding the first item with command id (descending into custom
  // sub-menus with searchSubMenus) and its position; null and 0xFFFFFFFF
  // when there is none.
  CCustomMenu* FindMenuOption(UINT_PTR id, unsigned& position, int searchSubMenus);
  // Every item with command id, in this menu and its custom sub-menus, in
  // menu order; the array's size.
  unsigned FindMenuOptions(UINT_PTR id, CXArray<MenuPosition>& found);
  // The ids above 0 of the items, in menu order, custom sub-menus included.
  int GetItemIDs(CXArray<int>& ids);
  int GetMenuStringW(unsigned item, CXTString<wchar_t>& text, unsigned flags);
  // The text of an item by position (MF_BYPOSITION) or by command id,
  // searched in custom sub-menus too; 0 when there is none.
  int GetMenuText(UINT_PTR item, CXTString<wchar_t>& text, unsigned flags);
  int SetMenuText(UINT_PTR item, const CXTString<wchar_t>& text, unsigned flags);
  // Removes custom sub-menus without items, recursively.
  void DeleteEmptyPopup();
  // Removes leading, trailing and doubled plain separators, recursively.
  void RemoveDuplicatedSeparator();
  void SetLargeMenu(bool large);
  bool IsLargeMenu() const { return m_largeMenu; }
  CSize GetIconSize() const;
  COLORREF GetBackgroundColor() const;
  // Shows the menu as a pop-up: the chosen command with TPM_RETURNCMD (0
  // when cancelled), else non-zero with the command sent to the owner.
  virtual unsigned TrackPopupMenu(CPoint point, CWnd* owner, unsigned flags, int rightAlign);

  // The WM_MENUCHAR answer for a custom menu: the first item whose text
  // holds '&' and the character (lowered) gives its position with
  // MNC_EXECUTE in the high word; 0 otherwise.
  static LRESULT FindKeyboardShortcut(unsigned character, unsigned flags, CMenu* menu);
  static void InitMFCMenu();
  // Installs the two lists (either may be null), which the menus then own.
  static void SetCustomToolbarImage(CCustomToolbarImage* normal, CCustomToolbarImage* large);
  // The list serving a menu of that size; null when there is none.
  static CCustomToolbarImage* GetImageList(bool large);
  static bool SetItemBitmap(unsigned id, unsigned bitmapResourceId);
  static bool SetItemBitmap(unsigned id, const CBitmap* bitmap);
  static void RemoveItemBitmap(unsigned id, bool compact);
  static void UseStandardMenuDraw(bool standard);
  static bool IsStandardMenuDraw();
  static int IsMenuUpdateLocked();

  // 1 while a custom pop-up tracked without notifications is open.
  static int lockMenuUpdate;

 protected:
  static bool AttachBitmap(unsigned id, const CBitmap* bitmap);

 private:
  // The custom menu object of the sub-menu at position, or null.
  CCustomMenu* CustomSubMenu(int position) const;
  void DeleteSubMenuObjects();
  void CollectOptions(UINT_PTR id, CXArray<MenuPosition>& found);
  bool m_largeMenu = false;
  bool m_trackedPopup = false;
};

// The bitmap drawn by the menu's owner (the image lists' image of the item).
inline const HBITMAP HBMMENU_CALLBACK = reinterpret_cast<HBITMAP>(intptr_t(-1));

// The pop-up of menu titled by string titleId, created at the end with
// create; *position receives its position (-1 when none).
CMenu* FindPopupMenu(CMenu* menu, int create, int titleId, int* position);
// Follows a path of steps ended by 0: a step above 0 is the string id of a
// pop-up title, a negative step -n-1 the sub-menu at position n.
CMenu* FindPopup(CMenu* menu, int create, int step, ...);
// Flag bits of AddPopupMenu.
inline constexpr int ADDPOPUP_CREATE = 0x1;
inline constexpr int ADDPOPUP_BEFORE_SEPARATOR = 0x100;
// Follows the path (without creating); with ADDPOPUP_CREATE inserts a pop-up
// titled titleId just after the separatorIndex-th separator (before it with
// ADDPOPUP_BEFORE_SEPARATOR; at the end when there are fewer); answers the
// pop-up of that title.
CMenu* AddPopupMenu(CMenu* menu, int titleId, int separatorIndex, int flags, int step, ...);
bool AddMenuSeparator(CMenu* menu, unsigned titleId);
// Follows a path of pop-up titles ended by 0 whose last step names an item,
// after which a separator is inserted.
bool AddMenuSeparator2(CMenu* menu, unsigned step, ...);
// Tracks any pop-up menu as a custom menu (CCustomMenu::TrackPopupMenu):
// its own custom object when it has one, else one attached for the time of
// the call; 0 for a null menu.
unsigned TrackAsCustomMenu(CMenu* menu, CPoint point, CWnd* owner, unsigned flags);
// The position of the first item with id; -1 when none, 0 for a null menu.
int GetMenuPositionFromID(CMenu* menu, unsigned id);
