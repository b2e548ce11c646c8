// Screen areas, event callbacks, rectangle forwarding, pick rays and ray
// casts of the selection manager.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/keyframe.h"
#include "3dqorl/scene/scene_node.h"
#include "3dqorl/scene/selection_manager.h"
#include "../objects/object_test_support.h"

namespace {

// One recorded callback. The data field is the pointer given to AddEventCallback, not the context
// of the screen area.
struct Event {
  CSelectionManager::SelectionEvent event;
  int id;
  void* data;
};
// The callbacks are plain functions without a fixture pointer, so they record into globals, which
// SetUp empties before each test of the fixture.
std::vector<Event> g_events, g_other;

bool Record(CSelectionManager*, CSelectionManager::SelectionEvent e, int id, void* data) {
  g_events.push_back({e, id, data});
  return true;
}
bool RecordOther(CSelectionManager*, CSelectionManager::SelectionEvent e, int id, void* data) {
  g_other.push_back({e, id, data});
  return true;
}

// Areas are rectangles by id; some refuse the selection.
struct Layer : I2DSelectableContainer {
  std::vector<std::pair<int, CXRect>> rects;
  std::set<int> refuse;
  std::vector<int> unselected;
  bool HitTestArea(int id, POINT p) override {
    // Left and top belong to the rectangle, right and bottom don't: with (0, 0, 10, 10) the point
    // (9, 9) hits and (10, 10) misses.
    for (const auto& [i, r] : rects)
      if (i == id && p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return true;
    return false;
  }
  // An area listed in refuse can still be hit but declines the selection, which makes the manager
  // go on to the next area.
  bool SelectArea(int id) override { return refuse.count(id) == 0; }
  void UnSelectArea(int id) override { unselected.push_back(id); }
};

// Each test gets a new manager, so area ids start again at 1.
struct SelectionManagerTest : ::testing::Test {
  void SetUp() override {
    g_events.clear();
    g_other.clear();
  }
  CSelectionManager manager;
  Layer layer;
};

}  // namespace

TEST_F(SelectionManagerTest, IdsGrowAndCallbacksFilterByType) {
  int data = 0;
  manager.AddEventCallback(Record, nullptr, 7);
  // Registering the same function again replaces both its data and its type filter. Type 0 lets
  // every area type through, so Record hears about types 3 and 5.
  manager.AddEventCallback(Record, &data, 0);  // replaces the first
  manager.AddEventCallback(RecordOther, nullptr, 5);
  EXPECT_EQ(manager.RegisterScreenArea(&layer, 3, nullptr), 1);
  manager.UnRegisterScreenArea(1);
  // Id 1 was released just before but isn't handed out again, so an old id can't come to mean a
  // new area.
  EXPECT_EQ(manager.RegisterScreenArea(&layer, 5, &data), 2);
  ASSERT_EQ(g_events.size(), 3u);
  EXPECT_EQ(g_events[0].event, CSelectionManager::AREA_REGISTERED);
  EXPECT_EQ(g_events[0].data, &data);
  EXPECT_EQ(g_events[1].event, CSelectionManager::AREA_UNREGISTERED);
  EXPECT_EQ(g_events[1].id, 1);
  EXPECT_EQ(g_events[2].id, 2);
  ASSERT_EQ(g_other.size(), 1u);  // only the area of type 5
  EXPECT_EQ(g_other[0].id, 2);

  EXPECT_EQ(manager.GetScreenAreaType(2), 5u);
  EXPECT_EQ(manager.GetScreenAreaCtxt(2), &data);
  EXPECT_EQ(manager.GetScreenAreaContainer(2), &layer);
  // An id that is no longer registered gives neutral answers: a null container, type 0 and no
  // custom data.
  EXPECT_EQ(manager.GetScreenAreaContainer(1), nullptr);
  EXPECT_EQ(manager.GetScreenAreaType(1), 0u);
  CCustomData bag;
  EXPECT_FALSE(manager.GetScreenAreaCustomData(1, bag));
  EXPECT_TRUE(manager.GetScreenAreaCustomData(2, bag));

  EXPECT_TRUE(manager.RemoveEventCallback(RecordOther));
  EXPECT_FALSE(manager.RemoveEventCallback(RecordOther));
  manager.RegisterScreenArea(&layer, 5, nullptr);
  // The new area has type 5, which RecordOther used to hear, so the unchanged count shows that the
  // removal took effect.
  EXPECT_EQ(g_other.size(), 1u);
}

TEST_F(SelectionManagerTest, IterationAndUnregisterByContainerOrType) {
  Layer other;
  manager.RegisterScreenArea(&layer, 1, nullptr);
  manager.RegisterScreenArea(&other, 1, nullptr);
  manager.RegisterScreenArea(&layer, 2, nullptr);
  std::vector<int> ids;
  // pos is a cursor that GetNextScreenArea moves on by reference, and 0xFFFFFFFF marks the end. An
  // empty manager returns that value at once.
  for (unsigned int pos = manager.GetFirstScreenArea(); pos != 0xFFFFFFFFu;) ids.push_back(manager.GetNextScreenArea(pos));
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
  // Removes areas 1 and 3. Area 3 was the one of type 2, so the next call finds none, and area 2
  // in the other container is left for type 1.
  EXPECT_EQ(manager.UnRegisterScreenAreaByContainer(&layer), 2u);
  EXPECT_EQ(manager.UnRegisterScreenAreaByType(2), 0u);
  EXPECT_EQ(manager.UnRegisterScreenAreaByType(1), 1u);
  EXPECT_EQ(manager.GetFirstScreenArea(), 0xFFFFFFFFu);
}

TEST_F(SelectionManagerTest, CopiesOwnTheirCustomData) {
  const int id = manager.RegisterScreenArea(&layer, 1, nullptr);
  CCustomData bag;
  ASSERT_TRUE(manager.GetScreenAreaCustomData(id, bag));
  CSelectionManager copy(manager);
  CSelectionManager assigned;
  // Copy construction and assignment are both exercised. The two copies are destroyed when the
  // test body ends, before the fixture's own manager.
  assigned = manager;
  EXPECT_EQ(copy.GetScreenAreaContainer(id), &layer);
  EXPECT_EQ(assigned.GetScreenAreaContainer(id), &layer);
  // The id counter is copied along with the areas, so the copy continues after the existing id.
  EXPECT_EQ(copy.RegisterScreenArea(&layer, 1, nullptr), id + 1);
}

TEST_F(SelectionManagerTest, TestAreasSelectsTheFirstAreaThatAccepts) {
  manager.AddEventCallback(Record, nullptr, 0);
  const int a = manager.RegisterScreenArea(&layer, 1, nullptr);
  const int b = manager.RegisterScreenArea(&layer, 1, nullptr);
  // (5, 5) lies in both rectangles. Area a comes first but refuses, so b is selected, and the
  // refusal itself sends no event.
  layer.rects = {{a, CXRect(0, 0, 10, 10)}, {b, CXRect(0, 0, 20, 20)}};
  layer.refuse = {a};
  // Drops the two registration events so that the counts below start at the selection.
  g_events.clear();
  EXPECT_EQ(manager.TestAreas(POINT{5, 5}), b);
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(g_events[0].event, CSelectionManager::AREA_SELECTED);
  EXPECT_TRUE(layer.unselected.empty());

  // The next test first unselects whatever the container has; -1 sends no
  // event.
  EXPECT_EQ(manager.TestAreas(POINT{50, 50}), -1);
  // The container is told to unselect with id -1, meaning whatever it has selected, not one
  // particular area.
  EXPECT_EQ(layer.unselected, (std::vector<int>{-1}));
  EXPECT_EQ(g_events.size(), 1u);

  // Unregistering, even an unknown id, forgets the selected container.
  EXPECT_EQ(manager.TestAreas(POINT{15, 15}), b);
  // Without this call the next TestAreas would unselect in the layer, as it did above. The list is
  // cleared so that any such call would show.
  manager.UnRegisterScreenArea(99);
  layer.unselected.clear();
  EXPECT_EQ(manager.TestAreas(POINT{50, 50}), -1);
  EXPECT_TRUE(layer.unselected.empty());

  // An unknown id is rejected, while OnUnSelect with a registered id reports the event to the
  // callbacks.
  EXPECT_FALSE(manager.OnSelect(&layer, 99));
  manager.OnUnSelect(&layer, b);
  EXPECT_EQ(g_events.back().event, CSelectionManager::AREA_UNSELECTED);
}

namespace {

// A view looking from eye at the origin, with a perspective or an
// orthographic projection.
struct View : I3DPickView {
  CXRect client{0, 0, 200, 100};
  // Matrices are indexed as row, then column, and points are column vectors, so the translation
  // sits in column 3.
  C4x4TMatrix<float> view, projection;
  C3DScene* scene = nullptr;
  int nodeCalls = 0, faceCalls = 0, pointCalls = 0;

