// The preparation of a scene for writing: the working copy and the caller's
// scene, each step the export options ask for with its log, the format's
// limits, materials and names, and a native file written through the
// driver that reads back equal.
#include <gtest/gtest.h>
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "3dqorl/objects/camera.h"
#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/objects/object_creator.h"
#include "3dqorl/objects/patch.h"
#include "3dqorl/scene/keyframe.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/native_scene_io.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_io.h"
#include "../objects/object_test_support.h"

using objecttest::AddUVW;
using objecttest::MakeObject;

namespace {

namespace fs = std::filesystem;
using String = CXTString<wchar_t>;

// Each wide character is cut to a single char, so only plain ASCII names come through unchanged. A
// null text gives an empty string, which lets names be compared without a check first.
std::string Narrow(const String& text) {
  std::string s;
  for (const wchar_t* p = text; p && *p; ++p) s += char(*p);
  return s;
}

// Widens char by char, the reverse of Narrow for ASCII text only. Paths and names used with it
// should stay within ASCII.
String Wide(const std::string& s) { return String(std::wstring(s.begin(), s.end()).c_str()); }

// Holds one scene for the length of a test and gives it back through DeleteMe, also when a failing
// ASSERT leaves the test early. It accepts null, as a failed read may return it, so such tests
// check the scene member before using the arrow. Copying is deleted because two holders would
// release the same scene twice.
struct SceneRef {
  C3DScene* scene;
  explicit SceneRef(C3DScene* s = C3DScene::Create()) : scene(s) {}
  ~SceneRef() {
    if (scene) DeleteMe(scene);
  }
  SceneRef(const SceneRef&) = delete;
  SceneRef& operator=(const SceneRef&) = delete;
  C3DScene* operator->() const { return scene; }
  C3DScene& operator*() const { return *scene; }
};

// Wraps the object in a new node and hangs it below parent, or at the top level when parent is
// null. The returned node stays valid as long as the scene keeps it, so a test can set flags or
// keys on it afterwards, but not after a step that removes it.
C3DSceneNode* Add(C3DScene& scene, C3DSceneNode* parent, const wchar_t* name, C3DBaseObject* object) {
  auto* node = new C3DSceneNode(object);
  node->SetName(name);
  scene.AddNode(parent, node, true);
  return node;
}

// A triangle at x whose face has material id.
C3DObject* Triangle(float x = 0, unsigned int material = 0) {
  C3DObject* object = objecttest::Triangle(x);
  object->GetFaceList()->SetFaceMaterial(0, material);
  return object;
}

// A unit square as one quadrangle.
C3DObject* Quad() { return MakeObject({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {{0, 1, 2, 3}}); }

// A polygon object of n points, all on one triangle fan.
C3DObject* Fan(int n) {
  // Spreads the points over rows of 100, so point 250 lies at (50, 2, 0) and no two coincide. From
  // the third point on each adds one triangle, which gives n - 2 faces: Fan(40) has 38 faces and
  // Fan(70000) has 69998. The tests use it for its counts, not for its shape.
  std::vector<float> xyz;
  std::vector<std::vector<int>> faces;
  for (int i = 0; i < n; ++i) {
    xyz.insert(xyz.end(), {float(i % 100), float(i / 100), 0});
    if (i >= 2) faces.push_back({0, i - 1, i});
  }
  return MakeObject(xyz, faces);
}

// A creator that makes a patch of every geometric object.
class CPatchCreator : public C3DObjectCreator {
 public:
  // The source object is ignored: whatever is copied, the result starts as a new patch. Setting
  // copyGeometry asks the copy to carry the geometry over into it.
  C3DBaseObject* GetNewObjectFrom(const C3DBaseObject*, bool& copyGeometry) override {
    copyGeometry = true;
    return GetNewPatchObject();
  }
};

// Takes over the mesh: it is released once the patch has been made, so the caller may go on only
// with the returned object.
C3DBaseObject* PatchOf(C3DObject* mesh) {
  CPatchCreator creator;
  C3DBaseObject* patch = mesh->Copy(0, &creator);
  DeleteMe(mesh);
  return patch;
}

// Writes the matrix as a key at time 0, the same time at which the tests read it back with
// GetNodeTM. The cast is unchecked and holds only because the key is created with the matrix key's
// own id.
void SetMatrix(C3DSceneNode* node, const C4x4TMatrix<float>& m) {
  static_cast<C3DMatrixKey*>(node->CreateKey(0, kKeyIDMatrix))->SetMatrix(m);
}

// Sets only the last column and leaves the rest to the default constructor, which therefore has to
// give an identity matrix. The translation sits in m[row][3].
C4x4TMatrix<float> Translation(float x, float y, float z) {
  C4x4TMatrix<float> m;
  m.m[0][3] = x, m.m[1][3] = y, m.m[2][3] = z;
  return m;
}

// Returns the first match in iteration order, so with duplicate names the later nodes can't be
// reached this way. Null means that no node has the name, which the tests use to show that one was
// removed.
C3DSceneNode* Find(C3DScene& scene, const char* name) {
  C3DNodePos pos = scene.GetFirstNode(~0u, C3DScene::iterNoObject, nullptr, nullptr);
  while (C3DSceneNode* node = scene.GetNextNode(pos))
    if (Narrow(node->GetName()) == name) return node;
  return nullptr;
}

// The names of the nodes in iteration order, with their children in
// parentheses.
std::string Shape(const C3DSceneNode* parent) {
  // Goes down recursively and puts a space before each sibling but the first. A node "big" with
  // one child followed by "small" reads "big(small child) small". Names are not quoted, so a name
  // with a space looks like two siblings; expected strings have to be read with that in mind.
  std::string out;
  for (const C3DSceneNode* c = parent->GetFirstChildNode(); c; c = c->GetNextSiblingNode()) {
    if (!out.empty()) out += " ";
    out += Narrow(c->GetName());
    if (c->GetFirstChildNode()) out += "(" + Shape(c) + ")";
  }
  return out;
}

// Keeps the lines whose level shares a bit with the mask, in the order they were logged. Tests
// that compare the whole result therefore also check the order of the steps and that nothing else
// was reported.
std::vector<std::string> Log(const CSceneExportOptions& options, unsigned int levels = 7) {
  std::vector<std::string> lines;
  const CIoOptions::CLog log = options.GetLog();
  for (int i = 0; i < log.GetSize(); ++i)
    if (log[i].level & levels) lines.push_back(Narrow(log[i].text));
  return lines;
}

// Looks for one complete line and ignores the others. It suits tests where further steps may log
// as well; it says nothing about order or repetition.
bool Logged(const CSceneExportOptions& options, const std::string& line) {
  for (const std::string& l : Log(options))
    if (l == line) return true;
  return false;
}

// Uses the static overload, which runs the steps on the given scene itself. Tests that call it
// look for the results in their own scene and have no working copy to release.
bool Prepare(C3DScene& scene, CSceneExportOptions& options) { return C3DScene::InitExport(options, &scene); }

// Folds each node's object checksum and its matrix at time 0 into one number that depends on the
// node order. A node without an object counts as 0, and matrix entries are taken in thousandths,
// so smaller changes can go unnoticed. Names and flags are not read here, which is why tests
// compare Shape or the file name as well.
unsigned int Checksum(C3DScene& scene) {
  unsigned int sum = 0;
  C3DNodePos pos = scene.GetFirstNode(~0u, C3DScene::iterNoObject, nullptr, nullptr);
  while (C3DSceneNode* node = scene.GetNextNode(pos)) {
    sum = sum * 31 + (node->GetBaseObject() ? node->GetBaseObject()->GetChecksum(0x10) : 0);
    C4x4TMatrix<float> m;
    node->GetNodeTM(0, m, false);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) sum = sum * 7 + unsigned(m.m[r][c] * 1000);
  }
  return sum;
}

// Null both for a missing node and for one without geometry. Tests that use the result directly
// rely on the node being there.
C3DGeomObject* GeomOf(C3DScene& scene, const char* name) {
  C3DSceneNode* node = Find(scene, name);
  return node ? node->GetGeomObject() : nullptr;
}

// A folder of its own below the temporary folder, removed at the end.
struct TempFolder {
  // The process id keeps test programs that run at the same time apart. Within one process the
  // name is the same each time, so two of these must not be alive together: the first to end would
  // delete the other's files.
  fs::path path = fs::temp_directory_path() / ("scene_export_" + std::to_string(getpid()));
  TempFolder() { fs::create_directories(path); }
  ~TempFolder() { fs::remove_all(path); }
  // Only builds the path; neither the file nor a subfolder in the name is created.
  String File(const std::string& name) const { return Wide((path / name).string()); }
};

}  // namespace

