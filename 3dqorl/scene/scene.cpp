/*
 * Builds, edits, walks and searches the node tree of a scene. Edits go through CTree for the links
 * and then through UpdateParenting, which gives the moved branch its scene and tells its nodes
 * about the new parent. Nearly all searches share one iterator: GetFirstNode prepares a
 * C3DNodePos, WalkFrom finds the next node that passes the kind, filter and identifier tests, and
 * GetNextNode hands out the current node after stepping ahead. Code that deletes while iterating
 * uses the RemoveNode taking a position, which keeps that position usable.
 */
#include "3dqorl/scene/scene.h"

#include <algorithm>
#include <unordered_set>

#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/group_dummy.h"
#include "qorltools/runtime/string_utils.h"

namespace {

// The pre-order place of every node of the tree, root 0.
std::unordered_map<const CTreeNode*, int> PreorderPlaces(const CTree& tree) {
  // The root takes 0 and the walk numbers the rest from 1: a root with children A and B, where A
  // holds C, gives A 1, C 2, B 3.
  std::unordered_map<const CTreeNode*, int> places;
  int place = 0;
  places[tree.GetRoot()] = place++;
  for (const CTreeNode* n = tree.GetFirstNode(nullptr); n; n = tree.GetNextNode(n, nullptr)) places[n] = place++;
  return places;
}

}  // namespace

// ---------------------------------------------------------------------------
// Positions and instance maps

C3DNodePos::C3DNodePos(const C3DNodePos& other) { *this = other; }

// Copies share one identifier set, so an object marked as seen through one position is seen by its
// copies too. The new set gets its share before the old one is released: when both positions
// already hold the same set, its count cannot drop to zero in between.
C3DNodePos& C3DNodePos::operator=(const C3DNodePos& other) {
  if (this == &other) return *this;
  if (other.m_ids) other.m_ids->AddRef();
  if (m_ids) DeleteMe(m_ids);
  m_scene = other.m_scene, m_filter = other.m_filter, m_kinds = other.m_kinds, m_state = other.m_state;
  m_current = other.m_current, m_end = other.m_end, m_ids = other.m_ids;
  return *this;
}

C3DNodePos::~C3DNodePos() {
  if (m_ids) DeleteMe(m_ids);
}

void C3DNodePos::SetFilter(C3DFilter* filter) {
  m_filter = filter;
  // GetFirstNode chose the current node before this filter was known. If the filter refuses it,
  // its object leaves the set again, so that a later node showing the same object can still be
  // yielded.
  if (m_filter && m_current && !m_filter->ProcessNode(m_current)) {
    if (m_ids && m_current->GetBaseObject()) m_ids->Remove(m_current->GetObjectID());
    m_scene->GetNextNode(*this);
  }
}

// A set created here is an exclusion list: WalkFrom passes over the objects in it but adds none
// itself. With iterOnce the set exists already and keeps collecting.
void C3DNodePos::AddObjectID(unsigned long long id) {
  if (!m_ids) {
    m_ids = new C3DInstanceID;
    m_state |= stateExclusion;
  }
  m_ids->Insert(id);
  if (m_current && m_current->GetBaseObject() && m_current->GetObjectID() == id) m_scene->GetNextNode(*this);
}

bool C3DNodePos::CheckObjectID(unsigned long long id) const { return m_ids && m_ids->IsFound(id); }

C3DSceneNode* const* C3DInstanceMap::GetInstancesByID(C3DSceneNode* node, unsigned int& count) {
  count = 0;
  if (!node) return nullptr;
  const auto it = node->GetBaseObject() ? m_map.find(node->GetObjectID()) : m_map.end();
  if (it == m_map.end()) {
    // The answer points into the map object itself, so it holds only until the next call that ends
    // here. The other answer points into a stored vector and ends when the map is refilled or
    // cleared.
    m_single = node;
    count = 1;
    return &m_single;
  }
  count = unsigned(it->second.size());
  return it->second.data();
}

// ---------------------------------------------------------------------------
// Construction

