// CFaceList: the base of every face list, the faces of a polygon object and
// the per-corner index lists of the attribute channels. A face is a
// variable-length record of point indices (CSimpleCollection: 16-bit corner
// count, 16-bit capacity, 32-bit indices) with a property record in the
// main data chunk 'FCPR': the face flags word and, in 3D face lists, the
// material id. CFace is a non-owning view of one face; CSingleFace a
// one-face list used as a temporary when faces are moved.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "3dqorl/geometry/data_chunks.h"
#include "3dqorl/geometry/face_graph.h"
#include "3dqorl/geometry/face_records.h"
#include "3dqorl/geometry/point_elements.h"
#include "qorltools/runtime/element_array.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xobject.h"

class CGeomInfo;
class CFaceList;
class C4DPoint;
class CPointToFaceGraph;
class CEdgeToFaceGraph;
class CFaceGraphHelper;
class CFaceTagger;
struct C3DEdge;

enum _FACE_PROPERTIES : unsigned int {
  // Degenerate or marked for removal: fewer than 3 corners or a corner
  // repeated. Cleaning removes exactly these faces.
  FACE_INVALID = 0x1,
  // The face carries no data in this list (channel faces without values).
  FACE_UNDEFINED = 0x2,
  FACE_SELECTED = 0x40,
  // The face has an edge that no other face uses.
  FACE_BORDER = 0x1000,
  // A mark kept for the reduction engine.
  FACE_MARKED = 0x1000000,
};

// Faces holding one of these bits are left out of geometric queries,
// graphs, checksums and grouping.
inline constexpr unsigned int kFaceSkipMask = FACE_INVALID | FACE_UNDEFINED;

enum _FACELIST_PROPERTIES : unsigned int {
  // The one list flag that the stored form keeps.
  FACELIST_SAVED = 0x100000,
  // The faces changed since the graphs were built.
  FACELIST_CHANGED = 0x400000,
};

// Answer of the corner-point flag test: no corner, some corners, all.
enum FLAGRESULT : int { FLAG_NONE = 0, FLAG_SOME = 1, FLAG_ALL = 2 };

inline constexpr unsigned int kFacePropertyChunk = FCC("FCPR");

// Property record of a plain face list: the flags word.
struct CFaceProperty {
  uint32_t flags;
};
static_assert(sizeof(CFaceProperty) == 4);

// Property record of a 3D face list: the flags word, then the material id.
struct C3DFaceProperty {
  uint32_t flags;
  uint32_t material;
};
static_assert(sizeof(C3DFaceProperty) == 8);

// The 'FCPR' layouts, stored as raw little-endian words; both start at 0.
class CFacePropertyMethods : public XWordMethods<FCC("FCPR"), FCC("FCPR"), 1, 0u> {
  XDECLARE_CREATABLE_CLASS(CFacePropertyMethods)
 protected:
  ~CFacePropertyMethods() override {}
};

class C3DFacePropertyMethods : public XWordMethods<FCC("3DFP"), FCC("FCPR"), 2, 0u> {
  XDECLARE_CREATABLE_CLASS(C3DFacePropertyMethods)
 protected:
  ~C3DFacePropertyMethods() override {}
};

// A view of one face of a list; copying it copies the view. It becomes
// stale when the list's records move (any resize of a face of the list).
class CFace {
 public:
  CFace() {}
  virtual ~CFace() {}
  CFace(const CFace&) = default;
  CFace& operator=(const CFace&) = default;

  // The face of the view.
  int GetFaceIndex() const { return int(m_record.GetEntryIndex()); }
  const CFaceRecordView& GetRecord() const { return m_record; }
  CFaceRecordView& GetRecord() { return m_record; }

  int GetSize() const { return m_record.GetSize(); }
  bool IsEmpty() const { return m_record.IsEmpty(); }
  int* GetIndexes() const { return m_record.GetData(); }
  int operator[](int k) const { return m_record.GetData()[k]; }
  int& operator[](int k) { return m_record.GetData()[k]; }
  int GetAt(int k) const { return m_record.GetAt(k); }
  void SetAt(int k, int index) { m_record.SetAt(k, index); }
  // Corner (k + 1) mod n and (k + n - 1) mod n.
  int GetNextIndex(int k) const { return (*this)[(k + 1) % GetSize()]; }
  int GetPrevIndex(int k) const { return (*this)[(k + GetSize() - 1) % GetSize()]; }

