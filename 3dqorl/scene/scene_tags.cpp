/*
 * Registers five counting tags on top of the base catalogue and computes their values on request.
 * UpdateTags sends a tag by its class to the scene or the node method, which takes the scene or
 * nodes from the context bag, stores a raw count in the value and finally lets the value apply the
 * tag's parameters and convert itself. A false result means that the tag or its context does not
 * fit.
 */
#include "3dqorl/scene/scene_tags.h"

#include "3dqorl/objects/geom_object.h"
#include "3dqorl/resources/scene_string_ids.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_node.h"

namespace {

// Text tags that give a number.
constexpr unsigned int kCountTagFlags = 0x8000002;
// All bits are set, so the counts and the selection are not narrowed to certain kinds of object.
constexpr unsigned int kAllKinds = 0xFFFFFFFFu;

}  // namespace

void C3DTags::InitTags() {
  CTags::InitTags();
  InsertTag(L"<scenenodenbr>", kCountTagFlags, kSceneClass, kSceneNodes, IDS_TAG_SCENE_NODES, IDS_TAG_SCENE_GROUP);
  InsertTag(L"<scenefacenbr>", kCountTagFlags, kSceneClass, kSceneFaces, IDS_TAG_FACE_NUMBER, IDS_TAG_SCENE_GROUP);
  InsertTag(L"<scenepointnbr>", kCountTagFlags, kSceneClass, kScenePoints, IDS_TAG_POINT_NUMBER,
            IDS_TAG_SCENE_GROUP);
  InsertTag(L"<nodefacenbr>", kCountTagFlags, kNodeClass, kNodeFaces, IDS_TAG_FACE_NUMBER, IDS_TAG_OBJECT_GROUP);
  InsertTag(L"<nodepointnbr>", kCountTagFlags, kNodeClass, kNodePoints, IDS_TAG_POINT_NUMBER, IDS_TAG_OBJECT_GROUP);
}

bool C3DTags::UpdateTags(const CTagContext& context, const CTagInfo& info, CTagValue& value) {
  switch (info.GetTagClass()) {
    case kNodeClass:
      return GetNodeDataFromTag(context, info, value);
    case kSceneClass:
      return GetSceneDataFromTag(context, info, value);
    default:
      return false;
  }
}

bool C3DTags::GetSceneDataFromTag(const CTagContext& context, const CTagInfo& info, CTagValue& value) {
  if (info.GetTagClass() != kSceneClass) return false;
  auto* scene = static_cast<C3DScene*>(context.data.GetPtr(kTagContextScene));
  if (scene == nullptr) return false;
  switch (info.GetTagID()) {
    case kSceneFaces:
      value.SetUInt(scene->GetFaceNbr(nullptr, kAllKinds, 0, true));
      break;
    case kSceneNodes:
      value.SetUInt(static_cast<unsigned int>(scene->GetChildCount(nullptr, kAllKinds, 0, true)));
      break;
    case kScenePoints:
      value.SetUInt(scene->GetPointNbr(nullptr, kAllKinds, 0, true));
      break;
    default:
      return false;
  }
  // Conversion comes last because it works on the raw number stored above.
  return value.HandleParametersAndConvertToType(context.mode, info.GetParameters());
}

bool C3DTags::GetNodeDataFromTag(const CTagContext& context, const CTagInfo& info, CTagValue& value) {
  if (info.GetTagClass() != kNodeClass) return false;
  auto* scene = static_cast<C3DScene*>(context.data.GetPtr(kTagContextScene));
  auto* node = static_cast<C3DSceneNode*>(context.data.GetPtr(kTagContextNode));
  unsigned int mode = 0;
  context.data.GetUInt(kTagContextMode, mode, 0);
  // The context-node bit takes precedence: a mode of 6 counts only the given node, and when that
  // node is missing the tag fails rather than falling back to the selection.
  if ((mode & kModeContextNode) != 0 && node == nullptr) return false;

  C3DNodeArray nodes;
  if ((mode & kModeContextNode) != 0) {
    nodes.Add(node);
  } else if ((mode & kModeSelectedNodes) != 0 && scene != nullptr) {
    scene->GetSelectedNodes(nullptr, nodes, kAllKinds);
  }

  const unsigned int id = info.GetTagID();
  // Unknown ids are turned away before the loop, so the value is still untouched on this return.
  if (id != kNodeFaces && id != kNodePoints) return false;
  for (int i = 0; i < static_cast<int>(nodes.GetSize()); ++i) {
    const C3DGeomObject* object = nodes[i] != nullptr ? nodes[i]->GetGeomObject() : nullptr;
    // The first node starts the sum afresh; a node without a polygon object
    // adds nothing.
    const unsigned long long sum = i == 0 ? 0 : value.GetUInt();
    unsigned long long count = 0;
    if (object != nullptr) count = id == kNodeFaces ? object->GetFaceNbr() : object->GetPointNbr();
    // The value itself carries the running total. Nodes with 100 faces, no polygon object and 50
    // faces leave 100, 100 and 150.
    value.SetUInt(sum + count);
  }
  return value.HandleParametersAndConvertToType(context.mode, info.GetParameters());
}

void Install3DTags() {
  // The static local builds and fills the catalogue on the first call only; later calls install
  // the same object again. It is not deleted here, so the pointer handed over stays valid.
  static C3DTags* tags = [] {
    auto* catalogue = new C3DTags;
    catalogue->InitTags();
    return catalogue;
  }();
  CTags::SetApplicationTags(tags);
}