// ---------------------------------------------------------------------------
// The working copy

TEST(SceneExport, TheWorkingCopyIsReleasedAndTheCallersSceneStaysAsItWas) {
  SceneRef scene;
  C3DSceneNode* quad = Add(*scene, nullptr, L"quad", Quad());
  SetMatrix(quad, Translation(1, 2, 3));
  Add(*scene, nullptr, L"hidden", Triangle())->SetFlag(SCENE_NODE_HIDDEN, true);
  // Taken before the export, as the reference for the caller's scene once the steps have run and
  // the copy is released.
  const unsigned int before = Checksum(*scene);

  // Both steps change data that Checksum covers: triangulation changes the faces, and global
  // coordinates move the matrix into the points. If the copy shared its objects with the caller's
  // scene while being changed, the comparison at the end would show it.
  CSceneExportOptions options(EXPORT_TRIANGULATE | EXPORT_GLOBAL_COORDINATES);
  options.SetTargetPath(L"/tmp/out.3dif");
  C3DScene* work = scene->InitExport(options);
  ASSERT_NE(work, nullptr);
  EXPECT_NE(work, scene.scene);
  EXPECT_EQ(options.GetExportScene(), work);
  // The copy carries the target path as its file name, although nothing has been written at that
  // point.
  const String file = work->GetFilename();
  EXPECT_EQ(Narrow(file), "/tmp/out.3dif");
  EXPECT_EQ(Shape(work->GetRoot()), "quad");
  EXPECT_EQ(GeomOf(*work, "quad")->GetFaceNbr(), 2u);
  C3DScene::ReleaseExport(options);
  EXPECT_EQ(options.GetExportScene(), nullptr);
  C3DScene::ReleaseExport(options);  // nothing held: nothing happens

  // The hidden node was dropped from the copy only, and the quadrangle is still one face here
  // while the copy had two triangles.
  EXPECT_EQ(Shape(scene->GetRoot()), "quad hidden");
  EXPECT_EQ(GeomOf(*scene, "quad")->GetFaceNbr(), 1u);
  EXPECT_EQ(Checksum(*scene), before);
}

TEST(SceneExport, TheSceneItselfIsPreparedWhenTheOptionsSaySo) {
  SceneRef scene;
  Add(*scene, nullptr, L"quad", Quad());
  CSceneExportOptions options(EXPORT_SCENE_ITSELF | EXPORT_TRIANGULATE);
  // With this flag the scene passed in is also the one returned, and the options hold nothing.
  // ReleaseExport must then leave it alone: the reference count stays 1, so the release by
  // SceneRef is the last one.
  EXPECT_EQ(scene->InitExport(options), scene.scene);
  EXPECT_EQ(options.GetExportScene(), nullptr);
  EXPECT_EQ(GeomOf(*scene, "quad")->GetFaceNbr(), 2u);
  C3DScene::ReleaseExport(options);
  EXPECT_EQ(scene->GetRefCount(), 1);
}

TEST(SceneExport, NothingLeftToWriteFailsWithItsMessage) {
  SceneRef scene;
  Add(*scene, nullptr, L"hidden", Triangle())->SetFlag(SCENE_NODE_HIDDEN, true);
  // The camera is visible, yet the export still fails: under the default options a camera alone
  // does not count as something to save.
  Add(*scene, nullptr, L"camera", new C3DCamera);
  CSceneExportOptions options;
  EXPECT_EQ(scene->InitExport(options), nullptr);
  EXPECT_EQ(options.GetExportScene(), nullptr);
  // A failed preparation leaves its reason in the log at error level and no working copy in the
  // options, so the caller has nothing to release.
  EXPECT_EQ(Log(options, IoLogInfo::levelError), std::vector<std::string>{"The scene have no object to save."});
  EXPECT_EQ(Shape(scene->GetRoot()), "hidden camera");

  // The static overload answers a null scene with false instead of using it.
  EXPECT_FALSE(C3DScene::InitExport(options, nullptr));
  SceneRef empty;
  EXPECT_EQ(empty->InitExport(options), nullptr);  // nothing to copy
}

