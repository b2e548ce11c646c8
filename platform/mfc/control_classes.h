// The framework's objects of the controls: each wraps the control's
// messages, and the owner-drawn ones receive DrawItem, MeasureItem,
// CompareItem and DeleteItem reflected from their parent.
#pragma once

#include <algorithm>
#include <string>

#include "platform/mfc/wnd.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/scroll_bars.h"

// Static text or picture. For an owner-drawn one, WM_DRAWITEM comes back from the parent through
// OnChildNotify and ends in DrawItem, which a derived class overrides.
class CStatic : public CWnd {
  DECLARE_DYNAMIC(CStatic)
 public:
  // 0xFFFF is IDC_STATIC (-1) cut to 16 bits, the shared id of labels that no code looks up; a
  // static to be found by id needs its own.
  BOOL Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF) {
    return CWnd::Create(WC_STATIC, text, style, rect, parent, id);
  }
  // An empty body still counts as drawn, since OnChildNotify answers TRUE whether or not an
  // override paints.
  virtual void DrawItem(DRAWITEMSTRUCT*) {}
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)
 public:
  BOOL Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(WC_BUTTON, text, style, rect, parent, id);
  }
  int GetCheck() const { return int(SendMessage(BM_GETCHECK)); }
  void SetCheck(int check) { SendMessage(BM_SETCHECK, WPARAM(check)); }
  // The result is a set of bits, the check state together with flags such as BST_PUSHED, so mask
  // it before comparing.
  UINT GetState() const { return UINT(SendMessage(BM_GETSTATE)); }
  // Changes only the pressed look: the check state stays and the parent gets no BN_CLICKED.
  void SetState(BOOL pushed) { SendMessage(BM_SETSTATE, pushed); }
  // The low 16 bits of a window style belong to the control's class, the high ones to the WS_
  // flags: 0x50010003 gives 0x0003.
  UINT GetButtonStyle() const { return UINT(GetStyle() & 0xFFFF); }
  void SetButtonStyle(UINT style, BOOL redraw = TRUE) { SendMessage(BM_SETSTYLE, style, redraw); }
  // The 0 is IMAGE_BITMAP. The result is the bitmap shown before, or null; the caller remains
  // responsible for freeing both.
  HBITMAP SetBitmap(HBITMAP bitmap) { return HBITMAP(SendMessage(BM_SETIMAGE, 0, LPARAM(bitmap))); }
  HBITMAP GetBitmap() const { return HBITMAP(SendMessage(BM_GETIMAGE, 0, 0)); }
  // Works like a user's click: the parent's BN_CLICKED handler runs before this returns.
  void Click() { SendMessage(BM_CLICK); }
  virtual void DrawItem(DRAWITEMSTRUCT*) {}
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

// A split button whose drop-down part opens a menu.
class CSplitButton : public CButton {
  DECLARE_DYNAMIC(CSplitButton)
 public:
  // The menu shown under the button (sub-menu `index` of it) on the drop-down part.
  void SetDropDownMenu(HMENU menu, int index) { m_menu = menu, m_index = index; }
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 protected:
  // Only borrowed: the class never destroys it, so it has to stay valid while set. What opens is
  // its sub-menu m_index, counted from 0. While it is null, a drop-down notification goes on to
  // CButton.
  HMENU m_menu = nullptr;
  int m_index = 0;
};

// A push button of the richer kind the toolbars and dialogs use.
class CMFCButton : public CButton {
  DECLARE_DYNAMIC(CMFCButton)
 public:
  BOOL m_bTransparent = FALSE;
  BOOL m_bDrawFocus = TRUE;
};

// A button with an arrow part that opens a menu: a press on the arrow part
// (or anywhere, without the default click) calls OnShowMenu, which by
// default tracks the attached menu under the button and sends the command
// chosen (m_nMenuResult) to the parent as a click of the button.
class CMFCMenuButton : public CMFCButton {
  DECLARE_DYNAMIC(CMFCMenuButton)
 public:
  virtual void OnShowMenu();
  // The arrow part, in client coordinates.
  CRect GetArrowRect() const;

