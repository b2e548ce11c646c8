// Extraction of faces from a geometric object into a new object, and the
// cutting of an object into its connected parts.
#include <gtest/gtest.h>

#include <vector>

#include "object_test_support.h"
#include "qorltools/runtime/xexception.h"

using namespace objecttest;

TEST(ObjectExtract, SubObjectByCornerCount) {
  // A triangle, a quadrangle and a pentagon over shared points.
  C3DObject* mesh = MakeObject({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0, 2, 1, 0, 3, 0, 0, 3, 1, 0},
                               {{0, 1, 2}, {1, 4, 5, 2}, {4, 6, 7, 5, 2}});
  // The values run on from face to face: 0 to 2 for the triangle, 3 to 6 for the quadrangle, 7 to
  // 11 for the pentagon.
  AddUVW(*mesh, 100);
  mesh->GetFaceList()->SetFaceMaterial(1, 7);
  C3DObject* quads = mesh->SubObject(4, SUBOBJECT_EQUAL);
  ASSERT_NE(quads, nullptr);
  ASSERT_EQ(quads->GetFaceNbr(), 1u);
  EXPECT_EQ(quads->GetPointNbr(), 4u);
  // The part has its own numbering: source points 1, 4, 5, 2 become 0 to 3 in corner order. Its
  // point 1 is thus source point 4, at x = 2.
  EXPECT_EQ(Corners(*quads->GetFaceList(), 0), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_FLOAT_EQ((*quads->GetPointList())[1]->x, 2);
  EXPECT_EQ(quads->GetFaceList()->GetFaceMaterial(0), 7u);
  EXPECT_EQ(quads->GetObjectID(), mesh->GetObjectID());
  CChannel* uvw = quads->GetChannelByID(100, CHANNEL_UVW);
  ASSERT_NE(uvw, nullptr);
  EXPECT_EQ(uvw->GetPointList()->GetSize(), 4);
  EXPECT_EQ(Corners(*uvw->GetFaceList(), 0), (std::vector<int>{0, 1, 2, 3}));
  // The channel is cut along with the faces: its first value is source value 3, which AddUVW set
  // to (1, 0).
  EXPECT_EQ(static_cast<const CUVWPoint*>((*uvw->GetPointList())[0])->u, 1.0f);
  DeleteMe(quads);

  C3DObject* larger = mesh->SubObject(3, SUBOBJECT_GREATER);
  ASSERT_NE(larger, nullptr);
  EXPECT_EQ(larger->GetFaceNbr(), 2u);
  // The quadrangle and the pentagon use points 1, 2, 4, 5, 6 and 7; those they share are taken
  // once.
  EXPECT_EQ(larger->GetPointNbr(), 6u);
  DeleteMe(larger);

  EXPECT_EQ(mesh->SubObject(6, SUBOBJECT_EQUAL), nullptr);
  // A mode the method does not know gives null, although a face with four corners exists.
  EXPECT_EQ(mesh->SubObject(4, _SUBOBJECT_MODE(2)), nullptr);
  // The faces are 0 to 2, so one bad index makes the whole call throw, even beside a usable one.
  const unsigned int past[] = {0, 3};
  bool thrown = false;
  try {
    mesh->SubObject(past, 2);
  } catch (CXInvalidArgException*) {
    // The exception is caught by pointer and not deleted here; XDeleteThreadException is called
    // after the block instead.
    thrown = true;
  }
  XDeleteThreadException();
  EXPECT_TRUE(thrown);
  // A count of 0 gives null without an exception, whatever the array holds.
  EXPECT_EQ(mesh->SubObject(past, 0), nullptr);
  DeleteMe(mesh);
}

TEST(ObjectExtract, SubObjectLeavesOutUnusableFaces) {
  C3DObject* mesh = MakeObject({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {{0, 1, 2}, {0, 2, 3}});
  mesh->GetFaceList()->SetFaceFlags(0, FACE_INVALID, true);
  const unsigned int both[] = {0, 1};
  C3DObject* part = mesh->SubObject(both, 2);
  ASSERT_NE(part, nullptr);
  // Face 0 is skipped, and point 1, which only it used, is left out too.
  EXPECT_EQ(part->GetFaceNbr(), 1u);
  EXPECT_EQ(part->GetPointNbr(), 3u);
  DeleteMe(part);
  const unsigned int first[] = {0};
  // When no usable face remains the result is null, not an empty object.
  EXPECT_EQ(mesh->SubObject(first, 1), nullptr);
  DeleteMe(mesh);
}

namespace {

// The six quadrangles of the unit cube at x offset.
void AddCube(std::vector<float>& xyz, std::vector<std::vector<int>>& faces, float x) {
  // Index of the first new point, three floats each: 0 for the first cube and 8 for the second.
  const int b = int(xyz.size() / 3);
  // The bits of i select the corner: bit 0 is x, bit 1 is y, bit 2 is z. For example, i = 5 gives
  // (x + 1, 0, 1).
  for (int i = 0; i < 8; ++i) xyz.insert(xyz.end(), {x + float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& q : quads) faces.push_back({b + q[0], b + q[1], b + q[2], b + q[3]});
}

}  // namespace

TEST(ObjectExtract, ExplodeCutsDisjointPartsOnly) {
  std::vector<float> xyz;
  std::vector<std::vector<int>> faces;
  AddCube(xyz, faces, 0);
  C3DObject* one = MakeObject(xyz, faces);
  CXArray<C3DGeomObject*> parts;
  // A leftover entry, to show that the call empties the array even when it returns 0.
  parts.Add(nullptr);
  // An object in one piece counts as 0 parts, not 1.
  EXPECT_EQ(one->ExplodeIntoIsolatedParts(parts), 0u);
  EXPECT_EQ(parts.GetSize(), 0);
  DeleteMe(one);

  // The vectors still hold the first cube, so this makes two cubes, at x 0 to 1 and 5 to 6, with
  // no point in common.
  AddCube(xyz, faces, 5);
  C3DObject* two = MakeObject(xyz, faces);
  ASSERT_EQ(two->ExplodeIntoIsolatedParts(parts), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(parts[i]->GetFaceNbr(), 6u);
    EXPECT_EQ(parts[i]->GetPointNbr(), 8u);
    // Each part carries a reference the caller must give back, apart from that of the source
    // object.
    DeleteMe(parts[i]);
  }
  DeleteMe(two);
}
