// CGuidMgr: identifiers that stay unique within one owner (a scene, a view).
// 64-bit identifiers are each tied to a class identifier (a four-character
// code) and to a 32-bit short identifier derived from them; free-standing
// 32-bit identifiers share the short identifiers' table. Each class has a
// base value where its identifiers start, so that the identifiers of
// different classes fall into different ranges.
//
// Identifier 0 stands for none: a request of 0 gives 0, and 0 is never
// handed out. A request with all bits set means the next identifier of the
// class; 0xFFFFFFFF as a result of GetGuid32 or GetGuidClass means not found.
// A manager is used by one thread at a time and takes no lock.
#pragma once

#include <cstdint>

#include "qorltools/runtime/hash_map.h"

class CGuidMgr {
 public:
  struct GuidInfo {
    unsigned int classId = 0;
    unsigned int shortId = 0;
  };
  struct GuidBaseValue {
    unsigned long long base = 0;
    unsigned long long next64 = 0;  // where the next 64-bit search starts
    unsigned int next32 = 0;        // where the next 32-bit search starts
  };
  // Bits set and tested by the owner; the manager never reads them.
  enum GuidFlags : unsigned int { kGuidFlagNone = 0 };

  static constexpr unsigned long long kNextGuid = ~0ull;
  static constexpr unsigned int kNextGuid32 = ~0u;
  static constexpr unsigned int kNotFound = ~0u;

  explicit CGuidMgr(unsigned int base0 = 100);
  CGuidMgr(const CGuidMgr& other) = default;
  CGuidMgr& operator=(const CGuidMgr& other) = default;
  virtual ~CGuidMgr() = default;

  // Sets the class's record to {base, next64 = base, next32 = start of base}.
  void SetClassBaseValue(unsigned int classId, unsigned long long base);
  // The class's base; a class without a record gets its default base.
  unsigned long long GetClassBaseValue(unsigned int classId) const;

  // request: 0 gives 0; kNextGuid the class's next identifier; any other
  // value itself when free, else the next free value above it.
  unsigned long long GetNewGuid(const unsigned long long& request, unsigned int classId);
  unsigned int GetNewGuid32(const unsigned int& request, unsigned int classId);

  bool ReleaseGuid(const unsigned long long& guid);
  bool ReleaseGuid32(const unsigned int& id);
  bool IsGuidExist(const unsigned long long& guid) const { return m_identifiers.IsFound(guid) != 0; }
  bool IsGuid32Exist(const unsigned int& id) const { return m_shortIds.IsFound(id) != 0; }
  unsigned int GetGuid32(const unsigned long long& guid) const;
  unsigned int GetGuidClass(const unsigned long long& guid) const;
  unsigned int GetCount() const { return m_identifiers.GetCount(); }

  // Drops every 64-bit identifier with its short identifier and resets the
  // class counters to their bases; free-standing 32-bit identifiers stay.
  void RemoveAll();

  void SetFlags(unsigned int bits, bool on) { m_flags = on ? (m_flags | bits) : (m_flags & ~bits); }
  bool IsFlagSet(unsigned int bits) const { return (m_flags & bits) != 0; }

  // The value a 64-bit value starts its short identifier search at: itself
  // below 2^32, else its 64-to-32-bit integer hash.
  static unsigned int StartValue(unsigned long long v);
  // The base of a class that was never given one, a hash of its identifier.
  static unsigned int DefaultBase(unsigned int classId);

 protected:
  // The first free short identifier from the start value of guid upward,
  // entered as used.
  unsigned int MakeGuid32(const unsigned long long& guid);

 private:
  GuidBaseValue& Record(unsigned int classId) const;

  CHashMap<unsigned long long, unsigned long long, GuidInfo> m_identifiers;
  CHashTable<unsigned int> m_shortIds;
  // Records are created on first use, by const queries too.
  mutable CHashMap<unsigned int, unsigned int, GuidBaseValue> m_classBases;
  unsigned int m_flags = 0;
};
