// The replayable multiresolution object: building it from a reduced object,
// moving it between levels by ratio and by count, the overshoot
// correction, locks, freezing and copies.
#include <gtest/gtest.h>

#include <tuple>

#include "mr_test_objects.h"
#include "tessarincore/decimation/mr_object_properties.h"

using namespace mrtest;

namespace {

constexpr unsigned int kFaceRatio = 0x11, kFaceCount = 0x12, kPointRatio = 0x21, kPointCount = 0x22;
constexpr OPTIMIZE_MODE_WORD kTextureMode = kDefaultOptimizeMode | OPTIMIZE_UV_KEEP;

// A textured sphere reduced as far as it goes and handed over. With the
// quality checks the reduction stops at a tetrahedron, every contraction of
// which would double a face; without them (collapse) the sphere collapses
// completely and the log ends with no face left.
struct Built {
  CSceneOptimizer optimizer{SCENEOPTIMIZER_KEEP_SOURCE | SCENEOPTIMIZER_TRACK_CONTRACTIONS};
  ExtPtr source;
  MRPtr mr;

  explicit Built(int levels, bool textured = true, bool collapse = false, int textureChannels = 1) {
    source = ExtObject(dectest::IcosphereMesh(levels), textured, textureChannels);
    OPTIMIZE_MODE_WORD mode = textured ? kTextureMode : kDefaultOptimizeMode;
    if (collapse) mode &= ~OPTIMIZE_MODE_WORD(OPTIMIZE_COMPACT_FACES | OPTIMIZE_PREVENT_FLIP);
    ReduceAll(*source, optimizer, mode, false);
    bool cancelled = false;
    mr.reset(source->GetMultiresolutionObject(cancelled));
  }
};

}  // namespace

TEST(MultiresolutionObject, BuildsAtFullResolutionWithTheSourceSurface) {
  Built b(2);
  ASSERT_NE(b.mr, nullptr);
  CMultiresolutionObject1& mr = *b.mr;
  const auto [minF, minP, maxF, maxP] = SizesOf(mr);
  EXPECT_EQ(maxF, 320);
  EXPECT_EQ(maxP, 162);
  EXPECT_LT(minF, maxF / 4);
  EXPECT_EQ(Faces(mr), maxF);
  EXPECT_EQ(Points(mr), maxP);
  EXPECT_EQ(mr.GetTrackInfo()->GetCurrentContraction(), 0);
  EXPECT_DOUBLE_EQ(mr.GetCurrentRatio(), 1.0);
  EXPECT_TRUE(mr.IsMultiResFlagSet(MROBJECT_PREPARED));
  EXPECT_EQ(mr.GetExtObject(), b.source.get());
  // The full resolution is the source surface, point for point.
  PlainPtr original = PlainObject(dectest::IcosphereMesh(2), false);
  EXPECT_EQ(Surface(mr), Surface(*original));
  // The reducible object gave its reduction away.
  EXPECT_EQ(b.source->GetTrackInfo(), nullptr);
  EXPECT_FALSE(b.source->IsExtFlagSet(EXTOBJ_OPTIMIZED_GEOMETRY));
}

TEST(MultiresolutionObject, DownToTheCoarsestAndBackRestoresEveryListExactly) {
  Built b(3, true, true);
  ASSERT_NE(b.mr, nullptr);
  CMultiresolutionObject1& mr = *b.mr;
  const std::vector<uint32_t> full = Picture(mr);
  int minF = 0, minP = 0;
  mr.GetMinSize(minF, minP);
  const int n = mr.GetTrackInfo()->GetContractionCount();
  EXPECT_EQ(mr.SetObjectRatio(0.0, 0, kFaceRatio), minF);
  EXPECT_EQ(Points(mr), minP);
  // Reduced to the end, the sphere keeps its last faces: the coarsest
  // level is the end of the log.
  EXPECT_GT(minF, 0);
  EXPECT_EQ(mr.GetTrackInfo()->GetCurrentContraction(), n - 1);
  // Only the coarsest faces are live.
  EXPECT_EQ(mr.GetFaceList()->GetNumberOfFaces(FACE_INVALID, false), minF);
  EXPECT_NE(Picture(mr), full);
  EXPECT_EQ(mr.SetObjectRatio(1.0, 0, kFaceRatio), int(mr.GetFaceNbr()));
  EXPECT_EQ(mr.GetTrackInfo()->GetCurrentContraction(), 0);
  EXPECT_EQ(Picture(mr), full);
  // And the same again: the log serves both ways any number of times.
  mr.SetObjectRatio(0.3, 0, kPointRatio);
  mr.SetObjectRatio(0.0, 0, kFaceRatio);
  mr.SetObjectRatio(0.7, 0, kFaceRatio);
  mr.SetObjectRatio(1.0, 0, kFaceRatio);
  EXPECT_EQ(Picture(mr), full);
}

