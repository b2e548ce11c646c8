// The reducible object: construction over lists, ownership, the optimizer
// binding and the displayed geometry, settings against its channels, and
// initialisation with counts, quadrics and cost records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "3dqorl/objects/channel_kinds.h"
#include "decimation_test_support.h"
#include "qorltools/services/worker_count.h"
#include "tests/support/resident_memory.h"
#include "tessarincore/decimation/ext_object.h"

using dectest::MakeFaces;
using dectest::MakePoints;

namespace {

using dectest::ObjectPtr;

// The closed icosahedron as a reducible object.
ObjectPtr Icosahedron(CDependentChannels* channels = nullptr) {
  const float t = float((1 + std::sqrt(5.0)) / 2);
  CExtPointList* points = MakePoints({{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                                      {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}})
                              .release();
  C3DFaceList* faces = MakeFaces({{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                                  {11, 10, 2}, {10, 7, 6}, {7, 1, 8}, {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8},
                                  {3, 8, 9}, {4, 9, 5}, {2, 4, 11}, {6, 2, 10}, {8, 6, 7}, {9, 8, 1}})
                           .release();
  return ObjectPtr(new C3DExtObject(points, faces, channels));
}

}  // namespace

TEST(ExtObject, EmptyObjectAndRuntimeClass) {
  ObjectPtr o(new C3DExtObject);
  EXPECT_EQ(o->GetKindOf(), unsigned(OBJECT_KIND_POLYGON));
  EXPECT_EQ(o->GetOptimizeMode(), 0u);
  EXPECT_EQ(o->GetExtFlags(), 0u);
  EXPECT_EQ(o->GetInitialFaceList(), nullptr);
  EXPECT_EQ(o->GetInitialPointList(), nullptr);
  EXPECT_EQ(o->GetInitialChannels(), o->GetChannels());
  EXPECT_EQ(o->GetOptimizedPointList(), nullptr);
  EXPECT_EQ(o->GetNode(), nullptr);
  EXPECT_EQ(o->GetTrackInfo(), nullptr);
  EXPECT_EQ(o->GetLastRatio(), 1.0);
  EXPECT_EQ(o->GetProgressiveThreshold(), 1.0);
  EXPECT_TRUE(o->ContainSelection());
  EXPECT_FALSE(o->ContainUVWInfo());
  EXPECT_TRUE(o->InitOptimization(true));  // nothing to do

  const CXRuntimeClass* cls = CXRuntimeClass::FromName("C3DExtObject");
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->m_nSchema, 1u);
  CXObject* made = cls->CreateObject();
  ASSERT_NE(dynamic_cast<C3DExtObject*>(made), nullptr);
  EXPECT_TRUE(made->IsKindOf(C3DObject::GetThisRuntimeClassDescriptor()));
  DeleteMe(dynamic_cast<C3DExtObject*>(made));
}

TEST(ExtObject, ListsBecomeTheInitialGeometry) {
  auto o = Icosahedron();
  EXPECT_EQ(o->GetInitialFaceList(), o->GetFaceList());
  EXPECT_EQ(o->GetInitialPointList(), o->C3DGeomObject::GetPointList());
  EXPECT_EQ(o->GetPointList(), o->GetInitialPointList());
  // Null channels: the set the base made is the initial set.
  ASSERT_NE(o->GetChannels(), nullptr);
  EXPECT_EQ(o->GetInitialChannels(), o->GetChannels());
  // Trimmed to their size.
  EXPECT_EQ(o->GetInitialPointList()->GetSize(), 12);

  // A new face list becomes the initial one.
  C3DFaceList* faces = MakeFaces({{0, 1, 2}}).release();
  o->SetFaceList(faces, true);
  EXPECT_EQ(o->GetFaceList(), faces);
  EXPECT_EQ(o->GetInitialFaceList(), faces);
}

TEST(ExtObject, OptimizerBindingAndDisplayedGeometry) {
  // In place: the initial lists are the optimised ones.
  {
    auto o = Icosahedron();
    CSceneOptimizer inPlace(0);
    o->SetOptimizer(inPlace, nullptr);
    EXPECT_EQ(o->GetOptimizer(), &inPlace);
    EXPECT_EQ(o->GetOptimizedPointList(), o->GetInitialPointList());
    EXPECT_EQ(o->GetOptimizedFaceList(), o->GetInitialFaceList());
    EXPECT_EQ(o->GetOptimizedPointList()->GetRefCount(), 2);
    EXPECT_FALSE(o->PrepareDisplayedObject(true));
    // A second binding changes nothing.
    CSceneOptimizer other(SCENEOPTIMIZER_KEEP_SOURCE);
    o->SetOptimizer(other, nullptr);
    EXPECT_EQ(o->GetOptimizer(), &inPlace);
  }
  // Initial geometry kept apart: new optimised lists, shown on request.
  {
    auto o = Icosahedron();
    CSceneOptimizer keep(SCENEOPTIMIZER_KEEP_SOURCE);
    o->SetOptimizer(keep, nullptr);
    ASSERT_NE(o->GetOptimizedPointList(), nullptr);
    EXPECT_NE(o->GetOptimizedPointList(), o->GetInitialPointList());
    EXPECT_EQ(o->GetOptimizedPointList()->GetSize(), 0);
    EXPECT_FALSE(o->PrepareDisplayedObject(true));
    EXPECT_EQ(o->GetFaceList(), o->GetOptimizedFaceList());
    EXPECT_TRUE(o->PrepareDisplayedObject(false));
    EXPECT_EQ(o->GetFaceList(), o->GetInitialFaceList());
    // While the initial object is being modified the initial geometry shows.
    o->BeginModifyInitialObject();
    o->PrepareDisplayedObject(true);
    EXPECT_EQ(o->GetFaceList(), o->GetInitialFaceList());
    o->EndModifyInitialObject(false);
    o->EndModifyInitialObject(false);  // more ends than begins count as 0
    EXPECT_EQ(o->GetModifyCount(), 0);
    o->PrepareDisplayedObject(true);
    EXPECT_EQ(o->GetPointList(), o->GetOptimizedPointList());
    // A new initial list while the optimised geometry shows replaces the
    // initial list, never the optimised one (the sanitizer build checks
    // that nothing is released twice or leaked).
    C3DFaceList* optimised = o->GetOptimizedFaceList();
    C3DFaceList* faces = MakeFaces({{0, 1, 2}}).release();
    o->SetFaceList(faces, true);
    EXPECT_EQ(o->GetInitialFaceList(), faces);
    EXPECT_EQ(o->GetOptimizedFaceList(), optimised);
    EXPECT_EQ(optimised->GetRefCount(), 1);
  }
  // A plain initial point list reduced in place is replaced by an extended
  // copy.
  {
    C3DPointList* plain = new C3DPointList;
    plain->SetSize(3);
    (*plain)[1]->Set(1, 0, 0), (*plain)[2]->Set(0, 1, 0);
    ObjectPtr o(new C3DExtObject(plain, MakeFaces({{0, 1, 2}}).release(), nullptr));
    EXPECT_EQ(o->GetPointList(), nullptr);
    CSceneOptimizer inPlace(0);
    o->SetOptimizer(inPlace, nullptr);
    ASSERT_NE(o->GetPointList(), nullptr);
    EXPECT_EQ(o->GetOptimizedPointList(), o->GetPointList());
    EXPECT_EQ(C3DTPoint<float>(*(*o->GetPointList())[1]), C3DTPoint<float>(1, 0, 0));
  }
}

TEST(ExtObject, ModeGroupsFollowTheChannels) {
  auto o = Icosahedron();
  EXPECT_FALSE(o->SetOptimizeMode(OPTIMIZE_MODE(0x800), true));
  EXPECT_EQ(o->GetOptimizeMode() & 0x400, 0u);
  CDependentChannels* channels = new CDependentChannels;
  channels->AddChannel(new CUVWChannel, kNoChannelID);
  auto withUV = Icosahedron(channels);
  EXPECT_TRUE(withUV->ContainUVWInfo());
  EXPECT_FALSE(withUV->ContainVCInfo());
  EXPECT_FALSE(withUV->ContainNormalInfo());
  EXPECT_TRUE(withUV->SetOptimizeMode(OPTIMIZE_MODE(0x800), true));
  EXPECT_EQ(withUV->GetOptimizeMode(), 0x800u);
  EXPECT_FALSE(withUV->SetOptimizeMode(OPTIMIZE_MODE(0x2000), true));
}

TEST(ExtObject, InitialisationCountsQuadricsAndRecords) {
  auto o = Icosahedron();
  CSceneOptimizer keep(SCENEOPTIMIZER_KEEP_SOURCE);
  o->SetOptimizer(keep, nullptr);
  o->SetOptimizeMode(kDefaultOptimizeMode, false);
  // The mode change counted the object.
  EXPECT_TRUE(o->IsExtFlagSet(EXTOBJ_OPTIMIZED_GEOMETRY));
  EXPECT_EQ(o->GetInitialRemovablePointsNumber(), 12);
  EXPECT_EQ(o->GetInitialRemovableFacesNumber(), 20);
  EXPECT_EQ(o->GetOptimizedPointList()->GetSize(), 12);
  EXPECT_FALSE(o->IsExtFlagSet(EXTOBJ_COSTS_READY));

  ASSERT_TRUE(o->InitOptimization(false));
  EXPECT_TRUE(o->IsExtFlagSet(EXTOBJ_COSTS_READY));
  EXPECT_EQ(o->GetCostList().GetRecords().GetSize(), 30);
  EXPECT_EQ(o->GetCostList().GetHeap().Count(), 30u);
  // Every vertex of the closed solid has a non-zero quadric.
  for (int i = 0; i < 12; ++i) EXPECT_GT((*o->GetOptimizedPointList())[i]->quadric.q[CSymMatrix::Q00], 0.0);

  // A setting change invalidates, the next initialisation rebuilds.
  EXPECT_TRUE(o->SetConstraintRatio(2.0f));
  EXPECT_FALSE(o->IsExtFlagSet(EXTOBJ_OPTIMIZED_GEOMETRY));
  EXPECT_EQ(o->GetCostList().GetHeap().Count(), 0u);
  ASSERT_TRUE(o->InitOptimization(false));
  EXPECT_EQ(o->GetCostList().GetHeap().Count(), 30u);

  // A cancel stops before the costly steps.
  o->InvalidateOptimization();
  keep.CancelProgress();
  EXPECT_FALSE(o->InitOptimization(false));
}

TEST(ExtObject, ALargeObjectsCostsAreMadeWithoutTheHeapsFreePages) {
  // What the heap held and freed before the costs (the preparation's
  // temporaries, or anything else) does not stay resident beside the cost
  // structures of a large object: 64 MiB of freed heap blocks leave the
  // resident set while a 45,000-face grid's costs are made.
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator holds freed blocks in its quarantine";
#endif
  const dectest::Mesh m = dectest::GridMesh(150, [](int x, int y) {
    return dectest::XYZ{float(x), float(y), float(0.1 * std::sin(x * 0.3) * std::cos(y * 0.2))};
  });
  ObjectPtr o(new C3DExtObject(MakePoints(m.points).release(), MakeFaces(m.faces).release(), nullptr));
  CSceneOptimizer inPlace(0);
  o->SetOptimizer(inPlace, nullptr);
  o->SetOptimizeMode(kDefaultOptimizeMode, false);

  // Blocks below any mapping threshold, touched, then all but every
  // sixteenth freed: holes between blocks that stay.
  constexpr size_t kBlock = size_t(32) << 10, kBlocks = 2048;
  std::vector<void*> blocks(kBlocks);
  for (void*& b : blocks) {
    b = std::malloc(kBlock);
    ASSERT_NE(b, nullptr);
    std::memset(b, 1, kBlock);
    // Kept: the compiler must not drop the unread block.
    asm volatile("" : : "r"(b) : "memory");
  }
  for (size_t i = 0; i < kBlocks; ++i)
    if (i % 16 != 15) std::free(blocks[i]);
  const long before = ResidentBytes();
  ASSERT_GE(before, 0);

  ASSERT_TRUE(o->InitOptimization(false));
  EXPECT_EQ(o->GetCostList().GetHeap().Count(), unsigned(o->GetCostList().GetRecords().GetSize()));
  const long after = ResidentBytes();
  for (size_t i = 15; i < kBlocks; i += 16) std::free(blocks[i]);
  EXPECT_LT(after, before - (long(40) << 20)) << before << " -> " << after;
}

TEST(ExtObject, DegenerateFacesAreCleanedAndCountsRecomputed) {
  // Face 1 has three distinct corners on a line; it goes with the
  // preparation, before anything is counted (a target taken from a count
  // of 3 would overshoot), and with it point 4, which no other face uses.
  CExtPointList* points = MakePoints({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}, {2, 0, 0}}).release();
  C3DFaceList* faces = MakeFaces({{0, 1, 2}, {0, 1, 4}, {1, 3, 2}}).release();
  ObjectPtr o(new C3DExtObject(points, faces, nullptr));
  CSceneOptimizer inPlace(0);
  o->SetOptimizer(inPlace, nullptr);
  o->SetOptimizeMode(OPTIMIZE_MODE(0x20), true);
  EXPECT_EQ(o->GetInitialRemovableFacesNumber(), 2);
  ASSERT_TRUE(o->InitOptimization(false));
  EXPECT_EQ(o->GetFaceList()->GetSize(), 2u);
  EXPECT_EQ(o->GetPointList()->GetSize(), 4);
  EXPECT_EQ(o->GetInitialRemovableFacesNumber(), 2);
  EXPECT_EQ(o->GetInitialRemovablePointsNumber(), 4);
  EXPECT_EQ(o->GetCostList().GetRecords().GetSize(), 5);
}

