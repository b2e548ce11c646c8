// What the OpenGL 3 renderer's tests share: an off-screen view with the
// renderer the library gives, a temporary profile, and a layer that draws
// the triangles of the polygon objects it was flushed with in one flat
// colour per node, through the programs of the renderer.
#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "3dqorl/geometry/face_list.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/render/gl_matrix.h"
#include "3dqorl/render/layer_base.h"
#include "3dqorl/render/pass_uniforms.h"
#include "3dqorl/render/renderer_gl3.h"
#include "3dqorl/render/view_3d.h"
#include "3dqorl/scene/scene.h"
#include "bitmapqorl/io2d/magick_parser.h"
#include "qorltools/services/app_profile.h"

namespace gl3test {

namespace fs = std::filesystem;

// Draws each flushed node's triangles with the pass's program; counts its
// destructions and what it was flushed with.
class TriangleLayer : public C3DLayerBase {
 public:
  static inline int destroyed = 0;
  bool triangles = true;
  float colour[3] = {0.8f, 0.3f, 0.2f};
  // The largest corner count of the faces of each object flushed.
  std::vector<int> largestFace;

  explicit TriangleLayer(C3DRendererOpenGL3* renderer) : C3DLayerBase(renderer) {}
  ~TriangleLayer() override {
    ++destroyed;
    Release();
  }
  void Release() override {
    for (Run& run : runs_)
      if (run.buffer != 0) glDeleteBuffers(1, &run.buffer);
    runs_.clear();
  }
  void FlushScene(bool) override {
    Release();
    largestFace.clear();
  }
  bool CanDisplay(_OBJECT_KINDOF kind) override { return (kind & 5) != 0; }
  bool RequireTriangle() const override { return triangles; }
  void Flush3DObject(C3DSceneNode* node, C3DObject* object) override {
    if (object == nullptr || object->GetFaceList() == nullptr) return;
    const C3DFaceList& faces = *object->GetFaceList();
    const C3DPointList& points = *object->GetPointList();
    Run run{node, 0, 0};
    std::vector<float> records;
    int largest = 0;
    for (unsigned int f = 0; f < faces.GetSize(); ++f) {
      int count = 0;
      const int* corners = faces.GetIndexes(f, count);
      largest = std::max(largest, count);
      if (count != 3) continue;
      for (int k = 0; k < 3; ++k) {
        const C3DTPoint<float>& p = *points[corners[k]];
        float record[15] = {p.x, p.y, p.z};
        records.insert(records.end(), record, record + 15);
      }
    }
    largestFace.push_back(largest);
    run.count = int(records.size() / 15);
    glGenBuffers(1, &run.buffer);
    glBindBuffer(GL_ARRAY_BUFFER, run.buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(records.size() * sizeof(float)), records.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    runs_.push_back(run);
  }
  bool Render(float* projection, float* view, C3DView* glView, C3DShader* shader) override {
    using namespace gl3pass;
    if (!SetupPass(GetRenderer(), projection, view, glView, shader)) return false;
    Set3f(shader, C3DShader::AmbientColor, colour[0], colour[1], colour[2]);
    Set3f(shader, C3DShader::DiffuseColor, colour[0], colour[1], colour[2]);
    Set1f(shader, C3DShader::TransparencyFactor, 0);
    Set1i(shader, C3DShader::RenderFlat, 1);
    for (const Run& run : runs_) {
      if (run.node->IsFlagSet(1)) continue;
      C4x4TMatrix<float> tm;
      run.node->GetNodeTM(0, tm, false);
      const glmatrix::Mat model = glmatrix::FromRowMajor(tm);
      SetMatrix4(shader, C3DShader::ModelMatrix, model.data());
      Set1ui(shader, C3DShader::NodeUID32, run.node->GetNodeID32());
      glBindBuffer(GL_ARRAY_BUFFER, run.buffer);
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 60, nullptr);
      glDrawArrays(GL_TRIANGLES, 0, run.count);
      glDisableVertexAttribArray(0);
      glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    ClosePass();
    return true;
  }

 private:
  struct Run {
    C3DSceneNode* node;
    GLuint buffer;
    int count;
  };
  std::vector<Run> runs_;
};

// A temporary profile and an off-screen view of the given size.
class GL3Fixture : public testing::Test {
 protected:
  // The images of the renderer are read as the program reads them.
  static void SetUpTestSuite() {
    CMagickParser::InitMagick();
    CMagickParser::RegisterFiles();
  }
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("gl3_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    profile_.SetProfileFile(CXTString<wchar_t>((dir_ / "app.ini").c_str()));
    SetApplicationProfile(&profile_);
    SetRendererFactory(nullptr);
    TriangleLayer::destroyed = 0;
  }
  void TearDown() override {
    view_.reset();
    SetApplicationProfile(nullptr);
    fs::remove_all(dir_);
  }
  // Nullptr when the platform gives no OpenGL 3 renderer.
  C3DRendererOpenGL3* MakeView(int width, int height) {
    view_ = std::make_unique<C3DView>();
    if (view_->CreateMemoryRendering(width, height, 32) != 1) return nullptr;
    // Without a factory the library gives its OpenGL 3 renderer.
    auto* renderer = dynamic_cast<C3DRendererOpenGL3*>(view_->GetRenderer());
    if (renderer == nullptr) ADD_FAILURE() << "the view has no OpenGL 3 renderer";
    return renderer;
  }
  C3DView& View() { return *view_; }

  fs::path dir_;
  CApplicationProfile profile_;
  std::unique_ptr<C3DView> view_;
};

}  // namespace gl3test
