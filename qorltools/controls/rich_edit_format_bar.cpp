/*
 * Shows and edits the character and paragraph format of a dialog's rich edit through a toolbar
 * that carries two combo boxes. A button click goes to the dialog as WM_COMMAND, comes back
 * through DoToolbarCmd, and ends in SetCharFormat or SetParaFormat, which change the selection and
 * mark the cached format stale. In the other direction, EN_SELCHANGE drops both caches, and
 * SyncToView brings buttons and combos up to a fresh query. Create has to succeed first, because
 * the button states, the combos and the placement all work on its window.
 */
#include "qorltools/controls/rich_edit_format_bar.h"

#include <cstdlib>
#include <cwchar>
#include <vector>

#include "platform/mfc/color_dialog.h"
#include "platform/win32/bars.h"
#include "platform/win32/controls.h"
#include "platform/win32/window_input.h"
#include "qorltools/framework/drawing_helpers.h"
#include "qorltools/resources/framework_resources.h"

namespace {

// The images lie side by side in one strip, 8 * 16 = 128 pixels wide and 15 high.
constexpr int kImage = 16, kImageHeight = 15, kImages = 8;
// Kept as text because the size field is matched against the list by exact string. The size combo
// is made without CBS_SORT, so this order is the order shown.
constexpr const wchar_t* kSizes[] = {L"8",  L"9",  L"10", L"11", L"12", L"14", L"16", L"18",
                                     L"20", L"22", L"24", L"26", L"28", L"36", L"48", L"72"};

// The application's colour dialog.
bool ChooseWithColourDialog(CWnd* owner, COLORREF& color) {
  CColorDialog dialog(color, CC_FULLOPEN, owner);
  if (dialog.DoModal() != IDOK) return false;
  color = dialog.GetColor();
  return true;
}

// Shared by all bars and never null, since SetColorChooser puts the default back in place of null;
// OnCharColor calls it unchecked.
CRichEditFormatBar::ColorChooser g_chooser = &ChooseWithColourDialog;

// The bar's pictures, one 16 x 15 image a button in button order: bold,
// italic, underline, colour, left, centre, right, bullets.
struct BarPicture {
  std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(kImage * kImages * kImageHeight), 0xFFC0C0C0u);
  // Clips x and y to the image but not the image number, which must stay in 0 to 7. Image 3, x 2,
  // y 9 lands at 9 * 128 + 3 * 16 + 2 = 1202.
  void Dot(int image, int x, int y, uint32_t c = 0xFF000000u) {
    if (x >= 0 && x < kImage && y >= 0 && y < kImageHeight) pixels[size_t(y * kImage * kImages + image * kImage + x)] = c;
  }
  void Row(int image, int y, int from, int to, uint32_t c = 0xFF000000u) {
    for (int x = from; x <= to; ++x) Dot(image, x, y, c);
  }
  BarPicture() {
    for (int y = 2; y <= 12; ++y) Row(0, y, 4, 6), Row(2, y - 1, y == 11 ? 4 : 4, 4), Row(2, y - 1, 10, 10);
    for (int y : {2, 7, 12}) Row(0, y, 4, 10);
    // The slanted stem moves one pixel left for every two rows down: its left pixel is at x 9 for
    // y 2 and at x 4 for y 12.
    for (int y = 2; y <= 12; ++y) Dot(1, 9 - (y - 2) / 2, y), Dot(1, 10 - (y - 2) / 2, y);
    Row(2, 12, 3, 11);
    for (int y = 9; y <= 13; ++y) Row(3, y, 2, 13, 0xFF0000FFu);
    Row(3, 2, 5, 10), Row(3, 7, 6, 9);
    for (int y = 2; y <= 6; ++y) Dot(3, 5 + (y - 2) / 2, y + 1), Dot(3, 10 - (y - 2) / 2, y + 1);
    for (int line = 0; line < 5; ++line) {
      // The extra line / 2 spreads the five text lines over the height: y is 2, 4, 7, 9 and 12.
      // Long and short lines alternate, and their fixed edge (left, middle or right) tells the
      // alignments apart.
      const int y = 2 + line * 2 + line / 2;
      const int width = line % 2 == 0 ? 11 : 7;
      Row(4, y, 2, 2 + width);
      Row(5, y, 8 - width / 2, 8 + width / 2);
      Row(6, y, 13 - width, 13);
      Row(7, y, 6, 13);
      Row(7, y, 2, 3);
    }
  }
};

