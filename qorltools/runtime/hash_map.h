// Hash containers: CHashMap (key to value), CHashTable (a set of keys) and
// CIntMap (int to int), open-addressing tables with quadratic probing over
// prime table sizes, and CHashMethods, the hash and equality of each key type.
//
// Iteration runs in slot order, and callers rely on that order (unique
// names, caches), so the probing, growth and rebuild rules below are fixed:
// - the slot of a key starts at HashKey(key) % table size and the probe
//   visits h + i*i for i = 0, 1, 2, ...;
// - a lookup stops at the first empty slot; an insertion takes the first
//   deleted slot met on the way, else that empty slot;
// - after an insertion, used plus deleted slots reaching half the table
//   rebuild it: to fit the entries when at most 65 % of the occupied slots
//   hold entries, else 4 times larger below 251 slots and 2 times above;
// - a rebuild re-inserts the used slots in their old slot order.
//
// A key type K plugs in with a specialisation of CHashMethods<K> offering
//   static unsigned int HashKey(const K& key);
//   static bool CompareKeys(const K& a, const K& b);
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "qorltools/runtime/hash_mix.h"
#include "qorltools/runtime/large_block.h"
#include "qorltools/runtime/xstring.h"

// The smallest odd prime >= n for n >= 3 (an even n starts at n + 1); n + 1
// for n < 3. Above the largest 32-bit prime there is no answer: the largest
// 32-bit prime, 4294967291, is returned.
unsigned int NextPrime(unsigned int n);

// ---------------------------------------------------------------------------
// Hash and equality per key type.

// 32-bit integers and wide characters: the key times 16.
template <class KEY>
struct XHashMethods32 {
  static unsigned int HashKey(const KEY& key) { return static_cast<uint32_t>(key) << 4; }
  static bool CompareKeys(const KEY& a, const KEY& b) { return a == b; }
};

// 64-bit integers and pointers: Thomas Wang's 64-bit to 32-bit integer hash.
template <class KEY>
struct XHashMethods64 {
  static unsigned int HashValue(uint64_t k) { return xWangMix64To32(k); }
  static unsigned int HashKey(const KEY& key) {
    if constexpr (std::is_pointer_v<KEY>)
      return HashValue(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)));
    else
      return HashValue(static_cast<uint64_t>(key));
  }
  static bool CompareKeys(const KEY& a, const KEY& b) { return a == b; }
};

// Integer keys follow their width (long is 64 bits here, 32 on Windows).
template <class KEY>
using XHashMethodsInt =
    std::conditional_t<sizeof(KEY) <= 4, XHashMethods32<KEY>, XHashMethods64<KEY>>;

// Enumerations hash as the integers they hold; any other key type needs its
// own specialisation.
template <class KEY>
struct CHashMethods {
  static_assert(std::is_enum_v<KEY>, "CHashMethods needs a specialisation for this key type");
  using Integer = std::make_unsigned_t<std::underlying_type_t<KEY>>;
  static unsigned int HashKey(const KEY& key) {
    return XHashMethodsInt<Integer>::HashKey(static_cast<Integer>(key));
  }
  static bool CompareKeys(const KEY& a, const KEY& b) { return a == b; }
};

template <> struct CHashMethods<int> : XHashMethodsInt<int> {};
template <> struct CHashMethods<unsigned int> : XHashMethodsInt<unsigned int> {};
template <> struct CHashMethods<long> : XHashMethodsInt<long> {};
template <> struct CHashMethods<unsigned long> : XHashMethodsInt<unsigned long> {};
template <> struct CHashMethods<long long> : XHashMethodsInt<long long> {};
template <> struct CHashMethods<unsigned long long> : XHashMethodsInt<unsigned long long> {};
template <> struct CHashMethods<wchar_t> : XHashMethods32<wchar_t> {};
template <class T> struct CHashMethods<T*> : XHashMethods64<T*> {};

// Text: 32-bit FNV-1a taken from the last character to the first.
struct XHashText {
  static constexpr uint32_t kOffsetBasis = kFnv1aOffsetBasis;

