/*
 * Ties toolbar buttons to commands, picture strips and embedded controls through records. Adding a
 * button makes a record in m_infos, maps its Windows id to the record's index in m_idMap, puts its
 * picture into two parallel image lists and then inserts the button with that image index. Clicks,
 * popups, tooltips and picture changes later find their way back from the id to the record.
 * Changes to the buttons just set TBF_LAYOUT_PENDING; the layout timer started by InitToolbar does
 * the layout on a later tick, once OnFirstDisplay has marked the toolbar as shown.
 */
#include "bitmapqorl/commands/command_toolbar.h"

#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/bitmaps/windows_bitmap.h"
#include "bitmapqorl/commands/command_frame.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "bitmapqorl/commands/command_pictures.h"
#include "bitmapqorl/commands/qorl_command.h"
#include "platform/mfc/dc.h"
#include "platform/win32/gdi.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_styles.h"
#include "platform/win32/window_timers.h"
#include "qorltools/runtime/string_utils.h"

namespace {

using String = CXTString<wchar_t>;

// Picture sides in pixels. A button is its picture plus the margin, so 36 pixels square with large
// icons and 28 with small ones.
constexpr int kLargeImage = 32;
constexpr int kSmallImage = 24;
constexpr int kButtonMargin = 4;
// The least width AdjustExpandableControls gives a control, however little room is left on the
// toolbar.
constexpr int kMinExpandedWidth = 24;

// Signed, so that m_lastLayout can hold a negative value for "no layout to follow up".
long long Now() { return static_cast<long long>(LayerTickCount()); }

// An index the control has no button for answers false, the same as an ordinary button.
bool IsSeparatorAt(const CMFCToolBar& bar, int index) {
  TBBUTTON button{};
  return bar.GetButton(index, &button) && (button.fsStyle & BTNS_SEP) != 0;
}

// For a separator the toolbar control reads iBitmap as a width in pixels, not as a picture index,
// so the 6 is a gap. Code that walks the buttons' pictures has to skip separators for this reason.
bool InsertSeparator(CMFCToolBar& bar, int index) {
  TBBUTTON separator{};
  separator.iBitmap = 6;
  separator.fsStyle = BTNS_SEP;
  separator.fsState = TBSTATE_ENABLED;
  return bar.InsertButton(index, &separator) != FALSE;
}

// The button style of a command: multiple-choice commands and commands
// whose button is their menu open it wherever clicked; other commands with
// a toolbar menu have a separate arrow.
BYTE CommandButtonStyle(const CQorlCommand* command) {
  // Multiple choice is tested first and wins over the menu options. ACCESS_MENU_BUTTON counts only
  // together with ACCESS_TOOLBAR_MENU; alone it leaves a plain button.
  if (command == nullptr) return BTNS_BUTTON;
  const unsigned int options = command->GetAccess().GetOptions();
  if (options & ACCESS_MULTICHOICE) return BTNS_WHOLEDROPDOWN;
  if (options & ACCESS_TOOLBAR_MENU) return (options & ACCESS_MENU_BUTTON) ? BTNS_WHOLEDROPDOWN : BTNS_DROPDOWN;
  return BTNS_BUTTON;
}

}  // namespace

IMPLEMENT_DYNCREATE(CCustomToolbar, CMFCToolBar)

CCustomToolbar::CCustomToolbar(bool horizontal)
    : m_creationStyle(horizontal ? TOOLBAR_STYLE_HORIZONTAL : TOOLBAR_STYLE_VERTICAL) {}

// The window is destroyed here, while the object is still a CCustomToolbar, so that WM_DESTROY
// reaches this class's WindowProc and the timer and tooltip go with it. The records are cleared
// once more for a toolbar that has no window.
CCustomToolbar::~CCustomToolbar() {
  if (m_hWnd != nullptr) DestroyWindow();
  DeleteButtonInfo();
}

// --- creation ------------------------------------------------------------------------

