// Fans beside grids: a fan of triangles around one point (a centre and a
// ring of rim points (cos a, sin a, 0.05 sin 7a) joined as (0, i, i+1);
// open: the last rim point is not joined to the first, so every point lies
// on the border; closed: it is) and a rolling grid of the same face count,
// each reduced to a tenth of its faces with the default mode and with
// border preserve, and searched by the similarity search (the whole run:
// the reduction that records the contractions, then the search). A
// high-degree point must cost no more per face than a grid does, within a
// small factor: compare the time per face of a fan with the grid's.
//
// The sizes are parameters: TESSARIN_BENCH_FAN_FACES (100000) for the
// reductions, TESSARIN_BENCH_FAN_SEARCH_FACES (12500) for the similarity
// search (whose comparisons put samples along every edge by its length, so
// that a fan's long edges get about N^1.5 of them: see bench/README.md).
//
// Polygons beside grids: one flat face of N corners on the unit circle
// (regular, or a star whose corners alternate radii 1 and 0.3, or 1 and
// 0.5), triangulated by the object's own preparation and reduced by half in
// the default mode, beside the rolling grid of N - 2 triangles.
// TESSARIN_BENCH_STAR_CORNERS (20000) sets N. The similarity search (as for
// the fans) on the regular polygon beside the same grid, of
// TESSARIN_BENCH_POLYGON_SEARCH_CORNERS (50000) corners.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_node.h"
#include "bench/reduction_bench_support.h"
#include "tessarincore/decimation/ext_object.h"
#include "tessarincore/decimation/mr_object_properties.h"
#include "tessarincore/decimation/multiresolution_object.h"
#include "tessarincore/decimation/scene_optimizer.h"

