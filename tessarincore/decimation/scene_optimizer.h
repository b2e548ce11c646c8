// CSceneOptimizer: what a reducible object asks of the scene optimizer that
// drives it: the optimizer's flags (whether it keeps the initial geometry
// apart, whether it records contractions), whether a node may be
// optimised, and whether the user asked to cancel.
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
  // The cancel state, which any thread may set.
  bool CheckCancelButton() const { return m_cancel.load(std::memory_order_relaxed); }
  void Cancel(bool on) { m_cancel.store(on, std::memory_order_relaxed); }

 private:
  unsigned int m_flags;
  std::atomic<bool> m_cancel{false};
};
