/*
 * Edits the export flags and texture folder of a scene write in a one-page sheet, and sends 3D
 * formats from the format chooser to their own options dialog. PreInitData scans the scene and
 * unpacks the flags into members; OnInitDialog uses the scan and the forced flags to collapse
 * pointless choices, so it has to run second. VerifyData keeps dependent controls in step, and
 * SaveData packs the members back. TakeFlags and ApplyChoices mirror each other and must change
 * together. The page reaches parser and options through the sheet's raw pointers, so both have to
 * outlive the sheet.
 */
#include "3dqorl/scene/export_sheet.h"

#include "3dqorl/objects/dependent_channels.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/resources/export_dialogs.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/material_map.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_node.h"
#include "qorltools/controls/select_folder_dialog.h"
#include "qorltools/files/file_ext.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/framework/drawing_helpers.h"
#include "qorltools/resources/string_table.h"

namespace {

using String = CXTString<wchar_t>;

// Export flags the page edits.
enum : unsigned long long {
  // The underlying type is 64 bits wide because the forced flags reach bit 32 (0x100000000); flags
  // held in a 32-bit variable would lose it.
  kUpdate = 0x80000000ull,
  kGlobalCoordinates = 0x80000,
  kTriangulate = 0x400,
  kTriangulateExceptQuads = 0x800,
  // A mask covers the bits of one exclusive choice, here 0x400 | 0x800 = 0xC00, so that the old
  // choice can be cleared before the new one is set.
  kFacesMask = 0xC00,
  kDisconnect = 0x1000,
  kSubdividedPatches = 0x4000,
  kUnsubdividedPatches = 0x8000,
  kPatchesMask = 0xC000,
  kMoveTextures = 0x100000,
  kRename = 0x200000,
  kTexturesMask = 0x300000,
  kIgnoreUV = 0x10,
  kProjections = 0x20000,
  kUVMask = 0x20010,
  kIgnoreColors = 0x20,
  kIgnoreNormals = 0x40,
  kDuplicateDoubleSided = 0x1000000,
  kHidden = 0x100,
  // Forced flags that hide the vertex-normal choice or the back-face one.
  kForcedNoNormals = 0x100000000ull,
  kForcedNoBackFaces = 0x800000,
};

// Object kinds and node flags the scan looks for.
constexpr unsigned int kPatchKind = 4;
constexpr unsigned int kHiddenNode = 1;
// Channel types.
constexpr unsigned int kUVChannels = 1, kColorChannels = 4, kSpecifiedNormalChannels = 64;
// 'TMMP' of the scene's custom data: its textures are temporary files.
constexpr unsigned int kTemporaryTextures = FCC("TMMP");
// fileIsValidFileName: a folder name (drive, folder parts, no wildcards).
constexpr unsigned int kFolderNameRules = 14;

bool Has(unsigned long long flags, unsigned long long bits) { return (flags & bits) != 0; }

}  // namespace

// ---- The page ----

C3DExportBasePage::C3DExportBasePage(unsigned int dialogId, C3DExportSheet* sheet)
    : CCustomPropertyPage(dialogId, 0), m_sheet(sheet) {}

C3DExportPage::C3DExportPage(C3DExportSheet* sheet) : C3DExportBasePage(IDD_3D_EXPORT_PAGE, sheet) {
  m_lpDialogTemplate = Find3DExportTemplate();
}

void C3DExportPage::TakeFlags(unsigned long long flags) {
  // If both bits are set, full triangulation wins: 0xC00 gives 2, and ApplyChoices then writes
  // back 0x400 alone.
  m_faces = Has(flags, kTriangulate) ? 2 : (Has(flags, kTriangulateExceptQuads) ? 1 : 0);
  m_patches = Has(flags, kUnsubdividedPatches) ? 2 : (Has(flags, kSubdividedPatches) ? 1 : 0);
  // A requested update is dropped when the file can't be updated, so saving then clears the bit as
  // well.
  m_update = Has(flags, kUpdate) && CanUpdateFile();
  m_globalCoordinates = Has(flags, kGlobalCoordinates);
  m_disconnect = Has(flags, kDisconnect);
  m_moveTextures = Has(flags, kMoveTextures);
  m_rename = Has(flags, kRename);
  m_ignoreUV = Has(flags, kIgnoreUV);
  m_projections = Has(flags, kProjections);
  m_ignoreColors = Has(flags, kIgnoreColors);
  m_ignoreNormals = Has(flags, kIgnoreNormals);
  m_duplicate = Has(flags, kDuplicateDoubleSided);
  m_hidden = Has(flags, kHidden);
}

