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
#include "3dqorl/geometry/face_records.h"
#include "3dqorl/geometry/point_elements.h"
#include "qorltools/runtime/element_array.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/xobject.h"

class CGeomInfo;
class CFaceList;
class C4DPoint;
class CPointToFaceGraph;
class CEdgeToFaceGraph;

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

  // The list and face of the view.
  CFaceList* GetList() const { return m_list; }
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
  int* GetIndexes(unsigned int index, int& count) const;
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
  // Empty: graphs and scratch set deleted, list flags 0, records freed,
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

// The connectivity, tagging and cleaning members (declared beside the
// graphs, in their own file, and defined there).
#include "3dqorl/geometry/face_list_members.inc"

 protected:
  // Raises the stamp and sets FACELIST_CHANGED.
  void Changed() {
    ++m_changedStamp;
    m_listFlags |= FACELIST_CHANGED;
  }
  // Deletes the scratch set and both graphs; reference counts 0.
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
  // Scratch set of the connection queries, created on first use.
  CHashTable<int>* m_scratchSet = nullptr;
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