TEST(MultiresolutionObject, OneStepUpUndoesExactlyTheLastContraction) {
  Built b(3);
  ASSERT_NE(b.mr, nullptr);
  CMultiresolutionObject1& mr = *b.mr;
  mr.SetObjectRatio(0.5, 0, kFaceRatio);
  const std::vector<uint32_t> level = Picture(mr);
  const int position = mr.GetTrackInfo()->GetCurrentContraction();
  const int points = Points(mr), faces = Faces(mr);
  // One contraction further down, then one point up.
  mr.SetObjectRatio(0.0, points - 1, kPointCount);
  EXPECT_EQ(mr.GetTrackInfo()->GetCurrentContraction(), position + 1);
  EXPECT_LT(Faces(mr), faces);
  mr.SetObjectRatio(0.0, points, kPointCount | MRRATIO_NO_CORRECTION);
  EXPECT_EQ(mr.GetTrackInfo()->GetCurrentContraction(), position + 1);
  EXPECT_EQ(Points(mr), points);
  EXPECT_EQ(Faces(mr), faces);
  EXPECT_EQ(Picture(mr), level);
}

TEST(MultiresolutionObject, TheSameTargetTwiceLeavesTheGeometryAlone) {
  Built b(2);
  ASSERT_NE(b.mr, nullptr);
  CMultiresolutionObject1& mr = *b.mr;
  const int first = mr.SetObjectRatio(0.5, 0, kFaceRatio);
  mr.Invalidate(UPDATE_CHANGED, false);
  EXPECT_FALSE(mr.IsInvalidate(UPDATE_CHANGED));
  EXPECT_EQ(mr.SetObjectRatio(0.5, 0, kFaceRatio), first);
  EXPECT_FALSE(mr.IsInvalidate(UPDATE_CHANGED));
  bool unknown = true;
  EXPECT_DOUBLE_EQ(mr.GetLastKnownRatio(unknown), 0.5);
  EXPECT_FALSE(unknown);
  mr.SetObjectRatio(0.0, first, kFaceCount);
  mr.GetLastKnownRatio(unknown);
  EXPECT_TRUE(unknown);
}

TEST(MultiresolutionObject, CountTargetsEndAtMostAtTheTargetWhenSplitting) {
  Built b(3);
  ASSERT_NE(b.mr, nullptr);
  CMultiresolutionObject1& mr = *b.mr;
  const auto [minF, minP, maxF, maxP] = SizesOf(mr);
  for (const unsigned int mode : {kPointCount, kFaceCount}) {
    const bool faces = mode == kFaceCount;
    const int low = faces ? minF : minP, high = faces ? maxF : maxP;
    for (int target = low + 1; target < high; target += (high - low) / 17 + 1) {
      mr.SetObjectRatio(0.0, 0, kFaceRatio);
      const int reached = mr.SetObjectRatio(0.0, target, mode);
      EXPECT_LE(reached, target) << mode << " " << target;
      // One more split would pass the target.
      const int next = mr.SetObjectRatio(0.0, reached + 1, mode | MRRATIO_NO_CORRECTION);
      EXPECT_GT(next, target) << mode << " " << target;
      // Without the correction the split that passed the target stays.
      mr.SetObjectRatio(0.0, 0, kFaceRatio);
      EXPECT_GE(mr.SetObjectRatio(0.0, target, mode | MRRATIO_NO_CORRECTION), target);
    }
  }
}

TEST(MultiresolutionObject, LockedRatioIgnoresEveryCallWithoutTheOverride) {
  Built b(2, false);
  ASSERT_NE(b.mr, nullptr);
  CMultiresolutionObject1& mr = *b.mr;
  mr.LockRatio(true);
  EXPECT_TRUE(mr.IsRatioLocked());
  const int faces = Faces(mr), points = Points(mr);
  EXPECT_EQ(mr.SetObjectRatio(0.0, 0, kFaceRatio), faces);
  EXPECT_EQ(mr.SetObjectRatio(0.0, 3, kPointCount), points);
  EXPECT_EQ(Faces(mr), faces);
  EXPECT_LT(mr.SetObjectRatio(0.0, 0, kFaceRatio | MRRATIO_IGNORE_LOCK), faces);
}

