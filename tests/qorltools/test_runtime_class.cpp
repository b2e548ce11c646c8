// Run-time classes: records, kinds, the registry, creation by name and the
// stored class reference.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "qorltools/runtime/xarchive.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/runtime/xfile.h"
#include "qorltools/runtime/xobject.h"

namespace {

// Test classes with names of their own, so that they never stand in for the
// library's classes of the registry.
class CKindTree : public CXObject {
  XDECLARE_CREATABLE_CLASS(CKindTree)
};
XIMPLEMENT_CREATABLE_CLASS(CKindTree, CXObject, 0x20000002)

class CKindNode : public CXObject {
  XDECLARE_CREATABLE_CLASS(CKindNode)
};
XIMPLEMENT_CREATABLE_CLASS(CKindNode, CXObject, 0x20000003)

class CKindLeaf : public CKindNode {
  XDECLARE_RUNTIME_CLASS(CKindLeaf)
};
// CKindLeaf is declared without a creator, so it can be found by name and tested for kind but not
// instantiated through its record. The creation tests use it for that case.
XIMPLEMENT_RUNTIME_CLASS(CKindLeaf, CKindNode, 4)

// A class of no kind: it answers no record.
class CKindNone : public CXObject {
 public:
  // In C++ this class does derive from CXObject, but IsKindOf starts from the record returned
  // here, so a null record answers false even for CXObject.
  const CXRuntimeClass* GetRuntimeClassDescriptor() const override { return nullptr; }
};

// Counts destroyed CTestCreationError objects, not failed calls. It runs on across tests, so each
// test compares it with a value read at its own start.
std::atomic<int> g_failedCreations{0};

class CTestCreationError : public CXException {
 public:
  ~CTestCreationError() override { g_failedCreations.fetch_add(1); }
};

CXObject* CreateFailing() {
  CXException* e = new CTestCreationError;
  // The exception is recorded for the thread before the throw, because XDeleteThreadException
  // later deletes the recorded exception. Code that catches it must not delete it as well.
  XSetThreadException(e);
  throw e;
}

// This exception is no CXException and is never recorded for the thread, so it takes another path
// through CreateObject than CreateFailing does.
CXObject* CreateFailingWithStdException() { throw std::bad_alloc(); }

// The fields are name, object size, schema, base record and creator. These two records are never
// registered; the tests call CreateObject on them directly.
const CXRuntimeClass kFailingClass = {"CTestFailing", 8, 1, &CXObject::classCreatorCXObject, &CreateFailing};
const CXRuntimeClass kStdFailingClass = {"CTestStdFailing", 8, 1, &CXObject::classCreatorCXObject,
                                         &CreateFailingWithStdException};

// Takes ints so that callers can pass computed values such as length >> 8 without a narrowing
// error in the braces. Each value is cut to its low byte.
std::vector<unsigned char> Bytes(std::initializer_list<int> values) {
  std::vector<unsigned char> out;
  for (int v : values) out.push_back(static_cast<unsigned char>(v));
  return out;
}

// Adds the characters without a terminating zero, since a stored record gives the length of its
// name instead.
std::vector<unsigned char> Append(std::vector<unsigned char> a, const std::string& text) {
  a.insert(a.end(), text.begin(), text.end());
  return a;
}

// ---------------------------------------------------------------------------
// Kinds

TEST(RuntimeClassKind, IsKindOfFollowsTheBaseChain) {
  CKindLeaf leaf;
  EXPECT_TRUE(leaf.IsKindOf(CXObject::GetThisRuntimeClassDescriptor()));
  EXPECT_TRUE(leaf.IsKindOf(CKindNode::GetThisRuntimeClassDescriptor()));
  EXPECT_TRUE(leaf.IsKindOf(CKindLeaf::GetThisRuntimeClassDescriptor()));
  EXPECT_FALSE(leaf.IsKindOf(CKindTree::GetThisRuntimeClassDescriptor()));
  EXPECT_FALSE(leaf.IsKindOf(nullptr));

  CKindNone noKind;
  EXPECT_FALSE(noKind.IsKindOf(CXObject::GetThisRuntimeClassDescriptor()));
}

TEST(RuntimeClassKind, IsDerivedFrom) {
  const CXRuntimeClass* node = CKindNode::GetThisRuntimeClassDescriptor();
  EXPECT_TRUE(node->IsDerivedFrom(CXObject::GetThisRuntimeClassDescriptor()));
  EXPECT_TRUE(node->IsDerivedFrom(node));
  EXPECT_FALSE(node->IsDerivedFrom(CKindTree::GetThisRuntimeClassDescriptor()));
  // The search only goes from a class up to its bases: CKindNode leads to CXObject and ends there,
  // so a class derived from CKindNode is not found.
  EXPECT_FALSE(node->IsDerivedFrom(CKindLeaf::GetThisRuntimeClassDescriptor()));
  EXPECT_FALSE(node->IsDerivedFrom(nullptr));
}

TEST(RuntimeClassKind, RecordFields) {
  const CXRuntimeClass& object = CXObject::classCreatorCXObject;
  EXPECT_STREQ(object.m_pszClassName, "CXObject");
  EXPECT_EQ(object.m_nSchema, 1u);
  // The null base is what ends each walk up the chain.
  EXPECT_EQ(object.m_pBaseClass, nullptr);
  EXPECT_EQ(object.m_pfnCreateObject, nullptr);
  EXPECT_TRUE(object.IsSerializable());

  const CXRuntimeClass& node = CKindNode::classCreatorCKindNode;
  EXPECT_STREQ(node.m_pszClassName, "CKindNode");
  EXPECT_EQ(node.m_nObjectSize, sizeof(CKindNode));
  // The record in memory keeps the whole schema word, including the high bits that saving drops.
  EXPECT_EQ(node.m_nSchema, 0x20000003u);
  EXPECT_EQ(node.m_pBaseClass, &CXObject::classCreatorCXObject);
  EXPECT_NE(node.m_pfnCreateObject, nullptr);
}

// ---------------------------------------------------------------------------
// Registry

TEST(RuntimeClassRegistry, StaticInitialisationRegistersEveryLibraryClass) {
  EXPECT_EQ(CXRuntimeClass::FromName("CXObject"), CXObject::GetThisRuntimeClassDescriptor());
  EXPECT_EQ(CXRuntimeClass::FromName("CXFileException"), CXFileException::GetThisRuntimeClassDescriptor());
  EXPECT_EQ(CXRuntimeClass::FromName("CKindNode"), CKindNode::GetThisRuntimeClassDescriptor());
  EXPECT_EQ(CXRuntimeClass::FromName("CKindLeaf"), CKindLeaf::GetThisRuntimeClassDescriptor());
  EXPECT_EQ(CXRuntimeClass::FromName(nullptr), nullptr);
}

TEST(RuntimeClassRegistry, LastRegistrationWinsAndCaseMatters) {
  // These records are static because the registry hands back the very address it was given, as the
  // comparisons with &second and &lower show. Records on the stack would leave it pointing at dead
  // memory after the test.
  static const CXRuntimeClass first = {"CKindTwice", 8, 1, &CXObject::classCreatorCXObject, nullptr};
  static const CXRuntimeClass second = {"CKindTwice", 8, 2, &CXObject::classCreatorCXObject, nullptr};
  static const CXRuntimeClass lower = {"ckindtwice", 8, 3, &CXObject::classCreatorCXObject, nullptr};
  EXPECT_TRUE(CXRuntimeClass::DeclareRuntimeClass(&first));
  EXPECT_TRUE(CXRuntimeClass::DeclareRuntimeClass(&second));
  EXPECT_TRUE(CXRuntimeClass::DeclareRuntimeClass(&lower));
  EXPECT_FALSE(CXRuntimeClass::DeclareRuntimeClass(nullptr));
  EXPECT_EQ(CXRuntimeClass::FromName("CKindTwice"), &second);
  EXPECT_EQ(CXRuntimeClass::FromName("ckindtwice"), &lower);
  EXPECT_EQ(CXRuntimeClass::FromName("CKINDTWICE"), nullptr);
}

// ---------------------------------------------------------------------------
// Creation by name

TEST(RuntimeClassCreation, CreatesThroughTheCreator) {
  CXObject* tree = CXRuntimeClass::FromName("CKindTree")->CreateObject();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->GetRuntimeClassDescriptor(), CKindTree::GetThisRuntimeClassDescriptor());
  // The caller owns the object that CreateObject returns.
  delete tree;
  EXPECT_EQ(CKindLeaf::GetThisRuntimeClassDescriptor()->CreateObject(), nullptr);
}

