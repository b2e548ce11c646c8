/*
 * Wraps Win32 menus in objects that carry command pictures, edit their items and run the menu
 * loop. The objects of a menu tree are not stored in their parents: they are found through the
 * permanent handle map, so an object lives and dies with the handle it is attached to. Pictures
 * belong to command ids, not to menus, and sit in two process-wide image lists that the drawing
 * hooks read. InitMFCMenu has to run before pictures can show. The free functions at the end walk
 * a menu by title or position to find or add pop-ups and separators.
 */
#include "qorltools/framework/custom_menu.h"
#include "platform/win32/image_list.h"
#include "platform/win32/gdi.h"
#include "platform/win32/menus.h"

#include <algorithm>
#include <cstdarg>
#include <cwctype>
#include <string>

#include "platform/mfc/wnd.h"
#include "platform/win32/resources.h"
#include "platform/mfc/frame_wnd.h"
#include "platform/win32/kernel.h"
#include "qorltools/framework/menu_bar.h"
#include "qorltools/framework/window_helpers.h"
#include "qorltools/runtime/exit_callbacks.h"
#include "qorltools/runtime/string_utils.h"

// ---------------------------------------------------------------------------
// Image lists

CCustomToolbarImage::CCustomToolbarImage(int size) : m_size(size) {
  // Starts empty and grows by 8 images; 32-bit colour keeps the alpha that DrawItemPicture blends
  // with.
  Create(size, size, ILC_COLOR32, 0, 8);
}

// The two tables mirror each other: command to image index here, image index to command in
// m_commandOfImage. A change to one has to be made in the other.
int CCustomToolbarImage::GetImage(unsigned id) const {
  const auto it = m_imageOfCommand.find(id);
  return it != m_imageOfCommand.end() ? it->second : -1;
}

// -1 answers both an index out of range and a slot whose command was removed but which has not
// been compacted yet.
int CCustomToolbarImage::GetCommandOfImage(int index) const {
  return index >= 0 && size_t(index) < m_commandOfImage.size() ? m_commandOfImage[size_t(index)] : -1;
}

