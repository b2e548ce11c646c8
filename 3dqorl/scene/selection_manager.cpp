// Screen areas, event callbacks, rectangle forwarding and ray casts of a
// 3D view.
#include "3dqorl/scene/selection_manager.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/geometry/geometry_functions.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/scene_node.h"

// Members start from their defaults and CopyFrom then fills them, so construction and assignment
// share one path.
CSelectionManager::CSelectionManager(const CSelectionManager& other) { CopyFrom(other); }

CSelectionManager& CSelectionManager::operator=(const CSelectionManager& other) {
  // CopyFrom clears m_areas before it reads the other object's areas, so assigning an object to
  // itself would lose them without this check.
  if (this != &other) CopyFrom(other);
  return *this;
}

// Container and context pointers are shared with the source, but each AreaData is built anew
// because the map owns it through a unique_ptr. Ids stay the same, so an id from the source finds
// the matching area in the copy. No callback is notified.
void CSelectionManager::CopyFrom(const CSelectionManager& other) {
  m_lastAreaId = other.m_lastAreaId;
  m_selected = other.m_selected;
  m_callbacks = other.m_callbacks;
  m_areas.clear();
  for (const auto& [id, area] : other.m_areas) {
    auto copy = std::make_unique<AreaData>();
    copy->context = area->context;
    copy->type = area->type;
    copy->container = area->container;
    if (area->customData) copy->customData = std::make_unique<CCustomData>(*area->customData);
    m_areas.emplace(id, std::move(copy));
  }
}

void CSelectionManager::Notify(SelectionEvent event, int id, unsigned int type) {
  // A callback may remove itself or others: work on a snapshot and skip
  // those no longer registered.
  const auto snapshot = m_callbacks;
  for (const auto& [callback, data] : snapshot) {
    // A filter of 0 passes every type, so an area of type 0 reaches only callbacks whose filter is
    // 0.
    if (data.filter != 0 && data.filter != type) continue;
    bool still = false;
    for (const auto& c : m_callbacks) still = still || c.first == callback;
    // Data and filter come from the snapshot, so a change an earlier callback makes to them counts
    // from the next event. The returned bool is not used.
    if (still) callback(this, event, id, data.data);
  }
}

int CSelectionManager::RegisterScreenArea(I2DSelectableContainer* container, unsigned int type, void* context) {
  // The first id is 1, which keeps -1 free to mean no area.
  const int id = ++m_lastAreaId;
  auto area = std::make_unique<AreaData>();
  area->context = context;
  area->type = type;
  area->container = container;
  m_areas.emplace(id, std::move(area));
  // The area is already in the map here, so a callback can look it up by id.
  Notify(AREA_REGISTERED, id, type);
  return id;
}

// The selected container is forgotten for any id, even an unknown one, and without a call to
// UnSelectArea. Callbacks run while the area is still in the map, so they can read its context and
// type.
void CSelectionManager::UnRegisterScreenArea(int id) {
  m_selected = nullptr;
  auto it = m_areas.find(id);
  if (it == m_areas.end()) return;
  Notify(AREA_UNREGISTERED, id, it->second->type);
  m_areas.erase(id);  // a callback may have removed it already
}

// Ids are collected first because UnRegisterScreenArea erases from m_areas and runs callbacks,
// which would break a loop over the map. The result counts the ids found at the start, including
// those a callback removes before their turn.
unsigned int CSelectionManager::UnRegisterScreenAreaByContainer(I2DSelectableContainer* container) {
  std::vector<int> ids;
  for (const auto& [id, area] : m_areas)
    if (area->container == container) ids.push_back(id);
  for (int id : ids) UnRegisterScreenArea(id);
  return unsigned(ids.size());
}

// Type 0 is no wildcard here, unlike in a callback filter: it matches only areas registered with
// type 0.
unsigned int CSelectionManager::UnRegisterScreenAreaByType(unsigned int type) {
  std::vector<int> ids;
  for (const auto& [id, area] : m_areas)
    if (area->type == type) ids.push_back(id);
  for (int id : ids) UnRegisterScreenArea(id);
  return unsigned(ids.size());
}

I2DSelectableContainer* CSelectionManager::GetScreenAreaContainer(int id) const {
  auto it = m_areas.find(id);
  return it != m_areas.end() ? it->second->container : nullptr;
}

void* CSelectionManager::GetScreenAreaCtxt(int id) const {
  auto it = m_areas.find(id);
  return it != m_areas.end() ? it->second->context : nullptr;
}

unsigned int CSelectionManager::GetScreenAreaType(int id) const {
  auto it = m_areas.find(id);
  // 0 is also a type an area can be registered with, so this result alone does not prove that the
  // id is unknown.
  return it != m_areas.end() ? it->second->type : 0u;
}

