#include "qorltools/services/worker_count.h"

#include <omp.h>

#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <pthread.h>
#include <sys/mman.h>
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

}  // namespace

// LLVM's OpenMP run time: settings as its environment variables give them,
// taking the place of those of the environment.
extern "C" void kmp_set_defaults(const char* settings);

namespace {

// GNU's run time's spin count: a count with an optional k, M, G or T, or
// "infinite" (~0ull); false for a text that run time refuses.
bool ParseSpinCount(const char* text, unsigned long long& spins) {
  while (isspace(static_cast<unsigned char>(*text))) ++text;
  if (strncasecmp(text, "infinite", 8) == 0 || strncasecmp(text, "infinity", 8) == 0) {
    spins = ~0ull;
    return text[8] == 0;
  }
  if (!isdigit(static_cast<unsigned char>(*text))) return false;
  char* end = nullptr;
  errno = 0;
  spins = strtoull(text, &end, 10);
  if (errno != 0) return false;
  while (isspace(static_cast<unsigned char>(*end))) ++end;
  unsigned long long scale = 1;
  if (*end != 0) {
    const char* const suffixes = "kmgt";
    const char* suffix = strchr(suffixes, tolower(static_cast<unsigned char>(*end)));
    if (suffix == nullptr) return false;
    for (const char* s = suffixes; s <= suffix; ++s) scale *= 1000;
    for (++end; isspace(static_cast<unsigned char>(*end));) ++end;
    if (*end != 0) return false;
  }
  spins = spins > ~0ull / scale ? ~0ull : spins * scale;
  return true;
}

const char* Environment(const char* name) { return getenv(name); }

// The run time starts again in the child of every fork and files the child
// in the system's shared memory under its process number, a file it removes
// only at a normal exit: a child that runs another program or ends with
// _exit (a helper process, the child of a spawn) would leave it behind for
// good. The child's entry is removed at once; nothing in the child needs it.
void ForgetTheChildsRegistration() {
  char name[64] = "/__KMP_REGISTERED_LIB_";
  const auto append = [&name](unsigned long value) {
    char digits[24];
    int n = 0;
    do {
      digits[n++] = char('0' + value % 10);
      value /= 10;
    } while (value != 0);
    size_t at = strlen(name);
    while (n > 0 && at + 1 < sizeof name) name[at++] = digits[--n];
    name[at] = 0;
  };
  append(static_cast<unsigned long>(getpid()));
  strncat(name, "_", sizeof name - strlen(name) - 1);
  append(static_cast<unsigned long>(getuid()));
  shm_unlink(name);
}

// The run time's settings, given before any team starts. The run time is
// started here, so that the fork handler above runs after its own.
[[gnu::constructor]] void ChooseRunTimeDefaults() {
  const char* settings = OMPRunTimeDefaults(&Environment);
  if (settings != nullptr)
    kmp_set_defaults(settings);
  else
    (void)omp_get_num_procs();
  pthread_atfork(nullptr, nullptr, &ForgetTheChildsRegistration);
}

}  // namespace

const char* OMPRunTimeDefaults(const char* (*variable)(const char* name)) {
  static char settings[96];
  settings[0] = 0;
  const auto add = [](const char* setting) {
    if (settings[0] != 0) strncat(settings, "|", sizeof settings - strlen(settings) - 1);
    strncat(settings, setting, sizeof settings - strlen(settings) - 1);
  };
  if (variable("OMP_WAIT_POLICY") == nullptr && variable("KMP_BLOCKTIME") == nullptr) {
    char wait[48];
    unsigned long long spins = 0;
    const char* spinCount = variable("GOMP_SPINCOUNT");
    // A count GNU's run time refuses is taken as none.
    if (spinCount == nullptr || !ParseSpinCount(spinCount, spins))
      snprintf(wait, sizeof wait, "KMP_BLOCKTIME=%d", kTeamBlockTime);
    else if (spins / kSpinsPerMillisecond >= unsigned(INT_MAX))
      snprintf(wait, sizeof wait, "KMP_BLOCKTIME=infinite");
    else
      snprintf(wait, sizeof wait, "KMP_BLOCKTIME=%llu", (spins + kSpinsPerMillisecond / 2) / kSpinsPerMillisecond);
    add(wait);
  }
  const char* const binding[] = {"KMP_TOPOLOGY_METHOD", "KMP_AFFINITY", "OMP_PROC_BIND", "OMP_PLACES",
                                 "GOMP_CPU_AFFINITY"};
  if (std::none_of(std::begin(binding), std::end(binding), [&](const char* name) { return variable(name) != nullptr; }))
    add("KMP_TOPOLOGY_METHOD=flat");
  return settings[0] != 0 ? settings : nullptr;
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
