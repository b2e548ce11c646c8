// CWaitingTreeCtrl: a custom tree whose branches are filled only when they
// are first opened. While a branch fills, a wait item ("Loading...")
// stands under it; a subclass supplies the filling (PopulateItem) and may
// ask for a branch to be emptied and filled anew each time it is closed
// (WantsRefresh).
#pragma once

#include "qorltools/controls/custom_tree.h"
#include "qorltools/runtime/xstring.h"

class CWaitingTreeCtrl : public CCustomTree {
  DECLARE_DYNAMIC(CWaitingTreeCtrl)
 public:
  explicit CWaitingTreeCtrl(int mode = 0);
  ~CWaitingTreeCtrl() override = default;

  // ---- Virtual operations, after those of the custom tree ----
  // Whether a closed branch is emptied, to be filled again when reopened.
  virtual int WantsRefresh(HTREEITEM item) { (void)item; return 0; }
  // Fills the item's children (the top level for TVI_ROOT); non-zero on
  // success.
  virtual int PopulateItem(HTREEITEM item) = 0;

  void PopulateRoot();
  void RefreshSubItems(HTREEITEM item);
  void DeleteChildren(HTREEITEM item);
  bool HasNoChildren(HTREEITEM item) const { return GetChildItem(item) == nullptr; }

  void SetWaitMessage(const wchar_t* text, HICON icon);
  void ShowWaitMessage() { m_drawWait = true; }
  HTREEITEM GetWaitItem() const { return m_waitItem; }
  void SetAnimationDelay(unsigned int) {}

  // Progress of the filling, for subclasses.
  void SetPopulationCount(int total, int done) { m_total = total, m_done = done; }
  void IncreasePopulation(int n) { m_done += n; }
  void UpdatePopulation(int n) { m_done = n; }
  int GetPopulationCount(int* total) const {
    if (total != nullptr) *total = m_total;
    return m_done;
  }

  // The rectangle of the item's icon; false without a normal image list or
  // for an item out of view.
  bool GetItemImageRect(HTREEITEM item, RECT* rect);
  // Paints the wait item's icon rectangle.
  void DrawUserIcon();

  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 protected:
  void PreExpandItem(HTREEITEM item);
  void ExpandItem(HTREEITEM item);
  // TVN_ITEMEXPANDING; non-zero refuses.
  LRESULT OnItemExpanding(const NMTREEVIEWW* tv);
  void OnItemExpanded(const NMTREEVIEWW* tv);

  CXTString<wchar_t> m_waitText;
  bool m_drawWait = false;
  HICON m_waitIcon = nullptr;
  int m_done = 0;
  int m_total = 0;
  HTREEITEM m_waitItem = nullptr;
  HTREEITEM m_filling = nullptr;
};