// ---------------------------------------------------------------------------
// The steps

TEST(SceneExport, UnitScalingOnlyBeyondHalfAPercent) {
  // Each row gives the scene's scale, the format's unit code and the factor expected on the matrix
  // diagonal. The scale counts centimetres per scene unit, so the factor is the scale divided by
  // the target unit in centimetres: 100 / 1 = 100 for centimetres, 100 / 100 = 1 for metres.
  struct Case {
    double scale;
    unsigned int unit;
    float expected;
  } cases[] = {
      {100, 4, 100},     // metres to a format in centimetres
      {1.003, 4, 1},     // within 0.5 %: left alone
      {100, 5, 1},       // metres to metres
      {100, 0, 1},       // the format has no unit
      {2.54, 4, 2.54f},  // inches to centimetres
  };
  // A new scene for each row, since Prepare changes the scene in place and a second run would
  // start from an already scaled matrix.
  for (const Case& c : cases) {
    SceneRef scene;
    Add(*scene, nullptr, L"t", Triangle());
    scene->SetScaleFactor(c.scale);
    CSceneExportOptions options;
    options.SetUnit(c.unit);
    ASSERT_TRUE(Prepare(*scene, options));
    C4x4TMatrix<float> m;
    Find(*scene, "t")->GetNodeTM(0, m, false);
    // The tolerance of 1e-4 is tight enough to tell an untouched 1 from an applied 1.003.
    EXPECT_NEAR(m.m[0][0], c.expected, 1e-4) << c.scale << " " << c.unit;
    EXPECT_NEAR(m.m[2][2], c.expected, 1e-4) << c.scale << " " << c.unit;
  }
  // Without a scale factor nothing is scaled.
  SceneRef scene;
  Add(*scene, nullptr, L"t", Triangle());
  CSceneExportOptions options;
  options.SetUnit(4);
  ASSERT_TRUE(Prepare(*scene, options));
  // Stricter than comparing with an identity matrix: the step must not even create a key when it
  // has nothing to scale.
  EXPECT_EQ(Find(*scene, "t")->GetKeyNbr(kKeyIDMatrix), 0);
}

TEST(SceneExport, RemovalOfHiddenExcludedAndEmptyObjects) {
  struct Case {
    // The shape is what remains at the top level after the steps. The node "empty" appears in no
    // row, because it goes whatever the flags are, and the group survives only where its hidden
    // child does.
    unsigned long long flags;
    const char* shape;
  } cases[] = {
      {0, "mesh curve patch"},
      {EXPORT_HIDDEN, "group(hidden) mesh curve patch"},
      {EXPORT_REMOVE_POLYGONS, "curve patch"},
      {EXPORT_REMOVE_CURVES, "mesh patch"},
      {EXPORT_REMOVE_PATCHES, "mesh curve"},
  };
  for (const Case& c : cases) {
    SceneRef scene;
    // The group whose only child is hidden goes too: the removal cleans
    // the groups.
    C3DSceneNode* group = Add(*scene, nullptr, L"group", new C3DGroup);
    Add(*scene, group, L"hidden", Triangle())->SetFlag(SCENE_NODE_HIDDEN, true);
    Add(*scene, nullptr, L"mesh", Triangle());
    auto* line = new C3DCurve;
    auto* points = new C3DPointList;
    points->SetSize(2);
    (*points)[1]->Set(1, 0, 0);
    line->SetPointList(points, true);
    Add(*scene, nullptr, L"curve", line);
    Add(*scene, nullptr, L"patch", PatchOf(Quad()));
    C3DObject* empty = Triangle();
    // The triangle still has its face, so what takes it out is the flag and not a face count of
    // zero.
    empty->SetFlag(OBJECT_EMPTY, true);
    Add(*scene, nullptr, L"empty", empty);
    CSceneExportOptions options(c.flags);
    ASSERT_TRUE(Prepare(*scene, options));
    EXPECT_EQ(Shape(scene->GetRoot()), c.shape) << c.flags;
    // No row passes this flag: the preparation sets it in the options itself. The options are thus
    // both input and output, and a caller that uses them again gets the changed flags.
    EXPECT_TRUE(options.IsExportFlagSet(EXPORT_CLEAN_GROUPS));
    EXPECT_TRUE(Logged(options, "Removing object empty"));
  }
}