C3DScene::C3DScene() {
  // The bases keep the identifier classes apart: 65,280 values lie between the first material
  // (256) and the first object (65,536).
  m_guids.SetClassBaseValue(FCC("MATR"), 256);
  m_guids.SetClassBaseValue(FCC("OBJC"), 0x10000);
  m_guids.SetClassBaseValue(FCC("NODE"), 0x1000000);
  auto* root = new C3DSceneNode;
  root->SetName(L"Scene");
  root->SetScene(this);
  root->SetObject(new C3DGroup, true);
  SetRoot(root);
  m_materials.SetScene(this);
}

C3DScene::~C3DScene() {
  // The parser's data is released first, while the nodes and materials still exist.
  // DeleteAll(true) then takes the root as well, which ClearBelowRoot leaves in place.
  SetParserInfo(nullptr);
  DeleteAll(true);
  m_materials.RemoveAll();
}


// ---------------------------------------------------------------------------
// Tree access and edits

bool C3DScene::IsChildNode(const C3DSceneNode* parent, const C3DSceneNode* node) const {
  // Only ancestors are compared, so a node is not its own child.
  if (!parent || !node) return false;
  for (const CTreeNode* p = CTree::GetConstParent(node); p; p = CTree::GetConstParent(p))
    if (p == parent) return true;
  return false;
}

// Climbs to the topmost ancestor and compares it with the root. The root itself counts as in the
// scene; a node in a detached branch ends at that branch's top and does not.
bool C3DScene::IsNodeInScene(const C3DSceneNode* node) const {
  if (!node) return false;
  const CTreeNode* top = node;
  while (CTree::GetConstParent(top)) top = CTree::GetConstParent(top);
  return top == CTree::GetRoot();
}

// Must run after the links have changed, since OnParentingChanged is called on the node and its
// descendants, parents before children. A null scene marks a branch that was taken out.
void C3DScene::UpdateParenting(C3DScene* scene, C3DSceneNode* node) {
  if (!node) return;
  node->SetScene(scene);
  node->OnParentingChanged();
  for (CTreeNode* n = CTree::GetFirstNode(node); n && n != node; n = CTree::GetNextNode(n, node)) {
    AsNode(n)->SetScene(scene);
    AsNode(n)->OnParentingChanged();
  }
}

void C3DScene::AddNode(C3DSceneNode* parent, C3DSceneNode* node, bool append) {
  if (!node) return;
  AddChild(parent ? parent : GetRoot(), node, append);
  UpdateParenting(this, node);
}

C3DSceneNode* C3DScene::DeleteBranch(C3DSceneNode* node) {
  // Null means the root here, so a null node empties the whole scene below the root.
  if (!node || IsSceneRoot(node)) {
    ClearBelowRoot();
    return nullptr;
  }
  return AsNode(CTree::DeleteNode(node));
}

C3DSceneNode* C3DScene::RemoveNode(C3DSceneNode* node, bool deleteNode) {
  if (deleteNode) return DeleteBranch(node);
  // Without deletion a null node or the root changes nothing. Any other node is unlinked together
  // with its subtree, and the whole branch loses its scene pointer.
  if (!node) node = GetRoot();
  if (IsSceneRoot(node)) return nullptr;
  C3DSceneNode* answer = AsNode(CTree::RemoveNode(node));
  UpdateParenting(nullptr, node);
  return answer;
}

C3DSceneNode* C3DScene::WalkFrom(C3DNodePos& pos, C3DSceneNode* node) {
  for (CTreeNode* n = CTree::GetNextNode(node, pos.m_end); n; n = CTree::GetNextNode(n, pos.m_end)) {
    C3DSceneNode* candidate = AsNode(n);
    if (!PassesKind(pos, candidate)) continue;
    // The filter is asked before the identifier set, so a refused node does not use up its object.
    // If A and B share object 7 and the filter refuses A, B is still yielded.
    if (pos.m_filter && !pos.m_filter->ProcessNode(candidate)) continue;
    C3DBaseObject* object = candidate->GetBaseObject();
    // Objects that are not shared skip the set, as no second node can show them.
    if (pos.m_ids && object && object->IsInstanciated()) {
      if (pos.m_ids->IsFound(object->GetObjectID())) continue;
      if (!(pos.m_state & C3DNodePos::stateExclusion)) pos.m_ids->Insert(object->GetObjectID());
    }
    return candidate;
  }
  return nullptr;
}

