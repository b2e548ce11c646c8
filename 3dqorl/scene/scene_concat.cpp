// Scene concatenation and merging: the objects of a subtree joined into one
// object (or one per front/back material pair) and placed in the tree,
// another scene's nodes and materials moved into this one, the transform
// keys of two nodes merged, and nodes and materials selected by a text
// expression.
#include <vector>

#include "3dqorl/objects/geom_object.h"
#include "3dqorl/resources/scene_string_ids.h"
#include "3dqorl/scene/keyframe.h"
#include "3dqorl/scene/scene.h"
#include "qorltools/resources/string_table.h"
#include "qorltools/runtime/string_match.h"

namespace {


// MaterialLabel looks this entry up by id and passes the same English word as its fallback text.
const XStringResource kConcatStrings[] = {
    {IDS_MATERIAL_WORD, L"Material", L"Matériau"},
};

char g_concatStringsModule;

// The lambda runs during static initialisation, so the table is registered without an explicit
// call. The address of g_concatStringsModule serves as the key, and its value is not read here.
[[maybe_unused]] const bool g_concatStringsRegistered = [] {
  xRegisterStringTable(&g_concatStringsModule, kConcatStrings, sizeof kConcatStrings / sizeof kConcatStrings[0]);
  return true;
}();

// A new polygon object with empty lists.
C3DObject* NewEmptyPolygonObject() {
  auto* object = new C3DObject;
  object->SetFaceList(new C3DFaceList, true);
  object->SetPointList(new C3DPointList, true);
  return object;
}

// The material's name, or the word for material and the pair counter.
CXTString<wchar_t> MaterialLabel(CMaterials& materials, unsigned int id, int counter) {
  // A material without an entry in the table gets a numbered label: counter 2 gives "Material 2".
  if (C3DMaterial* material = materials.FindByID(id)) return material->GetName();
  CXTString<wchar_t> label = LoadResourceString(IDS_MATERIAL_WORD, L"Material");
  CXTString<wchar_t> number;
  number.Format(L" %d", counter);
  return label + number;
}

}  // namespace

// The points of a joined object are in world coordinates, so under a transformed parent they would
// be moved twice. Multiplying them by the inverse of the parent's world matrix cancels that: with
// a parent shifted by 10 in x, a point at x = 12 is stored at 2 and still shows at 12. The
// parent's matrix is taken at time 0.
void C3DScene::CompensateParent(C3DSceneNode* node, C3DSceneNode* parent) {
  if (node == nullptr || parent == nullptr || node->GetBaseObject() == nullptr) return;
  C4x4TMatrix<float> world, inverse;
  parent->GetNodeTM(0, world, false);
  world.GetInverse(inverse);
  // Leaving early keeps a shared object shared and spares its points a needless rounding.
  if (IsIdentityMatrix(inverse, kIdentityMatrixTolerance)) return;
  // The result may share its object with a node that stays: it moves its
  // own copy only.
  node->DeleteObjectInstanciation();
  node->GetBaseObject()->MatrixTransform(inverse);
}

