#include "platform/mfc/item_view_classes.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <vector>

IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CMFCListCtrl, CListCtrl)
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

namespace {

// Reads a text of unknown length through a message that fills a buffer,
// growing the buffer until the text fits.
template <typename Fill>
std::wstring ReadGrowing(Fill fill) {
  std::vector<wchar_t> buffer(256);
  for (;;) {
    buffer[0] = L'\0';
    const int n = fill(buffer.data(), int(buffer.size()));
    if (n < int(buffer.size()) - 1 || buffer.size() >= (1u << 20)) return std::wstring(buffer.data(), size_t(std::max(0, n)));
    buffer.resize(buffer.size() * 4);
  }
}

}  // namespace

// ---- CListCtrl ----

int CListCtrl::InsertColumn(int index, LPCWSTR heading, int format, int width, int subItem) {
  LVCOLUMNW c{};
  c.mask = LVCF_TEXT | LVCF_FMT;
  c.pszText = const_cast<LPWSTR>(heading);
  c.fmt = format;
  if (width != -1) c.mask |= LVCF_WIDTH, c.cx = width;
  if (subItem != -1) c.mask |= LVCF_SUBITEM, c.iSubItem = subItem;
  return InsertColumn(index, &c);
}

BOOL CListCtrl::GetColumnOrderArray(int* order, int count) const {
  if (count == -1) {
    CHeaderCtrl* header = GetHeaderCtrl();
    if (header == nullptr) return FALSE;
    count = header->GetItemCount();
  }
  return BOOL(SendMessage(LVM_GETCOLUMNORDERARRAY, WPARAM(count), LPARAM(order)));
}

int CListCtrl::InsertItem(UINT mask, int index, LPCWSTR text, UINT state, UINT stateMask, int image, LPARAM param) {
  LVITEMW item{};
  item.mask = mask;
  item.iItem = index;
  item.pszText = const_cast<LPWSTR>(text);
  item.state = state;
  item.stateMask = stateMask;
  item.iImage = image;
  item.lParam = param;
  return InsertItem(&item);
}

BOOL CListCtrl::SetItem(int index, int subItem, UINT mask, LPCWSTR text, int image, UINT state, UINT stateMask, LPARAM param) {
  LVITEMW item{};
  item.mask = mask;
  item.iItem = index;
  item.iSubItem = subItem;
  item.pszText = const_cast<LPWSTR>(text);
  item.iImage = image;
  item.state = state;
  item.stateMask = stateMask;
  item.lParam = param;
  return SetItem(&item);
}

std::wstring CListCtrl::GetItemText(int index, int subItem) const {
  return ReadGrowing([&](LPWSTR buffer, int size) { return GetItemText(index, subItem, buffer, size); });
}

int CListCtrl::GetItemText(int index, int subItem, LPWSTR buffer, int length) const {
  LVITEMW item{};
  item.iSubItem = subItem;
  item.pszText = buffer;
  item.cchTextMax = length;
  return int(SendMessage(LVM_GETITEMTEXTW, WPARAM(index), LPARAM(&item)));
}

BOOL CListCtrl::SetItemText(int index, int subItem, LPCWSTR text) {
  LVITEMW item{};
  item.iSubItem = subItem;
  item.pszText = const_cast<LPWSTR>(text);
  return BOOL(SendMessage(LVM_SETITEMTEXTW, WPARAM(index), LPARAM(&item)));
}

DWORD_PTR CListCtrl::GetItemData(int index) const {
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = index;
  return GetItem(&item) ? DWORD_PTR(item.lParam) : 0;
}

BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask) {
  LVITEMW item{};
  item.state = state;
  item.stateMask = mask;
  return SetItemState(index, &item);
}

POSITION CListCtrl::GetFirstSelectedItemPosition() const {
  const int first = GetNextItem(-1, LVNI_SELECTED);
  return first < 0 ? nullptr : reinterpret_cast<POSITION>(intptr_t(first) + 1);
}

