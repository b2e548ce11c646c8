// CSceneOptimizer: the scene-wide driver of the reduction. It holds one
// source scene whose polygon objects are reducible objects, binds each of
// them to itself and its node, fans settings out to all of them (between
// LockInitialization and UnlockInitialization the objects only record their
// settings, and the unlock re-initialises them all in parallel), and reduces
// them all in a worker thread that forks a parallel team, one object per
// iteration, while the calling thread polls every 50 ms.
//
// It owns the progress record and the progress callback through which every
// long operation reports and is cancelled. The record is changed, and the
// callback called, under a nested lock; the cancel state is an atomic that
// any thread may set or read. Without a callback installed by a client the
// default callback drives an information box and a progress window, on the
// thread that constructed the optimizer only; the windows are those the
// front end installs (none without it).
//
// Every operation runs on the calling thread, normally the one that
// constructed the optimizer. During a run the workers reach the optimizer
// only through the progress operations and through reads (flags, node
// selection, the ratio mapping); the source scene and the flags must not
// change while a run is under way.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xstring.h"
#include "tessarincore/decimation/optimize_mode.h"
#include "tessarincore/decimation/optimizer_display.h"
#include "tessarincore/decimation/optimizer_progress.h"
#include "tessarincore/decimation/reduction_sink.h"
#include "tessarincore/decimation/tessor_progress.h"
#include "tessarincore/decimation/tessor_windows.h"

class C3DScene;
class C3DSceneNode;
class C3DObject;
class C3DObjectCreator;
class C3DExtObject;
class CMultiresolutionObject;
class CWnd;

// The low 16 bits are the user settings that SaveFlags and LoadFlags carry;
// the high bits are set by the clients and the optimizer.
enum _SCENEOPTIMIZER_FLAGS : unsigned int {
  // Hidden nodes are left out of the lists built with skip-hidden and of
  // every run.
  SCENEOPTIMIZER_SKIP_HIDDEN = 0x1,
  // With more than one object, each object's ratio is derived from the
  // global ratio through its progressive threshold.
  SCENEOPTIMIZER_PROGRESSIVE = 0x4,
  // The initial geometry is kept apart; the reduction works on a copy, and
  // multiresolution objects keep a link to their reducible object.
  SCENEOPTIMIZER_KEEP_SOURCE = 0x10000,
  // Performed contractions are recorded, and an object's ratio is used as
  // given, without progressive mapping.
  SCENEOPTIMIZER_TRACK_CONTRACTIONS = 0x20000,
  // The optimizer releases the source scene when it replaces, deletes or
  // outlives it.
  SCENEOPTIMIZER_OWNS_SCENE = 0x1000000,
  // Set when SetScene replaced an earlier scene; never cleared.
  SCENEOPTIMIZER_NEW_SCENE = 0x2000000,
};

class CSceneOptimizer : public CReductionSink {
 public:
  // One optimisable node: its multiresolution object (null when it holds
  // none), the reducible object (may be null) and the node.
  struct OptimizableObjectInfo {
    CMultiresolutionObject* mrObject = nullptr;
    C3DExtObject* extObject = nullptr;
    C3DSceneNode* node = nullptr;
  };
  using OptimizableObjects = CXArray<OptimizableObjectInfo>;

  // The objects an operation covers, as bits.
  enum ApplyTo : unsigned int {
    APPLY_TO_ALL = 0,
    APPLY_TO_SELECTION = 1,  // only selected nodes
    APPLY_TO_UNLOCKED = 2,   // multiresolution objects whose ratio is locked are left out
  };

  enum ModifySceneMode : int {
    MODIFY_SCENE_BEGIN = 1,    // an editing command is about to change the source objects
    MODIFY_SCENE_END = 2,      // it ended and changed nothing
    MODIFY_SCENE_CONVERT = 4,  // it ended and may have added objects
  };

  // Flags of Optimize beside those passed on to each object: the given ratio
  // is ignored and each object is reduced to its predicted ratio.
  static constexpr unsigned int OPTIMIZE_PREDICTIVE_RATIO = 0x800;

