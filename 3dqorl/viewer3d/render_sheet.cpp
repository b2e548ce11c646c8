/*
 * Lets the user edit the render settings on a sheet of pages and carries them to the profile, the
 * view and the 3D preferences. The pages load their values when they are constructed, and a page
 * whose window was never created stores nothing of its own. When saving, the general, colour and
 * texture pages each copy the view's settings, change their own part and hand the copy to
 * ApplySettings, so the rest stays as it was. The view is locked from the sheet's initialisation
 * until its window is destroyed, then unlocked and updated with its textures reloaded. Changes
 * that call for a restart share one notice per sheet.
 */
#include "3dqorl/viewer3d/render_sheet.h"

#include "3dqorl/render/view_3d.h"
#include "3dqorl/resources/render_dialogs.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "3dqorl/viewer3d/preferences_3d.h"
#include "platform/mfc/file_dialog.h"
#include "platform/win32/colour_dialog.h"
#include "platform/win32/common_controls.h"
#include "qorltools/controls/select_folder_dialog.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_system.h"
#include "qorltools/files/file_system_ops.h"
#include "qorltools/framework/message_box.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/services/app_profile.h"
#include "qorltools/services/profile_utils.h"

#include <cwchar>
#include <vector>

namespace {

using String = CXTString<wchar_t>;

// The smoothing commands keep their custom angle in this section too.
constexpr const wchar_t* kSection = L"Render";
constexpr unsigned int kCaption = 9540;
constexpr unsigned int kRestartNotice = 9537;
// Used when the profile holds no view mode. Its low four bits are 2, the solid mode of the SLID
// command.
constexpr unsigned long long kDefaultViewMode = 0x7001021E1002ull;
// The update of the view once the sheet is gone: every texture again.
constexpr unsigned int kReloadTextures = 0x200000;
// The mask of the colour page, which hands over a flag and four colours together. The general and
// texture pages change flags only and use kApplyFlags.
constexpr unsigned int kApplyColors = 0x1E4;
constexpr unsigned int kApplyFlags = GlViewSettings::GLVS_APPLY_FLAGS;
// The sheet's Apply button.
constexpr int kApplyId = 0x3021;

// The cast to int lets -1 come back as -1, which callers use to mean that no entry is stored.
// Without a profile the default is returned.
int ProfileInt(const wchar_t* entry, int def) {
  CApplicationProfile* profile = GetApplicationProfile();
  return profile != nullptr ? static_cast<int>(profile->GetProfileInt(kSection, entry, def)) : def;
}

void WriteInt(const wchar_t* entry, int value) {
  if (CApplicationProfile* profile = GetApplicationProfile()) profile->WriteProfileInt(kSection, entry, value);
}

unsigned long long ViewMode() {
  // Preset to the default, so the result is defined even if the read leaves it untouched.
  unsigned long long value = kDefaultViewMode;
  GetProfileLongUInt(kSection, L"viewmode", value, kDefaultViewMode);
  return value;
}

// Only the given bits change. With(0x1002, 0x2, false) gives 0x1000, and passing true for that
// result gives 0x1002 again.
unsigned long long With(unsigned long long flags, unsigned long long bits, bool on) {
  return on ? flags | bits : flags & ~bits;
}

// Writes the flags to "viewmode" and hands the view a copy of its settings
// with them (and whatever else the caller put in).
void ApplySettings(C3DView* view, GlViewSettings& settings, unsigned int mask) {
  WriteProfileLongUInt(kSection, L"viewmode", settings.viewFlags);
  // The mask is set here, so a caller only fills in values and names which of them count.
  settings.changeMask = mask;
  if (view != nullptr) view->SetViewSettings(settings);
}

// Returns a copy, so a page can alter it freely and the view sees nothing until ApplySettings.
GlViewSettings CopySettings(const C3DView* view) { return view != nullptr ? view->GetViewSettings() : GlViewSettings(); }

HWND Item(const CWnd& page, unsigned int id) { return ::GetDlgItem(page.m_hWnd, static_cast<int>(id)); }

// The screen's memory device context for the pixel-format calls.
struct ScreenDC {
  // A DC made by CreateCompatibleDC must be freed with DeleteDC. Tying that to the destructor
  // covers the early returns in the functions below, and the null check covers a failed creation.
  ScreenDC() : dc(::CreateCompatibleDC(nullptr)) {}
  ~ScreenDC() {
    if (dc != nullptr) ::DeleteDC(dc);
  }
  HDC dc;
};

}  // namespace

// ---- Pixel-format text ----

