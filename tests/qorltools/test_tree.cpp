// Trees: links, deletion with its record, moves and replacement, copies,
// walks, search, sorting and the tagged stream form.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/tree.h"
#include "test_element_array_support.h"

using namespace elements_test;

namespace {
// Constructions minus destructions of letter and fixed nodes. The fixture expects 0 at the end of
// each test, so a leaked or doubly deleted node shows up; plain CTreeNode and CTestOldNode objects
// are not counted.
int g_liveNodes = 0;
}  // namespace

// A node named by one letter; it stores the letter after the base data.
class CTestLetterNode : public CTreeNode {
  XDECLARE_CREATABLE_CLASS(CTestLetterNode)
 public:
  // Both constructors must count, since the destructor counts down for either. Loading creates
  // nodes through this one, and the letter stays '?' until Serialize has read it.
  CTestLetterNode() { ++g_liveNodes; }
  explicit CTestLetterNode(char letter) : m_letter(letter) { ++g_liveNodes; }

  CXTString<wchar_t> GetDisplayName() const override {
    const wchar_t name[2] = {wchar_t(m_letter), 0};
    return CXTString<wchar_t>(name);
  }
  // The copy takes the letter but not the source's flags, links or children; the caller's flags
  // are set instead, and linking it in is left to the tree.
  CTreeNode* CopyFrom(unsigned int flags) const override {
    CTestLetterNode* copy = new CTestLetterNode(m_letter);
    copy->SetFlag(TreeNodeFlag(flags), true);
    return copy;
  }
  // '*' accepts every node.
  bool operator==(const CTreeNode& other) const override {
    // The test is not symmetric: '*' matches only as the left operand. A node of another class
    // gives a null cast and so does not match.
    const CTestLetterNode* o = dynamic_cast<const CTestLetterNode*>(&other);
    return m_letter == '*' || (o != nullptr && o->m_letter == m_letter);
  }
  // The base data comes first in both directions, and the letter travels as an int, which
  // PutLetter below imitates with 32 bits.
  void Serialize(CXArchive& ar) override {
    CTreeNode::Serialize(ar);
    if (ar.IsStoring())
      ar << int(m_letter);
    else {
      int letter = 0;
      ar >> letter;
      m_letter = char(letter);
    }
  }
  char Letter() const { return m_letter; }

 protected:
  // Not public, so tests cannot put a node on the stack or delete it directly; they go through
  // DeleteNode or the tree.
  ~CTestLetterNode() override { --g_liveNodes; }

 private:
  char m_letter = '?';
};
XIMPLEMENT_CREATABLE_CLASS(CTestLetterNode, CTreeNode, 3 | CXRuntimeClass::versionable)

// A node that cannot be copied (the base's CopyFrom).
class CTestFixedNode : public CTreeNode {
  XDECLARE_CREATABLE_CLASS(CTestFixedNode)
 public:
  // CopyFrom is not overridden, and the copying tests rely on the tree leaving such a node out.
  CTestFixedNode() { ++g_liveNodes; }

 protected:
  ~CTestFixedNode() override { --g_liveNodes; }
};
XIMPLEMENT_CREATABLE_CLASS(CTestFixedNode, CTreeNode, 3 | CXRuntimeClass::versionable)

// A node class of schema 1, whose stored data is the flags only.
class CTestOldNode : public CTreeNode {
  XDECLARE_CREATABLE_CLASS(CTestOldNode)
};
XIMPLEMENT_CREATABLE_CLASS(CTestOldNode, CTreeNode, 1 | CXRuntimeClass::versionable)

// A creatable class that is not a node.
class CTestNotNode : public CXObject {
  XDECLARE_CREATABLE_CLASS(CTestNotNode)
};
XIMPLEMENT_CREATABLE_CLASS(CTestNotNode, CXObject, 1)

