// Patch subdivision: faces produced per second.
//
// - Refine: one level of the refinement on a polygon object (SubdivideFaces;
//   the copy of the cage made before each run is not timed), Loop on a
//   closed torus of triangles and Catmull-Clark on a closed torus of
//   quadrangles, with a texture-coordinate channel of one value per point.
// - SetLevel: the whole patch operation, levels 1 to 3 (split by corner
//   count, refined level by level, joined and cleaned into the final
//   object).
// - Midpoint: the plain reference, a flat-array split of the same faces
//   into four with edge midpoints found through std::unordered_map (and, for
//   quadrangles, face centres), no smoothing, no channels, no per-face data.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "3dqorl/objects/channel.h"
#include "3dqorl/objects/patch.h"
#include "3dqorl/objects/subdivision.h"

namespace {

// A torus of n x n cells, two triangles or one quadrangle each, as flat
// arrays.
struct Mesh {
  std::vector<float> xyz;
  std::vector<int> corners;
  int k = 3;
};

Mesh Torus(int n, int k) {
  Mesh mesh;
  mesh.k = k;
  const double pi = 3.14159265358979323846;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const double u = 2 * pi * i / n, v = 2 * pi * j / n;
      mesh.xyz.insert(mesh.xyz.end(), {float((3 + std::cos(v)) * std::cos(u)), float((3 + std::cos(v)) * std::sin(u)),
                                       float(std::sin(v))});
    }
  auto at = [n](int i, int j) { return (j % n) * n + (i % n); };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int a = at(i, j), b = at(i + 1, j), c = at(i, j + 1), d = at(i + 1, j + 1);
      if (k == 3)
        mesh.corners.insert(mesh.corners.end(), {a, b, d, a, d, c});
      else
        mesh.corners.insert(mesh.corners.end(), {a, b, d, c});
    }
  return mesh;
}

// The mesh as the cage of an object, with texture coordinates of one value per
// point.
template <class OBJECT>
OBJECT* MakeObject(const Mesh& mesh) {
  auto* object = new OBJECT;
  auto* points = new C3DPointList;
  const int pointCount = int(mesh.xyz.size() / 3);
  points->SetSize(pointCount);
  for (int p = 0; p < pointCount; ++p) (*points)[p]->Set(mesh.xyz[3 * p], mesh.xyz[3 * p + 1], mesh.xyz[3 * p + 2]);
  const int faceCount = int(mesh.corners.size()) / mesh.k;
  auto* faces = new C3DFaceList;
  faces->SetSize(faceCount, mesh.k, CFaceList::SETSIZE_NORMAL, -1);
  CChannel* uvw = CChannel::Create(CHANNEL_UVW, 100);
  uvw->GetPointList()->SetSize(pointCount);
  for (int p = 0; p < pointCount; ++p)
    *static_cast<CUVWPoint*>((*uvw->GetPointList())[p]) = CUVWPoint(mesh.xyz[3 * p], mesh.xyz[3 * p + 1], 0);
  uvw->GetFaceList()->SetSize(faceCount, mesh.k, CFaceList::SETSIZE_NORMAL, -1);
  for (int f = 0; f < faceCount; ++f) {
    int* o = faces->SetFaceSize(unsigned(f), mesh.k);
    int* u = uvw->GetFaceList()->SetFaceSize(unsigned(f), mesh.k);
    for (int c = 0; c < mesh.k; ++c) o[c] = u[c] = mesh.corners[size_t(f * mesh.k + c)];
  }
  object->SetPointList(points, true);
  object->SetFaceList(faces, true);
  object->AddChannel(uvw, 100);
  return object;
}

void Refine(benchmark::State& state, int k) {
  const Mesh mesh = Torus(int(state.range(0)), k);
  C3DObject* cage = MakeObject<C3DObject>(mesh);
  size_t produced = 0;
  for (auto _ : state) {
    state.PauseTiming();
    C3DObject* work = static_cast<C3DObject*>(*cage->Copy(0, nullptr));
    state.ResumeTiming();
    SubdivideFaces(*work, unsigned(k));
    produced += work->GetFaceNbr();
    state.PauseTiming();
    DeleteMe(work);
    state.ResumeTiming();
  }
  DeleteMe(cage);
  state.SetItemsProcessed(int64_t(produced));
}

