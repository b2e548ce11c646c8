// Reads arbitrary bytes as a native scene file through the scene I/O driver
// with import options, as the program opens one, and saves what was read
// through the driver with export options. The first three bytes choose the
// options; the rest is the file. A malformed file is refused, never read out
// of bounds, and what the import's repairs and edits leave is saved.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_io.h"
#include "fuzz/fuzz_support.h"

namespace {

// One bit of a choice byte each. Left out: exports that subdivide patches to
// the level a file names, and those that copy or rename texture files.
constexpr unsigned long long kImport[] = {
    IMPORT_TRIANGULATE,      IMPORT_WELD_POINTS,          IMPORT_MERGE_COPLANAR,      IMPORT_UNIFY_NORMALS,
    IMPORT_CONCATENATE_ALL,  IMPORT_CONCATENATE_BY_MATERIAL, IMPORT_GLOBAL_COORDINATES, IMPORT_CLEAN_GROUPS,
    IMPORT_GENERATE_UVW,     IMPORT_DISCONNECT_BORDER_FACES, IMPORT_REMOVE_HIDDEN,      IMPORT_SKIP_CHECKOUT};
constexpr unsigned long long kExport[] = {
    EXPORT_TRIANGULATE,    EXPORT_TRIANGULATE_BUT_QUADS, EXPORT_CONCATENATE_ALL,   EXPORT_DISCONNECT_DISCONTINUITIES,
    EXPORT_REMOVE_GROUPS,  EXPORT_REMOVE_CURVES,         EXPORT_REMOVE_PATCHES,    EXPORT_IGNORE_UVW,
    EXPORT_CLEAN_GROUPS,   EXPORT_GLOBAL_COORDINATES,    EXPORT_KEEP_UNUSED_MATERIALS, EXPORT_IGNORE_VERTEX_COLORS};

unsigned long long Bits(const unsigned long long* table, unsigned int choice) {
  unsigned long long flags = 0;
  for (int i = 0; i < 12; ++i)
    if (choice & (1u << i)) flags |= table[i];
  return flags;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Option preferences the driver keeps go to a folder of this process.
  setenv("XDG_CONFIG_HOME", fuzz::ProcessFolder("fuzz_scene_file").c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const unsigned long long import = Bits(kImport, data[0] | (data[1] & 0x0Fu) << 8);
  const unsigned long long exported = Bits(kExport, data[2] | (data[1] & 0xF0u) << 4);
  const std::filesystem::path in = fuzz::WriteInput("fuzz_scene_file", "in.3dif", data + 3, size - 3);
  const std::filesystem::path out = in.parent_path() / "out.3dif";
  C3DScene* scene = nullptr;
  {
    C3DIo io(CFileNameSpec(in.wstring().c_str(), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
    CSceneImportOptions options(import);
    scene = io.Read(&options);
  }
  if (scene != nullptr) {
    C3DIo io(CFileNameSpec(out.wstring().c_str(), 0), FILE_PARSER_SILENT, nullptr);
    CSceneExportOptions options(exported);
    if (io.Save(scene, &options)) {
      C3DIo back(CFileNameSpec(out.wstring().c_str(), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
      if (C3DScene* again = back.Read()) DeleteMe(again);
    }
    DeleteMe(scene);
  }
  std::filesystem::remove(in);
  std::filesystem::remove(out);
  return 0;
}
