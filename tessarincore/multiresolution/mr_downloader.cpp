#include "tessarincore/multiresolution/mr_downloader.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "qorltools/runtime/xexception.h"
#include "tessarincore/multiresolution/mr_reader.h"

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

// Joins every thread (outside the lock: a thread finishing its packet takes
// it), then gives back the shares of the streams left.
void CMRDownloader::StopAll() {
  std::vector<std::unique_ptr<Thread>> threads;
  {
    std::lock_guard<std::recursive_mutex> lock(MRDownloadLock());
    m_stop = true;
    for (auto& t : m_threads) t->changed = true;
    threads.swap(m_threads);
    for (auto& t : m_finished) threads.push_back(std::move(t));
    m_finished.clear();
  }
  for (auto& t : threads) {
    if (!t->thread.joinable()) continue;
    if (t->thread.get_id() == std::this_thread::get_id())
      t->thread.detach();  // the last share went on a thread of the pool
    else
      t->thread.join();
  }
  std::lock_guard<std::recursive_mutex> lock(MRDownloadLock());
  std::map<unsigned int, FileInfo> streams;
  streams.swap(m_streams);
  for (auto& [id, info] : streams) DeleteMe(info.reader);
}

void CMRDownloader::JoinFinished() {
  for (auto& t : m_finished)
    if (t->thread.joinable()) t->thread.join();
  m_finished.clear();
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
    auto t = std::make_unique<Thread>();
    Thread* raw = t.get();
    try {
      // The thread first takes the lock, so it waits until the stream is
      // registered.
      t->thread = std::thread([this, raw] { Run(raw); });
    } catch (...) {
      return nullptr;
    }
    m_threads.push_back(std::move(t));
    chosen = raw;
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
  if (ChooseThread(id, created) == nullptr) return false;
  reader->AddRef();
  m_streams[id] = FileInfo{type, reader, suspended};
  reader->DownloadInitMRFile(type);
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
// steps. A stop request ends the loop between packets.
void CMRDownloader::Run(Thread* self) {
  std::vector<unsigned int> list;
  while (!m_stop) {
    bool anyActive = false;
    {
      std::lock_guard<std::recursive_mutex> lock(MRDownloadLock());
      list = self->streams;
      self->changed = false;
      if (list.empty() || m_stop) {
        // Leave the pool; the thread is joined by the next registration or
        // by shutdown.
        auto it = std::find_if(m_threads.begin(), m_threads.end(), [&](auto& t) { return t.get() == self; });
        if (it != m_threads.end()) {
          m_finished.push_back(std::move(*it));
          m_threads.erase(it);
        }
        return;
      }
    }
    for (unsigned int id : list) {
      if (self->changed || m_stop) break;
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
    if (!anyActive && !self->changed) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::lock_guard<std::recursive_mutex> lock(MRDownloadLock());
  auto it = std::find_if(m_threads.begin(), m_threads.end(), [&](auto& t) { return t.get() == self; });
  if (it != m_threads.end()) {
    m_finished.push_back(std::move(*it));
    m_threads.erase(it);
  }
}
