// The framework's objects of the item views: CHeaderCtrl, CListCtrl and
// CTreeCtrl, each a CWnd that wraps its control's messages. Texts come back
// as std::wstring; image lists are passed and returned by handle.
#pragma once

#include <string>

#include "platform/mfc/control_classes.h"
#include "platform/mfc/geometry_types.h"
#include "platform/mfc/image_list.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/item_views.h"

// The position of a selected item in a list's walk (the index plus one; null ends it).
struct POSITION_;
using POSITION = POSITION_*;

// A child the control makes and destroys itself (a label's edit box, a
// list's header) as an object of the control's own: it names the window
// without owning it.
template <typename T>
class CBorrowedWnd {
 public:
  CBorrowedWnd() = default;
  CBorrowedWnd(const CBorrowedWnd&) = delete;
  CBorrowedWnd& operator=(const CBorrowedWnd&) = delete;
  ~CBorrowedWnd() { m_wnd.m_hWnd = nullptr; }
  T* Of(HWND hwnd) const {
    m_wnd.m_hWnd = hwnd;
    return hwnd != nullptr ? &m_wnd : nullptr;
  }

 private:
  mutable T m_wnd;
};

class CHeaderCtrl : public CWnd {
  DECLARE_DYNAMIC(CHeaderCtrl)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) { return CWnd::Create(WC_HEADER, nullptr, style, rect, parent, id); }
  int GetItemCount() const { return int(SendMessage(HDM_GETITEMCOUNT)); }
  int InsertItem(int index, HDITEMW* item) { return int(SendMessage(HDM_INSERTITEMW, WPARAM(index), LPARAM(item))); }
  BOOL DeleteItem(int index) { return BOOL(SendMessage(HDM_DELETEITEM, WPARAM(index))); }
  BOOL GetItem(int index, HDITEMW* item) const { return BOOL(SendMessage(HDM_GETITEMW, WPARAM(index), LPARAM(item))); }
  BOOL SetItem(int index, HDITEMW* item) { return BOOL(SendMessage(HDM_SETITEMW, WPARAM(index), LPARAM(item))); }
  BOOL GetItemRect(int index, RECT* rect) const { return BOOL(SendMessage(HDM_GETITEMRECT, WPARAM(index), LPARAM(rect))); }
  BOOL Layout(HDLAYOUT* layout) { return BOOL(SendMessage(HDM_LAYOUT, 0, LPARAM(layout))); }
  int HitTest(HDHITTESTINFO* info) { return int(SendMessage(HDM_HITTEST, 0, LPARAM(info))); }
  int OrderToIndex(int order) const { return int(SendMessage(HDM_ORDERTOINDEX, WPARAM(order))); }
  BOOL GetOrderArray(int* order, int count) const { return BOOL(SendMessage(HDM_GETORDERARRAY, WPARAM(count), LPARAM(order))); }
  BOOL SetOrderArray(int count, int* order) { return BOOL(SendMessage(HDM_SETORDERARRAY, WPARAM(count), LPARAM(order))); }
  HIMAGELIST SetImageList(CImageList* list) { return HIMAGELIST(SendMessage(HDM_SETIMAGELIST, 0, LPARAM(Handle(list)))); }
  HIMAGELIST GetImageList() const { return HIMAGELIST(SendMessage(HDM_GETIMAGELIST)); }

 protected:
  static HIMAGELIST Handle(CImageList* list) { return list != nullptr ? list->m_hImageList : nullptr; }
};