  // Wide text hashes its UTF-16 code units, each unit whole, so that a text
  // hashes alike whatever the width of wchar_t: a character beyond U+FFFF
  // enters as its surrogate pair, low unit first since the walk runs
  // backwards.
  static unsigned int HashChars(const wchar_t* p, size_t n) {
    uint32_t h = kOffsetBasis;
    while (n > 0) {
      const uint32_t c = static_cast<uint32_t>(p[--n]);
      if (xNeedsSurrogates(c)) {
        h = xFnv1aStep(h, xLowSurrogate(c));
        h = xFnv1aStep(h, xHighSurrogate(c));
      } else {
        h = xFnv1aStep(h, c);
      }
    }
    return h;
  }

  // Narrow text: each byte enters as a signed value widened to 32 bits.
  static unsigned int HashChars(const char* p, size_t n) {
    const signed char* s = reinterpret_cast<const signed char*>(p);
    return xFnv1aReverse(s, s + n);
  }
};

// String keys hash and compare all their characters (NULs included), case
// sensitive.
template <class T>
struct XHashMethodsString : XHashText {
  using String = CXTString<T>;
  static unsigned int HashKey(const String& key) {
    return HashChars(static_cast<const T*>(key), static_cast<size_t>(key.GetLength()));
  }
  static bool CompareKeys(const String& a, const String& b) {
    const int n = a.GetLength();
    if (n != b.GetLength()) return false;
    return std::char_traits<T>::compare(static_cast<const T*>(a), static_cast<const T*>(b),
                                        static_cast<size_t>(n)) == 0;
  }
};

template <> struct CHashMethods<CXTString<wchar_t>> : XHashMethodsString<wchar_t> {};
template <> struct CHashMethods<CXTString<char>> : XHashMethodsString<char> {};

// ---------------------------------------------------------------------------
// The table shared by CHashMap and CHashTable.

enum : unsigned char { kHashSlotUsed = 0, kHashSlotEmpty = 1, kHashSlotDeleted = 2 };

// Position returned by GetFirst and GetNext when no used slot is left.
constexpr unsigned int kHashEndPosition = 0xFFFFFFFFu;

// The value of a set's slot: takes no room.
struct XHashNoValue {};

template <class KEY, class VALUE>
struct XHashSlot {
  KEY key{};
  [[no_unique_address]] VALUE value{};
  unsigned char state = kHashSlotEmpty;
};

// The slot array of a table, in a block of its own (a large table's memory
// goes back to the system when the table is dropped or rebuilt); every slot
// constructed.
template <class Slot>
struct XHashSlotRelease {
  size_t count = 0;
  void operator()(Slot* slots) const {
    if (slots == nullptr) return;
    for (size_t i = 0; i < count; ++i) slots[i].~Slot();
    xFreeBlock(slots);
  }
};
template <class Slot>
using XHashSlots = std::unique_ptr<Slot[], XHashSlotRelease<Slot>>;

template <class Slot>
XHashSlots<Slot> XMakeHashSlots(size_t count) {
  static_assert(alignof(Slot) <= 16);
  Slot* slots = static_cast<Slot*>(xAllocateBlock(count * sizeof(Slot)));
  size_t made = 0;
  try {
    for (; made < count; ++made) new (&slots[made]) Slot();
  } catch (...) {
    XHashSlotRelease<Slot>{made}(slots);
    throw;
  }
  return XHashSlots<Slot>(slots, XHashSlotRelease<Slot>{count});
}

// The table itself, with the operations that maps and sets share. The
// containers add key and value access on top of it.
template <class KEY, class VALUE, class METHODS>
class XHashCore {
 public:
  unsigned int GetCount() const { return m_entryCount; }
  int IsEmpty() const { return m_entryCount == 0 ? 1 : 0; }
  unsigned int GetHashTableSize() const { return m_tableSize; }

  // Prepares an empty table for count entries: size max(5, NextPrime(2 *
  // count + 2)). When that is the nominal size nothing happens and the
  // entries stay.
  void InitHashTable(unsigned int count) {
    unsigned int size = NextPrime(2 * count + 2);
    if (size < 5) size = 5;
    if (size == m_nominalSize) return;
    Allocate(size);
    m_nominalSize = size;
  }

  // All slots empty, both counts 0, the table size kept.
  void Clear() {
    for (unsigned int i = 0; i < m_tableSize; ++i) m_slots[i].state = kHashSlotEmpty;
    m_occupiedCount = 0;
    m_entryCount = 0;
  }