// Stores the picture under the command, scaled to the list's size. A command that already has a
// picture keeps its index, so indexes held elsewhere stay valid; a null or unreadable bitmap
// changes nothing.
void CCustomToolbarImage::SetImage(unsigned id, const CBitmap* bitmap) {
  if (bitmap == nullptr || bitmap->GetSafeHandle() == nullptr || m_hImageList == nullptr) return;
  BITMAP info{};
  if (bitmap->GetBitmap(&info) == 0 || info.bmWidth <= 0 || info.bmHeight <= 0) return;
  // A copy at the list's image size.
  HDC from = CreateCompatibleDC(nullptr), to = CreateCompatibleDC(nullptr);
  HBITMAP copy = CreateCompatibleBitmap(nullptr, m_size, m_size);
  HGDIOBJ oldFrom = SelectObject(from, bitmap->GetSafeHandle());
  HGDIOBJ oldTo = SelectObject(to, copy);
  SetStretchBltMode(to, COLORONCOLOR);
  StretchBlt(to, 0, 0, m_size, m_size, from, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
  // The copy has to leave its device context before it goes to the image list, which cannot take a
  // bitmap that is still selected.
  SelectObject(from, oldFrom);
  SelectObject(to, oldTo);
  DeleteDC(from);
  DeleteDC(to);
  int index = GetImage(id);
  if (index < 0) {
    index = Add(copy, static_cast<HBITMAP>(nullptr));
    if (index >= 0) m_imageOfCommand[id] = index;
  } else {
    Replace(index, copy, nullptr);
  }
  DeleteObject(copy);
  if (index < 0) return;
  // Slots opened by the growth are filled with -1, the mark of an image without a command.
  if (m_commandOfImage.size() <= size_t(index)) m_commandOfImage.resize(size_t(index) + 1, -1);
  m_commandOfImage[size_t(index)] = int(id);
}

// Without compact the image stays in the list as a hole, so other commands keep their indexes.
// With compact all pending holes go, and the answer is true even when this id had no picture but
// earlier removals were waiting.
bool CCustomToolbarImage::RemoveImage(unsigned id, bool compact) {
  const auto it = m_imageOfCommand.find(id);
  const bool had = it != m_imageOfCommand.end();
  if (had) {
    const int index = it->second;
    m_imageOfCommand.erase(it);
    if (index >= 0 && size_t(index) < m_commandOfImage.size()) m_commandOfImage[size_t(index)] = -1;
    m_compactionPending = true;
  }
  if (!compact || !m_compactionPending) return had;
  Compact();
  return true;
}

// Closes the holes and renumbers. With the commands {5, -1, 9}, image 1 is removed, the table
// becomes {5, 9} and command 9 moves from index 2 to 1. Image indexes read before this call are
// stale afterwards.
void CCustomToolbarImage::Compact() {
  if (std::all_of(m_commandOfImage.begin(), m_commandOfImage.end(), [](int c) { return c == -1; })) {
    Clear();
    return;
  }
  // Runs from the end because removing an image shifts down those after it; going forward, the
  // later indexes would name the wrong images.
  for (size_t i = m_commandOfImage.size(); i-- > 0;)
    if (m_commandOfImage[i] == -1) Remove(int(i));
  std::vector<int> kept;
  kept.reserve(m_commandOfImage.size());
  for (int command : m_commandOfImage)
    if (command != -1) {
      m_imageOfCommand[unsigned(command)] = int(kept.size());
      kept.push_back(command);
    }
  m_commandOfImage = std::move(kept);
  m_compactionPending = false;
}

// Drops the pictures of ids above 0xBFFF, which are treated as temporary. The ids are gathered
// first because RemoveImage erases from the map being walked.
void CCustomToolbarImage::CleanTrackPopupImages() {
  std::vector<unsigned> temporary;
  for (const auto& [id, index] : m_imageOfCommand)
    if (id > 0xBFFF) temporary.push_back(id);
  for (unsigned id : temporary) RemoveImage(id, true);
}

void CCustomToolbarImage::Clear() {
  // Index -1 empties the whole image list; both tables and the pending mark must follow it.
  Remove(-1);
  m_imageOfCommand.clear();
  m_commandOfImage.clear();
  m_compactionPending = false;
}

// ---------------------------------------------------------------------------
// Process-wide state

namespace {

// Shared by all menus and owned here: SetCustomToolbarImage replaces the lists and
// ReleaseMenuImages deletes them. Either may be null.
CCustomToolbarImage* g_menuImages = nullptr;
CCustomToolbarImage* g_largeMenuImages = nullptr;
bool g_standardMenuDraw = false;

// Both lists, normal first, each when it exists.
template <typename F>
void ForBothLists(F f) {
  if (g_menuImages != nullptr) f(*g_menuImages);
  if (g_largeMenuImages != nullptr) f(*g_largeMenuImages);
}

void ReleaseMenuImages() {
  delete g_menuImages;
  delete g_largeMenuImages;
  g_menuImages = g_largeMenuImages = nullptr;
}

std::wstring Lowered(std::wstring text) {
  for (wchar_t& c : text) c = wchar_t(std::towlower(wint_t(c)));
  return text;
}

bool SameText(const std::wstring& a, const std::wstring& b) { return Lowered(a) == Lowered(b); }

// Asks for the length first, then reads with room for the terminator and trims to what was copied.
// A failed call gives an empty string, the same as an item without text.
std::wstring ItemText(HMENU menu, UINT position) {
  const int length = GetMenuStringW(menu, position, nullptr, 0, MF_BYPOSITION);
  if (length <= 0) return std::wstring();
  std::wstring text(size_t(length) + 1, L'\0');
  const int got = GetMenuStringW(menu, position, text.data(), length + 1, MF_BYPOSITION);
  text.resize(size_t(std::max(0, got)));
  return text;
}

// UINT(-1) is the answer for a position that does not exist. An item that has another of the
// masked bits set beside the separator bit does not count.
bool IsPlainSeparator(HMENU menu, int position) {
  const UINT state = GetMenuState(menu, UINT(position), MF_BYPOSITION);
  return state != UINT(-1) && (state & 0x910) == MF_SEPARATOR;
}

}  // namespace

// 1 while TrackPopupMenu runs a menu with TPM_NONOTIFY, else 0; read through IsMenuUpdateLocked.
int CCustomMenu::lockMenuUpdate = 0;

IMPLEMENT_DYNCREATE(CCustomMenu, CMenu)

CCustomMenu::~CCustomMenu() { DestroyMenu(); }

// Without a parent the object is made from the run-time class, so a derived menu gets one of its
// own kind. With a parent it is a plain CCustomMenu that takes over the parent's size. The caller
// owns the result.
CCustomMenu* CCustomMenu::CreateMenuObject(CCustomMenu* parent) {
  if (parent == nullptr) {
    CObject* made = GetRuntimeClass()->CreateObject();
    auto* menu = DYNAMIC_DOWNCAST(CCustomMenu, made);
    if (menu == nullptr) delete made;
    return menu;
  }
  auto* menu = new CCustomMenu;
  menu->m_largeMenu = parent->m_largeMenu;
  return menu;
}

// Null for an ordinary item, and also for a sub-menu whose handle has no CCustomMenu attached.
// Callers that must tell these apart ask ::GetSubMenu as well.
CCustomMenu* CCustomMenu::CustomSubMenu(int position) const {
  HMENU sub = ::GetSubMenu(m_hMenu, position);
  return sub != nullptr ? dynamic_cast<CCustomMenu*>(CMenu::FromHandlePermanent(sub)) : nullptr;
}

// The loaded handle passes to this object when attaching works; otherwise it is destroyed here, as
// nothing else would own it.
int CCustomMenu::LoadMenuW(unsigned resourceId) {
  HMENU menu = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(WORD(resourceId)));
  if (menu == nullptr) return 0;
  if (LoadMenuW(menu) != 0) return 1;
  ::DestroyMenu(menu);
  return 0;
}

