// The connectivity graphs of a face list: the point-to-face graph (for each
// point, the faces that use it) and the edge-to-face graph (for each
// undirected edge, the faces that use it), with C3DEdge, the edge key, and
// CFaceGraphHelper, the per-thread scratch of the array-returning queries.
//
// Both graphs are flat: one array of records {offset, count, capacity} (or
// one array of edges and their face ranges) over one array of face indices,
// built in a counting pass and a filling pass without any per-element
// allocation. Counts are 32-bit, so a point may carry a fan of any size.
#pragma once

#include <cassert>
#include <cstdint>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/large_block.h"

class CFaceList;

// The graphs' arrays: large ones live in blocks of their own, given back to
// the system when a graph is dropped.
template <class T>
using CGraphArray = std::vector<T, CLargeAllocator<T>>;

// The allocator of arrays that are filled completely once sized: growing
// one by resize leaves its new records unwritten, so that the members of a
// team are the first to touch the new memory, each its own part, and no
// record is written twice. For records that need no construction
// (trivially copyable and destructible).
template <class T>
struct CGraphFillAllocator : CLargeAllocator<T> {
  template <class U>
  struct rebind {
    using other = CGraphFillAllocator<U>;
  };
  CGraphFillAllocator() = default;
  template <class U>
  CGraphFillAllocator(const CGraphFillAllocator<U>&) {}
  template <class U>
  void construct(U*) noexcept {
    static_assert(std::is_trivially_copyable_v<U> && std::is_trivially_destructible_v<U>);
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
template <class T>
using CGraphFillArray = std::vector<T, CGraphFillAllocator<T>>;

// An undirected edge: two point indices, the smaller first.
struct C3DEdge {
  int32_t first = 0;
  int32_t second = 0;

  C3DEdge() = default;
  C3DEdge(int a, int b) : first(a < b ? a : b), second(a < b ? b : a) {}
  void Set(int a, int b) { *this = C3DEdge(a, b); }
  bool operator==(const C3DEdge& other) const = default;
};

// Thomas Wang's 32-bit integer mix with sign-propagating right shifts.
inline unsigned int EdgeHashMix(int32_t key) {
  auto add = [](int32_t a, uint32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + b); };
  auto shl = [](int32_t v, int s) { return static_cast<uint32_t>(v) << s; };
  int32_t k = key;
  k = add(k, ~shl(k, 15));
  k ^= k >> 10;
  k = add(k, shl(k, 3));
  k ^= k >> 6;
  k = add(k, ~shl(k, 11));
  k ^= k >> 16;
  return static_cast<uint32_t>(k);
}

// Edges hash as mix(first) + second.
template <>
struct CHashMethods<C3DEdge> {
  static unsigned int HashKey(const C3DEdge& e) { return EdgeHashMix(e.first) + static_cast<uint32_t>(e.second); }
  static bool CompareKeys(const C3DEdge& a, const C3DEdge& b) { return a == b; }
};

// How the set-combining queries combine two lists of values.
enum _ConnectionInfoType : int {
  CONNECT_UNION = 1,        // in either list
  CONNECT_SHARED = 2,       // in both lists
  CONNECT_FIRST_ONLY = 3,   // in the first list only
  CONNECT_SECOND_ONLY = 4,  // in the second list only
  CONNECT_EXCLUSIVE = 5,    // in exactly one list
};

// For each point, the faces that use it, each face once. Records built by
// Build list their faces in ascending order and have no spare room; the
// editing operations grow a full record by moving it to the end of the face
// array. The array is allocated with a reserve of one eighth beyond the
// built records; when the reserve is used up, the records are first packed
// (the room left behind by moved and shrunk records comes back), and the
// array grows only when packing would free too little.
class CPointToFaceGraph {
 public:
  // One record per point 0 .. pointCount-1 from the faces of the list that
  // are not skipped (face flags 0x1 or 0x2); corners at or beyond pointCount
  // or negative are ignored.
  void Build(const CFaceList& faces, unsigned int pointCount);
  void Clear();

