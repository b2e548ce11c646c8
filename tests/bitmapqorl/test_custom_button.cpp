// The picture button: its drawing per state against golden pictures, the
// opacity of transparent pictures, scaling and fitting of pictures, centred
// text lines, the background and edge, and drawing through the button's
// custom draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/bitmaps/windows_bitmap.h"
#include "bitmapqorl/bitmaps/custom_button.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/controls.h"
#include "platform/win32/gdi.h"
#include "platform/win32/item_views.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_messages.h"
#include "platform/win32/window_styles.h"
#include "tests/support/golden_picture.h"

namespace {

// The two ids are keys into m_resources below; tests hand them to SetBitmap as plain ints.
constexpr UINT kRedPicture = 7901;
constexpr UINT kLargePicture = 7902;
// What counts is the address of this byte: cast to an HINSTANCE, it is the key under which the
// pictures are registered and later looked up. Static storage keeps it valid across the tests.
char g_module;
// Opaque pixels (the top byte is the resource's alpha): red with a white
// frame, and a large blue square.
std::vector<uint32_t> FramedRed() {
  // Index i is the top row, 15 * 16 + i the bottom row, i * 16 the left column and i * 16 + 15 the
  // right one. That leaves 14 x 14 red pixels, the 14 that the scaling test counts.
  std::vector<uint32_t> p(16 * 16, 0xFFFF0000u);
  for (int i = 0; i < 16; ++i) p[size_t(i)] = p[size_t(15 * 16 + i)] = p[size_t(i * 16)] = p[size_t(i * 16 + 15)] = 0xFFFFFFFFu;
  return p;
}
// Both vectors must stay alive and unchanged while the tests run, because m_resources is given
// their raw data pointers.
const std::vector<uint32_t> kRed = FramedRed();
const std::vector<uint32_t> kLarge(64 * 64, 0xFF2040E0u);

// A memory picture of w x h, white, that Draw paints into.
class Canvas {
 public:
  Canvas(int w, int h) : m_w(w), m_h(h) {
    HDC screen = GetDC(nullptr);
    m_dc = CreateCompatibleDC(screen);
    // The bitmap is made for the screen DC, not for m_dc: a fresh memory DC holds a 1 x 1
    // monochrome bitmap, and one compatible with it would lose all colours.
    m_bitmap = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    m_old = SelectObject(m_dc, m_bitmap);
    RECT all{0, 0, w, h};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(m_dc, &all, white);
    DeleteObject(white);
    m_cdc.Attach(m_dc);
  }
  // The order matters. Detaching first keeps the CDC wrapper from deleting the DC as well, and the
  // old bitmap is selected back because a bitmap still selected into a DC cannot be deleted.
  ~Canvas() {
    m_cdc.Detach();
    SelectObject(m_dc, m_old);
    DeleteObject(m_bitmap);
    DeleteDC(m_dc);
  }
  CDC* dc() { return &m_cdc; }
  COLORREF At(int x, int y) const { return GetPixel(m_dc, x, y); }
  // 0x00RRGGBB per pixel, row by row.
  std::vector<uint32_t> Pixels() const {
    // A COLORREF keeps red in its lowest byte, so the channels are swapped into the order of the
    // golden pictures: RGB(230, 230, 200) is 0x00C8E6E6 as a COLORREF and comes out as 0x00E6E6C8.
    std::vector<uint32_t> out;
    for (int y = 0; y < m_h; ++y)
      for (int x = 0; x < m_w; ++x) {
        const COLORREF c = GetPixel(m_dc, x, y);
        out.push_back((uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c));
      }
    return out;
  }
  int width() const { return m_w; }
  int height() const { return m_h; }

