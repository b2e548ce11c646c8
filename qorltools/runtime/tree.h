// CTree and CTreeNode: the generic serialisable tree under the scene graph
// and the tree controls.
//
// Nodes are linked intrusively (first child, parent, previous and next
// sibling) and the tree owns every node reachable from its root. Subclasses
// of CTreeNode carry the data and decide how a node is copied, compared and
// named. Every walk follows the links, without recursion and without
// allocation, so trees of any depth are walked, copied, deleted, written and
// read alike.
//
// Stream form (every tag a 32-bit little-endian integer): a sibling list is
// a sequence of entries closed by tag 0; an entry is tag 4 (the tree's root,
// nothing else written) or tag 3, the node's class tag and its own data;
// then tag 1 and the list of its children, or tag 2 when it has none.
#pragma once

#include <cstdint>

#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xobject.h"
#include "qorltools/runtime/xstring.h"

class CXArchive;
class CTree;

// Reads past the property bag that nodes of version 2 carry; installed by
// the layer that owns the bag when the library loads. Without it such a
// node is refused (CXArchiveException, bad class).
using TreeNodeBagSkipper = void (*)(CXArchive& ar);
void SetTreeNodeBagSkipper(TreeNodeBagSkipper skipper);

// Bits of a node's flags; their meanings belong to the users of the tree.
enum TreeNodeFlag : unsigned int {};

// Walk modes of CTree::DoTraversal (every other value walks as mode 1).
enum TreeTraversalMode : int {
  TreeTraversalDescendants = 1,  // start's descendants, start excluded
  TreeTraversalSubtree = 2,      // start, then its descendants
  TreeTraversalChildren = 3,     // start's direct children only
  TreeTraversalWrap = 4,         // the whole tree after start, back to start
};

// Notification codes of TreeTraversalCallback::OnNode.
enum : int {
  TreeNodeLeaf = 1,      // a node without children
  TreeNodeAfter = 2,     // a node after its children
  TreeNodeBefore = 3,    // a node with children, before them
};

class CTreeNode : public CXObject {
  XDECLARE_CREATABLE_CLASS(CTreeNode)

 public:
  CTreeNode() {}
  // A node's links are its place in one tree: nodes are copied with CopyFrom.
  CTreeNode(const CTreeNode&) = delete;
  CTreeNode& operator=(const CTreeNode&) = delete;

  // Deletes the node through its virtual destructor; true.
  virtual bool DeleteNode();
  virtual CXTString<wchar_t> GetDisplayName() const;
  // A new, unlinked node with a copy of the data; null in the base class.
  virtual CTreeNode* CopyFrom(unsigned int flags) const;
  // True in the base class; subclasses compare their data.
  virtual bool operator==(const CTreeNode& other) const;

  CTreeNode* GetChild() { return m_pChild; }
  CTreeNode* GetParent() { return m_pParent; }
  CTreeNode* GetLeft() { return m_pLeft; }
  CTreeNode* GetRight() { return m_pRight; }
  const CTreeNode* GetChild() const { return m_pChild; }
  const CTreeNode* GetParent() const { return m_pParent; }
  const CTreeNode* GetLeft() const { return m_pLeft; }
  const CTreeNode* GetRight() const { return m_pRight; }
  void SetChild(CTreeNode* node) { m_pChild = node; }
  void SetParent(CTreeNode* node) { m_pParent = node; }
  void SetLeft(CTreeNode* node) { m_pLeft = node; }
  void SetRight(CTreeNode* node) { m_pRight = node; }

  unsigned int GetFlags() const { return m_nFlags; }
  void SetFlag(TreeNodeFlag flag, bool on) {
    if (on)
      m_nFlags |= flag;
    else
      m_nFlags &= ~unsigned(flag);
  }

  // Storing: version 3, the flags. Loading follows the schema stored with the
  // node's class: below 2 the flags only, else a version, the flags and for
  // version 2 a property bag, which is read and dropped.
  void Serialize(CXArchive& ar) override;

