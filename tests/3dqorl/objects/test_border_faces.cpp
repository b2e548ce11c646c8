// Splitting the points on channel seams.
#include <gtest/gtest.h>

#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/objects/group_map.h"
#include "held_object.h"
#include "object_test_support.h"

using objecttest::Corners;

namespace {

// Two quads sharing the edge 1-4.
C3DObject* Strip() {
  // Points 0 to 2 lie at y = 0 and 3 to 5 at y = 1. Face 1 meets the shared edge at its corners 0
  // and 3, so those are the two entries that change when the seam is split.
  return objecttest::MakeObject({0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 1, 0, 1, 1, 0, 2, 1, 0}, {{0, 1, 4, 3}, {1, 2, 5, 4}});
}

// A texture-coordinate channel with one value per object point at (x, y)
// of the point, the channel corners those of the object.
CChannel* AddSharedUVW(C3DGeomObject& object, unsigned int id) {
  CChannel* channel = CChannel::Create(CHANNEL_UVW, id);
  CFaceList& list = *channel->GetFaceList();
  list.SetSize(int(object.GetFaceNbr()));
  for (unsigned int f = 0; f < object.GetFaceNbr(); ++f) {
    const std::vector<int> c = Corners(*object.GetFaceList(), f);
    int* out = list.SetFaceSize(f, int(c.size()));
    // With the corners taken over unchanged, both faces read the same channel value at points 1
    // and 4, so the shared edge is no seam.
    for (size_t k = 0; k < c.size(); ++k) out[k] = c[k];
  }
  channel->GetPointList()->SetSize(int(object.GetPointNbr()));
  for (unsigned int p = 0; p < object.GetPointNbr(); ++p)
    *static_cast<CUVWPoint*>((*channel->GetPointList())[int(p)]) = CUVWPoint(float(p), 0, 0);
  object.AddChannel(channel, id);
  return channel;
}

// The cast is unchecked: the channel must hold CUVWPoint values and i must lie within its point
// list.
const CUVWPoint& UV(CChannel& channel, int i) { return *static_cast<CUVWPoint*>((*channel.GetPointList())[i]); }

}  // namespace

TEST(BorderFaces, SeamPointsSplitAndChannelTakesObjectIndices) {
  Held<C3DObject> object(Strip());
  // Each face gets values of its own, 0 to 3 for face 0 and 4 to 7 for face 1. Point 1 is
  // therefore (0, 1) seen from face 0 and (1, 0) from face 1, and point 4 is (0, 2) and (1, 3),
  // which makes the shared edge a seam.
  CChannel* uv = objecttest::AddUVW(*object.object, 100);
  C3DFaceList before;
  CGroupMap groups;
  ASSERT_TRUE(object->DisconnectBorderFaces(CHANNEL_UVW, 0x100000, 0x1000, &groups, false, &before));

  // Six points plus one copy each of points 1 and 4.
  ASSERT_EQ(object->GetPointNbr(), 8u);
  EXPECT_EQ(Corners(*object->GetFaceList(), 0), (std::vector<int>{0, 1, 4, 3}));
  // Face 0 keeps the original points while face 1 moves from {1, 2, 5, 4} to the copies. These are
  // appended as 6 and 7, so the indices of the old points stay valid.
  EXPECT_EQ(Corners(*object->GetFaceList(), 1), (std::vector<int>{6, 2, 5, 7}));
  // The channel now holds one value per object point and uses the object's
  // corners; face 1's values followed its corners to the copies.
  ASSERT_EQ(uv->GetPointList()->GetSize(), 8);
  for (unsigned int f = 0; f < 2; ++f) EXPECT_EQ(Corners(*uv->GetFaceList(), f), Corners(*object->GetFaceList(), f));
  EXPECT_EQ(UV(*uv, 6).u, 1.0f);
  EXPECT_EQ(UV(*uv, 6).v, 0.0f);
  EXPECT_EQ(UV(*uv, 7).v, 3.0f);
  // The original point 1 keeps the value of face 0, corner 1.
  EXPECT_EQ(UV(*uv, 1).u, 0.0f);
  EXPECT_EQ(UV(*uv, 1).v, 1.0f);
  // The copies sit where their point is and carry the point flag.
  const auto* copy = static_cast<const C3DTPoint<float>*>((*object->GetPointList())[6]);
  EXPECT_EQ(copy->x, 1.0f);
  EXPECT_NE(copy->flags & 0x100000, 0u);
  EXPECT_TRUE(object->GetFaceList()->IsFaceFlagSet(1, _FACE_PROPERTIES(0x1000)));

  // Each group pairs a split point with its copy, and GetGroupOf leads from a point back to the
  // number of its group.
  ASSERT_EQ(groups.GetGroupCount(), 2u);
  EXPECT_EQ(groups.GetGroup(0), (std::vector<int>{1, 6}));
  EXPECT_EQ(groups.GetGroup(1), (std::vector<int>{4, 7}));
  EXPECT_EQ(groups.GetGroupOf(7), 1);
  // The optional list receives the corners as they were before the split, so face 1 still names
  // points 1 and 4 in it.
  EXPECT_EQ(before.GetSize(), 2u);
  EXPECT_EQ(Corners(before, 1), (std::vector<int>{1, 2, 5, 4}));
}

