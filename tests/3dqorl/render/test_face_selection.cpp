// Rectangle selection of faces through a view whose matrices are the
// identity: world x and y in [-1, 1] fill a 100 by 100 client area, rows
// counted from the top, and faces whose normal is +z face the viewer.
#include <gtest/gtest.h>

#include "3dqorl/geometry/face_list.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/primitives.h"
#include "3dqorl/render/face_selection.h"

namespace {

// Stands in for a real view, so no window or GL context is needed: the test hands it straight to
// SelectFacesInRect, which gets the client area, matrices and scene from it. The three Select
// overrides do no work, as the test never selects through them.
class IdentityView : public I3DPickView {
 public:
  explicit IdentityView(C3DScene* scene) : m_scene(scene) {}
  CXRect GetPickClientRect() const override { return CXRect(0, 0, 100, 100); }
  C4x4TMatrix<float> GetPickViewMatrix() const override { return C4x4TMatrix<float>(); }
  C4x4TMatrix<float> GetPickProjectionMatrix() const override { return C4x4TMatrix<float>(); }
  C3DScene* GetPickScene() const override { return m_scene; }
  unsigned int SelectNodesFromRect(C3DNodeArray&, const CXRect&, unsigned int) override { return 0; }
  void SelectFacesFromRect(const CXRect&, unsigned int, unsigned int) override {}
  void SelectPointsFromRect(const CXRect&, unsigned int, unsigned int) override {}

 private:
  C3DScene* m_scene;
};

// Recounts the flagged faces from the object's own face list, so the stored result is checked
// separately from the number SelectFacesInRect returns.
int Flagged(C3DObject* object) {
  return C3DBaseObject::ToGeomObject(object)->GetFaceList()->CountFacesWithFlags(FACE_SELECTED, FACE_SELECTED);
}

}  // namespace

TEST(FaceSelection, TheFacesWhollyInsideTheRectangleTakeTheFlagAsTheModeSays) {
  // The plane spans -0.8 to 0.8, which is pixels 10 to 90: (-0.8 + 1) * 50 = 10. So outside,
  // starting at 92, touches no face, and leftHalf ends exactly on the plane's middle edge, whose
  // faces still count as inside.
  const CXRect all(0, 0, 100, 100), leftHalf(0, 0, 50, 100), leftHalfDraggedBack(50, 100, 0, 0),
      outside(92, 92, 99, 99);
  const struct {
    const char* name;
    float normalZ;
    bool hidden, startSelected;
    unsigned int mode;
    CXRect rect;
    // Faces whose flag flips, not faces hit. Replacing with leftHalf when all 16 start selected
    // leaves the left 8 as they were and clears the right 8, so 8 change and 8 stay flagged;
    // adding there changes 0.
    unsigned int changed;
    int flagged;
  } cases[] = {
      {"replace, all", 1, false, false, 1, all, 16, 16},
      {"replace, the left half", 1, false, false, 1, leftHalf, 8, 8},
      {"dragged up and to the left", 1, false, false, 1, leftHalfDraggedBack, 8, 8},
      {"replace clears the faces outside", 1, false, true, 1, leftHalf, 8, 8},
      {"replace over nothing clears all", 1, false, true, 1, outside, 16, 0},
      {"add keeps the others", 1, false, true, 0, leftHalf, 0, 16},
      {"toggle", 1, false, true, 2, leftHalf, 8, 8},
      {"remove", 1, false, true, 4, leftHalf, 8, 8},
      {"turned towards the viewer", 1, false, false, 0x101, all, 16, 16},
      {"turned away, facing only", -1, false, false, 0x101, all, 0, 0},
      {"turned away, every face", -1, false, false, 1, all, 16, 16},
      {"a hidden node", 1, true, false, 1, all, 0, 0},
  };
  for (const auto& c : cases) {
    C3DScene scene;
    C3DObject* plane = CreatePlaneObject(C3DTPoint<float>(0, 0, 0), C3DTVector<float>(0, 0, c.normalZ), 1.6, 1.6, 4,
                                         4, false, 0, 0);
    auto* node = new C3DSceneNode(plane);
    scene.AddNode(nullptr, node, true);
    if (c.hidden) node->SetFlags(SCENE_NODE_HIDDEN, true);
    C3DFaceList& faces = *C3DBaseObject::ToGeomObject(plane)->GetFaceList();
    for (unsigned int f = 0; f < faces.GetSize(); ++f) faces.SetFaceFlag(f, FACE_SELECTED, c.startSelected);
    // Clears the 0x800 mark after the setup, so that the last check sees only a mark set by the
    // selection itself.
    plane->Invalidate(0x800, false);
    IdentityView view(&scene);
    EXPECT_EQ(SelectFacesInRect(view, c.rect, c.mode, FACE_SELECTED), c.changed) << c.name;
    EXPECT_EQ(Flagged(plane), c.flagged) << c.name;
    // A change marks the object for the renderer.
    EXPECT_EQ(plane->IsInvalidate(0x800), c.changed != 0) << c.name;
  }
}
