// The native scene file: writing and reading a scene of one million
// triangles (four objects, one of them shown twice) through its built-in
// parser, against a plain copy of a file of the same size in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "3dqorl/geometry/face_list.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/native_scene_io.h"
#include "3dqorl/scene/scene.h"

namespace {

namespace fs = std::filesystem;

constexpr int kObjects = 4;
constexpr int kGrid = 354;  // 2 x 353 x 353 triangles per object: 996 872 in all

// The process id in the name keeps runs at the same time apart, and the static creates the folder
// once.
const fs::path& Folder() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("bench_scene_archive_" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

CXTString<wchar_t> Path(const char* name) { return CXTString<wchar_t>((Folder() / name).wstring().c_str()); }

// A grid of kGrid x kGrid points as triangles.
C3DObject* Grid(float z) {
  auto* points = new C3DPointList;
  points->SetSize(kGrid * kGrid);
  for (int y = 0; y < kGrid; ++y)
    for (int x = 0; x < kGrid; ++x) (*points)[y * kGrid + x]->Set(float(x), float(y), z);
  auto* faces = new C3DFaceList;
  // Must equal the number of faces written below: two for each of the 353 x 353 cells.
  faces->SetSize(2 * (kGrid - 1) * (kGrid - 1));
  unsigned int f = 0;
  for (int y = 0; y + 1 < kGrid; ++y)
    for (int x = 0; x + 1 < kGrid; ++x) {
      // The lower corner of a cell. For x = 2, y = 1 it is 356, and the triangles are 356, 357,
      // 711 and 356, 711, 710. The loops stop one point early because p + kGrid + 1 reaches into
      // the next row and column.
      const int p = y * kGrid + x;
      int* a = faces->SetFaceSize(f++, 3);
      a[0] = p, a[1] = p + 1, a[2] = p + kGrid + 1;
      int* b = faces->SetFaceSize(f++, 3);
      b[0] = p, b[1] = p + kGrid + 1, b[2] = p + kGrid;
    }
  return new C3DObject(points, faces, nullptr);
}

C3DScene* MakeScene() {
  C3DScene* scene = C3DScene::Create();
  C3DObject* first = nullptr;
  for (int i = 0; i < kObjects; ++i) {
    C3DObject* object = Grid(float(i));
    if (i == 0) first = object;
    auto* node = new C3DSceneNode(object);
    node->SetName(L"grid");
    scene->AddNode(nullptr, node, true);
  }
  // The fifth node shows the first grid again through an instance, so the scene has five nodes
  // over four grids. It is made after the loop, once the first grid is already in the scene.
  auto* instance = new C3DSceneNode(C3DScene::CreateObjectInstance(first));
  instance->SetName(L"instance");
  scene->AddNode(nullptr, instance, true);
  return scene;
}

bool Save(C3DScene* scene, const CXTString<wchar_t>& path) {
  // Declared before the parser that is built on it, and therefore destroyed after it. Read relies
  // on the same order.
  C3DIo io(CFileNameSpec(path, C3DIFIo::kFileClass), FILE_PARSER_SILENT, nullptr);
  C3DIFIo parser(io);
  CSceneExportOptions options;
  return parser.Save(path, scene, options);
}

// The caller deletes the returned scene and has to test it for null, as BM_ReadScene does.
C3DScene* Read(const CXTString<wchar_t>& path) {
  C3DIo io(CFileNameSpec(path, C3DIFIo::kFileClass), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  C3DIFIo parser(io);
  CSceneImportOptions options;
  return parser.Read(path, options);
}

// Builds, saves and deletes the scene on the first call; later calls return only the path. Calling
// it ahead of a timed loop keeps that work out of the measurement.
const CXTString<wchar_t>& SavedFile() {
  static const CXTString<wchar_t> path = [] {
    C3DScene* scene = MakeScene();
    const CXTString<wchar_t> p = Path("read.3dif");
    Save(scene, p);
    DeleteMe(scene);
    return p;
  }();
  return path;
}

// Needs SavedFile to have run, since that writes the file; file_size throws when it does not
// exist.
int64_t FileSize() { return int64_t(fs::file_size(Folder() / "read.3dif")); }

void BM_SaveScene(benchmark::State& state) {
  C3DScene* scene = MakeScene();
  const CXTString<wchar_t> path = Path("write.3dif");
  for (auto _ : state)
    if (!Save(scene, path)) state.SkipWithError("save failed");
  // The size is taken after the loop because the file is there only once a save has run.
  state.SetBytesProcessed(state.iterations() * int64_t(fs::file_size(Folder() / "write.3dif")));
  DeleteMe(scene);
}
BENCHMARK(BM_SaveScene)->Unit(benchmark::kMillisecond);

void BM_ReadScene(benchmark::State& state) {
  const CXTString<wchar_t>& path = SavedFile();
  for (auto _ : state) {
    C3DScene* scene = Read(path);
    if (scene == nullptr || scene->GetFaceNbr(nullptr, ~0u, 0, true) == 0) state.SkipWithError("read failed");
    // Freeing the scene is timed along with the parsing.
    DeleteMe(scene);
  }
  state.SetBytesProcessed(state.iterations() * FileSize());
}
BENCHMARK(BM_ReadScene)->Unit(benchmark::kMillisecond);

// The reference: the same number of bytes read whole and written to a new
// file with fsync and rename, as the save does.
void BM_PlainFileCopy(benchmark::State& state) {
  // Called for its side effect alone: the source file must exist before the loop, whichever
  // benchmarks were selected.
  SavedFile();
  const fs::path from = Folder() / "read.3dif", to = Folder() / "copy.bin", tmp = Folder() / "copy.tmp";
  for (auto _ : state) {
    std::ifstream in(from, std::ios::binary);
    // The buffer is allocated and the file read anew in each pass, so both costs count.
    std::vector<char> bytes(size_t(fs::file_size(from)));
    in.read(bytes.data(), std::streamsize(bytes.size()));
    FILE* out = std::fopen(tmp.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    // The order matters: fflush hands the buffered bytes to the system, and only then can fsync
    // force them to disk. Without it the tail could still sit in the stream's buffer.
    std::fflush(out);
    fsync(fileno(out));
    std::fclose(out);
    // Renaming after the close replaces the copy from the previous pass, so the target name never
    // shows a half-written file.
    fs::rename(tmp, to);
  }
  // The same byte count as in BM_ReadScene, so the two rates compare directly.
  state.SetBytesProcessed(state.iterations() * FileSize());
}
BENCHMARK(BM_PlainFileCopy)->Unit(benchmark::kMillisecond);

}  // namespace