namespace {

// Two triangles and a quad of a 3 x 2 grid (points 0..5, z = 0), the quad
// last; an object kept apart from its optimised copy or reduced in place.
ObjectPtr GridWithQuad(CSceneOptimizer& optimizer, unsigned long long extMode) {
  CExtPointList* points = MakePoints({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}}).release();
  C3DFaceList* faces = MakeFaces({{0, 1, 4}, {0, 4, 3}, {1, 2, 5, 4}}).release();
  ObjectPtr o(new C3DExtObject(points, faces, nullptr));
  o->SetOptimizer(optimizer, nullptr);
  o->SetOptimizeExtMode(extMode, false);
  return o;
}

}  // namespace

TEST(ExtObject, TriangulationOnlyWhenAFaceNeedsIt) {
  // All triangles: the optimised faces are a plain copy.
  {
    auto o = Icosahedron();
    CSceneOptimizer keep(SCENEOPTIMIZER_KEEP_SOURCE);
    o->SetOptimizer(keep, nullptr);
    o->SetOptimizeExtMode(1, false);
    o->SetOptimizeMode(OPTIMIZE_MODE(0x20), true);
    EXPECT_TRUE(o->IsExtFlagSet(EXTOBJ_TRIANGLES_ONLY));
    EXPECT_TRUE(o->IsExtFlagSet(EXTOBJ_PREPARED));
    EXPECT_EQ(o->GetOptimizedFaceList()->GetSize(), 20u);
    EXPECT_FALSE(o->GetCustomData().HasData(FCC("TRDA")));
  }
  // A quad: the selected faces are triangulated into the optimised copy,
  // and the faces that went through it are recorded, one bit per face.
  {
    CSceneOptimizer keep(SCENEOPTIMIZER_KEEP_SOURCE);
    auto o = GridWithQuad(keep, 1);
    o->SetOptimizeMode(OPTIMIZE_MODE(0x20), true);
    EXPECT_FALSE(o->IsExtFlagSet(EXTOBJ_TRIANGLES_ONLY));
    EXPECT_EQ(o->GetInitialFaceList()->GetSize(), 3u);
    EXPECT_EQ(o->GetOptimizedFaceList()->GetSize(), 4u);
    EXPECT_TRUE(o->GetOptimizedFaceList()->IsTriangular(_FACE_PROPERTIES(0), true));
    uint32_t bits = 0;
    ASSERT_TRUE(o->GetCustomData().GetBinary(FCC("TRDA"), &bits, 4));
    EXPECT_EQ(bits, 0x7u);
    EXPECT_EQ(o->GetInitialRemovableFacesNumber(), 4);
    ASSERT_TRUE(o->InitOptimization(false));
    EXPECT_EQ(o->GetCostList().GetRecords().GetSize(), 9);
  }
  // In place: the triangulated faces replace the initial ones; without
  // extended bit 0 nothing is recorded.
  {
    CSceneOptimizer inPlace(0);
    auto o = GridWithQuad(inPlace, 0);
    o->SetOptimizeMode(OPTIMIZE_MODE(0x20), true);
    EXPECT_EQ(o->GetInitialFaceList()->GetSize(), 4u);
    EXPECT_EQ(o->GetFaceList(), o->GetInitialFaceList());
    EXPECT_EQ(o->GetOptimizedFaceList(), o->GetInitialFaceList());
    EXPECT_FALSE(o->GetCustomData().HasData(FCC("TRDA")));
    ASSERT_TRUE(o->InitOptimization(false));
    EXPECT_EQ(o->GetCostList().GetRecords().GetSize(), 9);
  }
  // Borders excluded: no face is selected and nothing is split, so the
  // quad stays; kept apart or in place, nothing made for the triangulation
  // outlives it (the leak checker of the sanitizer build watches this).
  for (const unsigned int flags : {0u, unsigned(SCENEOPTIMIZER_KEEP_SOURCE)}) {
    CSceneOptimizer optimizer(flags);
    auto o = GridWithQuad(optimizer, 0);
    o->SetOptimizeMode(OPTIMIZE_BORDER_EXCLUDE, true);
    EXPECT_EQ(o->GetOptimizedFaceList()->GetSize(), 3u) << flags;
    EXPECT_EQ(o->GetOptimizedFaceList()->GetFaceSize(2), 4) << flags;
    EXPECT_EQ(o->GetInitialRemovableFacesNumber(), 0) << flags;
    EXPECT_TRUE(o->InitOptimization(false)) << flags;
  }
}