  // The property record (null when the list has none) and its flags word.
  uint32_t* GetProperty() const { return m_property; }
  unsigned int GetFlags() const { return m_property ? *m_property : 0u; }
  bool IsFlagSet(_FACE_PROPERTIES p) const { return (GetFlags() & p) == unsigned(p); }
  bool IsOneFlagSet(int mask) const { return (GetFlags() & unsigned(mask)) != 0; }
  // Flag bits 0x1 or 0x2.
  bool IsSkipped() const { return (GetFlags() & kFaceSkipMask) != 0; }
  void SetFlag(_FACE_PROPERTIES p, bool set) { SetFlags(unsigned(p), set); }
  void SetFlags(unsigned int flags) {
    if (m_property) *m_property = flags;
  }
  void SetFlags(unsigned int flags, bool set) {
    if (m_property) *m_property = set ? (*m_property | flags) : (*m_property & ~flags);
  }
  // Element id of the face in chunk id of its list, or null.
  void* GetData(unsigned int id) const;

  // Resizes to n corners, FACE_INVALID set below 3 and cleared otherwise;
  // false (nothing changed) above 65,535 corners.
  bool SetSize(int n);
  // Appends a corner; the new corner count, -1 when the face is full.
  int AddIndex(int index);
  // Removes the last occurrence of index; false when absent.
  bool RemoveIndex(int index);
  // Replaces every occurrence: 0 none (also from == to), 1 one, 5 more.
  int ReplaceIndex(int from, int to);
  void SetTriangle(int a, int b, int c);
  void SetQuadrangle(int a, int b, int c, int d);
  // Reverses the corner order.
  void Flip();
  bool IsTriangular() const { return GetSize() == 3; }
  // Position of the first corner equal to index, -1 when absent.
  int IsFacePoint(int index) const;
  // Position k of the first side (corner k, corner k+1 cyclically) equal to
  // (a, b), or when not oriented to (a, b) or (b, a); -1 when none.
  int IsFaceEdge(int a, int b, bool oriented) const;
  // Same corners; with cyclic, same orientation from any starting corner.
  bool CompareIndexes(const CFace& other, bool cyclic) const;

  // Takes the corners and chunk element of source (of any list with the
  // same chunk layout), or of face index of the same list.
  bool Copy(const CFace& source);
  bool Copy(unsigned int index);
  // Takes the chunk element of source only.
  void Inherit(const CFace& source);

  // Mean of the corner points in the point type's own dimension; out is
  // left untouched for a face without corners.
  void GetCenter(const CGeomInfo* info, C4DPoint& out) const;
  // False for skipped faces; true when some corner point's (flags & mask)
  // being nonzero equals set.
  bool IsOnePointFlagSet(const CGeomInfo* info, unsigned int flags, bool set) const;
  // Over the corners whose (flags & mask) nonzero equals set: none, some,
  // all; skipped faces give none.
  FLAGRESULT IsPointFlagSet(const CGeomInfo* info, unsigned int flags, bool set) const;
  // Sets or clears flags on every corner point of the source 3D point list.
  void SetPointFlag(const CGeomInfo* info, unsigned int flags, bool set);

 protected:
  friend class CFaceList;
  friend class CSingleFace;

  // Clears FACE_INVALID and stores the corners in order.
  void SetCorners(std::initializer_list<int> corners);

  CFaceRecordView m_record;
  CFaceList* m_list = nullptr;
  uint32_t* m_property = nullptr;
  // The chunk store of the face (the list's, or a single face's own).
  CDataChunk* m_chunks = nullptr;
};

// One face held on its own: a record collection of exactly one record
// (default capacity 10) and a chunk store with one element in the layout of
// a face list.
class CSingleFace {
 public:
  CSingleFace();
  explicit CSingleFace(const CFaceList& list);
  ~CSingleFace();
  CSingleFace(const CSingleFace&) = delete;
  CSingleFace& operator=(const CSingleFace&) = delete;

  // One empty record, default capacity 10, the chunk layout of list with
  // one element.
  void SetList(const CFaceList& list);