TEST(BorderFaces, MarkOnlyFlagsAndNamesTheCopiesToBe) {
  Held<C3DObject> object(Strip());
  objecttest::AddUVW(*object.object, 100);
  CGroupMap groups;
  // The fifth argument asks for marking alone, and the list of former corners may be null.
  ASSERT_TRUE(object->DisconnectBorderFaces(CHANNEL_UVW, 0x100000, 0x1000, &groups, true, nullptr));
  EXPECT_EQ(object->GetPointNbr(), 6u);
  EXPECT_EQ(Corners(*object->GetFaceList(), 1), (std::vector<int>{1, 2, 5, 4}));
  EXPECT_NE((*object->GetPointList())[1]->flags & 0x100000, 0u);
  EXPECT_EQ((*object->GetPointList())[0]->flags & 0x100000, 0u);
  // Here both faces at the seam carry the flag.
  EXPECT_TRUE(object->GetFaceList()->IsFaceFlagSet(0, _FACE_PROPERTIES(0x1000)));
  EXPECT_TRUE(object->GetFaceList()->IsFaceFlagSet(1, _FACE_PROPERTIES(0x1000)));
  ASSERT_EQ(groups.GetGroupCount(), 2u);
  // The groups already name 6 and 7, the indices a real split would give, although the object
  // still ends at point 5. They must not be used to look up points yet.
  EXPECT_EQ(groups.GetGroup(0), (std::vector<int>{1, 6}));
  EXPECT_EQ(groups.GetGroup(1), (std::vector<int>{4, 7}));
}

TEST(BorderFaces, SharedValuesAndFacesWithoutDataStayShared) {
  Held<C3DObject> object(Strip());
  AddSharedUVW(*object.object, 100);
  // False reports that no point was split.
  EXPECT_FALSE(object->DisconnectBorderFaces(CHANNEL_UVW, 0, 0));
  EXPECT_EQ(object->GetPointNbr(), 6u);

  // Both faces without data see the same (zero) value at the shared points.
  Held<C3DObject> empty(Strip());
  CChannel* uv = objecttest::AddUVW(*empty.object, 100);
  // The values of the two faces differ, as in the first test, and would split the edge. Only the
  // flags make the faces count as having no data.
  uv->GetFaceList()->SetFacesFlags(FACE_INVALID | FACE_UNDEFINED, true);
  empty->DisconnectBorderFaces(CHANNEL_UVW, 0, 0);
  EXPECT_EQ(empty->GetPointNbr(), 6u);
}

TEST(BorderFaces, NothingForMissingListsOrOtherTypes) {
  Held<C3DObject> object(Strip());
  objecttest::AddUVW(*object.object, 100);
  // The object has only a texture-coordinate channel, so asking for another type finds no seam.
  EXPECT_FALSE(object->DisconnectBorderFaces(CHANNEL_VC, 0, 0));
  EXPECT_EQ(object->GetPointNbr(), 6u);
  Held<C3DObject> bare(new C3DObject);
  EXPECT_FALSE(bare->DisconnectBorderFaces(0xFFFF, 0, 0));
}

TEST(BorderFaces, ChannelCornersPastTheValuesReadNothingOutside) {
  Held<C3DObject> object(Strip());
  CChannel* uv = objecttest::AddUVW(*object.object, 100);
  int n = 0;
  // The channel has values 0 to 7. One corner now points far past them and the other below zero,
  // both at object point 1. Point 4 keeps its differing values (0, 2) and (1, 3), so there is
  // still a seam to split and the call returns true.
  uv->GetFaceList()->GetIndexes(1, n)[0] = 1000;
  uv->GetFaceList()->GetIndexes(0, n)[1] = -5;
  EXPECT_TRUE(object->DisconnectBorderFaces(CHANNEL_UVW, 0, 0));
  EXPECT_EQ(uv->GetPointList()->GetSize(), int(object->GetPointNbr()));
}
