// Subdivision patches: the level rules, Loop and Catmull-Clark refinement of
// the cage, the channels that follow it, the refined object's life cycle,
// copies, the stored form and malformed cages.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <cmath>
#include <vector>

#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/objects/patch.h"
#include "3dqorl/objects/subdivision.h"
#include "held_object.h"
#include "object_test_support.h"
#include "qorltools/runtime/xexception.h"
#include "tests/3dqorl/geometry_test_support.h"

using namespace objecttest;

namespace {

const C3DTPoint<float>& PointOf(const C3DGeomObject& object, int i) { return *(*object.GetPointList())[i]; }

// Whether object has a point within tolerance of (x, y, z).
bool HasPoint(const C3DGeomObject& object, float x, float y, float z, float tolerance = 1e-6f) {
  for (int i = 0; i < int(object.GetPointNbr()); ++i) {
    const C3DTPoint<float>& p = PointOf(object, i);
    if (std::fabs(p.x - x) <= tolerance && std::fabs(p.y - y) <= tolerance && std::fabs(p.z - z) <= tolerance)
      return true;
  }
  return false;
}

C3DObject* Refined(C3DPatch& patch) { return static_cast<C3DObject*>(*patch.GetFinalObject(false)); }

// Two triangles sharing the edge (1, 2), not in one plane.
C3DPatch* TwoTriangles() { return MakePatch({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1}, {{0, 1, 2}, {1, 3, 2}}); }

// The closed cube [-1, 1]^3 of six outward quadrangles.
C3DPatch* Cube() {
  return MakePatch({-1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1, -1, -1, 1, 1, -1, 1, 1, 1, 1, -1, 1, 1},
                   {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}});
}

// The flat grid [0, n] x [0, 1] of unit quadrangles, or of two triangles
// per cell.
C3DPatch* FlatGrid(int n, bool triangles) {
  std::vector<float> xyz;
  std::vector<std::vector<int>> faces;
  for (int j = 0; j <= 1; ++j)
    for (int i = 0; i <= n; ++i) xyz.insert(xyz.end(), {float(i), float(j), 0});
  for (int i = 0; i < n; ++i) {
    const int a = i, b = i + 1, c = n + 1 + i, d = c + 1;
    if (triangles) {
      faces.push_back({a, b, d});
      faces.push_back({a, d, c});
    } else {
      faces.push_back({a, b, d, c});
    }
  }
  return MakePatch(xyz, faces);
}

// Texture coordinates (x, y) of every corner, each face with values of its
// own so that every edge is a seam.
CChannel* AddPlanarUVW(C3DGeomObject& object) {
  CChannel* channel = AddUVW(object, 100);
  int value = 0;
  for (unsigned int f = 0; f < object.GetFaceNbr(); ++f)
    for (int k : Corners(*object.GetFaceList(), f)) {
      const C3DTPoint<float>& p = PointOf(object, k);
      *static_cast<CUVWPoint*>((*channel->GetPointList())[value++]) = CUVWPoint(p.x, p.y, 0);
    }
  return channel;
}

}  // namespace

TEST(Patch, LevelRules) {
  Held<C3DPatch> patch(TwoTriangles());
  EXPECT_EQ(patch->GetLevel(), C3DPatch::kLevelNotSet);
  patch->SetLevel(12);
  EXPECT_EQ(patch->GetLevel(), 8);
  patch->SetLevel(1);
  C3DBaseObject* refined = patch->GetFinalObject(false);
  ASSERT_NE(refined, patch.object);
  EXPECT_EQ(refined->GetKindOf(), unsigned(OBJECT_KIND_POLYGON));
  // The refinement is up to date and the patch counts as changed.
  EXPECT_FALSE(patch->IsInvalidate(UPDATE_PATCH));
  EXPECT_TRUE(patch->IsInvalidate(UPDATE_CHANGED));
  // The current level changes nothing.
  patch->SetLevel(1);
  EXPECT_EQ(patch->GetFinalObject(false), refined);
  // Level 0 drops the refined object and builds nothing: the cage is shown.
  patch->SetLevel(0);
  EXPECT_EQ(patch->GetFinalObject(false), patch.object);
  Held<C3DBaseObject> copy(patch->GetFinalObject(true));
  EXPECT_EQ(copy->GetKindOf(), unsigned(OBJECT_KIND_POLYGON));
  EXPECT_EQ(C3DBaseObject::ToGeomObject(copy.object)->GetFaceNbr(), 2u);
  // A negative level is kept, refines nothing and still builds the object.
  patch->SetLevel(-3);
  EXPECT_EQ(patch->GetLevel(), -3);
  EXPECT_EQ(Refined(*patch.object)->GetFaceNbr(), 2u);
}