TEST(ExtObject, PreparationClassifiesAndCountsOnce) {
  CSceneOptimizer keep(SCENEOPTIMIZER_KEEP_SOURCE);
  auto o = GridWithQuad(keep, 0);
  o->SetOptimizeMode(OPTIMIZE_MODE(0x20), true);
  // Every point of the open grid lies on its border.
  for (int i = 0; i < 6; ++i) EXPECT_TRUE((*o->GetInitialPointList())[i]->flags & POINT_BORDER) << i;
  EXPECT_FALSE(o->ContainMaterialFrontier());
  EXPECT_EQ(o->GetInitialRemovablePointsNumber(), 6);
  // Counting a second time finds the optimised geometry built and keeps
  // the counts.
  (*o->GetOptimizedPointList())[0]->flags &= ~POINT_ENGINE_STATE1;
  EXPECT_TRUE(o->InitOptimization(true));
  EXPECT_EQ(o->GetInitialRemovablePointsNumber(), 6);
}

TEST(ExtObject, DegenerateTrianglesGoBeforeAnythingElse) {
  // Face 1 has two corners at one place (points 3 and 4), in each order.
  const std::vector<int> orders[] = {{1, 3, 4}, {3, 4, 1}, {4, 1, 3}, {3, 1, 4}};
  for (const auto& degenerate : orders) {
    SCOPED_TRACE(::testing::PrintToString(degenerate));
    CExtPointList* points = MakePoints({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 1, 0}}).release();
    C3DFaceList* faces = MakeFaces({{0, 1, 2}, degenerate, {1, 3, 2}}).release();
    ObjectPtr o(new C3DExtObject(points, faces, nullptr));
    CSceneOptimizer keep(SCENEOPTIMIZER_KEEP_SOURCE);
    o->SetOptimizer(keep, nullptr);
    o->SetOptimizeMode(OPTIMIZE_MODE(0x20), true);
    EXPECT_EQ(o->GetInitialFaceList()->GetSize(), 2u);
    EXPECT_EQ(o->GetInitialPointList()->GetSize(), 4);
    EXPECT_EQ(o->GetInitialRemovableFacesNumber(), 2);
  }
}

