// Reading and writing scenes.
//
// C3DIo is the scene member of the loader and saver family (CFileIo): bound
// to one file or one file class, it picks the parser of the file's class
// (a built-in parser, or one supplied by an I/O plug-in or a registered
// callback through the file-type registry), merges the caller's options with
// the parser's defaults and the user's saved choices, shows the parser's
// option dialog when asked, runs the parser, logs the time taken and checks
// a read scene out, or prepares a scene for writing and releases it again.
// Failures are the I/O result codes of CFileIo.
//
// C3DParser is the base of every scene parser; its defaults read nothing,
// save nothing and show no options.
//
// CSceneImportOptions and CSceneExportOptions are the option sets of one
// read and one write; the bits the user may keep are saved per file class
// in the I/O parameters ("io.prefs") under 'FLAG' (and 'TXPT', the texture
// folder of an export).
#pragma once

#include <cstdint>

#include "qorltools/files/custom_data.h"
#include "qorltools/files/file_io.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/xstring.h"

class C3DIo;
class C3DParser;
class C3DScene;
class CWnd;

// Bits of the import flags.
enum _IMPORT_FLAGS : unsigned long long {
  IMPORT_TRIANGULATE = 0x1,
  IMPORT_WELD_POINTS = 0x2,
  IMPORT_MERGE_COPLANAR = 0x4,
  IMPORT_UNIFY_NORMALS = 0x8,
  IMPORT_CONCATENATE_ALL = 0x10,
  IMPORT_CONCATENATE_BY_MATERIAL = 0x20,
  IMPORT_GLOBAL_COORDINATES = 0x40,
  IMPORT_CLEAN_GROUPS = 0x80,
  IMPORT_GENERATE_UVW = 0x100,
  IMPORT_DISCONNECT_BORDER_FACES = 0x200,
  IMPORT_REMOVE_HIDDEN = 0x400,
  IMPORT_FOR_UPDATE = 0x1000000,  // the scene is read to be written back over its file
  IMPORT_SKIP_CHECKOUT = 0x2000000,
  IMPORT_NO_PERSISTENT_IDS = 0x4000000,
};
// The import bits kept in the saved parameters.
inline constexpr unsigned long long kImportSavedMask = 0x487;

// Bits of the export flags.
enum _EXPORT_FLAGS : unsigned long long {
  EXPORT_REMOVE_GROUPS = 0x1,
  EXPORT_REMOVE_CURVES = 0x2,
  EXPORT_REMOVE_PATCHES = 0x4,
  EXPORT_REMOVE_POLYGONS = 0x8,
  EXPORT_IGNORE_UVW = 0x10,
  EXPORT_IGNORE_VERTEX_COLORS = 0x20,
  EXPORT_IGNORE_SPEC_NORMALS = 0x40,
  EXPORT_HIDDEN = 0x100,
  EXPORT_CLEAN_GROUPS = 0x200,
  EXPORT_TRIANGULATE = 0x400,
  EXPORT_TRIANGULATE_BUT_QUADS = 0x800,
  EXPORT_DISCONNECT_DISCONTINUITIES = 0x1000,
  EXPORT_CONCATENATE_ALL = 0x2000,
  EXPORT_PATCHES_SUBDIVIDED = 0x4000,
  EXPORT_PATCHES_UNSUBDIVIDED = 0x8000,
  EXPORT_FIX_NAMES = 0x10000,
  EXPORT_PROJECTED_UVW = 0x20000,
  EXPORT_UNIFY_UVW_CHANNELS = 0x40000,
  EXPORT_GLOBAL_COORDINATES = 0x80000,
  EXPORT_MOVE_TEXTURES = 0x100000,
  EXPORT_RENAME_TEXTURES = 0x200000,
  EXPORT_KEEP_UNUSED_MATERIALS = 0x400000,
  EXPORT_KEEP_BACK_MATERIALS = 0x800000,
  EXPORT_DUPLICATE_DOUBLE_SIDED = 0x1000000,
  EXPORT_GROUP_CHILDREN = 0x2000000,
  EXPORT_SCENE_ITSELF = 0x40000000,
  EXPORT_UPDATE_FILE = 0x80000000,
  EXPORT_GENERATE_NORMALS = 0x100000000ull,
  EXPORT_KEEP_PROPERTY4_FACES = 0x200000000ull,
};
// The export bits kept in the saved parameters.
inline constexpr unsigned long long kExportSavedMask = 0x80BADD70;

