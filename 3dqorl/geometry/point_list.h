// CPointList: the container of every point-like attribute of a mesh, an
// element array of point records (the layout comes from a point
// element-methods object) with one data chunk element per point, a change
// stamp and list flags; shared by reference and compared by checksum.
// C2DPointList holds 2D points; C2DPointExtList the 2D points with the
// scratch data of the polygon triangulation.
#pragma once

#include <cstdint>

#include "3dqorl/geometry/data_chunks.h"
#include "3dqorl/geometry/point_elements.h"
#include "3dqorl/geometry/point_types.h"
#include "qorltools/runtime/element_array.h"
#include "qorltools/runtime/xarray.h"

class CGeomInfo;
class CFaceList;
class CEdgeToFaceGraph;
struct C3DEdge;
template <class T, class S>
class CSimpleCollection;
template <class KEY, class VALUE, class COUNT, template <class, class> class COLLECTION>
class CAssociationMap;

enum _POINTLIST_PROPERTIES : unsigned int {
  // The list changed since the last update.
  POINTLIST_CHANGED = 0x1,
};

class CPointList : public CElementArray, public CInstanciatedObject {
 public:
  // Without element methods (the derived class installs them); with a
  // source, the chunk set takes the source's chunk ids and layouts, without
  // their data.
  explicit CPointList(CPointList* source = nullptr);
  ~CPointList() override;

  CPointList(const CPointList&) = delete;

  // Schema word 1, the chunk set, then the element array. Reading refuses a
  // stream whose chunks do not match its points, or whose element layout
  // is not the one the list holds (for the lists that fix one).
  void Serialize(CXArchive& ar) override;
  // A new count raises the stamp and sets the changed bit; the chunks are
  // sized alike. A negative count throws CXInvalidArgException.
  void SetSize(int n, bool keep = false, int grow = -1) override;
  // Raises the stamp, clears all list flags, empties the chunks and points.
  void RemoveAll() override;
  // Flag checksum (bit 2 of flags); 0 without it.
  virtual unsigned int GetChecksum(unsigned int flags) const;
  using CElementArray::GetChecksum;
  // Takes other's list flags and chunk layout (no data).
  virtual void Inherit(const CPointList& other);
  // Copies other's flags, chunks and points; raises the stamp and sets the
  // changed bit. Points of an unrelated layout throw CXInvalidArgException
  // and leave the list as it was.
  virtual CPointList& operator=(const CPointList& other);

  // Null outside 0 .. count-1.
  CPt* operator[](int i) { return static_cast<CPt*>(CElementArray::ElementAt(i)); }
  const CPt* operator[](int i) const { return static_cast<const CPt*>(CElementArray::ElementAt(i)); }
  CPt* ElementAt(int i) { return (*this)[i]; }
  const CPt* ElementAt(int i) const { return (*this)[i]; }
  CPt* GetFirst() { return ElementAt(0); }
  const CPt* GetFirst() const { return ElementAt(0); }
  // One element size after p (the caller counts).
  CPt* GetNext(CPt* p) { return static_cast<CPt*>(CElementArray::GetNext(p)); }
  const CPt* GetNext(const CPt* p) const { return static_cast<const CPt*>(CElementArray::GetNext(p)); }

  void PreAllocate(int n, bool construct);
  void FreeExtra();
  // Both the chunks and the points; the points' previous grow value.
  int SetGrowFactor(int g);
  bool Reorder(const unsigned int* order, unsigned int n, bool inverse);
  bool CopyPoint(int dst, int src);
  bool CopyPoint(int dst, int src, const CPointList& from);

  unsigned int GetChangedStamp() const { return m_changedStamp; }
  bool IsFlagSet(_POINTLIST_PROPERTIES f) const { return (m_listFlags & f) == static_cast<unsigned int>(f); }
  void SetFlag(_POINTLIST_PROPERTIES f, bool on);
  unsigned int GetListFlags() const { return m_listFlags; }

  // Adds a chunk with the flags 0x101; the chunk set keeps the methods.
  unsigned int AddDataChunk(unsigned int id, CElementMethods* methods);
  void AppendDataChunks(CPointList* other, bool structureOnly);
  bool RemoveDataChunk(unsigned int id) { return m_chunks.RemoveDataChunk(id); }
  unsigned int GetDataChunkNbr() const { return m_chunks.GetChunksNbr(); }
  CDataChunk& GetDataChunks() { return m_chunks; }
  const CDataChunk& GetDataChunks() const { return m_chunks; }
  void* GetData(unsigned int id, unsigned int i) const { return m_chunks.GetData(id, i); }
  uint64_t GetSizeOfData(unsigned int id) const { return m_chunks.GetSizeOfDataChunk(id); }
  // Chunk 'POOI' holding each point's current index.
  void SavePointsIndex();
  // The 'POOI' value of point i, or 0xFFFFFFFF.
  unsigned int GetOriginalIndex(unsigned int i) const;

