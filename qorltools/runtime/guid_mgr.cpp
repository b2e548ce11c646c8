/*
 * Hands out, looks up and releases identifiers using two tables: one maps a 64-bit identifier to
 * its class and short identifier, the other is the set of 32-bit identifiers in use. A new 64-bit
 * identifier starts from the request or the class record, moves up to a free value, gets its short
 * identifier from MakeGuid32 and enters both tables. Class records hold where the next searches
 * start; releasing an identifier does not move them back.
 */
#include "qorltools/runtime/guid_mgr.h"

#include "qorltools/runtime/hash_mix.h"

CGuidMgr::CGuidMgr(unsigned int base0) { SetClassBaseValue(0, base0); }

unsigned int CGuidMgr::StartValue(unsigned long long v) {
  if (v < (1ull << 32)) return static_cast<unsigned int>(v);
  return CHashMethods<unsigned long long>::HashKey(v);
}

unsigned int CGuidMgr::DefaultBase(unsigned int classId) {
  return xWangMix32ClassBase(classId);
}

// Replaces an existing record and so restarts its counters. Identifiers already handed out stay
// taken, and later searches step over them.
void CGuidMgr::SetClassBaseValue(unsigned int classId, unsigned long long base) {
  m_classBases.Insert(classId, GuidBaseValue{base, base, StartValue(base)});
}

CGuidMgr::GuidBaseValue& CGuidMgr::Record(unsigned int classId) const {
  GuidBaseValue* record = m_classBases.Find(classId);
  if (record == nullptr) {
    const unsigned long long base = DefaultBase(classId);
    m_classBases.Insert(classId, GuidBaseValue{base, base, StartValue(base)});
    // Looked up again because the insertion may have rebuilt the table and moved its slots. For
    // the same reason the returned reference holds only until the next insertion of a class
    // record.
    record = m_classBases.Find(classId);
  }
  return *record;
}

unsigned long long CGuidMgr::GetClassBaseValue(unsigned int classId) const { return Record(classId).base; }

unsigned long long CGuidMgr::GetNewGuid(const unsigned long long& request, unsigned int classId) {
  if (request == 0) return 0;
  // Only a request for the next identifier touches the class record; an explicit value leaves the
  // counter alone.
  GuidBaseValue* record = request == kNextGuid ? &Record(classId) : nullptr;
  unsigned long long g = record != nullptr ? record->next64 : request;
  // Upward, wrapping in 64 bits, past 0 (which means none).
  while (g == 0 || m_identifiers.IsFound(g)) ++g;
  const unsigned int shortId = MakeGuid32(g);
  m_identifiers.Insert(g, GuidInfo{classId, shortId});
  if (record != nullptr) record->next64 = g + 1;
  return g;
}

unsigned int CGuidMgr::GetNewGuid32(const unsigned int& request, unsigned int classId) {
  if (request == 0) return 0;
  GuidBaseValue* record = request == kNextGuid32 ? &Record(classId) : nullptr;
  unsigned int id = record != nullptr ? record->next32 : request;
  while (id == 0 || m_shortIds.IsFound(id)) ++id;
  m_shortIds.Insert(id);
  // With base 100 in a fresh manager, a first 64-bit identifier is 100 with short identifier 100.
  // next32 is still 100, so the next 32-bit request finds that taken, returns 101 and sets next32
  // to 102.
  if (record != nullptr) record->next32 = id + 1;
  return id;
}

unsigned int CGuidMgr::MakeGuid32(const unsigned long long& guid) {
  unsigned int id = StartValue(guid);
  while (id == 0 || m_shortIds.IsFound(id)) ++id;
  m_shortIds.Insert(id);
  return id;
}

bool CGuidMgr::ReleaseGuid(const unsigned long long& guid) {
  GuidInfo info;
  if (!m_identifiers.Find(guid, info)) return false;
  m_shortIds.Remove(info.shortId);
  m_identifiers.Remove(guid);
  return true;
}

// Meant for free-standing identifiers: the 64-bit table is not consulted, so an entry there would
// keep naming a short identifier released here.
bool CGuidMgr::ReleaseGuid32(const unsigned int& id) { return m_shortIds.Remove(id) != 0; }

unsigned int CGuidMgr::GetGuid32(const unsigned long long& guid) const {
  GuidInfo info;
  return m_identifiers.Find(guid, info) ? info.shortId : kNotFound;
}

unsigned int CGuidMgr::GetGuidClass(const unsigned long long& guid) const {
  GuidInfo info;
  return m_identifiers.Find(guid, info) ? info.classId : kNotFound;
}

void CGuidMgr::RemoveAll() {
  // This walk must precede Free, since the entries name the short identifiers to remove.
  for (unsigned int pos = m_identifiers.GetFirst(); pos != kHashEndPosition;) {
    GuidInfo* info;
    m_identifiers.GetNext(pos, info);
    m_shortIds.Remove(info->shortId);
  }
  m_identifiers.Free();
  // Records are reset in place, so bases set through SetClassBaseValue survive.
  for (unsigned int pos = m_classBases.GetFirst(); pos != kHashEndPosition;) {
    GuidBaseValue* record;
    m_classBases.GetNext(pos, record);
    record->next64 = record->base;
    record->next32 = StartValue(record->base);
  }
}
