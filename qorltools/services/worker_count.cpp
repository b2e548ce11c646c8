#include "qorltools/services/worker_count.h"

#include <omp.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// 0 until start-up or the first use sets it.
int g_workerCount = 0;
// Whether the count is the run time's maximum taken at start-up (split loops
// size their teams by their items) rather than one asked for.
bool g_sizedByWork = true;

int RuntimeMaximum() {
  const int maximum = omp_get_max_threads();
  return maximum > 0 ? maximum : 1;
}

// The mark of an environment the program chose the wait in.
#define TESSARIN_CHOSEN_NAME "TESSARIN_CHOSEN_SPINCOUNT"
constexpr char kChosenName[] = TESSARIN_CHOSEN_NAME;
constexpr char kChosenMark[] = TESSARIN_CHOSEN_NAME "=1";
#undef TESSARIN_CHOSEN_NAME

bool Names(const char* entry, const char* name) {
  const size_t n = strlen(name);
  return strncmp(entry, name, n) == 0 && entry[n] == '=';
}

}  // namespace

void OMPChooseTeamWait(char** argv, char** envp) {
  // Nothing but system calls and the C library's plain functions here: no
  // library, the C library included, has started yet.
  if (argv == nullptr || argv[0] == nullptr || envp == nullptr) return;
  size_t n = 0;
  for (; envp[n] != nullptr; ++n) {
    // A user's choice, or the program's own once started again.
    if (Names(envp[n], "OMP_WAIT_POLICY") || Names(envp[n], "GOMP_SPINCOUNT") ||
        Names(envp[n], kChosenName))
      return;
    // One thread makes no team that could wait.
    if (strcmp(envp[n], "OMP_NUM_THREADS=1") == 0) return;
  }
  static char spinCount[32] = "GOMP_SPINCOUNT=";
  static char mark[sizeof kChosenMark];
  static char* chosen[4096];
  if (n + 3 > sizeof chosen / sizeof chosen[0]) return;
  strncat(spinCount, kTeamSpinCount, sizeof spinCount - strlen(spinCount) - 1);
  memcpy(mark, kChosenMark, sizeof kChosenMark);
  for (size_t i = 0; i < n; ++i) chosen[i] = envp[i];
  chosen[n] = spinCount;
  chosen[n + 1] = mark;
  chosen[n + 2] = nullptr;
  // On failure (no /proc) the program goes on with the run time's wait.
  execve("/proc/self/exe", argv, chosen);
}

void OMPForgetTeamWaitChoice() {
  if (getenv(kChosenName) == nullptr) return;
  unsetenv(kChosenName);
  const char* spinCount = getenv("GOMP_SPINCOUNT");
  if (spinCount != nullptr && strcmp(spinCount, kTeamSpinCount) == 0) unsetenv("GOMP_SPINCOUNT");
}

void OMPInitMaxThreadCount() {
  g_workerCount = RuntimeMaximum();
  g_sizedByWork = true;
}

int OMPGetMaxThreadCount() {
  if (g_workerCount == 0) OMPInitMaxThreadCount();
  return g_workerCount;
}

