/*
 * Edits an animated GIF's settings in two layers: values for the whole animation, held in the
 * dialog's members, and one CCustomData bag per frame in m_images. InitData fills both, letting a
 * frame's own attributes outrank the option record. The per-image controls work on the m_shown
 * members and m_transparencyColor: ShowSelection loads those from the selected bags, and
 * WriteSelection copies one of them back. VerifyData decides which of the two runs for a change,
 * and on IDOK has WriteFrameAttributes turn the bags into frame attributes. SaveData stores the
 * members in the option record.
 */
#include "bitmapqorl/io2d/anim_gif_dialog.h"

#include <algorithm>

#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/resources/option_dialogs.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/virtual_keys.h"
#include "platform/win32/window_input.h"

#include "qorltools/runtime/fourcc.h"
#include "qorltools/services/tag_values.h"

namespace {

// The same four keys name the defaults in the option record and the per-image values in the
// m_images bags.
constexpr unsigned int kTransparency = FCC("TRSP"), kTransparencyColor = FCC("TRCL"), kDelay = FCC("DELA"),
                       kDisposal = FCC("DISP");
// Win32 notification codes. kSelChange serves both the disposal combo box and the frame list,
// whose selection messages share the value 1.
constexpr unsigned int kEditChange = 0x300, kEditKillFocus = 0x200, kClicked = 0, kSelChange = 1;
// The eyedropper picture of the foundation library.
constexpr int kEyedropperBitmap = 5009;
// Both id arrays use the index of ColorOf: 0 for the background, 1 for the transparency colour.
// The loops and the button handlers rely on that order.
constexpr int kColorButtonIds[2] = {IDC_AGIF_BACKGROUND, IDC_AGIF_TRANSPARENCY_COLOR};
constexpr int kPickButtonIds[2] = {IDC_AGIF_PICK_BACKGROUND, IDC_AGIF_PICK_TRANSPARENCY};

// Reads a numeric attribute of a frame. A null frame or an absent attribute gives false and leaves
// value as it was, so callers must test the result before using value.
bool FrameAttribute(const CLayerBitmap* frame, unsigned int key, unsigned long long& value) {
  CTagValue v;
  if (frame == nullptr || !CLayerBitmap::HasImageAttribute(frame->GetCustomData(), key) ||
      CLayerBitmap::GetImageAttribute(frame->GetCustomData(), key, v, TAGDATA_UINT, CXTString<wchar_t>()) == 0)
    return false;
  value = v.GetUInt();
  return true;
}

void SetFrameAttribute(CLayerBitmap* frame, unsigned int key, unsigned long long value) {
  CTagValue v;
  v.SetUInt(value);
  frame->SetImageAttribute(key, v);
}

}  // namespace

// The getters' results decide, not the values, so a stored 0 (black) is told apart from a missing
// colour and does not turn into the fallback.
unsigned long GifColourOption(const CCustomData& options, unsigned int key, unsigned long fallback) {
  unsigned long value = fallback;
  if (options.GetULong(key, value, fallback)) return value;
  unsigned int old = 0;
  return options.GetUInt(key, old, 0) ? old : fallback;
}

// Without frames the base gets a null bitmap; InitData then sets the first size to 0, which
// switches off the proportional sizing in VerifyData.
CAnimGifDlg::CAnimGifDlg(CFrameBitmap& frames, CCustomData* options, CWnd* parent)
    : CIOBmapOptions(frames.GetFrameNbr() > 0 ? frames.GetFrame(0) : nullptr, options, IDD_ANIMATED_GIF,
                     AnimatedGifTemplate(), parent),
      m_frames(frames) {}

CAnimGifDlg::~CAnimGifDlg() = default;

