// The engine's object creator: polygon objects and patches become
// reducible objects that copy, share or keep their points.
#include <gtest/gtest.h>

#include <vector>

#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/objects/patch.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_node.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/services/worker_count.h"
#include "tessarincore/decimation/ext_object.h"
#include "tessarincore/decimation/ext_point.h"
#include "tessarincore/frontend/tessarin_object_creator.h"

namespace {

// A square of two triangles.
C3DPointList* Square() {
  auto* points = new C3DPointList;
  points->SetSize(4);
  // Point 1 is (1, 0) and point 2 is (1, 1); the tests recognise the square by their x of 1.
  const float xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) (*points)[i]->Set(xy[i][0], xy[i][1], 0);
  return points;
}

C3DFaceList* SquareFaces() {
  auto* faces = new C3DFaceList;
  faces->SetSize(2);
  const int corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
  for (unsigned int f = 0; f < 2; ++f) {
    // SetFaceSize returns the face's corner array, which is filled in place; both triangles use
    // the diagonal 0-2.
    int* c = faces->SetFaceSize(f, 3);
    for (int k = 0; k < 3; ++k) c[k] = corners[f][k];
  }
  return faces;
}

template <class OBJECT>
OBJECT* WithGeometry(OBJECT* object) {
  // The true passes on the reference that new gave, so the object ends as the sole holder of each
  // list. The reference counts checked in the tests start from that 1.
  object->SetPointList(Square(), true);
  object->SetFaceList(SquareFaces(), true);
  object->GetCustomData().SetInt(FCC("TAGS"), 42);
  return object;
}

bool IsReducible(const C3DBaseObject* o) { return dynamic_cast<const C3DExtObject*>(o) != nullptr; }

TEST(TessarinObjectCreator, CopyKindGivesTheObjectItsOwnPoints) {
  C3DObject* source = WithGeometry(new C3DObject);
  C3DTessarinObjectCreator creator(TESSARIN_CREATOR_COPY_POINTS);
  C3DBaseObject* converted = creator.ConvertToType(nullptr, source);
  ASSERT_TRUE(IsReducible(converted));
  auto* reducible = static_cast<C3DExtObject*>(converted);
  EXPECT_NE(reducible->GetPointList(), nullptr);  // extended points
  EXPECT_NE(static_cast<C3DPointList*>(reducible->GetPointList()), source->GetPointList());
  ASSERT_EQ(reducible->GetPointNbr(), 4u);
  EXPECT_FLOAT_EQ((*reducible->GetPointList())[2]->x, 1.0f);
  EXPECT_EQ(reducible->GetFaceList(), source->GetFaceList());
  EXPECT_EQ(reducible->GetChannels(), source->GetChannels());
  // The points are copied but the face list is shared, so it now has two holders, the source and
  // the new object.
  EXPECT_EQ(source->GetFaceList()->GetRefCount(), 2);
  int tag = 0;
  EXPECT_TRUE(reducible->GetCustomData().GetInt(FCC("TAGS"), tag));
  EXPECT_EQ(tag, 42);
  EXPECT_EQ(reducible->GetObjectID(), source->GetObjectID());
  // Deleting the source takes the face list from two references to one; its two faces must still
  // be readable through the new object.
  DeleteMe(source);
  EXPECT_EQ(reducible->GetFaceNbr(), 2u);
  DeleteMe(reducible);
}

TEST(TessarinObjectCreator, ShareKindSharesThePointList) {
  C3DObject* source = WithGeometry(new C3DObject);
  C3DPointList* points = source->GetPointList();
  C3DTessarinObjectCreator creator(TESSARIN_CREATOR_SHARE_POINTS);
  C3DBaseObject* converted = creator.ConvertToType(nullptr, source);
  ASSERT_TRUE(IsReducible(converted));
  auto* reducible = static_cast<C3DExtObject*>(converted);
  EXPECT_EQ(reducible->GetInitialPointList(), points);
  EXPECT_EQ(points->GetRefCount(), 2);
  // The source's release leaves the points alive.
  DeleteMe(source);
  // One of the two references went with the source. The remaining one is the new object's, so the
  // points must be read before reducible is deleted.
  EXPECT_EQ(points->GetRefCount(), 1);
  EXPECT_FLOAT_EQ((*points)[1]->x, 1.0f);
  DeleteMe(reducible);
}