  // The view of the face (list pointer null, chunks those of this face).
  CFace& GetFace() { return m_face; }
  const CFace& GetFace() const { return m_face; }
  int GetSize() const { return m_records.GetCount(0); }
  const int* GetIndexes() const { return m_records.GetData(0); }
  CDataChunk& GetDataChunks() { return m_chunks; }
  const CDataChunk& GetDataChunks() const { return m_chunks; }
  // Resizes the face (the chunk layout stays); false above 65,535 corners.
  bool SetSize(unsigned int corners);
  // The chunk store emptied (no element).
  void EmptyChunks();

 private:
  friend class CFaceList;
  void RefreshView();

  CFaceRecords m_records{10};
  CDataChunk m_chunks;
  CFace m_face;
};

class CFaceList : public CXObject, public CInstanciatedObject {
 public:
  enum SetSizeMode : int { SETSIZE_NORMAL = 0, SETSIZE_EXACT = 1, SETSIZE_KEEP = 2 };

  // The largest corner count of a face.
  static constexpr unsigned int kMaxCorners = CFaceRecords::kMaxEntries;

  // With a source the chunk layout of source is taken; without one the
  // 'FCPR' chunk is made with CFacePropertyMethods.
  explicit CFaceList(CFaceList* source = nullptr);
  ~CFaceList() override;
  CFaceList(const CFaceList&) = delete;

  const CXRuntimeClass* GetRuntimeClassDescriptor() const override = 0;
  // Schema word 1, face count, list flags & FACELIST_SAVED, the record
  // block, the data chunks. Reading refuses a stream whose sizes, offsets
  // or chunks do not hold together.
  void Serialize(CXArchive& ar) override;
  // A new view of the subclass's face type; released with ReleaseFace.
  virtual CFace* CreateFace() const = 0;
  // 0x4: the corner indices of the faces not skipped; 0x8: the chunks.
  virtual unsigned int GetChecksum(unsigned int what) const;
  // List flags 0 and the chunk layout of source (chunks emptied).
  virtual void Inherit(const CFaceList& source);
  virtual CFaceList& operator=(const CFaceList& source);
  // With FACELIST_CHANGED: both graphs dropped, the flag cleared, true.
  virtual bool UpdateList(const CGeomInfo* info);

  // ---- face access
  unsigned int GetSize() const { return unsigned(m_faceCount); }
  bool GetFace(unsigned int index, CFace& face);
  // The corners of a face; null and 0 beyond the records or when empty.
  int* GetIndexes(unsigned int index, int& count) const {
    count = int(m_records.GetCount(index));
    return count == 0 ? nullptr : const_cast<int*>(m_records.GetData(index));
  }
  // Resizes a face, FACE_INVALID set at 2 corners or fewer and cleared
  // otherwise; null beyond the records or above 65,535 corners (nothing
  // changed then).
  int* SetFaceSize(unsigned int index, int corners);
  int GetFaceSize(unsigned int index) const { return int(m_records.GetCount(index)); }
  unsigned int GetFaceCapacity(unsigned int index) const { return m_records.GetCapacity(index); }
  bool CopyFace(unsigned int destination, const CFace& source, bool dataOnly);
  bool CopyFace(unsigned int destination, unsigned int source, const CFaceList& sourceList, bool dataOnly);
  bool CopyFace(unsigned int destination, unsigned int source, bool dataOnly);
  bool CheckFaceFlags(unsigned int index, unsigned int flags, bool all) const;
  bool IsFaceFlagSet(unsigned int index, _FACE_PROPERTIES p) const;
  bool IsFaceOneFlagSet(unsigned int index, unsigned int mask) const;
  // Flag bits 0x1 or 0x2 (also true beyond the records).
  bool IsFaceSkipped(unsigned int index) const { return (GetFaceFlags(index) & kFaceSkipMask) != 0 || index >= GetSize(); }
  unsigned int GetFaceFlags(unsigned int index) const;
  // The flags words of the faces in place, the first word of each property
  // record: GetFaceFlags(f) for f below count (the faces that have a
  // record), 0 from there on. Empty when no face has one.
  XRecordRun<const uint32_t> GetFaceFlagRun(unsigned int& count) const;
  void SetFaceFlag(unsigned int index, _FACE_PROPERTIES p, bool set) { SetFaceFlags(index, unsigned(p), set); }
  void SetFaceFlags(unsigned int index, unsigned int flags, bool set);
  int IsFaceIndex(unsigned int face, int point) const;
  unsigned int GetOriginalIndex(unsigned int face, unsigned int chunkId) const;
  void* GetData(unsigned int id, unsigned int index) const { return m_chunks.GetData(id, index); }
  void* GetMainData(unsigned int index) const { return m_chunks.GetMainData(index); }
  const CDataChunk& GetDataChunks() const { return m_chunks; }
  CDataChunk& GetDataChunks() { return m_chunks; }
  uint64_t GetSizeOfData(unsigned int id) const { return m_chunks.GetSizeOfDataChunk(id); }
  void ReleaseFace(CFace* face) const { delete face; }
  const CFaceRecords& GetRecords() const { return m_records; }

