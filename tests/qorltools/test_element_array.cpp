// Shared objects and element arrays: shares, sizes and growth, construct
// mode, copies between kinds, reordering, checksum and the stored form.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "qorltools/runtime/element_array.h"
#include "qorltools/runtime/grow_step.h"
#include "qorltools/runtime/fourcc.h"
#include "test_element_array_support.h"

using namespace elements_test;

namespace {

struct Point12 {
  int32_t x, y, z;
};

// Object elements carry a marker so that a slot destroyed twice, or used
// unconstructed, is caught; live counts the constructed elements.
constexpr int32_t kAlive = 0x0A11FE;
struct ObjBase {
  int32_t value;
  int32_t marker;
};
struct ObjDerived {
  int32_t value;
  int32_t marker;
  int32_t extra;
};

int g_live = 0;
int g_conversions = 0;
int g_constructed = 0;

}  // namespace

// A plain root kind of 12 bytes.
class CTestPoint12Methods : public CElementMethods {
  XDECLARE_CREATABLE_CLASS(CTestPoint12Methods)
 public:
  uint64_t GetSizeof() const override { return sizeof(Point12); }
  unsigned int GetType() const override { return FCC("PT12"); }
  unsigned int GetBaseType() const override { return FCC("PT12"); }
  void ConstructElement(void* e) override {
    std::memset(e, 0, sizeof(Point12));
    ++g_constructed;
  }
};
XIMPLEMENT_CREATABLE_CLASS(CTestPoint12Methods, CElementMethods, 1)

// A plain kind derived from it, 16 bytes, constructed to 0x55.
class CTestPoint16Methods : public CElementMethods {
  XDECLARE_CREATABLE_CLASS(CTestPoint16Methods)
 public:
  uint64_t GetSizeof() const override { return 16; }
  unsigned int GetType() const override { return FCC("PT16"); }
  unsigned int GetBaseType() const override { return FCC("PT12"); }
  void ConstructElement(void* e) override { std::memset(e, 0x55, 16); }
};
XIMPLEMENT_CREATABLE_CLASS(CTestPoint16Methods, CElementMethods, 1)

// A plain kind related to neither.
class CTestOtherMethods : public CElementMethods {
  XDECLARE_CREATABLE_CLASS(CTestOtherMethods)
 public:
  uint64_t GetSizeof() const override { return 12; }
  unsigned int GetType() const override { return FCC("OTHR"); }
  unsigned int GetBaseType() const override { return FCC("OTHR"); }
  void ConstructElement(void* e) override { std::memset(e, 0, 12); }
};
XIMPLEMENT_CREATABLE_CLASS(CTestOtherMethods, CElementMethods, 1)

// An object root kind.
class CTestObjBaseMethods : public CElementMethods {
  XDECLARE_CREATABLE_CLASS(CTestObjBaseMethods)
 public:
  bool IsObject() const override { return true; }
  uint64_t GetSizeof() const override { return sizeof(ObjBase); }
  unsigned int GetType() const override { return FCC("OBJB"); }
  unsigned int GetBaseType() const override { return FCC("OBJB"); }
  void ConstructElement(void* e) override {
    *static_cast<ObjBase*>(e) = ObjBase{0, kAlive};
    ++g_live;
  }
  void DestructElement(void* e) override {
    ObjBase* o = static_cast<ObjBase*>(e);
    EXPECT_EQ(o->marker, kAlive) << "destroyed twice or never constructed";
    o->marker = 0;
    --g_live;
  }
  void CopyElement(void* dst, const void* src) override {
    static_cast<ObjBase*>(dst)->value = static_cast<const ObjBase*>(src)->value;
  }
  void SerializeElement(CXArchive& ar, void* e) override {
    ObjBase* o = static_cast<ObjBase*>(e);
    if (ar.IsStoring())
      ar << o->value;
    else
      ar >> o->value;
  }
};
XIMPLEMENT_CREATABLE_CLASS(CTestObjBaseMethods, CElementMethods, 1)