// Whatever the creator does not convert comes back as the same pointer, null included, and no
// second object exists. A caller has to compare the pointers before deleting both, or it would
// delete one object twice.
TEST(TessarinObjectCreator, WhatIsNotConverted) {
  C3DTessarinObjectCreator copy(TESSARIN_CREATOR_COPY_POINTS);
  C3DTessarinObjectCreator none(TESSARIN_CREATOR_NO_CONVERSION);

  C3DObject* polygon = WithGeometry(new C3DObject);
  EXPECT_EQ(none.ConvertToType(nullptr, polygon), polygon);
  // Without a face list.
  C3DObject* bare = new C3DObject;
  bare->SetPointList(Square(), true);
  bare->SetFaceList(nullptr, true);
  EXPECT_EQ(copy.ConvertToType(nullptr, bare), bare);
  // Other kinds.
  C3DGroup* group = new C3DGroup;
  EXPECT_EQ(copy.ConvertToType(nullptr, group), group);
  EXPECT_EQ(copy.ConvertToType(nullptr, nullptr), nullptr);
  // A reducible object already.
  C3DBaseObject* reducible = copy.ConvertToType(nullptr, polygon);
  // Stops the test here if no new object was made, since the loop below deletes polygon and
  // reducible separately.
  ASSERT_NE(reducible, polygon);
  EXPECT_EQ(copy.ConvertToType(nullptr, reducible), reducible);
  for (C3DBaseObject* o : {static_cast<C3DBaseObject*>(polygon), static_cast<C3DBaseObject*>(bare),
                           static_cast<C3DBaseObject*>(group), reducible})
    DeleteMe(o);
}

TEST(TessarinObjectCreator, PatchesBecomeReduciblePolygonObjects) {
  C3DPatch* patch = WithGeometry(new C3DPatch);
  C3DTessarinObjectCreator creator(TESSARIN_CREATOR_SHARE_POINTS);
  C3DBaseObject* converted = creator.ConvertToType(nullptr, patch);
  ASSERT_TRUE(IsReducible(converted));
  // The patch has the same square and faces as the polygon objects, so the result is judged by its
  // kind, which changes to polygon, and by its two faces.
  EXPECT_EQ(converted->GetKindOf(), unsigned(OBJECT_KIND_POLYGON));
  EXPECT_EQ(static_cast<C3DExtObject*>(converted)->GetFaceNbr(), 2u);
  // Copies never make patches.
  EXPECT_EQ(creator.GetNewPatchObject(), nullptr);
  // Starts false so that the true expected below can only have come from GetNewObjectFrom.
  bool copyGeometry = false;
  C3DBaseObject* fresh = creator.GetNewObjectFrom(patch, copyGeometry);
  EXPECT_TRUE(copyGeometry);
  EXPECT_TRUE(IsReducible(fresh));
  DeleteMe(fresh);
  DeleteMe(patch);
  DeleteMe(converted);
}

TEST(TessarinObjectCreator, NewObjectsAndListsFollowTheKind) {
  // One row per kind: copying gives reducible objects and extended point lists, sharing gives
  // reducible objects but plain lists, and no conversion gives neither.
  struct Row {
    _TessarinObjectCreatorFlags kind;
    bool reducible;
    bool extendedPoints;
  };
  for (const Row& row : {Row{TESSARIN_CREATOR_COPY_POINTS, true, true}, Row{TESSARIN_CREATOR_SHARE_POINTS, true, false},
                         Row{TESSARIN_CREATOR_NO_CONVERSION, false, false}}) {
    SCOPED_TRACE(row.kind);
    C3DTessarinObjectCreator creator(row.kind);
    C3DTessarinObjectCreator copied(creator);
    EXPECT_EQ(copied.GetKind(), row.kind);
    C3DPointList* points = creator.GetNewPointList();
    EXPECT_EQ(dynamic_cast<CExtPointList*>(points) != nullptr, row.extendedPoints);
    DeleteMe(points);
    C3DFaceList* faces = creator.GetNewFaceList();
    EXPECT_EQ(faces->GetSize(), 0u);
    DeleteMe(faces);
    C3DObject* object = creator.GetNewPolygonalObject();
    EXPECT_EQ(IsReducible(object), row.reducible);
    // New polygon objects come with both lists already set, whichever the kind, so a caller can
    // fill them without a null check.
    ASSERT_NE(object->GetPointList(), nullptr);
    ASSERT_NE(object->GetFaceList(), nullptr);
    DeleteMe(object);
    C3DObject* polygon = WithGeometry(new C3DObject);
    bool copyGeometry = false;
    C3DBaseObject* fresh = creator.GetNewObjectFrom(polygon, copyGeometry);
    EXPECT_EQ(IsReducible(fresh), row.reducible);
    DeleteMe(fresh);
    // Other kinds come from the base.
    C3DDummy* dummy = new C3DDummy;
    // For a dummy the creator's kind makes no difference: the result is a dummy in all three rows.
    fresh = creator.GetNewObjectFrom(dummy, copyGeometry);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetKindOf(), unsigned(OBJECT_KIND_DUMMY));
    DeleteMe(fresh);
    DeleteMe(dummy);
    DeleteMe(polygon);
  }
}

