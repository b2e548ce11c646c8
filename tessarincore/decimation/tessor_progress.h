// The progress record of the engine's long operations and the callback that
// shows it and answers cancel queries.
//
// A code word names the display in its low four bits (1 information box,
// 2 progress window, 4 batch log) and in the others what changed or what is
// asked; one call may carry several bits, handled in this order: begin,
// end, range, object count, object position, pos, text, cancel query.
#pragma once

#include <atomic>
#include <cstdint>

#include "qorltools/runtime/xstring.h"

enum : unsigned int {
  TESSOR_DISPLAY_INFOBOX = 0x1,
  TESSOR_DISPLAY_PROGRESS = 0x2,
  TESSOR_DISPLAY_BATCHLOG = 0x4,
  TESSOR_DISPLAY_MASK = 0xF,
  TESSOR_PROGRESS_BEGIN = 0x10,
  TESSOR_PROGRESS_END = 0x20,
  TESSOR_PROGRESS_CANCEL = 0x40,        // cancel query: the answer is the cancel state
  TESSOR_PROGRESS_RANGE = 0x80,         // min and max changed
  TESSOR_PROGRESS_OBJECT_COUNT = 0x100,
  TESSOR_PROGRESS_POS = 0x200,
  TESSOR_PROGRESS_OBJECT_POS = 0x400,
  TESSOR_PROGRESS_TEXT = 0x800,
};

// The code words the engine sends.
enum : unsigned int {
  TESSOR_CODE_RUN_BEGIN = 18,
  TESSOR_CODE_RUN_END = 34,
  TESSOR_CODE_OBJECT_COUNT = 258,
  TESSOR_CODE_RANGE = 130,
  TESSOR_CODE_ADD_POS = 514,
  TESSOR_CODE_SET_POS = 642,
  TESSOR_CODE_OBJECT_POS = 1026,
  TESSOR_CODE_STATUS = 2050,
  TESSOR_CODE_CANCEL = 66,
  TESSOR_CODE_INFO_TEXT = 2065,
  TESSOR_CODE_INFO_BEGIN = 17,
  TESSOR_CODE_INFO_END = 33,
  TESSOR_CODE_LOG_BEGIN = 20,
  TESSOR_CODE_LOG_END = 36,
  TESSOR_CODE_LOG_TEXT = 2052,
  TESSOR_CODE_LOG_CANCEL = 68,
};

class TessorProgressInfo {
 public:
  enum ProgressState : int {
    PROGRESS_NONE = 0,
    PROGRESS_SETTINGS = 1,
    PROGRESS_OPTIMIZE = 2,
    PROGRESS_MULTIRESOLUTION = 3,
    PROGRESS_MATERIAL = 4,
    PROGRESS_MAGIC = 6,
    PROGRESS_LOG = 7,     // a log line of the batch engine
    PROGRESS_STATUS = 8,  // a status line of the batch engine, shown and not logged
  };
  enum LogLevel : int {
    LOG_NONE = 0,
    LOG_INFORMATION = 1,
    LOG_WARNING = 2,
    LOG_ERROR = 3,
  };

  // Everything 0, false or empty but the object count (1); stamped with the
  // calling thread's id.
  TessorProgressInfo();
  TessorProgressInfo(const CXTString<wchar_t>& text, LogLevel level, bool replaceLastLine, ProgressState state);
  // Field by field, the thread id included.
  TessorProgressInfo(const TessorProgressInfo& other);
  TessorProgressInfo(TessorProgressInfo&& other) noexcept;
  TessorProgressInfo& operator=(const TessorProgressInfo& other);
  TessorProgressInfo& operator=(TessorProgressInfo&& other) noexcept;
  ~TessorProgressInfo() = default;

  // Every field back to its first value; the stamp becomes the calling
  // thread's.
  void Reset();

  // The cancel state may be read and set from any thread.
  bool GetCancelState() const { return m_cancel.load(std::memory_order_acquire); }
  void SetCancelState(bool cancel) { m_cancel.store(cancel, std::memory_order_release); }

  bool IsSeveralObjects() const { return m_severalObjects; }
  void SetSeveralObjects(bool several) { m_severalObjects = several; }
  unsigned long long GetMainOptimizerThreadID() const { return m_mainThreadId; }
  void SetMainOptimizerThreadID(unsigned long long id) { m_mainThreadId = id; }
  const CXTString<wchar_t>& GetText() const { return m_text; }
  void SetText(const CXTString<wchar_t>& text) { m_text = text; }
  int GetObjectPos() const { return m_objectPos; }
  void SetObjectPos(int pos) { m_objectPos = pos; }
  int GetObjectCount() const { return m_objectCount; }
  void SetObjectCount(int count) { m_objectCount = count; }
  int GetMin() const { return m_min; }
  int GetMax() const { return m_max; }
  void SetRange(int minimum, int maximum) { m_min = minimum, m_max = maximum; }
  int GetPos() const { return m_pos; }
  void SetPos(int pos) { m_pos = pos; }
  ProgressState GetState() const { return m_state; }
  void SetState(ProgressState state) { m_state = state; }
  LogLevel GetLogLevel() const { return m_logLevel; }
  void SetLogLevel(LogLevel level) { m_logLevel = level; }
  bool ReplaceLastLogLine() const { return m_replaceLastLine; }
  void SetReplaceLastLogLine(bool replace) { m_replaceLastLine = replace; }

 private:
  void CopyFrom(const TessorProgressInfo& other);

  std::atomic<bool> m_cancel{false};
  bool m_severalObjects = false;
  unsigned long long m_mainThreadId = 0;
  CXTString<wchar_t> m_text;
  int m_objectPos = 0;
  int m_objectCount = 1;
  int m_min = 0;
  int m_max = 0;
  int m_pos = 0;
  ProgressState m_state = PROGRESS_NONE;
  LogLevel m_logLevel = LOG_NONE;
  bool m_replaceLastLine = false;
};

// The answer matters only for cancel queries (true: cancel).
using TessorProgressCallback = bool (*)(unsigned int code, const TessorProgressInfo& info, void* user);