TEST(Patch, LoopOnTwoTriangles) {
  Held<C3DPatch> patch(TwoTriangles());
  patch->SetLevel(1);
  const C3DObject& r = *Refined(*patch.object);
  EXPECT_EQ(r.GetFaceNbr(), 8u);
  EXPECT_EQ(r.GetPointNbr(), 9u);
  // The four corners are border points and stay.
  for (const auto& p : {std::vector<float>{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}})
    EXPECT_TRUE(HasPoint(r, p[0], p[1], p[2])) << p[0] << " " << p[1] << " " << p[2];
  // The shared edge: 3/8 of its ends and 1/8 of the opposite corners.
  EXPECT_TRUE(HasPoint(r, 0.5f, 0.5f, 0.125f));
  // The outer edges: midpoints.
  for (const auto& p : {std::vector<float>{0.5f, 0, 0}, {0, 0.5f, 0}, {1, 0.5f, 0.5f}, {0.5f, 1, 0.5f}})
    EXPECT_TRUE(HasPoint(r, p[0], p[1], p[2])) << p[0] << " " << p[1] << " " << p[2];
  // Border points carry the border flag, new points none.
  for (int i = 0; i < int(r.GetPointNbr()); ++i) {
    const C3DTPoint<float>& p = PointOf(r, i);
    const bool corner = (p.x == 0 || p.x == 1) && (p.y == 0 || p.y == 1);
    EXPECT_EQ((p.flags & POINT_BORDER) != 0, corner) << i;
  }
}

TEST(Patch, LoopInnerVertexWeights) {
  // A fan of n triangles around a raised centre; the ring is moved by +2 in
  // x so that the neighbours' sum shows in the result.
  struct Case {
    int valence;
    float self, neighbour;
  };
  for (const Case& c : {Case{6, 5.0f / 8, 1.0f / 16}, Case{3, 7.0f / 16, 3.0f / 16}}) {
    std::vector<float> xyz{0, 0, 1};
    std::vector<std::vector<int>> faces;
    for (int i = 0; i < c.valence; ++i) {
      const double t = 2 * 3.14159265358979323846 * i / c.valence;
      xyz.insert(xyz.end(), {float(2 + std::cos(t)), float(std::sin(t)), 0});
      faces.push_back({0, 1 + i, 1 + (i + 1) % c.valence});
    }
    Held<C3DPatch> patch(MakePatch(xyz, faces));
    patch->SetLevel(1);
    float sum[3] = {0, 0, 0};
    for (int i = 1; i <= c.valence; ++i)
      for (int d = 0; d < 3; ++d) sum[d] += xyz[3 * size_t(i) + size_t(d)];
    EXPECT_TRUE(HasPoint(*Refined(*patch.object), c.neighbour * sum[0], c.neighbour * sum[1], c.self, 1e-5f))
        << "valence " << c.valence;
    EXPECT_EQ(Refined(*patch.object)->GetFaceNbr(), 4u * unsigned(c.valence));
  }
}

TEST(Patch, CatmullClarkOnCube) {
  Held<C3DPatch> patch(Cube());
  patch->SetLevel(1);
  const C3DObject& r = *Refined(*patch.object);
  EXPECT_EQ(r.GetFaceNbr(), 24u);
  EXPECT_EQ(r.GetPointNbr(), 26u);
  // A corner (n = m = 3), an edge point and a face point.
  EXPECT_TRUE(HasPoint(r, 5.0f / 9, 5.0f / 9, 5.0f / 9, 1e-6f));
  EXPECT_TRUE(HasPoint(r, 0.75f, 0.75f, 0));
  EXPECT_TRUE(HasPoint(r, 1, 0, 0));
  for (unsigned int f = 0; f < r.GetFaceNbr(); ++f) EXPECT_EQ(r.GetFaceList()->GetFaceSize(f), 4);
}