  unsigned int GetSize() const { return static_cast<unsigned int>(m_records.size()); }
  // The largest non-negative corner of the live faces at the last Build,
  // plus one (corners beyond the records included).
  unsigned int GetCornerBound() const { return m_cornerBound; }
  // The face entries of the records, with the room of moved records.
  size_t GetEntryCount() const { return m_faces.size(); }
  // The faces of point, null and 0 when the point has no record or no face.
  const int* GetFaces(int point, unsigned int& count) const {
    if (point < 0 || static_cast<unsigned int>(point) >= m_records.size() || m_records[point].count == 0) {
      count = 0;
      return nullptr;
    }
    const Record& r = m_records[point];
    assert(r.count <= r.capacity && r.offset + r.capacity <= m_faces.size());
    count = r.count;
    return m_faces.data() + r.offset;
  }
  unsigned int GetCount(int point) const {
    return point < 0 || static_cast<unsigned int>(point) >= m_records.size() ? 0 : m_records[point].count;
  }
  bool HasFace(int point, int face) const;

  // Appends face unless the record already holds it (false then); true
  // without change when the point has no record.
  bool Connect(int point, int face);
  // Removes the first occurrence of face, shifting the rest down.
  bool Disconnect(int point, int face);
  // The record of to becomes the union of both records, the record of from
  // becomes empty; the number of faces of to.
  unsigned int Merge(int from, int to);

 private:
  struct Record {
    uint32_t offset;
    uint32_t count;
    uint32_t capacity;
  };
  // Build's records made by blocks of faces side by side.
  void BuildOnTeam(const CFaceList& faces, unsigned int pointCount);
  // The records' counts made their room in a face array of that size, each
  // record's count back to 0 for the filling pass.
  void PlaceRecords();
  // Gives the record room for one more face.
  void Grow(Record& r);
  // Room for more entries at the end of the face array without moving it
  // when possible: the records packed, else a larger array.
  void MakeRoom(uint32_t more);
  // Moves every record down onto the one before it, in the order of the
  // face array; each keeps its count as its capacity.
  void Pack();
  // The face array sized for total entries, with a reserve for the records
  // that grow, so that the first of them does not move the whole array.
  void SizeFaces(uint32_t total);

  CGraphFillArray<Record> m_records;
  // Only the first count entries of a record are ever read.
  CGraphFillArray<int> m_faces;
  uint32_t m_cornerBound = 0;
};

// The edges of a face list met point by point through a point graph that
// holds the list's live faces as they stand: Gather(p) collects the edges
// whose smaller point is p, sorted by their other point, each with its
// distinct faces in ascending order, as CEdgeToFaceGraph::Build lists them.
// The faces of an edge stay valid until the next Gather.
class CPointEdges {
 public:
  CPointEdges(const CFaceList& faces, const CPointToFaceGraph& graph) : m_list(faces), m_graph(graph) {}
  // The number of edges of point.
  unsigned int Gather(int point);
  int GetSecond(unsigned int i) const { return m_second[i]; }
  const int* GetFaces(unsigned int i, unsigned int& count) const {
    count = m_start[i + 1] - m_start[i];
    return m_faces.data() + m_start[i];
  }

 private:
  // The corners of a large face that hold point, in corner order.
  template <class F>
  void ForEachCornerOf(unsigned int face, const int* c, int n, int point, F visit);

  const CFaceList& m_list;
  const CPointToFaceGraph& m_graph;
  // The corners of each large face met, as point << 32 | corner, sorted, so
  // that a point of a polygon with many corners finds its own without
  // reading them all.
  std::unordered_map<unsigned int, std::vector<uint64_t>> m_largeFaces;
  std::vector<uint64_t> m_sides;  // other point << 32 | face
  std::vector<int> m_second;
  std::vector<uint32_t> m_start;
  std::vector<int> m_faces;
};

// For each undirected edge, the faces that use it, each face once. The edges
// are kept sorted by (first, second); a graph built from a face list also
// keeps, per first point, where its edges start, so that a lookup searches
// only the edges of one point. Maps filled by AddAssociation become
// searchable after Convert.
class CEdgeToFaceGraph {
 public:
  // The sides of the faces not skipped (face flags 0x1 or 0x2); sides with
  // a negative corner are left out.
  void Build(const CFaceList& faces);
  // The same graph, gathered point by point through a point graph that holds
  // the live faces of the list as they stand (Build's passes over every
  // face and its temporary arrays are saved).
  void Build(const CFaceList& faces, const CPointToFaceGraph& points);
  void Clear();

