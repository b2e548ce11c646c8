// The progress channel of one scene optimizer: the progress record, the
// callback with its user value, and the progress lock, the innermost lock
// of the optimizer, around the record and every callback call. The lock is
// nested, so that a callback may report again on the same thread.
#pragma once

#include "tessarincore/decimation/tessor_progress.h"

class COptimizerProgress {
 public:
  COptimizerProgress(TessorProgressCallback callback, void* user);
  ~COptimizerProgress();
  COptimizerProgress(const COptimizerProgress&) = delete;
  COptimizerProgress& operator=(const COptimizerProgress&) = delete;

  // A null callback silences all progress.
  void SetCallback(TessorProgressCallback callback, void* user) { m_callback = callback, m_user = user; }
  TessorProgressCallback GetCallback() const { return m_callback; }
  bool HasCallback() const { return m_callback != nullptr; }

  // The record. Changes that others may see go through Report or happen
  // inside a Scope; a run sets its first fields on the calling thread
  // before its begin.
  TessorProgressInfo& Record() { return m_record; }
  const TessorProgressInfo& Record() const { return m_record; }

  // Holds the progress lock for its lifetime.
  class Scope {
   public:
    explicit Scope(const COptimizerProgress& progress);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    const COptimizerProgress& m_progress;
  };

  // The callback with code and the record, the lock held by the caller (or
  // not needed: the begin and end of a run); false without a callback.
  bool Call(unsigned int code) { return m_callback != nullptr && m_callback(code, m_record, m_user); }
  // Under the lock: change(record), then the callback with code; nothing
  // without a callback. The callback's answer.
  template <class Change>
  bool Report(unsigned int code, Change&& change) {
    if (m_callback == nullptr) return false;
    Scope scope(*this);
    change(m_record);
    return Call(code);
  }
  // True at once when the cancel state is set; else, under the lock, the
  // callback's answer to the cancel question is ORed into it.
  bool CheckCancel();

 private:
  struct Lock;
  TessorProgressInfo m_record;
  TessorProgressCallback m_callback;
  void* m_user;
  Lock* m_lock;
};
