#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "qorltools/runtime/xarchive.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xfile.h"

namespace {

using IntArray = CXArray<int, int>;
using WStrArray = CXArray<CXTString<wchar_t>>;
using AStrArray = CXArray<CXTString<char>>;

std::vector<int> Values(const IntArray& a) {
  std::vector<int> v;
  for (int i = 0; i < a.GetSize(); ++i) v.push_back(a[i]);
  return v;
}

IntArray& Fill(IntArray& a, std::initializer_list<int> values) {
  for (int v : values) a.Add(v);
  return a;
}

// Runs f and expects it to throw a registered CXInvalidArgException.
template <class F>
void ExpectInvalidArg(F f) {
  bool thrown = false;
  try {
    f();
  } catch (CXInvalidArgException*) {
    thrown = true;
  }
  XDeleteThreadException();
  EXPECT_TRUE(thrown);
}

// A record that counts its live instances, to check construction and
// destruction of class elements.
struct Counted {
  static int live;
  int value = 7;
  Counted() { ++live; }
  Counted(const Counted& o) : value(o.value) { ++live; }
  Counted& operator=(const Counted& o) {
    value = o.value;
    return *this;
  }
  ~Counted() { --live; }
  bool operator==(const Counted& o) const { return value == o.value; }
};
int Counted::live = 0;

}  // namespace

TEST(XArrayGrowth, CapacitiesPerGrowByMode) {
  struct Case {
    int growBy;
    std::vector<int> capacities;  // after each of the first Adds
  };
  const Case cases[] = {
      {0, {1, 5, 5, 5, 5, 9, 9, 9, 9, 13}},
      {-2, {1, 2, 4, 4, 8, 8, 8, 8, 16}},
      {3, {3, 3, 3, 6, 6, 6, 9}},
  };
  for (const Case& c : cases) {
    IntArray a;
    a.SetSize(0, c.growBy);
    for (size_t i = 0; i < c.capacities.size(); ++i) {
      a.Add(int(i));
      EXPECT_EQ(a.GetCapacity(), c.capacities[i]) << "grow-by " << c.growBy << " add " << i;
    }
  }
}

TEST(XArrayGrowth, AutomaticStepIsEighthOfSizeBetween4And1024) {
  struct Case {
    int size, capacityAfterGrowth;
  };
  // Arrays filled exactly to their capacity, then grown by one.
  const Case cases[] = {{10, 14}, {100, 112}, {20000, 21024}};
  for (const Case& c : cases) {
    IntArray a;
    a.SetSize(c.size);
    ASSERT_EQ(a.GetCapacity(), c.size);
    a.Add(1);
    EXPECT_EQ(a.GetCapacity(), c.capacityAfterGrowth) << c.size;
  }
}

TEST(XArrayGrowth, MinusOneKeepsGrowByAndGivenValueStays) {
  IntArray a;
  a.SetSize(3, 50);
  EXPECT_EQ(a.GetCapacity(), 50);
  EXPECT_EQ(a.GetGrowBy(), 50);
  a.SetSize(51, -1);
  EXPECT_EQ(a.GetCapacity(), 100);
  EXPECT_EQ(a.GetGrowBy(), 50);
  a.Add(1, -2);
  EXPECT_EQ(a.GetGrowBy(), -2);
}

TEST(XArrayGrowth, SetSizeZeroKeepsMemoryUnlessGrowByZero) {
  IntArray a;
  Fill(a, {1, 2, 3});
  const int capacity = a.GetCapacity();
  a.SetSize(0);
  EXPECT_EQ(a.GetSize(), 0);
  EXPECT_EQ(a.GetCapacity(), capacity);
  EXPECT_NE(a.GetData(), nullptr);
  a.SetSize(0, 0);
  EXPECT_EQ(a.GetCapacity(), 0);
  EXPECT_EQ(a.GetData(), nullptr);
}

TEST(XArrayGrowth, NewSlotsAreZeroFilled) {
  IntArray a;
  Fill(a, {5, 6, 7});
  a.SetSize(1);
  a.SetSize(3);  // inside the capacity: the old values must not come back
  EXPECT_EQ(Values(a), (std::vector<int>{5, 0, 0}));
}

TEST(XArrayGrowth, BadSizesThrowAndLeaveArray) {
  IntArray a;
  Fill(a, {1, 2});
  ExpectInvalidArg([&] { a.SetSize(-1); });
  ExpectInvalidArg([&] { a.SetAtGrow(-1, 4); });
  ExpectInvalidArg([&] { a.InsertAt(-1, 4); });
  ExpectInvalidArg([&] { a.InsertAt(0, 4, 0); });
  ExpectInvalidArg([&] { a.PreAllocate(-1, -1); });
  EXPECT_EQ(Values(a), (std::vector<int>{1, 2}));
}