TEST(SceneExport, FacesThatAreNotWritten) {
  SceneRef scene;
  // Two triangles share the edge between points 1 and 2. Flag 0x4 on the second leaves one face,
  // and point 3, which only that face used, has to go too: four points become three.
  C3DObject* part = MakeObject({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {{0, 1, 2}, {1, 3, 2}});
  part->GetFaceList()->SetFaceFlags(1, 0x4, true);
  Add(*scene, nullptr, L"part", part);
  // The only face is flagged, but the node has a child. Removing the node would take the child
  // with it, so only its object may go.
  C3DObject* all = Triangle();
  all->GetFaceList()->SetFaceFlags(0, 0x4, true);
  C3DSceneNode* parent = Add(*scene, nullptr, L"parent", all);
  Add(*scene, parent, L"child", Triangle());
  C3DObject* gone = Triangle();
  gone->GetFaceList()->SetFaceFlags(0, 0x4, true);
  Add(*scene, nullptr, L"gone", gone);
  // Copy with 0x10 gives an instance of the same object, so one object without faces has to remove
  // both nodes.
  Add(*scene, nullptr, L"shared", gone->Copy(0x10, nullptr));
  Add(*scene, nullptr, L"nofaces", MakeObject({0, 0, 0}, {}));

  // Copied before the first Prepare, which changes the scene in place. The second run needs the
  // flagged faces still there.
  SceneRef kept(scene->Copy(nullptr, 0, nullptr));
  CSceneExportOptions options;
  ASSERT_TRUE(Prepare(*scene, options));
  EXPECT_EQ(GeomOf(*scene, "part")->GetFaceNbr(), 1u);
  EXPECT_EQ(GeomOf(*scene, "part")->GetPointNbr(), 3u);
  // A node with children stays, as an empty group.
  ASSERT_NE(Find(*scene, "parent"), nullptr);
  EXPECT_EQ(Find(*scene, "parent")->GetObjectKindOf(), unsigned(OBJECT_KIND_GROUP));
  EXPECT_NE(Find(*scene, "child"), nullptr);
  EXPECT_EQ(Find(*scene, "gone"), nullptr);
  EXPECT_EQ(Find(*scene, "shared"), nullptr);
  EXPECT_EQ(Find(*scene, "nofaces"), nullptr);

  // With this flag the marked faces count as ordinary ones: "part" keeps both, and "gone" is no
  // longer without faces.
  CSceneExportOptions keep(EXPORT_KEEP_PROPERTY4_FACES);
  ASSERT_TRUE(Prepare(*kept, keep));
  EXPECT_EQ(GeomOf(*kept, "part")->GetFaceNbr(), 2u);
  EXPECT_NE(Find(*kept, "gone"), nullptr);
}

TEST(SceneExport, BackFaceMaterialsAndDeclinedChannels) {
  // Builds the same mesh for each run: one face with a back material and a texture channel with id
  // 100. The runs differ only in their flags.
  auto build = [](C3DScene& scene) {
    C3DObject* mesh = Triangle(0, 0);
    // The back face gets the same material id as the front. It still counts as a back face
    // material, as the run that keeps them shows.
    mesh->GetFaceList()->SetBackFaceMaterial(0, 0);
    AddUVW(*mesh, 100);
    Add(scene, nullptr, L"mesh", mesh);
  };
  SceneRef scene;
  build(*scene);
  CSceneExportOptions options(EXPORT_IGNORE_UVW);
  ASSERT_TRUE(Prepare(*scene, options));
  C3DGeomObject* mesh = GeomOf(*scene, "mesh");
  EXPECT_FALSE(mesh->HasBackFaceMaterials());
  EXPECT_EQ(mesh->GetChannelByID(100, CHANNEL_UVW), nullptr);
  // The whole log is compared, so this also fixes the order: back face materials go before the
  // texture coordinates.
  EXPECT_EQ(Log(options), (std::vector<std::string>{"Removing back face materials for mesh", "Removing UV for mesh"}));

  SceneRef keep;
  build(*keep);
  CSceneExportOptions keeping(EXPORT_KEEP_BACK_MATERIALS);
  ASSERT_TRUE(Prepare(*keep, keeping));
  EXPECT_TRUE(GeomOf(*keep, "mesh")->HasBackFaceMaterials());
  EXPECT_NE(GeomOf(*keep, "mesh")->GetChannelByID(100, CHANNEL_UVW), nullptr);
  EXPECT_TRUE(Log(keeping).empty());

  SceneRef twin;
  build(*twin);
  // Instead of being dropped, the back side moves to a node of its own, and the original mesh ends
  // up without back materials. The log has the line about new nodes and none about removal.
  CSceneExportOptions duplicating(EXPORT_DUPLICATE_DOUBLE_SIDED);
  ASSERT_TRUE(Prepare(*twin, duplicating));
  EXPECT_NE(Find(*twin, "mesh (back)"), nullptr);
  EXPECT_FALSE(GeomOf(*twin, "mesh")->HasBackFaceMaterials());
  EXPECT_EQ(Log(duplicating), std::vector<std::string>{"Creating 1 new nodes for keeping back face materials"});
}

TEST(SceneExport, PatchesBecomePolygonObjectsSharedAsThePatchWas) {
  // Adding 0ull turns the flags into plain unsigned long long values, since a braced list in a
  // range loop needs one common type. The last value, 0, is the case in which patches stay
  // patches.
  for (unsigned long long flag : {0ull + EXPORT_PATCHES_UNSUBDIVIDED, 0ull + EXPORT_PATCHES_SUBDIVIDED, 0ull}) {
    SceneRef scene;
    C3DBaseObject* patch = PatchOf(Quad());
    Add(*scene, nullptr, L"a", patch);
    Add(*scene, nullptr, L"b", patch->Copy(0x10, nullptr));
    CSceneExportOptions options(flag);
    ASSERT_TRUE(Prepare(*scene, options));
    C3DSceneNode* a = Find(*scene, "a");
    C3DSceneNode* b = Find(*scene, "b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The conversion must not give each node an object of its own. Both nodes have to point to one
    // object before and after, whichever flag is set.
    EXPECT_EQ(a->GetBaseObject(), b->GetBaseObject());
    if (flag == 0) {
      EXPECT_EQ(a->GetObjectKindOf(), unsigned(OBJECT_KIND_PATCH));
      EXPECT_TRUE(Log(options).empty());
      continue;
    }
    EXPECT_EQ(a->GetObjectKindOf(), unsigned(OBJECT_KIND_POLYGON)) << flag;
    // One converted object held by "a" and "b". The conversion runs once per object and not per
    // node, so the log below names only "a".
    EXPECT_EQ(a->GetBaseObject()->GetInstanceCount(), 2);
    // The control quadrangle, or its refinement at the preferred level 1.
    EXPECT_EQ(a->GetGeomObject()->GetFaceNbr(), flag == EXPORT_PATCHES_SUBDIVIDED ? 4u : 1u) << flag;
    EXPECT_EQ(Log(options), std::vector<std::string>{"Converting a in polygonal object"});
  }
}

TEST(SceneExport, TriangulationOfEveryFaceOrOfLargerFacesOnly) {
  // One face each of four, five and three corners, to show where each flag draws the line.
  auto build = [](C3DScene& scene) {
    Add(scene, nullptr, L"quad", Quad());
    Add(scene, nullptr, L"pentagon", MakeObject({0, 0, 0, 2, 0, 0, 3, 1, 0, 1, 2, 0, -1, 1, 0}, {{0, 1, 2, 3, 4}}));
    Add(scene, nullptr, L"triangle", Triangle());
  };
  SceneRef all;
  build(*all);
  CSceneExportOptions every(EXPORT_TRIANGULATE);
  ASSERT_TRUE(Prepare(*all, every));
  // A face of n corners gives n - 2 triangles: two for the quadrangle and three for the pentagon.
  // The triangle needs no work and gets no log line.
  EXPECT_EQ(GeomOf(*all, "quad")->GetFaceNbr(), 2u);
  EXPECT_EQ(GeomOf(*all, "pentagon")->GetFaceNbr(), 3u);
  EXPECT_EQ(Log(every), (std::vector<std::string>{"Triangulating object quad", "Triangulating object pentagon"}));

  SceneRef larger;
  build(*larger);
  CSceneExportOptions quads(EXPORT_TRIANGULATE_BUT_QUADS);
  ASSERT_TRUE(Prepare(*larger, quads));
  EXPECT_EQ(GeomOf(*larger, "quad")->GetFaceNbr(), 1u);
  const C3DFaceList* pentagon = GeomOf(*larger, "pentagon")->GetFaceList();
  // An ASSERT, so that the loop below runs over the three expected faces and cannot pass on an
  // empty list.
  ASSERT_EQ(pentagon->GetSize(), 3u);
  for (unsigned int f = 0; f < pentagon->GetSize(); ++f) EXPECT_FALSE(pentagon->IsFaceOneFlagSet(f, 0x8000));
  EXPECT_EQ(Log(quads), std::vector<std::string>{"Triangulating object pentagon"});
}

TEST(SceneExport, ResultAndLogDoNotDependOnThreads) {
  // Returns everything that could vary with the thread count as one string: the log lines in
  // order, the tree and the checksum.
  auto run = [](int threads) {
    omp_set_num_threads(threads);
    SceneRef scene;
    for (int i = 0; i < 40; ++i) {
      const std::wstring name = L"n" + std::to_wstring(i);
      // Mixes work of different kinds. Every third object is a triangle, and every fourth has its
      // only face marked as not written. So n3 is left as it is, n4 loses its face and n5 is
      // triangulated, which makes threads finish at different times.
      C3DObject* object = i % 3 ? Quad() : Triangle(float(i));
      if (i % 4 == 0) object->GetFaceList()->SetFaceFlags(0, 0x4, true);
      Add(*scene, nullptr, name.c_str(), object);
    }
    CSceneExportOptions options(EXPORT_TRIANGULATE);
    Prepare(*scene, options);
    std::string out;
    for (const std::string& line : Log(options)) out += line + "\n";
    return out + Shape(scene->GetRoot()) + " " + std::to_string(Checksum(*scene));
  };
  // The thread count set by run stays in force after it returns, so the earlier value is put back
  // at the end for the tests that follow.
  const int saved = omp_get_max_threads();
  const std::string one = run(1);
  EXPECT_EQ(run(8), one);
  omp_set_num_threads(saved);
}

TEST(SceneExport, OrientationSwapGlobalCoordinatesAndGroups) {
  SceneRef scene;
  C3DSceneNode* group = Add(*scene, nullptr, L"group", new C3DGroup);
  Add(*scene, group, L"mesh", Triangle());
  // The offset is on the group, not on the mesh. It outlives the removal of the group only if it
  // has been worked into the mesh's points first.
  SetMatrix(group, Translation(5, 0, 0));
  CSceneExportOptions options(EXPORT_GLOBAL_COORDINATES | EXPORT_REMOVE_GROUPS);
  // Orientation and swap are set in the opposite order to the one in which they run: the expected
  // log has the orientation first.
  options.SetCoordinateSwap(1);
  options.SetOrientation(1);
  ASSERT_TRUE(Prepare(*scene, options));
  EXPECT_EQ(Shape(scene->GetRoot()), "mesh");
  EXPECT_EQ(Log(options), (std::vector<std::string>{"Converting Whole scene from local to global coordinates",
                                                    "Change scene orientation", "Swap coordinates"}));
  // The translation now lives in the points.
  C3DSceneNode* moved = Find(*scene, "mesh");
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->GetKeyNbr(kKeyIDMatrix) > 0, true);  // the orientation key
  C3DTPoint<float> low, high;
  ASSERT_TRUE(moved->GetGeomObject()->GetBoundingBox(low, high, C3DGeomObject::BOX_POINTS));
  // Takes the largest absolute value over both corners, because the orientation and the swap may
  // have turned the x offset onto another axis or changed its sign.
  float far = 0;
  for (float v : {low.x, low.y, low.z, high.x, high.y, high.z}) far = std::max(far, std::fabs(v));
  EXPECT_GE(far, 5.f);

  SceneRef nested;
  // Here a mesh is the parent of a mesh. With this flag the child has to end up below a group, so
  // that no geometry hangs directly below geometry.
  C3DSceneNode* parent = Add(*nested, nullptr, L"parent", Triangle());
  Add(*nested, parent, L"child", Triangle());
  CSceneExportOptions grouping(EXPORT_GROUP_CHILDREN);
  ASSERT_TRUE(Prepare(*nested, grouping));
  EXPECT_EQ(Find(*nested, "child")->GetParentNode()->GetObjectKindOf(), unsigned(OBJECT_KIND_GROUP));
}

TEST(SceneExport, ConcatenationIsNamedAfterTheWrittenFile) {
  SceneRef scene;
  Add(*scene, nullptr, L"a", Triangle(0));
  Add(*scene, nullptr, L"b", Triangle(2));
  CSceneExportOptions options(EXPORT_CONCATENATE_ALL);
  // The merged object takes the last part of the target path, extension included. The folder need
  // not exist, since nothing is written here.
  options.SetTargetPath(L"/some/folder/result.obj");
  ASSERT_TRUE(Prepare(*scene, options));
  EXPECT_EQ(Shape(scene->GetRoot()), "result.obj");
  EXPECT_EQ(GeomOf(*scene, "result.obj")->GetFaceNbr(), 2u);
  EXPECT_TRUE(Logged(options, "Concatenating 3D scene"));
}

TEST(SceneExport, NormalsSeamsAndUnifiedTextureChannels) {
  SceneRef scene;
  // Starting from kNoMaterialID leaves the choice of the id to the material list, which returns it
  // in this variable.
  unsigned int id = kNoMaterialID;
  C3DMaterial* material = scene->GetMaterials().CreateNewMaterial(id);
  // The map uses channel 100, the same id that AddUVW fills below, so the material and the
  // coordinates belong together before the channels are unified.
  material->AddMaterialMap(L"wood.png", 100, CMaterialMap::MAP_DIFFUSE, CMaterialMap::PROJECTION_UVW);
  C3DObject* mesh = MakeObject({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {{0, 1, 2}, {1, 3, 2}});
  mesh->GetFaceList()->SetFaceMaterial(0, id);
  mesh->GetFaceList()->SetFaceMaterial(1, id);
  AddUVW(*mesh, 100);  // a value per corner: a seam along the shared edge
  Add(*scene, nullptr, L"mesh", mesh);
  CSceneExportOptions options(EXPORT_GENERATE_NORMALS | EXPORT_DISCONNECT_DISCONTINUITIES | EXPORT_UNIFY_UVW_CHANNELS);
  options.SetTargetPath(L"/out/scene.3dif");
  C3DScene* work = scene->InitExport(options);
  ASSERT_NE(work, nullptr);
  C3DGeomObject* out = GeomOf(*work, "mesh");
  EXPECT_NE(out->GetChannels()->GetSpecNormalChannel(), nullptr);
  // The two points on the shared edge carry different coordinates in each face, so each is split:
  // 4 + 2 = 6, three points for each triangle.
  EXPECT_EQ(out->GetPointNbr(), 6u);
  EXPECT_NE(out->GetChannelByID(out->GetGlobalUVWChannel(), CHANNEL_UVW), nullptr);
  // The order matters to the result: channels are unified first, then normals are generated, and
  // only then are the seams cut. The last line names the target file, the others the object or
  // nothing.
  EXPECT_EQ(Log(options), (std::vector<std::string>{"Unifying UV for mesh", "Generating normals",
                                                    "Disconnecting faces which have several UV for scene.3dif"}));
  C3DScene::ReleaseExport(options);
}

TEST(SceneExport, ObjectsBeyondTheFormatsLimitsAreLeftOut) {
  SceneRef scene;
  // 70000 points exceed the limit of 65535, and the 69998 faces exceed the face limit as well. The
  // expected log has only the point warning, so one object is reported once.
  C3DSceneNode* big = Add(*scene, nullptr, L"big", Fan(70000));
  Add(*scene, big, L"small child", Triangle());
  // The opposite case: 40 points are allowed, but 38 faces are more than 30. Without a child the
  // node goes altogether.
  Add(*scene, nullptr, L"many faces", Fan(40));
  Add(*scene, nullptr, L"small", Triangle());
  CSceneExportOptions options;
  options.SetPointLimit(65535);
  options.SetFaceLimit(30);
  ASSERT_TRUE(Prepare(*scene, options));
  // The node stays for its child, as an empty group.
  EXPECT_EQ(Shape(scene->GetRoot()), "big(small child) small");
  EXPECT_EQ(Find(*scene, "big")->GetObjectKindOf(), unsigned(OBJECT_KIND_GROUP));
  EXPECT_EQ(Log(options, IoLogInfo::levelWarning),
            (std::vector<std::string>{
                "The object big have to many points for the selected exportation format (limited to 65535 "
                "points).\nUse Tessarin to resolve this problem.",
                "The object many faces have to many faces for the selected exportation format (limited to 30 "
                "faces).\nUse Tessarin to resolve this problem."}));
}

TEST(SceneExport, ExactlyTheMaterialsInUse) {
  auto build = [](C3DScene& scene) {
    // Ids set beforehand are the ones the new materials get, so the faces can refer to 300
    // directly.
    unsigned int used = 300, unused = 301;
    scene.GetMaterials().CreateNewMaterial(used)->SetName(L"used");
    scene.GetMaterials().CreateNewMaterial(unused)->SetName(L"unused");
    Add(scene, nullptr, L"a", Triangle(0, 300));
    Add(scene, nullptr, L"b", Triangle(1, 12));
  };
  SceneRef scene;
  build(*scene);
  CSceneExportOptions options;
  ASSERT_TRUE(Prepare(*scene, options));
  EXPECT_NE(scene->GetMaterials().FindByName(L"used"), nullptr);
  EXPECT_EQ(scene->GetMaterials().FindByName(L"unused"), nullptr);
  // Node "b" refers to material 12, which the scene does not have. The preparation adds it, so
  // that every face in the written scene finds its material: 300 and 12 make two.
  ASSERT_NE(scene->GetMaterials().FindByID(12), nullptr);
  EXPECT_EQ(scene->GetMaterialNumber(), 2u);

  // Kept on request, also in the working copy, which the copy alone would
  // lose.
  SceneRef kept;
  build(*kept);
  CSceneExportOptions keep(EXPORT_KEEP_UNUSED_MATERIALS);
  C3DScene* work = kept->InitExport(keep);
  ASSERT_NE(work, nullptr);
  EXPECT_NE(work->GetMaterials().FindByName(L"unused"), nullptr);
  EXPECT_NE(work->GetMaterials().FindByID(12), nullptr);
  // Materials 300, 301 and the added 12. The flag only stops the removal; missing materials are
  // still added.
  EXPECT_EQ(work->GetMaterialNumber(), 3u);
  C3DScene::ReleaseExport(keep);
}

TEST(SceneExport, NamesUnnamedNodesAndMakesNamesUniquePerKind) {
  SceneRef scene;
  Add(*scene, nullptr, L"", Triangle());
  Add(*scene, nullptr, L"", Triangle());
  Add(*scene, nullptr, L"same", Triangle());
  Add(*scene, nullptr, L"same", Triangle());
  unsigned int id = 0;
  scene->GetMaterials().CreateNewMaterial(id)->SetName(L"same");
  CSceneExportOptions options(EXPORT_FIX_NAMES);
  ASSERT_TRUE(Prepare(*scene, options));
  std::vector<std::string> names;
  // Walks the top level in the order the nodes were added, so names[3] is the second "same", the
  // one that has to give way. The first keeps its name.
  for (C3DSceneNode* n = scene->GetChildNode(nullptr); n; n = C3DScene::GetRightNode(n)) names.push_back(Narrow(n->GetName()));
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0], "Polygonal object 1");
  EXPECT_EQ(names[1], "Polygonal object 2");
  EXPECT_EQ(names[2], "same");
  EXPECT_NE(names[3], "same");
  EXPECT_EQ(names[3].rfind("same", 0), 0u);
  // A material named like a node keeps its name: another set of names.
  EXPECT_EQ(Narrow(scene->GetMaterials().FindByID(id)->GetName()), "same");
  // The test does not fix the new name beyond its beginning, so the log line is built from the
  // name actually given.
  EXPECT_TRUE(Logged(options, "Changing object name from same to " + names[3]));

  // Rules: the longest name and characters the format refuses.
  SceneRef ruled;
  Add(*ruled, nullptr, L"a long name", Triangle());
  unsigned int mid = 0;
  ruled->GetMaterials().CreateNewMaterial(mid)->SetName(L"red wood");
  CSceneExportOptions rules;
  // The low part is the longest name, here 6, and the top byte selects the refused characters. The
  // values 4 for nodes and 1 for materials both turn a space into an underscore. The rules work
  // without the flag for fixing names.
  rules.SetNodeNameRule((4u << 24) | 6);
  rules.SetMaterialNameRule(1u << 24);
  ASSERT_TRUE(Prepare(*ruled, rules));
  EXPECT_EQ(Narrow(ruled->GetChildNode(nullptr)->GetName()).size(), 11u);  // not unique: not cut
  EXPECT_EQ(Narrow(ruled->GetChildNode(nullptr)->GetName()), "a_long_name");
  EXPECT_EQ(Narrow(ruled->GetMaterials().FindByID(mid)->GetName()), "red_wood");
  EXPECT_TRUE(Logged(rules, "Changing material name from red wood to red_wood"));
}