// Attaches the handle and gives each sub-menu an object of its own, recursively. Those objects are
// kept by no pointer here; DeleteSubMenuObjects finds them again through their handles.
int CCustomMenu::LoadMenuW(HMENU menu) {
  if (!IsMenu(menu) || !Attach(menu)) return 0;
  const int count = GetMenuItemCount();
  for (int i = 0; i < count; ++i) {
    HMENU sub = ::GetSubMenu(m_hMenu, i);
    if (sub == nullptr) continue;
    CCustomMenu* object = CreateMenuObject(this);
    if (object != nullptr && object->LoadMenuW(sub) == 0) delete object;
  }
  return 1;
}

// Goes depth first, because after Detach an object has no handle through which its own sub-menus
// could be found. Detach comes before delete since the destructor would otherwise destroy a handle
// the parent menu still uses.
void CCustomMenu::DeleteSubMenuObjects() {
  const int count = GetMenuItemCount();
  for (int i = 0; i < count; ++i) {
    CCustomMenu* sub = CustomSubMenu(i);
    if (sub == nullptr) continue;
    sub->DeleteSubMenuObjects();
    // The handle goes with this menu's own.
    sub->Detach();
    delete sub;
  }
}

// The sub-menu objects go first: once the handle is destroyed they could no longer be looked up. A
// menu that was shown by TrackPopupMenu also takes the temporary pictures with it. A second call
// does nothing, so the destructor may follow an explicit call.
int CCustomMenu::DestroyMenu() {
  if (m_hMenu == nullptr) return 0;
  DeleteSubMenuObjects();
  if (m_trackedPopup) ForBothLists([](CCustomToolbarImage& list) { list.CleanTrackPopupImages(); });
  return CMenu::DestroyMenu();
}

// Sets the picture in both lists, or removes it when the bitmap is null or has no handle. The
// lists are shared, so this changes the command's picture in other menus too.
bool CCustomMenu::AttachBitmap(unsigned id, const CBitmap* bitmap) {
  const bool has = bitmap != nullptr && bitmap->GetSafeHandle() != nullptr;
  ForBothLists([&](CCustomToolbarImage& list) {
    if (has)
      list.SetImage(id, bitmap);
    else
      list.RemoveImage(id, false);
  });
  return true;
}

// Translates MF_ flags into a MENUITEMINFO: MF_CHECKED | MF_GRAYED with a text gives a string item
// in the states MFS_CHECKED and MFS_DISABLED. A separator wins over the break flags. With
// MF_POPUP, id is the sub-menu's handle.
int CCustomMenu::AppendMenuW(unsigned flags, UINT_PTR id, const wchar_t* text, CBitmap* bitmap) {
  MENUITEMINFOW mii{};
  mii.cbSize = sizeof(mii);
  mii.fMask = MIIM_STATE | MIIM_FTYPE;
  if ((flags & MF_SEPARATOR) != 0) {
    mii.fType = MFT_SEPARATOR;
  } else if ((flags & MF_MENUBARBREAK) != 0) {
    mii.fType = MFT_MENUBARBREAK;
  } else if ((flags & MF_MENUBREAK) != 0) {
    mii.fType = MFT_MENUBREAK;
  } else {
    mii.fType = MFT_STRING;
    if (text != nullptr) {
      mii.fMask |= MIIM_STRING;
      mii.dwTypeData = const_cast<LPWSTR>(text);
    }
  }
  if ((flags & MF_POPUP) != 0) {
    mii.fMask |= MIIM_SUBMENU;
    mii.hSubMenu = reinterpret_cast<HMENU>(id);
  } else {
    mii.fMask |= MIIM_ID;
    mii.wID = UINT(id);
  }
  if (bitmap != nullptr) {
    mii.fMask |= MIIM_BITMAP;
    // Makes the system ask for the picture at drawing time instead of holding a bitmap, so later
    // changes to the image lists show up.
    mii.hbmpItem = HBMMENU_CALLBACK;
  }
  // Runs for a null bitmap as well, which removes a picture the id had before.
  AttachBitmap(UINT(id), bitmap);
  if ((flags & MF_CHECKED) != 0) mii.fState |= MFS_CHECKED;
  if ((flags & (MF_GRAYED | MF_DISABLED)) != 0) mii.fState |= MFS_DISABLED;
  if ((flags & MF_HILITE) != 0) mii.fState |= MFS_HILITE;
  return InsertMenuItemW(m_hMenu, UINT(GetMenuItemCount()), TRUE, &mii);
}

// Leaves the pictures alone, unlike the overload that takes a bitmap.
int CCustomMenu::InsertMenuW(unsigned position, unsigned flags, UINT_PTR id, const wchar_t* text, int) {
  return ::InsertMenuW(m_hMenu, position, flags, id, text);
}