TEST(MultiresolutionObject, RatiosAreClampedAndMappedThroughTheProgressiveThreshold) {
  Built b(2, false);
  ASSERT_NE(b.mr, nullptr);
  CMultiresolutionObject1& mr = *b.mr;
  const auto [minF, minP, maxF, maxP] = SizesOf(mr);
  EXPECT_EQ(mr.SetObjectRatio(-3.0, 0, kFaceRatio), minF);
  EXPECT_EQ(mr.SetObjectRatio(1.7, 0, kFaceRatio), maxF);
  bool limited = true;
  EXPECT_EQ(mr.GetTargetCount(0.5, MRRATIO_FACES, limited), minF + int((maxF - minF) * 0.5));
  EXPECT_FALSE(limited);
  EXPECT_EQ(mr.GetTargetCount(0.25, MRRATIO_POINTS | MRRATIO_OBJECT_RATIO, limited), minP + int((maxP - minP) * 0.25));
  // Without an optimizer a progressive object keeps everything above its
  // threshold and ratio / threshold below it.
  mr.DetachOptimizer();
  mr.SetProgressive(true);
  mr.SetProgressiveThreshold(0.5);
  EXPECT_EQ(mr.SetObjectRatio(0.75, 0, kFaceRatio), maxF);
  const int mapped = mr.SetObjectRatio(0.25, 0, kFaceRatio);
  mr.SetObjectRatio(1.0, 0, kFaceRatio);
  // An object ratio is used as it is.
  EXPECT_EQ(mr.SetObjectRatio(0.5, 0, kFaceRatio | MRRATIO_OBJECT_RATIO), mapped);
  EXPECT_LE(mapped, minF + int((maxF - minF) * 0.5));
  // The predictive mode takes the object's predicted ratio of points.
  mr.SetProgressive(false);
  const double predicted = CSceneOptimizer::DefaultPredictiveRatio(&mr);
  const int predictedPoints = minP + int((maxP - minP) * predicted);
  EXPECT_NEAR(mr.SetObjectRatio(0.9, 0, MRRATIO_PREDICTIVE), predictedPoints, 2);
  EXPECT_LE(Points(mr), predictedPoints);
  mr.SetProgressiveThreshold(0.0);
  EXPECT_EQ(mr.GetProgressiveThreshold(), 9.999999747378752e-05);
  mr.SetProgressiveThreshold(2.0);
  EXPECT_EQ(mr.GetProgressiveThreshold(), 1.0);
}

TEST(MultiresolutionObject, WithoutContractionsTheLevelsAreOne) {
  CSceneOptimizer optimizer(SCENEOPTIMIZER_KEEP_SOURCE | SCENEOPTIMIZER_TRACK_CONTRACTIONS);
  ExtPtr source = ExtObject(dectest::IcosphereMesh(1), false);
  source->SetOptimizer(optimizer, nullptr);
  bool cancelled = false;
  source->Optimize(1.0, cancelled, MRRATIO_RATIO);
  MRPtr mr(source->GetMultiresolutionObject(cancelled));
  ASSERT_NE(mr, nullptr);
  const auto [minF, minP, maxF, maxP] = SizesOf(*mr);
  EXPECT_EQ(minF, 80);
  EXPECT_EQ(maxF, 80);
  EXPECT_EQ(minP, maxP);
  EXPECT_EQ(mr->GetTrackInfo()->GetContractionCount(), 0);
  EXPECT_DOUBLE_EQ(mr->GetCurrentRatio(), 1.0);
  EXPECT_EQ(mr->SetObjectRatio(0.0, 0, kFaceRatio), 80);
}

TEST(MultiresolutionObject, RefusedWithoutTrackingOrOptimisedGeometry) {
  CSceneOptimizer keep(SCENEOPTIMIZER_KEEP_SOURCE);
  ExtPtr a = ExtObject(dectest::IcosphereMesh(1), false);
  ReduceAll(*a, keep, kDefaultOptimizeMode, false);
  bool cancelled = true;
  EXPECT_EQ(a->GetMultiresolutionObject(cancelled), nullptr);
  EXPECT_FALSE(cancelled);
  CSceneOptimizer track(SCENEOPTIMIZER_KEEP_SOURCE | SCENEOPTIMIZER_TRACK_CONTRACTIONS);
  ExtPtr b = ExtObject(dectest::IcosphereMesh(1), false);
  b->SetOptimizer(track, nullptr);
  EXPECT_EQ(b->GetMultiresolutionObject(cancelled), nullptr);
  ExtPtr c = ExtObject(dectest::IcosphereMesh(1), false);
  EXPECT_EQ(c->GetMultiresolutionObject(cancelled), nullptr);
}