 private:
  int m_w, m_h;
  HDC m_dc;
  HBITMAP m_bitmap;
  HGDIOBJ m_old;
  CDC m_cdc;
};

class ButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pictures are registered before their module becomes the resource handle, and the
    // previous handle is kept because it is global state that other tests share. If creating the
    // parent fails, googletest skips the test body but still runs TearDown.
    RegisterResources(&g_module, &m_resources);
    m_previous = AfxGetResourceHandle();
    AfxSetResourceHandle(reinterpret_cast<HINSTANCE>(&g_module));
    ASSERT_TRUE(m_parent.CreateEx(0, nullptr, L"panel", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                  nullptr));
  }
  // Undoes SetUp in reverse: the window goes while its resources are still registered, and the
  // module stops being the resource handle before its entry is removed.
  void TearDown() override {
    m_parent.DestroyWindow();
    AfxSetResourceHandle(m_previous);
    UnregisterResources(&g_module);
  }
  // Creates the button as a child at (20, 20) with id 10, w and h being the size of its window.
  // ASSERT_TRUE needs a function returning void, so the caller passes in its own button.
  void Make(CCustomButton& button, const wchar_t* text, int w, int h, DWORD style = 0) {
    ASSERT_TRUE(button.Create(text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | style, CRect(20, 20, 20 + w, 20 + h),
                              &m_parent, 10));
  }
  CWnd m_parent;
  HINSTANCE m_previous = nullptr;
  // Each picture entry is an id, a width, a height and a pointer to the pixels, so the size given
  // here must match the vector's length.
  ResourceSet m_resources{kEnglishUs, {}, {}, {}, {}, {{kRedPicture, 16, 16, kRed.data()}, {kLargePicture, 64, 64, kLarge.data()}}};
};

void CompareWithGolden(const Canvas& canvas, const std::string& name) {
  testsupport::ExpectGoldenPicture(canvas.Pixels(), canvas.width(), canvas.height(),
                                   std::string(TESSARIN_SOURCE_DIR) + "/tests/bitmapqorl/fixtures/" + name + ".png");
}

// Builds the custom draw notice by hand so that the picture lands on a canvas instead of the
// screen. A fresh button and canvas per state keep one state's drawing out of the next one's
// picture.
TEST_F(ButtonTest, EachStateDrawsAsItsGoldenPicture) {
  const struct {
    const char* name;
    UINT itemState;
  } states[] = {{"custom-button-normal", 0},
                {"custom-button-pushed", CDIS_SELECTED},
                {"custom-button-disabled", CDIS_DISABLED}};
  for (const auto& s : states) {
    CCustomButton button;
    Make(button, L"Zoom in", 110, 32);
    button.SetBitmap(int(kRedPicture), CBD_EDGE | CBD_CENTER | CBD_TEXT_LEFT);
    button.SetBackgroundColor(RGB(230, 230, 200));
    // The button's custom draw, as its painting asks for it.
    Canvas canvas(110, 32);
    NMCUSTOMDRAW draw{};
    draw.hdr = NMHDR{button.m_hWnd, 10, UINT(NM_CUSTOMDRAW)};
    draw.dwDrawStage = CDDS_PREPAINT;
    draw.hdc = canvas.dc()->m_hDC;
    draw.rc = RECT{0, 0, 110, 32};
    draw.uItemState = s.itemState;
    LRESULT result = 0;
    // A WM_NOTIFY goes to the control's parent, which reflects it to the child through
    // OnChildNotify; calling that directly leaves out the message trip. CDRF_SKIPDEFAULT tells the
    // control that the button has been drawn and that it must not paint over it.
    ASSERT_TRUE(button.OnChildNotify(WM_NOTIFY, 10, LPARAM(&draw), &result));
    EXPECT_EQ(result, CDRF_SKIPDEFAULT);
    CompareWithGolden(canvas, s.name);
    button.DestroyWindow();
  }
}