// Bits without a control on the page pass through unchanged, so the result can be stored over the
// full flags. For example, 0xC08 with m_faces at 1 and the other choices off gives 0x808: the mask
// leaves 0x008, then 0x800 is added.
unsigned long long C3DExportPage::ApplyChoices(unsigned long long flags) const {
  auto follow = [&flags](unsigned long long bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); };
  follow(kUpdate, m_update);
  flags &= ~static_cast<unsigned long long>(kFacesMask);
  if (m_faces == 1) flags |= kTriangulateExceptQuads;
  if (m_faces == 2) flags |= kTriangulate;
  flags &= ~static_cast<unsigned long long>(kPatchesMask);
  if (m_patches == 1) flags |= kSubdividedPatches;
  if (m_patches == 2) flags |= kUnsubdividedPatches;
  follow(kGlobalCoordinates, m_globalCoordinates);
  follow(kDisconnect, m_disconnect);
  follow(kHidden, m_hidden);
  // Renaming applies only to textures that are moved.
  flags &= ~static_cast<unsigned long long>(kTexturesMask);
  if (m_moveTextures) {
    flags |= kMoveTextures;
    if (m_rename) flags |= kRename;
  }
  // Projected coordinates are written only while the UVs are kept.
  flags &= ~static_cast<unsigned long long>(kUVMask);
  if (m_ignoreUV)
    flags |= kIgnoreUV;
  else if (m_projections)
    flags |= kProjections;
  follow(kIgnoreColors, m_ignoreColors);
  follow(kIgnoreNormals, m_ignoreNormals);
  follow(kDuplicateDoubleSided, m_duplicate);
  return flags;
}

// Editing options settle the answer at once. Otherwise the parser is asked twice, first without
// data and then with the class and pointer of the parser data the scene holds. A scene that holds
// none can't be updated.
bool C3DExportPage::CanUpdateFile() const {
  const CSceneExportOptions* options = m_sheet->GetOptions();
  if (options->IsFlagSet(CIoOptions::IO_OPTIONS_EDITING)) return true;
  const C3DParser* parser = m_sheet->GetParser();
  C3DScene* scene = parser != nullptr ? parser->GetScene() : nullptr;
  if (scene == nullptr || !parser->CanUpdate(0, nullptr)) return false;
  unsigned int dataClass = 0;
  bool loading = false;
  void* data = scene->GetParserData(dataClass, loading);
  return data != nullptr && parser->CanUpdate(dataClass, data);
}

