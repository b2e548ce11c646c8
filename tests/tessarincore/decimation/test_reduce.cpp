// The contraction loop: the face update of one contraction, targets by
// ratio and count, continuation and restart, the stop rules, the mirror
// step, the log and repeatability.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "3dqorl/geometry/vector_list.h"
#include "3dqorl/objects/channel_kinds.h"
#include "decimation_test_support.h"
#include "mr_test_objects.h"
#include "tessarincore/decimation/ext_object.h"
#include "tessarincore/decimation/track_contractions.h"
#include "qorltools/services/worker_count.h"

using dectest::MakeFaces;
using dectest::MakePoints;

namespace {

using dectest::ObjectPtr;

constexpr unsigned int kRatio = 0x1, kPoints = 0x20;

using dectest::Icosphere;

// No valid face names a removed point, and the faces counted as removed
// are the faces marked so.
void ExpectConsistent(C3DExtObject& o) {
  const C3DFaceList& faces = *o.GetOptimizedFaceList();
  const CExtPointList& points = *o.GetOptimizedPointList();
  int invalid = 0;
  for (unsigned int f = 0; f < faces.GetSize(); ++f) {
    if (faces.IsFaceFlagSet(f, FACE_INVALID)) {
      ++invalid;
      continue;
    }
    int n = 0;
    const int* c = faces.GetIndexes(f, n);
    for (int k = 0; k < n; ++k) ASSERT_FALSE(points[c[k]]->IsFlagSet(POINT_INVALID)) << "face " << f;
  }
  EXPECT_EQ(invalid, o.GetRemovedFacesNumber());
  EXPECT_TRUE(o.CheckInvariants());
}

// visit(face, corner 0, corner 1, corner 2) for every remaining face.
template <class F>
void ForEachLiveTriangle(C3DExtObject& o, F visit) {
  const C3DFaceList& faces = *o.GetOptimizedFaceList();
  const CExtPointList& p = *o.GetOptimizedPointList();
  for (unsigned int f = 0; f < faces.GetSize(); ++f) {
    if (faces.IsFaceFlagSet(f, FACE_INVALID)) continue;
    int n = 0;
    const int* c = faces.GetIndexes(f, n);
    visit(f, *p[c[0]], *p[c[1]], *p[c[2]]);
  }
}

std::vector<uint8_t> LogBytes(const C3DExtObject& o) {
  unsigned long long n = 0;
  const auto* p = static_cast<const uint8_t*>(o.GetTrackInfo()->GetData(n));
  return std::vector<uint8_t>(p, p + n);
}

}  // namespace

TEST(Reduce, ReplacePointRewritesAndCollapsesFaces) {
  // Interior edge of a closed mesh: two faces collapse, every face of the
  // removed point then holds the kept point.
  ObjectPtr o = Icosphere(0);
  CSceneOptimizer inPlace(0);
  o->SetOptimizer(inPlace, nullptr);
  ASSERT_TRUE(o->InitOptimization(false));
  EXPECT_EQ(o->ReplacePointInFaceList(11, 0, nullptr), 2u);
  const C3DFaceList& faces = *o->GetOptimizedFaceList();
  int holdingKept = 0;
  for (unsigned int f = 0; f < faces.GetSize(); ++f) {
    if (faces.IsFaceFlagSet(f, FACE_INVALID)) continue;
    int n = 0;
    const int* c = faces.GetIndexes(f, n);
    for (int k = 0; k < n; ++k) {
      EXPECT_NE(c[k], 11);
      holdingKept += c[k] == 0;
    }
  }
  EXPECT_EQ(holdingKept, 3 + 3);  // five faces each, two shared and gone
  EXPECT_EQ(o->GetRemovedFacesNumber(), 2);

  // A border edge of the square: one face.
  ObjectPtr square(new C3DExtObject(MakePoints({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}).release(),
                                    MakeFaces({{0, 1, 2}, {0, 2, 3}}).release(), nullptr));
  CSceneOptimizer again(0);
  square->SetOptimizer(again, nullptr);
  ASSERT_TRUE(square->InitOptimization(false));
  EXPECT_EQ(square->ReplacePointInFaceList(1, 0, nullptr), 1u);
}