// Not const, because the first request creates the area's data object. An unknown id leaves out
// untouched.
bool CSelectionManager::GetScreenAreaCustomData(int id, CCustomData& out) {
  auto it = m_areas.find(id);
  if (it == m_areas.end()) return false;
  if (!it->second->customData) it->second->customData = std::make_unique<CCustomData>();
  out = *it->second->customData;
  return true;
}

// The map is ordered by id, so a walk starts at the lowest id still registered.
unsigned int CSelectionManager::GetFirstScreenArea() const {
  return m_areas.empty() ? 0xFFFFFFFFu : unsigned(m_areas.begin()->first);
}

int CSelectionManager::GetNextScreenArea(unsigned int& position) const {
  // A position is the id it stands at; ids are positive.
  auto it = m_areas.find(int(position));
  // If the area at position was unregistered during a walk, the walk ends here. With areas 1, 3
  // and 7, the calls return 1, 3 and 7 while position moves to 3, 7 and 0xFFFFFFFF.
  if (position == 0xFFFFFFFFu || it == m_areas.end()) {
    position = 0xFFFFFFFFu;
    return -1;
  }
  const int id = it->first;
  ++it;
  position = it != m_areas.end() ? unsigned(it->first) : 0xFFFFFFFFu;
  return id;
}

// A function is held once: adding it again replaces its data and filter but keeps its place in the
// calling order.
void CSelectionManager::AddEventCallback(EventCallback callback, void* data, unsigned int filter) {
  for (auto& c : m_callbacks)
    if (c.first == callback) {
      c.second = {data, filter};
      return;
    }
  m_callbacks.push_back({callback, {data, filter}});
}

bool CSelectionManager::RemoveEventCallback(EventCallback callback) {
  for (auto it = m_callbacks.begin(); it != m_callbacks.end(); ++it)
    if (it->first == callback) {
      m_callbacks.erase(it);
      return true;
    }
  return false;
}

int CSelectionManager::TestAreas(POINT point) {
  // The earlier selection is released before any area is tested. As -1 matches no registered id,
  // the container is told but no AREA_UNSELECTED event goes out.
  if (m_selected != nullptr) OnUnSelect(m_selected, -1);
  std::vector<int> ids;
  // Areas are tried in id order, so the lowest id among overlapping ones is asked first. The ids
  // are copied because SelectArea or a callback may change m_areas; an area removed meanwhile
  // yields a null container and is skipped.
  for (const auto& [id, area] : m_areas) ids.push_back(id);
  for (int id : ids) {
    I2DSelectableContainer* container = GetScreenAreaContainer(id);
    if (container == nullptr || !container->HitTestArea(id, point)) continue;
    // A hit alone does not end the search: when SelectArea refuses, the next area gets its chance.
    if (OnSelect(container, id)) {
      m_selected = container;
      return id;
    }
  }
  return -1;
}

bool CSelectionManager::OnSelect(I2DSelectableContainer* container, int id) {
  auto it = m_areas.find(id);
  if (it == m_areas.end() || container == nullptr) return false;
  if (!container->SelectArea(id)) return false;
  Notify(AREA_SELECTED, id, it->second->type);
  return true;
}

void CSelectionManager::OnUnSelect(I2DSelectableContainer* container, int id) {
  if (container != nullptr) container->UnSelectArea(id);
  auto it = m_areas.find(id);
  if (it != m_areas.end()) Notify(AREA_UNSELECTED, id, it->second->type);
}

// The centre of the rectangle stands for the click. If no area takes it, the renderer selects by
// rectangle; if one does, nodes are gathered from the scene's current selection instead. True
// means only that there was a renderer, not that nodes were found.
bool CSelectionManager::SelectNodesFromRect(I3DPickView* renderer, C3DNodeArray& nodes, const CXRect& rect,
                                            unsigned int flags, unsigned int kinds, unsigned int) {
  if (renderer == nullptr) return false;
  // The conversion to LONG cuts the fraction: edges 10 and 21 give 15.5, hence 15.
  const POINT centre{LONG(float(rect.left + rect.right) * 0.5f), LONG(float(rect.top + rect.bottom) * 0.5f)};
  if (TestAreas(centre) == -1) {
    renderer->SelectNodesFromRect(nodes, rect, flags);
  } else if (C3DScene* scene = renderer->GetPickScene()) {
    scene->GetSelectedNodes(scene->GetRoot(), nodes, kinds);
  }
  return true;
}

void CSelectionManager::SelectFacesFromRect(I3DPickView* renderer, const CXRect& rect, unsigned int a,
                                            unsigned int b) {
  if (renderer != nullptr) renderer->SelectFacesFromRect(rect, a, b);
}

void CSelectionManager::SelectPointsFromRect(I3DPickView* renderer, const CXRect& rect, unsigned int a,
                                             unsigned int b) {
  if (renderer != nullptr) renderer->SelectPointsFromRect(rect, a, b);
}