  // Back to the default empty table of 23 slots.
  void Free() {
    Allocate(kDefaultSize);
    m_nominalSize = kDefaultSize;
  }

  // Rebuilds the table at NextPrime(max(5, 2 * entries + 2)); false when
  // that is already its size.
  bool Minimize() {
    unsigned int target = 2 * m_entryCount + 2;
    if (target < 5) target = 5;
    target = NextPrime(target);
    if (target == m_tableSize) return false;
    Rebuild(target);
    return true;
  }

  // Walk: pos = GetFirst(); while (pos != kHashEndPosition) GetNext(pos, ...).
  // pos must be a position given by GetFirst or GetNext.
  unsigned int GetFirst() const { return UsedFrom(0); }

 protected:
  using Slot = XHashSlot<KEY, VALUE>;
  static constexpr unsigned int kDefaultSize = 23;

  explicit XHashCore(unsigned int size) {
    unsigned int n = NextPrime(size);
    if (n < 5) n = 5;
    Allocate(n);
    m_nominalSize = n;
  }
  XHashCore(const XHashCore& other) { CopyFrom(other); }
  XHashCore& operator=(const XHashCore& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }
  ~XHashCore() = default;

  // The slot of key, or where it would go: the first deleted slot met on the
  // probe, else the empty slot that ended it. The slot's state tells a hit
  // (used) from a miss.
  unsigned int FindSlot(const KEY& key) const {
    const unsigned int size = m_tableSize;
    unsigned int pos = METHODS::HashKey(key) % size;
    unsigned int firstDeleted = kHashEndPosition;
    // The probe always meets an empty slot: fewer than half the slots are
    // occupied, and a prime size makes the first half of the quadratic
    // sequence distinct.
    for (unsigned int step = 1;; step += 2) {
      const Slot& s = m_slots[pos];
      if (s.state == kHashSlotEmpty) return firstDeleted != kHashEndPosition ? firstDeleted : pos;
      if (s.state == kHashSlotUsed) {
        if (METHODS::CompareKeys(s.key, key)) return pos;
      } else if (firstDeleted == kHashEndPosition) {
        firstDeleted = pos;
      }
      pos += step;
      if (pos >= size) pos -= size;
    }
  }

  // The used slot of key, or null.
  Slot* FindUsed(const KEY& key) const {
    Slot& s = m_slots[FindSlot(key)];
    return s.state == kHashSlotUsed ? &s : nullptr;
  }

  // Takes the slot for key: returns it with isNew false when the key is
  // present; otherwise stores the key in it, marks it used and returns it
  // with isNew true. The caller stores the value, then calls GrowIfFull.
  Slot& Claim(const KEY& key, bool& isNew) {
    Slot& s = m_slots[FindSlot(key)];
    isNew = s.state != kHashSlotUsed;
    if (isNew) {
      if (s.state == kHashSlotEmpty) ++m_occupiedCount;
      ++m_entryCount;
      s.key = key;
      s.state = kHashSlotUsed;
    }
    return s;
  }

  // The growth test that follows every insertion.
  void GrowIfFull() {
    if (m_occupiedCount < m_tableSize / 2) return;
    const float ratio = static_cast<float>(m_entryCount) / static_cast<float>(m_occupiedCount);
    unsigned int target;
    if (ratio <= 0.65) {
      // Many deleted slots: rebuild to fit the entries.
      target = static_cast<unsigned int>((2.0 * m_entryCount + 2.0) / 0.65);
      if (target < kDefaultSize) target = kDefaultSize;
    } else {
      target = m_tableSize < 251 ? m_tableSize * 4 : m_tableSize * 2;
    }
    Rebuild(NextPrime(target));
  }

  // Marks the key's slot deleted (its key and value stay in it); true when
  // the key was present. rehash asks for the growth test when more than 23
  // entries remain; as fewer than half the slots are occupied between
  // operations, it never resizes.
  bool RemoveKey(const KEY& key, bool rehash) {
    Slot* s = FindUsed(key);
    if (!s) return false;
    s->state = kHashSlotDeleted;
    --m_entryCount;
    if (rehash && m_entryCount > kDefaultSize) GrowIfFull();
    return true;
  }

