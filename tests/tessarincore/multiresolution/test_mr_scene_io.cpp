// Scenes written as multiresolution files: a tracked reduction encoded level
// by level, read back and replayed to the levels the reduced objects had.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../decimation/mr_test_objects.h"
#include "../decimation/scene_optimizer_test_support.h"
#include "3dqorl/scene/scene_io.h"
#include "3dqorl/scene/scene_node.h"
#include "qorltools/files/file_name_spec.h"
#include "tessarincore/decimation/mr_object_properties.h"
#include "tessarincore/decimation/multiresolution_object.h"
#include "tessarincore/decimation/track_contractions.h"
#include "tessarincore/multiresolution/mr_contractions_creator.h"
#include "tessarincore/multiresolution/mr_object.h"
#include "tessarincore/multiresolution/mr_object_encoder.h"
#include "tessarincore/multiresolution/mr_reader.h"
#include "tessarincore/multiresolution/mr_scene_io.h"
#include "tessarincore/multiresolution/mr_writer.h"
#include "3dqorl/scene/material.h"

using namespace opttest;

namespace {

namespace fs = std::filesystem;

// Objects reduced with these options carry a log of contractions; EveryLevel reads its length
// through GetTrackInfo and uses it as the bound of its walk.
constexpr unsigned int kTrack = SCENEOPTIMIZER_KEEP_SOURCE | SCENEOPTIMIZER_TRACK_CONTRACTIONS;
constexpr unsigned int kFaceRatio = MRRATIO_RATIO | MRRATIO_FACES;

// A scene of grids reduced completely with tracking, and its result scene.
struct Reduced {
  CSceneOptimizer optimizer{kTrack};
  C3DScene* scene;
  // Borrowed from the optimizer and not deleted here, so it and the pointers from Objects() are
  // good only while this struct lives. Objects() dereferences it at once, so tests check it for
  // null first.
  C3DScene* result = nullptr;

  explicit Reduced(const std::vector<int>& sizes) : Reduced(GridScene(sizes), kDefaultOptimizeMode) {}
  // Takes ownership of source: the destructor deletes it, so it must have no other owner.
  Reduced(C3DScene* source, OPTIMIZE_MODE_WORD mode) : scene(source) {
    optimizer.SetScene(*scene, false);
    optimizer.LockInitialization();
    optimizer.SetOptimizeMode(mode, true);
    optimizer.UnlockInitialization();
    bool cancelled = false;
    optimizer.Optimize(0.0, cancelled, MRRATIO_RATIO);
    result = optimizer.GetScene(CSceneOptimizer::SCENE_RESULT);
  }
  // The optimizer is cleaned while the scene it was given still exists, so Clean() cannot meet a
  // deleted scene.
  ~Reduced() {
    optimizer.Clean();
    DeleteMe(scene);
  }
  // Collects the multiresolution objects in the order of the node walk. The cast passes over other
  // kinds of object, and a result without a fitting one gives an empty vector, so tests check the
  // size before indexing.
  std::vector<CMultiresolutionObject1*> Objects() const {
    std::vector<CMultiresolutionObject1*> out;
    C3DNodePos pos = result->GetFirstNode(7, 1, nullptr, nullptr);
    C3DBaseObject* object = nullptr;
    while (result->GetNextNode(object, pos) != nullptr)
      if (auto* mr = dynamic_cast<CMultiresolutionObject1*>(object)) out.push_back(mr);
    return out;
  }
};

// Despite the name this is a whole folder, removed at the end with everything in it. The process
// id keeps test processes running side by side apart; two instances alive in one process need
// different names.
struct TempFile {
  fs::path path;
  explicit TempFile(const char* name)
      : path(fs::temp_directory_path() / (std::string("mrscene_") + name + "_" + std::to_string(::getpid()))) {
    // A folder left over under the same process id would bring old files into checks such as the
    // one that nothing was written.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempFile() { fs::remove_all(path); }
  std::wstring File(const char* name) const { return (path / name).wstring(); }
};

// A level as a set of triangles: each the positions of its corners, turned
// to start at its smallest corner (orientation kept), the set sorted.
using Triangle = std::array<float, 15>;  // corner positions, then their texture coordinates (u, v)

// Makes two lists comparable with == whatever the order of their faces and whichever corner each
// face starts at. If corner 2 is the smallest, first is 2 and the corners come out as 2, 0, 1.
// That is a rotation, so a face turned over still compares as different.
std::vector<Triangle> Canonical(std::vector<Triangle> faces) {
  for (Triangle& t : faces) {
    int first = 0;
    for (int j = 1; j < 3; ++j)
      if (std::lexicographical_compare(t.begin() + 3 * j, t.begin() + 3 * j + 3, t.begin() + 3 * first,
                                       t.begin() + 3 * first + 3))
        first = j;
    // Needs no initial values: the loops fill all 15, three positions of three floats and three
    // texture pairs. A second array is needed because t is still being read while the corners
    // move.
    Triangle turned;
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) turned[size_t(3 * j + k)] = t[size_t(3 * ((first + j) % 3) + k)];
      // The pair of corner j lies at 9 + 2 * j, so corner 2 has places 13 and 14. It moves with
      // its position but has no say in which corner comes first.
      for (int k = 0; k < 2; ++k) turned[size_t(9 + 2 * j + k)] = t[size_t(9 + 2 * ((first + j) % 3) + k)];
    }
    t = turned;
  }
  std::sort(faces.begin(), faces.end());
  return faces;
}

