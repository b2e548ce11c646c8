// Dragging files out of a window: CCustomOleDataSource offers a list of
// paths in the shell file-list format, CCustomOleDropSource runs the drag,
// and CDropWnd is the translucent picture that follows the pointer.
#pragma once

#include "platform/mfc/dc.h"
#include "platform/mfc/ole_classes.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/gdi.h"
#include "qorltools/framework/shell_pidl.h"

// The picture's timer (50 ms) and its constant opacity.
inline constexpr UINT_PTR kDropWndTimer = 621;
inline constexpr BYTE kDropWndAlpha = 192;

class CDropWnd : public CWnd {
  DECLARE_DYNAMIC(CDropWnd)
 public:
  CDropWnd() = default;
  // Takes the picture, deleted with the window object.
  explicit CDropWnd(CBitmap* picture) : m_picture(picture) {}
  ~CDropWnd() override;

  // The layered popup at the pointer, with the library's picture of one or
  // several files unless one was given; false when no window was made.
  BOOL Create(bool several);
  // Puts the picture centred on the pointer.
  void MoveWindow();

  CBitmap* GetPicture() const { return m_picture; }
  CSize GetPictureSize() const { return m_size; }
  CPoint GetLastPosition() const { return m_last; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  using UpdateLayered = BOOL (*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*, DWORD);
  // The library's picture, premultiplied; false when it cannot be made.
  bool LoadPicture(bool several);

  CPoint m_last{-1000000, -1000000};
  CSize m_size{0, 0};
  CBitmap* m_picture = nullptr;
  UpdateLayered m_update = nullptr;
};

class CCustomOleDropSource : public COleDropSource {
  DECLARE_DYNAMIC(CCustomOleDropSource)
 public:
  // With a picture window, creates it (several: more than one file).
  explicit CCustomOleDropSource(CDropWnd* picture = nullptr, bool several = false);
  ~CCustomOleDropSource() override;

  SCODE GiveFeedback(DROPEFFECT effect) override;

 private:
  CDropWnd* m_picture;
};

class CCustomOleDataSource : public COleDataSource {
  DECLARE_DYNAMIC(CCustomOleDataSource)
 public:
  CCustomOleDataSource() = default;
  ~CCustomOleDataSource() override = default;

  // Offers the paths as CF_HDROP with the point (non-client coordinates);
  // the block, null for no paths.
  HGLOBAL InitFilesDrop(const CShellPathArray& paths, CPoint point);
  // Offers "Preferred DropEffect".
  HGLOBAL InitPrefDropEffect(DROPEFFECT effect);
  // Drags the paths out with the picture window (null for none); the
  // effect the target chose, 0 when cancelled or without paths.
  DROPEFFECT DoFilesDrop(const CShellPathArray& paths, CPoint point, CDropWnd* picture, DWORD allowedEffects);

 private:
  HGLOBAL m_files = nullptr;
};
