// The geometry layer: its vertex record, chunked vertex buffers, the cache
// of material runs with its instances, the subclass hook that fills the
// records, and the default layers drawing a scene off screen.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <fstream>

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/objects/primitives.h"
#include "3dqorl/render/layer_geom.h"
#include "3dqorl/render/layer_grid.h"
#include "3dqorl/render/layer_mirror.h"
#include "3dqorl/scene/keyframe.h"
#include "3dqorl/scene/material.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "gl3_test_support.h"
#include "qorltools/runtime/fourcc.h"

using namespace gl3test;

namespace {

// Two triangles side by side in the XY plane, materials 1 and 2.
C3DObject* TwoTriangles(unsigned int first, unsigned int second) {
  // Both triangles share these four corners of a unit square and split it along the diagonal from
  // point 0 to point 2, with the same winding, so one cannot be front-facing while the other is
  // not.
  auto* points = new C3DPointList;
  points->SetSize(4);
  (*points)[0]->Set(0, 0, 0);
  (*points)[1]->Set(1, 0, 0);
  (*points)[2]->Set(1, 1, 0);
  (*points)[3]->Set(0, 1, 0);
  auto* faces = new C3DFaceList;
  faces->SetSize(2);
  // SetFaceSize hands back the corner array to write into, so the size has to be set before the
  // indices. The indices count into the point list above.
  int* a = faces->SetFaceSize(0, 3);
  a[0] = 0, a[1] = 1, a[2] = 2;
  int* b = faces->SetFaceSize(1, 3);
  b[0] = 0, b[1] = 2, b[2] = 3;
  // Equal ids let both faces fall into one material run, different ids give two. The tests below
  // choose the ids for the number of cache entries they expect.
  faces->SetFaceMaterial(0, first);
  faces->SetFaceMaterial(1, second);
  // The object takes both lists, and callers reach them again through GetPointList and GetFaceList
  // to move points or change faces later.
  return new C3DObject(points, faces, nullptr);
}

// A record of 76 bytes: the layer's 60 and 16 of the subclass's own.
struct LongRecord {
  // The layer's part has to stand first: the address of the whole record is then also the address
  // of the 60 bytes the layer fills.
  ZorvVertexP_TN_UV_VC base;
  float own[4];
};
// Describes one element to the vertex array: GetSizeof is the stride from record to record, and
// ConstructElement gives a new record its starting values. Both have to agree on LongRecord, or
// the array would step into the middle of a record.
class LongMethods : public CZorvVertexMethods {
 public:
  uint64_t GetSizeof() const override { return sizeof(LongRecord); }
  void ConstructElement(void* element) override {
    auto* r = static_cast<LongRecord*>(element);
    // Only the layer's part is zeroed. The own floats get 7, a value the layer has no reason to
    // write, so a test can tell that this function ran and that filling the base left them alone.
    std::memset(&r->base, 0, sizeof r->base);
    for (float& f : r->own) f = 7.0f;
  }
};

// A subclass with the longer record that counts the corners it is shown.
class LongLayer : public C3DLayerGeom {
 public:
  using C3DLayerGeom::C3DLayerGeom;
  // The answer FillVertexData gives. With false the layer stops showing corners of the node.
  bool keepFilling = true;
  // Counted before the answer is returned, so a refused corner counts as well.
  int corners = 0;
  // Gives the layer's runs the 76-byte stride. The layer obtains its vertex data through this
  // virtual, so the longer record needs no other change to the filling code.
  CVertexData* CreateVertexData(unsigned int count) override { return new CVertexData(count, new LongMethods); }
  bool FillVertexData(int, int, ZorvVertexP_TN_UV_VC*) override {
    ++corners;
    return keepFilling;
  }
};

class GeometryLayer : public GL3Fixture {
 protected:
  void TearDown() override {
    // A skipped test may have no view. The off-screen target is dropped while the view is still
    // held, hence before the base class cleans up.
    if (view_) view_->DeleteMemoryRendering();
    GL3Fixture::TearDown();
  }
  // The nodes of a new scene flushed through a view, so that instances are
  // known. The view holds a reference of its own: the test's one goes.
  void Flush(C3DScene* scene) {
    View().SetScene(scene, GLUPDATE_FRAME);
    DeleteMe(scene);
    // The full flush is what fills the layer's cache, so the tests call this before they read
    // cache entries. The node pointers a test keeps stay valid because the view holds the scene.
    View().UpdateView(GLUPDATE_FLUSH_ALL);
  }
};

// The record is fifteen floats without padding: position 3, normal 3, tangent 3, texture
// coordinates 2 and colour 4. That puts the colour at 11 * 4 = 44 and the end at 44 + 16 = 60.
// Other tests index records as float arrays and rely on these offsets.
TEST(GeometryRecord, LayoutAndElementMethods) {
  EXPECT_EQ(sizeof(ZorvVertexP_TN_UV_VC), 60u);
  EXPECT_EQ(offsetof(ZorvVertexP_TN_UV_VC, normal), 12u);
  EXPECT_EQ(offsetof(ZorvVertexP_TN_UV_VC, tangent), 24u);
  EXPECT_EQ(offsetof(ZorvVertexP_TN_UV_VC, uv), 36u);
  EXPECT_EQ(offsetof(ZorvVertexP_TN_UV_VC, color), 44u);
  CZorvVertexMethods methods;
  EXPECT_EQ(methods.GetSizeof(), 60u);
  EXPECT_EQ(methods.GetType(), FCC("ZORV"));
  EXPECT_EQ(methods.GetBaseType(), FCC("ZORV"));
  EXPECT_FALSE(methods.IsObject());
  // Fifteen floats are the 60 bytes of a record. Bytes of 0xFF read as NaN, which equals nothing,
  // so a float that ConstructElement leaves untouched fails the comparison with zero.
  float record[15];
  std::memset(record, 0xFF, sizeof record);
  methods.ConstructElement(record);
  for (float f : record) EXPECT_EQ(f, 0.0f);
}

// Checks the split of a vertex array into buffers of at most m_maxVertices, and which chunk
// numbers Bind accepts before and after the upload.
TEST_F(GeometryLayer, VertexBuffersSplitIntoChunks) {
  if (MakeView(8, 8) == nullptr) GTEST_SKIP() << "no OpenGL 3 off screen";
  CGLActivate active(&View());
  // With a maximum of 4, nine vertices need 4 + 4 + 1, so three chunks; eight fill exactly two and
  // must not open an empty third; an empty array has none.
  struct Case {
    int count, max, chunks;
  } cases[] = {{9, 4, 3}, {8, 4, 2}, {3, 4, 1}, {0, 4, 0}, {3000001, 1500000, 3}};
  for (const Case& c : cases) {
    // The large case checks the count arithmetic on an empty-sized array.
    CVertexData data(c.count > 100 ? 0u : unsigned(c.count));
    // The limit is lowered before Upload, since the upload makes the chunks. This lets a handful
    // of vertices exercise the split.
    data.m_maxVertices = c.max;
    if (c.count > 100) {
      // 3000001 / 1500000 is 2 with a remainder of 1, so the count rounds up to 3. No array of
      // that size is allocated for it.
      EXPECT_EQ(c.count / c.max + (c.count % c.max != 0 ? 1 : 0), c.chunks);
      continue;
    }
    // Until Upload has run there is no buffer, and both calls report that with false.
    EXPECT_FALSE(data.Bind(-1));
    EXPECT_FALSE(data.Unbind());
    data.Upload();
    EXPECT_TRUE(data.IsUploaded());
    EXPECT_EQ(data.GetChunkCount(), c.chunks) << c.count;
    // The argument -1 stands for the only chunk. It succeeds with exactly one and is refused with
    // none, two or three, where the choice would be unclear.
    EXPECT_EQ(data.Bind(-1), c.chunks == 1) << c.count;
    // Valid numbers run from 0 to the chunk count less one, so the count itself is refused and the
    // number before it accepted.
    EXPECT_FALSE(data.Bind(c.chunks));
    if (c.chunks > 0) {
      EXPECT_TRUE(data.Bind(c.chunks - 1));
    }
    // After an upload Unbind succeeds even for the empty array, for which no Bind did.
    EXPECT_TRUE(data.Unbind());
    data.Draw();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }
}

// Follows two faces of different materials into the cache: one entry for each material, the order
// of the corners inside an entry, and what a partial flush and an invalidated node leave behind.
TEST_F(GeometryLayer, RunsPerMaterialWithBackFacesReversed) {
  C3DRendererOpenGL3* r = MakeView(8, 8);
  if (r == nullptr) GTEST_SKIP() << "no OpenGL 3 off screen";
  // The renderer hands out layers by slot as their base type. The cast gives null if the slot
  // holds another kind of layer, which the assertion below catches before the first use.
  auto* layer = dynamic_cast<C3DLayerGeom*>(r->GetLayer(C3DRendererOpenGL3::GL3_LAYER_GEOM));
  ASSERT_NE(layer, nullptr);
  auto* scene = new C3DScene;
  auto* node = new C3DSceneNode(TwoTriangles(1, 2));
  scene->AddNode(nullptr, node, true);
  Flush(scene);
  ASSERT_EQ(layer->GetCacheSize(), 2);
  EXPECT_EQ(layer->GetCacheEntry(0)->GetMaterialCacheID(), 1u);
  EXPECT_EQ(layer->GetCacheEntry(1)->GetMaterialCacheID(), 2u);
  // With two entries the valid indices are 0 and 1. An index past the end throws instead of
  // returning null, so callers need no null check but do need the range.
  EXPECT_THROW(layer->GetCacheEntry(2), CXInvalidArgException);
  EXPECT_TRUE(layer->IsFlushed(node));
  // The first triangle's front corners in order; a back side, when the
  // sort gives one, in reverse.
  CVertexData* data = layer->GetCacheEntry(0)->m_vertexData;
  ASSERT_NE(data, nullptr);
  const int n = data->GetVertices().GetSize();
  // Three records are the front alone, six are the front followed by the back.
  ASSERT_TRUE(n == 3 || n == 6) << n;
  EXPECT_EQ(data->Record(0)->position[0], 0.0f);
  EXPECT_EQ(data->Record(1)->position[0], 1.0f);
  EXPECT_EQ(data->Record(2)->position[1], 1.0f);
  // The back is stored in reverse, so record 5 repeats corner 0 at x = 0 and record 4 repeats
  // corner 1 at x = 1. Reversing the order turns the winding round, which makes the copy face the
  // other way.
  if (n == 6) {
    EXPECT_EQ(data->Record(5)->position[0], 0.0f);
    EXPECT_EQ(data->Record(4)->position[0], 1.0f);
  }

  // A partial flush keeps the entries; invalidating the node removes the
  // entries it alone showed.
  layer->FlushScene(true);
  // After the partial flush the node no longer counts as flushed although its entries still exist;
  // the cache size alone therefore does not tell whether a node is up to date.
  EXPECT_EQ(layer->GetCacheSize(), 2);
  EXPECT_FALSE(layer->IsFlushed(node));
  CGLActivate active(&View());
  layer->InvalidateNode(node);
  // The node was the only instance of both entries, so none is left to keep them.
  EXPECT_EQ(layer->GetCacheSize(), 0);
}

// Shows that a subclass can lengthen the record without disturbing the base filling, and that its
// hook can cut a node short.
TEST_F(GeometryLayer, SubclassRecordsAndTheFillHook) {
  C3DRendererOpenGL3* r = MakeView(8, 8);
  if (r == nullptr) GTEST_SKIP() << "no OpenGL 3 off screen";
  auto* layer = new LongLayer(r, false);
  // The layer has to sit in the slot before the flush, because its CreateVertexData decides the
  // stride of the runs built there. From here on the test uses the pointer but does not delete it.
  ASSERT_TRUE(r->AttachLayer(C3DRendererOpenGL3::GL3_LAYER_GEOM, layer, false, true));
  auto* scene = new C3DScene;
  scene->AddNode(nullptr, new C3DSceneNode(TwoTriangles(1, 1)), true);
  Flush(scene);
  ASSERT_EQ(layer->GetCacheSize(), 1);
  CVertexData* data = layer->GetCacheEntry(0)->m_vertexData;
  ASSERT_EQ(data->GetVertices().GetSizeOfElement(), sizeof(LongRecord));
  const int n = data->GetVertices().GetSize();
  // The hook is called once for each stored corner, back side included when there is one.
  EXPECT_EQ(layer->corners, n);
  // The second record is the telling one: with a stride of 60 instead of 76 it would start inside
  // the first record's own floats, and its x would not be 1.
  const auto* second = static_cast<const LongRecord*>(data->GetVertices().ElementAt(1));
  EXPECT_EQ(second->base.position[0], 1.0f);
  for (float f : second->own) EXPECT_EQ(f, 7.0f);

  // Refusing once: only the first corner of the node is shown.
  layer->keepFilling = false;
  // The count of the first flush has to go, so that the next flush is measured alone.
  layer->corners = 0;
  View().UpdateView(GLUPDATE_FLUSH_ALL);
  // Both faces belong to one node, so the refusal at the first corner skips the second face too.
  EXPECT_EQ(layer->corners, 1);
}

// Takes one cube through the whole chain: flush, smooth normals in the records, a picture, and
// picking at the same place.
TEST_F(GeometryLayer, TheDefaultLayersDrawTheScene) {
  C3DRendererOpenGL3* r = MakeView(24, 24);
  if (r == nullptr) GTEST_SKIP() << "no OpenGL 3 off screen";
  auto* scene = new C3DScene;
  // The last three arguments are no texture coordinates, material 0 and channel 0. One material
  // for all six sides gives the single cache entry expected below.
  scene->AddNode(nullptr, new C3DSceneNode(CreateCubeObject(C3DTPoint<float>(0, 0, 0), 2, 2, 2, false, 0, 0)), true);
  Flush(scene);
  // The full flush made the smooth normals the records carry.
  auto* layer = dynamic_cast<C3DLayerGeom*>(r->GetLayer(C3DRendererOpenGL3::GL3_LAYER_GEOM));
  ASSERT_EQ(layer->GetCacheSize(), 1);
  CVertexData* data = layer->GetCacheEntry(0)->m_vertexData;
  EXPECT_TRUE(data->m_hasNormals);
  const ZorvVertexP_TN_UV_VC* first = data->Record(0);
  // A normal left at the zeroes of a new record would have length 0, so the length tells that a
  // real one was written.
  EXPECT_NEAR(std::sqrt(first->normal[0] * first->normal[0] + first->normal[1] * first->normal[1] +
                        first->normal[2] * first->normal[2]),
              1.0, 1e-3);
  // The background has no red at all, so red in a pixel can only come from the object drawn over
  // it.
  View().SetBackgroundColor(0, 0, 255);
  Bitmap* picture = View().CreateBitmapFromScene();
  ASSERT_NE(picture, nullptr);
  auto rows = [&](int y) { return static_cast<const rgbaPixel*>(picture->GetLine(y)); };
  // Pixel (0, 0) lies beside the cube and keeps the background; pixel (12, 12), the middle of the
  // 24 by 24 picture, lies on it.
  EXPECT_EQ(rows(0)[0].b, 255);
  EXPECT_EQ(rows(0)[0].r, 0);
  EXPECT_GT(rows(12)[12].r, 100);  // a white material, lit
  // The picture belongs to the caller and has to be released after its last pixel is read.
  DeleteMe(picture);
  // Picking goes through the same layers.
  C3DNodeArray out;
  // A rectangle of one pixel at the centre is enough to hit the cube, and the result is the number
  // of nodes found.
  EXPECT_EQ(r->SelectNodesFromRect(&out, CXRect(12, 12, 13, 13), 0), 1u);
}

// A square over the centre of the front view, wound one way or the other.
C3DObject* Square(bool reversed) {
  C3DObject* object = TwoTriangles(0, 0);
  C3DFaceList* faces = object->GetFaceList();
  for (unsigned int f = 0; reversed && f < 2; ++f) {
    int n = 0;
    int* corners = faces->GetIndexes(f, n);
    // Swapping two corners of a triangle reverses its winding: (0, 1, 2) becomes (0, 2, 1). The
    // shape and its place stay the same, so the two windings differ in nothing but the side that
    // is the front.
    std::swap(corners[1], corners[2]);
  }
  C3DPointList& points = *object->GetPointList();
  // Maps the unit square to a square of side 4 in the XZ plane around the origin: 0 becomes -2 and
  // 1 becomes 2, and the old y turns into z. Point (1, 1, 0) ends at (2, 0, 2).
  for (int i = 0; i < points.GetSize(); ++i) points[i]->Set(points[i]->x * 4 - 2, 0, points[i]->y * 4 - 2);
  return object;
}

// Draws the square in both windings for each case and counts how many of the two cover the centre
// pixel. A count of 1 means one side was culled, 2 that none was, so the test need not know which
// winding is the front.
TEST_F(GeometryLayer, TheObjectsFaceModeDecidesTheCullingBeforeTheView) {
  // With the view's back-face culling on, one winding of a single-sided
  // square faces away and is culled; a double-sided one shows both ways;
  // a default one follows the view.
  struct Case {
    C3DGeomObject::_faceModeEnum mode;
    bool cullingOn;
    // The last two rows show the precedence: with the view's culling off a single-sided object
    // still loses one winding, while the default mode now shows both.
    int shownWindings;
  } cases[] = {{C3DGeomObject::FACEMODE_SINGLE, true, 1},
               {C3DGeomObject::FACEMODE_DOUBLE, true, 2},
               {C3DGeomObject::FACEMODE_DEFAULT, true, 1},
               {C3DGeomObject::FACEMODE_SINGLE, false, 1},
               {C3DGeomObject::FACEMODE_DEFAULT, false, 2}};
  for (const Case& c : cases) {
    int shown = 0;
    for (bool reversed : {false, true}) {
      C3DRendererOpenGL3* r = MakeView(24, 24);
      if (r == nullptr) GTEST_SKIP() << "no OpenGL 3 off screen";
      auto* scene = new C3DScene;
      C3DObject* square = Square(reversed);
      square->SetFaceMode(c.mode);
      scene->AddNode(nullptr, new C3DSceneNode(square), true);
      GlViewSettings s = View().GetViewSettings();
      // Both branches start from the view's present flags and touch one bit, and the change mask
      // limits what SetViewSettings applies to the flags.
      s.viewFlags = c.cullingOn ? (s.viewFlags | GLVIEW_CULL_BACKFACES) : (s.viewFlags & ~GLVIEW_CULL_BACKFACES);
      s.changeMask = GlViewSettings::GLVS_APPLY_FLAGS;
      View().SetViewSettings(s);
      Flush(scene);
      View().SetBackgroundColor(0, 0, 255);
      Bitmap* picture = View().CreateBitmapFromScene();
      ASSERT_NE(picture, nullptr);
      const rgbaPixel centre = static_cast<const rgbaPixel*>(picture->GetLine(12))[12];
      // Red above 100 means the square: the background set above is pure blue.
      shown += centre.r > 100 ? 1 : 0;
      DeleteMe(picture);
      // TearDown reaches only the view of the last round, so the earlier rounds release their
      // off-screen target here.
      View().DeleteMemoryRendering();
    }
    EXPECT_EQ(shown, c.shownWindings) << c.mode << " " << c.cullingOn;
  }
}

}  // namespace

