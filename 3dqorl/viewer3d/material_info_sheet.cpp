/*
 * Shows one material on the pages of a property sheet and writes the user's edits straight into
 * it. RefreshMaterial copies the material into the controls, and the selected row of the map list
 * then decides, through UpdateMapSelection, what the preview, the buttons and the channel box
 * show. Colours, map files and channels are stored as soon as they are chosen, while the name, the
 * factors and the smoothing angle wait in their fields for SaveData. Each edit raises a change
 * flag on the material; SaveData tests these flags, marks the sheet modified and tells the viewer
 * frame. In the other direction, NotifyMaterialChange makes both pages read the material again.
 */
#include "3dqorl/viewer3d/material_info_sheet.h"

#include <cmath>
#include <cwchar>

#include "3dqorl/objects/channel.h"
#include "3dqorl/objects/dependent_channels.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/resources/render_dialogs.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/material_map.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/viewer3d/callback_wnd.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "platform/win32/colour_dialog.h"
#include "bitmapqorl/bitmaps/bitmap.h"
#include "bitmapqorl/viewer2d/two_d_frame_viewer.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/common_controls.h"
#include "qorltools/controls/file_dialogs.h"
#include "qorltools/framework/window_placement.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/runtime/math_constants.h"
#include "qorltools/runtime/string_utils.h"

namespace {

using String = CXTString<wchar_t>;

constexpr unsigned int kCaption = 9488;
constexpr unsigned int kFirstFoundText = 9272;
constexpr unsigned int kMissingText = 9499;
// The channel id that means the first channel found.
constexpr unsigned int kFirstFound = kFirstUVWChannelID;
// The smallest change of the smoothing angle, in degrees, that is stored.
constexpr double kAngleTolerance = 0.005;
// Degrees per radian: the material keeps its smoothing angle in radians and the page shows
// degrees. Multiply to show, divide to store: 0.5236 shows as 30.00.
constexpr double kDegrees = 180.0 / kPi;
// The preview's draw flags: an edge, the picture centred.
constexpr int kPreviewFlags = 1024;
constexpr int kPreviewPicture = 1280;
// Open-file dialog: images of every kind, any file type.
constexpr unsigned int kImageKinds = 0x13000;
constexpr unsigned int kAnyFile = FCC("ALLF");
constexpr int kViewerSide = 400;
// The order here is the order of the rows. RefreshMaterial selects row 0, so the diffuse map is
// the one shown first.
constexpr CMaterialMap::MapType kListedMaps[] = {CMaterialMap::MAP_DIFFUSE, CMaterialMap::MAP_NORMAL};

HWND Item(const CWnd& page, unsigned int id) { return ::GetDlgItem(page.m_hWnd, static_cast<int>(id)); }

// Serves list boxes and combo boxes alike: LB_ADDSTRING and CB_ADDSTRING both take the text in
// lParam and return the new row's index. Callers use that index instead of assuming the last row,
// which would not hold in a sorted control.
LRESULT AddString(HWND control, UINT message, const String& text) {
  return ::SendMessageW(control, message, 0, reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(text)));
}

String MapEntry(const C3DMaterial& material, CMaterialMap::MapType type) {
  String text = CMaterialMap::GetMapName(type);
  const CMaterialMap* map = material.GetMaterialMap(type);
  if (map != nullptr) {
    text += L": ";
    text += fileStripPath(map->GetFileName(), false);
  } else {
    // A map the material lacks still gets its row, so the user can select it and have ModifyFile
    // add one.
    text += L": -";
  }
  return text;
}

// Reads "%f"; false for text that does not read.
bool ReadFloat(const String& text, float& value) {
  // The scan stops at the first character that does not fit and ignores the rest, so the angle
  // field's "30.00 °" reads as 30 with its degree sign in place.
  return ::swscanf(static_cast<const wchar_t*>(text), L"%f", &value) == 1;
}