TEST(RuntimeClassCreation, AFailedCreationGivesNullAndReleasesItsException) {
  const int before = g_failedCreations;
  EXPECT_EQ(kFailingClass.CreateObject(), nullptr);
  // Exactly one more destruction means that the exception was neither leaked nor deleted twice.
  EXPECT_EQ(g_failedCreations, before + 1);
  EXPECT_EQ(kStdFailingClass.CreateObject(), nullptr);
}

// Creation inside a handler leaves the handler's exception alone.
TEST(RuntimeClassCreation, KeepsTheExceptionOfAnEnclosingHandler) {
  const int before = g_failedCreations;
  try {
    CXException* e = new CTestCreationError;
    XSetThreadException(e);
    throw e;
  } catch (CXException* held) {
    // A creation that succeeds is tried first, then one that fails, since either could disturb the
    // exception that the thread already holds.
    CXObject* node = CKindNode::GetThisRuntimeClassDescriptor()->CreateObject();
    delete node;
    EXPECT_EQ(kFailingClass.CreateObject(), nullptr);
    EXPECT_EQ(g_failedCreations, before + 1);  // only the failed creation's
    // Calls a virtual method on the outer exception, which must still be alive after the inner one
    // was released.
    EXPECT_TRUE(held->IsKindOf(CXException::GetThisRuntimeClassDescriptor()));
  }
  // Deletes the outer exception once its handler has ended. The count then stands at before + 2:
  // one for the inner failure and one for this.
  XDeleteThreadException();
  EXPECT_EQ(g_failedCreations, before + 2);
}

