// Front and back materials: the (front, back) material map of a 3D face
// list, per-material counts, replacement and the front/back comparisons.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/face_materials.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"

namespace {

constexpr unsigned int kNone = 0xFFFFFFFFu;

std::map<unsigned, unsigned> Counts(const CMaterialCountMap& m) {
  std::map<unsigned, unsigned> out;
  unsigned pos = m.GetFirst();
  while (pos != kHashEndPosition) {
    unsigned v;
    unsigned k = m.GetNext(pos, v);
    out[k] = v;
  }
  return out;
}

std::map<std::pair<unsigned, unsigned>, unsigned> Pairs(const CFBMaterialHashMap& m) {
  std::map<std::pair<unsigned, unsigned>, unsigned> out;
  unsigned pos = m.GetFirst();
  while (pos != kHashEndPosition) {
    unsigned v;
    const FBMaterialID& k = m.GetNext(pos, v);
    out[{k.GetFront(), k.GetBack()}] = v;
  }
  return out;
}

// A list of triangles over points 0, 1, 2 with the given front materials.
struct Faces {
  C3DFaceList list;
  C3DPointList points;
  CGeomInfo info{&list, &points};

  explicit Faces(const std::vector<unsigned>& materials) {
    points.SetSize(3);
    points[0]->Set(0, 0, 0), points[1]->Set(1, 0, 0), points[2]->Set(0, 1, 0);
    list.SetSize(int(materials.size()));
    for (unsigned f = 0; f < materials.size(); ++f) {
      int* c = list.SetFaceSize(f, 3);
      c[0] = 0, c[1] = 1, c[2] = 2;
      list.SetFaceMaterial(f, materials[f]);
    }
  }
  std::map<std::pair<unsigned, unsigned>, unsigned> Map() { return Pairs(*list.GetFBMaterialsHashMap(&info)); }
};

using PairCounts = std::map<std::pair<unsigned, unsigned>, unsigned>;
using MaterialCounts = std::map<unsigned, unsigned>;

}  // namespace

TEST(FaceMaterials, MapKeysAndHash) {
  FBMaterialID id(5, 7);
  EXPECT_EQ(id.id, (uint64_t(7) << 32) | 5u);
  EXPECT_EQ(id.GetFront(), 5u);
  EXPECT_EQ(id.GetBack(), 7u);
  EXPECT_EQ(CHashMethods<FBMaterialID>::HashKey(id), 16u * 12u);
  EXPECT_EQ(CHashMethods<FBMaterialID>::HashKey(FBMaterialID(kNone, 2)), 16u);  // 32-bit wrap
  CFBMaterialHashMap map;
  EXPECT_EQ(map.GetHashTableSize(), 23u);
  EXPECT_TRUE(map.IsBackSideUsed());
}

TEST(FaceMaterials, FrontBackAndCombinedCounts) {
  CFBMaterialHashMap map;
  map.AddCount(FBMaterialID(1, 1), 3);
  map.AddCount(FBMaterialID(1, 2), 2);
  map.AddCount(FBMaterialID(kNone, 4), 1);
  CMaterialCountMap counts;
  counts.Insert(9, 1);
  EXPECT_EQ(map.GetFrontHash(counts, false, false), 3u);
  EXPECT_EQ(Counts(counts), (MaterialCounts{{1, 5}, {9, 1}, {kNone, 1}}));
  EXPECT_EQ(map.GetFrontHash(counts, true, true), 1u);
  EXPECT_EQ(Counts(counts), (MaterialCounts{{1, 5}}));
  EXPECT_EQ(map.GetBackHash(counts, true, false), 3u);
  EXPECT_EQ(Counts(counts), (MaterialCounts{{1, 3}, {2, 2}, {4, 1}}));
  // Same front and back count twice.
  EXPECT_EQ(map.GetFrontBackHash(counts, true, true), 3u);
  EXPECT_EQ(Counts(counts), (MaterialCounts{{1, 8}, {2, 2}, {4, 1}}));
}

