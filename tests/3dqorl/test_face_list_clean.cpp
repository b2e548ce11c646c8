// Face-list cleaning and reordering: degenerate faces, removal with its
// face map, the complete clean of faces, points and channels, reordering
// by a permutation and renumbering of corners.
#include <gtest/gtest.h>

#include "channel_test_support.h"
#include "qorltools/services/worker_count.h"
#include "test_face_graph_support.h"

using namespace graphtest;

namespace {

constexpr unsigned int kNone = 0xFFFFFFFFu;

std::vector<unsigned int> Entries(const CXArray<unsigned int, unsigned int>& map) {
  return std::vector<unsigned int>(map.GetData(), map.GetData() + map.GetSize());
}

// A mesh whose bundle carries one texture-coordinate channel: its faces
// copy the object's corners and its values are one per point.
struct ChannelMesh : Mesh {
  CDependentChannels* channels = new CDependentChannels;
  CFaceList* uvFaces = nullptr;
  CPointList* uvValues = nullptr;

  ChannelMesh(const Corners& corners, int pointCount, unsigned int channelFlags = 0) : Mesh(corners, pointCount) {
    auto* faceList = new CUVWFaceList;
    Fill(*faceList, corners);
    auto* values = new CUVWPointList;
    values->SetSize(pointCount);
    CChannel* channel = chtest::AddChannel(*channels, CHANNEL_UVW, 1, faceList, values);
    channel->SetFlag(channelFlags, true);
    uvFaces = faceList;
    uvValues = values;
    info->SetChannels(channels, nullptr, 0x1);
  }
};

}  // namespace

TEST(FaceListClean, DegenerateFacesAreReducedOrMarked) {
  struct Case {
    std::vector<int> face;
    std::vector<int> after;
    bool invalid;
  };
  const Case cases[] = {
      {{1, 2, 2, 3}, {1, 2, 3}, false},      // a repeat
      {{1, 2, 1, 3}, {2, 1, 3}, false},      // a spike
      {{1, 1, 1, 2}, {1, 2}, true},          // too few corners left
      {{1, 1, 2}, {1, 1, 2}, true},          // triangle: marked, unchanged
      {{4, 1, 2, 3, 4}, {4, 1, 2, 3}, false},  // a repeat across the end
      {{1, 2}, {1, 2}, true},                // too few from the start
  };
  for (const Case& c : cases) {
    ChannelMesh m({c.face}, 5);
    // Sizing marks a face of two corners; the marking must find it alone.
    m.faces->SetFaceFlags(0, FACE_INVALID, false);
    m.uvFaces->SetFaceFlags(0, FACE_INVALID, false);
    m.faces->SetFaceFlag(0, FACE_SELECTED, true);
    CXArray<unsigned int, unsigned int> map;
    // Marking only: nothing is removed because the mark is tested after.
    EXPECT_EQ(m.faces->Clean(m.info.get(), true, &map), c.invalid);
    if (c.invalid) {
      EXPECT_EQ(m.faces->GetSize(), 0u);
      EXPECT_EQ(Entries(map), (std::vector<unsigned int>{kNone}));
      EXPECT_EQ(m.uvFaces->GetFaceFlags(0) & 0x3u, 0x3u);
      continue;
    }
    ASSERT_EQ(m.faces->GetSize(), 1u);
    EXPECT_EQ(CornersOf(*m.faces, 0), c.after);
    EXPECT_TRUE(m.faces->IsFaceFlagSet(0, FACE_SELECTED));
    EXPECT_EQ(map.GetSize(), 0);
    // The channel face loses the same corners.
    EXPECT_EQ(CornersOf(*m.uvFaces, 0), c.after);
  }
}

TEST(FaceListClean, ChannelsWithFlag8AreLeftAlone) {
  ChannelMesh m({{1, 2, 2, 3}, {1, 1, 2}}, 4, 0x8);
  EXPECT_TRUE(m.faces->Clean(m.info.get(), true, nullptr));
  EXPECT_EQ(AllCorners(*m.faces), (Corners{{1, 2, 3}}));
  EXPECT_EQ(AllCorners(*m.uvFaces), (Corners{{1, 2, 2, 3}, {1, 1, 2}}));
  EXPECT_EQ(m.uvFaces->GetFaceFlags(1), 0u);
}