String DescribePixelFormatText(const PIXELFORMATDESCRIPTOR& f) {
  // The names appear in the order of this table, not of the bits. Flags of 0x25 read
  // PFD_DRAW_TO_WINDOW|PFD_SUPPORT_OPENGL|PFD_DOUBLEBUFFER.
  static const struct {
    DWORD bit;
    const wchar_t* name;
  } kFlags[] = {
      {0x4, L"PFD_DRAW_TO_WINDOW"},         {0x8, L"PFD_DRAW_TO_BITMAP"},
      {0x10, L"PFD_SUPPORT_GDI"},           {0x20, L"PFD_SUPPORT_OPENGL"},
      {0x1000, L"PFD_GENERIC_ACCELERATED"}, {0x40, L"PFD_GENERIC_FORMAT"},
      {0x80, L"PFD_NEED_PALETTE"},          {0x100, L"PFD_NEED_SYSTEM_PALETTE"},
      {0x1, L"PFD_DOUBLEBUFFER"},           {0x2, L"PFD_STEREO"},
      {0x800, L"PFD_SWAP_LAYER_BUFFERS"},   {0x20000000, L"PFD_DEPTH_DONTCARE"},
      {0x40000000, L"PFD_DOUBLEBUFFER_DONTCARE"}, {0x80000000, L"PFD_STEREO_DONTCARE"},
      {0x400, L"PFD_SWAP_COPY"},            {0x200, L"PFD_SWAP_EXCHANGE"},
  };
  String text = L"dwFlags ";
  for (const auto& flag : kFlags)
    if (f.dwFlags & flag.bit) {
      text += flag.name;
      text += L"|";
    }
  // Drops the last bar. If no flag matched, it takes off the space after dwFlags instead, so the
  // cut is harmless.
  text = text.Left(text.GetLength() - 1);
  text += L"\r\n";
  text += L"iPixelType ";
  text += f.iPixelType == 1 ? L"PFD_TYPE_COLORINDEX\r\n" : L"PFD_TYPE_RGBA\r\n";
  text += FormatString(L"cColorBits %d\r\n", f.cColorBits);
  text += FormatString(
      L"cRedBits %d cRedShift %d cGreenBits %d cGreenShift %d cBlueBits %d cBlueShift %d cAlphaBits %d cAlphaShift "
      L"%d\r\n",
      f.cRedBits, f.cRedShift, f.cGreenBits, f.cGreenShift, f.cBlueBits, f.cBlueShift, f.cAlphaBits, f.cAlphaShift);
  text += FormatString(L"cAccumBits %d cAccumRedBits %d cAccumGreenBits %d cAccumBlueBits %d cAccumAlphaBits %d\r\n",
                       f.cAccumBits, f.cAccumRedBits, f.cAccumGreenBits, f.cAccumBlueBits, f.cAccumAlphaBits);
  text += FormatString(L"cDepthBits %d\r\n", f.cDepthBits);
  text += FormatString(L"cStencilBits %d\r\n", f.cStencilBits);
  text += FormatString(L"cAuxBuffers %d\r\n", f.cAuxBuffers);
  text += FormatString(L"iLayerType %d\r\n", f.iLayerType);
  text += FormatString(L"bReserved %d\r\n", f.bReserved);
  // The masks are DWORDs, cast to suit %d. A mask with its top bit set is therefore printed as a
  // negative number.
  text += FormatString(L"dwLayerMask %d\r\n", static_cast<int>(f.dwLayerMask));
  text += FormatString(L"dwVisibleMask %d\r\n", static_cast<int>(f.dwVisibleMask));
  text += FormatString(L"dwDamageMask %d\r\n", static_cast<int>(f.dwDamageMask));
  return text;
}

// ---- Pages ----

CRenderPage::CRenderPage(unsigned int templateId, unsigned int captionId, CRenderSheet* sheet)
    : CCustomPropertyPage(templateId, captionId), m_sheet(sheet) {
  // The pages are members of the sheet, so the back pointer to it stays valid for their whole
  // life.
  m_lpDialogTemplate = FindRenderTemplate(templateId);
}

// General page.

