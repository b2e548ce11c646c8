#include "qorltools/services/worker_count.h"

#include <omp.h>

namespace {

// 0 until start-up or the first use sets it.
int g_workerCount = 0;

int RuntimeMaximum() {
  const int maximum = omp_get_max_threads();
  return maximum > 0 ? maximum : 1;
}

}  // namespace

void OMPInitMaxThreadCount() { g_workerCount = RuntimeMaximum(); }

int OMPGetMaxThreadCount() {
  if (g_workerCount == 0) OMPInitMaxThreadCount();
  return g_workerCount;
}

void OMPSetMaxThreadCount(unsigned int count) {
  const int maximum = RuntimeMaximum();
  if (count > static_cast<unsigned int>(maximum)) {
    g_workerCount = maximum;
  } else {
    g_workerCount = count == 0 ? 1 : static_cast<int>(count);
  }
}

int OMPGetScheduleChunkSize(unsigned int itemCount) {
  const unsigned int chunk = itemCount / (static_cast<unsigned int>(OMPGetMaxThreadCount()) * 24u);
  return chunk == 0 ? 1 : static_cast<int>(chunk);
}