bool C3DScene::RemoveNode(C3DSceneNode* node, C3DNodePos& pos, bool deleteNode) {
  if (!node || IsSceneRoot(node)) {
    ClearBelowRoot();
    pos.m_current = nullptr;
    return true;
  }
  // The returned node is where the walk goes on from, so WalkFrom looks for the first passing node
  // after it. If it is the end node and has no child left, the subtree is used up and the
  // iteration ends.
  C3DSceneNode* from = RemoveNode(node, deleteNode);
  if (!from || (from == pos.m_end && !from->GetChild()))
    pos.m_current = nullptr;
  else
    pos.m_current = WalkFrom(pos, from);
  return true;
}

int C3DScene::RemoveNodes(const C3DNodeArray& nodes, bool, bool clean) {
  C3DNodeArray order(nodes);
  // Deepest first, so a listed node goes before a listed ancestor whose deletion would take it
  // along and leave its pointer dangling. It also counts each node once: for a listed parent with
  // two children, one of them listed, the child gives 1 and the parent then 1 + 1, in all 3.
  // Descendants without an object are not counted.
  if (order.GetSize() > 1) SortNodesByDepth(order);
  std::unordered_set<C3DSceneNode*> removed, parents;
  int total = 0;
  for (int i = 0; i < order.GetSize(); ++i) {
    C3DSceneNode* node = order[i];
    int count = 0;
    C3DNodePos pos = GetFirstNode(~0u, iterSubtree, node, nullptr);
    while (GetNextNode(pos)) ++count;
    if (clean && node && !IsSceneRoot(node)) {
      removed.insert(node);
      parents.insert(GetParent(node));
    }
    DeleteBranch(node);
    total += count + 1;
  }
  if (clean) {
    // A parent that was itself on the list is deleted by now, so it is dropped before the
    // remaining parents are cleaned of empty groups.
    for (C3DSceneNode* node : removed) parents.erase(node);
    for (C3DSceneNode* parent : parents)
      if (parent) total += CleanGroups(parent, true, false);
  }
  return total;
}

bool C3DScene::ReplaceNode(C3DSceneNode* newNode, C3DSceneNode* oldNode, bool deleteOld) {
  if (!newNode || !oldNode) return false;
  // Asked before the swap, because afterwards the new node may be the root.
  const bool wasRoot = IsSceneRoot(oldNode);
  if (!CTree::ReplaceNode(newNode, oldNode, deleteOld)) return false;
  if (!deleteOld && !wasRoot) oldNode->SetScene(nullptr);
  UpdateParenting(this, newNode);
  return true;
}

bool C3DScene::ChangeNodeParent(C3DSceneNode* newParent, C3DSceneNode* node, bool keepWorld) {
  if (!node) return false;
  C4x4TMatrix<float> inverse;
  if (newParent && !IsSceneRoot(newParent)) {
    C4x4TMatrix<float> world;
    newParent->GetNodeTM(0, world, false);
    world.GetInverse(inverse);
  } else {
    newParent = GetRoot();
  }
  if (keepWorld) {
    // Only the new parent's transform at time 0 enters the keys: with a parent at x = 10, a key at
    // x = 12 becomes x = 2. A node without matrix keys gets one at time 0 holding the inverse
    // alone.
    const int n = node->GetKeyNbr(kKeyIDMatrix);
    for (int i = 0; i < n; ++i) {
      auto* key = static_cast<C3DMatrixKey*>(node->GetKeyByIndex(i, nullptr, kKeyIDMatrix));
      C4x4TMatrix<float> m;
      key->ToMatrix(m);
      key->SetMatrix(inverse * m);
    }
    if (n == 0) static_cast<C3DMatrixKey*>(node->CreateKey(0, kKeyIDMatrix))->SetMatrix(inverse);
  }
  MoveNode(node, newParent);
  UpdateParenting(this, node);
  return true;
}

bool C3DScene::DeleteNodes(C3DSceneNode* from, C3DFilter* filter, bool includeFrom) {
  C3DNodePos pos = GetFirstNode(~0u, iterSubtree | (includeFrom ? iterFromItself : 0), from, nullptr);
  if (filter) pos.SetFilter(filter);
  bool any = false;
  // RemoveNode moves the position on, so GetNextNode must not be called here. Each deletion takes
  // the whole subtree, including descendants the filter would refuse.
  while (C3DSceneNode* node = pos.GetCurrent()) {
    RemoveNode(node, pos, true);
    any = true;
  }
  return any;
}