  // The popup itself, where CSplitButton takes a sub-menu of its menu. The class doesn't destroy
  // it, and while it is null the default OnShowMenu does nothing.
  HMENU m_hMenu = nullptr;
  // The id last chosen, or 0 when the menu closed without a choice; reset at each press that opens
  // the menu.
  int m_nMenuResult = 0;
  BOOL m_bRightArrow = FALSE;
  // FALSE makes the whole button open the menu; TRUE leaves presses outside the arrow to
  // CMFCButton.
  BOOL m_bDefaultClick = FALSE;
  // Keeps the button drawn as pressed until OnShowMenu returns.
  BOOL m_bStayPressed = FALSE;
  BOOL m_bOSMenu = TRUE;

 protected:
  void OnLButtonDown(UINT flags, CPoint point);
  // A quick second press arrives as a double-click message in place of a button-down, so it is
  // treated as a press too.
  void OnLButtonDblClk(UINT flags, CPoint point) { OnLButtonDown(flags, point); }
  // TRUE while OnShowMenu runs; OnLButtonDown ignores presses during that time.
  BOOL m_bMenuIsActive = FALSE;
  DECLARE_MESSAGE_MAP()
};

class CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) { return CWnd::Create(WC_EDIT, nullptr, style, rect, parent, id); }
  // The end is exclusive: 2, 5 selects three characters. 0, -1 selects all the text, and a start
  // of -1 drops the selection.
  void SetSel(int start, int end, BOOL = FALSE) { SendMessage(EM_SETSEL, WPARAM(start), LPARAM(end)); }
  void GetSel(int& start, int& end) const {
    // The pointers bring back full 32-bit positions; the message's return value has only 16 bits
    // for each, too few for positions above 65535.
    DWORD a = 0, b = 0;
    SendMessage(EM_GETSEL, WPARAM(&a), LPARAM(&b));
    start = int(a), end = int(b);
  }
  // Without a selection the text goes in at the caret. canUndo decides whether the change can be
  // undone.
  void ReplaceSel(LPCWSTR text, BOOL canUndo = FALSE) { SendMessage(EM_REPLACESEL, canUndo, LPARAM(text)); }
  // Restrains what the user enters, not text that is already there or that the program sets.
  void SetLimitText(UINT limit) { SendMessage(EM_LIMITTEXT, limit); }
  void LimitText(int limit = 0) { SendMessage(EM_LIMITTEXT, WPARAM(limit)); }
  UINT GetLimitText() const { return UINT(SendMessage(EM_GETLIMITTEXT)); }
  BOOL SetReadOnly(BOOL readOnly = TRUE) { return BOOL(SendMessage(EM_SETREADONLY, readOnly)); }
  BOOL GetModify() const { return BOOL(SendMessage(EM_GETMODIFY)); }
  // The control raises this flag when the user edits, so clearing it after a save makes GetModify
  // report later edits only.
  void SetModify(BOOL modified = TRUE) { SendMessage(EM_SETMODIFY, modified); }
  int GetLineCount() const { return int(SendMessage(EM_GETLINECOUNT)); }
  void Clear() { SendMessage(WM_CLEAR); }
  void Copy() { SendMessage(WM_COPY); }
  void Cut() { SendMessage(WM_CUT); }
  void Paste() { SendMessage(WM_PASTE); }
};

// Items of a list (list box or combo box): owner-drawn lists answer the
// reflected drawing messages through these.
class CListItemsOwner {
 public:
  virtual ~CListItemsOwner() = default;
  virtual void DrawItem(DRAWITEMSTRUCT*) {}
  // The empty body leaves the measurements as the sender filled them in.
  virtual void MeasureItem(MEASUREITEMSTRUCT*) {}
  // Negative when the first item sorts before the second, positive when after. The default 0 calls
  // all items equal, so a sorted list that relies on this needs an override.
  virtual int CompareItem(COMPAREITEMSTRUCT*) { return 0; }
  virtual void DeleteItem(DELETEITEMSTRUCT*) {}