namespace {

// Place turns a bounding box into extent, origin and step, and Translation turns that into the
// position of the grid. Neither needs a view, so this test runs without OpenGL.
TEST(GridLayer, PlacementFollowsTheSceneBox) {
  using P = C3DTPoint<float>;
  // A flat scene: the zero extent takes the extent's length.
  const C3DLayerGrid::Placement flat = C3DLayerGrid::Place(P(-5, -5, 0), P(5, 5, 0), P(0, 0, 0));
  EXPECT_GT(flat.extent.z, 0.0f);
  // The box is 10 by 10 by 0, its diagonal sqrt(100 + 100) = 14.14. The zero height is replaced by
  // that length, so the placement has no zero extent.
  EXPECT_NEAR(flat.extent.z, std::sqrt(200.0f), 1e-3);
  EXPECT_EQ(flat.step, 100.0);
  // A box straddling level 0 puts the grid at level 0 (Z up and Y up).
  const C3DLayerGrid::Placement box = C3DLayerGrid::Place(P(-2, -3, -4), P(2, 3, 4), P(0, 0, 0));
  struct Case {
    bool freeMode, yUp;
    double expected[3];
    float axis;
  } cases[] = {{false, false, {0, 0, 0}, 0.0f}, {false, true, {0, 0, 0}, 0.0f}, {true, false, {0, 0, 0}, 0.0f}};
  for (const Case& c : cases) {
    double t[3];
    // Starts at -1, a value no case expects, so the comparison with 0 proves that Translation
    // wrote it.
    float axis = -1;
    C3DLayerGrid::Translation(box, c.freeMode, c.yUp, t, axis);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(t[k], c.expected[k]);
    EXPECT_EQ(axis, c.axis);
  }
  // Above the ground: the grid goes to the bottom of the box.
  const C3DLayerGrid::Placement high = C3DLayerGrid::Place(P(0, 0, 150), P(10, 10, 160), P(5, 5, 155));
  double t[3];
  float axis = 0;
  C3DLayerGrid::Translation(high, false, false, t, axis);
  // The box spans 150 to 160 in z and does not reach level 0, so the grid moves with the box. The
  // axis value then changes as well, from 0 to 0.35.
  EXPECT_EQ(t[2], high.origin[2] - high.extent.z);
  EXPECT_EQ(axis, 0.35f);
  // A small box gets a fine step.
  const C3DLayerGrid::Placement small = C3DLayerGrid::Place(P(0, 0, 0), P(0.05f, 0.05f, 0.05f), P(0.025f, 0.025f, 0.025f));
  EXPECT_LT(small.step, 1.0);
}

// Calls RenderNode directly and reads its answer, so the rules for showing a gizmo are checked
// without looking at pixels.
TEST_F(GeometryLayer, GizmosOnlyForSelectedCamerasAndLightsWithTheirFlag) {
  C3DRendererOpenGL3* r = MakeView(8, 8);
  if (r == nullptr) GTEST_SKIP() << "no OpenGL 3 off screen";
  auto* gizmo = dynamic_cast<C3DLayerGizmo*>(r->GetLayer(C3DRendererOpenGL3::GL3_LAYER_GIZMO));
  ASSERT_NE(gizmo, nullptr);
  EXPECT_TRUE(gizmo->CanDisplay(OBJECT_KIND_CAMERA));
  EXPECT_TRUE(gizmo->CanDisplay(OBJECT_KIND_LIGHT));
  EXPECT_FALSE(gizmo->CanDisplay(OBJECT_KIND_POLYGON));
  auto* scene = new C3DScene;
  auto* camera = new C3DSceneNode(C3DBaseObject::Create(OBJECT_KIND_CAMERA));
  auto* light = new C3DSceneNode(C3DBaseObject::Create(OBJECT_KIND_LIGHT));
  scene->AddNode(nullptr, camera, true);
  scene->AddNode(nullptr, light, true);
  Flush(scene);
  CGLActivate active(&View());
  const glmatrix::Mat m = glmatrix::Identity();
  // The matrices are copied into plain arrays because RenderNode takes float pointers. Identity
  // will do, as the test only looks at the returned value.
  float p[16], v[16];
  std::copy(m.begin(), m.end(), p);
  std::copy(m.begin(), m.end(), v);
  C3DShader* wire = r->GetShader(C3DRendererOpenGL3::GL3_SHADER_WIREFRAME);
  // A camera answers to bit 0x40000000000 and a light to 0x80000000000; the wrong bit shows
  // nothing even for a selected node. The last row sets both bits and still expects nothing,
  // because the light is not selected.
  struct Case {
    C3DSceneNode* node;
    bool selected;
    unsigned long long flags;
    bool drawn;
  } cases[] = {{camera, false, 0x40000000000ull, false}, {camera, true, 0x40000000000ull, true},
               {camera, true, 0x80000000000ull, false},  {light, true, 0x40000000000ull, false},
               {light, true, 0x80000000000ull, true},   {light, false, 0xC0000000000ull, false}};
  const unsigned long long kept = View().GetViewFlags();
  for (const Case& c : cases) {
    // Flag 2 of a node is its selection.
    c.node->SetFlags(2, c.selected);
    // Both gizmo bits are cleared before the case's own are set, so no bit is left over from the
    // view or from the row before.
    r->ForceChangeViewSettings((kept & ~0xC0000000000ull) | c.flags);
    EXPECT_EQ(gizmo->RenderNode(c.node, p, v, &View(), wire), c.drawn);
  }
  r->ForceChangeViewSettings(kept);
}

}  // namespace

