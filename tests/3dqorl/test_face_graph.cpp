// Connectivity graphs of face lists: building, reference counting and
// dropping, the point and edge queries, border edges, connectivity of face
// sets and the editing operations of the reduction engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>

#include "qorltools/services/worker_count.h"
#include "test_face_graph_support.h"
#include "test_obj_reader.h"

using namespace graphtest;

namespace {

// The six quads of a closed cube over points 0 .. 7.
const Corners kCube = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}};

std::vector<int> FacesOfPoint(const CFaceList& list, int point) {
  int n = 0;
  const int* f = list.GetFacesConnectedToPoint(point, n);
  return std::vector<int>(f, f + n);
}

std::vector<int> FacesOfEdge(CFaceList& list, int a, int b) {
  int n = 0;
  const int* f = list.GetFacesConnectedToEdge(C3DEdge(a, b), n);
  return Sorted(f, n);
}

// A helper's answers for points a and b at every connection type, in the
// slot order of a set of the helper's set's size filled as the query fills
// it; the helper's set keeps the size the query would have grown it to.
void ExpectHelperOrder(const CFaceList& faces, CFaceGraphHelper& helper, int a, int b) {
  for (int type : {CONNECT_UNION, CONNECT_SHARED, CONNECT_EXCLUSIVE}) {
    CHashTable<int> expected(helper.GetSet().GetHashTableSize());
    faces.GetFacesConnectedToPoints(expected, a, b, type, true);
    std::vector<int> order;
    for (unsigned int pos = expected.GetFirst(); pos != kHashEndPosition;) order.push_back(expected.GetNext(pos));
    int n = 0;
    const int* got = faces.GetFacesConnectedToPoints(helper, a, b, type, n);
    ASSERT_EQ(std::vector<int>(got, got + n), order) << a << " " << b << " type " << type;
    ASSERT_EQ(helper.GetSet().GetHashTableSize(), expected.GetHashTableSize()) << a << " " << b;
  }
}

}  // namespace

TEST(FaceGraph, EdgeKeyOrdersAndHashesWithSignedShifts) {
  const C3DEdge e(9, 4);
  EXPECT_EQ(e.first, 4);
  EXPECT_EQ(e.second, 9);
  EXPECT_EQ(C3DEdge(4, 9), e);
  // Values of the mix with sign-propagating shifts (logical shifts give
  // 0x4636B9C9, 0xBDFAF04C and 0x701CF8D1).
  EXPECT_EQ(EdgeHashMix(0), 0u);
  EXPECT_EQ(EdgeHashMix(7), 0x07F14A47u);
  EXPECT_EQ(EdgeHashMix(123456), 0x641CECD1u);
  EXPECT_EQ(EdgeHashMix(-5), 0x4EFAA59Cu);
  EXPECT_EQ(CHashMethods<C3DEdge>::HashKey(C3DEdge(7, 3)), EdgeHashMix(3) + 7u);
}