void OMPSetMaxThreadCount(unsigned int count) {
  const int maximum = RuntimeMaximum();
  g_sizedByWork = false;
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

namespace {

// The fewest items of a blocks loop that each member of a team sized by
// the work takes: below that, waking a member and waiting for it at the end
// cost more than the items it would take (a 70k-face object's batch took
// 1.6 times as long on the default team of 15 as on one thread).
constexpr int kItemsPerMember = 65536;
// The fewest items for which the default team starts at all: a team of two
// on fewer (a 100k-face object's records) would halve a millisecond or so
// of work and pay the member's start, its wait at the end and, on a loaded
// machine, the wait for a member without a core.
constexpr int kTeamWorthyItems = 3 * kItemsPerMember;

// Members of the team of a blocks loop: one per block and no more than the
// workers allowed; on the default team, also one per kItemsPerMember items,
// and none below kTeamWorthyItems.
int BlockTeamSize(int count, int block) {
  const int blocks = count / block + (count % block != 0 ? 1 : 0);
  const int members = std::min(OMPGetMaxThreadCount(), blocks);
  if (!g_sizedByWork) return std::max(1, members);
  return count < kTeamWorthyItems ? 1 : std::max(1, std::min(members, count / kItemsPerMember));
}

#ifdef TESSARIN_STD_TEAM
// threads - 1 standard threads run member while the calling thread runs
// caller; fewer when the system gives no more threads.
void RunOnStdTeam(int threads, const std::function<void()>& member, const std::function<void()>& caller) {
  std::vector<std::thread> team;
  for (int t = 1; t < threads; ++t) {
    try {
      team.emplace_back(member);
    } catch (const std::system_error&) {
      break;  // fewer members: the calling thread takes the rest
    }
  }
  caller();
  for (std::thread& t : team) t.join();
}
#endif

void ForEachOnTeam(int threads, int count, const std::function<void(int)>& body) {
  threads = std::max(1, std::min(threads, count));
  const int chunk = OMPGetScheduleChunkSize(unsigned(count));
  std::exception_ptr error;
  std::atomic<bool> failed{false};
  auto one = [&](int i) {
    if (failed.load(std::memory_order_relaxed)) return;
    try {
      body(i);
    } catch (...) {
      if (!failed.exchange(true)) error = std::current_exception();
    }
  };
  // A team of one runs on the calling thread. A parallel region of one
  // member would make the loops inside it nested regions, for which the run
  // time keeps no pool: each of them would start threads of its own.
  if (threads == 1) {
    for (int i = 0; i < count; ++i) one(i);
    if (error) std::rethrow_exception(error);
    return;
  }
#ifdef TESSARIN_STD_TEAM
  // The same dynamic schedule: each member takes the next chunk.
  std::atomic<int> next{0};
  auto member = [&] {
    for (;;) {
      const int start = next.fetch_add(chunk);
      if (start >= count) return;
      for (int i = start; i < std::min(count, start + chunk); ++i) one(i);
    }
  };
  RunOnStdTeam(threads, member, member);
#else
#pragma omp parallel for num_threads(threads) schedule(dynamic, chunk)
  for (int i = 0; i < count; ++i) one(i);
#endif
  if (error) std::rethrow_exception(error);
}

}  // namespace

void OMPForEach(int count, const std::function<void(int)>& body) { OMPForEach(count, body, OMPGetMaxThreadCount()); }

void OMPForEach(int count, const std::function<void(int)>& body, int members) {
  if (count <= 0) return;
  ForEachOnTeam(std::min(members, OMPGetMaxThreadCount()), count, body);
}

void OMPForEachInOrder(int count, int ahead, const std::function<void(int)>& body,
                       const std::function<void(int)>& consume) {
  OMPForEachInOrder(count, ahead, body, consume, OMPGetMaxThreadCount());
}

void OMPForEachInOrder(int count, int ahead, const std::function<void(int)>& body,
                       const std::function<void(int)>& consume, int members) {
  if (count <= 0) return;
  const int threads = std::max(1, std::min({members, OMPGetMaxThreadCount(), count}));
  if (threads == 1 || omp_in_parallel()) {
    for (int i = 0; i < count; ++i) {
      body(i);
      consume(i);
    }
    return;
  }
  ahead = std::max(1, ahead);
  // Each item is free (0), under way (1) or done (2).
  std::vector<std::atomic<int>> state(static_cast<size_t>(count));
  for (auto& s : state) s.store(0, std::memory_order_relaxed);
  std::atomic<int> next{0};
  // The item the calling thread consumes next.
  std::atomic<int> consuming{0};
  std::atomic<bool> stop{false};
  std::exception_ptr error;
  std::atomic<bool> failed{false};
  const auto fail = [&] {
    if (!failed.exchange(true)) error = std::current_exception();
    stop.store(true);
  };
  const auto take = [&](int i) {
    int free = 0;
    return state[size_t(i)].compare_exchange_strong(free, 1);
  };
  const auto run = [&](int i) {
    try {
      body(i);
    } catch (...) {
      fail();
    }
    state[size_t(i)].store(2, std::memory_order_release);
  };
  const auto member = [&] {
    while (!stop.load(std::memory_order_relaxed)) {
      const int i = next.fetch_add(1);
      if (i >= count) return;
      // No further ahead of the calling thread than allowed.
      while (i >= consuming.load(std::memory_order_acquire) + ahead && !stop.load(std::memory_order_relaxed))
        std::this_thread::yield();
      if (take(i)) run(i);
    }
  };
  const auto caller = [&] {
    for (int i = 0; i < count && !stop.load(); ++i) {
      if (take(i)) {
        run(i);
      } else {
        for (int spins = 0; state[size_t(i)].load(std::memory_order_acquire) != 2; ++spins)
          if (spins > 64) std::this_thread::yield();
      }
      if (stop.load()) break;
      try {
        consume(i);
      } catch (...) {
        fail();
      }
      consuming.store(i + 1, std::memory_order_release);
    }
    // The members take no new item once the calling thread is done.
    stop.store(true);
  };
#ifdef TESSARIN_STD_TEAM
  RunOnStdTeam(threads, member, caller);
#else
#pragma omp parallel num_threads(threads)
  {
    if (omp_get_thread_num() == 0) caller();
    else member();
  }
#endif
  if (error) std::rethrow_exception(error);
}

int OMPMembersForWork(size_t work, size_t worthy) {
  return g_sizedByWork && work < worthy ? 1 : OMPGetMaxThreadCount();
}

bool OMPSplitsBlocks(int count, int block, int minimum) {
  return count > 0 && block > 0 && count >= minimum && count > block && BlockTeamSize(count, block) > 1 &&
         !omp_in_parallel();
}

void OMPForBlocks(int count, int block, int minimum, const std::function<void(int, int)>& body) {
  if (count <= 0) return;
  if (block <= 0) block = count;
  if (!OMPSplitsBlocks(count, block, minimum)) {
    body(0, count);
    return;
  }
  const int blocks = count / block + (count % block != 0 ? 1 : 0);
  ForEachOnTeam(BlockTeamSize(count, block), blocks, [&](int b) { body(b * block, std::min(count, (b + 1) * block)); });
}