int CCustomMenu::InsertMenuW(unsigned position, unsigned flags, UINT_PTR id, const wchar_t* text, CBitmap* bitmap) {
  const int result = ::InsertMenuW(m_hMenu, position, flags, id, text);
  AttachBitmap(UINT(id), bitmap);
  return result;
}

int CCustomMenu::SortInsertMenu(unsigned flags, UINT_PTR id, const wchar_t* text, CBitmap* bitmap) {
  return InsertMenuW(GetSortPosition(text), flags | MF_BYPOSITION, id, text, bitmap);
}

// The place before the first item that sorts after text, ignoring case; equal texts go behind the
// existing ones. In "Alpha", "beta", "Delta" the text "Beta" gets position 2. The menu must
// already be sorted, and an "&" in a title takes part in the comparison. A null text goes before
// the first item that has one.
unsigned CCustomMenu::GetSortPosition(const wchar_t* text) {
  const int count = GetMenuItemCount();
  for (int i = 0; i < count; ++i) {
    const std::wstring item = ItemText(m_hMenu, UINT(i));
    if (text == nullptr ? !item.empty() : Lowered(item) > Lowered(text)) return unsigned(i);
  }
  return unsigned(std::max(count, 0));
}

// Position -1 appends. The returned object belongs to the menu tree and is deleted with this menu,
// so the caller must not delete it.
CCustomMenu* CCustomMenu::InsertODPopupMenu(const wchar_t* title, unsigned position, unsigned flags) {
  CCustomMenu* sub = CreateMenuObject(this);
  if (sub == nullptr) return nullptr;
  if (!sub->CreatePopupMenu()) {
    delete sub;
    return nullptr;
  }
  if (position == unsigned(-1)) {
    position = unsigned(std::max(GetMenuItemCount(), 0));
    flags |= MF_BYPOSITION;
  }
  if (!::InsertMenuW(m_hMenu, position, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub->m_hMenu), title)) {
    // Deleting the object also destroys the pop-up it created, which no menu has taken over.
    delete sub;
    return nullptr;
  }
  return sub;
}

void CCustomMenu::CollectOptions(UINT_PTR id, CXArray<MenuPosition>& found) {
  // Every item, depth first: the items after a sub-menu are not left out.
  const int count = GetMenuItemCount();
  for (int i = 0; i < count; ++i) {
    if (CCustomMenu* sub = CustomSubMenu(i)) {
      sub->CollectOptions(id, found);
      continue;
    }
    // The sub-menu test is needed because GetMenuItemID gives -1 for a sub-menu, which would match
    // a search for that id.
    if (::GetSubMenu(m_hMenu, i) == nullptr && GetMenuItemID(i) == UINT(id)) found.Add(MenuPosition{this, unsigned(i)});
  }
}

// Matches are added to what found already holds, and the answer is the size of the whole array;
// pass an empty array to count the matches of this search.
unsigned CCustomMenu::FindMenuOptions(UINT_PTR id, CXArray<MenuPosition>& found) {
  CollectOptions(id, found);
  return unsigned(found.GetSize());
}

// Changes the command wherever it occurs in the tree. A null text leaves the titles and a null
// bitmap leaves the picture, so either can be changed alone. The positions collected first stay
// valid because modifying an item does not move the others.
int CCustomMenu::ModifyODMenu(UINT_PTR id, const wchar_t* text, CBitmap* bitmap) {
  CXArray<MenuPosition> found;
  CollectOptions(id, found);
  for (int i = 0; i < found.GetSize(); ++i) {
    if (text == nullptr) continue;
    ::ModifyMenuW(found[i].menu->m_hMenu, found[i].position, MF_BYPOSITION | MF_STRING, id, text);
  }
  if (found.GetSize() > 0 && bitmap != nullptr) AttachBitmap(UINT(id), bitmap);
  return found.GetSize() > 0 ? 1 : 0;
}

// Answers the menu that directly holds the command, with position counted in that menu and not in
// this one. The first match in depth-first order wins. When nothing is found the answer is null
// and position is 0xFFFFFFFF.
CCustomMenu* CCustomMenu::FindMenuOption(UINT_PTR id, unsigned& position, int searchSubMenus) {
  const int count = GetMenuItemCount();
  for (int i = 0; i < count; ++i) {
    if (CCustomMenu* sub = CustomSubMenu(i)) {
      if (searchSubMenus == 0) continue;
      if (CCustomMenu* holder = sub->FindMenuOption(id, position, searchSubMenus)) return holder;
      continue;
    }
    if (::GetSubMenu(m_hMenu, i) == nullptr && GetMenuItemID(i) == UINT(id)) {
      position = unsigned(i);
      return this;
    }
  }
  position = 0xFFFFFFFF;
  return nullptr;
}

int CCustomMenu::GetItemIDs(CXArray<int>& ids) {
  const int count = GetMenuItemCount();
  for (int i = 0; i < count; ++i) {
    if (CCustomMenu* sub = CustomSubMenu(i)) {
      sub->GetItemIDs(ids);
      continue;
    }
    const int id = int(GetMenuItemID(i));
    // Leaves out separators, whose id is 0, and sub-menus without an object, whose id reads as -1.
    if (id > 0) ids.Add(id);
  }
  return ids.GetSize();
}

