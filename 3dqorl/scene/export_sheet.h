// The export options sheet of the 3D formats and the format choice dialog
// that opens it.
//
// C3DExportSheet shows one page, C3DExportPage, which edits the export
// flags and the texture folder of a write's options: choices the scene or
// the format makes pointless are hidden, and the format's defaults can be
// put back. C3DDlgFormatSelection is the image format chooser extended so
// that its properties button opens the options of a 3D format.
#pragma once

#include "3dqorl/scene/scene_io.h"
#include "bitmapqorl/io2d/format_selection.h"
#include "qorltools/framework/custom_static.h"
#include "qorltools/framework/custom_property_sheet.h"

class C3DExportSheet;

// Dialog and control ids of the export page.
enum : unsigned int {
  IDD_3D_EXPORT_PAGE = 9172,
  IDC_EXPORT_UPDATE = 9092,
  IDC_EXPORT_GLOBAL_COORDINATES = 9066,
  IDC_EXPORT_KEEP_FACES = 9082,
  IDC_EXPORT_TRIANGULATE_EXCEPT_QUADS = 9083,
  IDC_EXPORT_TRIANGULATE = 9084,
  IDC_EXPORT_DISCONNECT = 9081,
  IDC_EXPORT_MOVE_TEXTURES = 9056,
  IDC_EXPORT_TEXTURE_FOLDER = 9058,
  IDC_EXPORT_BROWSE = 9057,
  IDC_EXPORT_TEMPORARY_NOTE = 64,
  IDC_EXPORT_RENAME = 9059,
  IDC_EXPORT_IGNORE_UV = 9063,
  IDC_EXPORT_PROJECTIONS = 9065,
  IDC_EXPORT_IGNORE_COLORS = 9064,
  IDC_EXPORT_IGNORE_NORMALS = 9062,
  IDC_EXPORT_KEEP_PATCHES = 9087,
  IDC_EXPORT_SUBDIVIDED_PATCHES = 9088,
  IDC_EXPORT_UNSUBDIVIDED_PATCHES = 9089,
  IDC_EXPORT_DUPLICATE_DOUBLE_SIDED = 9060,
  IDC_EXPORT_HIDDEN = 9086,
  IDC_EXPORT_REPORT = 9091,
  IDC_EXPORT_DEFAULTS = 9090,
};

class C3DExportBasePage : public CCustomPropertyPage {
 public:
  C3DExportBasePage(unsigned int dialogId, C3DExportSheet* sheet);
  void SetSheet(C3DExportSheet* sheet) { m_sheet = sheet; }
  C3DExportSheet* GetSheet() const { return m_sheet; }

 protected:
  C3DExportSheet* m_sheet;
};

class C3DExportPage : public C3DExportBasePage {
 public:
  explicit C3DExportPage(C3DExportSheet* sheet);

  void PreInitData(CCustomData& record) override;
  void ExchangeData() override;
  int VerifyData(unsigned int id, unsigned int notification) override;
  void SaveData(CCustomData& record) override;
  BOOL OnInitDialog() override;

  // The export flags the page's choices give when applied to flags.
  unsigned long long ApplyChoices(unsigned long long flags) const;
  // Whether the file being written can be updated from its original.
  bool CanUpdateFile() const;

 private:
  void TakeFlags(unsigned long long flags);
  void ScanScene(C3DScene* scene);
  // Shows 9090 only while the choices differ from the format's defaults.
  void ShowDefaultsButton();
  unsigned long long Defaults() const;

  CButton m_defaultsButton;
  CCustomStatic m_temporaryNote;

  bool m_hasPatches = true;
  bool m_hasHiddenObjects = true;
  bool m_hasQuadrangles = true;
  bool m_hasPolygons = true;
  bool m_hasBackFaceMaterials = true;
  bool m_hasTextureCoordinates = true;
  bool m_hasVertexColors = true;
  bool m_hasSpecifiedNormals = true;
  bool m_hasProjectedMaps = true;
  bool m_hasTemporaryTextures = false;

  unsigned int m_faces = 0;
  unsigned int m_patches = 0;
  bool m_update = false;
  bool m_globalCoordinates = false;
  bool m_disconnect = false;
  bool m_moveTextures = false;
  bool m_rename = false;
  bool m_ignoreUV = false;
  bool m_projections = false;
  bool m_ignoreColors = false;
  bool m_ignoreNormals = false;
  bool m_duplicate = false;
  bool m_hidden = false;
  bool m_report = false;
  bool m_defaults = false;
  CXTString<wchar_t> m_textureFolder;
};

class C3DExportSheet : public CCustomPropertySheet {
 public:
  C3DExportSheet(C3DParser* parser, CSceneExportOptions& options, const CXTString<wchar_t>& extension, CWnd* parent);
  ~C3DExportSheet() override;

  C3DParser* GetParser() const { return m_parser; }
  CSceneExportOptions* GetOptions() const { return m_options; }
  C3DExportPage& GetPage() { return m_page; }

 private:
  C3DExportPage m_page;
  C3DParser* m_parser;
  CSceneExportOptions* m_options;
};

// Shows the sheet for a parser; true on OK. The library installs it as the
// scene parsers' options dialog.
bool Show3DExportSheet(C3DParser& parser, CSceneExportOptions& options, const CXTString<wchar_t>& extension,
                       CWnd* parent);

class C3DDlgFormatSelection : public CDlgFormatSelection {
 public:
  C3DDlgFormatSelection() = default;
  C3DDlgFormatSelection(const C3DDlgFormatSelection&) = default;
  C3DDlgFormatSelection& operator=(const C3DDlgFormatSelection&) = default;
  ~C3DDlgFormatSelection() override = default;

  // A 3D format opens the scene driver's options; any other the image ones.
  void ShowFormatProperty(int loading, CCustomData& values) override;
};