TEST(Patch, EstimateLevel) {
  std::vector<std::vector<int>> faces(5, {0, 1, 2});
  for (int i = 0; i < 3; ++i) faces.push_back({0, 1, 2, 3});
  faces.push_back({0, 1, 2, 3, 4});
  Held<C3DPatch> patch(MakePatch({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0.5f, 2, 0}, faces));
  EXPECT_EQ(C3DPatch::EstimateLevel(patch.object, 2), 128);
  EXPECT_EQ(C3DPatch::EstimateLevel(patch.object, 0), 9);
  // A face marked invalid does not count.
  patch->GetFaceList()->SetFaceFlags(0, FACE_INVALID, true);
  EXPECT_EQ(C3DPatch::EstimateLevel(patch.object, 1), 28);
  EXPECT_EQ(C3DPatch::EstimateLevel(patch.object, 40), INT_MAX);
  EXPECT_EQ(C3DPatch::EstimateLevel(nullptr, 2), 0);
  Held<C3DPatch> empty(new C3DPatch);
  EXPECT_EQ(C3DPatch::EstimateLevel(empty.object, 2), 0);
}

TEST(Patch, TrianglesQuadranglesAndLargerFaces) {
  // A triangle and a quadrangle sharing the edge x = 1, and a pentagon.
  Held<C3DPatch> patch(MakePatch({0, 0, 0, 1, 0, 0, 1, 1, 0, 2, 0, 0, 2, 1, 0, 5, 0, 0, 6, 0, 0, 6, 1, 0, 5.5f, 2, 0,
                                  5, 1, 0},
                                 {{0, 1, 2}, {1, 3, 4, 2}, {5, 6, 7, 8, 9}}));
  patch->SetLevel(2);
  const C3DObject& r = *Refined(*patch.object);
  // 16 triangles, 16 quadrangles, the pentagon as it was.
  ASSERT_EQ(r.GetFaceNbr(), 33u);
  int triangles = 0, quadrangles = 0, pentagons = 0;
  for (unsigned int f = 0; f < r.GetFaceNbr(); ++f) {
    const int n = r.GetFaceList()->GetFaceSize(f);
    triangles += n == 3, quadrangles += n == 4, pentagons += n == 5;
  }
  EXPECT_EQ(triangles, 16);
  EXPECT_EQ(quadrangles, 16);
  EXPECT_EQ(pentagons, 1);
  // The seam is a border for both parts: on either side its points are the
  // plain midpoints, at the same places.
  for (float y : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
    int count = 0;
    for (int i = 0; i < int(r.GetPointNbr()); ++i) {
      const C3DTPoint<float>& p = PointOf(r, i);
      count += p.x == 1 && p.y == y && p.z == 0;
    }
    EXPECT_EQ(count, 2) << y;
  }
}

