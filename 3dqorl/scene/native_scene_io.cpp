#include "3dqorl/scene/native_scene_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "3dqorl/scene/scene.h"
#include "qorltools/files/io_file.h"
#include "qorltools/files/prefs_file.h"
#include "qorltools/runtime/xplatform.h"

namespace {

constexpr unsigned int kArchiveBuffer = 4096;

// A file that replaces its target only when it was written whole: created
// exclusively beside the target (never through a link), flushed to disk
// and renamed over it; removed when it was not committed.
class CReplacingFile {
 public:
  explicit CReplacingFile(std::string target) : m_target(std::move(target)) {}
  CReplacingFile(const CReplacingFile&) = delete;
  CReplacingFile& operator=(const CReplacingFile&) = delete;
  ~CReplacingFile() {
    if (m_fd >= 0) close(m_fd);
    if (!m_temporary.empty()) unlink(m_temporary.c_str());
  }

  bool Open() {
    static std::atomic<unsigned int> counter{0};
    for (int attempt = 0; attempt < 16 && m_fd < 0; ++attempt) {
      m_temporary = m_target + ".tmp" + std::to_string(getpid()) + "." + std::to_string(counter++);
      m_fd = open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (m_fd < 0 && errno != EEXIST) break;
    }
    if (m_fd < 0) {
      m_temporary.clear();
      return false;
    }
    // A file that is replaced keeps its permissions.
    struct stat old;
    if (stat(m_target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) (void)fchmod(m_fd, old.st_mode & 07777);
    return true;
  }

  bool Commit(const unsigned char* bytes, unsigned long long size) {
    for (unsigned long long done = 0; done < size;) {
      const ssize_t n = write(m_fd, bytes + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<unsigned long long>(n);
    }
    if (fsync(m_fd) != 0) return false;
    const int fd = m_fd;
    m_fd = -1;
    if (close(fd) != 0 || rename(m_temporary.c_str(), m_target.c_str()) != 0) return false;
    m_temporary.clear();
    const size_t slash = m_target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : m_target.substr(0, slash);
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      (void)fsync(dir);
      close(dir);
    }
    return true;
  }

 private:
  std::string m_target;
  std::string m_temporary;
  int m_fd = -1;
};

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
  if (!out.Commit(memory.GetBuffer(), memory.GetLength())) {
    m_manager->SetIoError(IO_FILE_DISK_FULL, &options, IoLogInfo::levelError);
    return false;
  }
  return true;
}