void C3DScene::RemoveAll() {
  ClearBelowRoot();
  m_materials.RemoveAll();
  m_customData.RemoveAll();
  ReleaseParserInfo();
}

// Frees geometry nodes of their children. Each pass moves one child into a new group beside its
// former parent, named after the child: a mesh with children B and C ends up next to groups "B"
// and "C". The search then starts again from the parent, because the tree has changed and the
// parent may be a geometry node that now holds the group.
bool C3DScene::MakeGroupForChilds(C3DSceneNode* node) {
  bool changed = false;
  C3DSceneNode* from = node;
  for (;;) {
    C3DNodePos pos = GetFirstNode(kGeomObjectKinds, iterFromItself | iterSubtree, from, nullptr);
    C3DSceneNode* found = nullptr;
    while (C3DSceneNode* n = GetNextNode(pos))
      if (n->GetChild()) {
        found = n;
        break;
      }
    if (!found) return changed;
    auto* group = new C3DSceneNode;
    group->Inherit(*found);
    C3DSceneNode* child = found->GetFirstChildNode();
    group->SetName(child->GetName());
    C3DSceneNode* parent = GetParent(found) ? GetParent(found) : GetRoot();
    CTree::RemoveNode(child);
    AddChild(group, child, false);
    group->SetObject(new C3DGroup, true);
    AddChild(parent, group, false);
    UpdateParenting(this, group);
    changed = true;
    from = parent;
  }
}

// Flattens the tree. Children move to the root one at a time and the walk starts again after each
// move, so a group is deleted only once it is empty and takes no other node with it. A group
// holding A and B goes after two moves.
void C3DScene::RemoveGroups() {
  CTreeNode* n = CTree::GetFirstNode(nullptr);
  while (n) {
    if (CTreeNode* child = n->GetChild()) {
      MoveNode(child, GetRoot());
      UpdateParenting(this, AsNode(child));
      n = CTree::GetFirstNode(nullptr);
      continue;
    }
    if (AsNode(n)->GetObjectKindOf() & OBJECT_KIND_GROUP) {
      n = CTree::DeleteNode(n);
      if (!n || IsSceneRoot(n)) n = CTree::GetFirstNode(nullptr);
      continue;
    }
    n = CTree::GetNextNode(n, nullptr);
  }
}

int C3DScene::CleanGroups(C3DSceneNode* from, bool keepParents, bool includeFrom) {
  int total = 0;
  // Deleting a node can empty a group the walk has already passed, so passes repeat until one
  // removes nothing. Without iterSubtree each walk runs from the start node to the end of the
  // scene.
  for (;;) {
    int removed = 0;
    bool fromRemoved = false;
    C3DNodePos pos = GetFirstNode(~0u, iterNoObject | (includeFrom ? iterFromItself : 0), from, nullptr);
    while (C3DSceneNode* node = pos.GetCurrent()) {
      if (!node->GetChild() && (node->GetObjectKindOf() & OBJECT_KIND_GROUP)) {
        if (node == from) fromRemoved = true;
        RemoveNode(node, pos, true);
        ++removed;
        continue;
      }
      C3DSceneNode* parent = GetParent(node);
      // A childless node that is the only child of a parent below the root takes that parent's
      // place. Both transforms are read before the keys go, and their product becomes the single
      // key at time 0: a parent at x = 10 and a node at x = 5 give 15. Animation on the node is
      // lost.
      if (!keepParents && !node->GetChild() && parent && !IsSceneRoot(parent) && parent->GetChild() == node &&
          !node->GetRight()) {
        C4x4TMatrix<float> p, l;
        parent->GetObjectLocalTM(0, p);
        node->GetObjectLocalTM(0, l);
        node->DeleteAllKeys();
        static_cast<C3DMatrixKey*>(node->CreateKey(0, kKeyIDMatrix))->SetMatrix(p * l);
        C3DSceneNode* grand = GetParent(parent) ? GetParent(parent) : GetRoot();
        // The node has to be unlinked before its parent is deleted, or it would be deleted with
        // it. The position is then made anew from the scene's first node, as the old one refers to
        // the tree before the move.
        CTree::RemoveNode(node);
        AddChild(grand, node, false);
        UpdateParenting(this, node);
        if (parent == from) fromRemoved = true;
        CTree::DeleteNode(parent);
        ++removed;
        pos = GetFirstNode(~0u, iterNoObject, nullptr, nullptr);
        continue;
      }
      GetNextNode(pos);
    }
    total += removed;
    // Once the start node is gone no further pass may begin, since it would start from a deleted
    // pointer.
    if (removed == 0 || fromRemoved) return total;
  }
}