  // The slot at pos; pos moves to the next used slot.
  Slot& Next(unsigned int& pos) const {
    Slot& s = m_slots[pos];
    pos = UsedFrom(pos + 1);
    return s;
  }

  // Calls f(slot) for every used slot of other, in slot order. f may remove
  // entries from other (removed slots are skipped), never insert into it.
  template <class F>
  static void ForEachUsed(const XHashCore& other, F f) {
    for (unsigned int pos = other.GetFirst(); pos != kHashEndPosition;) f(other.Next(pos));
  }

  // Removes every key of other that is present here, without resizing.
  void RemoveKeysOf(const XHashCore& other) {
    ForEachUsed(other, [this](Slot& s) { RemoveKey(s.key, false); });
  }

 private:
  // The first used slot at or after pos, or kHashEndPosition.
  unsigned int UsedFrom(unsigned int pos) const {
    for (; pos < m_tableSize; ++pos)
      if (m_slots[pos].state == kHashSlotUsed) return pos;
    return kHashEndPosition;
  }

  // A fresh array of size empty slots; both counts 0.
  void Allocate(unsigned int size) {
    m_slots = XMakeHashSlots<Slot>(size);
    m_tableSize = size;
    m_occupiedCount = 0;
    m_entryCount = 0;
  }

  // Re-creates the table at size and re-inserts the used slots in their old
  // slot order. The keys are distinct and the new table has no deleted
  // slots, so each one lands on the first empty slot of its probe, as an
  // insertion would put it. The nominal size stays.
  void Rebuild(unsigned int size) {
    XHashSlots<Slot> old = XMakeHashSlots<Slot>(size);
    std::swap(old, m_slots);
    const unsigned int oldSize = m_tableSize;
    m_tableSize = size;
    m_occupiedCount = 0;
    m_entryCount = 0;
    for (unsigned int i = 0; i < oldSize; ++i) {
      Slot& from = old[i];
      if (from.state != kHashSlotUsed) continue;
      unsigned int pos = METHODS::HashKey(from.key) % size;
      for (unsigned int step = 1; m_slots[pos].state != kHashSlotEmpty; step += 2) {
        pos += step;
        if (pos >= size) pos -= size;
      }
      Slot& to = m_slots[pos];
      to.key = std::move(from.key);
      to.value = std::move(from.value);
      to.state = kHashSlotUsed;
      ++m_occupiedCount;
      ++m_entryCount;
    }
  }

  // Copies every slot's state, and the key and value of the used ones; the
  // slot array is re-created only when the table sizes differ.
  void CopyFrom(const XHashCore& other) {
    if (!m_slots || m_tableSize != other.m_tableSize) {
      m_slots = XMakeHashSlots<Slot>(other.m_tableSize);
      m_tableSize = other.m_tableSize;
    }
    for (unsigned int i = 0; i < m_tableSize; ++i) {
      const Slot& from = other.m_slots[i];
      Slot& to = m_slots[i];
      to.state = from.state;
      if (from.state == kHashSlotUsed) {
        to.key = from.key;
        to.value = from.value;
      }
    }
    m_nominalSize = other.m_nominalSize;
    m_occupiedCount = other.m_occupiedCount;
    m_entryCount = other.m_entryCount;
  }

  unsigned int m_nominalSize = 0;    // size given at creation or by InitHashTable
  unsigned int m_tableSize = 0;      // number of slots, a prime
  unsigned int m_occupiedCount = 0;  // used and deleted slots
  unsigned int m_entryCount = 0;     // used slots
  XHashSlots<Slot> m_slots;          // every slot constructed
};

// ---------------------------------------------------------------------------

template <class KEY, class ARG_KEY, class VALUE, class METHODS = CHashMethods<KEY>>
class CHashMap : public XHashCore<KEY, VALUE, METHODS> {
  using Core = XHashCore<KEY, VALUE, METHODS>;

 public:
  CHashMap() : Core(Core::kDefaultSize) {}
  // Table size max(5, NextPrime(size)).
  explicit CHashMap(unsigned int size) : Core(size) {}
  CHashMap(const CHashMap&) = default;
  CHashMap& operator=(const CHashMap&) = default;
  virtual ~CHashMap() = default;