CRenderGeneralPrefs::CRenderGeneralPrefs(CRenderSheet* sheet) : CRenderPage(IDD_RENDER_GENERAL, 0, sheet) {
  const unsigned long long mode = ViewMode();
  // The box is the inverse of the flag: double-sided means back faces are not culled. SaveData
  // turns it round again.
  m_doubleSided = (mode & GLVIEW_CULL_BACKFACES) == 0;
  m_ghost = (mode & GLVIEW_GHOST_HIDDEN) != 0;
  m_smallIcons = !C3DFrameViewer::GetSettings() || (C3DFrameViewer::GetSettings() & SETTINGS3D_LARGE_TOOLBARS) == 0;
  // Checked whenever the fixed pipeline is in use.
  m_gl2 = !(ProfileInt(L"GL2", 0) != 1 && ProfileInt(L"GLExtMSBuf", 1) == 1 && ProfileInt(L"GLExtPBuf", 1) == 1);
  // Three entries decide the box, so SaveData detects a change against this copy rather than
  // against the profile.
  m_gl2AtStart = m_gl2;
  m_alphaCut = ProfileInt(L"alphacut", 1);
  m_alternative = ProfileInt(L"glsettings", 0) & 1;
  C3DPreferences* prefs = C3DPreferences::Get3DPreferences();
  m_patchLevel = prefs->GetPatchLevel();
  m_mayaPath = prefs->GetMayaPath(m_mayaFound, false);
}

BOOL CRenderGeneralPrefs::OnInitDialog() {
  CRenderPage::OnInitDialog();
  m_sheet->RemoveApplyButton();
  HWND combo = Item(*this, 9105);
  ScreenDC screen;
  // With no descriptor to fill, the call just returns the highest format number. Formats are
  // numbered from 1, hence the loop's bounds.
  const int count = DescribePixelFormat(screen.dc, 1, sizeof(PIXELFORMATDESCRIPTOR), nullptr);
  for (int i = 1; i <= count; ++i) {
    PIXELFORMATDESCRIPTOR format{};
    if (DescribePixelFormat(screen.dc, i, sizeof format, &format) == 0) continue;
    constexpr DWORD kWanted = PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW;
    // Skipped formats make list positions differ from format numbers. If only 1, 3 and 7 qualify,
    // format 7 sits at index 2, so the code below finds and reads formats by their text.
    if ((format.dwFlags & kWanted) != kWanted) continue;
    ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(FormatString(L"%d", i))));
  }
  const int stored = ProfileInt(L"glpixelformat", -1);
  // An exact search is needed, as a prefix search for 1 could stop at 12.
  const LRESULT found = stored == -1 ? CB_ERR
                                     : ::SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1),
                                                      reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(
                                                          FormatString(L"%d", stored))));
  // A stored number that is not in the list is treated like none at all, and the system's choice
  // is selected.
  if (found == CB_ERR) SelectDefaultFormat();
  else SelectFormat(static_cast<int>(found));
  // The format controls work only with the alternative setting, and the ghost box only with the
  // GL2 box checked. VerifyData repeats both rules when the boxes are clicked.
  EnableControls(m_alternative, 9105, 9106, 9104, 0);
  EnableControl(9165, m_gl2 != 0);
  SlideText(9054, -1);
  return TRUE;
}

// Asks Windows for the format closest to a double-buffered RGBA window with the screen's colour
// depth, then selects it in the list.
void CRenderGeneralPrefs::SelectDefaultFormat() {
  ScreenDC screen;
  PIXELFORMATDESCRIPTOR wanted{};
  wanted.nSize = sizeof wanted;
  wanted.nVersion = 1;
  wanted.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  wanted.iPixelType = PFD_TYPE_RGBA;
  // Planes times bits per pixel: the screens of this system have one plane.
  wanted.cColorBits = static_cast<BYTE>(::GetDeviceCaps(screen.dc, BITSPIXEL));
  wanted.cDepthBits = 32;
  wanted.iLayerType = PFD_MAIN_PLANE;
  int chosen = ChoosePixelFormat(screen.dc, &wanted);
  // ChoosePixelFormat returns 0 on failure, which is no valid number, so the first format stands
  // in.
  if (chosen == 0) chosen = 1;
  const LRESULT found = ::SendMessageW(Item(*this, 9105), CB_FINDSTRINGEXACT, WPARAM(-1),
                                       reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(FormatString(L"%d", chosen))));
  // The chosen format may have been filtered out of the list. Index -1 then clears the selection,
  // and DescribeSelection finds no number and leaves the description as it is.
  SelectFormat(found == CB_ERR ? -1 : static_cast<int>(found));
}

void CRenderGeneralPrefs::SelectFormat(int index) {
  ::SendMessageW(Item(*this, 9105), CB_SETCURSEL, WPARAM(index), 0);
  // CB_SETCURSEL sends no CBN_SELCHANGE, so the description has to be refreshed by hand.
  DescribeSelection();
}