// Keys of the saved parameters (the options' parser bag).
inline constexpr unsigned int kSceneOptionFlags = FCC("FLAG");
inline constexpr unsigned int kSceneOptionTexturePath = FCC("TXPT");
inline constexpr unsigned int kSceneOptionFromMemory = FCC("IMMD");

// What the options of both directions share: the axis swap and orientation
// codes applied to the scene, the flags the parser always adds and those it
// adds when no saved choice exists.
class CSceneOptionCodes {
 public:
  unsigned int GetCoordinateSwap() const { return m_swap; }
  void SetCoordinateSwap(unsigned int code) { m_swap = code; }
  unsigned int GetOrientation() const { return m_orientation; }
  void SetOrientation(unsigned int code) { m_orientation = code; }
  unsigned long long GetForcedFlags() const { return m_forcedFlags; }
  void SetForcedFlags(unsigned long long flags) { m_forcedFlags = flags; }
  unsigned long long GetDefaultFlags() const { return m_defaultFlags; }
  void SetDefaultFlags(unsigned long long flags) { m_defaultFlags = flags; }

 protected:
  // The flags get the forced flags of defaults; unset codes take theirs.
  void InheritCodes(const CSceneOptionCodes& defaults, unsigned long long& flags);

  unsigned int m_swap = 0;
  unsigned int m_orientation = 0;
  unsigned long long m_forcedFlags = 0;
  unsigned long long m_defaultFlags = 0;
};

// The options of one scene read.
class CSceneImportOptions : public CIoOptions, public CSceneOptionCodes {
 public:
  explicit CSceneImportOptions(unsigned long long flags = 0);
  CSceneImportOptions(const CSceneImportOptions& other) = default;
  ~CSceneImportOptions() override;

  // The bag becomes the parser bag; 'FLAG' (when present) replaces the
  // flags, which are then kept to the saved bits.
  void InitFromSavedPrefs(const CCustomData& saved) override;
  // 'FLAG' (the saved bits) stored into the parser bag, which is returned.
  const CCustomData& SaveToSavedPrefs() override;
  // The forced flags of defaults are added; an unset coordinate swap or
  // orientation takes the defaults' value.
  virtual void InheritFromDefault(const CSceneImportOptions& defaults);

  unsigned long long GetImportFlags() const { return m_importFlags; }
  void SetImportFlags(unsigned long long flags) { m_importFlags = flags; }
  // True when every bit asked is set.
  bool IsImportFlagSet(unsigned long long bits) const { return (m_importFlags & bits) == bits; }
  void SetImportFlag(unsigned long long bits, bool on) {
    m_importFlags = on ? (m_importFlags | bits) : (m_importFlags & ~bits);
  }

 protected:
  unsigned long long m_importFlags;
};

// The options of one scene write.
class CSceneExportOptions : public CIoOptions, public CSceneOptionCodes {
 public:
  using TextureMap = CHashMap<CXTString<wchar_t>, const CXTString<wchar_t>&, CXTString<wchar_t>>;
  using NameSet = CHashTable<CXTString<wchar_t>>;

  explicit CSceneExportOptions(unsigned long long flags = 0);
  CSceneExportOptions(const CSceneExportOptions& other) = default;
  ~CSceneExportOptions() override;

  // Options made on this library's heap and deleted there, for callers in
  // other deliverables.
  static CSceneExportOptions* Create(unsigned long long flags);
  bool Delete();

  // The bag becomes the parser bag; 'FLAG' replaces the flags and 'TXPT'
  // the texture folder (".\Textures\" when the key holds no text), each
  // when present; the flags are then kept to the saved bits.
  void InitFromSavedPrefs(const CCustomData& saved) override;
  // 'FLAG' (the saved bits) and 'TXPT' stored into the parser bag, which is
  // returned.
  const CCustomData& SaveToSavedPrefs() override;
  // Merges the parser's defaults into these options.
  virtual void InheritFromDefault(const CSceneExportOptions& defaults);