namespace {

// An optimizer whose user cancels at a progress step once armed.
struct CancelWhenArmed : CSceneOptimizer {
  explicit CancelWhenArmed(unsigned int flags) : CSceneOptimizer(flags) {
    SetProgressCallback(
        [](unsigned int code, const TessorProgressInfo&, void* user) {
          auto* self = static_cast<CancelWhenArmed*>(user);
          if (code == TESSOR_CODE_ADD_POS && self->armed) self->CancelProgress();
          return false;
        },
        this);
  }
  // The state a new run starts from.
  void Uncancel() { const_cast<TessorProgressInfo&>(GetProgressInfo()).SetCancelState(false); }
  bool armed = false;
};

}  // namespace

TEST(MultiresolutionObject, CancelledBuildLeavesTheReductionInPlace) {
  CancelWhenArmed optimizer(SCENEOPTIMIZER_KEEP_SOURCE | SCENEOPTIMIZER_TRACK_CONTRACTIONS);
  ExtPtr source = ExtObject(dectest::IcosphereMesh(5), false);
  ReduceAll(*source, optimizer, kDefaultOptimizeMode, false);
  const CTrackContractions* log = source->GetTrackInfo();
  ASSERT_NE(log, nullptr);
  ASSERT_GT(log->GetContractionCount(), 3000);
  const int removed = source->GetRemovedPointsNumber();
  optimizer.armed = true;
  bool cancelled = false;
  EXPECT_EQ(source->GetMultiresolutionObject(cancelled), nullptr);
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(source->GetTrackInfo(), log);
  EXPECT_EQ(source->GetRemovedPointsNumber(), removed);
  EXPECT_TRUE(source->IsExtFlagSet(EXTOBJ_OPTIMIZED_GEOMETRY));
  // Asked again without the cancel, the build goes through.
  optimizer.armed = false;
  optimizer.Uncancel();
  MRPtr mr(source->GetMultiresolutionObject(cancelled));
  ASSERT_NE(mr, nullptr);
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(Points(*mr), 10242);
}

TEST(MultiresolutionObject, FrozenObjectKeepsItsLevel) {
  Built b(2);
  ASSERT_NE(b.mr, nullptr);
  CMultiresolutionObject1& mr = *b.mr;
  const int faces = mr.SetObjectRatio(0.4, 0, kFaceRatio);
  const int points = Points(mr);
  const auto surface = Surface(mr);
  mr.FreezeObject();
  EXPECT_EQ(mr.GetTrackInfo(), nullptr);
  const auto [minF, minP, maxF, maxP] = SizesOf(mr);
  EXPECT_EQ(minF, faces);
  EXPECT_EQ(maxF, faces);
  EXPECT_EQ(minP, points);
  EXPECT_EQ(maxP, points);
  // The removed faces and unused points are gone.
  EXPECT_EQ(int(mr.GetFaceNbr()), faces);
  EXPECT_EQ(int(mr.GetPointNbr()), points);
  EXPECT_EQ(Surface(mr), surface);
  EXPECT_EQ(mr.SetObjectRatio(1.0, 0, kFaceRatio), faces);
  EXPECT_EQ(mr.SetObjectRatio(0.0, 0, kFaceRatio), faces);
}

TEST(MultiresolutionObject, PlainCopyHoldsOnlyTheCurrentLevel) {
  Built b(2);
  ASSERT_NE(b.mr, nullptr);
  CMultiresolutionObject1& mr = *b.mr;
  const int faces = mr.SetObjectRatio(0.3, 0, kFaceRatio);
  PlainPtr copy(static_cast<C3DObject*>(mr.Copy(0, nullptr)));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(dynamic_cast<CMultiresolutionObject*>(copy.get()), nullptr);
  EXPECT_EQ(int(copy->GetFaceNbr()), faces);
  EXPECT_EQ(int(copy->GetPointNbr()), Points(mr));
  EXPECT_EQ(Surface(*copy), Surface(mr));
  // The texture channel follows the faces.
  CChannel* uv = copy->GetChannels()->GetChannelByIndex(0, kModeChannelUVW, false);
  ASSERT_NE(uv, nullptr);
  EXPECT_EQ(int(uv->GetFaceList()->GetSize()), faces);
  // The original keeps every level.
  EXPECT_EQ(mr.SetObjectRatio(1.0, 0, kFaceRatio), 320);
}