 protected:
  // TRUE only for the four item messages; for others result is untouched and the caller goes on to
  // CWnd.
  BOOL ReflectItemMessage(UINT message, LPARAM lParam, LRESULT* result);
};

// Message results come back unchanged, so a negative value such as LB_ERR (-1) has to be ruled out
// before a result is used as an index or count.
class CListBox : public CWnd, public CListItemsOwner {
  DECLARE_DYNAMIC(CListBox)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) { return CWnd::Create(WC_LISTBOX, nullptr, style, rect, parent, id); }
  int GetCount() const { return int(SendMessage(LB_GETCOUNT)); }
  // Returns the new item's index, which in a sorted list need not be the last; use it to attach
  // item data.
  int AddString(LPCWSTR text) { return int(SendMessage(LB_ADDSTRING, 0, LPARAM(text))); }
  // Places the text at index without sorting, even in a sorted list; -1 appends it.
  int InsertString(int index, LPCWSTR text) { return int(SendMessage(LB_INSERTSTRING, WPARAM(index), LPARAM(text))); }
  // Returns the number of items left. Later items move down by one, so a loop that deletes several
  // should run from the end.
  int DeleteString(UINT index) { return int(SendMessage(LB_DELETESTRING, index)); }
  void ResetContent() { SendMessage(LB_RESETCONTENT); }
  int GetCurSel() const { return int(SendMessage(LB_GETCURSEL)); }
  // An index of -1 clears the selection, and the answer is then LB_ERR although nothing failed.
  // Lists with multiple selection use SetSel.
  int SetCurSel(int index) { return int(SendMessage(LB_SETCURSEL, WPARAM(index))); }
  int GetSel(int index) const { return int(SendMessage(LB_GETSEL, WPARAM(index))); }
  // The message takes the flag first and the index second, the reverse of this method. An index of
  // -1 addresses all items.
  int SetSel(int index, BOOL select = TRUE) { return int(SendMessage(LB_SETSEL, select, LPARAM(index))); }
  int GetSelCount() const { return int(SendMessage(LB_GETSELCOUNT)); }
  // out needs room for max ints; the result is how many were written.
  int GetSelItems(int max, int* out) const { return int(SendMessage(LB_GETSELITEMS, WPARAM(max), LPARAM(out))); }
  int SelItemRange(BOOL select, int first, int last) {
    // The message has no select flag: ascending ends select and descending ends deselect.
    // SelItemRange(FALSE, 2, 5) therefore sends 5, 2.
    return int(SendMessage(LB_SELITEMRANGEEX, WPARAM(select ? first : last), LPARAM(select ? last : first)));
  }
  int GetText(int index, std::wstring& text) const;
  int GetTextLen(int index) const { return int(SendMessage(LB_GETTEXTLEN, WPARAM(index))); }
  // The search starts with the item following after and wraps round, so -1 starts at the top. This
  // one matches a prefix, FindStringExact the whole text.
  int FindString(int after, LPCWSTR text) const { return int(SendMessage(LB_FINDSTRING, WPARAM(after), LPARAM(text))); }
  int FindStringExact(int after, LPCWSTR text) const {
    return int(SendMessage(LB_FINDSTRINGEXACT, WPARAM(after), LPARAM(text)));
  }
  int SelectString(int after, LPCWSTR text) { return int(SendMessage(LB_SELECTSTRING, WPARAM(after), LPARAM(text))); }
  // A failure reads as all ones, the same as stored data of that value; GetItemDataPtr then
  // returns a non-null pointer, so make sure of the index first.
  DWORD_PTR GetItemData(int index) const { return DWORD_PTR(SendMessage(LB_GETITEMDATA, WPARAM(index))); }
  int SetItemData(int index, DWORD_PTR data) { return int(SendMessage(LB_SETITEMDATA, WPARAM(index), LPARAM(data))); }
  void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
  int SetItemDataPtr(int index, void* data) { return SetItemData(index, DWORD_PTR(data)); }
  int GetTopIndex() const { return int(SendMessage(LB_GETTOPINDEX)); }
  int SetTopIndex(int index) { return int(SendMessage(LB_SETTOPINDEX, WPARAM(index))); }
  int GetCaretIndex() const { return int(SendMessage(LB_GETCARETINDEX)); }
  int GetAnchorIndex() const { return int(SendMessage(LB_GETANCHORINDEX)); }
  int GetItemRect(int index, RECT* r) const { return int(SendMessage(LB_GETITEMRECT, WPARAM(index), LPARAM(r))); }
  int SetItemHeight(int, UINT height) { return int(SendMessage(LB_SETITEMHEIGHT, 0, LPARAM(height))); }
  int GetItemHeight(int) const { return int(SendMessage(LB_GETITEMHEIGHT)); }
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