class CListCtrl : public CWnd {
  DECLARE_DYNAMIC(CListCtrl)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) { return CWnd::Create(WC_LISTVIEW, nullptr, style, rect, parent, id); }
  BOOL CreateEx(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::CreateEx(exStyle, WC_LISTVIEW, nullptr, style, rect, parent, id);
  }

  // Columns.
  int InsertColumn(int index, const LVCOLUMNW* column) { return int(SendMessage(LVM_INSERTCOLUMNW, WPARAM(index), LPARAM(column))); }
  int InsertColumn(int index, LPCWSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
  BOOL DeleteColumn(int index) { return BOOL(SendMessage(LVM_DELETECOLUMN, WPARAM(index))); }
  BOOL GetColumn(int index, LVCOLUMNW* column) const { return BOOL(SendMessage(LVM_GETCOLUMNW, WPARAM(index), LPARAM(column))); }
  BOOL SetColumn(int index, const LVCOLUMNW* column) { return BOOL(SendMessage(LVM_SETCOLUMNW, WPARAM(index), LPARAM(column))); }
  int GetColumnWidth(int index) const { return int(SendMessage(LVM_GETCOLUMNWIDTH, WPARAM(index))); }
  BOOL SetColumnWidth(int index, int width) { return BOOL(SendMessage(LVM_SETCOLUMNWIDTH, WPARAM(index), MAKELPARAM(WORD(width), 0))); }
  BOOL GetColumnOrderArray(int* order, int count = -1) const;
  BOOL SetColumnOrderArray(int count, int* order) { return BOOL(SendMessage(LVM_SETCOLUMNORDERARRAY, WPARAM(count), LPARAM(order))); }
  CHeaderCtrl* GetHeaderCtrl() const { return m_header.Of(HWND(SendMessage(LVM_GETHEADER))); }

  // Items.
  int GetItemCount() const { return int(SendMessage(LVM_GETITEMCOUNT)); }
  BOOL SetItemCount(int count) { return BOOL(SendMessage(LVM_SETITEMCOUNT, WPARAM(count))); }
  BOOL SetItemCountEx(int count, DWORD flags = LVSICF_NOINVALIDATEALL) {
    return BOOL(SendMessage(LVM_SETITEMCOUNT, WPARAM(count), LPARAM(flags)));
  }
  int InsertItem(const LVITEMW* item) { return int(SendMessage(LVM_INSERTITEMW, 0, LPARAM(item))); }
  int InsertItem(int index, LPCWSTR text) { return InsertItem(LVIF_TEXT, index, text, 0, 0, 0, 0); }
  int InsertItem(int index, LPCWSTR text, int image) { return InsertItem(LVIF_TEXT | LVIF_IMAGE, index, text, 0, 0, image, 0); }
  int InsertItem(UINT mask, int index, LPCWSTR text, UINT state, UINT stateMask, int image, LPARAM param);
  BOOL DeleteItem(int index) { return BOOL(SendMessage(LVM_DELETEITEM, WPARAM(index))); }
  BOOL DeleteAllItems() { return BOOL(SendMessage(LVM_DELETEALLITEMS)); }
  BOOL GetItem(LVITEMW* item) const { return BOOL(SendMessage(LVM_GETITEMW, 0, LPARAM(item))); }
  BOOL SetItem(const LVITEMW* item) { return BOOL(SendMessage(LVM_SETITEMW, 0, LPARAM(item))); }
  BOOL SetItem(int index, int subItem, UINT mask, LPCWSTR text, int image, UINT state, UINT stateMask, LPARAM param);
  std::wstring GetItemText(int index, int subItem) const;
  int GetItemText(int index, int subItem, LPWSTR buffer, int length) const;
  BOOL SetItemText(int index, int subItem, LPCWSTR text);
  DWORD_PTR GetItemData(int index) const;
  BOOL SetItemData(int index, DWORD_PTR data) { return SetItem(index, 0, LVIF_PARAM, nullptr, 0, 0, 0, LPARAM(data)); }
  UINT GetItemState(int index, UINT mask) const { return UINT(SendMessage(LVM_GETITEMSTATE, WPARAM(index), LPARAM(mask))); }
  BOOL SetItemState(int index, UINT state, UINT mask);
  BOOL SetItemState(int index, LVITEMW* item) { return BOOL(SendMessage(LVM_SETITEMSTATE, WPARAM(index), LPARAM(item))); }
  // Check boxes are state images 1 (clear) and 2 (checked).
  BOOL GetCheck(int index) const { return (GetItemState(index, LVIS_STATEIMAGEMASK) >> 12) == 2; }
  BOOL SetCheck(int index, BOOL check = TRUE) { return SetItemState(index, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK); }
  int FindItem(LVFINDINFOW* find, int start = -1) const { return int(SendMessage(LVM_FINDITEMW, WPARAM(start), LPARAM(find))); }

  // Selection.
  int GetNextItem(int index, int flags) const { return int(SendMessage(LVM_GETNEXTITEM, WPARAM(index), MAKELPARAM(WORD(flags), 0))); }
  UINT GetSelectedCount() const { return UINT(SendMessage(LVM_GETSELECTEDCOUNT)); }
  POSITION GetFirstSelectedItemPosition() const;
  int GetNextSelectedItem(POSITION& position) const;
  int GetSelectionMark() const { return int(SendMessage(LVM_GETSELECTIONMARK)); }
  int SetSelectionMark(int index) { return int(SendMessage(LVM_SETSELECTIONMARK, 0, LPARAM(index))); }
  int GetHotItem() const { return int(SendMessage(LVM_GETHOTITEM)); }
  int SetHotItem(int index) { return int(SendMessage(LVM_SETHOTITEM, WPARAM(index))); }

  // Order, view and place.
  BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data) { return BOOL(SendMessage(LVM_SORTITEMS, WPARAM(data), LPARAM(compare))); }
  BOOL SortItemsEx(PFNLVCOMPARE compare, DWORD_PTR data) { return BOOL(SendMessage(LVM_SORTITEMSEX, WPARAM(data), LPARAM(compare))); }
  BOOL Arrange(UINT code) { return BOOL(SendMessage(LVM_ARRANGE, WPARAM(code))); }
  BOOL EnsureVisible(int index, BOOL partialOk) { return BOOL(SendMessage(LVM_ENSUREVISIBLE, WPARAM(index), LPARAM(partialOk))); }
  BOOL Scroll(CSize size) { return BOOL(SendMessage(LVM_SCROLL, WPARAM(size.cx), LPARAM(size.cy))); }
  BOOL RedrawItems(int first, int last) { return BOOL(SendMessage(LVM_REDRAWITEMS, WPARAM(first), LPARAM(last))); }
  BOOL Update(int index) { return BOOL(SendMessage(LVM_UPDATE, WPARAM(index))); }
  BOOL GetItemRect(int index, RECT* rect, UINT code) const;
  BOOL GetSubItemRect(int index, int subItem, int code, CRect& rect) const;
  BOOL GetItemPosition(int index, POINT* point) const { return BOOL(SendMessage(LVM_GETITEMPOSITION, WPARAM(index), LPARAM(point))); }
  BOOL SetItemPosition(int index, POINT point) {
    return BOOL(SendMessage(LVM_SETITEMPOSITION, WPARAM(index), MAKELPARAM(WORD(point.x), WORD(point.y))));
  }
  BOOL GetViewRect(RECT* rect) const { return BOOL(SendMessage(LVM_GETVIEWRECT, 0, LPARAM(rect))); }
  int HitTest(LVHITTESTINFO* info) const { return int(SendMessage(LVM_HITTEST, 0, LPARAM(info))); }
  int HitTest(CPoint point, UINT* flags = nullptr) const;
  int SubItemHitTest(LVHITTESTINFO* info) { return int(SendMessage(LVM_SUBITEMHITTEST, 0, LPARAM(info))); }
  int GetTopIndex() const { return int(SendMessage(LVM_GETTOPINDEX)); }
  int GetCountPerPage() const { return int(SendMessage(LVM_GETCOUNTPERPAGE)); }
  DWORD GetView() const { return DWORD(SendMessage(LVM_GETVIEW)); }
  int SetView(DWORD view) { return int(SendMessage(LVM_SETVIEW, WPARAM(view))); }
  int GetStringWidth(LPCWSTR text) const { return int(SendMessage(LVM_GETSTRINGWIDTHW, 0, LPARAM(text))); }
  BOOL SetInsertMark(LVINSERTMARK* mark) { return BOOL(SendMessage(LVM_SETINSERTMARK, 0, LPARAM(mark))); }
  BOOL GetInsertMark(LVINSERTMARK* mark) const { return BOOL(SendMessage(LVM_GETINSERTMARK, 0, LPARAM(mark))); }

  // Looks.
  HIMAGELIST SetImageList(CImageList* list, int kind) {
    return HIMAGELIST(SendMessage(LVM_SETIMAGELIST, WPARAM(kind), LPARAM(list != nullptr ? list->m_hImageList : nullptr)));
  }
  HIMAGELIST GetImageList(int kind) const { return HIMAGELIST(SendMessage(LVM_GETIMAGELIST, WPARAM(kind))); }
  DWORD GetExtendedStyle() const { return DWORD(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
  DWORD SetExtendedStyle(DWORD style) { return DWORD(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LPARAM(style))); }
  COLORREF GetBkColor() const { return COLORREF(SendMessage(LVM_GETBKCOLOR)); }
  BOOL SetBkColor(COLORREF color) { return BOOL(SendMessage(LVM_SETBKCOLOR, 0, LPARAM(color))); }
  COLORREF GetTextColor() const { return COLORREF(SendMessage(LVM_GETTEXTCOLOR)); }
  BOOL SetTextColor(COLORREF color) { return BOOL(SendMessage(LVM_SETTEXTCOLOR, 0, LPARAM(color))); }
  COLORREF GetTextBkColor() const { return COLORREF(SendMessage(LVM_GETTEXTBKCOLOR)); }
  BOOL SetTextBkColor(COLORREF color) { return BOOL(SendMessage(LVM_SETTEXTBKCOLOR, 0, LPARAM(color))); }

  // Label editing.
  CEdit* EditLabel(int index) { return m_labelEdit.Of(HWND(SendMessage(LVM_EDITLABELW, WPARAM(index)))); }
  CEdit* GetEditControl() const { return m_labelEdit.Of(HWND(SendMessage(LVM_GETEDITCONTROL))); }

 private:
  CBorrowedWnd<CEdit> m_labelEdit;
  CBorrowedWnd<CHeaderCtrl> m_header;
};

