// The worker-thread count of the parallel (OpenMP) loops of the system and
// the chunk size of their dynamic schedule. The count is a plain value, to
// be changed before parallel work starts.
#pragma once

extern "C" {

int OMPGetMaxThreadCount();
// The count becomes count, 1 for 0, at most the OpenMP run time's maximum.
void OMPSetMaxThreadCount(unsigned int count);
// itemCount / (count * 24), at least 1.
int OMPGetScheduleChunkSize(unsigned int itemCount);

}  // extern "C"

// Not exported: application start-up takes the OpenMP run time's maximum.
void OMPInitMaxThreadCount();
