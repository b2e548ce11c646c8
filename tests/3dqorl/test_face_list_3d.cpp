// 3D face lists: the property layout, materials, the cache rules of copies,
// updates and removal, flipping with the channels, bounding boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "3dqorl/geometry/face_grid_map.h"
#include "channel_test_support.h"
#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/face_materials.h"
#include "3dqorl/geometry/geom_info.h"
#include "geometry_test_support.h"

using namespace geomtest;

namespace {

using Corners = std::vector<int>;

// Gives an empty vector when GetIndexes returns null, and reads n only when it did not. A face
// that can't be read therefore fails a comparison with expected corners instead of crashing the
// test.
Corners CornersOf(const CFaceList& list, unsigned int f) {
  int n;
  const int* p = list.GetIndexes(f, n);
  return p ? Corners(p, p + n) : Corners();
}

// The list is sized first, then SetFaceSize gives a face its corner count and returns the place
// its corners are written to. The pointer is fetched anew for each face and used at once.
void Build(CFaceList& list, const std::vector<Corners>& faces) {
  list.SetSize(int(faces.size()));
  for (unsigned int f = 0; f < faces.size(); ++f) {
    int* p = list.SetFaceSize(f, int(faces[f].size()));
    std::copy(faces[f].begin(), faces[f].end(), p);
  }
}

// A list whose caches a test can install.
class CCachedList : public C3DFaceList {
 public:
  // Installs both caches; the grid map gets one more reference that the
  // test keeps, so its count shows whether the list gave its own back.
  C3DFaceGridMap* InstallCaches() {
    // The pointers are overwritten without a release, so call this only on a list that holds no
    // caches at the time. The tests compare the material map only with null, so an empty one will
    // do.
    m_materialMap = new CFBMaterialHashMap;
    C3DTBBox<float> box;
    box.valid = true;
    box.max.Set(1, 1, 1);
    m_gridMap = new C3DFaceGridMap(box, GetSize(), 0);
    // The new map starts with the one reference that the list owns; this one makes two. A count of
    // 1 later means that the list has let go while the test can still read the map.
    m_gridMap->AddRef();
    AddDataChunk(kFaceGridCacheChunk, new COriginalIndexMethods);
    // The caller must end its own reference with DeleteMe.
    return m_gridMap;
  }
  using C3DFaceList::operator=;
};

// Eight box corners and its six quads, faces 0..5.
struct Box {
  Box() : info(&faces, &points) {
    // Corners 0 to 3 lie at z = 0 and corners 4 to 7 directly above them at z = 4, so the box
    // measures 2 by 3 by 4.
    const float c[8][3] = {{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}, {0, 0, 4}, {2, 0, 4}, {2, 3, 4}, {0, 3, 4}};
    points.SetSize(8);
    for (int i = 0; i < 8; ++i) points[i]->Set(c[i][0], c[i][1], c[i][2]);
    // Face 0 is the bottom, face 1 the top, and the other four are the sides. All are wound so
    // that their normals point outwards.
    Build(faces, {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}});
  }
  // The order of these members matters: info is built from the addresses of the two lists, so they
  // are constructed before it and destroyed after it.
  C3DPointList points;
  C3DFaceList faces;
  CGeomInfo info;
};

}  // namespace

