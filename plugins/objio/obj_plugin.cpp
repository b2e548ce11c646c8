// The Wavefront OBJ I/O plug-in: declares the ".obj" type (class 'WAVF',
// read and write) and makes its scene parser for the driver. It is a test
// and benchmark plug-in that lets public meshes travel the program's own
// reading and writing path.
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_io.h"
#include "plugins/objio/obj_format.h"
#include "qorltools/files/file_ext.h"
#include "qorltools/files/file_io.h"
#include "qorltools/files/replacing_file.h"
#include "qorltools/runtime/element_array.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xplatform.h"
#include "qorltools/services/io_plugins.h"

namespace {

constexpr unsigned int kClassWavefront = FCC("WAVF");

// The plug-in's texts and names are UTF-8.
CXTString<wchar_t> Text(const std::string& s) {
  CXTString<wchar_t> wide;
  xConvertToWide(s.data(), int64_t(s.size()), xEncodingUtf8, wide);
  return wide;
}

// The node name of faces outside any group: the file name without folder
// or extension.
std::wstring BaseName(const std::string& host) {
  size_t start = host.find_last_of('/');
  start = start == std::string::npos ? 0 : start + 1;
  size_t end = host.find_last_of('.');
  if (end == std::string::npos || end < start) end = host.size();
  const CXTString<wchar_t> name = Text(host.substr(start, end - start));
  return std::wstring(static_cast<const wchar_t*>(name), size_t(name.GetLength()));
}

class CObjParser : public C3DParser {
 public:
  explicit CObjParser(CFileIo& manager) : C3DParser(manager) {}

  C3DScene* Read(const CXTString<wchar_t>& path, CSceneImportOptions& options) override {
    const std::string host = xHostPath(path);
    const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      GetIoMgr()->SetIoError(IO_FILE_CANNOT_OPEN, &options);
      return nullptr;
    }
    C3DScene* scene = C3DScene::Create();
    objio::ReadError error;
    bool read = false;
    try {
      read = objio::ReadObjFile(fd, BaseName(host), *scene, error);
    } catch (...) {
      ::close(fd);
      DeleteMe(scene);
      throw;
    }
    ::close(fd);
    if (!read) {
      DeleteMe(scene);
      GetIoMgr()->SetIoError(Text(objio::Describe(error)), &options);
      return nullptr;
    }
    return scene;
  }

  bool Save(const CXTString<wchar_t>& path, C3DScene* scene, CSceneExportOptions& options) override {
    if (scene == nullptr) {
      GetIoMgr()->SetIoError(IO_FILE_NOTHING_TO_SAVE, &options);
      return false;
    }
    // Written beside the target and renamed over it, so that a failed write
    // leaves any earlier file as it was.
    CReplacingFile file(xHostPath(path));
    if (!file.Open()) {
      GetIoMgr()->SetIoError(IO_FILE_CANNOT_OPEN, &options);
      return false;
    }
    bool written = false;
    {
      std::ofstream out(file.TemporaryPath(), std::ios::binary | std::ios::trunc);
      written = out && objio::WriteObj(out, *scene);
      out.close();
      written = written && !out.fail();
    }
    if (!written) {
      file.Discard();
      GetIoMgr()->SetIoError(IO_FILE_DISK_FULL, &options);
      return false;
    }
    if (!file.Commit()) {
      GetIoMgr()->SetIoError(IO_FILE_ACCESS_DENIED, &options);
      return false;
    }
    return true;
  }
};

bool Entry(IoPluginMode mode, void* data) {
  if (data == nullptr) return false;
  if (mode == IOPLUGIN_DECLARE_TYPES) {
    auto& types = *static_cast<CXArray<CFileExt, const CFileExt&>*>(data);
    CFileExt type;
    type.extensions = L".obj";
    type.description = L"Wavefront OBJ files";
    type.classId = kClassWavefront;
    type.properties = FILE_KIND_3D | FILE_PROP_READ | FILE_PROP_WRITE;
    type.loader = FCC("PLGP");
    type.saver = FCC("PLGP");
    types.Add(type);
    return true;
  }
  if (mode == IOPLUGIN_CREATE_PARSER) {
    auto& record = *static_cast<IoInitParserRecord*>(data);
    if (record.manager == nullptr || record.classId != kClassWavefront) return false;
    record.parser = new CObjParser(*record.manager);
    return true;
  }
  return false;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int KelvaneGetPluginVersion() { return KELVANE_PLUGIN_VERSION; }
__attribute__((visibility("default"))) bool Init3DParser(IoPluginMode mode, void* data) { return Entry(mode, data); }

}  // extern "C"