  // Strings of the progress texts.
  static constexpr unsigned int IDS_INITIALIZING_OPTIMIZATION = 3178;
  static constexpr unsigned int IDS_UPDATING_MATERIALS = 3229;
  static constexpr unsigned int IDS_OBJECTS_OPTIMIZED = 3202;
  static constexpr unsigned int IDS_ELEMENTS_REMOVED = 3167;

  // The engine's object creator of a kind (1: new reducible objects copy
  // the point list, 2: they share it), installed by the engine front end;
  // the caller deletes the creator.
  using ObjectCreatorFactory = C3DObjectCreator* (*)(int kind);
  static ObjectCreatorFactory SetObjectCreatorFactory(ObjectCreatorFactory factory);

  // flags starts the flags word (0 for the optimizer the clients construct).
  explicit CSceneOptimizer(unsigned int flags = 0);
  virtual ~CSceneOptimizer();
  CSceneOptimizer(const CSceneOptimizer&) = delete;
  CSceneOptimizer& operator=(const CSceneOptimizer&) = delete;

  // ---- scenes
  // Binds scene (nothing when it already is the source scene); replacing an
  // earlier scene sets SCENEOPTIMIZER_NEW_SCENE and releases the old one
  // when owned. Every reducible object of the new scene is bound to this
  // optimizer and its node.
  void SetScene(C3DScene& scene, bool owned);
  C3DScene* GetSourceScene() const { return m_srcScene; }
  // Returns the source scene and forgets it; the caller takes it over.
  C3DScene* DetachScene();
  // Releases the source scene when owned, then forgets it.
  void DeleteScene();
  // Releases the multiresolution scene, then DeleteScene.
  void Clean();
  // Gives back what the reductions of the source scene's objects hold
  // (C3DExtObject::ReleaseOptimization), once no further level is asked of
  // them: the geometry reduced in place stays.
  void ReleaseOptimization();
  // Whether the next runs give back each object's reduction structures on
  // the member that reduced it, as soon as it is done (the run is the last
  // one asked of them): the team frees them side by side instead of the
  // caller one object after the other.
  void SetReleaseAfterRun(bool release) { m_releaseAfterRun = release; }
  bool IsNewScene() const { return IsFlagSet(SCENEOPTIMIZER_NEW_SCENE); }
  bool OptimizerHandleDeletion() const { return IsFlagSet(SCENEOPTIMIZER_OWNS_SCENE); }

  // ---- flags, window, callback, threads
  unsigned int GetFlags() const { return m_flags.load(std::memory_order_relaxed); }
  void SetFlag(_SCENEOPTIMIZER_FLAGS f, bool on) { SetFlags(unsigned(f), on); }
  void SetFlags(unsigned int bits, bool on) {
    if (on)
      m_flags.fetch_or(bits, std::memory_order_relaxed);
    else
      m_flags.fetch_and(~bits, std::memory_order_relaxed);
  }
  // True when every bit of f is set.
  bool IsFlagSet(_SCENEOPTIMIZER_FLAGS f) const { return HasFlags(unsigned(f)); }
  bool HasFlags(unsigned int bits) const override { return (GetFlags() & bits) == bits; }
  unsigned int SaveFlags() const { return GetFlags() & 0xFFFFu; }
  // Sets the saved bits of v; never clears any.
  void LoadFlags(unsigned int v) { SetFlags(v & 0xFFFFu, true); }

  void SetOptimizerWnd(CWnd* window) { m_display.SetParent(window); }
  CWnd* GetOptimizerWnd() const { return m_display.GetParent(); }
  // A null callback silences all progress.
  void SetProgressCallback(TessorProgressCallback callback, void* user);
  TessorProgressCallback GetProgressCallback() const { return m_progress.GetCallback(); }
  // The process-wide thread count of parallel teams.
  void SetMaxThreadCount(unsigned int count);
  unsigned int GetMaxThreadCount() const;

  // ---- node selection
  // False only when hidden nodes are skipped and node is hidden.
  bool CanOptimizeNode(const C3DSceneNode* node) const override;
  // Appends the optimisable nodes of the multiresolution scene when there
  // is one, else of the source scene; the array's count.
  int GetOptimizableObjects(OptimizableObjects& objects, unsigned int applyTo, bool skipHidden);

