// The property bag: storage, typed access, copies, comparison and locking.
#include "qorltools/files/custom_data.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "qorltools/runtime/xexception.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The identifiers come from four characters, the first in the highest byte: RecordLayout finds kA
// in the buffer as 0x44 0x43 0x42 0x41, the number 0x41424344 with its low byte first. Tests that
// build records by hand rely on this order.
constexpr unsigned int kA = FCC("ABCD");
constexpr unsigned int kB = FCC("BBBB");
constexpr unsigned int kC = FCC("CCCC");

// The bag's chunk buffer as bytes.
Bytes BufferOf(const CCustomData& bag) {
  // GetData gives a null pointer for a bag without records, which becomes an empty vector here.
  // Otherwise the bytes are copied, so the result stays valid when the bag changes later.
  unsigned int size = 0;
  const auto* p = static_cast<const uint8_t*>(bag.GetData(size));
  return p ? Bytes(p, p + size) : Bytes();
}

// Shifting writes the low byte first whatever the byte order of the host, so 5 becomes 05 00 00
// 00.
void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// One chunk record: identifier, size, type, value.
Bytes Record(uint32_t id, uint32_t type, const Bytes& value) {
  // The three header words take 12 bytes and no padding follows the value. An int record is
  // therefore 16 bytes long, and a value of odd length leaves the next record unaligned.
  Bytes b;
  Put32(b, id);
  Put32(b, static_cast<uint32_t>(value.size()));
  Put32(b, type);
  b.insert(b.end(), value.begin(), value.end());
  return b;
}

// Joins records without a separator, since the size word of each record tells where the next one
// starts.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A bag over the given chunk records.
void Load(CCustomData& bag, const Bytes& records) { bag.SetData(records.data(), static_cast<unsigned int>(records.size())); }

// The generic file exception of a damaged buffer, released again.
template <class F>
bool ThrowsDamaged(F f) {
  try {
    f();
  } catch (CXFileException* e) {
    // The cause is read before XDeleteThreadException, because that call releases the exception e
    // points to.
    const bool generic = e->m_cause == CXFileException::generic;
    XDeleteThreadException();
    return generic;
  }
  // Reached when f returns normally. An exception of another type is not caught here and goes on
  // to the test framework.
  return false;
}

// A string list of the application framework's shape.
class FakeStringList {
 public:
  using POSITION = const std::wstring*;
  // A position is a plain pointer into m_items, with null for the end. RemoveAll and AddTail can
  // invalidate it, so a list must not be changed while it is being walked.
  void RemoveAll() { m_items.clear(); }
  void AddTail(const wchar_t* s) { m_items.emplace_back(s ? s : L""); }
  POSITION GetHeadPosition() const { return m_items.empty() ? nullptr : &m_items.front(); }
  struct Text {
    const wchar_t* p;
    const wchar_t* GetString() const { return p; }
  };
  // Returns the text at pos and then moves pos on, as the framework's lists do. pos must not be
  // null: the current element is dereferenced, and the last one is recognised by its address.
  Text GetNext(POSITION& pos) const {
    const std::wstring* cur = pos;
    pos = cur == &m_items.back() ? nullptr : cur + 1;
    return Text{cur->c_str()};
  }
  std::vector<std::wstring> m_items;
};

// A small class that stores one int under kA. Its value tells the paths apart: 0 is the fresh
// state and -1 the state after a reset, while resets counts how often the bag asked for one.
class Settings : public CCustomDataClass {
 public:
  void ResetCustomData() override {
    value = -1;
    resets++;
  }
  void SaveToCustomData(CCustomData& data) const override {
    // With value 0 nothing is written and the bag stays empty. The CustomClass test uses this to
    // store an object without data.
    if (value != 0) data.SetInt(kA, value);
  }
  // GetInt writes its default into value when kA is missing, so a failed load changes the object
  // as well.
  bool LoadFromCustomData(const CCustomData& data) override { return data.GetInt(kA, value); }
  int value = 0;
  int resets = 0;
};

}  // namespace

// Each getter reports failure on an empty bag and still sets its output, either to the given
// default or to 0. The variables start with other values so that an untouched output would show.
TEST(CustomData, NewBagIsEmpty) {
  CCustomData bag, other;
  EXPECT_FALSE(bag.HasData());
  EXPECT_FALSE(bag.HasData(kA));
  EXPECT_EQ(bag.GetIDCount(), 0u);
  // A missing identifier yields this fixed number and not 0, so a checksum of 0 is no test for
  // absence.
  EXPECT_EQ(bag.GetChecksum(kA), 0x811C9DC5u);
  EXPECT_TRUE(bag.IsEqual(other));
  int i = 1;
  EXPECT_FALSE(bag.GetInt(kA, i, 42));
  EXPECT_EQ(i, 42);
  double d = 1;
  EXPECT_FALSE(bag.GetDouble(kA, d, 2.5));
  EXPECT_EQ(d, 2.5);
  CXTString<wchar_t> s;
  EXPECT_FALSE(bag.GetString(kA, s, L"def"));
  EXPECT_EQ(s, L"def");
  EXPECT_EQ(bag.GetPtr(kA), nullptr);
  unsigned int type = 7;
  // An index past the last record gives 0xFFFFFFFF as identifier and clears the type.
  EXPECT_EQ(bag.GetIDByIndex(0, type), 0xFFFFFFFFu);
  EXPECT_EQ(type, 0u);
  unsigned int size = 5;
  EXPECT_EQ(bag.GetData(size), nullptr);
  EXPECT_EQ(size, 0u);
}

