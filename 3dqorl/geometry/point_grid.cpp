#include "3dqorl/geometry/point_grid.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSqrt3 = 1.7320508075688772;
// Cell indices are held within this bound so that a neighbour (index ± 1)
// never leaves the 32-bit range.
constexpr double kMaxCellIndex = 2147483646.0;

// The place of a cell in the table.
inline uint64_t HashCell(int32_t cx, int32_t cy, int32_t cz) {
  uint64_t h = static_cast<uint32_t>(cx);
  h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(cy);
  h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(cz);
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 29;
  return h;
}

// The occupancy bit of a cell: cells stacked along z take neighbouring bits,
// so the three z neighbours of a search mostly share one word.
inline uint64_t OccupancyBit(int32_t cx, int32_t cy, int32_t cz) {
  uint64_t h = static_cast<uint32_t>(cx) * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(cy);
  h *= 0xBF58476D1CE4E5B9ull;
  return (h >> 20) + static_cast<uint32_t>(cz);
}

// The extents of a box; all 0 when it is empty (min above max on an axis).
void BoxExtents(const C3DTBBox<float>& box, double e[3]) {
  e[0] = double(box.max.x) - double(box.min.x);
  e[1] = double(box.max.y) - double(box.min.y);
  e[2] = double(box.max.z) - double(box.min.z);
  if (e[0] < 0 || e[1] < 0 || e[2] < 0) e[0] = e[1] = e[2] = 0;
}

}  // namespace

C3DPointGridMap::C3DPointGridMap() : cellSize{1, 1, 1} {}

C3DPointGridMap::C3DPointGridMap(const C3DTPoint<float>& o, double sizeX, double sizeY, double sizeZ) {
  origin.Set(o.x, o.y, o.z);
  origin.flags = o.flags;
  cellSize[0] = sizeX / 2;
  cellSize[1] = sizeY != 0 ? sizeY / 2 : cellSize[0];
  cellSize[2] = sizeZ != 0 ? sizeZ / 2 : cellSize[0];
  for (double& s : cellSize)
    if (s == 0) s = 1;
}

double C3DPointGridMap::GetAbsoluteDistance(double ratio, const C3DTBBox<float>& box) {
  double e[3];
  BoxExtents(box, e);
  const double e2 = (e[1] > 1e-6 && e[1] < e[0]) ? e[1] : e[0];
  const double e3 = (e[2] > 1e-6 && e[2] < e2) ? e[2] : e2;
  const double d = e3 * ratio;
  return d < 1e-6 ? 1e-6 : d;
}

double C3DPointGridMap::GetMaxDistance(double ratio, const C3DTBBox<float>& box) {
  return 2 * kSqrt3 * GetAbsoluteDistance(ratio, box);
}

double C3DPointGridMap::GetMaxCellDistance(int axis) const {
  if (axis < 0 || axis > 2) axis = 0;
  return 2 * kSqrt3 * cellSize[axis];
}

int32_t C3DPointGridMap::GetCellIndex(double value, int axis) const {
  const double c = std::trunc((value - origin[axis]) / cellSize[axis]);
  if (!(c == c)) return 0;  // not a number
  return static_cast<int32_t>(std::clamp(c, -kMaxCellIndex, kMaxCellIndex));
}

C3DTPoint<int> C3DPointGridMap::GetCell(const C3DTPoint<float>& p) const {
  return C3DTPoint<int>(GetCellIndex(p.x, 0), GetCellIndex(p.y, 1), GetCellIndex(p.z, 2));
}

uint32_t C3DPointGridMap::FindSlot(int32_t cx, int32_t cy, int32_t cz) const {
  const uint32_t mask = static_cast<uint32_t>(m_cells.size()) - 1;
  uint32_t pos = static_cast<uint32_t>(HashCell(cx, cy, cz)) & mask;
  // Linear probing; the table is never more than half full.
  for (;;) {
    const Cell& c = m_cells[pos];
    if (c.count == 0 || (c.key[0] == cx && c.key[1] == cy && c.key[2] == cz)) return pos;
    pos = (pos + 1) & mask;
  }
}