// Reads the level the object stands at now, so the result depends on the last SetObjectRatio.
// Coordinates are kept as they are, and levels are compared without a tolerance.
std::vector<Triangle> LevelOf(CMultiresolutionObject1& mr) {
  std::vector<Triangle> out;
  const C3DFaceList& faces = *mr.GetFaceList();
  const C3DPointList& points = *mr.GetPointList();
  for (unsigned int f = 0; f < faces.GetSize(); ++f) {
    // Faces outside the current level are still in the list, marked as skipped.
    if (faces.IsFaceSkipped(f)) continue;
    int count = 0;
    const int* corners = faces.GetIndexes(f, count);
    // The texture part stays zero when there is no such channel, as in the overload for decoded
    // objects, so objects without texture coordinates can still be compared.
    Triangle t{};
    for (int j = 0; j < 3 && j < count; ++j) {
      const C3DTPoint<float>* p = points[corners[j]];
      t[size_t(3 * j)] = p->x, t[size_t(3 * j + 1)] = p->y, t[size_t(3 * j + 2)] = p->z;
    }
    // Only the first UVW channel is compared. It has its own face list and points; face f there
    // belongs to face f of the geometry, so the same f indexes both.
    if (const CChannel* uv = mr.GetChannels() != nullptr ? mr.GetChannels()->GetChannelByIndex(0, CHANNEL_UVW, false)
                                                          : nullptr) {
      int n = 0;
      const int* c = uv->GetFaceList()->GetIndexes(f, n);
      for (int j = 0; j < 3 && j < n; ++j) {
        const auto* value = static_cast<const CUVWPoint*>(uv->GetPointList()->ElementAt(c[j]));
        t[size_t(9 + 2 * j)] = value->u, t[size_t(10 + 2 * j)] = value->v;
      }
    }
    out.push_back(t);
  }
  return Canonical(out);
}

// No skip test is needed here, because the face list of a decoded object is taken as just its
// current level.
std::vector<Triangle> LevelOf(const CMRObject& decoded) {
  std::vector<Triangle> out;
  for (unsigned int f = 0; f < decoded.GetFaces().GetSize(); ++f) {
    Triangle t{};
    for (int j = 0; j < 3; ++j) {
      const MRPoint& p = decoded.GetPoints()[decoded.GetFaces()[f].v[j]];
      t[size_t(3 * j)] = p.x, t[size_t(3 * j + 1)] = p.y, t[size_t(3 * j + 2)] = p.z;
      // Channel faces run parallel to the object's faces but index the channel's own points, where
      // x and y hold u and v.
      if (decoded.GetUVChannelNbr() > 0) {
        const CMRChannel& uv = decoded.GetUVChannel(0);
        const MRPoint& value = uv.points[uv.faces[f].v[j]];
        t[size_t(9 + 2 * j)] = value.x, t[size_t(10 + 2 * j)] = value.y;
      }
    }
    out.push_back(t);
  }
  return Canonical(out);
}

