// Keyframe lists: insertion, creation, deletion, search, time ranges,
// evaluation through the process-wide cache slots, notification, copy,
// comparison, the list record, and evaluation from many threads.
#include <gtest/gtest.h>

#include <omp.h>

#include <atomic>
#include <cmath>
#include <set>
#include <vector>

#include "3dqorl/scene/keyframable.h"
#include "keyframe_test_support.h"

using namespace geomtest;
using namespace keytest;
using V3 = C3DTVector<float>;
using FloatKey = C3DTypeKey<float>;

// Reads the cache of a list.
struct C3DKeyframableInspector {
  static int CacheSize(const C3DKeyframable& k) { return k.m_cache.GetSize(); }
  static const C3DKeyframable::_KeyCache& Entry(const C3DKeyframable& k, int slot) { return k.m_cache[slot]; }
  // The slot of the class id, read from the cache of a list that has
  // evaluated it: the entry holding a key of that class id; -1 when none.
  static int SlotOf(const C3DKeyframable& k, unsigned long long classID) {
    for (int i = 0; i < k.m_cache.GetSize(); ++i)
      if (k.m_cache[i].key && k.m_cache[i].key->GetClassID() == classID) return i;
    return -1;
  }
};
using Inspect = C3DKeyframableInspector;

namespace {

constexpr unsigned long long kX = MakeKeyClassID(kKeyTypeFloat, FCC("MTAF"));
constexpr unsigned long long kY = MakeKeyClassID(kKeyTypeFloat, FCC("MTDF"));
constexpr unsigned long long kZ = MakeKeyClassID(kKeyTypeFloat, FCC("MTSF"));

// A list that records every change notification.
class Recorder : public C3DKeyframable {
 public:
  mutable std::vector<unsigned long long> changes;
  void OnKeyframesChanged(unsigned long long classID) const override { changes.push_back(classID); }
};

FloatKey* Float(unsigned long long id, float value) {
  auto* k = new FloatKey(id);
  k->value = value;
  return k;
}

float ValueOf(const C3DKeyframe* key) { return static_cast<const FloatKey*>(key)->value; }

float EvaluateFloat(const C3DKeyframable& list, int time, unsigned long long id) {
  const C3DKeyframe* k = list.Evaluate(time, id);
  EXPECT_TRUE(k);
  return k ? ValueOf(k) : -1.0f;
}

// Keys X at 0 (value 0), Y at 5 (50), X at 5 (5), X at 10 (10), in that
// order of insertion.
void FillMixed(C3DKeyframable& list) {
  list.AddKey(0, Float(kX, 0));
  list.AddKey(5, Float(kY, 50));
  list.AddKey(5, Float(kX, 5));
  list.AddKey(10, Float(kX, 10));
}

}  // namespace

// ---------------------------------------------------------------------------
// The list

TEST(Keyframable, EmptyListFindsNothing) {
  C3DKeyframable list;
  EXPECT_EQ(list.GetTimeRange(0), CTimeRange(0, 0));
  EXPECT_EQ(list.Evaluate(5, kX), nullptr);
  EXPECT_EQ(list.GetKeyNbr(0), 0);
  int time = 7;
  EXPECT_EQ(list.GetConstKey(5, C3DAnimatable::searchAtOrBefore, 0, &time), nullptr);
  EXPECT_EQ(time, -1);
  EXPECT_EQ(list.GetKeyTime(5, C3DAnimatable::searchAfter, 0), 5);
  EXPECT_EQ(list.GetConstKeyByIndex(0, &time), nullptr);
  EXPECT_EQ(time, -1);
  FloatKey out(kX);
  EXPECT_FALSE(list.Evaluate(5, out));
}