  View(bool ortho, double fovY) {
    // Camera axes: right R, up U, backward V, eye at 5 V.
    const double r[3] = {0.8, 0.0, -0.6}, u[3] = {0.0, 1.0, 0.0}, v[3] = {0.6, 0.0, 0.8};
    // The three axes are orthonormal, for instance 0.8 * 0.6 - 0.6 * 0.8 = 0 for right and
    // backward, so their transpose is the inverse rotation.
    const double* axes[3] = {r, u, v};
    for (int i = 0; i < 3; ++i) {
      for (int k = 0; k < 3; ++k) view.m[i][k] = float(axes[i][k]);
      // The translation is minus the eye's coordinate on each axis. With the eye at (3, 0, 4) this
      // gives 0, 0 and -5, which puts the origin five units in front of the camera.
      view.m[i][3] = float(-(axes[i][0] * v[0] + axes[i][1] * v[1] + axes[i][2] * v[2]) * 5);
    }
    const double aspect = 2.0, n = 0.1, f = 100.0;
    for (auto& row : projection.m)
      for (float& x : row) x = 0;
    // The orthographic view shows 3 units up and down and 6 to each side, matching the 2:1 client
    // area. Its w stays 1, so depth doesn't change where a point shows.
    if (ortho) {
      projection.m[0][0] = float(1 / (3 * aspect));
      projection.m[1][1] = float(1.0 / 3);
      projection.m[2][2] = float(-2 / (f - n));
      projection.m[2][3] = float(-(f + n) / (f - n));
      projection.m[3][3] = 1;
    } else {
      const double t = 1 / std::tan(fovY / 2);
      projection.m[0][0] = float(t / aspect);
      projection.m[1][1] = float(t);
      projection.m[2][2] = float(-(f + n) / (f - n));
      projection.m[2][3] = float(-2 * f * n / (f - n));
      // Makes w the distance in front of the eye, which Project later divides by.
      projection.m[3][2] = -1;
    }
  }
  CXRect GetPickClientRect() const override { return client; }
  C4x4TMatrix<float> GetPickViewMatrix() const override { return view; }
  C4x4TMatrix<float> GetPickProjectionMatrix() const override { return projection; }
  C3DScene* GetPickScene() const override { return scene; }
  // Counts the call but leaves the node array alone, so a test can tell a forwarded call from
  // nodes the manager collected itself.
  unsigned int SelectNodesFromRect(C3DNodeArray&, const CXRect&, unsigned int) override { return ++nodeCalls; }
  void SelectFacesFromRect(const CXRect&, unsigned int, unsigned int) override { ++faceCalls; }
  void SelectPointsFromRect(const CXRect&, unsigned int, unsigned int) override { ++pointCalls; }