TEST(Patch, ChannelsFollowLinearly) {
  // On a flat regular grid the refined points stay in the plane, so texture
  // coordinates equal to (x, y) at the cage stay equal to (x, y) at every
  // refined corner, and a weight equal to x stays equal to x.
  for (bool triangles : {true, false}) {
    Held<C3DPatch> patch(FlatGrid(3, triangles));
    AddPlanarUVW(*patch.object);
    auto* weights = new CWeightChannel(800);
    weights->GetPointList()->SetSize(int(patch->GetPointNbr()));
    for (int i = 0; i < int(patch->GetPointNbr()); ++i)
      static_cast<CWeightPoint*>((*weights->GetPointList())[i])->weight = PointOf(*patch.object, i).x;
    patch->AddChannel(weights, 800);
    patch->SetLevel(2);
    const C3DObject& r = *Refined(*patch.object);
    const CChannel* uv = r.GetChannelByID(100, CHANNEL_UVW);
    ASSERT_NE(uv, nullptr);
    ASSERT_EQ(uv->GetFaceList()->GetSize(), r.GetFaceNbr());
    for (unsigned int f = 0; f < r.GetFaceNbr(); ++f) {
      const std::vector<int> points = Corners(*r.GetFaceList(), f), values = Corners(*uv->GetFaceList(), f);
      ASSERT_EQ(points.size(), values.size());
      for (size_t k = 0; k < points.size(); ++k) {
        const C3DTPoint<float>& p = PointOf(r, points[k]);
        const auto* t = static_cast<const CUVWPoint*>((*uv->GetPointList())[values[k]]);
        EXPECT_NEAR(t->u, p.x, 1e-5) << triangles << " face " << f;
        EXPECT_NEAR(t->v, p.y, 1e-5) << triangles << " face " << f;
      }
    }
    // Every cage face keeps values of its own: the seams stay.
    const unsigned int perFace = triangles ? 15 : 25;
    EXPECT_EQ(unsigned(uv->GetPointList()->GetSize()), perFace * patch->GetFaceNbr()) << triangles;
    const CChannel* w = r.GetChannelByID(800, CHANNEL_WEIGHT);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(unsigned(w->GetPointList()->GetSize()), r.GetPointNbr());
    for (int i = 0; i < int(r.GetPointNbr()); ++i)
      EXPECT_NEAR(static_cast<const CWeightPoint*>((*w->GetPointList())[i])->weight, PointOf(r, i).x, 1e-5);
  }
}

TEST(Patch, FacePropertiesFollowTheirFace) {
  Held<C3DPatch> patch(TwoTriangles());
  patch->GetFaceList()->SetFaceMaterial(0, 3);
  patch->GetFaceList()->SetFaceMaterial(1, 5);
  patch->SetLevel(2);
  const C3DObject& r = *Refined(*patch.object);
  ASSERT_EQ(r.GetFaceNbr(), 32u);
  int three = 0, five = 0;
  for (unsigned int f = 0; f < r.GetFaceNbr(); ++f) {
    three += r.GetFaceList()->GetFaceMaterial(f) == 3;
    five += r.GetFaceList()->GetFaceMaterial(f) == 5;
  }
  EXPECT_EQ(three, 16);
  EXPECT_EQ(five, 16);
}

TEST(Patch, EditDropsTheRefinementAndThePreferenceApplies) {
  Held<C3DPatch> patch(Cube());
  patch->SetLevel(2);
  EXPECT_EQ(Refined(*patch.object)->GetFaceNbr(), 96u);
  (*patch->GetPointList())[0]->x = -2;
  patch->Invalidate(UPDATE_POINTS, true);
  EXPECT_TRUE(patch->IsInvalidate(UPDATE_PATCH));
  EXPECT_TRUE(patch->NeedUpdate());
  EXPECT_TRUE(patch->Update(nullptr, kUpdateBits));
  EXPECT_EQ(patch->GetLevel(), C3DPatch::kLevelNotSet);
  EXPECT_FALSE(patch->IsInvalidate(UPDATE_PATCH));
  // Without level of its own the viewer's preference applies (1 by
  // default), and becomes the patch's level.
  EXPECT_EQ(Refined(*patch.object)->GetFaceNbr(), 24u);
  EXPECT_EQ(patch->GetLevel(), 1);
  patch->Invalidate(UPDATE_FACES, true);
  patch->Update(nullptr, kUpdateBits);
  C3DPatch::SetLevelPreference([] { return 3u; });
  EXPECT_EQ(Refined(*patch.object)->GetFaceNbr(), 384u);
  C3DPatch::SetLevelPreference([] { return 0u; });
  patch->Invalidate(UPDATE_MATERIALS, true);
  patch->Update(nullptr, kUpdateBits);
  EXPECT_EQ(patch->GetFinalObject(false), patch.object);
  C3DPatch::SetLevelPreference(nullptr);
  // An update that does not ask for the refinement keeps it.
  patch->SetLevel(1);
  patch->Invalidate(UPDATE_POINTS, true);
  EXPECT_FALSE(patch->Update(nullptr, UPDATE_GENERATED_UVW));
  EXPECT_EQ(patch->GetLevel(), 1);
}