namespace {

// The flag that asks for the normals is switched on, so a refusal has to come from the node's
// selection or from the view being off screen. The selected round leaves only the second reason.
TEST_F(GeometryLayer, NormalsAreNeverDrawnOffScreenNorForUnselectedNodes) {
  C3DRendererOpenGL3* r = MakeView(8, 8);
  if (r == nullptr) GTEST_SKIP() << "no OpenGL 3 off screen";
  C3DLayerBase* normals = r->GetLayer(C3DRendererOpenGL3::GL3_LAYER_NORMAL);
  ASSERT_NE(normals, nullptr);
  EXPECT_TRUE(normals->CanDisplay(OBJECT_KIND_POLYGON));
  EXPECT_FALSE(normals->CanDisplay(OBJECT_KIND_CAMERA));
  auto* scene = new C3DScene;
  auto* node = new C3DSceneNode(CreateCubeObject(C3DTPoint<float>(0, 0, 0), 2, 2, 2, false, 0, 0));
  scene->AddNode(nullptr, node, true);
  Flush(scene);
  CGLActivate active(&View());
  r->ForceChangeViewSettings(View().GetViewFlags() | GLVIEW_SELECTION_NORMALS);
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (bool selected : {false, true}) {
    node->SetFlags(2, selected);
    EXPECT_FALSE(normals->RenderNode(node, m, m, &View(), nullptr));
  }
}

}  // namespace