// The framework's richer list: cells ask overridable hooks for their
// colours and font; the list's own header is the header control.
class CMFCListCtrl : public CListCtrl {
  DECLARE_DYNAMIC(CMFCListCtrl)
 public:
  virtual CHeaderCtrl& GetHeaderCtrl() { return *CListCtrl::GetHeaderCtrl(); }
  virtual COLORREF OnGetCellTextColor(int, int) { return GetTextColor(); }
  virtual COLORREF OnGetCellBkColor(int, int) { return GetBkColor(); }
  // Null: the list's own font.
  virtual HFONT OnGetCellFont(int, int, DWORD_PTR = 0) { return nullptr; }
};

class CTreeCtrl : public CWnd {
  DECLARE_DYNAMIC(CTreeCtrl)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) { return CWnd::Create(WC_TREEVIEW, nullptr, style, rect, parent, id); }
  BOOL CreateEx(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::CreateEx(exStyle, WC_TREEVIEW, nullptr, style, rect, parent, id);
  }

  // Items.
  HTREEITEM InsertItem(TVINSERTSTRUCTW* insert) { return HTREEITEM(SendMessage(TVM_INSERTITEMW, 0, LPARAM(insert))); }
  HTREEITEM InsertItem(UINT mask, LPCWSTR text, int image, int selectedImage, UINT state, UINT stateMask, LPARAM param,
                       HTREEITEM parent, HTREEITEM after);
  HTREEITEM InsertItem(LPCWSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST) {
    return InsertItem(TVIF_TEXT, text, 0, 0, 0, 0, 0, parent, after);
  }
  HTREEITEM InsertItem(LPCWSTR text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST) {
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, text, image, selectedImage, 0, 0, 0, parent, after);
  }
  BOOL DeleteItem(HTREEITEM item) { return BOOL(SendMessage(TVM_DELETEITEM, 0, LPARAM(item))); }
  BOOL DeleteAllItems() { return BOOL(SendMessage(TVM_DELETEITEM, 0, LPARAM(TVI_ROOT))); }
  UINT GetCount() const { return UINT(SendMessage(TVM_GETCOUNT)); }
  BOOL GetItem(TVITEMW* item) const { return BOOL(SendMessage(TVM_GETITEMW, 0, LPARAM(item))); }
  BOOL SetItem(TVITEMW* item) { return BOOL(SendMessage(TVM_SETITEMW, 0, LPARAM(item))); }
  BOOL SetItem(HTREEITEM item, UINT mask, LPCWSTR text, int image, int selectedImage, UINT state, UINT stateMask, LPARAM param);
  std::wstring GetItemText(HTREEITEM item) const;
  BOOL SetItemText(HTREEITEM item, LPCWSTR text) { return SetItem(item, TVIF_TEXT, text, 0, 0, 0, 0, 0); }
  DWORD_PTR GetItemData(HTREEITEM item) const;
  BOOL SetItemData(HTREEITEM item, DWORD_PTR data) { return SetItem(item, TVIF_PARAM, nullptr, 0, 0, 0, 0, LPARAM(data)); }
  UINT GetItemState(HTREEITEM item, UINT mask) const { return UINT(SendMessage(TVM_GETITEMSTATE, WPARAM(item), LPARAM(mask))); }
  BOOL SetItemState(HTREEITEM item, UINT state, UINT mask) { return SetItem(item, TVIF_STATE, nullptr, 0, 0, state, mask, 0); }
  BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
  BOOL SetItemImage(HTREEITEM item, int image, int selectedImage) {
    return SetItem(item, TVIF_IMAGE | TVIF_SELECTEDIMAGE, nullptr, image, selectedImage, 0, 0, 0);
  }
  BOOL ItemHasChildren(HTREEITEM item) const;
  // Check boxes are state images 1 (clear) and 2 (checked).
  BOOL GetCheck(HTREEITEM item) const { return (GetItemState(item, TVIS_STATEIMAGEMASK) >> 12) == 2; }
  BOOL SetCheck(HTREEITEM item, BOOL check = TRUE) {
    return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), TVIS_STATEIMAGEMASK);
  }

  // Walking.
  HTREEITEM GetNextItem(HTREEITEM item, UINT code) const { return HTREEITEM(SendMessage(TVM_GETNEXTITEM, code, LPARAM(item))); }
  HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
  HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
  HTREEITEM GetPrevSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
  HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
  HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
  HTREEITEM GetNextVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXTVISIBLE); }
  HTREEITEM GetPrevVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUSVISIBLE); }
  HTREEITEM GetLastVisibleItem() const { return GetNextItem(nullptr, TVGN_LASTVISIBLE); }
  HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
  HTREEITEM GetDropHilightItem() const { return GetNextItem(nullptr, TVGN_DROPHILITE); }

  // Selection and expanding.
  BOOL Select(HTREEITEM item, UINT code) { return BOOL(SendMessage(TVM_SELECTITEM, code, LPARAM(item))); }
  BOOL SelectItem(HTREEITEM item) { return Select(item, TVGN_CARET); }
  BOOL SelectDropTarget(HTREEITEM item) { return Select(item, TVGN_DROPHILITE); }
  BOOL SelectSetFirstVisible(HTREEITEM item) { return Select(item, TVGN_FIRSTVISIBLE); }
  UINT GetSelectedCount() const { return UINT(SendMessage(TVM_GETSELECTEDCOUNT)); }
  BOOL Expand(HTREEITEM item, UINT code) { return BOOL(SendMessage(TVM_EXPAND, code, LPARAM(item))); }
  BOOL EnsureVisible(HTREEITEM item) { return BOOL(SendMessage(TVM_ENSUREVISIBLE, 0, LPARAM(item))); }
  BOOL SortChildren(HTREEITEM item) { return BOOL(SendMessage(TVM_SORTCHILDREN, 0, LPARAM(item))); }
  BOOL SortChildrenCB(TVSORTCB* sort) { return BOOL(SendMessage(TVM_SORTCHILDRENCB, 0, LPARAM(sort))); }

  // Place and looks.
  BOOL GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly) const;
  HTREEITEM HitTest(CPoint point, UINT* flags = nullptr) const;
  HTREEITEM HitTest(TVHITTESTINFO* info) const { return HTREEITEM(SendMessage(TVM_HITTEST, 0, LPARAM(info))); }
  UINT GetVisibleCount() const { return UINT(SendMessage(TVM_GETVISIBLECOUNT)); }
  UINT GetIndent() const { return UINT(SendMessage(TVM_GETINDENT)); }
  void SetIndent(UINT indent) { SendMessage(TVM_SETINDENT, indent); }
  SHORT GetItemHeight() const { return SHORT(SendMessage(TVM_GETITEMHEIGHT)); }
  SHORT SetItemHeight(SHORT height) { return SHORT(SendMessage(TVM_SETITEMHEIGHT, WPARAM(WORD(height)))); }
  HIMAGELIST SetImageList(CImageList* list, int kind) {
    return HIMAGELIST(SendMessage(TVM_SETIMAGELIST, WPARAM(kind), LPARAM(list != nullptr ? list->m_hImageList : nullptr)));
  }
  HIMAGELIST GetImageList(int kind) const { return HIMAGELIST(SendMessage(TVM_GETIMAGELIST, WPARAM(kind))); }
  COLORREF SetBkColor(COLORREF color) { return COLORREF(SendMessage(TVM_SETBKCOLOR, 0, LPARAM(color))); }
  COLORREF GetBkColor() const { return COLORREF(SendMessage(TVM_GETBKCOLOR)); }
  COLORREF SetTextColor(COLORREF color) { return COLORREF(SendMessage(TVM_SETTEXTCOLOR, 0, LPARAM(color))); }
  COLORREF GetTextColor() const { return COLORREF(SendMessage(TVM_GETTEXTCOLOR)); }
  COLORREF SetLineColor(COLORREF color = CLR_DEFAULT) { return COLORREF(SendMessage(TVM_SETLINECOLOR, 0, LPARAM(color))); }
  COLORREF GetLineColor() const { return COLORREF(SendMessage(TVM_GETLINECOLOR)); }
  BOOL SetInsertMark(HTREEITEM item, BOOL after = TRUE) { return BOOL(SendMessage(TVM_SETINSERTMARK, WPARAM(after), LPARAM(item))); }

  // Label editing.
  CEdit* EditLabel(HTREEITEM item) { return m_labelEdit.Of(HWND(SendMessage(TVM_EDITLABELW, 0, LPARAM(item)))); }
  CEdit* GetEditControl() const { return m_labelEdit.Of(HWND(SendMessage(TVM_GETEDITCONTROL))); }
  BOOL EndEditLabelNow(BOOL cancel) { return BOOL(SendMessage(TVM_ENDEDITLABELNOW, WPARAM(cancel))); }

 private:
  CBorrowedWnd<CEdit> m_labelEdit;
};