// The levels of the reduced object from its coarsest, one split at a time.
std::vector<std::vector<Triangle>> EveryLevel(CMultiresolutionObject1& mr) {
  constexpr unsigned int kStep = MRRATIO_AT_MOST | MRRATIO_POINTS | MRRATIO_NO_CORRECTION | MRRATIO_OBJECT_RATIO |
                                 MRRATIO_IGNORE_LOCK;
  std::vector<std::vector<Triangle>> levels;
  // Starting at the coarsest level puts it at the front of the vector and the finest at the back,
  // an order ExpectLevelsOf relies on.
  mr.SetObjectRatio(0.0, 0, kStep);
  levels.push_back(LevelOf(mr));
  for (int e = 0; e < mr.GetTrackInfo()->GetContractionCount(); ++e) {
    int faces = 0, points = 0, after = 0;
    mr.GetCurrentSize(faces, points);
    // Asking for one point more than there are now brings the next split: an object at 12 points
    // is asked for 13.
    mr.SetObjectRatio(0.0, points + 1, kStep);
    mr.GetCurrentSize(faces, after);
    // No growth means there is nothing left to split; going on would only append copies of the
    // last level.
    if (after <= points) break;
    levels.push_back(LevelOf(mr));
  }
  return levels;
}

// The coarsest and the full level match, and every level the file stops at
// is one of the reduced object's.
void ExpectLevelsOf(CMultiresolutionObject1& mr, CMRObject& decoded) {
  // The decoded object must already be built, up to BuildEnd. Both objects are moved by the
  // checks, so neither keeps the level it came with.
  const std::vector<std::vector<Triangle>> levels = EveryLevel(mr);
  decoded.SetObjectRatio(0.0, 0, MRRATIO_RATIO);
  EXPECT_EQ(LevelOf(decoded), levels.front());
  // Upwards through the file's levels, each one of the object's, each
  // further on than the one before.
  size_t reached = 0;
  int checked = 0, maxFaces = 0, maxPoints = 0;
  decoded.GetMaxSize(maxFaces, maxPoints);
  // Steps of 7 points sample the levels. With 36 points the targets are 1, 8, 15, 22 and 29, which
  // makes five checks; an object of fewer than 23 points would give at most three and fail the
  // count below.
  for (int points = 1; points < maxPoints; points += 7) {
    decoded.SetObjectRatio(0.0, points, 0);
    // The search starts at the level found last, not after it, because neighbouring targets may
    // land on the same level of the file. A step back to a coarser level is not found and fails.
    const auto found = std::find(levels.begin() + std::ptrdiff_t(reached), levels.end(), LevelOf(decoded));
    // A failed ASSERT returns from this helper only, which therefore has to be void; the calling
    // test goes on.
    ASSERT_NE(found, levels.end()) << "points " << points;
    reached = size_t(found - levels.begin());
    ++checked;
  }
  EXPECT_GT(checked, 3);
  // The walk must have left the coarsest level, and since its targets stay below maxPoints it must
  // not have arrived at the full one. A file holding a single level would fail here.
  EXPECT_GT(reached, 0u);
  EXPECT_LT(reached, levels.size() - 1);
  decoded.SetObjectRatio(1.0, 0, MRRATIO_RATIO);
  EXPECT_EQ(LevelOf(decoded), levels.back());
}

}  // namespace

TEST(MultiresolutionSceneFile, EveryLevelOfTheLogReplaysFromTheFile) {
  // Two objects of different sizes, so that a mix-up between them would show as levels that do not
  // match.
  Reduced reduced({9, 5});
  ASSERT_NE(reduced.result, nullptr);
  auto objects = reduced.Objects();
  ASSERT_EQ(objects.size(), 2u);
  // The objects stand at some level; writing leaves them there.
  objects[0]->SetObjectRatio(0.3, 0, kFaceRatio);
  int faces = 0, points = 0;
  objects[0]->GetCurrentSize(faces, points);

  TempFile dir("levels");
  const std::wstring path = dir.File("scene.mr");
  ASSERT_TRUE(MRSaveScene(*reduced.result, path.c_str()));
  int facesAfter = 0, pointsAfter = 0;
  objects[0]->GetCurrentSize(facesAfter, pointsAfter);
  EXPECT_EQ(facesAfter, faces);
  EXPECT_EQ(pointsAfter, points);

  CMRReader* reader = new CMRReader;
  ASSERT_TRUE(reader->LoadMR(path.c_str(), nullptr, dir.File("x").c_str()));
  ASSERT_EQ(reader->GetMRCount(), 2u);
  ASSERT_TRUE(reader->BuildBegin());
  // The reader is given the addresses of these elements, so the vector has its final size from the
  // start; growing it later could move them.
  std::vector<CMRObject> decoded(2);
  // The reader counts objects from 1, the vector from 0. Comparing with objects[i] below relies on
  // the file storing them in the order in which Objects() finds them.
  for (unsigned int i = 0; i < 2; ++i) ASSERT_TRUE(reader->BuildAddObject(i + 1, &decoded[i]));
  ASSERT_TRUE(reader->BuildEnd(0));
  for (size_t i = 0; i < 2; ++i) ExpectLevelsOf(*objects[i], decoded[i]);
  decoded.clear();
  DeleteMe(reader);
}