// ---------------------------------------------------------------------------
// Stored class reference

std::vector<unsigned char> SaveRecord(const CXRuntimeClass* cls) {
  CXMemFile file;
  {
    // The archive is destroyed at the end of this inner scope, before the buffer and the length
    // are read, so nothing it may still hold back is missed.
    CXArchive ar(&file, CXArchive::store);
    cls->Save(ar);
  }
  const unsigned char* data = file.GetBuffer();
  // The bytes are copied because the buffer belongs to file, which is destroyed on return.
  return std::vector<unsigned char>(data, data + file.GetLength());
}

struct LoadResult {
  // Null both for an unknown name and after an exception; cause tells the two apart.
  const CXRuntimeClass* cls = nullptr;
  unsigned int schema = 0;
  int cause = -1;          // archive cause thrown, -1 for none
  unsigned int after = 0;  // the u32 following the record, read when nothing was thrown
};

// Loads a class reference from bytes followed by the marker 0xA1B2C3D4.
LoadResult LoadRecord(std::vector<unsigned char> bytes) {
  // The marker is written low byte first. Reading it back intact shows that Load consumed exactly
  // its record, as one byte more or less would shift the value.
  for (int b : {0xD4, 0xC3, 0xB2, 0xA1}) bytes.push_back(static_cast<unsigned char>(b));
  CXMemFile file;
  file.Write(bytes.data(), static_cast<unsigned int>(bytes.size()));
  // Writing leaves the position at the end, so without this the archive would find nothing to
  // read.
  file.SeekToBegin();
  LoadResult result;
  try {
    CXArchive ar(&file, CXArchive::load);
    result.cls = CXRuntimeClass::Load(ar, result.schema);
    ar >> result.after;
  } catch (CXArchiveException* e) {
    // The cause is copied inside the handler because the exception is gone after
    // XDeleteThreadException below.
    result.cause = e->m_cause;
  }
  XDeleteThreadException();
  return result;
}

TEST(RuntimeClassRecord, SaveWritesSchemaLengthAndName) {
  // The layout is a 16-bit schema, a 16-bit name length, both low byte first, and then the name.
  // Schema 0x20000003 is stored as 03 00, and the nine letters of CKindNode give 09 00.
  EXPECT_EQ(SaveRecord(CKindNode::GetThisRuntimeClassDescriptor()),
            Append(Bytes({0x03, 0x00, 0x09, 0x00}), "CKindNode"));
  // Only the low 16 bits of the schema word are stored.
  static const CXRuntimeClass wide = {"W", 8, 0x2012ABCD, &CXObject::classCreatorCXObject, nullptr};
  // 0x2012ABCD is cut to 0xABCD and stored as CD AB.
  EXPECT_EQ(SaveRecord(&wide), Bytes({0xCD, 0xAB, 0x01, 0x00, 'W'}));
}

