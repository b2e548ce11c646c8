#include "tessarincore/multiresolution/mr_downloader.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "qorltools/runtime/xexception.h"
#include "qorltools/services/custom_thread.h"
#include "tessarincore/multiresolution/mr_reader.h"

// A download thread: one of the pool's managed threads, which runs the
// rounds over its streams and, at its end, marks its slot ended and deletes
// itself.
class CDownloadMRThread : public CCustomThread {
 public:
  CDownloadMRThread(CMRDownloader* owner, std::shared_ptr<CMRDownloader::Thread> slot)
      : m_owner(owner), m_slot(std::move(slot)) {}

  bool Start() override {
    SetThreadName("MRDWLOAD");
    return CCustomThread::Start();
  }
  bool Run() override {
    m_owner->Run(m_slot.get(), *this);
    return true;
  }
  void Finish() override {
    // A start refused or a body that failed still leaves the pool.
    {
      std::lock_guard<std::recursive_mutex> lock(MRDownloadLock());
      m_owner->LeavePool(m_slot.get());
    }
    const std::lock_guard<std::mutex> lock(m_slot->endLock);
    m_slot->ended = true;
    m_slot->object = nullptr;
    m_slot->endChanged.notify_all();
  }

 private:
  CMRDownloader* m_owner;
  std::shared_ptr<CMRDownloader::Thread> m_slot;
};

std::recursive_mutex& MRDownloadLock() {
  // Never destroyed: readers may give back shares during process exit.
  static std::recursive_mutex* lock = new std::recursive_mutex;
  return *lock;
}

namespace {

CMRDownloader* g_downloader = nullptr;

// Shuts the global downloader down when the process ends.
struct ExitGuard {
  ~ExitGuard() { CMRDownloader::ShutdownGlobalMRDownloader(); }
};

}  // namespace

CMRDownloader* CMRDownloader::GetGlobalMRDownloader() {
  static ExitGuard guard;
  std::lock_guard<std::recursive_mutex> lock(MRDownloadLock());
  if (g_downloader == nullptr) g_downloader = new CMRDownloader;
  return g_downloader;
}

void CMRDownloader::ShutdownGlobalMRDownloader() {
  CMRDownloader* d = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(MRDownloadLock());
    d = g_downloader;
    g_downloader = nullptr;
    if (d == nullptr) return;
    d->m_stop = true;
  }
  d->StopAll();
  d->Delete();
}

CMRDownloader::CMRDownloader() = default;

CMRDownloader::~CMRDownloader() {
  m_stop = true;
  StopAll();
}

void CMRDownloader::AddReference() {
  std::lock_guard<std::recursive_mutex> lock(MRDownloadLock());
  AddRef();
}

bool CMRDownloader::Delete() {
  std::lock_guard<std::recursive_mutex> lock(MRDownloadLock());
  return CInstanciatedObject::Delete();
}

// Asks every thread to stop and waits until each has ended (outside the
// lock: a thread finishing its packet takes it), then gives back the shares
// of the streams left.
void CMRDownloader::StopAll() {
  std::vector<std::shared_ptr<Thread>> threads;
  {
    std::lock_guard<std::recursive_mutex> lock(MRDownloadLock());
    m_stop = true;
    threads = m_threads;
    threads.insert(threads.end(), m_finished.begin(), m_finished.end());
    m_finished.clear();
    for (auto& t : threads) {
      t->changed = true;
      const std::lock_guard<std::mutex> end(t->endLock);
      if (!t->ended && t->object != nullptr) {
        t->object->StopThread();
        t->object->ResumeThread();
      }
    }
  }
  const unsigned long long self = CXThread::GetCurrentThreadID();
  for (auto& t : threads) {
    if (t->threadId == self) continue;  // the last share went on a thread of the pool
    std::unique_lock<std::mutex> end(t->endLock);
    t->endChanged.wait(end, [&] { return t->ended; });
  }
  std::lock_guard<std::recursive_mutex> lock(MRDownloadLock());
  m_threads.clear();
  std::map<unsigned int, FileInfo> streams;
  streams.swap(m_streams);
  for (auto& [id, info] : streams) DeleteMe(info.reader);
}

void CMRDownloader::JoinFinished() { m_finished.clear(); }

void CMRDownloader::LeavePool(Thread* self) {
  auto it = std::find_if(m_threads.begin(), m_threads.end(), [&](auto& t) { return t.get() == self; });
  if (it == m_threads.end()) return;
  m_finished.push_back(std::move(*it));
  m_threads.erase(it);
}

unsigned int CMRDownloader::GetNewMRFileID() {
  std::lock_guard<std::recursive_mutex> lock(MRDownloadLock());
  return m_nextId++;
}

CMRDownloader::Thread* CMRDownloader::FindThread(unsigned int id) {
  for (auto& t : m_threads)
    if (std::find(t->streams.begin(), t->streams.end(), id) != t->streams.end()) return t.get();
  return nullptr;
}

