// C3DFaceGridMap: a uniform grid of cells over the box of a 3D face list's
// points, each cell listing the triangles that may pass through it, and the
// per-face cache records (data chunk 'FGCH') of the triangle's corners,
// plane and edges. A closest-face query searches cells in growing shells
// around the point, uses the plane distance as a cheap lower bound and
// computes the exact point-to-triangle distance only for faces that can
// still win.
//
// A built grid and its cache records are only read by queries: the
// per-query scratch (which faces were already looked at) belongs to the
// calling thread, so one grid serves queries from several threads at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "3dqorl/geometry/point_grid.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "qorltools/runtime/element_array.h"
#include "qorltools/runtime/fourcc.h"

class CGeomInfo;
class CFaceList;
class C3DFaceTree;

inline constexpr unsigned int kFaceGridCacheChunk = FCC("FGCH");

// Grid map flags.
enum : unsigned int {
  // A face with the same corners as an earlier face is not registered.
  FACEGRID_SKIP_REPEATED = 0x1,
  // A face is registered in every cell of its box and the grid is not
  // refined; without it only cells its plane crosses receive it, and each
  // dimension is first multiplied by 3.
  FACEGRID_BOX_REGISTRATION = 0x2,
  // No cells: the faces are held in a bounding-volume tree (face_tree.h),
  // which answers the closest-face queries with the same distances.
  FACEGRID_TREE = 0x4,
};

// The cache record of one face (288 bytes, the 'GFCH' layout).
struct CGridFaceCache {
  C3DTVector<float> normal;  // unit normal of the plane n·p + d = 0
  float offset;              // d
  C3DTPoint<double> corner[3];
  // (corner 1 − corner 0), (corner 2 − corner 1), (corner 0 − corner 2),
  // each divided by the normal's signed component on the dominant axis.
  C3DTVector<double> edge[3];
  uint8_t dominantAxis;  // 1 x, 2 y, 3 z

  CGridFaceCache() : offset(1.0f) {}
};
static_assert(sizeof(CGridFaceCache) == 288, "the grid cache record is 288 bytes");

class CGridFaceCacheMethods : public CElementMethods {
  XDECLARE_CREATABLE_CLASS(CGridFaceCacheMethods)
 public:
  uint64_t GetSizeof() const override { return sizeof(CGridFaceCache); }
  unsigned int GetType() const override { return FCC("GFCH"); }
  unsigned int GetBaseType() const override { return FCC("GFCH"); }
  void ConstructElement(void* element) override { new (element) CGridFaceCache; }
  void CopyElement(void* destination, const void* source) override {
    *static_cast<CGridFaceCache*>(destination) = *static_cast<const CGridFaceCache*>(source);
  }

 protected:
  ~CGridFaceCacheMethods() override {}
};

// Process-wide counters of the closest-face search, read and reset by the
// mesh comparison (never reset here).
struct CClosestFaceCounters {
  std::atomic<unsigned int> inspected{0};  // faces looked at
  std::atomic<unsigned int> distances{0};  // exact face distances computed
  std::atomic<unsigned int> segments{0};   // point-to-segment distances computed
};
extern CClosestFaceCounters g_closestFaceCounters;

// An inclusive range of cells.
struct CCellRange {
  int32_t min[3];
  int32_t max[3];

  bool IsInverted() const { return max[0] < min[0] || max[1] < min[1] || max[2] < min[2]; }
  // Inverted, or a single cell (as every box whose corners meet).
  bool IsEmpty() const { return IsInverted() || (min[0] == max[0] && min[1] == max[1] && min[2] == max[2]); }
  bool operator==(const CCellRange& o) const {
    for (int a = 0; a < 3; ++a)
      if (min[a] != o.min[a] || max[a] != o.max[a]) return false;
    return true;
  }
  // Narrowed to other when neither is inverted; a result that turns out
  // inverted collapses to its minimum corner.
  void ClipTo(const CCellRange& other);
};

class C3DFaceGridMap : public C3DPointGridMap, public CInstanciatedObject {
 public:
  // Sizes an empty grid over the points of info (the last argument has no
  // effect).
  C3DFaceGridMap(const CGeomInfo* info, unsigned int flags, bool);
  // Sizes an empty grid over a box of points for faceCount faces.
  C3DFaceGridMap(const C3DTBBox<float>& pointsBox, unsigned int faceCount, unsigned int flags);

  unsigned int GetFlags() const { return m_flags; }
  const C3DTBBox<float>& GetBox() const { return m_box; }
  const C3DTPoint<int>& GetDimensions() const { return m_dimensions; }
  unsigned int GetFaceCount() const { return m_faceCount; }

  // The cell coordinate of a position on one axis: truncation toward zero
  // of (value − origin) / cell size, held inside the 32-bit range.
  int32_t CellOf(double value, int axis) const;
  // The cells from that of lo to that of hi.
  CCellRange CellsOf(const double lo[3], const double hi[3]) const;

  // Fills the cache records (one per face, 'FGCH' elements of the list)
  // and the cells from the triangles of faces over points; deleted faces
  // are passed over. The number of (cell, face) registrations.
  unsigned int Build(const CFaceList& faces, const C3DPointList& points, CGridFaceCache* records);

  // The face nearest to point among the registered ones, or 0xFFFFFFFF;
  // distance receives the best distance found (+infinity when none). A
  // face at exactly maxDistance or beyond is not returned. Safe to call
  // from several threads at once.
  unsigned int FindClosestFace(const CGridFaceCache* records, const C3DTPoint<double>& point, double& distance,
                               double maxDistance) const;

  // The exact distance from p to the triangle of a record; planeDistance is
  // the plane distance the search has already computed. segments counts
  // the point-to-segment distances computed.
  static double GetCachedFaceDistance(const CGridFaceCache& record, const double p[3], double planeDistance,
                                      unsigned int& segments);

  // The bounding-volume tree over the same records (face_tree.h), made at
  // the first call: its queries find the same closest distance as the
  // cells' and need not measure every face that crosses a crowded cell.
  // Not to be called while queries run on this map.
  const C3DFaceTree* GetSearchTree(const CGridFaceCache* records);
  const C3DFaceTree* GetSearchTree() const { return m_tree.get(); }

 protected:
  ~C3DFaceGridMap() override;

 private:
  // add(cell) for every cell of range that crosses(x, y, z) accepts, among
  // those near the face's plane.
  template <class Crosses, class Add>
  void RegisterCrossedCells(const CGridFaceCache& rec, const CCellRange& range, Crosses crosses, Add add) const;

  void Size(const C3DTBBox<float>& pointsBox, unsigned int faceCount);

  unsigned int m_flags = 0;
  C3DTBBox<float> m_box;
  C3DTPoint<int> m_dimensions;
  unsigned int m_faceCount = 0;
  std::unique_ptr<C3DFaceTree> m_tree;
};

// Fills one cache record from a triangle's corners.
void FillGridFaceCache(CGridFaceCache& record, const C3DTPoint<float>& c0, const C3DTPoint<float>& c1,
                       const C3DTPoint<float>& c2);