 protected:
  // Nodes are destroyed through DeleteNode or by their tree.
  ~CTreeNode() override {}

 private:
  CTreeNode* m_pChild = nullptr;
  CTreeNode* m_pParent = nullptr;
  CTreeNode* m_pLeft = nullptr;
  CTreeNode* m_pRight = nullptr;
  unsigned int m_nFlags = 0;
};

using CTreeNodeArray = CXArray<CTreeNode*>;

class TreeTraversalCallback {
 public:
  explicit TreeTraversalCallback(CTree* tree) : m_pTree(tree) {}
  virtual ~TreeTraversalCallback() {}
  // code: TreeNodeLeaf, TreeNodeAfter or TreeNodeBefore; false stops the walk.
  virtual bool OnNode(CTreeNode* node, int code) = 0;

  CTree* GetTree() const { return m_pTree; }
  void SetFind(CTreeNode* node) { m_pFind = node; }
  CTreeNode* GetFind() const { return m_pFind; }

 protected:
  CTree* m_pTree;
  CTreeNode* m_pFind = nullptr;
};

// Stops at the first node that the searched node's operator== accepts and
// records it as the found node.
class TreeSearchCallback : public TreeTraversalCallback {
 public:
  TreeSearchCallback(CTree* tree, CTreeNode* searched) : TreeTraversalCallback(tree), m_pSearched(searched) {}
  bool OnNode(CTreeNode* node, int code) override;

 protected:
  CTreeNode* m_pSearched;
};

// The compare function of CTree::Sort: a and b point to array slots that hold
// CTreeNode pointers; negative, zero or positive as for a standard sort.
using TreeCompareFunction = int (*)(void* context, const void* a, const void* b);

class CTree : public CXObject {
  XDECLARE_CREATABLE_CLASS(CTree)

 public:
  CTree() {}
  // Deletes every node, root included.
  ~CTree() override;
  // A tree owns its nodes: no two trees may share them.
  CTree(const CTree&) = delete;
  CTree& operator=(const CTree&) = delete;

  CTreeNode* GetRoot() const { return m_pRoot; }
  void SetRoot(CTreeNode* root) { m_pRoot = root; }
  void SetSilent(bool silent) { m_bSilent = silent; }
  bool IsEmpty() const { return m_pRoot == nullptr || m_pRoot->GetChild() == nullptr; }

  static const CTreeNode* GetConstChild(const CTreeNode* node) { return node ? node->GetChild() : nullptr; }
  static const CTreeNode* GetConstParent(const CTreeNode* node) { return node ? node->GetParent() : nullptr; }
  static const CTreeNode* GetConstLeft(const CTreeNode* node) { return node ? node->GetLeft() : nullptr; }
  static const CTreeNode* GetConstRight(const CTreeNode* node) { return node ? node->GetRight() : nullptr; }
  // The tree owns its nodes: its links are handed out for change.
  static CTreeNode* GetChild(const CTreeNode* node) { return Mutable(GetConstChild(node)); }
  static CTreeNode* GetParent(const CTreeNode* node) { return Mutable(GetConstParent(node)); }
  static CTreeNode* GetLeft(const CTreeNode* node) { return Mutable(GetConstLeft(node)); }
  static CTreeNode* GetRight(const CTreeNode* node) { return Mutable(GetConstRight(node)); }
  // Number of ancestors; 0 for the root and for null.
  static int GetDepth(const CTreeNode* node);

  // node's first child, or the root's when node is null.
  CTreeNode* GetFirstNode(const CTreeNode* node) const;
  // The next node of a pre-order walk that stays below stop (the whole tree
  // when stop is null); null at the end.
  CTreeNode* GetNextNode(const CTreeNode* node, const CTreeNode* stop) const;
  // node's (root's when null) direct children, or all its descendants.
  int GetChildNbr(const CTreeNode* node, bool directOnly) const;
  // a's parent when it is b or one of b's ancestors, else null.
  static CTreeNode* HasCommonParent(const CTreeNode* a, const CTreeNode* b);