// The bag as the page shows it: the values of the program's own memory
// (addresses, such as the source node a copy records) mean nothing to the
// user and are left out; every other value reads as the dump gives it.
String ShownData(const CCustomData& data) {
  // Entries are removed from a copy; the bag of the material or node keeps its pointers.
  CCustomData shown(data);
  // Runs from the last index down, so a removal does not shift the entries still to be visited.
  // With three entries i takes 2, 1, 0; with none the test fails before the decrement can matter.
  for (unsigned int i = shown.GetIDCount(); i-- > 0;) {
    unsigned int type = 0;
    const unsigned int id = shown.GetIDByIndex(i, type);
    if (type == CCustomData::typePtr || type == CCustomData::typePtrOld) shown.RemoveCustom(id);
  }
  return shown.DumpCustomData(true, 0);
}

}  // namespace

// ---- Additional data ----

CNodeAdditionalData::CNodeAdditionalData(C3DMaterial* material)
    : CCustomPropertyPage(IDD_NODE_ADDITIONAL_DATA, 0), m_material(material) {
  m_lpDialogTemplate = FindRenderTemplate(IDD_NODE_ADDITIONAL_DATA);
}

BOOL CNodeAdditionalData::OnInitDialog() {
  CCustomPropertyPage::OnInitDialog();
  Refresh();
  return TRUE;
}

// The material takes precedence over the node, and with neither the text is empty. The text is
// built even while the page has no window, so GetDataText works then too; only the control has to
// wait for OnInitDialog, which calls this again.
void CNodeAdditionalData::Refresh() {
  m_text.Empty();
  if (m_material != nullptr) {
    m_text = FormatString(L"ID: %u\r\n", m_material->GetMaterialID());
    m_text += ShownData(m_material->GetCustomData());
  } else if (m_node != nullptr) {
    m_text = FormatString(L"ID: %llu - %u\r\n", m_node->GetNodeID(), m_node->GetNodeID32());
    m_text += ShownData(const_cast<C3DSceneNode*>(m_node)->GetCustomData());
  }
  if (m_hWnd != nullptr) SetText(9117, m_text);
}

// ---- Settings page ----

CMaterialInfo::CMaterialInfo(CMaterialInfoSheet* sheet) : CCustomPropertyPage(IDD_MATERIAL_SETTINGS, 0), m_sheet(sheet) {
  m_lpDialogTemplate = FindRenderTemplate(IDD_MATERIAL_SETTINGS);
}

// Every id other than 9096 and 9100 yields the specular swatch; there is no result for an unknown
// id.
CCustomButton& CMaterialInfo::GetSwatch(unsigned int id) {
  return id == 9096 ? m_ambient : id == 9100 ? m_diffuse : m_specular;
}

// The button objects can be tied to their controls only once the dialog window exists, hence here
// and not in the constructor. It comes before RefreshMaterial so that the colours and the picture
// set there reach the controls.
BOOL CMaterialInfo::OnInitDialog() {
  m_preview.SubclassDlgItem(9112, this);
  m_ambient.SubclassDlgItem(9096, this);
  m_diffuse.SubclassDlgItem(9100, this);
  m_specular.SubclassDlgItem(9161, this);
  CCustomPropertyPage::OnInitDialog();
  m_sheet->RemoveApplyButton();
  RefreshMaterial();
  return TRUE;
}

void CMaterialInfo::RefreshMaterial() {
  const C3DMaterial* material = m_sheet->GetMaterial();
  if (material == nullptr || m_hWnd == nullptr) return;
  SetText(9095, material->GetAmbientColor(0, false).GetRGBString());
  SetText(9099, material->GetDiffuseColor(0, false).GetRGBAString());
  SetText(9116, material->GetName());
  SetText(9160, material->GetSpecularColor(0).GetRGBString());
  SetText(9094, FormatString(L"%.2f", double(material->GetAmbientFactor(0))));
  SetText(9101, FormatString(L"%.2f", double(material->GetDiffuseFactor(0))));
  SetText(9162, FormatString(L"%.2f", double(material->GetSpecularFactor(0))));
  SetText(9164, FormatString(L"%.2f", double(material->GetTransparencyFactor(0))));
  SetText(9159, FormatString(L"%.2f °", double(material->GetSmoothAngle(0)) * kDegrees));
  m_specular.SetBackgroundColor(material->GetSpecularColor(0).GetRGB());
  m_diffuse.SetBackgroundColor(material->GetDiffuseColor(0, false).GetRGB());
  m_ambient.SetBackgroundColor(material->GetAmbientColor(0, false).GetRGB());
  m_preview.SetFlags(kPreviewFlags, true);
  HWND list = Item(*this, 9111);
  ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (CMaterialMap::MapType type : kListedMaps) {
    // The map type travels as the row's item data, so SelectedMapType does not depend on the row's
    // position or text.
    const LRESULT at = AddString(list, LB_ADDSTRING, MapEntry(*material, type));
    ::SendMessageW(list, LB_SETITEMDATA, WPARAM(at), LPARAM(type));
  }
  ::SendMessageW(list, LB_SETCURSEL, 0, 0);
  // Selecting a row with LB_SETCURSEL sends no LBN_SELCHANGE, so the controls that depend on the
  // selection must be updated by hand.
  UpdateMapSelection();
}

