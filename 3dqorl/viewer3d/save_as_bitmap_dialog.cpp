/*
 * Edits the settings of a scene image in a modal dialog, holding them in m_params between the
 * command's record and the controls. InitData fills m_params from the record, ExchangeData moves
 * the values to or from the controls, and SaveData writes them back. VerifyData reads the
 * controls, handles the two colour buttons and shows the values again if they are valid. The point
 * of view is kept as item data and not as a list index, because the list loses its first entry
 * while scripting.
 */
#include "3dqorl/viewer3d/save_as_bitmap_dialog.h"

#include "3dqorl/resources/image_dialogs.h"
#include "platform/win32/colour_dialog.h"
#include "platform/win32/common_controls.h"
#include "qorltools/framework/window_helpers.h"

namespace {

using String = CXTString<wchar_t>;

const wchar_t* const kRenderModes[] = {L"Wireframe", L"Flat", L"Flat && wireframe", L"Smooth",
                                       L"Smooth and wireframe"};
// An entry's place here is its position value, and user views follow from 7 on, so reordering
// would change what stored parameters mean.
const wchar_t* const kPositions[] = {L"Current", L"Front", L"Back", L"Left", L"Right", L"Top", L"Bottom"};
// In the order of the direction values of C3DSaveAsBitmap::Move.
const wchar_t* const kDirections[] = {L"Horizontal (towards the right)", L"Horizontal (towards the left)",
                                      L"Vertical (towards the top)", L"Vertical (towards the bottom)"};
constexpr unsigned int kCurrentView = 0;
constexpr int kPositionDropWidth = 300;
constexpr int kPickerBitmap = 5009;
// The sizes the command renders.
constexpr unsigned int kMaxSide = C3DSaveAsBitmap::kMaxSide;
constexpr unsigned int kRange = DLG_RANGE_MIN | DLG_RANGE_MAX | DLG_RANGE_REPORT;

COLORREF ColourOf(unsigned long long background) { return COLORREF(background & 0xFFFFFF); }

}  // namespace

C3DSaveAsBitmapDlg::C3DSaveAsBitmapDlg(C3DSaveAsBitmap* command)
    : CCommandDlg(command, IDD_SAVE_SCENE_IMAGE), m_command(command) {
  m_lpDialogTemplate = FindSaveImageTemplate();
}

C3DSaveAsBitmapDlg::~C3DSaveAsBitmapDlg() = default;

BOOL C3DSaveAsBitmapDlg::OnInitDialog() {
  m_colour.SubclassDlgItem(9072, this);
  m_picker.SubclassDlgItem(9076, this);
  m_picker.SetBitmap(kPickerBitmap, 0);
  // Done before the base class initialises, so that the lists already have entries for a selection
  // to fall on.
  FillLists();
  return CCommandDlg::OnInitDialog();
}

void C3DSaveAsBitmapDlg::FillLists() {
  auto fill = [&](unsigned int id, const wchar_t* const* items, size_t count) {
    HWND combo = ::GetDlgItem(m_hWnd, int(id));
    ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (size_t i = 0; i < count; ++i) ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items[i]));
  };
  fill(9078, kRenderModes, std::size(kRenderModes));
  fill(9075, kDirections, std::size(kDirections));
  fill(9077, kPositions, std::size(kPositions));
  HWND positions = ::GetDlgItem(m_hWnd, 9077);
  CXStringArrayW names;
  if (m_command != nullptr) m_command->GetUserViewName(names);
  for (int i = 0; i < names.GetSize(); ++i)
    ::SendMessageW(positions, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(names[i])));
  const int count = int(::SendMessageW(positions, CB_GETCOUNT, 0, 0));
  // Numbered while the list is complete: once a script's list loses entry 0, index 0 holds number
  // 1 (Front).
  for (int i = 0; i < count; ++i) ::SendMessageW(positions, CB_SETITEMDATA, WPARAM(i), LPARAM(i));
  // A script always renders a given point of view, never the current one.
  if (m_command != nullptr && m_command->IsScripting()) ::SendMessageW(positions, CB_DELETESTRING, kCurrentView, 0);
  ::SendMessageW(positions, CB_SETDROPPEDWIDTH, kPositionDropWidth, 0);
}

