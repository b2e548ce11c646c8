// The bundled sample scene: a small still life made from the primitive
// generators and the scene model, with enough faces to be worth reducing
// (about 32,000 at detail 1; the face counts grow with the square of the
// detail).
//
//   "Ground"             a wavy plane, texture coordinates, material "Ground"
//   "Sphere"             texture coordinates, material "Red"
//   "Capsule"            material "Blue"
//   "Cube"               a box of six subdivided sides, welded along the
//                        edges, with texture coordinates per side, explicit
//                        normals (one per side) and two materials (the four
//                        upright sides "Red", top and bottom "Blue")
//   "Cylinder"           capped, texture coordinates, material "Blue"
//   "Leaning cone"       a cone whose apex leans towards +x, material "Red"
//   "Mirrored cone"      its own copy of the leaning cone, placed by a node
//                        matrix that mirrors x (negative determinant)
//   "Camera", "Sun"      a camera looking at the scene and a directional
//                        light
#pragma once

#include <cmath>
#include <utility>
#include <vector>

#include "3dqorl/geometry/channel_lists.h"
#include "3dqorl/geometry/vector_list.h"
#include "3dqorl/objects/camera.h"
#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/light.h"
#include "3dqorl/scene/keyframe.h"
#include "3dqorl/scene/primitives.h"
#include "3dqorl/scene/scene.h"

namespace sample {

inline constexpr unsigned int kMinDetail = 1, kMaxDetail = 8;

// The material ids the scene's objects use.
struct Materials {
  unsigned int ground = kNoMaterialID, red = kNoMaterialID, blue = kNoMaterialID;
};

inline unsigned int AddMaterial(C3DScene& scene, const wchar_t* name, const CRGBColor& diffuse) {
  unsigned int id = kNoMaterialID;
  C3DMaterial* material = scene.GetMaterials().CreateNewMaterial(id);
  material->SetName(name);
  material->SetDiffuseColor(0, diffuse);
  material->SetAmbientColor(0, CRGBColor(diffuse.r / 4, diffuse.g / 4, diffuse.b / 4));
  return material->GetMaterialID();
}

inline void SetNodeMatrix(C3DSceneNode& node, const C4x4TMatrix<float>& matrix) {
  static_cast<C3DMatrixKey*>(node.CreateKey(0, kKeyIDMatrix))->SetMatrix(matrix);
}

inline C4x4TMatrix<float> Translation(float x, float y, float z) {
  C4x4TMatrix<float> m;
  m.m[0][3] = x, m.m[1][3] = y, m.m[2][3] = z;
  return m;
}

// Adds node below the root, named name; null nodes are skipped.
inline C3DSceneNode* Place(C3DScene& scene, C3DSceneNode* node, const wchar_t* name) {
  if (node == nullptr) return nullptr;
  node->SetName(name);
  scene.AddNode(nullptr, node, true);
  return node;
}

// A box of side `size` centred on the origin, each side an n x n grid of
// quadrangles facing outward; the points on the edges are shared. Texture
// coordinates run 0..1 over every side; the explicit normals give each side
// its own flat normal.
inline C3DObject* CreateSubdividedBox(float size, int n, unsigned int sideMaterial, unsigned int capMaterial) {
  const int row = n + 1;
  std::vector<int> lattice(size_t(row) * row * row, -1);
  const auto cell = [&](int a, int b, int c) -> int& { return lattice[(size_t(a) * row + b) * row + c]; };
  int points = 0;
  for (int a = 0; a <= n; ++a)
    for (int b = 0; b <= n; ++b)
      for (int c = 0; c <= n; ++c)
        if (a == 0 || a == n || b == 0 || b == n || c == 0 || c == n) cell(a, b, c) = points++;
  const int faces = 6 * n * n;
  const int uvPerSide = row * row;
  auto* object = new C3DObject;
  object->Init(points, faces, 4, 1, 6 * uvPerSide, kNoChannelID);

  C3DPointList& list = *object->GetPointList();
  const float step = size / float(n), half = size / 2;
  for (int a = 0; a <= n; ++a)
    for (int b = 0; b <= n; ++b)
      for (int c = 0; c <= n; ++c)
        if (const int p = cell(a, b, c); p >= 0) list[p]->Set(a * step - half, b * step - half, c * step - half);

  CUVWFaceList* uvFaces = nullptr;
  CUVWPointList* uvPoints = nullptr;
  object->GetChannels()->GetUVWChannelByIndex(0, uvFaces, uvPoints);
  auto* normals = static_cast<CSpecNormalChannel*>(object->GetChannels()->AddChannel(CHANNEL_EXPLICIT_NORMAL, kNoChannelID));
  C3DVectorList& vectors = *normals->GetNormalVectorList();
  vectors.SetSize(6);
  CNormalFaceList& normalFaces = *normals->GetNormalFaceList();
  normalFaces.SetSize(faces, CFaceList::SETSIZE_NORMAL, 4);

  C3DFaceList& faceList = *object->GetFaceList();
  int f = 0;
  for (int axis = 0; axis < 3; ++axis)
    for (int high = 0; high < 2; ++high) {
      const int side = axis * 2 + high;
      C3DTVector<float>& normal = *vectors[side];
      normal.Set(0, 0, 0);
      normal[axis] = high ? 1.0f : -1.0f;
      // The grid runs along the next two axes, which face +axis.
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      const auto at = [&](int i, int j) {
        int xyz[3];
        xyz[axis] = high ? n : 0, xyz[u] = i, xyz[v] = j;
        return cell(xyz[0], xyz[1], xyz[2]);
      };
      const int uvFirst = side * uvPerSide;
      for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
          static_cast<CUVWPoint*>((*uvPoints)[uvFirst + i * row + j])->Init(float(i) / n, float(j) / n, 0);
      const unsigned int material = axis == 1 ? capMaterial : sideMaterial;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j, ++f) {
          int corners[4] = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
          int uv[4] = {uvFirst + i * row + j, uvFirst + (i + 1) * row + j, uvFirst + (i + 1) * row + j + 1,
                       uvFirst + i * row + j + 1};
          if (!high) std::swap(corners[1], corners[3]), std::swap(uv[1], uv[3]);
          int* c = faceList.SetFaceSize(unsigned(f), 4);
          int* t = uvFaces->SetFaceSize(unsigned(f), 4);
          int* nc = normalFaces.SetFaceSize(unsigned(f), 4);
          for (int k = 0; k < 4; ++k) c[k] = corners[k], t[k] = uv[k], nc[k] = side;
          faceList.SetFaceMaterial(unsigned(f), material);
        }
    }
  object->Invalidate(UPDATE_POINTS | UPDATE_FACES | UPDATE_CHANNELS, true);
  return object;
}

