/*
 * Runs a settings dialog whose numbers, check boxes and colours move between a parameter record,
 * member arrays and the controls. A command first declares the parts it needs through the Init
 * calls, which set bits in m_dialogFlags, and later steps consult those bits to fill, save, hide
 * or collapse controls. InitData lays the dialog out and loads the record, VerifyData keeps a
 * slider and its edit box in agreement after a change, and SaveData writes the values back. Public
 * indices count from 1, the arrays and protected methods from 0.
 */
#include "bitmapqorl/viewer2d/param_dialog.h"

#include <cmath>

#include "bitmapqorl/viewer2d/bitmap_command.h"
#include "bitmapqorl/viewer2d/two_d_resources.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/window_messages.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/string_utils.h"

namespace {

using String = CXTString<wchar_t>;

constexpr unsigned int kParamKeys[4] = {FCC("PAR1"), FCC("PAR2"), FCC("PAR3"), FCC("PAR4")};
constexpr unsigned int kCheckKeys[2] = {FCC("CHK1"), FCC("CHK2")};
constexpr unsigned int kColorKeys[2] = {FCC("COL1"), FCC("COL2")};
// Range checks on both ends, the value refused when outside.
constexpr unsigned int kRangeChecks = DLG_RANGE_REPORT | DLG_RANGE_MIN | DLG_RANGE_MAX;
// The eyedropper picture of the foundation library.
constexpr int kEyedropperBitmap = 5009;

}  // namespace

C2DParamDlg::C2DParamDlg(CBitmapCommand* command, CLayerBitmap* bitmap)
    : CBitmapDlg(IDD_2D_PARAMETERS, command, bitmap) {
  // Has to be set before the dialog is created, since MFC reads the template at that moment.
  m_lpDialogTemplate = ParamDialogTemplate();
}

// An index outside 1 to 4 is ignored without a report. Index 3 fills slot 2 of the arrays and sets
// flag 0x2 << 2 = 0x8, the bit SliderUsed(2) tests. The value starts at the default until InitData
// consults the record.
void C2DParamDlg::InitParamInfo(unsigned int index, unsigned int flags, double minimum, double maximum,
                                double defaultValue, unsigned int labelId, int decimals) {
  if (index < 1 || index > 4) return;
  const unsigned int i = index - 1;
  m_sliderLabels[i] = LoadResourceString(labelId, nullptr);
  m_valueFlags[i] = flags;
  m_minimum[i] = minimum;
  m_maximum[i] = maximum;
  m_default[i] = defaultValue;
  m_value[i] = defaultValue;
  m_decimals[i] = decimals;
  m_dialogFlags |= PARAMDLG_SLIDER1 << i;
}

void C2DParamDlg::InitCheck(unsigned int index, int value, unsigned int labelId) {
  if (index < 1 || index > 2) return;
  m_checkValues[index - 1] = value;
  m_checkLabels[index - 1] = LoadResourceString(labelId, nullptr);
  m_dialogFlags |= PARAMDLG_CHECK1 << (index - 1);
}

void C2DParamDlg::InitColor(unsigned int index, unsigned long color, unsigned int labelId) {
  if (index < 1 || index > 2) return;
  m_colors[index - 1] = color;
  m_colorLabels[index - 1] = LoadResourceString(labelId, nullptr);
  m_dialogFlags |= PARAMDLG_COLOR1 << (index - 1);
}

void C2DParamDlg::SetHelp(const String& text) {
  m_helpText = text;
  m_dialogFlags |= PARAMDLG_HELP;
}

// The whole flag set is replaced, so a caller that wants to keep the help line or the hidden
// preview must pass those bits again. Before the window exists only the flags change, as
// InitControls then returns at once.
void C2DParamDlg::EnableControls(unsigned int flags) {
  m_dialogFlags = flags;
  InitControls();
}