void C3DSaveAsBitmapDlg::InitData(CCustomData& record) {
  C3DSaveAsBitmap::Params& p = m_params;
  p = C3DSaveAsBitmap::ReadParams(record);
  if (m_command != nullptr) {
    // A script's list has no "Current" entry to select, so the command's default view takes its
    // place (1, Front, in the base).
    if (m_command->IsScripting() && p.position == kCurrentView) p.position = unsigned(m_command->GetDefaultUserView());
    // Counts the full list even while scripting: without user views, positions 0 to 6 pass and 7
    // becomes 1.
    const unsigned int entries = unsigned(std::size(kPositions)) + unsigned(m_command->GetUserViewSize());
    if (p.position >= entries) p.position = 1;
  }
  ShowColour();
}

void C3DSaveAsBitmapDlg::SaveData(CCustomData& record) { C3DSaveAsBitmap::WriteParams(m_params, record); }

void C3DSaveAsBitmapDlg::ExchangeData() {
  C3DSaveAsBitmap::Params& p = m_params;
  ExchangeUInt(9078, p.renderMode, 0, 0, 0, 0, 0);
  ExchangeUInt(9075, p.movement, 0, 0, 0, 0, 0);
  ExchangeUInt(9080, p.width, 0, kRange, 1, kMaxSide, 0);
  ExchangeUInt(9073, p.height, 0, kRange, 1, kMaxSide, 0);
  ExchangeUInt(9070, p.amplitude, 0, 0, 0, 0, 0);
  ExchangeUInt(9074, p.images, 0, kRange, 1, 0xFFFF, 0);
  ExchangeBool(9079, p.smooth);
  ExchangeBool(9071, p.animated);
  // The point of view is the item data of the chosen entry.
  HWND positions = ::GetDlgItem(m_hWnd, 9077);
  if (positions == nullptr) return;
  const int count = int(::SendMessageW(positions, CB_GETCOUNT, 0, 0));
  if (IsGettingDataFromDialog()) {
    const LRESULT at = ::SendMessageW(positions, CB_GETCURSEL, 0, 0);
    p.position = at == CB_ERR ? 0 : unsigned(::SendMessageW(positions, CB_GETITEMDATA, WPARAM(at), 0));
  } else {
    // Stays -1 when no entry has the position, which clears the selection.
    int chosen = -1;
    for (int i = 0; i < count && chosen < 0; ++i)
      if (unsigned(::SendMessageW(positions, CB_GETITEMDATA, WPARAM(i), 0)) == p.position) chosen = i;
    ::SendMessageW(positions, CB_SETCURSEL, WPARAM(chosen), 0);
  }
}

// Does nothing until the button is subclassed, so it can be called before the window exists.
void C3DSaveAsBitmapDlg::ShowColour() {
  if (m_colour.m_hWnd != nullptr) m_colour.SetBackgroundColor(ColourOf(m_params.background));
}

int C3DSaveAsBitmapDlg::VerifyData(unsigned int id, unsigned int notification) {
  // Read first, because SetDataToDialog below rewrites the controls from m_params and would
  // otherwise undo what was just entered.
  GetDataFromDialog();
  if (id == 9072 && notification == BN_CLICKED) {
    CHOOSECOLORW record{};
    record.lStructSize = sizeof record;
    record.hwndOwner = m_hWnd;
    record.rgbResult = ColourOf(m_params.background);
    record.Flags = CC_RGBINIT | CC_FULLOPEN;
    if (ChooseColorW(&record)) m_params.background = record.rgbResult & 0xFFFFFF;
    ShowColour();
  }
  if (id == 9076 && notification == BN_CLICKED) {
    COLORREF picked = ColourOf(m_params.background);
    if (PickColor(this, picked, nullptr, nullptr)) m_params.background = picked & 0xFFFFFF;
    ShowColour();
  }
  // Movement, amplitude and number of images matter only for a turntable.
  if (id == 0 || id == 9071) EnableControls(m_params.animated, 9075, 9070, 9074, 0);
  // Invalid values end here, before the controls are rewritten.
  if (!AreParamsValid()) return 0;
  SetDataToDialog();
  return 1;
}
