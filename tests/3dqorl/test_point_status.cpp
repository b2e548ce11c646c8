// Point status from faces: unused points, border, inner-edge and
// near-border points, and the removal of unused points with its map.
#include <gtest/gtest.h>

#include "3dqorl/geometry/point_list.h"
#include "qorltools/services/worker_count.h"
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

TEST(PointStatus, BorderStatusOfALargeGridIsTheSameOnAnyTeam) {
  // 300 x 300 quads with a square hole every 37 cells: blocks of edges set
  // the border, inner-edge and near-border bits side by side, and every
  // point ends with the bits of one pass.
  constexpr int cols = 300;
  Corners quads;
  for (const std::vector<int>& q : GridQuads(cols, cols)) {
    const int x = q[0] % (cols + 1), y = q[0] / (cols + 1);
    if (x % 37 == 5 && y % 37 == 11) continue;
    quads.push_back(q);
  }
  auto status = [&](unsigned int threads) {
    Mesh m(quads, (cols + 1) * (cols + 1));
    m.faces->InitEdgeToFaceGraph(m.info.get());
    for (int i = 0; i < m.points->GetSize(); i += 3) (*m.points)[i]->SetFlag(POINT_NEAR_BORDER, true);
    const unsigned int saved = unsigned(OMPGetMaxThreadCount());
    OMPSetMaxThreadCount(threads);
    m.points->SetBorderPointsStatus(m.faces->GetEdgeGraph(), true);
    OMPSetMaxThreadCount(saved);
    std::vector<unsigned int> flags;
    for (int i = 0; i < m.points->GetSize(); ++i) flags.push_back((*m.points)[i]->flags);
    return flags;
  };
  const std::vector<unsigned int> serial = status(1);
  // The points of the outer rim and the four corners of each of the 64
  // one-cell holes.
  int border = 0, near = 0;
  for (unsigned int f : serial) {
    border += (f & POINT_BORDER) != 0;
    near += (f & POINT_NEAR_BORDER) != 0;
  }
  EXPECT_EQ(border, 4 * cols + 64 * 4);
  EXPECT_GT(near, 4 * cols);
  for (unsigned int threads : {2u, 3u, 8u}) {
    SCOPED_TRACE(threads);
    EXPECT_EQ(status(threads), serial);
  }
}