TEST(Patch, TakingTheRefinedObject) {
  Held<C3DPatch> patch(Cube());
  patch->SetLevel(1);
  Held<C3DBaseObject> first(patch->GetFinalObject(true));
  EXPECT_EQ(C3DBaseObject::ToGeomObject(first.object)->GetFaceNbr(), 24u);
  EXPECT_EQ(first->GetScene(), nullptr);
  // The patch keeps its level and refines again for the next caller.
  EXPECT_EQ(patch->GetLevel(), 1);
  Held<C3DBaseObject> second(patch->GetFinalObject(true));
  ASSERT_NE(second.object, first.object);
  EXPECT_EQ(C3DBaseObject::ToGeomObject(second.object)->GetFaceNbr(), 24u);
}

TEST(Patch, SourceObjectCopiesAndInvalidateChannels) {
  Held<C3DPatch> patch(Cube());
  AddPlanarUVW(*patch.object);
  Held<C3DObject> source(patch->GetSourceObject());
  EXPECT_EQ(source->GetKindOf(), unsigned(OBJECT_KIND_POLYGON));
  EXPECT_EQ(source->GetFaceNbr(), 6u);
  EXPECT_NE(source->GetChannelByID(100, CHANNEL_UVW), nullptr);

  // Through the mesh creator any copy is a polygon object.
  C3DMeshObjectCreator mesh;
  Held<C3DBaseObject> asMesh(patch->Copy(0, &mesh));
  EXPECT_EQ(asMesh->GetKindOf(), unsigned(OBJECT_KIND_POLYGON));

  // A patch copy takes the level and a refined object of its own.
  patch->SetLevel(1);
  Held<C3DBaseObject> copy(patch->Copy(0, nullptr));
  C3DPatch* twin = static_cast<C3DPatch*>(*copy.object);
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(twin->GetLevel(), 1);
  C3DBaseObject* twinRefined = twin->GetFinalObject(false);
  EXPECT_NE(twinRefined, twin);
  EXPECT_NE(twinRefined, patch->GetFinalObject(false));
  EXPECT_EQ(C3DBaseObject::ToGeomObject(twinRefined)->GetFaceNbr(), 24u);
  // The built copy constructor starts without refined object.
  Held<C3DPatch> built(new C3DPatch(*patch.object));
  EXPECT_EQ(built->GetLevel(), 1);
  EXPECT_FALSE(built->InvalidateChannels(kAllChannelTypes));
}

TEST(Patch, StoredFormIsTheGeometricRecord) {
  Held<C3DPatch> patch(Cube());
  // The record of a polygon object with the same cage, but for the kind
  // word after the version.
  Held<C3DObject> mesh(static_cast<C3DObject*>(*patch->GetSourceObject()));
  const geomtest::Bytes own = geomtest::Store([&](CXArchive& ar) { patch->Serialize(ar); });
  geomtest::Bytes expected = geomtest::Store([&](CXArchive& ar) { mesh->Serialize(ar); });
  ASSERT_EQ(own.size(), expected.size());
  ASSERT_EQ(expected[4], 1);
  expected[4] = 4;
  EXPECT_EQ(own, expected);

  const geomtest::Bytes before = geomtest::Store([&](CXArchive& ar) { ar.WriteObject(patch.object); });
  patch->SetLevel(3);
  const geomtest::Bytes after = geomtest::Store([&](CXArchive& ar) { ar.WriteObject(patch.object); });
  // The level is not stored.
  EXPECT_EQ(before, after);
  C3DPatch* read = nullptr;
  geomtest::Load(after, [&](CXArchive& ar) { read = dynamic_cast<C3DPatch*>(ar.ReadObject(nullptr)); });
  ASSERT_NE(read, nullptr);
  Held<C3DPatch> held(read);
  EXPECT_EQ(read->GetKindOf(), unsigned(OBJECT_KIND_PATCH));
  EXPECT_EQ(read->GetLevel(), C3DPatch::kLevelNotSet);
  EXPECT_EQ(read->GetFaceNbr(), 6u);
}

