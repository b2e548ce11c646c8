// C3DExtObject: the reducible form of a polygon object. Beside the
// geometry it shows (the base's lists) it keeps the initial geometry it was
// built from and the optimised geometry that contractions rewrite, one
// error quadric per optimised point (in the extended point list), the cost
// records with their heap and edge index, the settings of the reduction,
// counters, and the links to its scene optimizer and node.
//
// One object is worked on by one thread at a time: costing writes into the
// object's scratch fields.
#pragma once

#include <memory>

#include "3dqorl/objects/geom_object.h"
#include "3dqorl/geometry/symmetry_map.h"
#include "tessarincore/decimation/contraction_check.h"
#include "tessarincore/decimation/cost_list.h"
#include "tessarincore/decimation/ext_point.h"
#include "tessarincore/decimation/pair_cost.h"
#include "tessarincore/decimation/reduction_settings.h"
#include "tessarincore/decimation/scene_optimizer.h"

class C3DSceneNode;
class CTrackContractions;
class CSpecNormalChannel;
class CMultiresolutionObject1;

// One share of a shared object, given back with DeleteMe.
struct CReleaseShared {
  void operator()(CInstanciatedObject* object) const { DeleteMe(object); }
};
template <class T>
using CSharedRef = std::unique_ptr<T, CReleaseShared>;

class C3DExtObject : public C3DObject, public CReductionSettings<C3DExtObject> {
  XDECLARE_CREATABLE_CLASS(C3DExtObject)
  friend class CReductionSettings<C3DExtObject>;

 public:
  C3DExtObject();
  // Takes over the caller's references: faces and points become both the
  // displayed and the initial lists, trimmed to their size; so do the
  // channels when given (else the set the base made).
  C3DExtObject(C3DPointList* points, C3DFaceList* faces, CDependentChannels* channels);

  // The base operation on the initial list (even while the optimised one is
  // shown), then the new list becomes the initial one, trimmed.
  void SetFaceList(C3DFaceList* faces, bool release) override;
  void SetPointList(C3DPointList* points, bool release) override;
  void SetChannels(CDependentChannels* channels, bool release) override;

  // Binds the object to its optimizer and node, once. An optimizer that
  // keeps the initial geometry apart gets new empty optimised lists;
  // otherwise the initial lists are shared and reduced in place (a plain
  // initial point list is first replaced by an extended copy).
  void SetOptimizer(CSceneOptimizer& optimizer, C3DSceneNode* node);
  // Shows the optimised or the initial geometry; only while the optimizer
  // keeps the initial geometry apart (false otherwise). The result is
  // whether the optimised points were shown before. Shows the initial
  // geometry while the modify counter is above 0.
  bool PrepareDisplayedObject(bool optimised);

  // The displayed point list when it holds extended points, else null.
  CExtPointList* GetPointList() const { return dynamic_cast<CExtPointList*>(m_points); }
  C3DSceneNode* GetNode() const { return m_node; }
  CSceneOptimizer* GetOptimizer() const { return m_optimizer; }
  CTrackContractions* GetTrackInfo() const { return m_track; }
  CExtPointList* GetOptimizedPointList() const { return m_optPoints; }
  C3DFaceList* GetOptimizedFaceList() const { return m_optFaces; }
  CDependentChannels* GetOptimizedChannels() const { return m_optChannels; }
  C3DPointList* GetInitialPointList() const { return m_initialPoints; }
  C3DFaceList* GetInitialFaceList() const { return m_initialFaces; }
  CDependentChannels* GetInitialChannels() const { return m_initialChannels; }
  const COrderedCostList& GetCostList() const { return m_costs; }
  double GetLastRatio() const { return m_lastRatio; }

  // The counters, 0 while the optimizer refuses the node or the selection
  // is not applied.
  int GetInitialRemovablePointsNumber() const { return Counted(m_initialRemovablePoints); }
  int GetInitialRemovableFacesNumber() const { return Counted(m_initialRemovableFaces); }
  int GetRemovedPointsNumber() const { return Counted(m_removedPoints); }
  int GetRemovedFacesNumber() const { return Counted(m_removedFaces); }