// Indexes refer to the list part; LimitText, SetEditSel and GetEditSel concern the edit field,
// which a drop-down list doesn't have.
class CComboBox : public CWnd, public CListItemsOwner {
  DECLARE_DYNAMIC(CComboBox)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) { return CWnd::Create(WC_COMBOBOX, nullptr, style, rect, parent, id); }
  int GetCount() const { return int(SendMessage(CB_GETCOUNT)); }
  int AddString(LPCWSTR text) { return int(SendMessage(CB_ADDSTRING, 0, LPARAM(text))); }
  int InsertString(int index, LPCWSTR text) { return int(SendMessage(CB_INSERTSTRING, WPARAM(index), LPARAM(text))); }
  int DeleteString(UINT index) { return int(SendMessage(CB_DELETESTRING, index)); }
  void ResetContent() { SendMessage(CB_RESETCONTENT); }
  int GetCurSel() const { return int(SendMessage(CB_GETCURSEL)); }
  // A selection made by the program sends the parent no CBN_SELCHANGE, so the caller updates
  // whatever depends on it. -1 clears the selection.
  int SetCurSel(int index) { return int(SendMessage(CB_SETCURSEL, WPARAM(index))); }
  int GetLBText(int index, std::wstring& text) const;
  int GetLBTextLen(int index) const { return int(SendMessage(CB_GETLBTEXTLEN, WPARAM(index))); }
  int FindString(int after, LPCWSTR text) const { return int(SendMessage(CB_FINDSTRING, WPARAM(after), LPARAM(text))); }
  int FindStringExact(int after, LPCWSTR text) const {
    return int(SendMessage(CB_FINDSTRINGEXACT, WPARAM(after), LPARAM(text)));
  }
  int SelectString(int after, LPCWSTR text) { return int(SendMessage(CB_SELECTSTRING, WPARAM(after), LPARAM(text))); }
  DWORD_PTR GetItemData(int index) const { return DWORD_PTR(SendMessage(CB_GETITEMDATA, WPARAM(index))); }
  int SetItemData(int index, DWORD_PTR data) { return int(SendMessage(CB_SETITEMDATA, WPARAM(index), LPARAM(data))); }
  void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
  int SetItemDataPtr(int index, void* data) { return SetItemData(index, DWORD_PTR(data)); }
  void ShowDropDown(BOOL show = TRUE) { SendMessage(CB_SHOWDROPDOWN, show); }
  BOOL GetDroppedState() const { return BOOL(SendMessage(CB_GETDROPPEDSTATE)); }
  int SetDroppedWidth(UINT width) { return int(SendMessage(CB_SETDROPPEDWIDTH, width)); }
  int GetDroppedWidth() const { return int(SendMessage(CB_GETDROPPEDWIDTH)); }
  BOOL LimitText(int limit) { return BOOL(SendMessage(CB_LIMITTEXT, WPARAM(limit))); }
  // Both ends travel as 16-bit halves: 2, 5 becomes 0x00050002. A -1 becomes 0xFFFF, which as
  // start drops the selection and as end means the end of the text.
  BOOL SetEditSel(int start, int end) { return BOOL(SendMessage(CB_SETEDITSEL, 0, LPARAM(MAKELONG(WORD(start), WORD(end))))); }
  // Packed the same way: start in the low word, end in the high word.
  DWORD GetEditSel() const { return DWORD(SendMessage(CB_GETEDITSEL)); }
  // Index -1 sets the height of the selection field rather than of list items.
  int SetItemHeight(int index, UINT height) { return int(SendMessage(CB_SETITEMHEIGHT, WPARAM(index), LPARAM(height))); }
  int GetItemHeight(int index) const { return int(SendMessage(CB_GETITEMHEIGHT, WPARAM(index))); }
  BOOL GetComboBoxInfo(COMBOBOXINFO* info) const {
    // The structure's size has to be filled in before the query, so callers needn't do it.
    if (info != nullptr) info->cbSize = sizeof(COMBOBOXINFO);
    return BOOL(SendMessage(CB_GETCOMBOBOXINFO, 0, LPARAM(info)));
  }
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