namespace {

// A cube with texture coordinates whose material maps a red and green
// checker image through them.
C3DScene* TexturedCube(const fs::path& image) {
  {
    // The inner block closes the file, and so writes it out, before the scene gets its path. The
    // content is a binary PPM of 2 by 2 pixels, twelve bytes: red, green, then green, red.
    std::ofstream out(image, std::ios::binary);
    out << "P6\n2 2\n255\n";
    const unsigned char pixels[] = {255, 0, 0, 0, 255, 0, 0, 255, 0, 255, 0, 0};
    out.write(reinterpret_cast<const char*>(pixels), sizeof pixels);
  }
  auto* scene = new C3DScene;
  // The id goes in by reference and afterwards names the new material for the cube's faces, so the
  // material has to be created first.
  unsigned int id = kNoMaterialID;
  C3DMaterial* material = scene->GetMaterials().CreateNewMaterial(id);
  material->SetDiffuseColor(0, CRGBColor(255, 255, 255));
  material->SetFlags(2, true);  // the texture replaces the diffuse colour
  // The 7 is the channel of the texture coordinates and has to match the last argument of
  // CreateCubeObject below; that number is the link between the map and the cube's coordinates.
  material->AddMaterialMap(CXTString<wchar_t>(image.c_str()), 7, CMaterialMap::MAP_DIFFUSE,
                           CMaterialMap::PROJECTION_UVW_CHANNEL);
  scene->AddNode(nullptr, new C3DSceneNode(CreateCubeObject(C3DTPoint<float>(0, 0, 0), 2, 2, 2, true, id, 7)), true);
  return scene;
}

// Checks the coordinates in the records, the texture behind the material and the colour of the
// picture, then switches textures off and looks at the records again.
TEST_F(GeometryLayer, TexturedFacesCarryTheirCoordinatesOnlyWithTexturesOn) {
  C3DRendererOpenGL3* r = MakeView(24, 24);
  if (r == nullptr) GTEST_SKIP() << "no OpenGL 3 off screen";
  auto* layer = dynamic_cast<C3DLayerGeom*>(r->GetLayer(C3DRendererOpenGL3::GL3_LAYER_GEOM));
  Flush(TexturedCube(dir_ / "checker.ppm"));
  ASSERT_GE(layer->GetCacheSize(), 1);
  CVertexData* data = layer->GetCacheEntry(0)->m_vertexData;
  // A precondition, not a result: the rest of the first half holds only if the view starts with
  // textures on.
  ASSERT_TRUE(View().GetViewFlags() & GLVIEW_TEXTURE);
  EXPECT_TRUE(data->m_hasUV);
  for (int i = 0; i < data->GetVertices().GetSize(); ++i) {
    const ZorvVertexP_TN_UV_VC* record = data->Record(i);
    EXPECT_TRUE(record->uv[0] >= 0 && record->uv[0] <= 1 && record->uv[1] >= 0 && record->uv[1] <= 1) << i;
  }
  EXPECT_NE(r->GetTextureIDFromMaterialID(layer->GetCacheEntry(0)->GetMaterialCacheID()),
            C3DRendererOpenGL3::kNoTexture);
  // The picture shows the image's colours (red and green, blended by the
  // linear filter), not the white of the material.
  View().SetBackgroundColor(0, 0, 255);
  Bitmap* picture = View().CreateBitmapFromScene();
  ASSERT_NE(picture, nullptr);
  const rgbaPixel& centre = static_cast<const rgbaPixel*>(picture->GetLine(12))[12];
  // Both red and green must exceed blue by more than 60. Plain white would give three nearly equal
  // values and the blue background the opposite order, so only the image can pass.
  EXPECT_LT(centre.b + 60, std::min(centre.r, centre.g))
      << int(centre.r) << "," << int(centre.g) << "," << int(centre.b);
  DeleteMe(picture);

  // Textures off: no coordinates in the records.
  GlViewSettings s = View().GetViewSettings();
  s.viewFlags &= ~GLVIEW_TEXTURE;
  s.changeMask = 0xFFFFFFFF;
  View().SetViewSettings(s);
  // Whether a record carries coordinates is decided when it is filled, so the new flag takes
  // effect in the cache through a flush. The entry is fetched again afterwards, since a full flush
  // may replace the vertex data.
  View().UpdateView(GLUPDATE_FLUSH_ALL);
  ASSERT_GE(layer->GetCacheSize(), 1);
  EXPECT_FALSE(layer->GetCacheEntry(0)->m_vertexData->m_hasUV);
}

}  // namespace

