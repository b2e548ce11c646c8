// C3DPointGridMap: a uniform grid of box cells over space in which every
// occupied cell lists the indices collected into it, the distance rules that
// size it from a box, and the three grids that a 3D point list builds: the
// plain coordinate grid, the weld proximity map with its 27-cell
// neighbourhood search, and the slicer grid.
//
// The cells live in one flat open-addressing table keyed by the cell's
// integer coordinates; the indices of all cells live in one flat array, each
// cell owning a contiguous run. Nothing is allocated per cell.
#pragma once

#include <cstdint>
#include <vector>

#include "3dqorl/geometry/point_list_3d.h"
#include "qorltools/runtime/xarray.h"

// (cell, index) pairs gathered before a grid is filled in one pass.
class CGridCellCollector {
 public:
  struct Entry {
    int32_t cell[3];
    uint32_t index;
  };

  void Reserve(size_t n) { m_entries.reserve(n); }
  void Add(const C3DTPoint<int>& cell, uint32_t index) { m_entries.push_back({{cell.x, cell.y, cell.z}, index}); }
  void Add(const int32_t cell[3], uint32_t index) { m_entries.push_back({{cell[0], cell[1], cell[2]}, index}); }
  size_t GetSize() const { return m_entries.size(); }
  const Entry* GetData() const { return m_entries.data(); }
  void RemoveAll() { m_entries.clear(); }

 private:
  std::vector<Entry> m_entries;
};

class C3DPointGridMap {
 public:
  // Empty map, origin (0, 0, 0), cell sizes 1, 1, 1.
  C3DPointGridMap();
  // Empty map; each cell edge is half the given size; a y or z size of 0
  // takes the x edge; an edge of 0 becomes 1. The origin keeps its flags.
  C3DPointGridMap(const C3DTPoint<float>& origin, double sizeX, double sizeY, double sizeZ);
  virtual ~C3DPointGridMap() = default;

  C3DPointGridMap(const C3DPointGridMap&) = default;
  C3DPointGridMap& operator=(const C3DPointGridMap&) = default;

  // The smallest extent of box times ratio (y and z extents of 1e-6 or less
  // ignored), at least 1e-6.
  static double GetAbsoluteDistance(double ratio, const C3DTBBox<float>& box);
  // 2·√3 times GetAbsoluteDistance.
  static double GetMaxDistance(double ratio, const C3DTBBox<float>& box);
  // 2·√3 times the cell edge on axis (0 x, 1 y, 2 z).
  double GetMaxCellDistance(int axis) const;

  // The cell of p: each coordinate's offset from the origin divided by the
  // edge, truncated toward zero. Values beyond the 32-bit range are held one
  // cell inside it, so that the neighbours of any cell stay representable.
  C3DTPoint<int> GetCell(const C3DTPoint<float>& p) const;
  // The cell index of a coordinate on one axis.
  int32_t GetCellIndex(double value, int axis) const;

  // The indices listed in the cell of p, in collection order, and their
  // number; null and 0 when the cell is not occupied.
  const unsigned int* GetPointsInCell(const C3DTPoint<float>& p, int& count) const;
  const unsigned int* GetPointsInCell(const C3DTPoint<int>& cell, int& count) const;
  const unsigned int* GetPointsInCell(int32_t cx, int32_t cy, int32_t cz, int& count) const;

  // Replaces the contents with the collected pairs; within a cell the indices
  // keep their collection order.
  void Fill(const CGridCellCollector& collector);
  // Number of occupied cells.
  unsigned int GetCellCount() const { return m_cellCount; }
  // Number of indices over all cells.
  unsigned int GetIndexCount() const { return static_cast<unsigned int>(m_indices.size()); }
  // The indices of all cells, each cell's run contiguous: the array that
  // GetPointsInCell points into.
  const unsigned int* GetIndexData() const { return m_indices.data(); }

  C3DTPoint<double> origin;
  double cellSize[3];

 private:
  struct Cell {
    int32_t key[3];
    uint32_t count;  // 0: free slot
    uint32_t start;
  };
  // Slot of a cell key, or the free slot where it would go.
  uint32_t FindSlot(int32_t cx, int32_t cy, int32_t cz) const;
  void Rehash(uint32_t capacity);

  std::vector<Cell> m_cells;  // power-of-two capacity, at most half full
  std::vector<unsigned int> m_indices;
  // One bit per hash of the occupied cells (a one-hash Bloom filter).
  std::vector<uint64_t> m_occupied;
  uint64_t m_occupiedMask = 0;
  uint32_t m_cellCount = 0;
};

// The weld lookup structure: the reused result buffer of the neighbourhood
// search, the grid built for the weld distance and a second grid slot that
// the builders here leave empty. Both grids are deleted with the record.
struct WeldProximityMap {
  CXArray<int> buffer;
  C3DPointGridMap* grid = nullptr;
  C3DPointGridMap* second = nullptr;

  WeldProximityMap() = default;
  WeldProximityMap(const WeldProximityMap&) = delete;
  WeldProximityMap& operator=(const WeldProximityMap&) = delete;
  ~WeldProximityMap() {
    delete grid;
    delete second;
  }
};

// Grids built over a 3D point list; each returns null for an empty list and
// the caller deletes the result.

// A grid whose cell edge is half the working distance (distance itself when
// absolute, relative to the box of all points otherwise, a fraction of the
// box diagonal for 0), centred on the box; offset moves the origin by a
// quarter of the distance on each axis. Every point is collected.
C3DPointGridMap* GetGridCoordMap(const C3DPointList& points, double distance, bool absolute, bool offset);
inline C3DPointGridMap* InitGridCoordMap(const C3DPointList& points, double distance, bool absolute) {
  return GetGridCoordMap(points, distance, absolute, false);
}
// The weld map for a distance, its grid from GetGridCoordMap.
WeldProximityMap* InitWeldMap(const C3DPointList& points, double distance, bool absolute);
// The candidate neighbours of point i: every index listed in the 27 cells
// around its cell, i itself left out; no distance test. The array belongs to
// the map and is valid until its next search; null when there is none.
int* Get3DProximityPoints(const C3DPointList& points, int i, WeldProximityMap* map, int& count);
// Deletes both grid slots, the buffer and the record; nothing for null.
void DeleteWeldMap(WeldProximityMap* map);
// A grid of the given number of cells per axis over the box of the selected
// points (mask 0: all; otherwise those where "a bit of mask is set" gives
// set); filled with them when fill is true.
C3DPointGridMap* InitSlicerMap(const C3DPointList& points, bool fill, unsigned int cellsX, unsigned int cellsY,
                               unsigned int cellsZ, unsigned int mask, bool set);