  // ---- sizing
  // Empty: graphs deleted, list flags 0, records freed,
  // chunks emptied; stamp + 1 and FACELIST_CHANGED.
  void RemoveAll();
  void PreAllocate(int faces, int corners, bool constructMode);
  void SetSize(int count, int corners, SetSizeMode mode, int grow);
  void SetSize(int count, SetSizeMode mode = SETSIZE_NORMAL, int corners = 0) { SetSize(count, corners, mode, -1); }
  // One empty face per source face with the source record's capacity.
  void SetSize(const CFaceList& source, int grow);
  // count empty faces of capacity capacities[i]; capacities above 65,535
  // are refused (CXInvalidArgException, the list left empty).
  void SetSize(int count, unsigned int* capacities, int corners, int grow);
  void SetSizeAndFlags(const CFaceList& source, unsigned int flags);
  void SetSizeAndFlags(int count, unsigned int flags);
  void ExpandSize(const CFaceList& source);
  void ExpandSizeAndFlags(const CFaceList& source, unsigned int flags);
  // Every face resized to corners (above 65,535: nothing changes).
  void SetFacesSize(unsigned int corners);
  void FreeExtra();

  // ---- flags
  void SetFacesFlags(unsigned int flags, bool set);
  void SetFacesFlags(unsigned int first, unsigned int end, unsigned int flags, bool set);
  void SetFlag(_FACELIST_PROPERTIES flag, bool set);
  bool IsFlagSet(_FACELIST_PROPERTIES flag) const { return (m_listFlags & flag) == unsigned(flag); }
  unsigned int GetListFlags() const { return m_listFlags; }
  unsigned int GetChangedStamp() const { return m_changedStamp; }

  // ---- counting and whole-list edits
  int GetNumberOfFaces(unsigned int mask, bool has) const;
  int GetNumberOfFaces(_FACE_PROPERTIES property, bool has) const;
  // Faces whose flags under mask are value.
  int CountFacesWithFlags(unsigned int mask, unsigned int value) const;
  unsigned int GetIndexesCount(_FACE_PROPERTIES property, bool has) const;
  bool IsTriangular(_FACE_PROPERTIES property, bool has) const;
  bool HasQuadrangle(_FACE_PROPERTIES property, bool has) const;
  bool HasNGons(_FACE_PROPERTIES property, bool has) const;
  // The number of faces without FACE_INVALID that match property/has and
  // have corners corners (-1: more than four).
  int GetFaceCount(unsigned int corners, _FACE_PROPERTIES property, bool has) const;
  void FlipNormals(_FACE_PROPERTIES property, bool has);
  bool InheritFlags(CFaceList& source, _FACE_PROPERTIES test, _FACE_PROPERTIES bits, bool onlySet);

  // ---- data chunks
  unsigned int AddDataChunk(unsigned int id, CElementMethods* methods);
  bool RemoveDataChunk(unsigned int id) { return m_chunks.RemoveDataChunk(id); }
  unsigned int GetDataChunkNbr() const { return m_chunks.GetChunksNbr(); }
  void AppendDataChunks(CFaceList* source, bool structureOnly);
  void SaveFacesIndex(unsigned int id);

  // ---- single faces
  void CopyTo(int index, CSingleFace& face) const;
  void CopyFrom(int index, const CSingleFace& face);