  // What the initial channels hold.
  bool ContainMaterialFrontier() const { return m_materialFrontier; }
  bool ContainNormalInfo() const;
  bool ContainUVWInfo() const;
  bool ContainVCInfo() const;
  bool ContainSelection() const { return true; }

  // Drops everything built from the settings (optimised geometry, cost
  // structures, working symmetry map), keeping the preparation.
  void InvalidateOptimization();
  // Builds what is missing: optimised geometry and counts, then (unless
  // countsOnly) quadrics and cost structures. False on a cancel.
  bool InitOptimization(bool countsOnly);
  // Drops the preparation too and prepares again (counts only).
  void ResetOptimization();
  // Gives the memory of a finished reduction back: cost records, heap,
  // index and point graph. The reduced geometry, the counts and the log
  // stay; a later, lower target costs the pairs of the geometry as it
  // stands again, so it need not give what one reduction would.
  void ReleaseOptimization();

  // Reduces the object to a target: a ratio of its removable points or
  // faces to keep (flags bit 0x1) or a count to keep; points (flags 0x20)
  // or faces. Continues a reduction towards a lower target; a higher target
  // restarts from the initial geometry when it is kept apart, and is
  // refused (IsTargetRefused) when the object is reduced in place. The
  // number of removed points or faces; 0 when nothing was done, on a failed
  // initialisation or a cancel (cancelled set).
  int Optimize(double ratio, bool& cancelled, unsigned int flags);
  bool IsTargetRefused() const { return m_targetRefused; }
  // A cancel of an in-place reduction leaves what was contracted.
  bool IsPartlyReduced() const { return m_partlyReduced; }
  // Applies one contraction of removed into kept to the optimised faces:
  // the faces holding both collapse, the faces of removed take kept. The
  // number of collapsed faces.
  unsigned int ReplacePointInFaceList(unsigned int removed, unsigned int kept, const CContractionCost* record);
  // Heap slots, index against heap, no record on a removed point.
  bool CheckInvariants() const;
  // The same, in time of the point's degree, for the faces around a point
  // and their edges: what a contraction changed.
  bool CheckInvariantsAround(int point) const;

  // Bracket a change of the initial lists: the initial geometry is shown
  // meanwhile; at the outermost end the preparation is redone when asked.
  void BeginModifyInitialObject();
  void EndModifyInitialObject(bool reinitialise);
  int GetModifyCount() const { return m_modifyCount; }

  // ---- the result as a multiresolution object (ext_object_multires.cpp)
  // The reduced object ordered from coarse to fine with the log renumbered
  // to it; this object's optimisation is released (its geometry too, when
  // the optimizer does not keep the initial geometry apart). Null when the
  // optimizer refuses the node, without tracking or optimised geometry, and
  // on a cancel (cancelled set, this object left as it was).
  // With keepGeometry this object keeps its lists in every case (only its
  // optimisation is invalidated), so that nothing of it is lost when the
  // caller gives the result up.
  CMultiresolutionObject1* GetMultiresolutionObject(bool& cancelled, bool keepGeometry = false);
  // The data block that rebuilds the result from the unreduced object
  // ('HEAD', 'TRCK', and with extended mode bit 0 'PORD', 'FORD', 'TRDA');
  // the caller frees it with FreeMultiresolutionData. This object keeps its
  // geometry and must be initialised again before another reduction. False
  // without a log, when the object cannot be built and for an empty or
  // oversized log.
  bool GetMultiresolutionData(void*& data, uint32_t& size);
  // Rebuilds a multiresolution object from a polygon object and a block
  // (which the function takes over and frees); the object is cleaned,
  // triangulated and reordered as recorded and shares its lists with the
  // result. Null, the object unchanged, on any failure.
  static CMultiresolutionObject1* SetMultiresolutionData(C3DObject* object, void* data, uint32_t size,
                                                         unsigned int modeMask);
  static void* AllocMultiresolutionData(uint32_t size);
  static void FreeMultiresolutionData(void* data);

 protected:
  ~C3DExtObject() override;