TEST(CustomData, RecordLayout) {
  CCustomData bag;
  bag.SetInt(kA, 5);
  EXPECT_EQ(BufferOf(bag), (Bytes{0x44, 0x43, 0x42, 0x41, 0x04, 0, 0, 0, 0x54, 0x4E, 0x49, 0x20, 0x05, 0, 0, 0}));
  bag.SetChar(kB, -2);
  // The char record adds 12 header bytes and a single value byte. Nothing is padded to a multiple
  // of four.
  EXPECT_EQ(BufferOf(bag).size(), 16u + 13u);
  unsigned int type;
  EXPECT_EQ(bag.GetIDByIndex(1, type), kB);
  EXPECT_EQ(type, CCustomData::typeChar);
}

TEST(CustomData, TypedValuesRoundTrip) {
  CCustomData bag;
  int marker = 0;
  bag.SetInt(1, -7);
  bag.SetUInt(2, 0xFFFFFFF0u);
  // The int 2 is stored as it is: the int overload of GetBool reads back 2, the bool overload
  // true.
  bag.SetBool(3, 2);
  bag.SetChar(4, 'x');
  bag.SetUChar(5, 200);
  bag.SetLong(6, -5L);
  // This value is above INT32_MAX but still fits the 4 bytes of an unsigned Windows long.
  bag.SetULong(7, 4000000000UL);
  bag.SetLongInt(8, -(1LL << 40));
  bag.SetULongInt(9, 1ULL << 63);
  bag.SetSizet(10, 12345);
  bag.SetFloat(11, 1.5f);
  bag.SetDouble(12, -0.25);
  // Only the address is stored, not what it points to, so the value is meaningful only while
  // marker lives.
  bag.SetPtr(13, &marker);
  int i;
  unsigned int u;
  int b;
  bool bb;
  char c;
  unsigned char uc;
  long l;
  unsigned long ul;
  long long ll;
  unsigned long long ull, st;
  float f;
  double d;
  void* p;
  ASSERT_TRUE(bag.GetInt(1, i) && bag.GetUInt(2, u) && bag.GetBool(3, b) && bag.GetBool(3, bb));
  ASSERT_TRUE(bag.GetChar(4, c) && bag.GetUChar(5, uc) && bag.GetLong(6, l) && bag.GetULong(7, ul));
  ASSERT_TRUE(bag.GetLongInt(8, ll) && bag.GetULongInt(9, ull) && bag.GetSizet(10, st));
  ASSERT_TRUE(bag.GetFloat(11, f) && bag.GetDouble(12, d) && bag.GetPtr(13, p));
  EXPECT_EQ(i, -7);
  EXPECT_EQ(u, 0xFFFFFFF0u);
  EXPECT_EQ(b, 2);
  EXPECT_TRUE(bb);
  EXPECT_EQ(c, 'x');
  EXPECT_EQ(uc, 200);
  EXPECT_EQ(l, -5L);
  EXPECT_EQ(ul, 4000000000UL);
  EXPECT_EQ(ll, -(1LL << 40));
  EXPECT_EQ(ull, 1ULL << 63);
  EXPECT_EQ(st, 12345u);
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(d, -0.25);
  EXPECT_EQ(p, &marker);
  EXPECT_EQ(bag.GetPtr(13), &marker);
  // Windows LONG and ULONG: 4 bytes.
  EXPECT_EQ(bag.GetDataSize(6), 4u);
  EXPECT_EQ(bag.GetDataSize(7), 4u);
  // Sizes are stored as 64-bit unsigned integers and share their type, so no separate type exists
  // for them in the buffer.
  EXPECT_EQ(bag.GetDataSize(10), 8u);
  EXPECT_EQ(bag.GetDataKindOf(10), CCustomData::typeULongInt);
}

// The stored form of a long has 4 bytes, while the shifts here need a long of 64 bits. Values
// outside the 32-bit range are dropped instead of being cut off: kA keeps its earlier -5, and kB
// and kC do not come into being.
TEST(CustomData, LongBeyond32BitsIsRefused) {
  CCustomData bag;
  bag.SetLong(kA, -5L);
  bag.SetLong(kA, 1L << 40);
  bag.SetLong(kB, -(1L << 40));
  bag.SetULong(kC, 1UL << 33);
  long l = 0;
  EXPECT_TRUE(bag.GetLong(kA, l));
  EXPECT_EQ(l, -5L);
  EXPECT_FALSE(bag.HasData(kB));
  EXPECT_FALSE(bag.HasData(kC));
  // The lowest 32-bit value is still inside the accepted range.
  bag.SetLong(kB, INT32_MIN);
  EXPECT_TRUE(bag.GetLong(kB, l));
  EXPECT_EQ(l, INT32_MIN);
}

// Reading needs the type that was stored, even where size and bits would fit: an int 5 is not
// readable as unsigned, as bool or as 4 raw bytes. A getter with a default writes it on a
// mismatch, just as for a missing identifier.
TEST(CustomData, GettersDoNotConvertTypes) {
  CCustomData bag;
  bag.SetInt(kA, 5);
  bag.SetLongInt(kB, 9);
  bag.SetFloat(kC, 1);
  unsigned int u = 1;
  EXPECT_FALSE(bag.GetUInt(kA, u, 77));
  EXPECT_EQ(u, 77u);
  long l = 1;
  EXPECT_FALSE(bag.GetLong(kB, l, 3));
  EXPECT_EQ(l, 3);
  int b;
  EXPECT_FALSE(bag.GetBool(kA, b));
  unsigned long long ull;
  EXPECT_FALSE(bag.GetULongInt(kB, ull));
  double d;
  EXPECT_FALSE(bag.GetDouble(kC, d));
  int raw = 0;
  EXPECT_FALSE(bag.GetBinary(kA, &raw, 4));
}