  unsigned long long GetExportFlags() const { return m_exportFlags; }
  void SetExportFlags(unsigned long long flags) { m_exportFlags = flags; }
  // True when every bit asked is set.
  bool IsExportFlagSet(unsigned long long bits) const { return (m_exportFlags & bits) == bits; }
  void SetExportFlag(unsigned long long bits, bool on) {
    m_exportFlags = on ? (m_exportFlags | bits) : (m_exportFlags & ~bits);
  }
  unsigned int GetUnit() const { return m_unit; }
  void SetUnit(unsigned int unit) { m_unit = unit; }
  int GetPointLimit() const { return m_pointLimit; }
  void SetPointLimit(int limit) { m_pointLimit = limit; }
  int GetFaceLimit() const { return m_faceLimit; }
  void SetFaceLimit(int limit) { m_faceLimit = limit; }
  // Low 24 bits the longest name, high 8 bits character rules.
  unsigned int GetNodeNameRule() const { return m_nodeNameRule; }
  void SetNodeNameRule(unsigned int rule) { m_nodeNameRule = rule; }
  unsigned int GetMaterialNameRule() const { return m_materialNameRule; }
  void SetMaterialNameRule(unsigned int rule) { m_materialNameRule = rule; }
  int GetNameMode() const { return m_nameMode; }
  void SetNameMode(int mode) { m_nameMode = mode; }
  const CXTString<wchar_t>& GetTargetPath() const { return m_targetPath; }
  void SetTargetPath(const CXTString<wchar_t>& path) { m_targetPath = path; }
  const CXTString<wchar_t>& GetTextureFolder() const { return m_textureFolder; }
  void SetTextureFolder(const CXTString<wchar_t>& folder) { m_textureFolder = folder; }
  bool GetTexturesBesideScene() const { return m_texturesBesideScene; }
  void SetTexturesBesideScene(bool on) { m_texturesBesideScene = on; }
  unsigned int GetTextureNameRule() const { return m_textureNameRule; }
  void SetTextureNameRule(unsigned int rule) { m_textureNameRule = rule; }
  int GetTextureNameMode() const { return m_textureNameMode; }
  void SetTextureNameMode(int mode) { m_textureNameMode = mode; }
  // The scene the export preparation made for this write (not owned here).
  C3DScene* GetExportScene() const { return m_exportScene; }
  void SetExportScene(C3DScene* scene) { m_exportScene = scene; }
  // Texture files copied during this export: source path to written path.
  TextureMap& GetCopiedTextures() { return m_copiedTextures; }
  // Texture file names already given in this export.
  NameSet& GetUsedTextureNames() { return m_usedTextureNames; }

 protected:
  TextureMap m_copiedTextures;
  NameSet m_usedTextureNames;
  C3DScene* m_exportScene = nullptr;
  unsigned long long m_exportFlags;
  unsigned int m_unit = 0;
  int m_pointLimit = -1;
  int m_faceLimit = -1;
  unsigned int m_nodeNameRule = 0;
  unsigned int m_materialNameRule = 0;
  int m_nameMode = -1;
  CXTString<wchar_t> m_targetPath;
  CXTString<wchar_t> m_textureFolder;
  bool m_texturesBesideScene = false;
  unsigned int m_textureNameRule = 0;
  int m_textureNameMode = -1;
};

// The base of every scene parser.
class C3DParser : public CFileParser {
 public:
  explicit C3DParser(CFileIo& manager) : CFileParser(manager) {}
  C3DParser(const C3DParser&) = default;
  C3DParser& operator=(const C3DParser&) = default;
  ~C3DParser() override = default;

  C3DScene* GetScene() const { return m_scene; }
  void SetScene(C3DScene* scene) { m_scene = scene; }

  virtual void LoadDefaultOptions(CSceneImportOptions&) const {}
  virtual bool LoadOptionsDialog(CSceneImportOptions&) { return true; }
  // "No parameters\n".
  virtual CXTString<wchar_t> GetLoadParametersInfo(CSceneImportOptions& options);
  // A new scene with one share for the caller, or null.
  virtual C3DScene* Read(const CXTString<wchar_t>&, CSceneImportOptions&) { return nullptr; }
  virtual void SaveDefaultOptions(CSceneExportOptions&) const {}
  virtual void CheckSaveOptions(C3DScene*, CSceneExportOptions&) const {}
  // The export options sheet for this parser; true on OK.
  virtual bool SaveOptionsDialog(CSceneExportOptions& options);
  // Default or custom parameters, by the export flags against the default
  // and forced flags.
  virtual CXTString<wchar_t> GetSaveParametersInfo(CSceneExportOptions& options);
  // The base saves nothing: result -2.
  virtual bool Save(const CXTString<wchar_t>& path, C3DScene* scene, CSceneExportOptions& options);
  virtual bool CanUpdate(unsigned int, void*) const { return false; }
  // The base updates nothing: result -2.
  virtual bool Update(const CXTString<wchar_t>& path, C3DScene* scene, void* parserData,
                      CSceneExportOptions& options);
  virtual bool ReleaseParser(bool, void*) { return false; }