void CRenderGeneralPrefs::DescribeSelection() {
  int number = 0;
  // Reads the format number from the text, since the list index is something else. Empty text
  // yields no number and ends here.
  if (::swscanf(static_cast<const wchar_t*>(GetText(9105)), L"%d", &number) != 1) return;
  ScreenDC screen;
  PIXELFORMATDESCRIPTOR format{};
  if (DescribePixelFormat(screen.dc, number, sizeof format, &format) == 0) return;
  SetText(9106, DescribePixelFormatText(format));
}

// The format list 9105 has no member in this exchange, which is why SaveData reads its text
// directly.
void CRenderGeneralPrefs::ExchangeData() {
  ExchangeBool(9103, m_doubleSided);
  ExchangeBool(9165, m_ghost);
  ExchangeBool(9093, m_alphaCut);
  ExchangeBool(9166, m_gl2);
  ExchangeBool(9156, m_smallIcons);
  ExchangeUInt(9140, m_patchLevel, 0, DLG_RANGE_MIN | DLG_RANGE_MAX | DLG_RANGE_REPORT, 0, 4, 1);
  ExchangeBool(9107, m_alternative);
  ExchangeString(9054, m_mayaPath, 0, 1);
}

int CRenderGeneralPrefs::VerifyData(unsigned int id, unsigned int notification) {
  if (id == 9105 && notification == CBN_SELCHANGE) DescribeSelection();
  if (id == 9104) SelectDefaultFormat();
  // The state comes from the button itself, so the dependent controls follow the click without
  // waiting for the data exchange.
  if (id == 9107) EnableControls(::IsDlgButtonChecked(m_hWnd, 9107) == BST_CHECKED, 9105, 9106, 9104, 0);
  if (id == 9166) EnableControl(9165, ::IsDlgButtonChecked(m_hWnd, 9166) == BST_CHECKED);
  if (id == 9053 && notification == BN_CLICKED) BrowseBridge();
  return CRenderPage::VerifyData(id, notification);
}

namespace {

// The folder a bridge program is looked for first: the host's add-on
// programs folder.
constexpr const wchar_t* kProgramsFolder = L"/opt/";

// The filter of the bridge's dialog: the text of the string, its patterns
// in the host's form (programs have no extension here), '|' as NUL.
std::wstring ProgramFilter() {
  std::wstring text = static_cast<const wchar_t*>(LoadResourceString(5216, L"Executable files (*.exe)|*.exe||"));
  std::wstring filter;
  size_t field = 0;
  size_t start = 0;
  // Runs one step past the end so that a last field without a closing bar is still taken. The
  // fallback text gives the fields "Executable files (*.exe)" and "*.exe", then empty ones, and
  // the result is the description, NUL, "*", NUL and the final NUL.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != L'|') continue;
    std::wstring part = text.substr(start, i - start);
    // Descriptions have even numbers and patterns odd ones, so a description that mentions *.exe
    // keeps its wording.
    if (field % 2 == 1 && part == L"*.exe") part = L"*";
    // An empty field must be left out: two NULs in a row would end the filter early.
    if (!part.empty()) {
      filter += part;
      filter += L'\0';
    }
    ++field;
    start = i + 1;
  }
  filter += L'\0';
  return filter;
}

}  // namespace

void CRenderGeneralPrefs::BrowseBridge() {
  // Fetches a path typed into the field, so that browsing starts from it and not from an older
  // value.
  GetDataFromDialog();
  String start = m_mayaPath;
  if (start.IsEmpty()) {
    start = kProgramsFolder;
    start += L"Autodesk/";
  }
  // The dialog's structure holds bare pointers to the filter, the title and the start path. These
  // strings must live until DoModal returns, so they are named locals, not temporaries.
  const std::wstring filter = ProgramFilter();
  constexpr DWORD kFlags =
      OFN_EXPLORER | OFN_ENABLESIZING | OFN_LONGNAMES | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  const std::wstring startText = static_cast<const wchar_t*>(start);
  // A trailing slash marks a folder, which becomes the initial directory with no file name. For
  // example, "/opt/tools/" only opens that folder, while "/opt/tools/run" is passed as the preset
  // file.
  const bool folderOnly = !startText.empty() && startText.back() == L'/';
  CFileDialog dialog(TRUE, nullptr, folderOnly ? nullptr : startText.c_str(), kFlags, nullptr, this);
  dialog.m_ofn.lpstrFilter = filter.c_str();
  const String title = LoadResourceString(9495, nullptr);
  dialog.m_ofn.lpstrTitle = static_cast<const wchar_t*>(title);
  if (folderOnly) dialog.m_ofn.lpstrInitialDir = startText.c_str();
  if (dialog.DoModal() != IDOK) return;
  const String chosen(dialog.GetPathName().c_str());
  if (chosen.IsEmpty()) return;
  m_mayaPath = chosen;
  // The control is updated along with the member, because the next data exchange reads the
  // control.
  SetText(9054, m_mayaPath);
  SlideText(9054, -1);
}