// The framework's font combo box, the base of combo boxes that draw their
// items themselves.
class CMFCFontComboBox : public CComboBox {
  DECLARE_DYNAMIC(CMFCFontComboBox)
};

class CScrollBar : public CWnd {
  DECLARE_DYNAMIC(CScrollBar)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) { return CWnd::Create(WC_SCROLLBAR, nullptr, style, rect, parent, id); }
  // SB_CTL says that m_hWnd is itself the scroll bar, not a window with bars along its edges.
  int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
  int SetScrollPos(int pos, BOOL redraw = TRUE) { return ::SetScrollPos(m_hWnd, SB_CTL, pos, redraw); }
  void GetScrollRange(int* minPos, int* maxPos) const { ::GetScrollRange(m_hWnd, SB_CTL, minPos, maxPos); }
  void SetScrollRange(int minPos, int maxPos, BOOL redraw = TRUE) { ::SetScrollRange(m_hWnd, SB_CTL, minPos, maxPos, redraw); }
  void ShowScrollBar(BOOL show = TRUE) { ::ShowScrollBar(m_hWnd, SB_CTL, show); }
  BOOL EnableScrollBar(UINT arrows = ESB_ENABLE_BOTH) { return ::EnableScrollBar(m_hWnd, SB_CTL, arrows); }
  BOOL SetScrollInfo(SCROLLINFO* info, BOOL redraw = TRUE) {
    if (info == nullptr) return FALSE;
    // The size is written into the caller's structure; fMask stays the caller's and picks the
    // fields that apply.
    info->cbSize = sizeof(SCROLLINFO);
    ::SetScrollInfo(m_hWnd, SB_CTL, info, redraw);
    // The system call returns the thumb's position, not success, so its result is dropped.
    return TRUE;
  }
  BOOL GetScrollInfo(SCROLLINFO* info, UINT mask = SIF_ALL) const {
    if (info == nullptr) return FALSE;
    info->cbSize = sizeof(SCROLLINFO);
    // Replaces the mask the caller had set; pass the wanted one as the argument.
    info->fMask = mask;
    return ::GetScrollInfo(m_hWnd, SB_CTL, info);
  }
  // The largest position the thumb reaches: the range's end less the page.
  int GetScrollLimit() const {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    ::GetScrollInfo(m_hWnd, SB_CTL, &info);
    // For a range of 0 to 100 and a page of 10 the limit is 100 - 9 = 91. The cast to int lets a
    // page of 0 give -1, which the inner max turns into 0, for a limit of 100; the outer max stops
    // a page larger than the range from going below nMin.
    return std::max(info.nMin, info.nMax - std::max(0, int(info.nPage) - 1));
  }
};