namespace {

// p (homogeneous w 1) through m, divided by w; false for w 0.
bool Unproject(const C4x4TMatrix<double>& m, const double p[3], double out[3]) {
  double r[4];
  for (int i = 0; i < 4; ++i) r[i] = m.m[i][0] * p[0] + m.m[i][1] * p[1] + m.m[i][2] * p[2] + m.m[i][3];
  if (std::fabs(r[3]) < 1e-300) return false;
  for (int i = 0; i < 3; ++i) out[i] = r[i] / r[3];
  return true;
}

// The full inverse of a projective matrix (Gauss-Jordan with partial
// pivoting); false for a singular one. The matrix's own inverse handles
// affine transforms only.
bool InvertProjective(const C4x4TMatrix<double>& in, C4x4TMatrix<double>& out) {
  // The left half holds the input and the right half the identity. The row operations that turn
  // the left half into the identity turn the right half into the inverse.
  double a[4][8];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      a[r][c] = in.m[r][c];
      a[r][c + 4] = r == c ? 1.0 : 0.0;
    }
  for (int c = 0; c < 4; ++c) {
    // Taking the largest remaining entry of the column avoids dividing by a zero on the diagonal
    // and limits rounding errors. For a first column of 0, 2, -5, 1 the row with -5 is swapped up.
    int pivot = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    if (std::fabs(a[pivot][c]) < 1e-300) return false;
    if (pivot != c)
      for (int k = 0; k < 8; ++k) std::swap(a[c][k], a[pivot][k]);
    const double inv = 1.0 / a[c][c];
    for (int k = 0; k < 8; ++k) a[c][k] *= inv;
    for (int r = 0; r < 4; ++r) {
      if (r == c || a[r][c] == 0.0) continue;
      // The factor is saved first because the loop overwrites a[r][c] when k reaches c, and later
      // columns still need the old value.
      const double f = a[r][c];
      for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
    }
  }
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.m[r][c] = a[r][c + 4];
  return true;
}

C4x4TMatrix<double> ToDouble(const C4x4TMatrix<float>& m) {
  C4x4TMatrix<double> d;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) d.m[r][c] = m.m[r][c];
  return d;
}

// Slab test; an origin inside the box counts.
bool RayMeetsBox(const C3DTBBox<float>& box, const C3DTPoint<float>& o, const C3DTVector<float>& d) {
  const double origin[3] = {o.x, o.y, o.z}, dir[3] = {d.x, d.y, d.z};
  const double lo[3] = {box.min.x, box.min.y, box.min.z}, hi[3] = {box.max.x, box.max.y, box.max.z};
  double enter = -std::numeric_limits<double>::infinity(), leave = std::numeric_limits<double>::infinity();
  for (int a = 0; a < 3; ++a) {
    // A ray parallel to this pair of planes never crosses them, so it only has to start between
    // them. Dividing by the zero would give infinities, or NaN for an origin on a plane.
    if (dir[a] == 0) {
      if (origin[a] < lo[a] || origin[a] > hi[a]) return false;
      continue;
    }
    const double inv = 1.0 / dir[a];
    double t0 = (lo[a] - origin[a]) * inv, t1 = (hi[a] - origin[a]) * inv;
    // A negative direction meets the far plane first: planes 2 and 4, origin 6 and direction -1
    // give 4 and 2, swapped to 2 and 4.
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
  }
  if (enter > leave) return false;
  // From inside the box enter is negative and leave decides: -1 and 3 count as a meeting. A box
  // wholly behind the origin has a negative leave and fails.
  return (enter >= 0 ? enter : leave) >= 0;
}

}  // namespace

void CSelectionManager::GetRayFromScreen(C3DTVector<float>& direction, I3DPickView* renderer, POINT point) {
  if (renderer == nullptr) return;
  const CXRect client = renderer->GetPickClientRect();
  const C4x4TMatrix<float> view = renderer->GetPickViewMatrix();
  // The camera's backward axis: the fallback for a view that cannot be
  // unprojected.
  const C3DTVector<float> back(view.m[2][0], view.m[2][1], view.m[2][2]);
  // The fallback is written before the checks, so each early return below leaves a defined
  // direction.
  direction = C3DTVector<float>(-back.x, -back.y, -back.z);
  direction.flags = 0;
  const double w = double(client.right) - client.left, h = double(client.bottom) - client.top;
  if (w <= 0 || h <= 0) return;
  C4x4TMatrix<double> inverse;
  // Projection times view takes world space to clip space, so the inverse leads from clip space
  // back to the world.
  if (!InvertProjective(ToDouble(renderer->GetPickProjectionMatrix()) * ToDouble(view), inverse)) return;
  const double nx = 2.0 * (double(point.x) - client.left) / w - 1.0;
  // Screen y grows downward and clip space y upward, hence the reversed sign. In an 800 by 600
  // area at (0, 0), the point (600, 150) gives nx = 0.5 and ny = 0.5.
  const double ny = 1.0 - 2.0 * (double(point.y) - client.top) / h;
  const double nearNdc[3] = {nx, ny, -1.0}, farNdc[3] = {nx, ny, 1.0};
  double a[3], b[3];
  if (!Unproject(inverse, nearNdc, a) || !Unproject(inverse, farNdc, b)) return;
  // The ray runs from the near plane to the far plane, which suits perspective and parallel
  // projections alike.
  const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (len <= 1e-15) return;
  direction = C3DTVector<float>(float(d[0] / len), float(d[1] / len), float(d[2] / len));
  direction.flags = 0;
}

