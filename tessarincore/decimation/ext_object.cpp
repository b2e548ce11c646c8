#include "tessarincore/decimation/ext_object.h"

#include "3dqorl/geometry/geom_info.h"

C3DExtObject::C3DExtObject() { InitObject(); }

C3DExtObject::C3DExtObject(C3DPointList* points, C3DFaceList* faces, CDependentChannels* channels)
    : C3DObject(points, faces, channels) {
  InitObject();
  m_initialFaces = m_faces;
  m_initialPoints = m_points;
  if (m_faces != nullptr) m_faces->FreeExtra();
  if (m_points != nullptr) m_points->FreeExtra();
  if (m_channels != nullptr) m_channels->FreeExtra();
}

C3DExtObject::~C3DExtObject() { CleanObject(); }

XIMPLEMENT_CREATABLE_CLASS(C3DExtObject, C3DObject, 1)

void C3DExtObject::InitObject() {
  InitSettings();
  m_optimizer = nullptr, m_node = nullptr;
  m_lastRatio = 1.0;
  m_initialRemovablePoints = m_initialRemovableFaces = m_removedPoints = m_removedFaces = 0;
  m_materialFrontier = m_flaggedPoints = false;
  m_initialChannels = m_channels;
}

void C3DExtObject::ReleasePointGraph() {
  if (m_graphHeld && m_optFaces != nullptr) m_optFaces->DeletePointToFaceGraph();
  m_graphHeld = false;
}

void C3DExtObject::BeginModifyInitialObject() {
  ++m_modifyCount;
  if (KeepsSource()) Show(m_initialFaces, m_initialPoints, m_initialChannels);
}

void C3DExtObject::EndModifyInitialObject(bool reinitialise) {
  if (--m_modifyCount > 0) return;
  m_modifyCount = 0;
  if (!reinitialise) return;
  SetExtFlag(EXTOBJ_PREPARED, false);
  InitOptimization(true);
}

void C3DExtObject::CleanObject() {
  m_faces = nullptr, m_points = nullptr, m_channels = nullptr;
  ReleasePointGraph();
  m_costs.Release();
  m_track = nullptr;
  DeleteMe(m_symmetryPairs), m_symmetryPairs = nullptr;
  DeleteMe(m_workingSymmetry), m_workingSymmetry = nullptr;
  DeleteMe(m_initialFaces), m_initialFaces = nullptr;
  DeleteMe(m_initialPoints), m_initialPoints = nullptr;
  DeleteMe(m_initialChannels), m_initialChannels = nullptr;
  DeleteMe(m_optPoints), m_optPoints = nullptr;
  DeleteMe(m_optFaces), m_optFaces = nullptr;
  DeleteMe(m_optChannels), m_optChannels = nullptr;
}

void C3DExtObject::SetFaceList(C3DFaceList* faces, bool release) {
  C3DGeomObject::SetFaceList(faces, release);
  m_initialFaces = faces;
  if (faces != nullptr) faces->FreeExtra();
}

void C3DExtObject::SetPointList(C3DPointList* points, bool release) {
  C3DGeomObject::SetPointList(points, release);
  m_initialPoints = points;
  if (points != nullptr) points->FreeExtra();
}

void C3DExtObject::SetChannels(CDependentChannels* channels, bool release) {
  C3DGeomObject::SetChannels(channels, release);
  m_initialChannels = channels;
  if (channels != nullptr) channels->FreeExtra();
}

void C3DExtObject::SetOptimizer(CSceneOptimizer& optimizer, C3DSceneNode* node) {
  if (m_optimizer != nullptr || m_node != nullptr) return;
  m_optimizer = &optimizer, m_node = node;
  if (KeepsSource()) {
    m_optFaces = new C3DFaceList;
    m_optPoints = new CExtPointList;
    m_optChannels = new CDependentChannels;
    return;
  }
  // In place: the reduction works on the initial lists, which must then
  // hold extended points.
  if (m_initialPoints != nullptr && dynamic_cast<CExtPointList*>(m_initialPoints) == nullptr) {
    CExtPointList* extended = new CExtPointList(m_initialPoints);
    *extended = *m_initialPoints;
    const bool shown = m_points == m_initialPoints;
    DeleteMe(m_initialPoints);
    m_initialPoints = extended;
    if (shown) m_points = extended;
  }
  if (m_initialFaces != nullptr) m_initialFaces->AddRef();
  if (m_initialPoints != nullptr) m_initialPoints->AddRef();
  if (m_channels != nullptr) m_channels->AddRef();
  m_optFaces = m_initialFaces;
  m_optPoints = static_cast<CExtPointList*>(m_initialPoints);
  m_optChannels = m_channels;
}

void C3DExtObject::Show(C3DFaceList* faces, C3DPointList* points, CDependentChannels* channels) {
  m_faces = faces, m_points = points, m_channels = channels;
}

bool C3DExtObject::PrepareDisplayedObject(bool optimised) {
  if (!KeepsSource()) return false;
  const bool wasOptimised = m_points == m_optPoints;
  if (optimised && m_modifyCount == 0)
    Show(m_optFaces, m_optPoints, m_optChannels);
  else
    Show(m_initialFaces, m_initialPoints, m_initialChannels);
  return wasOptimised;
}

int C3DExtObject::Counted(int value) const {
  if (m_optimizer != nullptr && !m_optimizer->CanOptimizeNode(m_node)) return 0;
  return IsExtFlagSet(EXTOBJ_SELECTION_APPLIED) ? value : 0;
}

bool C3DExtObject::HasModeChannel(unsigned int type) const {
  return m_initialChannels != nullptr && m_initialChannels->GetChannelsNumber(type, false) > 0;
}

