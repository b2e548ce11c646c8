// The progress protocol of the scene optimizer: the progress operations
// (over its progress channel, optimizer_progress.h), the default callback,
// and the worker and team helpers of the long operations.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "qorltools/runtime/xthread.h"
#include "qorltools/services/worker_count.h"
#include "tessarincore/decimation/ext_object.h"
#include "tessarincore/decimation/scene_optimizer.h"
#include "tessarincore/decimation/scene_optimizer_testing.h"

namespace {

// The pause of a polling loop.
constexpr unsigned int kPollMilliseconds = 50;

}  // namespace

void CSceneOptimizer::Notify(unsigned int code) { m_progress.Call(code); }

// ---- progress operations

void CSceneOptimizer::AddProgressPos(unsigned int n) {
  Report(TESSOR_CODE_ADD_POS, [n](TessorProgressInfo& p) { p.SetPos(p.GetPos() + int(n)); });
}

void CSceneOptimizer::AddProgressRange(unsigned int n) {
  Report(TESSOR_CODE_RANGE, [n](TessorProgressInfo& p) { p.SetRange(0, p.GetMax() + int(n)); });
}

void CSceneOptimizer::SetProgressRange(unsigned int minimum, unsigned int maximum) {
  Report(TESSOR_CODE_RANGE, [=](TessorProgressInfo& p) { p.SetRange(int(minimum), int(maximum)); });
}

void CSceneOptimizer::SetProgressPos(unsigned int n) {
  Report(TESSOR_CODE_SET_POS, [n](TessorProgressInfo& p) { p.SetPos(int(n)); });
}

void CSceneOptimizer::SetProgressMeshRange(unsigned int count) {
  Report(TESSOR_CODE_OBJECT_COUNT, [count](TessorProgressInfo& p) {
    p.SetObjectCount(int(count));
    p.SetRange(0, 0);
    p.SetPos(0);
    p.SetObjectPos(0);
  });
}

void CSceneOptimizer::SetMeshPos(unsigned int n) {
  if (!m_progress.HasCallback()) return;
  ProgressScope scope(*this);
  m_progress.Record().SetObjectPos(int(n));
  m_progress.Call(TESSOR_CODE_OBJECT_POS);
  if (m_progress.Record().IsSeveralObjects()) m_progress.Call(TESSOR_CODE_SET_POS);
}

void CSceneOptimizer::SetProgressStatus(const CXTString<wchar_t>& text) {
  Report(TESSOR_CODE_STATUS, [&text](TessorProgressInfo& p) { p.SetText(text); });
}

void CSceneOptimizer::ShowInformation(bool show, int stringId) {
  if (m_lockCount != 0) return;
  if (!show) {
    Report(TESSOR_CODE_INFO_END, [](TessorProgressInfo&) {});
  } else if (stringId == -1) {
    Report(TESSOR_CODE_INFO_BEGIN, [](TessorProgressInfo&) {});
  } else {
    Report(TESSOR_CODE_INFO_TEXT,
           [stringId](TessorProgressInfo& p) { p.SetText(LoadResourceString(unsigned(stringId), nullptr)); });
  }
}

bool CSceneOptimizer::CheckCancelButton() { return m_progress.CheckCancel(); }

void CSceneOptimizer::PollCancel() { m_progress.CheckCancel(); }

void CSceneOptimizer::BeginSettings(TessorProgressInfo::ProgressState state, unsigned int textId,
                                    const wchar_t* text) {
  m_progress.Record().SetState(state);
  if (m_lockCount != 0) return;
  Report(TESSOR_CODE_INFO_TEXT, [=](TessorProgressInfo& p) { p.SetText(LoadResourceString(textId, text)); });
}

void CSceneOptimizer::EndSettings() {
  if (m_lockCount == 0) Report(TESSOR_CODE_INFO_END, [](TessorProgressInfo&) {});
}

// ---- the default callback

