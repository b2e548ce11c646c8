// The fixed-pipeline renderer on llvmpipe, off screen: a full flush that
// compiles a large object's solid and wire lists against compiling the same
// triangles and line loops straight from the face list, a frame that calls the lists against an immediate-mode frame, and a
// click pick in GL selection mode against the plain frame it renders.
#include <GL/glew.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/primitives.h"
#include "3dqorl/render/gl2_renderer.h"
#include "3dqorl/render/view_3d.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"
#include "qorltools/services/app_profile.h"

namespace {

constexpr int kSize = 256;

// A view over one sphere of 2·rings·(rings + 1) triangles.
struct Bench {
  std::filesystem::path dir;
  CApplicationProfile profile;
  C3DScene* scene = new C3DScene;
  C3DView* view = nullptr;
  C3DGeomObject* sphere = nullptr;
  explicit Bench(int rings)
      : dir(std::filesystem::temp_directory_path() / ("bench_gl2_" + std::to_string(getpid()))) {
    std::filesystem::create_directories(dir);
    profile.SetProfileFile(CXTString<wchar_t>((dir / "app.ini").c_str()));
    SetApplicationProfile(&profile);
    profile.WriteProfileInt(L"Render", L"GL2", 1);
    SetRendererFactory(&CreateFixedPipelineRenderer);
    view = new C3DView;  // after the factory, which chooses its renderer
    C3DMaterial* m = scene->GetMaterials().CreateNewMaterial();
    m->SetDiffuseColor(0, CRGBColor(200, 80, 40));
    auto* node = new C3DSceneNode(CreateSphereObject({0, 0, 0}, 1, rings, rings, false, m->GetMaterialID(), 1));
    scene->AddNode(nullptr, node, true);
    sphere = node->GetGeomObject();
    view->CreateMemoryRendering(kSize, kSize, 32);
    view->SetScene(scene, GLUPDATE_FRAME);
    view->UpdateView(GLUPDATE_FLUSH_ALL);
  }
  ~Bench() {
    view->DeleteMemoryRendering();
    delete view;
    DeleteMe(scene);
    SetRendererFactory(nullptr);
    SetApplicationProfile(nullptr);
    std::filesystem::remove_all(dir);
  }
  long long Triangles() const { return sphere->GetFaceList()->GetSize(); }
  // The plain reference: every triangle with a flat normal, straight to GL.
  void Immediate() const {
    auto* faces = static_cast<C3DFaceList*>(sphere->GetFaceList());
    auto* points = static_cast<C3DPointList*>(sphere->GetPointList());
    glBegin(GL_TRIANGLES);
    for (unsigned int i = 0; i < faces->GetSize(); ++i) {
      int n = 0;
      const int* c = faces->GetIndexes(i, n);
      if (n != 3) continue;
      const C3DTPoint<float>&a = *(*points)[c[0]], &b = *(*points)[c[1]], &d = *(*points)[c[2]];
      const float u[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, v[3] = {d.x - a.x, d.y - a.y, d.z - a.z};
      glNormal3f(u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]);
      glVertex3fv(&a.x), glVertex3fv(&b.x), glVertex3fv(&d.x);
    }
    glEnd();
  }
  // The wire reference: one line loop per triangle.
  void ImmediateWire() const {
    auto* faces = static_cast<C3DFaceList*>(sphere->GetFaceList());
    auto* points = static_cast<C3DPointList*>(sphere->GetPointList());
    for (unsigned int i = 0; i < faces->GetSize(); ++i) {
      int n = 0;
      const int* c = faces->GetIndexes(i, n);
      glBegin(GL_LINE_LOOP);
      for (int k = 0; k < n; ++k) glVertex3fv(&(*points)[c[k]]->x);
      glEnd();
    }
  }
};

void BM_FlushLists(benchmark::State& state) {
  Bench b(int(state.range(0)));
  CGLActivate active(b.view);
  for (auto _ : state) {
    b.view->UpdateView(GLUPDATE_FLUSH_ALL);
    glFinish();
  }
  state.SetItemsProcessed(state.iterations() * b.Triangles());
}
BENCHMARK(BM_FlushLists)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_ImmediateSend(benchmark::State& state) {
  Bench b(int(state.range(0)));
  CGLActivate active(b.view);
  const unsigned int lists = glGenLists(2);
  for (auto _ : state) {
    // The same sends as the flush's solid and wire lists.
    glNewList(lists, GL_COMPILE);
    b.Immediate();
    glEndList();
    glNewList(lists + 1, GL_COMPILE);
    b.ImmediateWire();
    glEndList();
    glFinish();
  }
  glDeleteLists(lists, 2);
  state.SetItemsProcessed(state.iterations() * b.Triangles());
}
BENCHMARK(BM_ImmediateSend)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_FrameFromLists(benchmark::State& state) {
  Bench b(int(state.range(0)));
  CGLActivate active(b.view);
  for (auto _ : state) {
    b.view->RenderScene(nullptr);
    glFinish();
  }
  state.SetItemsProcessed(state.iterations() * b.Triangles());
}
BENCHMARK(BM_FrameFromLists)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_FrameImmediate(benchmark::State& state) {
  Bench b(int(state.range(0)));
  CGLActivate active(b.view);
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    b.Immediate();
    glFinish();
  }
  state.SetItemsProcessed(state.iterations() * b.Triangles());
}
BENCHMARK(BM_FrameImmediate)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_PickClick(benchmark::State& state) {
  Bench b(int(state.range(0)));
  C3DNodeArray picked;
  const CXRect click(kSize / 2, kSize / 2, kSize / 2, kSize / 2);
  for (auto _ : state) {
    b.view->GetRenderer()->SelectNodesFromRect(&picked, click, 0);
    benchmark::DoNotOptimize(picked.GetSize());
  }
  if (picked.GetSize() != 1) state.SkipWithError("nothing picked");
  state.SetItemsProcessed(state.iterations() * b.Triangles());
}
BENCHMARK(BM_PickClick)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