TEST(MultiresolutionSceneFile, TextureCoordinatesFollowEveryLevel) {
  auto* source = new C3DScene;
  AddObject(*source, mrtest::ExtObject(mrtest::QuadGrid(8), true).release());
  // Texture coordinates kept and protected.
  Reduced reduced(source, kDefaultOptimizeMode | 0x400 | 0x800);
  ASSERT_NE(reduced.result, nullptr);
  auto objects = reduced.Objects();
  ASSERT_EQ(objects.size(), 1u);
  TempFile dir("uv");
  const std::wstring path = dir.File("uv.mr");
  ASSERT_TRUE(MRSaveScene(*reduced.result, path.c_str()));
  CMRReader* reader = new CMRReader;
  ASSERT_TRUE(reader->LoadMR(path.c_str(), nullptr, dir.File("x").c_str()));
  ASSERT_TRUE(reader->BuildBegin());
  {
    CMRObject decoded;
    ASSERT_TRUE(reader->BuildAddObject(1, &decoded));
    ASSERT_TRUE(reader->BuildEnd(0));
    decoded.SetObjectRatio(1.0, 0, MRRATIO_RATIO);
    // Checked before the levels: without a channel LevelOf leaves zeros for the decoded object,
    // and the failing comparisons would not say why.
    ASSERT_EQ(decoded.GetUVChannelNbr(), 1u);
    ExpectLevelsOf(*objects[0], decoded);
  }
  DeleteMe(reader);
}

TEST(MultiresolutionSceneFile, NodesNameTheirObjectsAndSharedObjectsAreStoredOnce) {
  Reduced reduced({6});
  ASSERT_NE(reduced.result, nullptr);
  // A second node showing the same object.
  C3DSceneNode* first = reduced.result->GetChildNode(reduced.result->GetRoot());
  ASSERT_NE(first, nullptr);
  first->SetName(L"grid");
  C3DSceneNode* second = reduced.result->CreateInstance(first);
  ASSERT_NE(second, nullptr);
  second->SetName(L"copy");
  reduced.result->AddNode(nullptr, second, true);

  TempFile dir("nodes");
  const std::wstring path = dir.File("nodes.mr");
  ASSERT_TRUE(MRSaveScene(*reduced.result, path.c_str()));
  CMRReader* reader = new CMRReader;
  ASSERT_TRUE(reader->LoadMR(path.c_str(), nullptr, dir.File("x").c_str()));
  EXPECT_EQ(reader->GetMRCount(), 1u);
  CCustomData nodes;
  ASSERT_TRUE(reader->GetNodesData(nodes));
  ASSERT_EQ(reader->GetNodeCount(nodes), 2u);
  std::vector<std::wstring> names;
  for (unsigned int i = 0; i < 2; ++i) {
    CCustomData node;
    MRNodeType type = 0;
    unsigned int parent = 0;
    ASSERT_TRUE(reader->GetNode(nodes, i, node, type, parent));
    EXPECT_EQ(type, MRNODE_OBJECT);
    // Nodes are indexed from 0 but objects are numbered from 1, so both nodes must name object 1.
    EXPECT_EQ(reader->GetNodeMRObjectID(node), 1u);
    names.push_back(static_cast<const wchar_t*>(reader->GetNodeName(node)));
  }
  // The order of the nodes in the file is not part of the check, so the names are sorted first.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"copy", L"grid"}));
  DeleteMe(reader);
}