TEST(Reduce, RatiosContinueRestartAndEnd) {
  ObjectPtr o = Icosphere(4);
  CSceneOptimizer keep(SCENEOPTIMIZER_KEEP_SOURCE);
  o->SetOptimizer(keep, nullptr);
  bool cancelled = true;
  EXPECT_EQ(o->Optimize(1.0, cancelled, kRatio), 0);
  EXPECT_FALSE(cancelled);
  EXPECT_TRUE(o->IsExtFlagSet(EXTOBJ_REDUCED));
  ASSERT_EQ(o->GetInitialRemovableFacesNumber(), 5120);

  // Faces mode: each contraction takes two faces, so a target is met
  // exactly on this closed mesh.
  EXPECT_EQ(o->Optimize(0.5, cancelled, kRatio), 2560);
  ExpectConsistent(*o);
  EXPECT_EQ(o->Optimize(0.25, cancelled, kRatio), 3840);
  ExpectConsistent(*o);
  // The same ratio again does nothing; a larger one restarts.
  EXPECT_EQ(o->Optimize(0.25, cancelled, kRatio), 0);
  EXPECT_EQ(o->Optimize(0.5, cancelled, kRatio), 2560);
  EXPECT_EQ(o->GetRemovedFacesNumber(), 2560);
  ExpectConsistent(*o);

  // Points mode, by count.
  EXPECT_GT(o->Optimize(100, cancelled, kPoints), 0);
  EXPECT_EQ(o->GetInitialRemovablePointsNumber() - o->GetRemovedPointsNumber(), 100);
  ExpectConsistent(*o);

  // Ratio 0: until at most one record is left (the last contraction may
  // take several records with it).
  o->Optimize(0.0, cancelled, kRatio);
  EXPECT_LE(o->GetCostList().GetHeap().Count(), 1u);
  EXPECT_GT(o->GetRemovedPointsNumber(), 2000);
  ExpectConsistent(*o);
}

TEST(Reduce, InPlaceRefusesALargerTarget) {
  ObjectPtr o = Icosphere(2);
  CSceneOptimizer inPlace(0);
  o->SetOptimizer(inPlace, nullptr);
  bool cancelled = false;
  EXPECT_EQ(o->Optimize(0.25, cancelled, kRatio), 240);
  EXPECT_EQ(o->Optimize(0.5, cancelled, kRatio), 0);
  EXPECT_TRUE(o->IsTargetRefused());
  EXPECT_EQ(o->GetRemovedFacesNumber(), 240);
}

// A finished reduction gives its records, heap, index and point graph
// back and keeps the geometry it reduced, in place or apart; a later, lower
// target builds them again from that geometry.
TEST(Reduce, AReleasedReductionKeepsItsGeometryAndCanGoOn) {
  for (const unsigned int flags : {0u, unsigned(SCENEOPTIMIZER_KEEP_SOURCE)}) {
    SCOPED_TRACE(flags);
    ObjectPtr o = Icosphere(3);
    CSceneOptimizer optimizer(flags);
    o->SetOptimizer(optimizer, nullptr);
    bool cancelled = false;
    ASSERT_EQ(o->Optimize(0.5, cancelled, kRatio), 640);
    ASSERT_GT(o->GetCostList().GetHeap().GetCapacity(), 1000u);
    std::vector<int> live;
    ForEachLiveTriangle(*o, [&](unsigned int f, auto&, auto&, auto&) { live.push_back(int(f)); });

    o->ReleaseOptimization();
    const COrderedCostList& costs = o->GetCostList();
    EXPECT_EQ(costs.GetRecords().GetSize(), 0);
    EXPECT_LT(costs.GetHeap().GetCapacity(), 64u);
    EXPECT_LT(costs.GetIndex().GetHashTableSize(), 64u);
    EXPECT_FALSE(o->GetOptimizedFaceList()->HasPointToFaceGraph());
    std::vector<int> kept;
    ForEachLiveTriangle(*o, [&](unsigned int f, auto&, auto&, auto&) { kept.push_back(int(f)); });
    EXPECT_EQ(kept, live);
    EXPECT_EQ(o->GetRemovedFacesNumber(), 640);

    EXPECT_EQ(o->Optimize(0.25, cancelled, kRatio), 960);
    EXPECT_FALSE(cancelled);
    ExpectConsistent(*o);
  }
}

TEST(Reduce, CostLimitStopsAndStopsAgain) {
  ObjectPtr o = Icosphere(3);
  CSceneOptimizer keep(SCENEOPTIMIZER_KEEP_SOURCE);
  o->SetOptimizer(keep, nullptr);
  ASSERT_TRUE(o->SetConstraintRatio(1e-3f));
  bool cancelled = false;
  const int first = o->Optimize(0.0, cancelled, kRatio);
  EXPECT_GT(first, 0);
  EXPECT_GT(o->GetCostList().GetHeap().Count(), 1u);
  EXPECT_GT(o->GetCostList().GetHeap().Top()->cost, 1e-3f);
  // The same call stops at once again.
  EXPECT_EQ(o->Optimize(0.0, cancelled, kRatio), first);
  ExpectConsistent(*o);
}