namespace {

// '#' stands for a null pointer or a node of any other class, so text comparisons can still show
// where such a node is.
char LetterOf(const CTreeNode* n) {
  const CTestLetterNode* l = dynamic_cast<const CTestLetterNode*>(n);
  return l != nullptr ? l->Letter() : '#';
}

// The subtree below node as text: letters, children in braces.
std::string Shape(const CTreeNode* node) {
  // Besides building the text, the walk checks the parent and sibling links of every node it
  // meets. It recurses once per level, so it suits only the small trees built by hand.
  std::string s;
  for (const CTreeNode* c = node->GetChild(); c != nullptr; c = c->GetRight()) {
    if (!s.empty()) s += ',';
    s += LetterOf(c);
    EXPECT_EQ(c->GetParent(), node);
    // The last sibling has no right neighbour; for the others that neighbour must point back.
    EXPECT_EQ(c->GetRight() == nullptr || c->GetRight()->GetLeft() == c, true);
    if (c->GetChild() != nullptr) s += "{" + Shape(c) + "}";
  }
  return s;
}

// Records every notification as letter and code.
class CRecorder : public TreeTraversalCallback {
 public:
  // With the default -1 the counter moves away from 0, so the walk is not cut short.
  explicit CRecorder(CTree* tree, int stopAfter = -1) : TreeTraversalCallback(tree), m_stopAfter(stopAfter) {}
  bool OnNode(CTreeNode* node, int code) override {
    m_seen += LetterOf(node);
    m_seen += char('0' + code);
    m_seen += ' ';
    // With stopAfter 2 the first call leaves 1 and returns true, and the second leaves 0 and
    // returns false, after its node has been recorded.
    return --m_stopAfter != 0;
  }
  std::string m_seen;

 private:
  int m_stopAfter;
};

class TreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset before the root is made, so that root counts as one live node throughout the test.
    g_liveNodes = 0;
    m_tree.SetRoot(new CTestLetterNode('R'));
  }
  void TearDown() override {
    // true deletes the root as well; with false it would stay and the count would be 1.
    m_tree.DeleteAll(true, nullptr);
    EXPECT_EQ(g_liveNodes, 0);
  }

  CTreeNode* Add(CTreeNode* parent, char letter) {
    CTreeNode* n = new CTestLetterNode(letter);
    // A null parent means the root, and true appends behind the existing children.
    m_tree.AddChild(parent, n, true);
    return n;
  }
  // root{A{C},B}
  void BuildACB() {
    m_a = Add(nullptr, 'A');
    m_c = Add(m_a, 'C');
    m_b = Add(nullptr, 'B');
  }
  std::string Walk(CTreeNode* start, int mode, int stopAfter = -1) {
    CRecorder r(&m_tree, stopAfter);
    m_tree.DoTraversal(start, TreeTraversalMode(mode), &r);
    return r.m_seen;
  }

  CTree m_tree;
  CTreeNode* m_a = nullptr;
  CTreeNode* m_b = nullptr;
  CTreeNode* m_c = nullptr;
};

int CompareLetters(void* context, const void* a, const void* b) {
  // The context is the caller's counter, which shows that Sort passes it through to each
  // comparison.
  ++*static_cast<int*>(context);
  // As with qsort, the arguments point to the array elements, which are themselves node pointers,
  // hence the double indirection.
  return LetterOf(*static_cast<CTreeNode* const*>(a)) - LetterOf(*static_cast<CTreeNode* const*>(b));
}

}  // namespace