void CRenderGeneralPrefs::SaveData(CCustomData& record) {
  if (m_hWnd == nullptr) return;  // never shown: nothing changed
  C3DView* view = m_sheet->GetView();
  GlViewSettings settings = CopySettings(view);
  settings.viewFlags = With(With(settings.viewFlags, GLVIEW_CULL_BACKFACES, !m_doubleSided), GLVIEW_GHOST_HIDDEN,
                            m_ghost != 0);
  ApplySettings(view, settings, kApplyFlags);
  bool notice = false;
  // Writing both extension entries as 1 leaves GL2 alone to decide the box when the constructor
  // next reads the three.
  if (m_gl2 != m_gl2AtStart) {
    WriteInt(L"GL2", m_gl2);
    WriteInt(L"GLExtPBuf", 1);
    WriteInt(L"GLExtMSBuf", 1);
    notice = true;
  }
  if (m_alphaCut != ProfileInt(L"alphacut", 1)) {
    WriteInt(L"alphacut", m_alphaCut);
    notice = true;
  }
  if (m_alternative != (ProfileInt(L"glsettings", 0) & 1)) {
    WriteInt(L"glsettings", m_alternative ? 1 : 0);
    notice = true;
  }
  int number = 0;
  // The format counts only with the alternative setting on. With nothing selected the scan fails
  // and the stored number is kept.
  if (m_alternative && ::swscanf(static_cast<const wchar_t*>(GetText(9105)), L"%d", &number) == 1 &&
      number != ProfileInt(L"glpixelformat", -1)) {
    WriteInt(L"glpixelformat", number);
    notice = true;
  }
  if (notice) m_sheet->NoticeRestart();
  C3DFrameViewer* frame = m_sheet->GetFrame();
  // The flag means large and the box means small, so equal values are the mismatch. With large
  // toolbars on and the box checked, both are true, the flag is cleared and the toolbars are
  // resized.
  if (frame != nullptr && frame->IsSettingsFlagSet(SETTINGS3D_LARGE_TOOLBARS) == (m_smallIcons != 0)) {
    frame->SetSettingsFlag(SETTINGS3D_LARGE_TOOLBARS, m_smallIcons == 0);
    frame->ToolbarsSizeChanged();
  }
  C3DPreferences* prefs = C3DPreferences::Get3DPreferences();
  // A new level goes to the preferences first, then to the open scene, and the frame is told last,
  // once the scene already has it.
  if (m_patchLevel != prefs->GetPatchLevel()) {
    prefs->SetPatchLevel(m_patchLevel);
    if (frame != nullptr) {
      if (C3DScene* scene = frame->GetCurrentScene()) scene->SetPatchLevel(m_patchLevel);
      frame->SceneChanged(SCENE_CHANGE_PATCH_LEVEL, nullptr, true);
    }
  }
  // Only a program is kept as the bridge: the path is started later.
  if ((m_mayaFound && m_mayaPath.IsEmpty()) || C3DPreferences::IsBridgeProgram(m_mayaPath))
    prefs->SetMayaPath(m_mayaPath, false, false);
  CRenderPage::SaveData(record);
}

// Colour page.

CRenderColorPrefs::CRenderColorPrefs(CRenderSheet* sheet) : CRenderPage(IDD_RENDER_COLORS, 0, sheet) {
  // The defaults are COLORREFs, with red in the lowest byte: 255 is pure red, 8421504 is 0x808080
  // and 12632256 is 0xC0C0C0, two greys. The order wireframe, selection, background, light must
  // match kButtons in VerifyData and kKeys in SaveData.
  m_colors[0] = static_cast<COLORREF>(ProfileInt(L"wireframecolor", 255));
  m_colors[1] = static_cast<COLORREF>(ProfileInt(L"selectioncolor", 255));
  m_colors[2] = static_cast<COLORREF>(ProfileInt(L"backgroundcolor", 8421504));
  m_colors[3] = static_cast<COLORREF>(ProfileInt(L"lightcolor", 12632256));
  m_singleLight = (ViewMode() & GLVIEW_SINGLE_LIGHT) != 0;
}

