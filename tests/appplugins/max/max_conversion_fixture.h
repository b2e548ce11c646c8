// The fixture of the conversion tests: scenes built in the test host from
// scene scripts, converted with a CMax3DHelper, notices recorded.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/material_map.h"
#include "appplugins/max/max_helper.h"
#include "max_test_support.h"
#include "platform/maxsdk/scene_script.h"

namespace maxtest {

using maxplugin::CMax3DHelper;

// Two triangles with texture coordinates, vertex colours (multiples of
// 1/255) and smoothing groups, under a standard material.
inline constexpr char kQuad[] = R"(material std Shared
diffuse 1 0.5 0
object tri Quad
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
f 0 1 2 0x11 0
f 0 2 3 0x2 1
map 1
tv 0 0 0
tv 1 0 0
tv 1 1 0
tv 0 1 0.5
tf 0 1 2
tf 0 2 3
map 0
tv 0 0 0
tv 1 0.2 0.6
tv 0.4 1 0
tv 0 0 1
tf 0 1 2
tf 0 2 3
)";

// A test calls Build, then Convert, and reads the result through scene with the lookups below. The
// fixture owns scene: Convert deletes the one before and TearDown the last, so a test that deletes
// it itself must also set it to nullptr, or it is deleted twice.
class MaxConversion : public UtilityTest {
 protected:
  void SetUp() override {
    UtilityTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so the failure has to
    // be asked for here.
    if (HasFatalFailure()) return;
    maxplugin::SetNoticeHandler(&notices);
  }
  void TearDown() override {
    // The handler is a member of this fixture, so the plug-in must let go of its address before
    // the fixture is destroyed.
    maxplugin::SetNoticeHandler(nullptr);
    if (scene) DeleteMe(scene);
    GetCOREInterface()->Reset();
  }

  void Build(const std::string& script) {
    const auto r = maxhost::ReadSceneScript(*GetCOREInterface(), script);
    ASSERT_TRUE(r.ok) << r.line << ": " << r.error;
  }
  // Searches depth first below from and returns the first node of that name, or nullptr when there
  // is none.
  INode* Node(const wchar_t* name, INode* from = nullptr) {
    if (from == nullptr) from = GetCOREInterface()->GetRootNode();
    for (int i = 0; i < from->NumberOfChildren(); ++i) {
      INode* c = from->GetChildNode(i);
      if (std::wstring(c->GetName()) == name) return c;
      if (INode* deeper = Node(name, c)) return deeper;
    }
    return nullptr;
  }
  // Converts the named nodes (all top-level nodes when none are named).
  void Convert(std::vector<const wchar_t*> names, unsigned int options = CMax3DHelper::kOptionsPanel,
               bool silent = false, bool clean = true) {
    if (scene != nullptr) DeleteMe(scene);
    scene = nullptr;
    // The helper stays alive after the conversion, so a test can go on asking it, as for the point
    // and face counts.
    helper = std::make_unique<CMax3DHelper>(options, nullptr);
    Tab<INode*> table;
    INode* root = GetCOREInterface()->GetRootNode();
    if (names.empty())
      for (int i = 0; i < root->NumberOfChildren(); ++i) {
        INode* n = root->GetChildNode(i);
        table.Append(1, &n);
      }
    for (const wchar_t* name : names) {
      INode* n = Node(name);
      // A name not found ends Convert here with scene still nullptr, but not the calling test.
      ASSERT_NE(n, nullptr);
      table.Append(1, &n);
    }
    helper->ConvertNodes(table, silent);
    scene = helper->TakeConvertedScene(clean);
    ASSERT_NE(scene, nullptr);
  }
  C3DObject* Object(const wchar_t* name) {
    C3DSceneNode* node = FindNode(scene, name);
    // The result is nullptr both for a missing node and for one that became a group, so a test
    // that expects a group looks the node up as well.
    return node != nullptr ? dynamic_cast<C3DObject*>(node->GetGeomObject()) : nullptr;
  }
  C3DMaterial* FaceMaterial(C3DObject* object, unsigned int face) {
    return scene->GetMaterials().FindByID(object->GetFaceList()->GetFaceMaterial(face));
  }
  static const uint32_t* FaceData(C3DObject* object, unsigned int face) {
    // Two words for a face: [0] holds its smoothing groups, [1] the index of its sub-material.
    return static_cast<const uint32_t*>(object->GetFaceList()->GetDataChunks().GetData(maxplugin::kMaxFaceDataKey, face));
  }

  RecordingNotices notices;
  std::unique_ptr<CMax3DHelper> helper;
  C3DScene* scene = nullptr;
};

}  // namespace maxtest