class CSliderCtrl : public CWnd {
  DECLARE_DYNAMIC(CSliderCtrl)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) { return CWnd::Create(TRACKBAR_CLASS, nullptr, style, rect, parent, id); }
  int GetPos() const { return int(SendMessage(TBM_GETPOS)); }
  void SetPos(int pos) { SendMessage(TBM_SETPOS, TRUE, LPARAM(pos)); }
  void SetRange(int low, int high, BOOL redraw = FALSE) {
    // The lower end goes in without a redraw, so the slider is painted at most once, with both
    // ends in place.
    SendMessage(TBM_SETRANGEMIN, FALSE, LPARAM(low));
    SendMessage(TBM_SETRANGEMAX, redraw, LPARAM(high));
  }
  void GetRange(int& low, int& high) const { low = GetRangeMin(), high = GetRangeMax(); }
  int GetRangeMin() const { return int(SendMessage(TBM_GETRANGEMIN)); }
  int GetRangeMax() const { return int(SendMessage(TBM_GETRANGEMAX)); }
  int SetPageSize(int size) { return int(SendMessage(TBM_SETPAGESIZE, 0, LPARAM(size))); }
  int GetPageSize() const { return int(SendMessage(TBM_GETPAGESIZE)); }
  int SetLineSize(int size) { return int(SendMessage(TBM_SETLINESIZE, 0, LPARAM(size))); }
  int GetLineSize() const { return int(SendMessage(TBM_GETLINESIZE)); }
  void SetTicFreq(int frequency) { SendMessage(TBM_SETTICFREQ, WPARAM(frequency)); }
  BOOL SetTic(int position) { return BOOL(SendMessage(TBM_SETTIC, 0, LPARAM(position))); }
  void ClearTics(BOOL redraw = FALSE) { SendMessage(TBM_CLEARTICS, redraw); }
  void SetSelection(int first, int last) {
    // Only the second message redraws, when both ends are known.
    SendMessage(TBM_SETSELSTART, FALSE, LPARAM(first));
    SendMessage(TBM_SETSELEND, TRUE, LPARAM(last));
  }
};

class CSpinButtonCtrl : public CWnd {
  DECLARE_DYNAMIC(CSpinButtonCtrl)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) { return CWnd::Create(UPDOWN_CLASS, nullptr, style, rect, parent, id); }
  // The upper limit goes in the low word, the opposite of CProgressCtrl::SetRange: 1 to 10 is sent
  // as 0x0001000A. Limits outside a short need SetRange32.
  void SetRange(short low, short high) { SendMessage(UDM_SETRANGE, 0, LPARAM(MAKELONG(WORD(high), WORD(low)))); }
  void SetRange32(int low, int high) { SendMessage(UDM_SETRANGE32, WPARAM(low), LPARAM(high)); }
  void GetRange32(int& low, int& high) const { SendMessage(UDM_GETRANGE32, WPARAM(&low), LPARAM(&high)); }
  // Only 16 bits are sent: -1 goes as 0xFFFF, but 40000 would arrive as -25536, so larger values
  // need SetPos32.
  int SetPos(int pos) { return int(SendMessage(UDM_SETPOS, 0, LPARAM(MAKELONG(WORD(short(pos)), 0)))); }
  int GetPos() const { return int(SendMessage(UDM_GETPOS)); }
  int SetPos32(int pos) { return int(SendMessage(UDM_SETPOS32, 0, LPARAM(pos))); }
  // error may be null; otherwise it receives whether reading the position failed.
  int GetPos32(BOOL* error = nullptr) const { return int(SendMessage(UDM_GETPOS32, 0, LPARAM(error))); }
  // Returns the previous buddy; passing null sends a null window handle.
  CWnd* SetBuddy(CWnd* buddy) { return FromHandle(HWND(SendMessage(UDM_SETBUDDY, WPARAM(buddy != nullptr ? buddy->m_hWnd : nullptr)))); }
  CWnd* GetBuddy() const { return FromHandle(HWND(SendMessage(UDM_GETBUDDY))); }
  int SetBase(int base) { return int(SendMessage(UDM_SETBASE, WPARAM(base))); }
  BOOL SetAccel(int count, UDACCEL* accel) { return BOOL(SendMessage(UDM_SETACCEL, WPARAM(count), LPARAM(accel))); }
};