TEST(FaceMaterials, BackHashFlagClearedWhenNothingFound) {
  CFBMaterialHashMap map;
  map.AddCount(FBMaterialID(1, kNone), 2);
  CMaterialCountMap counts;
  EXPECT_EQ(map.GetBackHash(counts, true, true), 0u);
  EXPECT_FALSE(map.IsBackSideUsed());
  // Once cleared, nothing is added even with keys already in counts.
  counts.Insert(3, 1);
  map.AddCount(FBMaterialID(1, 6), 1);
  EXPECT_EQ(map.GetBackHash(counts, false, false), 0u);
  EXPECT_EQ(Counts(counts), (MaterialCounts{{3, 1}}));
  EXPECT_EQ(map.GetBackHash(counts, true, false), 0u);
  EXPECT_EQ(counts.GetCount(), 0u);
}

TEST(FaceMaterials, ReplaceInMap) {
  CFBMaterialHashMap map;
  map.AddCount(FBMaterialID(1, 9), 2);
  map.AddCount(FBMaterialID(2, 9), 3);
  map.AddCount(FBMaterialID(4, 1), 1);
  EXPECT_EQ(map.ReplaceFrontMaterial(1, 2), 1u);
  EXPECT_EQ(Pairs(map), (PairCounts{{{2, 9}, 5}, {{4, 1}, 1}}));
  EXPECT_EQ(map.ReplaceFrontMaterial(7, 8), 0u);
  EXPECT_EQ(map.ReplaceBackMaterial(9, 1), 1u);
  EXPECT_EQ(Pairs(map), (PairCounts{{{2, 1}, 5}, {{4, 1}, 1}}));
  EXPECT_EQ(map.ReplaceBackMaterial(1, 3), 2u);
  EXPECT_EQ(Pairs(map), (PairCounts{{{2, 3}, 5}, {{4, 3}, 1}}));
}

TEST(FaceMaterials, MapCountsTotalsNotRuns) {
  Faces f({1, 1, 2, 1, 3, 3});
  // Without 'BKMT' the back is the front.
  EXPECT_EQ(f.Map(), (PairCounts{{{1, 1}, 3}, {{2, 2}, 1}, {{3, 3}, 2}}));
  CMaterialCountMap counts;
  EXPECT_EQ(f.list.GetMaterialsHashMap(&f.info, counts, true, true), 3u);
  EXPECT_EQ(Counts(counts), (MaterialCounts{{1, 6}, {2, 2}, {3, 4}}));
  EXPECT_EQ(f.list.GetMaterialsHashMap(&f.info, counts, false, true), 3u);
  EXPECT_EQ(Counts(counts), (MaterialCounts{{1, 3}, {2, 1}, {3, 2}}));
}

TEST(FaceMaterials, SkippedFacesAreNotCounted) {
  // Skipped faces, the first one included, take no part in the map.
  for (unsigned flag : {unsigned(FACE_INVALID), unsigned(FACE_UNDEFINED)}) {
    Faces f({4, 1, 4, 1, 2});
    f.list.SetBackFaceMaterial(0, 8);
    f.list.SetFaceFlags(0, flag, true);
    f.list.SetFaceFlags(3, flag, true);
    EXPECT_EQ(f.Map(), (PairCounts{{{1, 1}, 1}, {{4, 4}, 1}, {{2, 2}, 1}})) << flag;
  }
  Faces all({4, 4});
  all.list.SetFacesFlags(FACE_INVALID, true);
  EXPECT_TRUE(all.Map().empty());
  Faces none({});
  EXPECT_TRUE(none.Map().empty());
}

TEST(FaceMaterials, CountsNeverReportNone) {
  // A live face whose material is unset, with and without a back.
  Faces f({kNone, 2, kNone});
  f.list.SetBackFaceMaterial(2, 5);
  EXPECT_EQ(f.Map(), (PairCounts{{{kNone, kNone}, 1}, {{2, 2}, 1}, {{kNone, 5}, 1}}));
  CMaterialCountMap counts;
  for (bool withBack : {false, true}) {
    f.list.GetMaterialsHashMap(&f.info, counts, withBack, true);
    EXPECT_FALSE(counts.IsFound(kNone)) << withBack;
  }
  EXPECT_EQ(Counts(counts), (MaterialCounts{{2, 2}, {5, 1}}));
  // Without reset the counts add up.
  f.list.GetMaterialsHashMap(&f.info, counts, false, false);
  EXPECT_EQ(Counts(counts), (MaterialCounts{{2, 3}, {5, 1}}));
}