// Red over white keeps its red channel at 255 at any opacity, so green alone shows how much white
// comes through: at 0.6 it is 255 x 0.4 = 102. The -1.0f rows leave the opacity to state and
// flags. In the last row 0.5 wins over the disabled state, which alone would give 191.
TEST_F(ButtonTest, TransparentPicturesTakeTheirOpacityFromTheState) {
  const struct {
    unsigned int flags;
    unsigned int state;
    float transparency;
    int green;  // of the red picture over white: 255 x (1 - opacity)
  } cases[] = {
      {0, CBD_STATE_DISABLED, -1.0f, 191},   // 0.25
      {0, 0, -1.0f, 102},                     // 0.6
      {0, CBD_STATE_HOT, -1.0f, 0},           // 1
      {CBD_EDGE, 0, -1.0f, 0},                // 1 with the edge
      {0, CBD_STATE_DISABLED, 0.5f, 128},     // as set
  };
  for (const auto& c : cases) {
    CCustomButton button;
    Make(button, L"", 60, 40);
    button.SetTransparentBitmap(int(kRedPicture), static_cast<unsigned long>(RGB(255, 255, 255)), int(c.flags));
    button.SetTransparency(c.transparency);
    Canvas canvas(60, 40);
    CRect rect(0, 0, 60, 40);
    button.Draw(canvas.dc(), rect, c.state);
    // The edge moves the picture in by 2 pixels on each side. Adding 8 lands in the middle of the
    // 16 x 16 picture, well away from its white frame.
    const int inset = (c.flags & CBD_EDGE) ? 2 : 0;
    const COLORREF inside = canvas.At(inset + 8, inset + 8);
    EXPECT_NEAR(GetGValue(inside), c.green, 3) << "flags " << c.flags << " state " << c.state;
    EXPECT_NEAR(GetRValue(inside), 255, 3);
    button.DestroyWindow();
  }
}

// The extent of the non-white pixels of row y.
int InkWidth(const Canvas& canvas, int y) {
  int n = 0;
  // Adds one per non-white pixel, so white gaps inside the row are not counted.
  for (int x = 0; x < canvas.width(); ++x) n += canvas.At(x, y) != RGB(255, 255, 255);
  return n;
}

// At 0.5 the 14 red pixels of a row become 7, while at 2.0 the picture keeps its own size. Row 2
// lies inside the frame at both sizes. The count holds only while the canvas around the picture
// stays white.
TEST_F(ButtonTest, AScaleBelowOneShrinksThePictureAndAboveLeavesIt) {
  const struct {
    float scale;
    int width;  // of the red inside the picture's white frame
  } cases[] = {{2.0f, 14}, {1.0f, 14}, {0.5f, 7}};
  for (const auto& c : cases) {
    CCustomButton button;
    Make(button, L"", 60, 40);
    button.SetBitmap(int(kRedPicture), CBD_NO_ERASE);
    button.SetBitmapScale(c.scale);
    Canvas canvas(60, 40);
    CRect rect(0, 0, 60, 40);
    button.Draw(canvas.dc(), rect, 0);
    EXPECT_EQ(InkWidth(canvas, 2), c.width) << c.scale;
    button.DestroyWindow();
  }
}

TEST_F(ButtonTest, PicturesLargerThanTheButtonAreFittedAndButtonsCanFollowThePicture) {
  CCustomButton button;
  Make(button, L"", 40, 30);
  button.SetBitmap(int(kLargePicture), CBD_EDGE);
  // The edge takes 2 pixels from each side: 40 - 4 = 36 and 30 - 4 = 26. The 64 x 64 picture is
  // bound by the smaller side, so its height becomes 26.
  const CRect useful = button.GetUsefulRect();
  EXPECT_EQ(useful.Width(), 36);
  EXPECT_EQ(useful.Height(), 26);
  EXPECT_LE(button.GetBitmap().GetWidth(), useful.Width());
  EXPECT_LE(button.GetBitmap().GetHeight(), useful.Height());
  EXPECT_EQ(button.GetBitmap().GetHeight(), 26);  // the aspect kept
  button.DestroyWindow();

  CCustomButton follows;
  Make(follows, L"", 40, 30);
  CRect before;
  follows.GetWindowRect(&before);
  follows.SetBitmap(int(kRedPicture), CBD_EDGE | CBD_RESIZE_TO_PICTURE);
  CRect client, after;
  follows.GetClientRect(&client);
  follows.GetWindowRect(&after);
  // Here the button adapts to the picture: 16 pixels plus a 2 pixel edge on both sides gives 20.
  // It shrinks about its centre, which is why the window rectangles, both in screen coordinates,
  // share a centre point.
  EXPECT_EQ(client.Width(), 16 + 2 * 2);
  EXPECT_EQ(client.Height(), 16 + 2 * 2);
  EXPECT_EQ(after.CenterPoint(), before.CenterPoint());
  follows.DestroyWindow();
}

