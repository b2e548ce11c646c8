/*
 * Builds scenes from script text on the one interface that GetCOREInterface returns, checks the
 * resulting nodes, meshes and materials, and writes scenes back to text. Reading a script replaces
 * the scene that was there, which lets a test begin with its own script and no clean-up. Refused
 * scripts must name the failing line and leave no nodes. Other tests build matrices, modifiers and
 * derived objects directly and check evaluation, the walks over dependents, and what happens when
 * a referenced thing is destroyed first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "platform/maxsdk/max_materials.h"
#include "platform/maxsdk/max_nodes.h"
#include "platform/maxsdk/scene_script.h"

namespace {

using maxhost::ReadSceneScript;

INode* Child(INode* node, int i) { return node->GetChildNode(i); }

TEST(MaxSceneScript, BuildsNodesObjectsMaterialsAndMaps) {
  Interface& core = *GetCOREInterface();
  // Lines such as v, f, tv and n add to the object opened above them, and tm to the node above it,
  // so their order matters. A dash in place of an object name makes a node that shows nothing. The
  // raw string keeps the backslashes of the file path as they are.
  const auto r = ReadSceneScript(core, R"(# a scene
time 160
folder "/tmp/a scene"
mapfolder /maps
texmap bitmap Wood
file "C:\maps\wood.jpg"
channel 2
material std Red
diffuse 1 0 0
opacity 0.25
slot 1 Wood
material multi Multi
sub 2 Red
object tri Box
v 0 0 0 sel
v 1 0 0
v 0 1 0
f 0 1 2 3 7
map 1
tv 0.25 0.75 0
tf 0 0 0
n 0 0 1 explicit
nf 0 0 -1 0
node Box Box material=Multi wire=0x336699 hidden
tm 1 0 0 0 1 0 0 0 1 5 6 7
node "Kid 1" - parent=Box group
)");
  ASSERT_TRUE(r.ok) << r.line << ": " << r.error;
  EXPECT_EQ(core.GetTime(), 160);
  EXPECT_EQ(core.GetCurFilePath().str(), L"/tmp/a scene");
  ASSERT_EQ(TheManager->GetMapDirCount(), 1);
  EXPECT_EQ(core.GetSceneMtls()->Count(), 2);
  INode* box = Child(core.GetRootNode(), 0);
  ASSERT_EQ(core.GetRootNode()->NumberOfChildren(), 1);
  EXPECT_STREQ(box->GetName(), L"Box");
  EXPECT_TRUE(box->IsHidden());
  EXPECT_EQ(box->GetWireColor(), 0x336699u);
  // The last three of the twelve tm numbers are the translation; the nine before them are the rows
  // of the identity.
  EXPECT_EQ(box->GetObjectTM(0).GetTrans(), Point3(5, 6, 7));
  ASSERT_EQ(box->NumberOfChildren(), 1);
  EXPECT_STREQ(Child(box, 0)->GetName(), L"Kid 1");
  EXPECT_TRUE(Child(box, 0)->IsGroupHead());

  auto* tri = dynamic_cast<TriObject*>(box->GetObjectRef());
  ASSERT_NE(tri, nullptr);
  const Mesh& mesh = tri->mesh;
  EXPECT_EQ(mesh.getNumVerts(), 3);
  EXPECT_TRUE(mesh.vertSel[0]);
  EXPECT_FALSE(mesh.vertSel[1]);
  // The face line "f 0 1 2 3 7" holds three vertex indexes, then the smoothing group 3 and the
  // material id 7.
  EXPECT_EQ(mesh.faces[0].smGroup, 3u);
  EXPECT_EQ(mesh.faces[0].getMatID(), 7);
  ASSERT_TRUE(mesh.mapSupport(1));
  EXPECT_EQ(mesh.Map(1).tv[0], Point3(0.25f, 0.75f, 0));
  const MeshNormalSpec* spec = tri->mesh.GetSpecifiedNormals();
  ASSERT_NE(spec, nullptr);
  // In "nf 0 0 -1 0" the first number is the face and the rest are a normal index for each corner.
  // The -1 leaves corner 1 without a specified normal.
  EXPECT_TRUE(spec->GetNormalExplicit(0));
  EXPECT_TRUE(spec->Face(0).GetSpecified(0));
  EXPECT_FALSE(spec->Face(0).GetSpecified(1));

  auto* multi = dynamic_cast<MultiMtl*>(box->GetMtl());
  ASSERT_NE(multi, nullptr);
  // Only sub 2 is given, so the list grows to three entries and the ones before it stay null.
  ASSERT_EQ(multi->NumSubMtls(), 3);
  EXPECT_EQ(multi->GetSubMtl(0), nullptr);
  auto* red = dynamic_cast<StdMat*>(multi->GetSubMtl(2));
  ASSERT_NE(red, nullptr);
  EXPECT_FLOAT_EQ(red->GetOpacity(0), 0.25f);
  auto* wood = dynamic_cast<BitmapTex*>(red->GetSubTexmap(1));
  ASSERT_NE(wood, nullptr);
  EXPECT_STREQ(wood->GetMapName(), L"C:\\maps\\wood.jpg");
  // The bits are indexed by map channel, so "channel 2" in the script must set bit 2.
  BitArray req(100), bump(100);
  wood->LocalMappingsRequired(0, req, bump);
  EXPECT_TRUE(req[2]);
}

TEST(MaxSceneScript, RefusesBadScriptsWithTheLineAndLeavesTheSceneEmpty) {
  struct Case {
    const char* script;
    int line;
  } cases[] = {
      {"object tri A\nv 1 2", 2},                          // too few numbers
      {"object tri A\nv 1 2 x", 2},                        // not a number
      {"object tri A\nobject poly A", 2},                  // a name used twice
      {"node A Missing", 1},                               // a missing object
      {"node A - parent=B", 1},                            // a missing parent
      {"object tri A\nmap 100", 2},                        // channel out of range
      {"object tri A\ntv 0 0 0", 2},                       // outside a map
      {"object tri A\nnf 0 0 0 0", 2},                     // a face that is not there
      {"v 0 0 0", 1},                                      // outside an object
      {"material std M\nsub 0 M", 2},                      // sub of a standard material
      {"texmap generic G", 1},                             // class ids missing
      {"node \"A", 1},                                     // unterminated quote
      {"object tri \xff\xfe", 1},                          // not UTF-8
      {"object shape S\nk 0 0 0\nnode N S\nmodifier X", 4},  // a missing modifier
  };
  Interface& core = *GetCOREInterface();
  for (const Case& c : cases) {
    // A scene with one node is read first, so that the zero children checked below prove that the
    // refused script cleared it.
    ASSERT_TRUE(ReadSceneScript(core, "object tri Old\nnode Old Old").ok);
    const auto r = ReadSceneScript(core, c.script);
    EXPECT_FALSE(r.ok) << c.script;
    EXPECT_EQ(r.line, c.line) << c.script << ": " << r.error;
    EXPECT_EQ(core.GetRootNode()->NumberOfChildren(), 0) << c.script;
  }
}

TEST(MaxSceneScript, AttachingANodeBelowItselfIsRefused) {
  Interface& core = *GetCOREInterface();
  ASSERT_TRUE(ReadSceneScript(core, "node A -\nnode B - parent=A").ok);
  INode* a = Child(core.GetRootNode(), 0);
  INode* b = Child(a, 0);
  // Since b is a child of a, this would close a loop in the tree. The call must change neither
  // link: a stays under the root and b stays without children.
  b->AttachChild(a);
  EXPECT_EQ(a->GetParentNode(), core.GetRootNode());
  EXPECT_EQ(b->NumberOfChildren(), 0);
}

TEST(MaxSdkObjects, PolygonsTriangulateAsFansAndStacksApplyBottomUp) {
  Interface& core = *GetCOREInterface();
  ASSERT_TRUE(ReadSceneScript(core, R"(object poly P
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
p 5 2 0 1 2 3
modifier Up Push tri plain 0 0 1
modifier Right Push deform plain 2 0 0
node N P
modifier Up
modifier Right
)").ok);
  INode* node = Child(core.GetRootNode(), 0);
  // A node with modifiers refers to a derived object, which holds the stack and has the polygon
  // object as its base.
  auto* derived = dynamic_cast<IDerivedObject*>(node->GetObjectRef());
  ASSERT_NE(derived, nullptr);
  ASSERT_EQ(derived->NumModifiers(), 2);
  MSTR name;
  derived->GetModifier(0)->GetClassName(name);
  EXPECT_EQ(name.str(), L"Push");  // the last added is on top
  // Both modifiers have the class name Push, so the input type tells them apart: Right was
  // declared with deform and Up with tri.
  EXPECT_EQ(derived->GetModifier(0)->InputType(), defObjectClassID);
  EXPECT_EQ(derived->FindBaseObject()->ClassID(), polyObjectClassID);

  auto* tri = dynamic_cast<TriObject*>(node->EvalWorldState(0).obj);
  ASSERT_NE(tri, nullptr);
  ASSERT_EQ(tri->mesh.getNumFaces(), 2);
  // The polygon 0 1 2 3 is split from its first corner into 0 1 2 and 0 2 3, and both triangles
  // take its smoothing group 5 and material id 2. On a p line these two numbers come before the
  // corners, unlike on an f line.
  EXPECT_EQ(tri->mesh.faces[1].v[0], 0u);
  EXPECT_EQ(tri->mesh.faces[1].v[1], 2u);
  EXPECT_EQ(tri->mesh.faces[1].v[2], 3u);
  EXPECT_EQ(tri->mesh.faces[1].smGroup, 5u);
  EXPECT_EQ(tri->mesh.faces[1].getMatID(), 2);
  // Vertex 2 starts at (1, 1, 0). Up adds (0, 0, 1) and Right adds (2, 0, 0), which gives (3, 1,
  // 1).
  EXPECT_EQ(tri->mesh.verts[2], Point3(3, 1, 1));

  // The base object's dependents are the derived objects over it.
  struct Count : DependentEnumProc {
    int derived = 0;
    // The comma operator adds the comparison to the count first and then returns
    // DEP_ENUM_CONTINUE, so the walk goes on whatever was found.
    int proc(ReferenceMaker* m) override { return derived += m->SuperClassID() == GEN_DERIVOB_CLASS_ID, DEP_ENUM_CONTINUE; }
  } count;
  derived->FindBaseObject()->DoEnumDependents(&count);
  // Two modifiers still make one dependent, because a single derived object holds the whole stack.
  EXPECT_EQ(count.derived, 1);
}

TEST(MaxSdkMatrix, InverseUndoesAnAffineMatrix) {
  // The first three rows are the axes and the fourth is the translation. Points are row vectors,
  // so (1, 0, 0) maps to the first row plus the fourth: (0, 2, 0) + (4, 5, 6) = (4, 7, 6).
  const Matrix3 m(Point3(0, 2, 0), Point3(-1, 0, 0), Point3(0, 0, 3), Point3(4, 5, 6));
  const Matrix3 back = m * Inverse(m);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(back.GetRow(r)[c], Matrix3().GetRow(r)[c], 1e-6) << r << "," << c;
  EXPECT_EQ(m.PointTransform(Point3(1, 0, 0)), Point3(4, 7, 6));
  // A singular matrix has no inverse: the identity comes back.
  EXPECT_EQ(Inverse(Matrix3(Point3(), Point3(), Point3(), Point3(1, 1, 1))), Matrix3());
}

}  // namespace

// Things are not always destroyed after what they reference: a derived object
// forgets a base object or modifier destroyed before it, and one taken off its
// stack no longer counts it among its dependents.
TEST(MaxSdkObjects, DerivedObjectsForgetTargetsDestroyedBeforeThem) {
  struct Derived : DependentEnumProc {
    int found = 0;
    int proc(ReferenceMaker* m) override { return found += m->SuperClassID() == GEN_DERIVOB_CLASS_ID, DEP_ENUM_CONTINUE; }
  };
  TriObject first;
  Modifier removed(L"Push", defObjectClassID, false);
  // This modifier and the later base object are held by unique_ptr so that they can be destroyed
  // while the derived object still refers to them. The others are locals declared before it and so
  // outlive it.
  auto kept = std::make_unique<Modifier>(L"Bend", defObjectClassID, false);
  IDerivedObject derived(&first);
  derived.AddModifier(&removed);
  derived.AddModifier(kept.get());

  // Index 0 is the top of the stack, the modifier added last, so index 1 is the one added first.
  derived.DeleteModifier(1);
  ASSERT_EQ(derived.NumModifiers(), 1);
  Derived onRemoved;
  removed.DoEnumDependents(&onRemoved);
  EXPECT_EQ(onRemoved.found, 0);

  auto later = std::make_unique<TriObject>();
  derived.ReferenceObject(later.get());
  // Destroys the base object while it is still referenced. The derived object must then hold null,
  // and evaluating it gives null instead of reaching freed memory.
  later.reset();
  EXPECT_EQ(derived.GetObjRef(), nullptr);
  EXPECT_EQ(derived.FindBaseObject(), nullptr);
  EXPECT_EQ(derived.Evaluate(0), nullptr);

  kept.reset();
  // The destroyed modifier leaves the stack altogether; no empty entry stays behind to be counted.
  EXPECT_EQ(derived.NumModifiers(), 0);
}

// A modifier's dependents reach through its derived objects to the nodes
// that show them, unless the walk skips a maker; a node's pipeline is
// walked from the top modifier down to the base object.
TEST(MaxSdkObjects, DependentsAndPipelinesReachTheNodes) {
  // One recorder serves both walks, as the two proc overloads differ in their parameters. A skipOf
  // of 0 matches neither of the classes met here, so nothing is skipped by default.
  struct Order : DependentEnumProc, GeomPipelineEnumProc {
    int skipOf = 0;
    std::vector<SClass_ID> seen;
    std::vector<int> indexes;
    int proc(ReferenceMaker* m) override {
      seen.push_back(m->SuperClassID());
      return m->SuperClassID() == SClass_ID(skipOf) ? DEP_ENUM_SKIP : DEP_ENUM_CONTINUE;
    }
    int proc(ReferenceTarget*, IDerivedObject* derObj, int index) override {
      // The walk passes no derived object when it reaches the base object, and -9 records that
      // step, since it cannot be mistaken for a modifier index.
      indexes.push_back(derObj != nullptr ? index : -9);
      return PIPE_ENUM_CONTINUE;
    }
  };
  TriObject base;
  Modifier lower(L"Push", defObjectClassID, false), upper(L"Bend", defObjectClassID, false);
  IDerivedObject derived(&base);
  derived.AddModifier(&lower);
  derived.AddModifier(&upper);
  auto node = std::make_unique<INode>();
  node->SetObjectRef(&derived);
  Order all;
  lower.DoEnumDependents(&all);
  EXPECT_EQ(all.seen, (std::vector<SClass_ID>{GEN_DERIVOB_CLASS_ID, BASENODE_CLASS_ID}));
  Order skipping;
  skipping.skipOf = int(GEN_DERIVOB_CLASS_ID);
  lower.DoEnumDependents(&skipping);
  // The derived object is still seen, because proc records it before it answers. The skip only
  // stops the walk from going on to the node above it.
  EXPECT_EQ(skipping.seen, (std::vector<SClass_ID>{GEN_DERIVOB_CLASS_ID}));
  Order pipeline;
  EXPECT_EQ(EnumGeomPipeline(&pipeline, node->GetObjectRef()), PIPE_ENUM_CONTINUE);
  EXPECT_EQ(pipeline.indexes, (std::vector<int>{0, 1, -9}));
  // A node destroyed first leaves no dependent behind.
  node.reset();
  Order after;
  derived.DoEnumDependents(&after);
  EXPECT_TRUE(after.seen.empty());
}

// ---- saving a scene as a script

namespace {

using maxhost::WriteSceneScript;

std::string Saved(Interface& core) {
  std::string text, error;
  // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be used
  // in a function that returns a string.
  EXPECT_TRUE(WriteSceneScript(core, text, error)) << error;
  return text;
}

// A scene with one thing of each kind the script holds, written by hand in
// the form the writer gives: the objects and materials each node needs
// before the nodes, in the nodes' order, each written once.
constexpr const char* kSavedScene = R"(# scene
time 160
folder "/tmp/a scene"
mapfolder "/maps"
object edit obj1
v 0 0 0 sel
v 1 0 0
v 0 1.5 -0.25
f 0 1 2 3 7 5
map 0
tv 1 0.5 0
tf 0 0 0
map 2
tv 0.25 0.75 0
tf 0 0 0
vcdisplay 2
nflags 2
n 0 0 1 explicit
n 0 1 0
nf 0 0 -1 1 5
texmap bitmap map2
name "Wood grain"
file "C:\maps\wood.jpg"
uvw 0 3
channel 3
material std mtl3
name "Red"
ambient 0.5 0 0
diffuse 1 0 0
specular 1 1 1
shininess 0.25
opacity 0.5
flags 131072
slot 1 map2
block 0 4 int -7
block 0 5 float 0.125
block 0 6 map map2
material multi mtl4
name "Multi"
ambient 0 0 0
diffuse 0 0 0
specular 0 0 0
shininess 0
sub 0 -
sub 1 mtl3
object shape obj5
k 0 0 0
k 1 2 3
closed
object dummy obj6
box -1 -1 -1 1 1 1
object helper obj7 4096 0
object poly obj8
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
p 5 2 0 1 2 3
node "Box" obj1 material=mtl4 wire=3368601 hidden selected
tm 1 0 0 0 1 0 0 0 1 5 6 7
offset 1 0 0 0 1 0 0 0 1 0 0 0
userprops 546573736172696e20536f6c6f4d6f646520526174696f203d20302e350d0a
node "Kid 1" obj5 parent=#0 group open
tm 1 0 0 0 1 0 0 0 1 0 0 0
offset 1 0 0 0 1 0 0 0 1 0.5 0 0
node "Kid 1" obj5 parent=#1 member memberopen
tm 1 0 0 0 1 0 0 0 1 0 0 0
offset 1 0 0 0 1 0 0 0 1 0 0 0
node "Grand kid" - parent=#2
tm 1 0 0 0 1 0 0 0 1 0 0 0
offset 1 0 0 0 1 0 0 0 1 0 0 0
node "Dummy" obj6
tm 1 0 0 0 1 0 0 0 1 0 0 0
offset 1 0 0 0 1 0 0 0 1 0 0 0
node "Light" obj7
tm 1 0 0 0 1 0 0 0 1 0 0 0
offset 1 0 0 0 1 0 0 0 1 0 0 0
node "Quad" obj8
tm 1 0 0 0 1 0 0 0 1 0 0 0
offset 1 0 0 0 1 0 0 0 1 0 0 0
)";

TEST(MaxSceneScriptSave, WritesTheSceneAsTheScriptThatBuiltItAndReadsItBackWhole) {
  Interface& core = *GetCOREInterface();
  const auto r = ReadSceneScript(core, kSavedScene);
  ASSERT_TRUE(r.ok) << r.line << ": " << r.error;
  const std::string once = Saved(core);
  // The texts can only match if the script already has the writer's names and order. One counter
  // numbers objects, maps and materials together (obj1, map2, mtl3), and parents are given as the
  // index of an earlier node statement from 0, because two nodes are named "Kid 1". The wire
  // colour is written in decimal: 3368601 is 0x336699.
  EXPECT_EQ(once, kSavedScene);
  // Read back, the scene is the same one: the same text again, and what
  // the script's statements set is there.
  ASSERT_TRUE(ReadSceneScript(core, once).ok);
  EXPECT_EQ(Saved(core), kSavedScene);
  INode* box = Child(core.GetRootNode(), 0);
  float ratio = 0;
  // The property comes from the hex digits of the userprops line, so this checks that they are
  // decoded into text the node can look up.
  EXPECT_TRUE(box->GetUserPropFloat(L"Tessarin SoloMode Ratio", ratio));
  EXPECT_FLOAT_EQ(ratio, 0.5f);
  auto* tri = dynamic_cast<TriObject*>(box->GetObjectRef());
  ASSERT_NE(tri, nullptr);
  EXPECT_EQ(tri->ClassID(), EDITTRIOBJ_CLASS_ID);
  // The last number of "f 0 1 2 3 7 5" is a mask of visible edges. 5 is binary 101, so edges 0 and
  // 2 show and edge 1 does not.
  EXPECT_EQ(tri->mesh.faces[0].getEdgeVis(0), 1);
  EXPECT_EQ(tri->mesh.faces[0].getEdgeVis(1), 0);
  EXPECT_EQ(tri->mesh.curVCChan, 2);
  const MeshNormalSpec* spec = tri->mesh.GetSpecifiedNormals();
  ASSERT_NE(spec, nullptr);
  // The 5 that ends "nf 0 0 -1 1 5" is a mask too, here of corners: 0 and 2 have specified normals
  // and 1 has none.
  EXPECT_TRUE(spec->Face(0).GetSpecified(0));
  EXPECT_FALSE(spec->Face(0).GetSpecified(1));
  EXPECT_TRUE(spec->Face(0).GetSpecified(2));
  INode* kid = Child(box, 0);
  EXPECT_TRUE(kid->IsGroupHeadOpen());
  EXPECT_EQ(Child(kid, 0)->GetObjectRef(), kid->GetObjectRef()) << "one object shown by two nodes";
  EXPECT_EQ(Child(Child(kid, 0), 0)->GetParentNode(), Child(kid, 0)) << "a parent among nodes of one name";
  auto* red = dynamic_cast<StdMat*>(box->GetMtl()->GetSubMtl(1));
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->GetName().str(), L"Red");
  EXPECT_TRUE(red->TestMtlFlag(MTL_TEX_DISPLAY_ENABLED));
  // The script names map2 both in slot 1 and in entry 6 of the parameter block, and both must lead
  // to the same map object, not to two copies.
  EXPECT_EQ(red->GetParamBlock(0)->GetTexmap(6), red->GetSubTexmap(1));
  EXPECT_EQ(static_cast<BitmapTex*>(red->GetSubTexmap(1))->GetTheUVGen()->GetMapChannel(), 3);
}

TEST(MaxSceneScriptSave, ANodeWithModifiersIsSavedAsItShowsTheMesh) {
  Interface& core = *GetCOREInterface();
  ASSERT_TRUE(ReadSceneScript(core, R"(object tri T
v 0 0 0
v 1 0 0
v 0 1 0
f 0 1 2
modifier Up Push deform plain 0 0 2
node A T
modifier Up
node B T
)").ok);
  // Both nodes show T, but the modifier on A moves its vertices up by 2, so A gets a mesh of its
  // own with the result written in and no modifier line. B keeps the plain mesh. The zeros after
  // the face's vertices are its smoothing group, material id and edge mask, which the script left
  // out.
  EXPECT_EQ(Saved(core), R"(# scene
time 0
object tri obj1
v 0 0 2
v 1 0 2
v 0 1 2
f 0 1 2 0 0 0
object tri obj2
v 0 0 0
v 1 0 0
v 0 1 0
f 0 1 2 0 0 0
node "A" obj1
tm 1 0 0 0 1 0 0 0 1 0 0 0
offset 1 0 0 0 1 0 0 0 1 0 0 0
node "B" obj2
tm 1 0 0 0 1 0 0 0 1 0 0 0
offset 1 0 0 0 1 0 0 0 1 0 0 0
)");
}

TEST(MaxSceneScriptSave, WhatAScriptCannotHoldFailsTheSaveWithItsReason) {
  Interface& core = *GetCOREInterface();
  struct Case {
    const char* name;
    // Runs after a good scene has been read and changes one thing through the interface, to make a
    // state that the script format has no way to express.
    std::function<void()> spoil;
    const char* reason;
  } cases[] = {
      {"a quote in a name", [&] { Child(core.GetRootNode(), 0)->SetName(L"say \"hi\""); }, "double quote"},
      {"a line break in a path", [&] { core.SetCurFilePath(L"/tmp/a\nb"); }, "line break"},
      {"a map that holds itself",
       [&] {
         auto* map = core.Make<BitmapTex>();
         // The map becomes its own sub-map, so a writer that simply followed maps to write them
         // first would never end.
         map->SetSubTexmap(0, map);
         auto* mtl = core.Make<StdMat>();
         mtl->SetSubTexmap(1, map);
         Child(core.GetRootNode(), 0)->SetMtl(mtl);
       },
       "holds itself"},
      {"an object of another kind",
       [&] {
         struct Teapot : GeomObject {
           Class_ID ClassID() override { return Class_ID(0xACAD, 0x5); }
         };
         Child(core.GetRootNode(), 0)->SetObjectRef(core.Make<Teapot>());
       },
       "cannot hold"},
  };
  for (const Case& c : cases) {
    // The scene is read anew for each case, so that the damage done by the one before does not
    // decide the result.
    ASSERT_TRUE(ReadSceneScript(core, "object tri T\nnode N T\n").ok);
    c.spoil();
    // Starting from "old" shows that a failed save empties the text rather than leaving what the
    // caller had in it.
    std::string text = "old", error;
    EXPECT_FALSE(WriteSceneScript(core, text, error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    EXPECT_TRUE(text.empty()) << c.name;
  }
  // Drops the last spoiled scene, which holds an object of a class local to this test.
  core.Reset();
}

TEST(MaxSceneScriptSave, TheNewStatementsRefuseWhatTheyCannotTake) {
  // Masks have one bit for each of three edges or corners, so 7 is the largest and 8 or 9 is
  // refused. Node indexes count from 0 and must point to an earlier node: in the second parent
  // case A is #0, and #1 would be B itself.
  const char* scripts[] = {
      "object tri A\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2 0 0 8",  // an edge mask beyond three edges
      "object tri A\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\nnf 0 0 0 0 9",  // a corner mask beyond three corners
      "node A - parent=#0",                                    // no node statement before it
      "node A -\nnode B - parent=#1",                          // itself
      "node A -\nuserprops 4",                                 // odd digits
      "node A -\nuserprops zz",                                // not hex
      "node A -\nuserprops ff",                                // not UTF-8
      "object tri A\nclosed",                                  // closed: shapes only
      "object shape S\nbox 0 0 0 1 1 1",                       // box: dummies only
      "texmap vcolor V\nuvw 0 1",                              // uvw: bitmaps only
      "material multi M\nflags 1",                             // flags: standard materials only
      "material std M\nblock 0 1 float x",                     // not a number
      "object helper H 1",                                     // one class id
  };
  Interface& core = *GetCOREInterface();
  for (const char* script : scripts) {
    EXPECT_FALSE(ReadSceneScript(core, script).ok) << script;
    // Several scripts make node A before the line that fails, so this also checks that a
    // half-built scene is thrown away.
    EXPECT_EQ(core.GetRootNode()->NumberOfChildren(), 0) << script;
  }
}

}  // namespace