// The statics are needed: the resource set keeps a pointer into the picture's pixels, so the
// picture must outlive it, and the set is added once however many bars are created.
HINSTANCE BarResources() {
  static const BarPicture picture;
  static const ResourceSet set = {
      kEnglishUs, {}, {}, {}, {}, {{IDB_FORMAT_BAR, kImage * kImages, kImageHeight, picture.pixels.data()}}};
  HINSTANCE module = xFrameworkResources();
  static const bool added = [module] {
    AddResources(module, &set);
    return true;
  }();
  (void)added;
  return module;
}

// True only when all the bits are present, so asking for face and charset together fails if either
// one is mixed in the selection.
bool Covers(DWORD mask, DWORD bits) { return (mask & bits) == bits; }

}  // namespace

CRichEditFormatBar::CRichEditFormatBar() {
  // The rich edit tells the structure's version by cbSize, so it has to be filled in before each
  // message that passes one.
  m_char.cbSize = sizeof(m_char);
  m_para.cbSize = sizeof(m_para);
}

CRichEditFormatBar::~CRichEditFormatBar() = default;

void CRichEditFormatBar::SetColorChooser(ColorChooser chooser) {
  g_chooser = chooser != nullptr ? chooser : &ChooseWithColourDialog;
}

int CRichEditFormatBar::Create(CDialog* dialog, int richEditId, int anchorId, int noFrame, int leftId, int rightId) {
  m_dialog = dialog;
  m_richEditId = richEditId;
  // Without an anchor of its own the bar sits above the rich edit itself.
  m_anchorId = anchorId == 0 ? richEditId : anchorId;
  m_noFrame = noFrame;
  m_leftId = leftId;
  m_rightId = rightId;
  // The bar is a child window, so the dialog's window must exist before this call.
  if (dialog == nullptr || dialog->m_hWnd == nullptr) return 0;
  if (!CreateEx(dialog, TBSTYLE_FLAT,
                WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM | (noFrame != 0 ? 0 : WS_BORDER),
                CRect(0, 0, 0, 0), kFormatBarId))
    return 0;
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, 100, 28, SWP_NOZORDER | SWP_NOACTIVATE);
  // BarResources also registers the picture, so the load has to go through it rather than through
  // the module handle alone.
  HBITMAP picture = ::LoadBitmapW(BarResources(), MAKEINTRESOURCEW(WORD(IDB_FORMAT_BAR)));
  if (picture == nullptr) return 0;
  // The toolbar accepts an image size only before its first bitmap is added.
  SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(kImage, kImageHeight));
  // With a null instance the toolbar reads the second member as a bitmap handle, not as a resource
  // id.
  TBADDBITMAP add{nullptr, UINT_PTR(picture)};
  // The reply is the index of the first new image, so 0 means success and -1 failure.
  const bool added = SendMessage(TB_ADDBITMAP, kImages, LPARAM(&add)) >= 0;
  ::DeleteObject(picture);
  if (!added) return 0;
  auto button = [](int image, int id, BYTE style) {
    TBBUTTON b{};
    b.iBitmap = image, b.idCommand = id, b.fsState = TBSTATE_ENABLED, b.fsStyle = style, b.iString = -1;
    return b;
  };
  // The separators at index 0 and 2 are placeholders that PositionCombos widens to hold the name
  // and size combos; those at 1 and 3 are plain gaps. Moving entries here means changing the
  // indices there.
  TBBUTTON buttons[14] = {
      button(0, 0, BTNS_SEP),        button(0, 0, BTNS_SEP),           button(0, 0, BTNS_SEP),
      button(0, 0, BTNS_SEP),        button(0, ID_FORMAT_BOLD, 0),     button(1, ID_FORMAT_ITALIC, 0),
      button(2, ID_FORMAT_UNDERLINE, 0), button(3, ID_FORMAT_COLOR, 0), button(0, 0, BTNS_SEP),
      button(4, ID_FORMAT_LEFT, 0),  button(5, ID_FORMAT_CENTER, 0),   button(6, ID_FORMAT_RIGHT, 0),
      button(0, 0, BTNS_SEP),        button(7, ID_FORMAT_BULLET, 0),
  };
  if (!AddButtons(14, buttons)) return 0;
  // The two combo boxes live on the bar.
  if (!m_fontName.Create(WS_VISIBLE | WS_CHILD | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_OWNERDRAWFIXED |
                             CBS_HASSTRINGS | CBS_SORT | CBS_AUTOHSCROLL,
                         RECT{0, 0, 100, 200}, this, ID_FORMAT_NAME) ||
      !m_fontSize.Create(WS_VISIBLE | WS_CHILD | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN, RECT{0, 0, 50, 200}, this,
                         ID_FORMAT_SIZE)) {
    // Destroying the bar takes its child windows with it, so a name combo already made does not
    // stay behind when the size combo fails.
    DestroyWindow();
    return 0;
  }
  // The list opens wider than the 100 pixel field, which leaves room for long font names.
  m_fontName.SetDroppedWidth(200);
  if (CFont* font = GetNormalFont()) {
    m_fontName.SetFont(font);
    m_fontSize.SetFont(font);
  }
  for (const wchar_t* size : kSizes) m_fontSize.AddString(size);
  // The combos take their height from their font, so they are placed only after SetFont.
  PositionCombos();
  ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  NotifyDialogSizeChanged();
  return 1;
}