TEST(FaceList3D, PropertyLayoutAndMaterials) {
  C3DFaceList list;
  // Two 32-bit words per face: the flags, then the material.
  EXPECT_EQ(list.GetSizeOfData(kFacePropertyChunk), 8u);
  EXPECT_EQ(list.GetDataChunks().GetMainChunkID(), kFacePropertyChunk);
  list.SetSize(3);
  list.SetFaceMaterial(1, 7);
  list.SetFaceMaterial(2, 8);
  EXPECT_EQ(list.GetFaceMaterial(0), 0u);
  EXPECT_EQ(list.GetFaceMaterial(1), 7u);
  // Only faces 0 to 2 exist. A face out of range answers all ones, which differs from the 0 of a
  // face whose material was never set.
  EXPECT_EQ(list.GetFaceMaterial(5), 0xFFFFFFFFu);
  list.SetFaceFlags(2, FACE_UNDEFINED, true);
  EXPECT_EQ(list.GetFaceMaterial(2), 0xFFFFFFFFu);  // skipped
  C3DFace face;
  ASSERT_TRUE(list.GetFace(1, face));
  EXPECT_EQ(face.GetMaterialID(), 7u);
  CFace* created = list.CreateFace();
  EXPECT_NE(dynamic_cast<C3DFace*>(created), nullptr);
  list.ReleaseFace(created);

  // A model hands on its layout.
  C3DFaceList copy(&list);
  EXPECT_EQ(copy.GetSizeOfData(kFacePropertyChunk), 8u);
  C3DFaceList* made = C3DFaceList::Create(nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(DeleteMe(made));
}

TEST(FaceList3D, AssigningAPlainListKeepsTheMaterialLayout) {
  CUVWFaceList plain;
  Build(plain, {{0, 1, 2}, {2, 1, 3}});
  plain.SetFaceFlags(1, FACE_SELECTED, true);
  C3DFaceList list;
  // The cast selects the assignment that takes the base class. The flags come across while the
  // list keeps its own 8-byte records, so the material that the plain list lacks reads as 0.
  list = static_cast<const CFaceList&>(plain);
  EXPECT_EQ(list.GetSizeOfData(kFacePropertyChunk), 8u);
  EXPECT_EQ(list.GetFaceFlags(1), unsigned(FACE_SELECTED));
  EXPECT_EQ(list.GetFaceMaterial(1), 0u);
  list.SetFaceMaterial(1, 5);
  EXPECT_EQ(list.GetFaceMaterial(1), 5u);
  EXPECT_EQ(CornersOf(list, 1), (Corners{2, 1, 3}));
  // The other way the plain list takes the larger records as they are.
  plain = static_cast<const CFaceList&>(list);
  EXPECT_EQ(plain.GetFaceFlags(1), unsigned(FACE_SELECTED));
}

TEST(FaceList3D, StoredListKeepsMaterials) {
  C3DFaceList list;
  Build(list, {{0, 1, 2}});
  list.SetFaceMaterial(0, 0x01020304);
  const Bytes stored = Store([&](CXArchive& ar) { list.Serialize(ar); });
  // The property records: flags 0, material 0x01020304, after the class.
  const Bytes tail = {0, 0, 0, 0, 4, 3, 2, 1};
  // With a single face the stream ends in one 8-byte record. The material is stored low byte
  // first, so 0x01020304 becomes 4, 3, 2, 1.
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), stored.end() - 8));
  C3DFaceList back;
  Load(stored, [&](CXArchive& ar) { back.Serialize(ar); });
  EXPECT_EQ(back.GetFaceMaterial(0), 0x01020304u);
  EXPECT_EQ(CornersOf(back, 0), (Corners{0, 1, 2}));
}

TEST(FaceList3D, AssignmentRemovalAndDestructionDropTheCaches) {
  CCachedList source;
  Build(source, {{0, 1, 2}});
  C3DFaceGridMap* sourceGrid = source.InstallCaches();
  ASSERT_EQ(sourceGrid->GetRefCount(), 2);

  CCachedList target;
  C3DFaceGridMap* grid = target.InstallCaches();
  // Without the cast the copy assignment generated for CCachedList would be chosen, not the
  // overload under test.
  target = static_cast<const CFaceList&>(source);
  EXPECT_EQ(target.GetMaterialMapCache(), nullptr);
  EXPECT_EQ(target.GetFaceGridMapCache(), nullptr);
  EXPECT_FALSE(target.GetDataChunks().HasDataChunk(kFaceGridCacheChunk));
  EXPECT_EQ(grid->GetRefCount(), 1);  // the list gave its reference back
  EXPECT_EQ(CornersOf(target, 0), (Corners{0, 1, 2}));
  // The source keeps its own caches.
  EXPECT_NE(source.GetMaterialMapCache(), nullptr);
  // Still the list's and the test's references: the target did not take a share in the source's
  // grid map.
  EXPECT_EQ(sourceGrid->GetRefCount(), 2);
  DeleteMe(grid);

  grid = target.InstallCaches();
  target.RemoveAll();
  EXPECT_EQ(target.GetMaterialMapCache(), nullptr);
  EXPECT_EQ(target.GetFaceGridMapCache(), nullptr);
  EXPECT_FALSE(target.GetDataChunks().HasDataChunk(kFaceGridCacheChunk));
  EXPECT_EQ(grid->GetRefCount(), 1);
  DeleteMe(grid);

  {
    // The inner scope runs the destructor before the count is read. The map outlives the list only
    // through the test's reference.
    CCachedList doomed;
    grid = doomed.InstallCaches();
  }
  EXPECT_EQ(grid->GetRefCount(), 1);
  DeleteMe(grid);
  DeleteMe(sourceGrid);
}

