// Texture coordinates generated from the projections of material maps, and
// the global channel merged from the channels of several materials.
#include <gtest/gtest.h>

#include <cmath>

#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/material_map.h"
#include "3dqorl/scene/scene.h"
#include "../objects/held_object.h"
#include "../objects/object_test_support.h"

using namespace objecttest;

namespace {

// Material 1 of the scene with a diffuse map of the projection along axis.
CMaterialMap* AddProjectedMaterial(C3DScene& scene, unsigned int id, CMaterialMap::MapProjection projection,
                                   CMaterialMap::MapAxis axis, unsigned int channel = 100) {
  unsigned int wanted = id;
  C3DMaterial* material = scene.CreateNewMaterial(wanted);
  CMaterialMap* map = material->AddMaterialMap(L"map.png", channel, CMaterialMap::MAP_DIFFUSE, projection);
  map->SetAxis(axis);
  return map;
}

// Face f gets ids[f], so the list runs in face order and must not be longer than the face list.
// The ids go straight into the face list, which is why the object is told of the material change
// afterwards.
void SetMaterials(C3DGeomObject& object, std::vector<unsigned int> ids) {
  for (unsigned int f = 0; f < ids.size(); ++f) object.GetFaceList()->SetFaceMaterial(f, ids[f]);
  object.Invalidate(UPDATE_MATERIALS, true);
}

// The (u, v) at corner k of face f of the channel of id.
std::pair<float, float> UVAt(C3DGeomObject& object, unsigned int id, unsigned int f, int k) {
  // The lookup is limited to texture channels, and the cast to CUVWPoint below relies on that.
  CChannel* channel = object.GetChannelByID(id, CHANNEL_UVW);
  // NAN compares equal to nothing, so a missing channel or corner shows up as a failed expectation
  // in the caller instead of a null dereference here.
  if (channel == nullptr) return {NAN, NAN};
  int n = 0;
  const int* corners = channel->GetFaceList()->GetIndexes(f, n);
  if (k >= n) return {NAN, NAN};
  // The corner holds an index into the channel's own values, not into the points of the object.
  const auto* p = static_cast<const CUVWPoint*>((*channel->GetPointList())[corners[k]]);
  return {p->u, p->v};
}

}  // namespace

TEST(UVWGeneration, PlanarAlongZ) {
  C3DScene scene;
  CMaterialMap* map = AddProjectedMaterial(scene, 1, CMaterialMap::PROJECTION_PLANAR, CMaterialMap::AXIS_Z);
  // Corner 0 lies at (0.25, -0.25, 3). The expected pair (0.75, 0.75) agrees with u = 0.5 + x and
  // v = 0.5 - y, with z, the projection axis, playing no part.
  Held<C3DObject> object(MakeObject({0.25f, -0.25f, 3, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}}));
  SetMaterials(*object.object, {1});
  ASSERT_TRUE(object->GenerateUVW(&scene, CHANNEL_REFRESHABLE));
  // The id is read after the generation because that call stores the id of the channel it made in
  // the map.
  const unsigned int id = map->GetChannelID(true);
  CChannel* channel = object->GetChannelByID(id, CHANNEL_UVW);
  ASSERT_NE(channel, nullptr);
  EXPECT_TRUE(channel->IsFlagSet(CHANNEL_GENERATED | CHANNEL_REFRESHABLE));
  EXPECT_FLOAT_EQ(UVAt(*object.object, id, 0, 0).first, 0.75f);
  EXPECT_FLOAT_EQ(UVAt(*object.object, id, 0, 0).second, 0.75f);
  EXPECT_EQ(channel->GetPointList()->GetSize(), 3);
  // A refresh projects again and does not grow the channel.
  ASSERT_TRUE(object->GenerateUVW(&scene, 0));
  // Three values for the three corners of the one face; a second run that appended its values
  // would leave 6.
  EXPECT_EQ(channel->GetPointList()->GetSize(), 3);
}

TEST(UVWGeneration, CylindricalAngleAndTile) {
  C3DScene scene;
  CMaterialMap* map = AddProjectedMaterial(scene, 1, CMaterialMap::PROJECTION_CYLINDRICAL, CMaterialMap::AXIS_Z);
  Held<C3DObject> object(MakeObject({0, 1, 0, 1, 0, 0, 0, 0, 1}, {{0, 1, 2}}));
  SetMaterials(*object.object, {1});
  ASSERT_TRUE(object->GenerateUVW(&scene, 0));
  const unsigned int id = map->GetChannelID(true);
  EXPECT_NEAR(UVAt(*object.object, id, 0, 0).first, 0.5f, 1e-6);
  // Corner 0 is on +y and corner 1 on +x, a quarter turn apart about z, so u moves by 0.25, from
  // 0.5 to 0.75.
  EXPECT_NEAR(UVAt(*object.object, id, 0, 1).first, 0.75f, 1e-6);
  // The map is tiled twice along u: 0.75 becomes 1.5, then 0.5.
  map->SetTile(0, C3DTVector<float>(2, 1, 1));
  Held<C3DObject> tiled(MakeObject({0, 1, 0, 1, 0, 0, 0, 0, 1}, {{0, 1, 2}}));
  SetMaterials(*tiled.object, {1});
  // Drops the id that the first object's generation left in the map. The second generation has to
  // set a new one, so it is read from the map again below instead of reusing id.
  map->SetChannelID(kNoChannelID, true);
  ASSERT_TRUE(tiled->GenerateUVW(&scene, 0));
  EXPECT_NEAR(UVAt(*tiled.object, map->GetChannelID(true), 0, 1).first, 0.5f, 1e-6);
}