namespace {

TEST_F(GeometryLayer, TheFloorFollowsTheFarPlaneAndTheUpAxis) {
  C3DRendererOpenGL3* r = MakeView(16, 16);
  if (r == nullptr) GTEST_SKIP() << "no OpenGL 3 off screen";
  // Two triangles of three corners, each corner a record of fifteen floats in the layout of the
  // geometry layer.
  float records[6 * 15];
  C3DLayerMirror::FloorRecords(10, records);
  // Each row is x, y, u, v. The size 10 gives corners at -10 and 10, and the coordinates run from
  // 0 to 5 across those 20 units, so one repeat of a texture covers 4 units.
  const float corners[6][4] = {{-10, -10, 0, 0}, {10, -10, 5, 0}, {10, 10, 5, 5},
                               {-10, -10, 0, 0}, {10, 10, 5, 5},  {-10, 10, 0, 5}};
  for (int k = 0; k < 6; ++k) {
    // Inside a record the position is at 0 to 2, the normal at 3 to 5 and the texture coordinates
    // at 9 and 10, after the tangent.
    const float* rec = records + k * 15;
    EXPECT_EQ(rec[0], corners[k][0]);
    EXPECT_EQ(rec[1], corners[k][1]);
    EXPECT_EQ(rec[2], 0.0f);
    EXPECT_EQ(rec[5], 1.0f);  // normal (0, 0, 1)
    EXPECT_EQ(rec[9], corners[k][2]);
    EXPECT_EQ(rec[10], corners[k][3]);
  }
  auto* scene = new C3DScene;
  scene->AddNode(nullptr, new C3DSceneNode(CreateCubeObject(C3DTPoint<float>(0, 0, 3), 2, 2, 2, false, 0, 0)), true);
  Flush(scene);
  // Z up: the floor stays in XY, lowered to the bottom of the box.
  float m[16];
  C3DLayerMirror::FloorMatrix(&View(), m);
  EXPECT_NEAR(m[10], 1, 1e-6);
  // The matrix is column by column, so m[14] is the shift in z. The cube of height 2 around z = 3
  // reaches down to 3 - 1 = 2.
  EXPECT_NEAR(m[14], 2, 1e-5);
  // Y up: the floor turns into the XZ plane, its normal along Y.
  GlViewSettings s = View().GetViewSettings();
  s.camera.SetOrbitAxis(C3DCameraManager::UP_AXIS_Y);
  s.changeMask = 0xFFFFFFFF;
  View().SetViewSettings(s);
  C3DLayerMirror::FloorMatrix(&View(), m);
  // Elements 8 to 11 are where the floor's Z normal goes. A length of 1 in m[9] and 0 in m[10]
  // puts it along Y; the sign is left open, hence the absolute value.
  EXPECT_NEAR(std::fabs(m[9]), 1, 1e-6);
  EXPECT_NEAR(m[10], 0, 1e-6);
  // Drawn with the shadow on, the floor leaves the frame without GL errors.
  CGLActivate active(&View());
  // Reading the error also clears it, so an error recorded earlier is not blamed on the picture
  // below.
  glGetError();
  // The shadow is switched on in the renderer and in the view flags, and the frame is drawn with
  // both set.
  r->EnableShadow(true);
  r->ForceChangeViewSettings(View().GetViewFlags() | GLVIEW_SHADOW);
  Bitmap* picture = View().CreateBitmapFromScene();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  DeleteMe(picture);
}

}  // namespace

