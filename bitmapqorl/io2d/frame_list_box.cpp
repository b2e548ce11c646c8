/*
 * Fills a multiple-selection list box with frame numbers and reads or sets the selection by window
 * messages; without a window the calls do nothing or report no frames.
 */
#include "bitmapqorl/io2d/frame_list_box.h"

#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "platform/win32/common_controls.h"

void CFrameListBox::SetFrames(CFrameBitmap* frames) {
  if (m_hWnd == nullptr) return;
  ::SendMessageW(m_hWnd, LB_RESETCONTENT, 0, 0);
  const int count = frames != nullptr ? frames->GetFrameNbr() : 0;
  for (int i = 0; i < count; ++i) {
    CXTString<wchar_t> name;
    // Shown from 1, indexed from 0: the entry "1" is frame 0 for GetSelection and Select.
    name.Format(L"%d", i + 1);
    ::SendMessageW(m_hWnd, LB_ADDSTRING, 0, LPARAM(static_cast<const wchar_t*>(name)));
  }
}

int CFrameListBox::GetFrameCount() const {
  return m_hWnd != nullptr ? int(::SendMessageW(m_hWnd, LB_GETCOUNT, 0, 0)) : 0;
}

std::vector<int> CFrameListBox::GetSelection() const {
  std::vector<int> selected;
  const int count = GetFrameCount();
  for (int i = 0; i < count; ++i)
    if (::SendMessageW(m_hWnd, LB_GETSEL, WPARAM(i), 0) > 0) selected.push_back(i);
  return selected;
}

void CFrameListBox::SelectAll() {
  // Index -1 applies the state to all entries.
  if (m_hWnd != nullptr) ::SendMessageW(m_hWnd, LB_SETSEL, TRUE, LPARAM(-1));
}

void CFrameListBox::Select(int frame, bool selected) {
  if (m_hWnd != nullptr) ::SendMessageW(m_hWnd, LB_SETSEL, selected ? TRUE : FALSE, LPARAM(frame));
}
