// The services that long operations call in their loops: the cancel test
// up the thread tree, and a log line (written and flushed, or filtered out
// by the level).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "qorltools/runtime/xthread.h"
#include "qorltools/services/log_file.h"
#include "qorltools/runtime/thread_tree.h"

namespace {

// A marked ancestor depth levels above the calling thread (ids from 5000
// stand for threads of no real process).
void BM_ShouldCancelThread(benchmark::State& state) {
  const unsigned long long self = CXThread::GetCurrentThreadID();
  const int depth = static_cast<int>(state.range(0));
  unsigned long long child = self;
  for (int i = 0; i < depth; ++i) {
    AttachThread(child, 5000 + i);
    child = 5000 + i;
  }
  SetCancelThread(true, child);
  for (auto _ : state) benchmark::DoNotOptimize(ShouldCancelThread(0));
  SetCancelThread(false, child);
  DetachThread(self);
  for (int i = 0; i < depth; ++i) DetachThread(5000 + i);
}
BENCHMARK(BM_ShouldCancelThread)->Arg(0)->Arg(3);

void BM_WriteToLogFile(benchmark::State& state) {
  const std::string path = "/tmp/bench_services_" + std::to_string(getpid()) + ".log";
  SetLogFile(CXTString<wchar_t>(XCA2W(path.c_str(), xEncodingUtf8)), LOGFILE_NEW, LOGLEVEL_ALL);
  // Level 0 with one tab: every line is filtered out.
  const bool filtered = state.range(0) != 0;
  if (filtered) {
    SetLogLevel(0);
    LogFileAddTab(true);
  }
  int i = 0;
  for (auto _ : state) WriteToLogFile(L"step %d of %s\n", ++i, L"the optimisation");
  if (filtered) LogFileAddTab(false);
  SetLogLevel(LOGLEVEL_ALL);
  CloseLogFile();
  std::remove(path.c_str());
}
BENCHMARK(BM_WriteToLogFile)->Arg(0)->Arg(1);

}  // namespace