namespace {

// Carries the context and the comparator together through the single context pointer of
// CTree::Sort. It lives on the stack of C3DScene::Sort, which is enough because the sort ends
// before that returns.
struct SortThunk {
  C3DScene::SortContext context;
  C3DScene::NodeCompare compare;
};

int DefaultCompare(const C3DScene::SortContext& c, const C3DSceneNode* a, const C3DSceneNode* b) {
  // With a kind mask, nodes of those kinds go ahead of the others whatever their names; a mask of
  // all ones switches this grouping off.
  if (c.kinds != ~0u) {
    const bool ka = (a->GetObjectKindOf() & c.kinds) != 0, kb = (b->GetObjectKindOf() & c.kinds) != 0;
    if (ka != kb) return ka ? -1 : 1;
  }
  if (c.flagMask == 0 || (a->CheckFlags(c.flagMask, c.all) && b->CheckFlags(c.flagMask, c.all)))
    return StringCompare(a->GetName(), b->GetName(), false);
  return 1;
}

// The sort passes the addresses of its array elements, which are node pointers themselves, hence
// the extra dereference.
int SortTrampoline(void* context, const void* a, const void* b) {
  const auto* thunk = static_cast<const SortThunk*>(context);
  return thunk->compare(thunk->context, *static_cast<const C3DSceneNode* const*>(a),
                        *static_cast<const C3DSceneNode* const*>(b));
}

}  // namespace

void C3DScene::Sort(C3DSceneNode* from, bool recurse, unsigned int kinds, unsigned int flagMask, bool all,
                    NodeCompare compare, void* user) {
  SortThunk thunk{{this, kinds, flagMask, all, user}, compare ? compare : &DefaultCompare};
  CTree::Sort(from ? from : GetRoot(), &SortTrampoline, &thunk, !recurse);
}

// Deepest nodes first; the stable sort keeps nodes of equal depth in their list order.
void C3DScene::SortNodesByDepth(C3DNodeArray& nodes) {
  std::stable_sort(nodes.GetData(), nodes.GetData() + nodes.GetSize(),
                   [](const C3DSceneNode* a, const C3DSceneNode* b) { return GetNodeDepth(a) > GetNodeDepth(b); });
}

C3DSceneNode* C3DScene::GetCommonParent(const C3DNodeArray& nodes) const {
  if (nodes.GetSize() == 0) return nullptr;
  if (nodes.GetSize() == 1) return nodes[0] ? GetParent(nodes[0]) : nullptr;
  // Counts how many entries lie below each ancestor and takes the deepest ancestor with the
  // highest count. For A and B under G, both G and the root count 2, and G wins by depth. An entry
  // does not count as its own ancestor, and null entries add nothing.
  std::unordered_map<C3DSceneNode*, int> counts;
  int best = 0;
  for (int i = 0; i < nodes.GetSize(); ++i)
    for (C3DSceneNode* p = nodes[i] ? GetParent(nodes[i]) : nullptr; p; p = GetParent(p))
      best = std::max(best, ++counts[p]);
  C3DSceneNode* answer = GetRoot();
  for (const auto& [node, count] : counts)
    if (count == best && GetNodeDepth(node) > GetNodeDepth(answer)) answer = node;
  return answer;
}

int C3DScene::CompareImportOrder(const C3DSceneNode* a, const C3DSceneNode* b) const {
  const int da = GetNodeDepth(a), db = GetNodeDepth(b);
  if (da != db) return da < db ? -1 : 1;
  if (GetParent(a) == GetParent(b)) return StringCompare(a->GetName(), b->GetName(), false);
  // Parents by their place in the tree, never by where they sit in memory.
  const auto places = PreorderPlaces(*this);
  // Both nodes must belong to this scene, as at() throws for a parent missing from the map. The
  // map is rebuilt on each call that gets this far.
  const int pa = places.at(GetParent(a)), pb = places.at(GetParent(b));
  return pa < pb ? -1 : 1;
}