  // The window point where a world point shows.
  void Project(const double p[3], double& x, double& y) const {
    double c[4] = {0, 0, 0, 0}, e[4];
    // The loop includes the fourth row, which the constructor doesn't fill. It relies on a new
    // matrix having 0, 0, 0, 1 there.
    for (int i = 0; i < 4; ++i) e[i] = view.m[i][0] * p[0] + view.m[i][1] * p[1] + view.m[i][2] * p[2] + view.m[i][3];
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k < 4; ++k) c[i] += projection.m[i][k] * e[k];
    // Divides by w and scales from -1..1 to the window. Window y grows downwards, hence the
    // subtraction for y. The size is fixed at 200 by 100 and doesn't follow client.
    x = (c[0] / c[3] + 1) / 2 * 200;
    y = (1 - c[1] / c[3]) / 2 * 100;
  }
};

}  // namespace

TEST_F(SelectionManagerTest, RayThroughAPixelShowsAtThatPixel) {
  for (const bool ortho : {false, true}) {
    View view(ortho, 1.2);  // not the 45-degree view
    C3DTVector<float> d;
    // The middle pixel of the 200 by 100 area maps to (0, 0), so the ray is the view direction,
    // minus the backward axis.
    manager.GetRayFromScreen(d, &view, POINT{100, 50});
    EXPECT_NEAR(d.x, -0.6, 1e-5);
    EXPECT_NEAR(d.y, 0.0, 1e-5);
    EXPECT_NEAR(d.z, -0.8, 1e-5);

    // From the eye (or the pixel's point on the near plane for an
    // orthographic view) along the ray, the world point shows at the pixel.
    const POINT pixel{30, 80};
    manager.GetRayFromScreen(d, &view, pixel);
    EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 1.0, 1e-5);
    double start[3] = {3, 0, 4};  // the eye
    if (ortho) {
      // Pixel (30, 80) becomes -0.7 and -0.6 in normalized coordinates, so the start moves 4.2
      // units left and 1.8 down along the camera's axes.
      const double sx = (30 / 200.0 * 2 - 1) * 6, sy = (1 - 80 / 100.0 * 2) * 3;
      for (int k = 0; k < 3; ++k) start[k] += sx * view.view.m[0][k] + sy * view.view.m[1][k];
    }
    // The distance 7 is arbitrary: any point in front along the ray must project to the same
    // pixel.
    const double p[3] = {start[0] + 7 * d.x, start[1] + 7 * d.y, start[2] + 7 * d.z};
    double x, y;
    view.Project(p, x, y);
    EXPECT_NEAR(x, 30, 1e-2) << ortho;
    EXPECT_NEAR(y, 80, 1e-2) << ortho;
    if (ortho) {
      // Orthographic rays are parallel, so this off-centre pixel has the same direction as the
      // middle one.
      EXPECT_NEAR(d.x, -0.6, 1e-5);
      EXPECT_NEAR(d.z, -0.8, 1e-5);
    }
  }
  // An empty client area gives the view's direction.
  View view(false, 1.0);
  // The width is 0 while the height is 30, so a pixel's x has no position within the area to
  // scale.
  view.client = CXRect(10, 10, 10, 40);
  C3DTVector<float> d;
  manager.GetRayFromScreen(d, &view, POINT{3, 3});
  EXPECT_NEAR(d.x, -0.6, 1e-6);
  EXPECT_NEAR(d.z, -0.8, 1e-6);
}