  // Gathering: pairs are collected, then Convert makes one record per edge
  // holding its distinct faces (until then the map reads as before).
  void Reserve(unsigned int pairs) { m_pending.reserve(pairs); }
  void AddAssociation(const C3DEdge& edge, int face) { m_pending.push_back({edge, face}); }
  void Convert();
  // Frees spare room.
  void FreeExtra();

  unsigned int GetCount() const { return static_cast<unsigned int>(m_edges.size()); }
  const C3DEdge& GetEdge(unsigned int i) const { return m_edges[i]; }
  const int* GetFaces(unsigned int i, unsigned int& count) const {
    count = m_faceStart[i + 1] - m_faceStart[i];
    return m_faces.data() + m_faceStart[i];
  }
  // The position of edge, -1 when absent.
  int Find(const C3DEdge& edge) const;
  // The faces of edge, null and 0 when absent.
  const int* GetFaces(const C3DEdge& edge, unsigned int& count) const {
    const int i = Find(edge);
    if (i < 0) {
      count = 0;
      return nullptr;
    }
    return GetFaces(static_cast<unsigned int>(i), count);
  }

 private:
  struct Pair {
    C3DEdge edge;
    int face;
  };
  // Appends one (edge, face) pair of a stream sorted by edge: a new edge
  // opens a record, a face already last in the record is not repeated.
  void Append(int first, int second, int face);
  void Finish();

  CGraphFillArray<C3DEdge> m_edges;
  CGraphFillArray<uint32_t> m_faceStart;  // edge i owns m_faces[start[i] .. start[i+1])
  CGraphFillArray<int> m_faces;
  CGraphFillArray<uint32_t> m_pointStart;  // by first point; empty for converted maps
  CGraphArray<Pair> m_pending;
};

template <class T, class S>
class CSimpleCollection;

// The association maps by the names their callers give them: key, value,
// count and record types. The edge-to-face map is the edge-to-face graph.
template <class KEY, class VALUE, class COUNT, template <class, class> class COLLECTION>
class CAssociationMap;

template <>
class CAssociationMap<C3DEdge, int, unsigned short, CSimpleCollection> : public CEdgeToFaceGraph {};
using CEdgeToFaceMap = CAssociationMap<C3DEdge, int, unsigned short, CSimpleCollection>;

// Scratch of the array-returning queries: the result set, a set for the
// membership tests and a result array. Results stay valid until the next
// query on the same helper; one helper per thread.
class CFaceGraphHelper {
 public:
  CFaceGraphHelper() = default;
  virtual ~CFaceGraphHelper();
  CFaceGraphHelper(const CFaceGraphHelper&) = delete;
  CFaceGraphHelper& operator=(const CFaceGraphHelper&) = delete;

  // The current array when its capacity exceeds n, otherwise a new array of
  // exactly n entries (contents lost).
  int* GetArray(unsigned int n);
  // Gives a result array back; the helper keeps it for the next query.
  void ReleaseArray(const int*) {}
  CHashTable<int>& GetSet() { return m_set; }
  // The set a query tests membership against.
  CHashTable<int>& GetScratchSet() { return m_scratch; }
  // The set's values in the result array; null when the set is empty.
  const int* SetToArray(int& count);

 private:
  CHashTable<int> m_set;
  CHashTable<int> m_scratch;
  int* m_array = nullptr;
  unsigned int m_capacity = 0;
};