// Gathers the facts that decide which controls OnInitDialog shows. Apart from the temporary
// textures they start out true in the class, so without a scene to scan the choices stay visible
// instead of being hidden on a guess.
void C3DExportPage::ScanScene(C3DScene* scene) {
  scene->GetCustomData().GetBool(kTemporaryTextures, m_hasTemporaryTextures, false);
  C3DNodeArray nodes;
  m_hasPatches = scene->GetNodesByType(nullptr, kPatchKind, nodes, false, true) > 0;
  m_hasHiddenObjects = scene->GetNodesByFlags(nullptr, kHiddenNode, true, 0, false, nodes, false, true) > 0;

  m_hasQuadrangles = m_hasPolygons = m_hasBackFaceMaterials = false;
  m_hasTextureCoordinates = m_hasVertexColors = m_hasSpecifiedNormals = m_hasProjectedMaps = false;
  C3DNodePos pos = scene->GetFirstNode(~0u, C3DScene::iterOnce, nullptr, nullptr);
  while (C3DSceneNode* node = scene->GetNextNode(pos)) {
    const C3DGeomObject* object = node->GetGeomObject();
    if (object == nullptr) continue;
    // The face lists are skipped once all three facts are known. Within the block a fact already
    // found isn't searched again, as || stops at the first true operand.
    if (const C3DFaceList* faces = object->GetFaceList();
        faces != nullptr && !(m_hasQuadrangles && m_hasPolygons && m_hasBackFaceMaterials)) {
      m_hasQuadrangles = m_hasQuadrangles || faces->HasQuadrangle(FACE_INVALID, false);
      m_hasPolygons = m_hasPolygons || faces->HasNGons(FACE_INVALID, false);
      m_hasBackFaceMaterials = m_hasBackFaceMaterials || faces->HasBackFaceMaterials();
    }
    if (const CDependentChannels* channels = object->GetChannels()) {
      m_hasTextureCoordinates = m_hasTextureCoordinates || channels->GetChannelsNumber(kUVChannels, false) > 0;
      m_hasVertexColors = m_hasVertexColors || channels->GetChannelsNumber(kColorChannels, false) > 0;
      m_hasSpecifiedNormals =
          m_hasSpecifiedNormals || channels->GetChannelsNumber(kSpecifiedNormalChannels, false) > 0;
    }
  }
  // A map projected by the writer gives texture coordinates too.
  const CMaterials& materials = scene->GetMaterials();
  // GetNext moves the position forward itself, hence the empty step of the loop and the plain
  // continue on a null material. The value 0xFFFFFFFF ends the walk, and the first projected map
  // found stops it early.
  for (unsigned int at = materials.GetFirst(); at != 0xFFFFFFFFu && !m_hasProjectedMaps;) {
    unsigned int id = 0;
    C3DMaterial* material = nullptr;
    materials.GetNext(at, id, material);
    if (material == nullptr) continue;
    for (unsigned int mapAt = material->GetFirstMap(); mapAt != 0xFFFFFFFFu;) {
      CMaterialMap::MapType type = CMaterialMap::MAP_NONE;
      const CMaterialMap* map = material->GetNextMap(mapAt, type);
      if (map != nullptr && type >= CMaterialMap::MAP_DIFFUSE && type <= CMaterialMap::MAP_NORMAL &&
          map->GetProjection() > CMaterialMap::PROJECTION_UVW_CHANNEL) {
        // Projected maps count as texture coordinates, so a scene that has them but no UV channel
        // can still show the ignore-UV and disconnect choices.
        m_hasProjectedMaps = m_hasTextureCoordinates = true;
        break;
      }
    }
  }
}

void C3DExportPage::PreInitData(CCustomData&) {
  const CSceneExportOptions* options = m_sheet->GetOptions();
  m_report = options->IsFlagSet(CIoOptions::IO_OPTIONS_SHOW_LOG);
  m_textureFolder = options->GetTextureFolder();
  if (C3DScene* scene = m_sheet->GetParser() != nullptr ? m_sheet->GetParser()->GetScene() : nullptr)
    ScanScene(scene);
  TakeFlags(options->GetExportFlags());
}