TEST_F(TreeTest, LinksDepthAndCounts) {
  EXPECT_TRUE(m_tree.IsEmpty());
  CTreeNode* n = new CTestLetterNode('N');
  m_tree.AddChild(nullptr, n, true);  // no children yet: first child
  CTreeNode* m = new CTestLetterNode('M');
  m_tree.AddChild(nullptr, m, false);  // becomes the new first child
  EXPECT_EQ(Shape(m_tree.GetRoot()), "M,N");
  EXPECT_EQ(m_tree.GetFirstNode(nullptr), m);
  // With false only the nodes below the root go, and a tree holding just its root counts as empty.
  m_tree.DeleteAll(false, nullptr);
  EXPECT_TRUE(m_tree.IsEmpty());

  BuildACB();
  EXPECT_FALSE(m_tree.IsEmpty());
  EXPECT_EQ(CTree::GetDepth(m_tree.GetRoot()), 0);
  EXPECT_EQ(CTree::GetDepth(m_a), 1);
  EXPECT_EQ(CTree::GetDepth(m_c), 2);
  EXPECT_EQ(CTree::GetDepth(nullptr), 0);
  EXPECT_EQ(CTree::GetChild(nullptr), nullptr);
  EXPECT_EQ(CTree::GetConstParent(m_c), m_a);
  // true counts direct children only, A and B; false counts all descendants, A, C and B.
  EXPECT_EQ(m_tree.GetChildNbr(nullptr, true), 2);
  EXPECT_EQ(m_tree.GetChildNbr(nullptr, false), 3);
  EXPECT_EQ(m_tree.GetChildNbr(m_a, false), 1);
  // The order of the arguments matters: the result is the first node's parent if it lies above the
  // second node. For C and B that parent is A, which is not above B, so the answer is null; the
  // root has no parent at all.
  EXPECT_EQ(CTree::HasCommonParent(m_c, m_c), m_a);
  EXPECT_EQ(CTree::HasCommonParent(m_b, m_c), m_tree.GetRoot());
  EXPECT_EQ(CTree::HasCommonParent(m_a, m_b), m_tree.GetRoot());
  EXPECT_EQ(CTree::HasCommonParent(m_c, m_b), nullptr);
  EXPECT_EQ(CTree::HasCommonParent(m_tree.GetRoot(), m_a), nullptr);
  EXPECT_EQ(m_a->GetDisplayName(), CXTString<wchar_t>(L"A"));
}

TEST_F(TreeTest, NextNodeWalksInPreOrderAndStaysBelowStop) {
  BuildACB();
  CTreeNode* d = Add(m_c, 'D');
  // Whole tree: A C D B.
  std::string order;
  for (CTreeNode* n = m_tree.GetFirstNode(nullptr); n != nullptr; n = m_tree.GetNextNode(n, nullptr))
    order += LetterOf(n);
  EXPECT_EQ(order, "ACDB");
  // Below A only.
  EXPECT_EQ(m_tree.GetNextNode(m_c, m_a), d);
  // D is the last node below A, so the walk ends here and does not go on to B.
  EXPECT_EQ(m_tree.GetNextNode(d, m_a), nullptr);
  // A leaf's own walk ends at once, rather than at its next sibling.
  EXPECT_EQ(m_tree.GetNextNode(m_b, m_b), nullptr);
  Add(nullptr, 'E');
  // B now has a right sibling, E, and the walk limited to B must still not reach it.
  EXPECT_EQ(m_tree.GetNextNode(m_b, m_b), nullptr);
  EXPECT_EQ(m_tree.GetNextNode(m_b, nullptr)->GetDisplayName(), CXTString<wchar_t>(L"E"));
}

TEST_F(TreeTest, RemoveDeleteAndRecord) {
  CTreeNode* x = Add(nullptr, 'X');
  CTreeNode* c1 = Add(x, '1');
  Add(c1, 'a');
  Add(c1, 'b');
  CTreeNode* c2 = Add(x, '2');
  CTreeNode* y = Add(nullptr, 'Y');

  // RemoveNode of a first child returns the parent, of a later one its
  // previous sibling.
  EXPECT_EQ(m_tree.RemoveNode(y), x);
  // A removed node is cut loose from its old neighbours but not deleted, so the test can link Y in
  // again later.
  EXPECT_EQ(y->GetParent(), nullptr);
  EXPECT_EQ(y->GetLeft(), nullptr);
  EXPECT_EQ(m_tree.RemoveNode(c1), x);
  m_tree.AddChild(x, c1, false);
  EXPECT_EQ(Shape(m_tree.GetRoot()), "X{1{a,b},2}");

  CTreeNodeArray collect;
  // X was the first child, so the parent is returned. The record holds X and its direct children 1
  // and 2, but not the grandchildren a and b.
  EXPECT_EQ(m_tree.DeleteNode(x, &collect), m_tree.GetRoot());
  ASSERT_EQ(collect.GetSize(), 3);
  // The recorded nodes are already deleted; the pointers may be compared but not followed.
  EXPECT_EQ(collect[0], x);
  EXPECT_EQ(collect[1], c1);
  EXPECT_EQ(collect[2], c2);
  EXPECT_EQ(g_liveNodes, 2);  // the root and the removed Y
  EXPECT_EQ(m_tree.DeleteNode(nullptr, nullptr), nullptr);

  m_tree.AddChild(nullptr, y, true);
  CTreeNode* z = Add(nullptr, 'Z');
  // The record is emptied first, so the positions checked below start from 0.
  collect.RemoveAll(false);
  // Fetched beforehand, because the tree has no root to ask for after DeleteAll.
  CTreeNode* root = m_tree.GetRoot();
  m_tree.DeleteAll(true, &collect);
  ASSERT_EQ(collect.GetSize(), 3);
  EXPECT_EQ(collect[0], y);
  EXPECT_EQ(collect[1], z);
  EXPECT_EQ(collect[2], root);
  EXPECT_EQ(m_tree.GetRoot(), nullptr);
  EXPECT_EQ(g_liveNodes, 0);
}