TEST(Keyframable, AddKeyOrdersByTimeAndReplacesInPlace) {
  Recorder list;
  FillMixed(list);
  list.changes.clear();
  // Order: X@0, Y@5, X@5, X@10.
  int time;
  EXPECT_EQ(ValueOf(list.GetConstKeyByIndex(1, &time)), 50.0f);
  EXPECT_EQ(time, 5);

  // A key of the same class id at a used time replaces the old one at its
  // index (the old key is deleted); another class id goes after the keys of
  // that time.
  FloatKey* replacement = Float(kX, 6);
  EXPECT_EQ(list.AddKey(5, replacement), 2);
  EXPECT_EQ(list.GetKeyNbr(0), 4);
  EXPECT_EQ(replacement->GetKeyframes(), &list);
  EXPECT_EQ(list.AddKey(5, Float(kZ, 500)), 3);
  EXPECT_EQ(ValueOf(list.GetConstKeyByIndex(4)), 10.0f);
  // The very key again: only a notification.
  EXPECT_EQ(list.AddKey(5, replacement), 2);
  EXPECT_EQ(list.GetKeyNbr(0), 5);
  EXPECT_EQ(list.changes, (std::vector<unsigned long long>{kX, kZ, kX}));
  EXPECT_EQ(list.AddKey(5, nullptr), -1);
  EXPECT_EQ(list.changes.size(), 3u);
  // A copy is added for a key given by reference; negative times are times.
  FloatKey value(kY);
  value.value = -1;
  EXPECT_EQ(list.AddKey(-20, value), 0);
  EXPECT_NE(list.GetConstKeyByIndex(0), &value);
  EXPECT_EQ(list.GetTimeRange(0), CTimeRange(-20, 10));
}

TEST(Keyframable, CreateKeyReturnsOrMakesTheKeyAtATime) {
  Recorder list;
  list.AddKey(0, Float(kX, 0));
  list.AddKey(10, Float(kX, 10));
  const float before = EvaluateFloat(list, 5, kX);
  list.changes.clear();
  C3DKeyframe* created = list.CreateKey(5, kX);
  ASSERT_TRUE(created);
  EXPECT_EQ(ValueOf(created), 5.0f);
  EXPECT_EQ(EvaluateFloat(list, 5, kX), before);
  EXPECT_EQ(list.GetKeyNbr(kX), 3);
  // The existing key comes back, with a notification: the caller is about
  // to change it.
  EXPECT_EQ(list.CreateKey(5, kX), created);
  EXPECT_EQ(list.changes, (std::vector<unsigned long long>{kX, kX}));
  // Always create: a new key replaces the old at that time.
  C3DKeyframe* again = list.CreateKey(5, kX, C3DKeyframable::createAlways);
  EXPECT_NE(again, created);
  EXPECT_EQ(ValueOf(again), 5.0f);
  EXPECT_EQ(list.GetKeyNbr(kX), 3);
  // Default value, and a class id with no key yet.
  EXPECT_EQ(ValueOf(list.CreateKey(7, kX, C3DKeyframable::createDefault)), 0.0f);
  EXPECT_EQ(ValueOf(list.CreateKey(7, kY)), 0.0f);
  // Type ids outside the key classes: nothing.
  EXPECT_EQ(list.CreateKey(7, MakeKeyClassID(FCC("XXXX"))), nullptr);
  EXPECT_EQ(list.CreateKey(7, 0, C3DKeyframable::createAlways), nullptr);
  EXPECT_EQ(list.GetKeyNbr(0), 5);
}

TEST(Keyframable, DeleteKeyAtATime) {
  Recorder list;
  FillMixed(list);
  list.AddKey(5, Float(kZ, 1));
  list.changes.clear();
  EXPECT_EQ(list.DeleteKey(5, kZ), 1);
  EXPECT_EQ(list.DeleteKey(4, 0), 0);
  EXPECT_EQ(list.DeleteKey(5, 0), 2);
  EXPECT_EQ(list.GetKeyNbr(0), 2);
  EXPECT_EQ(list.GetTimeRange(0), CTimeRange(0, 10));
  std::multiset<unsigned long long> notified(list.changes.begin(), list.changes.end());
  EXPECT_EQ(notified, (std::multiset<unsigned long long>{kZ, kX, kY}));
  list.changes.clear();
  list.DeleteAllKeys();
  EXPECT_EQ(list.GetKeyNbr(0), 0);
  EXPECT_EQ(list.changes, (std::vector<unsigned long long>{0}));
}