  // 1 when the key was new, 0 when it was present (its value replaced).
  int Insert(ARG_KEY key, const VALUE& value) {
    bool isNew;
    this->Claim(key, isNew).value = value;
    if (isNew) this->GrowIfFull();
    return isNew ? 1 : 0;
  }
  int Insert2(KEY key, VALUE value) { return Insert(key, value); }

  int Find(ARG_KEY key, VALUE& value) const {
    const auto* s = this->FindUsed(key);
    if (!s) return 0;
    value = s->value;
    return 1;
  }
  int Find(ARG_KEY key, VALUE*& value) const {
    value = Find(key);
    return value ? 1 : 0;
  }
  VALUE* Find(ARG_KEY key) const {
    auto* s = this->FindUsed(key);
    return s ? &s->value : nullptr;
  }
  int IsFound(ARG_KEY key) const { return this->FindUsed(key) ? 1 : 0; }

  // 1 when the key was present and is now removed.
  int Remove(ARG_KEY key, bool rehash = false) { return this->RemoveKey(key, rehash) ? 1 : 0; }
  // Removes every key of other that is present here, without resizing.
  void Remove(const CHashMap& other) { this->RemoveKeysOf(other); }
  // Inserts every entry of other, in other's slot order; present keys take
  // other's value.
  void Merge(const CHashMap& other) {
    Core::ForEachUsed(other, [this](auto& s) { Insert(s.key, s.value); });
  }

  // The stored key at pos and a copy of its value; pos moves on.
  KEY& GetNext(unsigned int& pos, VALUE& value) const {
    auto& s = this->Next(pos);
    value = s.value;
    return s.key;
  }
  // Pointers to the stored key and value at pos; pos moves on.
  KEY* GetNext(unsigned int& pos, VALUE*& value) const {
    auto& s = this->Next(pos);
    value = &s.value;
    return &s.key;
  }
  void GetNext(unsigned int& pos, KEY& key, VALUE& value) const {
    auto& s = this->Next(pos);
    key = s.key;
    value = s.value;
  }
  void GetNext(unsigned int& pos, KEY& key, VALUE*& value) const {
    auto& s = this->Next(pos);
    key = s.key;
    value = &s.value;
  }
  // Moves pos on only; nothing is read or written through the pointers.
  void GetNext(unsigned int& pos, KEY*, VALUE*) const { this->Next(pos); }
};

template <class KEY, class METHODS = CHashMethods<KEY>>
class CHashTable : public XHashCore<KEY, XHashNoValue, METHODS> {
  using Core = XHashCore<KEY, XHashNoValue, METHODS>;

 public:
  CHashTable() : Core(Core::kDefaultSize) {}
  // Table size max(5, NextPrime(size)).
  explicit CHashTable(unsigned int size) : Core(size) {}
  CHashTable(const CHashTable&) = default;
  CHashTable& operator=(const CHashTable&) = default;
  virtual ~CHashTable() = default;

  // true when the key was added, false when it was present.
  bool Insert(const KEY& key) {
    bool isNew;
    this->Claim(key, isNew);
    if (isNew) this->GrowIfFull();
    return isNew;
  }
  int IsFound(const KEY& key) const { return this->FindUsed(key) ? 1 : 0; }

  int Remove(const KEY& key, bool rehash = false) { return this->RemoveKey(key, rehash) ? 1 : 0; }
  void Remove(const CHashTable& other) { this->RemoveKeysOf(other); }
  void Merge(const CHashTable& other) {
    Core::ForEachUsed(other, [this](auto& s) { Insert(s.key); });
  }

  // The stored key at pos; pos moves to the next used slot.
  KEY& GetNext(unsigned int& pos) const { return this->Next(pos).key; }
};

// The map from integers to integers.
class CIntMap : public CHashMap<int, int, int> {
 public:
  CIntMap() = default;
  CIntMap(const CIntMap& other) = default;
  CIntMap(CIntMap&& other) : CHashMap(other) {}
  CIntMap& operator=(const CIntMap& other) = default;
  CIntMap& operator=(CIntMap&& other) {
    CHashMap::operator=(other);
    return *this;
  }
  ~CIntMap() override = default;
};