// A value of the same size overwrites the old one in place. Another size removes the old record
// and appends a new one, so the order changes from kA, kB to kB, kA when the 4-byte float becomes
// an 8-byte double. Code that walks by index must not store values of a new size meanwhile.
TEST(CustomData, ReplaceKeepsPlaceOtherSizeMovesToEnd) {
  CCustomData bag;
  bag.SetInt(kA, 1);
  bag.SetInt(kB, 2);
  bag.SetInt(kA, 3);
  unsigned int type;
  EXPECT_EQ(bag.GetIDByIndex(0, type), kA);
  bag.SetFloat(kA, 1.0f);  // same size, other type: still in place
  EXPECT_EQ(bag.GetIDByIndex(0, type), kA);
  EXPECT_EQ(type, CCustomData::typeFloat);
  bag.SetDouble(kA, 2.0);
  EXPECT_EQ(bag.GetIDByIndex(0, type), kB);
  EXPECT_EQ(bag.GetIDByIndex(1, type), kA);
  EXPECT_EQ(type, CCustomData::typeDouble);
  int i = 0;
  // No trace of the former int is left; kA now has the double type, so the default comes back.
  EXPECT_FALSE(bag.GetInt(kA, i, -1));
  EXPECT_EQ(i, -1);
  EXPECT_TRUE(bag.GetInt(kB, i));
  EXPECT_EQ(i, 2);
  EXPECT_EQ(bag.GetIDCount(), 2u);
}

// Storing a value without content is a removal. The int is put back before each case so that the
// removal has something to remove.
TEST(CustomData, EmptyValuesRemoveIdentifier) {
  CCustomData bag, empty;
  const CCustomData::CStringArray none;
  bag.SetInt(kA, 1);
  bag.SetBinary(kA, "x", 0);
  EXPECT_FALSE(bag.HasData(kA));
  bag.SetInt(kA, 1);
  bag.SetStringArray(kA, none);
  EXPECT_FALSE(bag.HasData(kA));
  bag.SetInt(kA, 1);
  bag.SetCustomData(kA, empty);
  EXPECT_FALSE(bag.HasData(kA));
  bag.SetInt(kA, 1);
  // The result is false because no array was stored, yet the old value is gone all the same.
  EXPECT_FALSE(bag.SetArray(kA, "abc", 0, 1));
  EXPECT_FALSE(bag.HasData(kA));
  // An empty string is not an empty value: its 2-byte terminator is stored. The identifier exists,
  // and GetString succeeds with "" instead of the default.
  bag.SetString(kA, L"");
  EXPECT_EQ(bag.GetDataSize(kA), 2u);
  CXTString<wchar_t> s = L"x";
  EXPECT_TRUE(bag.GetString(kA, s, L"def"));
  EXPECT_EQ(s, L"");
}

TEST(CustomData, BinaryNeedsExactSize) {
  CCustomData bag;
  const uint8_t value[3] = {1, 2, 3};
  bag.SetBinary(kA, value, 3);
  uint8_t out[4] = {9, 9, 9, 9};
  // Neither a larger nor a smaller size than the stored 3 bytes is accepted, and the caller's
  // buffer is left untouched on failure.
  EXPECT_FALSE(bag.GetBinary(kA, out, 4));
  EXPECT_FALSE(bag.GetBinary(kA, out, 2));
  EXPECT_EQ(out[0], 9);
  EXPECT_TRUE(bag.GetBinary(kA, out, 3));
  EXPECT_EQ(std::memcmp(out, value, 3), 0);
}

// Every second record is removed from a run of 40, so the later ones shift again and again. The
// lookup by identifier must follow each shift; a stale position would return another record's
// value.
TEST(CustomData, RemovalKeepsTheRest) {
  CCustomData bag;
  for (unsigned int id = 1; id <= 40; ++id) bag.SetInt(id, static_cast<int>(id * 10));
  for (unsigned int id = 2; id <= 40; id += 2) EXPECT_TRUE(bag.RemoveCustom(id));
  EXPECT_FALSE(bag.RemoveCustom(2));
  EXPECT_EQ(bag.GetIDCount(), 20u);
  for (unsigned int id = 1; id <= 40; ++id) {
    int v = 0;
    EXPECT_EQ(bag.GetInt(id, v), id % 2 == 1) << id;
    if (id % 2 == 1) {
      EXPECT_EQ(v, static_cast<int>(id * 10));
    }
  }
  // When the last record goes, the bag is back in the state of a new one, with no buffer pointer
  // and legacy kind 0.
  CCustomData one;
  one.SetInt(kA, 1);
  EXPECT_TRUE(one.RemoveCustom(kA));
  EXPECT_FALSE(one.HasData());
  unsigned int size = 9;
  EXPECT_EQ(one.GetData(size), nullptr);
  EXPECT_EQ(one.GetLegacyStringKind(), 0);
}

TEST(CustomData, RefusedStoreKeepsPreviousValue) {
  // A value that cannot be stored (here: larger than any bag holds) leaves
  // the identifier's earlier value in place; its bytes are never read.
  CCustomData bag;
  bag.SetInt(kA, 1);
  bag.SetInt(kB, 2);
  const uint8_t small[4] = {};
  bag.SetBinary(kA, small, CCustomData::kMaxBufferSize);
  int v = 0;
  EXPECT_TRUE(bag.GetInt(kA, v));
  EXPECT_EQ(v, 1);
  EXPECT_EQ(bag.GetIDCount(), 2u);
}