void C3DPointGridMap::Rehash(uint32_t capacity) {
  std::vector<Cell> old;
  old.swap(m_cells);
  m_cells.assign(capacity, Cell{{0, 0, 0}, 0, 0});
  for (const Cell& c : old)
    if (c.count != 0) m_cells[FindSlot(c.key[0], c.key[1], c.key[2])] = c;
}

void C3DPointGridMap::Fill(const CGridCellCollector& collector) {
  const size_t n = collector.GetSize();
  const CGridCellCollector::Entry* e = collector.GetData();
  m_cellCount = 0;
  m_indices.assign(n, 0);
  // Start near a quarter of the entries (points often share cells); the
  // table doubles whenever it becomes half full.
  uint32_t capacity = 16;
  while (capacity < n / 2 && capacity < (1u << 31)) capacity <<= 1;
  m_cells.assign(capacity, Cell{{0, 0, 0}, 0, 0});

  // Pass 1: count the entries of every cell.
  for (size_t k = 0; k < n; ++k) {
    Cell& c = m_cells[FindSlot(e[k].cell[0], e[k].cell[1], e[k].cell[2])];
    if (c.count++ == 0) {
      c.key[0] = e[k].cell[0], c.key[1] = e[k].cell[1], c.key[2] = e[k].cell[2];
      if (++m_cellCount * 2 > m_cells.size()) Rehash(static_cast<uint32_t>(m_cells.size() * 2));
    }
  }
  // Give each cell its run of the index array and place the entries with
  // the start as the cursor, which keeps the collection order within each
  // cell; the counts stay, so that the probe chains stay whole, and the
  // starts are wound back afterwards.
  uint32_t start = 0;
  for (Cell& c : m_cells) {
    if (c.count == 0) continue;
    c.start = start;
    start += c.count;
  }
  for (size_t k = 0; k < n; ++k) {
    Cell& c = m_cells[FindSlot(e[k].cell[0], e[k].cell[1], e[k].cell[2])];
    m_indices[c.start++] = e[k].index;
  }
  for (Cell& c : m_cells) c.start -= c.count;
  // About 16 occupancy bits per cell: a lookup of an empty cell (most of a
  // neighbourhood search) mostly stops at these cache-resident bits instead
  // of probing the table.
  uint64_t bits = 64;
  while (bits < uint64_t(m_cellCount) * 16 && bits < (uint64_t(1) << 34)) bits <<= 1;
  m_occupied.assign(bits / 64, 0);
  m_occupiedMask = bits - 1;
  for (const Cell& c : m_cells)
    if (c.count != 0) {
      const uint64_t b = OccupancyBit(c.key[0], c.key[1], c.key[2]) & m_occupiedMask;
      m_occupied[b >> 6] |= uint64_t(1) << (b & 63);
    }
}

const unsigned int* C3DPointGridMap::GetPointsInCell(int32_t cx, int32_t cy, int32_t cz, int& count) const {
  count = 0;
  if (m_cellCount == 0) return nullptr;
  const uint64_t b = OccupancyBit(cx, cy, cz) & m_occupiedMask;
  if (!(m_occupied[b >> 6] >> (b & 63) & 1)) return nullptr;
  const Cell& c = m_cells[FindSlot(cx, cy, cz)];
  if (c.count == 0) return nullptr;
  count = static_cast<int>(c.count);
  return m_indices.data() + c.start;
}

const unsigned int* C3DPointGridMap::GetPointsInCell(const C3DTPoint<int>& cell, int& count) const {
  return GetPointsInCell(cell.x, cell.y, cell.z, count);
}

const unsigned int* C3DPointGridMap::GetPointsInCell(const C3DTPoint<float>& p, int& count) const {
  return GetPointsInCell(GetCell(p), count);
}

// ---------------------------------------------------------------------------
// Builders over a 3D point list.

