/*
 * Draws a dialog button made of a background, a picture, marked-up text and an edge. The picture
 * setters convert their source into the one bitmap the button owns, and PictureChanged then
 * resizes the button or fits the picture. Painting arrives either as a custom draw notification or
 * through DrawItem for owner-drawn buttons, and both call Draw. The flag word steers all of this,
 * and a picture setter replaces it whole, so flags set earlier must be passed again. The parent's
 * colour is read when the window is attached, so transparent pictures should be set after that.
 */
#include "bitmapqorl/bitmaps/custom_button.h"

#include <vector>

#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/bitmaps/windows_bitmap.h"
#include "platform/win32/colour_dialog.h"
#include "platform/win32/controls.h"
#include "platform/win32/gdi.h"
#include "platform/win32/item_views.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_messages.h"
#include "platform/win32/window_position.h"
#include "qorltools/framework/drawing_helpers.h"
#include "qorltools/framework/window_helpers.h"
#include "qorltools/services/profile_utils.h"

namespace {

using String = CXTString<wchar_t>;

int EdgeX() { return ::GetSystemMetrics(SM_CXEDGE); }
int EdgeY() { return ::GetSystemMetrics(SM_CYEDGE); }

// A bitmap resource of the current resource module as a library bitmap of
// its own type; null when it cannot be loaded.
Bitmap* LoadPicture(int resourceId, BitmapType type = BitmapType(0)) {
  HBITMAP handle = ::LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(resourceId));
  if (handle == nullptr) return nullptr;
  // The GDI handle is deleted right after the conversion, so only the library bitmap remains; the
  // caller releases it with DeleteBitmap.
  Bitmap* bitmap = ConvertNTBitmap(type, handle);
  ::DeleteObject(handle);
  return bitmap;
}

// The lines of a centred text: split at each "<br>" and line feed.
std::vector<String> Lines(const String& text) {
  std::vector<String> lines;
  std::wstring rest = static_cast<const wchar_t*>(text);
  for (;;) {
    const size_t br = rest.find(L"<br>"), lf = rest.find(L'\n');
    // npos is the largest size_t, so the minimum is the nearer break, or npos when neither is
    // left. "A<br>B\nC" gives A, B and C; an empty text gives one empty line.
    const size_t cut = std::min(br, lf);
    lines.emplace_back(rest.substr(0, cut).c_str());
    if (cut == std::wstring::npos) break;
    // Drops the break as well: four characters for "<br>", one for a line feed.
    rest.erase(0, cut + (cut == br ? 4 : 1));
  }
  return lines;
}

}  // namespace

IMPLEMENT_DYNCREATE(CCustomButton, CButton)

CCustomButton::CCustomButton() : m_picture(new NTBitmap) {}

// The picture object lives as long as the button, so the other methods test its handle for
// emptiness, not the pointer.
CCustomButton::~CCustomButton() { delete m_picture; }

void CCustomButton::TakeParentColour() {
  m_parentColour = GetParentBackgroundColor(this, ::GetSysColor(COLOR_BTNFACE));
  // Without themed common controls the button is switched to owner drawing, so that painting
  // arrives through DrawItem. The old type bits are cleared first because the button type is a
  // single value, not a set of flags.
  if (!IsXPCommonControls()) {
    ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, LONG_PTR((GetStyle() & ~BS_TYPEMASK) | BS_OWNERDRAW));
    m_margin = 0;
  }
}

void CCustomButton::PreSubclassWindow() {
  CButton::PreSubclassWindow();
  TakeParentColour();
}

// --- pictures -------------------------------------------------------------------------

void CCustomButton::SetPicture(Bitmap* bitmap, COLORREF key) {
  m_picture->Attach(bitmap, true);
  m_keyColour = key;
  PictureChanged();
}