TEST(FaceList3D, UpdateDropsOnlyTheMaterialMap) {
  CCachedList list;
  Build(list, {{0, 1, 2}});
  // Settles the change state left by Build, so that the next update finds nothing to do and must
  // leave the caches in place.
  list.UpdateList(nullptr);
  C3DFaceGridMap* grid = list.InstallCaches();
  EXPECT_FALSE(list.UpdateList(nullptr));
  EXPECT_NE(list.GetMaterialMapCache(), nullptr);
  list.SetFlag(FACELIST_CHANGED, true);
  EXPECT_TRUE(list.UpdateList(nullptr));
  EXPECT_EQ(list.GetMaterialMapCache(), nullptr);
  // The same map object is still installed, not a rebuilt one.
  EXPECT_EQ(list.GetFaceGridMapCache(), grid);
  EXPECT_TRUE(list.GetDataChunks().HasDataChunk(kFaceGridCacheChunk));
  EXPECT_FALSE(list.IsFlagSet(FACELIST_CHANGED));
  DeleteMe(grid);
}

TEST(FaceList3D, FlipTurnsTheFaceAndItsChannelFaces) {
  Box box;
  auto* channels = new CDependentChannels;
  auto* uvwFaces = new CUVWFaceList;
  // The corner numbers differ from those of the box and of the other channel, so a face written to
  // the wrong list would show.
  Build(*uvwFaces, {{10, 11, 12, 13}, {14, 15, 16, 17}});
  chtest::AddChannel(*channels, CHANNEL_UVW, 0, uvwFaces);
  auto* vcFaces = new CVCFaceList;
  Build(*vcFaces, {{20, 21, 22, 23}, {24, 25, 26, 27}});
  vcFaces->SetFaceFlags(0, FACE_UNDEFINED, true);
  chtest::AddChannel(*channels, CHANNEL_VC, 1, vcFaces);
  chtest::AddChannel(*channels, CHANNEL_WEIGHT, 2);  // no face list
  box.info.SetChannels(channels, nullptr, 0x1);

  box.faces.Flip(&box.info, 0);
  EXPECT_EQ(CornersOf(box.faces, 0), (Corners{1, 2, 3, 0}));
  // Both lists are reversed end to end, so corners stay paired: box corner 0 went with 10 before
  // the flip, and both are now last.
  EXPECT_EQ(CornersOf(*uvwFaces, 0), (Corners{13, 12, 11, 10}));
  EXPECT_EQ(CornersOf(*vcFaces, 0), (Corners{20, 21, 22, 23}));  // skipped channel face

  // A skipped face, -1 and the face count change nothing, channels included.
  box.faces.SetFaceFlags(1, FACE_INVALID, true);
  // Face 6 is one past the last face of the box.
  for (int face : {1, -1, 6}) {
    box.faces.Flip(&box.info, face);
    EXPECT_EQ(CornersOf(box.faces, 1), (Corners{4, 5, 6, 7})) << face;
    EXPECT_EQ(CornersOf(*uvwFaces, 1), (Corners{14, 15, 16, 17})) << face;
    EXPECT_EQ(CornersOf(*vcFaces, 1), (Corners{24, 25, 26, 27})) << face;
  }
  // Without channels only the face turns.
  CGeomInfo bare(&box.faces, &box.points);
  box.faces.Flip(&bare, 2);
  EXPECT_EQ(CornersOf(box.faces, 2), (Corners{4, 5, 1, 0}));
}