TEST(SceneExport, TexturesAreCopiedBesideTheWrittenFile) {
  TempFolder temp;
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // export copies it.
  std::ofstream(temp.path / "wood.png") << "image";
  SceneRef scene;
  unsigned int id = kNoMaterialID;
  C3DMaterial* material = scene->GetMaterials().CreateNewMaterial(id);
  material->AddMaterialMap(temp.File("wood.png"), 100, CMaterialMap::MAP_DIFFUSE, CMaterialMap::PROJECTION_UVW);
  // Remembered before the export, to show that moving the texture changes the path in the copy's
  // material only.
  const String own = material->GetDiffuseMaps()->GetBitmapPath(false, true);
  Add(*scene, nullptr, L"mesh", Triangle(0, id));
  CSceneExportOptions options(EXPORT_MOVE_TEXTURES);
  // The folder "out" does not exist yet, so the texture step has to create "out/maps" itself
  // before it copies.
  options.SetTargetPath(temp.File("out/scene.3dif"));
  options.SetTextureFolder(L"maps");
  C3DScene* work = scene->InitExport(options);
  ASSERT_NE(work, nullptr);
  EXPECT_TRUE(fs::exists(temp.path / "out/maps/wood.png"));
  // The copy's map points at the copied file; the caller's still at its own.
  EXPECT_EQ(Narrow(work->GetMaterials().FindByID(id)->GetDiffuseMaps()->GetBitmapPath(false, true)),
            (temp.path / "out/maps/wood.png").string());
  EXPECT_EQ(scene->GetMaterials().FindByID(id)->GetDiffuseMaps()->GetBitmapPath(false, true), own);
  C3DScene::ReleaseExport(options);
}

