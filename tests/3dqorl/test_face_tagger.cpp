// Face tagging: groups over shared points or edges, the tagger's callbacks
// and its refusals.
#include <gtest/gtest.h>

#include "3dqorl/geometry/face_tagger.h"
#include "test_face_graph_support.h"

using namespace graphtest;

namespace {

// Records every callback; refuses all candidates when asked, and one face
// by overwriting it.
class CRecordingTagger : public CFaceTagger {
 public:
  // Handed back by InitProcess; when false, TagFaces returns 0 and EndProcess is not called.
  bool start = true;
  bool refuseAll = false;
  // The default -1 matches no face index, so Decide then leaves the candidates as they are.
  int refusedFace = -1;
  std::vector<unsigned int> begun;
  std::vector<std::vector<int>> groups;
  // Stays -1 until EndProcess runs, which tells a run that never ended from one that ended with 0
  // groups.
  int ended = -1;

  bool InitProcess(CGeomInfo*) override { return start; }
  void EndProcess(unsigned int count) override { ended = int(count); }
  void BeginNewGroup(unsigned int group, unsigned int) override { begun.push_back(group); }
  bool BelongToGroup(unsigned int, unsigned int, int* candidates, unsigned int count) override {
    return Decide(candidates, count);
  }
  bool BelongToGroup(unsigned int, C3DEdge&, int* candidates, unsigned int count) override {
    return Decide(candidates, count);
  }
  // Copies the indexes, so the recorded groups do not depend on the array passed to the callback.
  void ProcessGroup(int* faces, int count) override { groups.emplace_back(faces, faces + count); }

 private:
  // Two ways to refuse: writing -1 over an entry withdraws that face alone, while returning false
  // turns down the whole batch.
  bool Decide(int* candidates, unsigned int count) {
    for (unsigned int i = 0; i < count; ++i)
      if (candidates[i] == refusedFace) candidates[i] = -1;
    return !refuseAll;
  }
};

}  // namespace

TEST(FaceTagger, SharedPointJoinsByPointsNotByEdges) {
  // The two triangles have only point 2 in common and no edge, so the last argument of TagFaces
  // decides between one group and two.
  Mesh m({{0, 1, 2}, {2, 3, 4}}, 5);
  CRecordingTagger byPoints;
  EXPECT_EQ(m.faces->TagFaces(m.info.get(), byPoints, false), 1u);
  EXPECT_EQ(byPoints.groups, (std::vector<std::vector<int>>{{0, 1}}));
  CRecordingTagger byEdges;
  EXPECT_EQ(m.faces->TagFaces(m.info.get(), byEdges, true), 2u);
  EXPECT_EQ(byEdges.groups, (std::vector<std::vector<int>>{{0}, {1}}));
  EXPECT_EQ(byEdges.begun, (std::vector<unsigned int>{0, 1}));
  EXPECT_EQ(byEdges.ended, 2);
  // The tagger still holds the bundle and its lists after TagFaces has returned.
  EXPECT_EQ(byEdges.GetGeomInfo(), m.info.get());
  EXPECT_EQ(byEdges.GetPointList(), m.points.get());
  EXPECT_EQ(byEdges.GetFaceList(), m.faces.get());
}

TEST(FaceTagger, ConnectedPartsInBreadthFirstOrder) {
  // A strip of three quads, a lone triangle, and a deleted face between.
  Corners corners = GridQuads(3, 1);
  corners.push_back({20, 21, 22});
  corners.push_back({0, 1, 20});
  Mesh m(corners, 23);
  // Face 4 uses point 20 of the lone triangle and points 0 and 1; once flagged it must neither
  // join a group nor form one.
  m.faces->SetFaceFlag(4, FACE_INVALID, true);
  CRecordingTagger tagger;
  EXPECT_EQ(m.faces->TagFaces(m.info.get(), tagger, true), 2u);
  EXPECT_EQ(tagger.groups, (std::vector<std::vector<int>>{{0, 1, 2}, {3}}));
  EXPECT_EQ(tagger.begun, (std::vector<unsigned int>{0, 1}));
  EXPECT_EQ(tagger.ended, 2);
}

TEST(FaceTagger, RefusingTaggerGivesOneGroupPerLiveFace) {
  Mesh m(GridQuads(2, 2), 9);
  m.faces->SetFaceFlag(2, FACE_UNDEFINED, true);
  CRecordingTagger tagger;
  tagger.refuseAll = true;
  EXPECT_EQ(m.faces->TagFaces(m.info.get(), tagger, false), 3u);
  // Group numbers stay consecutive across the skipped face 2: face 3 forms group 2.
  EXPECT_EQ(tagger.groups, (std::vector<std::vector<int>>{{0}, {1}, {3}}));
  EXPECT_EQ(tagger.begun, (std::vector<unsigned int>{0, 1, 2}));
}

TEST(FaceTagger, OverwrittenCandidateWaitsForAnotherPath) {
  // A fan of three triangles around point 0 (by points every face sees
  // the other two): face 2 is refused wherever it is offered.
  Mesh fan({{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}, 5);
  CRecordingTagger tagger;
  tagger.refusedFace = 2;
  EXPECT_EQ(fan.faces->TagFaces(fan.info.get(), tagger, false), 2u);
  // Face 0 opens group 0 and takes face 1, while face 2 is struck out each time it is offered.
  // Face 2 then opens group 1 itself, because the face that starts a group is not put to
  // BelongToGroup.
  EXPECT_EQ(tagger.groups, (std::vector<std::vector<int>>{{0, 1}, {2}}));
}

TEST(FaceTagger, NothingToTag) {
  Mesh m({{0, 1, 2}, {2, 1, 3}}, 4);
  m.faces->SetFacesFlags(FACE_INVALID, true);
  CRecordingTagger skipped;
  EXPECT_EQ(m.faces->TagFaces(m.info.get(), skipped, false), 0u);
  EXPECT_TRUE(skipped.begun.empty());
  EXPECT_TRUE(skipped.groups.empty());
  // With no live face the run still ends normally, so EndProcess reports 0.
  EXPECT_EQ(skipped.ended, 0);

  CRecordingTagger refused;
  refused.start = false;
  EXPECT_EQ(m.faces->TagFaces(m.info.get(), refused, false), 0u);
  EXPECT_EQ(refused.ended, -1);
  EXPECT_EQ(m.faces->TagFaces(nullptr, refused, false), 0u);
}

TEST(FaceTagger, GraphHeldBeforeTheCallSurvives) {
  Mesh m({{0, 1, 2}, {2, 1, 3}}, 4);
  m.faces->InitPointToFaceGraph(m.info.get());
  CRecordingTagger tagger;
  EXPECT_EQ(m.faces->TagFaces(m.info.get(), tagger, false), 1u);
  EXPECT_TRUE(m.faces->HasPointToFaceGraph());
  EXPECT_NE(m.faces->GetPointGraph(), nullptr);
  EXPECT_EQ(m.faces->TagFaces(m.info.get(), tagger, true), 1u);
  int n = 0;
  // Both faces share edge 1-2, so a null result means that no edge graph remains after tagging by
  // edges.
  EXPECT_EQ(m.faces->GetFacesConnectedToEdge(C3DEdge(1, 2), n), nullptr);
}
