// CSceneExportOptions: the options of one scene write. This is the part
// the texture copy of an export reads: the export flags, the file being
// written, the texture folder and naming rules, and what this export has
// already copied and named.
#pragma once

#include "qorltools/files/custom_data.h"
#include "qorltools/files/file_io.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/runtime/xstring.h"

class CSceneExportOptions : public CIoOptions {
 public:
  // Export flags of the texture copy.
  enum : unsigned long long { EXPORT_MOVE_TEXTURES = 0x100000, EXPORT_RENAME_TEXTURES = 0x200000 };
  using CopiedTextures = CHashMap<CXTString<wchar_t>, const CXTString<wchar_t>&, CXTString<wchar_t>>;

  explicit CSceneExportOptions(unsigned long long flags = 0) : CIoOptions(false), m_exportFlags(flags) {}
  void InitFromSavedPrefs(const CCustomData&) override {}
  const CCustomData& SaveToSavedPrefs() override { return m_parserOptions; }

  unsigned long long GetExportFlags() const { return m_exportFlags; }
  void SetExportFlags(unsigned long long flags) { m_exportFlags = flags; }
  // Source path (lower case) to the path written.
  CopiedTextures& GetCopiedTextures() { return m_copiedTextures; }
  CXStringSetW& GetUsedTextureNames() { return m_usedTextureNames; }
  const CXTString<wchar_t>& GetTargetPath() const { return m_targetPath; }
  void SetTargetPath(const CXTString<wchar_t>& path) { m_targetPath = path; }
  const CXTString<wchar_t>& GetTextureFolder() const { return m_textureFolder; }
  void SetTextureFolder(const CXTString<wchar_t>& folder) { m_textureFolder = folder; }
  bool GetTexturesBesideScene() const { return m_texturesBesideScene; }
  void SetTexturesBesideScene(bool beside) { m_texturesBesideScene = beside; }
  // Low 24 bits the longest name, high 8 bits the character rules.
  unsigned int GetTextureNameRule() const { return m_textureNameRule; }
  void SetTextureNameRule(unsigned int rule) { m_textureNameRule = rule; }
  // 1: names must survive a round trip through 8-bit text.
  int GetTextureNameMode() const { return m_textureNameMode; }
  void SetTextureNameMode(int mode) { m_textureNameMode = mode; }

 private:
  CopiedTextures m_copiedTextures;
  CXStringSetW m_usedTextureNames;
  unsigned long long m_exportFlags;
  CXTString<wchar_t> m_targetPath;
  CXTString<wchar_t> m_textureFolder;
  bool m_texturesBesideScene = false;
  unsigned int m_textureNameRule = 0;
  int m_textureNameMode = -1;
};