TEST(FaceListClean, RemovingFacesFillsTheMap) {
  FaceListPtr list = MakeFaces({{0, 1, 2}, {1, 2, 3}, {2, 3, 4}, {3, 4, 5}});
  CXArray<unsigned int, unsigned int> map;
  EXPECT_FALSE(list->Clean(nullptr, false, &map));
  EXPECT_EQ(map.GetSize(), 0);

  list->SetFaceFlag(1, FACE_SELECTED, true);
  list->SetFaceFlag(3, FACE_UNDEFINED, true);
  list->SetFaceFlag(0, FACE_INVALID, true);
  list->SetFaceFlag(2, FACE_INVALID, true);
  const unsigned int stamp = list->GetChangedStamp();
  EXPECT_TRUE(list->Clean(nullptr, false, &map));
  EXPECT_EQ(Entries(map), (std::vector<unsigned int>{kNone, 0, kNone, 1}));
  EXPECT_EQ(AllCorners(*list), (Corners{{1, 2, 3}, {3, 4, 5}}));
  EXPECT_EQ(list->GetFaceFlags(0), unsigned(FACE_SELECTED));
  EXPECT_EQ(list->GetFaceFlags(1), unsigned(FACE_UNDEFINED));
  EXPECT_GT(list->GetChangedStamp(), stamp);
  EXPECT_TRUE(list->IsFlagSet(FACELIST_CHANGED));
  // The records are compacted: each holds exactly its corners.
  EXPECT_EQ(list->GetRecords().GetUsedLength(), 2u * (4 + 4 * 3));

  list->SetFacesFlags(FACE_INVALID, true);
  EXPECT_TRUE(list->Clean(nullptr, false, &map));
  EXPECT_EQ(Entries(map), (std::vector<unsigned int>{kNone, kNone}));
  EXPECT_EQ(list->GetSize(), 0u);
}

TEST(FaceListClean, CompleteCleanRenumbersPointsFacesAndChannels) {
  // Face 1 is degenerate; face 2 is undefined (0x2) and kept; points 1
  // and 5 are used by nobody, point 6 only by the degenerate face.
  ChannelMesh m({{0, 2, 3}, {6, 6, 4}, {3, 4, 7}, {7, 4, 2}}, 8);
  m.faces->SetFaceFlag(2, FACE_UNDEFINED, true);
  m.points->SetFlag(POINTLIST_CHANGED, false);
  EXPECT_TRUE(m.faces->Clean(m.info.get()));
  // Old points 0 2 3 4 7 become 0 1 2 3 4.
  EXPECT_EQ(m.points->GetSize(), 5);
  EXPECT_TRUE(m.points->IsFlagSet(POINTLIST_CHANGED));
  EXPECT_EQ(AllCorners(*m.faces), (Corners{{0, 1, 2}, {2, 3, 4}, {4, 3, 1}}));
  EXPECT_TRUE(m.faces->IsFaceFlagSet(1, FACE_UNDEFINED));
  EXPECT_TRUE(m.faces->IsFlagSet(FACELIST_CHANGED));
  // The channel lost the same face; its unused values went with it.
  ASSERT_EQ(m.uvFaces->GetSize(), 3u);
  EXPECT_EQ(m.uvValues->GetSize(), 5);
  EXPECT_EQ(AllCorners(*m.uvFaces), (Corners{{0, 1, 2}, {2, 3, 4}, {4, 3, 1}}));

  // A second clean finds nothing to do.
  EXPECT_FALSE(m.faces->Clean(m.info.get()));
}

TEST(FaceListClean, FaceOnARemovedPointIsRemovedToo) {
  // Point 3 carries an old invalid mark although face 1 uses it: the point
  // goes, and the face with it rather than keep a corner that no longer
  // exists.
  Mesh m({{0, 1, 2}, {1, 3, 2}}, 4);
  (*m.points)[3]->SetFlag(POINT_INVALID, true);
  EXPECT_TRUE(m.faces->Clean(m.info.get()));
  EXPECT_EQ(m.points->GetSize(), 3);
  EXPECT_EQ(AllCorners(*m.faces), (Corners{{0, 1, 2}}));
}