// One list of members serves loading and reading the controls. The group values 0, 1 and 2 follow
// the consecutive ids 9082 to 9084 and 9087 to 9089, and TakeFlags and ApplyChoices rely on that
// order.
void C3DExportPage::ExchangeData() {
  ExchangeBool(IDC_EXPORT_UPDATE, m_update);
  ExchangeBool(IDC_EXPORT_GLOBAL_COORDINATES, m_globalCoordinates);
  ExchangeGroup(IDC_EXPORT_KEEP_FACES, IDC_EXPORT_TRIANGULATE, m_faces);
  ExchangeBool(IDC_EXPORT_DISCONNECT, m_disconnect);
  ExchangeBool(IDC_EXPORT_MOVE_TEXTURES, m_moveTextures);
  ExchangeString(IDC_EXPORT_TEXTURE_FOLDER, m_textureFolder, 0, 1);
  ExchangeBool(IDC_EXPORT_RENAME, m_rename);
  ExchangeBool(IDC_EXPORT_IGNORE_UV, m_ignoreUV);
  ExchangeBool(IDC_EXPORT_PROJECTIONS, m_projections);
  ExchangeBool(IDC_EXPORT_IGNORE_COLORS, m_ignoreColors);
  ExchangeBool(IDC_EXPORT_IGNORE_NORMALS, m_ignoreNormals);
  ExchangeGroup(IDC_EXPORT_KEEP_PATCHES, IDC_EXPORT_UNSUBDIVIDED_PATCHES, m_patches);
  ExchangeBool(IDC_EXPORT_DUPLICATE_DOUBLE_SIDED, m_duplicate);
  ExchangeBool(IDC_EXPORT_HIDDEN, m_hidden);
  ExchangeBool(IDC_EXPORT_REPORT, m_report);
  ExchangeBool(IDC_EXPORT_DEFAULTS, m_defaults);
}

unsigned long long C3DExportPage::Defaults() const {
  const CSceneExportOptions* options = m_sheet->GetOptions();
  return options->GetDefaultFlags() | options->GetForcedFlags();
}

// Both sides of the comparison start from the same default flags, so only bits the page edits can
// make them differ.
void C3DExportPage::ShowDefaultsButton() {
  if (m_hWnd == nullptr) return;
  if (HWND button = ::GetDlgItem(m_hWnd, IDC_EXPORT_DEFAULTS))
    ::ShowWindow(button, ApplyChoices(Defaults()) != Defaults() ? SW_SHOW : SW_HIDE);
}