C3DPointGridMap* GetGridCoordMap(const C3DPointList& points, double distance, bool absolute, bool offset) {
  const int n = points.GetSize();
  if (n == 0) return nullptr;
  C3DTBBox<float> box;
  points.GetBoundingBox(box, 0, true, nullptr);
  double e[3];
  BoxExtents(box, e);

  double d;
  if (distance != 0)
    d = absolute ? distance : C3DPointGridMap::GetAbsoluteDistance(distance, box);
  else
    d = 1.5 * std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]) / 2147483647.0;
  // A distance far below the extent would give cell indices beyond 32 bits:
  // keep the cell edge (d/2) at least the largest extent / 2^31, so that no
  // point lies more than 2^30 cells from the centre.
  const double minD = std::max({e[0], e[1], e[2]}) / 1073741824.0;
  if (d < minD) d = minD;

  C3DTPoint<float> c((box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2, (box.min.z + box.max.z) / 2);
  if (offset) {
    const float q = static_cast<float>(d / 4);
    c.Set(c.x + q, c.y + q, c.z + q);
  }
  C3DPointGridMap* grid = new C3DPointGridMap(c, d, 0, 0);

  CGridCellCollector collector;
  collector.Reserve(static_cast<size_t>(n));
  const auto p = points.Records();
  for (int i = 0; i < n; ++i) collector.Add(grid->GetCell(p[i]), static_cast<uint32_t>(i));
  grid->Fill(collector);
  return grid;
}

WeldProximityMap* InitWeldMap(const C3DPointList& points, double distance, bool absolute) {
  if (points.GetSize() == 0) return nullptr;
  WeldProximityMap* map = new WeldProximityMap;
  map->grid = GetGridCoordMap(points, distance, absolute, false);
  return map;
}

int* Get3DProximityPoints(const C3DPointList& points, int i, WeldProximityMap* map, int& count) {
  count = 0;
  if (!map || !map->grid) return nullptr;
  const C3DTPoint<float>* p = points[i];
  if (!p) return nullptr;
  const C3DPointGridMap& grid = *map->grid;
  const C3DTPoint<int> cell = grid.GetCell(*p);
  CXArray<int>& buffer = map->buffer;
  int capacity = 512;
  buffer.SetSize(capacity);
  int* out = buffer.GetData();
  // x slowest, z fastest; cell indices are held inside the 32-bit range, so
  // the neighbours are too.
  for (int k = 0; k < 27; ++k) {
    int listed;
    const unsigned int* idx =
        grid.GetPointsInCell(cell.x + (k / 9 - 1), cell.y + ((k / 3) % 3 - 1), cell.z + (k % 3 - 1), listed);
    for (int j = 0; j < listed; ++j) {
      if (static_cast<int>(idx[j]) == i) continue;
      if (count == capacity) {
        capacity *= 2;
        buffer.SetSize(capacity);
        out = buffer.GetData();
      }
      out[count++] = static_cast<int>(idx[j]);
    }
  }
  return count > 0 ? out : nullptr;
}

void DeleteWeldMap(WeldProximityMap* map) { delete map; }

C3DPointGridMap* InitSlicerMap(const C3DPointList& points, bool fill, unsigned int cellsX, unsigned int cellsY,
                               unsigned int cellsZ, unsigned int mask, bool set) {
  if (points.GetSize() == 0) return nullptr;
  C3DTBBox<float> box;
  points.GetBoundingBox(box, mask, set, nullptr);
  double e[3];
  BoxExtents(box, e);
  const double sx = e[0] * 2.01 / cellsX, sy = e[1] * 2.01 / cellsY, sz = e[2] * 2.01 / cellsZ;
  // A zero y or z size takes the x size in the constructor, and a zero x
  // size (then all three) becomes 1.
  C3DPointGridMap* grid = new C3DPointGridMap(box.min, sx, sy, sz);
  if (!fill) return grid;

  const int n = points.GetSize();
  const auto p = points.Records();
  CGridCellCollector collector;
  collector.Reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    if (mask != 0 && ((p[i].flags & mask) != 0) != set) continue;
    collector.Add(grid->GetCell(p[i]), static_cast<uint32_t>(i));
  }
  grid->Fill(collector);
  return grid;
}