 protected:
  C3DScene* m_scene = nullptr;
};

// The export options sheet, installed by the layer that owns it: shows the
// sheet for the parser, the options, the main extension of the class and
// the parent window; true on OK. Without a sheet the options stand as
// they are.
using ExportOptionsSheetHook = bool (*)(C3DParser& parser, CSceneExportOptions& options,
                                        const CXTString<wchar_t>& extension, CWnd* parent);
void SetExportOptionsSheetHook(ExportOptionsSheetHook hook);

// The notification box of an unsupported scene format (flags, notification
// id, title and text), installed by the layer that shows notifications;
// without one the notice is not shown.
using SceneNoticeHook = void (*)(unsigned int flags, unsigned int notificationId, const CXTString<wchar_t>& title,
                                 const CXTString<wchar_t>& text);
void SetSceneNoticeHook(SceneNoticeHook hook);
SceneNoticeHook GetSceneNoticeHook();

class C3DIo : public CFileIo {
 public:
  // Makes the built-in parser of a class on a driver.
  using BuiltInParserFactory = C3DParser* (*)(C3DIo& io);

  C3DIo(const CFileNameSpec& file, unsigned int flags, CWnd* parent);
  C3DIo(unsigned int fileClass, unsigned int flags, CWnd* parent);
  ~C3DIo() override;

  // Registers (or, with null, removes) the built-in parser of a class whose
  // loader or saver is the library's own.
  static void RegisterBuiltInParser(unsigned int fileClass, BuiltInParserFactory factory);

  CFileParser* InitParser() override;
  void CloseParser() override;
  bool IsPrepared() const { return m_prepared; }
  bool PrepareReading(CSceneImportOptions* options);
  bool PrepareSaving(CSceneExportOptions* options);

  // The read scene with one share for the caller, or null with the result
  // code set.
  virtual C3DScene* Read(bool dialog, CSceneImportOptions* options, unsigned long long extraFlags);
  C3DScene* Read(CSceneImportOptions* options = nullptr) { return Read(false, options, 0); }
  virtual bool Save(bool dialog, C3DScene* scene, CSceneExportOptions* options, unsigned long long extraFlags);
  bool Save(C3DScene* scene, CSceneExportOptions* options = nullptr) { return Save(false, scene, options, 0); }

  C3DParser* GetParser() { return dynamic_cast<C3DParser*>(m_parser); }
  const C3DParser* GetParser() const { return dynamic_cast<const C3DParser*>(m_parser); }

  // The saved parameters of the file's class loaded into the options' bag,
  // then merged with the parser's defaults; the result of the loading.
  bool GetLoadOptionsPrefs(CSceneImportOptions& options) const;
  bool GetSaveOptionsPrefs(CSceneExportOptions& options) const;

  static bool InitLoadOptionsFromPrefsData(unsigned int fileClass, CSceneImportOptions& options,
                                           const CCustomData& saved);
  static bool InitSaveOptionsFromPrefsData(unsigned int fileClass, CSceneExportOptions& options,
                                           const CCustomData& saved);
  static bool DisplayFormatDialog(unsigned int fileClass, bool loading, CCustomData* bag, CWnd* parent);
  static CXTString<wchar_t> GetParametersInfo(const CCustomData& bag, unsigned int fileClass, bool loading);
  static bool CanUpdate(unsigned int dataClass, unsigned int parserClass);
  static bool CanUpdate(unsigned int parserClass, C3DScene* scene);
  static bool ReleaseParser(bool loading, unsigned int fileClass, void* parserData);

 private:
  bool LoadOptionsDialog(CSceneImportOptions& options);
  bool SaveOptionsDialog(CSceneExportOptions& options);
  // Runs a parser step; an exception from it is the result -5, reported,
  // and false.
  template <class Step>
  bool RunParser(CIoOptions& options, Step&& step);

  bool m_prepared = false;
};
