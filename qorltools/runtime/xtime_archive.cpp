// The archive form of a time: the signed count as eight little-endian bytes.
#include "qorltools/runtime/xarchive.h"
#include "qorltools/runtime/xtime.h"

void CXTime::Serialize(CXArchive& ar) {
  if (ar.IsLoading())
    ar >> m_time;
  else
    ar << m_time;
}

CXArchive& operator<<(CXArchive& ar, const CXTime& time) { return ar << time.GetTime(); }

CXArchive& operator>>(CXArchive& ar, CXTime& time) {
  long long count = 0;
  ar >> count;
  time = count;
  return ar;
}