TEST(Keyframable, SearchFlagsRangesAndIndexes) {
  C3DKeyframable list;
  FillMixed(list);
  struct Case {
    int time;
    unsigned int flags;
    unsigned long long id;
    float value;  // -1: none
    int keyTime;
  } cases[] = {
      {5, 1, kX, 0, 0},     {5, 2, kX, 10, 10},  {5, 4, kX, 5, 5},   {5, 5, kX, 5, 5},    {5, 4, kY, 50, 5},
      {5, 1, 0, 0, 0},      {5, 2, kY, -1, -1},  {3, 4, kX, -1, -1}, {7, 5, kY, 50, 5},   {-1, 5, kX, -1, -1},
      {5, 4, 0, 5, 5},      {5, 5, 0, 5, 5},     {4, 2, 0, 50, 5},   {10, 2, 0, -1, -1},  {5, 3, kX, 10, 10},
      {5, 6, kY, 50, 5},    {20, 1, kX, 10, 10}, {5, 0, kX, -1, -1}, {5, 4, kZ, -1, -1},
  };
  for (const Case& c : cases) {
    int time = 99;
    const C3DKeyframe* k = list.GetConstKey(c.time, c.flags, c.id, &time);
    SCOPED_TRACE(testing::Message() << c.time << " flags " << c.flags);
    EXPECT_EQ(k ? ValueOf(k) : -1.0f, c.value);
    EXPECT_EQ(time, c.keyTime);
  }
  EXPECT_EQ(list.GetKeyTime(5, C3DAnimatable::searchAfter, 0), 10);
  EXPECT_EQ(list.GetKeyTime(5, C3DAnimatable::searchBefore, 0), 0);
  EXPECT_EQ(list.GetKeyTime(10, C3DAnimatable::searchAfter, 0), 10);

  EXPECT_EQ(list.GetTimeRange(0), CTimeRange(0, 10));
  EXPECT_EQ(list.GetTimeRange(kY), CTimeRange(5, 5));
  EXPECT_EQ(list.GetTimeRange(kZ), CTimeRange(0, 0));
  EXPECT_EQ(list.GetKeyNbr(kX), 3);
  EXPECT_EQ(list.GetKeyNbr(kY), 1);
  int time;
  EXPECT_EQ(ValueOf(list.GetConstKeyByIndex(1, &time, kX)), 5.0f);
  EXPECT_EQ(time, 5);
  EXPECT_EQ(list.GetConstKeyByIndex(3, &time, kX), nullptr);
  EXPECT_EQ(time, -1);
}

// ---------------------------------------------------------------------------
// Evaluation and the cache

TEST(KeyframableEvaluate, ValuesAroundTheKeys) {
  C3DKeyframable one;
  one.AddKey(10, Float(kX, 3));
  for (int t : {5, 10, 20}) EXPECT_EQ(EvaluateFloat(one, t, kX), 3.0f) << t;
  EXPECT_EQ(one.GetTimeRange(kX), CTimeRange(10, 10));
  EXPECT_EQ(one.Evaluate(10, kY), nullptr);

  C3DKeyframable two;
  two.AddKey(0, Float(kX, 0));
  two.AddKey(10, Float(kX, 10));
  two.AddKey(5, Float(kY, 50));
  EXPECT_EQ(EvaluateFloat(two, 10, kX), 10.0f);
  EXPECT_EQ(EvaluateFloat(two, 5, kX), 5.0f);
  EXPECT_EQ(EvaluateFloat(two, -5, kX), 0.0f);
  EXPECT_EQ(EvaluateFloat(two, 3, kY), 50.0f);
  // The cached value has no owner.
  EXPECT_EQ(two.Evaluate(5, kX)->GetKeyframes(), nullptr);

  FloatKey out(kX);
  EXPECT_TRUE(two.Evaluate(2, out));
  EXPECT_EQ(out.value, 2.0f);
  FloatKey none(kZ);
  EXPECT_FALSE(two.Evaluate(2, none));
}

