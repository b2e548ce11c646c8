// Object concatenation: 16 nodes, each a grid of 2 x n x n triangles with a
// texture-coordinate channel and a translation, joined into one object in
// world coordinates (C3DGeomObject::Concatenate, clean included), against a
// plain reference that joins the same data held in std::vectors (points
// transformed, corners offset, channel values and corners appended).
#include <benchmark/benchmark.h>

#include <vector>

#include "3dqorl/objects/channel.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/keyframe.h"
#include "3dqorl/scene/scene.h"

namespace {

// Every grid is built for this many nodes; the vectors of the plain join are sized by it and both
// item counts multiply by it, so the two benchmarks stay comparable when it changes.
constexpr int kNodes = 16;

// The grid of n x n cells at height z, with one texture value per point.
C3DObject* Grid(int n, float z) {
  auto* points = new C3DPointList;
  points->SetSize((n + 1) * (n + 1));
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) (*points)[j * (n + 1) + i]->Set(float(i), float(j), z);
  auto* faces = new C3DFaceList;
  faces->SetSize(2 * n * n);
  CChannel* uvw = CChannel::Create(CHANNEL_UVW, 100);
  uvw->GetPointList()->SetSize(points->GetSize());
  // The texture value is the point's column and row: with n = 8 a row holds 9 points, so point 10
  // gets (1, 1).
  for (int p = 0; p < points->GetSize(); ++p)
    *static_cast<CUVWPoint*>((*uvw->GetPointList())[p]) = CUVWPoint(float(p % (n + 1)), float(p / (n + 1)), 0);
  uvw->GetFaceList()->SetSize(2 * n * n);
  unsigned int f = 0;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // The corners of one cell, whose two triangles share the diagonal a-d. With n = 8, j = 1 and
      // i = 2 they are 11, 12, 20 and 21, giving the triangles 11, 12, 21 and 11, 21, 20.
      const int a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
      for (const auto& t : {std::vector<int>{a, b, d}, std::vector<int>{a, d, c}}) {
        // Face f is sized in both lists before its corners are written, so geometry and channel
        // faces keep the same numbering. The corner values can be shared because point p and
        // texture value p belong together.
        int* o = faces->SetFaceSize(f, 3);
        int* u = uvw->GetFaceList()->SetFaceSize(f, 3);
        for (int k = 0; k < 3; ++k) o[k] = u[k] = t[size_t(k)];
        ++f;
      }
    }
  auto* object = new C3DObject(points, faces, nullptr);
  object->AddChannel(uvw, 100);
  return object;
}

// Fills the caller's array in step with k, so nodes[k] is the grid at height k. The caller deletes
// the returned scene, which holds the nodes.
C3DScene* MakeScene(int n, C3DNodeArray& nodes) {
  C3DScene* scene = C3DScene::Create();
  for (int k = 0; k < kNodes; ++k) {
    auto* node = new C3DSceneNode(Grid(n, float(k)));
    scene->AddNode(nullptr, node, true);
    C4x4TMatrix<float> m;
    // A grid is n wide and the step is n + 2, which leaves a gap of 2 so that neighbours never
    // touch. With n = 8, node 3 covers x from 30 to 38 and node 4 starts at 40.
    m[0][3] = float(k) * float(n + 2);
    // The key is set at time 0, the same time at which the plain join asks for the node matrix.
    static_cast<C3DMatrixKey*>(node->CreateKey(0, kKeyIDMatrix))->SetMatrix(m);
    nodes.Add(node);
  }
  return scene;
}

void BM_ConcatenateNodes(benchmark::State& state) {
  C3DNodeArray nodes;
  C3DScene* scene = MakeScene(int(state.range(0)), nodes);
  for (auto _ : state) {
    // Each run needs a new target with empty lists, or the faces of earlier runs would be joined
    // again. Creating and deleting it is part of the measured time.
    auto* target = new C3DObject;
    target->SetFaceList(new C3DFaceList, true);
    target->SetPointList(new C3DPointList, true);
    benchmark::DoNotOptimize(target->Concatenate(scene, nodes));
    DeleteMe(target);
  }
  // Items are source triangles: with n = 8 one run counts 16 x 2 x 64 = 2048.
  state.SetItemsProcessed(state.iterations() * kNodes * 2 * state.range(0) * state.range(0));
  DeleteMe(scene);
}