BOOL CAnimGifDlg::OnInitDialog() {
  ComboFromExtractString(IDC_INDEXED_MODE, PaletteModeItems(), -1);
  ComboFromExtractString(IDC_INDEXED_DEPTH, PaletteDepthItems(), -1);
  ComboFromExtractString(IDC_AGIF_DISPOSAL, AnimatedGifDisposalItems(), -1);
  ::SendDlgItemMessageW(m_hWnd, IDC_AGIF_DISPOSAL, CB_SETDROPPEDWIDTH, 250, 0);
  // The members must be attached to their controls before SetFrames and SelectAll use the list,
  // and the base's initialisation is left to the end so that it finds the controls attached and
  // the images selected.
  m_list.SubclassDlgItem(IDC_AGIF_IMAGES, this);
  m_paletteMode.SubclassDlgItem(IDC_INDEXED_MODE, this);
  m_paletteDepth.SubclassDlgItem(IDC_INDEXED_DEPTH, this);
  for (int i = 0; i < 2; ++i) {
    m_colorButtons[i].SubclassDlgItem(kColorButtonIds[i], this);
    m_pickButtons[i].SubclassDlgItem(kPickButtonIds[i], this);
    m_pickButtons[i].SetTransparentBitmap(kEyedropperBitmap, 0, 0);
  }
  m_list.SetFrames(&m_frames);
  m_list.SelectAll();
  LOGFONTW font{};
  if (HFONT normal = HFONT(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
      normal != nullptr && ::GetObjectW(normal, sizeof font, &font) != 0) {
    // Only the weight changes, so a marked control keeps the face and size of the dialog's font.
    // If the font can't be read, m_bold stays empty and SetMixed falls back to the normal font.
    font.lfWeight = FW_BOLD;
    m_bold.CreateFontIndirect(&font);
  }
  return CIOBmapOptions::OnInitDialog();
}

// Loads the record first, because its transparency, colour, delay and disposal are the fallbacks
// for frames that lack attributes of their own.
void CAnimGifDlg::InitData(const CCustomData& options, const CCustomData&) {
  m_palette.Init(this, GetBitmap(), &m_paletteDepth, &m_paletteMode, 0);
  m_palette.InitData(options);
  const CLayerBitmap* first = GetBitmap();
  m_firstWidth = first != nullptr ? first->GetWidth() : 0;
  m_firstHeight = first != nullptr ? first->GetHeight() : 0;
  m_width = unsigned(std::max(m_firstWidth, 0));
  m_height = unsigned(std::max(m_firstHeight, 0));
  bool flag = true;
  options.GetBool(FCC("KPPR"), flag, true);
  m_keepProportions = flag;
  options.GetUInt(FCC("KPSZ"), m_sizeMode, 0);
  m_background = GifColourOption(options, FCC("BACK"), 0);
  options.GetBool(kTransparency, flag, false);
  m_transparency = flag;
  m_transparencyColor = GifColourOption(options, kTransparencyColor, 0);
  options.GetFloat(kDelay, m_delay, 1.0f);
  options.GetUInt(kDisposal, m_disposal, 2);
  // Without loops in the options the dialog opens at the first frame's
  // own, so that OK keeps an animation's loop count.
  unsigned long long loops = 0;
  if (!options.GetUInt(FCC("ITER"), m_loops, 0) && FrameAttribute(m_frames.GetFrame(0), FCC("ANIT"), loops))
    m_loops = unsigned(loops);
  options.GetBool(FCC("LZWC"), flag, true);
  m_lzw = flag;
  // One bag per frame, at the frame's index. ShowSelection, WriteSelection and GetImageSettings
  // index m_images without a check, so the frame count must not grow while the dialog is open.
  m_images.assign(size_t(m_frames.GetFrameNbr()), CCustomData());
  for (int i = 0; i < m_frames.GetFrameNbr(); ++i) {
    const CLayerBitmap* frame = m_frames.GetFrame(i);
    CCustomData& bag = m_images[size_t(i)];
    // Shared by the four lookups. After a failed one it still holds the previous attribute's
    // value, which is why each use depends on the lookup's result.
    unsigned long long a = 0;
    bag.SetBool(kTransparency, FrameAttribute(frame, FCC("ALPH"), a) ? a == 2 : m_transparency != 0);
    bag.SetULong(kTransparencyColor, FrameAttribute(frame, FCC("BKCL"), a) ? (unsigned long)(a) : m_transparencyColor);
    // The attribute counts hundredths of a second and the bag holds seconds: 25 becomes 0.25.
    // WriteFrameAttributes converts back.
    bag.SetFloat(kDelay, FrameAttribute(frame, FCC("ANDE"), a) ? float(a) / 100.0f : m_delay);
    bag.SetUInt(kDisposal, FrameAttribute(frame, FCC("GFDS"), a) ? unsigned(a) : m_disposal);
  }
}

// m_delay, m_disposal and m_transparency are the defaults InitData read. Edits to the selected
// images go into m_images instead and reach the frames through WriteFrameAttributes.
void CAnimGifDlg::SaveData(CCustomData& options, CCustomData&) const {
  m_palette.SaveData(options);
  options.SetUInt(FCC("WIDY"), m_width);
  options.SetUInt(FCC("HEIG"), m_height);
  options.SetBool(FCC("KPPR"), m_keepProportions);
  options.SetUInt(FCC("KPSZ"), m_sizeMode);
  options.SetULong(FCC("BACK"), m_background);
  options.SetBool(kTransparency, m_transparency);
  options.SetULong(kTransparencyColor, m_transparencyColor);
  options.SetFloat(kDelay, m_delay);
  options.SetUInt(kDisposal, m_disposal);
  options.SetUInt(FCC("ITER"), m_loops);
  options.SetBool(FCC("LZWC"), m_lzw);
}

void CAnimGifDlg::ExchangeData() {
  m_palette.ExchangeData();
  ExchangeGroup(IDC_AGIF_RESIZE, IDC_AGIF_CROP, m_sizeMode);
  ExchangeUInt(IDC_AGIF_WIDTH, m_width, 0, DLG_RANGE_REPORT | DLG_RANGE_MIN, 1, 65535, -1);
  ExchangeUInt(IDC_AGIF_HEIGHT, m_height, 0, DLG_RANGE_REPORT | DLG_RANGE_MIN, 1, 65535, -1);
  ExchangeBool(IDC_AGIF_KEEP_PROPORTIONS, m_keepProportions);
  ExchangeUInt(IDC_AGIF_LOOPS, m_loops, 0, DLG_RANGE_MIN | DLG_RANGE_MAX, 0, 65535, 0);
  ExchangeBool(IDC_AGIF_LZW, m_lzw);
  // These three exchange with the m_shown members, not with m_images, so moving data between the
  // dialog and its members does not by itself change an image. The colours have no exchange here;
  // the colour buttons set them.
  ExchangeBool(IDC_AGIF_TRANSPARENCY, m_shownTransparency);
  ExchangeFloat(IDC_AGIF_DELAY, m_shownDelay, 1, 0, DLG_RANGE_MIN | DLG_RANGE_MAX, 0.1f, 65.0f, 1.0f);
  ExchangeUInt(IDC_AGIF_DISPOSAL, m_shownDisposal, 0, 0, 0, 0, 0);
}

// The set remembers the mark even when no bold font or no such control exists, so IsMixed does not
// depend on what is painted.
void CAnimGifDlg::SetMixed(unsigned int id, bool mixed) {
  if (mixed)
    m_mixed.insert(id);
  else
    m_mixed.erase(id);
  HFONT font = mixed && m_bold.m_hObject != nullptr ? HFONT(m_bold)
                                                     : HFONT(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
  if (HWND control = Control(id)) ::SendMessageW(control, WM_SETFONT, WPARAM(font), TRUE);
}

// The first selected image supplies the shown values and the others are compared with it, which is
// enough to find a difference: delays of 0.1, 0.1 and 0.5 show 0.1 in bold. With nothing selected
// the shown values stay and the marks are cleared.
void CAnimGifDlg::ShowSelection() {
  const std::vector<int> selected = m_list.GetSelection();
  bool mixedDelay = false, mixedDisposal = false, mixedColor = false, mixedTransparency = false;
  for (size_t k = 0; k < selected.size(); ++k) {
    const CCustomData& bag = m_images[size_t(selected[k])];
    float delay = 0;
    unsigned int disposal = 0;
    bool transparency = false;
    bag.GetFloat(kDelay, delay, 1.0f);
    bag.GetUInt(kDisposal, disposal, 2);
    const unsigned long color = GifColourOption(bag, kTransparencyColor, 0);
    bag.GetBool(kTransparency, transparency, false);
    if (k == 0) {
      m_shownDelay = delay;
      m_shownDisposal = disposal;
      m_transparencyColor = color;
      m_shownTransparency = transparency;
      continue;
    }
    mixedDelay = mixedDelay || delay != m_shownDelay;
    mixedDisposal = mixedDisposal || disposal != m_shownDisposal;
    mixedColor = mixedColor || color != m_transparencyColor;
    mixedTransparency = mixedTransparency || int(transparency) != m_shownTransparency;
  }
  SetMixed(IDC_AGIF_DELAY, mixedDelay);
  SetMixed(IDC_AGIF_DISPOSAL, mixedDisposal);
  SetMixed(IDC_AGIF_TRANSPARENCY_LABEL, mixedColor);
  SetMixed(IDC_AGIF_TRANSPARENCY, mixedTransparency);
}

// Copies just the value that belongs to id, so images with delays 0.1 and 0.5 keep them when their
// disposal is changed together. Afterwards the selection agrees on that value and its mark goes.
void CAnimGifDlg::WriteSelection(unsigned int id) {
  for (int i : m_list.GetSelection()) {
    CCustomData& bag = m_images[size_t(i)];
    if (id == IDC_AGIF_DELAY) bag.SetFloat(kDelay, m_shownDelay);
    if (id == IDC_AGIF_DISPOSAL) bag.SetUInt(kDisposal, m_shownDisposal);
    if (id == IDC_AGIF_TRANSPARENCY) bag.SetBool(kTransparency, m_shownTransparency);
    if (id == IDC_AGIF_TRANSPARENCY_COLOR || id == IDC_AGIF_PICK_TRANSPARENCY)
      bag.SetULong(kTransparencyColor, m_transparencyColor);
  }
  // The colour's mark sits on its label, as in ShowSelection, so both colour controls map to the
  // label's id.
  SetMixed(id == IDC_AGIF_TRANSPARENCY_COLOR || id == IDC_AGIF_PICK_TRANSPARENCY ? IDC_AGIF_TRANSPARENCY_LABEL : id,
           false);
}

// Turns each bag into the attributes InitData reads, so reopening the dialog on these frames shows
// the same choices. 'COMP' and 'INTE' are not per image: each frame gets the same value.
void CAnimGifDlg::WriteFrameAttributes() {
  for (int i = 0; i < m_frames.GetFrameNbr(); ++i) {
    CLayerBitmap* frame = m_frames.GetFrame(i);
    if (frame == nullptr) continue;
    const CCustomData& bag = m_images[size_t(i)];
    bool transparency = false;
    unsigned int disposal = 2;
    float delay = 1.0f;
    bag.GetBool(kTransparency, transparency, false);
    const unsigned long color = GifColourOption(bag, kTransparencyColor, 0);
    bag.GetFloat(kDelay, delay, 1.0f);
    bag.GetUInt(kDisposal, disposal, 2);
    SetFrameAttribute(frame, FCC("ALPH"), transparency ? 2 : 1);
    SetFrameAttribute(frame, FCC("BKCL"), color);
    // Adding 0.5 before the cut to a whole number rounds to the nearest hundredth, so a product
    // just under a whole number does not lose one: 0.25 gives 25.5, stored as 25.
    SetFrameAttribute(frame, FCC("ANDE"), (unsigned long long)(delay * 100.0f + 0.5f));
    SetFrameAttribute(frame, FCC("GFDS"), disposal);
    SetFrameAttribute(frame, FCC("COMP"), m_lzw ? 11 : 1);
    SetFrameAttribute(frame, FCC("INTE"), 1);
  }
}

// Reads the controls, lets the change act on the members, then writes the members back. A failed
// check returns 0 before an image bag or a frame is touched.
int CAnimGifDlg::VerifyData(unsigned int id, unsigned int notification) {
  if (!m_palette.VerifyData(id, notification)) return 0;
  GetDataFromDialog();
  if (!AreParamsValid()) return 0;
  // Scales the other side from the first frame's size and cuts the fraction: for a 400 by 300
  // frame, a width of 201 gives a height of 150 (from 150.75). A first size of 0 would mean
  // dividing by zero.
  if (m_keepProportions && notification == kEditChange && m_firstWidth > 0 && m_firstHeight > 0) {
    if (id == unsigned(IDC_AGIF_WIDTH))
      m_height = unsigned(int(float(m_width) / float(m_firstWidth) * float(m_firstHeight)));
    if (id == unsigned(IDC_AGIF_HEIGHT))
      m_width = unsigned(int(float(m_height) / float(m_firstHeight) * float(m_firstWidth)));
  }
  // Must come after GetDataFromDialog, which would otherwise overwrite the newly selected image's
  // values with those still in the controls. SetDataToDialog at the end makes them visible.
  if (id == 0 || (id == unsigned(IDC_AGIF_IMAGES) && notification == kSelChange)) ShowSelection();
  const bool edit = notification == kEditChange || notification == kEditKillFocus;
  if ((id == unsigned(IDC_AGIF_DELAY) && edit) || (id == unsigned(IDC_AGIF_DISPOSAL) && notification == kSelChange) ||
      (id == unsigned(IDC_AGIF_TRANSPARENCY) && notification == kClicked) ||
      id == unsigned(IDC_AGIF_TRANSPARENCY_COLOR) || id == unsigned(IDC_AGIF_PICK_TRANSPARENCY))
    WriteSelection(id);
  UpdateDialogControls();
  if (id == IDOK) WriteFrameAttributes();
  SetDataToDialog();
  return 1;
}

// --- colours --------------------------------------------------------------------

void CAnimGifDlg::UpdateDialogControls() {
  if (m_hWnd == nullptr) return;
  for (int i = 0; i < 2; ++i)
    if (m_colorButtons[i].m_hWnd != nullptr) m_colorButtons[i].SetBackgroundColor(ColorOf(i));
  // Follows the shown transparency, which is the first selected image's when the selection is
  // mixed.
  EnableControls(m_shownTransparency != 0, unsigned(IDC_AGIF_TRANSPARENCY_COLOR),
                 unsigned(IDC_AGIF_PICK_TRANSPARENCY), 0u);
}

int CAnimGifDlg::ColorCallback(unsigned long& color, void* button) {
  if (auto* target = static_cast<CCustomButton*>(button)) target->SetBackgroundColor(color);
  return 1;
}

// Reports an accepted colour under the button's id, which VerifyData tests. For the transparency
// colour that leads to WriteSelection; the background belongs to the whole animation and stays in
// m_background.
void CAnimGifDlg::ChooseColor(int which) {
  if (ChooseSwatchColour(this, m_colorButtons[which], ColorOf(which)))
    DialogChange(unsigned(kColorButtonIds[which]), 1, kClicked);
}

void CAnimGifDlg::PickScreenColor(int which) {
  if (PickSwatchColour(this, m_colorButtons[which], ColorOf(which)))
    DialogChange(unsigned(kPickButtonIds[which]), 1, kClicked);
}

BOOL CAnimGifDlg::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // MFC also calls this with a non-null pHandlerInfo just to ask whether a handler exists. Such a
  // query must not open the colour dialog or start the eyedropper.
  if (nCode == 0 && pHandlerInfo == nullptr) {
    for (int i = 0; i < 2; ++i) {
      if (int(nID) == kColorButtonIds[i]) {
        ChooseColor(i);
        return TRUE;
      }
      if (int(nID) == kPickButtonIds[i]) {
        PickScreenColor(i);
        return TRUE;
      }
    }
  }
  return CIOBmapOptions::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CAnimGifDlg::PreTranslateMessage(MSG* msg) {
  if (msg != nullptr && msg->message == WM_KEYDOWN && msg->wParam == 'A' && ::GetKeyState(int(VK_CONTROL)) < 0) {
    m_list.SelectAll();
    // Raises the selection change by hand, so that VerifyData runs ShowSelection for the new
    // selection. The key message still goes on to the base.
    DialogChange(unsigned(IDC_AGIF_IMAGES), 1, kSelChange);
  }
  return CIOBmapOptions::PreTranslateMessage(msg);
}
