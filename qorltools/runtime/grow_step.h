// How a growable buffer grows by a grow-by value that may have come from a
// file. A grow-by step is taken as asked while it stays within a small
// block or within the buffer's own size; a larger step is cut to the larger
// of the two, so that an array that needs a few more slots never asks for
// gigabytes however large its grow-by. Reading refuses stored values above
// kMaxStoredGrowBy outright (CXArchive::CheckStoredGrowBy).
#pragma once

#include <algorithm>
#include <cstdint>

// Steps up to this many bytes are taken whatever the buffer's size.
inline constexpr int64_t kGrowStepBlockBytes = int64_t(1) << 20;
// The largest grow-by a stored array or chunk header may carry, in elements.
inline constexpr int64_t kMaxStoredGrowBy = int64_t(1) << 24;

// The capacity that holds needed slots when capacity slots are allocated and
// the grow-by asks for step more (step at least 0).
inline int64_t xGrownCapacity(int64_t capacity, int64_t step, int64_t needed, int64_t elementSize) {
  const int64_t limit = std::max(capacity, kGrowStepBlockBytes / std::max<int64_t>(1, elementSize));
  return std::max(capacity + std::min(step, limit), needed);
}