namespace {

// Two triangles of a square at full resolution, replaying log; the
// contraction of point 3 into point 2 removes the second face.
MRPtr SquareWith(CTrackContractions* log, bool textured) {
  Mesh m{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}}};
  PlainPtr plain = PlainObject(m, textured);
  MRPtr mr(new CMultiresolutionObject1(nullptr, nullptr, nullptr));
  plain->GetFaceList()->AddRef(), plain->GetPointList()->AddRef(), plain->GetChannels()->AddRef();
  mr->SetFaceList(plain->GetFaceList(), true);
  mr->SetPointList(plain->GetPointList(), true);
  mr->SetChannels(plain->GetChannels(), true);
  mr->SetTrackInfo(log);
  mr->SetMinSize(1, 3);
  mr->SetMaxSize(2, 4);
  mr->PrepareGeometry(true);
  return mr;
}

CTrackContractions* SquareLog() {
  auto* log = new CTrackContractions(-1, -1);
  CTrackEdgeContraction* e = log->AddEdgeContraction();
  e->SetEdgeContraction(3, 2);
  e->SetPoint(C3DTPoint<float>(0.5f, 1.0f, 0.0f));
  log->AddInvalidFace()->SetFace(1);
  return log;
}

// The square whose contraction merged the texture value of point 2 twice:
// the log at full resolution holds the value after each merge.
MRPtr TwiceMergedSquare() {
  CTrackContractions* log = SquareLog();
  CTrackUVContraction* first = log->AddUVContraction();
  first->SetUVWIndex(2);
  first->SetUVWPoint(CUVWPoint(0.25f, 0.0f, 0.0f));
  CTrackUVContraction* second = log->AddUVContraction();
  second->SetUVWIndex(2);
  second->SetUVWPoint(CUVWPoint(0.125f, 0.0f, 0.0f));
  return SquareWith(log, true);
}

float U2(CMultiresolutionObject1& mr) {
  CChannel* uv = mr.GetChannels()->GetChannelByIndex(0, kModeChannelUVW, false);
  return static_cast<const CUVWPoint*>(uv->GetPointList()->ElementAt(2))->u;
}

}  // namespace

TEST(MultiresolutionObject, ValuesMergedTwiceComeBackToTheFirstValue) {
  MRPtr mr = TwiceMergedSquare();
  const std::vector<uint32_t> full = Picture(*mr);
  EXPECT_EQ(U2(*mr), 1.0f);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(mr->SetObjectRatio(0.0, 0, kFaceRatio), 1);
    EXPECT_EQ(U2(*mr), 0.125f);
    EXPECT_EQ(mr->GetPointList()->ElementAt(2)->x, 0.5f);
    EXPECT_EQ(mr->SetObjectRatio(1.0, 0, kFaceRatio), 2);
    EXPECT_EQ(U2(*mr), 1.0f);
    EXPECT_EQ(Picture(*mr), full);
  }
}

TEST(MultiresolutionObject, ReplayFollowsAFaceListReplacedBetweenLevels) {
  Built b(2);
  ASSERT_NE(b.mr, nullptr);
  CMultiresolutionObject1& mr = *b.mr;
  const std::vector<uint32_t> full = Picture(mr);
  mr.SetObjectRatio(0.4, 0, kFaceRatio);
  // A copy of the faces in a list of its own, then further levels.
  auto* faces = new C3DFaceList;
  *faces = *mr.GetFaceList();
  mr.SetFaceList(faces, true);
  mr.SetObjectRatio(0.0, 0, kFaceRatio);
  mr.SetObjectRatio(1.0, 0, kFaceRatio);
  EXPECT_EQ(Picture(mr), full);
}