int CCustomToolbar::InitToolbar(CWnd* parent, unsigned int id, int largeIcons, const CXTString<wchar_t>& title,
                                unsigned int addFlags, bool horizontal) {
  // Returns 0 when the window can't be created, leaving TBF_CREATED unset. The icon size must be
  // stored before InitImageList runs, because the lists and the button size are made from it.
  m_parent = parent;
  m_largeIcons = largeIcons != 0 ? 1 : 0;
  m_flags |= addFlags;
  if (horizontal) {
    // The sides of the other axis are cleared before the new one is set, so that a style kept from
    // the constructor for a vertical bar doesn't leave left and top set together.
    m_creationStyle = (m_creationStyle & ~(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) | CBRS_ALIGN_TOP;
  } else {
    m_creationStyle = (m_creationStyle & ~(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) | CBRS_ALIGN_LEFT;
  }
  // The window gets the child and visibility bits of the creation style;
  // the bar bits stay the toolbar's own.
  // (The control bar neither places nor sizes the control by itself.) A
  // toolbar inside a frame has the gripper that drags it to another side
  // or out of the frame.
  const DWORD control = TBSTYLE_FLAT | (horizontal ? 0 : CCS_VERT);
  const bool inFrame = (m_creationStyle & WS_CHILD) != 0 && parent != nullptr && parent->IsFrameWnd();
  const DWORD gripper = inFrame ? m_creationStyle & CBRS_GRIPPER : 0;
  if (!CreateEx(parent, control, (m_creationStyle & (WS_CHILD | WS_VISIBLE | WS_POPUP)) | gripper, CRect(0, 0, 0, 0), id))
    return 0;
  CWnd::SetOwner(parent);
  // The toolbar answers its own notifications; clicks go on to the owner.
  CMFCToolBar::SetOwner(this);
  // Split buttons show their arrow part; buttons that only open their
  // menu, the corner triangle.
  SetExtendedStyle(GetExtendedStyle() | TBSTYLE_EX_DRAWDDARROWS | TBSTYLE_EX_CORNERMARKS);
  // Drives OnLayoutTimer, which carries out pending layouts; WM_DESTROY stops it.
  SetTimer(TOOLBAR_LAYOUT_TIMER, TOOLBAR_LAYOUT_PERIOD);
  m_tooltip.Create(this, 1);
  // Comes after CreateEx because InitImageList attaches the lists to the control only when the
  // window exists.
  InitImageList();
  SetWindowText(static_cast<const wchar_t*>(CleanText(title)));
  m_flags |= TBF_CREATED;
  return 1;
}

// Builds the whole toolbar from one strip: a single record stands for all the ids, and an id of 0
// makes a separator. With no ids the toolbar is still created, empty, and the answer is 1.
int CCustomToolbar::InitStandardToolbar(CWnd* parent, unsigned int id, const unsigned int* ids, int count, int,
                                        int largeIcons, unsigned int bitmapId) {
  if (!InitToolbar(parent, id, largeIcons, String(), 0, true)) return 0;
  if (ids != nullptr && count > 0) {
    const int info = AddStandardButtons(ids, count, bitmapId);
    const int first = AddStandardButtonsToToolbar(info);
    for (int i = 0; i < count; ++i) {
      TBBUTTON button{};
      button.idCommand = int(ids[i]);
      button.iBitmap = ids[i] == 0 ? 6 : (first >= 0 ? first + i : -1);
      button.fsStyle = ids[i] == 0 ? BTNS_SEP : BTNS_BUTTON;
      button.fsState = TBSTATE_ENABLED;
      AddButtons(1, &button);
    }
    m_flags |= TBF_LAYOUT_PENDING;
  }
  return 1;
}

CSize CCustomToolbar::GetIconsSize() const {
  const int size = m_largeIcons ? kLargeImage : kSmallImage;
  return CSize(size, size);
}

// Starts both lists afresh, so image indexes handed out earlier no longer lead to pictures;
// SetLargeIcons adds the pictures again after calling this. A button has one index for both lists,
// so whatever adds to m_normal must add the matching picture to m_cold.
void CCustomToolbar::InitImageList() {
  const CSize icon = GetIconsSize();
  m_normal.DeleteImageList();
  m_cold.DeleteImageList();
  m_normal.Create(icon.cx, icon.cy, ILC_COLOR32, 0, 4);
  m_cold.Create(icon.cx, icon.cy, ILC_COLOR32, 0, 4);
  if (m_hWnd == nullptr) return;
  // Buttons that are not hot show the desaturated look.
  SetImageList(&m_cold);
  // The full-colour pictures serve as the hot list: a button takes on its colours while the mouse
  // is over it.
  SetHotImageList(&m_normal);
  SetDisabledImageAlpha(40);
  SetBitmapSize(icon);
  SetButtonSize(CSize(icon.cx + kButtonMargin, icon.cy + kButtonMargin));
}

// --- records -------------------------------------------------------------------------

ToolbarButtonInfo* CCustomToolbar::NewButtonInfo(int& index) {
  // The pointer leads into m_infos; callers fill the record before they add another. The index is
  // what is kept, in m_idMap.
  index = m_infos.Add(ToolbarButtonInfo(), 1);
  return &m_infos[index];
}

int CCustomToolbar::AddCommandButton(unsigned int windowsId, CQorlCommand* command,
                                     ToolbarButtonInfo::ButtonType type, unsigned int flags) {
  int index = -1;
  ToolbarButtonInfo* info = NewButtonInfo(index);
  info->type = type;
  info->count = 1;
  info->command = command;
  info->flags = flags;
  // Asked once, when the record is made. GetCommandMenu answers from this field, so a menu the
  // command gains or loses later isn't noticed.
  info->hasMenu = command != nullptr && (command->HasToolbarMenu() || command->IsToolbarMultichoice());
  m_idMap.Insert(windowsId, unsigned(index));
  return index;
}

// Gives -1 for an id without a record, such as a control placed without a command. Records are
// appended and removed only all together, so an index stays good until DeleteButtonInfo.
int CCustomToolbar::GetRecordIndex(unsigned int id) const {
  unsigned int index = 0;
  return m_idMap.Find(id, index) ? int(index) : -1;
}

// Both go together, since the map holds indexes into m_infos.
void CCustomToolbar::DeleteButtonInfo() {
  m_infos.RemoveAll(false);
  m_idMap.Clear();
}

// Reads the command from its record, so the record must exist first. Returns the picture's index
// in the image lists, or -1 when there is no such record or no picture.
int CCustomToolbar::AddCommandButtonToToolbar(int infoIndex) {
  if (infoIndex < 0 || infoIndex >= m_infos.GetSize()) return -1;
  CQorlCommand* command = m_infos[infoIndex].command;
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const auto* normal = static_cast<const CBitmap*>(CCommandMgr::GetBitmap(command, GetIconsSize(), face, int(PICT_TOOLBAR_NORMAL)));
  const auto* cold = static_cast<const CBitmap*>(CCommandMgr::GetBitmap(command, GetIconsSize(), face, int(PICT_TOOLBAR_COLD)));
  // Both looks must be there before either is added: one picture added alone would shift every
  // later index of one list against the other.
  if (normal == nullptr || cold == nullptr) return -1;
  const int image = m_normal.Add(HBITMAP(*normal), HBITMAP(nullptr));
  m_cold.Add(HBITMAP(*cold), HBITMAP(nullptr));
  // Kept so that RefreshChangedPictures can tell when the command has moved on to another picture.
  m_infos[infoIndex].pictureId = command->GetToolbarBitmapID();
  return image;
}

// Runs on idle updates. A multiple-choice command can change its picture with its choice;
// comparing the picture id with the one last drawn keeps the usual pass cheap, with no bitmap
// fetched and nothing redrawn.
void CCustomToolbar::RefreshChangedPictures() {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  for (int i = 0; i < GetButtonCount(); ++i) {
    TBBUTTON button{};
    // A separator's iBitmap is a width, so it must not be used as an image index; a negative index
    // means there is no picture to replace.
    if (!GetButton(i, &button) || (button.fsStyle & BTNS_SEP) != 0 || button.iBitmap < 0) continue;
    const int record = GetRecordIndex(unsigned(button.idCommand));
    if (record < 0 || m_infos[record].type != ToolbarButtonInfo::BUTTON_COMMAND) continue;
    ToolbarButtonInfo& info = m_infos[record];
    if (info.command == nullptr || (info.command->GetAccess().GetOptions() & ACCESS_MULTICHOICE) == 0 ||
        info.command->GetToolbarBitmapID() == info.pictureId)
      continue;
    const auto* normal = static_cast<const CBitmap*>(CCommandMgr::GetBitmap(info.command, GetIconsSize(), face, int(PICT_TOOLBAR_NORMAL)));
    const auto* cold = static_cast<const CBitmap*>(CCommandMgr::GetBitmap(info.command, GetIconsSize(), face, int(PICT_TOOLBAR_COLD)));
    // The stored picture id stays as it was, so the next idle pass tries again.
    if (normal == nullptr || cold == nullptr) continue;
    // Replacing in place keeps the image index, so the button itself needs no change, just a
    // repaint of its rectangle.
    m_normal.Replace(button.iBitmap, HBITMAP(*normal), nullptr);
    m_cold.Replace(button.iBitmap, HBITMAP(*cold), nullptr);
    info.pictureId = info.command->GetToolbarBitmapID();
    RECT r{};
    if (GetItemRect(i, &r)) InvalidateRect(&r, TRUE);
  }
}

// One record covers the whole strip, and its ids all map to it: for 101, 0, 102 both 101 and 102
// lead to the same index, while the 0, a separator, gets no entry.
int CCustomToolbar::AddStandardButtons(const unsigned int* ids, int count, unsigned int bitmapId) {
  int index = -1;
  ToolbarButtonInfo* info = NewButtonInfo(index);
  info->type = ToolbarButtonInfo::BUTTON_STANDARD;
  info->count = count;
  info->bitmapId = bitmapId;
  for (int i = 0; i < count; ++i)
    if (ids[i] != 0) m_idMap.Insert(ids[i], unsigned(index));
  return index;
}

// Loads the strip from the resources at each call, so SetLargeIcons can use it again for the other
// size. Returns the index of the strip's first picture, or -1.
int CCustomToolbar::AddStandardButtonsToToolbar(int infoIndex) {
  if (infoIndex < 0 || infoIndex >= m_infos.GetSize()) return -1;
  CBitmap strip;
  if (!strip.LoadBitmap(m_infos[infoIndex].bitmapId)) return -1;
  return AddBitmapToToolbar(strip);
}

// Adds a strip in both looks and returns the index of its first picture, or -1 with neither list
// changed.
int CCustomToolbar::AddBitmapToToolbar(CBitmap& strip) {
  Bitmap* normal = ConvertFromCBitmap(BITMAP_RGBA, strip);
  if (normal == nullptr) return -1;
  // Strips hold 32-pixel pictures.
  if (!m_largeIcons) {
    // A strip 160 pixels wide holds 160 / 32 = 5 pictures and is scaled to 5 * 24 = 120 by 24. One
    // narrower than 32 pixels counts as 0 pictures and is refused.
    const int pictures = int(normal->GetWidth()) / kLargeImage;
    if (pictures <= 0 || normal->Scale(kSmallImage * pictures, kSmallImage, 0) == 0) {
      normal->DeleteBitmap();
      return -1;
    }
  }
  // Copied after the scaling, so that both looks have the same size and number of pictures.
  Bitmap* cold = normal->Copy();
  if (cold != nullptr) cold->Modulate(100, 30, 0);
  CBitmap normalBitmap;
  CBitmap coldBitmap;
  // Both conversions have to succeed before anything is added, which keeps the two lists in step.
  // The working bitmaps are released next, before the result is tested, so a failure doesn't leak
  // them.
  const bool made = cold != nullptr && MakeCBitmap(normalBitmap, normal) && MakeCBitmap(coldBitmap, cold);
  normal->DeleteBitmap();
  if (cold != nullptr) cold->DeleteBitmap();
  if (!made) return -1;
  const int first = m_normal.Add(HBITMAP(normalBitmap), HBITMAP(nullptr));
  m_cold.Add(HBITMAP(coldBitmap), HBITMAP(nullptr));
  return first;
}

// --- buttons -------------------------------------------------------------------------

CWnd* CCustomToolbar::GetCommandFrame() const {
  for (CWnd* w = m_parent; w != nullptr; w = w->GetParent())
    if (dynamic_cast<CCommandFrameWnd*>(w) != nullptr) return w;
  // A floating toolbar is owned by its frame.
  for (CWnd* w = m_parent != nullptr ? m_parent->GetOwner() : nullptr; w != nullptr; w = w->GetParent())
    if (dynamic_cast<CCommandFrameWnd*>(w) != nullptr) return w;
  return nullptr;
}

// Null when the toolbar has no command frame among its parents or its owner's; AddCommand turns to
// this only for a command that has no manager of its own.
CCommandMgr* CCustomToolbar::Manager() const {
  auto* frame = dynamic_cast<CCommandFrameWnd*>(GetCommandFrame());
  return frame != nullptr ? frame->GetCommands() : nullptr;
}

bool CCustomToolbar::DisablesWithoutHandler(UINT id) const {
  const int record = GetRecordIndex(id);
  return record >= 0 && m_infos[record].type == ToolbarButtonInfo::BUTTON_COMMAND;
}

// Returns the index just past the section's last button: its closing separator or the toolbar's
// end. With A B | C D, section 0 gives 2 and section 1 gives 5. Section 3 finds one separator,
// appends two more and gives 7, the new end.
int CCustomToolbar::SectionIndex(int section) {
  // Sections are runs of buttons between separators, counted from 0;
  // missing separators are appended first.
  int count = GetButtonCount();
  int separators = 0;
  int i = 0;
  if (section > 0) {
    for (; i < count; ++i)
      if (IsSeparatorAt(*this, i) && ++separators == section) break;
    if (separators < section) {
      for (int n = separators; n < section; ++n) InsertSeparator(*this, GetButtonCount());
      return GetButtonCount();
    }
    // Steps over the separator that opens the section, or the search below would stop on it at
    // once.
    ++i;
  }
  while (i < count && !IsSeparatorAt(*this, i)) ++i;
  return i;
}

bool CCustomToolbar::InsertCommandButton(int index, unsigned int windowsId, int image, CQorlCommand* command) {
  TBBUTTON button{};
  button.iBitmap = image;
  button.idCommand = int(windowsId);
  button.fsState = TBSTATE_ENABLED;
  button.fsStyle = CommandButtonStyle(command);
  button.iString = -1;
  return InsertButton(index, &button) != FALSE;
}

// A non-zero append puts the button at the end and skips both the IsInToolbar test and the
// command's own placement. Returns 0 when no button was added.
int CCustomToolbar::AddCommand(CQorlCommand* command, int append) {
  if (command == nullptr || m_hWnd == nullptr) return 0;
  if (!append && !command->IsInToolbar()) return 0;
  CCommandMgr* manager = command->GetCommandMgr() != nullptr ? command->GetCommandMgr() : Manager();
  const unsigned int windowsId = manager != nullptr ? manager->GetWindowsId(command) : 0;
  // Without a Windows id the button could not be found again or report its clicks. Passing this
  // test also proves that manager isn't null, which the placement below relies on.
  if (windowsId == 0) return 0;
  // The record comes first because the picture is made from it. A missing picture gives -1 and
  // doesn't stop the button from being added.
  const int info = AddCommandButton(windowsId, command, ToolbarButtonInfo::BUTTON_COMMAND, 0);
  const int image = AddCommandButtonToToolbar(info);

  int position = 0;
  int sub = 0;
  const unsigned int kind = command->GetToolbarPosition(position, sub);
  const int count = GetButtonCount();
  int index = count;
  if (!append) {
    // For PLACE_COMMAND position is a command id, which the manager turns into a Windows id; for
    // PLACE_ITEM it is a Windows id already. A reference that can't be resolved stays 0 and the
    // button goes to the end.
    if (kind & (PLACE_COMMAND | PLACE_ITEM)) {
      unsigned int reference = unsigned(position);
      if (kind & PLACE_COMMAND) {
        CQorlCommand* other = manager->GetCommandById(unsigned(position), false);
        reference = other != nullptr ? manager->GetWindowsId(other) : 0;
      }
      if (reference != 0) {
        // A reference that isn't on this toolbar gives -1, which becomes 0 through PLACE_AFTER or
        // the lower limit below, so the button goes to the start.
        index = CommandToIndex(reference);
        if (kind & PLACE_AFTER) ++index;
      }
    } else if (kind & PLACE_SECTION) {
      // The low byte is the section, the upper 16 bits an offset added to the section's end:
      // 0x00010002 means section 2, one place further.
      index = SectionIndex(position & 0xFF);
      if (kind & PLACE_INDEX) index += position >> 16;
    } else if (kind & PLACE_INDEX) {
      index = position >> 16;
    }
  }
  // Asks for the count again, because SectionIndex may have appended separators since count was
  // read.
  if (index > GetButtonCount()) index = GetButtonCount();
  if (index < 0) index = 0;
  if (!InsertCommandButton(index, windowsId, image, command)) return 0;
  // The sign of sub asks for a separator, after the button when positive and before it when
  // negative. This holds for appended buttons too.
  if (sub > 0) InsertSeparator(*this, index + 1);
  if (sub < 0) InsertSeparator(*this, index);
  // Leaves the layout to the timer, so a run of added commands costs one layout instead of one for
  // each.
  m_flags |= TBF_LAYOUT_PENDING;
  return 1;
}

// Treats the button as a strip with one picture, through the same records as InitStandardToolbar,
// and adds it at the toolbar's end.
int CCustomToolbar::AddButton(unsigned int id, unsigned int bitmapId) {
  if (m_hWnd == nullptr) return 0;
  const int info = AddStandardButtons(&id, 1, bitmapId);
  const int image = AddStandardButtonsToToolbar(info);
  TBBUTTON button{};
  button.iBitmap = image;
  button.idCommand = int(id);
  button.fsState = TBSTATE_ENABLED;
  button.fsStyle = BTNS_BUTTON;
  if (!AddButtons(1, &button)) return 0;
  m_flags |= TBF_LAYOUT_PENDING;
  return 1;
}

// Takes over the button: when there is no window to hold it, it is deleted here, so the caller
// must not use its pointer after a failure.
bool CCustomToolbar::PlaceControl(CMFCToolBarButton* button, unsigned int beforeId, unsigned int flags, int width,
                                  CQorlCommand* command) {
  if (button == nullptr) return false;
  if (m_hWnd == nullptr) {
    delete button;
    return false;
  }
  // Read before the insertion; from here on the control is looked up by its id, not by the
  // pointer.
  const unsigned int id = button->m_nID;
  const int index = beforeId != 0 ? CommandToIndex(beforeId) : -1;
  if (!InsertControlButton(button, index, width)) return false;
  // Without a command there is no record, and AdjustExpandableControls, which looks for flag 0x4
  // in the records, passes the control by.
  if (command != nullptr) AddCommandButton(id, command, ToolbarButtonInfo::BUTTON_CONTROL, flags);
  // Bit 0x2 asks for a separator after the control, 0x1 for one before it. The control's index is
  // looked up for each, as an insertion before it moves it along.
  if (flags & 0x2) InsertSeparator(*this, CommandToIndex(id) + 1);
  if (flags & 0x1) InsertSeparator(*this, CommandToIndex(id));
  m_flags |= TBF_LAYOUT_PENDING;
  // Done after the separators are in, since they shift the place of the control.
  MoveControlButtons();
  return true;
}

// Makes the button object from a runtime class: a toolbar button class is created as it is, combo
// box and edit classes get the matching toolbar button, and anything else, null included, a plain
// button. Returns null when it could not be placed.
CMFCToolBarButton* CCustomToolbar::InsertControl(const CRuntimeClass* kind, unsigned int beforeId, unsigned int flags,
                                                 unsigned int id, int width, CQorlCommand*) {
  CMFCToolBarButton* button = nullptr;
  if (kind != nullptr && kind->IsDerivedFrom(RUNTIME_CLASS(CMFCToolBarButton))) {
    button = dynamic_cast<CMFCToolBarButton*>(kind->CreateObject());
    if (button != nullptr) button->m_nID = id;
  } else if (kind != nullptr && kind->IsDerivedFrom(RUNTIME_CLASS(CComboBox))) {
    button = new CMFCToolBarComboBoxButton(id, -1, CBS_DROPDOWNLIST, 0);
    CMFCToolBarComboBoxButton::SetCenterVert(true);
  } else if (kind != nullptr && kind->IsDerivedFrom(RUNTIME_CLASS(CEdit))) {
    button = new CMFCToolBarEditBoxButton(id, -1, ES_AUTOHSCROLL, 0);
  } else {
    button = new CMFCToolBarButton(id, -1);
  }
  // Only the separator bits are passed on, and no command, so a control made this way gets no
  // record. The button is fetched again by its id rather than returned from the local pointer.
  return PlaceControl(button, beforeId, flags & 0x3, width, nullptr) ? GetControlButton(id) : nullptr;
}

// Places a ready-made button under the given id, which replaces the one it had. Unlike the other
// overload it passes on all the flags and the command, so such a control can be marked with 0x4 to
// fill the toolbar.
int CCustomToolbar::InsertControl(CMFCToolBarButton* button, unsigned int beforeId, unsigned int flags, unsigned int id,
                                  CQorlCommand* command) {
  if (button == nullptr) return 0;
  button->m_nID = id;
  return PlaceControl(button, beforeId, flags, 0, command) ? 1 : 0;
}

void CCustomToolbar::SetLargeIcons(int large) {
  // Brought to 0 or 1 first, so that another non-zero value doesn't count as a change and rebuild
  // the pictures.
  large = large != 0 ? 1 : 0;
  if (large == m_largeIcons) return;
  m_largeIcons = large;
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  for (int i = 0; i < m_infos.GetSize(); ++i)
    if (m_infos[i].type == ToolbarButtonInfo::BUTTON_COMMAND)
      CCommandMgr::RemoveBitmapFromCache(m_infos[i].command, GetIconsSize(), face, int(PICT_TOOLBAR));
  InitImageList();
  // The pictures again, in record order; each button keeps its place and
  // takes the image made for its record.
  for (int i = 0; i < m_infos.GetSize(); ++i) {
    const ToolbarButtonInfo& info = m_infos[i];
    if (info.type == ToolbarButtonInfo::BUTTON_CONTROL) continue;  // controls have no pictures
    const int first = info.type == ToolbarButtonInfo::BUTTON_COMMAND ? AddCommandButtonToToolbar(i)
                      : info.type == ToolbarButtonInfo::BUTTON_STANDARD ? AddStandardButtonsToToolbar(i)
                                                                         : -1;
    int n = 0;
    for (int b = 0; b < GetButtonCount(); ++b) {
      TBBUTTON button{};
      if (!GetButton(b, &button) || (button.fsStyle & BTNS_SEP) || GetRecordIndex(unsigned(button.idCommand)) != i)
        continue;
      TBBUTTONINFOW change{};
      change.cbSize = sizeof(change);
      // TBIF_BYINDEX makes the control take b as a position; without it b would be read as a
      // command id.
      change.dwMask = TBIF_IMAGE | TBIF_BYINDEX;
      change.iImage = first >= 0 ? first + n : -1;
      SetButtonInfo(b, &change);
      if (info.type == ToolbarButtonInfo::BUTTON_STANDARD) ++n;
    }
  }
  m_flags |= TBF_LAYOUT_PENDING;
}

// Null for standard buttons and controls, even if a control's command has a menu. OpenPopup then
// asks the frames instead.
CQorlCommand* CCustomToolbar::GetCommandMenu(unsigned int windowsId) const {
  const int index = GetRecordIndex(windowsId);
  if (index < 0) return nullptr;
  const ToolbarButtonInfo& info = m_infos[index];
  return info.type == ToolbarButtonInfo::BUTTON_COMMAND && info.hasMenu ? info.command : nullptr;
}

// Lists the ids in button order, hidden buttons and controls included. The array comes from new[]
// and is the caller's to delete[]; with no buttons the answer is null and count is 0.
unsigned int* CCustomToolbar::GetCommandsID(int& count) const {
  count = 0;
  const int buttons = m_hWnd != nullptr ? GetButtonCount() : 0;
  for (int i = 0; i < buttons; ++i)
    if (!IsSeparatorAt(*this, i)) ++count;
  if (count == 0) return nullptr;
  auto* ids = new unsigned int[size_t(count)];
  int n = 0;
  for (int i = 0; i < buttons; ++i) {
    TBBUTTON button{};
    if (GetButton(i, &button) && !(button.fsStyle & BTNS_SEP)) ids[n++] = unsigned(button.idCommand);
  }
  return ids;
}

// Changes the style that InitToolbar reads when it makes the window; a window that exists already
// is not touched. If bits name both sides of an axis, left wins over right and top over bottom.
void CCustomToolbar::SetCreationFlag(int style, bool set) {
  DWORD bits = DWORD(style);
  if (set && (bits & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) == (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) {
    bits &= ~(CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT);
  }
  if (set && (bits & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) == (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) {
    bits &= ~(CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP);
  }
  // Setting a side drops those of the other axis: a bar kept at the top and now set to left ends
  // up with left alone.
  if (set && (bits & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT))) m_creationStyle &= ~(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
  if (set && (bits & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM))) m_creationStyle &= ~(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
  m_creationStyle = set ? (m_creationStyle | bits) : (m_creationStyle & ~bits);
}

void CCustomToolbar::ShowButton(unsigned int index, int show) {
  TBBUTTON button{};
  if (!GetButton(int(index), &button)) return;
  const bool hidden = (button.fsState & TBSTATE_HIDDEN) != 0;
  // Nothing to do when the button is already in the wanted state, which also saves a needless
  // layout.
  if (hidden == (show == 0)) return;
  HideButton(button.idCommand, show == 0);
  m_flags |= TBF_LAYOUT_PENDING;
}

// Gives the button a separate arrow. The present style is read first because TBIF_STYLE replaces
// the whole style; only the whole-button drop-down bit is taken out of it.
int CCustomToolbar::SetDropDownButton(unsigned int windowsId) {
  const int index = CommandToIndex(windowsId);
  if (index < 0) return 0;
  TBBUTTONINFOW change{};
  change.cbSize = sizeof(change);
  change.dwMask = TBIF_STYLE | TBIF_BYINDEX;
  TBBUTTON button{};
  GetButton(index, &button);
  change.fsStyle = BYTE((button.fsStyle & ~BTNS_WHOLEDROPDOWN) | BTNS_DROPDOWN);
  return SetButtonInfo(index, &change) ? 1 : 0;
}

// True for multiple-choice commands: WM_COMMAND then stops at the toolbar, as a click on such a
// button is meant to open its choices, not to run the command.
bool CCustomToolbar::OnSendCommand(unsigned int id) const {
  const int index = GetRecordIndex(id);
  return index >= 0 && m_infos[index].command != nullptr && m_infos[index].command->IsToolbarMultichoice();
}

// --- layout --------------------------------------------------------------------------

void CCustomToolbar::AdjustLayout() {
  // Does nothing until OnFirstDisplay has set TBF_SHOWN, so requests made while the toolbar is
  // being filled cost nothing.
  if (!IsFlagSet(TBF_SHOWN) || m_hWnd == nullptr) return;
  SIZE size{};
  GetMaxSize(&size);
  // A child window is positioned in its parent's client coordinates, so its screen rectangle is
  // converted and its corner kept. A toolbar that isn't a child is just resized where it stands.
  if (CWnd* parent = GetParent(); parent != nullptr && (GetStyle() & WS_CHILD)) {
    CRect r;
    GetWindowRect(&r);
    parent->ScreenToClient(&r);
    ::SetWindowPos(m_hWnd, nullptr, r.left, r.top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Starts the wait after which OnLayoutTimer widens a toolbar that fills its row.
  m_lastLayout = Now();
}

void CCustomToolbar::LayoutNow() {
  // Cleared before the layout, so that a request made while it runs is kept for the next tick.
  m_flags &= ~TBF_LAYOUT_PENDING;
  m_flags |= TBF_IN_LAYOUT;
  AdjustLayout();
  m_flags &= ~TBF_IN_LAYOUT;
}

void CCustomToolbar::UpdatePanel() { LayoutNow(); }

void CCustomToolbar::OnFirstDisplay() {
  // Must be set before LayoutNow, or AdjustLayout would return at once.
  m_flags |= TBF_SHOWN;
  LayoutNow();
}

void CCustomToolbar::OnLayoutTimer() {
  if (m_flags & TBF_LAYOUT_PENDING) {
    LayoutNow();
    return;
  }
  // Waits until the layout has been quiet for more than 250 ms. With a layout at 1000, a tick at
  // 1200 does nothing and one at 1300 goes on; m_lastLayout then becomes -1 and later ticks stop
  // here until a new layout sets the time.
  if (!(m_flags & TBF_FILL_ROW) || m_lastLayout < 0 || Now() - m_lastLayout <= 250) return;
  m_lastLayout = -1;
  if (IsWindowVisible() && !IsFloating() && !(m_flags & TBF_DRAGGING)) {
    // The row gives its last bar what is left of it.
    if (CFrameWnd* frame = GetDockingFrame()) {
      // RecalcLayout comes back to CalcFixedLayout. The flag keeps that from setting m_lastLayout
      // again, which would start this follow-up over and over.
      m_expandingRow = true;
      frame->RecalcLayout();
      m_expandingRow = false;
    }
  }
  AdjustExpandableControls();
}

// Filling the row comes before floating, and floating before TBF_STRETCH, so a floating toolbar
// isn't stretched by that flag. While a row-filling toolbar is dragged it keeps its natural size.
CSize CCustomToolbar::CalcFixedLayout(BOOL stretch, BOOL horizontal) {
  if ((m_flags & TBF_FILL_ROW) && !(m_flags & TBF_DRAGGING) && IsLastToolbarOnRow()) {
    stretch = TRUE;
    if (IsWindowVisible() && !m_expandingRow) m_lastLayout = Now();
  } else if (m_flags & TBF_FLOATING) {
    horizontal = (GetBarStyle() & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) == 0;
  } else if (m_flags & TBF_STRETCH) {
    stretch = TRUE;
  }
  const CSize size = CMFCToolBar::CalcFixedLayout(stretch, horizontal);
  if (!stretch) return size;
  // 32767 along the bar's direction asks the docking code for as much room as there is; the other
  // side keeps its computed size.
  return horizontal ? CSize(32767, size.cy) : CSize(size.cx, 32767);
}

void CCustomToolbar::SetDragMode(BOOL on) {
  if (m_flags & TBF_FILL_ROW) SetFlags(TBF_DRAGGING, on != FALSE);
  // Compared before the base class takes over the new mode, after which the change could no longer
  // be seen.
  const bool changed = IsDragging() != (on != FALSE);
  CMFCToolBar::SetDragMode(on);
  if (!changed) return;
  // A toolbar docked in a row is laid out at once; otherwise only the time is set, and
  // OnLayoutTimer follows up after its wait.
  if ((m_flags & TBF_FILL_ROW) && !IsFloating() && GetDockRow() >= 0)
    LayoutNow();
  else
    m_lastLayout = Now();
}

// Widens the first control whose record has flag 0x4 up to the toolbar's right edge, then stops,
// so a second such control keeps its width. A floating toolbar is measured by the frame around it.
void CCustomToolbar::AdjustExpandableControls() {
  if (m_hWnd == nullptr) return;
  CRect client;
  if (CFrameWnd* frame = GetFloatingFrame(); frame != nullptr && frame->m_hWnd != nullptr)
    frame->GetClientRect(&client);
  else
    GetClientRect(&client);
  for (int i = 0; i < GetButtonCount(); ++i) {
    TBBUTTON b{};
    if (!GetButton(i, &b) || (b.fsStyle & BTNS_SEP)) continue;
    const unsigned int id = unsigned(b.idCommand);
    const int record = GetRecordIndex(id);
    if (record < 0 || m_infos[record].type != ToolbarButtonInfo::BUTTON_CONTROL || !(m_infos[record].flags & 0x4))
      continue;
    CMFCToolBarButton* button = GetControlButton(id);
    if (button == nullptr) continue;
    CRect place;
    GetItemRect(i, &place);
    // Never narrower than a few characters.
    SetControlWidth(id, std::max(kMinExpandedWidth, int(client.right) - 5 - int(place.left)));
    // A combo box is also moved to the top of the toolbar: its rectangle keeps its size and gets a
    // top of 0, and OnMove lets its window follow.
    if (dynamic_cast<CMFCToolBarComboBoxButton*>(button) != nullptr) {
      CRect moved = button->Rect();
      moved.OffsetRect(0, -moved.top);
      button->SetRect(moved);
      button->OnMove();
    }
    Invalidate();
    return;
  }
}

// --- popups --------------------------------------------------------------------------

int CCustomToolbar::OpenPopup(unsigned int windowsId, int atArrow) {
  // A menu handles messages while it is open, so another click could come back here; m_popupOpen
  // lets one popup open at a time.
  if (m_popupOpen || m_hWnd == nullptr) return 0;
  const int index = CommandToIndex(windowsId);
  if (index < 0) return 0;
  m_popupOpen = true;
  CRect r;
  GetItemRect(index, &r);
  ClientToScreen(&r);
  // The popup opens one pixel below the button, or to its right on a vertical toolbar. A 36-pixel
  // button at (100, 50) gives (100, 87), or (137, 50) when vertical.
  CPoint point(r.left, r.top);
  if (GetStyle() & CCS_VERT)
    point.x += r.Width() + 1;
  else
    point.y += r.Height() + 1;
  int answer = 0;
  // A command with a menu opens it itself. For other buttons the parents are asked from the inside
  // out until a frame gives a non-zero answer.
  if (CQorlCommand* command = GetCommandMenu(windowsId)) {
    answer = command->OnToolbarMenu(point);
  } else {
    for (CWnd* w = GetParent(); w != nullptr && answer == 0; w = w->GetParent())
      if (auto* frame = dynamic_cast<CCustomFrameWnd*>(w)) answer = frame->OpenPopup(windowsId, point, atArrow);
  }
  m_popupOpen = false;
  return answer;
}

LRESULT CCustomToolbar::HandleDropDown(const NMTOOLBARW* notification) {
  const unsigned int id = unsigned(notification->iItem);
  POINT cursor{};
  ::GetCursorPos(&cursor);
  ScreenToClient(&cursor);
  const RECT& r = notification->rcButton;
  // The arrow is the last kToolbarArrowWidth pixels of the button. The cursor was converted to
  // client coordinates to match rcButton.
  const int atArrow = cursor.x >= r.right - kToolbarArrowWidth ? 1 : 0;
  OpenPopup(id, atArrow);
  return TBDDRET_DEFAULT;
}

// --- messages ------------------------------------------------------------------------

void CCustomToolbar::HandleMouseMove(LPARAM lParam) {
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  const int index = HitTest(&p);
  if (index < 0 || m_tooltip.m_hWnd == nullptr) return;
  TBBUTTON button{};
  if (!GetButton(index, &button) || (button.fsStyle & BTNS_SEP)) return;
  const unsigned int id = unsigned(button.idCommand);
  // Mouse moves come in great number; the help text is fetched only when the mouse reaches another
  // button.
  if (id == m_tooltip.GetTextId()) return;
  const int record = GetRecordIndex(id);
  if (record >= 0 && m_infos[record].type == ToolbarButtonInfo::BUTTON_COMMAND && m_infos[record].command != nullptr) {
    String help;
    m_infos[record].command->GetHelp(HELP_HTML, help);
    m_tooltip.SetText(id, help, 1);
  } else {
    // Buttons without a command, and controls, have no help of their own to ask for, so the
    // tooltip gets just the id.
    m_tooltip.SetText(id, 1);
  }
}

LRESULT CCustomToolbar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == TOOLBAR_LAYOUT_TIMER) {
        OnLayoutTimer();
        return 0;
      }
      break;
    case WM_MOUSEMOVE:
      HandleMouseMove(lParam);
      break;
    // Hidden toolbars skip the update. The command frame is the target that enables or disables
    // the buttons, and pictures are refreshed after it, so a choice changed meanwhile shows up
    // here.
    case WM_IDLEUPDATECMDUI:
      if (IsWindowVisible()) {
        OnUpdateCmdUI(GetCommandFrame(), BOOL(wParam));
        RefreshChangedPictures();
      }
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      // Only the toolbar's own notifications are answered here; those from control windows inside
      // it go on to the base class.
      if (header != nullptr && header->hwndFrom == m_hWnd) {
        if (header->code == TBN_DROPDOWN) return HandleDropDown(reinterpret_cast<const NMTOOLBARW*>(lParam));
        if (header->code == NM_RCLICK) {
          // A right click on a button whose command has a menu opens it.
          const auto* mouse = reinterpret_cast<const NMMOUSE*>(lParam);
          const unsigned int id = unsigned(mouse->dwItemSpec);
          // An item of -1 means that the click hit no button. A disabled button doesn't open its
          // menu, and the return of 1 tells the control that the click was handled.
          if (mouse->dwItemSpec != DWORD_PTR(-1) && GetCommandMenu(id) != nullptr && IsButtonEnabled(int(id))) {
            OpenPopup(id, 0);
            return 1;
          }
          return 0;
        }
        return 0;
      }
      break;
    }
    case WM_COMMAND:
      if (HWND(lParam) == m_hWnd) {
        const unsigned int id = LOWORD(wParam);
        // A control's place is not a button: its window reports for it.
        if (OnSendCommand(id) || GetControlButton(id) != nullptr) return 0;
        CWnd* owner = GetOwner();
        if (owner == nullptr) owner = GetParent();
        // The handle is compared so that a toolbar that is its own owner doesn't send the message
        // to itself without end.
        if (owner != nullptr && owner->m_hWnd != m_hWnd) ::SendMessageW(owner->m_hWnd, WM_COMMAND, wParam, lParam);
        return 0;
      }
      break;
    case WM_DESTROY: {
      // The timer stops first, so that no layout starts during the destruction. The records go
      // last, after the base class has handled the message, so lookups by id still work until
      // then.
      KillTimer(TOOLBAR_LAYOUT_TIMER);
      const LRESULT result = CMFCToolBar::WindowProc(message, wParam, lParam);
      if (m_tooltip.m_hWnd != nullptr) m_tooltip.DestroyWindow();
      DeleteButtonInfo();
      return result;
    }
    default:
      break;
  }
  return CMFCToolBar::WindowProc(message, wParam, lParam);
}

// Hidden commands and those not meant for toolbars are passed over. The 0 lets the command choose
// its own place.
int AddCommandToToolbar(CCommandMgr&, CQorlCommand* command, CCustomToolbar* toolbar) {
  if (command == nullptr || toolbar == nullptr || command->IsHidden() || !command->IsInToolbar()) return 0;
  return toolbar->AddCommand(command, 0);
}

// Removes separators at the start, at the end and next to one another: | A | | B | becomes A | B.
// A toolbar of nothing but separators ends up empty.
void TidyCommandToolbar(CCustomToolbar& toolbar) {
  if (toolbar.m_hWnd == nullptr) return;
  bool changed = false;
  bool afterSeparator = true;  // the toolbar's start counts as one
  for (int i = 0; i < toolbar.GetButtonCount();) {
    const bool separator = IsSeparatorAt(toolbar, i);
    if (separator && afterSeparator) {
      // The next button moves into the freed place, so i stays where it is.
      toolbar.DeleteButton(i);
      changed = true;
      continue;
    }
    afterSeparator = separator;
    ++i;
  }
  const int count = toolbar.GetButtonCount();
  // One test is enough, as the loop has left no two separators side by side.
  if (count > 0 && IsSeparatorAt(toolbar, count - 1)) {
    toolbar.DeleteButton(count - 1);
    changed = true;
  }
  if (changed) toolbar.SetFlags(TBF_LAYOUT_PENDING, true);
}
