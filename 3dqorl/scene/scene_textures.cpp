// The texture files of an export: every map's file (and alpha file) copied
// into the texture folder under a name the target format accepts, each file
// once per export, and the maps pointed at the copies.
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_io.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_system.h"
#include "qorltools/files/file_system_ops.h"
#include "qorltools/resources/string_table.h"

namespace {

constexpr unsigned int kCopyingTextureString = 9203;
constexpr unsigned int kCannotMoveTextureString = 9189;

const XStringResource kTextureStrings[] = {
    {kCannotMoveTextureString, L"Can't move texture %s", L"Impossible de déplacer la texture %s"},
    {kCopyingTextureString, L"Copying texture %s to %s", L"Copie de la texture %s vers %s"},
};

char g_textureStringsModule;

// Registers the texts during static initialisation, under the address of the variable above, so
// that LoadResourceString can find them by id later.
[[maybe_unused]] const bool g_textureStringsRegistered = [] {
  xRegisterStringTable(&g_textureStringsModule, kTextureStrings, sizeof kTextureStrings / sizeof kTextureStrings[0]);
  return true;
}();

bool IsPortableNameCharacter(wchar_t c) {
  // Plain ASCII ranges only: accented letters, spaces and dots all fail the test.
  return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'-' || c == L'_';
}

// A name that cannot stand for a file inside the folder.
bool IsUnusableFileName(const CXTString<wchar_t>& name) {
  return name.IsEmpty() || name == CXTString<wchar_t>(L".") || name == CXTString<wchar_t>(L"..");
}

// The source as the log shows it: relative to the scene's folder (the
// folder of the file being written when the scene has none).
CXTString<wchar_t> LoggedSource(const C3DScene& scene, const CXTString<wchar_t>& source,
                                const CSceneExportOptions& options) {
  CXTString<wchar_t> folder = scene.GetFilepath();
  // A scene that was never given a path falls back on the target file's folder; with neither, the
  // source is logged unchanged.
  if (folder.IsEmpty() && !options.GetTargetPath().IsEmpty()) folder = fileStripName(options.GetTargetPath());
  if (folder.IsEmpty()) return source;
  return fileMakeRelativePath(folder, source, true, FILENAME_FILE);
}

}  // namespace

// Applies the target format's naming rules in a fixed order: encoding check, default for an empty
// name, character replacement, uniqueness. Rule bit 1 turns spaces into underscores, bit 2
// replaces an empty name, and bit 4 replaces every non-portable character, which covers spaces too
// and so takes the place of bit 1.
CXTString<wchar_t> C3DScene::MakeValidExportName(bool unique, const CXTString<wchar_t>& name, CXStringSetW& used,
                                                 unsigned int maxLength, unsigned int rules, int mode,
                                                 const CXTString<wchar_t>& defaultName) {
  CXTString<wchar_t> result = name;
  if (mode == 1) {
    // The name is converted to ANSI and back; if the result differs, some character has no ANSI
    // form and the whole name gives way to the default.
    const XCW2A narrow(result, xEncodingAnsi);
    const char* bytes = narrow;
    bool same = bytes != nullptr;
    if (same) {
      const XCA2W wide(bytes, xEncodingAnsi);
      const wchar_t* back = wide;
      same = back != nullptr && CXTString<wchar_t>(back) == result;
    }
    if (!same) {
      result = defaultName;
      // Several names may end up as the same default, so uniqueness is forced even when the caller
      // did not ask for it.
      unique = true;
    }
  }
  if ((rules & 0x2) && result.IsEmpty()) {
    result = defaultName;
    unique = true;
  }
  if (rules & 0x4) {
    for (int i = 0; i < int(result.GetLength()); ++i)
      if (!IsPortableNameCharacter(result[i])) result.SetAt(i, L'_');
  } else if (rules & 0x1) {
    result.Replace(L" ", L"_");
  }
  // Uniqueness comes after the replacements, since these can make different names equal: under bit
  // 4 both "a b" and "a_b" become "a_b". A maximum length of 0 is passed on as -1.
  if (unique) result = GetUniqueName(used, result, maxLength == 0 ? -1 : int(maxLength), true);
  return result;
}

