// Reducing one object to 50 %, 10 % and 1 % of its faces: the engine's
// whole path (building the object from the triangles, preparation,
// quadrics, constraints, cost heap, contraction loop) beside meshoptimizer's
// meshopt_simplify at the same face count, plain and with its border lock
// (the engine protects borders by default), on the reference meshes and a
// generated mesh of a million faces, in the same run. Counters: faces
// reached, contractions per second, the peak of resident memory per input
// face, the two-way Hausdorff and RMS distances between input and result
// over the bounding-box diagonal, and on the engine's line its time over
// each meshoptimizer run of the same case.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/objects/geom_compare.h"
#include "3dqorl/objects/hausdorff_sampler.h"
#include "tessarincore/decimation/ext_object.h"
#include "tessarincore/decimation/mr_object_properties.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_io.h"
#include "qorltools/files/file_ext.h"
#include "qorltools/runtime/xplatform.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/io_plugins.h"
#include "bench/reduction_bench_support.h"
#include "tests/3dqorl/compare_mesh_support.h"
#include "tests/3dqorl/test_obj_reader.h"
#ifdef TESSARIN_HAVE_MESHOPT
#include <meshoptimizer.h>
#endif

namespace {

using reductionbench::MakeObject;
using reductionbench::Triangles;

// The triangles of a mesh file read the program's way, through the OBJ
// plug-in of the plug-ins folder and the scene driver (polygons fanned,
// every object of the scene in one list).
Triangles ReadMesh(const std::string& path) {
  static const bool registered = [] {
    SetPluginsDirectory(GetApplicationPath(true), true);
    RegisterIOPlugins(FILE_KIND_3D, L"");
    return true;
  }();
  (void)registered;
  Triangles t;
  C3DIo io(CFileNameSpec(xFromHostName(path), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  C3DScene* scene = io.Read();
  if (scene == nullptr) return t;
  C3DNodePos pos = scene->GetFirstNode(nullptr, 0, nullptr);
  C3DGeomObject* object = nullptr;
  while (scene->GetNextNode(object, pos)) {
    if (object == nullptr || object->GetFaceList() == nullptr || object->GetPointList() == nullptr) continue;
    const unsigned int base = unsigned(t.xyz.size() / 3);
    const C3DPointList& points = *object->GetPointList();
    for (int i = 0; i < points.GetSize(); ++i) t.xyz.insert(t.xyz.end(), {points[i]->x, points[i]->y, points[i]->z});
    const C3DFaceList& faces = *object->GetFaceList();
    for (unsigned int f = 0; f < faces.GetSize(); ++f) {
      int n = 0;
      const int* c = faces.GetIndexes(f, n);
      for (int k = 2; k < n; ++k)
        t.indices.insert(t.indices.end(), {base + unsigned(c[0]), base + unsigned(c[k - 1]), base + unsigned(c[k])});
    }
  }
  DeleteMe(scene);
  return t;
}

const Triangles& Mesh(const std::string& name) {
  static std::map<std::string, Triangles> cache;
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  Triangles t;
  if (name == "generated-1M") {
    t = reductionbench::Surface(2 * 708 * 708, 0);
  } else {
    t = ReadMesh(objtest::MeshFolder() + name + ".obj");
  }
  return cache[name] = std::move(t);
}

// Resident memory, from the kernel's status record: the current size and
// the peak since the last reset, in bytes.
long long StatusBytes(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) {
      std::istringstream value(line.substr(std::string(key).size()));
      long long kb = 0;
      value >> kb;
      return kb * 1024;
    }
  return 0;
}

// Returns freed heap to the system and restarts the peak, so that the peak
// measured next is what the following work itself holds.
long long ResetPeak() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  return StatusBytes("VmRSS:");
}

struct Quality {
  double hausdorff = 0.0, rms = 0.0;
};

// Both directions of the sampled distance between the input and a result,
// over the input's bounding-box diagonal.
Quality Measure(const Triangles& input, const std::vector<float>& xyz, const std::vector<unsigned int>& indices) {
  auto corners = [](const std::vector<unsigned int>& idx) {
    std::vector<std::vector<int>> c(idx.size() / 3);
    for (size_t f = 0; f < c.size(); ++f) c[f] = {int(idx[3 * f]), int(idx[3 * f + 1]), int(idx[3 * f + 2])};
    return c;
  };
  comparetest::Object a(input.xyz, corners(input.indices)), b(xyz, corners(indices));
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr unsigned int kOptions = GC_SAMPLE_VERTEX | GC_SAMPLE_EDGE | GC_SAMPLE_FACE;
  CHausdorffSampler ab(a.object, b.object, kOptions, kInf), ba(b.object, a.object, kOptions, kInf);
  Quality q;
  if (!ab.Run() || !ba.Run()) return {kInf, kInf};
  q.hausdorff = std::max(ab.GetMaximum() / ab.GetNormalization(), ba.GetMaximum() / ba.GetNormalization());
  q.rms = std::max(ab.GetRMS() / ab.GetNormalization(), ba.GetRMS() / ba.GetNormalization());
  return q;
}

// The faces an in-place reduction kept, as triangles over the reduced
// points.
std::vector<unsigned int> KeptTriangles(C3DExtObject& o) {
  const C3DFaceList& faces = *o.GetOptimizedFaceList();
  std::vector<unsigned int> out;
  for (unsigned int f = 0; f < faces.GetSize(); ++f) {
    if (faces.IsFaceFlagSet(f, FACE_INVALID)) continue;
    int n = 0;
    const int* c = faces.GetIndexes(f, n);
    for (int k = 2; k < n; ++k) out.insert(out.end(), {unsigned(c[0]), unsigned(c[k - 1]), unsigned(c[k])});
  }
  return out;
}

std::vector<float> ReducedPoints(C3DExtObject& o) {
  const CExtPointList& points = *o.GetOptimizedPointList();
  std::vector<float> xyz(size_t(points.GetSize()) * 3);
  for (int i = 0; i < points.GetSize(); ++i) {
    const auto& p = *points[i];
    xyz[3 * i] = float(p.x), xyz[3 * i + 1] = float(p.y), xyz[3 * i + 2] = float(p.z);
  }
  return xyz;
}

void SetQualityCounters(benchmark::State& state, const Quality& q, long long peak, size_t inputFaces) {
  state.counters["hausdorff"] = q.hausdorff;
  state.counters["rms"] = q.rms;
  state.counters["peak B/face"] = double(peak) / double(inputFaces);
}

// One small reduction by each side before the first measurement, so that
// the code the reductions run is resident already and a peak counts the
// data of the reduction measured, whichever benchmark runs first.
void WarmUp() {
  static const bool done = [] {
    const Triangles t = reductionbench::Surface(2000, 3);
    C3DExtObject* o = MakeObject(t);
    CSceneOptimizer optimizer(0);
    o->SetOptimizer(optimizer, nullptr);
    o->SetOptimizeMode(kDefaultOptimizeMode, false);
    bool cancelled = false;
    o->Optimize(0.1, cancelled, MRRATIO_RATIO);
    DeleteMe(o);
#ifdef TESSARIN_HAVE_MESHOPT
    std::vector<unsigned int> out(t.indices.size());
    meshopt_simplify(out.data(), t.indices.data(), t.indices.size(), t.xyz.data(), t.xyz.size() / 3,
                     3 * sizeof(float), t.indices.size() / 10, 1e9f, 0, nullptr);
#endif
    return true;
  }();
  (void)done;
}

// The mean time per iteration of each run, by its name, for the ratios
// the engine's line shows.
std::map<std::string, double>& Seconds() {
  static std::map<std::string, double> seconds;
  return seconds;
}

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

const char* const kMeshes[] = {"stanford-bunny", "beast", "rocker-arm", "fandisk", "homer", "generated-1M"};
const double kRatios[] = {0.5, 0.1, 0.01};

void BM_Engine(benchmark::State& state, const std::string& name, double ratio, const std::string& suffix) {
  WarmUp();
  const Triangles& t = Mesh(name);
  if (t.indices.empty()) {
    state.SkipWithError("mesh not found");
    return;
  }
  long long faces = 0, contractions = 0, peak = -1;
  double seconds = 0.0;
  Quality quality;
  for (auto _ : state) {
    state.PauseTiming();
    const long long base = peak < 0 ? ResetPeak() : 0;
    // Building the object from the triangles is the engine's share of what
    // meshoptimizer does from the same arrays; setting the mode prepares
    // the object (point classification, the geometry to reduce).
    state.ResumeTiming();
    const double start = Now();
    C3DExtObject* o = MakeObject(t);
    CSceneOptimizer optimizer(0);
    o->SetOptimizer(optimizer, nullptr);
    o->SetOptimizeMode(kDefaultOptimizeMode, false);
    bool cancelled = false;
    o->Optimize(ratio, cancelled, MRRATIO_RATIO);
    seconds += Now() - start;
    state.PauseTiming();
    faces = o->GetInitialRemovableFacesNumber() - o->GetRemovedFacesNumber();
    contractions += o->GetRemovedPointsNumber();
    if (peak < 0) {
      // The first run measures: the input object and everything the
      // reduction held at its peak, then the result's distance.
      peak = StatusBytes("VmHWM:") - base;
      quality = Measure(t, ReducedPoints(*o), KeptTriangles(*o));
    }
    DeleteMe(o);
    state.ResumeTiming();
  }
  state.counters["faces"] = double(faces);
  state.counters["contractions/s"] = benchmark::Counter(double(contractions), benchmark::Counter::kIsRate);
  SetQualityCounters(state, quality, peak, t.indices.size() / 3);
  // The ratios to the meshoptimizer runs of the same case, which run first.
  const double mean = seconds / double(state.iterations());
  for (const char* peer : {"Meshopt", "MeshoptLocked"}) {
    auto it = Seconds().find(std::string(peer) + "/" + suffix);
    if (it != Seconds().end() && it->second > 0.0) state.counters[std::string("x ") + peer] = mean / it->second;
  }
}

#ifdef TESSARIN_HAVE_MESHOPT
// options: 0, or meshopt_SimplifyLockBorder to keep the border points
// where they are.
void BM_Meshopt(benchmark::State& state, const std::string& name, double ratio, unsigned int options,
                const std::string& key) {
  WarmUp();
  const Triangles& t = Mesh(name);
  if (t.indices.empty()) {
    state.SkipWithError("mesh not found");
    return;
  }
  const size_t target = size_t(double(t.indices.size() / 3) * ratio) * 3;
  size_t result = 0;
  long long contractions = 0;
  // The peak counts the output buffer and meshoptimizer's working memory
  // (its input arrays are the benchmark's own).
  const long long base = ResetPeak();
  std::vector<unsigned int> out(t.indices.size());
  long long peak = -1;
  double seconds = 0.0;
  for (auto _ : state) {
    const double start = Now();
    result = meshopt_simplify(out.data(), t.indices.data(), t.indices.size(), t.xyz.data(), t.xyz.size() / 3,
                              3 * sizeof(float), target, 1e9f, options, nullptr);
    benchmark::DoNotOptimize(out.data());
    seconds += Now() - start;
    // About one vertex goes per two faces removed.
    contractions += (long long)((t.indices.size() - result) / 6);
    if (peak < 0) peak = StatusBytes("VmHWM:") - base;
  }
  state.counters["faces"] = double(result / 3);
  state.counters["contractions/s"] = benchmark::Counter(double(contractions), benchmark::Counter::kIsRate);
  Seconds()[key] = seconds / double(state.iterations());
  out.resize(result);
  SetQualityCounters(state, Measure(t, t.xyz, out), peak, t.indices.size() / 3);
}
#endif

const int kRegistered = [] {
  for (const char* mesh : kMeshes)
    for (double r : kRatios) {
      const std::string suffix = std::string(mesh) + "/" + std::to_string(int(r * 100 + 0.5)) + "%";
      const int iterations = std::string(mesh) == "generated-1M" ? 1 : 3;
#ifdef TESSARIN_HAVE_MESHOPT
      // Before the engine, whose line shows its time over each.
      for (const auto& [peer, options] : {std::pair<const char*, unsigned int>{"Meshopt", 0u},
                                          std::pair<const char*, unsigned int>{"MeshoptLocked",
                                                                               meshopt_SimplifyLockBorder}}) {
        const std::string key = std::string(peer) + "/" + suffix;
        benchmark::RegisterBenchmark(key.c_str(), BM_Meshopt, std::string(mesh), r, options, key)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(iterations);
      }
#endif
      benchmark::RegisterBenchmark(("Engine/" + suffix).c_str(), BM_Engine, std::string(mesh), r, suffix)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(iterations);
    }
  return 0;
}();

}  // namespace
