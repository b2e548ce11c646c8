/*
 * Sends a small host mesh through ConvertMeshToNode and WriteResultToMesh and compares what comes
 * back with what went in. The fixture builds a scene from text, Input fetches the triangle object
 * on node M, and RoundTrip passes one set of keep bits to both conversions. The first test also
 * looks at the scene object between the two steps, to pin down how the host's channel number and
 * materials are carried. The last test covers input that must be refused, with a null node or
 * false as the answer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/object_creator.h"
#include "3dqorl/scene/scene_node.h"
#include "appplugins/max/max_modifier_mesh.h"
#include "max_conversion_fixture.h"

namespace {

using namespace maxtest;
using maxplugin::kModeKeepNormals;
using maxplugin::kModeKeepUV;
using maxplugin::kModeKeepVC;

// Texture coordinates only in map channel 3, colours in 0, two specified
// normals of which face 1 has none.
constexpr char kMesh[] = R"(object tri M
v 0 0 0 sel
v 1 0 0
v 1 1 0
v 0 1 0
f 0 1 2 0x11 4
f 0 2 3 0x2 7
map 3
tv 0 0.25 0
tv 1 0.5 0
tv 1 1 0.5
tv 0 0.75 0
tf 0 1 2
tf 0 2 3
map 0
tv 0.5 0.2 1
tv 1 0 0.3
tv 0 1 0
tv 0.7 0.7 0.7
tf 0 1 2
tf 0 2 3
n 0 0 1 explicit
n 0 0.6 0.8
nf 0 0 1 -1
nf 1 -1 -1 -1
node M M
)";

constexpr unsigned long long kAll = kModeKeepUV | kModeKeepVC | kModeKeepNormals;

class ModifierMesh : public MaxConversion {
 protected:
  // The object stays with the scene, so tests may read or edit it after a round trip but do not
  // delete it.
  TriObject* Input() {
    return dynamic_cast<TriObject*>(Node(L"M")->GetObjectRef());
  }
  // The mesh through the scene model and back.
  Mesh RoundTrip(unsigned long long mode) {
    Mesh out;
    C3DSceneNode* node = maxplugin::ConvertMeshToNode(L"M", Input(), mode);
    // EXPECT with a separate null check, because ASSERT expands to a bare return, which does not
    // compile in a function returning a Mesh. On failure the caller gets an empty mesh.
    EXPECT_NE(node, nullptr);
    if (node == nullptr) return out;
    EXPECT_TRUE(maxplugin::WriteResultToMesh(&out, node->GetGeomObject(), mode));
    // Callers read the mesh after this delete, so nothing in it may still depend on the node.
    node->Delete();
    return out;
  }
};

TEST_F(ModifierMesh, RoundTripKeepsGeometryChannelsSmoothingAndMaterials) {
  Build(kMesh);
  C3DSceneNode* node = maxplugin::ConvertMeshToNode(L"M", Input(), kAll);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetName(), CXTString<wchar_t>(L"M"));
  auto* object = dynamic_cast<C3DObject*>(node->GetGeomObject());
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE((*object->GetPointList())[0]->flags & POINT_SELECTED);
  EXPECT_EQ(object->GetFaceList()->GetFaceMaterial(1), 7u);
  // Index 0 counts the scene object's texture channels, not the host's maps: the first one came
  // from map 3, and that number travels as custom data on the channel.
  auto* uv = dynamic_cast<CUVWChannel*>(object->GetChannelByIndex(0, CHANNEL_UVW, true));
  ASSERT_NE(uv, nullptr);
  int channel = -1;
  EXPECT_TRUE(uv->GetCustomData().GetInt(maxplugin::kMapChannelKey, channel));
  EXPECT_EQ(channel, 3);
  node->Delete();

  const Mesh out = RoundTrip(kAll);
  const Mesh& in = Input()->GetMesh();
  // Exact equality in the same order: the face check below compares raw vertex indices, which
  // would mean nothing if points were merged or reordered.
  EXPECT_EQ(out.verts, in.verts);
  ASSERT_EQ(out.getNumFaces(), 2);
  for (int f = 0; f < 2; ++f) {
    const Face& a = out.faces[std::size_t(f)];
    const Face& b = in.faces[std::size_t(f)];
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(a.v[k], b.v[k]);
      EXPECT_TRUE(a.getEdgeVis(k));
    }
    EXPECT_EQ(a.smGroup, b.smGroup);
    EXPECT_EQ(a.getMatID(), b.getMatID());
  }
  // Map 3 must not slide down to map 1 just because it is the first texture channel.
  EXPECT_FALSE(out.mapSupport(1));
  ASSERT_TRUE(out.mapSupport(3));
  // Values are compared corner by corner through the face indices, so the coordinates themselves
  // may be renumbered on the way.
  for (int f = 0; f < 2; ++f)
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(out.Map(3).tv[out.Map(3).tf[std::size_t(f)].t[k]], in.Map(3).tv[in.Map(3).tf[std::size_t(f)].t[k]]);
  // Colours come back as bytes over 255.
  ASSERT_TRUE(out.mapSupport(0));
  for (const UVVert& c : out.Map(0).tv)
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(c[i] * 255.0f, std::round(c[i] * 255.0f));
  // 0.5 * 255 is 127.5, halfway between two bytes. A tolerance of one byte step accepts 127 as
  // well as 128.
  EXPECT_NEAR(out.Map(0).tv[out.Map(0).tf[0].t[0]].x, 0.5f, 1.0f / 255.0f);
}

TEST_F(ModifierMesh, KeepBitsDecideWhichChannelsTravel) {
  struct Case {
    unsigned long long mode;
    bool uv, vc, normals;
  };
  // Each bit is tried alone as well as together, so a channel that leaks through under another
  // channel's bit is noticed.
  const Case cases[] = {
      {kAll, true, true, true},
      {kModeKeepVC, false, true, false},
      {kModeKeepUV, true, false, false},
      {0, false, false, false},
  };
  Build(kMesh);
  for (const Case& c : cases) {
    const Mesh out = RoundTrip(c.mode);
    EXPECT_EQ(out.mapSupport(3), c.uv) << c.mode;
    EXPECT_EQ(out.mapSupport(0), c.vc) << c.mode;
    EXPECT_EQ(const_cast<Mesh&>(out).GetSpecifiedNormals() != nullptr, c.normals) << c.mode;
  }
}

// In kMesh an nf line gives the face and then one normal index per corner, with -1 for none. Face
// 0 therefore has a gap at its last corner, and face 1 has three gaps.
TEST_F(ModifierMesh, UnspecifiedNormalCornersStayUnspecified) {
  Build(kMesh);
  Mesh out = RoundTrip(kAll);
  MeshNormalSpec* spec = out.GetSpecifiedNormals();
  ASSERT_NE(spec, nullptr);
  ASSERT_EQ(spec->GetNumFaces(), 2);
  EXPECT_TRUE(spec->Face(0).GetSpecified(0));
  EXPECT_TRUE(spec->Face(0).GetSpecified(1));
  EXPECT_FALSE(spec->Face(0).GetSpecified(2));
  for (int k = 0; k < 3; ++k) EXPECT_FALSE(spec->Face(1).GetSpecified(k));
  // Both normals survive in their order, which lets the explicit mark be checked by index: the
  // first has it, the second does not.
  ASSERT_EQ(spec->GetNumNormals(), 2);
  EXPECT_TRUE(spec->GetNormalExplicit(0));
  EXPECT_FALSE(spec->GetNormalExplicit(1));
}

TEST_F(ModifierMesh, NothingToConvertOrWrite) {
  Build("object tri Empty\nnode M Empty\n");
  EXPECT_EQ(maxplugin::ConvertMeshToNode(L"M", Input(), kAll), nullptr);
  // A corner naming no vertex is not the host's mesh to trust.
  Input()->GetMesh().setNumVerts(2);
  Input()->GetMesh().setNumFaces(1);
  // With two vertices the valid indices are 0 and 1, so the third corner, 5, makes the conversion
  // give up on the whole mesh.
  Input()->GetMesh().faces[0].setVerts(0, 1, 5);
  EXPECT_EQ(maxplugin::ConvertMeshToNode(L"M", Input(), kAll), nullptr);

  Mesh untouched;
  // The single vertex is a marker: it must still be there after both refused writes.
  untouched.setNumVerts(1);
  EXPECT_FALSE(maxplugin::WriteResultToMesh(&untouched, nullptr, kAll));
  C3DObject* empty = C3DObjectCreator(nullptr).GetNewPolygonalObject();
  // An object flagged as empty is refused just like a null one.
  empty->SetFlag(OBJECT_EMPTY, true);
  EXPECT_FALSE(maxplugin::WriteResultToMesh(&untouched, empty, kAll));
  EXPECT_EQ(untouched.getNumVerts(), 1);
  DeleteMe(empty);
}

}  // namespace