TEST(ExtObject, PolygonsWithCoincidentCornersSplitIntoSoundTrianglesOnly) {
  // A fan of quads around a pole whose corners toward it are points at one
  // place (as texture-mapped spheres are laid out): each quad is one sound
  // triangle and one of no area, and only the sound ones are reduced.
  std::vector<dectest::XYZ> v;
  dectest::Corners f;
  constexpr int n = 8;
  for (int i = 0; i <= n; ++i) v.push_back({0, 0, 1});
  for (int i = 0; i <= n; ++i) {
    const double a = 2 * 3.14159265358979 * i / n;
    v.push_back({float(0.5 * std::cos(a)), float(0.5 * std::sin(a)), 0.8f});
  }
  for (int i = 0; i < n; ++i) f.push_back({i, n + 1 + i, n + 2 + i, i + 1});
  for (const unsigned int flags : {unsigned(SCENEOPTIMIZER_KEEP_SOURCE), 0u}) {
    SCOPED_TRACE(flags);
    ObjectPtr o(new C3DExtObject(MakePoints(v).release(), MakeFaces(f).release(), nullptr));
    CSceneOptimizer optimizer(flags);
    o->SetOptimizer(optimizer, nullptr);
    o->SetOptimizeMode(OPTIMIZE_MODE(0x20), true);
    ASSERT_TRUE(o->InitOptimization(true));
    EXPECT_EQ(o->GetOptimizedFaceList()->GetSize(), unsigned(n));
    EXPECT_EQ(o->GetInitialRemovableFacesNumber(), n);
  }
}

