// Normal unification: closed boxes in every state of orientation, parts
// that touch at a point, bundles that cannot be worked on, and a reference
// mesh with scrambled faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "3dqorl/geometry/face_orientation.h"
#include "3dqorl/geometry/geom_info.h"
#include "test_face_mesh_support.h"
#include "test_obj_reader.h"

namespace {

using Corners = std::vector<std::vector<int>>;

// A bundle over its own points and faces.
struct OrientMesh : meshtest::Mesh {
  using Mesh::Mesh;

  std::vector<int> CornersOf(unsigned int f) const {
    int n = 0;
    const int* c = faces->GetIndexes(f, n);
    return std::vector<int>(c, c + n);
  }
  void FlipFace(unsigned int f) {
    C3DFace view;
    faces->GetFace(f, view);
    view.Flip();
  }
  C3DTVector<float> Normal(unsigned int f) {
    C3DFace view;
    C3DTVector<float> n;
    faces->GetFace(f, view);
    view.GetNormal(&info, n, true);
    return n;
  }
  // The faces whose bit is set.
  static std::vector<unsigned int> SetBits(const CBitArray& bits) {
    std::vector<unsigned int> out;
    for (unsigned int i = 0; i < bits.GetSize(); ++i)
      if (bits.GetAt(i)) out.push_back(i);
    return out;
  }
};

// The unit cube, each quad counter-clockwise seen from outside.
const std::vector<float> kCube = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
const Corners kCubeFaces = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};

// True when every edge used by exactly two faces is run in opposite
// directions by them.
bool ConsistentlyOriented(const CFaceList& faces) {
  std::map<std::pair<int, int>, int> directed;
  for (unsigned int f = 0; f < faces.GetSize(); ++f) {
    int n = 0;
    const int* c = faces.GetIndexes(f, n);
    for (int k = 0; k < n; ++k) ++directed[{c[k], c[(k + 1) % n]}];
  }
  for (const auto& [edge, count] : directed) {
    const auto back = directed.find({edge.second, edge.first});
    const int reverse = back == directed.end() ? 0 : back->second;
    // Manifold edges only: one use each way, never two the same way.
    if (count + reverse == 2 && count != 1) return false;
  }
  return true;
}

}  // namespace

