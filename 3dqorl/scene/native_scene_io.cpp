/*
 * Loads and stores a whole scene through CXArchive, with the same Serialize call serving both
 * directions. A static initialiser registers the parser with C3DIo under its file class. Read
 * fills a new scene that it has already handed to the parser, and takes it back if the archive
 * throws; Save serialises the scene into memory before any byte is written to the output.
 */
#include "3dqorl/scene/native_scene_io.h"

#include <string>

#include "3dqorl/scene/scene.h"
#include "qorltools/files/io_file.h"
#include "qorltools/files/prefs_file.h"
#include "qorltools/files/replacing_file.h"
#include "qorltools/runtime/xplatform.h"

namespace {

constexpr unsigned int kArchiveBuffer = 4096;

C3DParser* CreateNativeSceneParser(C3DIo& io) { return new C3DIFIo(io); }

[[maybe_unused]] const bool g_registered = [] {
  C3DIo::RegisterBuiltInParser(C3DIFIo::kFileClass, &CreateNativeSceneParser);
  return true;
}();

}  // namespace

C3DScene* C3DIFIo::Read(const CXTString<wchar_t>& path, CSceneImportOptions& options) {
  IoFile file(IsSilentMode(), IoFile::kMemoryBuffer);
  if (!file.OpenFile(path, true)) {
    m_manager->SetIoError(IO_FILE_CANNOT_OPEN, &options, IoLogInfo::levelError);
    file.CloseFile();
    return nullptr;
  }
  C3DScene* scene = C3DScene::Create();
  SetScene(scene);
  try {
    CXArchive ar(file.GetCFile(), CXArchive::load, kArchiveBuffer);
    scene->Serialize(ar);
    ar.Close();
  } catch (...) {
    // A scene read in part is nobody's: the driver learns of the failure.
    SetScene(nullptr);
    // The parser has let go of the scene by now, so it is not left holding a pointer to a deleted
    // one.
    DeleteMe(scene);
    file.CloseFile();
    throw;
  }
  file.CloseFile();
  return scene;
}

bool C3DIFIo::Save(const CXTString<wchar_t>& path, C3DScene* scene, CSceneExportOptions& options) {
  if (scene == nullptr) return false;
  CReplacingFile out(xHostPath(path));
  if (!out.Open()) {
    m_manager->SetIoError(IO_FILE_CANNOT_OPEN, &options, IoLogInfo::levelError);
    return false;
  }
  scene->SetFilename(CFileNameSpec());
  CCustomMemFile memory;
  {
    CXArchive ar(&memory, CXArchive::store, kArchiveBuffer);
    scene->Serialize(ar);
    ar.Close();
  }
  // Commit is reached only after a complete Write; a failure of either gives the same error.
  if (!out.Write(memory.GetBuffer(), size_t(memory.GetLength())) || !out.Commit()) {
    m_manager->SetIoError(IO_FILE_DISK_FULL, &options, IoLogInfo::levelError);
    return false;
  }
  return true;
}
