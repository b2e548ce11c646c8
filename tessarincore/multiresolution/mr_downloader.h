// CMRDownloader: the process-wide pool of download threads that moves the
// streams of multiresolution readers forward. A reader registers a stream
// (its data, type 1, or its bitmaps, type 2); the stream goes to one of at
// most four threads (a new one while the pool is not full, else the thread
// whose streams total the fewest bytes); each thread asks each of its
// readers for one packet in turn until the stream finishes or fails, then
// drops it. A thread whose streams are all gone ends.
//
// Lifetime: every share of the downloader and of the readers it serves is
// taken and given back under one process-lifetime lock. A registered stream
// holds a share of its reader, and a thread holds another share while it
// reads a packet, so a reader is never destroyed under a running packet.
// Shutdown (explicit, or at process exit) asks every thread to stop, joins
// them, and only then drops the streams and the downloader.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "qorltools/runtime/element_array.h"
#include "tessarincore/multiresolution/mr_manager.h"

class CMRReader;
class CCustomThread;
class CDownloadMRThread;

// The one lock of the downloaders and of reader shares.
std::recursive_mutex& MRDownloadLock();

class CMRDownloader : public CInstanciatedObject {
 public:
  // The process's downloader, created on the first call; after shutdown a
  // new one is created. Callers that keep it take a share (AddReference).
  static CMRDownloader* GetGlobalMRDownloader();
  // Stops and joins every thread of the global downloader, drops its
  // streams and gives back the global share. Run at process exit too.
  static void ShutdownGlobalMRDownloader();

  void AddReference();
  bool Delete() override;

  bool AddFile(CMRReader* reader, MRFileType type, bool suspended);
  bool CancelFile(unsigned int id);
  bool CancelObject(unsigned int id, unsigned int objectId);
  bool SuspendFile(unsigned int id);
  bool ResumeFile(unsigned int id);
  unsigned int GetNewMRFileID();
  unsigned int GetMaxThreads() const { return m_maxThreads; }
  void SetMaxThreads(unsigned int n) { m_maxThreads = n; }
  unsigned int GetHttpPacketSize() const { return m_packetSize; }
  void SetHttpPacketSize(unsigned int size) {
    if (size > 65536) m_packetSize = size;
  }
  // Running threads, and the streams each serves (for tests and tools).
  unsigned int GetThreadCount() const;
  std::vector<std::vector<unsigned int>> GetThreadStreams() const;
  bool IsRegistered(unsigned int id) const;

 protected:
  CMRDownloader();
  ~CMRDownloader() override;

 private:
  struct FileInfo {
    MRFileType type;
    CMRReader* reader;
    bool suspended;
  };
  // One thread of the pool, shared by the downloader and the thread
  // object, which deletes itself when its thread ends.
  struct Thread {
    std::vector<unsigned int> streams;
    std::atomic<bool> changed{false};
    CDownloadMRThread* object = nullptr;  // valid until ended
    unsigned long long threadId = 0;
    std::mutex endLock;
    std::condition_variable endChanged;
    bool ended = false;
  };
  friend class CDownloadMRThread;

  // Chooses the thread for a stream (a new one, suspended, while the pool
  // is below its maximum); null when a thread cannot be started.
  Thread* ChooseThread(unsigned int id, bool& created);
  Thread* FindThread(unsigned int id);
  void Run(Thread* self, const CCustomThread& thread);
  // Leaves the pool; under the lock.
  void LeavePool(Thread* self);
  // Forgets the threads that left the pool; under the lock.
  void JoinFinished();
  void StopAll();

  unsigned int m_nextId = 1;
  std::atomic<unsigned int> m_packetSize{65536};
  std::atomic<unsigned int> m_maxThreads{4};
  std::vector<std::shared_ptr<Thread>> m_threads;
  std::vector<std::shared_ptr<Thread>> m_finished;
  std::map<unsigned int, FileInfo> m_streams;
  std::atomic<bool> m_stop{false};
};
