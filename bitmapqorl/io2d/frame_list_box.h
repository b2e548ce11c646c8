// CFrameListBox: the list of the frames of an image that a dialog shows and
// selects from. This form lists the frames by number in a list box of the
// host dialog with several selections; a change of the selection reaches
// the host as the list box's own notification.
#pragma once

#include <vector>

#include "platform/mfc/wnd.h"

class CFrameBitmap;

class CFrameListBox : public CWnd {
 public:
  // Shows one entry per frame (none for null).
  void SetFrames(CFrameBitmap* frames);
  int GetFrameCount() const;
  // The selected frames, in order.
  std::vector<int> GetSelection() const;
  void SelectAll();
  void Select(int frame, bool selected);
};