int CCustomMenu::GetMenuStringW(unsigned item, CXTString<wchar_t>& text, unsigned flags) {
  std::wstring s;
  const int length = GetMenuString(item, s, flags);
  text = s.c_str();
  return length;
}

// By position only this menu is asked; by command the whole tree is searched and the text read
// from the menu that holds it.
int CCustomMenu::GetMenuText(UINT_PTR item, CXTString<wchar_t>& text, unsigned flags) {
  if ((flags & MF_BYPOSITION) != 0) return GetMenuStringW(unsigned(item), text, MF_BYPOSITION);
  unsigned position = 0;
  CCustomMenu* holder = FindMenuOption(item, position, 1);
  return holder != nullptr ? holder->GetMenuStringW(position, text, MF_BYPOSITION) : 0;
}

int CCustomMenu::SetMenuText(UINT_PTR item, const CXTString<wchar_t>& text, unsigned flags) {
  CCustomMenu* holder = this;
  unsigned position = unsigned(item);
  if ((flags & MF_BYPOSITION) == 0) holder = FindMenuOption(item, position, 1);
  if (holder == nullptr) return 0;
  MENUITEMINFOW mii{};
  mii.cbSize = sizeof(mii);
  // Only the text is written, so the item's id, state and sub-menu stay as they are.
  mii.fMask = MIIM_STRING;
  mii.dwTypeData = const_cast<LPWSTR>(static_cast<const wchar_t*>(text));
  return SetMenuItemInfoW(holder->m_hMenu, position, TRUE, &mii);
}

// Cleans the inner menus first, so a pop-up that held nothing but empty pop-ups goes as well.
// After a deletion the index stays, because the next item has moved into its place.
void CCustomMenu::DeleteEmptyPopup() {
  for (int i = 0; i < GetMenuItemCount();) {
    CCustomMenu* sub = CustomSubMenu(i);
    if (sub == nullptr) {
      ++i;
      continue;
    }
    sub->DeleteEmptyPopup();
    if (sub->GetMenuItemCount() > 0) {
      ++i;
      continue;
    }
    // DeleteMenu destroys the pop-up's handle, so the object has to let it go first or its
    // destructor would destroy it again.
    sub->Detach();
    DeleteMenu(UINT(i), MF_BYPOSITION);
    delete sub;
  }
}

// Removes separators at the start, at the end and next to each other, in sub-menus too. Separator,
// A, separator, separator, B, separator becomes A, separator, B: of a pair the first is deleted
// and the second judged again at the same index.
void CCustomMenu::RemoveDuplicatedSeparator() {
  for (int i = 0; i < GetMenuItemCount();) {
    if (CCustomMenu* sub = CustomSubMenu(i)) {
      sub->RemoveDuplicatedSeparator();
      ++i;
      continue;
    }
    const int count = GetMenuItemCount();
    if (IsPlainSeparator(m_hMenu, i)) {
      if (i == 0) {
        DeleteMenu(0, MF_BYPOSITION);
        continue;
      }
      if ((i + 1 < count && IsPlainSeparator(m_hMenu, i + 1)) || i == count - 1) {
        DeleteMenu(UINT(i), MF_BYPOSITION);
        continue;
      }
    }
    ++i;
  }
}

// Stops when the size is already right, so sub-menus that differ from their parent are not touched
// in that case.
void CCustomMenu::SetLargeMenu(bool large) {
  if (m_largeMenu == large) return;
  m_largeMenu = large;
  const int count = GetMenuItemCount();
  for (int i = 0; i < count; ++i)
    if (CCustomMenu* sub = CustomSubMenu(i)) sub->SetLargeMenu(large);
}

// When one list is missing the other serves both sizes; null only when there is none. After
// InitMFCMenu alone, normal menus therefore use the 32-pixel list.
CCustomToolbarImage* CCustomMenu::GetImageList(bool large) {
  if (g_menuImages == nullptr) return g_largeMenuImages;
  if (g_largeMenuImages == nullptr) return g_menuImages;
  return large ? g_largeMenuImages : g_menuImages;
}

CSize CCustomMenu::GetIconSize() const {
  const CCustomToolbarImage* list = GetImageList(m_largeMenu);
  const int size = list != nullptr ? list->GetSize() : (m_largeMenu ? 32 : 24);
  return CSize(size, size);
}

COLORREF CCustomMenu::GetBackgroundColor() const { return GetSysColor(COLOR_BTNFACE); }