TEST(KeyframableEvaluate, TransformKeysInAList) {
  C3DKeyframable list;
  auto* a = static_cast<C3DTranslateKey*>(C3DKeyframe::CreateKey(kKeyIDTranslation));
  auto* b = static_cast<C3DTranslateKey*>(C3DKeyframe::CreateKey(kKeyIDTranslation));
  a->SetVector(V3(0, 0, 0));
  b->SetVector(V3(10, -4, 2));
  list.AddKey(0, a);
  list.AddKey(10, b);
  EXPECT_EQ(MatrixOf(list.Evaluate(5, kKeyIDTranslation)), Translation(5, -2, 1));
  // A setter of a key in the list drops the cached value.
  b->SetVector(V3(20, 0, 0));
  EXPECT_EQ(MatrixOf(list.Evaluate(5, kKeyIDTranslation)), Translation(10, 0, 0));
  b->GetVectorPtr()[1] = 4;
  b->UpdateMatrix();
  EXPECT_EQ(MatrixOf(list.Evaluate(5, kKeyIDTranslation)), Translation(10, 2, 0));
  // At the last key the key's own matrix comes back.
  C3DMatrixKey* m = static_cast<C3DMatrixKey*>(list.CreateKey(10, kKeyIDMatrix));
  m->SetMatrix(Diagonal(-1, 2, 2));
  EXPECT_EQ(MatrixOf(list.Evaluate(10, kKeyIDMatrix)), Diagonal(-1, 2, 2));
}

TEST(KeyframableEvaluate, CacheReusesItsEntryAndFollowsChanges) {
  C3DKeyframable list;
  list.AddKey(0, Float(kX, 0));
  list.AddKey(10, Float(kX, 10));
  list.AddKey(0, Float(kY, 1));
  const C3DKeyframe* first = list.Evaluate(5, kX);
  EXPECT_EQ(list.Evaluate(5, kX), first);
  const C3DKeyframe* y = list.Evaluate(5, kY);
  // Another time overwrites the entry in place.
  EXPECT_EQ(list.Evaluate(7, kX), first);
  EXPECT_EQ(ValueOf(first), 7.0f);

  // A change through GetKeyByIndex empties only that class id's entry.
  int time;
  static_cast<FloatKey*>(list.GetKeyByIndex(1, &time, kX))->value = 20;
  EXPECT_EQ(time, 10);
  const int ySlot = Inspect::SlotOf(list, kY);
  ASSERT_GE(ySlot, 0);
  EXPECT_EQ(Inspect::Entry(list, ySlot).time, 5);
  EXPECT_EQ(Inspect::Entry(list, Inspect::SlotOf(list, kX)).time, -1);
  EXPECT_EQ(EvaluateFloat(list, 7, kX), 14.0f);
  EXPECT_EQ(list.Evaluate(5, kY), y);
  // CreateKey on an existing key also empties the entry first.
  static_cast<FloatKey*>(list.CreateKey(10, kX))->value = 30;
  EXPECT_EQ(EvaluateFloat(list, 7, kX), 21.0f);
  // Deleting every key frees the whole cache.
  list.DeleteAllKeys();
  EXPECT_EQ(Inspect::CacheSize(list), 0);
  EXPECT_EQ(list.Evaluate(7, kX), nullptr);
  // Time -1 is a time like another: it is evaluated, never found cached.
  list.AddKey(0, Float(kX, 4));
  EXPECT_EQ(EvaluateFloat(list, -1, kX), 4.0f);
  EXPECT_EQ(EvaluateFloat(list, -1, kX), 4.0f);
}