void CCustomButton::PictureChanged() {
  // Before the window exists there is no rectangle to fit to, so the picture keeps its own size.
  if (m_hWnd == nullptr) return;
  const CRect useful = GetUsefulRect();
  // Resizing the button takes precedence over stretching. Otherwise a picture too large in either
  // direction is fitted even without CBD_STRETCH_PICTURE: 60 x 10 in a useful area of 40 x 20 goes
  // to Stretch.
  if (m_flags & CBD_RESIZE_TO_PICTURE)
    ResizeButton(m_picture->GetWidth(), m_picture->GetHeight());
  else if ((m_flags & CBD_STRETCH_PICTURE) || m_picture->GetWidth() > useful.Width() ||
           m_picture->GetHeight() > useful.Height())
    Stretch();
  Invalidate();
}

void CCustomButton::SetBitmap(const CBitmap& bitmap, int flags) {
  m_flags = unsigned(flags) | CBD_FIT_PICTURE;
  // Converting into a local first means that a failed conversion leaves the current picture in
  // place, although the flags have already changed.
  NTBitmap taken;
  if (!taken.ConvertFromCBitmap(bitmap) || taken.GetHandle() == nullptr) return;
  m_picture->Attach(&taken);
  PictureChanged();
}

void CCustomButton::SetBitmap(int resourceId, int flags) {
  m_flags = unsigned(flags) | CBD_FIT_PICTURE;
  Bitmap* loaded = LoadPicture(resourceId);
  if (loaded == nullptr) return;
  // The key colour is passed back unchanged, since a fitted picture is not drawn with it.
  SetPicture(loaded, m_keyColour);
  loaded->DeleteBitmap();
}

void CCustomButton::SetBitmap(const Bitmap* bitmap, int flags) {
  m_flags = unsigned(flags) | CBD_FIT_PICTURE;
  if (bitmap == nullptr) return;
  m_picture->Attach(bitmap, true);
  PictureChanged();
}

void CCustomButton::SetBitmap(const NTBitmap* bitmap, int flags) {
  Bitmap* converted = bitmap != nullptr && bitmap->GetHandle() != nullptr ? ConvertNTBitmap(BitmapType(0), *bitmap)
                                                                          : nullptr;
  // Called even with null, so that the flags are set although the picture stays.
  SetBitmap(static_cast<const Bitmap*>(converted), flags);
  if (converted != nullptr) converted->DeleteBitmap();
}

void CCustomButton::SetTransparentBitmap(int resourceId, int flags, int maskResourceId) {
  m_flags = unsigned(flags) | CBD_TRANSPARENT_PICTURE;
  Bitmap* picture = LoadPicture(resourceId);
  if (picture == nullptr) return;
  Bitmap* mask = nullptr;
  if (maskResourceId != 0) {
    // With no mask resource the alpha channel becomes the grey mask: alpha 0 gives grey 0, alpha
    // 255 gives 255. Both bitmaps have the picture's dimensions, so one index serves both.
    mask = LoadPicture(maskResourceId, BITMAP_G8);
  } else if (Bitmap* rgba = picture->ConvertToType(BITMAP_RGBA, false)) {
    // The picture's transparency is the mask.
    auto* pixels = dynamic_cast<rgbaBitmap*>(rgba);
    mask = Bitmap::CreateBitmap(BITMAP_G8, picture->GetWidth(), picture->GetHeight());
    auto* grey = dynamic_cast<g8Bitmap*>(mask);
    if (pixels != nullptr && grey != nullptr && grey->GetPixels() != nullptr)
      for (size_t i = 0; i < grey->GetPixelCount(); ++i) grey->GetPixels()[i].v = pixels->GetPixels()[i].a;
    rgba->DeleteBitmap();
  }
  auto* greyMask = dynamic_cast<g8Bitmap*>(mask);
  // A dynamic_cast of null is null, so this one test covers a mask that failed to load, one that
  // could not be created and one of another type.
  if (greyMask == nullptr) {
    if (mask != nullptr) mask->DeleteBitmap();
    picture->DeleteBitmap();
    return;
  }
  // The picture is not used after this call, unlike after the conversion with false above, which
  // still needs it.
  Bitmap* rgb = picture->ConvertToType(BITMAP_RGB, true);
  if (rgb != nullptr) {
    rgb->Colorize(m_parentColour, 1.0f, greyMask);
    // The parent's colour, just painted into the masked parts, also becomes the key colour that
    // Draw passes for transparent drawing.
    SetPicture(rgb, m_parentColour);
    rgb->DeleteBitmap();
  }
  mask->DeleteBitmap();
}

