#include "3dqorl/scene/keyframable.h"

#include "3dqorl/geometry/archive_schema.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/xarchive.h"
#include "qorltools/runtime/xthread.h"

namespace {

// The process-wide cache slots: class id to slot number, numbered in order
// of first use, and the lock over the map and every object's cache.
struct KeyCacheSlots {
  using CacheArray = CXArray<C3DKeyframable::_KeyCache>;

  CXCriticalSection lock;
  CHashMap<unsigned long long, unsigned long long, unsigned int> slots{23};

  // The slot of the class id, or false when it has none yet.
  bool Find(unsigned long long classID, unsigned int& slot) const { return slots.Find(classID, slot) != 0; }

  // With the lock held: the cached key of the class id in cache when its
  // entry holds exactly time. -1 marks an empty entry: a lookup at -1 never
  // hits.
  const C3DKeyframe* Lookup(const CacheArray& cache, int time, unsigned long long classID) const {
    unsigned int slot;
    if (time == -1 || !Find(classID, slot) || slot >= static_cast<unsigned int>(cache.GetSize())) return nullptr;
    const C3DKeyframable::_KeyCache& entry = cache.GetData()[slot];
    return entry.time == time ? entry.key : nullptr;
  }

  // With the lock held: the value of source stored in the class id's entry
  // of cache for time (the class id given the next slot when it has none).
  // The entry's key object is reused; a key that cannot take the source's
  // value (another class) is replaced by a copy of the source.
  C3DKeyframe* Store(CacheArray& cache, int time, unsigned long long classID, const C3DKeyframe* source) {
    if (!source) return nullptr;
    unsigned int slot;
    if (!Find(classID, slot)) {
      slot = slots.GetCount();
      slots.Insert(classID, slot);
    }
    if (slot >= static_cast<unsigned int>(cache.GetSize())) cache.SetSize(static_cast<int>(slot) + 1);
    C3DKeyframable::_KeyCache& entry = cache.GetData()[slot];
    if (!entry.key || !entry.key->CopyFrom(*source)) {
      delete entry.key;
      entry.key = source->Copy();
    }
    entry.time = entry.key ? time : -1;
    return entry.key;
  }
};

// Created with the first keyframe list and never destroyed: lists that
// outlive the application's exit (a plug-in's, a static one) still reach
// the map and the lock, whatever the order of shutdown.
KeyCacheSlots& CacheSlots() {
  static KeyCacheSlots* const slots = new KeyCacheSlots;
  return *slots;
}

}  // namespace

// ---------------------------------------------------------------------------
// C3DAnimatable

int C3DAnimatable::GetKeyTime(int time, unsigned int flags, unsigned long long classID) const {
  int keyTime;
  return GetConstKey(time, flags, classID, &keyTime) ? keyTime : time;
}

// ---------------------------------------------------------------------------
// Construction, notification and the cache

C3DKeyframable::C3DKeyframable() { InitCache(); }

C3DKeyframable::~C3DKeyframable() { DeleteAllKeys(); }

void C3DKeyframable::OnKeyframesChanged(unsigned long long) const {}

void C3DKeyframable::KeyframesChanged(unsigned long long classID) {
  InvalidateCache(classID);
  OnKeyframesChanged(classID);
}

void C3DKeyframable::InitCache() { CacheSlots(); }

void C3DKeyframable::InvalidateCache(unsigned long long classID) const {
  KeyCacheSlots& slots = CacheSlots();
  CXSingleLock lock(&slots.lock, true);
  if (classID != 0) {
    unsigned int slot;
    if (slots.Find(classID, slot) && slot < static_cast<unsigned int>(m_cache.GetSize()))
      m_cache.GetData()[slot].time = -1;
    return;
  }
  _KeyCache* entries = m_cache.GetData();
  for (int i = 0; i < m_cache.GetSize(); ++i) delete entries[i].key;
  m_cache.RemoveAll(false);
}

bool C3DKeyframable::FindCache(int time, unsigned long long classID, const C3DKeyframe*& key) const {
  KeyCacheSlots& slots = CacheSlots();
  CXSingleLock lock(&slots.lock, true);
  const C3DKeyframe* found = slots.Lookup(m_cache, time, classID);
  if (found) key = found;
  return found != nullptr;
}

C3DKeyframe* C3DKeyframable::CreateCacheKey(int time, unsigned long long classID, const C3DKeyframe* source) const {
  KeyCacheSlots& slots = CacheSlots();
  CXSingleLock lock(&slots.lock, true);
  return slots.Store(m_cache, time, classID, source);
}