TEST(Reduce, TwoRunsGiveTheSameLogAndMesh) {
  auto run = [](std::vector<uint8_t>& log, unsigned int& checksum) {
    ObjectPtr o = Icosphere(4);
    CSceneOptimizer track(SCENEOPTIMIZER_KEEP_SOURCE | SCENEOPTIMIZER_TRACK_CONTRACTIONS);
    o->SetOptimizer(track, nullptr);
    ASSERT_TRUE(o->SetOptimizeMode(kDefaultOptimizeMode, false));
    bool cancelled = false;
    o->Optimize(0.1, cancelled, kRatio);
    ASSERT_NE(o->GetTrackInfo(), nullptr);
    EXPECT_EQ(o->GetTrackInfo()->GetContractionCount(), o->GetRemovedPointsNumber());
    log = LogBytes(*o);
    checksum = o->GetOptimizedPointList()->GetChecksum(3);
    ExpectConsistent(*o);
  };
  std::vector<uint8_t> a, b;
  unsigned int ca = 0, cb = 0;
  run(a, ca);
  run(b, cb);
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  EXPECT_EQ(ca, cb);
}

TEST(Reduce, OneThreadAndSeveralGiveTheSameLogAndMesh) {
  // Large enough for the preparation's parallel steps (face normals, edge
  // gathering, initial costs).
  auto run = [](unsigned int threads, std::vector<uint8_t>& log, unsigned int& checksum) {
    const unsigned int saved = unsigned(OMPGetMaxThreadCount());
    OMPSetMaxThreadCount(threads);
    ObjectPtr o = Icosphere(6);
    CSceneOptimizer track(SCENEOPTIMIZER_KEEP_SOURCE | SCENEOPTIMIZER_TRACK_CONTRACTIONS);
    o->SetOptimizer(track, nullptr);
    ASSERT_TRUE(o->SetOptimizeMode(kDefaultOptimizeMode, false));
    bool cancelled = false;
    o->Optimize(0.1, cancelled, kRatio);
    OMPSetMaxThreadCount(saved);
    ASSERT_NE(o->GetTrackInfo(), nullptr);
    log = LogBytes(*o);
    checksum = o->GetOptimizedPointList()->GetChecksum(3) ^ o->GetOptimizedFaceList()->GetChecksum(3);
  };
  std::vector<uint8_t> serial;
  unsigned int serialChecksum = 0;
  run(1, serial, serialChecksum);
  ASSERT_FALSE(serial.empty());
  for (unsigned int threads : {2u, 5u}) {
    SCOPED_TRACE(threads);
    std::vector<uint8_t> log;
    unsigned int checksum = 0;
    run(threads, log, checksum);
    EXPECT_EQ(log, serial);
    EXPECT_EQ(checksum, serialChecksum);
  }
}

TEST(Reduce, ContractionRecordsComeInOrder) {
  ObjectPtr o = Icosphere(2);
  CSceneOptimizer track(SCENEOPTIMIZER_KEEP_SOURCE | SCENEOPTIMIZER_TRACK_CONTRACTIONS);
  o->SetOptimizer(track, nullptr);
  bool cancelled = false;
  o->Optimize(0.5, cancelled, kRatio);
  CTrackContractions* log = o->GetTrackInfo();
  ASSERT_NE(log, nullptr);
  ASSERT_GT(log->GetContractionCount(), 0);
  // The edge, then the removed faces, then the rewritten faces.
  for (int i = 0; i < log->GetContractionCount(); ++i) {
    int last = 4, invalid = 0;
    for (CTrackInfo* r = log->GetFirstRecord(log->GetContraction(i)); r != nullptr; r = log->GetNextRecord(r)) {
      EXPECT_GE(r->GetKind(), last);
      last = r->GetKind();
      invalid += last == 4;
    }
    EXPECT_EQ(invalid, 2);
  }
  unsigned long long used = 0;
  log->GetData(used);
  EXPECT_EQ(log->GetCapacity(), used);
}

// An optimizer whose user cancels at the first progress report.
struct Cancelling : CSceneOptimizer {
  explicit Cancelling(unsigned int flags) : CSceneOptimizer(flags) {
    SetProgressCallback(
        [](unsigned int code, const TessorProgressInfo&, void* user) {
          if (code == TESSOR_CODE_ADD_POS) static_cast<Cancelling*>(user)->CancelProgress();
          return false;
        },
        this);
  }
};

TEST(Reduce, CancelInPlaceLeavesAPartlyReducedObjectThatSaysSo) {
  ObjectPtr o = Icosphere(3);
  Cancelling cancelling(0);
  o->SetOptimizer(cancelling, nullptr);
  bool cancelled = false;
  EXPECT_EQ(o->Optimize(0.01, cancelled, kRatio | kPoints), 0);
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(o->IsPartlyReduced());
  EXPECT_GT(o->GetRemovedPointsNumber(), 0);
  ExpectConsistent(*o);
}

TEST(Reduce, CancelInvalidatesAKeptApartReduction) {
  ObjectPtr o = Icosphere(4);
  Cancelling cancelling(SCENEOPTIMIZER_KEEP_SOURCE);
  o->SetOptimizer(cancelling, nullptr);
  bool cancelled = false;
  // Points mode reaches 0 exactly, where progress is reported.
  EXPECT_EQ(o->Optimize(0.01, cancelled, kRatio | kPoints), 0);
  EXPECT_TRUE(cancelled);
  EXPECT_FALSE(o->IsExtFlagSet(EXTOBJ_OPTIMIZED_GEOMETRY));
}