  // ---- scene-wide queries (of the source scene)
  bool ContainMaterialFrontier();
  bool ContainNormalInfo(C3DScene* scene = nullptr);
  bool ContainUVWInfo(C3DScene* scene = nullptr);
  bool ContainVCInfo(C3DScene* scene = nullptr);
  int GetInitialRemovableFacesNumber() { return SumOverNodes(kInitialRemovableFaces); }
  int GetInitialRemovablePointsNumber() { return SumOverNodes(kInitialRemovablePoints); }
  int GetInitialRemovableElementNumber(bool faces) {
    return faces ? GetInitialRemovableFacesNumber() : GetInitialRemovablePointsNumber();
  }
  int GetRemovedFacesNumber() { return SumOverNodes(kRemovedFaces); }
  int GetRemovedPointsNumber() { return SumOverNodes(kRemovedPoints); }
  int GetRemovedElementNumber(bool faces) { return faces ? GetRemovedFacesNumber() : GetRemovedPointsNumber(); }
  int GetSymetricPairsNumber() { return SumOverNodes(kSymmetricPairs); }
  // The OR of the objects' mode words; the default word when there is no
  // scene or the OR is 0.
  OPTIMIZE_MODE_WORD GetOptimizeMode();
  unsigned long long GetOptimizeExtMode() { return GetOptimizeModeOrExtMode(true); }
  // The first object's constraint ratio; -1 without one.
  float GetConstraintRatio();
  // The first object's symmetry tolerance; 0 without one.
  float GetSymetryTolerance();
  // The first value among the objects that is not -1; else 0.
  double GetNormalThreshold();
  float GetUVWTolerance();
  int GetVCTolerance();
  // Progressive ratios are on, a source scene exists and more than one node
  // yields a reducible object.
  bool IsProgressiveRatioEnabled() const;

  // ---- progress: each operation does nothing without a callback, else
  // changes the record and calls the callback under the progress lock.
  void AddProgressPos(unsigned int n) override;
  void AddProgressRange(unsigned int n) override;
  void SetProgressRange(unsigned int minimum, unsigned int maximum);
  void SetProgressPos(unsigned int n);
  // The object count; min, max, pos and the object position go to 0.
  void SetProgressMeshRange(unsigned int count);
  void SetMeshPos(unsigned int n);
  void SetProgressStatus(const CXTString<wchar_t>& text);
  // Only when no initialisation lock is held: shows the information box
  // (with the string id, or without text for -1) or closes it.
  void ShowInformation(bool show, int stringId);
  // Sets the cancel state (no lock, no call); any thread may call it.
  void CancelProgress() { m_progress.Record().SetCancelState(true); }
  // True at once when cancel is set; else asks the callback. Any thread.
  bool CheckCancelButton() override;
  const TessorProgressInfo& GetProgressInfo() const { return m_progress.Record(); }
  // The callback that drives the information box and the progress window;
  // user is the optimizer.
  static bool DefaultProgressCallback(unsigned int code, const TessorProgressInfo& info, void* user);
  // The optimizer's information box and progress window; null when no
  // windows are installed.
  CTessorProgressWindows* GetProgressWindows() { return m_display.GetWindows(); }

  // ---- initialisation lock and settings fan-out
  // Requires a source scene.
  void LockInitialization();
  // Re-initialises every optimisable object in parallel, then gives each
  // object its progressive threshold. Follows a LockInitialization.
  void UnlockInitialization();
  int GetInitializationLockCount() const { return m_lockCount; }
  // Each false without a source scene (nothing sent); true when any object
  // changed.
  bool SetConstraintRatio(float ratio);
  bool SetNormalThreshold(double radians);
  bool SetSymetryTolerance(float tolerance);
  bool SetUVWTolerance(float tolerance);
  bool SetVCTolerance(int tolerance);
  // The whole mode word (or the extended word) on every object.
  bool SetOptimizeMode(OPTIMIZE_MODE_WORD bits, bool on);
  bool SetOptimizeExtMode(unsigned long long bits, bool on);
  // One group of the mode on object, or on every optimisable object in
  // parallel when it is null.
  bool SetOptimizeMode(C3DExtObject* object, OPTIMIZE_MODE mode, bool on);
  bool SelectMaterial(C3DExtObject* object, unsigned int material, bool select);
  void ModifyScene(ModifySceneMode mode);
  // The progressive threshold of an object of points removable points when
  // the largest has largest.
  static double ComputeProgressiveThreshold(int points, int largest);