BOOL C2DParamDlg::OnInitDialog() {
  // The member controls are bound to their windows before the base class does its own
  // initialisation.
  if ((m_dialogFlags & PARAMDLG_NO_PREVIEW) == 0) m_preview.SubclassDlgItem(IDC_PARAM_PREVIEW, this);
  for (int i = 0; i < 2; ++i) {
    m_pickerButtons[i].SubclassDlgItem(IDC_PARAM_PICKER1 + i, this);
    m_colorButtons[i].SubclassDlgItem(IDC_PARAM_SWATCH1 + i, this);
  }
  CBitmapDlg::OnInitDialog();
  String caption;
  const CQorlCommand* command = GetCommand();
  caption.Format(static_cast<const wchar_t*>(LoadResourceString(IDS_2D_SETTINGS_OF, nullptr)),
                 static_cast<const wchar_t*>(command != nullptr ? CleanText(command->GetName()) : String()));
  // Command names may end in an ellipsis, which is dropped from the title: "Blur..." gives "Blur".
  caption.Replace(L"...", L"");
  SetWindowText(caption);
  return TRUE;
}

// --- values ------------------------------------------------------------------------

double C2DParamDlg::Scale(unsigned int i) const {
  // Sliders hold whole positions only, so a float parameter is stretched by its decimals: with 2
  // decimals the factor is 100 and 1.25 sits at position 125. Integer parameters use 1.
  return (m_valueFlags[i] & PARAM_FLOAT) != 0 ? std::pow(10.0, m_decimals[i]) : 1.0;
}

// The record holds a parameter as float or int by its PARAM_FLOAT flag, and SaveParamData must
// choose the type the same way. The integer route drops the fraction of m_value.
void C2DParamDlg::InitParamData(unsigned int i, CCustomData& record) {
  if ((m_valueFlags[i] & PARAM_FLOAT) != 0) {
    float value = float(m_value[i]);
    record.GetFloat(kParamKeys[i], value, value);
    m_value[i] = value;
  } else {
    int value = int(m_value[i]);
    record.GetInt(kParamKeys[i], value, value);
    m_value[i] = value;
  }
}

void C2DParamDlg::SaveParamData(unsigned int i, CCustomData& record) const {
  if ((m_valueFlags[i] & PARAM_FLOAT) != 0)
    record.SetFloat(kParamKeys[i], float(m_value[i]));
  else
    record.SetInt(kParamKeys[i], int(m_value[i]));
}

void C2DParamDlg::GetSliderPos(unsigned int i) {
  const LRESULT position = ::SendDlgItemMessageW(m_hWnd, IDC_PARAM_SLIDER1 + int(i), TBM_GETPOS, 0, 0);
  m_value[i] = double(position) / Scale(i);
}

void C2DParamDlg::SetSliderPos(unsigned int i) {
  if (m_hWnd == nullptr) return;
  // The cast truncates, and a value that has passed through float can lie just below its decimal.
  // 0.7 comes back as 0.69999999, which times 10 would give position 6; the added 1e-6 lifts it
  // over 7.
  const long position = long(m_value[i] * Scale(i) + ((m_valueFlags[i] & PARAM_FLOAT) != 0 ? 1e-6 : 0.0));
  ::SendDlgItemMessageW(m_hWnd, IDC_PARAM_SLIDER1 + int(i), TBM_SETPOS, TRUE, LPARAM(position));
}

// The first matching flag wins, in the order percent, degrees, pixels. Without any of them the
// unit text is left as it was.
void C2DParamDlg::UpdateValue(unsigned int flags, String& unit) {
  if ((flags & PARAM_PERCENT) != 0)
    unit = L"%";
  else if ((flags & PARAM_DEGREES) != 0)
    unit = L"°";
  else if ((flags & PARAM_PIXELS) != 0)
    unit = L"Pix";
}

void C2DParamDlg::InitData(CCustomData& record) {
  // Must come first: it sets the slider ranges, and a trackbar clamps a position to its current
  // range. With the standard range of 0 to 100, a value of 200 would end up at 100.
  InitControls();
  for (unsigned int i = 0; i < 4; ++i) {
    if (!SliderUsed(i)) continue;
    InitParamData(i, record);
    SetSliderPos(i);
    UpdateValue(m_valueFlags[i], m_sliderUnits[i]);
    SetText(unsigned(IDC_PARAM_UNIT1) + i, m_sliderUnits[i]);
  }
  // These colours arrive after InitControls has painted the swatches; VerifyData with control id 0
  // paints them again.
  for (unsigned int i = 0; i < 2; ++i) {
    if (CheckUsed(i)) record.GetBool(kCheckKeys[i], m_checkValues[i], m_checkValues[i]);
    if (ColorUsed(i)) record.GetULong(kColorKeys[i], m_colors[i], m_colors[i]);
  }
}