TEST(KeyframableEvaluate, SlotsAreProcessWideInFirstUseOrder) {
  // Class ids no other test caches.
  const unsigned long long p = MakeKeyClassID(kKeyTypeFloat, FCC("slP1"));
  const unsigned long long q = MakeKeyClassID(kKeyTypeFloat, FCC("slQ1"));
  C3DKeyframable a, b;
  for (C3DKeyframable* list : {&a, &b}) {
    list->AddKey(0, Float(p, 1));
    list->AddKey(0, Float(q, 2));
  }
  a.Evaluate(0, q);
  a.Evaluate(0, p);
  b.Evaluate(0, p);
  const int qSlot = Inspect::SlotOf(a, q), pSlot = Inspect::SlotOf(a, p);
  EXPECT_EQ(pSlot, qSlot + 1);
  // b cached only p: its cache is as long as p's slot needs, empty below.
  EXPECT_EQ(Inspect::SlotOf(b, p), pSlot);
  EXPECT_EQ(Inspect::CacheSize(b), pSlot + 1);
  for (int i = 0; i < pSlot; ++i) {
    EXPECT_EQ(Inspect::Entry(b, i).time, -1);
    EXPECT_EQ(Inspect::Entry(b, i).key, nullptr);
  }
  b.Evaluate(0, q);
  EXPECT_EQ(Inspect::SlotOf(b, q), qSlot);
}

TEST(KeyframableEvaluate, KeysThatDoNotInterpolateGiveNull) {
  // Class id 0 stands for any key: a matrix key before a translation key
  // cannot interpolate.
  Recorder list;
  list.AddKey(0, C3DKeyframe::CreateKey(kKeyIDMatrix));
  list.AddKey(10, C3DKeyframe::CreateKey(kKeyIDTranslation));
  list.changes.clear();
  EXPECT_EQ(list.Evaluate(5, 0), nullptr);
  EXPECT_EQ(list.changes, (std::vector<unsigned long long>{0}));
  EXPECT_EQ(Inspect::CacheSize(list), 0);
  EXPECT_NE(list.Evaluate(10, 0), nullptr);
}

// ---------------------------------------------------------------------------
// Copy and comparison

TEST(KeyframableCopy, AssignmentCopiesEveryKeyAndEqualityComparesThem) {
  C3DKeyframable a;
  FillMixed(a);
  static_cast<FloatKey*>(a.CreateKey(5, kX))->GetCustomData().SetUInt(FCC("ABCD"), 1);
  a.CreateKey(5, kX)->CreateCurve(C3DKeyCurve::classTCB);
  C3DKeyframable b;
  b.AddKey(3, Float(kZ, 1));
  EXPECT_TRUE(b = a);
  EXPECT_TRUE(b == a);
  EXPECT_TRUE(a == b);
  EXPECT_EQ(b.GetKeyNbr(kZ), 0);
  const C3DKeyframe* copied = b.GetConstKey(5, C3DAnimatable::searchAt, kX);
  ASSERT_TRUE(copied);
  EXPECT_NE(copied, a.GetConstKey(5, C3DAnimatable::searchAt, kX));
  EXPECT_EQ(copied->GetKeyframes(), &b);
  EXPECT_NE(copied->GetKeyCurve(), nullptr);
  EXPECT_FALSE(copied->GetCustomData().HasData(FCC("ABCD")));
  EXPECT_TRUE(b = b);
  EXPECT_EQ(b.GetKeyNbr(0), 4);

  // Equal keys at other times, another value, another count: not equal.
  C3DKeyframable shifted;
  shifted.AddKey(1, Float(kX, 0));
  shifted.AddKey(5, Float(kY, 50));
  shifted.AddKey(5, Float(kX, 5));
  shifted.AddKey(10, Float(kX, 10));
  EXPECT_FALSE(shifted == a);
  static_cast<FloatKey*>(b.CreateKey(10, kX))->value = 11;
  EXPECT_FALSE(b == a);
  b.DeleteKey(10, kX);
  EXPECT_FALSE(b == a);
}

