/*
 * Keeps a tree of nodes joined by parent, first-child, left and right links, and edits, copies,
 * walks, sorts and stores it. Insertions and moves go through LinkAfter and removals through
 * RemoveNode, which keep both directions of the sibling list in step; DestroySubtree frees nodes
 * once they are cut off. Walks, copies and the stored form follow the links in loops instead of
 * recursing, so a deep tree costs no call stack. The tree owns what is linked below its root and
 * deletes it in its destructor.
 */
#include "qorltools/runtime/tree.h"

#include <atomic>
#include <cstdlib>
#include <vector>

#include "qorltools/runtime/xarchive.h"
#include "qorltools/runtime/xexception.h"

XIMPLEMENT_CREATABLE_CLASS(CTreeNode, CXObject, 3 | CXRuntimeClass::versionable)
XIMPLEMENT_CREATABLE_CLASS(CTree, CXObject, 2 | CXRuntimeClass::versionable)

namespace {

// Tags of the node stream.
enum : int { kTagEnd = 0, kTagChildren = 1, kTagNoChildren = 2, kTagNode = 3, kTagRoot = 4 };

// Written ahead of the flags of each node; on reading, the value 2 announces a property bag after
// the flags.
constexpr int kNodeVersion = 3;

// Atomic, so that the skipper can be installed on one thread while another reads an archive. Until
// one is installed, a version 2 node ends the reading with badClass.
std::atomic<TreeNodeBagSkipper> g_bagSkipper{nullptr};
constexpr unsigned int kTreeSchema = 2;

// A node with children is announced as TreeNodeBefore and may be met again as TreeNodeAfter on the
// way up; a leaf is notified once.
int VisitCode(const CTreeNode* node) { return node->GetChild() != nullptr ? TreeNodeBefore : TreeNodeLeaf; }

void ClearLinks(CTreeNode* node) {
  node->SetChild(nullptr);
  node->SetParent(nullptr);
  node->SetLeft(nullptr);
  node->SetRight(nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------
// CTreeNode

bool CTreeNode::DeleteNode() {
  delete this;
  return true;
}

CXTString<wchar_t> CTreeNode::GetDisplayName() const { return CXTString<wchar_t>(); }

// A plain node gives no copy. CopySubtree takes a null as "leave this node out", along with
// everything below it, so a node class has to supply its own copy to take part.
CTreeNode* CTreeNode::CopyFrom(unsigned int) const { return nullptr; }

// No data is compared, not even the flags, so plain nodes all count as equal and a search among
// them ends at the first one compared.
bool CTreeNode::operator==(const CTreeNode&) const { return true; }

void SetTreeNodeBagSkipper(TreeNodeBagSkipper skipper) { g_bagSkipper = skipper; }

// Three layouts are read: flags alone (schema below 2), version and flags, and version 2 with a
// property bag after the flags. The bag has to be consumed, or the next read would start in the
// middle of it.
void CTreeNode::Serialize(CXArchive& ar) {
  if (ar.IsStoring()) {
    ar << kNodeVersion << m_nFlags;
  } else if (ar.GetObjectSchema() < 2) {
    ar >> m_nFlags;
  } else {
    int version = 0;
    ar >> version >> m_nFlags;
    if (version == 2) {
      // The property bag of that version is no longer used.
      const TreeNodeBagSkipper skip = g_bagSkipper.load();
      if (skip == nullptr) XThrowArchiveException(ar, CXArchiveException::badClass);
      skip(ar);
    }
  }
  CXObject::Serialize(ar);
}

// ---------------------------------------------------------------------------
// Callbacks

bool TreeSearchCallback::OnNode(CTreeNode* node, int) {
  // The searched node's comparison decides, and returning false stops the walk, so the first match
  // in walk order is kept.
  if (m_pSearched != nullptr && *m_pSearched == *node) {
    SetFind(node);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Links

CTree::~CTree() { DeleteAll(true, nullptr); }

// The root has depth 0 and its children 1; a null node also gives 0.
int CTree::GetDepth(const CTreeNode* node) {
  int depth = 0;
  if (node != nullptr)
    for (const CTreeNode* p = node->GetParent(); p != nullptr; p = p->GetParent()) ++depth;
  return depth;
}

CTreeNode* CTree::GetFirstNode(const CTreeNode* node) const {
  if (node == nullptr) node = m_pRoot;
  return GetChild(node);
}

// The next node in pre-order: first child, else right sibling, else the right sibling of the
// nearest ancestor that has one. Passing the top of a subtree as stop confines the walk to it.
// With root R over A(a1, a2) and B, the node after a2 is B when stop is null, but null when stop
// is A, because the climb meets A first.
CTreeNode* CTree::GetNextNode(const CTreeNode* node, const CTreeNode* stop) const {
  if (node == nullptr) return nullptr;
  const CTreeNode* candidate = node->GetChild();
  if (candidate == nullptr) {
    // A walk below a leaf ends at the leaf itself.
    if (node == stop) return nullptr;
    candidate = node->GetRight();
  }
  if (candidate == nullptr) {
    const CTreeNode* stopParent = stop != nullptr ? stop->GetParent() : nullptr;
    for (const CTreeNode* p = node->GetParent();; p = p->GetParent()) {
      if (p == nullptr || p == stop || (stopParent != nullptr && p == stopParent) || p->GetParent() == nullptr)
        return nullptr;
      if (p->GetRight() != nullptr) {
        candidate = p->GetRight();
        break;
      }
    }
  }
  return candidate == stop ? nullptr : const_cast<CTreeNode*>(candidate);
}

// A null node stands for the root. With root R over A(a1, a2) and B, the direct count of R is 2
// and the full count 4; node itself is not counted.
int CTree::GetChildNbr(const CTreeNode* node, bool directOnly) const {
  if (node == nullptr) node = m_pRoot;
  if (node == nullptr) return 0;
  int count = 0;
  if (directOnly) {
    for (const CTreeNode* c = node->GetChild(); c != nullptr; c = c->GetRight()) ++count;
  } else {
    for (const CTreeNode* n = node->GetChild(); n != nullptr; n = GetNextNode(n, node)) ++count;
  }
  return count;
}

// Not symmetric: the result is the parent of a, provided that it is b itself or one of b's
// ancestors. A sibling's descendant therefore qualifies as b, while swapping the two arguments can
// give null.
CTreeNode* CTree::HasCommonParent(const CTreeNode* a, const CTreeNode* b) {
  if (a == nullptr || b == nullptr || a->GetParent() == nullptr) return nullptr;
  const CTreeNode* parent = a->GetParent();
  for (const CTreeNode* x = b; x != nullptr; x = x->GetParent())
    if (x == parent) return const_cast<CTreeNode*>(parent);
  return nullptr;
}

// Walks the whole sibling list, so loops that append keep the last linked node themselves instead
// of calling this each time.
CTreeNode* CTree::LastChild(const CTreeNode* parent) {
  CTreeNode* last = GetChild(parent);
  if (last != nullptr)
    while (last->GetRight() != nullptr) last = last->GetRight();
  return last;
}

// A node encloses itself. The moving methods rely on this test to refuse a link that would put a
// node below itself.
bool CTree::Encloses(const CTreeNode* node, const CTreeNode* inner) {
  for (const CTreeNode* x = inner; x != nullptr; x = x->GetParent())
    if (x == node) return true;
  return false;
}

// Puts node after prev, or first when prev is null. The node must already be out of its old list,
// since its links are overwritten without mending the old neighbours, and prev must be a child of
// parent. Its own children come along untouched.
void CTree::LinkAfter(CTreeNode* parent, CTreeNode* prev, CTreeNode* node) {
  node->SetParent(parent);
  node->SetLeft(prev);
  if (prev != nullptr) {
    // The old right neighbour is read before prev is pointed at node; in the other order node
    // would become its own neighbour.
    node->SetRight(prev->GetRight());
    prev->SetRight(node);
  } else {
    node->SetRight(parent->GetChild());
    parent->SetChild(node);
  }
  if (node->GetRight() != nullptr) node->GetRight()->SetLeft(node);
}

void CTree::AddChild(CTreeNode* parent, CTreeNode* node, bool asLast) {
  parent = ParentOrRoot(parent);
  if (parent == nullptr || node == nullptr) return;
  LinkAfter(parent, asLast ? LastChild(parent) : nullptr, node);
}

// Cuts node out of its list but leaves its children attached, so the whole subtree comes away in
// one piece. Returns the left sibling, or the parent when node was first; for a root that is null.
// m_pRoot is not changed here.
CTreeNode* CTree::RemoveNode(CTreeNode* node) {
  if (node == nullptr) return nullptr;
  CTreeNode* parent = node->GetParent();
  CTreeNode* left = node->GetLeft();
  CTreeNode* right = node->GetRight();
  if (left != nullptr)
    left->SetRight(right);
  else if (parent != nullptr && parent->GetChild() == node)
    parent->SetChild(right);
  if (right != nullptr) right->SetLeft(left);
  node->SetParent(nullptr);
  node->SetLeft(nullptr);
  node->SetRight(nullptr);
  return left != nullptr ? left : parent;
}

// Deletes from the leaves up, so no node goes while it still has children. The caller must have
// unlinked top, because its siblings and parent are not mended. For top with children c1 and c2:
// c1 is deleted and c2 becomes first child, c2 is deleted, then top is childless and goes last.
void CTree::DestroySubtree(CTreeNode* top) {
  if (top == nullptr) return;
  CTreeNode* n = top;
  for (;;) {
    while (n->GetChild() != nullptr) n = n->GetChild();
    if (n == top) {
      ClearLinks(top);
      top->DeleteNode();
      return;
    }
    // n is a leaf: its next sibling becomes its parent's first child.
    CTreeNode* parent = n->GetParent();
    // Both neighbours are read before ClearLinks wipes them and the node is deleted.
    CTreeNode* right = n->GetRight();
    parent->SetChild(right);
    if (right != nullptr) right->SetLeft(nullptr);
    ClearLinks(n);
    n->DeleteNode();
    n = right != nullptr ? right : parent;
  }
}

// The array receives node and its direct children, not deeper descendants. They are deleted by the
// time this returns, so the pointers serve to identify nodes and must not be followed.
CTreeNode* CTree::DeleteNode(CTreeNode* node, CTreeNodeArray* collect) {
  if (node == nullptr) return nullptr;
  CTreeNode* result = RemoveNode(node);
  if (collect != nullptr) {
    collect->Add(node);
    for (CTreeNode* c = node->GetChild(); c != nullptr; c = c->GetRight()) collect->Add(c);
  }
  // Cleared before the nodes go, so that the tree does not keep a pointer to a deleted root.
  if (node == m_pRoot) m_pRoot = nullptr;
  DestroySubtree(node);
  return result;
}

// Without deleteRoot the root stays, childless. The array gets the root's children first and the
// root last, and its pointers are dead after the call.
void CTree::DeleteAll(bool deleteRoot, CTreeNodeArray* collect) {
  if (m_pRoot == nullptr) return;
  if (collect != nullptr)
    for (CTreeNode* c = m_pRoot->GetChild(); c != nullptr; c = c->GetRight()) collect->Add(c);
  for (CTreeNode* c = m_pRoot->GetChild(); c != nullptr;) {
    // Read first, because c is gone after DestroySubtree.
    CTreeNode* next = c->GetRight();
    c->SetParent(nullptr);
    c->SetLeft(nullptr);
    c->SetRight(nullptr);
    DestroySubtree(c);
    c = next;
  }
  // The link still names a deleted child; left in place, destroying the root would descend into
  // freed memory.
  m_pRoot->SetChild(nullptr);
  if (deleteRoot) {
    if (collect != nullptr) collect->Add(m_pRoot);
    CTreeNode* root = m_pRoot;
    m_pRoot = nullptr;
    DestroySubtree(root);
  }
}

// The node becomes the first child of newParent, with its subtree; under its present parent it
// simply moves to the front. A target that is node itself or lies below it is refused, as it would
// close a cycle.
void CTree::MoveNode(CTreeNode* node, CTreeNode* newParent) {
  if (node == nullptr || newParent == nullptr || Encloses(node, newParent)) return;
  // Unlinking comes first: if node is already the first child, LinkAfter would otherwise read it
  // as its own right neighbour.
  RemoveNode(node);
  LinkAfter(newParent, nullptr, node);
}

// A null after makes node the first child of the root.
void CTree::MoveRight(CTreeNode* after, CTreeNode* node) {
  if (node == nullptr) return;
  if (after == nullptr) {
    if (m_pRoot == nullptr || Encloses(node, m_pRoot)) return;
    RemoveNode(node);
    LinkAfter(m_pRoot, nullptr, node);
    return;
  }
  // The root has no siblings, and a node cannot follow itself or its own
  // descendant.
  if (after->GetParent() == nullptr || Encloses(node, after)) return;
  RemoveNode(node);
  LinkAfter(after->GetParent(), after, node);
}

// newNode takes over the place and the children of oldNode. It may come from below oldNode, but
// not from above it.
bool CTree::ReplaceNode(CTreeNode* newNode, CTreeNode* oldNode, bool deleteOld) {
  if (newNode == nullptr || oldNode == nullptr || newNode == oldNode || Encloses(newNode, oldNode)) return false;
  // A node that is linked elsewhere leaves its place first.
  RemoveNode(newNode);

  // Read only after newNode has left its place: if it was a neighbour or child of oldNode, links
  // read earlier would still name it, and it would end up linked to itself.
  CTreeNode* parent = oldNode->GetParent();
  CTreeNode* left = oldNode->GetLeft();
  CTreeNode* right = oldNode->GetRight();
  CTreeNode* child = oldNode->GetChild();
  newNode->SetParent(parent);
  newNode->SetLeft(left);
  newNode->SetRight(right);
  newNode->SetChild(child);
  if (left != nullptr)
    left->SetRight(newNode);
  else if (parent != nullptr && parent->GetChild() == oldNode)
    parent->SetChild(newNode);
  if (right != nullptr) right->SetLeft(newNode);
  for (CTreeNode* c = child; c != nullptr; c = c->GetRight()) c->SetParent(newNode);
  // The children now belong to newNode; without this, deleting oldNode would take them along.
  ClearLinks(oldNode);
  // Must come before DeleteNode, which sets m_pRoot to null when handed the root.
  if (m_pRoot == oldNode) m_pRoot = newNode;
  if (deleteOld) DeleteNode(oldNode, nullptr);
  return true;
}

// ---------------------------------------------------------------------------
// Copies

CTreeNode* CTree::CopySubtree(const CTreeNode* src, bool withChildren, unsigned int flags) {
  // The result is unlinked and belongs to the caller.
  CTreeNode* copy = src->CopyFrom(flags);
  if (copy == nullptr || !withChildren) return copy;

  // Pre-order over src's subtree; dst is the copy of s's parent and prev the
  // copy last linked under it.
  const CTreeNode* s = src->GetChild();
  CTreeNode* dst = copy;
  CTreeNode* prev = nullptr;
  while (s != nullptr) {
    CTreeNode* c = s->CopyFrom(flags);
    if (c != nullptr) {
      LinkAfter(dst, prev, c);
      if (s->GetChild() != nullptr) {
        dst = c;
        prev = nullptr;
        s = s->GetChild();
        continue;
      }
      prev = c;
    }
    // Climbing moves source and copy together: the copy of the finished parent becomes prev, and
    // its own parent becomes dst. For src over A(a1) and B, after a1 the walk is back at A, prev
    // is A's copy, and B's copy is linked after it.
    while (s->GetRight() == nullptr) {
      s = s->GetParent();
      if (s == src) return copy;
      prev = dst;
      dst = dst->GetParent();
    }
    s = s->GetRight();
  }
  return copy;
}

// Appends the copy as the last child of the target parent. Null means that src or the target is
// missing or that src gives no copy.
CTreeNode* CTree::CopyNode(const CTreeNode* src, CTreeNode* dstParent, bool withChildren, unsigned int flags) {
  CTreeNode* parent = ParentOrRoot(dstParent);
  if (src == nullptr || parent == nullptr) return nullptr;
  // The copy is complete before it is linked, so that copying into src's own
  // subtree never meets the copy.
  CTreeNode* copy = CopySubtree(src, withChildren, flags);
  if (copy != nullptr) LinkAfter(parent, LastChild(parent), copy);
  return copy;
}

// Copies firstSrc and the siblings to its right, each with its subtree; siblings to the left are
// not included. One that gives no copy is passed over.
void CTree::CopyChilds(CTreeNode* firstSrc, CTreeNode* dstParent, unsigned int flags) {
  CTreeNode* parent = ParentOrRoot(dstParent);
  if (firstSrc == nullptr || parent == nullptr) return;
  // The list ends where it ended before: copies appended to the same list
  // are not copied again.
  const CTreeNode* lastSrc = firstSrc;
  while (lastSrc->GetRight() != nullptr) lastSrc = lastSrc->GetRight();
  CTreeNode* prev = LastChild(parent);
  for (const CTreeNode* s = firstSrc;; s = s->GetRight()) {
    CTreeNode* c = CopySubtree(s, true, flags);
    if (c != nullptr) {
      LinkAfter(parent, prev, c);
      prev = c;
    }
    if (s == lastSrc) break;
  }
}

// Rebuilds the path from the top down to src under the target, without the siblings along the way.
// For src below A below root R, the target gains R's copy, holding A's copy, holding src's
// subtree. The unnamed flag has no effect: src's descendants are copied in either case. The result
// is the copy of src, not the top of the chain.
CTreeNode* CTree::CopyBranch(CTreeNode* src, CTreeNode* dstParent, bool, unsigned int flags) {
  CTreeNode* parent = ParentOrRoot(dstParent);
  if (src == nullptr || parent == nullptr) return nullptr;
  std::vector<const CTreeNode*> ancestors;
  for (const CTreeNode* p = src->GetParent(); p != nullptr; p = p->GetParent()) ancestors.push_back(p);

  // The chain of ancestor copies is built unlinked, top first.
  CTreeNode* top = nullptr;
  CTreeNode* bottom = nullptr;
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
    CTreeNode* c = (*it)->CopyFrom(flags);
    if (c == nullptr) {
      // One ancestor without a copy abandons the whole branch; top is still null when the first
      // one fails, which DestroySubtree accepts.
      DestroySubtree(top);
      return nullptr;
    }
    if (bottom != nullptr)
      LinkAfter(bottom, nullptr, c);
    else
      top = c;
    bottom = c;
  }
  CTreeNode* copy = CopySubtree(src, true, flags);
  if (copy == nullptr) {
    DestroySubtree(top);
    return nullptr;
  }
  if (bottom != nullptr)
    LinkAfter(bottom, nullptr, copy);
  else
    top = copy;
  LinkAfter(parent, LastChild(parent), top);
  return copy;
}

// ---------------------------------------------------------------------------
// Walks

namespace {

// start's descendants in pre-order, with code 2 for each node climbed back
// to; the walk ends when it climbs back to start.
void WalkBelow(CTreeNode* start, TreeTraversalCallback* callback) {
  CTreeNode* n = start->GetChild();
  while (n != nullptr) {
    // The node's links are read after the callback returns, so a callback must not delete the node
    // it is given. For start over A(a1) and B the calls are A before, a1 leaf, A after, B leaf.
    if (!callback->OnNode(n, VisitCode(n))) return;
    if (n->GetChild() != nullptr) {
      n = n->GetChild();
      continue;
    }
    while (n->GetRight() == nullptr) {
      n = n->GetParent();
      if (n == start || n == nullptr) return;
      if (!callback->OnNode(n, TreeNodeAfter)) return;
    }
    n = n->GetRight();
  }
}

// The whole tree after start, wrapping from the top back to start, which is
// notified last. The top node is never notified.
void WalkWrapping(CTreeNode* start, TreeTraversalCallback* callback) {
  CTreeNode* top = start;
  while (top->GetParent() != nullptr) top = top->GetParent();
  if (start == top) {
    WalkBelow(top, callback);
    return;
  }
  // With the top over A(a1, a2) and B, starting at a1 gives a2, A after, B, A before, a1. An
  // ancestor of start is thus reported as left before it is reported as entered.
  CTreeNode* n = start;
  for (;;) {
    if (n->GetChild() != nullptr) {
      n = n->GetChild();
    } else {
      while (n->GetRight() == nullptr) {
        n = n->GetParent();
        if (n == top) break;
        if (!callback->OnNode(n, TreeNodeAfter)) return;
      }
      // Reaching the top wraps to its first child, which exists because start lies below the top.
      n = n == top ? top->GetChild() : n->GetRight();
    }
    if (n == start) {
      callback->OnNode(start, VisitCode(start));
      return;
    }
    if (!callback->OnNode(n, VisitCode(n))) return;
  }
}

}  // namespace

// A null start means the root. The children mode reports direct children only, without a
// TreeNodeAfter call; the subtree mode also reports start, first and once. In these modes and the
// default one, a callback that returns false ends the walk.
void CTree::DoTraversal(CTreeNode* start, TreeTraversalMode mode, TreeTraversalCallback* callback) {
  if (start == nullptr) start = m_pRoot;
  if (start == nullptr || callback == nullptr) return;
  switch (mode) {
    case TreeTraversalChildren:
      for (CTreeNode* c = start->GetChild(); c != nullptr; c = c->GetRight())
        if (!callback->OnNode(c, VisitCode(c))) return;
      return;
    case TreeTraversalWrap:
      WalkWrapping(start, callback);
      return;
    case TreeTraversalSubtree:
      if (!callback->OnNode(start, VisitCode(start))) return;
      WalkBelow(start, callback);
      return;
    default:
      WalkBelow(start, callback);
      return;
  }
}

CTreeNode* CTree::NodeExist(TreeTraversalMode mode, CTreeNode* start, CTreeNode* searched) {
  if (searched == nullptr || m_pRoot == nullptr) return nullptr;
  // The root is compared first whatever the mode and start, since a wrapping walk never notifies
  // the top node.
  if (*searched == *m_pRoot) return m_pRoot;
  TreeSearchCallback callback(this, searched);
  DoTraversal(start, mode, &callback);
  return callback.GetFind();
}

namespace {

struct SortCall {
  TreeCompareFunction compare;
  void* context;
};

// a and b point to slots of the pointer array, not to nodes, so the compare function has to read a
// CTreeNode pointer through each. The context comes first in its argument list.
int CompareSlots(const void* a, const void* b, void* call) {
  const SortCall* c = static_cast<const SortCall*>(call);
  return c->compare(c->context, a, b);
}

}  // namespace

void CTree::Sort(CTreeNode* node, TreeCompareFunction compare, void* context, bool firstLevelOnly) {
  node = ParentOrRoot(node);
  if (node == nullptr || compare == nullptr) return;
  SortCall call{compare, context};
  std::vector<CTreeNode*> members;
  // Each sibling list is met first at its first member, the one without a
  // left link; the others are passed over.
  for (CTreeNode* n = node->GetChild(); n != nullptr; n = GetNextNode(n, node)) {
    // A member with a left link belongs to a list already sorted at its first member.
    if (n->GetLeft() != nullptr) continue;
    members.clear();
    for (CTreeNode* m = n; m != nullptr; m = m->GetRight()) members.push_back(m);
    if (members.size() >= 2) {
      qsort_r(members.data(), members.size(), sizeof(CTreeNode*), CompareSlots, &call);
      CTreeNode* parent = n->GetParent();
      CTreeNode* prev = nullptr;
      for (CTreeNode* m : members) {
        m->SetLeft(prev);
        if (prev != nullptr) prev->SetRight(m);
        prev = m;
      }
      // The last member may still point to its old right neighbour, which now stands before it;
      // that would turn the list into a loop.
      prev->SetRight(nullptr);
      parent->SetChild(members.front());
      // The walk resumes at the new first member. If c, a, b became a, b, c and it went on from c,
      // the lists below a and b would stay unsorted.
      n = members.front();
    }
    if (firstLevelOnly) return;
  }
}

// ---------------------------------------------------------------------------
// Stored form

void CTree::Serialize(CXArchive& ar) {
  // Releases what the pass registered, never an exception that an enclosing
  // handler of the caller still holds.
  XRunGuarded([&] {
  try {
    if (ar.IsStoring()) {
      ar.WriteClass(GetThisRuntimeClassDescriptor());
      WriteNodes(ar);
    } else {
      unsigned int schema = CXArchive::kNoSchema;
      ar.ReadClass(GetThisRuntimeClassDescriptor(), &schema);
      // The schema has to match exactly; an older or newer tree is refused before any node is
      // read.
      if (schema != kTreeSchema) XThrowArchiveException(ar, CXArchiveException::badIndex);
      ReadNodes(ar, CTreeNode::GetThisRuntimeClassDescriptor());
    }
  } catch (CXArchiveException* e) {
    // The error is reported here unless the tree is silent, and reaches the caller either way.
    if (!m_bSilent) e->ReportError();
    throw;
  }
  });
}

// Writes nodes in pre-order, each as tag, class, data and a tag telling whether children follow;
// an end tag closes each list and one more closes the stream. A root with the single child A gives
// 4 1 3 A 2 0 0, a lone root 4 2 0, an empty tree 0. The root is only a tag: its class and data
// are not stored.
void CTree::WriteNodes(CXArchive& ar) {
  if (m_pRoot == nullptr) {
    ar << int(kTagEnd);
    return;
  }
  ar << int(kTagRoot);
  if (m_pRoot->GetChild() == nullptr) {
    ar << int(kTagNoChildren) << int(kTagEnd);
    return;
  }
  ar << int(kTagChildren);
  CTreeNode* n = m_pRoot->GetChild();
  for (;;) {
    ar << int(kTagNode);
    ar.WriteClass(n->GetRuntimeClassDescriptor());
    n->Serialize(ar);
    if (n->GetChild() != nullptr) {
      ar << int(kTagChildren);
      n = n->GetChild();
      continue;
    }
    ar << int(kTagNoChildren);
    while (n->GetRight() == nullptr) {
      // The end of n's list, then of the list that holds its parent.
      ar << int(kTagEnd);
      n = n->GetParent();
      if (n == m_pRoot) {
        ar << int(kTagEnd);
        return;
      }
    }
    n = n->GetRight();
  }
}

void CTree::ReadNodes(CXArchive& ar, const CXRuntimeClass* nodeClass) {
  // A tree read without a root gets a plain one to hold the nodes.
  if (m_pRoot == nullptr) m_pRoot = new CTreeNode;

  // The list being read holds the children of parent (the top list those of
  // the root too), last is parent's last child; depth 0 is the top list.
  CTreeNode* parent = m_pRoot;
  // Children the root already has are kept, and the nodes read are appended after them.
  CTreeNode* last = LastChild(m_pRoot);
  unsigned long long depth = 0;
  for (;;) {
    int tag = 0;
    ar >> tag;
    if (tag == kTagEnd) {
      if (depth == 0) return;
      --depth;
      // The end of a list makes its holder the last node of the list above. The root's children
      // and the top list are the same list, so there nothing moves.
      if (parent != m_pRoot) {
        last = parent;
        parent = parent->GetParent();
      }
      continue;
    }

    CTreeNode* entry = nullptr;
    // A root tag inside a nested list falls through to the badIndex error.
    if (tag == kTagRoot && depth == 0) {
      entry = m_pRoot;
    } else if (tag == kTagNode) {
      // Only classes of the tree's nodes may be named here: any other class
      // is refused before it is created.
      const CXRuntimeClass* cls = ar.ReadClass(nodeClass);
      CXObject* created = cls->CreateObject();
      entry = dynamic_cast<CTreeNode*>(created);
      if (entry == nullptr) {
        delete created;
        XThrowArchiveException(ar, CXArchiveException::badClass);
      }
      try {
        entry->Serialize(ar);
      } catch (...) {
        // The entry is not linked yet, so nothing else would delete it.
        entry->DeleteNode();
        throw;
      }
      // Linked before its children are read: if a later entry fails, this one already belongs to
      // the tree and goes with it.
      LinkAfter(parent, last, entry);
      last = entry;
    } else {
      XThrowArchiveException(ar, CXArchiveException::badIndex);
    }

    ar >> tag;
    if (tag == kTagChildren) {
      ++depth;
      parent = entry;
      // Null for an entry without children, which makes the next node its first child.
      last = LastChild(entry);
    } else if (tag != kTagNoChildren) {
      XThrowArchiveException(ar, CXArchiveException::badIndex);
    }
  }
}
