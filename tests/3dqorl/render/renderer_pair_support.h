// Two renderers side by side: one frame of a scene by the fixed pipeline
// or by the OpenGL 3 renderer, framed the same way, read back as the
// program reads its pictures.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/render/gl2_renderer.h"
#include "3dqorl/render/view_3d.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "qorltools/services/app_profile.h"
#include "tests/3dqorl/scene/scene_archive_support.h"

namespace rendererpair {

namespace fs = std::filesystem;

constexpr int kSize = 120;
// Smoothing angles are kept in radians.
constexpr float kRadiansPerDegree = 3.14159265f / 180;

struct Picture {
  int width = 0, height = 0;
  std::vector<rgbaPixel> pixels;
  const rgbaPixel& At(int x, int y) const { return pixels[size_t(y) * width + x]; }
  bool Covered(int x, int y) const {
    const rgbaPixel& p = At(x, y);
    return p.r + p.g + p.b > 24;
  }
};

class RendererPair : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("gl2_geometry_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    profile_.SetProfileFile(CXTString<wchar_t>((dir_ / "app.ini").c_str()));
    SetApplicationProfile(&profile_);
    scene_ = new C3DScene;
  }
  void TearDown() override {
    DeleteMe(scene_);
    SetRendererFactory(nullptr);
    SetApplicationProfile(nullptr);
    fs::remove_all(dir_);
  }
  // One frame of the scene by the fixed pipeline (gl2) or the OpenGL 3
  // renderer, framed the same way; empty when the renderer is missing.
  Picture Render(bool gl2, unsigned long long extraFlags = 0, unsigned long long clearedFlags = 0) {
    profile_.WriteProfileInt(L"Render", L"GL2", gl2 ? 1 : 0);
    SetRendererFactory(gl2 ? &CreateFixedPipelineRenderer : nullptr);
    Picture picture;
    C3DView view;
    if (view.CreateMemoryRendering(kSize, kSize, 32) != 1) return picture;
    const bool isGL2 = view.GetRendererClass() == C3DRendererOpenGL2::kRendererClass;
    if (isGL2 != gl2) {
      view.DeleteMemoryRendering();
      return picture;
    }
    view.SetScene(scene_, GLUPDATE_FRAME);
    view.SetBackgroundColor(0, 0, 0);
    GlViewSettings s = view.GetViewSettings();
    s.changeMask = GlViewSettings::GLVS_APPLY_FLAGS;
    s.viewFlags = (GLVIEW_DEFAULT_FLAGS | extraFlags) & ~clearedFlags;
    view.SetViewSettings(s);
    view.UpdateView(GLUPDATE_FLUSH_ALL);
    if (Bitmap* b = view.CreateBitmapFromScene()) {
      picture.width = b->GetWidth(), picture.height = b->GetHeight();
      for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
          picture.pixels.push_back(static_cast<const rgbaPixel*>(b->GetLine(y))[x]);
      DeleteMe(b);
    }
    view.SetScene(nullptr, 0);
    view.DeleteMemoryRendering();
    return picture;
  }
  unsigned int Material(const CRGBColor& colour) {
    C3DMaterial* m = scene_->GetMaterials().CreateNewMaterial();
    m->SetDiffuseColor(0, colour);
    m->SetAmbientColor(0, colour);
    return m->GetMaterialID();
  }
  // One polygon over (x, z) corners in the ground plane, which the framed
  // view looks at from the front.
  C3DSceneNode* Polygon(const std::vector<std::pair<float, float>>& corners, unsigned int material) {
    auto* points = new C3DPointList;
    points->SetSize(int(corners.size()));
    for (size_t k = 0; k < corners.size(); ++k) (*points)[int(k)]->Set(corners[k].first, 0, corners[k].second);
    auto* faces = new C3DFaceList;
    faces->SetSize(1);
    int* index = faces->SetFaceSize(0, int(corners.size()));
    for (size_t k = 0; k < corners.size(); ++k) index[k] = int(k);
    faces->SetFaceMaterial(0, material);
    return scenetest::Add(*scene_, nullptr, L"polygon", new C3DObject(points, faces, nullptr));
  }

  fs::path dir_;
  CApplicationProfile profile_;
  C3DScene* scene_ = nullptr;
};

// The covered pixels' bounding box and count.
struct Coverage {
  int left = kSize, top = kSize, right = -1, bottom = -1, count = 0;
};
inline Coverage CoverageOf(const Picture& p) {
  Coverage c;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (p.Covered(x, y)) {
        c.left = std::min(c.left, x), c.right = std::max(c.right, x);
        c.top = std::min(c.top, y), c.bottom = std::max(c.bottom, y);
        ++c.count;
      }
  return c;
}


// The shades of the picture's inner pixels (those whose eight neighbours
// are covered too, so that no edge blend counts): how many distinct
// colours, to 4 levels, at least 8 pixels show.
inline int InnerShades(const Picture& p) {
  std::map<int, int> shades;
  for (int y = 1; y + 1 < p.height; ++y)
    for (int x = 1; x + 1 < p.width; ++x) {
      bool inner = true;
      for (int dy = -1; dy <= 1 && inner; ++dy)
        for (int dx = -1; dx <= 1 && inner; ++dx) inner = p.Covered(x + dx, y + dy);
      if (!inner) continue;
      const rgbaPixel& c = p.At(x, y);
      ++shades[(c.r / 4) << 16 | (c.g / 4) << 8 | (c.b / 4)];
    }
  int n = 0;
  for (const auto& [shade, count] : shades) n += count >= 8 ? 1 : 0;
  return n;
}

}  // namespace rendererpair