unsigned int CMaterialInfo::SelectedMapType() const {
  HWND list = Item(*this, 9111);
  const LRESULT at = ::SendMessageW(list, LB_GETCURSEL, 0, 0);
  // With no row selected there is no item data to ask for; MAP_NONE stands for that case.
  if (at == LB_ERR) return CMaterialMap::MAP_NONE;
  return static_cast<unsigned int>(::SendMessageW(list, LB_GETITEMDATA, WPARAM(at), 0));
}

void CMaterialInfo::FillChannels() {
  HWND combo = Item(*this, 9113);
  ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  // Only the diffuse map offers a choice of channels. For another type the box stays empty here,
  // and UpdateMapSelection adds the map's own channel as its single row.
  if (SelectedMapType() != CMaterialMap::MAP_DIFFUSE) return;
  // Has to stay row 0: UpdateMapSelection selects that row for kFirstFound, and ChooseChannel
  // takes it as kFirstFound without reading its text.
  AddString(combo, CB_ADDSTRING, LoadResourceString(kFirstFoundText, nullptr));
  const C3DSceneNode* node = m_sheet->GetNode();
  const C3DGeomObject* geom = node != nullptr ? node->GetGeomObject() : nullptr;
  const CDependentChannels* channels = geom != nullptr ? geom->GetChannels() : nullptr;
  // Without a node, geometry or channels, the first-found entry is the only choice.
  if (channels == nullptr) return;
  const int count = channels->GetChannelsNumber(CHANNEL_UVW, false);
  for (int i = 0; i < count; ++i)
    if (const CChannel* channel = channels->GetChannelByIndex(unsigned(i), CHANNEL_UVW))
      AddString(combo, CB_ADDSTRING, FormatString(L"%u", channel->GetChannelID()));
}

void CMaterialInfo::UpdateMapSelection() {
  // Everything starts disabled, so each early return leaves only what applies: nothing without a
  // material or a selected row, and just the file button (9115) when the material has no map of
  // this type yet.
  EnableControls(FALSE, 9138, 9115, 9113, 0);
  const C3DMaterial* material = m_sheet->GetMaterial();
  const unsigned int type = SelectedMapType();
  if (material == nullptr || type == CMaterialMap::MAP_NONE) return;
  FillChannels();
  EnableControl(9115, true);
  CMaterialMap* map = material->GetMaterialMap(static_cast<CMaterialMap::MapType>(type));
  if (map == nullptr) return;
  Bitmap* image = map->GetBitmap(512, true);
  // The viewer opens the map's files: it can as soon as the map names one.
  EnableControl(9138, !map->GetBitmapPath(false, true).IsEmpty() || !map->GetBitmapPath(true, true).IsEmpty());
  if (image != nullptr) {
    // The preview shows the image with its alpha inverted.
    Bitmap* copy = image->Copy();
    if (copy != nullptr) {
      // InvertAlpha changes the picture in place, so it works on the copy; the image obtained from
      // the map stays as it was.
      copy->InvertAlpha();
      m_preview.SetBitmap(copy, kPreviewPicture);
      copy->DeleteBitmap();
    }
  }
  HWND combo = Item(*this, 9113);
  const unsigned int id = map->GetChannelID(true);
  const String text = FormatString(L"%u", id);
  if (::SendMessageW(combo, CB_GETCOUNT, 0, 0) == 0) {
    AddString(combo, CB_ADDSTRING, text);
    ::SendMessageW(combo, CB_SETCURSEL, 0, 0);
  } else if (id == kFirstFound) {
    ::SendMessageW(combo, CB_SETCURSEL, 0, 0);
  } else {
    // The whole text has to match: a prefix search for channel 1 could stop at a row "10". The -1
    // starts the search at the first row.
    LRESULT at = ::SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1),
                                reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(text)));
    if (at == CB_ERR) {
      // The map names a channel that the node's geometry does not list. It gets a row of its own
      // with a remark after the number; ChooseChannel still reads the number, because it scans
      // only the leading digits. Without a node there is nothing to compare with, so the plain
      // number is shown.
      const String shown = m_sheet->GetNode() != nullptr
                               ? FormatString(L"%u (%s)", id,
                                              static_cast<const wchar_t*>(LoadResourceString(kMissingText, nullptr)))
                               : text;
      at = AddString(combo, CB_ADDSTRING, shown);
    }
    ::SendMessageW(combo, CB_SETCURSEL, WPARAM(at), 0);
  }
  EnableControl(9113, ::SendMessageW(combo, CB_GETCOUNT, 0, 0) > 0);
}