// Shows the menu and waits for the choice. With TPM_RETURNCMD the answer is the chosen command;
// otherwise the command is sent to the owner as WM_COMMAND and the answer is 1. 0 means nothing
// was chosen or tracking failed.
unsigned CCustomMenu::TrackPopupMenu(CPoint point, CWnd* owner, unsigned flags, int rightAlign) {
  // Tells DestroyMenu to clear the temporary pictures.
  m_trackedPopup = true;
  RemoveDuplicatedSeparator();
  if ((flags & 0x10000000) != 0) SetLargeMenu(true);
  // The frame of the menu loop, told that it starts and ends.
  CWnd* frame = owner;
  if (owner != nullptr && !owner->IsFrameWnd()) {
    if (CWnd* parentFrame = reinterpret_cast<CWnd*>(owner->GetParentFrame())) frame = parentFrame;
  }
  if (frame == nullptr) frame = FindMainThreadWindow(GetCurrentThreadId());
  // Handles are kept instead of reading the window objects again later, since the command sent
  // below may destroy the windows and their objects.
  const HWND loopFrame = frame != nullptr ? frame->m_hWnd : nullptr;
  if (loopFrame != nullptr) ::SendMessageW(loopFrame, WM_ENTERMENULOOP, 1, 0);
  CWnd* target = owner != nullptr ? owner : frame;
  const HWND targetWindow = target != nullptr ? target->m_hWnd : nullptr;
  lockMenuUpdate = (flags & TPM_NONOTIFY) != 0 ? 1 : 0;
  unsigned result = 0;
  try {
    CCustomMenuManager* manager = GetCustomMenuManager();
    result = manager->TrackPopupMenu(m_hMenu, point.x, point.y, target, rightAlign, (flags & TPM_NONOTIFY) == 0);
  } catch (...) {
    result = 0;
  }
  lockMenuUpdate = 0;
  // The command goes out before WM_EXITMENULOOP, so it runs while the frame still has the menu as
  // it was shown.
  if ((flags & TPM_RETURNCMD) == 0 && result != 0) {
    if (targetWindow != nullptr && ::IsWindow(targetWindow)) ::SendMessageW(targetWindow, WM_COMMAND, result, 0);
    result = 1;
  }
  // The command may have closed the frame.
  if (loopFrame != nullptr && ::IsWindow(loopFrame)) ::SendMessageW(loopFrame, WM_EXITMENULOOP, 1, 0);
  return result;
}

// Builds the answer to WM_MENUCHAR: the item's position in the low word and MNC_EXECUTE in the
// high word. For "s" and "&Save" at position 3 that is 0x20003. The first item whose text contains
// "&" and the character wins, in either case; 0 when there is none.
LRESULT CCustomMenu::FindKeyboardShortcut(unsigned character, unsigned, CMenu* menu) {
  auto* custom = dynamic_cast<CCustomMenu*>(menu);
  if (custom == nullptr || custom->m_hMenu == nullptr) return 0;
  std::wstring pattern = L"&";
  pattern += wchar_t(character);
  pattern = Lowered(pattern);
  const int count = custom->GetMenuItemCount();
  for (int i = 0; i < count; ++i) {
    const std::wstring text = ItemText(custom->m_hMenu, UINT(i));
    if (text.empty()) continue;
    if (Lowered(text).find(pattern) != std::wstring::npos) return LRESULT(i) | (LRESULT(MNC_EXECUTE) << 16);
  }
  return 0;
}

namespace {

// The picture of a command item, from the image list of its menu's size,
// scaled into the pop-up's picture column; faded when the item is disabled.
bool DrawItemPicture(HMENU menu, UINT id, HDC dc, const RECT& column, bool disabled) {
  auto* custom = dynamic_cast<CCustomMenu*>(CMenu::FromHandlePermanent(menu));
  CCustomToolbarImage* list = CCustomMenu::GetImageList(custom != nullptr && custom->IsLargeMenu());
  if (list == nullptr) list = CCustomMenu::GetImageList(false);
  const int image = list != nullptr ? list->GetImage(id) : -1;
  if (image < 0) return false;
  const int size = list->GetSize();
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = size;
  // A negative height makes the rows run from the top, so that y * size + x addresses the pixel at
  // x, y.
  bi.bmiHeader.biHeight = -size;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP section = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (section == nullptr || bits == nullptr) return false;
  auto* out = static_cast<uint32_t*>(bits);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const uint32_t p = ::ImageList_GetPixel(list->m_hImageList, image, x, y);
      // Premultiplied for the blend.
      const uint32_t a = p >> 24;
      // AlphaBlend with AC_SRC_ALPHA expects colours already multiplied by their alpha: red 200 at
      // alpha 128 becomes 200 * 128 / 255 = 100.
      out[y * size + x] = (a << 24) | ((((p >> 16) & 0xFF) * a / 255) << 16) | ((((p >> 8) & 0xFF) * a / 255) << 8) |
                          ((p & 0xFF) * a / 255);
    }
  HDC source = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(source, section);
  // The picture is drawn as a centred square as wide as the column's shorter side; a 24 by 30
  // column gives 24 by 24, moved down by 3.
  const int side = std::min(column.right - column.left, column.bottom - column.top);
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, BYTE(disabled ? 90 : 255), AC_SRC_ALPHA};
  const BOOL drawn = ::AlphaBlend(dc, column.left + (column.right - column.left - side) / 2,
                                  column.top + (column.bottom - column.top - side) / 2, side, side, source, 0, 0, size,
                                  size, blend);
  ::SelectObject(source, old);
  ::DeleteDC(source);
  ::DeleteObject(section);
  return drawn != FALSE;
}