TEST(UVWGeneration, MirroredBoxFollowsTheFaceSide) {
  C3DScene scene;
  CMaterialMap* map = AddProjectedMaterial(scene, 1, CMaterialMap::PROJECTION_BOX_MIRRORED, CMaterialMap::AXIS_X);
  // One face facing -x and one facing +x, apart.
  Held<C3DObject> object(
      MakeObject({0, 0, 0, 0, 0, 0.25f, 0, 1, 0, 0, 0, 0, 0, 0, 0.25f, 0, 1, 0}, {{0, 1, 2}, {3, 5, 4}}));
  SetMaterials(*object.object, {1, 1});
  ASSERT_TRUE(object->GenerateUVW(&scene, 0));
  const unsigned int id = map->GetChannelID(true);
  // Corner 1 of face 0 and corner 2 of face 1 are separate points at the same place, (0, 0, 0.25).
  // Only the side differs: u is 0.5 - 0.25 = 0.25 on the -x face and 0.5 + 0.25 = 0.75 on the +x
  // face.
  EXPECT_FLOAT_EQ(UVAt(*object.object, id, 0, 1).first, 0.25f);
  EXPECT_FLOAT_EQ(UVAt(*object.object, id, 0, 1).second, 0.5f);
  EXPECT_FLOAT_EQ(UVAt(*object.object, id, 1, 2).first, 0.75f);
}

TEST(UVWGeneration, ChannelProjectionMakesNothing) {
  C3DScene scene;
  AddProjectedMaterial(scene, 1, CMaterialMap::PROJECTION_UVW_CHANNEL, CMaterialMap::AXIS_Z);
  Held<C3DObject> object(Triangle());
  SetMaterials(*object.object, {1});
  EXPECT_FALSE(object->GenerateUVW(&scene, 0));
  // The refusal must not leave an empty channel behind either.
  EXPECT_EQ(object->GetChannels()->GetChannelsNumber(CHANNEL_UVW, false), 0);
}

TEST(UVWGeneration, GlobalChannelTakesEachFaceFromItsMaterialChannel) {
  C3DScene scene;
  // The ids 100 and 101 given to the maps must match those of the channels added below, since they
  // link each material to its source channel.
  AddProjectedMaterial(scene, 1, CMaterialMap::PROJECTION_UVW, CMaterialMap::AXIS_Z, 100);
  AddProjectedMaterial(scene, 2, CMaterialMap::PROJECTION_UVW, CMaterialMap::AXIS_Z, 101);
  unsigned int bare = 3;
  scene.CreateNewMaterial(bare);
  Held<C3DObject> object(MakeObject({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {{0, 1, 2}, {1, 3, 2}, {0, 1, 3}}));
  SetMaterials(*object.object, {1, 2, 3});
  AddUVW(*object.object, 100);
  CChannel* second = AddUVW(*object.object, 101);
  // Channel 101 gets its own values for face 1.
  static_cast<CUVWPoint*>((*second->GetPointList())[3])->u = 7;
  const unsigned int id = object->GlobalizeChannels(&scene, true);
  ASSERT_NE(id, kNoChannelID);
  EXPECT_EQ(object->GetGlobalUVWChannel(), id);
  EXPECT_EQ(UVAt(*object.object, id, 0, 1), (std::pair<float, float>{0, 1}));
  // Entry 3 of channel 101 is the value at corner 0 of face 1, so the 7 proves that this face was
  // read from channel 101 and not from 100.
  EXPECT_EQ(UVAt(*object.object, id, 1, 0), (std::pair<float, float>{7, 0}));
  // Material 3 has no map: its face carries no data.
  EXPECT_TRUE(object->GetChannelByID(id, CHANNEL_UVW)->GetFaceList()->IsFaceSkipped(2));
  // The sources are gone (the global channel took the first free id).
  EXPECT_EQ(object->GetChannelByID(101, CHANNEL_UVW), nullptr);
  EXPECT_EQ(object->GetChannels()->GetChannelsNumber(CHANNEL_UVW, false), 1);
  // With the sources already merged, a second call returns the same id and adds no further
  // channel.
  EXPECT_EQ(object->GlobalizeChannels(&scene, true), id);
  EXPECT_EQ(object->GetChannels()->GetChannelsNumber(CHANNEL_UVW, false), 1);
}