bool CSceneOptimizer::DefaultProgressCallback(unsigned int code, const TessorProgressInfo& info, void* user) {
  auto* self = static_cast<CSceneOptimizer*>(user);
  if (self == nullptr) return false;
  // Windows belong to the main thread: elsewhere only cancel is answered.
  if (CXThread::GetCurrentThreadID() != info.GetMainOptimizerThreadID())
    return (code & TESSOR_PROGRESS_CANCEL) != 0 && info.GetCancelState();
  return self->m_display.Show(code, info, self->m_progress.Record());
}

// ---- worker and team

namespace {

struct WorkerRecord {
  const std::function<void()>* work = nullptr;
  std::exception_ptr error;
  // Set, under the mutex, once the work has ended.
  std::mutex mutex;
  std::condition_variable ended;
  bool finished = false;

  // Waits at most the pause of a polling loop; whether the work has ended.
  bool WaitForEnd() {
    std::unique_lock<std::mutex> lock(mutex);
    return ended.wait_for(lock, std::chrono::milliseconds(kPollMilliseconds), [this] { return finished; });
  }
};

CXThread* StartThread(XTHREAD_FUNCTION function, void* user) {
  // Normal priority; the thread object deletes itself when the thread ends.
  return CXThread::BeginThread(function, user, 3, 0, 0);
}

std::atomic<OptimizerThreadStarter> g_threadStarter{&StartThread};

// The worker's share of the record: the record lives until both the caller
// and the worker have let it go.
using WorkerShare = std::shared_ptr<WorkerRecord>;

bool WorkerMain(void* user) {
  WorkerShare share = std::move(*static_cast<WorkerShare*>(user));
  delete static_cast<WorkerShare*>(user);
  WorkerRecord* record = share.get();
  try {
    (*record->work)();
  } catch (...) {
    record->error = std::current_exception();
  }
  {
    std::lock_guard<std::mutex> lock(record->mutex);
    record->finished = true;
    record->ended.notify_all();
  }
  return true;
}

}  // namespace

OptimizerThreadStarter SetOptimizerThreadStarter(OptimizerThreadStarter starter) {
  return g_threadStarter.exchange(starter != nullptr ? starter : &StartThread);
}

void CSceneOptimizer::RunInWorker(const std::function<void()>& work, const std::function<void()>& poll) {
  auto record = std::make_shared<WorkerRecord>();
  record->work = &work;
  auto* share = new WorkerShare(record);
  CXThread* thread = g_threadStarter.load()(&WorkerMain, share);
  if (thread == nullptr) {
    // No thread to be had: the work runs here, and the poll reports once.
    WorkerMain(share);
  } else {
    // Every 50 ms, and at once when the work ends.
    while (!record->WaitForEnd()) {
      PollCancel();
      poll();
    }
  }
  poll();
  if (record->error) std::rethrow_exception(record->error);
}

void CSceneOptimizer::RunWorkerOfRun(const std::function<void()>& work, const std::function<void()>& poll,
                                     const std::function<void()>& beforeEnd, bool pollFirst) {
  try {
    if (pollFirst) poll();
    RunInWorker(work, poll);
  } catch (...) {
    if (beforeEnd) beforeEnd();
    Notify(TESSOR_CODE_RUN_END);
    throw;
  }
}

void CSceneOptimizer::ForEachInTeam(int count, const std::function<void(int)>& body) { OMPForEach(count, body); }

std::vector<int> CSceneOptimizer::LargestFirst(const OptimizableObjects& objects) {
  std::vector<std::pair<unsigned int, int>> bySize;
  for (int i = 0; i < int(objects.GetSize()); ++i) {
    const C3DExtObject* object = objects[i].extObject;
    bySize.emplace_back(object != nullptr ? object->GetFaceNbr() : 0u, i);
  }
  if (OMPGetMaxThreadCount() > 1)
    std::stable_sort(bySize.begin(), bySize.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<int> order;
  for (const auto& [faces, i] : bySize) order.push_back(i);
  return order;
}