TEST(CustomData, ValueFromInsideTheSameBuffer) {
  // A value taken from the bag itself survives the buffer moving.
  CCustomData bag;
  std::vector<uint8_t> big(100, 0xAB);
  bag.SetBinary(kA, big.data(), 100);
  unsigned int size;
  const void* inside = bag.GetCustomPtr(kA, size);
  ASSERT_EQ(size, 100u);
  // The source lies in the buffer that has to grow for the new record. If the buffer were moved
  // before the value was secured, the pointer would be dangling.
  bag.SetBinary(kB, inside, size);
  // Shrinking kA from 100 to 50 bytes removes its old record, which lies before kB. The bytes of
  // kB, the source of this very call, shift while the value is being stored.
  bag.SetBinary(kA, bag.GetCustomPtr(kB, size), 50);
  uint8_t out[100];
  ASSERT_TRUE(bag.GetBinary(kB, out, 100));
  EXPECT_EQ(std::memcmp(out, big.data(), 100), 0);
  ASSERT_TRUE(bag.GetBinary(kA, out, 50));
  EXPECT_EQ(std::memcmp(out, big.data(), 50), 0);
  // Same situation for arrays: 25 elements of 4 bytes are the 100 bytes of kB.
  EXPECT_TRUE(bag.SetArray(kC, bag.GetCustomPtr(kB, size), 25, 4));
  unsigned int count;
  CXSingleLock lock;
  const void* elements = bag.GetArray(kC, count, 4, &lock);
  ASSERT_NE(elements, nullptr);
  EXPECT_EQ(std::memcmp(elements, big.data(), 100), 0);
}

TEST(CustomData, ChangeID) {
  CCustomData bag;
  bag.SetInt(kA, 1);
  bag.SetDouble(kB, 2);
  // The target is already in use. Its double is dropped and the int takes over the identifier, so
  // one record remains and not two with the same identifier.
  EXPECT_TRUE(bag.ChangeID(kA, kB));
  EXPECT_FALSE(bag.HasData(kA));
  int v = 0;
  EXPECT_TRUE(bag.GetInt(kB, v));
  EXPECT_EQ(v, 1);
  EXPECT_EQ(bag.GetIDCount(), 1u);
  // kA was renamed above, so there is nothing left to rename.
  EXPECT_FALSE(bag.ChangeID(kA, kC));
  // Renaming to the same identifier keeps the value.
  EXPECT_TRUE(bag.ChangeID(kB, kB));
  EXPECT_TRUE(bag.GetInt(kB, v));
}

// The identifiers form an open list that a 0 ends; the 0 must be passed, and no identifier of
// value 0 can be copied this way. A null source copies nothing.
TEST(CustomData, CopyID) {
  CCustomData source, bag;
  source.SetInt(kA, 1);
  source.SetString(kB, L"b");
  EXPECT_EQ(bag.CopyID(&source, 0u), 0u);
  EXPECT_EQ(bag.CopyID(nullptr, kA, 0u), 0u);
  // The result counts copies, not distinct identifiers: kA twice and kB once make 3, while kC is
  // missing in the source and does not count. The bag ends up with two records.
  EXPECT_EQ(bag.CopyID(&source, kA, kA, kC, kB, 0u), 3u);
  EXPECT_EQ(bag.GetIDCount(), 2u);
  CXTString<wchar_t> s;
  EXPECT_TRUE(bag.GetString(kB, s));
  EXPECT_EQ(s, L"b");
  // Stopped by the 0: kC after it is not looked at.
  CCustomData second;
  EXPECT_EQ(second.CopyID(&source, kA, 0u, kB), 1u);
}

TEST(CustomData, Arrays) {
  CCustomData bag;
  const uint16_t elements[3] = {1, 2, 3};
  EXPECT_TRUE(bag.SetArray(kA, elements, 3, 2));
  // An array value is a 4-byte element count followed by the elements: 4 + 3 * 2 = 10.
  EXPECT_EQ(bag.GetDataSize(kA), 10u);
  // Without a source the elements are filled with zeros, which is read back below as 8 zero bytes.
  EXPECT_TRUE(bag.SetArray(kB, nullptr, 2, 4));
  bag.SetBinary(kC, "abc", 3);
  unsigned int count = 9;
  // The result points into the bag's own buffer, so the caller has to bring a lock that guards it.
  // Without one the call fails and clears the count.
  EXPECT_EQ(bag.GetArray(kA, count, 2, nullptr), nullptr);
  EXPECT_EQ(count, 0u);
  {
    // A successful GetArray leaves this lock locked. The pointer may be used only while that
    // lasts, hence the extra block.
    CXSingleLock lock;
    // Elements lie unaligned in the buffer: copied out, not dereferenced.
    const void* p = bag.GetArray(kA, count, 2, &lock);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(lock.IsLocked());
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(std::memcmp(p, elements, 6), 0);
    // The count of 3 would need 12 bytes with elements of 4, but only 6 are stored.
    EXPECT_EQ(bag.GetArray(kA, count, 4, &lock), nullptr);  // wrong element size
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(bag.GetArray(kC, count, 1, &lock), nullptr);  // 3 bytes
    const void* zeros = bag.GetArray(kB, count, 4, &lock);
    ASSERT_NE(zeros, nullptr);
    EXPECT_EQ(std::memcmp(zeros, Bytes(8, 0).data(), 8), 0);
  }
  // A stored count of 0.
  CCustomData raw;
  // The first four bytes are the count. The two bytes behind it do not make the array readable.
  Load(raw, Record(kA, CCustomData::typeArray, Bytes{0, 0, 0, 0, 1, 2}));
  CXSingleLock lock;
  EXPECT_EQ(raw.GetArray(kA, count, 2, &lock), nullptr);
  EXPECT_EQ(count, 0u);
}