TEST_F(SelectionManagerTest, RectangleSelectionGoesToAreasFirst) {
  C3DNodeArray nodes;
  // A null view is accepted: node selection returns false, and the face call simply has to return.
  EXPECT_FALSE(manager.SelectNodesFromRect(nullptr, nodes, CXRect(0, 0, 4, 4), 0, ~0u, 2));
  manager.SelectFacesFromRect(nullptr, CXRect(), 0, 0);

  View view(false, 1.0);
  view.scene = C3DScene::Create();
  auto* node = new C3DSceneNode(objecttest::Triangle());
  view.scene->AddNode(nullptr, node, true);
  node->SetFlags(2, true);
  // No area is registered yet, so the rectangle goes to the view, whose counter rises while the
  // array stays empty.
  EXPECT_TRUE(manager.SelectNodesFromRect(&view, nodes, CXRect(0, 0, 4, 4), 0, ~0u, 2));
  EXPECT_EQ(view.nodeCalls, 1);
  EXPECT_EQ(nodes.GetSize(), 0);

  const int id = manager.RegisterScreenArea(&layer, 1, nullptr);
  layer.rects = {{id, CXRect(0, 0, 3, 3)}};
  // The rectangle's centre lies in the area, so the view isn't asked. The node in the array must
  // come from the manager, since View adds none.
  EXPECT_TRUE(manager.SelectNodesFromRect(&view, nodes, CXRect(0, 0, 5, 5), 0, ~0u, 2));  // centre (2, 2)
  EXPECT_EQ(view.nodeCalls, 1);
  ASSERT_EQ(nodes.GetSize(), 1);
  EXPECT_EQ(nodes[0], node);
  // Faces and points go to the view even though an area is registered.
  manager.SelectFacesFromRect(&view, CXRect(), 0, 0);
  manager.SelectPointsFromRect(&view, CXRect(), 0, 0);
  EXPECT_EQ(view.faceCalls, 1);
  EXPECT_EQ(view.pointCalls, 1);
  DeleteMe(view.scene);
}

TEST(SelectionRayCast, NearestTriangleInFrontOfTheOrigin) {
  // Two parallel triangles at z = 0 and z = 2, both over (0.2, 0.2).
  C3DObject* object =
      objecttest::MakeObject({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 1, 0, 2, 0, 1, 2}, {{0, 1, 2}, {3, 4, 5}});
  CGeomInfo info(object);
  const C3DTVector<float> down(0, 0, -1);
  struct Case {
    float z;
    bool hits;
    int face;
    float at;
  };
  // Above both, between them (origin inside the box), on the lower one
  // (t = 0 never hits), below both.
  const Case cases[] = {{5, true, 1, 2}, {1, true, 0, 0}, {0, false, -1, 0}, {-1, false, -1, 0}};
  for (const Case& c : cases) {
    // The starting values reveal what a miss writes: face becomes -1, while the hit point keeps
    // its 9.
    C3DTPoint<float> hit(9, 9, 9);
    int face = 7;
    EXPECT_EQ(CSelectionManager::RayCastNode(&info, hit, face, C3DTPoint<float>(0.2f, 0.2f, c.z), down), c.hits)
        << c.z;
    EXPECT_EQ(face, c.face) << c.z;
    if (c.hits)
      EXPECT_FLOAT_EQ(hit.z, c.at);
    else
      EXPECT_EQ(hit.x, 9);
  }
  // Both sides are hit.
  C3DTPoint<float> hit;
  // This overload doesn't report the face. The ray comes from below and meets the back of the
  // lower triangle first.
  EXPECT_TRUE(CSelectionManager::RayCastNode(&info, hit, C3DTPoint<float>(0.2f, 0.2f, -1), C3DTVector<float>(0, 0, 1)));
  EXPECT_FLOAT_EQ(hit.z, 0);
  DeleteMe(object);
}