TEST(Reduce, MirrorStepsKeepASymmetricMeshSymmetric) {
  ObjectPtr o = Icosphere(3);
  CSceneOptimizer keep(SCENEOPTIMIZER_KEEP_SOURCE);
  o->SetOptimizer(keep, nullptr);
  ASSERT_TRUE(o->SetOptimizeMode(OPTIMIZE_SYMMETRY_YZ, true));
  bool cancelled = false;
  o->Optimize(0.5, cancelled, kRatio);
  ExpectConsistent(*o);
  const C3DPointSymetryMap* pairs = o->GetSymmetryPairs();
  ASSERT_NE(pairs, nullptr);
  const CExtPointList& p = *o->GetOptimizedPointList();
  int removed = 0, paired = 0;
  for (int i = 0; i < p.GetSize(); ++i) {
    if (!p[i]->IsFlagSet(POINT_INVALID)) continue;
    ++removed;
    const int* m = pairs->Find(i);
    if (m != nullptr && p[*m]->IsFlagSet(POINT_INVALID)) ++paired;
  }
  EXPECT_GT(removed, 0);
  // Nearly all removed points have their mirror removed as well.
  EXPECT_GE(paired, removed * 9 / 10);
}

namespace {

// The unit square with a texture channel whose coordinates follow x and y.
ObjectPtr TexturedSquare() {
  CDependentChannels* channels = CDependentChannels::Create();
  CChannel* uv = CChannel::Create(_Channel3DType(kModeChannelUVW), 1);
  CPointList* values = uv->GetPointList();
  values->SetSize(4);
  const float coords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    auto* p = static_cast<CUVWPoint*>(values->ElementAt(i));
    p->u = coords[i][0], p->v = coords[i][1];
  }
  CFaceList* faces = uv->GetFaceList();
  faces->SetSize(2);
  const int corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
  for (unsigned int f = 0; f < 2; ++f) {
    int* c = faces->SetFaceSize(f, 3);
    for (int k = 0; k < 3; ++k) c[k] = corners[f][k];
  }
  channels->AddChannel(uv, 1);
  return ObjectPtr(new C3DExtObject(MakePoints({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}).release(),
                                    MakeFaces({{0, 1, 2}, {0, 2, 3}}).release(), channels));
}

const CUVWPoint& UVOf(C3DExtObject& o, int i) {
  CChannel* uv = o.GetOptimizedChannels()->GetChannelByIndex(0, kModeChannelUVW, false);
  return *static_cast<const CUVWPoint*>(uv->GetPointList()->ElementAt(i));
}

}  // namespace

TEST(Reduce, TextureCoordinatesInterpolateOnlyAlongTheEdge) {
  for (const bool onEdge : {true, false}) {
    ObjectPtr o = TexturedSquare();
    CSceneOptimizer track(SCENEOPTIMIZER_TRACK_CONTRACTIONS);
    o->SetOptimizer(track, nullptr);
    ASSERT_TRUE(o->SetOptimizeMode(OPTIMIZE_UV_KEEP, true));
    ASSERT_TRUE(o->InitOptimization(false));
    ASSERT_NE(o->GetTrackInfo(), nullptr);
    o->GetTrackInfo()->AddEdgeContraction()->SetEdgeContraction(1, 0);
    // Point 1 into point 0, halfway along the edge, or at the first point.
    CContractionCost record;
    record.first = 0, record.second = 1;
    record.flags = onEdge ? kCostFlagsEdge : kCostFlagsFirst;
    record.SetT(0.5);
    EXPECT_EQ(o->ReplacePointInFaceList(1, 0, &record), 1u);
    EXPECT_EQ(UVOf(*o, 0).u, onEdge ? 0.5f : 0.0f) << onEdge;
    EXPECT_EQ(UVOf(*o, 0).v, 0.0f);
    // On the edge the merged coordinate is logged with its previous value.
    std::vector<int> kinds;
    CTrackContractions* log = o->GetTrackInfo();
    for (CTrackInfo* r = log->GetFirstRecord(log->GetContraction(0)); r != nullptr; r = log->GetNextRecord(r))
      kinds.push_back(r->GetKind());
    if (onEdge) {
      ASSERT_EQ(kinds, (std::vector<int>{4, 5, 2}));
      const CTrackInfo* r = log->GetFirstRecord(log->GetContraction(0));
      r = log->GetNextRecord(log->GetNextRecord(r));
      const auto* uv = static_cast<const CTrackUVContraction*>(r);
      EXPECT_EQ(uv->GetUVWIndex(), 0);
      EXPECT_EQ(uv->GetUVWPoint()[0], 0.0f);
    } else {
      EXPECT_EQ(kinds, (std::vector<int>{4}));
    }
  }
}