BOOL C3DExportPage::OnInitDialog() {
  C3DExportBasePage::OnInitDialog();
  if (CCustomPropertySheet* sheet = GetPropertySheet()) sheet->RemoveApplyButton();
  m_temporaryNote.SubclassDlgItem(IDC_EXPORT_TEMPORARY_NOTE, this);
  m_defaultsButton.SubclassDlgItem(IDC_EXPORT_DEFAULTS, this);

  const CSceneExportOptions* options = m_sheet->GetOptions();
  if (CanUpdateFile()) {
    String name;
    if (const C3DParser* parser = m_sheet->GetParser()) name = parser->GetIoMgr()->GetCurrentShortFileName();
    if (name.IsEmpty()) name = xLoadString(IDS_EXPORT_THE_FILE);
    // The check box's own text is a pattern with a place for the file name, so it is read back,
    // filled in and set again.
    wchar_t pattern[512] = {};
    ::GetDlgItemTextW(m_hWnd, IDC_EXPORT_UPDATE, pattern, 512);
    String text;
    text.Format(pattern, static_cast<const wchar_t*>(name));
    ::SetDlgItemTextW(m_hWnd, IDC_EXPORT_UPDATE, text);
    if (CFont* bold = GetBoldFont())
      ::SendMessageW(::GetDlgItem(m_hWnd, IDC_EXPORT_UPDATE), WM_SETFONT, reinterpret_cast<WPARAM>(bold->m_hObject), 0);
  } else {
    ModifyControl(IDC_EXPORT_UPDATE, DLG_MOD_COLLAPSE);
  }
  if (!options->IsFlagSet(CIoOptions::IO_OPTIONS_LOG)) ModifyControl(IDC_EXPORT_REPORT, DLG_MOD_COLLAPSE);

  const unsigned long long forced = options->GetForcedFlags();
  auto hide = [this](unsigned int id) { ModifyControl(id, DLG_MOD_COLLAPSE); };
  if (Has(forced, kGlobalCoordinates)) hide(IDC_EXPORT_GLOBAL_COORDINATES);
  // With full triangulation forced, or with neither quadrangles nor larger polygons in the scene,
  // the three buttons have no choice to offer. Forcing the mode that spares quads takes away just
  // the first one, since triangulating further is still possible.
  if (Has(forced, kTriangulate) || (!m_hasQuadrangles && !m_hasPolygons)) {
    hide(IDC_EXPORT_KEEP_FACES);
    hide(IDC_EXPORT_TRIANGULATE_EXCEPT_QUADS);
    hide(IDC_EXPORT_TRIANGULATE);
  } else if (Has(forced, kTriangulateExceptQuads)) {
    hide(IDC_EXPORT_KEEP_FACES);
  }
  if (Has(forced, kDisconnect) || (!m_hasTextureCoordinates && !m_hasVertexColors && !m_hasSpecifiedNormals))
    hide(IDC_EXPORT_DISCONNECT);
  if (!m_hasPatches) {
    hide(IDC_EXPORT_KEEP_PATCHES);
    hide(IDC_EXPORT_SUBDIVIDED_PATCHES);
    hide(IDC_EXPORT_UNSUBDIVIDED_PATCHES);
  } else if (Has(forced, kSubdividedPatches | kUnsubdividedPatches)) {
    hide(IDC_EXPORT_KEEP_PATCHES);
  }
  if (Has(forced, kIgnoreUV)) {
    hide(IDC_EXPORT_IGNORE_UV);
    hide(IDC_EXPORT_PROJECTIONS);
  } else {
    if (!m_hasTextureCoordinates) hide(IDC_EXPORT_IGNORE_UV);
    if (!m_hasProjectedMaps) hide(IDC_EXPORT_PROJECTIONS);
  }
  if (Has(forced, kIgnoreColors) || !m_hasVertexColors) hide(IDC_EXPORT_IGNORE_COLORS);
  if (Has(forced, kIgnoreNormals) || Has(forced, kForcedNoNormals) || !m_hasSpecifiedNormals)
    hide(IDC_EXPORT_IGNORE_NORMALS);
  if (Has(forced, kForcedNoBackFaces) || !m_hasBackFaceMaterials) hide(IDC_EXPORT_DUPLICATE_DOUBLE_SIDED);
  if (Has(forced, kHidden) || !m_hasHiddenObjects) hide(IDC_EXPORT_HIDDEN);
  if (!m_hasTemporaryTextures) {
    hide(IDC_EXPORT_TEMPORARY_NOTE);
  } else if (CFont* bold = GetBoldFont()) {
    m_temporaryNote.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(bold->m_hObject), 0);
  }
  if (options->GetTexturesBesideScene())
    ::SetDlgItemTextW(m_hWnd, IDC_EXPORT_MOVE_TEXTURES, xLoadString(IDS_EXPORT_COPY_TEXTURES_BESIDE));
  DoControlModification(true);
  if (IsFlagSet(DLG_FLAG_INITIALISED)) ShowDefaultsButton();
  return TRUE;
}

// The id tells what caused the call: 0 refreshes the whole page, 1 is the OK button (IDOK), and
// other values name the control that changed. Returning 0 refuses the data. The dialog is read at
// the start and written back near the end, so changes made to members in between reach the screen.
int C3DExportPage::VerifyData(unsigned int id, unsigned int) {
  GetDataFromDialog();
  if (!AreParamsValid()) return 0;
  const CSceneExportOptions* options = m_sheet->GetOptions();
  const bool beside = options->GetTexturesBesideScene();
  if (id == 0 || id == IDC_EXPORT_IGNORE_UV) EnableControl(IDC_EXPORT_PROJECTIONS, !m_ignoreUV);
  if (id == 0 || id == IDC_EXPORT_MOVE_TEXTURES) {
    // Textures written beside the scene have no folder to choose.
    EnableControl(IDC_EXPORT_TEXTURE_FOLDER, m_moveTextures && !beside);
    EnableControl(IDC_EXPORT_BROWSE, m_moveTextures && !beside);
    EnableControl(IDC_EXPORT_RENAME, m_moveTextures);
  }
  // The folder is checked on OK alone, so a half-typed path doesn't block other edits, and only
  // when textures go to a folder the user chooses.
  if (id == 1 && m_moveTextures && !beside && !fileIsValidFileName(m_textureFolder, kFolderNameRules)) return 0;
  bool slide = false;
  if (id == IDC_EXPORT_BROWSE) {
    CSelectFolderDlg picker(String(), fileStripName(options->GetTargetPath()), this);
    if (picker.DoModal() == IDOK) {
      m_textureFolder = picker.GetSelectedFolder();
      slide = true;
    }
  }
  const bool restore = id == IDC_EXPORT_DEFAULTS && IsFlagSet(DLG_FLAG_INITIALISED);
  if (restore) {
    TakeFlags(Defaults());
    m_defaults = false;
  }
  SetDataToDialog();
  if (slide) SlideText(IDC_EXPORT_TEXTURE_FOLDER, m_textureFolder.GetLength());
  if (restore) {
    // Restoring can change several controls at once, so the change is announced with id 0, the
    // value for which this method refreshes the dependent controls, rather than with the button's
    // own id.
    DialogChange(0, 0, 0);
  } else if (id != IDC_EXPORT_DEFAULTS && IsFlagSet(DLG_FLAG_INITIALISED)) {
    ShowDefaultsButton();
  }
  return 1;
}