// ---------------------------------------------------------------------------
// The key list

int C3DKeyframable::UpperBound(int time) const {
  const _KeyframeInfo* keys = m_keys.GetData();
  int lo = 0, hi = m_keys.GetSize();
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (keys[mid].time > time)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

int C3DKeyframable::AddKey(int time, C3DKeyframe* key) {
  if (!key) return -1;
  key->SetKeyframes(this);
  const unsigned long long classID = key->GetClassID();
  // The keys at time lie just before the first later one; among them at most
  // one has the class id.
  const int end = UpperBound(time);
  int index = end;
  for (int i = end - 1; i >= 0 && m_keys.GetData()[i].time == time; --i) {
    _KeyframeInfo& entry = m_keys.GetData()[i];
    if (entry.key->GetClassID() != classID) continue;
    index = i;
    if (entry.key != key) {
      delete entry.key;
      entry.key = key;
    }
    KeyframesChanged(classID);
    return index;
  }
  m_keys.InsertAt(index, _KeyframeInfo{time, key});
  KeyframesChanged(classID);
  return index;
}

int C3DKeyframable::AddKey(int time, const C3DKeyframe& key) {
  C3DKeyframe* copy = key.Copy();
  return copy ? AddKey(time, copy) : -1;
}

C3DKeyframe* C3DKeyframable::CreateKey(int time, unsigned long long classID, unsigned int flags) {
  if (!(flags & createAlways)) {
    const int end = UpperBound(time);
    for (int i = end - 1; i >= 0 && m_keys.GetData()[i].time == time; --i) {
      if (!Matches(i, classID)) continue;
      KeyframesChanged(classID);
      return m_keys.GetData()[i].key;
    }
  }
  C3DKeyframe* key = C3DKeyframe::CreateKey(classID, 0);
  if (!key) return nullptr;
  if (!(flags & createDefault)) Evaluate(time, *key);
  AddKey(time, key);
  return key;
}

int C3DKeyframable::DeleteKey(int time, unsigned long long classID) {
  int count = 0;
  for (int i = UpperBound(time) - 1; i >= 0 && m_keys.GetData()[i].time == time; --i) {
    if (!Matches(i, classID)) continue;
    C3DKeyframe* key = m_keys.GetData()[i].key;
    const unsigned long long deleted = key->GetClassID();
    m_keys.RemoveAt(i);
    delete key;
    KeyframesChanged(deleted);
    ++count;
  }
  return count;
}

void C3DKeyframable::DeleteAllKeys() {
  _KeyframeInfo* keys = m_keys.GetData();
  for (int i = 0; i < m_keys.GetSize(); ++i) delete keys[i].key;
  m_keys.RemoveAll(false);
  KeyframesChanged(0);
}

int C3DKeyframable::GetKeyNbr(unsigned long long classID) const {
  if (classID == 0) return m_keys.GetSize();
  int count = 0;
  for (int i = 0; i < m_keys.GetSize(); ++i) count += Matches(i, classID) ? 1 : 0;
  return count;
}

const C3DKeyframe* C3DKeyframable::GetConstKeyByIndex(unsigned int index, int* time,
                                                      unsigned long long classID) const {
  const _KeyframeInfo* keys = m_keys.GetData();
  for (int i = 0; i < m_keys.GetSize(); ++i) {
    if (!Matches(i, classID)) continue;
    if (index-- == 0) {
      if (time) *time = keys[i].time;
      return keys[i].key;
    }
  }
  if (time) *time = -1;
  return nullptr;
}

C3DKeyframe* C3DKeyframable::GetKeyByIndex(unsigned int index, int* time, unsigned long long classID) {
  C3DKeyframe* key = const_cast<C3DKeyframe*>(GetConstKeyByIndex(index, time, classID));
  if (key) KeyframesChanged(classID);
  return key;
}

// ---------------------------------------------------------------------------
// Search and evaluation

const C3DKeyframe* C3DKeyframable::GetConstKey(int time, unsigned int flags, unsigned long long classID,
                                               int* keyTime) const {
  const _KeyframeInfo* keys = m_keys.GetData();
  const _KeyframeInfo* found = nullptr;
  for (int i = 0; i < m_keys.GetSize(); ++i) {
    const _KeyframeInfo& entry = keys[i];
    const bool matches = Matches(i, classID);
    if (entry.time > time) {
      // Only the first key after the time is looked for past it.
      if (!(flags & searchAfter)) break;
      if (matches) {
        found = &entry;
        break;
      }
    } else if (entry.time == time) {
      if ((flags & searchAt) && matches) found = &entry;
    } else if ((flags & searchBefore) && matches) {
      found = &entry;
    }
  }
  if (keyTime) *keyTime = found ? found->time : -1;
  return found ? found->key : nullptr;
}

CTimeRange C3DKeyframable::GetTimeRange(unsigned long long classID) const {
  const int n = m_keys.GetSize();
  const _KeyframeInfo* keys = m_keys.GetData();
  int first = 0;
  while (first < n && !Matches(first, classID)) ++first;
  if (first == n) return CTimeRange();
  int last = n - 1;
  while (!Matches(last, classID)) --last;
  return CTimeRange(keys[first].time, keys[last].time);
}

const C3DKeyframe* C3DKeyframable::Evaluate(int time, unsigned long long classID) const {
  if (m_keys.GetSize() == 0) return nullptr;
  const _KeyframeInfo* k1 = nullptr;
  const _KeyframeInfo* k2 = nullptr;
  C3DKeyframe* value;
  {
    // One lock for the lookup and, on a miss, the store: every change of a
    // class id's keys empties its entry, so an entry that holds this time
    // holds the value of the present keys.
    KeyCacheSlots& slots = CacheSlots();
    CXSingleLock lock(&slots.lock, true);
    if (const C3DKeyframe* cached = slots.Lookup(m_cache, time, classID)) return cached;

    // k1: the last key of the class id at or before the time; k2: the first
    // one after it. Keys after the time start at the upper bound.
    const _KeyframeInfo* keys = m_keys.GetData();
    const int bound = UpperBound(time);
    for (int i = bound - 1; i >= 0 && !k1; --i)
      if (Matches(i, classID)) k1 = &keys[i];
    for (int i = bound; i < m_keys.GetSize() && !k2; ++i)
      if (Matches(i, classID)) k2 = &keys[i];
    if (!k1 && !k2) return nullptr;
    // Before the first key and from the last key on, a key's own value
    // holds; between two keys the copy of the first is interpolated in
    // place, outside the lock.
    value = slots.Store(m_cache, time, classID, k1 ? k1->key : k2->key);
    if (!k1 || !k2 || !value) return value;
  }
  if (value->Evaluate(*k1->key, *k2->key, time, CTimeRange(k1->time, k2->time))) return value;
  InvalidateCache(classID);
  OnKeyframesChanged(classID);
  return nullptr;
}

bool C3DKeyframable::Evaluate(int time, C3DKeyframe& key) const {
  const C3DKeyframe* value = Evaluate(time, key.GetClassID());
  return value && key.CopyFrom(*value);
}

// ---------------------------------------------------------------------------
// Copy, comparison and the archive record

bool C3DKeyframable::operator=(const C3DKeyframable& other) {
  if (&other == this) return true;
  DeleteAllKeys();
  const _KeyframeInfo* keys = other.m_keys.GetData();
  for (int i = 0; i < other.m_keys.GetSize(); ++i) AddKey(keys[i].time, *keys[i].key);
  return true;
}

bool C3DKeyframable::operator==(const C3DKeyframable& other) const {
  if (m_keys.GetSize() != other.m_keys.GetSize()) return false;
  const _KeyframeInfo* keys = m_keys.GetData();
  for (int i = 0; i < m_keys.GetSize(); ++i) {
    const C3DKeyframe* match = other.GetConstKey(keys[i].time, searchAt, keys[i].key->GetClassID());
    if (!match || !(*keys[i].key == *match)) return false;
  }
  return true;
}

void C3DKeyframable::Serialize(CXArchive& ar) {
  if (ar.IsStoring()) {
    SerializeGeometrySchema(ar);
    ar << m_keys.GetSize();
    _KeyframeInfo* keys = m_keys.GetData();
    for (int i = 0; i < m_keys.GetSize(); ++i) {
      ar << keys[i].time << keys[i].key->GetClassID();
      keys[i].key->Serialize(ar);
    }
    return;
  }
  DeleteAllKeys();
  SerializeGeometrySchema(ar);
  int count;
  ar >> count;
  if (count < 0) ThrowBadGeometryStream(CXArchiveException::badIndex);
  for (int i = 0; i < count; ++i) {
    int time;
    unsigned long long classID;
    ar >> time >> classID;
    C3DKeyframe* key = C3DKeyframe::CreateKey(classID, 0);
    if (!key) ThrowBadGeometryStream(CXArchiveException::badIndex);
    try {
      key->Serialize(ar);
    } catch (...) {
      delete key;
      throw;
    }
    AddKey(time, key);
  }
}