TEST(XArrayGrowth, CapacityOverflowThrows) {
  IntArray a;
  a.SetSize(10);
  a.SetSize(10, 0x7FFFFFFF);  // a step that cannot be added to the capacity
  ExpectInvalidArg([&] { a.SetSize(11); });
  EXPECT_EQ(a.GetSize(), 10);
  EXPECT_EQ(a.GetCapacity(), 10);
}

TEST(XArrayAccess, IndexTestedAccess) {
  IntArray a;
  Fill(a, {1, 2, 3});
  EXPECT_EQ(a[2], 3);
  ExpectInvalidArg([&] { (void)a[3]; });
  ExpectInvalidArg([&] { (void)a[-1]; });
  const IntArray& c = a;
  ExpectInvalidArg([&] { (void)c[3]; });
  EXPECT_EQ(a.GetSizeOfElement(), 4);
}

TEST(XArrayEdit, AddReturnsIndexAndAddArrayNewSize) {
  IntArray a, b;
  Fill(a, {1, 2, 3, 4, 5});
  Fill(b, {6, 7, 8});
  EXPECT_EQ(a.Add(9), 5);
  a.SetSize(5);
  EXPECT_EQ(a.AddArray(b), 8);
  EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(a.AddArray(a), 16);
  EXPECT_EQ(a[15], 8);
}

TEST(XArrayEdit, InsertAt) {
  struct Case {
    std::vector<int> start;
    int index, value, count;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {{1, 2, 3}, 0, 9, 1, {9, 1, 2, 3}},
      {{1, 2, 3}, 1, 9, 2, {1, 9, 9, 2, 3}},
      {{1, 2, 3}, 3, 9, 1, {1, 2, 3, 9}},
      {{1, 2, 3}, 5, 9, 1, {1, 2, 3, 0, 0, 9}},
  };
  for (bool raw : {true, false}) {
    for (const Case& c : cases) {
      IntArray a(raw);
      for (int v : c.start) a.Add(v);
      a.InsertAt(c.index, c.value, c.count);
      EXPECT_EQ(Values(a), c.expected) << "raw " << raw << " index " << c.index;
    }
  }
}

TEST(XArrayEdit, RemoveAtRanges) {
  for (bool raw : {true, false}) {
    IntArray a(raw);
    Fill(a, {1, 2, 3, 4, 5});
    a.RemoveAt(1, 2);
    EXPECT_EQ(Values(a), (std::vector<int>{1, 4, 5}));
    a.RemoveAt(3, 0);  // at the end with count 0: nothing
    EXPECT_EQ(a.GetSize(), 3);
    ExpectInvalidArg([&] { a.RemoveAt(3, 1); });
    ExpectInvalidArg([&] { a.RemoveAt(-1, 1); });
    ExpectInvalidArg([&] { a.RemoveAt(1, -1); });
    ExpectInvalidArg([&] { a.RemoveAt(1, 0x7FFFFFFF); });
    EXPECT_EQ(Values(a), (std::vector<int>{1, 4, 5}));
    EXPECT_EQ(a.GetCapacity(), 5);  // never shrunk
  }
}

TEST(XArrayEdit, RemoveByValue) {
  IntArray a;
  Fill(a, {1, 1, 2, 1});
  EXPECT_TRUE(a.Remove(1, true));
  EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 1}));
  EXPECT_TRUE(a.Remove(1, false));
  EXPECT_EQ(Values(a), (std::vector<int>{2}));
  EXPECT_FALSE(a.Remove(1, false));
}

TEST(XArrayEdit, ValueFromTheSameArraySurvivesGrowthAndShifts) {
  WStrArray a;
  a.Add(L"first");
  for (int i = 0; i < 40; ++i) a.Add(a[0]);  // reallocates on the way
  EXPECT_EQ(a.GetSize(), 41);
  EXPECT_TRUE(a[40] == L"first");
  a.InsertAt(0, a[40], 3);
  EXPECT_TRUE(a[2] == L"first");

  WStrArray b;
  b.Add(L"v");
  b.Add(L"v");
  b.Add(L"w");
  b.Add(L"v");
  // The argument is the element at index 0: removing must compare with the
  // value it had, not with whatever moves into its place.
  EXPECT_TRUE(b.Remove(b[0], false));
  ASSERT_EQ(b.GetSize(), 1);
  EXPECT_TRUE(b[0] == L"w");
}