TEST(Patch, MalformedCages) {
  // A corner past the point count is refused.
  {
    Held<C3DPatch> patch(TwoTriangles());
    int n = 0;
    patch->GetFaceList()->GetIndexes(1, n)[2] = 40;
    auto refused = [](const std::function<void()>& block) {
      bool thrown = false;
      try {
        block();
      } catch (CXInvalidArgException*) {
        thrown = true;
      }
      XDeleteThreadException();
      return thrown;
    };
    EXPECT_TRUE(refused([&] { patch->SetLevel(2); }));
    EXPECT_EQ(patch->GetLevel(), 2);
    // Asked again for its final object, the patch refuses again.
    EXPECT_TRUE(refused([&] { patch->GetFinalObject(false); }));
  }
  // A fin of three triangles on one edge, a bow-tie of two fans meeting at
  // one point and a triangle with a repeated corner: no point goes astray.
  const std::vector<std::pair<std::vector<float>, std::vector<std::vector<int>>>> cages = {
      {{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1}, {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}}},
      {{0, 0, 0, 1, 0, 0, 1, 1, 0, -1, 0, 0, -1, -1, 0}, {{0, 1, 2}, {0, 3, 4}}},
      {{0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 0, 1}, {0, 1, 2}}},
      {{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0}, {{0, 1, 2, 3}, {1, 0, 3, 2}, {1, 4, 2, 2}}},
  };
  for (size_t i = 0; i < cages.size(); ++i) {
    Held<C3DPatch> patch(MakePatch(cages[i].first, cages[i].second));
    patch->SetLevel(3);
    const C3DObject& r = *Refined(*patch.object);
    EXPECT_GT(r.GetFaceNbr(), 0u) << i;
    for (int p = 0; p < int(r.GetPointNbr()); ++p) {
      const C3DTPoint<float>& q = PointOf(r, p);
      EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z)) << i << " point " << p;
      EXPECT_TRUE(q.x >= -1 && q.x <= 2 && q.y >= -1 && q.y <= 1 && q.z >= 0 && q.z <= 1) << i << " point " << p;
    }
    EXPECT_TRUE(r.GetFaceList()->CheckIndexes(r.GetPointNbr())) << i;
  }
}

TEST(Patch, DeepLevelsStayWithinTheFaceBudget) {
  struct Case {
    uint64_t refined, kept;
    int level, expected;
  };
  const uint64_t budget = C3DPatch::kMaxSubdividedFaces;
  for (const Case& c : {Case{6, 0, 8, 8}, Case{100, 0, 8, 7}, Case{budget / 4, 0, 8, 1}, Case{budget / 4, 1, 3, 0},
                        Case{budget, 0, 2, 0}, Case{~0ull >> 2, 0, 8, 0}, Case{6, 0, -1, 0}, Case{0, budget + 1, 4, 0}})
    EXPECT_EQ(CapSubdivisionLevel(c.refined, c.kept, c.level, budget), c.expected)
        << c.refined << " " << c.kept << " " << c.level;
  // A cage that level 8 would make into 6.5 million faces is refined to
  // level 7.
  Held<C3DPatch> grid(FlatGrid(100, false));
  EXPECT_EQ(C3DPatch::EstimateLevel(grid.object, 8), 6553600);
}

TEST(Patch, SubdivideFacesRefusesWhatItCannotRefine) {
  Held<C3DObject> pentagon(MakeObject({0, 0, 0, 1, 0, 0, 1, 1, 0, 0.5f, 2, 0, 0, 1, 0}, {{0, 1, 2, 3, 4}}));
  EXPECT_FALSE(SubdivideFaces(*pentagon.object, 3));
  EXPECT_FALSE(SubdivideFaces(*pentagon.object, 5));
  EXPECT_EQ(pentagon->GetFaceNbr(), 1u);
}