// ---------------------------------------------------------------------------
// Through the driver

namespace {

// The differences between two scenes: tree, names, kinds, objects, world
// matrices and materials.
std::string Differences(C3DScene& a, C3DScene& b) {
  // Collects every difference instead of stopping at the first; an empty string means equal. Nodes
  // are paired by position, so after a difference in shape the later lines may only be its
  // consequence.
  std::string out;
  if (Shape(a.GetRoot()) != Shape(b.GetRoot())) out += "shape " + Shape(a.GetRoot()) + " / " + Shape(b.GetRoot()) + "\n";
  C3DNodePos pa = a.GetFirstNode(~0u, C3DScene::iterNoObject, nullptr, nullptr);
  C3DNodePos pb = b.GetFirstNode(~0u, C3DScene::iterNoObject, nullptr, nullptr);
  for (;;) {
    C3DSceneNode* na = a.GetNextNode(pa);
    C3DSceneNode* nb = b.GetNextNode(pb);
    // Ends as soon as either scene runs out. If both do at once, both pointers are null and the
    // counts agree.
    if (!na || !nb) {
      if (na != nb) out += "node count\n";
      break;
    }
    const std::string name = Narrow(na->GetName());
    if (na->GetObjectKindOf() != nb->GetObjectKindOf()) out += name + " kind\n";
    if (na->GetBaseObject() && nb->GetBaseObject() &&
        na->GetBaseObject()->GetChecksum(0x10) != nb->GetBaseObject()->GetChecksum(0x10))
      out += name + " object\n";
    // Compares whether each node's object is shared at all, not which nodes share it.
    if (na->IsObjectIntanciated(false) != nb->IsObjectIntanciated(false)) out += name + " sharing\n";
    C4x4TMatrix<float> ma, mb;
    na->GetNodeTM(0, ma, false);
    nb->GetNodeTM(0, mb, false);
    // Compares exactly, without a tolerance: the native file has to give back the same floats.
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        if (ma.m[r][c] != mb.m[r][c]) out += name + " matrix\n";
  }
  if (a.GetMaterialNumber() != b.GetMaterialNumber()) out += "material count\n";
  // Looks up each material of the first scene by id in the second. Extra ones in the second would
  // not be met here; the count above catches those.
  for (unsigned int pos = a.GetMaterials().GetFirst(); pos != kNoMaterialID;) {
    unsigned int id = 0;
    C3DMaterial* material = nullptr;
    a.GetMaterials().GetNext(pos, id, material);
    C3DMaterial* other = b.GetMaterials().FindByID(id);
    if (!other || !material->HasSameParameters(*other) || material->GetName() != other->GetName())
      out += "material " + Narrow(material->GetName()) + "\n";
  }
  return out;
}

C3DScene* ReadThroughDriver(const String& path) {
  // The file class is 0 and not the native parser's, so choosing the parser is left to the driver,
  // which is part of what is tested. The caller owns the returned scene and has to check it for
  // null.
  C3DIo io(CFileNameSpec(path, 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  CSceneImportOptions options(0);
  return io.Read(&options);
}

}  // namespace

TEST(SceneExport, ANativeFileSavedThroughTheDriverReadsBackEqual) {
  TempFolder temp;
  {
    // The file as an earlier program wrote it, straight through the parser.
    SceneRef scene;
    unsigned int red = kNoMaterialID, blue = kNoMaterialID;
    C3DMaterial* r = scene->GetMaterials().CreateNewMaterial(red);
    r->SetName(L"Red");
    r->SetDiffuseColor(0, CRGBColor(200, 10, 10));
    // The image file is never created: the test needs only the stored path to come back.
    r->AddMaterialMap(L"red.png", 100, CMaterialMap::MAP_DIFFUSE, CMaterialMap::PROJECTION_UVW);
    scene->GetMaterials().CreateNewMaterial(blue)->SetName(L"Blue");
    C3DObject* quad = Quad();
    quad->GetFaceList()->SetFaceMaterial(0, red);
    AddUVW(*quad, 100);
    C3DSceneNode* group = Add(*scene, nullptr, L"Group", new C3DGroup);
    SetMatrix(group, Translation(1, 2, 3));
    C3DSceneNode* a = Add(*scene, group, L"Quad", quad);
    Add(*scene, group, L"Quad instance", quad->Copy(0x10, nullptr));
    // Only the first of the two instances gets a matrix of its own. It shows that they share the
    // object but not the position, while the group's matrix applies to both.
    SetMatrix(a, Translation(0, 0, 4));
    Add(*scene, nullptr, L"Triangle", Triangle(3, blue));
    Add(*scene, nullptr, L"Patch", PatchOf(Triangle(5, blue)));
    Add(*scene, nullptr, L"Camera", new C3DCamera);
    C3DIo io(CFileNameSpec(temp.File("first.3dif"), C3DIFIo::kFileClass), FILE_PARSER_SILENT, nullptr);
    C3DIFIo parser(io);
    CSceneExportOptions options;
    ASSERT_TRUE(parser.Save(temp.File("first.3dif"), scene.scene, options));
  }
  // The comparison starts from a scene that has been read once, not from the one built above. Both
  // sides have then been through the same reading, which matters for the order of the nodes, for
  // example.
  SceneRef first(ReadThroughDriver(temp.File("first.3dif")));
  ASSERT_NE(first.scene, nullptr);
  const unsigned int before = Checksum(*first);
  const String name = first->GetFilename();
  {
    C3DIo io(CFileNameSpec(temp.File("second.3dif"), 0), FILE_PARSER_SILENT, nullptr);
    CSceneExportOptions options(0);
    ASSERT_TRUE(io.Save(first.scene, &options));
    // Save releases the working copy itself, so the caller has nothing to clean up after it.
    EXPECT_EQ(options.GetExportScene(), nullptr);
  }
  // The caller's scene is as it was, file name included.
  EXPECT_EQ(Checksum(*first), before);
  // The working copy is named after the target, so this would show "second.3dif" if the
  // preparation had touched the caller's scene.
  const String after = first->GetFilename();
  EXPECT_EQ(after, name);
  SceneRef second(ReadThroughDriver(temp.File("second.3dif")));
  ASSERT_NE(second.scene, nullptr);
  EXPECT_EQ(Differences(*first, *second), "");
  // The siblings come back sorted by name, whereas they were added as Group, Triangle, Patch and
  // Camera.
  EXPECT_EQ(Shape(second->GetRoot()), "Camera Group(Quad Quad instance) Patch Triangle");
}

TEST(SceneExport, TheDriverWritesThePreparedCopy) {
  TempFolder temp;
  SceneRef scene;
  Add(*scene, nullptr, L"quad", Quad());
  Add(*scene, nullptr, L"hidden", Triangle())->SetFlag(SCENE_NODE_HIDDEN, true);
  {
    C3DIo io(CFileNameSpec(temp.File("out.3dif"), 0), FILE_PARSER_SILENT, nullptr);
    CSceneExportOptions options(EXPORT_TRIANGULATE);
    ASSERT_TRUE(io.Save(scene.scene, &options));
    // The log belongs to the options and can still be read after Save has released the copy.
    EXPECT_TRUE(Logged(options, "Removing object hidden"));
  }
  EXPECT_EQ(Shape(scene->GetRoot()), "quad hidden");
  EXPECT_EQ(GeomOf(*scene, "quad")->GetFaceNbr(), 1u);
  SceneRef read(ReadThroughDriver(temp.File("out.3dif")));
  ASSERT_NE(read.scene, nullptr);
  // What is in the file is the prepared state, with two triangles and no hidden node, while the
  // scene in memory has kept both nodes and its quadrangle.
  EXPECT_EQ(Shape(read->GetRoot()), "quad");
  EXPECT_EQ(GeomOf(*read, "quad")->GetFaceNbr(), 2u);

  // Nothing left to write: no file, and the reason.
  SceneRef hidden;
  Add(*hidden, nullptr, L"hidden", Triangle())->SetFlag(SCENE_NODE_HIDDEN, true);
  C3DIo io(CFileNameSpec(temp.File("none.3dif"), 0), FILE_PARSER_SILENT, nullptr);
  CSceneExportOptions options(0);
  EXPECT_FALSE(io.Save(hidden.scene, &options));
  // The error code lets a caller tell an empty export from a failed write. The preparation fails
  // before a target file is left on disk.
  EXPECT_EQ(io.GetIoError(), IO_FILE_NOTHING_TO_SAVE);
  EXPECT_FALSE(fs::exists(temp.path / "none.3dif"));
}