TEST(XArrayMemory, RemoveAllFreeExtraPreAllocate) {
  IntArray a;
  a.SetSize(0, 16);
  Fill(a, {1, 2, 3});
  a.RemoveAll(true);
  EXPECT_EQ(a.GetCapacity(), 16);
  Fill(a, {1, 2, 3});
  a.FreeExtra();
  EXPECT_EQ(a.GetCapacity(), 3);
  EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3}));
  a.RemoveAll(true);
  a.FreeExtra();
  EXPECT_EQ(a.GetData(), nullptr);
  EXPECT_EQ(a.GetGrowBy(), 16);

  IntArray p;
  p.SetSize(10);
  p.PreAllocate(100, 0);
  EXPECT_EQ(p.GetSize(), 0);
  EXPECT_EQ(p.GetCapacity(), 100);
  for (int i = 0; i < 100; ++i) p.Add(i);
  EXPECT_EQ(p.GetCapacity(), 100);
}

TEST(XArrayMemory, CopyForms) {
  IntArray a(false), b;
  Fill(a, {1, 2, 3});
  b.Copy(a);
  EXPECT_EQ(Values(b), (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(b.IsRawMove());
  EXPECT_NE(b.GetData(), a.GetData());
  b.Copy(b);
  EXPECT_EQ(Values(b), (std::vector<int>{1, 2, 3}));
  b.Copy(nullptr);
  EXPECT_EQ(b.GetData(), nullptr);
  EXPECT_EQ(b.GetSize(), 0);
  IntArray c(a);
  EXPECT_EQ(Values(c), (std::vector<int>{1, 2, 3}));
  EXPECT_NE(c.GetData(), a.GetData());
}

TEST(XArrayClassElements, ConstructedAndDestroyedAsTheyComeAndGo) {
  for (bool raw : {true, false}) {
    Counted::live = 0;
    {
      CXArray<Counted> a(raw);
      a.SetSize(3);
      EXPECT_EQ(Counted::live, 3);
      EXPECT_EQ(a[1].value, 7);
      for (int i = 0; i < 20; ++i) a.Add(Counted());  // relocations on the way
      EXPECT_EQ(Counted::live, 23);
      a.InsertAt(1, Counted(), 2);
      EXPECT_EQ(Counted::live, 25);
      a.RemoveAt(0, 5);
      EXPECT_EQ(Counted::live, 20);
      a.SetSize(4);
      EXPECT_EQ(Counted::live, 4);
      a.FreeExtra();
      EXPECT_EQ(Counted::live, 4);
    }
    EXPECT_EQ(Counted::live, 0) << "raw " << raw;
  }
}

TEST(XArrayClassElements, StringsKeepTheirTextThroughEveryMove) {
  for (bool raw : {true, false}) {
    WStrArray a(raw);
    for (int i = 0; i < 100; ++i) {
      CXTString<wchar_t> s;
      s.Format(L"item %d", i);
      a.Add(s);
    }
    a.InsertAt(50, L"middle");
    a.RemoveAt(10, 5);
    a.FreeExtra();
    EXPECT_TRUE(a[0] == L"item 0");
    EXPECT_TRUE(a[10] == L"item 15");
    EXPECT_TRUE(a[45] == L"middle");
    EXPECT_TRUE(a[95] == L"item 99");
  }
}

// --- stored form ------------------------------------------------------------

namespace {

std::vector<uint8_t> Bytes(CXMemFile& f) {
  return std::vector<uint8_t>(f.GetBuffer(), f.GetBuffer() + f.GetLength());
}

template <class A>
std::vector<uint8_t> Store(A& a) {
  CXMemFile f;
  {
    CXArchive ar(&f, CXArchive::store);
    a.Serialize(ar);
    ar.Close();
  }
  return Bytes(f);
}

template <class A>
void Load(A& a, const std::vector<uint8_t>& bytes) {
  CXMemFile f(bytes.data(), bytes.size(), false);
  CXArchive ar(&f, CXArchive::load);
  a.Serialize(ar);
  ar.Close();
}

// Runs f and returns the cause of the archive exception it threw, or -1.
// Archive exceptions are caught by their base class, whatever static type
// the thrower gave the pointer.
template <class F>
int ArchiveCause(F f) {
  int cause = -1;
  try {
    f();
  } catch (CXException* e) {
    if (e->IsKindOf(CXArchiveException::GetThisRuntimeClassDescriptor()))
      cause = static_cast<CXArchiveException*>(e)->m_cause;
  }
  XDeleteThreadException();
  return cause;
}

// The cause with which loading the bytes into a fresh array fails.
template <class A>
int LoadCause(const std::vector<uint8_t>& bytes) {
  A a;
  return ArchiveCause([&] { Load(a, bytes); });
}

template <class A>
int LoadCause(std::initializer_list<uint8_t> bytes) {
  return LoadCause<A>(std::vector<uint8_t>(bytes));
}

}  // namespace

TEST(XArraySerialize, ThreeU32ValuesAreCountThenBytes) {
  CXArray<uint32_t, uint32_t> a;
  a.Add(1);
  a.Add(0x02030405);
  a.Add(0xFFFFFFFF);
  const std::vector<uint8_t> expected = {0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x05, 0x04,
                                         0x03, 0x02, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(Store(a), expected);

  CXArray<uint32_t, uint32_t> b;
  b.Add(99);
  Load(b, expected);
  ASSERT_EQ(b.GetSize(), 3);
  EXPECT_EQ(b[1], 0x02030405u);
  EXPECT_EQ(b[2], 0xFFFFFFFFu);
}

TEST(XArraySerialize, WideStringsInTheArchiveStringForm) {
  WStrArray a;
  a.Add(L"ab");
  a.Add(L"");
  const std::vector<uint8_t> expected = {0x02, 0x00, 0xFF, 0xFE, 0xFF, 0x02, 0x61,
                                         0x00, 0x62, 0x00, 0xFF, 0xFE, 0xFF, 0x00};
  EXPECT_EQ(Store(a), expected);
  WStrArray b;
  Load(b, expected);
  ASSERT_EQ(b.GetSize(), 2);
  EXPECT_TRUE(b[0] == L"ab");
  EXPECT_TRUE(b[1].IsEmpty());
}

TEST(XArraySerialize, NarrowStringsElementByElement) {
  AStrArray a;
  a.Add("xy");
  a.Add("z");
  const std::vector<uint8_t> expected = {0x02, 0x00, 0x02, 'x', 'y', 0x01, 'z'};
  EXPECT_EQ(Store(a), expected);
  AStrArray b;
  Load(b, expected);
  ASSERT_EQ(b.GetSize(), 2);
  EXPECT_TRUE(b[0] == "xy");
  EXPECT_TRUE(b[1] == "z");
}

TEST(XArraySerialize, LargeArraysRoundTrip) {
  CXArray<uint16_t, uint16_t> a;
  a.SetSize(1500000);
  for (int i = 0; i < a.GetSize(); ++i) a[i] = uint16_t(i * 7);
  const std::vector<uint8_t> bytes = Store(a);
  ASSERT_EQ(bytes.size(), 6u + 3000000u);
  CXArray<uint16_t, uint16_t> b;
  Load(b, bytes);
  ASSERT_EQ(b.GetSize(), a.GetSize());
  EXPECT_EQ(b[1499999], uint16_t(1499999 * 7));

  WStrArray s;
  for (int i = 0; i < 20000; ++i) s.Add(i % 2 ? L"odd" : L"even");
  WStrArray t;
  Load(t, Store(s));
  ASSERT_EQ(t.GetSize(), 20000);
  EXPECT_TRUE(t[19999] == L"odd");
}

TEST(XArraySerialize, CountsBeyondTheStreamAreRefused) {
  // A count of 0xFFFFFFFE elements, with only a few bytes behind it.
  const int huge = LoadCause<CXArray<uint32_t, uint32_t>>({0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4});
  EXPECT_TRUE(huge == 3 || huge == 5) << huge;
  // 34464 elements announced, 8 bytes present.
  const int many = LoadCause<CXArray<uint32_t, uint32_t>>({0xA0, 0x86, 1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_TRUE(many == 3 || many == 5) << many;
  // Two 8-byte elements announced, one present: a short stream.
  const int shortRaw = LoadCause<CXArray<uint64_t, uint64_t>>({0x02, 0x00, 1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(shortRaw, 3);
  const int shortStrings = LoadCause<WStrArray>({0x03, 0x00, 0xFF, 0xFE, 0xFF, 0x00});
  EXPECT_EQ(shortStrings, 3);
  // 200000 eight-byte elements announced with one byte each behind them:
  // the array grows with the stream and stops at its end.
  std::vector<uint8_t> longer = {0xFF, 0xFF, 0x40, 0x0D, 0x03, 0x00};
  longer.resize(longer.size() + 200000, 0x11);
  const int shortLong = LoadCause<CXArray<uint64_t, uint64_t>>(longer);
  EXPECT_EQ(shortLong, 3);
}

TEST(XArraySerialize, ElementsThatOwnMemoryAreNotWrittenAsBytes) {
  CXArray<Counted> a;
  a.SetSize(1);
  CXMemFile f;
  CXArchive ar(&f, CXArchive::store);
  EXPECT_EQ(ArchiveCause([&] { a.Serialize(ar); }), 1);
  ar.Abort();
}