void C3DExportPage::SaveData(CCustomData&) {
  CSceneExportOptions* options = m_sheet->GetOptions();
  // The report box is collapsed when the options have no log, so the setting is then left as it
  // was.
  if (options->IsFlagSet(CIoOptions::IO_OPTIONS_LOG)) options->SetFlag(CIoOptions::IO_OPTIONS_SHOW_LOG, m_report);
  options->SetTextureFolder(m_textureFolder);
  options->SetExportFlags(ApplyChoices(options->GetExportFlags()));
}

// ---- The sheet ----

namespace {

// The casts matter: Format takes variable arguments, and a string object can't stand in for the
// character pointer its pattern expects.
String SheetTitle(const String& extension) {
  String title;
  title.Format(static_cast<const wchar_t*>(xLoadString(IDS_EXPORT_SHEET_TITLE)), static_cast<const wchar_t*>(extension));
  return title;
}

}  // namespace

// m_page is declared first in the class and so is built before m_parser and m_options are set. Its
// constructor may store the sheet's pointer but must not call back into the sheet, where it would
// read unset pointers.
C3DExportSheet::C3DExportSheet(C3DParser* parser, CSceneExportOptions& options, const String& extension,
                               CWnd* parent)
    : CCustomPropertySheet(static_cast<const wchar_t*>(SheetTitle(extension)), parent),
      m_page(this),
      m_parser(parser),
      m_options(&options) {
  AddPage(&m_page);
}

C3DExportSheet::~C3DExportSheet() = default;

// The sheet lives on the stack for one modal run and edits the options in place, so after true the
// caller's own object holds the new choices.
bool Show3DExportSheet(C3DParser& parser, CSceneExportOptions& options, const String& extension, CWnd* parent) {
  C3DExportSheet sheet(&parser, options, extension, parent);
  return sheet.DoModal() == IDOK;
}

// ---- The format chooser ----

void C3DDlgFormatSelection::ShowFormatProperty(int loading, CCustomData& values) {
  const unsigned int format = GetCurrentFormat();
  CFileExt type;
  // Kinds from 0x4000 to 0x4FFF are the 3D ones: 0x4001 opens the scene dialog, while 0x5000 goes
  // to the image properties. A format without extension information goes there too.
  if (fileGetExtensionInfo(format, type) && type.GetKindOf() >= 0x4000 && type.GetKindOf() <= 0x4FFF) {
    CWnd* parent = GetHost() != nullptr ? GetHost()->GetHostWindow() : nullptr;
    if (C3DIo::DisplayFormatDialog(format, loading != 0, &values, parent)) {
      // Values are stored only after the dialog returns true; on false, control falls through to
      // the image properties below.
      StoreFormatProperties(format, values);
      return;
    }
  }
  CDlgFormatSelection::ShowFormatProperty(loading, values);
}
