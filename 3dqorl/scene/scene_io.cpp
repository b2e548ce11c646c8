/*
 * Combines the options of a scene read or write from saved choices and parser defaults, and
 * supplies the fallback behaviour of scene parsers. Loading saved choices replaces the flags and
 * cuts them to the bits that may be kept, while inheriting adds the parser's forced flags and
 * fills or tightens other settings. Loading therefore has to come before inheriting, or the forced
 * flags could be lost. The options sheet is reached through one process-wide hook, and saving and
 * updating fail with an error unless a parser overrides them.
 */
#include "3dqorl/scene/scene_io.h"

#include <atomic>

#include "3dqorl/scene/host_scene_io.h"
#include "qorltools/files/file_registry.h"

namespace {

using String = CXTString<wchar_t>;

// Text ids.
constexpr unsigned int kIdNoParameters = 7429;  // held by the bitmap library
constexpr unsigned int kIdCustomParameters = 9531;
constexpr unsigned int kIdDefaultParameters = 9532;

constexpr unsigned long long kLow32 = 0xFFFFFFFFull;
constexpr unsigned int kNameLengthBits = 0x00FFFFFF;
constexpr unsigned int kNameRuleBits = 0xFF000000;

// Atomic, so the hook can be installed while another thread reads it.
std::atomic<ExportOptionsSheetHook> g_exportSheet{nullptr};

// A limit where -1 means none: the defaults' limit applies when it is
// stricter than the caller's or the caller has none.
int StricterLimit(int own, int defaults) {
  // With defaults of 500, an own limit of 1000 becomes 500, 100 stays 100, and -1 becomes 500. The
  // -1 cases are tested first because -1 would otherwise compare as the smallest limit.
  if (defaults == -1) return own;
  if (own == -1 || defaults < own) return defaults;
  return own;
}

// A name rule: the low 24 bits are the longest name (0: no limit), the high
// byte the character rules, which add up.
unsigned int MergeNameRule(unsigned int own, unsigned int defaults) {
  unsigned int length = own & kNameLengthBits;
  const unsigned int other = defaults & kNameLengthBits;
  // Zero means no limit, so it must not win as the smaller number. Merging 0x01000040 with
  // 0x02000020 takes length 0x20 and both rule bits, giving 0x03000020.
  if (other != 0 && (length == 0 || other < length)) length = other;
  return length | ((own | defaults) & kNameRuleBits);
}

}  // namespace

void SetExportOptionsSheetHook(ExportOptionsSheetHook hook) { g_exportSheet = hook; }

void CSceneOptionCodes::InheritCodes(const CSceneOptionCodes& defaults, unsigned long long& flags) {
  // Only the forced flags are added; the default flags of the parser are not applied here. For the
  // two codes below, 0 counts as unset and the caller's own value wins.
  flags |= defaults.m_forcedFlags;
  if (m_swap == 0) m_swap = defaults.m_swap;
  if (m_orientation == 0) m_orientation = defaults.m_orientation;
}

// ---------------------------------------------------------------------------
// CSceneImportOptions

CSceneImportOptions::CSceneImportOptions(unsigned long long flags) : CIoOptions(true), m_importFlags(flags) {}

CSceneImportOptions::~CSceneImportOptions() {}

void CSceneImportOptions::InitFromSavedPrefs(const CCustomData& saved) {
  m_parserOptions = saved;
  unsigned long long flags = 0;
  if (saved.GetULongInt(kSceneOptionFlags, flags)) m_importFlags = flags;
  // The mask applies whether or not a saved value was found, so bits of a single run do not
  // survive: 0x1000001 becomes 0x1, dropping IMPORT_FOR_UPDATE.
  m_importFlags &= kImportSavedMask;
}

const CCustomData& CSceneImportOptions::SaveToSavedPrefs() {
  // Only the stored value is masked; the flags in use keep their other bits. The returned
  // reference is to this object's own bag, so it must not outlive the options.
  m_parserOptions.SetULongInt(kSceneOptionFlags, m_importFlags & kImportSavedMask);
  return m_parserOptions;
}

void CSceneImportOptions::InheritFromDefault(const CSceneImportOptions& defaults) {
  InheritCodes(defaults, m_importFlags);
}

// ---------------------------------------------------------------------------
// CSceneExportOptions

CSceneExportOptions::CSceneExportOptions(unsigned long long flags) : CIoOptions(false), m_exportFlags(flags) {}