TEST(FaceOrientation, BoxInEveryState) {
  struct Case {
    const char* what;
    std::vector<unsigned int> flippedBefore;
    std::vector<unsigned int> bits;
  };
  const Case cases[] = {
      {"outward", {}, {}},
      {"one face turned", {3}, {3}},
      {"inward", {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}},
      // The walk from face 0 turns face 5 inward with the others, the
      // outward test turns everything: face 5 ends with its bit clear.
      {"inward but the last face", {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OrientMesh m(kCube, kCubeFaces);
    for (unsigned int f = 0; f < 6; ++f) {
      // The fixture faces outward.
      C3DTVector<float> n = m.Normal(f);
      C3DTPoint<float> centre;
      C3DFace view;
      m.faces->GetFace(f, view);
      view.GetCenter(&m.info, centre);
      ASSERT_GT(n * C3DTVector<float>(centre.x - 0.5f, centre.y - 0.5f, centre.z - 0.5f), 0.0);
    }
    for (unsigned int f : c.flippedBefore) m.FlipFace(f);
    CBitArray flipped;
    ASSERT_TRUE(m.faces->UnifyNormals(&m.info, flipped));
    ASSERT_EQ(flipped.GetSize(), 6u);
    EXPECT_EQ(OrientMesh::SetBits(flipped), c.bits);
    for (unsigned int f = 0; f < 6; ++f) EXPECT_EQ(m.CornersOf(f), kCubeFaces[f]) << f;
  }
}

TEST(FaceOrientation, PartsTouchingAtAPoint) {
  // Two triangles of the plane z = 0 meeting at the origin, their sides
  // along the axes there, the second turned the other way.
  OrientMesh flat({0, 0, 0, 1, 0, 0, 0, 1, 0, -1, 0, 0, 0, -1, 0}, {{0, 1, 2}, {0, 4, 3}});
  CBitArray flipped;
  ASSERT_TRUE(flat.faces->UnifyNormals(&flat.info, flipped));
  EXPECT_NEAR(flat.Normal(0) * flat.Normal(1), 1.0, 1e-6);

  // The second triangle stood upright: beyond the plane limit it keeps the
  // orientation of its own walk relative to the first.
  OrientMesh upright({0, 0, 0, 1, 0, 0, 0, 1, 0, -1, 0, 0, 0, 0, 1}, {{0, 1, 2}, {0, 3, 4}});
  const C3DTVector<float> before0 = upright.Normal(0), before1 = upright.Normal(1);
  ASSERT_TRUE(upright.faces->UnifyNormals(&upright.info, flipped));
  // Either nothing turned or, by the outward test, both.
  const std::vector<unsigned int> bits = OrientMesh::SetBits(flipped);
  EXPECT_TRUE(bits.empty() || bits == (std::vector<unsigned int>{0, 1}));
  const double sign = bits.empty() ? 1.0 : -1.0;
  EXPECT_NEAR(upright.Normal(0) * before0, sign, 1e-6);
  EXPECT_NEAR(upright.Normal(1) * before1, sign, 1e-6);
}

TEST(FaceOrientation, NothingToWorkOn) {
  // Without faces: true, no bits.
  OrientMesh empty({0, 0, 0}, Corners{});
  CBitArray flipped;
  flipped.SetSize(4, true);
  EXPECT_TRUE(empty.faces->UnifyNormals(&empty.info, flipped));
  EXPECT_EQ(flipped.GetSize(), 0u);

  // A bundle that is missing or does not hold the list: refused untouched.
  OrientMesh m(kCube, kCubeFaces);
  m.FlipFace(2);
  EXPECT_FALSE(m.faces->UnifyNormals(nullptr, flipped));
  EXPECT_EQ(flipped.GetSize(), 6u);
  EXPECT_FALSE(flipped.IsOneSet(true));
  CGeomInfo noPoints(m.faces.get(), nullptr);
  EXPECT_FALSE(m.faces->UnifyNormals(&noPoints, flipped));
  m.faces->SetFaceSize(5, 4)[3] = 40;
  EXPECT_FALSE(m.faces->UnifyNormals(&m.info, flipped));
  EXPECT_EQ(m.CornersOf(2), (std::vector<int>{4, 5, 1, 0}));
}

TEST(FaceOrientation, ScrambledReferenceMesh) {
  for (const char* name : {"fandisk.obj", "cow.obj"}) {
    SCOPED_TRACE(name);
    objtest::ObjMesh obj;
    if (!objtest::ReadObj(objtest::MeshFolder() + name, obj)) GTEST_SKIP() << "reference meshes absent";
    OrientMesh m(obj.xyz, obj.faces);
    const unsigned int n = m.faces->GetSize();
    ASSERT_TRUE(ConsistentlyOriented(*m.faces));
    // Every seventh face turned over.
    for (unsigned int f = 0; f < n; f += 7) m.FlipFace(f);
    CBitArray flipped;
    ASSERT_TRUE(m.faces->UnifyNormals(&m.info, flipped));
    EXPECT_TRUE(ConsistentlyOriented(*m.faces));
    // The bits tell exactly which faces differ from the scrambled input.
    OrientMesh scrambled(obj.xyz, obj.faces);
    for (unsigned int f = 0; f < n; f += 7) scrambled.FlipFace(f);
    for (unsigned int f = 0; f < n; ++f) {
      const bool same = m.CornersOf(f) == scrambled.CornersOf(f);
      ASSERT_EQ(flipped.GetAt(f), !same) << f;
    }
    // These meshes face outward: the stored orientation comes back.
    for (unsigned int f = 0; f < n; ++f) ASSERT_EQ(m.CornersOf(f), obj.faces[f]) << f;
  }
}