TEST(RuntimeClassRecord, LoadFindsTheRegisteredClass) {
  const LoadResult r = LoadRecord(Append(Bytes({0x03, 0x00, 0x09, 0x00}), "CKindNode"));
  EXPECT_EQ(r.cls, CKindNode::GetThisRuntimeClassDescriptor());
  // Load reports the schema from the stream, 3, and not the 0x20000003 of the record it found.
  EXPECT_EQ(r.schema, 3u);
  EXPECT_EQ(r.after, 0xA1B2C3D4u);
}

TEST(RuntimeClassRecord, LoadOfAnUnknownNameConsumesItAndGivesNull) {
  // The name differs from CKindNode only in the case of one letter, which is enough to miss it.
  const LoadResult r = LoadRecord(Append(Bytes({0x07, 0x00, 0x09, 0x00}), "CKindnode"));
  EXPECT_EQ(r.cause, -1);
  EXPECT_EQ(r.cls, nullptr);
  EXPECT_EQ(r.schema, 7u);
  EXPECT_EQ(r.after, 0xA1B2C3D4u);
}

TEST(RuntimeClassRecord, NameLengthLimit) {
  // 255 bytes is the longest name read; no class has it.
  const LoadResult longest = LoadRecord(Append(Bytes({0x01, 0x00, 0xFF, 0x00}), std::string(255, 'N')));
  EXPECT_EQ(longest.cause, -1);
  EXPECT_EQ(longest.cls, nullptr);
  EXPECT_EQ(longest.after, 0xA1B2C3D4u);

  // Longer names are refused as a bad class once their bytes are consumed.
  for (int length : {256, 1000, 0xFFFF}) {
    // The length is split into low and high byte: 1000 is 0x03E8 and becomes E8 03. 256 is the
    // first length past the limit, and 0xFFFF the largest the field can hold.
    std::vector<unsigned char> bytes = Bytes({0x01, 0x00, length & 0xFF, length >> 8});
    const LoadResult r = LoadRecord(Append(bytes, std::string(length, 'N')));
    EXPECT_EQ(r.cause, CXArchiveException::badClass) << length;
  }
}

// The archive cause that Load throws over file in the given mode.
int CauseOfLoad(CXMemFile& file, unsigned int mode) {
  // Stays -1 when Load throws no archive exception, so that a missing refusal fails the caller's
  // comparison.
  int cause = -1;
  try {
    CXArchive ar(&file, mode);
    unsigned int schema = 0;
    CXRuntimeClass::Load(ar, schema);
  } catch (CXArchiveException* e) {
    cause = e->m_cause;
  }
  XDeleteThreadException();
  return cause;
}

TEST(RuntimeClassRecord, TruncatedRecordsEndTheFile) {
  CXMemFile file;
  // Nine bytes are four of header and five of the nine letters that the header promises. The count
  // is explicit because the data contains zeros, and the literal is split because the C of CKind
  // is a hex digit and would otherwise join the escape before it.
  file.Write("\x03\x00\x09\x00" "CKind", 9);
  file.SeekToBegin();
  EXPECT_EQ(CauseOfLoad(file, CXArchive::load), CXArchiveException::endOfFile);
}

TEST(RuntimeClassRecord, LoadFromAStoringArchiveIsRefused) {
  CXMemFile file;
  // The file is empty, yet the expected cause is writeOnly and not endOfFile: the mode is checked
  // before anything is read.
  EXPECT_EQ(CauseOfLoad(file, CXArchive::store), CXArchiveException::writeOnly);
}

// The registry is freed in a child process, which the other tests never see.
TEST(RuntimeClassRegistryDeathTest, FreeForgetsEveryClassUntilTheNextRegistration) {
  // In this style the child runs the test program anew, so it starts with its own freshly filled
  // registry.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A failed expectation in the child would not reach the parent, so the results are folded into
  // ok and passed on as the exit code. Each step is skipped once an earlier one has failed.
  EXPECT_EXIT(
      {
        XFreeRuntimeClassRegistry();
        bool ok = CXRuntimeClass::FromName("CXObject") == nullptr;
        ok = ok && LoadRecord(Append(Bytes({0x03, 0x00, 0x09, 0x00}), "CKindNode")).cls == nullptr;
        ok = ok && CXRuntimeClass::DeclareRuntimeClass(CKindNode::GetThisRuntimeClassDescriptor());
        ok = ok && CXRuntimeClass::FromName("CKindNode") == CKindNode::GetThisRuntimeClassDescriptor();
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