// ---------------------------------------------------------------------------
// Iteration

bool C3DScene::PassesKind(const C3DNodePos& pos, const C3DSceneNode* node) {
  const unsigned int kind = node->GetObjectKindOf();
  // A node without object has kind 0 and fails even a mask of all ones, so it needs the state flag
  // to pass.
  return (kind & pos.m_kinds) != 0 || (kind == 0 && (pos.m_state & C3DNodePos::stateNoObject));
}

C3DNodePos C3DScene::GetFirstNode(unsigned int kinds, unsigned int flags, C3DSceneNode* from, C3DSceneNode* end) {
  C3DNodePos pos;
  pos.m_scene = this;
  pos.m_kinds = kinds;
  if (flags & iterOnce) pos.m_ids = new C3DInstanceID;
  pos.m_state = (flags & iterNoObject) ? unsigned(C3DNodePos::stateNoObject) : 0u;
  // With iterSubtree the start node replaces the caller's end. A null end lets the walk run to the
  // end of the tree, which also serves for the root.
  pos.m_end = (flags & iterSubtree) ? from : end;
  if (pos.m_end && IsSceneRoot(pos.m_end)) pos.m_end = nullptr;
  C3DSceneNode* start;
  if ((flags & iterFromItself) && from && !IsSceneRoot(from)) {
    start = from;
    // A leaf that is its own subtree needs this mark: a walk starting at the end node would go on
    // into the nodes after it.
    if (from == pos.m_end && !from->GetChild()) pos.m_state |= C3DNodePos::stateSingle;
  } else {
    start = AsNode(CTree::GetFirstNode(from));
    // A leaf with flag 4 has nothing inside.
    if (start == nullptr || (pos.m_end && !IsChildNode(pos.m_end, start))) start = nullptr;
  }
  if (start && !PassesKind(pos, start))
    start = (pos.m_state & C3DNodePos::stateSingle) ? nullptr : WalkFrom(pos, start);
  else if (start && pos.m_ids && start->GetBaseObject())
    pos.m_ids->Insert(start->GetObjectID());
  pos.m_current = start;
  return pos;
}

// The position is already on the following node when the result is returned. Deleting the result's
// subtree could therefore delete the position's node, which is why deleting loops use GetCurrent
// and RemoveNode.
C3DSceneNode* C3DScene::GetNextNode(C3DNodePos& pos) {
  C3DSceneNode* result = pos.m_current;
  if (!result) return nullptr;
  pos.m_current = (pos.m_state & C3DNodePos::stateSingle) ? nullptr : WalkFrom(pos, result);
  return result;
}

C3DSceneNode* C3DScene::GetNextNode(C3DBaseObject*& object, C3DNodePos& pos) {
  C3DSceneNode* node = GetNextNode(pos);
  object = node ? node->GetBaseObject() : nullptr;
  return node;
}

// The object can be null while the node is not, so loops must test the returned node.
C3DSceneNode* C3DScene::GetNextNode(C3DGeomObject*& object, C3DNodePos& pos) {
  C3DSceneNode* node = GetNextNode(pos);
  object = node ? node->GetGeomObject() : nullptr;
  return node;
}

// ---------------------------------------------------------------------------
// Queries

int C3DScene::GetChildCount(C3DSceneNode* from, unsigned int kinds, unsigned int flagMask, bool all) {
  // Counts descendants at every depth, without the start node and without nodes that have no
  // object.
  int count = 0;
  C3DNodePos pos = GetFirstNode(kinds, iterSubtree, from, nullptr);
  while (C3DSceneNode* node = GetNextNode(pos))
    if (node->CheckFlags(flagMask, all)) ++count;
  return count;
}

int C3DScene::GetDirectChildCount(const C3DSceneNode* node, int) const {
  return GetChildNbr(node ? node : GetRoot(), true);
}

