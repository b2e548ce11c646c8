// Point status from faces: unused points, border, inner-edge and
// near-border points, and the removal of unused points with its map.
#include <gtest/gtest.h>

#include "3dqorl/geometry/point_list.h"
#include "test_face_graph_support.h"

using namespace graphtest;

namespace {

std::vector<int> PointsWith(const CPointList& points, _POINT_PROPERTIES bit) {
  std::vector<int> out;
  for (int i = 0; i < points.GetSize(); ++i)
    if (points[i]->IsFlagSet(bit)) out.push_back(i);
  return out;
}

std::vector<unsigned int> Entries(const CXArray<unsigned int, unsigned int>& map) {
  return std::vector<unsigned int>(map.GetData(), map.GetData() + map.GetSize());
}

}  // namespace

TEST(PointStatus, InvalidPointsFromLiveFaces) {
  // Point 3 is used only by a deleted face, point 4 only by an undefined
  // one, point 5 by none.
  Mesh m({{0, 1, 2}, {1, 3, 2}, {2, 4, 0}}, 6);
  m.faces->SetFaceFlag(1, FACE_INVALID, true);
  m.faces->SetFaceFlag(2, FACE_UNDEFINED, true);
  (*m.points)[0]->SetFlag(POINT_INVALID, true);
  m.points->SetInvalidPoints(*m.faces, true);
  EXPECT_EQ(PointsWith(*m.points, POINT_INVALID), (std::vector<int>{0, 3, 4, 5}));
  m.points->SetInvalidPoints(*m.faces, false);
  EXPECT_EQ(PointsWith(*m.points, POINT_INVALID), (std::vector<int>{3, 4, 5}));
}

TEST(PointStatus, CleanWithEveryPointUsed) {
  Mesh m({{0, 1, 2}, {2, 1, 3}}, 4);
  CXArray<unsigned int, unsigned int> map;
  map.SetSize(9);
  const unsigned int stamp = m.points->GetChangedStamp();
  EXPECT_FALSE(m.points->Clean(m.faces.get(), &map));
  EXPECT_EQ(map.GetSize(), 0);
  EXPECT_EQ(map.GetCapacity(), 0);
  EXPECT_EQ(m.points->GetSize(), 4);
  EXPECT_EQ(m.points->GetChangedStamp(), stamp);
}

TEST(PointStatus, CleanWithEveryPointUnused) {
  Mesh m({{0, 1, 2}}, 3);
  m.faces->SetFaceFlag(0, FACE_INVALID, true);
  CXArray<unsigned int, unsigned int> map;
  EXPECT_TRUE(m.points->Clean(m.faces.get(), &map));
  EXPECT_EQ(Entries(map), (std::vector<unsigned int>(3, 0xFFFFFFFFu)));
  EXPECT_EQ(m.points->GetSize(), 0);
}

TEST(PointStatus, CleanMovesPointsAndChunksDown) {
  Mesh m({{1, 3, 4}}, 6);
  m.points->SavePointsIndex();
  m.points->SetFlag(POINTLIST_CHANGED, false);
  const unsigned int stamp = m.points->GetChangedStamp();
  CXArray<unsigned int, unsigned int> map;
  EXPECT_TRUE(m.points->Clean(m.faces.get(), &map));
  const unsigned int none = 0xFFFFFFFFu;
  EXPECT_EQ(Entries(map), (std::vector<unsigned int>{none, 0, none, 1, 2, none}));
  ASSERT_EQ(m.points->GetSize(), 3);
  EXPECT_GT(m.points->GetChangedStamp(), stamp);
  EXPECT_TRUE(m.points->IsFlagSet(POINTLIST_CHANGED));
  const float x[] = {1, 3, 4};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(static_cast<const C3DPointList&>(*m.points)[i]->x, x[i]);
    EXPECT_EQ(m.points->GetOriginalIndex(unsigned(i)), unsigned(x[i]));
  }
  // Faces are left to the caller.
  EXPECT_EQ(CornersOf(*m.faces, 0), (std::vector<int>{1, 3, 4}));
  // Without a face list only the existing marks count.
  EXPECT_FALSE(m.points->Clean(nullptr, nullptr));
}

TEST(PointStatus, BorderInnerAndNearBorderOnAGrid) {
  // 2 x 2 quads over a 3 x 3 grid of points: 8 border points, the centre
  // only on inner edges, the side middles on both kinds.
  Mesh m(GridQuads(2, 2), 9);
  m.faces->InitEdgeToFaceGraph(m.info.get());
  (*m.points)[4]->SetFlag(POINT_BORDER, true);  // cleared first
  m.points->SetBorderPointsStatus(m.faces->GetEdgeGraph(), true);
  EXPECT_EQ(PointsWith(*m.points, POINT_BORDER), (std::vector<int>{0, 1, 2, 3, 5, 6, 7, 8}));
  EXPECT_EQ(PointsWith(*m.points, POINT_INNER_EDGE), (std::vector<int>{1, 3, 4, 5, 7}));
  EXPECT_EQ(PointsWith(*m.points, POINT_NEAR_BORDER), (std::vector<int>{4}));
  m.points->SetBorderPointsStatus(m.faces->GetEdgeGraph(), false);
  EXPECT_TRUE(PointsWith(*m.points, POINT_NEAR_BORDER).empty());
  EXPECT_EQ(PointsWith(*m.points, POINT_BORDER).size(), 8u);
}