void CRenderColorPrefs::ExchangeData() { ExchangeBool(9155, m_singleLight); }

int CRenderColorPrefs::VerifyData(unsigned int id, unsigned int notification) {
  static const unsigned int kButtons[4] = {9168, 9154, 9097, 9108};
  for (int i = 0; i < 4; ++i) {
    if (id != kButtons[i] || notification != BN_CLICKED) continue;
    CHOOSECOLORW record{};
    record.lStructSize = sizeof record;
    record.hwndOwner = m_hWnd;
    record.rgbResult = m_colors[i];
    // CC_RGBINIT makes the dialog open on the present colour taken from rgbResult.
    record.Flags = CC_FULLOPEN | CC_ANYCOLOR | CC_SOLIDCOLOR | CC_RGBINIT;
    // Cancelling returns FALSE and keeps the old colour. A new one stays in the page until
    // SaveData.
    if (ChooseColorW(&record)) m_colors[i] = record.rgbResult;
  }
  return CRenderPage::VerifyData(id, notification);
}

void CRenderColorPrefs::SaveData(CCustomData& record) {
  if (m_hWnd == nullptr) return;
  C3DView* view = m_sheet->GetView();
  GlViewSettings settings = CopySettings(view);
  settings.viewFlags = With(settings.viewFlags, GLVIEW_SINGLE_LIGHT, m_singleLight != 0);
  static const wchar_t* const kKeys[4] = {L"wireframecolor", L"selectioncolor", L"backgroundcolor", L"lightcolor"};
  // The colours have entries of their own in the profile, while the light flag goes into the view
  // mode through ApplySettings.
  for (int i = 0; i < 4; ++i) WriteInt(kKeys[i], static_cast<int>(m_colors[i]));
  settings.wireframe = CRGBColor(static_cast<uint32_t>(m_colors[0]));
  settings.selection = CRGBColor(static_cast<uint32_t>(m_colors[1]));
  settings.background = CRGBColor(static_cast<uint32_t>(m_colors[2]));
  settings.light = CRGBColor(static_cast<uint32_t>(m_colors[3]));
  ApplySettings(view, settings, kApplyColors);
  CRenderPage::SaveData(record);
}

// Texture page.

CRenderTexturePrefs::CRenderTexturePrefs(CRenderSheet* sheet) : CRenderPage(IDD_RENDER_TEXTURES, 0, sheet) {
  // Runs while the sheet is still being constructed, so the sheet's m_view must be initialised
  // before its texture page.
  const unsigned long long flags = sheet->GetView() != nullptr ? sheet->GetView()->GetViewSettings().viewFlags : 0;
  m_texture = (flags & GLVIEW_TEXTURE) != 0;
  m_perspective = (flags & GLVIEW_PERSPECTIVE_CORRECTION) != 0;
  m_lowRes = (flags & GLVIEW_LOWRES_TEXTURES) != 0;
  m_linear = (flags & GLVIEW_LINEAR_TEXTURES) != 0;
  // The entry holds only the size limit. Whether the limit applies is a view flag.
  m_maxSize = static_cast<unsigned int>(ProfileInt(L"lowres", 2048));
}

BOOL CRenderTexturePrefs::OnInitDialog() {
  CRenderPage::OnInitDialog();
  EnableTextureControls(m_texture != 0, m_lowRes != 0);
  return TRUE;
}

// The size field needs both boxes: textures on and low resolution on. The other three controls
// depend on textures alone.
void CRenderTexturePrefs::EnableTextureControls(bool texture, bool lowRes) {
  EnableControls(texture, 9110, 9141, 9163, 0);
  EnableControl(9109, texture && lowRes);
}

void CRenderTexturePrefs::ExchangeData() {
  ExchangeBool(9102, m_texture);
  ExchangeBool(9110, m_lowRes);
  ExchangeUInt(9109, m_maxSize, 0, DLG_RANGE_MIN | DLG_RANGE_MAX | DLG_RANGE_REPORT, 128, 8192, 2048);
  ExchangeBool(9141, m_perspective);
  ExchangeBool(9163, m_linear);
}

int CRenderTexturePrefs::VerifyData(unsigned int id, unsigned int notification) {
  if (id == 9102 || id == 9110)
    EnableTextureControls(::IsDlgButtonChecked(m_hWnd, 9102) == BST_CHECKED,
                          ::IsDlgButtonChecked(m_hWnd, 9110) == BST_CHECKED);
  return CRenderPage::VerifyData(id, notification);
}