// An object kind derived from it; its conversion to the base is value +
// 1000 * extra, so that the converter used can be told.
class CTestObjDerivedMethods : public CElementMethods {
  XDECLARE_CREATABLE_CLASS(CTestObjDerivedMethods)
 public:
  bool IsObject() const override { return true; }
  uint64_t GetSizeof() const override { return sizeof(ObjDerived); }
  unsigned int GetType() const override { return FCC("OBJD"); }
  unsigned int GetBaseType() const override { return FCC("OBJB"); }
  void ConstructElement(void* e) override {
    *static_cast<ObjDerived*>(e) = ObjDerived{0, kAlive, 0};
    ++g_live;
  }
  void DestructElement(void* e) override {
    EXPECT_EQ(static_cast<ObjDerived*>(e)->marker, kAlive);
    static_cast<ObjDerived*>(e)->marker = 0;
    --g_live;
  }
  void CopyElement(void* dst, const void* src) override {
    auto* d = static_cast<ObjDerived*>(dst);
    auto* s = static_cast<const ObjDerived*>(src);
    d->value = s->value;
    d->extra = s->extra;
  }
  void CopyElement(void* dst, const CElementMethods* dstMethods, const void* src,
                   const CElementMethods* srcMethods) override {
    ++g_conversions;
    if (dstMethods->GetType() == FCC("OBJB") && srcMethods == this) {
      auto* s = static_cast<const ObjDerived*>(src);
      static_cast<ObjBase*>(dst)->value = s->value + 1000 * s->extra;
    }
  }
};
XIMPLEMENT_CREATABLE_CLASS(CTestObjDerivedMethods, CElementMethods, 1)

// A creatable class that is not an element kind.
class CTestNotMethods : public CXObject {
  XDECLARE_CREATABLE_CLASS(CTestNotMethods)
};
XIMPLEMENT_CREATABLE_CLASS(CTestNotMethods, CXObject, 1)

namespace {

// A shared object that reports its destruction.
class CTestShared : public CInstanciatedObject {
 public:
  explicit CTestShared(bool* deleted) : m_deleted(deleted) {}
  CTestShared(const CTestShared& other, bool* deleted) : CInstanciatedObject(other), m_deleted(deleted) {}

 protected:
  ~CTestShared() override { *m_deleted = true; }

 private:
  bool* m_deleted;
};

void AddPoints(CElementArray& a, std::initializer_list<Point12> points) {
  for (const Point12& p : points) a.Add(&p);
}

Point12 PointAt(const CElementArray& a, int i) {
  Point12 p;
  std::memcpy(&p, a.ElementAt(i), sizeof p);
  return p;
}

std::vector<int> Xs(const CElementArray& a) {
  std::vector<int> xs;
  for (int i = 0; i < a.GetSize(); ++i) xs.push_back(PointAt(a, i).x);
  return xs;
}

std::vector<int> Values(const CElementArray& a) {
  std::vector<int> v;
  for (int i = 0; i < a.GetSize(); ++i) v.push_back(static_cast<const ObjBase*>(a.ElementAt(i))->value);
  return v;
}

void SetValue(CElementArray& a, int i, int value) { static_cast<ObjBase*>(a.ElementAt(i))->value = value; }

class ElementArrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_live = 0;
    g_conversions = 0;
    g_constructed = 0;
  }
  // Every test ends with every object element destroyed.
  void TearDown() override { EXPECT_EQ(g_live, 0); }
};

}  // namespace

TEST(InstanciatedObject, SharesAndRelease) {
  EXPECT_TRUE(DeleteMe(nullptr));

  bool deleted = false;
  CTestShared* o = new CTestShared(&deleted);
  EXPECT_EQ(o->GetRefCount(), 1);
  EXPECT_EQ(o->AddRef(), 2);
  EXPECT_FALSE(DeleteMe(o));
  EXPECT_FALSE(deleted);
  EXPECT_EQ(o->GetRefCount(), 1);

  // A copy is a new object with a single share of its own.
  o->AddRef();
  bool copyDeleted = false;
  CTestShared* copy = new CTestShared(*o, &copyDeleted);
  EXPECT_EQ(copy->GetRefCount(), 1);
  EXPECT_EQ(o->GetRefCount(), 2);
  EXPECT_TRUE(DeleteMe(copy));
  EXPECT_TRUE(copyDeleted);

  // A count of 2 survives one release and ends with the second.
  EXPECT_FALSE(DeleteMe(o));
  EXPECT_FALSE(deleted);
  EXPECT_TRUE(DeleteMe(o));
  EXPECT_TRUE(deleted);
}