  // Links node under parent (root when null): last when asLast and the
  // parent has children, else first.
  void AddChild(CTreeNode* parent, CTreeNode* node, bool asLast);
  // Unlinks node with its subtree; node's previous sibling, else its parent.
  CTreeNode* RemoveNode(CTreeNode* node);
  // Unlinks and deletes node with its subtree; collect (may be null)
  // receives node and then its direct children.
  CTreeNode* DeleteNode(CTreeNode* node, CTreeNodeArray* collect = nullptr);
  // Deletes every node below the root, and the root with deleteRoot; collect
  // receives the root's direct children, then the root.
  void DeleteAll(bool deleteRoot, CTreeNodeArray* collect = nullptr);
  // node becomes newParent's first child; nothing when either is null or
  // newParent lies in node's subtree.
  void MoveNode(CTreeNode* node, CTreeNode* newParent);
  // node becomes after's next sibling (the root's first child when after is
  // null); nothing when after lies in node's subtree.
  void MoveRight(CTreeNode* after, CTreeNode* node);
  // newNode takes oldNode's place (the root's too); oldNode is deleted, or
  // left unlinked without deleteOld.
  bool ReplaceNode(CTreeNode* newNode, CTreeNode* oldNode, bool deleteOld);

  // Copies are made with the nodes' CopyFrom; a node whose CopyFrom gives
  // null is skipped with its subtree. The copies are appended as last
  // children of dstParent (the root when null).
  CTreeNode* CopyNode(const CTreeNode* src, CTreeNode* dstParent, bool withChildren, unsigned int flags);
  void CopyChilds(CTreeNode* firstSrc, CTreeNode* dstParent, unsigned int flags);
  // Copies src's ancestors as a chain, then src with its subtree below it;
  // src's copy, or null when a copy could not be made.
  CTreeNode* CopyBranch(CTreeNode* src, CTreeNode* dstParent, bool withChildren, unsigned int flags);

  void DoTraversal(CTreeNode* start, TreeTraversalMode mode, TreeTraversalCallback* callback);
  CTreeNode* NodeExist(TreeTraversalMode mode, CTreeNode* start, CTreeNode* searched);
  // Sorts the sibling lists of node's subtree (only node's own children with
  // firstLevelOnly) by relinking the nodes.
  virtual void Sort(CTreeNode* node, TreeCompareFunction compare, void* context, bool firstLevelOnly);

  void Serialize(CXArchive& ar) override;

 protected:
  // Reads the node lists of the stored form (after the tree's class tag)
  // into this tree; every node stored must be of nodeClass or derived from
  // it, any other class is refused before it is created.
  void ReadNodes(CXArchive& ar, const CXRuntimeClass* nodeClass);

 private:
  // Deletes top and its subtree, deepest nodes first; top must be unlinked.
  static void DestroySubtree(CTreeNode* top);
  // Links node after prev under parent (first when prev is null).
  static void LinkAfter(CTreeNode* parent, CTreeNode* prev, CTreeNode* node);
  static CTreeNode* LastChild(const CTreeNode* parent);
  // True when node is inner or one of inner's ancestors.
  static bool Encloses(const CTreeNode* node, const CTreeNode* inner);
  // An unlinked copy of src and (withChildren) its subtree; null when src's
  // CopyFrom gives null.
  static CTreeNode* CopySubtree(const CTreeNode* src, bool withChildren, unsigned int flags);
  static CTreeNode* Mutable(const CTreeNode* node) { return const_cast<CTreeNode*>(node); }
  CTreeNode* ParentOrRoot(CTreeNode* parent) const { return parent != nullptr ? parent : m_pRoot; }
  void WriteNodes(CXArchive& ar);

  bool m_bSilent = false;
  CTreeNode* m_pRoot = nullptr;
};