void CMaterialInfo::ChooseChannel() {
  C3DMaterial* material = m_sheet->GetMaterial();
  const unsigned int type = SelectedMapType();
  HWND combo = Item(*this, 9113);
  const LRESULT at = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (material == nullptr || type == CMaterialMap::MAP_NONE || at == CB_ERR) return;
  unsigned int id = kFirstFound;
  // Row 0 means "first found" only for the diffuse map. For another type row 0 holds a real
  // channel number, which is read from its text.
  if (at != 0 || type != CMaterialMap::MAP_DIFFUSE) {
    wchar_t text[64] = {};
    ::SendMessageW(combo, CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(text));
    if (::swscanf(text, L"%u", &id) != 1) return;
  }
  if (CMaterialMap* map = material->GetMaterialMap(static_cast<CMaterialMap::MapType>(type))) {
    map->SetProjection(static_cast<CMaterialMap::MapProjection>(1));
    map->SetChannelID(id, true);
    // The frame is not told at this point; the flag stays on the material until SaveData tests it.
    material->SetFlag(MATERIAL_MAP_CHANGED, true);
  }
}

int CMaterialInfo::VerifyData(unsigned int id, unsigned int notification) {
  C3DMaterial* material = m_sheet->GetMaterial();
  if (material != nullptr && notification == BN_CLICKED && (id == 9096 || id == 9100 || id == 9161)) {
    CRGBColor current = id == 9096   ? material->GetAmbientColor(0, false)
                        : id == 9100 ? material->GetDiffuseColor(0, false)
                                     : material->GetSpecularColor(0);
    CHOOSECOLORW record{};
    record.lStructSize = sizeof record;
    record.hwndOwner = m_hWnd;
    record.rgbResult = current.GetRGB();
    record.Flags = CC_RGBINIT | CC_FULLOPEN | CC_SOLIDCOLOR | CC_ANYCOLOR;
    // Zero means that the dialog was cancelled or failed; the colour and the flags then stay
    // untouched.
    if (ChooseColorW(&record)) {
      const CRGBColor chosen(GetRValue(record.rgbResult), GetGValue(record.rgbResult), GetBValue(record.rgbResult));
      if (id == 9096) material->SetAmbientColor(0, chosen);
      else if (id == 9100) material->SetDiffuseColor(0, chosen);
      else material->SetSpecularColor(0, chosen);
      material->SetFlag(MATERIAL_COLOR_CHANGED, true);
      RefreshMaterial();
    }
  }
  // LBN_SELCHANGE and CBN_SELCHANGE have the same value, 1, so the control id has to be tested
  // along with the code.
  if (id == 9111 && notification == LBN_SELCHANGE) UpdateMapSelection();
  if (id == 9115 && notification == BN_CLICKED) ModifyFile();
  if (id == 9138 && notification == BN_CLICKED) OpenBitmap();
  if (id == 9113 && notification == CBN_SELCHANGE) ChooseChannel();
  return CCustomPropertyPage::VerifyData(id, notification);
}

BOOL CMaterialInfo::OnCommand(WPARAM wParam, LPARAM lParam) {
  // A double click on a map row ends here; every other command goes on to the base class.
  if (LOWORD(wParam) == 9111 && HIWORD(wParam) == LBN_DBLCLK) {
    ModifyFile();
    return TRUE;
  }
  return CCustomPropertyPage::OnCommand(wParam, lParam);
}