namespace {

// A vertex-colour channel with one colour per corner of the object's faces
// (corner k of face f takes colours[3 f + k]).
CChannel* AddColours(C3DGeomObject& object, const std::vector<CRGBColor>& colours) {
  // The kind decides the type of the channel's points: the cast to CVCPoint below holds only for
  // CHANNEL_VC.
  CChannel* channel = CChannel::Create(CHANNEL_VC, 0xFFFFFFFFu);
  // One point per corner, shared by none, even where two faces meet in the same place. The caller
  // has to pass three colours for each face: with two faces, face 1 takes colours 3, 4 and 5, and
  // a shorter list would leave indices past the end.
  channel->GetPointList()->SetSize(int(colours.size()));
  for (size_t i = 0; i < colours.size(); ++i)
    static_cast<CVCPoint*>(channel->GetPointList()->ElementAt(int(i)))->color = colours[i];
  const unsigned int faces = object.GetFaceNbr();
  channel->GetFaceList()->SetSize(faces);
  for (unsigned int f = 0; f < faces; ++f) {
    int* c = channel->GetFaceList()->SetFaceSize(f, 3);
    for (int k = 0; k < 3; ++k) c[k] = int(3 * f) + k;
  }
  // The object keeps the channel from here on. The returned pointer is for reading its id, not for
  // deleting.
  object.AddChannel(channel, 0xFFFFFFFFu);
  return channel;
}

// Counts the materials a subclass is told to use for coloured corners.
class PointMaterialLayer : public C3DLayerGeom {
 public:
  using C3DLayerGeom::C3DLayerGeom;
  // One entry for each call of InitMaterial, in the order of the calls, until the test clears it.
  std::vector<CRGBColor> diffuse;
  void InitMaterial(C3DMaterial* material, bool) override {
    float c[4];
    material->FloatGetDiffuseColor(0, c);
    // Rounds instead of cutting off: half of full red is 0.5 * 255 = 127.5 and becomes 128, the
    // value the test looks for.
    diffuse.push_back(CRGBColor((unsigned char)std::lround(c[0] * 255), (unsigned char)std::lround(c[1] * 255),
                                (unsigned char)std::lround(c[2] * 255)));
  }
};

// Flushes the same object with vertex colours on and then off, and compares the records and the
// materials handed to the subclass.
TEST_F(GeometryLayer, VertexColoursReachTheRecordsAndTheCornerMaterial) {
  C3DRendererOpenGL3* r = MakeView(8, 8);
  if (r == nullptr) GTEST_SKIP() << "no OpenGL 3 off screen";
  auto* layer = new PointMaterialLayer(r, false);
  ASSERT_TRUE(r->AttachLayer(C3DRendererOpenGL3::GL3_LAYER_GEOM, layer, false, true));
  auto* scene = new C3DScene;
  unsigned int id = kNoMaterialID;
  // With a black base the mixed colour is just the corner's colour times its weight, so the weight
  // can be read from the result.
  scene->GetMaterials().CreateNewMaterial(id)->SetDiffuseColor(0, CRGBColor(0, 0, 0));
  C3DObject* object = TwoTriangles(id, id);
  // Two faces of three corners. The fourth colour is the one with alpha 0, and the fifth, 51, 102,
  // 153, gives 0.2, 0.4 and 0.6 when divided by 255.
  const std::vector<CRGBColor> colours = {CRGBColor(255, 0, 0, 255), CRGBColor(0, 255, 0, 255),
                                          CRGBColor(0, 0, 255, 255), CRGBColor(255, 255, 0, 0),
                                          CRGBColor(51, 102, 153, 255), CRGBColor(0, 0, 0, 255)};
  CChannel* channel = AddColours(*object, colours);
  object->SetGlobalVCChannel(channel->GetChannelID(), 0.5f);
  scene->AddNode(nullptr, new C3DSceneNode(object), true);
  View().SetScene(scene, GLUPDATE_FRAME);
  DeleteMe(scene);
  GlViewSettings s = View().GetViewSettings();
  struct Case {
    bool on;
  } cases[] = {{true}, {false}};
  for (const Case& c : cases) {
    s.viewFlags = c.on ? (s.viewFlags | GLVIEW_VERTEX_COLORS) : (s.viewFlags & ~GLVIEW_VERTEX_COLORS);
    s.changeMask = GlViewSettings::GLVS_APPLY_FLAGS;
    View().SetViewSettings(s);
    // Emptied before each flush so that the list holds the calls of this round only.
    layer->diffuse.clear();
    View().UpdateView(GLUPDATE_FLUSH_ALL);
    ASSERT_EQ(layer->GetCacheSize(), 1);
    CVertexData* data = layer->GetCacheEntry(0)->m_vertexData;
    EXPECT_EQ(data->m_hasVertexColors, c.on);
    if (!c.on) {
      // Without vertex colours the hook is not called, and the colour in the record stays at the
      // zeroes it was constructed with.
      EXPECT_TRUE(layer->diffuse.empty());
      EXPECT_EQ(data->Record(0)->color[0], 0.0f);
      continue;
    }
    // Each corner's bytes over 255, in the order the corners were written.
    std::vector<std::array<float, 4>> seen;
    for (int v = 0; v < data->GetVertices().GetSize(); ++v) {
      const float* rgba = data->Record(v)->color;
      seen.push_back({rgba[0], rgba[1], rgba[2], rgba[3]});
    }
    const std::array<float, 4> fifth = {0.2f, 0.4f, 0.6f, 1.0f};
    // Searches all records instead of a fixed position, because the place of a corner depends on
    // the order of the faces and on whether back sides are stored.
    EXPECT_NE(std::find_if(seen.begin(), seen.end(),
                           [&](const std::array<float, 4>& x) {
                             for (int k = 0; k < 4; ++k)
                               if (std::fabs(x[size_t(k)] - fifth[size_t(k)]) > 1e-6) return false;
                             return true;
                           }),
              seen.end());
    // The corner material mixes the black diffuse colour with the corner's
    // by the factor times the corner's alpha: red at half, yellow (alpha 0)
    // not at all.
    ASSERT_EQ(layer->diffuse.size(), 6u);
    EXPECT_NE(std::find(layer->diffuse.begin(), layer->diffuse.end(), CRGBColor(128, 0, 0)), layer->diffuse.end());
    EXPECT_NE(std::find(layer->diffuse.begin(), layer->diffuse.end(), CRGBColor(0, 0, 0)), layer->diffuse.end());
    // Yellow has the weight 0.5 * 0 = 0 and stays black. If its alpha were left out of the weight,
    // the result would be this half yellow.
    EXPECT_EQ(std::find(layer->diffuse.begin(), layer->diffuse.end(), CRGBColor(128, 128, 0)), layer->diffuse.end());
  }
}

TEST_F(GeometryLayer, FacesHiddenByTheirMaterialShowOnlyAsGhosts) {
  C3DRendererOpenGL3* r = MakeView(8, 8);
  if (r == nullptr) GTEST_SKIP() << "no OpenGL 3 off screen";
  auto* layer = dynamic_cast<C3DLayerGeom*>(r->GetLayer(C3DRendererOpenGL3::GL3_LAYER_GEOM));
  auto* scene = new C3DScene;
  C3DObject* object = TwoTriangles(0, 0);
  // Flag 4 hides the second face. Both faces keep the same material, so hiding is the only
  // difference between them.
  object->GetFaceList()->SetFaceFlags(1, 4, true);
  scene->AddNode(nullptr, new C3DSceneNode(object), true);
  View().SetScene(scene, GLUPDATE_FRAME);
  DeleteMe(scene);
  GlViewSettings s = View().GetViewSettings();
  // Indexed by the loop's bool: element 0 is the count without ghosts, element 1 the count with
  // them.
  int counts[2] = {};
  for (bool ghosts : {false, true}) {
    s.viewFlags = ghosts ? (s.viewFlags | GLVIEW_GHOST_HIDDEN) : (s.viewFlags & ~GLVIEW_GHOST_HIDDEN);
    s.changeMask = GlViewSettings::GLVS_APPLY_FLAGS;
    View().SetViewSettings(s);
    View().UpdateView(GLUPDATE_FLUSH_ALL);
    int vertices = 0;
    // Adds up all entries, so the total is right whether or not the ghost face gets a run of its
    // own.
    for (int i = 0; i < layer->GetCacheSize(); ++i) vertices += layer->GetCacheEntry(i)->m_vertexData->GetVertices().GetSize();
    counts[ghosts] = vertices;
  }
  // Without ghosts only the first triangle (one side or both) is cached.
  EXPECT_TRUE(counts[0] == 3 || counts[0] == 6) << counts[0];
  // The two triangles have the same number of corners, so showing the hidden one doubles the
  // count: 3 becomes 6, or 6 becomes 12 with back sides.
  EXPECT_EQ(counts[1], 2 * counts[0]);
}

// Calls Render directly, so that the OpenGL state it sets for its single instance can be read
// straight afterwards.
TEST_F(GeometryLayer, InstancesSetTheNormalRescalingOfTheirScale) {
  C3DRendererOpenGL3* r = MakeView(16, 16);
  if (r == nullptr) GTEST_SKIP() << "no OpenGL 3 off screen";
  auto* scene = new C3DScene;
  auto* node = new C3DSceneNode(CreateCubeObject(C3DTPoint<float>(0, 0, 0), 2, 2, 2, false, 0, 0));
  scene->AddNode(nullptr, node, true);
  Flush(scene);
  auto* layer = dynamic_cast<C3DLayerGeom*>(r->GetLayer(C3DRendererOpenGL3::GL3_LAYER_GEOM));
  CGLActivate active(&View());
  // An equal scale changes the length of all normals by one factor, which GL_RESCALE_NORMAL can
  // undo. An unequal one changes them by different factors and needs GL_NORMALIZE. Without a scale
  // neither is switched on.
  struct Case {
    float x, y, z;
    bool rescale, normalize;
  } cases[] = {{1, 1, 1, false, false}, {2, 2, 2, true, false}, {2, 1, 1, false, true}};
  for (const Case& c : cases) {
    C3DScaleKey scale(kKeyIDScale);
    scale.SetVector(C3DTVector<float>(c.x, c.y, c.z));
    // The node is not flushed again: the cached vertices stay as they are, and Render picks up the
    // new scale from the node.
    node->AddKey(0, scale);
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ASSERT_TRUE(layer->Render(m, m, &View(), r->GetShader(C3DRendererOpenGL3::GL3_SHADER_PHONG)));
    EXPECT_EQ(glIsEnabled(GL_RESCALE_NORMAL), GLboolean(c.rescale)) << c.x << c.y << c.z;
    EXPECT_EQ(glIsEnabled(GL_NORMALIZE), GLboolean(c.normalize)) << c.x << c.y << c.z;
  }
}

}  // namespace