TEST_F(ButtonTest, CentredTextIsDrawnLineByLine) {
  CCustomButton button;
  Make(button, L"First<br>Second", 100, 50);
  EXPECT_EQ(button.GetFlags(), unsigned(CBD_EDGE));
  // A new button has the edge flag set. It is cleared here because the edge's pixels would count
  // as ink and join the two text lines into one band.
  button.SetFlag(CBD_EDGE, 0);
  Canvas canvas(100, 50);
  CRect rect(0, 0, 100, 50);
  button.Draw(canvas.dc(), rect, 0);
  // Rows with ink form two bands, each centred.
  std::vector<std::pair<int, int>> bands;
  bool inBand = false;
  for (int y = 0; y < 50; ++y) {
    const bool ink = InkWidth(canvas, y) > 0;
    // A band opens at the first inked row after a blank one, and each further inked row moves its
    // end. Ink in rows 10 to 20 and 28 to 38 would give {10, 20} and {28, 38}. This relies on no
    // text line having a blank row inside it; the tall F, S and d see to that, even at the gap
    // under the dot of the i.
    if (ink && !inBand) bands.push_back({y, y});
    if (ink) bands.back().second = y;
    inBand = ink;
  }
  ASSERT_EQ(bands.size(), 2u);
  for (const auto& band : bands) {
    // The start values lie outside the canvas on the opposite sides, so the first inked pixel sets
    // both. The middle of the band is then compared with the canvas centre, with 3 pixels left for
    // the shape of the letters.
    int left = 100, right = -1;
    for (int y = band.first; y <= band.second; ++y)
      for (int x = 0; x < 100; ++x)
        if (canvas.At(x, y) != RGB(255, 255, 255)) left = std::min(left, x), right = std::max(right, x);
    EXPECT_NEAR((left + right) / 2.0, 50.0, 3.0);
  }
  button.DestroyWindow();
}

TEST_F(ButtonTest, ABackgroundColourTurnsOnTheEdgeAndFillsInsideIt) {
  CCustomButton button;
  Make(button, L"", 40, 30);
  button.SetFlags(int(CBD_EDGE), false);
  // The cast names the overload taking a Bitmap pointer rather than the one taking a resource id.
  // With no picture and flags of 0, the button is left with CBD_FIT_PICTURE alone, so the edge and
  // background flags checked below must come from SetBackgroundColor.
  button.SetBitmap(static_cast<const Bitmap*>(nullptr), 0);  // flags only
  EXPECT_EQ(button.GetFlags(), unsigned(CBD_FIT_PICTURE));
  button.SetBackgroundColor(RGB(10, 200, 10));
  EXPECT_TRUE(button.IsFlagSet(CUSTOM_BUTTON_DRAW(CBD_BACKGROUND | CBD_EDGE)));
  Canvas canvas(40, 30);
  CRect rect(0, 0, 40, 30);
  button.Draw(canvas.dc(), rect, 0);
  EXPECT_EQ(canvas.At(1, 1), RGB(255, 255, 255));  // the edge is not filled
  EXPECT_EQ(canvas.At(20, 15), RGB(10, 200, 10));
  Canvas disabled(40, 30);
  CRect again(0, 0, 40, 30);
  button.Draw(disabled.dc(), again, CBD_STATE_DISABLED);
  // When disabled, the system's button face colour takes the place of the colour that was set.
  EXPECT_EQ(disabled.At(20, 15), GetSysColor(COLOR_BTNFACE));
  button.DestroyWindow();
}

TEST_F(ButtonTest, TheButtonPaintsItselfThroughItsCustomDraw) {
  CCustomButton button;
  Make(button, L"Go", 60, 24);
  int drawn = 0;
  button.SetDrawingCallback([](CDC&, void* count) { ++*static_cast<int*>(count); }, &drawn);
  // RDW_UPDATENOW paints before the call returns, so the counter can be read at once. The check
  // asks for at least one call, as the number of paints is not part of what is tested.
  button.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_GE(drawn, 1);
  button.DestroyWindow();
}

}  // namespace
