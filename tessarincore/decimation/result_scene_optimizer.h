// CResultSceneOptimizer: the scene optimizer with its multiresolution result
// scene. After a complete run with contraction tracking it builds a copy of
// the source scene in which every reducible object is replaced by its
// replayable multiresolution object, serves the source, the result or the
// frozen result (GetScene), and moves the result's objects as a group to a
// ratio or a total count, with their locks and the queries over them.
//
// These operations belong to the scene optimizer itself; they are kept in
// this class beside it until they join its declaration, and use only its
// protected services (busy flag, worker, team, progress reports, the result
// scene slot).
#pragma once

#include "tessarincore/decimation/scene_optimizer.h"

class C3DScene;
class CMultiresolutionObject;

class CResultSceneOptimizer : public CSceneOptimizer {
 public:
  // The counts GetMultiresolutionInfo sums (other values give 0).
  enum MultiresolutionInfo : int {
    MRINFO_MIN_FACES = 0,
    MRINFO_MIN_POINTS = 1,
    MRINFO_MAX_FACES = 2,
    MRINFO_MAX_POINTS = 3,
    MRINFO_CURRENT_FACES = 4,
    MRINFO_CURRENT_POINTS = 5,
  };

  // GetScene's flags.
  enum : unsigned int {
    SCENE_INITIAL = 0x1,         // restore path: the initial geometry shown
    SCENE_RESET = 0x4,           // restore path: each object cleaned and its reduction reset
    SCENE_SOURCE = 0x8,          // the source scene
    SCENE_RESULT = 0x10,         // the multiresolution scene as it is (built when missing)
    SCENE_FROZEN = 0x20,         // the multiresolution scene frozen at its current levels
    SCENE_ANY = 0x40,            // the multiresolution scene if any, else the source; nothing built
    SCENE_COPY = 0x100,          // a copy (with SCENE_SOURCE or SCENE_FROZEN)
    SCENE_RELEASE_SOURCE = 0x200,  // with SCENE_RESULT or SCENE_FROZEN: release an owned source
  };

  // SetMultiresolutionRatio's flags beside the face and point bits 0x10 and
  // 0x20, and MRRATIO_IGNORE_LOCK (0x400): a ratio, or a total count.
  static constexpr unsigned int RATIO_BY_RATIO = 0x1, RATIO_BY_COUNT = 0x2;

  using CSceneOptimizer::CSceneOptimizer;

  // The scene the flags choose; see the flag table. Null when a result was
  // asked for and none could be built (a failed or cancelled build keeps
  // the source scene).
  C3DScene* GetScene(unsigned int flags);
  bool HasMultiresolutionScene() const { return GetMultiresolutionScene() != nullptr; }
  void CleanMultiresolutionScene() { SetMultiresolutionScene(nullptr); }

  // Sets the chosen multiresolution objects to a ratio (clamped to 0..1) or,
  // with RATIO_BY_COUNT, to the ratio whose total target count is count
  // (found by bisection). Locked objects are set only with
  // MRRATIO_IGNORE_LOCK. False without a multiresolution scene.
  bool SetMultiresolutionRatio(double ratio, int count, unsigned int flags, ApplyTo applyTo);
  // Locks or unlocks the chosen multiresolution objects whose state
  // differs; how many changed (0 without the scene).
  int LockOptimizeRatio(bool lock, ApplyTo applyTo);
  bool HasLockedRatio();
  // Whether the chosen objects were last set to one known ratio (true
  // without the scene or with one object).
  bool HasSameRatio(ApplyTo applyTo);
  // The sum of one count over the chosen objects; 0 without the scene.
  int GetMultiresolutionInfo(MultiresolutionInfo info, ApplyTo applyTo);
  // APPLY_TO_SELECTION when some but not all of the multiresolution or
  // reducible objects' nodes are selected, else APPLY_TO_ALL.
  ApplyTo GetApplyToMode();
  // The largest progressive threshold of the chosen reducible objects (see
  // the rules in the source).
  double GetMaxThresholdFromSelection(ApplyTo applyTo);

 protected:
  // Builds the multiresolution scene once (the existing one when there is
  // one); null while busy, without a source scene, after a cancel or when
  // no object yields a multiresolution object.
  C3DScene* ComputeMultiresolutionScene();
  // One object's count; 0 for null.
  static int GetMultiresolutionInfo(MultiresolutionInfo info, const CMultiresolutionObject* object);
  // Shows the source scene's reducible objects as the flags say (restore
  // path).
  C3DScene* RestoreSourceScene(unsigned int flags);
};