TEST(CustomData, Strings) {
  CCustomData bag;
  // wchar_t holds the last character in one unit here, but the stored form needs two: 4 UTF-16
  // units and the terminator make 10 bytes.
  const CXTString<wchar_t> text = L"h\u00e9\U0001F600";
  bag.SetString(kA, text);
  // UTF-16LE with a surrogate pair and the terminator.
  unsigned int size;
  const auto* p = static_cast<const uint8_t*>(bag.GetCustomPtr(kA, size));
  ASSERT_EQ(size, 10u);
  EXPECT_EQ(Bytes(p, p + size), (Bytes{'h', 0, 0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE, 0, 0}));
  CXTString<wchar_t> w;
  EXPECT_TRUE(bag.GetString(kA, w));
  EXPECT_EQ(w, text);
  EXPECT_TRUE(bag.GetStringW(kA, w));
  EXPECT_EQ(w, text);

  bag.SetStringA(kB, "caf\xE9");
  // 8-bit text keeps one byte per character, here 4 and the terminator. The getters convert
  // between both forms as needed.
  EXPECT_EQ(bag.GetDataSize(kB), 5u);
  EXPECT_TRUE(bag.GetString(kB, w));
  EXPECT_EQ(w, L"caf\u00e9");
  CXTString<char> a;
  EXPECT_TRUE(bag.GetStringA(kB, a));
  EXPECT_EQ(a, "caf\xE9");
  EXPECT_TRUE(bag.GetStringA(kA, a));
  EXPECT_EQ(a.GetAt(1), '\xE9');

  // UTF-8 text of older data.
  CCustomData old;
  // The record is built by hand to get the UTF-8 type into the bag.
  Load(old, Record(kA, CCustomData::typeUtf8, Bytes{'c', 'a', 'f', 0xC3, 0xA9, 0}));
  EXPECT_TRUE(old.GetString(kA, w));
  EXPECT_EQ(w, L"caf\u00e9");
  EXPECT_TRUE(old.GetStringA(kA, a));
  // The 8-bit getter hands out UTF-8 text byte for byte, so the two bytes C3 A9 remain and are not
  // turned into E9. Only the wide getter decodes them.
  EXPECT_EQ(a, "caf\xC3\xA9");
}

TEST(CustomData, StringGettersFailOnOtherTypes) {
  CCustomData bag;
  bag.SetInt(kA, 5);
  CXTString<wchar_t> w;
  CXTString<char> a;
  EXPECT_FALSE(bag.GetString(kA, w, L"d"));
  EXPECT_EQ(w, L"d");
  EXPECT_FALSE(bag.GetStringW(kA, w, L"e"));
  EXPECT_EQ(w, L"e");
  EXPECT_FALSE(bag.GetStringA(kA, a, "f"));
  EXPECT_EQ(a, "f");
}

// A list is stored as its strings one after another, each with its own terminator. An empty string
// in the middle is therefore a lone terminator and still counts.
TEST(CustomData, StringLists) {
  CCustomData bag;
  CCustomData::CStringArray strings;
  strings.Add(L"one");
  strings.Add(L"");
  strings.Add(L"\U0001F600");
  bag.SetStringArray(kA, strings);
  // "one" takes 8 bytes, the empty string 2, and the surrogate pair with its terminator 6.
  EXPECT_EQ(bag.GetDataSize(kA), 8u + 2u + 6u);
  CCustomData::CStringArray out;
  // Reading replaces the content of the output, so this entry must be gone afterwards.
  out.Add(L"stale");
  ASSERT_EQ(bag.GetStringArray(kA, out), 3);
  EXPECT_EQ(out[0], L"one");
  EXPECT_EQ(out[1], L"");
  EXPECT_EQ(out[2], L"\U0001F600");

  FakeStringList list;
  list.AddTail(L"x");
  list.AddTail(L"yz");
  bag.SetStringList(kB, list);
  FakeStringList back;
  back.AddTail(L"stale");
  ASSERT_EQ(bag.GetStringList(kB, back), 2);
  EXPECT_EQ(back.m_items, (std::vector<std::wstring>{L"x", L"yz"}));

  // 8-bit lists of older data; characters after the last 0 are ignored.
  CCustomData old;
  Load(old, Concat({Record(kA, CCustomData::typeAnsiList, Bytes{'a', 0, 0xE9, 0, 'z'}),
                    Record(kB, CCustomData::typeUtf8List, Bytes{0xC3, 0xA9, 0}),
                    Record(kC, CCustomData::typeInt, Bytes{0, 0, 0, 0})}));
  // Two terminators give two strings; the 'z' has none and is dropped.
  ASSERT_EQ(old.GetStringArray(kA, out), 2);
  EXPECT_EQ(out[1], L"\u00e9");
  ASSERT_EQ(old.GetStringArray(kB, out), 1);
  EXPECT_EQ(out[0], L"\u00e9");
  // A value of another type gives 0 strings and also empties the output.
  EXPECT_EQ(old.GetStringArray(kC, out), 0);
  EXPECT_EQ(out.GetSize(), 0);
}

