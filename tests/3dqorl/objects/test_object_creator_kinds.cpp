// The default object creator by kind.
#include <gtest/gtest.h>

#include "3dqorl/objects/camera.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/objects/light.h"
#include "3dqorl/objects/object_creator.h"
#include "3dqorl/objects/patch.h"

namespace {

// A dummy claiming a kind no creator knows.
class OddObject : public C3DDummy {
 public:
  // This runs after the C3DDummy constructor and so replaces the kind set there.
  OddObject() { SetKind(0x80); }
};

}  // namespace

TEST(ObjectCreatorKinds, EachKindGivesAnEmptyObjectOfThatKind) {
  C3DObjectCreator creator;
  for (unsigned int kind : {unsigned(OBJECT_KIND_POLYGON), unsigned(OBJECT_KIND_CURVE), unsigned(OBJECT_KIND_PATCH),
                            unsigned(OBJECT_KIND_GROUP), unsigned(OBJECT_KIND_DUMMY), unsigned(OBJECT_KIND_CAMERA),
                            unsigned(OBJECT_KIND_LIGHT), unsigned(OBJECT_KIND_POI)}) {
    C3DBaseObject* source = C3DBaseObject::Create(kind);
    ASSERT_NE(source, nullptr) << kind;
    // Starts as false so that the check below proves the creator set it.
    bool copyGeometry = false;
    C3DBaseObject* made = creator.GetNewObjectFrom(source, copyGeometry);
    ASSERT_NE(made, nullptr) << kind;
    EXPECT_TRUE(copyGeometry);
    EXPECT_EQ(made->GetKindOf(), kind);
    // Kinds without geometry give null here and skip the list checks.
    if (C3DGeomObject* geom = C3DBaseObject::ToGeomObject(made)) {
      EXPECT_NE(geom->GetPointList(), nullptr) << kind;
      // A curve has points but no face list; the other geometric kinds must come with both, even
      // when empty.
      EXPECT_EQ(geom->GetFaceList() != nullptr, kind != unsigned(OBJECT_KIND_CURVE)) << kind;
    }
    // The test owns a reference to both objects, and the creator does not take over the source.
    DeleteMe(made);
    DeleteMe(source);
  }
}

TEST(ObjectCreatorKinds, UnknownKindGivesNothingButAsksForTheGeometry) {
  C3DObjectCreator creator;
  auto* odd = new OddObject;
  bool copyGeometry = false;
  // The flag is set even when no object is made, so a caller has to test the returned pointer and
  // not rely on the flag.
  EXPECT_EQ(creator.GetNewObjectFrom(odd, copyGeometry), nullptr);
  EXPECT_TRUE(copyGeometry);
  DeleteMe(odd);
}