TEST(FaceList3D, BoundingBoxOfSelectedFaces) {
  Box b;
  // Point 6 is the maximum corner of the top, but not the first point visited. Its flags must not
  // turn up in the results.
  b.points[6]->flags = 0x55;
  b.faces.SetFaceFlags(1, FACE_SELECTED, true);  // the top, z = 4
  b.faces.SetFaceFlags(0, FACE_UNDEFINED, true);  // the bottom is skipped
  struct Case {
    unsigned int mask;
    bool state;
    C3DTPoint<float> min, max;
  };
  // In the third case the top is left out for being selected and the bottom is skipped, yet the
  // four sides alone still span the whole box.
  const Case cases[] = {
      {0, false, {0, 0, 0}, {2, 3, 4}},  // mask 0: every face not skipped
      {FACE_SELECTED, true, {0, 0, 4}, {2, 3, 4}},
      {FACE_SELECTED, false, {0, 0, 0}, {2, 3, 4}},
      {FACE_MARKED, true, {0, 0, 0}, {0, 0, 0}},  // nothing takes part
  };
  for (const Case& c : cases) {
    C3DTBBox<float> box;
    // A stale value outside the box, which must be replaced even when no face takes part.
    box.min.Set(9, 9, 9);
    const bool spread = b.faces.GetBoundingBox(&b.info, box, c.mask, c.state, nullptr);
    EXPECT_TRUE(box.valid);
    EXPECT_EQ(box.min, c.min) << c.mask << c.state;
    EXPECT_EQ(box.max, c.max) << c.mask << c.state;
    // The result tells whether the box has any extent. It is false for the last case, although
    // that box is marked valid.
    EXPECT_EQ(spread, !(c.min == c.max));
  }
  // The first contributing point gives both flags words.
  C3DTPoint<float> min, max;
  EXPECT_TRUE(b.faces.GetBoundingBox(&b.info, min, max, FACE_SELECTED, true, nullptr));
  EXPECT_EQ(min.flags, 0u);  // face 1 starts at point 4
  b.points[4]->flags = 0x11;
  b.faces.GetBoundingBox(&b.info, min, max, FACE_SELECTED, true, nullptr);
  EXPECT_EQ(min.flags, 0x11u);
  EXPECT_EQ(max.flags, 0x11u);

  // Through a matrix: a translation.
  C4x4TMatrix<float> m = Translation(1, -1, 10);
  C3DTBBox<float> moved;
  // Mask 0 accepts the faces with state true as well. The corners (0, 0, 0) and (2, 3, 4) move to
  // (1, -1, 10) and (3, 2, 14).
  b.faces.GetBoundingBox(&b.info, moved, 0, true, &m);
  EXPECT_EQ(moved.min, C3DTPoint<float>(1, -1, 10));
  EXPECT_EQ(moved.max, C3DTPoint<float>(3, 2, 14));
}

TEST(FaceList3D, BoundingBoxOfOnePlaceIsFlat) {
  C3DPointList points;
  points.SetSize(3);
  for (int i = 0; i < 3; ++i) points[i]->Set(5, 6, 7);
  C3DFaceList faces;
  Build(faces, {{0, 1, 2}});
  CGeomInfo info(&faces, &points);
  C3DTBBox<float> box;
  // A face did take part here; false only means that its corners all coincide.
  EXPECT_FALSE(faces.GetBoundingBox(&info, box, 0, true, nullptr));
  EXPECT_TRUE(box.valid);
  EXPECT_EQ(box.min, C3DTPoint<float>(5, 6, 7));
  EXPECT_EQ(box.max, C3DTPoint<float>(5, 6, 7));
  C3DFaceList empty;
  // The box still holds (5, 6, 7) from the call above, so this also shows that an empty list
  // resets it to the origin.
  EXPECT_FALSE(empty.GetBoundingBox(&info, box, 0, true, nullptr));
  EXPECT_TRUE(box.valid);
  EXPECT_EQ(box.max, C3DTPoint<float>(0, 0, 0));
}
