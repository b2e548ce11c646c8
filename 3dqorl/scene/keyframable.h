// Animatable values and keyframe lists.
//
// C3DAnimatable is the interface of everything that has animation keys: the
// time range of its keys and the search for a key near a time.
// C3DKeyframable owns keys: one list sorted by time in which keys of every
// class id live side by side (at most one per time and class id), evaluation
// of a class id at any time by interpolating between the keys around it, a
// cache of the last evaluated value per class id, change notification to the
// owner, and the archive record of the keys.
//
// Cache slots: every class id that is ever cached in the process gets a slot
// number, in order of first use, from one process-wide map; every object's
// cache is an array indexed by slot. The map and every object's cache are
// guarded by one process-wide lock; the map lives to the end of the process,
// so keyframe lists may be used and destroyed at any time, after the
// application's exit callbacks too.
//
// Threads: the key lists themselves are not guarded, and an interpolated
// value is written into its cache entry after the lock is released. One
// object's keys are changed and evaluated by one thread at a time; different
// objects may be changed and evaluated on different threads at once.
#pragma once

#include <cstdint>

#include "3dqorl/scene/keyframe.h"
#include "3dqorl/scene/time_range.h"
#include "qorltools/runtime/xarray.h"

class CXArchive;

class C3DAnimatable {
 public:
  // Search flags of GetConstKey, bits that combine.
  enum : unsigned int {
    searchBefore = 1,     // the last key strictly before the time
    searchAfter = 2,      // the first key strictly after the time
    searchAt = 4,         // the last key exactly at the time
    searchAtOrBefore = 5  // the last key at or before the time
  };

  virtual ~C3DAnimatable() {}

  // The times of the first and last key of the class id (0: of any class
  // id); (0, 0) when there is none.
  virtual CTimeRange GetTimeRange(unsigned long long classID) const = 0;
  // The key the flags find near time among the keys of the class id (0: any
  // class id), or null; keyTime, when given, receives its time, or -1.
  virtual const C3DKeyframe* GetConstKey(int time, unsigned int flags, unsigned long long classID,
                                         int* keyTime = nullptr) const = 0;

  // The time of the key GetConstKey finds, or time itself when none.
  int GetKeyTime(int time, unsigned int flags, unsigned long long classID) const;
};

class C3DKeyframable : public C3DAnimatable {
 public:
  // Flags of CreateKey.
  enum : unsigned int {
    createAlways = 1,  // a new key even when one is at the time
    createDefault = 2  // a new key keeps its class's default value
  };

  struct _KeyframeInfo {
    int time;
    C3DKeyframe* key;  // owned
  };
  struct _KeyCache {
    int time = -1;               // -1: an empty entry
    C3DKeyframe* key = nullptr;  // owned; no owner of its own
  };

  C3DKeyframable();
  C3DKeyframable(const C3DKeyframable&) = delete;
  // Deletes every key and the whole cache.
  ~C3DKeyframable() override;

  CTimeRange GetTimeRange(unsigned long long classID) const override;
  const C3DKeyframe* GetConstKey(int time, unsigned int flags, unsigned long long classID,
                                 int* keyTime = nullptr) const override;
  // Version 1, key count, then per key its time, class id and record. A
  // reader first deletes every key; a key of a type id outside the key
  // classes stops it with the archive exception of cause 5 (the keys read
  // before stay).
  virtual void Serialize(CXArchive& ar);
  // Called with the class id (0: all) whenever keys change; nothing here.
  virtual void OnKeyframesChanged(unsigned long long classID) const;

  // Takes key over and inserts it at time, after the keys of other class ids
  // at that time; a key of its class id at that time is deleted and replaced
  // at its index. The index, or -1 for a null key. The key must not be in
  // another list.
  int AddKey(int time, C3DKeyframe* key);
  // Adds a copy of key (class id, value and curve); -1 when it cannot be
  // copied.
  int AddKey(int time, const C3DKeyframe& key);
  // The key of the class id at time, created when missing (createAlways:
  // always created); a new key holds the value evaluated at time unless
  // createDefault is given or there is no key of the class id. The caller
  // may change the key. Null for a type id outside the key classes.
  C3DKeyframe* CreateKey(int time, unsigned long long classID, unsigned int flags = 0);
  // Deletes the keys exactly at time of the class id (0: any); how many.
  int DeleteKey(int time, unsigned long long classID);
  void DeleteAllKeys();
  // The number of keys of the class id (0: all keys).
  int GetKeyNbr(unsigned long long classID = 0) const;
  // The index-th key among those of the class id (0: among all); time, when
  // given, receives its time, or -1 with a null result.
  const C3DKeyframe* GetConstKeyByIndex(unsigned int index, int* time = nullptr,
                                        unsigned long long classID = 0) const;
  // The same for changing: a key found notifies for the class id.
  C3DKeyframe* GetKeyByIndex(unsigned int index, int* time = nullptr, unsigned long long classID = 0);

  // The value of the class id at time, or null when there is no key of the
  // class id or the keys around time do not interpolate. The key lives in
  // the cache: it stays valid until the next change of that class id on
  // this object or its next evaluation at another time; use it at once or
  // copy it.
  const C3DKeyframe* Evaluate(int time, unsigned long long classID) const;
  // Copies the value at time for key's class id into key; false when there
  // is none.
  bool Evaluate(int time, C3DKeyframe& key) const;

  // Deletes every own key, then adds a copy of every key of other, in its
  // order and at its time; true.
  bool operator=(const C3DKeyframable& other);
  // Same number of keys, and for each own key an equal key of its class id
  // exactly at its time in other.
  bool operator==(const C3DKeyframable& other) const;

 private:
  friend class C3DKeyframe;
  friend struct C3DKeyframableInspector;

  // Invalidates the cache of the class id, then OnKeyframesChanged.
  void KeyframesChanged(unsigned long long classID);
  // Class id 0: deletes every cached key and frees the cache. Otherwise
  // marks the class id's entry empty, keeping its key for reuse.
  void InvalidateCache(unsigned long long classID) const;
  // Makes sure the process-wide slot map exists.
  static void InitCache();
  // The cached key of the class id when it holds exactly time.
  bool FindCache(int time, unsigned long long classID, const C3DKeyframe*& key) const;
  // Stores the value of source in the class id's entry for time (giving the
  // class id a slot when it has none) and returns the cached key; null for a
  // null source or one that cannot be copied.
  C3DKeyframe* CreateCacheKey(int time, unsigned long long classID, const C3DKeyframe* source) const;
  // The first index whose time is greater than time.
  int UpperBound(int time) const;
  bool Matches(int index, unsigned long long classID) const {
    return classID == 0 || m_keys.GetData()[index].key->GetClassID() == classID;
  }

  CXArray<_KeyframeInfo> m_keys;
  mutable CXArray<_KeyCache> m_cache;
};