void CCustomButton::SetTransparentBitmap(int resourceId, unsigned long keyColour, int flags) {
  m_flags = unsigned(flags) | CBD_TRANSPARENT_PICTURE;
  Bitmap* picture = LoadPicture(resourceId);
  if (picture == nullptr) return;
  // m_parentColour is 0, which is black, until TakeParentColour has run, so the button needs its
  // window before this call.
  picture->ReplaceColor(keyColour, m_parentColour, 0);
  SetPicture(picture, COLORREF(keyColour));
  picture->DeleteBitmap();
}

void CCustomButton::SetBackgroundColor(unsigned long colour) {
  m_background = COLORREF(colour);
  // Adds to the flags, unlike the picture setters. The edge flag also narrows the useful
  // rectangle, but a picture already set is not fitted again here.
  m_flags |= CBD_BACKGROUND | CBD_EDGE;
  if (m_hWnd != nullptr) Invalidate();
}

CRect CCustomButton::GetUsefulRect() const {
  CRect rect;
  if (m_hWnd != nullptr) GetClientRect(&rect);
  // With an edge of 2 and no margin, 80 x 24 becomes 76 x 20. A very small client area can end up
  // with a negative size, which Stretch tests for.
  if ((m_flags & CBD_EDGE) && !rect.IsRectEmpty()) rect.DeflateRect(EdgeX() + m_margin, EdgeY() + m_margin);
  return rect;
}