class CProgressCtrl : public CWnd {
  DECLARE_DYNAMIC(CProgressCtrl)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) { return CWnd::Create(PROGRESS_CLASS, nullptr, style, rect, parent, id); }
  // The lower limit goes in the low word here: 1 to 10 is sent as 0x000A0001.
  void SetRange(short low, short high) { SendMessage(PBM_SETRANGE, 0, LPARAM(MAKELONG(WORD(low), WORD(high)))); }
  void SetRange32(int low, int high) { SendMessage(PBM_SETRANGE32, WPARAM(low), LPARAM(high)); }
  void GetRange(int& low, int& high) const {
    PBRANGE r{0, 0};
    // The 0 only picks which limit the message returns; both arrive in r, which stays 0, 0 if the
    // control doesn't answer.
    SendMessage(PBM_GETRANGE, 0, LPARAM(&r));
    low = r.iLow, high = r.iHigh;
  }
  int GetPos() const { return int(SendMessage(PBM_GETPOS)); }
  int SetPos(int pos) { return int(SendMessage(PBM_SETPOS, WPARAM(pos))); }
  int OffsetPos(int delta) { return int(SendMessage(PBM_DELTAPOS, WPARAM(delta))); }
  int SetStep(int step) { return int(SendMessage(PBM_SETSTEP, WPARAM(step))); }
  // Advances by the amount last given to SetStep.
  int StepIt() { return int(SendMessage(PBM_STEPIT)); }
  // Needs a bar with the PBS_MARQUEE style; interval is the time between steps in milliseconds.
  BOOL SetMarquee(BOOL on, int interval) { return BOOL(SendMessage(PBM_SETMARQUEE, on, LPARAM(interval))); }
  int SetState(int state) { return int(SendMessage(PBM_SETSTATE, WPARAM(state))); }
  int GetState() const { return int(SendMessage(PBM_GETSTATE)); }
  COLORREF SetBarColor(COLORREF c) { return COLORREF(SendMessage(PBM_SETBARCOLOR, 0, LPARAM(c))); }
  COLORREF SetBkColor(COLORREF c) { return COLORREF(SendMessage(PBM_SETBKCOLOR, 0, LPARAM(c))); }
};

class CTabCtrl : public CWnd {
  DECLARE_DYNAMIC(CTabCtrl)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) { return CWnd::Create(WC_TABCONTROL, nullptr, style, rect, parent, id); }
  int GetItemCount() const { return int(SendMessage(TCM_GETITEMCOUNT)); }
  LONG InsertItem(int index, LPCWSTR text) {
    // TCIF_TEXT marks the text as the only valid field, so the image of -1 and the zeros are
    // ignored. The const_cast is needed because the same structure also serves reading; an insert
    // doesn't write to the text.
    TCITEMW item{TCIF_TEXT, 0, 0, const_cast<LPWSTR>(text), 0, -1, 0};
    return LONG(SendMessage(TCM_INSERTITEMW, WPARAM(index), LPARAM(&item)));
  }
  LONG InsertItem(int index, TCITEMW* item) { return LONG(SendMessage(TCM_INSERTITEMW, WPARAM(index), LPARAM(item))); }
  BOOL GetItem(int index, TCITEMW* item) const { return BOOL(SendMessage(TCM_GETITEMW, WPARAM(index), LPARAM(item))); }
  BOOL SetItem(int index, TCITEMW* item) { return BOOL(SendMessage(TCM_SETITEMW, WPARAM(index), LPARAM(item))); }
  BOOL DeleteItem(int index) { return BOOL(SendMessage(TCM_DELETEITEM, WPARAM(index))); }
  BOOL DeleteAllItems() { return BOOL(SendMessage(TCM_DELETEALLITEMS)); }
  int GetCurSel() const { return int(SendMessage(TCM_GETCURSEL)); }
  int SetCurSel(int index) { return int(SendMessage(TCM_SETCURSEL, WPARAM(index))); }
  // Unlike SetCurSel, this can notify the parent of a selection change, as a user's move would.
  void SetCurFocus(int index) { SendMessage(TCM_SETCURFOCUS, WPARAM(index)); }
  BOOL GetItemRect(int index, RECT* r) const { return BOOL(SendMessage(TCM_GETITEMRECT, WPARAM(index), LPARAM(r))); }
  // TRUE turns a display area into the window rectangle that surrounds it; FALSE turns a window
  // rectangle into the area left for the pages. r is changed in place.
  void AdjustRect(BOOL larger, RECT* r) { SendMessage(TCM_ADJUSTRECT, larger, LPARAM(r)); }
  // The caller sets the point in client coordinates; the result is the tab's index, or -1 outside
  // the tabs.
  int HitTest(TCHITTESTINFO* info) const { return int(SendMessage(TCM_HITTEST, 0, LPARAM(info))); }
};