void CRenderTexturePrefs::SaveData(CCustomData& record) {
  if (m_hWnd == nullptr) return;
  C3DView* view = m_sheet->GetView();
  GlViewSettings settings = CopySettings(view);
  unsigned long long flags = With(settings.viewFlags, GLVIEW_TEXTURE, m_texture != 0);
  flags = With(flags, GLVIEW_LOWRES_TEXTURES, m_lowRes != 0);
  // With low resolution off the stored size is left alone, so an edit made before unchecking the
  // box is not kept.
  if (m_lowRes) WriteInt(L"lowres", static_cast<int>(m_maxSize));
  flags = With(flags, GLVIEW_PERSPECTIVE_CORRECTION, m_perspective != 0);
  settings.viewFlags = With(flags, GLVIEW_LINEAR_TEXTURES, m_linear != 0);
  ApplySettings(view, settings, kApplyFlags);
  CRenderPage::SaveData(record);
}

// Directory pages.

CRenderPath::CRenderPath(unsigned int captionId, unsigned int labelId, const Paths& paths, CRenderSheet* sheet)
    : CRenderPage(IDD_RENDER_PATHS, captionId, sheet), m_labelId(labelId) {
  // The page edits its own copy, and the preferences get it back through StorePaths when the page
  // is saved.
  m_paths.Copy(paths);
}

BOOL CRenderPath::OnInitDialog() {
  CRenderPage::OnInitDialog();
  SetText(9144, LoadResourceString(m_labelId, nullptr));
  HWND list = Item(*this, 9143);
  // The list box and m_paths must keep the same order, because adding and removing use one index
  // for both. The list box must therefore not sort its entries.
  for (int i = 0; i < m_paths.GetSize(); ++i)
    ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(m_paths[i])));
  UpdateRemove();
  return TRUE;
}

void CRenderPath::UpdateRemove() {
  // Removing needs a real selection, not just a caret. LB_GETSELCOUNT gives a negative value on
  // error, which the comparison also rules out.
  EnableControl(9145, ::SendMessageW(Item(*this, 9143), LB_GETCARETINDEX, 0, 0) != LB_ERR &&
                          ::SendMessageW(Item(*this, 9143), LB_GETSELCOUNT, 0, 0) > 0);
}

void CRenderPath::AddFolders(const Paths& folders) {
  HWND list = Item(*this, 9143);
  for (int i = 0; i < folders.GetSize(); ++i) {
    // Folders that differ only in case count as the same. As m_paths grows inside the loop, a
    // folder given twice in one call is also added once.
    const String wanted = LowerCaseString(folders[i]);
    bool known = false;
    for (int j = 0; j < m_paths.GetSize() && !known; ++j) known = LowerCaseString(m_paths[j]) == wanted;
    if (known) continue;
    // With a selection the folder goes in before the caret entry, otherwise at the end. With A, B,
    // C and the caret on the selected B, adding D gives A, D, B, C.
    const LRESULT current = ::SendMessageW(list, LB_GETSELCOUNT, 0, 0) > 0
                                ? ::SendMessageW(list, LB_GETCARETINDEX, 0, 0)
                                : LB_ERR;
    if (current == LB_ERR) {
      m_paths.Add(folders[i]);
      ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(folders[i])));
    } else {
      m_paths.InsertAt(static_cast<int>(current), folders[i]);
      ::SendMessageW(list, LB_INSERTSTRING, WPARAM(current),
                     reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(folders[i])));
    }
  }
}

void CRenderPath::RemoveSelected() {
  HWND list = Item(*this, 9143);
  const int count = static_cast<int>(::SendMessageW(list, LB_GETSELCOUNT, 0, 0));
  if (count <= 0) return;
  std::vector<int> selected(static_cast<size_t>(count));
  ::SendMessageW(list, LB_GETSELITEMS, WPARAM(count), reinterpret_cast<LPARAM>(selected.data()));
  // Goes from the last selected entry to the first, so the indices still to come stay valid. For
  // entries 1 and 3, taking out 1 first would move the other to 2.
  for (int i = count - 1; i >= 0; --i) {
    ::SendMessageW(list, LB_DELETESTRING, WPARAM(selected[size_t(i)]), 0);
    if (selected[size_t(i)] < m_paths.GetSize()) m_paths.RemoveAt(selected[size_t(i)]);
  }
  const int left = static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0));
  if (left > 0) {
    // Selects the entry that moved into the first freed place, or the last one if there is none.
    // Removing 3 and 4 out of five entries leaves three, so index 2 is selected.
    const int at = selected[0] < left ? selected[0] : left - 1;
    ::SendMessageW(list, LB_SETSEL, TRUE, LPARAM(at));
    ::SendMessageW(list, LB_SETCARETINDEX, WPARAM(at), 0);
  }
}