TEST(Reduce, FlipTestKeepsEveryFaceFacingOut) {
  ObjectPtr o = Icosphere(4);
  CSceneOptimizer keep(SCENEOPTIMIZER_KEEP_SOURCE);
  o->SetOptimizer(keep, nullptr);
  ASSERT_TRUE(o->SetOptimizeMode(kDefaultOptimizeMode, false));  // flip test and automatic stop
  bool cancelled = false;
  o->Optimize(0.05, cancelled, kRatio);
  EXPECT_GT(o->GetRemovedFacesNumber(), 4000);
  ExpectConsistent(*o);
  // On the convex sphere every remaining face turns away from the centre.
  ForEachLiveTriangle(*o, [](unsigned int f, const C3DTPoint<float>& a, const C3DTPoint<float>& b,
                             const C3DTPoint<float>& c) {
    const C3DTVector<float> normal = CPairCosting::ComputeTriangleNormal(a, b, c);
    const double out = double(normal.x) * (a.x + b.x + c.x) + double(normal.y) * (a.y + b.y + c.y) +
                       double(normal.z) * (a.z + b.z + c.z);
    EXPECT_GT(out, 0.0) << "face " << f;
  });
}

TEST(Reduce, NormalsMergeWithinTheThresholdAndStayApartBeyondIt) {
  for (const bool near : {true, false}) {
    CDependentChannels* channels = CDependentChannels::Create();
    CChannel* channel = CChannel::Create(_Channel3DType(kModeChannelNormal), 2);
    auto* normals = dynamic_cast<CSpecNormalChannel*>(channel);
    ASSERT_NE(normals, nullptr);
    C3DVectorList& values = *normals->GetNormalVectorList();
    values.SetSize(4);
    for (int i = 0; i < 4; ++i) values[i]->Set(0, 0, 1);
    // The removed point's normal: 2 degrees off, or at right angles.
    if (near)
      values[1]->Set(0, std::sin(0.035f), std::cos(0.035f));
    else
      values[1]->Set(0, 1, 0);
    CFaceList* faces = channel->GetFaceList();
    faces->SetSize(2);
    const int corners[2][3] = {{0, 1, 2}, {1, 3, 2}};
    for (unsigned int f = 0; f < 2; ++f) {
      int* c = faces->SetFaceSize(f, 3);
      for (int k = 0; k < 3; ++k) c[k] = corners[f][k];
    }
    channels->AddChannel(channel, 2);
    // Point 1 is shared by both faces; contracting 1 into 0 collapses face 0
    // and rewrites face 1.
    ObjectPtr o(new C3DExtObject(MakePoints({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0}}).release(),
                                 MakeFaces({{0, 1, 2}, {1, 3, 2}}).release(), channels));
    CSceneOptimizer inPlace(0);
    o->SetOptimizer(inPlace, nullptr);
    ASSERT_TRUE(o->SetOptimizeMode(OPTIMIZE_NORMAL_KEEP, true));
    ASSERT_TRUE(o->InitOptimization(false));
    CContractionCost record;
    record.first = 0, record.second = 1;
    record.flags = kCostFlagsEdge;
    record.SetT(0.5);
    EXPECT_EQ(o->ReplacePointInFaceList(1, 0, &record), 1u);
    CSpecNormalChannel* n = o->GetOptimizedChannels()->GetSpecNormalChannel();
    ASSERT_NE(n, nullptr);
    int count = 0;
    const int* c = n->GetFaceList()->GetIndexes(1, count);
    // Face 1's corner at the removed point takes the kept normal only when
    // the two lie within the threshold.
    EXPECT_EQ(c[0], near ? 0 : 1) << near;
    const C3DTVector<float>& kept = *(*n->GetNormalVectorList())[0];
    if (near) {
      EXPECT_GT(kept.y, 0.0f);
      EXPECT_NEAR(double(kept.x) * kept.x + double(kept.y) * kept.y + double(kept.z) * kept.z, 1.0, 1e-6);
    } else {
      EXPECT_EQ(kept.y, 0.0f);
    }
  }
}

