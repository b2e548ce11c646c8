// The scene's settings and the operations around them: selection, unit and
// scale, file name and texture folders, linked files, the material table,
// persistent identifiers, parser data, time and keys.

#include <cmath>
#include <unordered_map>
#include <vector>

#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/scene.h"
#include "qorltools/runtime/hash_mix.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/services/worker_count.h"

namespace {

// The bag key of a camera's target node.
constexpr unsigned int kCameraTargetKey = FCC("catg");
// The kinds that may have a target: cameras and points of interest.
constexpr unsigned int kTargetKinds = OBJECT_KIND_CAMERA | OBJECT_KIND_POI;
// Class code whose base value in the identifier manager is the starting point of the identifiers
// that CreatePersistentGuids asks for.
constexpr unsigned int kNodeGuidClass = FCC("NODE");

}  // namespace

// ---------------------------------------------------------------------------
// Selection

void C3DScene::SetSelection(bool on) {
  // The mask ~0u lets nodes of every kind through, and a null start node means the walk is not
  // limited to one branch.
  C3DNodePos pos = GetFirstNode(~0u, 0, nullptr, nullptr);
  while (C3DSceneNode* node = GetNextNode(pos)) node->SetFlag(SCENE_NODE_SELECTED, on);
}

void C3DScene::Unselect(C3DSceneNode* node) {
  if (node != nullptr) node->SetFlag(SCENE_NODE_SELECTED, false);
}

// A null node returns 0 before anything is touched, so the present selection survives. Otherwise
// the old selection is dropped first unless selectAdd is set; dropping it later would also undo
// the flags set here.
int C3DScene::Select(C3DSceneNode* node, unsigned int flags) {
  if (node == nullptr) return 0;
  if (!(flags & selectAdd)) SelectNone();
  node->SetFlag(SCENE_NODE_SELECTED, true);
  int result = 1;
  // Collects the node and, with selectSubtree, its descendants, so that the instance pass below
  // looks for other users of each of their objects and not just of the first node's.
  std::vector<C3DSceneNode*> selected{node};
  if (flags & selectSubtree) {
    // The walk is started without iterFromItself, unlike the one in GetSelectedNodeNumber, because
    // the node itself is already flagged, listed and counted.
    C3DNodePos pos = GetFirstNode(~0u, iterSubtree, node, nullptr);
    while (C3DSceneNode* n = GetNextNode(pos)) {
      n->SetFlag(SCENE_NODE_SELECTED, true);
      selected.push_back(n);
      ++result;
    }
  }
  if (flags & selectInstances) {
    for (const C3DSceneNode* s : selected) {
      const unsigned long long id = s->GetObjectID();
      // Nodes without an object have no identifier to compare. Without this test they would match
      // each other, and the GetBaseObject() call below would be dereferenced on null.
      if (id == C3DBaseObject::kNoObjectID) continue;
      C3DNodePos pos = GetFirstNode(~0u, 0, nullptr, nullptr);
      while (C3DSceneNode* n = GetNextNode(pos)) {
        if (n->GetObjectID() != id) continue;
        n->SetFlag(SCENE_NODE_SELECTED, true);
        // An object that is not shared has this one node as its user, so the rest of the walk
        // could not find another match.
        if (!n->GetBaseObject()->IsInstanciated()) break;
      }
    }
    ++result;
  }
  return result;
}

bool C3DScene::IsNodeSelected(unsigned int kinds) {
  C3DNodePos pos = GetFirstNode(kinds, 0, nullptr, nullptr);
  while (C3DSceneNode* node = GetNextNode(pos))
    if (node->IsFlagSet(SCENE_NODE_SELECTED)) return true;
  return false;
}

// Counts the start node too when it is selected and of a wanted kind, along with its subtree.
int C3DScene::GetSelectedNodeNumber(C3DSceneNode* from, unsigned int kinds) {
  int count = 0;
  C3DNodePos pos = GetFirstNode(kinds, iterFromItself | iterSubtree, from, nullptr);
  while (C3DSceneNode* node = GetNextNode(pos))
    if (node->IsFlagSet(SCENE_NODE_SELECTED)) ++count;
  return count;
}

int C3DScene::GetSelectedNodes(C3DSceneNode* from, C3DNodeArray& list, unsigned int kinds) {
  // The list is emptied first, so earlier contents are never mixed with the result.
  list.SetSize(0);
  C3DFilter filter(C3DFilter::filterSelected, kinds);
  return GetNodesByFilter(from, list, &filter);
}

// ---------------------------------------------------------------------------
// Unit and scale

_UNIT_MODE C3DScene::GetUnit() const {
  // A bag without the unit key yields UNIT_UNDEFINED. The stored number is cast without a range
  // check; GetUnitFactor answers 1.0 for values it does not know.
  unsigned int unit = UNIT_UNDEFINED;
  m_customData.GetUInt(kUnitKey, unit, UNIT_UNDEFINED);
  return _UNIT_MODE(unit);
}