// ---------------------------------------------------------------------------
// The record

namespace {

constexpr unsigned long long kMTTY = MakeKeyClassID(kKeyTypeFloat, FCC("MTTY"));

// A float key at -5 (0.25) and a translation key at 10 (1, 2, 3).
Bytes ListFixture(bool versions) {
  Bytes b;
  if (versions) PutU32(b, 1);
  PutU32(b, 2);
  PutU32(b, uint32_t(-5));
  PutU64(b, kMTTY);
  PutKeyBase(b, kMTTY, versions);
  PutF32(b, 0.25f);
  PutU32(b, 10);
  PutU64(b, kKeyIDTranslation);
  PutKeyBase(b, kKeyIDTranslation, versions);
  PutVector(b, 1, 2, 3);
  return b;
}

void FillFixtureKeys(C3DKeyframable& list) {
  list.AddKey(-5, Float(kMTTY, 0.25f));
  auto* t = static_cast<C3DVectorKey*>(C3DKeyframe::CreateKey(kKeyIDTranslation));
  t->SetVector(V3(1, 2, 3));
  list.AddKey(10, t);
}

}  // namespace

TEST(KeyframableRecord, RoundTripAtSchemasThreeAndTwo) {
  C3DKeyframable list;
  FillFixtureKeys(list);
  const Bytes fixture = ListFixture(true);
  EXPECT_EQ(Store([&](CXArchive& ar) { list.Serialize(ar); }), fixture);
  for (uint32_t schema : {3u, 0u}) {
    Recorder read;
    read.AddKey(99, Float(kZ, 1));
    read.changes.clear();
    Load(fixture, [&](CXArchive& ar) { read.Serialize(ar); }, schema);
    EXPECT_TRUE(read == list) << schema;
    // Deleting the old keys, then one notification per key read.
    EXPECT_EQ(read.changes, (std::vector<unsigned long long>{0, kMTTY, kKeyIDTranslation})) << schema;
    EXPECT_EQ(Store([&](CXArchive& ar) { read.Serialize(ar); }), fixture);
  }
  C3DKeyframable old;
  Load(ListFixture(false), [&](CXArchive& ar) { old.Serialize(ar); }, 2);
  EXPECT_TRUE(old == list);
  EXPECT_EQ(MatrixOf(old.Evaluate(10, kKeyIDTranslation)), Translation(1, 2, 3));
}

TEST(KeyframableRecord, DamagedRecordsAreRefused) {
  // A type id outside the key classes stops reading with cause 5; the keys
  // read before it stay.
  Bytes unknown = ListFixture(true);
  const size_t secondKey = 4 + 4 + 4 + 8 + (4 + 8 + 8 + 4) + 4;
  unknown[secondKey + 4 + 7] = 'X';  // the high byte of the second class id
  C3DKeyframable list;
  EXPECT_EQ(CauseOf([&] { Load(unknown, [&](CXArchive& ar) { list.Serialize(ar); }); }),
            CXArchiveException::badIndex);
  EXPECT_EQ(list.GetKeyNbr(0), 1);
  EXPECT_EQ(EvaluateFloat(list, 0, kMTTY), 0.25f);

  Bytes negative;
  PutU32(negative, 1);
  PutU32(negative, uint32_t(-1));
  EXPECT_EQ(CauseOf([&] { Load(negative, [&](CXArchive& ar) { list.Serialize(ar); }); }),
            CXArchiveException::badIndex);
  EXPECT_EQ(list.GetKeyNbr(0), 0);

  // A count larger than the keys present ends at the end of the stream.
  Bytes counted = ListFixture(true);
  counted[4] = 200;
  EXPECT_EQ(CauseOf([&] { Load(counted, [&](CXArchive& ar) { list.Serialize(ar); }); }),
            CXArchiveException::endOfFile);
  EXPECT_EQ(list.GetKeyNbr(0), 2);
  const Bytes fixture = ListFixture(true);
  for (size_t cut = 1; cut < fixture.size(); cut += 5) {
    const Bytes truncated(fixture.begin(), fixture.begin() + cut);
    EXPECT_GT(CauseOf([&] { Load(truncated, [&](CXArchive& ar) { list.Serialize(ar); }); }), 0) << cut;
  }
}