TEST(ExtObject, CoincidentCornersAreMeasuredAtThePartsScale) {
  // The icosphere's 80 faces scaled and moved, one part or two; a face of
  // corners that coincide at the object's scale joins it when asked.
  struct Part {
    float scale, x;
  };
  struct Case {
    const char* name;
    std::vector<Part> parts;
    bool degenerate;  // a face whose second and third corners are 2e-8 apart
    unsigned int faces;
  };
  const Case cases[] = {
      {"unit sphere", {{1, 0}}, false, 80},
      {"unit sphere, degenerate face", {{1, 0}}, true, 80},
      {"sphere of radius 2e-8", {{2e-8f, 0}}, false, 80},
      {"unit sphere around one of radius 2e-8", {{1, 0}, {2e-8f, 0}}, false, 160},
      {"sphere of radius 2e-8, coincident corners", {{2e-8f, 0}}, true, 80},
  };
  const dectest::Mesh sphere = dectest::IcosphereMesh(1);
  for (const Case& c : cases) {
    std::vector<dectest::XYZ> v;
    dectest::Corners f;
    for (const Part& part : c.parts) {
      const int first = int(v.size());
      for (const auto& p : sphere.points) v.push_back({part.x + p.x * part.scale, p.y * part.scale, p.z * part.scale});
      for (auto corners : sphere.faces) {
        for (int& k : corners) k += first;
        f.push_back(corners);
      }
    }
    if (c.degenerate) {
      // Beside the first part, at its scale: 2e-8 at unit scale, the same
      // point twice in the tiny sphere.
      const float s = c.parts[0].scale;
      const float gap = s == 1 ? 2e-8f : 0.0f;
      const int a = int(v.size());
      v.push_back({0, 0, 2 * s});
      v.push_back({0, 0, 3 * s});
      v.push_back({0, gap, 3 * s});
      f.push_back({a, a + 1, a + 2});
    }
    ObjectPtr o(new C3DExtObject(MakePoints(v).release(), MakeFaces(f).release(), nullptr));
    CSceneOptimizer keep(SCENEOPTIMIZER_KEEP_SOURCE);
    o->SetOptimizer(keep, nullptr);
    o->SetOptimizeMode(OPTIMIZE_MODE(0x20), true);
    EXPECT_EQ(o->GetInitialFaceList()->GetSize(), c.faces) << c.name;
    EXPECT_EQ(o->GetInitialRemovableFacesNumber(), int(c.faces)) << c.name;
    // Nor do the quadrics find a face of the tiny parts too small to span
    // a plane.
    ASSERT_TRUE(o->InitOptimization(false)) << c.name;
    EXPECT_EQ(o->GetOptimizedFaceList()->GetSize(), c.faces) << c.name;
  }
}