unsigned int C3DScene::SumGeometry(C3DSceneNode* from, unsigned int kinds, unsigned int flagMask, bool all,
                                   bool faces) {
  unsigned int sum = 0;
  // No end is set, so the sum runs from the first node below the start to the end of the scene. A
  // shared object counts once per node: 6 faces shown by two nodes add 12.
  C3DNodePos pos = GetFirstNode(~0u, 0, from, nullptr);
  while (C3DSceneNode* node = GetNextNode(pos)) {
    if (!(node->GetObjectKindOf() & kinds) || !node->CheckFlags(flagMask, all)) continue;
    if (C3DGeomObject* geom = C3DBaseObject::ToGeomObject(node->GetFinalObject()))
      sum += faces ? geom->GetFaceNbr() : geom->GetPointNbr();
  }
  return sum;
}

int C3DScene::GetNodesByType(C3DSceneNode* from, unsigned int kinds, C3DNodeArray& list, bool once, bool clear) {
  if (clear) list.SetSize(0);
  C3DNodePos pos = GetFirstNode(kinds, iterFromItself | iterSubtree | (once ? iterOnce : 0), from, nullptr);
  while (C3DSceneNode* node = GetNextNode(pos)) list.Add(node);
  return list.GetSize();
}

int C3DScene::GetNodesByFlags(C3DSceneNode* from, unsigned int nodeFlags, bool allNode, unsigned int objectFlags,
                              bool allObject, C3DNodeArray& list, bool once, bool clear, unsigned int kinds) {
  if (clear) list.SetSize(0);
  C3DNodePos pos = GetFirstNode(kinds, iterFromItself | iterSubtree, from, nullptr);
  while (C3DSceneNode* node = GetNextNode(pos)) {
    if (!node->CheckFlags(nodeFlags, allNode)) continue;
    const C3DBaseObject* object = node->GetBaseObject();
    if (objectFlags && object && object->CheckFlags(objectFlags, allObject) == allObject) continue;
    list.Add(node);
    // The object is excluded only after one of its nodes was listed. With iterOnce a node refused
    // by the flags would already have used it up. The position may stand on another node of this
    // object by now, and AddObjectID then steps past it.
    if (once && object) pos.AddObjectID(object->GetObjectID());
  }
  return list.GetSize();
}

int C3DScene::GetNodesByFilter(C3DSceneNode* from, C3DNodeArray& list, C3DFilter* filter) {
  list.SetSize(0);
  C3DNodePos pos = GetFirstNode(~0u, iterFromItself | iterSubtree, from, nullptr);
  if (filter) pos.SetFilter(filter);
  while (C3DSceneNode* node = GetNextNode(pos)) list.Add(node);
  return list.GetSize();
}

int C3DScene::GetNodesByMaterial(C3DSceneNode* from, unsigned int material, C3DNodeArray& list, bool clear,
                                 C3DFilter* filter) {
  if (clear) list.SetSize(0);
  if (material == kNoMaterialID) return list.GetSize();
  // The start node itself is not examined, unlike in GetMaterials.
  C3DNodePos pos = GetFirstNode(kGeomObjectKinds, iterSubtree, from, nullptr);
  if (filter) pos.SetFilter(filter);
  CMaterialHashMap counts;
  while (C3DSceneNode* node = GetNextNode(pos)) {
    C3DGeomObject* geom = node->GetGeomObject();
    if (!geom) continue;
    geom->GetMaterialsHashMap(counts, true, true);
    if (counts.IsFound(material)) list.Add(node);
  }
  return list.GetSize();
}

unsigned int C3DScene::GetMaterials(C3DSceneNode* from, CHashMap<unsigned int, unsigned int, unsigned int>& map,
                                    bool clear) {
  if (clear) map.Clear();
  C3DNodePos pos = GetFirstNode(kGeomObjectKinds, iterFromItself | iterSubtree, from, nullptr);
  CMaterialHashMap counts;
  while (C3DSceneNode* node = GetNextNode(pos)) {
    C3DGeomObject* geom = node->GetGeomObject();
    if (!geom) continue;
    geom->GetMaterialsHashMap(counts, true, true);
    unsigned int p = counts.GetFirst();
    while (p != kHashEndPosition) {
      unsigned int id, n;
      counts.GetNext(p, id, n);
      unsigned int* slot = map.Find(id);
      if (slot)
        ++*slot;
      else
        map.Insert(id, 1);
    }
  }
  return map.GetCount();
}