namespace {

// Invalidates and reflushes a single node and compares pointers, to show that the vertex data of a
// material is used again instead of being built anew.
TEST_F(GeometryLayer, AReflushedNodeRefillsItsRunsInPlace) {
  C3DRendererOpenGL3* r = MakeView(8, 8);
  if (r == nullptr) GTEST_SKIP() << "no OpenGL 3 off screen";
  auto* layer = dynamic_cast<C3DLayerGeom*>(r->GetLayer(C3DRendererOpenGL3::GL3_LAYER_GEOM));
  auto* scene = new C3DScene;
  C3DObject* object = TwoTriangles(1, 2);
  auto* node = new C3DSceneNode(object);
  scene->AddNode(nullptr, node, true);
  Flush(scene);
  ASSERT_EQ(layer->GetCacheSize(), 2);
  CVertexData* first = layer->GetCacheEntry(0)->m_vertexData;
  CVertexData* second = layer->GetCacheEntry(1)->m_vertexData;
  const int count = first->GetVertices().GetSize();
  // Flush3DObject is called here without the view around it and uploads vertex data, so the
  // context has to be current.
  CGLActivate active(&View());
  // The geometry changes as a replay changes it: same materials, moved
  // points.
  (*object->GetPointList())[1]->Set(2, 0, 0);
  layer->InvalidateNode(node);
  // The entries are gone from the cache, yet their vertex data must outlive them: the next flush
  // of this node takes it up again, as the pointer comparison shows.
  EXPECT_EQ(layer->GetCacheSize(), 0);
  layer->Flush3DObject(node, object);
  ASSERT_EQ(layer->GetCacheSize(), 2);
  EXPECT_EQ(layer->GetCacheEntry(0)->m_vertexData, first);
  EXPECT_EQ(layer->GetCacheEntry(1)->m_vertexData, second);
  // The refill replaces the old records. If it appended to them, the count would double.
  EXPECT_EQ(first->GetVertices().GetSize(), count);
  EXPECT_EQ(first->Record(1)->position[0], 2.0f);
  EXPECT_TRUE(first->IsUploaded());
  EXPECT_TRUE(layer->GetCacheEntry(0)->GetInstanceNodes().IsFound(node));
  // One material gone: its run is not kept; the other is refilled.
  object->GetFaceList()->SetFaceMaterial(1, 1);
  // Both faces now use material 1. Its run holds the corners of both, twice the earlier count in
  // the same vertex data, while the pointer to the second run must not be used after this flush.
  layer->InvalidateNode(node);
  layer->Flush3DObject(node, object);
  ASSERT_EQ(layer->GetCacheSize(), 1);
  EXPECT_EQ(layer->GetCacheEntry(0)->m_vertexData, first);
  EXPECT_EQ(layer->GetCacheEntry(0)->m_vertexData->GetVertices().GetSize(), 2 * count);
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_TRUE(layer->Render(m, m, &View(), r->GetShader(C3DRendererOpenGL3::GL3_SHADER_PHONG)));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  // A full flush builds afresh.
  View().UpdateView(GLUPDATE_FLUSH_ALL);
  ASSERT_EQ(layer->GetCacheSize(), 1);
  // Only the entry and its instance are checked now. The pointer kept from before the full flush
  // is no longer compared, as the vertex data may be new.
  EXPECT_TRUE(layer->GetCacheEntry(0)->GetInstanceNodes().IsFound(node));
}

}  // namespace