void CCustomButton::ResizeButton(int width, int height) {
  if (m_hWnd == nullptr) return;
  // A 32 x 32 picture with edges of 2 and no margin asks for a client area of 36 x 36; the
  // window's frame is then added.
  RECT wanted{0, 0, width + 2 * (EdgeX() + m_margin), height + 2 * (EdgeY() + m_margin)};
  ::AdjustWindowRectEx(&wanted, GetStyle(), FALSE, GetExStyle());
  const int w = wanted.right - wanted.left, h = wanted.bottom - wanted.top;
  CRect now;
  GetWindowRect(&now);
  if (now.Width() == w && now.Height() == h) return;
  POINT centre{(now.left + now.right) / 2, (now.top + now.bottom) / 2};
  // GetWindowRect gives screen coordinates, while SetWindowPos places a child window in its
  // parent's client coordinates.
  if (HWND parent = ::GetParent(m_hWnd)) ::ScreenToClient(parent, &centre);
  SetWindowPos(nullptr, centre.x - w / 2, centre.y - h / 2, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CCustomButton::Stretch() {
  if (m_picture->GetHandle() == nullptr) return;
  const CRect useful = GetUsefulRect();
  if (useful.Width() <= 0 || useful.Height() <= 0) return;
  if (m_picture->GetWidth() == useful.Width() && m_picture->GetHeight() == useful.Height()) return;
  Bitmap* bitmap = ConvertNTBitmap(BitmapType(0), *m_picture);
  if (bitmap == nullptr) return;
  // The fitted copy replaces the picture, so the original size is not kept and a later fit starts
  // from this copy.
  if (bitmap->Resize(useful.Width(), useful.Height(), 1)) m_picture->Attach(bitmap, true);
  bitmap->DeleteBitmap();
}

// --- drawing ------------------------------------------------------------------------------

void CCustomButton::Draw(CDC* dc, CRect& rect, unsigned int state) {
  const bool disabled = (state & CBD_STATE_DISABLED) != 0;
  const int edge = EdgeX();
  // Changes the caller's rectangle. DrawItem and OnChildNotify therefore pass a copy and draw the
  // edge and focus mark from the original.
  if (m_flags & CBD_EDGE) rect.DeflateRect(edge + m_margin, EdgeY() + m_margin);
  if (m_flags & CBD_BACKGROUND) dc->FillSolidRect(&rect, disabled ? ::GetSysColor(COLOR_BTNFACE) : m_background);

  const String text(GetWindowText().c_str());
  // The low byte holds the background and picture flags. With the default CBD_EDGE alone (0x100)
  // the text is drawn; with CBD_FIT_PICTURE added (0x102) it needs CBD_TEXT_LEFT or
  // CBD_TEXT_RIGHT.
  const bool drawText = (m_flags & 0xFF) == 0 || (m_flags & (CBD_TEXT_LEFT | CBD_TEXT_RIGHT)) != 0;
  const DWORD style = GetStyle();
  const unsigned int textFlags = ETEXT_PREFIX | ((style & BS_MULTILINE) ? ETEXT_MULTILINE : 0);
  // A font of the button's own serves for every part of the markup; without
  // one the shared normal and bold fonts do.
  CFont* font = GetFont();
  // Measured before the picture is placed, because centring treats picture and text as one group.
  CSize textSize(0, 0);
  if (drawText && !text.IsEmpty())
    textSize = DrawEnhancedText(dc, text, rect.left, rect.top, rect.Width(), -1, textFlags | ETEXT_MEASURE, font);

  CRect textRect = rect;
  if (m_picture->GetHandle() != nullptr) {
    int w = m_picture->GetWidth(), h = m_picture->GetHeight();
    if (m_scale < 1.0f) {
      w = int(float(w) * m_scale);
      h = int(float(h) * m_scale);
    }
    int x = rect.left, y = rect.top;
    if (m_flags & CBD_CENTER) {
      y = rect.top + (rect.Height() - h) / 2;
      // In a width of 100, a picture of 32, a text of 40 and a gap of 2 start 13 from the left:
      // (100 - 74) / 2.
      x = rect.left + (rect.Width() - (w + int(textSize.cx) + edge)) / 2;
    }
    const CRect place(x, y, x + w, y + h);
    CBitmap section;
    // Only borrows the handle. Without the Detach below, the destructor of the CBitmap would
    // delete the bitmap that m_picture owns.
    section.Attach(m_picture->GetHandle());
    if (m_flags & CBD_FIT_PICTURE) {
      // Exactly -1 means no fixed opacity: the state then decides, with a quarter for a disabled
      // button.
      const float opacity = m_transparency != -1.0f ? m_transparency : (disabled ? 0.25f : 1.0f);
      if (m_picture->HasAlpha())
        m_picture->AlphaDrawToFit(dc, place, opacity, 0);
      else if (disabled)
        DrawTransparentCBitmap(dc, section, x, y, RGB(255, 255, 255), opacity, w, h);
      else
        m_picture->DrawToFit(dc, place, 0);
    } else if (m_flags & CBD_TRANSPARENT_PICTURE) {
      const bool hot = (state & CBD_STATE_HOT) != 0;
      // A button without an edge is dimmed to 0.6 and brightens to 1 under the cursor. DrawItem
      // does not pass the hot state, so an owner-drawn button stays at its idle opacity.
      const float opacity = m_transparency != -1.0f ? m_transparency
                            : disabled                 ? 0.25f
                            : (hot || (m_flags & CBD_EDGE)) ? 1.0f
                                                            : 0.6f;
      DrawTransparentCBitmap(dc, section, x, y, m_keyColour, opacity, w, h);
    }
    section.Detach();
    textRect.left = place.right + edge;
  }

  if (drawText && !text.IsEmpty()) {
    // Saving the device context lets the clip region, background mode and text colour be undone
    // together before the callback runs.
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(&textRect);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(::GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    // BS_CENTER is BS_LEFT and BS_RIGHT combined, so it serves as the mask. The button's own text
    // flags override the style, left wins over right, and a style with neither bit is centred.
    const DWORD horizontal = style & BS_CENTER;
    const bool left = (m_flags & CBD_TEXT_LEFT) || (!(m_flags & CBD_TEXT_RIGHT) && horizontal == BS_LEFT);
    const bool right = !left && ((m_flags & CBD_TEXT_RIGHT) || horizontal == BS_RIGHT);
    const DWORD vertical = style & BS_VCENTER;
    // A text 12 high in a rectangle 20 high starts 4 below its top, unless the style asks for top
    // or bottom.
    const auto top = [&](int height) {
      if (vertical == BS_TOP) return int(textRect.top);
      if (vertical == BS_BOTTOM) return int(textRect.bottom) - height;
      return int(textRect.top) + (textRect.Height() - height) / 2;
    };
    if (left || right) {
      const int x = left ? int(textRect.left) : int(textRect.right) - int(textSize.cx);
      DrawEnhancedText(dc, text, x, top(int(textSize.cy)), textRect.Width(), -1, textFlags, font);
    } else {
      std::vector<std::pair<String, CSize>> lines;
      int lineHeight = 0;
      // Centred text is laid out line by line, because lines of different widths need different
      // starting points. Empty lines are dropped and take up no height.
      for (const String& line : Lines(text)) {
        if (line.IsEmpty()) continue;
        const CSize size = DrawEnhancedText(dc, line, 0, 0, textRect.Width(), -1, ETEXT_PREFIX | ETEXT_MEASURE, font);
        // The tallest line sets the spacing for all, so a line with larger type does not run into
        // its neighbour.
        lineHeight = std::max(lineHeight, int(size.cy));
        lines.emplace_back(line, size);
      }
      // Three lines of 14 take 42; in a rectangle 60 high the first starts 9 below the top.
      int y = top(lineHeight * int(lines.size()));
      for (const auto& [line, size] : lines) {
        const int x = int(textRect.left) + (textRect.Width() - int(size.cx)) / 2;
        DrawEnhancedText(dc, line, x, y, int(size.cx), -1, ETEXT_PREFIX, font);
        y += lineHeight;
      }
    }
    dc->RestoreDC(saved);
  }
  // Runs last, so that it can paint over the picture and text.
  if (m_callback != nullptr) m_callback(*dc, m_callbackData);
}

void CCustomButton::DrawItem(DRAWITEMSTRUCT* item) {
  if (item == nullptr) return;
  CDC* dc = CDC::FromHandle(item->hDC);
  const bool disabled = (item->itemState & ODS_DISABLED) != 0;
  CRect rect(item->rcItem);
  Draw(dc, rect, disabled ? CBD_STATE_DISABLED : 0);
  // Drawn after the content here, from the unshrunk item rectangle; a disabled button gets an
  // etched edge even while selected.
  if (m_flags & CBD_EDGE) {
    RECT all = item->rcItem;
    const UINT kind = disabled ? EDGE_ETCHED : (item->itemState & ODS_SELECTED) ? EDGE_SUNKEN : EDGE_RAISED;
    ::DrawEdge(item->hDC, &all, kind, BF_RECT);
  }
  if (item->itemState & ODS_FOCUS) DrawFocusMark(item->hDC, item->rcItem);
}

void CCustomButton::DrawFocusMark(HDC dc, const RECT& face) {
  RECT mark = face;
  ::InflateRect(&mark, -4, -4);
  // A face of 8 pixels or less in either direction gets no mark. DrawFocusRect inverts pixels, so
  // a second call on the same rectangle would erase it.
  if (mark.right > mark.left && mark.bottom > mark.top) ::DrawFocusRect(dc, &mark);
}

BOOL CCustomButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  // lParam points to a notification header only for WM_NOTIFY, so the message is tested before the
  // header is read.
  if (message == WM_NOTIFY && header != nullptr && header->code == UINT(NM_CUSTOMDRAW)) {
    auto* draw = reinterpret_cast<NMCUSTOMDRAW*>(lParam);
    // The whole button is painted in the pre-paint stage; the other stages are left to the
    // control.
    if (draw->dwDrawStage != CDDS_PREPAINT) {
      *result = CDRF_DODEFAULT;
      return TRUE;
    }
    const bool disabled = (draw->uItemState & CDIS_DISABLED) != 0;
    // Disabled takes precedence over hot, so a greyed button does not light up under the cursor.
    const unsigned int state = disabled ? CBD_STATE_DISABLED : (draw->uItemState & CDIS_HOT) ? CBD_STATE_HOT : 0;
    CDC* dc = CDC::FromHandle(draw->hdc);
    CRect rect(draw->rc);
    if (m_flags & CBD_EDGE) {
      // The face and edge of the button, then the picture and text inside.
      RECT all = draw->rc;
      ::FillRect(draw->hdc, &all, ::GetSysColorBrush(COLOR_BTNFACE));
      const UINT kind = disabled ? EDGE_ETCHED : (draw->uItemState & CDIS_SELECTED) ? EDGE_SUNKEN : EDGE_RAISED;
      ::DrawEdge(draw->hdc, &all, kind, BF_RECT);
    }
    // Ends with CDRF_SKIPDEFAULT below, which keeps the control from painting its own face and
    // text over this.
    Draw(dc, rect, state);
    if (draw->uItemState & CDIS_FOCUS) DrawFocusMark(draw->hdc, draw->rc);
    *result = CDRF_SKIPDEFAULT;
    return TRUE;
  }
  return CButton::OnChildNotify(message, wParam, lParam, result);
}

BOOL CCustomButton::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_CREATE) {
    const BOOL handled = CButton::OnWndMsg(message, wParam, lParam, result);
    // The result must be valid before it is tested: -1 from WM_CREATE means the window is not
    // created, and then no parent colour is taken.
    if (!handled) *result = DefWindowProc(message, wParam, lParam);
    if (*result != -1) TakeParentColour();
    return TRUE;
  }
  // Answering 1 reports the background as erased, which avoids flicker but leaves the painting
  // code to cover the whole face.
  if (message == WM_ERASEBKGND && (m_flags & CBD_NO_ERASE)) {
    *result = 1;
    return TRUE;
  }
  return CButton::OnWndMsg(message, wParam, lParam, result);
}