TEST_F(ElementArrayTest, BindsKindAndAnswersIt) {
  CElementArray a(new CTestPoint12Methods);
  EXPECT_EQ(a.GetSizeOfElement(), 12u);
  EXPECT_EQ(a.GetTypeOfElement(), FCC("PT12"));
  EXPECT_EQ(a.GetBaseTypeOfElement(), FCC("PT12"));
  EXPECT_EQ(a.GetSize(), 0);
  EXPECT_EQ(a.GetUpperBound(), -1);
  EXPECT_EQ(a.GetFirst(), nullptr);
  EXPECT_EQ(a.GetMethods()->GetRuntimeClassDescriptor(), CTestPoint12Methods::GetThisRuntimeClassDescriptor());

  CElementArray none(nullptr);
  EXPECT_EQ(none.GetSizeOfElement(), 0u);
  EXPECT_EQ(none.GetTypeOfElement(), 0u);
}

TEST_F(ElementArrayTest, SetSizeKeepsOrFreesAndGrowFactor) {
  // Keeping: size 0, the buffer and the elements stay as they were.
  CElementArray plain(new CTestPoint12Methods);
  AddPoints(plain, {{1, 2, 3}, {4, 5, 6}});
  void* buffer = plain.GetFirst();
  plain.SetSize(0, true, -1);
  EXPECT_EQ(plain.GetSize(), 0);
  EXPECT_EQ(plain.GetFirst(), buffer);
  EXPECT_EQ(static_cast<const Point12*>(buffer)[1].y, 5);
  plain.SetSize(0, false, -1);
  EXPECT_EQ(plain.GetFirst(), nullptr);

  // Not keeping: the elements are destroyed and the buffer released.
  CElementArray a(new CTestObjBaseMethods);
  a.SetSize(3, false, -1);
  EXPECT_EQ(g_live, 3);
  a.SetSize(1, false, -1);
  EXPECT_EQ(g_live, 1);
  a.SetSize(0, false, -1);
  EXPECT_EQ(g_live, 0);
  EXPECT_EQ(a.GetFirst(), nullptr);

  EXPECT_EQ(a.SetGrowFactor(7), 0);
  EXPECT_EQ(a.SetGrowFactor(-2), 7);  // negative values are not stored
  EXPECT_EQ(a.SetGrowFactor(-1), 7);
  a.SetSize(1, false, -2);
  EXPECT_EQ(a.SetGrowFactor(-1), -2);

  // Out-of-range indexes answer null and are ignored.
  EXPECT_EQ(a.ElementAt(1), nullptr);
  EXPECT_EQ(a.ElementAt(-1), nullptr);
  ObjBase v{5, kAlive};
  a.SetAt(4, &v);
  EXPECT_EQ(a.GetSize(), 1);
  a.RemoveAll();
}

TEST_F(ElementArrayTest, AddGrowsAndWalksElements) {
  CElementArray a(new CTestPoint12Methods);
  for (int i = 0; i < 1000; ++i) {
    Point12 p{i, -i, 2 * i};
    EXPECT_EQ(a.Add(&p), i);
  }
  EXPECT_EQ(g_constructed, 1000);  // every slot that came into use, once
  int i = 0;
  for (const void* e = a.GetFirst(); i < a.GetSize(); e = a.GetNext(e), ++i) {
    const Point12* p = static_cast<const Point12*>(e);
    ASSERT_EQ(p->x, i);
    ASSERT_EQ(p->z, 2 * i);
  }

  // An element of the array itself survives the growth it causes.
  CElementArray small(new CTestPoint12Methods);
  AddPoints(small, {{5, 6, 7}});
  for (int k = 0; k < 40; ++k) small.Add(small.ElementAt(k));
  for (int k = 0; k < 20; ++k) small.InsertAt(1, small.ElementAt(small.GetUpperBound()), 3);
  EXPECT_EQ(small.GetSize(), 101);
  for (int k = 0; k < small.GetSize(); ++k) ASSERT_EQ(PointAt(small, k).z, 7);

  Point12 far{77, 0, 0};
  a.SetAtGrow(1500, &far);
  EXPECT_EQ(a.GetSize(), 1501);
  EXPECT_EQ(PointAt(a, 1500).x, 77);
  EXPECT_EQ(PointAt(a, 1200).x, 0);  // constructed on the way
}