TEST_F(TreeTest, DeletingTheRootForgetsIt) {
  BuildACB();
  m_tree.DeleteNode(m_tree.GetRoot(), nullptr);
  EXPECT_EQ(m_tree.GetRoot(), nullptr);
  EXPECT_EQ(g_liveNodes, 0);
}

TEST_F(TreeTest, MovesAndReplacement) {
  BuildACB();
  CTreeNode* d = Add(m_b, 'D');
  // The moved node becomes the first child of its new parent, ahead of D, and brings its subtree
  // along.
  m_tree.MoveNode(m_a, m_b);
  EXPECT_EQ(Shape(m_tree.GetRoot()), "B{A{C},D}");
  // Into its own subtree, or with a null end: nothing.
  m_tree.MoveNode(m_b, m_c);
  m_tree.MoveNode(nullptr, m_b);
  m_tree.MoveNode(m_b, nullptr);
  EXPECT_EQ(Shape(m_tree.GetRoot()), "B{A{C},D}");

  // D is placed directly to the right of B, and so moves up from B's children to the top level.
  m_tree.MoveRight(m_b, d);
  EXPECT_EQ(Shape(m_tree.GetRoot()), "B{A{C}},D");
  // With no left neighbour given, D goes to the front of its sibling list.
  m_tree.MoveRight(nullptr, d);
  EXPECT_EQ(Shape(m_tree.GetRoot()), "D,B{A{C}}");
  m_tree.MoveRight(m_c, m_b);  // after its own descendant: nothing
  m_tree.MoveRight(m_tree.GetRoot(), d);  // the root has no siblings: nothing
  EXPECT_EQ(Shape(m_tree.GetRoot()), "D,B{A{C}}");

  // Replacement redirects every neighbour.
  CTreeNode* e = new CTestLetterNode('E');
  // E takes over B's place and its children, and true has the tree delete B.
  EXPECT_TRUE(m_tree.ReplaceNode(e, m_b, true));
  EXPECT_EQ(Shape(m_tree.GetRoot()), "D,E{A{C}}");
  EXPECT_EQ(m_a->GetParent(), e);
  CTreeNode* f = new CTestLetterNode('F');
  // With false the old node is only detached and belongs to the caller, which is why D is deleted
  // by hand below.
  EXPECT_TRUE(m_tree.ReplaceNode(f, d, false));
  EXPECT_EQ(Shape(m_tree.GetRoot()), "F,E{A{C}}");
  EXPECT_EQ(d->GetParent(), nullptr);
  EXPECT_EQ(d->GetRight(), nullptr);
  d->DeleteNode();
  EXPECT_FALSE(m_tree.ReplaceNode(nullptr, f, true));
  EXPECT_FALSE(m_tree.ReplaceNode(e, m_a, true));  // an ancestor cannot take its descendant's place

  // Replacing the root makes the new node the root.
  CTreeNode* r = new CTestLetterNode('S');
  // Kept only to name the node to replace; it is deleted by the call and must not be used
  // afterwards.
  CTreeNode* oldRoot = m_tree.GetRoot();
  EXPECT_TRUE(m_tree.ReplaceNode(r, oldRoot, true));
  EXPECT_EQ(m_tree.GetRoot(), r);
  EXPECT_EQ(Shape(r), "F,E{A{C}}");
}

