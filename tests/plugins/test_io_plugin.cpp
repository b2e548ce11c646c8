// An I/O plug-in for the loader's tests, built in several variants:
//   TEST_PLUGIN_VERSION  the answer of KelvaneGetPluginVersion
//   TEST_PLUGIN_ONLY_3D  declares a single 3D type instead of the mixed set
//   TEST_PLUGIN_NO_VERSION  exports no version function; its initialisation
//                        creates the file named by TESSARIN_TEST_PLUGIN_MARKER
#include <cstdio>
#include <cstdlib>

#include "qorltools/files/file_ext.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/xarray.h"

namespace {

void Declare(CXArray<CFileExt, const CFileExt&>& types, const wchar_t* extension, unsigned int classId,
             unsigned int properties) {
  CFileExt type;
  type.extensions = extension;
  type.description = L"Test plug-in files";
  type.classId = classId;
  type.properties = properties;
  type.loader = FCC("PLGP");
  types.Add(type);
}

bool Entry(IoPluginMode mode, void* data) {
  if (mode != IOPLUGIN_DECLARE_TYPES || data == nullptr) return false;
  auto& types = *static_cast<CXArray<CFileExt, const CFileExt&>*>(data);
#ifdef TEST_PLUGIN_ONLY_3D
  Declare(types, L".tpo3", FCC("TPO3"), FILE_KIND_3D | FILE_PROP_READ);
#else
  Declare(types, L".tpim", FCC("TPIM"), FILE_KIND_IMAGE | FILE_PROP_READ);
  Declare(types, L".tp3d", FCC("TP3D"), FILE_KIND_3D | FILE_PROP_READ);
  Declare(types, L".tpfl", FCC("TPFL"), FILE_KIND_3D | FILE_PROP_READ);
#endif
  return true;
}

#ifdef TEST_PLUGIN_NO_VERSION
__attribute__((constructor)) void MarkLoaded() {
  const char* marker = std::getenv("TESSARIN_TEST_PLUGIN_MARKER");
  if (marker == nullptr) return;
  if (std::FILE* file = std::fopen(marker, "w")) std::fclose(file);
}
#endif

}  // namespace

extern "C" {

#ifndef TEST_PLUGIN_NO_VERSION
__attribute__((visibility("default"))) int KelvaneGetPluginVersion() { return TEST_PLUGIN_VERSION; }
#endif

__attribute__((visibility("default"))) bool InitBitmapParser(IoPluginMode mode, void* data) { return Entry(mode, data); }
__attribute__((visibility("default"))) bool Init3DParser(IoPluginMode mode, void* data) { return Entry(mode, data); }

}  // extern "C"