TEST_F(ElementArrayTest, InsertAndRemove) {
  CElementArray a(new CTestObjBaseMethods);
  a.SetSize(3);
  for (int i = 0; i < 3; ++i) SetValue(a, i, i + 1);  // 1 2 3
  ObjBase nine{9, kAlive};
  a.InsertAt(1, &nine, 2);
  EXPECT_EQ(Values(a), (std::vector<int>{1, 9, 9, 2, 3}));
  EXPECT_EQ(g_live, 5);
  a.InsertAt(6, nullptr, 1);  // past the end: grows with constructed slots
  EXPECT_EQ(Values(a), (std::vector<int>{1, 9, 9, 2, 3, 0, 0}));
  a.RemoveAt(1, 3);
  EXPECT_EQ(Values(a), (std::vector<int>{1, 3, 0, 0}));
  a.RemoveAt(3, 10);  // clipped to the elements in use
  EXPECT_EQ(Values(a), (std::vector<int>{1, 3, 0}));

  CElementArray b(new CTestObjBaseMethods);
  b.SetSize(2);
  SetValue(b, 0, 40);
  SetValue(b, 1, 50);
  a.InsertAt(1, &b);
  EXPECT_EQ(Values(a), (std::vector<int>{1, 40, 50, 3, 0}));
  a.InsertAt(0, &a);  // itself
  EXPECT_EQ(Values(a), (std::vector<int>{1, 40, 50, 3, 0, 1, 40, 50, 3, 0}));

  CElementArray other(new CTestOtherMethods);
  other.SetSize(1);
  a.InsertAt(0, &other);  // unrelated kind: nothing
  EXPECT_EQ(a.GetSize(), 10);
}