TEST(MultiresolutionSceneFile, AFileReadsBackAsASceneAtTheLevelsItOpensAt) {
  Reduced reduced({7});
  ASSERT_NE(reduced.result, nullptr);
  auto objects = reduced.Objects();
  ASSERT_EQ(objects.size(), 1u);
  // A level found for the object becomes the level the file opens at.
  objects[0]->SetObjectRatio(0.4, 0, kFaceRatio);
  int faces = 0, points = 0;
  objects[0]->GetCurrentSize(faces, points);
  // The target is a number of points while the level was chosen by a share of faces;
  // GetCurrentSize supplies the one for the other.
  objects[0]->SetMagicTarget(unsigned(points));
  const std::vector<Triangle> level = LevelOf(*objects[0]);
  C3DSceneNode* first = reduced.result->GetChildNode(reduced.result->GetRoot());
  ASSERT_NE(first, nullptr);
  first->SetName(L"grid");
  TempFile dir("read");
  const std::wstring path = dir.File("read.mr");
  ASSERT_TRUE(MRSaveScene(*reduced.result, path.c_str()));

  // C3DIo is given only a path and flags, so the format has to be registered before Read().
  CMRSceneIo::Register();
  C3DIo io(CFileNameSpec(path.c_str(), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  C3DScene* scene = io.Read();
  // Taken back before the first check, so that a failing ASSERT cannot leave the format registered
  // for later tests.
  CMRSceneIo::Unregister();
  ASSERT_NE(scene, nullptr);
  C3DSceneNode* node = scene->GetChildNode(scene->GetRoot());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(node->GetName())), L"grid");
  auto* object = dynamic_cast<C3DObject*>(node->GetGeomObject());
  ASSERT_NE(object, nullptr);
  std::vector<Triangle> read;
  for (unsigned int f = 0; f < object->GetFaceList()->GetSize(); ++f) {
    int count = 0;
    const int* corners = object->GetFaceList()->GetIndexes(f, count);
    ASSERT_EQ(count, 3);
    // Only positions are read here. The texture part stays zero, as it does in level for a grid
    // without texture coordinates.
    Triangle t{};
    for (int j = 0; j < 3; ++j) {
      const C3DTPoint<float>* p = (*object->GetPointList())[corners[j]];
      t[size_t(3 * j)] = p->x, t[size_t(3 * j + 1)] = p->y, t[size_t(3 * j + 2)] = p->z;
    }
    read.push_back(t);
  }
  EXPECT_EQ(Canonical(read), level);
  DeleteMe(scene);
  // Bytes that are no multiresolution file are refused.
  std::ofstream(dir.path / "bad.mr") << "not a file of levels";
  // The stream above is a temporary that closes at the end of its statement, so the text is
  // written before the file is opened here.
  EXPECT_EQ(MRReadScene((dir.path / "bad.mr").wstring().c_str()), nullptr);
}

// The one object of a file decoded, read false when the file is not that.
struct OneObjectFile {
  CMRReader* reader = new CMRReader;
  CMRObject object;
  bool read = false;
  OneObjectFile(const std::wstring& path, const std::wstring& scratch) {
    // The chain stops at the first step that fails, so nothing is built for a file with no object
    // or with several. A test has to check read before it uses object.
    read = reader->LoadMR(path.c_str(), nullptr, scratch.c_str()) && reader->GetMRCount() == 1 &&
           reader->BuildBegin() && reader->BuildAddObject(1, &object) && reader->BuildEnd(0);
  }
  // Members are destroyed after this body, so object outlasts the struct's own hold on the reader.
  ~OneObjectFile() { DeleteMe(reader); }
};

TEST(MultiresolutionSceneFile, APlainObjectIsStoredAsItsOneLevel) {
  ScenePtr scene(GridScene({4}));
  TempFile dir("plain");
  const std::wstring path = dir.File("plain.mr");
  ASSERT_TRUE(MRSaveScene(*scene, path.c_str()));
  OneObjectFile file(path, dir.File("x"));
  ASSERT_TRUE(file.read);
  CMRObject& decoded = file.object;
  decoded.SetObjectRatio(1.0, 0, MRRATIO_RATIO);
  // A grid of size 4 has 5 * 5 = 25 points and 4 * 4 * 2 = 32 triangles.
  EXPECT_EQ(decoded.GetPoints().GetSize(), 25u);
  EXPECT_EQ(decoded.GetFaces().GetSize(), 32u);
  // Nothing less than the whole object exists.
  EXPECT_EQ(decoded.SetObjectRatio(0.0, 3, 0), 25);
}

