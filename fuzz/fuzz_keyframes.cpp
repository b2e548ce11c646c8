// Reads arbitrary bytes as the key record of a keyframe list, then uses what
// was read the way owners do: searches, time ranges, evaluation of every
// class id around every key, copy, comparison and a written copy read back.
// The first byte chooses the stream's scene schema (2, 3, or no context
// record). A malformed input may be refused, never read out of bounds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "3dqorl/scene/keyframable.h"
#include "qorltools/runtime/xarchive.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/runtime/xfile.h"

namespace {

using fuzz::SceneContext;

// Reads the record from bytes; false when it is refused.
bool Read(C3DKeyframable& list, const uint8_t* data, size_t size, const SceneContext* context) {
  CXMemFile file(data, size, false);
  return fuzz::ReadFrom(file, context, [&](CXArchive& ar) { list.Serialize(ar); });
}

fuzz::Bytes Write(C3DKeyframable& list) {
  return fuzz::WriteWith(nullptr, [&](CXArchive& ar) { list.Serialize(ar); });
}

void Walk(const C3DKeyframable& list) {
  const int count = list.GetKeyNbr(0);
  for (int i = 0; i < count && i < 64; ++i) {
    int time;
    const C3DKeyframe* key = list.GetConstKeyByIndex(unsigned(i), &time, 0);
    if (!key) break;
    const unsigned long long id = key->GetClassID();
    list.GetTimeRange(id);
    for (int dt : {-1, 0, 1}) {
      const long long t = (long long)time + dt;
      if (t < INT32_MIN || t > INT32_MAX) continue;
      for (unsigned int flags : {1u, 2u, 4u, 5u}) list.GetKeyTime(int(t), flags, id);
      list.Evaluate(int(t), id);
      list.Evaluate(int(t), 0);
    }
  }
  list.GetTimeRange(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  SceneContext context{data[0] & 1u ? 2u : 3u};
  const SceneContext* attached = (data[0] & 2u) ? nullptr : &context;
  C3DKeyframable list;
  Read(list, data + 1, size - 1, attached);
  Walk(list);

  C3DKeyframable copy;
  copy = list;
  (void)(copy == list);

  // What was read writes, and a written record reads back and writes the
  // same bytes.
  const fuzz::Bytes first = Write(copy);
  C3DKeyframable again;
  if (!first.empty() && (!Read(again, first.data(), first.size(), nullptr) || Write(again) != first))
    __builtin_trap();
  return 0;
}