// The side of a pop-up's pictures: that of the image list of its size
// when one of its command items has a picture there, else 0 (the layer's
// own column).
int MenuPictureSide(HMENU menu) {
  auto* custom = dynamic_cast<CCustomMenu*>(CMenu::FromHandlePermanent(menu));
  CCustomToolbarImage* list = CCustomMenu::GetImageList(custom != nullptr && custom->IsLargeMenu());
  if (list == nullptr) return 0;
  const int count = ::GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    if (::GetSubMenu(menu, i) != nullptr) continue;
    const UINT id = ::GetMenuItemID(menu, i);
    // Separators (id 0) and failed lookups (-1) say nothing about pictures. One command with a
    // picture is enough to set the size for the whole pop-up.
    if (id != 0 && id != UINT(-1) && list->GetImage(id) >= 0) return list->GetSize();
  }
  return 0;
}

}  // namespace

// Installs the drawing hooks and creates the large list if there is none. The exit callback is
// registered first, so a failure there leaves no list without its release. Exceptions are
// swallowed: menus then work without pictures.
void CCustomMenu::InitMFCMenu() {
  SetMenuItemPictureHook(&DrawItemPicture);
  SetMenuPictureSizeHook(&MenuPictureSide);
  try {
    AddApplicationExitCallback(&ReleaseMenuImages, 0);
    if (g_largeMenuImages == nullptr) g_largeMenuImages = new CCustomToolbarImage(32);
  } catch (...) {
  }
}

// Takes ownership of both lists, which must come from new. The comparisons let a caller pass a
// current list again in its own place without losing it; null drops a list.
void CCustomMenu::SetCustomToolbarImage(CCustomToolbarImage* normal, CCustomToolbarImage* large) {
  if (g_menuImages != normal) delete g_menuImages;
  if (g_largeMenuImages != large) delete g_largeMenuImages;
  g_menuImages = normal;
  g_largeMenuImages = large;
}

bool CCustomMenu::SetItemBitmap(unsigned id, unsigned bitmapResourceId) {
  CBitmap bitmap;
  // When loading fails the bitmap has no handle, and AttachBitmap then removes the command's
  // picture.
  bitmap.LoadBitmap(bitmapResourceId);
  return AttachBitmap(id, &bitmap);
}

bool CCustomMenu::SetItemBitmap(unsigned id, const CBitmap* bitmap) { return AttachBitmap(id, bitmap); }

void CCustomMenu::RemoveItemBitmap(unsigned id, bool compact) {
  ForBothLists([&](CCustomToolbarImage& list) { list.RemoveImage(id, compact); });
}

void CCustomMenu::UseStandardMenuDraw(bool standard) { g_standardMenuDraw = standard; }
bool CCustomMenu::IsStandardMenuDraw() { return g_standardMenuDraw; }
int CCustomMenu::IsMenuUpdateLocked() { return lockMenuUpdate; }

// ---------------------------------------------------------------------------
// Free functions

CMenu* FindPopupMenu(CMenu* menu, int create, int titleId, int* position) {
  if (position != nullptr) *position = -1;
  if (menu == nullptr || menu->m_hMenu == nullptr) return nullptr;
  const CXTString<wchar_t> loaded = xLoadString(unsigned(titleId));
  const std::wstring title = static_cast<const wchar_t*>(loaded);
  const int count = menu->GetMenuItemCount();
  for (int i = 0; i < count; ++i) {
    if (!SameText(ItemText(menu->m_hMenu, UINT(i)), title)) continue;
    if (position != nullptr) *position = i;
    return menu->GetSubMenu(i);
  }
  if (create == 0) return nullptr;
  if (auto* custom = dynamic_cast<CCustomMenu*>(menu)) {
    if (custom->InsertODPopupMenu(title.c_str(), unsigned(-1), MF_BYPOSITION) == nullptr) return nullptr;
  } else {
    HMENU popup = CreatePopupMenu();
    if (!menu->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup), title.c_str())) {
      ::DestroyMenu(popup);
      return nullptr;
    }
  }
  // Searches again to get the new pop-up and its position; create is 0 this time, so the recursion
  // ends here.
  return FindPopupMenu(menu, 0, titleId, position);
}

namespace {

// The menu a path of steps ends at; null when a step fails.
CMenu* FollowPath(CMenu* menu, int create, int step, va_list steps) {
  for (; menu != nullptr && step != 0; step = va_arg(steps, int)) {
    if (step > 0) {
      menu = FindPopupMenu(menu, create, step, nullptr);
    } else {
      // Widened before negating, because the smallest int has no positive counterpart.
      const long long position = -static_cast<long long>(step) - 1;
      menu = position < menu->GetMenuItemCount() ? menu->GetSubMenu(int(position)) : nullptr;
    }
  }
  return menu;
}

}  // namespace