class CHotKeyCtrl : public CWnd {
  DECLARE_DYNAMIC(CHotKeyCtrl)
 public:
  // The key goes in the low byte and the modifiers in the high one: key 0x43 with modifiers 0x02
  // is sent as 0x0243.
  void SetHotKey(WORD vk, WORD modifiers) { SendMessage(HKM_SETHOTKEY, MAKEWORD(BYTE(vk), BYTE(modifiers))); }
  DWORD GetHotKey() const { return DWORD(SendMessage(HKM_GETHOTKEY)); }
  void GetHotKey(WORD& vk, WORD& modifiers) const {
    const DWORD k = GetHotKey();
    // Undoes the packing of SetHotKey: 0x0243 gives vk 0x43 and modifiers 0x02.
    vk = LOBYTE(k), modifiers = HIBYTE(k);
  }
  // invalid flags the modifier combinations to refuse; modifiers are those put in their place.
  void SetRules(WORD invalid, WORD modifiers) { SendMessage(HKM_SETRULES, invalid, MAKELPARAM(modifiers, 0)); }
};

class CDateTimeCtrl : public CWnd {
  DECLARE_DYNAMIC(CDateTimeCtrl)
 public:
  // Test the result before using time: GDT_NONE means that the control holds no date.
  DWORD GetTime(SYSTEMTIME* time) const { return DWORD(SendMessage(DTM_GETSYSTEMTIME, 0, LPARAM(time))); }
  BOOL SetTime(const SYSTEMTIME* time) {
    // A null time empties the control, which only one with the DTS_SHOWNONE style accepts.
    return BOOL(SendMessage(DTM_SETSYSTEMTIME, time != nullptr ? WPARAM(GDT_VALID) : WPARAM(GDT_NONE), LPARAM(time)));
  }
  BOOL SetRange(const SYSTEMTIME* low, const SYSTEMTIME* high);
  // A null format goes back to the control's default display.
  BOOL SetFormat(LPCWSTR format) { return BOOL(SendMessage(DTM_SETFORMATW, 0, LPARAM(format))); }
};

// Animation: opens and "plays" a clip without showing frames.
class CAnimateCtrl : public CWnd {
  DECLARE_DYNAMIC(CAnimateCtrl)
 public:
  BOOL Open(LPCWSTR name) { return BOOL(SendMessage(ACM_OPENW, 0, LPARAM(name))); }
  // The number travels in place of a string pointer, which is how resources are named by id; only
  // its low 16 bits count.
  BOOL Open(UINT id) { return BOOL(SendMessage(ACM_OPENW, 0, LPARAM(MAKEINTRESOURCEW(WORD(id))))); }
  // Frame numbers are 16 bits wide: from 0 to 0xFFFF runs from the first frame to the last.
  BOOL Play(UINT from, UINT to, UINT repeat) { return BOOL(SendMessage(ACM_PLAY, repeat, LPARAM(MAKELONG(WORD(from), WORD(to))))); }
  BOOL Stop() { return BOOL(SendMessage(ACM_STOP)); }
  // Opening a null name is how the message unloads the current clip.
  BOOL Close() { return BOOL(SendMessage(ACM_OPENW, 0, 0)); }
  BOOL IsPlaying() const { return BOOL(SendMessage(ACM_ISPLAYING)); }
};

// Meant for a dialog's data exchange, where dx->m_bSaveAndValidate sets the direction and id names
// the control.
void DDX_DateTimeCtrl(CDataExchange* dx, int id, SYSTEMTIME& value);