TEST(FaceMaterials, BackMaterialChunk) {
  Faces f({1, 2, 3});
  EXPECT_FALSE(f.list.HasBackFaceMaterials());
  EXPECT_EQ(f.list.GetBackFaceMaterial(1, false), kNone);
  EXPECT_EQ(f.list.GetBackFaceMaterial(1, true), 2u);
  f.list.SetBackFaceMaterial(1, 7);
  f.list.SetBackFaceMaterial(9, 7);  // beyond the faces: ignored
  EXPECT_TRUE(f.list.HasBackFaceMaterials());
  EXPECT_EQ(f.list.GetBackFaceMaterial(0, false), kNone);
  EXPECT_EQ(f.list.GetBackFaceMaterial(0, true), 1u);
  EXPECT_EQ(f.list.GetBackFaceMaterial(1, true), 7u);
  f.list.SetFaceFlags(2, FACE_INVALID, true);
  EXPECT_EQ(f.list.GetBackFaceMaterial(2, true), kNone);  // skipped front reads -1
  EXPECT_EQ(f.list.GetBackFaceMaterial(5, true), kNone);
  EXPECT_EQ(f.Map(), (PairCounts{{{1, 1}, 1}, {{2, 7}, 1}}));

  // Without list flag 0x200000 the map outlives the chunk.
  EXPECT_TRUE(f.list.RemoveBackFaceMaterials());
  EXPECT_FALSE(f.list.RemoveBackFaceMaterials());
  EXPECT_NE(f.list.GetMaterialMapCache(), nullptr);
  f.list.SetBackFaceMaterial(0, 3);
  f.list.SetFlag(static_cast<_FACELIST_PROPERTIES>(0x200000), true);
  EXPECT_TRUE(f.list.RemoveBackFaceMaterials());
  EXPECT_EQ(f.list.GetMaterialMapCache(), nullptr);
  f.Map();
  f.list.DeleteFBMaterialsHashMap();
  EXPECT_EQ(f.list.GetMaterialMapCache(), nullptr);
}

TEST(FaceMaterials, ReplaceMaterial) {
  Faces f({1, 2, 1, 3});
  f.list.SetBackFaceMaterial(3, 5);
  f.Map();
  EXPECT_FALSE(f.list.ReplaceMaterial(1, 1));
  EXPECT_FALSE(f.list.ReplaceMaterial(8, 9));
  // A material used only on a back side: only 'BKMT' changes.
  EXPECT_TRUE(f.list.ReplaceMaterial(5, 6));
  EXPECT_EQ(f.list.GetBackFaceMaterial(3, false), 6u);
  EXPECT_EQ(f.list.GetFaceMaterial(3), 3u);
  EXPECT_EQ(f.list.GetBackFaceMaterial(0, false), kNone);
  EXPECT_EQ(Pairs(*f.list.GetMaterialMapCache()), (PairCounts{{{1, 1}, 2}, {{2, 2}, 1}, {{3, 6}, 1}}));
  // Skipped faces are rewritten too; the map follows on both halves, so
  // (1, 1) becomes (2, 2) and joins the existing key.
  f.list.SetFaceFlags(2, FACE_INVALID, true);
  EXPECT_TRUE(f.list.ReplaceMaterial(1, 2));
  f.list.SetFaceFlags(2, FACE_INVALID, false);
  EXPECT_EQ(f.list.GetFaceMaterial(2), 2u);
  EXPECT_EQ(Pairs(*f.list.GetMaterialMapCache()), (PairCounts{{{2, 2}, 3}, {{3, 6}, 1}}));
}