// Answers menu itself when the first step is 0.
CMenu* FindPopup(CMenu* menu, int create, int step, ...) {
  va_list steps;
  va_start(steps, step);
  CMenu* found = FollowPath(menu, create, step, steps);
  va_end(steps);
  return found;
}

// Without ADDPOPUP_CREATE this only looks the pop-up up. The path itself is never created: a
// missing step gives null.
CMenu* AddPopupMenu(CMenu* menu, int titleId, int separatorIndex, int flags, int step, ...) {
  va_list steps;
  va_start(steps, step);
  CMenu* reached = FollowPath(menu, 0, step, steps);
  va_end(steps);
  if (reached == nullptr) return nullptr;
  if ((flags & ADDPOPUP_CREATE) != 0) {
    const int count = reached->GetMenuItemCount();
    int place = count, separators = 0;
    for (int i = 0; i < count; ++i) {
      if (reached->GetMenuItemID(i) != 0 || ::GetSubMenu(reached->m_hMenu, i) != nullptr) continue;
      // Separators count from 1. In A, separator, B, separator, C the index 2 gives place 4, or 3
      // with ADDPOPUP_BEFORE_SEPARATOR. An index that is not reached, such as 0, leaves the place
      // at the end.
      if (++separators == separatorIndex) {
        place = (flags & ADDPOPUP_BEFORE_SEPARATOR) != 0 ? i : i + 1;
        break;
      }
    }
    const CXTString<wchar_t> title = xLoadString(unsigned(titleId));
    if (auto* custom = dynamic_cast<CCustomMenu*>(reached)) {
      custom->InsertODPopupMenu(title, unsigned(place), MF_BYPOSITION);
    } else {
      HMENU popup = CreatePopupMenu();
      if (!reached->InsertMenu(UINT(place), MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(popup), title))
        ::DestroyMenu(popup);
    }
  }
  return FindPopupMenu(reached, 0, titleId, nullptr);
}

bool AddMenuSeparator(CMenu* menu, unsigned titleId) {
  CMenu* popup = FindPopup(menu, 0, int(titleId), 0);
  if (popup == nullptr) return false;
  if (auto* custom = dynamic_cast<CCustomMenu*>(popup)) {
    // The separator is inserted with id 0, so a picture stored under that id is removed first.
    CCustomMenu::RemoveItemBitmap(0, false);
    MENUITEMINFOW mii{};
    mii.cbSize = sizeof(mii);
    mii.fMask = MIIM_FTYPE | MIIM_ID;
    mii.fType = MFT_SEPARATOR;
    InsertMenuItemW(custom->m_hMenu, UINT(custom->GetMenuItemCount()), TRUE, &mii);
  } else {
    popup->AppendMenu(MF_SEPARATOR);
  }
  return true;
}

// Inserts a separator behind a titled item. All steps but the last name pop-ups to descend into;
// the last names the item. With 10, 20, 0 the pop-up titled 10 is opened and the separator goes
// after the item titled 20.
bool AddMenuSeparator2(CMenu* menu, unsigned step, ...) {
  if (menu == nullptr || step == 0) return false;
  va_list steps;
  va_start(steps, step);
  // Reads one step ahead to recognise the last one, which must not be descended into.
  unsigned next = va_arg(steps, unsigned);
  while (next != 0 && menu != nullptr) {
    menu = FindPopupMenu(menu, 0, int(step), nullptr);
    step = next;
    next = va_arg(steps, unsigned);
  }
  va_end(steps);
  if (menu == nullptr) return false;
  int position = -1;
  FindPopupMenu(menu, 0, int(step), &position);
  if (position < 0) return false;
  menu->InsertMenu(UINT(position + 1), MF_SEPARATOR | MF_BYPOSITION);
  return true;
}

// A plain menu is shown through a temporary object. Tracking still works on the caller's own menu,
// so surplus separators are removed from it for good.
unsigned TrackAsCustomMenu(CMenu* menu, CPoint point, CWnd* owner, unsigned flags) {
  if (menu == nullptr || menu->m_hMenu == nullptr) return 0;
  if (auto* custom = dynamic_cast<CCustomMenu*>(menu)) return custom->TrackPopupMenu(point, owner, flags, 0);
  // The handle stays its owner's: the object lets it go before it ends.
  CCustomMenu attached;
  if (!attached.Attach(menu->m_hMenu)) return 0;
  unsigned result = 0;
  try {
    result = attached.TrackPopupMenu(point, owner, flags, 0);
  } catch (...) {
    // Without this the temporary object's destructor would destroy the caller's menu while the
    // exception passes through.
    attached.Detach();
    throw;
  }
  attached.Detach();
  return result;
}

// Looks only at the items held directly by menu; -1 when none has the id.
int GetMenuPositionFromID(CMenu* menu, unsigned id) {
  if (menu == nullptr) return 0;
  const int count = menu->GetMenuItemCount();
  for (int i = 0; i < count; ++i)
    if (menu->GetMenuItemID(i) == id) return i;
  return -1;
}
