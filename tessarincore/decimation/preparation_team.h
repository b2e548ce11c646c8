// Whether a step of the preparation runs on the team: some steps have a
// form for the team that costs more work in all (a face visited once per
// corner) and pays only when members share it.
#pragma once

#include <omp.h>

#include "qorltools/services/worker_count.h"

// OMPForBlocks (count, block, minimum) would split the items on a team.
inline bool SplitsOnTeam(int count, int block, int minimum) {
  return count >= minimum && count > block && OMPGetMaxThreadCount() > 1 && !omp_in_parallel();
}