TEST_F(TreeTest, CopiesThroughCopyFrom) {
  BuildACB();
  Add(m_c, 'D');
  // A node with children, copied with and without them.
  CTreeNode* copy = m_tree.CopyNode(m_a, m_b, true, 0x10);
  EXPECT_EQ(Shape(m_tree.GetRoot()), "A{C{D}},B{A{C{D}}}");
  EXPECT_EQ(copy->GetFlags(), 0x10u);
  EXPECT_EQ(copy->GetChild()->GetFlags(), 0x10u);
  m_tree.CopyNode(m_a, nullptr, false, 0);
  // Without children only the node itself is copied, and a null parent puts the copy at the end of
  // the top level.
  EXPECT_EQ(Shape(m_tree.GetRoot()), "A{C{D}},B{A{C{D}}},A");

  // Copying into its own subtree copies what was there before.
  m_tree.DeleteNode(m_b, nullptr);
  // After B is gone, the right neighbour of the first A is the childless copy; deleting it
  // restores the single tree A{C{D}}.
  m_tree.DeleteNode(m_tree.GetRoot()->GetChild()->GetRight(), nullptr);
  m_tree.CopyNode(m_a, m_c, true, 0);
  // The new A holds C and D but not itself: a copy that followed the links while adding to them
  // would not end.
  EXPECT_EQ(Shape(m_tree.GetRoot()), "A{C{D,A{C{D}}}}");

  // Copies appended to the list being copied are not copied again.
  m_tree.DeleteAll(false, nullptr);
  BuildACB();
  // Starts at A and goes on through its right siblings, so A and B are both copied, and the list
  // ends where it ended before the call.
  m_tree.CopyChilds(m_a, nullptr, 0);
  EXPECT_EQ(Shape(m_tree.GetRoot()), "A{C},B,A{C},B");

  // A branch: the ancestors as a chain, then the node with its subtree.
  m_tree.DeleteAll(false, nullptr);
  BuildACB();
  Add(m_c, 'D');
  CTreeNode* branch = m_tree.CopyBranch(m_c, m_b, false, 0);
  EXPECT_EQ(LetterOf(branch), 'C');
  // The chain starts with a copy of the root and leaves out the ancestors' other children, such as
  // B; the returned node is the copy of C at its end.
  EXPECT_EQ(Shape(m_b), "R{A{C{D}}}");
}

TEST_F(TreeTest, CopiesSkipNodesWithoutCopy) {
  BuildACB();
  CTreeNode* fixed = new CTestFixedNode;
  m_tree.AddChild(m_a, fixed, true);
  Add(fixed, 'F');
  Add(m_a, 'E');
  EXPECT_EQ(Shape(m_tree.GetRoot()), "A{C,#{F},E},B");
  m_tree.CopyNode(m_a, m_b, true, 0);
  // The uncopyable node drops out together with its child F, but the copying goes on with its
  // sibling E.
  EXPECT_EQ(Shape(m_b), "A{C,E}");
  EXPECT_EQ(m_tree.CopyNode(fixed, nullptr, true, 0), nullptr);
  // A branch whose ancestor cannot be copied: nothing is made.
  const int live = g_liveNodes;
  EXPECT_EQ(m_tree.CopyBranch(fixed->GetChild(), nullptr, true, 0), nullptr);
  EXPECT_EQ(g_liveNodes, live);
  EXPECT_EQ(Shape(m_tree.GetRoot()), "A{C,#{F},E},B{A{C,E}}");
}