  // Validates a log against an object before any replay: every point and
  // face index, corner nibble and channel index; the texture records of
  // channels the object lacks and the normal records of normals it lacks
  // are filtered out (the log replaced by the filtered one).
  static bool CheckMultiresolutionData(C3DObject* object, CTrackContractions*& log);

  void InitObject();
  // Releases every owned structure.
  void CleanObject();
  // Prepares the initial geometry once: cleans it, drops degenerate
  // triangles and the channels the reduction will not carry, and classifies
  // the points (material frontier, border, corner, coplanar). False when it
  // was already prepared.
  bool CleanAndPrepareObject();
  // Builds the optimised geometry when it is missing (a copy under an
  // optimizer that keeps the initial geometry apart, triangulated when some
  // face has more than three corners); true when it did.
  bool InitOptimizedFacesAndPoints();
  // ---- constraints
  // The feature flags of the initial points, each once per setting change
  // (false when already done): texture seams, colour breaks, normal breaks
  // and the symmetry pairs.
  bool InitUVWFlags();
  bool InitVCFlags();
  bool InitNormalFlags();
  bool InitSymetryMap();
  // The selection marks of points (0x1000000 selected, 0x4000000
  // constrained, 0x2000000 protected) and faces (0x1000000 some corner,
  // 0x2000000 every corner selected); false when already applied.
  bool InitSelectionMode(C3DFaceList& faces, C3DPointList& points);
  void SetSelectedPoints(C3DPointList& points, C3DFaceList& faces);
  void SetSelectedFaces(C3DPointList& points, C3DFaceList& faces);
  // The marks one point gets from its properties f under mode.
  static unsigned int SelectionMarks(OPTIMIZE_MODE_WORD mode, unsigned int f, bool ownMirror);
  // Constraint planes of protected features into the optimised points'
  // quadrics: one per feature edge and face, weighted per end.
  void InitConstraints(C3DFaceList* faces);

 public:
  // The number of distinct mirrored edges of the initial faces (0 without a
  // symmetry plane).
  int GetSymetricPairsNumber();
  const C3DPointSymetryMap* GetSymmetryPairs() const { return m_symmetryPairs; }

 protected:

  // ---- quadrics and placements
  // Quadrics of the optimised points from faces; degenerate faces are
  // marked removed, and when there were any the object is cleaned, the
  // point graph rebuilt and the removable counts recomputed.
  void InitPointsQuadric(C3DFaceList* faces);
  double ComputePointCost(const CSymMatrix& q, const C3DTPoint<float>& p) const {
    return CQuadricPlacement::ComputePointCost(q, p);
  }
  bool InverseExist(const CSymMatrix& q, C3DTPoint<float>& out) { return m_costing.placement.InverseExist(q, out); }
  bool FindBestPosOnLine(const CSymMatrix& q, const C3DExtPoint& first, const C3DExtPoint& second,
                         CInitialCost* record) {
    return m_costing.placement.FindBestPosOnLine(q, first, second, record);
  }
  // What the costing reads of this object.
  CPairCostContext CostContext() const;

  // Whether the initial channels hold a channel of the type (1, 4 or 64).
  bool HasModeChannel(unsigned int type) const;