TEST(ExtObject, CoincidentCornersOfALargeObjectGoOnAnyTeam) {
  // A grid of 33,800 triangles (enough for the team) with 50 faces spread
  // through it whose second and third corners are two points at one place:
  // blocks of faces find them side by side, and each goes at any thread
  // count, with the points only it used.
  constexpr int n = 130;
  const dectest::Mesh grid = dectest::GridMesh(n, [](int x, int y) {
    return dectest::XYZ{float(x), float(y), float(0.1 * std::sin(x * 0.3 + y * 0.2))};
  });
  std::vector<dectest::XYZ> v = grid.points;
  dectest::Corners f;
  for (size_t i = 0; i < grid.faces.size(); ++i) {
    f.push_back(grid.faces[i]);
    if (i % 676 != 0) continue;
    const int a = int(v.size());
    v.push_back({float(i % 97), -5.0f, 1.0f});
    v.push_back({float(i % 97), -5.0f, 1.0f});
    f.push_back({grid.faces[i][0], a, a + 1});
  }
  ASSERT_EQ(f.size(), grid.faces.size() + 50);
  for (unsigned int threads : {1u, 2u, 8u}) {
    SCOPED_TRACE(threads);
    const unsigned int saved = unsigned(OMPGetMaxThreadCount());
    OMPSetMaxThreadCount(threads);
    ObjectPtr o(new C3DExtObject(MakePoints(v).release(), MakeFaces(f).release(), nullptr));
    CSceneOptimizer keep(SCENEOPTIMIZER_KEEP_SOURCE);
    o->SetOptimizer(keep, nullptr);
    o->SetOptimizeMode(OPTIMIZE_MODE(0x20), true);
    OMPSetMaxThreadCount(saved);
    const C3DFaceList& faces = *o->GetInitialFaceList();
    ASSERT_EQ(faces.GetSize(), grid.faces.size());
    EXPECT_EQ(o->GetInitialPointList()->GetSize(), int(grid.points.size()));
    for (unsigned int i = 0; i < faces.GetSize(); i += 331) {
      int count = 0;
      const int* c = faces.GetIndexes(i, count);
      EXPECT_EQ(std::vector<int>(c, c + count), grid.faces[i]) << i;
    }
  }
}
