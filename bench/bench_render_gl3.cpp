// The OpenGL 3 renderer on Mesa's llvmpipe, off screen: frames per second
// of the sample scene and of a one-million-face sphere, beside a plain draw
// of the same vertex buffer with the same program; and the geometry
// layer's vertex-cache build of that sphere and its refill in place after
// a change, beside a plain copy of the same point and face arrays into
// records uploaded the same way.
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "3dqorl/geometry/face_list.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/objects/primitives.h"
#include "3dqorl/render/gl_matrix.h"
#include "3dqorl/render/layer_geom.h"
#include "3dqorl/render/pass_uniforms.h"
#include "3dqorl/render/renderer_gl3.h"
#include "3dqorl/render/view_3d.h"
#include "samples/sample_scene.h"

namespace {

constexpr int kSize = 256;

// An off-screen view on a scene, flushed; null without OpenGL 3.
struct Viewer {
  std::unique_ptr<C3DView> view = std::make_unique<C3DView>();
  C3DRendererOpenGL3* renderer = nullptr;
  explicit Viewer(C3DScene* scene) {
    SetRendererFactory(nullptr);
    if (view->CreateMemoryRendering(kSize, kSize, 32) != 1) return;
    renderer = dynamic_cast<C3DRendererOpenGL3*>(view->GetRenderer());
    view->SetScene(scene, GLUPDATE_FRAME);
    view->UpdateView(GLUPDATE_FLUSH_ALL);
  }
  ~Viewer() { view->DeleteMemoryRendering(); }
};

C3DScene* Sphere() {
  auto* scene = new C3DScene;
  // 2 x 500 x 1000 triangles.
  scene->AddNode(nullptr, new C3DSceneNode(CreateSphereObject(C3DTPoint<float>(0, 0, 0), 1.0, 500, 999, false, 0, 0)),
                 true);
  return scene;
}

void Frames(benchmark::State& state, C3DScene* scene) {
  Viewer v(scene);
  if (v.renderer == nullptr) {
    state.SkipWithError("no OpenGL 3 off screen");
    return;
  }
  CGLActivate active(v.view.get());
  for (auto _ : state) {
    v.view->RenderScene(nullptr);
    glFinish();
  }
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FrameSampleScene(benchmark::State& state) { Frames(state, sample::CreateSampleScene(1)); }
BENCHMARK(BM_FrameSampleScene)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameMillionFaces(benchmark::State& state) { Frames(state, Sphere()); }
BENCHMARK(BM_FrameMillionFaces)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same buffers with the same program, without the renderer's frame.
void BM_PlainDrawMillionFaces(benchmark::State& state) {
  Viewer v(Sphere());
  if (v.renderer == nullptr) {
    state.SkipWithError("no OpenGL 3 off screen");
    return;
  }
  CGLActivate active(v.view.get());
  auto* layer = dynamic_cast<C3DLayerGeom*>(v.renderer->GetLayer(C3DRendererOpenGL3::GL3_LAYER_GEOM));
  C3DShader* shader = v.renderer->GetShader(C3DRendererOpenGL3::GL3_SHADER_PHONG);
  // The frame's own camera and planes.
  v.view->InitClippingPlane();
  const GlViewSettings& s = v.view->GetViewSettings();
  const glmatrix::Mat P = glmatrix::Perspective(s.camera.GetFov(), s.aspectRatio, s.safeNear, s.safeFar);
  const glmatrix::Mat V = glmatrix::FromRowMajor(s.camera.GetViewMatrix()), M = glmatrix::Identity();
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glUseProgram(shader->GetProgram());
    gl3pass::SetMatrix4(shader, C3DShader::ProjectionMatrix, P.data());
    gl3pass::SetMatrix4(shader, C3DShader::ViewMatrix, V.data());
    gl3pass::SetMatrix4(shader, C3DShader::ModelMatrix, M.data());
    for (int i = 0; i < layer->GetCacheSize(); ++i) {
      CVertexData* data = layer->GetCacheEntry(i)->m_vertexData;
      if (data->GetChunkCount() > 1) {
        data->Draw();
      } else if (data->Bind(-1)) {
        data->Draw();
        data->Unbind();
      }
    }
    glUseProgram(0);
    glFinish();
  }
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainDrawMillionFaces)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VertexCacheBuild(benchmark::State& state) {
  C3DScene* scene = Sphere();
  Viewer v(scene);
  if (v.renderer == nullptr) {
    state.SkipWithError("no OpenGL 3 off screen");
    return;
  }
  CGLActivate active(v.view.get());
  C3DLayerGeom layer(v.renderer, false);
  C3DSceneNode* node = scene->GetChildNode(scene->GetRoot());
  C3DObject* object = *node->GetBaseObject();
  for (auto _ : state) {
    layer.FlushScene(false);
    layer.Flush3DObject(node, object);
    glFinish();
  }
  state.counters["faces/s"] =
      benchmark::Counter(double(state.iterations()) * object->GetFaceList()->GetSize(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VertexCacheBuild)->Unit(benchmark::kMillisecond)->UseRealTime();

// The flush of a node whose geometry changed but kept its materials (a
// multiresolution object replayed to another ratio): its runs are refilled
// in their arrays and buffers.
void BM_VertexCacheUpdate(benchmark::State& state) {
  C3DScene* scene = Sphere();
  Viewer v(scene);
  if (v.renderer == nullptr) {
    state.SkipWithError("no OpenGL 3 off screen");
    return;
  }
  CGLActivate active(v.view.get());
  C3DLayerGeom layer(v.renderer, false);
  C3DSceneNode* node = scene->GetChildNode(scene->GetRoot());
  C3DObject* object = *node->GetBaseObject();
  layer.Flush3DObject(node, object);
  for (auto _ : state) {
    layer.InvalidateNode(node);
    layer.Flush3DObject(node, object);
    glFinish();
  }
  state.counters["faces/s"] =
      benchmark::Counter(double(state.iterations()) * object->GetFaceList()->GetSize(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VertexCacheUpdate)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same corners copied into 60-byte records and uploaded once.
void BM_PlainCopyMillionFaces(benchmark::State& state) {
  C3DScene* scene = Sphere();
  Viewer v(scene);
  if (v.renderer == nullptr) {
    state.SkipWithError("no OpenGL 3 off screen");
    return;
  }
  CGLActivate active(v.view.get());
  C3DObject* object = *scene->GetChildNode(scene->GetRoot())->GetBaseObject();
  const C3DFaceList& faces = *object->GetFaceList();
  const C3DPointList& points = *object->GetPointList();
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  for (auto _ : state) {
    std::vector<ZorvVertexP_TN_UV_VC> records(size_t(faces.GetSize()) * 3);
    size_t n = 0;
    for (unsigned int f = 0; f < faces.GetSize(); ++f) {
      int count = 0;
      const int* corners = faces.GetIndexes(f, count);
      if (count != 3) continue;
      for (int k = 0; k < 3; ++k) {
        const C3DTPoint<float>& p = *points[corners[k]];
        ZorvVertexP_TN_UV_VC& r = records[n++];
        r.position[0] = p.x, r.position[1] = p.y, r.position[2] = p.z;
      }
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n * sizeof(ZorvVertexP_TN_UV_VC)), records.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glFinish();
  }
  glDeleteBuffers(1, &buffer);
  state.counters["faces/s"] =
      benchmark::Counter(double(state.iterations()) * faces.GetSize(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainCopyMillionFaces)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