// Gathers the source nodes, joins them into the result, then places it; nothing is deleted from
// the tree until the join has given points and faces. Without a placement flag the returned node
// is unattached and the caller has to place or delete it. Null means that no result was made.
C3DSceneNode* C3DScene::Concatenate(C3DSceneNode* start, unsigned int flags, C3DConcatenateFilter* filter,
                                    C3DNodeArray* joined) {
  if (start == nullptr) start = GetRoot();
  C3DSceneNode* result = filter != nullptr ? filter->OnConcatenateBegin() : new C3DSceneNode;
  if (result == nullptr) return nullptr;
  // An object that the filter already put on its node is kept and joined into.
  if (result->GetGeomObject() == nullptr) result->SetObject(NewEmptyPolygonObject(), true);
  C3DGeomObject* target = result->GetGeomObject();
  if (target->GetPointList() == nullptr || target->GetFaceList() == nullptr) {
    if (filter != nullptr) filter->OnConcatenateEnd(result, false);
    delete result;
    return nullptr;
  }

  // The nodes to join.
  C3DNodeArray list;
  bool doubleSided = false, sceneAngle = false;
  float angle = 0;
  // The start node takes part just when concatIncludeStart is set. Nodes without an object are
  // walked too, so that the filter sees them; they drop out of the join further down.
  C3DNodePos pos =
      GetFirstNode(~0u, iterNoObject | iterSubtree | ((flags & concatIncludeStart) ? iterFromItself : 0), start, nullptr);
  if (filter != nullptr) pos.SetFilter(filter);
  while (C3DSceneNode* node = GetNextNode(pos)) {
    if (filter != nullptr) {
      if (!filter->ProcessNode(node)) continue;
      filter->OnConcatenate(result, node);
      if (node->GetBaseObject() != nullptr) filter->OnConcatenate(target, node->GetBaseObject());
    }
    C3DGeomObject* geom = node->GetGeomObject();
    if (geom == nullptr || geom->IsFlagSet(OBJECT_EMPTY)) continue;
    if (geom->GetFaceMode() == C3DGeomObject::FACEMODE_DOUBLE) doubleSided = true;
    // The first object whose call sets sceneAngle decides the angle; later objects are no longer
    // asked.
    if (!sceneAngle) angle = geom->GetSmoothAngle(&sceneAngle);
    list.Add(node);
  }

  // The join.
  const unsigned int placement = flags & concatPlacement;
  // A lone source needs no join: the result takes another reference to its object. A filter rules
  // this out, since it may want just some of the faces, as the material pairs of
  // ConcatenateByMaterials do.
  if (list.GetSize() == 1 && filter == nullptr && (placement != 0 || (flags & concatSortFaces))) {
    C3DBaseObject* shared = list[0]->GetBaseObject()->Copy(0x10, nullptr);
    result->SetObject(shared, true);
    // The unattached result would take the shared object out of its scene.
    if (shared != nullptr) shared->SetScene(this);
  } else if (list.GetSize() > 0) {
    if (doubleSided) target->SetFaceMode(C3DGeomObject::FACEMODE_DOUBLE);
    if (sceneAngle) target->SetSmoothAngle(angle);
    target->Concatenate(this, list, filter);
  }
  // Fetched again because the shared path above replaces the object that target pointed to.
  C3DGeomObject* object = result->GetGeomObject();
  if (object == nullptr || object->GetPointNbr() == 0 || object->GetFaceNbr() == 0) {
    if (filter != nullptr) filter->OnConcatenateEnd(result, false);
    delete result;
    return nullptr;
  }
  if (flags & concatSortFaces) object->SortFaces(1);
  if (filter != nullptr) filter->OnConcatenateEnd(result, true);
  // Copied ahead of the placement, which may delete these very nodes. The pointers are meant for a
  // call without placement flags, such as the one in ConcatenateByMaterials.
  if (joined != nullptr) joined->Copy(list);

  // The placement.
  C3DSceneNode* compensation = nullptr;
  // When several placement flags are set, the first match wins: under the root, then under start,
  // then in place of start.
  if (placement & concatPlaceUnderRoot) {
    // The list can hold a node together with one of its ancestors, hence the ordering by depth
    // before the first deletion.
    SortNodesByDepth(list);
    for (int i = 0; i < list.GetSize(); ++i) DeleteBranch(list[i]);
    AddNode(GetRoot(), result, false);
  } else if (placement & concatPlaceUnderStart) {
    // Start becomes the parent of the result, so it must not be removed with the sources.
    list.Remove(start, false);
    RemoveNodes(list, true, false);
    AddNode(start, result, false);
    compensation = start;
  } else if (placement & concatReplaceStart) {
    // The parent has to be read while start still exists.
    compensation = IsSceneRoot(start) ? nullptr : GetParent(start);
    DeleteBranch(start);
    AddNode(compensation != nullptr ? compensation : GetRoot(), result, false);
  }
  if (compensation != nullptr) CompensateParent(result, compensation);
  return result;
}

unsigned int C3DScene::GetFBMaterials(C3DSceneNode* start, CFBMaterialHashMap& pairs, bool clear) const {
  auto* self = const_cast<C3DScene*>(this);
  if (clear) {
    pairs.Clear();
    pairs.InitHashTable(m_materials.GetCount());
  }
  C3DNodePos pos = self->GetFirstNode(kGeomObjectKinds, iterFromItself | iterSubtree,
                                      start != nullptr ? start : GetRoot(), nullptr);
  while (C3DSceneNode* node = self->GetNextNode(pos)) {
    C3DGeomObject* geom = node->GetGeomObject();
    const CFBMaterialHashMap* own = geom != nullptr ? geom->GetFBMaterialsHashMap() : nullptr;
    if (own == nullptr) continue;
    for (unsigned int p = own->GetFirst(); p != kHashEndPosition;) {
      FBMaterialID key;
      unsigned int count = 0;
      own->GetNext(p, key, count);
      // Adds 1 for a node, whatever count its own map holds: a pair shown by two nodes ends at 2.
      // Nodes that share an object are counted separately.
      pairs.AddCount(key, 1);
    }
  }
  return pairs.GetCount();
}