TEST_F(TreeTest, TraversalModes) {
  BuildACB();
  struct Case {
    int mode;
    bool fromRoot;
    const char* expected;
  };
  // In the expected text, 3 marks a node with children on the way down, 1 a leaf, and 2 a node met
  // again after its last descendant. Mode 1 reports what lies below the start, 2 adds the start
  // itself, 3 stays with the direct children, and 4 goes on round the tree until it ends at the
  // start.
  const Case cases[] = {
      {1, true, "A3 C1 A2 B1 "},
      {3, true, "A3 B1 "},
      {2, true, "R3 A3 C1 A2 B1 "},
      {2, false, "A3 C1 "},
      {1, false, "C1 "},
      {7, true, "A3 C1 A2 B1 "},
      // Wrapping from A: its descendants, then on, back round to A.
      {4, false, "C1 A2 B1 A3 "},
      {4, true, "A3 C1 A2 B1 "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Walk(c.fromRoot ? nullptr : m_a, c.mode), c.expected) << c.mode << (c.fromRoot ? " root" : " A");
  EXPECT_EQ(Walk(m_b, 4), "A3 C1 A2 B1 ");
  // Starting after C, the walk first climbs back to A (2), goes on to B, and then wraps to enter A
  // and finish at C.
  EXPECT_EQ(Walk(m_c, 4), "A2 B1 A3 C1 ");
  // The first false ends the walk.
  EXPECT_EQ(Walk(nullptr, 1, 2), "A3 C1 ");
  // A null callback must simply be tolerated.
  m_tree.DoTraversal(nullptr, TreeTraversalMode(1), nullptr);
}

TEST_F(TreeTest, NodeExistSearches) {
  BuildACB();
  CTestLetterNode* any = new CTestLetterNode('*');
  CTestLetterNode* c = new CTestLetterNode('C');
  CTestLetterNode* q = new CTestLetterNode('Q');
  // The start node is compared too, although a walk in this mode does not report it, so '*'
  // matches the root at once.
  EXPECT_EQ(m_tree.NodeExist(TreeTraversalMode(1), nullptr, any), m_tree.GetRoot());
  EXPECT_EQ(m_tree.NodeExist(TreeTraversalMode(1), nullptr, c), m_c);
  // Mode 3 looks at direct children only, and C is one level further down.
  EXPECT_EQ(m_tree.NodeExist(TreeTraversalMode(3), nullptr, c), nullptr);
  // The search starts at B and finds C only because mode 4 wraps round.
  EXPECT_EQ(m_tree.NodeExist(TreeTraversalMode(4), m_b, c), m_c);
  EXPECT_EQ(m_tree.NodeExist(TreeTraversalMode(1), nullptr, q), nullptr);
  EXPECT_EQ(m_tree.NodeExist(TreeTraversalMode(1), nullptr, nullptr), nullptr);
  // The patterns were never linked into the tree, so the fixture's clean-up would not reach them.
  for (CTreeNode* n : {static_cast<CTreeNode*>(any), static_cast<CTreeNode*>(c), static_cast<CTreeNode*>(q)})
    n->DeleteNode();
}

TEST_F(TreeTest, SortRelinksSiblingLists) {
  CTreeNode* c = Add(nullptr, 'C');
  Add(nullptr, 'A');
  CTreeNode* b = Add(nullptr, 'B');
  Add(c, 'z');
  Add(c, 'x');
  Add(b, 'q');
  Add(b, 'p');
  int calls = 0;
  // true sorts only the root's own children; the lists below B and C keep their order until false
  // is passed further down.
  m_tree.Sort(nullptr, CompareLetters, &calls, true);
  EXPECT_GT(calls, 0);
  EXPECT_EQ(Shape(m_tree.GetRoot()), "A,B{q,p},C{z,x}");
  EXPECT_EQ(LetterOf(m_tree.GetRoot()->GetChild()), 'A');
  // A stood second before the sort, with C on its left, so the new first node must have that link
  // cleared.
  EXPECT_EQ(m_tree.GetRoot()->GetChild()->GetLeft(), nullptr);
  m_tree.Sort(nullptr, CompareLetters, &calls, false);
  EXPECT_EQ(Shape(m_tree.GetRoot()), "A,B{p,q},C{x,z}");
  m_tree.Sort(c, CompareLetters, &calls, false);
  EXPECT_EQ(Shape(m_tree.GetRoot()), "A,B{p,q},C{x,z}");
}

// ---------------------------------------------------------------------------
// Stored form

namespace {

// The high bit marks a reference to a class already written, and the low bits give its number:
// CTree is 1 and the first node class 2.
constexpr uint16_t kNodeClassTag = 0x8002;  // the node class, second in the stream

Bytes TreeHeader(uint16_t schema = 2) {
  Bytes b;
  PutNewClass(b, schema, "CTree");
  return b;
}

// A letter node entry: tag 3, its class, version 3, flags, letter.
void PutLetter(Bytes& b, char letter, bool firstOfClass, uint32_t flags = 0) {
  Put32(b, 3);
  // A class is described in full only the first time; later nodes refer back to it by number.
  if (firstOfClass)
    PutNewClass(b, 3, "CTestLetterNode");
  else
    Put16(b, kNodeClassTag);
  Put32s(b, {3, flags, uint32_t(letter)});
}

}  // namespace

TEST_F(TreeTest, SerializeEmptyRoot) {
  Bytes expected = TreeHeader();
  // 4 opens the root entry, 2 says that it has no children, and 0 ends the top list.
  Put32s(expected, {4, 2, 0});
  EXPECT_EQ(Store([&](CXArchive& ar) { m_tree.Serialize(ar); }), expected);

  CTree loaded;
  Load(expected, [&](CXArchive& ar) { loaded.Serialize(ar); });
  ASSERT_NE(loaded.GetRoot(), nullptr);  // a plain root is made to read into
  EXPECT_TRUE(loaded.IsEmpty());
}

TEST_F(TreeTest, SerializeMatchesFixture) {
  BuildACB();
  m_c->SetFlag(TreeNodeFlag(0x20), true);
  // 4, 1, 3 [A], 1, 3 [C], 2, 0, 3 [B], 2, 0, 0
  Bytes expected = TreeHeader();
  Put32s(expected, {4, 1});
  PutLetter(expected, 'A', true);
  Put32(expected, 1);
  PutLetter(expected, 'C', false, 0x20);
  // 2 says that C has no children and 0 ends A's list, so the B that follows is again a child of
  // the root.
  Put32s(expected, {2, 0});
  PutLetter(expected, 'B', false);
  // B has no children; the first 0 ends the root's list and the second the top list.
  Put32s(expected, {2, 0, 0});
  EXPECT_EQ(Store([&](CXArchive& ar) { m_tree.Serialize(ar); }), expected);

  CTree loaded;
  // The root's letter is not in the stream, only its tag; the existing root is kept and the
  // children are read in below it.
  loaded.SetRoot(new CTestLetterNode('R'));
  Load(expected, [&](CXArchive& ar) { loaded.Serialize(ar); });
  EXPECT_EQ(Shape(loaded.GetRoot()), "A{C},B");
  EXPECT_EQ(loaded.GetRoot()->GetChild()->GetChild()->GetFlags(), 0x20u);
  // Storing the loaded tree again must give the same bytes, so nothing was lost or added in
  // reading.
  EXPECT_EQ(Store([&](CXArchive& ar) { loaded.Serialize(ar); }), expected);
}

TEST_F(TreeTest, SerializeReadsOlderNodeForms) {
  // A schema-1 node stores its flags only; a version-2 node carries a
  // property bag that is read and dropped.
  const Bytes bag = Store([](CXArchive& ar) {
    CCustomData data;
    data.Serialize(ar);
  });
  Bytes b = TreeHeader();
  Put32s(b, {4, 1, 3});
  PutNewClass(b, 1, "CTestOldNode");
  // The flags 0x7 are all the data of this node; 2 then says it has no children and 3 opens the
  // next entry.
  Put32s(b, {0x7, 2, 3});
  PutNewClass(b, 3, "CTestLetterNode");
  // The class is announced with schema 3, yet the node's own version is 2; this number is what
  // makes the reader expect a bag after the flags 0x9.
  Put32s(b, {2, 0x9});
  b.insert(b.end(), bag.begin(), bag.end());
  Put32s(b, {uint32_t('V'), 2, 0, 0});

  CTree loaded;
  loaded.SetSilent(true);
  Load(b, [&](CXArchive& ar) { loaded.Serialize(ar); });
  const CTreeNode* old = loaded.GetRoot()->GetChild();
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->GetFlags(), 0x7u);
  ASSERT_NE(old->GetRight(), nullptr);
  EXPECT_EQ(old->GetRight()->GetFlags(), 0x9u);
  // The letter comes after the bag, so it is right only if exactly the bag's bytes were consumed.
  EXPECT_EQ(LetterOf(old->GetRight()), 'V');
}