// A 32 x 32 grid of 2,048 triangles with one more, collinear, closing a
// border edge split at its middle: the preparation drops the zero-area face,
// and the reduction must still reach its target in every border mode, in
// place and keeping the source.
TEST(Reduce, ZeroAreaFaceLeavesTheTargetReachable) {
  constexpr int n = 32;
  dectest::Mesh m = dectest::GridMesh(n, [](int x, int y) { return dectest::XYZ{float(x), float(y), 0.f}; });
  m.points.push_back({0.5f, 0.f, 0.f});
  m.faces.push_back({0, 1, int(m.points.size()) - 1});
  const struct {
    const char* name;
    OPTIMIZE_MODE border;
  } modes[] = {{"protect", OPTIMIZE_BORDER_PROTECT},
               {"preserve", OPTIMIZE_BORDER_PRESERVE},
               {"exclude", OPTIMIZE_BORDER_EXCLUDE}};
  for (const auto& mode : modes)
    for (const unsigned int flags : {0u, unsigned(SCENEOPTIMIZER_KEEP_SOURCE)}) {
      SCOPED_TRACE(std::string(mode.name) + (flags ? ", keeping the source" : ", in place"));
      ObjectPtr o(new C3DExtObject(dectest::MakePoints(m.points).release(), dectest::MakeFaces(m.faces).release(), nullptr));
      CSceneOptimizer optimizer(flags);
      o->SetOptimizer(optimizer, nullptr);
      // A border level is always set; false only where it is already.
      o->SetOptimizeMode(OPTIMIZE_MODE(mode.border), true);
      ASSERT_EQ(o->GetOptimizeMode() & kOptimizeBorderMask, mode.border);
      bool cancelled = false;
      o->Optimize(0.1, cancelled, kRatio);
      ASSERT_FALSE(cancelled);
      const int removable = o->GetInitialRemovableFacesNumber();
      EXPECT_GE(removable, 2 * n * n - 4 * n);
      // The target is a tenth of the removable faces, truncated; a
      // contraction takes one or two faces.
      const int left = removable - o->GetRemovedFacesNumber();
      EXPECT_LE(left, int(removable * 0.1));
      EXPECT_GE(left, int(removable * 0.1) - 2);
      ExpectConsistent(*o);
    }
}

TEST(Reduce, SymmetricLevelsInTurnMatchEachLevelAlone) {
  // The icosphere is its own mirror about the three planes. Reduced in place
  // level after level, each level is the one the same ratio gives alone.
  const std::vector<double> levels = {0.5, 0.25, 0.1};
  for (const OPTIMIZE_MODE plane : {OPTIMIZE_SYMMETRY_XY, OPTIMIZE_SYMMETRY_XZ, OPTIMIZE_SYMMETRY_YZ}) {
    ObjectPtr inTurn = Icosphere(2);
    CSceneOptimizer inPlace(0);
    inTurn->SetOptimizer(inPlace, nullptr);
    ASSERT_TRUE(inTurn->SetOptimizeMode(kDefaultOptimizeMode | plane, false));
    const int removable = inTurn->GetInitialRemovableFacesNumber();
    ASSERT_GT(removable, 0);
    for (const double ratio : levels) {
      bool cancelled = false;
      inTurn->Optimize(ratio, cancelled, kRatio);
      ObjectPtr alone = Icosphere(2);
      CSceneOptimizer other(0);
      alone->SetOptimizer(other, nullptr);
      ASSERT_TRUE(alone->SetOptimizeMode(kDefaultOptimizeMode | plane, false));
      alone->Optimize(ratio, cancelled, kRatio);
      SCOPED_TRACE(testing::Message() << "plane " << std::hex << plane << std::dec << " ratio " << ratio);
      EXPECT_EQ(inTurn->GetInitialRemovableFacesNumber(), removable);
      EXPECT_EQ(inTurn->GetRemovedFacesNumber(), alone->GetRemovedFacesNumber());
      EXPECT_LT(alone->GetRemovedFacesNumber(), removable);
      // Both are reduced in place: the optimised faces are the ones shown.
      EXPECT_EQ(mrtest::Surface(*inTurn), mrtest::Surface(*alone));
      ExpectConsistent(*inTurn);
    }
  }
}

namespace {

// The live optimised faces that repeat another's corners, and the edges
// that more than two live faces share.
std::pair<int, int> DoubledFacesAndCrowdedEdges(C3DExtObject& o) {
  const C3DFaceList& faces = *o.GetOptimizedFaceList();
  std::map<std::vector<int>, int> seen;
  std::map<std::pair<int, int>, int> edges;
  int doubled = 0, crowded = 0;
  for (unsigned int f = 0; f < faces.GetSize(); ++f) {
    if (faces.IsFaceFlagSet(f, FACE_INVALID)) continue;
    int n = 0;
    const int* c = faces.GetIndexes(f, n);
    std::vector<int> key(c, c + n);
    std::sort(key.begin(), key.end());
    doubled += seen[key]++ > 0;
    for (int k = 0; k < n; ++k) {
      const int a = c[k], b = c[(k + 1) % n];
      crowded += ++edges[{std::min(a, b), std::max(a, b)}] == 3;
    }
  }
  return {doubled, crowded};
}

}  // namespace