TEST(FaceListClean, ReorderFacesByAPermutation) {
  const Corners abc = {{0, 1, 2}, {3, 4, 5, 6}, {7, 8, 9}};
  struct Case {
    bool inverse;
    Corners expected;
    std::vector<unsigned int> flags;
  };
  // Face A carries FACE_SELECTED, face C FACE_MARKED: the chunks move along.
  const Case cases[] = {
      {false, {abc[2], abc[0], abc[1]}, {FACE_MARKED, FACE_SELECTED, 0}},
      {true, {abc[1], abc[2], abc[0]}, {0, FACE_MARKED, FACE_SELECTED}},
  };
  for (const Case& c : cases) {
    FaceListPtr list = MakeFaces(abc);
    list->SetFaceFlag(0, FACE_SELECTED, true);
    list->SetFaceFlag(2, FACE_MARKED, true);
    const unsigned int order[] = {2, 0, 1};
    const unsigned int stamp = list->GetChangedStamp();
    EXPECT_TRUE(list->ReorderFaces(order, 3, c.inverse));
    EXPECT_EQ(AllCorners(*list), c.expected);
    for (unsigned int f = 0; f < 3; ++f) EXPECT_EQ(list->GetFaceFlags(f), c.flags[f]) << f;
    EXPECT_GT(list->GetChangedStamp(), stamp);
    EXPECT_TRUE(list->IsFlagSet(FACELIST_CHANGED));
  }
}

TEST(FaceListClean, ReorderFacesRefusesBadOrders) {
  struct Case {
    const char* name;
    std::vector<unsigned int> order;
    unsigned int count;
  };
  const Case cases[] = {
      {"count too small", {0, 1}, 2},
      {"count too large", {0, 1, 2, 3}, 4},
      {"empty", {0}, 0},
      {"value repeated", {0, 0, 1}, 3},
      {"value out of range", {0, 3, 1}, 3},
      {"all ones", {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}, 3},
  };
  for (const Case& c : cases)
    for (bool inverse : {false, true}) {
      FaceListPtr list = MakeFaces({{0, 1, 2}, {3, 4, 5}, {6, 7, 8}});
      const unsigned int stamp = list->GetChangedStamp();
      EXPECT_FALSE(list->ReorderFaces(c.order.data(), c.count, inverse)) << c.name;
      EXPECT_EQ(AllCorners(*list), (Corners{{0, 1, 2}, {3, 4, 5}, {6, 7, 8}})) << c.name;
      EXPECT_EQ(list->GetChangedStamp(), stamp) << c.name;
    }
  FaceListPtr list = MakeFaces({{0, 1, 2}});
  EXPECT_FALSE(list->ReorderFaces(nullptr, 1, false));
}

TEST(FaceListClean, ReorderLongCycle) {
  // One cycle through every face of a larger list, both ways round.
  constexpr unsigned int kCount = 1000;
  Corners faces;
  for (unsigned int i = 0; i < kCount; ++i) faces.push_back(std::vector<int>(3 + i % 4, int(i)));
  std::vector<unsigned int> order(kCount);
  for (unsigned int k = 0; k < kCount; ++k) order[k] = (k * 7 + 3) % kCount;
  for (bool inverse : {false, true}) {
    FaceListPtr list = MakeFaces(faces);
    ASSERT_TRUE(list->ReorderFaces(order.data(), kCount, inverse));
    for (unsigned int k = 0; k < kCount; ++k) {
      // Forward: new face k is old face order[k]; inverse: old face k went
      // to order[k].
      if (inverse) {
        ASSERT_EQ(CornersOf(*list, order[k]), faces[k]) << k;
      } else {
        ASSERT_EQ(CornersOf(*list, k), faces[order[k]]) << k;
      }
    }
  }
}