// Keys of unused parts are not touched in the record. The preview control also calls this to
// collect the current settings.
void C2DParamDlg::SaveData(CCustomData& record) {
  for (unsigned int i = 0; i < 4; ++i)
    if (SliderUsed(i)) SaveParamData(i, record);
  for (unsigned int i = 0; i < 2; ++i) {
    if (CheckUsed(i)) record.SetBool(kCheckKeys[i], m_checkValues[i]);
    if (ColorUsed(i)) record.SetULong(kColorKeys[i], m_colors[i]);
  }
}

void C2DParamDlg::ExchangeData() {
  // Unused sliders are exchanged too. Their flags are 0, so they take the integer route, where the
  // initial value 1 lies inside the initial range 0 to 100 and passes the check.
  for (unsigned int i = 0; i < 4; ++i) {
    const unsigned int edit = unsigned(IDC_PARAM_EDIT1) + i;
    if ((m_valueFlags[i] & PARAM_FLOAT) != 0) {
      float value = float(m_value[i]);
      ExchangeFloat(edit, value, m_decimals[i], 0, kRangeChecks, float(m_minimum[i]), float(m_maximum[i]),
                    float(m_default[i]));
      m_value[i] = value;
    } else {
      int value = int(m_value[i]);
      ExchangeInt(edit, value, 0, kRangeChecks, int(m_minimum[i]), int(m_maximum[i]), int(m_default[i]));
      m_value[i] = value;
    }
  }
  for (unsigned int i = 0; i < 2; ++i) ExchangeBool(unsigned(IDC_PARAM_CHECK1) + i, m_checkValues[i]);
}

// The edit boxes are read first, and a refused value returns 0 before any slider or swatch
// changes. Then the control that changed decides the direction: an edit box moves its slider,
// while a slider overrides the value just read from its edit box. With 1 decimal, position 37
// gives 3.7, and SetDataToDialog at the end puts it in the box.
int C2DParamDlg::VerifyData(unsigned int controlId, unsigned int) {
  GetDataFromDialog();
  if (!AreParamsValid()) return 0;
  const int id = int(controlId);
  if (id >= IDC_PARAM_EDIT1 && id < IDC_PARAM_EDIT1 + 4) SetSliderPos(unsigned(id - IDC_PARAM_EDIT1));
  if (id >= IDC_PARAM_SLIDER1 && id < IDC_PARAM_SLIDER1 + 4) GetSliderPos(unsigned(id - IDC_PARAM_SLIDER1));
  if (controlId == 0 && m_hWnd != nullptr)
    for (unsigned int i = 0; i < 2; ++i)
      if (ColorUsed(i)) m_colorButtons[i].SetBackgroundColor(m_colors[i]);
  SetDataToDialog();
  return 1;
}

// --- layout ------------------------------------------------------------------------

void C2DParamDlg::InitSlider(unsigned int i) {
  const unsigned int slider = unsigned(IDC_PARAM_SLIDER1) + i;
  if (SliderUsed(i)) {
    const double scale = Scale(i);
    // Rounded rather than truncated, so that a limit such as -1.5 with 1 decimal becomes exactly
    // -15.
    const long low = long(std::lround(m_minimum[i] * scale)), high = long(std::lround(m_maximum[i] * scale));
    ::SendDlgItemMessageW(m_hWnd, int(slider), TBM_SETRANGEMIN, FALSE, LPARAM(low));
    ::SendDlgItemMessageW(m_hWnd, int(slider), TBM_SETRANGEMAX, TRUE, LPARAM(high));
    SetText(unsigned(IDC_PARAM_LABEL1) + i, m_sliderLabels[i]);
    return;
  }
  // An unused slider and its label collapse, whereas the edit box and unit are just hidden.
  ModifyControl(slider, DLG_MOD_COLLAPSE);
  ModifyControl(unsigned(IDC_PARAM_LABEL1) + i, DLG_MOD_COLLAPSE);
  ModifyControl(unsigned(IDC_PARAM_EDIT1) + i, DLG_MOD_HIDE);
  ModifyControl(unsigned(IDC_PARAM_UNIT1) + i, DLG_MOD_HIDE);
}