  void SetPointsFlags(unsigned int mask, bool on);
  // Points for which "at least one bit of mask is set" gives b.
  int GetNumberOfPoints(unsigned int mask, bool b) const;
  // Points for which "every bit of p is set" gives b.
  int GetNumberOfPoints(_POINT_PROPERTIES p, bool b) const;
  // Points whose flags under mask are value.
  int CountPointsWithFlags(unsigned int mask, unsigned int value) const;

  // The checksum of the points' flags words (POINT_INVALID points skipped).
  unsigned int GetFlagsChecksum() const;

  // ---- status from the faces (point_status.cpp)
  // Marks with POINT_INVALID the points that no live face uses (faces with
  // flags 0x1 or 0x2 do not count). With keep false the mark is first
  // cleared on every point; with keep true existing marks stay.
  void SetInvalidPoints(const CFaceList& faces, bool keep);
  // Sets POINT_BORDER on both ends of every edge of the graph with exactly
  // one face and POINT_INNER_EDGE on both ends of the others; with
  // nearBorder, the end of an edge that lacks POINT_BORDER while the other
  // end has it gets POINT_NEAR_BORDER. The three bits are cleared on every
  // point first.
  void SetBorderPointsStatus(const CEdgeToFaceGraph& edgeToFaces, bool nearBorder);
  void SetBorderPointsStatus(CAssociationMap<C3DEdge, int, unsigned short, CSimpleCollection>& edgeToFaces,
                             bool nearBorder);
  // Removes the points marked POINT_INVALID (first marking, with faces
  // given, the points no live face uses, keeping existing marks). True when
  // a point was removed; map, when given, then holds for every old index
  // the new one or 0xFFFFFFFF. With nothing removed the map is emptied and
  // freed. The faces are not renumbered here.
  bool Clean(CFaceList* faces, CXArray<unsigned int, unsigned int>* map);

 protected:
  // Reports the changed bit once.
  virtual bool UpdateList(const CGeomInfo* info);

  // The element type a list of this class must hold after reading; 0 for
  // any layout.
  void RequireElementType(unsigned int type) { m_requiredType = type; }

  // While alive, the element array's own calls of the virtual sizing
  // operations reach the plain array, leaving the chunks, flags and stamp.
  class CArrayOnly {
   public:
    explicit CArrayOnly(CPointList& list) : m_list(list), m_previous(list.m_arrayOnly) { list.m_arrayOnly = true; }
    ~CArrayOnly() { m_list.m_arrayOnly = m_previous; }
    CArrayOnly(const CArrayOnly&) = delete;
    CArrayOnly& operator=(const CArrayOnly&) = delete;

   private:
    CPointList& m_list;
    bool m_previous;
  };

  void Changed() {
    ++m_changedStamp;
    m_listFlags |= POINTLIST_CHANGED;
  }

 private:
  void ReadList(CXArchive& ar);

  CDataChunk m_chunks;
  uint32_t m_changedStamp = 0;
  uint32_t m_listFlags = 0;
  uint32_t m_requiredType = 0;
  bool m_arrayOnly = false;
};

class C2DPointList : public CPointList {
  XDECLARE_CREATABLE_CLASS(C2DPointList)
 public:
  explicit C2DPointList(C2DPointList* source = nullptr);
  ~C2DPointList() override;
  using CPointList::operator=;

  C2DTPoint<float>* operator[](int i) { return static_cast<C2DTPoint<float>*>(CPointList::ElementAt(i)); }
  const C2DTPoint<float>* operator[](int i) const {
    return static_cast<const C2DTPoint<float>*>(CPointList::ElementAt(i));
  }
  C2DTPoint<float>* ElementAt(int i) { return (*this)[i]; }
  const C2DTPoint<float>* ElementAt(int i) const { return (*this)[i]; }
  C2DTPoint<float>* GetFirst() { return ElementAt(0); }
  const C2DTPoint<float>* GetFirst() const { return ElementAt(0); }
  C2DTPoint<float>* GetNext(C2DTPoint<float>* p) { return static_cast<C2DTPoint<float>*>(CPointList::GetNext(p)); }
  const C2DTPoint<float>* GetNext(const C2DTPoint<float>* p) const {
    return static_cast<const C2DTPoint<float>*>(CPointList::GetNext(p));
  }
};

// 2D points with the triangulation's scratch data (64-byte elements). It has
// no run-time class of its own: a stored list reads back as 2D points, so
// reading into this list is refused.
class C2DPointExtList : public C2DPointList {
 public:
  explicit C2DPointExtList(C2DPointList* source = nullptr);
  ~C2DPointExtList() override {}
  using CPointList::operator=;
};