// The ratio of two factors converts between units: 30.48 / 2.54 = 12, so one unit of case 8 holds
// twelve of case 7. Value 4 has no case and takes the default 1.0, which makes it the reference
// the others are measured against.
double C3DScene::GetUnitFactor(_UNIT_MODE unit) {
  switch (int(unit)) {
    case 1: return 1e-7;
    case 2: return 1e-4;
    case 3: return 0.1;
    case 5: return 100.0;
    case 6: return 100000.0;
    case 7: return 2.54;
    case 8: return 30.48;
    case 9: return 91.44;
    case 10: return 160934.4;
    default: return 1.0;
  }
}

double C3DScene::GetScaleFactor() const {
  double scale = 1.0;
  m_customData.GetDouble(kScaleKey, scale, 1.0);
  return scale;
}

void C3DScene::SetScaleFactor(double scale) {
  // A scale that is not a positive number would turn every converted
  // length into NaN, infinity, zero or its mirror.
  if (!std::isfinite(scale) || scale <= 0.0) return;
  // A rejected scale returns before this point and leaves the stored one as it was.
  m_customData.SetDouble(kScaleKey, scale);
}

// ---------------------------------------------------------------------------
// Texture paths and linked files

void C3DScene::AdjustPaths(const CXTString<wchar_t>& path, bool relative) {
  // With an empty path there is no folder that paths could be relative to, so the relative request
  // is turned off.
  m_materials.AdjustPaths(fileStripName(path), path.IsEmpty() ? false : relative);
}

int C3DScene::GetLinkedFiles(CXStringArrayW& list, bool absolute, int) const {
  list.SetSize(0);
  unsigned int pos = m_materials.GetFirst();
  while (pos != kNoMaterialID) {
    unsigned int id;
    C3DMaterial* material;
    m_materials.GetNext(pos, id, material);
    for (int slot = 1; slot <= 7; ++slot) {
      const CMaterialMap* map = material->GetMaterialMap(CMaterialMap::MapType(slot));
      if (map == nullptr) continue;
      // Each map can name two bitmaps, one for colour and one for alpha; both are asked for, and
      // empty paths are left out. Nothing here filters repeats, so a file used by two maps is
      // added twice.
      for (const bool alpha : {false, true}) {
        const CXTString<wchar_t> file = map->GetBitmapPath(alpha, absolute);
        if (!file.IsEmpty()) list.Add(file);
      }
    }
  }
  return list.GetSize();
}

// ---------------------------------------------------------------------------
// The material table

unsigned int C3DScene::FindMaterialID(const C3DMaterial& material, bool byName) const {
  const C3DMaterial* found = m_materials.Find(material, byName);
  // The identifier comes from the entry found in the table, not from the material passed in, which
  // may carry another one.
  return found != nullptr ? found->GetMaterialID() : kNoMaterialID;
}

unsigned int C3DScene::GetMaterialID(const CXTString<wchar_t>& name) const {
  const C3DMaterial* found = m_materials.FindByName(name);
  return found != nullptr ? found->GetMaterialID() : kNoMaterialID;
}

C3DMaterial* C3DScene::GetNextMaterial(unsigned int& pos) const {
  // The position is a slot of the material table, not a count.
  if (pos == kHashEndPosition) {
    pos = kNoMaterialID;
    return nullptr;
  }
  unsigned int id;
  C3DMaterial* material;
  m_materials.GetNext(pos, id, material);
  return material;
}

// ---------------------------------------------------------------------------
// Persistent identifiers

uint32_t C3DScene::NameHash(const CXTString<wchar_t>& name) {
  // Hashing UTF-16 units rather than wchar_t keeps the value the same on platforms where wchar_t
  // is 16 or 32 bits wide.
  const std::u16string units = xToUtf16(name);
  return xFnv1aReverse(units.data(), units.data() + units.size());
}