TEST_F(TreeTest, SerializeRefusesBadStreams) {
  Bytes schema1 = TreeHeader(1);
  // Apart from the schema these are the bytes of a valid empty tree, so the schema alone can cause
  // the error.
  Put32s(schema1, {4, 2, 0});

  Bytes notNode = TreeHeader();
  Put32s(notNode, {4, 1, 3});
  PutNewClass(notNode, 1, "CTestNotNode");
  Put32s(notNode, {2, 0, 0});

  Bytes nestedRoot = TreeHeader();
  // The second 4 stands among the root's children, where only node entries may come.
  Put32s(nestedRoot, {4, 1, 4, 2, 0, 0});

  Bytes badTag = TreeHeader();
  // After an entry, 1 (children follow) or 2 (none) is expected.
  Put32s(badTag, {4, 9});

  Bytes badEntry = TreeHeader();
  Put32s(badEntry, {7});

  Bytes truncated = TreeHeader();
  Put32s(truncated, {4, 1});
  PutLetter(truncated, 'A', true);
  // The stream announces children of A and ends there. A has already been created, so this case
  // also tests who frees it.
  Put32(truncated, 1);

  Bytes notTree;
  PutNewClass(notTree, 1, "CTestNotNode");
  Put32s(notTree, {4, 2, 0});

  ExpectLoadCauses(
      {
          {"tree schema 1", schema1, CXArchiveException::badIndex},
          {"a class that is not a node", notNode, CXArchiveException::badClass},
          {"the root below the top list", nestedRoot, CXArchiveException::badIndex},
          {"unknown tag after an entry", badTag, CXArchiveException::badIndex},
          {"unknown entry tag", badEntry, CXArchiveException::badIndex},
          {"truncated stream", truncated, CXArchiveException::endOfFile},
          {"not a tree class", notTree, CXArchiveException::badClass},
      },
      [](const Bytes& bytes) {
        CTree loaded;
        loaded.SetSilent(true);
        loaded.SetRoot(new CTestLetterNode('R'));
        Load(bytes, [&](CXArchive& ar) { loaded.Serialize(ar); });
      });
  EXPECT_EQ(g_liveNodes, 1);  // only this fixture's root: the nodes read before an error went with their tree
}