bool C3DExtObject::ContainNormalInfo() const {
  return m_initialChannels != nullptr && m_initialChannels->GetSpecNormalChannel() != nullptr;
}

bool C3DExtObject::ContainUVWInfo() const {
  if (m_initialChannels == nullptr) return false;
  for (unsigned int i = 0;; ++i) {
    CChannel* c = m_initialChannels->GetChannelByIndex(i, kModeChannelUVW, false);
    if (c == nullptr) return false;
    if (!c->IsFlagSet(CHANNEL_GENERATED)) return true;
  }
}

bool C3DExtObject::ContainVCInfo() const { return HasModeChannel(kModeChannelVC); }

CPairCostContext C3DExtObject::CostContext() const {
  CPairCostContext c;
  c.mode = m_mode;
  c.symmetry = m_workingSymmetry;
  c.qualityMin = m_qualityMin, c.qualityMax = m_qualityMax;
  return c;
}

void C3DExtObject::InvalidateOptimization() {
  ReleasePointGraph();
  if (IsExtFlagSet(EXTOBJ_OPTIMIZED_GEOMETRY)) {
    SetExtFlag(EXTOBJ_OPTIMIZED_GEOMETRY, false);
    if (KeepsSource()) {
      if (m_optFaces != nullptr) m_optFaces->RemoveAll();
      if (m_optPoints != nullptr) m_optPoints->RemoveAll();
      if (m_optChannels != nullptr) m_optChannels->RemoveAll();
    }
  }
  DeleteMe(m_workingSymmetry), m_workingSymmetry = nullptr;
  m_costs.Invalidate();
  m_track = nullptr;
  SetExtFlags(EXTOBJ_REDUCING | EXTOBJ_REDUCED, false);
}

void C3DExtObject::RecountRemovable() {
  m_initialRemovablePoints = m_optPoints->GetSize() - m_optPoints->GetNumberOfPoints(POINT_ENGINE_STATE1, false);
  m_initialRemovableFaces = int(m_optFaces->GetSize()) - m_optFaces->GetNumberOfFaces(FACE_MARKED, false);
}

void C3DExtObject::InitSelectionMode() {
  if (IsExtFlagSet(EXTOBJ_SELECTION_APPLIED)) return;
  m_initialPoints->SetPointsFlags(POINT_ENGINE_STATE1, true);
  m_initialFaces->SetFacesFlags(FACE_MARKED, true);
  SetExtFlag(EXTOBJ_SELECTION_APPLIED, true);
}

bool C3DExtObject::InitOptimizedFacesAndPoints() {
  if (IsExtFlagSet(EXTOBJ_OPTIMIZED_GEOMETRY)) return false;
  if (KeepsSource()) {
    *m_optPoints = *m_initialPoints;
    *m_optFaces = *m_initialFaces;
    SetExtFlag(EXTOBJ_POINTS_STATE, false);
  }
  SetExtFlag(EXTOBJ_COSTS_READY, false);
  SetExtFlag(EXTOBJ_OPTIMIZED_GEOMETRY, true);
  return true;
}

bool C3DExtObject::InitOptimization(bool countsOnly) {
  if (m_initialPoints == nullptr || m_initialFaces == nullptr || m_optPoints == nullptr || m_optFaces == nullptr ||
      m_initialPoints->GetSize() == 0 || m_initialFaces->GetSize() == 0 ||
      (m_optimizer != nullptr && !m_optimizer->CanOptimizeNode(m_node))) {
    InvalidateOptimization();
    return true;
  }
  auto cancelled = [this] { return m_optimizer != nullptr && m_optimizer->CheckCancelButton(); };
  if (cancelled()) return false;

  m_initialPoints->GetBoundingBox(m_boxMin, m_boxMax, 0, true, nullptr);
  for (int axis = 0; axis < 3; ++axis) {
    const float grow = static_cast<float>(0.05 * (double(m_boxMax[axis]) - double(m_boxMin[axis])));
    m_qualityMin[axis] = m_boxMin[axis] - grow;
    m_qualityMax[axis] = m_boxMax[axis] + grow;
  }
  InitSelectionMode();
  if (InitOptimizedFacesAndPoints()) {
    RecountRemovable();
    m_removedPoints = m_removedFaces = 0;
    m_lastRatio = 1.0;
  }
  if (countsOnly) return true;
  if (cancelled()) return false;
  if (IsExtFlagSet(EXTOBJ_COSTS_READY)) return true;

  if (!m_graphHeld) {
    CGeomInfo info(m_optFaces, m_optPoints);
    m_optFaces->InitPointToFaceGraph(&info);
    m_graphHeld = true;
  }
  InitPointsQuadric(m_optFaces);
  if (cancelled()) return false;
  m_costs.InitOrderedCostList(CostContext(), m_costing, *m_optPoints, *m_optFaces);
  SetExtFlag(EXTOBJ_COSTS_READY, true);
  return true;
}

void C3DExtObject::InitPointsQuadric(C3DFaceList* faces) {
  if (faces == nullptr || m_optPoints == nullptr) return;
  if (!ComputePointsQuadric(*m_optPoints, *faces)) return;
  // Drop the faces marked removed and the points left unused from the
  // displayed geometry, then rebuild the point graph of the optimised faces.
  if (m_faces != nullptr && m_points != nullptr) {
    CGeomInfo shown(m_faces, m_points);
    m_faces->Clean(&shown);
  }
  CGeomInfo info(m_optFaces, m_optPoints);
  if (m_graphHeld)
    m_optFaces->UpdatePointToFaceGraph(&info);
  else
    m_optFaces->InitPointToFaceGraph(&info), m_graphHeld = true;
  RecountRemovable();
}