CSceneExportOptions::~CSceneExportOptions() {}

CSceneExportOptions* CSceneExportOptions::Create(unsigned long long flags) { return new CSceneExportOptions(flags); }

bool CSceneExportOptions::Delete() {
  // The object must come from new, as Create makes it, and must not be used after this call;
  // options on the stack must not be passed through here.
  delete this;
  return true;
}

void CSceneExportOptions::InitFromSavedPrefs(const CCustomData& saved) {
  m_parserOptions = saved;
  unsigned long long flags = 0;
  if (saved.GetULongInt(kSceneOptionFlags, flags)) m_exportFlags = flags;
  // The key is tested first so that a missing entry keeps the present folder instead of taking the
  // fallback text.
  if (saved.HasData(kSceneOptionTexturePath)) saved.GetString(kSceneOptionTexturePath, m_textureFolder, L".\\Textures\\");
  // Flags above bit 31 are dropped as well: 0x100000410 becomes 0x410, without
  // EXPORT_GENERATE_NORMALS.
  m_exportFlags &= kExportSavedMask & kLow32;
}

const CCustomData& CSceneExportOptions::SaveToSavedPrefs() {
  m_parserOptions.SetULongInt(kSceneOptionFlags, m_exportFlags & kLow32 & kExportSavedMask);
  m_parserOptions.SetString(kSceneOptionTexturePath, m_textureFolder);
  return m_parserOptions;
}

void CSceneExportOptions::InheritFromDefault(const CSceneExportOptions& defaults) {
  InheritCodes(defaults, m_exportFlags);
  m_pointLimit = StricterLimit(m_pointLimit, defaults.m_pointLimit);
  m_faceLimit = StricterLimit(m_faceLimit, defaults.m_faceLimit);
  m_nodeNameRule = MergeNameRule(m_nodeNameRule, defaults.m_nodeNameRule);
  m_materialNameRule = MergeNameRule(m_materialNameRule, defaults.m_materialNameRule);
  m_textureNameRule = MergeNameRule(m_textureNameRule, defaults.m_textureNameRule);
  // For the two name modes the parser's value overrides the caller's unless it is -1; the unit
  // below works the other way round, with the caller's nonzero value kept.
  if (defaults.m_nameMode != -1) m_nameMode = defaults.m_nameMode;
  if (defaults.m_textureNameMode != -1) m_textureNameMode = defaults.m_textureNameMode;
  if (m_unit == 0) m_unit = defaults.m_unit;
  // Can only switch the setting on; a false default leaves the caller's choice alone.
  if (defaults.m_texturesBesideScene) m_texturesBesideScene = true;
}

// ---------------------------------------------------------------------------
// C3DParser

CXTString<wchar_t> C3DParser::GetLoadParametersInfo(CSceneImportOptions&) {
  return LoadResourceString(kIdNoParameters, L"No parameters\n");
}

bool C3DParser::SaveOptionsDialog(CSceneExportOptions& options) {
  // Read once into a local, so the null test and the call use the same pointer even if the hook is
  // changed in between.
  const ExportOptionsSheetHook sheet = g_exportSheet;
  if (sheet == nullptr) return true;
  return sheet(*this, options, CMayaIo::SaveExtension(m_manager->GetClass()), m_parent);
}

CXTString<wchar_t> C3DParser::GetSaveParametersInfo(CSceneExportOptions& options) {
  // The match must be exact: with default 0x400 and forced 0x100, flags of 0x500 count as default,
  // while 0x400 or 0x501 count as custom.
  const bool defaults = options.GetExportFlags() == (options.GetDefaultFlags() | options.GetForcedFlags());
  return xLoadString(defaults ? kIdDefaultParameters : kIdCustomParameters);
}

bool C3DParser::Save(const CXTString<wchar_t>&, C3DScene*, CSceneExportOptions& options) {
  // The error is recorded on the manager before returning, since false alone does not tell the
  // caller why nothing was written.
  m_manager->SetIoError(IO_FILE_UNKNOWN_TYPE, &options, IoLogInfo::levelError);
  return false;
}

bool C3DParser::Update(const CXTString<wchar_t>&, C3DScene*, void*, CSceneExportOptions& options) {
  m_manager->SetIoError(IO_FILE_UNKNOWN_TYPE, &options, IoLogInfo::levelError);
  return false;
}