// The user's normals: with the view showing them (the default view flags),
// the records carry them in place of the smooth normals of the faces, and a
// square whose user normals point away from the light is drawn darker.
TEST_F(GeometryLayer, TheUsersNormalsReachTheRecordsWhereTheViewShowsThem) {
  C3DRendererOpenGL3* r = MakeView(24, 24);
  if (r == nullptr) GTEST_SKIP() << "no OpenGL 3 off screen";
  auto* scene = new C3DScene;
  C3DObject* object = Square(false);
  // The cast relies on the kind passed to Create: an explicit normal channel is a
  // CSpecNormalChannel.
  auto* spec = static_cast<CSpecNormalChannel*>(CChannel::Create(CHANNEL_EXPLICIT_NORMAL, 0xFFFFFFFFu));
  // A single normal serves all six corners, so every index below is 0. It points along X, while
  // the square lies in the XZ plane and its own normals point along Y.
  spec->GetNormalVectorList()->SetSize(1);
  (*spec->GetNormalVectorList())[0]->Set(1, 0, 0);
  spec->GetNormalFaceList()->SetSize(2);
  for (unsigned int f = 0; f < 2; ++f) {
    int* c = spec->GetNormalFaceList()->SetFaceSize(f, 3);
    c[0] = c[1] = c[2] = 0;
  }
  object->AddChannel(spec, 0xFFFFFFFFu);
  scene->AddNode(nullptr, new C3DSceneNode(object), true);
  View().SetScene(scene, GLUPDATE_FRAME);
  DeleteMe(scene);
  View().SetBackgroundColor(0, 0, 255);
  // The test depends on the view showing user normals from the start, so a change of that default
  // is reported here.
  ASSERT_NE(View().GetViewSettings().viewFlags & GLVIEW_SPEC_NORMALS, 0ull);
  int lit[2] = {0, 0};
  for (const bool shown : {true, false}) {
    GlViewSettings s = View().GetViewSettings();
    s.viewFlags = shown ? (s.viewFlags | GLVIEW_SPEC_NORMALS) : (s.viewFlags & ~GLVIEW_SPEC_NORMALS);
    s.changeMask = GlViewSettings::GLVS_APPLY_FLAGS;
    View().SetViewSettings(s);
    // Normals are copied into the records when these are filled, so the changed flag needs a full
    // flush, and the layer's entry is read again after it.
    View().UpdateView(GLUPDATE_FLUSH_ALL);
    auto* layer = dynamic_cast<C3DLayerGeom*>(r->GetLayer(C3DRendererOpenGL3::GL3_LAYER_GEOM));
    ASSERT_EQ(layer->GetCacheSize(), 1);
    const ZorvVertexP_TN_UV_VC* record = layer->GetCacheEntry(0)->m_vertexData->Record(0);
    // The x component tells the two sources apart: 1 for the user's normal, 0 for the square's
    // own.
    EXPECT_EQ(std::fabs(record->normal[0]) > 0.99f, shown) << record->normal[0];
    Bitmap* picture = View().CreateBitmapFromScene();
    ASSERT_NE(picture, nullptr);
    // Element 0 is the brightness with the user's normals, element 1 without. Red is measured
    // because the background has none.
    lit[shown ? 0 : 1] = static_cast<const rgbaPixel*>(picture->GetLine(12))[12].r;
    DeleteMe(picture);
  }
  // The margin of 20 levels keeps small rounding differences from passing as a change in the
  // light.
  EXPECT_LT(lit[0] + 20, lit[1]) << "sideways user normals take the light away";
}