// Works in two passes: all placeholder widths are set before any position is read, because
// widening item 0 pushes item 2 to the right.
void CRichEditFormatBar::PositionCombos() {
  if (m_hWnd == nullptr) return;
  // Index -1 means the field itself, not the list entries. The owner-drawn name combo is given the
  // size combo's field height so that the two line up.
  m_fontName.SetItemHeight(-1, UINT(m_fontSize.GetItemHeight(-1)));
  const std::pair<CComboBox*, int> places[] = {{&m_fontName, 0}, {&m_fontSize, 2}};
  for (const auto& [combo, index] : places) {
    RECT size;
    combo->GetWindowRect(&size);
    TBBUTTONINFOW info{};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_SIZE | TBIF_BYINDEX;
    info.cx = WORD(size.right - size.left);
    SendMessage(TB_SETBUTTONINFOW, WPARAM(index), LPARAM(&info));
  }
  for (const auto& [combo, index] : places) {
    RECT button, box;
    GetItemRect(index, &button);
    combo->GetWindowRect(&box);
    // The combo is centred on its placeholder: a 20 pixel box on a 24 pixel button starts 2 pixels
    // down.
    const int height = box.bottom - box.top;
    ::SetWindowPos(combo->m_hWnd, nullptr, button.left, button.top + (button.bottom - button.top - height) / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// Places the bar by the dialog's current layout, so it has to run again whenever the dialog's
// controls move. Without an anchor control the bar stays where it is.
void CRichEditFormatBar::NotifyDialogSizeChanged() {
  if (m_hWnd == nullptr || m_dialog == nullptr || m_dialog->m_hWnd == nullptr) return;
  HWND anchor = ::GetDlgItem(m_dialog->m_hWnd, m_anchorId);
  if (anchor == nullptr) return;
  // Gives a control's rectangle in the dialog's client coordinates, or an all-zero one when the
  // control does not exist.
  auto inDialog = [this](int id) {
    RECT r{};
    HWND control = ::GetDlgItem(m_dialog->m_hWnd, id);
    if (control != nullptr) {
      ::GetWindowRect(control, &r);
      ::MapWindowPoints(nullptr, m_dialog->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    }
    return r;
  };
  RECT client;
  ::GetClientRect(m_dialog->m_hWnd, &client);
  RECT bar;
  GetWindowRect(&bar);
  SIZE fit{};
  GetMaxSize(&fit);
  const int height = std::max<int>(fit.cy, bar.bottom - bar.top);
  // An id of -1 means the dialog's own edge. Otherwise the bar reaches 6 pixels past the controls:
  // with a left edge at 20 and a right edge at 300 it starts at 14 and is 300 - 14 + 6 = 292 wide,
  // ending at 306.
  const int left = m_leftId != -1 ? int(inDialog(m_leftId).left) - 6 : 0;
  const int width = m_rightId != -1 ? int(inDialog(m_rightId).right) - left + 6 : int(client.right - client.left) - left;
  // Leaves a gap of 2 pixels above the anchor; the bar grows upwards from there.
  const int bottom = int(inDialog(m_anchorId).top) - 2;
  ::MoveWindow(m_hWnd, left, bottom - height, width, height, TRUE);
  UpdateToolbar();
}

// Looked up on each call instead of being stored, so the result is null while the dialog has no
// window, and callers must check for it.
HWND CRichEditFormatBar::RichEdit() const {
  return m_dialog != nullptr && m_dialog->m_hWnd != nullptr ? ::GetDlgItem(m_dialog->m_hWnd, m_richEditId) : nullptr;
}

bool CRichEditFormatBar::RichEditEnabled() const {
  HWND edit = RichEdit();
  return edit != nullptr && ::IsWindowEnabled(edit);
}

void CRichEditFormatBar::FocusText() {
  if (HWND edit = RichEdit()) ::SetFocus(edit);
}

// Asks the rich edit only when the cache is stale. On return dwMask holds the attributes that are
// the same over the whole selection; a missing bit means mixed. Without a rich edit the mask is 0,
// so everything reads as mixed.
CHARFORMATW& CRichEditFormatBar::GetCharFormatSelection() {
  if (m_charStale) {
    m_char = CHARFORMATW{};
    m_char.cbSize = sizeof(m_char);
    if (HWND edit = RichEdit()) ::SendMessageW(edit, EM_GETCHARFORMAT, SCF_SELECTION, LPARAM(&m_char));
    m_charStale = false;
  }
  return m_char;
}

// Works like GetCharFormatSelection, with its own stale flag, so a character change does not force
// a new paragraph query.
PARAFORMAT& CRichEditFormatBar::GetParaFormatSelection() {
  if (m_paraStale) {
    m_para = PARAFORMAT{};
    m_para.cbSize = sizeof(m_para);
    if (HWND edit = RichEdit()) ::SendMessageW(edit, EM_GETPARAFORMAT, 0, LPARAM(&m_para));
    m_paraStale = false;
  }
  return m_para;
}

// Takes a copy, so callers may pass a format derived from the cache. Only the attributes named in
// dwMask reach the selection.
void CRichEditFormatBar::SetCharFormat(CHARFORMATW format) {
  HWND edit = RichEdit();
  if (edit == nullptr) return;
  HCURSOR old = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  format.cbSize = sizeof(format);
  ::SendMessageW(edit, EM_SETCHARFORMAT, SCF_SELECTION, LPARAM(&format));
  ::SetCursor(old);
  // The cache is dropped rather than overwritten with the format sent, so the next reader sees
  // what the rich edit really holds.
  m_charStale = true;
}

void CRichEditFormatBar::SetParaFormat(PARAFORMAT& format) {
  HWND edit = RichEdit();
  if (edit == nullptr) return;
  HCURSOR old = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  format.cbSize = sizeof(format);
  ::SendMessageW(edit, EM_SETPARAFORMAT, 0, LPARAM(&format));
  ::SetCursor(old);
  m_paraStale = true;
}

void CRichEditFormatBar::EnableButton(int id, int enable) { CToolBar::EnableButton(id, enable != 0); }

// The caller's second argument is ignored: passing FALSE keeps a button without a handler in the
// state UpdateToolbar gave it.
void CRichEditFormatBar::OnUpdateCmdUI(CCmdTarget* target, BOOL) {
  // The buttons' commands are the dialog's, which need not handle them.
  CToolBar::OnUpdateCmdUI(m_dialog != nullptr ? m_dialog : target, FALSE);
}

// State 0 is up, 1 is down and 2 is indeterminate. Other bits, such as enabled, are kept, and a
// disabled rich edit forces every button up.
void CRichEditFormatBar::SetButtonState(int id, int state) {
  BYTE now = BYTE(GetState(id)) & BYTE(~(TBSTATE_CHECKED | TBSTATE_PRESSED | TBSTATE_INDETERMINATE));
  if (!RichEditEnabled()) state = 0;
  if (state == 1) now |= TBSTATE_CHECKED | TBSTATE_PRESSED;
  if (state == 2) now |= TBSTATE_INDETERMINATE;
  SetState(id, now);
}

// Toggles an effect the whole selection agrees on and switches on a mixed one: fully bold text
// loses bold, half bold text becomes bold throughout.
void CRichEditFormatBar::OnCharEffect(DWORD mask, DWORD effect) {
  CHARFORMATW format = GetCharFormatSelection();
  if (Covers(format.dwMask, mask)) format.dwEffects ^= effect;
  else format.dwEffects |= effect;
  // The mask is narrowed to the one effect; otherwise the face, size and colour read from the
  // selection would be written back with it.
  format.dwMask = mask;
  SetCharFormat(format);
}

void CRichEditFormatBar::OnCharColor() {
  CHARFORMATW format = GetCharFormatSelection();
  COLORREF color = format.crTextColor;
  // The colour goes in as the selection's and comes out as the user's choice. On cancel neither
  // the text nor the focus changes.
  if (!g_chooser(m_dialog, color)) return;
  CHARFORMATW apply{};
  apply.dwMask = CFM_COLOR;
  apply.dwEffects = 0;  // the automatic colour is off
  apply.crTextColor = color;
  SetCharFormat(apply);
  FocusText();
}

void CRichEditFormatBar::OnParaAlign(WORD alignment) {
  PARAFORMAT format{};
  format.dwMask = PFM_ALIGNMENT;
  format.wAlignment = alignment;
  SetParaFormat(format);
}

void CRichEditFormatBar::OnBullet() {
  const PARAFORMAT& now = GetParaFormatSelection();
  PARAFORMAT format{};
  if ((now.dwMask & PFM_NUMBERING) && now.wNumbering == PFN_BULLET) {
    // The zeroed structure carries no numbering and zero indents, so removing the bullet also
    // removes the indent that came with it.
    format.dwMask = PFM_NUMBERING | PFM_STARTINDENT | PFM_OFFSET;
  } else {
    format.dwMask = PFM_NUMBERING;
    format.wNumbering = PFN_BULLET;
    // A paragraph that already has a hanging indent keeps it. Otherwise 360 twips, a quarter of an
    // inch, make room between bullet and text.
    if (now.dxOffset == 0) {
      format.dwMask |= PFM_STARTINDENT | PFM_OFFSET;
      format.dxOffset = m_bulletIndent;
    }
  }
  SetParaFormat(format);
}

int CRichEditFormatBar::DoToolbarCmd(int id) {
  switch (id) {
    // Escape pressed on the bar or in its combos returns to the text. With the focus elsewhere the
    // 0 leaves the dialog free to treat it as its own cancel.
    case IDCANCEL: {
      HWND focus = ::GetFocus();
      const bool onBar = focus != nullptr && (focus == m_hWnd || ::IsChild(m_hWnd, focus));
      if (!onBar) return 0;
      FocusText();
      return 1;
    }
    case ID_FORMAT_BOLD: OnCharBold(); break;
    case ID_FORMAT_ITALIC: OnCharItalic(); break;
    case ID_FORMAT_UNDERLINE: OnCharUnderline(); break;
    case ID_FORMAT_COLOR: OnCharColor(); break;
    case ID_FORMAT_LEFT: OnParaLeft(); break;
    case ID_FORMAT_CENTER: OnParaCenter(); break;
    case ID_FORMAT_RIGHT: OnParaRight(); break;
    case ID_FORMAT_BULLET: OnBullet(); break;
    // Claimed so that the dialog does not look further, but the choice itself is applied when the
    // combo loses the focus.
    case ID_FORMAT_SIZE:
    case ID_FORMAT_NAME: break;
    default: return 0;
  }
  UpdateToolbar();
  return 1;
}

// Only a selection change drops both caches and refreshes the combos. Focus and text changes just
// refresh the buttons, from the cached formats unless a setter has marked them stale.
void CRichEditFormatBar::RichEditIsNotified(int code) {
  if (code == int(EN_SELCHANGE)) {
    m_charStale = m_paraStale = true;
    SyncToView();
  } else if (code == int(EN_SETFOCUS) || code == int(EN_CHANGE)) {
    UpdateToolbar();
  }
}

void CRichEditFormatBar::OnUpdateCharEffect(int id, DWORD mask, DWORD effect) {
  const CHARFORMATW& f = GetCharFormatSelection();
  EnableButton(id, RichEditEnabled());
  // The mask is tested before the effect, because the effect bit says nothing when the selection
  // is mixed.
  SetButtonState(id, Covers(f.dwMask, mask) ? ((f.dwEffects & effect) != 0 ? 1 : 0) : 2);
}

void CRichEditFormatBar::OnUpdateParaAlign(int id, WORD alignment) {
  const PARAFORMAT& p = GetParaFormatSelection();
  EnableButton(id, RichEditEnabled() && m_paraEnabled != 0);
  SetButtonState(id, (p.dwMask & PFM_ALIGNMENT) ? (p.wAlignment == alignment ? 1 : 0) : 2);
}

void CRichEditFormatBar::UpdateToolbar() {
  if (m_hWnd == nullptr) return;
  const bool enabled = RichEditEnabled();
  // The bar's window exists before its combos do, so each is checked by itself.
  if (m_fontName.m_hWnd != nullptr) m_fontName.EnableWindow(enabled);
  if (m_fontSize.m_hWnd != nullptr) m_fontSize.EnableWindow(enabled);
  OnUpdateCharEffect(ID_FORMAT_BOLD, CFM_BOLD, CFE_BOLD);
  OnUpdateCharEffect(ID_FORMAT_ITALIC, CFM_ITALIC, CFE_ITALIC);
  OnUpdateCharEffect(ID_FORMAT_UNDERLINE, CFM_UNDERLINE, CFE_UNDERLINE);
  OnUpdateParaAlign(ID_FORMAT_LEFT, PFA_LEFT);
  OnUpdateParaAlign(ID_FORMAT_CENTER, PFA_CENTER);
  OnUpdateParaAlign(ID_FORMAT_RIGHT, PFA_RIGHT);
  const PARAFORMAT& p = GetParaFormatSelection();
  EnableButton(ID_FORMAT_BULLET, enabled);
  // PFN_BULLET is 1, so the low bit gives down for a bullet and up for no numbering, and it can
  // never yield 2, the indeterminate state.
  SetButtonState(ID_FORMAT_BULLET, (p.dwMask & PFM_NUMBERING) ? (p.wNumbering & 1) : 2);
  EnableButton(ID_FORMAT_COLOR, enabled);
}

void CRichEditFormatBar::SyncToView() {
  UpdateToolbar();
  const CHARFORMATW& f = GetCharFormatSelection();
  if (Covers(f.dwMask, CFM_FACE | CFM_CHARSET)) m_fontName.SetSelFont(f.szFaceName);
  else m_fontName.SetWindowText(L"");
  if (!(f.dwMask & CFM_SIZE)) {
    m_fontSize.SetWindowText(L"");
    return;
  }
  wchar_t points[16];
  // Heights are in twips, 20 to a point: 240 shows as 12, and 210 is cut to 10.
  std::swprintf(points, 16, L"%ld", long(f.yHeight / 20));
  // The search is for the whole string, so 1 does not match 10, and -1 starts it at the top of the
  // list.
  const int found = int(m_fontSize.SendMessage(CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(points)));
  if (found >= 0) {
    if (m_fontSize.GetCurSel() != found) m_fontSize.SetCurSel(found);
  } else {
    // Clearing the selection also empties the field, so the text has to be set afterwards.
    m_fontSize.SetCurSel(-1);
    m_fontSize.SetWindowText(points);
  }
}

void CRichEditFormatBar::OnFontNameKillFocus() {
  FocusText();
  LOGFONTW font{};
  // A negative result means the field names no font in the list; the selection then keeps its
  // font.
  if (m_fontName.GetSelFont(font) < 0) return;
  CHARFORMATW format{};
  format.dwMask = CFM_FACE | CFM_CHARSET;
  std::wcsncpy(format.szFaceName, font.lfFaceName, 31);
  format.szFaceName[31] = 0;
  format.bCharSet = font.lfCharSet;
  format.bPitchAndFamily = font.lfPitchAndFamily;
  SetCharFormat(format);
}

// Applies the size once the user leaves the field. Only leading digits count: "12 pt" gives 12,
// and text without a number gives 0, which the correction turns into 8.
void CRichEditFormatBar::OnFontSizeKillFocus() {
  FocusText();
  // The size the field shows: what the user typed there, else the chosen entry.
  std::wstring text(64, L'\0');
  text.resize(size_t(::GetWindowTextW(m_fontSize.m_hWnd, text.data(), int(text.size()))));
  const int selected = m_fontSize.GetCurSel();
  if (text.empty() && selected >= 0) {
    text.assign(64, L'\0');
    text.resize(size_t(m_fontSize.SendMessage(CB_GETLBTEXT, WPARAM(selected), LPARAM(text.data()))));
  }
  // The correction maps 0 and below to 8, 1 to 3 to 4, and anything above 144 to 144.
  long size = std::wcstol(text.c_str(), nullptr, 10);
  // Sizes out of range are corrected, not refused.
  if (size <= 0) size = 8;
  else if (size <= 3) size = 4;
  else if (size > 144) size = 144;
  {
    wchar_t shown[16];
    // The corrected number is put back into the field, so typing 200 leaves 144 on show.
    std::swprintf(shown, 16, L"%ld", size);
    const int found = int(m_fontSize.SendMessage(CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(shown)));
    if (found >= 0) {
      m_fontSize.SetCurSel(found);
    } else {
      m_fontSize.SetCurSel(-1);
      ::SetWindowTextW(m_fontSize.m_hWnd, shown);
    }
  }
  CHARFORMATW format{};
  format.dwMask = CFM_SIZE;
  // Points become twips again: 12 is stored as 240.
  format.yHeight = size * 20;
  SetCharFormat(format);
}

// Moving the focus off the combo raises its CBN_KILLFOCUS, and the handler for that applies the
// choice made in the list.
void CRichEditFormatBar::OnCloseUp() { FocusText(); }

BOOL CRichEditFormatBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == ID_FORMAT_NAME || id == ID_FORMAT_SIZE) {
    if (code == CBN_CLOSEUP) {
      OnCloseUp();
      return TRUE;
    }
    if (code == CBN_KILLFOCUS) {
      if (id == ID_FORMAT_NAME) OnFontNameKillFocus();
      else OnFontSizeKillFocus();
      return TRUE;
    }
  }
  // The buttons' commands go to the dialog, which hands them back.
  if (m_dialog != nullptr && m_dialog->m_hWnd != nullptr && code == 0 && lParam == LPARAM(m_hWnd)) {
    ::SendMessageW(m_dialog->m_hWnd, WM_COMMAND, wParam, lParam);
    return TRUE;
  }
  // Reached by the combos' other notifications and by commands that do not come from the bar's own
  // buttons.
  return CToolBar::OnCommand(wParam, lParam);
}

BOOL CRichEditFormatBar::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // A frameless bar swallows the non-client paint, so no border is drawn around it.
  if (message == WM_NCPAINT && m_noFrame != 0) {
    *result = 0;
    return TRUE;
  }
  return CToolBar::OnWndMsg(message, wParam, lParam, result);
}
