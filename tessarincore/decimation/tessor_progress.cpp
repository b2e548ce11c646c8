/*
 * Constructs, copies, moves and resets the progress record, with the copies and moves all passing
 * through one member-by-member routine. A new record takes the current thread as its main thread,
 * while a copied one keeps the source's.
 */
#include "tessarincore/decimation/tessor_progress.h"

#include <utility>

#include "qorltools/runtime/xthread.h"

TessorProgressInfo::TessorProgressInfo() : m_mainThreadId(CXThread::GetCurrentThreadID()) {}

TessorProgressInfo::TessorProgressInfo(const CXTString<wchar_t>& text, LogLevel level, bool replaceLastLine,
                                       ProgressState state)
    : TessorProgressInfo() {
  m_text = text, m_logLevel = level, m_replaceLastLine = replaceLastLine, m_state = state;
}

TessorProgressInfo::TessorProgressInfo(const TessorProgressInfo& other) { CopyFrom(other); }

TessorProgressInfo::TessorProgressInfo(TessorProgressInfo&& other) noexcept {
  // Copies everything, text included, then takes over the source's text.
  CopyFrom(other);
  m_text = std::move(other.m_text);
}

TessorProgressInfo& TessorProgressInfo::operator=(const TessorProgressInfo& other) {
  if (this != &other) CopyFrom(other);
  return *this;
}

TessorProgressInfo& TessorProgressInfo::operator=(TessorProgressInfo&& other) noexcept {
  if (this != &other) {
    CopyFrom(other);
    m_text = std::move(other.m_text);
  }
  return *this;
}

// Written out by hand because the atomic cancel flag cannot be copied by default; a new member
// must be added here too, or copies, moves and Reset will miss it.
void TessorProgressInfo::CopyFrom(const TessorProgressInfo& other) {
  m_cancel.store(other.GetCancelState(), std::memory_order_relaxed);
  m_severalObjects = other.m_severalObjects;
  m_mainThreadId = other.m_mainThreadId;
  m_text = other.m_text;
  m_objectPos = other.m_objectPos, m_objectCount = other.m_objectCount;
  m_min = other.m_min, m_max = other.m_max, m_pos = other.m_pos;
  m_state = other.m_state, m_logLevel = other.m_logLevel;
  m_replaceLastLine = other.m_replaceLastLine;
}

// Also makes the calling thread the main thread of the record.
void TessorProgressInfo::Reset() { *this = TessorProgressInfo(); }