TEST(MultiresolutionObject, ReplayIsExactWhateverTheFaceRecordLayout) {
  // Faces whose records lie in order at one size, and faces of which one
  // record was moved to the end of the list's buffer by growing it.
  for (const bool moved : {false, true}) {
    SCOPED_TRACE(moved ? "one record moved" : "records in order");
    Built b(3);
    ASSERT_NE(b.mr, nullptr);
    CMultiresolutionObject1& mr = *b.mr;
    auto* faces = new C3DFaceList;
    *faces = *mr.GetFaceList();
    if (moved) {
      int count = 0;
      const int* corners = faces->GetIndexes(1, count);
      const std::vector<int> kept(corners, corners + count);
      const int* grown = faces->SetFaceSize(1, 4);
      ASSERT_NE(grown, nullptr);
      ASSERT_NE(grown, corners);
      int* back = faces->SetFaceSize(1, 3);
      std::copy(kept.begin(), kept.end(), back);
    }
    mr.SetFaceList(faces, true);
    const std::vector<uint32_t> full = Picture(mr);
    mr.SetObjectRatio(0.0, 0, kFaceRatio);
    EXPECT_NE(Picture(mr), full);
    mr.SetObjectRatio(0.5, 0, kFaceRatio);
    mr.SetObjectRatio(1.0, 0, kFaceRatio);
    EXPECT_EQ(Picture(mr), full);
  }
}

TEST(MultiresolutionObject, ReplayFollowsALogRenumberedBetweenLevels) {
  MRPtr mr = SquareWith(SquareLog(), false);
  EXPECT_EQ(mr->SetObjectRatio(0.0, 0, kFaceRatio), 1);
  EXPECT_TRUE(mr->GetFaceList()->IsFaceFlagSet(1, FACE_INVALID));
  EXPECT_EQ(mr->SetObjectRatio(1.0, 0, kFaceRatio), 2);
  // Renumbered in place, the contraction removes the first face instead.
  CXArray<unsigned int> faceMap, pointMap;
  faceMap.Add(1), faceMap.Add(0);
  for (unsigned int p = 0; p < 4; ++p) pointMap.Add(p);
  mr->GetTrackInfo()->Remap(faceMap, pointMap);
  EXPECT_EQ(mr->SetObjectRatio(0.0, 0, kFaceRatio), 1);
  EXPECT_TRUE(mr->GetFaceList()->IsFaceFlagSet(0, FACE_INVALID));
  EXPECT_FALSE(mr->GetFaceList()->IsFaceFlagSet(1, FACE_INVALID));
  EXPECT_EQ(mr->GetPointList()->ElementAt(2)->x, 0.5f);
}

namespace {

// Moves the record of face f to the end of the list's buffer (by growing it
// past its room) with its corners as they were; false when it did not move.
bool MoveFaceRecord(CFaceList& faces, unsigned int f) {
  int count = 0;
  const int* corners = faces.GetIndexes(f, count);
  const std::vector<int> kept(corners, corners + count);
  if (faces.SetFaceSize(f, count + 1) == corners) return false;
  std::copy(kept.begin(), kept.end(), faces.SetFaceSize(f, count));
  return true;
}

CFaceList* TextureFaces(CMultiresolutionObject1& mr, unsigned int channel) {
  return mr.GetChannels()->GetChannelByIndex(channel, kModeChannelUVW, false)->GetFaceList();
}

}  // namespace

