/*
 * Turns a point of interest into keyed values of a property bag and back, and connects such
 * records with scene nodes. Save and Load have to agree on keys, version and colour packing, so a
 * change to one needs its match in the other. The node helpers reach a record only through
 * PoiObject, which turns away null nodes and objects of another kind.
 */
#include "3dqorl/viewer3d/poi.h"

#include "3dqorl/objects/camera.h"
#include "3dqorl/render/bag_vectors.h"
#include "3dqorl/scene/scene.h"
#include "qorltools/runtime/fourcc.h"

namespace {

constexpr unsigned int kVersionKey = FCC("VERS");
constexpr unsigned int kPositionKey = FCC("PIPO");
constexpr unsigned int kBoxKey = FCC("PIBX");
constexpr unsigned int kNodeKey = FCC("PINI");
constexpr unsigned int kTitleKey = FCC("PITT");
constexpr unsigned int kNoteKey = FCC("PIHT");
constexpr unsigned int kBackgroundKey = FCC("BKCL");
constexpr unsigned int kLayoutKey = FCC("POST");
constexpr unsigned int kWhite = 0xFFFFFF;
constexpr unsigned int kLastLayout = 3;

// The node's object when it is a point-of-interest camera.
C3DBaseObject* PoiObject(const C3DSceneNode* node) {
  C3DBaseObject* object = node != nullptr ? node->GetBaseObject() : nullptr;
  return object != nullptr && object->GetKindOf() == OBJECT_KIND_POI ? object : nullptr;
}

}  // namespace

C3DSceneNode* C3DPoi::GetTargetNode(C3DScene* scene) const {
  return scene != nullptr ? scene->GetNodeByID(m_target, false) : nullptr;
}

void C3DPoi::SetPosition(const C3DTPoint<float>& position, const C3DTPoint<float>& lower,
                         const C3DTPoint<float>& upper) {
  m_position = position;
  // A lower corner (1, 2, 3) and an upper corner (4, 6, 8) give the box (3, 4, 5); corners passed
  // the wrong way round give negative sizes.
  m_box = C3DTVector<float>(upper.x - lower.x, upper.y - lower.y, upper.z - lower.z);
}

void C3DPoi::SetLayout(POI_LAYOUT layout) {
  if (unsigned(layout) <= kLastLayout) m_layout = layout;
}

void C3DPoi::Save(CCustomData& bag, bool clear) const {
  if (clear) bag.RemoveAll();
  bag.SetUInt(kVersionKey, kRecordVersion);
  SetBagTriple(bag, kPositionKey, m_position);
  SetBagTriple(bag, kBoxKey, m_box);
  bag.SetULongInt(kNodeKey, m_target);
  bag.SetString(kTitleKey, m_title);
  bag.SetString(kNoteKey, m_note);
  // Red 255, green 128 and blue 0 are stored as 255 + 32768 = 33023; Load takes the bytes apart
  // again with shifts of 0, 8 and 16.
  bag.SetUInt(kBackgroundKey, unsigned(m_background.r) + 256u * m_background.g + 65536u * m_background.b);
  bag.SetUInt(kLayoutKey, unsigned(m_layout));
}

bool C3DPoi::Load(const CCustomData& bag) {
  unsigned int version = kRecordVersion;
  bag.GetUInt(kVersionKey, version, kRecordVersion);
  // Tested before any member is written, so a refused record leaves the object as it was.
  if (version != kRecordVersion) return false;
  GetBagTriple(bag, kPositionKey, m_position);
  GetBagTriple(bag, kBoxKey, m_box);
  bag.GetULongInt(kNodeKey, m_target, 0);
  bag.GetString(kTitleKey, m_title);
  bag.GetString(kNoteKey, m_note);
  unsigned int colour = kWhite;
  bag.GetUInt(kBackgroundKey, colour, kWhite);
  m_background = CRGBColor((unsigned char)(colour & 0xFF), (unsigned char)((colour >> 8) & 0xFF),
                           (unsigned char)((colour >> 16) & 0xFF));
  unsigned int value = POI_BOTTOM;
  bag.GetUInt(kLayoutKey, value, POI_BOTTOM);
  // Goes through SetLayout so that a stored number outside the enum never reaches m_layout.
  SetLayout(POI_LAYOUT(value));
  return true;
}

bool HasNodePoi(const C3DSceneNode* node) {
  C3DBaseObject* object = PoiObject(node);
  return object != nullptr && C3DCustomDataHelper(object).HasPoi();
}

bool GetNodePoi(const C3DSceneNode* node, C3DPoi& poi) {
  C3DBaseObject* object = PoiObject(node);
  return object != nullptr && C3DCustomDataHelper(object).GetPoi(poi);
}

bool SetNodePoi(C3DSceneNode* node, const C3DPoi& poi) {
  C3DBaseObject* object = PoiObject(node);
  if (object == nullptr) return false;
  C3DCustomDataHelper(object).SetPoi(poi);
  return true;
}

int GetTargetPoiNodes(C3DScene* scene, const C3DSceneNode* target, CXArray<C3DSceneNode*>& nodes) {
  // Emptied before the null tests, so the caller never sees nodes of an earlier search.
  nodes.RemoveAll(false);
  if (scene == nullptr || target == nullptr) return 0;
  const unsigned long long id = target->GetNodeID();
  C3DNodePos pos = scene->GetFirstNode(OBJECT_KIND_POI, 0, nullptr, nullptr);
  while (C3DSceneNode* node = scene->GetNextNode(pos)) {
    // A fresh object for each node, because Load keeps the old value of some fields and nothing
    // may carry over from the node before.
    C3DPoi poi;
    if (GetNodePoi(node, poi) && poi.GetTargetID() == id) nodes.Add(node);
  }
  return nodes.GetSize();
}
