// The scene's file name, its texture folders and the data its parser
// attached to it.
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_io.h"
#include "qorltools/files/file_system.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/runtime/xexception.h"

using String = CXTString<wchar_t>;
using Strings = CXArray<String, const String&>;

CParserSceneInfo::~CParserSceneInfo() {
  // The data goes back with the same direction and class code it was stored with; null data means
  // there is nothing left to release.
  if (m_data != nullptr) C3DIo::ReleaseParser(m_loading, m_code, m_data);
}

CFileNameSpec C3DScene::GetFilename() const {
  String path;
  unsigned int classId = 0;
  m_customData.GetString(kFileNameKey, path);
  // The result of the lookup is not checked, so classId starts at 0.
  m_customData.GetUInt(kFileClassKey, classId);
  return CFileNameSpec(path, classId);
}

String C3DScene::GetFilepath() const {
  String path;
  m_customData.GetString(kFileNameKey, path);
  return fileStripName(path);
}

void C3DScene::SetFilename(const CFileNameSpec& name) {
  const CFileNameSpec present = GetFilename();
  const String& oldPath = present.GetFileName();
  const String& newPath = name.GetFileName();
  // Two empty paths also end here. When both names lead to the same file, the stored path and
  // class stay as they are and the materials are not touched.
  if (oldPath == newPath || (!oldPath.IsEmpty() && fileIsSameFile(oldPath, newPath))) return;
  // The old folder must be handled before the new one is applied below; a scene without a name has
  // no old folder and skips this step.
  if (!oldPath.IsEmpty()) m_materials.AdjustPaths(fileStripName(oldPath), false);
  if (newPath.IsEmpty()) {
    m_customData.RemoveCustom(kFileNameKey);
    m_customData.RemoveCustom(kFileClassKey);
    return;
  }
  m_customData.SetString(kFileNameKey, newPath);
  m_customData.SetUInt(kFileClassKey, name.GetClass());
  m_materials.AdjustPaths(fileStripName(newPath), true);
}

bool C3DScene::AddTexturePath(const String& folder) {
  if (folder.IsEmpty() || !fileIsDirectory(folder, true)) return false;
  String wanted = folder;
  fileSlashTerminate(wanted);
  Strings paths;
  m_customData.GetStringArray(kTexturePathsKey, paths);
  for (int i = 0; i < paths.GetSize(); ++i) {
    String listed = paths[i];
    fileSlashTerminate(listed);
    if (fileCompareDirectory(wanted, listed) == DIR_SAME) return false;
  }
  paths.Add(folder);
  m_customData.SetStringArray(kTexturePathsKey, paths);
  return true;
}

bool C3DScene::GetTexturePath(int index, String& path) const {
  if (index < 0) XThrowException<CXInvalidArgException>();
  // Emptied before the range test, so with two folders stored, index 2 returns false and leaves no
  // stale text in path.
  path.Empty();
  Strings paths;
  m_customData.GetStringArray(kTexturePathsKey, paths);
  if (index >= paths.GetSize()) return false;
  path = paths[index];
  return true;
}

int C3DScene::GetTexturePaths(Strings& list, bool removeAll) const {
  Strings paths;
  m_customData.GetStringArray(kTexturePathsKey, paths);
  CopyStringArray(list, paths, removeAll, false);
  // Counts the scene's own folders, whatever the caller's list held before.
  return int(paths.GetSize());
}

void C3DScene::SetParserInfo(CParserSceneInfo* info) {
  // Setting the present info again must not delete it, or the scene would keep a dangling pointer.
  if (m_parserInfo == info) return;
  if (m_parserInfo != nullptr) m_parserInfo->Delete();
  m_parserInfo = info;
}

void C3DScene::SetParserData(bool loading, unsigned int code, void* data) {
  // Null data leaves the present info in place; it does not clear it.
  if (data == nullptr) return;
  SetParserInfo(new CParserSceneInfo(loading, code, data));
}

void* C3DScene::GetParserData(unsigned int& code, bool detach) {
  code = 0;
  if (m_parserInfo == nullptr) return nullptr;
  bool loading = false;
  void* data = m_parserInfo->GetParserData(code, loading);
  if (detach) {
    // Detach must come before SetParserInfo deletes the info, because the destructor releases data
    // the info still holds. Without detach the scene keeps the data, and the pointer lasts only as
    // long as the info.
    m_parserInfo->Detach();
    SetParserInfo(nullptr);
  }
  return data;
}
