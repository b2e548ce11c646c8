// The worker-thread count of the parallel (OpenMP) loops of the system and
// the chunk size of their dynamic schedule. The count is a plain value, to
// be changed before parallel work starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Under ThreadSanitizer the parallel loops run on a team of standard
// threads instead of the OpenMP run time: the run time is not instrumented,
// and the sanitizer would not see the ordering its barriers and locks give.
#if defined(__SANITIZE_THREAD__)
#define TESSARIN_STD_TEAM 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TESSARIN_STD_TEAM 1
#endif
#endif

extern "C" {

int OMPGetMaxThreadCount();
// The count becomes count, 1 for 0, at most the OpenMP run time's maximum.
// A count set here is the team every split loop takes; the count taken at
// start-up is a maximum, and a split loop's team then has a member per
// 65,536 items at most, so small work stays on one thread.
void OMPSetMaxThreadCount(unsigned int count);
// itemCount / (count * 24), at least 1.
int OMPGetScheduleChunkSize(unsigned int itemCount);

}  // extern "C"

// Not exported: application start-up takes the OpenMP run time's maximum.
void OMPInitMaxThreadCount();

// The members a step of work units takes: the team of OMPForEach, or, on
// the default team (no count set with OMPSetMaxThreadCount), the calling
// thread alone when work is below worthy, where members woken for a few
// milliseconds would only spin after it.
int OMPMembersForWork(size_t work, size_t worthy);
// Bytes of text from which reading them is worth a team: a smaller file is
// read on the calling thread by the default team.
inline constexpr size_t kTeamWorthyTextBytes = size_t(8) << 20;

// The settings the programs give the OpenMP run time (LLVM's, which also
// serves the GOMP entry points g++ compiles to) at the load of this
// library, before any team starts, through its kmp_set_defaults; a user's
// own environment variable for a setting keeps the setting the user's.
// - How long a team's members spin at the end of a region before they
//   sleep: the run time by itself spins 200 ms, and a member spinning
//   between regions holds a core that another member, or another program,
//   needs. The programs' teams take kTeamBlockTime milliseconds, unless the
//   user names OMP_WAIT_POLICY or KMP_BLOCKTIME, which the run time reads
//   itself; GOMP_SPINCOUNT, the spin count of GNU's run time (a count with
//   k, M, G or T, or "infinite"), is taken at kSpinsPerMillisecond spins a
//   millisecond, the rate measured here.
// - How the run time learns the machine's processors: by itself it moves
//   the starting thread onto each processor in turn to ask it (some 5 ms of
//   every start on a loaded machine), for a layout only a binding of the
//   threads needs, which the programs do not ask for. They take the flat
//   layout (each processor the run time may use counts once), unless the
//   user names KMP_TOPOLOGY_METHOD, KMP_AFFINITY, OMP_PROC_BIND, OMP_PLACES
//   or GOMP_CPU_AFFINITY.
inline constexpr int kTeamBlockTime = 1;
inline constexpr unsigned long long kSpinsPerMillisecond = 43000;
// The settings for an environment (variable(name): its value, nullptr
// when it is not set), as kmp_set_defaults takes them ("NAME=VALUE|...");
// nullptr when every setting is the user's. The text lives until the next
// call.
const char* OMPRunTimeDefaults(const char* (*variable)(const char* name));

// Runs body(i) for every i in [0, count) on a team of at most
// OMPGetMaxThreadCount() members (never more than items), with the dynamic
// schedule of OMPGetScheduleChunkSize(count). The first exception a body
// throws is thrown again once the team has ended; items not yet started
// are then skipped.
void OMPForEach(int count, const std::function<void(int)>& body);
// The same on at most members members (OMPMembersForWork).
void OMPForEach(int count, const std::function<void(int)>& body, int members);

// body(i) for every i in [0, count) on the team of OMPForEach, and
// consume(i) on the calling thread in the order of i, each as soon as
// body(i) has ended, while the team goes on with the bodies after it, at
// most ahead items beyond the one consumed. The calling thread runs the body
// it needs next itself when no member has started it, so that it never
// waits on a member that has not begun (one without a core, under load).
// The first exception a body or consume throws is thrown again once the
// team has ended; no body or consume starts after it.
void OMPForEachInOrder(int count, int ahead, const std::function<void(int)>& body,
                       const std::function<void(int)>& consume);
// The same on at most members members.
void OMPForEachInOrder(int count, int ahead, const std::function<void(int)>& body,
                       const std::function<void(int)>& consume, int members);

// body(begin, end) over [0, count) in blocks of block items, the blocks on
// the team of OMPForEach when OMPSplitsBlocks(count, block, minimum);
// otherwise body(0, count) on the calling thread. For loops whose blocks
// depend on nothing but their own items.
void OMPForBlocks(int count, int block, int minimum, const std::function<void(int, int)>& body);

// Whether OMPForBlocks splits: count reaches minimum and makes more than one
// block, its team has more than one member and the calling thread is not a
// member of a running team already (its cores are taken: a team inside
// would only wait for them). Steps whose form for the team costs more work
// in all than their serial form ask this first.
bool OMPSplitsBlocks(int count, int block, int minimum);

// Lays runs end to end: place(i, at) is told where item i's run starts (the
// sum of length(j) for j < i), in blocks as OMPForBlocks gives them; the
// total is returned. On a team the sums of whole blocks come first, then
// each block is placed from the sum of those before it; otherwise one pass.
// length(i) is read before place(i, ...), which may change what it reads.
template <class Length, class Place>
uint32_t OMPPlaceRuns(int count, int block, int minimum, Length length, Place place) {
  if (count <= 0) return 0;
  if (!OMPSplitsBlocks(count, block, minimum)) {
    uint32_t at = 0;
    for (int i = 0; i < count; ++i) {
      const uint32_t n = length(i);
      place(i, at);
      at += n;
    }
    return at;
  }
  std::vector<uint32_t> sums(size_t(count / block) + 2, 0);
  OMPForBlocks(count, block, minimum, [&](int begin, int end) {
    uint32_t sum = 0;
    for (int i = begin; i < end; ++i) sum += length(i);
    sums[size_t(begin / block) + 1] = sum;
  });
  for (size_t b = 1; b < sums.size(); ++b) sums[b] += sums[b - 1];
  OMPForBlocks(count, block, minimum, [&](int begin, int end) {
    uint32_t at = sums[size_t(begin / block)];
    for (int i = begin; i < end; ++i) {
      const uint32_t n = length(i);
      place(i, at);
      at += n;
    }
  });
  return sums.back();
}