TEST(MultiresolutionObject, ReplayIsTheSameLevelByLevelWhateverTheRecordLayout) {
  // Face records in order at one size, and the same object after one
  // record was moved to the end of its list's buffer (by growing it) once
  // the object had replayed: without texture records in the object's face
  // list, with them in the texture channel's.
  for (const bool textured : {false, true}) {
    SCOPED_TRACE(textured ? "texture faces" : "faces");
    Built inOrder(3, textured), moved(3, textured);
    ASSERT_NE(inOrder.mr, nullptr);
    ASSERT_NE(moved.mr, nullptr);
    // Only the kinds of the reduction asked for.
    bool texture = false;
    const CTrackContractions& log = *inOrder.mr->GetTrackInfo();
    for (const CTrackInfo* r = log.GetContraction(0); r != nullptr; r = log.GetNextAnyRecord(r)) {
      texture = texture || r->GetKind() == 2 || r->GetKind() == 6;
      ASSERT_TRUE(r->GetKind() <= 2 || r->GetKind() == 4 || r->GetKind() == 5 || r->GetKind() == 6) << r->GetKind();
    }
    EXPECT_EQ(texture, textured);
    moved.mr->SetObjectRatio(0.5, 0, kFaceRatio);
    moved.mr->SetObjectRatio(1.0, 0, kFaceRatio);
    ASSERT_TRUE(MoveFaceRecord(textured ? *TextureFaces(*moved.mr, 0) : *moved.mr->GetFaceList(), 1));
    const std::vector<uint32_t> full = Picture(*inOrder.mr);
    ASSERT_EQ(Picture(*moved.mr), full);
    const struct {
      double ratio;
      int count;
      unsigned int mode;
    } levels[] = {{0.0, 0, kFaceRatio}, {0.5, 0, kPointRatio}, {0.2, 0, kFaceRatio}, {0.0, 200, kFaceCount},
                  {0.0, 90, kPointCount}, {0.0, 91, kPointCount | MRRATIO_NO_CORRECTION}, {1.0, 0, kFaceRatio}};
    for (const auto& l : levels) {
      SCOPED_TRACE(l.ratio + l.count);
      EXPECT_EQ(inOrder.mr->SetObjectRatio(l.ratio, l.count, l.mode),
                moved.mr->SetObjectRatio(l.ratio, l.count, l.mode));
      const auto [minF, minP, maxF, maxP] = SizesOf(*inOrder.mr);
      const auto [movedMinF, movedMinP, movedMaxF, movedMaxP] = SizesOf(*moved.mr);
      EXPECT_EQ(std::tie(minF, minP, maxF, maxP), std::tie(movedMinF, movedMinP, movedMaxF, movedMaxP));
      EXPECT_EQ(Points(*inOrder.mr), Points(*moved.mr));
      EXPECT_EQ(Faces(*inOrder.mr), Faces(*moved.mr));
      EXPECT_EQ(inOrder.mr->GetTrackInfo()->GetCurrentContraction(),
                moved.mr->GetTrackInfo()->GetCurrentContraction());
      EXPECT_EQ(Picture(*inOrder.mr), Picture(*moved.mr));
    }
    EXPECT_EQ(Picture(*inOrder.mr), full);
  }
}

TEST(MultiresolutionObject, EveryLevelOfASphereReducedToTheEndMatchesItsCounts) {
  // The sphere reduced as far as it goes, without the quality tests: its
  // counts at each level must be the live faces and exactly the points
  // they use, and the coarsest level keeps faces.
  for (const bool textured : {false, true}) {
    SCOPED_TRACE(textured ? "textured" : "plain");
    Built b(textured ? 2 : 1, textured, true);
    ASSERT_NE(b.mr, nullptr);
    CMultiresolutionObject1& mr = *b.mr;
    const int n = mr.GetTrackInfo()->GetContractionCount();
    auto expectConsistent = [&](const char* what) {
      SCOPED_TRACE(what);
      const C3DFaceList& faces = *mr.GetFaceList();
      std::vector<bool> used(size_t(mr.GetPointList()->GetSize()), false);
      int live = 0;
      for (unsigned int f = 0; f < faces.GetSize(); ++f) {
        if (faces.IsFaceFlagSet(f, FACE_INVALID)) continue;
        ++live;
        int count = 0;
        const int* c = faces.GetIndexes(f, count);
        for (int k = 0; k < count; ++k) {
          EXPECT_LT(c[k], Points(mr)) << "face " << f;
          used[size_t(c[k])] = true;
        }
      }
      EXPECT_EQ(live, Faces(mr));
      for (int p = 0; p < Points(mr); ++p) EXPECT_TRUE(used[size_t(p)]) << "point " << p;
    };
    // Down one point at a time, past the coarsest level.
    for (int p = Points(mr); p > 0; --p) {
      mr.SetObjectRatio(0.0, p - 1, kPointCount);
      expectConsistent("down");
    }
    const auto [minF, minP, maxF, maxP] = SizesOf(mr);
    EXPECT_GT(minF, 0);
    EXPECT_EQ(Faces(mr), minF);
    EXPECT_EQ(Points(mr), minP);
    EXPECT_EQ(mr.GetTrackInfo()->GetCurrentContraction(), n - 1);
    EXPECT_EQ(mr.SetObjectRatio(0.0, 0, kFaceRatio), minF);
    expectConsistent("coarsest");
    for (double r : {0.25, 0.5, 1.0}) {
      mr.SetObjectRatio(r, 0, kPointRatio);
      expectConsistent("up");
    }
    EXPECT_EQ(Points(mr), maxP);
  }
}