bool ChooseSwatchColour(CWnd* owner, CCustomButton& swatch, unsigned long& colour) {
  CHOOSECOLORW record{};
  record.lStructSize = sizeof record;
  record.hwndOwner = owner != nullptr ? owner->m_hWnd : nullptr;
  record.rgbResult = COLORREF(colour);
  record.Flags = CC_RGBINIT | CC_FULLOPEN;
  const bool chosen = ::ChooseColorW(&record) != FALSE;
  if (chosen) colour = record.rgbResult;
  // Also runs after a cancel, when colour still holds its old value.
  swatch.SetBackgroundColor(colour);
  return chosen;
}

bool PickSwatchColour(CWnd* owner, CCustomButton& swatch, unsigned long& colour) {
  // The eyedropper works on a copy, so a cancelled pick leaves the caller's colour untouched.
  COLORREF picked = COLORREF(colour);
  const bool chosen = PickColor(
      owner, picked,
      [](COLORREF& live, void* button) {
        // A lambda passed as a plain function pointer cannot capture, so the swatch travels
        // through the void pointer.
        static_cast<CCustomButton*>(button)->SetBackgroundColor(live);
        return 1;
      },
      &swatch);
  if (chosen) colour = picked;
  // The swatch has followed the cursor during the pick, so after a cancel this puts its former
  // colour back.
  swatch.SetBackgroundColor(colour);
  return chosen;
}
