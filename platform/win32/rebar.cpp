// Rebars: bands in rows along the top of the parent, each with a gripper,
// an optional title and a child window laid out inside it. A band with
// RBBS_BREAK starts a new row; the last band of a row takes what is left of
// it. Dragging a gripper moves the band's left edge; a change of the bar's
// height is told with RBN_HEIGHTCHANGE.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/bars.h"
#include "platform/win32/item_view_support.h"

using namespace kwin;

namespace {

struct Band {
  UINT style = 0;
  COLORREF fore = CLR_DEFAULT, back = CLR_DEFAULT;
  std::wstring text;
  int image = -1;
  HWND child = nullptr;
  UINT cxMinChild = 0, cyMinChild = 0;
  UINT cx = 0;
  UINT id = 0;
  UINT cyChild = 0, cyMaxChild = 0, cyIntegral = 0;
  UINT cxIdeal = 0;
  LPARAM param = 0;
  int header = -1;  // -1: from the gripper and the title
  RECT rect{0, 0, 0, 0};
};

struct Rebar {
  std::vector<Band> bands;
  HIMAGELIST images = nullptr;
  HFONT font = nullptr;
  COLORREF back = CLR_DEFAULT, text = CLR_DEFAULT;
  int height = 0;
  int rows = 0;
  int dragging = -1, dragStart = 0, dragWidth = 0;
};

bool Shown(const Band& b) { return !(b.style & RBBS_HIDDEN); }
bool HasGripper(HWND hwnd, const Rebar* r, const Band& b) {
  if (b.style & RBBS_NOGRIPPER) return false;
  if (b.style & RBBS_GRIPPERALWAYS) return true;
  if (b.style & RBBS_FIXEDSIZE) return false;
  (void)hwnd;
  return std::count_if(r->bands.begin(), r->bands.end(), Shown) > 1;
}

// CCS_VERT: the bands stand one below the other across the whole width,
// each its caption strip and then its length; none takes up the rest.
constexpr int kVerticalHeader = 20;
bool Vertical(HWND hwnd) { return (ControlStyle(hwnd) & CCS_VERT) != 0; }

int HeaderWidth(HWND hwnd, const Rebar* r, const Band& b) {
  if (b.header >= 0) return b.header;
  if (Vertical(hwnd)) return kVerticalHeader;
  int w = HasGripper(hwnd, r, b) ? kRebarGripperWidth : 2;
  if (!b.text.empty() && !(b.style & RBBS_HIDETITLE)) w += TextWidth(hwnd, r->font, b.text) + 6;
  if (b.image >= 0 && r->images != nullptr) w += ImageWidth(r->images) + 2;
  return w;
}

int BandHeight(const Band& b) { return int(std::max<UINT>(b.cyMinChild, b.style & RBBS_VARIABLEHEIGHT ? b.cyChild : 0)) + 4; }

// Lays out the bands in rows and moves their children; tells the parent
// when the bar's height changes.
void LayoutVertical(HWND hwnd, Rebar* r) {
  RECT c;
  GetClientRect(hwnd, &c);
  const bool borders = (ControlStyle(hwnd) & RBS_BANDBORDERS) != 0;
  int y = 0;
  for (Band& b : r->bands) {
    if (!Shown(b)) {
      b.rect = RECT{0, 0, 0, 0};
      if (b.child != nullptr) ShowWindow(b.child, SW_HIDE);
      continue;
    }
    const int header = HeaderWidth(hwnd, r, b);
    const int length = header + int(std::max(b.cx, b.cxMinChild));
    b.rect = RECT{0, y, c.right, y + length};
    y += length + (borders ? 2 : 0);
    if (b.child == nullptr) continue;
    SetWindowPos(b.child, nullptr, 2, b.rect.top + header, std::max(0, int(c.right) - 4), std::max(0, length - header),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(b.child, SW_SHOWNA);
  }
  r->rows = 1;
  r->height = y;
  InvalidateRect(hwnd, nullptr, TRUE);
}

void Layout(HWND hwnd, Rebar* r, bool placeSelf = true) {
  if (Vertical(hwnd)) {
    LayoutVertical(hwnd, r);
    return;
  }
  RECT c;
  GetClientRect(hwnd, &c);
  const int width = std::max<int>(1, int(c.right));
  int y = 0, rows = 0;
  size_t i = 0;
  const bool borders = (ControlStyle(hwnd) & RBS_BANDBORDERS) != 0;
  while (i < r->bands.size()) {
    // One row: the bands up to the next break (or until the width runs out).
    size_t end = i;
    int used = 0;
    while (end < r->bands.size()) {
      Band& b = r->bands[end];
      if (!Shown(b)) {
        b.rect = RECT{0, 0, 0, 0};
        ++end;
        continue;
      }
      const int need = HeaderWidth(hwnd, r, b) + int(std::max(b.cx, b.cxMinChild));
      if (end > i && ((b.style & RBBS_BREAK) || used + need > width)) break;
      used += need;
      ++end;
    }
    int h = 0;
    for (size_t k = i; k < end; ++k)
      if (Shown(r->bands[k])) h = std::max(h, BandHeight(r->bands[k]));
    if (!(ControlStyle(hwnd) & RBS_VARHEIGHT)) {
      for (const Band& b : r->bands)
        if (Shown(b)) h = std::max(h, BandHeight(b));
    }
    int x = 0;
    size_t last = end;
    for (size_t k = i; k < end; ++k)
      if (Shown(r->bands[k])) last = k;
    for (size_t k = i; k < end; ++k) {
      Band& b = r->bands[k];
      if (!Shown(b)) continue;
      int w = HeaderWidth(hwnd, r, b) + int(std::max(b.cx, b.cxMinChild));
      if (k == last) w = std::max(w, width - x);
      b.rect = RECT{x, y, x + w, y + h};
      x += w + (borders ? 2 : 0);
    }
    if (h > 0) {
      y += h + (borders ? 2 : 0);
      ++rows;
    }
    i = std::max(end, i + 1);
  }
  r->rows = rows;
  for (size_t k = 0; k < r->bands.size(); ++k) {
    Band& b = r->bands[k];
    if (b.child == nullptr) continue;
    if (!Shown(b)) {
      ShowWindow(b.child, SW_HIDE);
      continue;
    }
    const int left = b.rect.left + HeaderWidth(hwnd, r, b);
    const int ch = int(std::max(b.cyMinChild, 1u));
    const int top = b.rect.top + std::max(0, int(b.rect.bottom - b.rect.top) - ch) / 2;
    RECT childRect{left, top, std::max<LONG>(left, b.rect.right - 2), top + ch};
    NMREBARCHILDSIZE n{};
    n.uBand = UINT(k), n.wID = b.id, n.rcChild = childRect, n.rcBand = b.rect;
    NotifyParent(hwnd, &n.hdr, RBN_CHILDSIZE);
    childRect = n.rcChild;
    SetWindowPos(b.child, nullptr, childRect.left, childRect.top, childRect.right - childRect.left,
                 childRect.bottom - childRect.top, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(b.child, SW_SHOWNA);
  }
  const int height = y > 0 && (ControlStyle(hwnd) & RBS_BANDBORDERS) ? y - 2 : y;
  const bool changed = height != r->height;
  r->height = height;
  if (placeSelf && !(ControlStyle(hwnd) & (CCS_NORESIZE))) {
    HWND parent = GetParent(hwnd);
    if (parent != nullptr) {
      RECT pc;
      GetClientRect(parent, &pc);
      const bool bottom = (ControlStyle(hwnd) & CCS_BOTTOM) == CCS_BOTTOM;
      if (ControlStyle(hwnd) & CCS_NOPARENTALIGN)
        SetWindowPos(hwnd, nullptr, 0, 0, int(c.right), height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      else
        SetWindowPos(hwnd, nullptr, 0, bottom ? int(pc.bottom) - height : 0, int(pc.right), height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  if (changed) {
    NMHDR h{};
    NotifyParent(hwnd, &h, RBN_HEIGHTCHANGE);
  }
}

void ApplyBand(Band& b, const REBARBANDINFOW& in) {
  if (in.fMask & RBBIM_STYLE) b.style = in.fStyle;
  if (in.fMask & RBBIM_COLORS) b.fore = in.clrFore, b.back = in.clrBack;
  if (in.fMask & RBBIM_TEXT) b.text = TextOf(in.lpText);
  if (in.fMask & RBBIM_IMAGE) b.image = in.iImage;
  if (in.fMask & RBBIM_CHILD) b.child = in.hwndChild;
  if (in.fMask & RBBIM_CHILDSIZE) {
    b.cxMinChild = in.cxMinChild, b.cyMinChild = in.cyMinChild;
    if (in.cbSize >= offsetof(REBARBANDINFOW, cyIntegral) + sizeof(UINT))
      b.cyChild = in.cyChild, b.cyMaxChild = in.cyMaxChild, b.cyIntegral = in.cyIntegral;
  }
  if (in.fMask & RBBIM_SIZE) b.cx = in.cx;
  if (in.fMask & RBBIM_ID) b.id = in.wID;
  if (in.fMask & RBBIM_IDEALSIZE) b.cxIdeal = in.cxIdeal;
  if (in.fMask & RBBIM_LPARAM) b.param = in.lParam;
  if (in.fMask & RBBIM_HEADERSIZE) b.header = int(in.cxHeader);
}

void FillBand(HWND hwnd, const Rebar* r, const Band& b, REBARBANDINFOW* out) {
  if (out->fMask & RBBIM_STYLE) out->fStyle = b.style;
  if (out->fMask & RBBIM_COLORS) out->clrFore = b.fore, out->clrBack = b.back;
  if (out->fMask & RBBIM_TEXT) CopyTextOut(b.text, out->lpText, int(out->cch));
  if (out->fMask & RBBIM_IMAGE) out->iImage = b.image;
  if (out->fMask & RBBIM_CHILD) out->hwndChild = b.child;
  if (out->fMask & RBBIM_CHILDSIZE) {
    out->cxMinChild = b.cxMinChild, out->cyMinChild = b.cyMinChild;
    out->cyChild = b.cyChild, out->cyMaxChild = b.cyMaxChild, out->cyIntegral = b.cyIntegral;
  }
  if (out->fMask & RBBIM_SIZE) {
    const LONG extent = Vertical(hwnd) ? b.rect.bottom - b.rect.top : b.rect.right - b.rect.left;
    out->cx = UINT(std::max<LONG>(0, extent - HeaderWidth(hwnd, r, b)));
  }
  if (out->fMask & RBBIM_ID) out->wID = b.id;
  if (out->fMask & RBBIM_IDEALSIZE) out->cxIdeal = b.cxIdeal;
  if (out->fMask & RBBIM_LPARAM) out->lParam = b.param;
  if (out->fMask & RBBIM_HEADERSIZE) out->cxHeader = UINT(HeaderWidth(hwnd, r, b));
}

int BandAt(const Rebar* r, POINT p) {
  for (int i = 0; i < int(r->bands.size()); ++i)
    if (Shown(r->bands[size_t(i)]) && PtInRect(&r->bands[size_t(i)].rect, p)) return i;
  return -1;
}

void PaintGripper(HDC dc, const RECT& band) {
  for (int x = band.left + 2; x <= band.left + 5; x += 3) {
    RECT line{x, band.top + 3, x + 3, band.bottom - 3};
    DrawEdge(dc, &line, BDR_RAISEDINNER, BF_RECT);
  }
}

LRESULT CALLBACK_Rebar(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Rebar* r = ControlLifetime<Rebar>(hwnd, message);
  if (r == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_CREATE: Layout(hwnd, r); return 0;
    case WM_SIZE: Layout(hwnd, r, false); return 0;
    case WM_SETFONT: r->font = HFONT(wParam); Layout(hwnd, r); return 0;
    case WM_GETFONT: return LRESULT(r->font);
    case WM_NOTIFY:
    case WM_COMMAND: {
      // What the bands' children say goes on to the rebar's parent.
      HWND parent = GetParent(hwnd);
      return parent != nullptr ? SendMessageW(parent, message, wParam, lParam) : 0;
    }
    case RB_INSERTBANDW: {
      const auto* in = reinterpret_cast<const REBARBANDINFOW*>(lParam);
      if (in == nullptr || in->cbSize < offsetof(REBARBANDINFOW, cyChild)) return FALSE;
      Band b;
      ApplyBand(b, *in);
      const size_t at = int(wParam) < 0 || wParam > r->bands.size() ? r->bands.size() : size_t(wParam);
      r->bands.insert(r->bands.begin() + std::ptrdiff_t(at), b);
      if (b.child != nullptr && GetParent(b.child) != hwnd) SetParent(b.child, hwnd);
      Layout(hwnd, r);
      return TRUE;
    }
    case RB_DELETEBAND: {
      if (wParam >= r->bands.size()) return FALSE;
      HWND child = r->bands[wParam].child;
      r->bands.erase(r->bands.begin() + std::ptrdiff_t(wParam));
      if (child != nullptr) ShowWindow(child, SW_HIDE);
      Layout(hwnd, r);
      return TRUE;
    }
    case RB_SETBANDINFOW: {
      const auto* in = reinterpret_cast<const REBARBANDINFOW*>(lParam);
      if (in == nullptr || wParam >= r->bands.size()) return FALSE;
      ApplyBand(r->bands[wParam], *in);
      if ((in->fMask & RBBIM_CHILD) && in->hwndChild != nullptr && GetParent(in->hwndChild) != hwnd) SetParent(in->hwndChild, hwnd);
      Layout(hwnd, r);
      return TRUE;
    }
    case RB_GETBANDINFOW: {
      auto* out = reinterpret_cast<REBARBANDINFOW*>(lParam);
      if (out == nullptr || wParam >= r->bands.size()) return FALSE;
      FillBand(hwnd, r, r->bands[wParam], out);
      return TRUE;
    }
    case RB_GETBANDCOUNT: return LRESULT(r->bands.size());
    case RB_GETROWCOUNT: return r->rows;
    case RB_GETROWHEIGHT: return wParam < r->bands.size() ? r->bands[wParam].rect.bottom - r->bands[wParam].rect.top : 0;
    case RB_GETBARHEIGHT: return r->height;
    case RB_IDTOINDEX:
      for (size_t i = 0; i < r->bands.size(); ++i)
        if (r->bands[i].id == UINT(wParam)) return LRESULT(i);
      return -1;
    case RB_GETRECT: {
      auto* out = reinterpret_cast<RECT*>(lParam);
      if (out == nullptr || wParam >= r->bands.size()) return FALSE;
      *out = r->bands[wParam].rect;
      return TRUE;
    }
    case RB_GETBANDBORDERS: {
      auto* out = reinterpret_cast<RECT*>(lParam);
      if (out == nullptr || wParam >= r->bands.size()) return 0;
      *out = RECT{HeaderWidth(hwnd, r, r->bands[wParam]), 2, 2, 2};
      return 0;
    }
    case RB_SHOWBAND:
      if (wParam >= r->bands.size()) return FALSE;
      if (lParam) r->bands[wParam].style &= ~RBBS_HIDDEN; else r->bands[wParam].style |= RBBS_HIDDEN;
      Layout(hwnd, r);
      return TRUE;
    case RB_MINIMIZEBAND:
    case RB_MAXIMIZEBAND:
      if (wParam >= r->bands.size()) return 0;
      r->bands[wParam].cx = message == RB_MINIMIZEBAND ? r->bands[wParam].cxMinChild
                            : lParam && r->bands[wParam].cxIdeal > 0 ? r->bands[wParam].cxIdeal : 0x7FFF;
      Layout(hwnd, r);
      return 0;
    case RB_MOVEBAND: {
      if (wParam >= r->bands.size() || size_t(lParam) >= r->bands.size()) return FALSE;
      Band b = r->bands[wParam];
      r->bands.erase(r->bands.begin() + std::ptrdiff_t(wParam));
      r->bands.insert(r->bands.begin() + lParam, b);
      Layout(hwnd, r);
      return TRUE;
    }
    case RB_SIZETORECT: {
      const auto* rect = reinterpret_cast<const RECT*>(lParam);
      if (rect == nullptr) return FALSE;
      SetWindowPos(hwnd, nullptr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, SWP_NOZORDER | SWP_NOACTIVATE);
      Layout(hwnd, r, false);
      return TRUE;
    }
    case RB_HITTEST: {
      auto* info = reinterpret_cast<RBHITTESTINFO*>(lParam);
      if (info == nullptr) return -1;
      info->iBand = BandAt(r, info->pt);
      if (info->iBand < 0) {
        info->flags = RBHT_NOWHERE;
      } else {
        const Band& b = r->bands[size_t(info->iBand)];
        const int x = Vertical(hwnd) ? info->pt.y - b.rect.top : info->pt.x - b.rect.left;
        info->flags = !Vertical(hwnd) && HasGripper(hwnd, r, b) && x < kRebarGripperWidth ? RBHT_GRABBER
                      : x < HeaderWidth(hwnd, r, b)                     ? RBHT_CAPTION
                                                                       : RBHT_CLIENT;
      }
      return info->iBand;
    }
    case RB_SETBARINFO: {
      const auto* in = reinterpret_cast<const REBARINFO*>(lParam);
      if (in == nullptr) return FALSE;
      if (in->fMask & RBIM_IMAGELIST) r->images = in->himl;
      Layout(hwnd, r);
      return TRUE;
    }
    case RB_GETBARINFO: {
      auto* out = reinterpret_cast<REBARINFO*>(lParam);
      if (out == nullptr) return FALSE;
      if (out->fMask & RBIM_IMAGELIST) out->himl = r->images;
      return TRUE;
    }
    case RB_SETBKCOLOR: { const COLORREF old = r->back; r->back = COLORREF(lParam); InvalidateRect(hwnd, nullptr, TRUE); return LRESULT(old); }
    case RB_GETBKCOLOR: return r->back == CLR_DEFAULT ? GetSysColor(COLOR_BTNFACE) : r->back;
    case RB_SETTEXTCOLOR: { const COLORREF old = r->text; r->text = COLORREF(lParam); InvalidateRect(hwnd, nullptr, TRUE); return LRESULT(old); }
    case RB_GETTEXTCOLOR: return r->text == CLR_DEFAULT ? GetSysColor(COLOR_BTNTEXT) : r->text;
    case WM_LBUTTONDOWN: {
      // A gripper pressed moves its band's left edge: the band before it grows or shrinks.
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const int i = BandAt(r, p);
      if (i <= 0 || !HasGripper(hwnd, r, r->bands[size_t(i)]) || p.x - r->bands[size_t(i)].rect.left >= kRebarGripperWidth) return 0;
      if (r->bands[size_t(i)].rect.top != r->bands[size_t(i) - 1].rect.top) return 0;  // the first of its row
      r->dragging = i - 1, r->dragStart = p.x;
      r->dragWidth = int(r->bands[size_t(i) - 1].rect.right - r->bands[size_t(i) - 1].rect.left) - HeaderWidth(hwnd, r, r->bands[size_t(i) - 1]);
      SetCapture(hwnd);
      NMHDR h{};
      NotifyParent(hwnd, &h, RBN_BEGINDRAG);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (r->dragging >= 0) {
        Band& b = r->bands[size_t(r->dragging)];
        b.cx = UINT(std::max<int>(int(b.cxMinChild), r->dragWidth + GET_X_LPARAM(lParam) - r->dragStart));
        Layout(hwnd, r, false);
      }
      return 0;
    case WM_LBUTTONUP:
      if (r->dragging >= 0) {
        r->dragging = -1;
        ReleaseCapture();
        NMHDR h{};
        NotifyParent(hwnd, &h, RBN_ENDDRAG);
        NMHDR changed{};
        NotifyParent(hwnd, &changed, RBN_LAYOUTCHANGED);
      }
      return 0;
    case WM_SETCURSOR: {
      POINT p;
      GetCursorPos(&p);
      ScreenToClient(hwnd, &p);
      const int i = BandAt(r, p);
      const bool grip = i > 0 && HasGripper(hwnd, r, r->bands[size_t(i)]) && p.x - r->bands[size_t(i)].rect.left < kRebarGripperWidth;
      SetCursor(LoadCursorW(nullptr, grip ? IDC_SIZEWE : IDC_ARROW));
      return TRUE;
    }
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      ControlPaintScope p(hwnd, r->font, COLOR_BTNFACE);
      FillColor(p.dc, p.client, r->back);
      const bool borders = (ControlStyle(hwnd) & RBS_BANDBORDERS) != 0;
      for (const Band& b : r->bands) {
        if (!Shown(b)) continue;
        FillColor(p.dc, b.rect, b.back);
        if (!Vertical(hwnd) && HasGripper(hwnd, r, b)) PaintGripper(p.dc, b.rect);
        int x = b.rect.left + (HasGripper(hwnd, r, b) ? kRebarGripperWidth : 2);
        if (b.image >= 0 && r->images != nullptr) {
          RECT icon{x, b.rect.top, x + ImageWidth(r->images), b.rect.bottom};
          DrawListImage(r->images, b.image, p.dc, icon);
          x = icon.right + 2;
        }
        if (!b.text.empty() && !(b.style & RBBS_HIDETITLE)) {
          RECT tr{x + 2, b.rect.top, b.rect.left + HeaderWidth(hwnd, r, b), b.rect.bottom};
          if (Vertical(hwnd)) tr = RECT{b.rect.left + 4, b.rect.top, b.rect.right, b.rect.top + HeaderWidth(hwnd, r, b)};
          SetTextColor(p.dc, b.fore != CLR_DEFAULT ? b.fore : r->text != CLR_DEFAULT ? r->text : GetSysColor(COLOR_BTNTEXT));
          DrawTextW(p.dc, b.text.c_str(), -1, &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        }
        if (borders) {
          RECT edge{b.rect.right, b.rect.top, b.rect.right + 2, b.rect.bottom};
          DrawEdge(p.dc, &edge, EDGE_ETCHED, BF_LEFT);
          RECT bottom{b.rect.left, b.rect.bottom, b.rect.right + 2, b.rect.bottom + 2};
          DrawEdge(p.dc, &bottom, EDGE_ETCHED, BF_TOP);
        }
      }
      return 0;
    }
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace

namespace kwin {

void RegisterRebar() {
  RegisterControlClass(REBARCLASSNAMEW, &CALLBACK_Rebar, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, IDC_ARROW);
}

}  // namespace kwin