TEST(MultiresolutionObject, TexturedReplayMatchesTheRecordWalkLevelByLevel) {
  // The reference walks the records: one record of its object's face list
  // is moved. The others replay texture corners and values in bulk while
  // the lists keep their layout, and must notice when a texture face list
  // loses its fixed layout or moves to another buffer between levels.
  enum Change { kNone, kTextureRecordMoved, kTextureFacesCopied };
  const struct {
    int channels;
    Change change;
    const char* what;
  } cases[] = {
      {1, kNone, "one channel, lists in order"},
      {1, kTextureRecordMoved, "one channel, a texture record moved"},
      {2, kNone, "two channels, lists in order"},
      {2, kTextureRecordMoved, "two channels, a texture record of the second moved"},
      {2, kTextureFacesCopied, "two channels, the second's faces copied to a new buffer"},
  };
  const struct {
    double ratio;
    int count;
    unsigned int mode;
  } levels[] = {{0.0, 0, kFaceRatio},  {0.5, 0, kPointRatio}, {0.2, 0, kFaceRatio},
                {0.0, 200, kFaceCount}, {0.0, 90, kPointCount}, {0.0, 91, kPointCount | MRRATIO_NO_CORRECTION},
                {0.7, 0, kFaceRatio},  {0.69, 0, kFaceRatio}, {1.0, 0, kFaceRatio}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Built walked(3, true, false, c.channels), bulk(3, true, false, c.channels);
    ASSERT_NE(walked.mr, nullptr);
    ASSERT_NE(bulk.mr, nullptr);
    // Every channel has corner and value records.
    std::vector<int> corners(size_t(c.channels)), values(size_t(c.channels));
    const CTrackContractions& log = *bulk.mr->GetTrackInfo();
    for (const CTrackInfo* r = log.GetContraction(0); r != nullptr; r = log.GetNextAnyRecord(r)) {
      if (r->GetKind() == 6) ++corners.at(static_cast<const CTrackChannelFace*>(r)->GetChannel());
      if (r->GetKind() == 2) ++values.at(static_cast<const CTrackUVContraction*>(r)->GetChannel());
    }
    for (int ch = 0; ch < c.channels; ++ch) {
      EXPECT_GT(corners[size_t(ch)], 0) << "channel " << ch;
      EXPECT_GT(values[size_t(ch)], 0) << "channel " << ch;
    }
    // Both were built by a replay to full resolution: the source's surface
    // with its texture coordinates.
    const auto source = Surface(*PlainObject(dectest::IcosphereMesh(3), true, c.channels), true);
    ASSERT_EQ(Surface(*bulk.mr, true), source);
    ASSERT_TRUE(MoveFaceRecord(*walked.mr->GetFaceList(), 1));
    const std::vector<uint32_t> full = Picture(*walked.mr);
    ASSERT_EQ(Picture(*bulk.mr), full);
    for (size_t i = 0; i < std::size(levels); ++i) {
      const auto& l = levels[i];
      SCOPED_TRACE(i);
      if (i == 2 && c.change != kNone) {
        CFaceList& faces = *TextureFaces(*bulk.mr, unsigned(c.channels - 1));
        if (c.change == kTextureRecordMoved) {
          ASSERT_TRUE(MoveFaceRecord(faces, 1));
        } else {
          CUVWFaceList copy;
          copy = faces;
          const void* before = faces.GetRecords().GetBuffer();
          // Blocks that keep the copy from landing where the records were.
          std::vector<std::vector<uint8_t>> held;
          do {
            const size_t size = size_t(faces.GetRecords().GetBufferSize());
            faces.RemoveAll();
            held.emplace_back(size, uint8_t(1));
            faces = copy;
          } while (faces.GetRecords().GetBuffer() == before && held.size() < 16);
          ASSERT_NE(faces.GetRecords().GetBuffer(), before);
        }
      }
      EXPECT_EQ(walked.mr->SetObjectRatio(l.ratio, l.count, l.mode), bulk.mr->SetObjectRatio(l.ratio, l.count, l.mode));
      EXPECT_EQ(SizesOf(*walked.mr).minFaces, SizesOf(*bulk.mr).minFaces);
      EXPECT_EQ(SizesOf(*walked.mr).minPoints, SizesOf(*bulk.mr).minPoints);
      EXPECT_EQ(Faces(*walked.mr), Faces(*bulk.mr));
      EXPECT_EQ(Points(*walked.mr), Points(*bulk.mr));
      EXPECT_EQ(walked.mr->GetTrackInfo()->GetCurrentContraction(), bulk.mr->GetTrackInfo()->GetCurrentContraction());
      EXPECT_EQ(Picture(*walked.mr), Picture(*bulk.mr));
    }
    EXPECT_EQ(Picture(*bulk.mr), full);
    EXPECT_EQ(Surface(*bulk.mr, true), source);
  }
}