int C3DScene::ConcatenateByMaterials(C3DSceneNode* start, unsigned int flags, C3DConcatenateFilter* filter,
                                     C3DNodeArray* results) {
  C3DNodeArray local;
  C3DNodeArray& out = results != nullptr ? *results : local;
  out.RemoveAll(true);
  const unsigned int placement = flags & concatPlacement;
  // Placement waits until the last pair is done, because a node with several materials is read
  // again for each of its pairs.
  const unsigned int pairFlags = flags & ~(concatPlacement | concatSortFaces);
  C3DConcatenateFilter defaultFilter;
  C3DConcatenateFilter* use = filter != nullptr ? filter : &defaultFilter;

  CFBMaterialHashMap pairs;
  GetFBMaterials(start, pairs, false);
  // The joined source nodes, each once, in the order met.
  C3DNodeArray sources;
  CHashTable<C3DSceneNode*> seen;
  int counter = 0;
  for (unsigned int p = pairs.GetFirst(); p != kHashEndPosition; ++counter) {
    FBMaterialID pair;
    unsigned int count = 0;
    pairs.GetNext(p, pair, count);
    use->SetFBMaterial(pair, true);
    C3DNodeArray joined;
    C3DSceneNode* node = Concatenate(start, pairFlags, use, &joined);
    // GetFBMaterials includes start whatever the flags say, while Concatenate needs
    // concatIncludeStart, so a pair found on start alone can yield nothing. The counter still
    // advances, which leaves gaps in the numbered names.
    if (node == nullptr) continue;
    for (int i = 0; i < joined.GetSize(); ++i)
      if (seen.Insert(joined[i])) sources.Add(joined[i]);
    // A name set by the filter stays. Otherwise front "Wood" with back "Paint" gives "Wood-Paint",
    // and the same material on both sides gives plain "Wood".
    if (node->GetName().IsEmpty()) {
      CXTString<wchar_t> name = MaterialLabel(m_materials, pair.GetFront(), counter);
      if (pair.GetBack() != pair.GetFront() && pair.GetBack() != kNoMaterial)
        name = name + CXTString<wchar_t>(L"-") + MaterialLabel(m_materials, pair.GetBack(), counter);
      node->SetName(name);
    }
    out.Add(node);
  }

  // With no joined node the sources stay untouched.
  if (out.GetSize() > 0 && placement != 0) {
    C3DSceneNode* parent = GetRoot();
    C3DSceneNode* compensation = nullptr;
    if (placement & concatPlaceUnderRoot) {
      SortNodesByDepth(sources);
      for (int i = 0; i < sources.GetSize(); ++i) DeleteBranch(sources[i]);
    } else if (placement & concatPlaceUnderStart) {
      if (start != nullptr) sources.Remove(start, false);
      RemoveNodes(sources, true, false);
      if (start != nullptr) parent = compensation = start;
    } else if (placement & concatReplaceStart) {
      if (start != nullptr && !IsSceneRoot(start)) compensation = GetParent(start);
      DeleteBranch(start);
      if (compensation != nullptr) parent = compensation;
    }
    // The sources are gone by now, so the results are not mixed up with them. Compensation follows
    // the attachment, as in Concatenate.
    for (int i = 0; i < out.GetSize(); ++i) {
      AddNode(parent, out[i], false);
      if (compensation != nullptr) CompensateParent(out[i], compensation);
    }
  }
  return out.GetSize();
}