int CListCtrl::GetNextSelectedItem(POSITION& position) const {
  const int index = int(reinterpret_cast<intptr_t>(position)) - 1;
  const int next = GetNextItem(index, LVNI_SELECTED);
  position = next < 0 ? nullptr : reinterpret_cast<POSITION>(intptr_t(next) + 1);
  return index;
}

BOOL CListCtrl::GetItemRect(int index, RECT* rect, UINT code) const {
  if (rect == nullptr) return FALSE;
  rect->left = LONG(code);
  return BOOL(SendMessage(LVM_GETITEMRECT, WPARAM(index), LPARAM(rect)));
}

BOOL CListCtrl::GetSubItemRect(int index, int subItem, int code, CRect& rect) const {
  rect.left = code;
  rect.top = subItem;
  return BOOL(SendMessage(LVM_GETSUBITEMRECT, WPARAM(index), LPARAM(static_cast<RECT*>(&rect))));
}

int CListCtrl::HitTest(CPoint point, UINT* flags) const {
  LVHITTESTINFO info{};
  info.pt = point;
  const int index = HitTest(&info);
  if (flags != nullptr) *flags = info.flags;
  return index;
}

// ---- CTreeCtrl ----

HTREEITEM CTreeCtrl::InsertItem(UINT mask, LPCWSTR text, int image, int selectedImage, UINT state, UINT stateMask, LPARAM param,
                                HTREEITEM parent, HTREEITEM after) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = after;
  insert.item.mask = mask;
  insert.item.pszText = const_cast<LPWSTR>(text);
  insert.item.iImage = image;
  insert.item.iSelectedImage = selectedImage;
  insert.item.state = state;
  insert.item.stateMask = stateMask;
  insert.item.lParam = param;
  return InsertItem(&insert);
}

BOOL CTreeCtrl::SetItem(HTREEITEM item, UINT mask, LPCWSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                        LPARAM param) {
  TVITEMW t{};
  t.hItem = item;
  t.mask = mask | TVIF_HANDLE;
  t.pszText = const_cast<LPWSTR>(text);
  t.iImage = image;
  t.iSelectedImage = selectedImage;
  t.state = state;
  t.stateMask = stateMask;
  t.lParam = param;
  return SetItem(&t);
}

std::wstring CTreeCtrl::GetItemText(HTREEITEM item) const {
  return ReadGrowing([&](LPWSTR buffer, int size) {
    TVITEMW t{};
    t.mask = TVIF_TEXT | TVIF_HANDLE;
    t.hItem = item;
    t.pszText = buffer;
    t.cchTextMax = size;
    return GetItem(&t) ? int(std::wcslen(buffer)) : 0;
  });
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
  TVITEMW t{};
  t.mask = TVIF_PARAM | TVIF_HANDLE;
  t.hItem = item;
  return GetItem(&t) ? DWORD_PTR(t.lParam) : 0;
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const {
  TVITEMW t{};
  t.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
  t.hItem = item;
  if (!GetItem(&t)) return FALSE;
  image = t.iImage, selectedImage = t.iSelectedImage;
  return TRUE;
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const {
  TVITEMW t{};
  t.mask = TVIF_CHILDREN | TVIF_HANDLE;
  t.hItem = item;
  return GetItem(&t) && t.cChildren != 0;
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly) const {
  if (rect == nullptr) return FALSE;
  std::memcpy(rect, &item, sizeof(item));  // the item goes in where the rectangle comes back
  return BOOL(SendMessage(TVM_GETITEMRECT, WPARAM(textOnly), LPARAM(rect)));
}

HTREEITEM CTreeCtrl::HitTest(CPoint point, UINT* flags) const {
  TVHITTESTINFO info{};
  info.pt = point;
  HTREEITEM item = HitTest(&info);
  if (flags != nullptr) *flags = info.flags;
  return item;
}