  // The check a loader runs once the point list a stored face list indexes
  // is known: every corner of every face below pointCount and not
  // negative.
  bool CheckIndexes(unsigned int pointCount) const;
  // The same for a list just read: a list that fails it is emptied and the
  // stream refused (CXArchiveException, bad index).
  void RequireIndexes(unsigned int pointCount);

  // ---- connectivity graphs (face_graph.cpp; the graph types in face_graph.h)
  // Both graphs are built on first use and counted: Init takes a reference
  // (building the graph when it is missing or was dropped by UpdateList),
  // Delete releases one and deletes the graph at 0.
  void InitPointToFaceGraph(const CGeomInfo* info);
  void InitEdgeToFaceGraph(const CGeomInfo* info);
  // The same for a caller whose point graph was built from the faces as they
  // stand and not edited since: a missing edge graph is gathered through it
  // (the same graph, without the passes over every face).
  void InitEdgeToFaceGraphFromPoints(const CGeomInfo* info);
  void DeletePointToFaceGraph();
  void DeleteEdgeToFaceGraph();
  bool HasPointToFaceGraph() const { return m_pointToFaceRefs > 0; }
  // The edge graph; only while it is built.
  CEdgeToFaceGraph& GetEdgeGraph();
  // The point graph, null when it is not built.
  const CPointToFaceGraph* GetPointGraph() const { return m_pointToFaceGraph; }
  // Rebuild a counted graph in place. The point form always returns false;
  // the edge form true when it rebuilt.
  bool UpdatePointToFaceGraph(const CGeomInfo* info);
  bool UpdateEdgeToFaceGraph(const CGeomInfo* info);
  // Build the graphs from the faces not skipped; the point graph has one
  // record per point of the source point list of info.
  void CreatePointToFaceGraph(const CGeomInfo* info);
  void CreateEdgeToFaceGraph();

  // Edits of the point graph in step with the reduction engine's own edits
  // of the faces; nothing (0 or false) without the graph.
  bool GraphConnectFace(int point, int face);
  bool GraphDisconnectFace(int point, int face);
  int GraphMergePointConnectivity(int from, int to);
  // Removes face from the records of its corners; the number of points
  // left without faces, which with markUnused get point flag 0x2.
  int GraphRemoveFaceReference(CGeomInfo* info, int face, bool markUnused);

  // ---- graph queries (type: a _ConnectionInfoType value). Queries only
  // read the list: several threads may query one list at once, each with
  // its own helper.
  // Inline: the reduction's loops ask it of every point they visit.
  const int* GetFacesConnectedToPoint(int point, int& count) const {
    unsigned int n = 0;
    const int* faces = m_pointToFaceGraph != nullptr ? m_pointToFaceGraph->GetFaces(point, n) : nullptr;
    count = static_cast<int>(n);
    return faces;
  }
  const int* GetFacesConnectedToEdge(const C3DEdge& edge, int& count);
  bool DoesEdgeExists(const C3DEdge& edge, int face) const;
  // Adds to out (not emptied) the values that type selects from the two
  // lists; the size of out, 0 for other types.
  int GetConnectionSet(CHashTable<int>& out, const int* first, const int* second, int firstCount, int secondCount,
                       int type) const;
  int GetFacesConnectedToPoints(CHashTable<int>& out, int a, int b, int type, bool clear) const;
  const int* GetFacesConnectedToPoints(CFaceGraphHelper& helper, int a, int b, int type, int& count) const;
  int GetFacesNeighbourg(CHashTable<int>& out, int face, int type, bool clear);
  const int* GetFacesNeighbourg(CFaceGraphHelper& helper, int face, int type, int& count);
  const int* GetPointsNeighbourg(CFaceGraphHelper& helper, int point, int& count, int type);
  bool IsPointNeighbourg(CFaceGraphHelper& helper, int a, int b);
  int GetPointsConnectedToPoints(CHashTable<int>& out, int a, int b, int type);
  const int* GetPointsConnectedToPoints(CFaceGraphHelper& helper, int a, int b, int type, int& count);
  const int* GetPointsConnectedToEdge(CFaceGraphHelper& helper, int a, int b, int& count,
                                      bool excludeEdgePoints);
  int GetFacesByOppositeEdges(CFaceGraphHelper& helper, int a, int b, int mode, CEdgeToFaceGraph& out);
  // Whether the faces of the set form one part over shared points; builds
  // the point graph when it is missing and gives back the reference it
  // takes.
  bool AreFacesConnected(const CGeomInfo* info, CHashTable<int>& faces);
  void GetEdgesOnBorder(CEdgeToFaceGraph& out, CHashTable<int>& faces);
  void SetBorderFacesStatus();
  bool IsIsolatedFace(int face) const;

