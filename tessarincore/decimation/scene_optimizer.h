// CSceneOptimizer: what a reducible object asks of the scene optimizer that
// drives it: the optimizer's flags (whether it keeps the initial geometry
// apart, whether it records contractions), whether a node may be
// optimised, the ratio mapping, progress, and whether the user asked to
// cancel. The scene optimizer proper derives from it.
#pragma once

#include <atomic>
#include <cstdint>

class C3DSceneNode;

// Bits of the optimizer's flags word that reducible objects read.
enum _SCENEOPTIMIZER_FLAGS : unsigned int {
  // The initial geometry is kept apart; the reduction works on a copy.
  SCENEOPTIMIZER_KEEP_SOURCE = 0x10000,
  // Performed contractions are recorded.
  SCENEOPTIMIZER_TRACK_CONTRACTIONS = 0x20000,
};

class CSceneOptimizer {
 public:
  explicit CSceneOptimizer(unsigned int flags = 0) : m_flags(flags) {}
  virtual ~CSceneOptimizer() {}
  CSceneOptimizer(const CSceneOptimizer&) = delete;
  CSceneOptimizer& operator=(const CSceneOptimizer&) = delete;

  unsigned int GetFlags() const { return m_flags; }
  bool IsFlagSet(_SCENEOPTIMIZER_FLAGS f) const { return (m_flags & f) != 0; }
  void SetFlags(unsigned int flags, bool on) { m_flags = on ? (m_flags | flags) : (m_flags & ~flags); }

  // Whether the node's object takes part in the reduction.
  virtual bool CanOptimizeNode(const C3DSceneNode*) const { return true; }
  // The ratio of one object for a global ratio (the scene optimizer's
  // mapping through the object's progressive threshold); here the identity.
  virtual double GetObjectRatioFromGlobalRatio(double ratio, double /*threshold*/, unsigned int /*flags*/,
                                               bool& /*scratch*/) const {
    return ratio;
  }
  // Progress: a range of work opened and work done, in the units the
  // contraction loop counts.
  virtual void AddProgressRange(long long n) { m_range.fetch_add(n, std::memory_order_relaxed); }
  virtual void AddProgressPos(long long n) { m_pos.fetch_add(n, std::memory_order_relaxed); }
  long long GetProgressRange() const { return m_range.load(std::memory_order_relaxed); }
  long long GetProgressPos() const { return m_pos.load(std::memory_order_relaxed); }
  // The cancel state, which any thread may set.
  bool CheckCancelButton() const { return m_cancel.load(std::memory_order_relaxed); }
  void Cancel(bool on) { m_cancel.store(on, std::memory_order_relaxed); }

 private:
  unsigned int m_flags;
  std::atomic<bool> m_cancel{false};
  std::atomic<long long> m_range{0}, m_pos{0};
};