bool CSelectionManager::RayCastNode(CGeomInfo* geometry, C3DTPoint<float>& hit, int& face,
                                    const C3DTPoint<float>& origin, const C3DTVector<float>& direction) {
  face = -1;
  if (geometry == nullptr) return false;
  C4x4TMatrix<float> matrix;
  C3DGeomObject* object = nullptr;
  if (C3DSceneNode* node = geometry->GetNode()) {
    object = C3DBaseObject::ToGeomObject(node->GetFinalObject());
    node->GetNodeTM(0, matrix, true);
  } else {
    object = geometry->GetGeomObject();
  }
  if (object == nullptr || (object->GetKindOf() & kGeomObjectKinds) == 0) return false;
  C3DPointList* points = object->GetPointList();
  C3DFaceList* faces = object->GetFaceList();
  if (points == nullptr || faces == nullptr) return false;
  const bool identity = IsIdentityMatrix(matrix, kIdentityMatrixTolerance);

  C3DTBBox<float> box;
  // The box encloses the transformed points, so a ray that misses it is rejected before any
  // triangulation or face loop.
  points->GetBoundingBox(box, 0, false, identity ? nullptr : &matrix);
  if (!box.valid || !RayMeetsBox(box, origin, direction)) return false;

  // The deleter frees a temporary triangulation on every way out; it stays null when the object's
  // own faces are searched.
  std::unique_ptr<C3DFaceList, void (*)(C3DFaceList*)> triangles(nullptr, [](C3DFaceList* f) { DeleteMe(f); });
  const C3DFaceList* search = faces;
  if (!object->IsTriangular(_FACE_PROPERTIES(0), true)) {
    CGeomInfo info(object);
    faces->Triangulate(&info, 0, _FACE_PROPERTIES(0), true);
    triangles.reset(info.GetDst3DFaceList(true));
    if (!triangles) return false;
    search = triangles.get();
  }

  double best = FLT_MAX;
  const int pointCount = points->GetSize();
  for (unsigned int f = 0; f < search->GetSize(); ++f) {
    if ((search->GetFaceFlags(f) & (FACE_INVALID | FACE_UNDEFINED | 0x4u)) != 0) continue;
    int n = 0;
    const int* c = search->GetIndexes(f, n);
    // Indexes are checked against the point list before they are used to address it.
    if (n < 3 || c[0] < 0 || c[1] < 0 || c[2] < 0 || c[0] >= pointCount || c[1] >= pointCount ||
        c[2] >= pointCount)
      continue;
    C3DTPoint<float> p[3] = {*(*points)[c[0]], *(*points)[c[1]], *(*points)[c[2]]};
    if (!identity)
      for (auto& q : p) matrix.TransformPoint(q.x, q.y, q.z);
    C3DRayHit rayHit;
    if (!origin.RayIntersectTriangle(direction, p[0], p[1] - p[0], p[2] - p[0], rayHit, false)) continue;
    // This drops hits behind or almost at the origin, and the negated comparison drops a NaN as
    // well.
    if (!(rayHit.t > 1e-9)) continue;
    const C3DTPoint<float> at(float(origin.x + direction.x * rayHit.t), float(origin.y + direction.y * rayHit.t),
                              float(origin.z + direction.z * rayHit.t));
    const double dx = double(at.x) - origin.x, dy = double(at.y) - origin.y, dz = double(at.z) - origin.z;
    const double d2 = dx * dx + dy * dy + dz * dz;
    // Squared distances order hits as distances do, without a root. The strict comparison keeps
    // the earlier face on a tie.
    if (d2 < best) {
      best = d2;
      hit = at;
      hit.flags = 0;
      face = int(f);
    }
  }
  return face >= 0;
}

bool CSelectionManager::RayCastNode(CGeomInfo* geometry, C3DTPoint<float>& hit, const C3DTPoint<float>& origin,
                                    const C3DTVector<float>& direction) {
  int face = -1;
  return RayCastNode(geometry, hit, face, origin, direction);
}