TEST(FaceMaterials, CompareBackAndFront) {
  Faces f({5, 6});
  EXPECT_TRUE(f.list.CompareBackAndFrontMaterials(true, false, nullptr));  // no 'BKMT'
  f.list.SetBackFaceMaterial(1, 6);
  // Face 0 reads -1 in 'BKMT': the raw value is compared.
  EXPECT_FALSE(f.list.CompareBackAndFrontMaterials(true, false, nullptr));
  EXPECT_TRUE(f.list.HasBackFaceMaterials());
  f.list.SetBackFaceMaterial(0, 5);
  EXPECT_TRUE(f.list.CompareBackAndFrontMaterials(false, true, nullptr));
  EXPECT_TRUE(f.list.HasBackFaceMaterials());
  EXPECT_TRUE(f.list.CompareBackAndFrontMaterials(true, false, nullptr));
  EXPECT_FALSE(f.list.HasBackFaceMaterials());
  // A skipped face reads front -1 and matches a -1 back only.
  Faces s({5, 6});
  s.list.SetBackFaceMaterial(1, 6);
  s.list.SetFaceFlags(0, FACE_INVALID, true);
  EXPECT_TRUE(s.list.CompareBackAndFrontMaterials(false, false, nullptr));
}

namespace {

// A scene with material 1 mapping its diffuse texture from channel 0 on
// both sides, and material 2 from channel 0 in front and 1 at the back.
struct SceneFaces : Faces {
  C3DScene scene;
  C3DObject* object = nullptr;
  CGeomInfo objectInfo;

  // The object holds a share of the fixture's own lists.
  explicit SceneFaces(const std::vector<unsigned>& materials) : Faces(materials) {
    points.AddRef();
    list.AddRef();
    object = new C3DObject(&points, &list, nullptr);
    object->SetScene(&scene);
    objectInfo.Init(nullptr, object);
    for (unsigned int id : {1u, 2u}) {
      unsigned int wanted = id;
      C3DMaterial* material = scene.GetMaterials().CreateNewMaterial(wanted);
      material->AddMaterialMap(L"wood.jpg", 0, C3DMaterial::MAP_DIFFUSE, CMaterialMap::PROJECTION_UVW)
          ->SetChannelID(id - 1, false);
    }
  }
  ~SceneFaces() { DeleteMe(object); }
};

}  // namespace

TEST(FaceMaterials, DifferentFrontAndBackUVChannel) {
  SceneFaces one({1, 1});
  EXPECT_FALSE(one.list.HasDifferentFrontAndBackUVChannel(&one.objectInfo, C3DMaterial::MAP_DIFFUSE));
  SceneFaces two({1, 2});
  EXPECT_TRUE(two.list.HasDifferentFrontAndBackUVChannel(&two.objectInfo, C3DMaterial::MAP_DIFFUSE));
  EXPECT_FALSE(two.list.HasDifferentFrontAndBackUVChannel(&two.objectInfo, 3));  // no such map
  EXPECT_FALSE(two.list.HasDifferentFrontAndBackUVChannel(&two.info, C3DMaterial::MAP_DIFFUSE));  // no scene
  EXPECT_FALSE(two.list.HasDifferentFrontAndBackUVChannel(nullptr, C3DMaterial::MAP_DIFFUSE));
  // The back side of a pair is asked of its back material.
  SceneFaces back({7});
  back.list.SetBackFaceMaterial(0, 2);
  EXPECT_TRUE(back.list.HasDifferentFrontAndBackUVChannel(&back.objectInfo, C3DMaterial::MAP_DIFFUSE));
}

TEST(FaceMaterials, CompareWithTextureChannels) {
  SceneFaces same({1});
  same.list.SetBackFaceMaterial(0, 1);
  EXPECT_TRUE(same.list.CompareBackAndFrontMaterials(false, false, &same.objectInfo));
  // Different channel ids that name no channel of the object: the back
  // sides cannot be shown to repeat the front and are kept.
  SceneFaces split({2});
  split.list.SetBackFaceMaterial(0, 2);
  EXPECT_FALSE(split.list.CompareBackAndFrontMaterials(true, false, &split.objectInfo));
  EXPECT_TRUE(split.list.HasBackFaceMaterials());
  // Without info the texture channels are not looked at.
  EXPECT_TRUE(split.list.CompareBackAndFrontMaterials(false, false, nullptr));
}