// A list box cannot rename a row, so the old row is deleted and a new one inserted at the same
// index. Its item data and the selection are lost with the deletion and must both be set again
// before UpdateMapSelection, which reads the type from the selected row.
void CMaterialInfo::ModifyFile() {
  C3DMaterial* material = m_sheet->GetMaterial();
  HWND list = Item(*this, 9111);
  const LRESULT at = ::SendMessageW(list, LB_GETCURSEL, 0, 0);
  if (material == nullptr || at == LB_ERR) return;
  const auto type = static_cast<CMaterialMap::MapType>(SelectedMapType());
  CMaterialMap* map = material->GetMaterialMap(type);
  // The dialog starts at the map's present file, else at the scene's path, else with no path.
  String start = map != nullptr ? map->GetBitmapPath(false, true)
                                : (m_sheet->GetScene() != nullptr ? m_sheet->GetScene()->GetFilepath() : String());
  CFileNameSpec chosen(start, 0);
  if (!fileOpenFile(this, chosen, kImageKinds, kAnyFile)) return;
  const String path = chosen.GetFileName();
  if (path.IsEmpty()) return;
  if (map != nullptr) map->SetFileName(path);
  else material->AddMaterialMap(path, 0, type, static_cast<CMaterialMap::MapProjection>(1));
  material->SetFlag(MATERIAL_MAP_CHANGED, true);
  ::SendMessageW(list, LB_DELETESTRING, WPARAM(at), 0);
  ::SendMessageW(list, LB_INSERTSTRING, WPARAM(at), reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(
                                                        MapEntry(*material, type))));
  ::SendMessageW(list, LB_SETITEMDATA, WPARAM(at), LPARAM(type));
  ::SendMessageW(list, LB_SETCURSEL, WPARAM(at), 0);
  UpdateMapSelection();
}

CWnd* CMaterialInfo::OpenBitmap() {
  C3DMaterial* material = m_sheet->GetMaterial();
  if (material == nullptr || SelectedMapType() == CMaterialMap::MAP_NONE) return nullptr;
  const CMaterialMap* map = material->GetMaterialMap(static_cast<CMaterialMap::MapType>(SelectedMapType()));
  if (map == nullptr) return nullptr;
  const String image = map->GetBitmapPath(false, true);
  const String alpha = map->GetBitmapPath(true, true);
  // The same condition enables button 9138 in UpdateMapSelection, so the two belong together when
  // either changes.
  if (image.IsEmpty() && alpha.IsEmpty()) return nullptr;
  auto* viewer = new C2DFrameViewer;
  const String title = fileStripPath(map->GetFileName(), false);
  if (!viewer->Create(nullptr, title, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE,
                      CRect(0, 0, kViewerSide, kViewerSide), AfxGetMainWnd())) {
    delete viewer;
    return nullptr;
  }
  // A viewer opens where and as the last one was left (the frame's placement
  // memory); the first at its own size in the corner, not maximised.
  if (!CWindowPos::HasPlacement(viewer->GetRuntimeClass())) {
    WINDOWPLACEMENT placement{};
    // GetWindowPlacement needs the length filled in beforehand. Reading the placement first keeps
    // its other fields, and only the show state and the normal rectangle are replaced.
    placement.length = sizeof placement;
    viewer->GetWindowPlacement(&placement);
    placement.showCmd = SW_SHOWNORMAL;
    placement.rcNormalPosition = RECT{0, 0, kViewerSide, kViewerSide};
    viewer->SetWindowPlacement(&placement);
  }
  // The map's picture, with the pictures and movies beside it to browse.
  if (!image.IsEmpty()) viewer->OpenFileAndFolder(CFileNameSpec(image, 0), 0);
  // One of the two paths may be empty here, but not both, so the viewer gets at least one file to
  // open.
  if (!alpha.IsEmpty()) viewer->OpenFile(CFileNameSpec(alpha, 0), OPEN_ADD);
  return viewer;
}