bool C3DScene::CopyTextureFile(const CXTString<wchar_t>& source, const CXTString<wchar_t>& folder,
                               CXTString<wchar_t>& newPath, CSceneExportOptions* options) {
  if (source.IsEmpty() || !fileExists(source)) return false;
  // Lower case makes paths that differ only in case share one entry, and so one copy.
  const CXTString<wchar_t> key = LowerCaseString(source);
  if (options != nullptr) {
    if (const CXTString<wchar_t>* recorded = options->GetCopiedTextures().Find(key)) {
      newPath = *recorded;
      return true;
    }
  }
  auto fail = [&] {
    if (options != nullptr) {
      CXTString<wchar_t> text;
      text.Format(LoadResourceString(kCannotMoveTextureString, L"Can't move texture %s"),
                  static_cast<const wchar_t*>(LoggedSource(*this, source, *options)));
      options->AddLogInfo(IoLogInfo::levelInformation, text);
    }
    return false;
  };

  CXTString<wchar_t> base = fileStripPathAndExtension(source);
  unsigned int maxLength = 0;
  if (options != nullptr && (options->GetTextureNameRule() != 0 || options->GetTextureNameMode() == 1)) {
    // One word packs two settings: the low 24 bits are the maximum length and the top 8 bits the
    // rule bits. 0x04000008 means at most 8 characters with rule bit 4.
    maxLength = options->GetTextureNameRule() & 0xFFFFFFu;
    base = MakeValidExportName(true, base, options->GetUsedTextureNames(), maxLength,
                               options->GetTextureNameRule() >> 24, options->GetTextureNameMode(), L"Text");
  }
  // The stored name comes from the scene file: it names a file inside the
  // folder and nothing else.
  CXTString<wchar_t> name = base + fileGetExtension(source);
  // Any folder part is stripped after the extension has been joined on, and the check below
  // follows because stripping can leave nothing usable.
  name = fileStripPath(name, false);
  if (IsUnusableFileName(name)) return fail();
  CXTString<wchar_t> destination = folder;
  fileSlashTerminate(destination);
  destination += name;
  if (options != nullptr && (options->GetExportFlags() & EXPORT_RENAME_TEXTURES))
    destination = fileCreateUniqueName(destination, false, int(maxLength));
  // A texture already in its place must not be copied onto itself. The false return is not logged
  // as a failure, and the caller leaves the map's path alone.
  if (fileIsSameFile(source, destination)) return false;
  if (!fileCopy(source, destination, false)) return fail();
  newPath = destination;
  if (options != nullptr) {
    // Recorded only after a successful copy, so a later map using the same file reuses this
    // destination, while a file that failed is tried again.
    options->GetCopiedTextures().Insert(key, destination);
    CXTString<wchar_t> text;
    text.Format(LoadResourceString(kCopyingTextureString, L"Copying texture %s to %s"),
                static_cast<const wchar_t*>(LoggedSource(*this, source, *options)),
                static_cast<const wchar_t*>(destination));
    options->AddLogInfo(IoLogInfo::levelInformation, text);
  }
  return true;
}

bool C3DScene::CopyTextures(const CXTString<wchar_t>& scenePath, const CXTString<wchar_t>& textureFolder,
                            CSceneExportOptions* options) {
  const CXTString<wchar_t> sceneFolder = fileStripName(scenePath);
  CXTString<wchar_t> target =
      options != nullptr && options->GetTexturesBesideScene() ? sceneFolder : textureFolder;
  fileSlashTerminate(target);
  // A relative texture folder is taken from the scene's folder, not from the process's current
  // one.
  if (fileIsPathRelative(target)) target = fileMakeAbsolutePath(sceneFolder, target, true);
  // The folder has to exist before the first copy; if it cannot be created, no map has been
  // changed yet.
  if (!fileCreateDirectory(target, true)) return false;
  for (unsigned int p = m_materials.GetFirst(); p != kNoMaterialID;) {
    unsigned int id = 0;
    C3DMaterial* material = nullptr;
    m_materials.GetNext(p, id, material);
    for (unsigned int m = material->GetFirstMap(); m != kNoMaterialID;) {
      CMaterialMap::MapType type = CMaterialMap::MAP_NONE;
      CMaterialMap* map = material->GetNextMap(m, type);
      if (map == nullptr) continue;
      CXTString<wchar_t> copied;
      // The map is pointed at the copy only on success, with a path adjusted to the scene's
      // folder; otherwise it keeps its old file name. The alpha file below is handled separately,
      // so either may succeed without the other.
      if (CopyTextureFile(map->GetBitmapPath(false, true), target, copied, options))
        map->SetFileName(map->AdjustPath(copied, sceneFolder, true));
      if (CopyTextureFile(map->GetBitmapPath(true, true), target, copied, options))
        map->SetAlphaFileName(map->AdjustPath(copied, sceneFolder, true), CXTString<wchar_t>());
    }
  }
  // True says that the folder was ready and all materials were gone through; single textures that
  // were not copied do not alter it.
  return true;
}