void SetLevel(benchmark::State& state, int k) {
  const Mesh mesh = Torus(int(state.range(0)), k);
  C3DPatch* patch = MakeObject<C3DPatch>(mesh);
  const int level = int(state.range(1));
  size_t produced = 0;
  for (auto _ : state) {
    patch->SetLevel(level);
    produced += C3DBaseObject::ToGeomObject(patch->GetFinalObject(false))->GetFaceNbr();
    state.PauseTiming();
    patch->SetLevel(0);
    state.ResumeTiming();
  }
  DeleteMe(patch);
  state.SetItemsProcessed(int64_t(produced));
}

// The plain reference: one split into four with midpoints.
void MidpointSplit(const Mesh& in, Mesh& out) {
  const int k = in.k;
  const size_t faces = in.corners.size() / size_t(k);
  out.k = k;
  out.xyz = in.xyz;
  out.xyz.reserve(in.xyz.size() + 3 * (faces * size_t(k) + faces));
  out.corners.clear();
  out.corners.reserve(4 * in.corners.size());
  std::unordered_map<uint64_t, int> edges;
  edges.reserve(faces * size_t(k));
  auto point = [&](const float* p, const float* q, float w) {
    const int index = int(out.xyz.size() / 3);
    for (int d = 0; d < 3; ++d) out.xyz.push_back((p[d] + q[d]) * w);
    return index;
  };
  auto edge = [&](int a, int b) {
    const uint64_t key = a < b ? (uint64_t(b) << 32) | uint32_t(a) : (uint64_t(a) << 32) | uint32_t(b);
    auto [it, inserted] = edges.try_emplace(key, 0);
    if (inserted) it->second = point(&in.xyz[3 * size_t(a)], &in.xyz[3 * size_t(b)], 0.5f);
    return it->second;
  };
  for (size_t f = 0; f < faces; ++f) {
    const int* c = &in.corners[f * size_t(k)];
    if (k == 3) {
      const int e0 = edge(c[0], c[1]), e1 = edge(c[1], c[2]), e2 = edge(c[2], c[0]);
      out.corners.insert(out.corners.end(), {c[0], e0, e2, c[1], e1, e0, c[2], e2, e1, e0, e1, e2});
    } else {
      float centre[3] = {0, 0, 0};
      for (int i = 0; i < 4; ++i)
        for (int d = 0; d < 3; ++d) centre[d] += in.xyz[3 * size_t(c[i]) + size_t(d)] * 0.25f;
      const int face = int(out.xyz.size() / 3);
      out.xyz.insert(out.xyz.end(), centre, centre + 3);
      int e[4];
      for (int i = 0; i < 4; ++i) e[i] = edge(c[i], c[(i + 1) % 4]);
      for (int i = 0; i < 4; ++i) out.corners.insert(out.corners.end(), {c[i], e[i], face, e[(i + 3) % 4]});
    }
  }
}

void Midpoint(benchmark::State& state, int k) {
  const Mesh mesh = Torus(int(state.range(0)), k);
  size_t produced = 0;
  for (auto _ : state) {
    // Fresh arrays every run, as the refinement makes fresh lists.
    Mesh out;
    MidpointSplit(mesh, out);
    benchmark::DoNotOptimize(out.corners.data());
    produced += out.corners.size() / size_t(k);
  }
  state.SetItemsProcessed(int64_t(produced));
}

void BM_RefineLoop(benchmark::State& state) { Refine(state, 3); }
void BM_RefineCatmullClark(benchmark::State& state) { Refine(state, 4); }
void BM_MidpointTriangles(benchmark::State& state) { Midpoint(state, 3); }
void BM_MidpointQuadrangles(benchmark::State& state) { Midpoint(state, 4); }
void BM_SetLevelTriangles(benchmark::State& state) { SetLevel(state, 3); }
void BM_SetLevelQuadrangles(benchmark::State& state) { SetLevel(state, 4); }

// Torus sizes: 64 x 64 cells (8,192 triangles or 4,096 quadrangles) and
// 256 x 256 (131,072 or 65,536).
BENCHMARK(BM_RefineLoop)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MidpointTriangles)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefineCatmullClark)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MidpointQuadrangles)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetLevelTriangles)->Args({64, 1})->Args({64, 2})->Args({64, 3})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetLevelQuadrangles)->Args({64, 1})->Args({64, 2})->Args({64, 3})->Unit(benchmark::kMillisecond);

}  // namespace
