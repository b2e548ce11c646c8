// What a reducible object asks of the optimizer that runs it and what it
// reports to it, through one narrow interface: whether a node may be
// reduced, the optimizer's flags, the object's share of a global ratio,
// progress ranges and positions, and the cancel question. The scene
// optimizer is one; the preparation and the contraction loop know no more
// of it than this.
#pragma once

class C3DSceneNode;

class CReductionSink {
 public:
  virtual ~CReductionSink() = default;

  // Whether the node's object takes part in reductions.
  virtual bool CanOptimizeNode(const C3DSceneNode* node) const = 0;
  // Whether every bit of bits is set in the optimizer's flags word.
  virtual bool HasFlags(unsigned int bits) const = 0;
  // The object's ratio for a global ratio, from its progressive threshold
  // and the reduction's flags; clamped says whether it was held to a bound.
  virtual double GetObjectRatioFromGlobalRatio(double ratio, double threshold, unsigned int flags,
                                               bool& clamped) const = 0;
  // n more units of work to come, and n units done.
  virtual void AddProgressRange(unsigned int n) = 0;
  virtual void AddProgressPos(unsigned int n) = 0;
  // Whether the run is being cancelled.
  virtual bool CheckCancelButton() = 0;

 protected:
  CReductionSink() = default;
  CReductionSink(const CReductionSink&) = default;
  CReductionSink& operator=(const CReductionSink&) = default;
};