// On true the other scene has been deleted and its pointer must not be used again; on false it is
// left as it was.
bool C3DScene::Merge(C3DScene* other, C3DSceneNode* target) {
  if (other == nullptr || other == this) return false;
  // Materials: an equal one found here under another id takes the faces of
  // the merged objects along, so that they keep their look.
  CMaterialHashMap ids;
  for (unsigned int p = other->m_materials.GetFirst(); p != kNoMaterialID;) {
    unsigned int id = 0;
    C3DMaterial* material = nullptr;
    other->m_materials.GetNext(p, id, material);
    if (C3DMaterial* same = m_materials.Find(*material, true)) {
      // Equal ids need no entry, so an empty map means that no face has to change.
      if (same->GetMaterialID() != id) ids.Insert(id, same->GetMaterialID());
      continue;
    }
    unsigned int newId = kNoMaterialID;
    C3DMaterial* created = m_materials.CreateNewMaterial(newId);
    if (created == nullptr) continue;
    *created = *material;
    if (newId != id) ids.Insert(id, newId);
  }
  if (ids.GetCount() != 0) {
    // A shared object must be remapped once: with 3 to 5 and 5 to 8 in the map, a second pass
    // would turn a former 3 into 8.
    C3DNodePos pos = other->GetFirstNode(kGeomObjectKinds, iterOnce, nullptr, nullptr);
    while (C3DSceneNode* node = other->GetNextNode(pos))
      if (C3DGeomObject* geom = node->GetGeomObject()) geom->ReplaceMaterials(ids);
  }
  C3DSceneNode* parent = target != nullptr ? target : GetRoot();
  // Detaching a child makes its next sibling the first one, so the loop ends when the other root
  // has no children left.
  while (C3DSceneNode* child = other->GetRoot()->GetFirstChildNode()) {
    other->RemoveNode(child, false);
    AddNode(parent, child, true);
  }
  DeleteMe(other);
  return true;
}

// Afterwards both nodes have matrix keys at the union of their key times, and the keys of other
// hold node's local matrix multiplied by their own.
bool C3DScene::MergeMatrixKeyframes(C3DSceneNode* node, C3DSceneNode* other) {
  if (node == nullptr || other == nullptr || node == other) return false;
  // Every distinct key time of from gets a matrix key in to.
  auto spread = [](C3DSceneNode& from, C3DSceneNode& to) {
    const int count = from.GetKeyNbr(0);
    std::vector<int> times;
    for (int i = 0; i < count; ++i) {
      int time = 0;
      from.GetKeyByIndex(unsigned(i), &time, 0);
      // Comparing with the last time is enough as long as keys come in time order: 0, 0, 10
      // becomes 0, 10.
      if (times.empty() || times.back() != time) times.push_back(time);
    }
    for (int time : times) to.CreateKey(time, kKeyIDMatrix, 0);
    return times;
  };
  spread(*node, *other);
  spread(*other, *node);
  // With keys at 0 and 10 in node and 5 in other, the first pass gives other all three times and
  // the second gives them to node. This third pass returns the full list 0, 5, 10.
  const std::vector<int> times = spread(*node, *other);
  for (int time : times) {
    C4x4TMatrix<float> local, own;
    node->GetNodeLocalTM(time, local);
    auto* key = static_cast<C3DMatrixKey*>(other->CreateKey(time, kKeyIDMatrix, C3DKeyframable::createDefault));
    if (key == nullptr) continue;
    key->ToMatrix(own);
    // The order of the factors matters, as matrix products do not commute.
    key->SetMatrix(local * own);
  }
  return true;
}

int C3DScene::FilterNodesByText(C3DSceneNode* start, const CXTString<wchar_t>& text, bool matchOption,
                                CHashTable<C3DSceneNode*>& nodes, bool clear) {
  if (clear) nodes.Clear();
  CXStringMatch match;
  // A text that cannot be prepared selects nothing, but the set has already been emptied if clear
  // was set.
  if (!match.PrepareMatch(text, CXStringMatch::kExpression, matchOption)) return 0;
  int count = 0;
  C3DNodePos pos = GetFirstNode(~0u, iterNoObject | iterSubtree, start != nullptr ? start : GetRoot(), nullptr);
  while (C3DSceneNode* node = GetNextNode(pos))
    if (match.Match(node->GetName())) {
      nodes.Insert(node);
      // Counts matches, so without clear it can include nodes that were in the set before.
      ++count;
    }
  return count;
}

int C3DScene::FilterMaterialsByText(const CXTString<wchar_t>& text, bool, CHashTable<unsigned int>& ids, bool) {
  return m_materials.FilterByText(text, true, ids, true);
}