// Derives each identifier from the node's content: name, depth, object kind, and point and face
// counts. Renaming or moving a node, or editing its mesh, therefore changes the value requested on
// the next run. Nodes without an object keep the identifier they have.
void C3DScene::CreatePersistentGuids() {
  const unsigned long long base = m_guids.GetClassBaseValue(kNodeGuidClass);
  // Old identifier to the one granted: two nodes of equal content ask for
  // one value, and the manager gives the second the next free one.
  std::unordered_map<unsigned long long, unsigned long long> granted;
  C3DNodePos pos = GetFirstNode(~0u, 0, nullptr, nullptr);
  while (C3DSceneNode* node = GetNextNode(pos)) {
    const C3DBaseObject* object = node->GetBaseObject();
    if (object == nullptr) continue;
    unsigned long long v = base;
    const CXTString<wchar_t> name = node->GetName();
    if (!name.IsEmpty()) {
      const uint32_t h = NameHash(name);
      v += h;
      if (GetParent(node) != nullptr) v += h;
    }
    // Each product wraps at 32 bits before it joins the 64-bit sum. At depth 2, with a kind value
    // of 1, 8 points and 12 faces, the terms are 32 + 16 + 128 + 192 = 368 on top of the base and
    // the name part.
    v += uint32_t(16u * unsigned(CTree::GetDepth(node)));
    v += uint32_t(16u * object->GetKindOf());
    if (const C3DGeomObject* geom = C3DBaseObject::ToGeomObject(object))
      v += uint32_t(16u * geom->GetPointNbr()) + static_cast<unsigned long long>(uint32_t(16u * geom->GetFaceNbr()));
    const unsigned long long old = node->GetNodeID();
    // Records what SetNodeID returns, not v, since the manager may grant a different value.
    granted[old] = node->SetNodeID(v);
  }
  // Targets are rewritten in a second pass because a camera can come before its target in the
  // walk, when the target's new identifier is not yet known.
  pos = GetFirstNode(kTargetKinds, 0, nullptr, nullptr);
  while (C3DSceneNode* node = GetNextNode(pos)) {
    CCustomData& bag = node->GetBaseObject()->GetCustomData();
    if (!bag.HasData(kCameraTargetKey)) continue;
    unsigned long long target = ~0ull;
    bag.GetULongInt(kCameraTargetKey, target, ~0ull);
    const auto it = granted.find(target);
    // A target missing from the map keeps its stored value; this is right for a target node
    // without an object, whose identifier did not change.
    if (it != granted.end()) bag.SetULongInt(kCameraTargetKey, it->second);
  }
}

// ---------------------------------------------------------------------------
// Time and keys

CTimeRange C3DScene::GetTimeRange(unsigned long long classID) const {
  CTimeRange range;
  for (const CTreeNode* n = CTree::GetFirstNode(nullptr); n; n = CTree::GetNextNode(n, nullptr))
    range |= static_cast<const C3DSceneNode*>(n)->GetTimeRange(classID);
  return range;
}

// Each node offers its own best key and the closest is kept: with searchBefore the latest, with
// searchAfter the earliest. For time 50 with searchBefore and candidates at 20, 40 and 30, the key
// at 40 wins. On equal times the first node met keeps its place.
const C3DKeyframe* C3DScene::GetConstKey(int time, unsigned int flags, unsigned long long classID,
                                         int* keyTime) const {
  const C3DKeyframe* kept = nullptr;
  int keptTime = -1;
  for (const CTreeNode* n = CTree::GetFirstNode(nullptr); n; n = CTree::GetNextNode(n, nullptr)) {
    int t;
    const C3DKeyframe* key = static_cast<const C3DSceneNode*>(n)->GetConstKey(time, flags, classID, &t);
    if (key == nullptr) continue;
    if (kept == nullptr) {
      kept = key, keptTime = t;
      continue;
    }
    if ((flags & searchAt) && t == time) {
      kept = key, keptTime = t;
      break;
    }
    if (((flags & searchBefore) && t > keptTime) || ((flags & searchAfter) && t < keptTime)) kept = key, keptTime = t;
  }
  // Without any key the time reported is -1 and the result null; test the pointer to tell whether
  // a key was found.
  if (keyTime) *keyTime = keptTime;
  return kept;
}

bool C3DScene::SetCurrentTime(int time) {
  time = GetTimeRange(0).AdjustTime(time);
  // The comparison uses the adjusted time, so a request that is adjusted back to the current time
  // returns false and invalidates no object.
  if (time == m_currentTime) return false;
  m_currentTime = time;
  C3DNodePos pos = GetFirstNode(~0u, 0, nullptr, nullptr);
  while (C3DSceneNode* node = GetNextNode(pos)) node->GetBaseObject()->Invalidate(UPDATE_TIME, true);
  return true;
}

void C3DScene::DeleteAllKeys() {
  // The root gets a call of its own beside the tree walk, so its keys go too.
  GetRoot()->DeleteAllKeys();
  for (CTreeNode* n = CTree::GetFirstNode(nullptr); n; n = CTree::GetNextNode(n, nullptr))
    AsNode(n)->DeleteAllKeys();
}

void C3DScene::Clean() {
  C3DNodeArray nodes;
  GetNodesByType(nullptr, kGeomObjectKinds, nodes, true, true);
  const int count = nodes.GetSize();
  // The lambda copies this raw pointer, so the array must stay alive and keep its size until the
  // loop has finished.
  C3DSceneNode* const* list = nodes.GetData();
  OMPForEach(count, [list](int i) {
    C3DGeomObject* geom = list[i]->GetGeomObject();
    if (geom != nullptr && !geom->IsFlagSet(OBJECT_EMPTY)) geom->Clean();
  });
}
