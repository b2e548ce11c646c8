// CCustomListCtrl: the list control base of the system. It turns the list's
// custom-draw notification into virtual hooks (per paint, per item and per
// cell, before and after drawing, with per-item and per-cell fonts and
// colours), lets the user reorder the selected items by dragging them to an
// insertion mark with automatic scrolling, and offers text search, cell
// hit-testing and selection helpers.
#pragma once

#include "platform/mfc/dc.h"
#include "platform/mfc/item_view_classes.h"
#include "qorltools/runtime/xstring.h"

// Bits of the list flags.
enum CUSTOM_LIST_FLAGS : int {
  CUSTOMLIST_REORDER = 0x1,
  CUSTOMLIST_DRAGGING = 0x10000,
  CUSTOMLIST_BUTTON_DRAG = 0x20000,
  CUSTOMLIST_ASK_ORDER_BEGIN = 0x40000,
  CUSTOMLIST_REORDER_REFUSED = 0x80000,
};

enum _LIST_SELECTION_MODE : int {
  LIST_SELECT_ALL = 0,
  LIST_DESELECT_ALL = 1,
  LIST_INVERT_ALL = 2,
};

// Mark flags of SpecificDraw.
enum : int {
  LISTMARK_BEFORE = 1,  // a line on the item's top edge (left edge in icon view)
  LISTMARK_AFTER = 2,   // a line on its bottom (right) edge
  LISTMARK_ERASE = 16,  // the item is erased when invalidated
};

inline constexpr UINT_PTR kListDragTimer = 581;

class CCustomListCtrl : public CMFCListCtrl {
  DECLARE_DYNCREATE(CCustomListCtrl)
 public:
  CCustomListCtrl() = default;
  ~CCustomListCtrl() override;
  CCustomListCtrl(const CCustomListCtrl&) = delete;
  CCustomListCtrl& operator=(const CCustomListCtrl&) = delete;

  // ---- Virtual operations, in slot order ----
  virtual void SelectItems(_LIST_SELECTION_MODE mode);
  virtual void SelectedItemOrderChanged(int insertIndex, int first, int last, int selectedCount);
  virtual int OrderChangeBegin() { return 1; }
  virtual int OrderChangeEnd() { return 1; }
  virtual int IsDraw() { return 0; }
  virtual int OnDraw(CDC*) { return 0; }
  virtual int IsNotifyItemDraw() { return IsDragging() ? 1 : 0; }
  virtual int IsNotifyPostPaint() { return 0; }
  virtual int IsPostDraw() { return 0; }
  virtual int OnPostDraw(CDC*) { return 0; }
  virtual CFont* FontForItem(int, UINT, LPARAM) { return nullptr; }
  virtual COLORREF TextColorForItem(int, UINT, LPARAM) { return CLR_DEFAULT; }
  virtual COLORREF BkColorForItem(int, UINT, LPARAM) { return CLR_DEFAULT; }
  virtual int IsItemDraw(int, UINT, LPARAM) { return 0; }
  virtual int OnItemDraw(CDC*, int, UINT, LPARAM) { return 0; }
  virtual int IsNotifySubItemDraw(int, UINT, LPARAM) { return 0; }
  virtual int IsNotifyItemPostPaint(int, UINT, LPARAM) { return IsDragging() ? 1 : 0; }
  virtual int IsItemPostDraw() { return IsDragging() ? 1 : 0; }
  virtual int OnItemPostDraw(CDC* dc, int item, UINT state, LPARAM lParam);
  virtual CFont* FontForSubItem(int, int, UINT, LPARAM) { return nullptr; }
  virtual COLORREF TextColorForSubItem(int, int, UINT, LPARAM) { return CLR_DEFAULT; }
  virtual COLORREF BkColorForSubItem(int, int, UINT, LPARAM) { return CLR_DEFAULT; }
  virtual int IsSubItemDraw(int, int, UINT, LPARAM) { return 0; }
  virtual int OnSubItemDraw(CDC*, int, int, UINT, LPARAM) { return 0; }
  virtual int IsNotifySubItemPostPaint(int, int, UINT, LPARAM) { return IsDragging() ? 1 : 0; }
  virtual int IsSubItemPostDraw() { return 0; }
  virtual int OnSubItemPostDraw(CDC*, int, int, UINT, LPARAM) { return 0; }

  // ---- Flags and dragging ----
  void SetFlag(int flag, int on);
  bool IsFlagSet(int flag) const { return (m_flags & flag) == flag; }
  bool IsDragging() const { return IsFlagSet(CUSTOMLIST_DRAGGING); }
  void BeginDrag();
  void EndDrag();
  void SpecificDraw(int item, int markFlags);

  // ---- Search and hit-testing ----
  int FindItemByTxt(const CXTString<wchar_t>& text, int ignoreCase, int column, int start);
  CXTString<wchar_t> GetItemText(int item, int column) const;
  int GetFocusedItem() const;
  int CellRectFromPoint(const CPoint& point, RECT* cell, int* column);

  int GetInsertionMarkItem() const { return m_insertionMark; }
  bool IsMarkBefore() const { return m_markBefore != 0; }
  int GetMarkedItem() const { return m_markedItem; }
  int GetMarkFlags() const { return m_markFlags; }

  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  void OnDragOver(const CPoint& clientPoint, DWORD effect);
  void SetInsertionMark(int item, int before);
  int GetInsertionMark() const;
  int MoveSelectedItemsToInsertionMark();
  void PerformScroll(const CPoint& point);
  bool IsMouseInClientRect();
  int GetTopLeftItem();

 private:
  LRESULT CustomDraw(NMLVCUSTOMDRAW* cd);
  void RemoveMark();
  void OnDragTimer();

  int m_topItemCache = 0;
  int m_lowestPainted = 0;
  int m_flags = 0;
  int m_insertionMark = -1;
  int m_markBefore = 0;
  UINT_PTR m_dragTimer = UINT_PTR(-1);
  int m_scrollTicks = 0;
  // The fonts to put back (the device context's own, which the framework
  // does not wrap).
  HGDIOBJ m_savedItemFont = nullptr;
  HGDIOBJ m_savedCellFont = nullptr;
  int m_markedItem = -1;
  int m_markFlags = 0;
};