// ---------------------------------------------------------------------------
// Threads

TEST(KeyframableThreads, ObjectsOfTheirOwnOnEveryThread) {
  // Every thread builds and evaluates lists of its own, all of them sharing
  // class ids and caching new ones, so that slot numbers are handed out and
  // the caches grow from every thread at once. Everything a thread makes it
  // destroys; results leave the team through atomics only.
  constexpr int kIds = 48;
  constexpr int kThreads = 8;
  std::atomic<int> wrong{0};
  std::atomic<int> team{0};
  std::atomic<int> slots[kThreads][kIds];
  for (auto& row : slots)
    for (auto& s : row) s.store(-1);
#pragma omp parallel num_threads(kThreads)
  {
    const int thread = omp_get_thread_num();
    if (thread == 0) team.store(omp_get_num_threads());
    for (int round = 0; round < 20; ++round) {
      C3DKeyframable list;
      auto* a = static_cast<C3DTranslateKey*>(C3DKeyframe::CreateKey(kKeyIDTranslation));
      auto* b = static_cast<C3DTranslateKey*>(C3DKeyframe::CreateKey(kKeyIDTranslation));
      a->SetVector(V3(0, 0, 0));
      b->SetVector(V3(float(100 * (thread + 1)), 0, 0));
      list.AddKey(0, a);
      list.AddKey(100, b);
      // New class ids in an order of each thread's own.
      for (int i = 0; i < kIds; ++i) {
        const int n = (i * 7 + thread * 5) % kIds;
        const unsigned long long id = MakeKeyClassID(kKeyTypeFloat, 0x7468000u + unsigned(n));
        list.AddKey(0, Float(id, float(n)));
        list.AddKey(100, Float(id, float(n + 100)));
      }
      for (int t = 0; t <= 100; t += 5) {
        const C3DKeyframe* k = list.Evaluate(t, kKeyIDTranslation);
        if (!k || std::fabs(MatrixOf(k).m[0][3] - float(t * (thread + 1))) > 1e-3f) ++wrong;
        for (int i = 0; i < kIds; ++i) {
          const unsigned long long id = MakeKeyClassID(kKeyTypeFloat, 0x7468000u + unsigned(i));
          const C3DKeyframe* v = list.Evaluate(t, id);
          if (!v || std::fabs(ValueOf(v) - float(i + t)) > 1e-4f) ++wrong;
        }
      }
      if (round == 0)
        for (int i = 0; i < kIds; ++i)
          slots[thread][i].store(Inspect::SlotOf(list, MakeKeyClassID(kKeyTypeFloat, 0x7468000u + unsigned(i))));
    }
  }
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GT(team.load(), 1);
  // Every thread saw the same slot for a class id, and no two class ids
  // share a slot.
  std::set<int> distinct;
  for (int i = 0; i < kIds; ++i) {
    const int slot = slots[0][i].load();
    EXPECT_GE(slot, 0);
    distinct.insert(slot);
    for (int thread = 1; thread < team.load(); ++thread) EXPECT_EQ(slots[thread][i].load(), slot) << i;
  }
  EXPECT_EQ(distinct.size(), size_t(kIds));
}