TEST(FaceGraph, PointGraphListsEachFaceOnceInOrder) {
  // Face 1 lists point 2 twice; face 2 is deleted; face 3 has a corner
  // beyond the points and one negative corner.
  Mesh m({{0, 1, 2}, {2, 3, 2, 4}, {0, 2, 4}, {2, 9, -1}}, 5);
  m.faces->SetFaceFlag(2, FACE_INVALID, true);
  m.faces->InitPointToFaceGraph(m.info.get());
  ASSERT_TRUE(m.faces->HasPointToFaceGraph());
  EXPECT_EQ(FacesOfPoint(*m.faces, 2), (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(FacesOfPoint(*m.faces, 4), (std::vector<int>{1}));
  EXPECT_EQ(m.faces->GetPointGraph()->GetSize(), 5u);
  int n = -1;
  EXPECT_EQ(m.faces->GetFacesConnectedToPoint(9, n), nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(m.faces->GetFacesConnectedToPoint(-1, n), nullptr);
}

TEST(FaceGraph, FanOfSeventyThousandTrianglesKeepsEveryFace) {
  // A closed fan: point 0 is used by every triangle, far beyond what a
  // 16-bit count can hold.
  constexpr int kFan = 70000;
  Corners fan;
  for (int i = 0; i < kFan; ++i) fan.push_back({0, 1 + i, 1 + (i + 1) % kFan});
  Mesh m(fan, kFan + 1);
  m.faces->InitPointToFaceGraph(m.info.get());
  int n = 0;
  const int* faces = m.faces->GetFacesConnectedToPoint(0, n);
  ASSERT_EQ(n, kFan);
  for (int i = 0; i < kFan; ++i) ASSERT_EQ(faces[i], i);
  EXPECT_EQ(FacesOfPoint(*m.faces, 1), (std::vector<int>{0, kFan - 1}));
  // The centre grows by editing as well.
  EXPECT_TRUE(m.faces->GraphConnectFace(0, kFan + 5));
  EXPECT_EQ(m.faces->GetPointGraph()->GetCount(0), unsigned(kFan + 1));

  m.faces->InitEdgeToFaceGraph(m.info.get());
  EXPECT_EQ(m.faces->GetEdgeGraph().GetCount(), unsigned(2 * kFan));
  EXPECT_EQ(FacesOfEdge(*m.faces, 0, 1), (std::vector<int>{0, kFan - 1}));
  CHashTable<int> all;
  for (int i = 0; i < kFan; ++i) all.Insert(i);
  CEdgeToFaceGraph border;
  m.faces->GetEdgesOnBorder(border, all);
  EXPECT_EQ(border.GetCount(), unsigned(kFan));
}

TEST(FaceGraph, EdgeGraphSharesOppositeOrientations) {
  Mesh m({{0, 1, 2}, {2, 1, 3}, {1, 2, 4}}, 5);
  m.faces->InitEdgeToFaceGraph(m.info.get());
  EXPECT_EQ(FacesOfEdge(*m.faces, 1, 2), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(FacesOfEdge(*m.faces, 2, 1), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(FacesOfEdge(*m.faces, 0, 1), (std::vector<int>{0}));
  EXPECT_TRUE(FacesOfEdge(*m.faces, 0, 3).empty());
  EXPECT_EQ(m.faces->GetEdgeGraph().GetCount(), 7u);

  m.faces->SetBorderFacesStatus();
  for (unsigned int f = 0; f < 3; ++f) EXPECT_TRUE(m.faces->IsFaceFlagSet(f, FACE_BORDER)) << f;
}

TEST(FaceGraph, BorderEdgesOfFaceSets) {
  struct Case {
    const char* name;
    Corners faces;
    unsigned int borderEdges;
  };
  const Case cases[] = {
      {"closed cube", kCube, 0},
      {"one triangle", {{0, 1, 2}}, 3},
      {"two triangles sharing a side", {{0, 1, 2}, {2, 1, 3}}, 4},
  };
  for (const Case& c : cases) {
    FaceListPtr list = MakeFaces(c.faces);
    CHashTable<int> set;
    for (unsigned int f = 0; f < list->GetSize(); ++f) set.Insert(int(f));
    CEdgeToFaceGraph out;
    list->GetEdgesOnBorder(out, set);
    EXPECT_EQ(out.GetCount(), c.borderEdges) << c.name;
    for (unsigned int i = 0; i < out.GetCount(); ++i) {
      unsigned int n = 0;
      out.GetFaces(i, n);
      EXPECT_EQ(n, 1u) << c.name;
    }
  }
  // The outer sides of the pair, each with its own face.
  FaceListPtr pair = MakeFaces({{0, 1, 2}, {2, 1, 3}});
  CHashTable<int> both = SetOf({0, 1});
  CEdgeToFaceGraph out;
  pair->GetEdgesOnBorder(out, both);
  unsigned int n = 0;
  EXPECT_EQ(out.Find(C3DEdge(1, 2)), -1);
  EXPECT_EQ(*out.GetFaces(C3DEdge(3, 1), n), 1);
  EXPECT_EQ(*out.GetFaces(C3DEdge(0, 2), n), 0);
}

TEST(FaceGraph, ConnectedFaceSets) {
  // 0 and 1 share only point 2; 3 links 0 (through point 1) and 4 (through
  // a side).
  Mesh m({{0, 1, 2}, {2, 3, 4}, {5, 6, 7}, {1, 8, 9}, {8, 10, 9}}, 11);
  CHashTable<int> throughPoint = SetOf({0, 1});
  EXPECT_TRUE(m.faces->AreFacesConnected(m.info.get(), throughPoint));
  CHashTable<int> throughOutside = SetOf({0, 4});
  EXPECT_FALSE(m.faces->AreFacesConnected(m.info.get(), throughOutside));
  CHashTable<int> chain = SetOf({0, 3, 4});
  EXPECT_TRUE(m.faces->AreFacesConnected(m.info.get(), chain));
  CHashTable<int> apart = SetOf({1, 2});
  EXPECT_FALSE(m.faces->AreFacesConnected(m.info.get(), apart));
  CHashTable<int> empty;
  EXPECT_TRUE(m.faces->AreFacesConnected(m.info.get(), empty));
  // Each call gives back the reference it took: the graph built for the
  // calls is gone, one held by another user stays.
  EXPECT_FALSE(m.faces->HasPointToFaceGraph());
  m.faces->InitPointToFaceGraph(m.info.get());
  EXPECT_TRUE(m.faces->AreFacesConnected(m.info.get(), chain));
  EXPECT_TRUE(m.faces->HasPointToFaceGraph());
  EXPECT_NE(m.faces->GetPointGraph(), nullptr);
  m.faces->DeletePointToFaceGraph();
  EXPECT_FALSE(m.faces->HasPointToFaceGraph());
}

TEST(FaceGraph, ReferenceCountsShareOneBuild) {
  Mesh m({{0, 1, 2}}, 3);
  m.faces->InitPointToFaceGraph(m.info.get());
  const CPointToFaceGraph* first = m.faces->GetPointGraph();
  m.faces->InitPointToFaceGraph(m.info.get());
  EXPECT_EQ(m.faces->GetPointGraph(), first);
  m.faces->DeletePointToFaceGraph();
  EXPECT_TRUE(m.faces->HasPointToFaceGraph());
  EXPECT_NE(m.faces->GetPointGraph(), nullptr);
  m.faces->DeletePointToFaceGraph();
  EXPECT_FALSE(m.faces->HasPointToFaceGraph());
  EXPECT_EQ(m.faces->GetPointGraph(), nullptr);
  m.faces->DeletePointToFaceGraph();  // a count of 0 is left alone
  EXPECT_FALSE(m.faces->HasPointToFaceGraph());
  EXPECT_FALSE(m.faces->UpdateEdgeToFaceGraph(m.info.get()));
  m.faces->InitEdgeToFaceGraph(m.info.get());
  EXPECT_TRUE(m.faces->UpdateEdgeToFaceGraph(m.info.get()));
  m.faces->DeleteEdgeToFaceGraph();
  int n = 0;
  EXPECT_EQ(m.faces->GetFacesConnectedToEdge(C3DEdge(0, 1), n), nullptr);
}

TEST(FaceGraph, ChangedFacesDropTheGraphsOnce) {
  struct Case {
    const char* name;
    void (*change)(CFaceList&);
  };
  const Case cases[] = {
      {"SetSize", [](CFaceList& l) { l.SetSize(5); }},
      {"RemoveAll", [](CFaceList& l) { l.RemoveAll(); }},
      {"Clean", [](CFaceList& l) {
         l.SetFaceFlag(1, FACE_INVALID, true);
         l.Clean(nullptr, false, nullptr);
       }},
      {"ReorderFaces", [](CFaceList& l) {
         const unsigned int order[] = {2, 0, 1};
         l.ReorderFaces(order, 3, false);
       }},
  };
  for (const Case& c : cases) {
    Mesh m({{0, 1, 2}, {2, 1, 3}, {3, 1, 4}}, 5);
    m.faces->InitPointToFaceGraph(m.info.get());
    EXPECT_FALSE(m.faces->UpdateList(m.info.get())) << c.name;
    c.change(*m.faces);
    EXPECT_TRUE(m.faces->UpdateList(m.info.get())) << c.name;
    EXPECT_FALSE(m.faces->UpdateList(m.info.get())) << c.name;
    EXPECT_EQ(m.faces->GetPointGraph(), nullptr) << c.name;
    // The count survives (RemoveAll zeroes it), and the next Init rebuilds
    // from the new faces.
    EXPECT_EQ(m.faces->HasPointToFaceGraph(), std::string(c.name) != "RemoveAll") << c.name;
    m.faces->InitPointToFaceGraph(m.info.get());
    ASSERT_NE(m.faces->GetPointGraph(), nullptr) << c.name;
    std::vector<int> expected;
    for (unsigned int f = 0; f < m.faces->GetSize(); ++f)
      if (m.faces->IsFaceIndex(f, 1) >= 0) expected.push_back(int(f));
    EXPECT_EQ(FacesOfPoint(*m.faces, 1), expected) << c.name;
  }
}

TEST(FaceGraph, EditingThePointGraph) {
  Mesh m({{0, 1, 2}, {1, 3, 2}, {3, 4, 2}}, 6);
  EXPECT_FALSE(m.faces->GraphConnectFace(0, 1));  // no graph
  EXPECT_EQ(m.faces->GraphMergePointConnectivity(0, 1), 0);
  m.faces->InitPointToFaceGraph(m.info.get());

  EXPECT_FALSE(m.faces->GraphConnectFace(2, 1));  // already there
  EXPECT_TRUE(m.faces->GraphConnectFace(0, 2));
  EXPECT_EQ(FacesOfPoint(*m.faces, 0), (std::vector<int>{0, 2}));
  EXPECT_TRUE(m.faces->GraphConnectFace(77, 0));  // no record: true, no change
  EXPECT_TRUE(m.faces->GraphDisconnectFace(0, 2));
  EXPECT_FALSE(m.faces->GraphDisconnectFace(0, 2));

  // Merge: point 3 takes the faces of point 0, point 0 is left empty.
  EXPECT_EQ(m.faces->GraphMergePointConnectivity(0, 3), 3);
  EXPECT_EQ(Sorted(FacesOfPoint(*m.faces, 3).data(), 3), (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(FacesOfPoint(*m.faces, 0).empty());

  // Face 2 is the last face of point 4.
  EXPECT_EQ(m.faces->GraphRemoveFaceReference(m.info.get(), 2, true), 1);
  EXPECT_TRUE(FacesOfPoint(*m.faces, 4).empty());
  EXPECT_TRUE((*m.points)[4]->IsFlagSet(POINT_INVALID));
  EXPECT_FALSE((*m.points)[3]->IsFlagSet(POINT_INVALID));
  EXPECT_EQ(FacesOfPoint(*m.faces, 2), (std::vector<int>{0, 1}));
}

TEST(FaceGraph, PointGraphEditsKeepEveryRecordThroughGrowthAndPacking) {
  // A grid's point graph edited at random, far past the room it was built
  // with, against lists kept beside it: records grow, move, shrink and are
  // packed together, and each keeps its faces in order.
  constexpr int kSide = 24;
  Corners grid;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const int a = y * (kSide + 1) + x, b = a + 1, c = a + kSide + 1, d = c + 1;
      grid.push_back({a, b, d});
      grid.push_back({a, d, c});
    }
  const int pointCount = (kSide + 1) * (kSide + 1);
  Mesh m(grid, pointCount);
  m.faces->InitPointToFaceGraph(m.info.get());
  std::vector<std::vector<int>> oracle(pointCount);
  for (int p = 0; p < pointCount; ++p) oracle[p] = FacesOfPoint(*m.faces, p);
  std::mt19937 rng(7);
  const int faceCount = int(grid.size());
  for (int step = 0; step < 20000; ++step) {
    const int p = int(rng() % pointCount), q = int(rng() % pointCount), f = int(rng() % faceCount);
    std::vector<int>& op = oracle[p];
    switch (rng() % 4) {
      case 0:
      case 1:
        if (std::find(op.begin(), op.end(), f) == op.end()) op.push_back(f);
        m.faces->GraphConnectFace(p, f);
        break;
      case 2:
        if (auto hit = std::find(op.begin(), op.end(), f); hit != op.end()) op.erase(hit);
        m.faces->GraphDisconnectFace(p, f);
        break;
      default:
        if (p == q) break;
        for (int g : oracle[q])
          if (std::find(op.begin(), op.end(), g) == op.end()) op.push_back(g);
        oracle[q].clear();
        EXPECT_EQ(m.faces->GraphMergePointConnectivity(q, p), int(op.size()));
    }
    if (step % 997 == 0) {
      for (int r = 0; r < pointCount; ++r) ASSERT_EQ(FacesOfPoint(*m.faces, r), oracle[r]) << step << " " << r;
    }
  }
  for (int r = 0; r < pointCount; ++r) EXPECT_EQ(FacesOfPoint(*m.faces, r), oracle[r]) << r;
}

TEST(FaceGraph, LongRecordsLoseExactlyTheFaceAsked) {
  // A fan's centre holds a long record, in face order at first and out of
  // it once faces are connected again at its end: each removal takes that
  // face and keeps the others in their order.
  constexpr int kFaces = 300;
  Corners fan;
  for (int i = 0; i < kFaces; ++i) fan.push_back({0, i + 1, i % kFaces + 2});
  Mesh m(fan, kFaces + 2);
  m.faces->InitPointToFaceGraph(m.info.get());
  std::vector<int> oracle = FacesOfPoint(*m.faces, 0);
  std::mt19937 rng(11);
  for (int step = 0; step < 2000; ++step) {
    const int f = int(rng() % kFaces);
    auto hit = std::find(oracle.begin(), oracle.end(), f);
    if (rng() % 3 == 0) {
      if (hit == oracle.end()) oracle.push_back(f);
      m.faces->GraphConnectFace(0, f);
    } else {
      const bool held = hit != oracle.end();
      if (held) oracle.erase(hit);
      EXPECT_EQ(m.faces->GraphDisconnectFace(0, f), held) << step;
    }
    if (step % 101 == 0) {
      ASSERT_EQ(FacesOfPoint(*m.faces, 0), oracle) << step;
    }
  }
  EXPECT_EQ(FacesOfPoint(*m.faces, 0), oracle);
}

TEST(FaceGraph, FaceAndPointNeighbours) {
  // A 2 x 2 grid of quads over points 0 .. 8, and an isolated triangle.
  Corners corners = GridQuads(2, 2);
  corners.push_back({9, 10, 11});
  Mesh m(corners, 12);
  m.faces->InitPointToFaceGraph(m.info.get());
  CFaceGraphHelper helper;
  int n = 0;

  const int* f = m.faces->GetFacesNeighbourg(helper, 0, CONNECT_SHARED, n);
  EXPECT_EQ(Sorted(f, n), (std::vector<int>{0, 1, 2}));
  f = m.faces->GetFacesNeighbourg(helper, 0, CONNECT_UNION, n);
  EXPECT_EQ(Sorted(f, n), (std::vector<int>{0, 1, 2, 3}));
  f = m.faces->GetFacesNeighbourg(helper, 4, CONNECT_SHARED, n);
  EXPECT_EQ(Sorted(f, n), (std::vector<int>{4}));
  CHashTable<int> out;
  EXPECT_EQ(m.faces->GetFacesNeighbourg(out, 0, 4, true), 0);

  // The centre point: sides, all corners, and the opposite corners.
  const int* p = m.faces->GetPointsNeighbourg(helper, 4, n, CONNECT_SHARED);
  EXPECT_EQ(Sorted(p, n), (std::vector<int>{1, 3, 5, 7}));
  p = m.faces->GetPointsNeighbourg(helper, 4, n, CONNECT_FIRST_ONLY);
  EXPECT_EQ(Sorted(p, n), (std::vector<int>{0, 1, 2, 3, 5, 6, 7, 8}));
  p = m.faces->GetPointsNeighbourg(helper, 4, n, CONNECT_UNION);
  EXPECT_EQ(Sorted(p, n), (std::vector<int>{0, 2, 6, 8}));
  p = m.faces->GetPointsNeighbourg(helper, 10, n, CONNECT_UNION);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(p, nullptr);
  EXPECT_TRUE(m.faces->IsPointNeighbourg(helper, 4, 5));
  EXPECT_FALSE(m.faces->IsPointNeighbourg(helper, 4, 8));

  // Points around 1 and 3: 0 and 4 are neighbours of both.
  p = m.faces->GetPointsConnectedToPoints(helper, 1, 3, CONNECT_SHARED, n);
  EXPECT_EQ(Sorted(p, n), (std::vector<int>{0, 4}));

  // The faces of the side (4, 5) and their corners.
  f = m.faces->GetFacesConnectedToPoints(helper, 4, 5, CONNECT_SHARED, n);
  EXPECT_EQ(Sorted(f, n), (std::vector<int>{1, 3}));
  p = m.faces->GetPointsConnectedToEdge(helper, 4, 5, n, true);
  EXPECT_EQ(Sorted(p, n), (std::vector<int>{1, 2, 7, 8}));
  p = m.faces->GetPointsConnectedToEdge(helper, 4, 5, n, false);
  EXPECT_EQ(n, 6);
  EXPECT_EQ(m.faces->GetPointsConnectedToEdge(helper, 4, 4, n, false), nullptr);
  EXPECT_EQ(m.faces->GetPointsConnectedToEdge(helper, 0, 8, n, false), nullptr);

  EXPECT_TRUE(m.faces->DoesEdgeExists(C3DEdge(5, 4), -1));
  EXPECT_TRUE(m.faces->DoesEdgeExists(C3DEdge(4, 5), 3));
  EXPECT_FALSE(m.faces->DoesEdgeExists(C3DEdge(4, 5), 0));
  EXPECT_FALSE(m.faces->DoesEdgeExists(C3DEdge(4, 8), -1));

  EXPECT_TRUE(m.faces->IsIsolatedFace(4));
  EXPECT_FALSE(m.faces->IsIsolatedFace(0));
  EXPECT_FALSE(m.faces->IsIsolatedFace(40));
}

TEST(FaceGraph, PointsConnectedToPointsWithAHelperAnswerEachQueryAlone) {
  // One helper through a run of queries gives each the answer of a fresh
  // set: nothing of an earlier query (left in the helper's sets) comes
  // back in a later one.
  Mesh m(GridQuads(2, 2), 9);
  m.faces->InitPointToFaceGraph(m.info.get());
  struct Query {
    int a, b, type;
  };
  const Query queries[] = {{4, 8, CONNECT_SHARED}, {0, 2, CONNECT_UNION}, {6, 8, CONNECT_UNION},
                           {1, 3, CONNECT_SHARED}, {4, 0, CONNECT_FIRST_ONLY}, {2, 6, CONNECT_UNION}};
  CFaceGraphHelper helper;
  for (const Query& q : queries) {
    SCOPED_TRACE(testing::Message() << q.a << "," << q.b << " type " << q.type);
    CHashTable<int> fresh;
    m.faces->GetPointsConnectedToPoints(fresh, q.a, q.b, q.type);
    std::vector<int> expected;
    for (unsigned int pos = fresh.GetFirst(); pos != kHashEndPosition;) expected.push_back(fresh.GetNext(pos));
    std::sort(expected.begin(), expected.end());
    int n = 0;
    const int* p = m.faces->GetPointsConnectedToPoints(helper, q.a, q.b, q.type, n);
    EXPECT_EQ(Sorted(p, n), expected);
  }
  m.faces->DeletePointToFaceGraph();
}

TEST(FaceGraph, ConnectionSetTypes) {
  FaceListPtr list = MakeFaces({});
  const int a[] = {1, 2, 3};
  const int b[] = {3, 4};
  struct Case {
    int type;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {CONNECT_UNION, {1, 2, 3, 4}}, {CONNECT_SHARED, {3}},       {CONNECT_FIRST_ONLY, {1, 2}},
      {CONNECT_SECOND_ONLY, {4}},    {CONNECT_EXCLUSIVE, {1, 2, 4}}, {0, {}},
      {6, {}},
  };
  for (const Case& c : cases) {
    CHashTable<int> out;
    const int size = list->GetConnectionSet(out, a, b, 3, 2, c.type);
    EXPECT_EQ(size, int(c.expected.size())) << c.type;
    EXPECT_EQ(Sorted(out), c.expected) << c.type;
  }
  // The output is not emptied first.
  CHashTable<int> out = SetOf({9});
  EXPECT_EQ(list->GetConnectionSet(out, a, b, 3, 2, CONNECT_SHARED), 2);
}

TEST(FaceGraph, ThreadsQueryOneListWithTheirOwnHelpers) {
  // Queries only read the list: threads with their own helpers get the
  // answers of a single thread.
  Mesh m(GridQuads(24, 24), 25 * 25);
  m.faces->InitPointToFaceGraph(m.info.get());
  const int points = 25 * 25;
  auto answers = [&](CFaceGraphHelper& helper) {
    std::vector<std::vector<int>> all;
    for (int p = 0; p + 1 < points; ++p) {
      int n = 0;
      const int* f = m.faces->GetFacesConnectedToPoints(helper, p, p + 1, CONNECT_SHARED, n);
      all.push_back(Sorted(f, n));
      f = m.faces->GetFacesConnectedToPoints(helper, p, p + 1, CONNECT_EXCLUSIVE, n);
      all.push_back(Sorted(f, n));
    }
    return all;
  };
  CFaceGraphHelper own;
  const std::vector<std::vector<int>> expected = answers(own);
  std::vector<std::vector<std::vector<int>>> got(4);
  std::vector<std::thread> threads;
  for (auto& g : got)
    threads.emplace_back([&answers, &g] {
      CFaceGraphHelper helper;
      for (int round = 0; round < 4; ++round) g = answers(helper);
    });
  for (std::thread& t : threads) t.join();
  for (const auto& g : got) EXPECT_EQ(g, expected);
  m.faces->DeletePointToFaceGraph();
}

TEST(FaceGraph, QueriesWithoutGraphAreEmpty) {
  FaceListPtr list = MakeFaces({{0, 1, 2}, {2, 1, 3}});
  CFaceGraphHelper helper;
  CHashTable<int> out;
  int n = 7;
  EXPECT_EQ(list->GetFacesConnectedToPoint(0, n), nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(list->GetFacesConnectedToPoints(out, 1, 2, CONNECT_SHARED, true), 0);
  EXPECT_EQ(list->GetPointsNeighbourg(helper, 1, n, CONNECT_SHARED), nullptr);
  EXPECT_EQ(list->GetPointsConnectedToPoints(out, 1, 2, CONNECT_UNION), 0);
  EXPECT_FALSE(list->DoesEdgeExists(C3DEdge(1, 2), -1));
  EXPECT_FALSE(list->IsIsolatedFace(0));
  CEdgeToFaceGraph edges;
  EXPECT_EQ(list->GetFacesByOppositeEdges(helper, 1, 2, 3, edges), 0);
  list->SetBorderFacesStatus();
  EXPECT_FALSE(list->IsFaceFlagSet(0, FACE_BORDER));
  EXPECT_EQ(list->GetPointGraph(), nullptr);
}

TEST(FaceGraph, FacesByOppositeEdges) {
  // The side (1, 2) is shared by triangles 0 (third corner 0) and 1 (third
  // corner 3); triangles 2 and 3 lie across the opposite sides.
  Mesh m({{0, 1, 2}, {2, 1, 3}, {0, 2, 4}, {3, 1, 5}}, 6);
  m.faces->InitPointToFaceGraph(m.info.get());
  CFaceGraphHelper helper;
  CEdgeToFaceGraph out;
  auto facesOf = [&](int a, int b) {
    unsigned int n = 0;
    const int* f = out.GetFaces(C3DEdge(a, b), n);
    return Sorted(f, int(n));
  };
  // Sides (1, 0) and (1, 3).
  EXPECT_EQ(m.faces->GetFacesByOppositeEdges(helper, 1, 2, 1, out), 2);
  EXPECT_EQ(facesOf(0, 1), (std::vector<int>{0}));
  EXPECT_EQ(facesOf(1, 3), (std::vector<int>{1, 3}));
  // Sides (2, 0) and (2, 3), leaving out the faces around (1, 2).
  EXPECT_EQ(m.faces->GetFacesByOppositeEdges(helper, 1, 2, 2 | 4, out), 1);
  EXPECT_EQ(facesOf(0, 2), (std::vector<int>{2}));
  EXPECT_EQ(out.Find(C3DEdge(2, 3)), -1);
  EXPECT_EQ(m.faces->GetFacesByOppositeEdges(helper, 0, 5, 3, out), 0);
}

TEST(FaceGraph, ReferenceMeshesAgreeAcrossGraphs) {
  // The edge graph and the point graph are built independently; on real
  // meshes the faces of every edge must be the faces its two points share,
  // and the border of the whole mesh the edges of one face.
  int read = 0;
  for (const char* name : {"fandisk.obj", "spot.obj", "suzanne.obj"}) {
    objtest::ObjMesh obj;
    if (!objtest::ReadObj(objtest::MeshFolder() + name, obj)) continue;
    ++read;
    Mesh m(obj.faces, obj.VertexCount());
    m.faces->InitPointToFaceGraph(m.info.get());
    m.faces->InitEdgeToFaceGraph(m.info.get());
    const CEdgeToFaceGraph& edges = m.faces->GetEdgeGraph();
    CFaceGraphHelper helper;
    unsigned int single = 0;
    size_t sides = 0;
    for (const auto& f : obj.faces) sides += f.size();
    size_t entries = 0;
    for (unsigned int i = 0; i < edges.GetCount(); ++i) {
      const C3DEdge& e = edges.GetEdge(i);
      unsigned int n = 0;
      const int* f = edges.GetFaces(i, n);
      entries += n;
      if (n == 1) ++single;
      int shared = 0;
      const int* s = m.faces->GetFacesConnectedToPoints(helper, e.first, e.second, CONNECT_SHARED, shared);
      ASSERT_EQ(Sorted(f, int(n)), Sorted(s, shared)) << name << " edge " << e.first << "-" << e.second;
    }
    EXPECT_EQ(entries, sides) << name;
    CHashTable<int> all;
    for (unsigned int f = 0; f < m.faces->GetSize(); ++f) all.Insert(int(f));
    CEdgeToFaceGraph border;
    m.faces->GetEdgesOnBorder(border, all);
    EXPECT_EQ(border.GetCount(), single) << name;
  }
  if (read == 0) GTEST_SKIP() << "no reference meshes in " << objtest::MeshFolder();
}

namespace {

// Every edge of a graph with its faces, in the graph's order.
std::vector<std::vector<int>> EdgeRows(const CEdgeToFaceGraph& g) {
  std::vector<std::vector<int>> rows;
  for (unsigned int i = 0; i < g.GetCount(); ++i) {
    unsigned int n = 0;
    const int* f = g.GetFaces(i, n);
    std::vector<int> row{g.GetEdge(i).first, g.GetEdge(i).second};
    row.insert(row.end(), f, f + n);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

TEST(FaceGraph, EdgeGraphThroughThePointGraphIsTheSame) {
  // Quads, a repeated corner, a two-corner face, skipped faces, a negative
  // corner and (second case) corners beyond the point list, which the point
  // graph cannot reach: that build falls back to the passes over the faces.
  const Corners shapes = {{0, 1, 2}, {2, 1, 3, 5}, {1, 2, 4}, {4, 4, 2}, {3, 5}, {5, 6, -1, 2},
                          {6, 0, 1},  {0, 2, 6}};
  for (const int extra : {0, 9}) {
    Corners corners = shapes;
    if (extra != 0) corners.push_back({extra, 1, 0});
    Mesh m(corners, 8);
    m.faces->SetFaceFlag(6, FACE_INVALID, true);
    CPointToFaceGraph points;
    points.Build(*m.faces, 8);
    EXPECT_EQ(points.GetCornerBound(), extra != 0 ? 10u : 7u);
    CEdgeToFaceGraph passes, gathered;
    passes.Build(*m.faces);
    gathered.Build(*m.faces, points);
    EXPECT_EQ(EdgeRows(gathered), EdgeRows(passes)) << extra;
    for (unsigned int i = 0; i < passes.GetCount(); ++i)
      EXPECT_EQ(gathered.Find(passes.GetEdge(i)), int(i));
    EXPECT_EQ(gathered.Find(C3DEdge(7, 8)), -1);
  }
  // Polygons of many corners (their corners are looked up through a sorted
  // copy): one holding a point twice, one sharing its sides with triangles.
  {
    Corners corners;
    std::vector<int> ring, other;
    for (int i = 0; i < 300; ++i) ring.push_back(i);
    ring.insert(ring.begin() + 150, 7);
    for (int i = 0; i < 100; ++i) other.push_back(300 + i);
    corners.push_back(ring);
    corners.push_back(other);
    for (int i = 0; i < 99; ++i) corners.push_back({300 + i + 1, 300 + i, 400});
    corners.push_back({1, 0, 401});
    Mesh m(corners, 402);
    CPointToFaceGraph points;
    points.Build(*m.faces, 402);
    CEdgeToFaceGraph passes, gathered;
    passes.Build(*m.faces);
    gathered.Build(*m.faces, points);
    EXPECT_EQ(EdgeRows(gathered), EdgeRows(passes));
  }
  // Reference meshes, through the face list's counted graphs.
  for (const char* name : {"fandisk.obj", "suzanne.obj"}) {
    objtest::ObjMesh obj;
    if (!objtest::ReadObj(objtest::MeshFolder() + name, obj)) continue;
    Mesh m(obj.faces, obj.VertexCount());
    CEdgeToFaceGraph passes;
    passes.Build(*m.faces);
    m.faces->InitPointToFaceGraph(m.info.get());
    m.faces->InitEdgeToFaceGraphFromPoints(m.info.get());
    EXPECT_EQ(EdgeRows(m.faces->GetEdgeGraph()), EdgeRows(passes)) << name;
    m.faces->DeleteEdgeToFaceGraph();
    m.faces->DeletePointToFaceGraph();
  }
}

TEST(FaceGraph, HelperQueriesAnswerInTheOrderOfTheirSet) {
  // A helper's answer is its set's slot order; short lists are combined
  // without the set, and must give the same order, and leave the set the
  // size it would have grown to. A fan around point 0 makes long lists
  // (the set grows), the grid many colliding face numbers.
  Corners faces = GridQuads(30, 30);
  const int centre = 31 * 31;
  for (int i = 0; i < 40; ++i) faces.push_back({centre, centre + 1 + i, centre + 1 + (i + 1) % 40});
  Mesh m(faces, centre + 41);
  m.faces->InitPointToFaceGraph(m.info.get());
  // The set's size decides the order: the default one, which the fan
  // grows, and sets made larger first, up to the largest whose slots the
  // short lists are combined in directly and past it.
  struct Start {
    unsigned int entries;  // 0: the default set
    unsigned int size;
  };
  const Start starts[] = {{0, 23}, {40, 83}, {300, 607}, {510, 1031}, {700, 1409}};
  for (const Start& start : starts) {
    CFaceGraphHelper helper;
    if (start.entries != 0) helper.GetSet().InitHashTable(start.entries);
    ASSERT_EQ(helper.GetSet().GetHashTableSize(), start.size);
    auto check = [&](int a, int b) { ExpectHelperOrder(*m.faces, helper, a, b); };
    for (int p = 0; p < 31 * 31; p += 7) check(p, p + 1), check(p, p + 32), check(p + 32, p);
    check(centre, centre + 1);
    if (start.entries == 0) {
      EXPECT_GT(helper.GetSet().GetHashTableSize(), 23u);
    }
    for (int p = 0; p < 31 * 31; p += 5) check(p, p + 1), check(p, p + 32);
  }
  m.faces->DeletePointToFaceGraph();
}

TEST(FaceGraph, HelperQueriesOfLongListsAnswerInTheOrderOfTheirSet) {
  // Long lists are combined without the set too, over a table of its size
  // that only the query's slots are cleared of: points of 1,500, 300 and
  // 60 faces, two of them sharing 100 faces (their removal leaves deleted
  // slots that later faces take), queried in both orders (a long second
  // list is searched sorted), with sets grown by the queries and sets made
  // larger first (much larger: the answer is read from the claimed slots).
  const int big = 0, middle = 1, small = 2, base = 3;
  Corners faces;
  int next = base;
  auto fan = [&](int centre, int n) {
    const int first = next;
    for (int i = 0; i < n; ++i) faces.push_back({centre, first + i, first + (i + 1) % n});
    next += n;
  };
  fan(big, 1500);
  fan(middle, 300);
  fan(small, 60);
  for (int i = 0; i < 100; ++i) faces.push_back({big, middle, next + i});
  next += 100;
  Mesh m(faces, next);
  m.faces->InitPointToFaceGraph(m.info.get());
  for (const unsigned int entries : {0u, 2000u, 40000u}) {
    CFaceGraphHelper helper;
    if (entries != 0) helper.GetSet().InitHashTable(entries);
    const int pairs[][2] = {{small, base + 1500},      {big, base},       {base, big},    {big, middle},
                            {middle, big},             {middle, small},   {small, middle}, {big, small},
                            {base + 1500, middle},     {small, big},      {big, big},      {middle, base + 1500}};
    for (int round = 0; round < 2; ++round)
      for (const auto& pair : pairs) ExpectHelperOrder(*m.faces, helper, pair[0], pair[1]);
    if (entries == 0) {
      EXPECT_GT(helper.GetSet().GetHashTableSize(), 3000u);
    }
  }
  m.faces->DeletePointToFaceGraph();
}

TEST(FaceGraph, EdgeGraphFromPointsIsTheSameOnOneThreadAndOnSeveral) {
  // Enough points for the build's team; quads and a few triangles and
  // hexagons mixed, so that edges have one, two or more faces.
  Corners faces = GridQuads(180, 150);
  for (int i = 0; i < 40; ++i) faces.push_back({i * 7, i * 7 + 1, i * 7 + 182});
  faces.push_back({500, 501, 502, 683, 682, 681});
  auto edges = [&](unsigned int threads) {
    const unsigned int saved = unsigned(OMPGetMaxThreadCount());
    OMPSetMaxThreadCount(threads);
    Mesh m(faces, 181 * 151);
    m.faces->InitPointToFaceGraph(m.info.get());
    m.faces->InitEdgeToFaceGraphFromPoints(m.info.get());
    OMPSetMaxThreadCount(saved);
    std::vector<std::vector<int>> all;
    const CEdgeToFaceGraph& graph = m.faces->GetEdgeGraph();
    for (unsigned int e = 0; e < graph.GetCount(); ++e) {
      unsigned int n = 0;
      const int* f = graph.GetFaces(e, n);
      std::vector<int> row = {graph.GetEdge(e).first, graph.GetEdge(e).second};
      row.insert(row.end(), f, f + n);
      all.push_back(row);
    }
    // Lookups go through the per-point starts: one in each block.
    for (int p = 0; p + 1 < 181 * 151; p += 4000) all.push_back(FacesOfEdge(*m.faces, p, p + 1));
    all.push_back(FacesOfEdge(*m.faces, 500, 501));
    return all;
  };
  const auto serial = edges(1);
  ASSERT_GT(serial.size(), 50000u);
  EXPECT_EQ(edges(3), serial);
  EXPECT_EQ(edges(8), serial);
}

TEST(FaceGraph, PointGraphIsTheSameOnOneThreadAndOnSeveral) {
  // Enough faces for the build's team, with what the serial passes take
  // care of: corners repeated in a face (short and long faces), skipped
  // faces, negative corners and corners beyond the records, and a point
  // shared by faces far apart in the list.
  Corners faces = GridQuads(200, 200);
  faces[100] = {5, 6, 5, 207};
  faces[20000] = {-1, 300, 301};
  faces.push_back({7, 0, 40401, 40500, 7});
  std::vector<int> ring;
  for (int i = 0; i < 40; ++i) ring.push_back(1000 + (i % 25));
  faces.push_back(ring);
  for (int i = 0; i < 30; ++i) faces.push_back({0, 1 + i * 997, 2 + i * 997});
  const int points = 201 * 201;
  auto graph = [&](unsigned int threads) {
    const unsigned int saved = unsigned(OMPGetMaxThreadCount());
    OMPSetMaxThreadCount(threads);
    Mesh m(faces, points);
    m.faces->SetFaceFlag(300, FACE_INVALID, true);
    m.faces->SetFaceFlag(35000, FACE_INVALID, true);
    CPointToFaceGraph g;
    g.Build(*m.faces, unsigned(points) - 100);
    OMPSetMaxThreadCount(saved);
    std::vector<std::vector<int>> rows = {{int(g.GetSize()), int(g.GetCornerBound()), int(g.GetEntryCount())}};
    for (int p = 0; p < int(g.GetSize()); ++p) {
      unsigned int n = 0;
      const int* f = g.GetFaces(p, n);
      rows.emplace_back(f, f + n);
    }
    return rows;
  };
  const auto serial = graph(1);
  EXPECT_EQ(serial[0][1], 40501);
  EXPECT_EQ(serial[1 + 5], (std::vector<int>{4, 5, 100}));
  EXPECT_EQ(serial[1 + 1000].size(), 5u);
  EXPECT_EQ(serial[1 + 0].size(), 32u);
  EXPECT_EQ(graph(3), serial);
  EXPECT_EQ(graph(8), serial);
}
