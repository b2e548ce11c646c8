// The progress lock is an OpenMP nested lock. Under ThreadSanitizer it is a
// standard recursive mutex instead, as the team of the parallel loops is
// made of standard threads there (OMPForEach): the OpenMP run time is not
// instrumented, and the sanitizer would not see the ordering its locks
// give.
#include "tessarincore/decimation/optimizer_progress.h"

#include <omp.h>

#include <mutex>

#include "qorltools/services/worker_count.h"

struct COptimizerProgress::Lock {
#ifdef TESSARIN_STD_TEAM
  std::recursive_mutex mutex;
  void Acquire() { mutex.lock(); }
  void Release() { mutex.unlock(); }
#else
  omp_nest_lock_t lock;
  Lock() { omp_init_nest_lock(&lock); }
  ~Lock() { omp_destroy_nest_lock(&lock); }
  void Acquire() { omp_set_nest_lock(&lock); }
  void Release() { omp_unset_nest_lock(&lock); }
#endif
};

COptimizerProgress::COptimizerProgress(TessorProgressCallback callback, void* user)
    : m_callback(callback), m_user(user), m_lock(new Lock) {}

COptimizerProgress::~COptimizerProgress() { delete m_lock; }

COptimizerProgress::Scope::Scope(const COptimizerProgress& progress) : m_progress(progress) {
  m_progress.m_lock->Acquire();
}

COptimizerProgress::Scope::~Scope() { m_progress.m_lock->Release(); }

bool COptimizerProgress::CheckCancel() {
  if (m_record.GetCancelState()) return true;
  if (m_callback == nullptr) return false;
  Scope scope(*this);
  if (m_callback(TESSOR_CODE_CANCEL, m_record, m_user)) m_record.SetCancelState(true);
  return m_record.GetCancelState();
}