// The same join over plain arrays.
struct PlainMesh {
  // Three floats per entry in both arrays, which is why an entry count is the size divided by 3.
  std::vector<float> xyz, uv;
  std::vector<int> corners, uvCorners;
};

// The scene serves only to extract the arrays and matrices; all of that happens before the timed
// loop.
void BM_PlainJoin(benchmark::State& state) {
  const int n = int(state.range(0));
  C3DNodeArray nodes;
  C3DScene* scene = MakeScene(n, nodes);
  std::vector<PlainMesh> meshes(kNodes);
  std::vector<C4x4TMatrix<float>> matrices(kNodes);
  for (int k = 0; k < kNodes; ++k) {
    C3DGeomObject* g = nodes[k]->GetGeomObject();
    nodes[k]->GetNodeTM(0, matrices[size_t(k)], false);
    for (int p = 0; p < g->GetPointList()->GetSize(); ++p) {
      const auto* q = (*g->GetPointList())[p];
      meshes[size_t(k)].xyz.insert(meshes[size_t(k)].xyz.end(), {q->x, q->y, q->z});
      meshes[size_t(k)].uv.insert(meshes[size_t(k)].uv.end(), {float(p), float(p), 0});
    }
    for (unsigned int f = 0; f < g->GetFaceNbr(); ++f) {
      int count = 0;
      const int* c = g->GetFaceList()->GetIndexes(f, count);
      meshes[size_t(k)].corners.insert(meshes[size_t(k)].corners.end(), c, c + count);
      // The point corners are reused for the channel, which holds only because Grid writes equal
      // indices into both face lists.
      meshes[size_t(k)].uvCorners.insert(meshes[size_t(k)].uvCorners.end(), c, c + count);
    }
  }
  for (auto _ : state) {
    // Starts empty without reserving, so the growth of the arrays is measured too.
    PlainMesh out;
    for (int k = 0; k < kNodes; ++k) {
      const PlainMesh& m = meshes[size_t(k)];
      const auto& t = matrices[size_t(k)].m;
      // Both bases must be taken before this node's data is appended. With n = 8 a node has 81
      // points, so node 2 starts at 162 and its corner 10 becomes 172.
      const int base = int(out.xyz.size() / 3), uvBase = int(out.uv.size() / 3);
      for (size_t p = 0; p < m.xyz.size(); p += 3) {
        const float x = m.xyz[p], y = m.xyz[p + 1], z = m.xyz[p + 2];
        // Row times column vector, with the translation in the fourth column, where MakeScene put
        // it.
        out.xyz.push_back(t[0][0] * x + t[0][1] * y + t[0][2] * z + t[0][3]);
        out.xyz.push_back(t[1][0] * x + t[1][1] * y + t[1][2] * z + t[1][3]);
        out.xyz.push_back(t[2][0] * x + t[2][1] * y + t[2][2] * z + t[2][3]);
      }
      out.uv.insert(out.uv.end(), m.uv.begin(), m.uv.end());
      for (int c : m.corners) out.corners.push_back(c + base);
      for (int c : m.uvCorners) out.uvCorners.push_back(c + uvBase);
    }
    benchmark::DoNotOptimize(out.corners.data());
  }
  state.SetItemsProcessed(state.iterations() * kNodes * 2 * n * n);
  DeleteMe(scene);
}

}  // namespace

BENCHMARK(BM_ConcatenateNodes)->Arg(8)->Arg(32)->Arg(128);
BENCHMARK(BM_PlainJoin)->Arg(8)->Arg(32)->Arg(128);