TEST(Reduce, MirrorStepsKeepAClosedPartSound) {
  // The octahedron is its own mirror about every plane, and each mirrored
  // contraction shares faces with the first: halved, it is a tetrahedron,
  // never two triangles back to back.
  const std::vector<dectest::XYZ> v = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  const dectest::Corners f = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4},
                              {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
  for (const OPTIMIZE_MODE plane : {OPTIMIZE_SYMMETRY_XY, OPTIMIZE_SYMMETRY_XZ, OPTIMIZE_SYMMETRY_YZ})
    for (const unsigned int flags : {unsigned(SCENEOPTIMIZER_KEEP_SOURCE), 0u}) {
      SCOPED_TRACE(testing::Message() << "plane " << std::hex << plane << " flags " << flags);
      ObjectPtr o(new C3DExtObject(MakePoints(v).release(), MakeFaces(f).release(), nullptr));
      CSceneOptimizer optimizer(flags);
      o->SetOptimizer(optimizer, nullptr);
      ASSERT_TRUE(o->SetOptimizeMode(kDefaultOptimizeMode | plane, false));
      bool cancelled = false;
      o->Optimize(0.5, cancelled, kRatio);
      EXPECT_EQ(DoubledFacesAndCrowdedEdges(*o), std::make_pair(0, 0));
      EXPECT_EQ(o->GetRemovedFacesNumber(), 4);
      ExpectConsistent(*o);
    }
}

namespace {

// Where a flat grid lies: facing +z, +x or -x.
enum class Facing { kPlusZ, kPlusX, kMinusX };

// An n x n grid of unit size in a coordinate plane through the origin, each
// square as two triangles.
ObjectPtr FlatGrid(int n, Facing facing) {
  std::vector<dectest::XYZ> v;
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n; ++x) {
      const float u = float(x) / n, w = float(y) / n;
      v.push_back(facing == Facing::kPlusZ ? dectest::XYZ{u, w, 0} :
                  facing == Facing::kPlusX ? dectest::XYZ{0, u, w} : dectest::XYZ{0, w, u});
    }
  return ObjectPtr(new C3DExtObject(MakePoints(v).release(), MakeFaces(dectest::GridFaces(n)).release(), nullptr));
}

// The valid faces of the optimised geometry whose three corners are
// collinear (a zero cross product).
int ZeroAreaFaces(C3DExtObject& o) {
  const C3DFaceList& faces = *o.GetOptimizedFaceList();
  const CExtPointList& p = *o.GetOptimizedPointList();
  int zero = 0;
  for (unsigned int f = 0; f < faces.GetSize(); ++f) {
    if (faces.IsFaceFlagSet(f, FACE_INVALID)) continue;
    int n = 0;
    const int* c = faces.GetIndexes(f, n);
    const C3DTPoint<float>&a = *p[c[0]], &b = *p[c[1]], &d = *p[c[2]];
    const C3DTVector<double> cross = C3DTVector<double>(b.x - a.x, b.y - a.y, b.z - a.z) ^
                                     C3DTVector<double>(d.x - a.x, d.y - a.y, d.z - a.z);
    zero += cross.x == 0 && cross.y == 0 && cross.z == 0;
  }
  return zero;
}

// A fan of faces triangles around point 0: rim points (cos a, sin a,
// 0.05 sin 7a) joined as (0, i, i+1); closed, the last joins the first.
ObjectPtr Fan(int faces, bool closed) {
  std::vector<dectest::XYZ> points = {{0, 0, 0}};
  const int rim = closed ? faces : faces + 1;
  for (int i = 0; i < rim; ++i) {
    const double a = 2 * M_PI * i / rim;
    points.push_back({float(std::cos(a)), float(std::sin(a)), float(0.05 * std::sin(7 * a))});
  }
  dectest::Corners corners;
  for (int i = 1; i <= faces; ++i) corners.push_back({0, i, closed ? i % faces + 1 : i + 1});
  return ObjectPtr(new C3DExtObject(MakePoints(points).release(), MakeFaces(corners).release(), nullptr));
}

}  // namespace

TEST(Reduce, NoContractionLeavesAZeroAreaFace) {
  // Borders excluded: the border points stay where they are, and an inner
  // point taken into one of them must not lay a face flat along the
  // straight border. Each quality test alone and both together, with and
  // without the automatic stop, in three orientations (a zero normal
  // taken as +x must not pass the orientation test either).
  const OPTIMIZE_MODE_WORD excluded = (kDefaultOptimizeMode & ~kOptimizeBorderMask) | OPTIMIZE_BORDER_EXCLUDE;
  const OPTIMIZE_MODE_WORD tests[] = {excluded, excluded & ~OPTIMIZE_MODE_WORD(OPTIMIZE_COMPACT_FACES),
                                      excluded & ~OPTIMIZE_MODE_WORD(OPTIMIZE_PREVENT_FLIP),
                                      excluded & ~OPTIMIZE_MODE_WORD(OPTIMIZE_AUTO_STOP)};
  for (const Facing facing : {Facing::kPlusZ, Facing::kPlusX, Facing::kMinusX}) {
    for (const OPTIMIZE_MODE_WORD mode : tests)
      for (const double ratio : {0.1, 0.01}) {
        ObjectPtr o = FlatGrid(6, facing);
        CSceneOptimizer inPlace(0);
        o->SetOptimizer(inPlace, nullptr);
        ASSERT_TRUE(o->SetOptimizeMode(mode, false));
        bool cancelled = false;
        o->Optimize(ratio, cancelled, kRatio);
        SCOPED_TRACE(testing::Message() << "facing " << int(facing) << " mode " << std::hex << mode << std::dec
                                        << " ratio " << ratio);
        EXPECT_GT(o->GetRemovedFacesNumber(), 0);
        EXPECT_EQ(ZeroAreaFaces(*o), 0);
        ExpectConsistent(*o);
      }
  }
}