TEST(SelectionRayCast, QuadsAreSearchedAsTriangles) {
  // Two unit quads side by side; the second's far triangle is hit.
  C3DObject* object = objecttest::MakeObject({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0, 2, 1, 0},
                                             {{0, 1, 2, 3}, {1, 4, 5, 2}});
  CGeomInfo info(object);
  C3DTPoint<float> hit;
  int face = -1;
  ASSERT_TRUE(CSelectionManager::RayCastNode(&info, hit, face, C3DTPoint<float>(1.9f, 0.8f, 1), C3DTVector<float>(0, 0, -1)));
  // The number counts triangles, not quads: the first quad gives 0 and 1, the second 2 and 3. The
  // range leaves open which half comes first.
  EXPECT_GE(face, 2);
  EXPECT_LT(face, 4);
  EXPECT_EQ(object->GetFaceNbr(), 2u);  // the object's faces stay
  DeleteMe(object);
}

TEST(SelectionRayCast, NodesAreTestedInWorldSpace) {
  C3DScene* scene = C3DScene::Create();
  auto* node = new C3DSceneNode(objecttest::Triangle());
  scene->AddNode(nullptr, node, true);
  struct Case {
    float dx;
    float rayX;
    bool hits;
  };
  // A move within the identity tolerance is ignored; a real one is applied.
  const Case cases[] = {{0.004f, 0.001f, true}, {10, 0.2f, false}, {10, 10.2f, true}};
  for (const Case& c : cases) {
    C4x4TMatrix<float> m;
    m.m[0][3] = c.dx;
    // Each case sets a whole matrix at time 0, so moves don't add up. The info is built
    // afterwards, from the node as just moved.
    static_cast<C3DMatrixKey*>(node->CreateKey(0, kKeyIDMatrix))->SetMatrix(m);
    CGeomInfo info(node, nullptr);
    C3DTPoint<float> hit;
    EXPECT_EQ(CSelectionManager::RayCastNode(&info, hit, C3DTPoint<float>(c.rayX, 0.2f, 1), C3DTVector<float>(0, 0, -1)),
              c.hits)
        << c.dx << " " << c.rayX;
  }
  DeleteMe(scene);
}

namespace {

// Unregisters the area it hears about and removes itself.
bool Unregister(CSelectionManager* manager, CSelectionManager::SelectionEvent e, int id, void*) {
  // Recorded before acting, so the selection stands ahead of the unregister events it causes.
  g_events.push_back({e, id, nullptr});
  // UnRegisterScreenArea sends an event that comes back into this function while the outer call is
  // running. The test on the event type keeps it from acting a second time.
  if (e == CSelectionManager::AREA_SELECTED) {
    manager->UnRegisterScreenArea(id);
    manager->RemoveEventCallback(Unregister);
  }
  return true;
}

}  // namespace

TEST_F(SelectionManagerTest, CallbacksMayUnregisterTheirAreaAndThemselves) {
  manager.AddEventCallback(Unregister, nullptr, 0);
  // Added after Unregister, so Record is still waiting for the selection event when the area and
  // the first callback disappear.
  manager.AddEventCallback(Record, nullptr, 0);
  const int id = manager.RegisterScreenArea(&layer, 1, nullptr);
  layer.rects = {{id, CXRect(0, 0, 10, 10)}};
  g_events.clear();
  // The id is still returned, although the area was unregistered while the selection was being
  // reported.
  EXPECT_EQ(manager.TestAreas(POINT{1, 1}), id);
  EXPECT_EQ(manager.GetScreenAreaContainer(id), nullptr);
  EXPECT_FALSE(manager.RemoveEventCallback(Unregister));
  // Selected, then unregistered (heard by both), then selected by Record.
  ASSERT_EQ(g_events.size(), 4u);
  EXPECT_EQ(g_events[1].event, CSelectionManager::AREA_UNREGISTERED);
  // Record must get the selection even though the callback ahead of it removed itself during the
  // same notification.
  EXPECT_EQ(g_events[3].event, CSelectionManager::AREA_SELECTED);
}
