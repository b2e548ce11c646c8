// Editing a geometric object: transformation by a matrix, flipping with the
// channels in step, material replacement and the removal of channels that
// no longer fit the object.
#include <gtest/gtest.h>

#include <vector>

#include "3dqorl/objects/channel.h"
#include "compare_mesh_support.h"

using namespace comparetest;

namespace {

Object Square() { return Object({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {{0, 1, 2}, {0, 2, 3}}); }

// A channel of type with one value per corner of each face (faces of the
// object's count unless given).
CChannel* AddChannel(C3DGeomObject& object, _Channel3DType type, int faces = -1) {
  if (faces < 0) faces = int(object.GetFaceNbr());
  CChannel* channel = CChannel::Create(type, 0xFFFFFFFFu);
  channel->GetPointList()->SetSize(faces * 3);
  channel->GetFaceList()->SetSize(faces);
  for (int f = 0; f < faces; ++f) {
    int* c = channel->GetFaceList()->SetFaceSize(unsigned(f), 3);
    for (int k = 0; k < 3; ++k) c[k] = 3 * f + k;
  }
  object.AddChannel(channel, 0xFFFFFFFFu);
  return channel;
}

std::vector<int> Corners(const CFaceList& list, unsigned int f) {
  int n = 0;
  const int* c = list.GetIndexes(f, n);
  return std::vector<int>(c, c + n);
}

}  // namespace

TEST(GeomObjectEdit, MatrixTransformTreatsNearIdentityAsIdentity) {
  Object square = Square();
  C4x4TMatrix<float> near;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) near.m[r][c] = r == c ? 1.004f : 0.004f;
  EXPECT_FALSE(square->MatrixTransform(near));
  EXPECT_EQ((*square->GetPointList())[1]->x, 1.0f);

  C4x4TMatrix<float> stretch;
  stretch.m[0][0] = 1.006f;
  EXPECT_TRUE(square->MatrixTransform(stretch));
  EXPECT_FLOAT_EQ((*square->GetPointList())[1]->x, 1.006f);
}

TEST(GeomObjectEdit, MirrorReversesFacesAndChannelFaces) {
  Object square = Square();
  CChannel* uv = AddChannel(*square.object, CHANNEL_UVW);
  C4x4TMatrix<float> mirror;
  mirror.m[0][0] = -1;
  EXPECT_TRUE(square->MatrixTransform(mirror));
  EXPECT_EQ((*square->GetPointList())[1]->x, -1.0f);
  EXPECT_EQ(Corners(*square->GetFaceList(), 0), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(Corners(*uv->GetFaceList(), 0), (std::vector<int>{2, 1, 0}));
}

TEST(GeomObjectEdit, FlipNeedsFaces) {
  C3DObject* bare = new C3DObject;
  EXPECT_FALSE(bare->FlipNormals(_FACE_PROPERTIES(0), true));
  DeleteMe(bare);
}

TEST(GeomObjectEdit, ReplaceMaterialsMapsEachFaceOnce) {
  Object square = Square();
  C3DFaceList& faces = *square->GetFaceList();
  faces.SetFaceMaterial(0, 1);
  faces.SetFaceMaterial(1, 2);
  CHashMap<unsigned int, unsigned int, unsigned int, CHashMethods<unsigned int>> map;
  EXPECT_FALSE(square->ReplaceMaterials(map));
  map.Insert(1, 1);
  EXPECT_FALSE(square->ReplaceMaterials(map));
  map.Insert(1, 2);
  map.Insert(2, 3);
  EXPECT_TRUE(square->ReplaceMaterials(map));
  EXPECT_EQ(faces.GetFaceMaterial(0), 2u);
  EXPECT_EQ(faces.GetFaceMaterial(1), 3u);
  EXPECT_TRUE(square->ReplaceMaterial(3, 4));
  EXPECT_FALSE(square->ReplaceMaterial(9, 4));
  EXPECT_EQ(faces.GetFaceMaterial(1), 4u);
}

TEST(GeomObjectEdit, CleanChannelsByTypeAndFit) {
  struct Case {
    bool keep;
    unsigned int left;  // type of the channel left, 0 for none
  } cases[] = {{true, CHANNEL_UVW}, {false, CHANNEL_VC}};
  for (const Case& c : cases) {
    Object square = Square();
    AddChannel(*square.object, CHANNEL_UVW);
    AddChannel(*square.object, CHANNEL_VC);
    square->CleanChannels(CHANNEL_UVW, c.keep);
    ASSERT_EQ(square->GetChannels()->GetSize(), 1) << c.keep;
    EXPECT_EQ(square->GetChannelByIndex(0, 0, false)->GetType(), c.left) << c.keep;
  }
  Object square = Square();
  AddChannel(*square.object, CHANNEL_UVW, 1);  // one face short
  AddChannel(*square.object, CHANNEL_VC);
  square->CleanChannels(0xFFFFFFFFu, true);
  ASSERT_EQ(square->GetChannels()->GetSize(), 1);
  EXPECT_EQ(square->GetChannelByIndex(0, 0, false)->GetType(), unsigned(CHANNEL_VC));
}