  // ---- the reduction run
  // Reduces every optimisable object to ratio (or count) under flags; the
  // sum of the objects' removed counts; 0 when a run of this optimizer is
  // under way (cancelled left as it was). Requires a source scene.
  int Optimize(double ratio, bool& cancelled, unsigned int flags);
  bool IsBusy() const { return m_busy.load(std::memory_order_acquire); }
  // The ratio of one object for a global ratio, through its threshold.
  double GetObjectRatioFromGlobalRatio(double ratio, double threshold, unsigned int flags, bool& clamped) const override;
  static double GetObjectRatioFromGlobalRatio(bool progressive, double ratio, double threshold, unsigned int flags,
                                              bool& clamped);
  double ComputePredictiveRatio(C3DObject* object) const;
  // A ratio predicted from the object's border and corner shares.
  static double DefaultPredictiveRatio(C3DObject* object);

  // ---- the multiresolution result scene (result_scene_optimizer.cpp)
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

  // ---- the similarity search (magic_tessor.cpp)
  // Optional parameters of a search.
  // How a search ended, as its parameter record's result holds it.
  enum MagicTessorResult : int {
    MAGIC_FINISHED = 0,
    MAGIC_NOT_STARTED = 1,
    MAGIC_CANCELLED = 3,
    MAGIC_TIMED_OUT = 5,
  };
  struct MagicTessorParams {
    // When set, becomes the optimizer's progress callback (and stays so).
    TessorProgressCallback callback = nullptr;
    void* user = nullptr;
    // Milliseconds after which the search stops; -1: none.
    int timeOut = -1;
    // Measure with the outside comparison program.
    bool useComparisonProgram = false;
    // Written by the search when it does not run to its end (failed to
    // start, cancelled, stopped by the time-out); left as it was on success.
    MagicTessorResult result = MAGIC_FINISHED;
  };
  // Leaves every chosen multiresolution object at the lowest ratio whose
  // distance to its full resolution is below similarity; the point ratio
  // reached (current / maximal points of the searched objects), 1.0 when
  // the search does not start.
  double MagicTessorOptimization(unsigned int flags, double similarity, ApplyTo applyTo,
                                 MagicTessorParams* params = nullptr);
  // The same search over the given objects; 1.0 for an empty array.
  static double MagicTessorOptimization(const CXArray<CMultiresolutionObject*>& objects, unsigned int flags,
                                        double similarity, MagicTessorParams* params = nullptr);
  // The similarity presets (count 4).
  static const double* GetDefaultSimilarityValues(int& count);
  static double GetDefaultSimilarity();
  // The index of the preset nearest to value (a tie keeps the larger
  // similarity); 1 for a value that is not finite.
  static int GetClosestSimilarityIndex(double value);

 protected:
  // ---- the multiresolution result scene
  // Builds the multiresolution scene once (the existing one when there is
  // one); null while busy, without a source scene, after a cancel or when
  // no object yields a multiresolution object.
  C3DScene* ComputeMultiresolutionScene();
  // One object's count; 0 for null.
  static int GetMultiresolutionInfo(MultiresolutionInfo info, const CMultiresolutionObject* object);
  // Shows the source scene's reducible objects as the flags say (restore
  // path).
  C3DScene* RestoreSourceScene(unsigned int flags);

  // The reducible object of node (directly or through a multiresolution
  // object); null for a null node or a hidden one skipped.
  C3DExtObject* GetExtObject(C3DSceneNode* node, bool skipHidden) const;
  CMultiresolutionObject* GetMultiresolutionObject(C3DSceneNode* node, bool skipHidden) const;
  // Appends {null, reducible object, node} for every node of the source
  // scene that yields one; the array's count.
  int GetSrcExtObjects(OptimizableObjects& objects, bool skipHidden) const;
  unsigned long long GetOptimizeModeOrExtMode(bool ext);
  bool SetOptimizeModeOrExtMode(unsigned long long bits, bool ext, bool on);