TEST_F(TreeTest, DeepTreesWithoutRecursion) {
  // A chain far deeper than any call stack would allow.
  constexpr int kDepth = 300000;
  Bytes b = TreeHeader();
  Put32s(b, {4, 1});
  for (int i = 0; i < kDepth; ++i) {
    PutLetter(b, 'd', i == 0);
    // Each node announces one child, except the last, which has none.
    Put32(b, i + 1 < kDepth ? 1 : 2);
  }
  // One 0 closes each of the kDepth child lists, and one more closes the top list.
  for (int i = 0; i < kDepth + 1; ++i) Put32(b, 0);

  CTree loaded;
  Load(b, [&](CXArchive& ar) { loaded.Serialize(ar); });
  // The loaded chain plus the fixture's root; the plain root made by loading is not counted.
  EXPECT_EQ(g_liveNodes, kDepth + 1);
  EXPECT_EQ(loaded.GetChildNbr(nullptr, false), kDepth);
  // Storing must cope with the depth as well, and all the bytes must agree.
  EXPECT_EQ(Store([&](CXArchive& ar) { loaded.Serialize(ar); }), b);

  CTree copy;
  copy.SetRoot(new CTestLetterNode('R'));
  copy.CopyChilds(loaded.GetRoot()->GetChild(), nullptr, 0);
  EXPECT_EQ(copy.GetChildNbr(nullptr, false), kDepth);
  // Both trees are emptied by hand, because their destructors would run only after the count below
  // has been checked; deletion at this depth is part of the test.
  copy.DeleteAll(true, nullptr);
  loaded.DeleteAll(true, nullptr);
  EXPECT_EQ(g_liveNodes, 1);
}
