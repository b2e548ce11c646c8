// CTimeRange: an interval of scene times [start, end], both signed 32-bit
// values in the scene's time unit. A new range is (0, 0).
#pragma once

#include <cstdint>

class CTimeRange {
 public:
  int32_t start = 0;
  int32_t end = 0;

  CTimeRange() = default;
  CTimeRange(int32_t start_, int32_t end_) : start(start_), end(end_) {}
  CTimeRange(const CTimeRange&) = default;
  CTimeRange& operator=(const CTimeRange&) = default;

  // The intersection: the later start, the earlier end.
  CTimeRange& operator&=(const CTimeRange& o) {
    if (o.start > start) start = o.start;
    if (o.end < end) end = o.end;
    return *this;
  }
  // The union: the earlier start, the later end.
  CTimeRange& operator|=(const CTimeRange& o) {
    if (o.start < start) start = o.start;
    if (o.end > end) end = o.end;
    return *this;
  }
  bool operator==(const CTimeRange& o) const { return start == o.start && end == o.end; }
  bool operator!=(const CTimeRange& o) const { return !(*this == o); }

  // time clamped into [start, end].
  int32_t AdjustTime(int32_t time) const {
    if (time > end) time = end;
    if (time < start) time = start;
    return time;
  }
  // 1 when start <= time <= end, else 0.
  int IsInInterval(int32_t time) const { return start <= time && time <= end ? 1 : 0; }
  // end - start as an unsigned 32-bit value; 1 for an empty range, so that
  // it can always divide.
  uint32_t GetLength() const {
    return start == end ? 1u : static_cast<uint32_t>(end) - static_cast<uint32_t>(start);
  }
};