  C3DScene* GetMultiresolutionScene() const { return m_mrScene; }
  // Takes the scene over (releasing the previous one).
  void SetMultiresolutionScene(C3DScene* scene);
  // Test-and-set of the busy flags; false when already set.
  bool EnterBusy() { return !m_busy.exchange(true, std::memory_order_acq_rel); }
  void LeaveBusy() { m_busy.store(false, std::memory_order_release); }
  bool EnterMagicBusy() { return !m_magicBusy.exchange(true, std::memory_order_acq_rel); }
  void LeaveMagicBusy() { m_magicBusy.store(false, std::memory_order_release); }

  // Runs work on a worker thread (on the calling thread when none can be
  // started) while the calling thread polls: every 50 ms, until the work
  // ends, a pass asks the callback whether to cancel and then calls poll;
  // one last poll follows the end. An exception of work is thrown again
  // here once the worker has ended.
  void RunInWorker(const std::function<void()>& work, const std::function<void()>& poll);
  // RunInWorker for a run that has sent its begin, with a first poll before
  // the work starts when pollFirst is set: when either throws, beforeEnd
  // runs, the run's end goes out and the exception goes on.
  void RunWorkerOfRun(const std::function<void()>& work, const std::function<void()>& poll,
                      const std::function<void()>& beforeEnd = nullptr, bool pollFirst = false);
  // The cancel query of a polling loop: under the lock, the callback's
  // answer to 66 is ORed into the cancel state; nothing once cancelled or
  // without a callback.
  void PollCancel();
  // Runs body(i) for i in [0, count) on a parallel team of the process-wide
  // thread count with a dynamic schedule; the first exception of a body is
  // thrown again once the team has joined (the remaining items are
  // skipped).
  static void ForEachInTeam(int count, const std::function<void(int)>& body);
  // The indices of objects in the order a team takes them: on a team of
  // several, those with the most faces first (in their order among equals),
  // so that no large one is left to end the run alone while the others
  // wait; on one thread, their own order.
  static std::vector<int> LargestFirst(const OptimizableObjects& objects);

  // Holds the progress lock for its lifetime.
  class ProgressScope : public COptimizerProgress::Scope {
   public:
    explicit ProgressScope(const CSceneOptimizer& optimizer) : COptimizerProgress::Scope(optimizer.m_progress) {}
  };
  // Under the progress lock: change(record), then the callback with code;
  // nothing without a callback. The callback's answer.
  template <class Change>
  bool Report(unsigned int code, Change&& change) {
    return m_progress.Report(code, static_cast<Change&&>(change));
  }
  // The callback without the lock (begin and end of a run).
  void Notify(unsigned int code);
  // The record, for the fields a run sets on the calling thread before its
  // begin (state, several objects); every other change goes through Report.
  TessorProgressInfo& ProgressRecord() { return m_progress.Record(); }
  // The progress channel itself.
  COptimizerProgress& Progress() { return m_progress; }
  // The reducible objects of the source scene in node-walk order (each
  // shared object once).
  void ForEachSrcObject(const std::function<void(C3DExtObject*, C3DSceneNode*)>& f) const;
  // The information-box frame of the settings operations: the state, then
  // without an initialisation lock and with a callback the text and 2065;
  // EndSettings sends 33 under the same conditions.
  void BeginSettings(TessorProgressInfo::ProgressState state, unsigned int textId, const wchar_t* text);
  void EndSettings();

 private:
  friend struct MagicTessorSearch;
  struct RunRecord;
  enum SumKind { kInitialRemovableFaces, kInitialRemovablePoints, kRemovedFaces, kRemovedPoints, kSymmetricPairs };
  int SumOverNodes(SumKind kind);
  template <class F>
  bool AnyObject(F&& f);
  template <class Set>
  bool FanOut(Set&& set);
  template <class Op>
  bool OnObjectOrTeam(C3DExtObject* object, Op&& op);

  std::atomic<unsigned int> m_flags;
  COptimizerProgress m_progress;
  C3DScene* m_srcScene = nullptr;
  C3DScene* m_mrScene = nullptr;
  std::atomic<bool> m_busy{false};
  std::atomic<bool> m_magicBusy{false};
  int m_lockCount = 0;
  bool m_releaseAfterRun = false;
  COptimizerDisplay m_display;
};