// A cone whose apex leans lean units towards +x, rows shifted in step.
inline C3DObject* CreateLeaningCone(unsigned int segments, unsigned int rows, float lean, unsigned int material) {
  C3DObject* cone = CreateConeObject(C3DTPoint<float>(0, 0, 0), 1.0, 2.5, segments, rows, true, material, kNoChannelID);
  if (cone == nullptr) return nullptr;
  C3DPointList& points = *cone->GetPointList();
  for (int i = 0; i < points.GetSize(); ++i) points[i]->x += lean * points[i]->y / 2.5f;
  cone->Invalidate(UPDATE_POINTS, true);
  return cone;
}

// The sample scene at a detail of kMinDetail to kMaxDetail (held to that
// range); the caller owns it (DeleteMe).
inline C3DScene* CreateSampleScene(unsigned int detail = 1) {
  const unsigned int d = detail < kMinDetail ? kMinDetail : detail > kMaxDetail ? kMaxDetail : detail;
  C3DScene* scene = C3DScene::Create();
  Materials m;
  m.ground = AddMaterial(*scene, L"Ground", CRGBColor(110, 130, 90));
  m.red = AddMaterial(*scene, L"Red", CRGBColor(200, 40, 30));
  m.blue = AddMaterial(*scene, L"Blue", CRGBColor(40, 70, 200));

  // Ground: gentle waves, so that reducing it has something to keep.
  if (C3DSceneNode* ground = Place(*scene,
                                   CreatePlane(C3DTPoint<float>(0, -1.5f, 0), C3DTVector<float>(0, 1, 0), 16, 16,
                                               64 * d, 64 * d, true, m.ground, kNoChannelID),
                                   L"Ground")) {
    C3DGeomObject* object = ground->GetGeomObject();
    C3DPointList& points = *object->GetPointList();
    for (int i = 0; i < points.GetSize(); ++i) {
      C3DTPoint<float>& p = *points[i];
      p.y += 0.25f * std::sin(p.x * 0.9f) * std::cos(p.z * 0.7f);
    }
    object->Invalidate(UPDATE_POINTS, true);
  }

  Place(*scene, CreateSphere(C3DTPoint<float>(-4, 0, 0), 1.5, int(48 * d), int(96 * d), true, m.red, kNoChannelID),
        L"Sphere");
  Place(*scene, CreateCapsule(C3DTPoint<float>(0, 0, 0), 0.8f, 3.2f, 64 * d, 16 * d, 16 * d, AXIS_Y, m.blue),
        L"Capsule");

  C3DSceneNode* cube = Place(*scene, new C3DSceneNode(CreateSubdividedBox(2.0f, int(32 * d), m.red, m.blue)), L"Cube");
  SetNodeMatrix(*cube, Translation(4, 0, 0));

  Place(*scene, CreateCylinder(C3DTPoint<float>(0, 0, 4), 0.7, 2.5, 64 * d, 24 * d, true, true, m.blue, kNoChannelID),
        L"Cylinder");

  C3DSceneNode* cone = Place(*scene, new C3DSceneNode(CreateLeaningCone(64 * d, 24 * d, 0.8f, m.red)), L"Leaning cone");
  SetNodeMatrix(*cone, Translation(4, -1.5f, 4));
  C3DSceneNode* mirrored =
      Place(*scene, new C3DSceneNode(CreateLeaningCone(64 * d, 24 * d, 0.8f, m.red)), L"Mirrored cone");
  C4x4TMatrix<float> mirror = Translation(-4, -1.5f, 4);
  mirror.m[0][0] = -1;  // x mirrored
  SetNodeMatrix(*mirrored, mirror);

  auto* camera = new C3DCamera;
  camera->SetFov(0.9);
  camera->SetAspectRatio(16.0 / 9.0);
  camera->SetNearFarClip(0.1, 100);
  C3DSceneNode* cameraNode = Place(*scene, new C3DSceneNode(camera), L"Camera");
  C4x4TMatrix<float> place;
  if (C3DCamera::PositionMatrix(place, C3DTPoint<float>(0, 6, 14), C3DTPoint<float>(0, 0, 0),
                                C3DTVector<float>(0, 1, 0)))
    SetNodeMatrix(*cameraNode, place);

  auto* sun = new C3DLight;
  sun->SetLightKind(LIGHT_DIRECTIONAL);
  sun->SetColor(CRGBColor(255, 244, 220));
  sun->SetIntensity(1.2);
  C3DSceneNode* sunNode = Place(*scene, new C3DSceneNode(sun), L"Sun");
  SetNodeMatrix(*sunNode, Translation(6, 10, 6));
  return scene;
}

}  // namespace sample