 private:
  int Counted(int value) const;
  bool KeepsSource() const {
    return m_sink != nullptr && m_sink->HasFlags(SCENEOPTIMIZER_KEEP_SOURCE);
  }
  void RecountRemovable();
  // Marks removed the triangles two of whose corners coincide at the scale
  // of their part of the object; true when some were.
  static bool MarkCoincidentCorners(C3DFaceList& faces, const C3DPointList& points);
  // Removes from triangulated faces (and their channel faces) the triangles
  // two of whose corners coincide, the points kept: a polygon with two
  // corners at one place splits into such triangles. True when some were.
  static bool DropCoincidentTriangles(C3DFaceList& faces, const C3DPointList& points, CDependentChannels* channels);
  // Removes the invalid faces and unused points of the displayed geometry.
  void CleanShown();
  // The point graph of the optimised faces, with this object's reference.
  // With reuse, a graph built from the faces as they stand and left alone
  // since (IsGraphCurrent) is kept: building it again would give the same
  // records.
  void BuildPointGraph(bool reuse = false);
  // The held point graph was built from the optimised faces as they stand:
  // no reduction, cleaning or change of the list since.
  bool IsGraphCurrent() const;
  void MarkGraphCurrent();
  // Triangulates the faces that need it into the optimised geometry (or, in
  // place, into new initial faces); false when no face was split.
  bool TriangulateInitialFaces(unsigned int carried);
  // Gives back the reference this object holds on the optimised faces'
  // point graph.
  void ReleasePointGraph();
  bool RecordsContractions() const;
  // Texture-coordinate merges of one contraction, one per collapsing face
  // and texture channel, grouped by channel: the channel indices on the
  // removed (0) and kept (1) side and the merged value.
  struct UVMerge {
    bool used = false;
    unsigned int channel = 0;
    int index[2] = {0, 0};
    CUVWPoint value;
  };
  void BuildUVMerges(int removed, int kept, int collapsing);
  // The corner of a rewritten face that holds the kept point takes the
  // kept side's index of its channel's matching merge.
  void MatchUVCorner(unsigned int face, int corner, int side);
  // The interpolated values of the used merges.
  void ApplyUVMerges();
  static CUVWPoint* UVValue(CChannel* channel, int index);
  // The same for the explicit normals; keepApart when the two normals lie
  // farther apart than the normal threshold.
  struct NormalMerge {
    bool used = false;
    bool keepApart = false;
    int index[2] = {0, 0};
    C3DTVector<float> value;
  };
  CSpecNormalChannel* MergedNormals() const;
  void BuildNormalMerges(int removed, int kept, int collapsing, bool interpolate, float t);
  void MatchNormalCorner(unsigned int face, int corner, int side, int removed, int kept);
  void ApplyNormalMerges();
  // Marks face removed in the carried channels.
  void InvalidateChannelFaces(unsigned int face);
  static void MergeQuadrics(C3DExtPoint& kept, const C3DExtPoint& removed);
  // Whether contracting removed into kept at position would spoil the
  // surface (CContractionCheck): lay a face flat, leave a duplicate face or
  // a new non-manifold edge. graded: the costing's VerifyPairQuality of the
  // same contraction came just before, and what it measured is used.
  bool SpoilsSurface(int kept, int removed, const C3DTPoint<float>& position, bool graded = false);
  // The working state of one reduction call, carried from one contraction
  // to the next.
  struct CReductionState {
    // Ratio exactly 0: contracting until one record is left.
    bool whole = false;
    // The target counts points, else faces.
    bool pointsMode = false;
    // Removable points or faces still to go, and the count at the last
    // progress report.
    long long toRemove = 0;
    long long lastReported = 0;
    // The mirror plane: its axis (-1 without one) and coordinate.
    int axis = -1;
    float plane = 0.0f;
    // The mode grades contractions (compact faces, flipped normals).
    bool quality = false;
    // The faces still live, and whether the last of them must stay: a
    // target of one element or more, or a whole reduction that records its
    // contractions, whose log so ends at a level that still shows the
    // object.
    long long liveFaces = 0;
    bool keepOne = false;
    CPairCostContext context;
    // The contraction chosen: its record, the new position, the kept and
    // removed points.
    CContractionCost current;
    C3DTPoint<float> position;
    int kept = 0;
    int removed = 0;
    // The mirror image of the last contraction comes next: its edge, and
    // whether the last contraction kept its record's first point.
    bool mirrorNext = false;
    bool lastKeptFirst = true;
    C3DEdge mirror;
  };
  // Contracts until the state's target is reached or the candidates run
  // out or stop, reporting progress to sink (null: no reports); false on a
  // cancel, after the contraction that saw it.
  bool ReduceToTarget(CReductionState& state, CReductionSink* sink);
  // The next contraction into state: the mirror image of the last one, or
  // the best candidate that the grading lets through; false when the loop
  // ends (target reached, cost limit, automatic stop, nothing acceptable
  // left), heap and index left in step.
  bool ChooseContraction(CReductionState& state);
  // Whether contracting removed into kept would take the last live faces
  // of an object that must keep one, or, in faces mode towards a target,
  // more than two faces (an edge that many share) where fewer are to go.
  bool TakesTooMuch(const CReductionState& state, int kept, int removed);
  // Whether the mirror image of the last contraction may follow it.
  bool MirrorIsSound(const CReductionState& state, int kept, int removed, const C3DTPoint<float>& position);
  // Performs state's contraction: the log, the two points and their
  // quadrics, the faces and the candidates around the kept point.
  void PerformContraction(CReductionState& state);
  // Whether the mirror edge may be contracted (both points live, the edge
  // still a side of a face); its record leaves heap and index.
  bool TakeMirrorRecord(int m1, int m2);
  // Runs detect with the initial geometry shown.
  template <class F>
  void OnInitialGeometry(F detect);
  // Starts a feature-flag step: false when done already; detect says
  // whether the feature is kept (else its point flags were cleared).
  bool BeginFlagStep(unsigned int done, OPTIMIZE_MODE_WORD feature, unsigned int pointFlags, bool& detect);
  // The three feature-flag steps of a preparation in turn, the point flags
  // of the features not kept cleared in one pass over the points (before
  // any detection that follows them, and at the end).
  void InitChannelFlags();
  void ClearPendingPointFlags();
  template <class C, class F>
  void DetectOnChannels(unsigned int type, F detect);
  // The plane through edge (a, b) perpendicular to face, weighted into the
  // quadrics of both ends.
  void AddConstraintPlane(const C3DFaceList& faces, int face, int a, int b, double wa, double wb);
  // The displayed lists without reference changes.
  void Show(C3DFaceList* faces, C3DPointList* points, CDependentChannels* channels);

