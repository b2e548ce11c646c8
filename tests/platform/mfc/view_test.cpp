// Scroll views and image lists.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/mfc/frame_wnd.h"
#include "platform/mfc/image_list.h"
#include "tests/platform/win32/window_test_support.h"

using namespace wintest;

namespace {

// Checks scroll views, masked image lists and a frame that refuses its creation. The view is
// sized, then scrolled by messages, and its OnDraw notes the viewport origin so that the test can
// compare it with the scroll position. The image test builds its bitmaps from pixel arrays with
// Strip and reads colours back from the list and from a drawn target. The frame test counts live
// objects, because the frame itself may no longer be touched.
class CCanvasView : public CScrollView {
 public:
  POINT drawnOrigin{-1, -1};
  void OnDraw(CDC* dc) override { drawnOrigin = dc->GetViewportOrg(); }
};

TEST(ScrollView, ScrollSizesSetTheBarsAndTheDrawingOrigin) {
  auto* frame = new CFrameWnd;
  ASSERT_TRUE(frame->Create(nullptr, L"Scroll", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 300, 260)));
  auto* view = new CCanvasView;  // deletes itself with its window
  ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), frame, AFX_IDW_PANE_FIRST));
  // The layout fits the first pane to the frame's client area, so the 200 by 100 rectangle given
  // to Create does not last.
  frame->RecalcLayout();
  RECT client;
  view->GetClientRect(&client);
  view->SetScrollSizes(MM_TEXT, CSize(2000, 50), CSize(100, 10), CSize(10, 1));
  EXPECT_TRUE(view->GetStyle() & WS_HSCROLL);
  EXPECT_FALSE(view->GetStyle() & WS_VSCROLL);  // everything fits vertically
  // One line of 10 and one page of 100, as given to SetScrollSizes, make 110.
  view->SendMessage(WM_HSCROLL, SB_LINEDOWN, 0);
  view->SendMessage(WM_HSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(view->GetScrollPosition().x, 110);
  view->ScrollToPosition(CPoint(100000, 0));  // kept inside the total
  view->GetClientRect(&client);
  EXPECT_EQ(view->GetScrollPosition().x, 2000 - client.right);
  view->SendMessage(WM_HSCROLL, SB_TOP, 0);
  // The tracked position travels in the high word and is absolute.
  view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 300), 0);
  EXPECT_EQ(view->GetScrollPosition().x, 300);
  view->Invalidate();
  view->UpdateWindow();
  // The origin is the scroll position negated: content at x = 300 lands on the left edge of the
  // client area.
  EXPECT_EQ(view->drawnOrigin.x, -300);
  EXPECT_EQ(view->drawnOrigin.y, 0);
  frame->DestroyWindow();
  DestroyAll();
}

// Makes a 32-bit bitmap from 0x00RRGGBB pixels; the caller owns it and must delete it.
HBITMAP Strip(const uint32_t* pixels, int w, int h) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  // A negative height means rows run from the top, in the order of the array; a positive one would
  // turn the picture upside down.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  // Rows of 32-bit pixels need no padding, so one copy covers them all: 4 by 2 pixels are 32
  // bytes.
  std::memcpy(bits, pixels, size_t(w) * size_t(h) * 4);
  return b;
}

TEST(ImageList, MaskedImagesCutFromAStripDrawWithTransparency) {
  // Two 2x2 images: red with a magenta (transparent) corner, then blue.
  const uint32_t M = 0x00FF00FF, R = 0x00FF0000, B = 0x000000FF;
  const uint32_t pixels[] = {M, R, B, B,  //
                             R, R, B, B};
  HBITMAP strip = Strip(pixels, 4, 2);
  CImageList list;
  ASSERT_TRUE(list.Create(2, 2, ILC_COLOR24 | ILC_MASK, 2, 2));
  // The strip is cut by the image width, 4 / 2 = 2 images, and the index of the first comes back.
  // Magenta reads the same as a COLORREF and as a 0x00RRGGBB pixel, though their byte orders
  // differ.
  EXPECT_EQ(list.Add(strip, RGB(255, 0, 255)), 0);
  EXPECT_EQ(list.GetImageCount(), 2);
  EXPECT_EQ(ImageList_GetPixel(list, 0, 0, 0), 0u);  // transparent
  EXPECT_EQ(ImageList_GetPixel(list, 0, 1, 0), 0xFFFF0000u);
  EXPECT_EQ(ImageList_GetPixel(list, 1, 0, 0), 0xFF0000FFu);
  EXPECT_EQ(ImageList_GetPixel(list, 5, 0, 0), 0u);

  HDC dc = CreateCompatibleDC(nullptr);
  const uint32_t white[16] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                              0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  HBITMAP target = Strip(white, 4, 4);
  HGDIOBJ old = SelectObject(dc, target);
  EXPECT_TRUE(ImageList_Draw(list, 0, dc, 1, 1, ILD_TRANSPARENT));
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 255, 255));  // the background shows through
  EXPECT_EQ(GetPixel(dc, 2, 1), RGB(255, 0, 0));
  EXPECT_FALSE(ImageList_Draw(list, 9, dc, 0, 0, ILD_NORMAL));
  // The bitmap must be out of the DC before it can be deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(target);

  // Later images move down by one, so the blue one is now image 0.
  EXPECT_TRUE(list.Remove(0));
  EXPECT_EQ(ImageList_GetPixel(list, 0, 0, 0), 0xFF0000FFu);
  EXPECT_FALSE(list.Remove(4));
  EXPECT_EQ(ImageList_Create(0, 16, ILC_COLOR32, 1, 1), nullptr);
  EXPECT_EQ(ImageList_GetImageCount(reinterpret_cast<HIMAGELIST>(&list)), 0);  // not an image list
  DeleteObject(strip);
}

}  // namespace

namespace {

// A frame that deletes itself at its last call and refuses its creation.
class CRefusingFrame : public CFrameWnd {
 public:
  // Counts live frames; a second deletion would take it to -1.
  static int made;
  CRefusingFrame() { ++made; }
  ~CRefusingFrame() override { --made; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Answering -1 to WM_CREATE makes the system destroy the window and fail the creation.
    if (message == WM_CREATE) return -1;
    return CFrameWnd::WindowProc(message, wParam, lParam);
  }
};
int CRefusingFrame::made = 0;

TEST(FrameCreation, AFrameThatRefusesItsCreationIsDeletedOnceAndNotTouchedAfter) {
  HWND top = wintest::MakeTopLevel(L"holder", WS_POPUP | WS_VISIBLE, {0, 0, 200, 200});
  auto* frame = new CRefusingFrame;
  EXPECT_FALSE(frame->Create(nullptr, L"refused", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), CWnd::FromHandle(top)));
  EXPECT_EQ(CRefusingFrame::made, 0);  // gone with its window, and only then
  wintest::DestroyAll();
}

}  // namespace