TEST(CustomData, TimeIsTheSameInstantInAnyZone) {
  const char* saved = std::getenv("TZ");
  // The value is copied because setenv may invalidate the pointer that getenv returned.
  const std::string before = saved ? saved : "";
  setenv("TZ", "America/New_York", 1);
  tzset();
  CCustomData bag;
  const CXTime when(1719835200LL);  // 2024-07-01 12:00:00 UTC
  bag.SetTime(kA, when);
  int32_t fields[9];
  ASSERT_EQ(bag.GetDataSize(kA), 36u);
  unsigned int size;
  std::memcpy(fields, bag.GetCustomPtr(kA, size), 36);
  // New York is four hours behind UTC in July, so local time would show 8 here. 12 proves that the
  // fields do not depend on the zone of the writing machine.
  EXPECT_EQ(fields[2], 12);   // hours, UTC
  EXPECT_EQ(fields[5], 124);  // years since 1900
  CXTime back;
  EXPECT_TRUE(bag.GetTime(kA, back));
  EXPECT_EQ(back.GetTime(), when.GetTime());
  CXTime def(5LL), out;
  EXPECT_FALSE(bag.GetTime(kB, out, def));
  EXPECT_EQ(out.GetTime(), 5);
  // An unset variable is not the same as an empty one, so it is removed again instead of being set
  // to "". The tzset call after it makes the C library take up the restored zone.
  if (saved)
    setenv("TZ", before.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST(CustomData, Checksum) {
  CCustomData bag;
  const uint8_t value[2] = {0x01, 0x80};
  bag.SetBinary(kA, value, 2);
  EXPECT_EQ(bag.GetChecksum(kA), 0x69A22EBAu);
  EXPECT_EQ(bag.GetChecksum(kB), 0x811C9DC5u);
}

TEST(CustomData, IsEqual) {
  CCustomData a, b;
  a.SetInt(kA, 1);
  a.SetString(kB, L"x");
  b.SetString(kB, L"x");
  b.SetInt(kA, 1);
  // The order of the records does not matter; the two bags were filled in opposite order.
  EXPECT_TRUE(a.IsEqual(b));
  EXPECT_TRUE(b.IsEqual(a));
  b.SetUInt(kA, 1);  // same bytes, other type
  EXPECT_FALSE(a.IsEqual(b));
  b.SetInt(kA, 2);
  EXPECT_FALSE(a.IsEqual(b));
  b.SetInt(kA, 1);
  // All records of a are in b, yet b has one more. Checking only a's identifiers would wrongly
  // report equality.
  b.SetInt(kC, 1);
  EXPECT_FALSE(a.IsEqual(b));
  CCustomData empty;
  EXPECT_FALSE(empty.IsEqual(a));
  EXPECT_FALSE(a.IsEqual(empty));
}

TEST(CustomData, CopiesAreDeep) {
  CCustomData a;
  a.SetInt(kA, 1);
  a.SetString(kB, L"text");
  CCustomData b(a);
  CCustomData c;
  c.SetInt(kC, 3);
  c = a;
  // Self-assignment must keep the content; clearing the destination first would lose it. The
  // checks on c below cover this.
  c = c;
  // Changed after the copies were made, so the checks for 1 show that no buffer is shared.
  a.SetInt(kA, 2);
  int v;
  EXPECT_TRUE(b.GetInt(kA, v));
  EXPECT_EQ(v, 1);
  EXPECT_TRUE(c.GetInt(kA, v));
  EXPECT_EQ(v, 1);
  // Assignment replaces the whole content and does not merge.
  EXPECT_FALSE(c.HasData(kC));
  EXPECT_TRUE(b.IsEqual(c));
  // Copy without arguments returns a new bag that the caller must delete, or null if there is
  // nothing to copy.
  CCustomData* d = a.Copy();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->IsEqual(a));
  delete d;
  EXPECT_EQ(CCustomData().Copy(), nullptr);
}

// Flag 1 adds only what the destination lacks, so kA stays 10 and kB arrives. Flag 2 overwrites
// existing values, so 10 becomes 1. Flag 4 alone copies nothing, and neither does a null source.
TEST(CustomData, CopyFlags) {
  CCustomData source;
  source.SetInt(kA, 1);
  source.SetInt(kB, 2);
  CCustomData keep;
  keep.SetInt(kA, 10);
  keep.Copy(&source, 1);
  int v;
  EXPECT_TRUE(keep.GetInt(kA, v));
  EXPECT_EQ(v, 10);
  EXPECT_TRUE(keep.GetInt(kB, v));
  CCustomData replace;
  replace.SetInt(kA, 10);
  replace.Copy(&source, 2);
  EXPECT_TRUE(replace.GetInt(kA, v));
  EXPECT_EQ(v, 1);
  CCustomData none;
  none.Copy(&source, 4);
  none.Copy(nullptr, 3);
  EXPECT_FALSE(none.HasData());

  // Untyped values take the destination's type, or are skipped between
  // bags of different legacy kinds.
  CCustomData untyped;
  Load(untyped, Concat({Record(kA, CCustomData::typeUntyped, Bytes{7, 0, 0, 0}),
                        Record(kC, CCustomData::typeUntyped, Bytes{8, 0, 0, 0})}));
  CCustomData typed;
  typed.SetInt(kA, 0);
  // kA is already an int in the destination, so the untyped bytes 07 00 00 00 become the int 7.
  typed.Copy(&untyped, 2);
  EXPECT_TRUE(typed.GetInt(kA, v));
  EXPECT_EQ(v, 7);
  // Same legacy kind (0): copied with type 0, which reads as missing.
  EXPECT_TRUE(typed.HasData(kC));
  EXPECT_EQ(typed.GetDataKindOf(kC), 0u);
}

TEST(CustomData, NestedBags) {
  CCustomData inner, bag;
  inner.SetInt(kA, 5);
  inner.SetString(kB, L"in");
  bag.SetCustomData(kC, inner);
  EXPECT_EQ(bag.GetDataKindOf(kC), CCustomData::typeCustomData);
  CCustomData out;
  out.SetInt(kB, 1);
  // The output is replaced as a whole: its own kB int does not survive. The failing call below
  // empties it too.
  ASSERT_TRUE(bag.GetCustomData(kC, out));
  EXPECT_TRUE(out.IsEqual(inner));
  EXPECT_FALSE(bag.GetCustomData(kA, out));
  EXPECT_FALSE(out.HasData());

  // Merging into the nested bag.
  CCustomData extra;
  extra.SetInt(kA, 6);
  extra.SetInt(kC, 7);
  // With flag 1 the nested kA keeps its 5 and only kC is added. With flag 0 further down, the
  // nested kA is overwritten with 6.
  bag.AddToCustomData(kC, extra, 1);
  ASSERT_TRUE(bag.GetCustomData(kC, out));
  int v;
  EXPECT_TRUE(out.GetInt(kA, v));
  EXPECT_EQ(v, 5);
  EXPECT_TRUE(out.GetInt(kC, v));
  bag.AddToCustomData(kC, extra, 0);
  ASSERT_TRUE(bag.GetCustomData(kC, out));
  EXPECT_TRUE(out.GetInt(kA, v));
  EXPECT_EQ(v, 6);
  bag.AddToCustomData(kA, extra, 0);  // nothing under kA yet
  ASSERT_TRUE(bag.GetCustomData(kA, out));
  EXPECT_TRUE(out.IsEqual(extra));

  // A nested value whose records run past its end is not readable.
  CCustomData bad;
  // The outer record is well formed, so loading accepts it. The damage is one level deeper, where
  // a record claims 50 value bytes and just 1 follows, and shows only when the nested bag is read.
  Load(bad, Record(kA, CCustomData::typeCustomData, Bytes{1, 0, 0, 0, 50, 0, 0, 0, 0, 0, 0, 0, 1}));
  out.SetInt(kA, 1);
  EXPECT_FALSE(bad.GetCustomData(kA, out));
  EXPECT_FALSE(out.HasData());
}

TEST(CustomData, OlderNestedFormIsRewritten) {
  const Bytes inner = Record(kA, CCustomData::typeInt, Bytes{5, 0, 0, 0});
  // The older form puts 20 header bytes before the records.
  Bytes cdat(20, 0);
  cdat.insert(cdat.end(), inner.begin(), inner.end());
  CCustomData bag;
  Load(bag, Concat({Record(kB, CCustomData::typeCustomDataOld, cdat), Record(kC, CCustomData::typeInt, Bytes{1, 0, 0, 0})}));
  CCustomData out;
  // Reading has a side effect: the value is rewritten without the old header and shrinks from 36
  // to 16 bytes. The record of kC behind it has to remain readable.
  ASSERT_TRUE(bag.GetCustomData(kB, out));
  int v;
  EXPECT_TRUE(out.GetInt(kA, v));
  EXPECT_EQ(v, 5);
  EXPECT_EQ(bag.GetDataKindOf(kB), CCustomData::typeCustomData);
  EXPECT_EQ(bag.GetDataSize(kB), inner.size());
  EXPECT_TRUE(bag.GetInt(kC, v));

  Bytes flagged = cdat;
  // Byte 12 starts the fourth 32-bit word. Such a value is refused and stays in the bag unchanged,
  // type included.
  flagged[12] = 1;  // fourth header word not 0
  CCustomData refused;
  Load(refused, Record(kB, CCustomData::typeCustomDataOld, flagged));
  EXPECT_FALSE(refused.GetCustomData(kB, out));
  EXPECT_EQ(refused.GetDataKindOf(kB), CCustomData::typeCustomDataOld);

  CCustomData headerOnly;
  Load(headerOnly, Concat({Record(kB, CCustomData::typeCustomDataOld, Bytes(20, 0)), Record(kC, CCustomData::typeInt, Bytes{1, 0, 0, 0})}));
  // After the header no records remain, so the nested bag is empty. The read fails and removes the
  // identifier, in line with the rule that empty values are not kept.
  EXPECT_FALSE(headerOnly.GetCustomData(kB, out));
  EXPECT_FALSE(headerOnly.HasData(kB));
}

TEST(CustomData, CustomClass) {
  CCustomData bag;
  Settings s;
  s.value = 9;
  bag.SetCustomClass(kA, s);
  Settings back;
  EXPECT_TRUE(bag.GetCustomClass(kA, back));
  EXPECT_EQ(back.value, 9);
  // A missing value resets the object. resets is 1 after both calls, so the successful load did
  // not reset it as well.
  EXPECT_FALSE(bag.GetCustomClass(kB, back));
  EXPECT_EQ(back.value, -1);
  EXPECT_EQ(back.resets, 1);
  Settings empty;
  bag.SetCustomClass(kA, empty);
  EXPECT_FALSE(bag.HasData(kA));
}

TEST(CustomData, AttachDetachSetData) {
  CCustomData bag;
  bag.SetInt(kA, 1);
  bag.SetInt(kB, 2);
  unsigned int size = 0;
  // Detach hands the block to the caller and leaves the bag empty. Two int records of 16 bytes
  // make 32.
  void* block = bag.Detach(size);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(size, 32u);
  EXPECT_FALSE(bag.HasData());
  CCustomData other;
  // Attach takes over the block, so the test does not free it. The records are found again from
  // the bytes alone.
  other.Attach(block, size);
  int v;
  EXPECT_TRUE(other.GetInt(kB, v));
  EXPECT_EQ(v, 2);
  EXPECT_EQ(other.GetIDCount(), 2u);
  unsigned int none = 5;
  EXPECT_EQ(CCustomData().Detach(none), nullptr);
  EXPECT_EQ(none, 0u);
  // A null block empties the bag, whatever size comes with it.
  other.Attach(nullptr, 10);
  EXPECT_FALSE(other.HasData());

  // Duplicated identifiers: the later record wins.
  CCustomData dup;
  Load(dup, Concat({Record(kA, CCustomData::typeInt, Bytes{1, 0, 0, 0}), Record(kA, CCustomData::typeInt, Bytes{2, 0, 0, 0})}));
  EXPECT_TRUE(dup.GetInt(kA, v));
  EXPECT_EQ(v, 2);
}

TEST(CustomData, MalformedBuffersAreRefused) {
  const Bytes good = Record(kA, CCustomData::typeInt, Bytes{1, 0, 0, 0});
  Bytes longer = good;
  longer[4] = 5;  // value runs one byte past the end
  Bytes huge = good;
  huge[7] = 0xFF;  // value size beyond 4 GiB of buffer
  Bytes tail = good;
  // One byte is left after the complete record, too few for the 12 bytes of a header.
  tail.push_back(0);  // a partial header
  for (const Bytes& records : {longer, huge, tail}) {
    CCustomData bag;
    bag.SetInt(kB, 1);
    EXPECT_TRUE(ThrowsDamaged([&] { Load(bag, records); }));
    // A refused buffer also costs the bag its earlier content: kB, set just before, is gone.
    EXPECT_FALSE(bag.HasData());
    // Attach takes ownership even when it throws, so the block comes from the bag's own Alloc and
    // is not released here.
    void* block = CCustomData::Alloc(static_cast<unsigned int>(records.size()));
    std::memcpy(block, records.data(), records.size());
    bag.SetInt(kB, 1);
    EXPECT_TRUE(ThrowsDamaged([&] { bag.Attach(block, static_cast<unsigned int>(records.size())); }));
    EXPECT_FALSE(bag.HasData());
  }
}

TEST(CustomData, LegacyKindReadsAnyType) {
  // Untyped values of an older 8-bit form: readable with any type.
  CCustomData bag;
  // The second word is the length of what follows: 19 + 18 = 37 bytes. Each record has a 12-byte
  // header, its value and three zero bytes.
  const Bytes old = Concat({Bytes{'T', 'S', 'U', 'C'}, Bytes{37, 0, 0, 0},
                            Bytes{0x44, 0x43, 0x42, 0x41, 4, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0},
                            Bytes{'B', 'B', 'B', 'B', 3, 0, 0, 0, 0, 0, 0, 0, 'h', 0xE9, 0, 0, 0, 0}});
  ASSERT_TRUE(bag.SerializeFromData(old.data(), old.size()));
  EXPECT_EQ(bag.GetLegacyStringKind(), CCustomData::kindText);
  int i = 0;
  EXPECT_TRUE(bag.GetInt(kA, i));
  EXPECT_EQ(i, 7);
  // The same bytes are read as int and as unsigned. In a bag of typed records the second call
  // would fail.
  unsigned int u = 0;
  EXPECT_TRUE(bag.GetUInt(kA, u));
  CXTString<wchar_t> w;
  EXPECT_TRUE(bag.GetString(kB, w));
  EXPECT_EQ(w, L"h\u00e9");
  CXTString<char> a;
  EXPECT_TRUE(bag.GetStringA(kB, a));
  EXPECT_EQ(a, "h\xE9");
  CCustomData copy(bag);
  // The kind travels with a copy; without it the untyped values would no longer be readable there.
  EXPECT_EQ(copy.GetLegacyStringKind(), CCustomData::kindText);
}

// If an operation locked its own bag first and then the other, one thread could hold a and wait
// for b while the second holds b and waits for a. The test would then hang in join and not report
// a failed check.
TEST(CustomData, OppositeLocksDoNotDeadlock) {
  CCustomData a, b;
  a.SetInt(kA, 1);
  b.SetInt(kB, 2);
  std::atomic<bool> stop{false};
  std::atomic<int> rounds{0};
  // Two threads run the same two-bag operations with the roles swapped; each
  // also nests the source into a bag of its own while the other thread
  // rewrites that source.
  auto worker = [&](CCustomData& to, CCustomData& from) {
    // This bag belongs to one thread alone, so only the lock of the source is contended. It is
    // emptied in each round so that the nested values start afresh.
    CCustomData own;
    while (!stop.load()) {
      to = from;
      to.IsEqual(from);
      to.Copy(&from, 2);
      to.CopyID(&from, kA, kB, 0u);
      own.SetCustomData(kC, from);
      own.AddToCustomData(kA, from, 0);
      own.RemoveAll();
      rounds++;
    }
  };
  // std::thread copies its arguments; std::ref makes both threads work on the same two bags.
  std::thread t1(worker, std::ref(a), std::ref(b));
  std::thread t2(worker, std::ref(b), std::ref(a));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  stop = true;
  t1.join();
  t2.join();
  EXPECT_GT(rounds.load(), 0);
}