  CExtPointList* m_optPoints = nullptr;
  C3DFaceList* m_optFaces = nullptr;
  CDependentChannels* m_optChannels = nullptr;
  C3DFaceList* m_initialFaces = nullptr;
  C3DPointList* m_initialPoints = nullptr;
  CDependentChannels* m_initialChannels = nullptr;
  C3DPointSymetryMap* m_symmetryPairs = nullptr;
  C3DPointSymetryMap* m_workingSymmetry = nullptr;
  CTrackContractions* m_track = nullptr;
  COrderedCostList m_costs;
  double m_lastRatio = 1.0;
  int m_initialRemovablePoints = 0;
  int m_initialRemovableFaces = 0;
  int m_removedPoints = 0;
  int m_removedFaces = 0;
  CSceneOptimizer* m_optimizer = nullptr;
  // The same optimizer, as far as the preparation and the reduction ask
  // of it and report to it.
  CReductionSink* m_sink = nullptr;
  C3DSceneNode* m_node = nullptr;
  bool m_materialFrontier = false;
  // While InitChannelFlags runs: the point flags left to clear.
  bool m_gatherFlagClears = false;
  unsigned int m_pendingPointFlags = 0;
  bool m_flaggedPoints = false;
  // This object holds a reference on the point graph of the optimised faces.
  bool m_graphHeld = false;
  // The held graph matches the faces (until the costs are made, after which
  // the reduction edits both); the list, its stamp and size at the build.
  bool m_graphCurrent = false;
  const C3DFaceList* m_graphList = nullptr;
  unsigned int m_graphStamp = 0;
  unsigned int m_graphFaces = 0;
  // Bounding box of the initial points, and the box grown by 5 % of its
  // extent on every axis that a new point must stay in.
  C3DTPoint<float> m_boxMin, m_boxMax, m_qualityMin, m_qualityMax;
  // The scale the costs are stored at (CPairCostContext::costScale).
  double m_costScale = 1.0;
  // The costing's scratch: pair quadric, candidate position, the searches'
  // vectors and inverse block, the face-query buffers.
  CPairCosting m_costing;
  // Recycled records of one contraction.
  CRemovedCosts m_removed;
  // The faces collapsing in one contraction.
  CXArray<int> m_collapsing;
  CContractionCheck m_surfaceCheck;
  CXArray<UVMerge> m_uvMerges;
  CXArray<NormalMerge> m_normalMerges;
  bool m_targetRefused = false;
  bool m_partlyReduced = false;
};