TEST_F(ElementArrayTest, ReorderPermutations) {
  struct Case {
    std::vector<unsigned int> order;
    bool inverse;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {{2, 0, 1}, false, {3, 1, 2}},
      {{2, 0, 1}, true, {2, 3, 1}},
      {{0, 1, 2}, false, {1, 2, 3}},
      {{1, 0, 2}, true, {2, 1, 3}},
  };
  for (const Case& c : cases) {
    // Plain and object kinds take the same cycles.
    CElementArray plain(new CTestPoint12Methods);
    AddPoints(plain, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    EXPECT_TRUE(plain.Reorder(c.order.data(), 3, c.inverse));
    EXPECT_EQ(Xs(plain), c.expected);

    CElementArray objects(new CTestObjBaseMethods);
    objects.SetSize(3);
    for (int i = 0; i < 3; ++i) SetValue(objects, i, i + 1);
    EXPECT_TRUE(objects.Reorder(c.order.data(), 3, c.inverse));
    EXPECT_EQ(Values(objects), c.expected);
  }

  // A longer permutation with several cycles and its inverse round-trip.
  CElementArray a(new CTestPoint12Methods);
  for (int i = 0; i < 8; ++i) {
    Point12 p{i, 0, 0};
    a.Add(&p);
  }
  const unsigned int order[8] = {3, 0, 1, 2, 5, 4, 7, 6};
  ASSERT_TRUE(a.Reorder(order, 8, false));
  EXPECT_EQ(Xs(a), (std::vector<int>{3, 0, 1, 2, 5, 4, 7, 6}));
  ASSERT_TRUE(a.Reorder(order, 8, true));
  EXPECT_EQ(Xs(a), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(ElementArrayTest, ReorderRefusesWrongInput) {
  CElementArray a(new CTestPoint12Methods);
  AddPoints(a, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
  const unsigned int two[2] = {1, 0};
  const unsigned int outOfRange[3] = {0, 3, 1};
  const unsigned int repeated[3] = {0, 0, 1};
  EXPECT_FALSE(a.Reorder(two, 2, false));
  EXPECT_FALSE(a.Reorder(two, 0, false));
  EXPECT_FALSE(a.Reorder(outOfRange, 3, false));
  EXPECT_FALSE(a.Reorder(outOfRange, 3, true));
  EXPECT_FALSE(a.Reorder(repeated, 3, false));
  EXPECT_FALSE(a.Reorder(repeated, 3, true));
  EXPECT_EQ(Xs(a), (std::vector<int>{1, 2, 3}));
}

TEST_F(ElementArrayTest, CopyAndAppendByKind) {
  // Derived objects into an array of the base kind: the derived kind converts.
  CElementArray derived(new CTestObjDerivedMethods);
  derived.SetSize(2);
  for (int i = 0; i < 2; ++i) {
    auto* d = static_cast<ObjDerived*>(derived.ElementAt(i));
    d->value = i + 1;
    d->extra = 3;
  }
  CElementArray base(new CTestObjBaseMethods);
  EXPECT_TRUE(base.Copy(derived));
  EXPECT_EQ(Values(base), (std::vector<int>{3001, 3002}));
  EXPECT_EQ(g_conversions, 2);

  // The other direction converts through the derived kind as well.
  CElementArray back(new CTestObjDerivedMethods);
  EXPECT_TRUE(back.Copy(base));
  EXPECT_EQ(back.GetSize(), 2);
  EXPECT_EQ(g_conversions, 4);

  EXPECT_TRUE(base.Copy(0, 1, derived));
  EXPECT_EQ(Values(base), (std::vector<int>{3002, 3002}));
  EXPECT_FALSE(base.Copy(5, 0, derived));

  EXPECT_EQ(base.Append(derived), 2);
  EXPECT_EQ(Values(base), (std::vector<int>{3002, 3002, 3001, 3002}));

  // Plain kinds copy only the common leading bytes.
  CElementArray wide(new CTestPoint16Methods);
  wide.SetSize(1);
  const Point12 p{7, 8, 9};
  CElementArray narrow(new CTestPoint12Methods);
  narrow.Add(&p);
  EXPECT_TRUE(wide.Copy(narrow));
  unsigned char bytes[16];
  std::memcpy(bytes, wide.ElementAt(0), 16);
  EXPECT_EQ(std::memcmp(bytes, &p, 12), 0);
  for (int i = 12; i < 16; ++i) EXPECT_EQ(bytes[i], 0x55);

  // An unrelated kind changes nothing.
  CElementArray other(new CTestOtherMethods);
  other.SetSize(4);
  EXPECT_EQ(narrow.Append(other), -1);
  EXPECT_FALSE(narrow.Copy(other));
  EXPECT_EQ(narrow.GetSize(), 1);
  EXPECT_EQ(other.GetSize(), 4);
  EXPECT_EQ(PointAt(narrow, 0).z, 9);
}

TEST_F(ElementArrayTest, DuplicateSharesTheKind) {
  CElementArray a(new CTestPoint12Methods);
  AddPoints(a, {{1, 2, 3}, {4, 5, 6}});
  a.SetGrowFactor(9);
  std::unique_ptr<CElementArray> empty(a.Duplicate(false));
  std::unique_ptr<CElementArray> full(a.Duplicate(true));
  EXPECT_EQ(a.GetMethods()->GetRefCount(), 3);
  EXPECT_EQ(empty->GetSize(), 0);
  EXPECT_EQ(Xs(*full), (std::vector<int>{1, 4}));
  EXPECT_EQ(full->SetGrowFactor(-1), 9);
  EXPECT_EQ(full->GetChecksum(), a.GetChecksum());
  empty.reset();
  EXPECT_EQ(a.GetMethods()->GetRefCount(), 2);
}

TEST_F(ElementArrayTest, ConstructModeKeepsEverySlotConstructed) {
  CElementArray a(new CTestObjBaseMethods);
  a.PreAllocate(8);
  EXPECT_EQ(g_live, 0);
  a.ConstructMode(true);
  EXPECT_EQ(g_live, 8);

  a.SetSize(5);
  EXPECT_EQ(g_live, 8);  // within the capacity, nothing more to construct
  SetValue(a, 4, 44);
  // Shrinking destroys the dropped elements and constructs the slots again.
  a.SetSize(2);
  EXPECT_EQ(g_live, 8);
  a.SetSize(5);
  EXPECT_EQ(Values(a)[4], 0);

  // Growth past the capacity moves every constructed slot along.
  a.SetSize(20);
  const int grownLive = g_live;
  a.RemoveAt(0, 3);
  EXPECT_EQ(g_live, grownLive);
  a.InsertAt(0, nullptr, 2);
  EXPECT_EQ(g_live, grownLive);

  // PreAllocate in construct mode constructs its new slots.
  a.PreAllocate(4);
  EXPECT_EQ(g_live, 4);
  a.SetSize(4);
  EXPECT_EQ(g_live, 4);

  // Switching off destroys the spare slots; FreeExtra switches off.
  a.SetSize(1);
  a.ConstructMode(false);
  EXPECT_EQ(g_live, 1);
  a.ConstructMode(true);
  a.FreeExtra();
  EXPECT_EQ(g_live, 1);
  a.SetSize(3);
  EXPECT_EQ(g_live, 3);

  // Emptying in construct mode destroys the spare slots too.
  a.ConstructMode(true);
  a.RemoveAll();
  EXPECT_EQ(g_live, 0);
}

TEST_F(ElementArrayTest, SetMethodsRebinds) {
  CElementArray a(new CTestObjBaseMethods);
  a.SetSize(3, false, 5);
  a.SetMethods(new CTestPoint12Methods);
  EXPECT_EQ(g_live, 0);
  EXPECT_EQ(a.GetSize(), 0);
  EXPECT_EQ(a.GetSizeOfElement(), 12u);
  EXPECT_EQ(a.SetGrowFactor(-1), 0);
}

TEST_F(ElementArrayTest, Checksum) {
  CElementArray a(new CTestPoint12Methods);
  EXPECT_EQ(a.GetChecksum(), 2166136261u);
  // Bytes 01 00 00 00 FF FF FF FF 80 00 00 00, taken last first and signed.
  const Point12 p{1, -1, 0x80};
  a.Add(&p);
  EXPECT_EQ(a.GetChecksum(), 2757803262u);
}

// ---------------------------------------------------------------------------
// Stored form

namespace {

// Three 12-byte points (1,2,3) (4,5,6) (7,8,9) with grow-by 5.
Bytes PlainFixture() {
  Bytes b;
  Put16(b, 3);
  Put32(b, 5);
  PutNewClass(b, 1, "CTestPoint12Methods");
  Put32s(b, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  return b;
}

}  // namespace

TEST_F(ElementArrayTest, SerializePlainKindMatchesFixture) {
  CElementArray a(new CTestPoint12Methods);
  AddPoints(a, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  a.SetGrowFactor(5);
  EXPECT_EQ(Store([&](CXArchive& ar) { a.Serialize(ar); }), PlainFixture());

  // Reading recreates the kind by class name, whatever the array held.
  CElementArray b(new CTestOtherMethods);
  Load(PlainFixture(), [&](CXArchive& ar) { b.Serialize(ar); });
  EXPECT_EQ(b.GetMethods()->GetRuntimeClassDescriptor(), CTestPoint12Methods::GetThisRuntimeClassDescriptor());
  EXPECT_EQ(b.GetMethods()->GetRefCount(), 1);
  EXPECT_EQ(b.GetSize(), 3);
  EXPECT_EQ(b.SetGrowFactor(-1), 5);
  EXPECT_EQ(Xs(b), (std::vector<int>{1, 4, 7}));
  EXPECT_EQ(PointAt(b, 2).z, 9);
  EXPECT_EQ(Store([&](CXArchive& ar) { b.Serialize(ar); }), PlainFixture());
}

TEST_F(ElementArrayTest, SerializeObjectKindElementByElement) {
  CElementArray a(new CTestObjBaseMethods);
  a.SetSize(2);
  SetValue(a, 0, -7);
  SetValue(a, 1, 300);
  Bytes expected;
  Put16(expected, 2);
  Put32(expected, 0);
  PutNewClass(expected, 1, "CTestObjBaseMethods");
  Put32s(expected, {uint32_t(-7), 300});
  const Bytes stored = Store([&](CXArchive& ar) { a.Serialize(ar); });
  EXPECT_EQ(stored, expected);

  CElementArray b(new CTestPoint12Methods);
  Load(stored, [&](CXArchive& ar) { b.Serialize(ar); });
  EXPECT_EQ(Values(b), (std::vector<int>{-7, 300}));
}

TEST_F(ElementArrayTest, SerializeLargeArrayInPieces) {
  // More than one read piece of 1 MiB.
  CElementArray a(new CTestPoint12Methods);
  a.SetSize(200000, false, -2);
  for (int i = 0; i < a.GetSize(); ++i) static_cast<Point12*>(a.ElementAt(i))->y = i;
  const Bytes stored = Store([&](CXArchive& ar) { a.Serialize(ar); });
  CElementArray b(new CTestPoint12Methods);
  Load(stored, [&](CXArchive& ar) { b.Serialize(ar); });
  EXPECT_EQ(b.GetSize(), 200000);
  EXPECT_EQ(b.GetChecksum(), a.GetChecksum());
  EXPECT_EQ(b.SetGrowFactor(-1), -2);
}

// The largest grow-by a stream may carry stays in force, but growing past
// the capacity takes at most one block or the array's own size, not the
// whole step (construct mode counts every slot allocated).
TEST_F(ElementArrayTest, LargeGrowByGrowsByWhatTheArrayNeeds) {
  Bytes stored;
  Put16(stored, 2);
  Put32(stored, uint32_t(kMaxStoredGrowBy));
  PutNewClass(stored, 1, "CTestPoint12Methods");
  Put32s(stored, {1, 2, 3, 4, 5, 6});
  CElementArray a(new CTestPoint12Methods);
  Load(stored, [&](CXArchive& ar) { a.Serialize(ar); });
  EXPECT_EQ(a.SetGrowFactor(-1), int(kMaxStoredGrowBy));
  const int block = int(kGrowStepBlockBytes / sizeof(Point12));
  a.ConstructMode(true);
  g_constructed = 0;
  const Point12 p{7, 8, 9};
  a.Add(&p);
  EXPECT_EQ(a.GetSize(), 3);
  EXPECT_EQ(g_constructed, block);
  // A copy keeps the grow-by and the same bound.
  std::unique_ptr<CElementArray> copy(a.Duplicate(true));
  EXPECT_EQ(copy->SetGrowFactor(-1), int(kMaxStoredGrowBy));
  g_constructed = 0;
  copy->ConstructMode(true);
  EXPECT_EQ(g_constructed, block - 3);

  CElementArray fresh(new CTestPoint12Methods);
  fresh.SetGrowFactor(int(kMaxStoredGrowBy));
  fresh.ConstructMode(true);
  g_constructed = 0;
  fresh.SetSize(1);
  EXPECT_EQ(g_constructed, block);
}

TEST_F(ElementArrayTest, SerializeRefusesBadStreams) {
  Bytes truncated = PlainFixture();
  truncated.resize(truncated.size() - 5);

  Bytes notMethods;
  Put16(notMethods, 1);
  Put32(notMethods, 0);
  PutNewClass(notMethods, 1, "CTestNotMethods");
  Put32s(notMethods, {0, 0, 0});

  Bytes baseClass;
  Put16(baseClass, 0);
  Put32(baseClass, 0);
  PutNewClass(baseClass, 1, "CElementMethods");

  Bytes unknown;
  Put16(unknown, 0);
  Put32(unknown, 0);
  PutNewClass(unknown, 1, "CNoSuchElementKind");

  // A count far beyond the bytes that follow.
  Bytes huge;
  Put16(huge, 0xFFFF);
  Put32(huge, 0x7FFFFFF0);
  Put32(huge, 0);
  PutNewClass(huge, 1, "CTestPoint12Methods");

  // A grow-by no writer could mean: the next Add would ask for 24 GB.
  Bytes absurdGrowBy;
  Put16(absurdGrowBy, 2);
  Put32(absurdGrowBy, 0x7FFFFFFF);
  PutNewClass(absurdGrowBy, 1, "CTestPoint12Methods");
  Put32s(absurdGrowBy, {1, 2, 3, 4, 5, 6});

  ExpectLoadCauses(
      {
          {"truncated block", truncated, CXArchiveException::endOfFile},
          {"not an element kind", notMethods, CXArchiveException::badClass},
          {"the abstract base", baseClass, CXArchiveException::badClass},
          {"unknown class", unknown, CXArchiveException::badClass},
          {"count beyond the stream", huge, CXArchiveException::endOfFile},
          {"absurd grow-by", absurdGrowBy, CXArchiveException::badIndex},
      },
      [](const Bytes& bytes) {
        CElementArray a(new CTestPoint12Methods);
        Load(bytes, [&](CXArchive& ar) { a.Serialize(ar); });
      });
}