TEST(MultiresolutionSceneFile, APlainObjectOfPolygonsIsStoredInTriangles) {
  // A quad and a pentagon: the file holds triangles only, all of them.
  ScenePtr scene(new C3DScene);
  AddObject(*scene, new C3DExtObject(dectest::MakePoints({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0},
                                                          {3, 0, 0}, {3.5f, 1, 0}, {2.5f, 2, 0}, {1.5f, 1, 0}})
                                         .release(),
                                     dectest::MakeFaces({{0, 1, 2, 3}, {4, 5, 6, 7, 8}}).release(), nullptr));
  TempFile dir("polygons");
  const std::wstring path = dir.File("polygons.mr");
  CXTString<wchar_t> error;
  ASSERT_TRUE(MRSaveScene(*scene, path.c_str(), &error));
  OneObjectFile file(path, dir.File("x"));
  ASSERT_TRUE(file.read);
  file.object.SetObjectRatio(1.0, 0, MRRATIO_RATIO);
  // A polygon of n corners makes n - 2 triangles: 2 for the quad and 3 for the pentagon, 5 in all.
  EXPECT_EQ(file.object.GetFaces().GetSize(), 5u);
}

TEST(MultiresolutionSceneFile, ASceneWithoutPolygonObjectsWritesNothing) {
  ScenePtr scene(new C3DScene);
  TempFile dir("empty");
  const std::wstring path = dir.File("empty.mr");
  CXTString<wchar_t> error;
  EXPECT_FALSE(MRSaveScene(*scene, path.c_str(), &error));
  EXPECT_FALSE(fs::exists(dir.path / "empty.mr"));
  // The cause is the real one.
  EXPECT_EQ(error.Find(L"full"), -1);
  // An empty message would pass the search above as well, so it is ruled out separately.
  EXPECT_FALSE(error.IsEmpty());
}

// A material's colours go into its record of the file as ambient (0),
// diffuse (1) and specular (2) colours of four floats, each byte over 255,
// and come back as the same bytes.
TEST(MultiresolutionSceneFile, MaterialsKeepTheirColours) {
  ScenePtr scene(GridScene({4}));
  // Filled in by CreateNewMaterial; the same id then ties together the faces, the record in the
  // file and the material read back.
  unsigned int id = kNoMaterialID;
  C3DMaterial* material = scene->GetMaterials().CreateNewMaterial(id);
  ASSERT_NE(material, nullptr);
  material->SetName(L"paint");
  material->SetAmbientColor(0, CRGBColor(0, 255, 0, 255));
  material->SetDiffuseColor(0, CRGBColor(255, 0, 51, 255));
  // The fourth component is 204 and not 255, so a lost alpha would show. A byte of 51 is stored as
  // 51 / 255 = 0.2.
  material->SetSpecularColor(0, CRGBColor(51, 102, 153, 204));
  C3DObject* grid = Objects(*scene)[0];
  for (unsigned int f = 0; f < grid->GetFaceList()->GetSize(); ++f) grid->GetFaceList()->SetFaceMaterial(f, id);
  TempFile dir("colours");
  const std::wstring path = dir.File("colours.mr");
  ASSERT_TRUE(MRSaveScene(*scene, path.c_str()));

  using Bytes = std::vector<unsigned char>;
  // Comparing raw bytes fixes the stored form itself; the read at the end of the test shows only
  // that writing and reading agree.
  const Bytes ambient{0, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0x80, 0x3F};
  const Bytes diffuse{0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0xCD, 0xCC, 0x4C, 0x3E, 0, 0, 0x80, 0x3F};
  const Bytes specular{0xCD, 0xCC, 0x4C, 0x3E, 0xCD, 0xCC, 0xCC, 0x3E, 0x9A, 0x99, 0x19, 0x3F, 0xCD, 0xCC, 0x4C, 0x3F};
  {
    CMRReader* reader = new CMRReader;
    ASSERT_TRUE(reader->LoadMR(path.c_str(), nullptr, nullptr));
    CCustomData materials, record;
    ASSERT_TRUE(reader->GetMaterialsData(materials));
    ASSERT_EQ(reader->GetMaterialCount(materials), 1u);
    unsigned int stored = 0;
    CXTString<wchar_t> name;
    ASSERT_TRUE(reader->GetMaterial(materials, 0, record, stored, name));
    EXPECT_EQ(stored, id);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(name)), L"paint");
    // The attribute number goes into the low byte of the key, so the three keys differ only there.
    for (const auto& [attribute, bytes] : {std::pair{0u, ambient}, std::pair{1u, diffuse}, std::pair{2u, specular}}) {
      SCOPED_TRACE(attribute);
      EXPECT_EQ(record.GetDataSize((0x434F4C00u | attribute)), 16u);
      Bytes read(16);
      ASSERT_TRUE(record.GetBinary((0x434F4C00u | attribute), read.data(), 16));
      EXPECT_EQ(read, bytes);
    }
    DeleteMe(reader);
  }
  C3DScene* again = MRReadScene(path.c_str());
  ASSERT_NE(again, nullptr);
  const C3DMaterial* back = again->GetMaterials().FindByID(id);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetAmbientColor(0, false).GetRGBA(), CRGBColor(0, 255, 0, 255).GetRGBA());
  EXPECT_EQ(back->GetDiffuseColor(0, false).GetRGBA(), CRGBColor(255, 0, 51, 255).GetRGBA());
  EXPECT_EQ(back->GetSpecularColor(0).GetRGBA(), CRGBColor(51, 102, 153, 204).GetRGBA());
  DeleteMe(again);
}