TEST(TessarinObjectCreator, ASecondConversionChangesNothing) {
  C3DScene* scene = new C3DScene;
  for (int i = 0; i < 2; ++i) scene->AddNode(nullptr, new C3DSceneNode(WithGeometry(new C3DObject)), true);
  scene->AddNode(nullptr, new C3DSceneNode(new C3DGroup), true);
  C3DTessarinObjectCreator creator(TESSARIN_CREATOR_SHARE_POINTS);
  // The two polygon objects count as converted and the group does not. On the second pass both are
  // reducible already and are left alone, so the count is 0.
  EXPECT_EQ(TessorConvertScene(*scene, creator), 2);
  EXPECT_EQ(TessorConvertScene(*scene, creator), 0);
  C3DTessarinObjectCreator none(TESSARIN_CREATOR_NO_CONVERSION);
  C3DScene* plain = new C3DScene;
  plain->AddNode(nullptr, new C3DSceneNode(WithGeometry(new C3DObject)), true);
  EXPECT_EQ(TessorConvertScene(*plain, none), 0);
  DeleteMe(plain);
  DeleteMe(scene);
}

TEST(TessarinObjectCreator, ASceneConvertedOnATeamIsTheSceneConvertedOnOneThread) {
  // Six objects, the fifth showing the fourth's face list: on a team the
  // objects that share nothing are converted side by side, the two that
  // share in order, and every node ends with what one thread gives it.
  struct Node {
    bool reducible;
    float x;         // its own points, copied
    int faceRefs;    // the references to its face list
    bool ownPoints;  // not the source's point list
  };
  const auto convert = [](unsigned int threads, int& converted, bool& shared) {
    // The thread limit outlives this call, so it is saved here and put back right after the
    // conversion; otherwise later tests would inherit it.
    const unsigned int saved = unsigned(OMPGetMaxThreadCount());
    OMPSetMaxThreadCount(threads);
    C3DScene* scene = new C3DScene;
    std::vector<C3DObject*> sources;
    for (int i = 0; i < 6; ++i) {
      // The index written into point 2's x marks each object, so a result mixed up between nodes
      // shows as a wrong number.
      sources.push_back(WithGeometry(new C3DObject));
      (*sources.back()->GetPointList())[2]->x = float(i);
      scene->AddNode(nullptr, new C3DSceneNode(sources.back()), true);
    }
    // SetFaceList with true takes over a reference, so one is added for object 4 first. Without it
    // the list that objects 3 and 4 share would count one holder too few and be released early.
    sources[3]->GetFaceList()->AddRef();
    sources[4]->SetFaceList(sources[3]->GetFaceList(), true);
    // Noted before the conversion, which puts new objects into the nodes; afterwards these
    // pointers are compared as addresses and not followed.
    std::vector<const C3DPointList*> sourcePoints;
    for (C3DObject* o : sources) sourcePoints.push_back(o->GetPointList());
    std::vector<C3DSceneNode*> nodes;
    C3DNodePos pos = scene->GetFirstNode(~0u, 0, nullptr, nullptr);
    while (C3DSceneNode* node = scene->GetNextNode(pos)) nodes.push_back(node);
    C3DTessarinObjectCreator creator(TESSARIN_CREATOR_COPY_POINTS);
    converted = TessorConvertScene(*scene, creator);
    OMPSetMaxThreadCount(saved);
    std::vector<Node> result;
    for (size_t i = 0; i < nodes.size(); ++i) {
      auto* object = dynamic_cast<C3DGeomObject*>(nodes[i]->GetBaseObject());
      result.push_back({IsReducible(object), (*object->GetPointList())[2]->x, object->GetFaceList()->GetRefCount(),
                        object->GetPointList() != sourcePoints[i]});
    }
    // Read before the scene is deleted, since the nodes go with it; the result itself holds plain
    // values.
    shared = static_cast<C3DGeomObject*>(nodes[3]->GetBaseObject())->GetFaceList() ==
             static_cast<C3DGeomObject*>(nodes[4]->GetBaseObject())->GetFaceList();
    DeleteMe(scene);
    return result;
  };
  int serialCount = 0, teamCount = 0;
  bool serialShared = false, teamShared = false;
  const std::vector<Node> serial = convert(1, serialCount, serialShared);
  const std::vector<Node> team = convert(4, teamCount, teamShared);
  EXPECT_EQ(serialCount, 6);
  EXPECT_EQ(teamCount, 6);
  EXPECT_TRUE(serialShared);
  EXPECT_TRUE(teamShared);
  // Both sizes are settled before the loop, which indexes serial by the size of team.
  ASSERT_EQ(team.size(), 6u);
  ASSERT_EQ(serial.size(), 6u);
  for (size_t i = 0; i < team.size(); ++i) {
    EXPECT_TRUE(team[i].reducible && serial[i].reducible) << i;
    EXPECT_TRUE(team[i].ownPoints && serial[i].ownPoints) << i;
    EXPECT_EQ(team[i].x, float(i)) << i;
    EXPECT_EQ(team[i].x, serial[i].x) << i;
    EXPECT_EQ(team[i].faceRefs, serial[i].faceRefs) << i;
  }
}

}  // namespace