void CMaterialInfo::SaveData(CCustomData& record) {
  C3DMaterial* material = m_sheet->GetMaterial();
  if (material != nullptr && m_hWnd != nullptr) {
    const String name = GetText(9116);
    if (name != material->GetName()) {
      material->SetName(name);
      material->SetFlag(MATERIAL_NAME_CHANGED, true);
    }
    struct Factor {
      unsigned int id;
      float (C3DMaterial::*get)(int) const;
      void (C3DMaterial::*set)(int, float);
    };
    // Pairs each edit field with its getter and setter, so one loop handles all four factors; a
    // further factor needs only a row here and its line in RefreshMaterial.
    static const Factor kFactors[] = {
        {9094, &C3DMaterial::GetAmbientFactor, &C3DMaterial::SetAmbientFactor},
        {9101, &C3DMaterial::GetDiffuseFactor, &C3DMaterial::SetDiffuseFactor},
        {9162, &C3DMaterial::GetSpecularFactor, &C3DMaterial::SetSpecularFactor},
        {9164, &C3DMaterial::GetTransparencyFactor, &C3DMaterial::SetTransparencyFactor},
    };
    for (const Factor& f : kFactors) {
      float value = 0;
      // Text that does not read as a number leaves the stored factor alone.
      if (ReadFloat(GetText(f.id), value) && value != (material->*f.get)(0)) {
        (material->*f.set)(0, value);
        material->SetFlag(MATERIAL_FACTOR_CHANGED, true);
      }
    }
    float degrees = 0;
    // The field shows two decimals, so its text can differ slightly from the stored angle without
    // any edit. For 0.5 radians (28.6479 degrees) it shows 28.65; the difference of about 0.002 is
    // below the tolerance and nothing is stored.
    if (ReadFloat(GetText(9159), degrees) &&
        std::fabs(double(degrees) - double(material->GetSmoothAngle(0)) * kDegrees) > kAngleTolerance) {
      material->SetSmoothAngle(0, float(double(degrees) / kDegrees));
      material->SetFlag(MATERIAL_FACTOR_CHANGED, true);
    }
    // Looks at the material's flags and not at what this call changed, so a colour, map or channel
    // chosen earlier can count as well.
    if (material->IsOneFlagSet(kMaterialChangeBits)) {
      m_sheet->SetModified();
      // The material's id is passed as a number in the pointer argument; it is not an address.
      // Without a frame the sheet is still marked modified.
      if (C3DFrameViewer* frame = m_sheet->GetFrame())
        frame->SceneChanged(SCENE_CHANGE_MATERIAL, reinterpret_cast<void*>(uintptr_t(material->GetMaterialID())),
                            true);
    }
  }
  CCustomPropertyPage::SaveData(record);
}

// ---- The sheet ----

CMaterialInfoSheet::CMaterialInfoSheet(C3DScene* scene, unsigned int materialId, C3DSceneNode* node, CWnd* parent)
    : CCustomPropertySheet(kCaption, parent),
      m_scene(scene),
      m_material(scene != nullptr ? scene->GetMaterialByID(materialId) : nullptr),
      m_parent(parent),
      m_node(node),
      m_settings(this),
      m_data(m_material) {
  // The pages are members and live as long as the sheet. The initialiser of m_data can use
  // m_material because the class declares m_material first.
  AddPage(&m_settings);
  AddPage(&m_data);
}

CMaterialInfoSheet::~CMaterialInfoSheet() = default;

BOOL CMaterialInfoSheet::OnInitDialog() { return CCustomPropertySheet::OnInitDialog(); }

C3DFrameViewer* CMaterialInfoSheet::GetFrame() const {
  // The sheet may open over another window of the frame (the Properties
  // sheet): the frame is the first viewer frame up its owners.
  for (CWnd* w = m_parent; w != nullptr && w->m_hWnd != nullptr; w = w->GetOwner())
    if (auto* frame = dynamic_cast<C3DFrameViewer*>(w)) return frame;
  // Reached when no window on the way up is a viewer frame, or when the parent has no window
  // handle and the loop never ran. A null parent gives null.
  return dynamic_cast<C3DFrameViewer*>(m_parent);
}

// Any material's change refreshes the pages, as the scene and data arguments are not examined.
// This also works before a page has its window: RefreshMaterial then returns at once and Refresh
// updates only its text.
void CMaterialInfoSheet::NotifyMaterialChange(C3DScene*, unsigned int kind, void*) {
  if (kind != SCENE_CHANGE_MATERIAL) return;
  m_settings.RefreshMaterial();
  m_data.Refresh();
}