C3DSceneNode* C3DScene::GetNodeByID(unsigned long long id, bool shortId) {
  // The reserved identifiers are refused first, or the first node without an identifier could be
  // returned. Each call walks the tree, so GetNodeIDMap suits repeated lookups better.
  if (id == C3DSceneNode::kNoNodeID || (shortId && id == 0xFFFFFFFFu)) return nullptr;
  C3DNodePos pos = GetFirstNode(~0u, iterNoObject, nullptr, nullptr);
  while (C3DSceneNode* node = GetNextNode(pos))
    if ((shortId ? node->GetNodeID32() : node->GetNodeID()) == id) return node;
  return nullptr;
}

C3DBaseObject* C3DScene::GetObjectByID(unsigned long long id) {
  if (id == C3DBaseObject::kNoObjectID) return nullptr;
  C3DNodePos pos = GetFirstNode(~0u, 0, nullptr, nullptr);
  while (C3DSceneNode* node = GetNextNode(pos))
    if (node->GetObjectID() == id) return node->GetBaseObject();
  return nullptr;
}

// The map is not cleared here, and the result includes entries it held before.
unsigned int C3DScene::GetNodeIDMap(CHashMap<unsigned long long, unsigned long long, C3DSceneNode*>& map,
                                    bool shortId) {
  C3DNodePos pos = GetFirstNode(~0u, iterNoObject, nullptr, nullptr);
  while (C3DSceneNode* node = GetNextNode(pos)) map.Insert(shortId ? node->GetNodeID32() : node->GetNodeID(), node);
  return map.GetCount();
}

int C3DScene::GetInstancesByID(C3DSceneNode* from, C3DSceneNode* node, C3DNodeArray& list, bool clear) {
  if (clear) list.SetSize(0);
  if (!node) return list.GetSize();
  const C3DBaseObject* object = node->GetBaseObject();
  if (object && object->IsInstanciated()) {
    if (object->GetObjectID() != C3DBaseObject::kNoObjectID) {
      C3DNodePos pos = GetFirstNode(~0u, iterSubtree, from, nullptr);
      while (C3DSceneNode* n = GetNextNode(pos))
        if (n->GetObjectID() == object->GetObjectID()) list.Add(n);
    }
  } else {
    // A node whose object is not shared is its own only instance and is listed even when it lies
    // outside the searched subtree.
    list.Add(node);
  }
  return list.GetSize();
}

int C3DScene::GetInstancesByID(C3DSceneNode* from, unsigned long long objectId, C3DNodeArray& list, bool clear) {
  if (clear) list.SetSize(0);
  if (objectId == C3DBaseObject::kNoObjectID) return list.GetSize();
  C3DNodePos pos = GetFirstNode(~0u, iterSubtree, from, nullptr);
  while (C3DSceneNode* n = GetNextNode(pos))
    if (n->GetObjectID() == objectId) list.Add(n);
  return list.GetSize();
}

unsigned int C3DScene::GetInstancesMap(C3DInstanceMap& map) {
  map.m_map.clear();
  C3DNodePos pos = GetFirstNode(~0u, 0, nullptr, nullptr);
  // Only shared objects enter the map, which is why C3DInstanceMap answers with the node alone for
  // the others. The stored pointers are not updated when nodes are deleted later.
  while (C3DSceneNode* node = GetNextNode(pos))
    if (node->IsObjectIntanciated(false)) map.m_map[node->GetObjectID()].push_back(node);
  return map.GetCount();
}

// ---------------------------------------------------------------------------
// Instances

C3DSceneNode* C3DScene::CreateInstance(const C3DSceneNode* node) {
  if (!node) return nullptr;
  // Nothing here adds the copy to this scene; that is left to the caller, for instance with
  // AddNode.
  C3DSceneNode* copy = node->CopyBranch(nullptr, 16, nullptr);
  if (copy) copy->DeleteAllKeys();
  return copy;
}

C3DBaseObject* C3DScene::CreateObjectInstance(const C3DBaseObject* object) {
  return object ? object->Copy(16, nullptr) : nullptr;
}

int C3DScene::DeleteInstanciation(C3DSceneNode* from) {
  int changed = 0;
  // iterOnce must stay out: it would pass over the later nodes of a shared object, which have to
  // be visited too.
  C3DNodePos pos = GetFirstNode(~0u, iterFromItself | iterSubtree, from, nullptr);
  while (C3DSceneNode* node = GetNextNode(pos))
    if (node->DeleteObjectInstanciation()) ++changed;
  return changed;
}