CMRDownloader::Thread* CMRDownloader::ChooseThread(unsigned int id, bool& created) {
  created = false;
  Thread* chosen = nullptr;
  if (m_threads.size() < std::max(1u, m_maxThreads.load())) {
    auto t = std::make_shared<Thread>();
    auto* object = new CDownloadMRThread(this, t);
    t->object = object;
    // Suspended until the stream is registered; the object deletes itself
    // when the thread ends.
    constexpr xThreadPriority kNormalPriority = 3;
    if (CXThread::BeginThread(object, kNormalPriority, CXThread::createSuspended, 0) == nullptr) return nullptr;
    t->threadId = object->GetThreadID();
    m_threads.push_back(t);
    chosen = t.get();
    created = true;
  } else {
    uint64_t best = ~0ull;
    for (auto& t : m_threads) {
      uint64_t load = 0;
      for (unsigned int s : t->streams) {
        auto it = m_streams.find(s);
        if (it != m_streams.end()) load += it->second.reader->GetFileDataSize(it->second.type, 0);
      }
      if (load < best) {
        best = load;
        chosen = t.get();
      }
    }
  }
  if (std::find(chosen->streams.begin(), chosen->streams.end(), id) == chosen->streams.end()) {
    chosen->streams.push_back(id);
    chosen->changed = true;
  }
  return chosen;
}

bool CMRDownloader::AddFile(CMRReader* reader, MRFileType type, bool suspended) {
  if (reader == nullptr || (type != MRFILE_DATA && type != MRFILE_BITMAP)) return false;
  std::lock_guard<std::recursive_mutex> lock(MRDownloadLock());
  if (m_stop || reader->GetFileCount(type, 0) < 1) return false;
  JoinFinished();
  const unsigned int id = reader->GetMRFileID(type);
  if (id == 0 || m_streams.count(id)) return false;
  bool created = false;
  Thread* thread = ChooseThread(id, created);
  if (thread == nullptr) return false;
  reader->AddRef();
  m_streams[id] = FileInfo{type, reader, suspended};
  reader->DownloadInitMRFile(type);
  // The new thread waits on the lock held here until the call ends.
  if (created) thread->object->ResumeThread();
  return true;
}

bool CMRDownloader::CancelFile(unsigned int id) {
  std::lock_guard<std::recursive_mutex> lock(MRDownloadLock());
  auto it = m_streams.find(id);
  if (it == m_streams.end()) return false;
  if (Thread* t = FindThread(id)) {
    t->streams.erase(std::find(t->streams.begin(), t->streams.end(), id));
    t->changed = true;
  }
  CMRReader* reader = it->second.reader;
  m_streams.erase(it);
  DeleteMe(reader);
  return true;
}

bool CMRDownloader::CancelObject(unsigned int, unsigned int) { return false; }

bool CMRDownloader::SuspendFile(unsigned int id) {
  std::lock_guard<std::recursive_mutex> lock(MRDownloadLock());
  auto it = id ? m_streams.find(id) : m_streams.end();
  if (it == m_streams.end()) return false;
  if (!it->second.suspended) {
    it->second.suspended = true;
    if (Thread* t = FindThread(id)) t->changed = true;
  }
  return true;
}

bool CMRDownloader::ResumeFile(unsigned int id) {
  std::lock_guard<std::recursive_mutex> lock(MRDownloadLock());
  auto it = id ? m_streams.find(id) : m_streams.end();
  if (it == m_streams.end()) return false;
  if (it->second.suspended) {
    Thread* t = FindThread(id);
    if (t == nullptr) return false;
    it->second.suspended = false;
    t->changed = true;
  }
  return true;
}

unsigned int CMRDownloader::GetThreadCount() const {
  std::lock_guard<std::recursive_mutex> lock(MRDownloadLock());
  return unsigned(m_threads.size());
}

std::vector<std::vector<unsigned int>> CMRDownloader::GetThreadStreams() const {
  std::lock_guard<std::recursive_mutex> lock(MRDownloadLock());
  std::vector<std::vector<unsigned int>> out;
  for (auto& t : m_threads) out.push_back(t->streams);
  return out;
}

bool CMRDownloader::IsRegistered(unsigned int id) const {
  std::lock_guard<std::recursive_mutex> lock(MRDownloadLock());
  return m_streams.count(id) != 0;
}

// Rounds over the thread's streams, one packet per stream and pass. Suspended
// streams are skipped; a thread whose streams are all suspended waits in short
// steps. A stop request (the downloader's, or the program's to its managed
// threads) ends the loop between packets.
void CMRDownloader::Run(Thread* self, const CCustomThread& thread) {
  std::vector<unsigned int> list;
  auto stopping = [&] { return m_stop || thread.MustTerminate(); };
  while (!stopping()) {
    bool anyActive = false;
    {
      std::lock_guard<std::recursive_mutex> lock(MRDownloadLock());
      list = self->streams;
      self->changed = false;
      if (list.empty() || m_stop) {
        // Leaves the pool at once, so that no stream is given to it after.
        LeavePool(self);
        return;
      }
    }
    for (unsigned int id : list) {
      if (self->changed || stopping()) break;
      CMRReader* reader = nullptr;
      {
        std::lock_guard<std::recursive_mutex> lock(MRDownloadLock());
        auto it = m_streams.find(id);
        if (it == m_streams.end() || it->second.suspended) continue;
        reader = it->second.reader;
        reader->AddRef();  // the thread's own share while it reads
      }
      anyActive = true;
      MRDownloadCode code = MRDOWNLOAD_FAILED;
      try {
        code = reader->DownloadMRFilePacket(id, 0);
      } catch (CXException* e) {
        e->Delete();
      } catch (...) {
      }
      std::lock_guard<std::recursive_mutex> lock(MRDownloadLock());
      if (code != MRDOWNLOAD_MORE) CancelFile(id);
      reader->Delete();
    }
    if (!anyActive && !self->changed) CXThread::SleepCurrentThread(5);
  }
}