TEST(FaceListClean, UpdateIndexRenumbersCorners) {
  FaceListPtr list = MakeFaces({{0, 1, 2}, {2, 3, 9}});
  list->SetFaceFlag(1, FACE_UNDEFINED, true);
  const unsigned int map[] = {5, 1, kNone, 0};
  const unsigned int stamp = list->GetChangedStamp();
  EXPECT_TRUE(list->UpdateIndex(map, 4, true));
  EXPECT_EQ(AllCorners(*list), (Corners{{5, 1, 2}, {2, 3, 9}}));
  EXPECT_TRUE(list->UpdateIndex(map, 4, false));
  EXPECT_EQ(AllCorners(*list), (Corners{{5, 1, 2}, {2, 0, 9}}));
  EXPECT_EQ(list->GetChangedStamp(), stamp);
  const unsigned int identity[] = {0, 1, 2};
  EXPECT_FALSE(list->UpdateIndex(identity, 3, false));
  EXPECT_FALSE(list->UpdateIndex(nullptr, 4, false));
  EXPECT_FALSE(list->UpdateIndex(map, 0, false));

  CXArray<unsigned int, unsigned int> array;
  array.Add(0);
  array.Add(1);
  EXPECT_FALSE(list->UpdateIndex(nullptr, false));
  EXPECT_FALSE(list->UpdateIndex(&array, false));
  array[1] = 4;
  EXPECT_TRUE(list->UpdateIndex(&array, false));
  EXPECT_EQ(AllCorners(*list), (Corners{{5, 4, 2}, {2, 0, 9}}));
}

TEST(FaceListClean, LargeListsCleanTheSameOnAnyTeam) {
  // 100,000 faces over a grid, with degenerate triangles, quads that lose
  // a repeated corner, faces marked invalid beforehand and points nobody
  // uses: the clean judges triangles, numbers the kept faces and finds the
  // unused points block by block on the team, and gives the faces, flags,
  // points, channel and face map of one thread.
  constexpr int cols = 250, rows = 200, stride = cols + 1;
  Corners corners;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) {
      const int a = y * stride + x, b = a + 1, c = a + stride + 1, d = a + stride;
      const int i = y * cols + x;
      if (i % 97 == 0) corners.push_back({a, b, b});
      else if (i % 89 == 0) corners.push_back({a, b, b, c});
      else corners.push_back({a, b, c});
      corners.push_back({a, c, d});
    }
  // Points past the grid are used by no face.
  const int pointCount = stride * (rows + 1) + 700;
  struct Result {
    bool changed = false;
    std::vector<unsigned int> map;
    Corners faces, uv;
    std::vector<unsigned int> flags;
    std::vector<float> x;
  };
  auto clean = [&](unsigned int threads, bool complete) {
    ChannelMesh m(corners, pointCount);
    for (unsigned int f = 5; f < m.faces->GetSize(); f += 113) m.faces->SetFaceFlag(f, FACE_INVALID, true);
    const unsigned int saved = unsigned(OMPGetMaxThreadCount());
    OMPSetMaxThreadCount(threads);
    Result r;
    CXArray<unsigned int, unsigned int> map;
    r.changed = complete ? m.faces->Clean(m.info.get()) : m.faces->Clean(m.info.get(), true, &map);
    OMPSetMaxThreadCount(saved);
    r.map = Entries(map);
    r.faces = AllCorners(*m.faces);
    r.uv = AllCorners(*m.uvFaces);
    for (unsigned int f = 0; f < m.faces->GetSize(); ++f) r.flags.push_back(m.faces->GetFaceFlags(f));
    for (int i = 0; i < m.points->GetSize(); ++i) r.x.push_back((*m.points)[i]->x);
    return r;
  };
  for (const bool complete : {false, true}) {
    SCOPED_TRACE(complete);
    const Result serial = clean(1, complete);
    EXPECT_TRUE(serial.changed);
    EXPECT_LT(serial.faces.size(), corners.size() - 1000);
    if (complete) {
      EXPECT_EQ(serial.x.size(), size_t(pointCount - 700));
    } else {
      EXPECT_EQ(serial.map.size(), corners.size());
    }
    // The kept faces are numbered in order, across the blocks.
    unsigned int kept = 0;
    for (size_t k = 0; k < serial.map.size(); ++k)
      if (serial.map[k] != kNone) {
        ASSERT_EQ(serial.map[k], kept++) << k;
      }
    if (!complete) {
      EXPECT_EQ(kept, serial.faces.size());
    }
    for (unsigned int threads : {2u, 3u, 8u}) {
      SCOPED_TRACE(threads);
      const Result team = clean(threads, complete);
      EXPECT_EQ(team.changed, serial.changed);
      EXPECT_EQ(team.map, serial.map);
      EXPECT_EQ(team.faces, serial.faces);
      EXPECT_EQ(team.uv, serial.uv);
      EXPECT_EQ(team.flags, serial.flags);
      EXPECT_EQ(team.x, serial.x);
    }
  }
}
