// A complete reduction's contraction log, replayed forward on the source
// faces, must end exactly at the reduced object: every removed face was
// live when logged, every rewritten corner held the removed point, and no
// live face keeps a removed point.
#include <gtest/gtest.h>

#include <set>

#include "mr_test_objects.h"

using namespace mrtest;

namespace {

struct LogCase {
  const char *name;
  Mesh mesh;
  unsigned int flags;  // ratio bit, points bit
  bool textured = false;
};

// The quad grid with each quad split along a diagonal.
Mesh TriangleSheet(int n) {
  Mesh m = QuadGrid(n);
  Corners triangles;
  // Both halves share the diagonal q[0]-q[2] and keep the winding of the quad; quad k becomes
  // faces 2k and 2k + 1.
  for (const auto &q : m.faces) triangles.push_back({q[0], q[1], q[2]}), triangles.push_back({q[0], q[2], q[3]});
  m.faces = triangles;
  return m;
}

void ExpectLogAgreesWithObject(const LogCase &c) {
  // A failed ASSERT leaves only this function, so the remaining cases still run and the trace
  // tells which one failed.
  SCOPED_TRACE(c.name);
  CSceneOptimizer optimizer{SCENEOPTIMIZER_KEEP_SOURCE | SCENEOPTIMIZER_TRACK_CONTRACTIONS};
  ExtPtr o = ExtObject(c.mesh, c.textured);
  o->SetOptimizer(optimizer, nullptr);
  o->SetOptimizeMode(c.textured ? kDefaultOptimizeMode | OPTIMIZE_UV_KEEP : kDefaultOptimizeMode, false);
  bool cancelled = false;
  o->Optimize(0.0, cancelled, c.flags);
  CTrackContractions *log = o->GetTrackInfo();
  ASSERT_NE(log, nullptr);
  ASSERT_GT(log->GetContractionCount(), 0);

  const C3DFaceList &faces = *o->GetOptimizedFaceList();
  // Removed faces stay in the list, flagged FACE_INVALID, so the face numbers in the log remain
  // valid indices into the source faces.
  ASSERT_EQ(faces.GetSize(), c.mesh.faces.size());
  Corners corners = c.mesh.faces;
  std::vector<bool> live(corners.size(), true);
  std::set<int> removedPoints;
  for (int i = 0; i < log->GetContractionCount(); ++i) {
    const CTrackEdgeContraction *e = log->GetContraction(i);
    int removed = 0, kept = 0;
    e->GetEdgeContraction(removed, kept);
    // A kept point may itself be removed by a later contraction, but once removed it may not
    // appear again on either side. With 7 into 3 and then 3 into 1, a corner that held 7 ends at
    // 1.
    EXPECT_FALSE(removedPoints.count(removed)) << "contraction " << i;
    EXPECT_FALSE(removedPoints.count(kept)) << "contraction " << i;
    removedPoints.insert(removed);
    for (const CTrackInfo *r = log->GetFirstRecord(e); r != nullptr; r = log->GetNextRecord(r)) {
      if (r->GetKind() == 4) {
        const int f = static_cast<const CTrackInvalidFace *>(r)->GetFace();
        ASSERT_LT(size_t(f), live.size());
        EXPECT_TRUE(live[size_t(f)]) << "contraction " << i << " removes face " << f << " twice";
        live[size_t(f)] = false;
      } else if (r->GetKind() == 5) {
        const auto *t = static_cast<const CTrackFace *>(r);
        // The low four bits of the header hold the corner plus 2: a value of 3 means corner 1.
        // Values 0 and 1 come out negative, and such a record changes no corner.
        const int f = t->GetCurrentFace(), corner = (r->header & 0x0F) - 2;
        ASSERT_LT(size_t(f), live.size());
        EXPECT_TRUE(live[size_t(f)]) << "contraction " << i << " rewrites removed face " << f;
        if (corner >= 0) {
          // Checked before the overwrite, as the corner must still hold the removed point at this
          // step of the replay.
          EXPECT_EQ(corners[size_t(f)][size_t(corner)], removed) << "contraction " << i << " face " << f;
          corners[size_t(f)][size_t(corner)] = kept;
        }
      }
    }
  }

  int liveCount = 0;
  for (unsigned int f = 0; f < faces.GetSize(); ++f) {
    // Compared both ways: a removal missing from the log fails here just like a logged one that
    // the object does not show.
    EXPECT_EQ(live[f], !faces.IsFaceFlagSet(f, FACE_INVALID)) << "face " << f;
    if (!live[f]) continue;
    ++liveCount;
    int n = 0;
    const int *k = faces.GetIndexes(f, n);
    ASSERT_EQ(size_t(n), corners[f].size());
    for (int j = 0; j < n; ++j) {
      EXPECT_EQ(k[j], corners[f][size_t(j)]) << "face " << f;
      // The comparison above would pass if the log and the object had both missed the same
      // rewrite; a stale point is caught here.
      EXPECT_FALSE(removedPoints.count(k[j])) << "live face " << f << " uses removed point " << k[j];
    }
  }
  EXPECT_EQ(liveCount, faces.GetNumberOfFaces(FACE_INVALID, false));
}

}  // namespace

TEST(ContractionLog, EveryRecordOfACompleteReductionAgreesWithTheObject) {
  // The spheres are closed, while the sheets add open borders; the flags 0x1 and 0x21 differ only
  // in the points bit.
  const LogCase cases[] = {
      {"sphere, faces", dectest::IcosphereMesh(1), 0x1},
      {"sphere, points", dectest::IcosphereMesh(2), 0x21},
      {"open sheet, faces", TriangleSheet(4), 0x1},
      {"open sheet, points", TriangleSheet(5), 0x21},
      {"textured sphere, faces", dectest::IcosphereMesh(2), 0x1, true},
      {"textured sheet, points", TriangleSheet(5), 0x21, true},
  };
  for (const LogCase &c : cases) ExpectLogAgreesWithObject(c);
}