// A file whose materials carry no colours (as files were written before)
// gives them the colours of a new material; colours outside 0 to 1 are
// held to it.
TEST(MultiresolutionSceneFile, MaterialsWithoutColoursOrWithForeignOnesRead) {
  ScenePtr scene(GridScene({3}));
  unsigned int plainId = kNoMaterialID, odd = kNoMaterialID;
  // The colours of a fresh material are noted here as the values expected when the file holds
  // none.
  const CRGBColor ambient = scene->GetMaterials().CreateNewMaterial(plainId)->GetAmbientColor(0, false);
  const CRGBColor diffuse = scene->GetMaterials().FindByID(plainId)->GetDiffuseColor(0, false);
  scene->GetMaterials().CreateNewMaterial(odd);
  C3DObject* grid = Objects(*scene)[0];
  TempFile dir("nocolours");
  const std::wstring path = dir.File("old.mr");
  // The file is put together with the writer directly, which leaves the choice of stored colours
  // to the test.
  CMRWriter* writer = new CMRWriter;
  writer->SetFlags(MRMGR_SINGLE_FILE | MRMGR_NO_SHELL_DATA | MRMGR_NO_BITMAPS, true);
  writer->CollectBegin();
  // The node refers to its object by the number returned here, so the object has to be added
  // first.
  const unsigned int number = writer->SetMRData(MREncodeObject(*grid), writer->GetInterleavedBucketSize());
  writer->SetNodeName(writer->AddNode(MRNODE_OBJECT, 0xFFFFFFFFu, number), L"grid");
  writer->AddMaterial(plainId, L"plain");
  const unsigned int foreign = writer->AddMaterial(odd, L"foreign");
  writer->SetMaterialColor(foreign, 1, MRColor{{std::nanf(""), 7.0f, -3.0f, 0.5f}});
  ASSERT_TRUE(writer->CollectEnd());
  ASSERT_TRUE(writer->SaveMR(path.c_str()));
  DeleteMe(writer);
  C3DScene* read = MRReadScene(path.c_str());
  ASSERT_NE(read, nullptr);
  const C3DMaterial* plain = read->GetMaterials().FindByID(plainId);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetAmbientColor(0, false).GetRGBA(), ambient.GetRGBA());
  EXPECT_EQ(plain->GetDiffuseColor(0, false).GetRGBA(), diffuse.GetRGBA());
  const C3DMaterial* held = read->GetMaterials().FindByID(odd);
  ASSERT_NE(held, nullptr);
  // Not a number becomes 0, 7 is held to 1 and gives 255, -3 is held to 0, and 0.5 * 255 = 127.5
  // is rounded up to 128.
  EXPECT_EQ(held->GetDiffuseColor(0, false).GetRGBA(), CRGBColor(0, 255, 0, 128).GetRGBA());
  DeleteMe(read);
}