TEST(Reduce, FansReachTheirTargetFacingUp) {
  // Below and well above the degree from which the centre's edges are
  // costed again only when they come out of the heap; every border mode
  // that lets the rim go, and the flip test on: no face of the wavy fan
  // turns down.
  const OPTIMIZE_MODE_WORD preserve = (kDefaultOptimizeMode & ~kOptimizeBorderMask) | OPTIMIZE_BORDER_PRESERVE;
  for (const int size : {100, 3000})
    for (const bool closed : {false, true})
      for (const OPTIMIZE_MODE_WORD mode : {kDefaultOptimizeMode, preserve}) {
        SCOPED_TRACE(testing::Message() << size << (closed ? " closed" : " open") << " mode " << mode);
        ObjectPtr o = Fan(size, closed);
        CSceneOptimizer keep(SCENEOPTIMIZER_KEEP_SOURCE);
        o->SetOptimizer(keep, nullptr);
        ASSERT_TRUE(o->SetOptimizeMode(mode, false));
        bool cancelled = false;
        o->Optimize(0.1, cancelled, kRatio);
        const int target = int(o->GetInitialRemovableFacesNumber() * 0.1);
        const int left = o->GetInitialRemovableFacesNumber() - o->GetRemovedFacesNumber();
        EXPECT_LE(left, target);
        EXPECT_GE(left, target - 1);
        ExpectConsistent(*o);
        ForEachLiveTriangle(*o, [](unsigned int f, const C3DTPoint<float>& a, const C3DTPoint<float>& b,
                                   const C3DTPoint<float>& c) {
          EXPECT_GT(CPairCosting::ComputeTriangleNormal(a, b, c).z, 0.0f) << "face " << f;
        });
      }
}

// A reduction given up (new settings invalidate it) and asked again for a
// lower target: apart from its source it starts again from the source; in
// place it starts from what is left, and the faces already taken are not
// counted again (they were, and every face went).
TEST(Reduce, AGivenUpReductionAskedAgainCountsOnlyTheFacesThere) {
  struct Case {
    unsigned int flags;
    int removed, live;
  };
  for (const Case& c : {Case{0u, 480, 160}, Case{unsigned(SCENEOPTIMIZER_KEEP_SOURCE), 960, 320}}) {
    SCOPED_TRACE(c.flags);
    ObjectPtr o = Icosphere(3);
    CSceneOptimizer optimizer(c.flags);
    o->SetOptimizer(optimizer, nullptr);
    bool cancelled = false;
    ASSERT_EQ(o->Optimize(0.5, cancelled, kRatio), 640);
    o->InvalidateOptimization();
    EXPECT_EQ(o->Optimize(0.25, cancelled, kRatio), c.removed);
    EXPECT_FALSE(cancelled);
    int live = 0;
    ForEachLiveTriangle(*o, [&](unsigned int, auto&, auto&, auto&) { ++live; });
    EXPECT_EQ(live, c.live);
    EXPECT_TRUE(o->CheckInvariants());
  }
}

TEST(Reduce, AnObjectNearTheFloatRangeReachesItsTarget) {
  // The icosphere at unit scale and at radii whose sides' products pass the
  // float range: each reaches the same face count.
  std::vector<int> left;
  for (const float radius : {1.0f, 1e20f, 3e38f}) {
    SCOPED_TRACE(radius);
    dectest::Mesh m = dectest::IcosphereMesh(3);
    for (auto& p : m.points) p = {p.x * radius, p.y * radius, p.z * radius};
    ObjectPtr o(new C3DExtObject(MakePoints(m.points).release(), MakeFaces(m.faces).release(), nullptr));
    CSceneOptimizer keep(SCENEOPTIMIZER_KEEP_SOURCE);
    o->SetOptimizer(keep, nullptr);
    o->SetOptimizeMode(kDefaultOptimizeMode, false);
    bool cancelled = false;
    o->Optimize(0.1, cancelled, kRatio);
    left.push_back(o->GetInitialRemovableFacesNumber() - o->GetRemovedFacesNumber());
    EXPECT_LE(left.back(), o->GetInitialRemovableFacesNumber() / 10 + 2);
    ExpectConsistent(*o);
  }
  EXPECT_EQ(left[1], left[0]);
  EXPECT_EQ(left[2], left[0]);
}