  // ---- tagging (face_tagger.cpp; the tagger in face_tagger.h)
  // Groups the faces by walking over shared points or edges; the number
  // of groups, 0 for a null info or when the tagger refuses to start.
  unsigned int TagFaces(CGeomInfo* info, CFaceTagger& tagger, bool byEdges);

  // ---- cleaning and reordering (face_list_clean.cpp)
  // The complete clean of an object's faces, points and channels: the
  // invalid faces removed, then the points no face uses, the corners
  // renumbered, and the channels in step. True when anything changed.
  bool Clean(const CGeomInfo* info);
  // Removes the faces carrying FACE_INVALID (first marking degenerate faces
  // when cleanPointsIndex is true). faceMap, when given, receives for every
  // old face its new index or 0xFFFFFFFF; it is emptied when no face
  // carried the flag, and the result is then false.
  bool Clean(const CGeomInfo* info, bool cleanPointsIndex, CXArray<unsigned int, unsigned int>* faceMap);
  // Keeps face k at faceMap[k] (ascending) and removes the faces mapped to
  // 0xFFFFFFFF, chunks in step, records compacted once; false when every
  // face is kept.
  bool KeepFaces(const unsigned int* faceMap);
  // Permutes the faces: new face k is old face order[k], or with inverse old
  // face i becomes new face order[i]. False, nothing changed, when count is
  // not the face count or order is not a permutation of 0 .. count-1.
  bool ReorderFaces(const unsigned int* order, unsigned int count, bool inverse);
  // Renumbers every corner x below count to map[x] (entries equal to x or
  // 0xFFFFFFFF keep x); with skipSkipped faces with flags 0x1 or 0x2 stay.
  bool UpdateIndex(const unsigned int* map, unsigned int count, bool skipSkipped);
  // The same through the array's entries; false for a null or empty array.
  bool UpdateIndex(const CXArray<unsigned int, unsigned int>* map, bool skipSkipped);

 protected:
  // Marks degenerate faces FACE_INVALID, reducing repeated corners and
  // spikes of polygons, with the channel faces in step.
  void CleanPointsIndex(const CGeomInfo* info);

  // Raises the stamp and sets FACELIST_CHANGED.
  void Changed() {
    ++m_changedStamp;
    m_listFlags |= FACELIST_CHANGED;
  }
  // Deletes both graphs; reference counts 0.
  void DeleteGraphs();
  // Deletes both graphs; reference counts stay.
  void DropGraphs();
  uint32_t* Property(unsigned int index) const { return static_cast<uint32_t*>(m_chunks.GetMainData(index)); }
  // Appends count empty faces of the given capacity (margin growth).
  void AppendFaces(unsigned int count, const CFaceList* source, unsigned int capacity);

  int32_t m_faceCount = 0;
  CFaceRecords m_records{3};
  mutable CDataChunk m_chunks;
  // The connectivity graphs, owned, with their reference counts.
  CPointToFaceGraph* m_pointToFaceGraph = nullptr;
  int32_t m_pointToFaceRefs = 0;
  CEdgeToFaceGraph* m_edgeToFaceGraph = nullptr;
  int32_t m_edgeToFaceRefs = 0;
  uint32_t m_changedStamp = 0;
  uint32_t m_listFlags = 0;

  // The size of this list's property record: 4, or 8 in 3D face lists;
  // a stored list whose 'FCPR' records are smaller is refused.
  uint32_t m_propertySize = sizeof(CFaceProperty);

  // Makes the 'FCPR' chunk anew in the layout of m_propertySize.
  void AddPropertyChunk();
  // Gives 'FCPR' this list's layout when it took a smaller one from a
  // source, keeping the flags words.
  void WidenPropertyChunk();

 private:
  void ReadList(CXArchive& ar);
  void WriteList(CXArchive& ar);
};