void C2DParamDlg::InitControls() {
  if (m_hWnd == nullptr) return;
  for (unsigned int i = 0; i < 4; ++i) InitSlider(i);
  if ((m_dialogFlags & PARAMDLG_HELP) != 0)
    SetText(IDC_PARAM_HELP, m_helpText);
  else
    ModifyControl(IDC_PARAM_HELP, DLG_MOD_COLLAPSE);
  if ((m_dialogFlags & PARAMDLG_NO_PREVIEW) != 0) ModifyControl(IDC_PARAM_PREVIEW, DLG_MOD_COLLAPSE);
  for (unsigned int i = 0; i < 2; ++i) {
    if (CheckUsed(i))
      SetText(unsigned(IDC_PARAM_CHECK1) + i, m_checkLabels[i]);
    else
      ModifyControl(unsigned(IDC_PARAM_CHECK1) + i, DLG_MOD_COLLAPSE);
  }
  // With one colour in use, the other's controls are only hidden and the row stays. With none, the
  // second pass collapses its swatch and label.
  for (unsigned int i = 0; i < 2; ++i) {
    if (ColorUsed(i)) {
      m_pickerButtons[i].SetTransparentBitmap(kEyedropperBitmap, 0, 0);
      m_colorButtons[i].SetBackgroundColor(m_colors[i]);
      SetText(unsigned(IDC_PARAM_COLOR_LABEL1) + i, m_colorLabels[i]);
      continue;
    }
    ModifyControl(unsigned(IDC_PARAM_PICKER1) + i, DLG_MOD_HIDE);
    // The whole row goes when neither colour is used.
    const unsigned int mode = i == 1 && !ColorUsed(0) ? DLG_MOD_COLLAPSE : DLG_MOD_HIDE;
    ModifyControl(unsigned(IDC_PARAM_SWATCH1) + i, mode);
    ModifyControl(unsigned(IDC_PARAM_COLOR_LABEL1) + i, mode);
  }
  // Stays last, after all the ModifyControl calls of this pass and of InitSlider.
  DoControlModification(false);
}

// --- colours -----------------------------------------------------------------------

int C2DParamDlg::ColorCallback(unsigned long& color, void* button) {
  if (auto* swatch = static_cast<CCustomButton*>(button)) swatch->SetBackgroundColor(color);
  return 1;
}

void C2DParamDlg::OnColorPicker(unsigned int i) {
  // The change is reported under the swatch's id, not the eyedropper's, so both ways of choosing a
  // colour look the same to the dialog. Nothing is reported when no colour was taken.
  if (PickSwatchColour(this, m_colorButtons[i], m_colors[i])) DialogChange(unsigned(IDC_PARAM_SWATCH1) + i, 0, 0);
}

void C2DParamDlg::OnColorSelector(unsigned int i) {
  if (ChooseSwatchColour(this, m_colorButtons[i], m_colors[i])) DialogChange(unsigned(IDC_PARAM_SWATCH1) + i, 0, 0);
}

BOOL C2DParamDlg::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // Code 0 is a button click or menu command. A non-null pHandlerInfo means MFC is only asking who
  // would handle it, so nothing may be run then.
  if (nCode == 0 && pHandlerInfo == nullptr) {
    const int id = int(nID);
    if (id >= IDC_PARAM_PICKER1 && id < IDC_PARAM_PICKER1 + 2) {
      OnColorPicker(unsigned(id - IDC_PARAM_PICKER1));
      return TRUE;
    }
    if (id >= IDC_PARAM_SWATCH1 && id < IDC_PARAM_SWATCH1 + 2) {
      OnColorSelector(unsigned(id - IDC_PARAM_SWATCH1));
      return TRUE;
    }
  }
  return CBitmapDlg::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