int CRenderPath::VerifyData(unsigned int id, unsigned int notification) {
  if (id == 9142) {
    CSelectFolderDlg picker(String(), fileGetCurrentDirectory(), this);
    if (picker.DoModal() == IDOK) {
      Paths folders;
      folders.Add(picker.GetSelectedFolder());
      AddFolders(folders);
    }
  }
  if (id == 9145) RemoveSelected();
  // Adding, removing and selecting can each change whether there is something to remove, so the
  // button is refreshed after any of them.
  if (id == 9142 || id == 9145 || (id == 9143 && notification == LBN_SELCHANGE)) UpdateRemove();
  return CRenderPage::VerifyData(id, notification);
}

void CRenderPath::SaveData(CCustomData& record) {
  // A page that was shown stores its list whether or not it was edited.
  if (m_hWnd != nullptr) StorePaths(m_paths);
  CRenderPage::SaveData(record);
}

// This page and the next share all the list handling and differ only in caption, label and the
// preference list they read and store.
CRenderTexturePath::CRenderTexturePath(CRenderSheet* sheet)
    : CRenderPath(9220, 9221, C3DPreferences::Get3DPreferences()->GetTexturePaths(), sheet) {}

void CRenderTexturePath::StorePaths(const Paths& paths) { C3DPreferences::Get3DPreferences()->SetTexturePaths(paths); }

CRenderLWPath::CRenderLWPath(CRenderSheet* sheet)
    : CRenderPath(9218, 9219, C3DPreferences::Get3DPreferences()->GetLWPaths(), sheet) {}

void CRenderLWPath::StorePaths(const Paths& paths) { C3DPreferences::Get3DPreferences()->SetLWPaths(paths); }

// ---- The sheet ----

CRenderSheet::CRenderSheet(C3DFrameViewer* frame, C3DView* view)
    : CCustomPropertySheet(kCaption, frame),
      m_view(view),
      m_frame(frame),
      m_general(this),
      m_colors(this),
      m_textures(this),
      m_texturePaths(this),
      m_lwPaths(this) {
  AddPage(&m_general);
  AddPage(&m_colors);
  // The two texture pages appear only for a view with textures enabled. They are constructed in
  // any case, but without a window their SaveData stores nothing.
  m_texturesShown = view != nullptr && view->IsTextureEnabled();
  if (m_texturesShown) {
    AddPage(&m_textures);
    AddPage(&m_texturePaths);
  }
  AddPage(&m_lwPaths);
}

// The preferences are saved once, when the sheet object goes away, however it was closed.
CRenderSheet::~CRenderSheet() { C3DPreferences::Get3DPreferences()->Save(); }

BOOL CRenderSheet::OnInitDialog() {
  const BOOL result = CCustomPropertySheet::OnInitDialog();
  // m_locked records that this sheet holds the lock, so it is taken once and released only if it
  // was taken.
  if (m_view != nullptr && !m_locked) {
    m_view->LockWindow();
    m_locked = true;
  }
  return result;
}

LRESULT CRenderSheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CCustomPropertySheet::WindowProc(message, wParam, lParam);
  // WM_DESTROY arrives however the sheet is closed, which makes it the one place to release the
  // lock. The flag is cleared first so that the lock cannot be released twice, and the update
  // comes after the unlock.
  if (message == WM_DESTROY && m_view != nullptr && m_locked) {
    m_locked = false;
    m_view->UnlockWindow();
    m_view->UpdateView(kReloadTextures);
  }
  return result;
}

BOOL CRenderSheet::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  // A high word of 0 is a plain button click. The same test stands on both sides of the base class
  // call: BeginApply has to run before the click is handled, and m_applied is set after it.
  if (HIWORD(wParam) == 0 && (id == IDOK || id == kApplyId)) BeginApply();
  const BOOL result = CCustomPropertySheet::OnCommand(wParam, lParam);
  if (HIWORD(wParam) == 0 && (id == IDOK || id == kApplyId)) m_applied = true;
  return result;
}

void CRenderSheet::NoticeRestart() {
  if (m_noticeShown) return;
  // Set before the box opens, since a modal box keeps handling messages and a call arriving
  // meanwhile must not open a second one.
  m_noticeShown = true;
  CMessageBox(kRestartNotice, MB_OK, 0);
}