namespace {

using reductionbench::MakeObject;
using reductionbench::Triangles;

using reductionbench::Parameter;

const int kFaces = Parameter("TESSARIN_BENCH_FAN_FACES", 100000);
const int kSearchFaces = Parameter("TESSARIN_BENCH_FAN_SEARCH_FACES", 12500);
const int kStarCorners = Parameter("TESSARIN_BENCH_STAR_CORNERS", 20000);
const int kSearchCorners = Parameter("TESSARIN_BENCH_POLYGON_SEARCH_CORNERS", 50000);

enum Shape { kGrid, kOpenFan, kClosedFan };
enum Mode { kDefault, kBorderPreserve, kSimilarity };

Triangles Fan(int faces, bool closed) {
  Triangles t;
  t.xyz = {0, 0, 0};
  const int rim = closed ? faces : faces + 1;
  for (int i = 0; i < rim; ++i) {
    const double a = 2 * M_PI * i / (closed ? faces : faces + 1);
    t.xyz.insert(t.xyz.end(), {float(std::cos(a)), float(std::sin(a)), float(0.05 * std::sin(7 * a))});
  }
  for (int i = 1; i <= faces; ++i)
    t.indices.insert(t.indices.end(), {0u, unsigned(i), unsigned(closed ? i % faces + 1 : i + 1)});
  return t;
}

const Triangles& Mesh(Shape shape, bool search) {
  static Triangles meshes[2][3];
  Triangles& t = meshes[search ? 1 : 0][shape];
  const int faces = search ? kSearchFaces : kFaces;
  if (t.indices.empty()) t = shape == kGrid ? reductionbench::Surface(faces, 0) : Fan(faces, shape == kClosedFan);
  return t;
}

OPTIMIZE_MODE_WORD ModeWord(Mode mode) {
  return mode == kBorderPreserve ? (kDefaultOptimizeMode & ~kOptimizeBorderMask) | OPTIMIZE_BORDER_PRESERVE
                                 : kDefaultOptimizeMode;
}

// The engine alone: one object reduced to a tenth of its faces.
long long Reduce(const Triangles& t, Mode mode) {
  C3DExtObject* o = MakeObject(t);
  CSceneOptimizer optimizer(0);
  o->SetOptimizer(optimizer, nullptr);
  o->SetOptimizeMode(ModeWord(mode), false);
  bool cancelled = false;
  o->Optimize(0.1, cancelled, MRRATIO_RATIO);
  const long long faces = o->GetInitialRemovableFacesNumber() - o->GetRemovedFacesNumber();
  DeleteMe(o);
  return faces;
}

// The similarity search on a one-object scene of the object (the finest
// preset, the normal speed) over the whole recorded log; the faces the
// object is left with.
long long Search(C3DExtObject* object) {
  auto* scene = new C3DScene;
  scene->AddNode(nullptr, new C3DSceneNode(object), true);
  long long left = -1;
  {
    // The source kept, contractions recorded, the whole log made first.
    CSceneOptimizer optimizer(SCENEOPTIMIZER_KEEP_SOURCE | SCENEOPTIMIZER_TRACK_CONTRACTIONS);
    optimizer.SetScene(*scene, false);
    bool cancelled = false;
    optimizer.Optimize(0.0, cancelled, MRRATIO_RATIO);
    optimizer.MagicTessorOptimization(0x220, 0.002, CSceneOptimizer::APPLY_TO_ALL);
    if (C3DScene* result = optimizer.GetScene(CSceneOptimizer::SCENE_RESULT)) {
      C3DNodePos pos = result->GetFirstNode(7, 1, nullptr, nullptr);
      C3DBaseObject* object = nullptr;
      while (result->GetNextNode(object, pos) != nullptr)
        if (auto* mr = dynamic_cast<CMultiresolutionObject*>(object)) {
          int faces = 0, points = 0;
          mr->GetCurrentSize(faces, points);
          left = faces;
        }
    }
    optimizer.Clean();
  }
  DeleteMe(scene);
  return left;
}

void BM_Fans(benchmark::State& state, Shape shape, Mode mode) {
  const Triangles& t = Mesh(shape, mode == kSimilarity);
  long long faces = 0;
  for (auto _ : state) faces = mode == kSimilarity ? Search(MakeObject(t)) : Reduce(t, mode);
  const double input = double(t.indices.size() / 3);
  state.counters["faces"] = double(faces);
  // Seconds per input face.
  state.counters["per face"] =
      benchmark::Counter(input, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One face of corners corners, every second one at radius inner.
C3DExtObject* Polygon(int corners, double inner) {
  auto* points = new CExtPointList;
  points->SetSize(corners);
  for (int i = 0; i < corners; ++i) {
    const double r = i % 2 != 0 ? 1.0 : inner, a = 2 * M_PI * i / corners;
    (*points)[i]->Set(float(r * std::cos(a)), float(r * std::sin(a)), 0.0f);
  }
  auto* faces = new C3DFaceList;
  faces->SetSize(1);
  int* c = faces->SetFaceSize(0, corners);
  for (int i = 0; i < corners; ++i) c[i] = i;
  return new C3DExtObject(points, faces, nullptr);
}

enum Outline { kPolygonGrid, kRegular, kStarNarrow, kStarWide };

void BM_Polygons(benchmark::State& state, Outline outline) {
  static const Triangles grid = reductionbench::Surface(kStarCorners - 2, 0);
  long long faces = 0, input = 0;
  for (auto _ : state) {
    C3DExtObject* o = outline == kPolygonGrid ? MakeObject(grid)
                      : Polygon(kStarCorners, outline == kRegular ? 1.0 : outline == kStarNarrow ? 0.3 : 0.5);
    CSceneOptimizer optimizer(0);
    o->SetOptimizer(optimizer, nullptr);
    o->SetOptimizeMode(kDefaultOptimizeMode, false);
    bool cancelled = false;
    o->Optimize(0.5, cancelled, MRRATIO_RATIO);
    input = o->GetInitialRemovableFacesNumber();
    faces = input - o->GetRemovedFacesNumber();
    DeleteMe(o);
  }
  state.counters["faces"] = double(faces);
  state.counters["per face"] =
      benchmark::Counter(double(input), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The similarity search on the regular polygon or on the grid of as many
// triangles.
void BM_PolygonSearch(benchmark::State& state, Outline outline) {
  static const Triangles grid = reductionbench::Surface(kSearchCorners - 2, 0);
  long long faces = 0;
  for (auto _ : state) faces = Search(outline == kPolygonGrid ? MakeObject(grid) : Polygon(kSearchCorners, 1.0));
  state.counters["faces"] = double(faces);
  state.counters["per face"] = benchmark::Counter(double(kSearchCorners - 2), benchmark::Counter::kIsIterationInvariantRate |
                                                                              benchmark::Counter::kInvert);
}

const int kRegistered = [] {
  const char* const outlines[] = {"grid", "regular", "star-0.3", "star-0.5"};
  for (int o = 0; o < 4; ++o)
    benchmark::RegisterBenchmark((std::string("Polygons/default/") + outlines[o]).c_str(), BM_Polygons, Outline(o))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
  for (const Outline o : {kPolygonGrid, kRegular})
    benchmark::RegisterBenchmark((std::string("Polygons/similarity/") + outlines[o]).c_str(), BM_PolygonSearch, o)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
  const char* const shapes[] = {"grid", "open-fan", "closed-fan"};
  const char* const modes[] = {"default", "border-preserve", "similarity"};
  for (int m = 0; m < 3; ++m)
    for (int s = 0; s < 3; ++s)
      benchmark::RegisterBenchmark((std::string("Fans/") + modes[m] + "/" + shapes[s]).c_str(), BM_Fans, Shape(s),
                                   Mode(m))
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->Iterations(1);
  return 0;
}();

}  // namespace
