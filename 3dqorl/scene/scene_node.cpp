/*
 * Implements a node of the scene tree, which ties an object to an identifier, flags, custom data
 * and transform keys. World matrices are composed by walking up the parents, and are cached with
 * the local matrix for one time value; changes to keys, parents or the object end in ClearCache,
 * which also clears the nodes below. Boxes and centres are measured by the object and mapped
 * through these matrices. Identifiers are granted by the scene's manager, so moving a node between
 * scenes goes through SetScene. Serialize writes an object shared by several nodes once and refers
 * to it by identifier afterwards.
 */
#include "3dqorl/scene/scene_node.h"

#include <cmath>

#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/objects/dependent_channels.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/object_creator.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_archive.h"
#include "qorltools/runtime/fourcc.h"

XIMPLEMENT_CREATABLE_CLASS(C3DSceneNode, CTreeNode, 0x20000003)

namespace {

constexpr unsigned int kNodeGuidClass = FCC("NODE");

bool IsFinite(const C3DTPoint<float>& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Widens the range min to max so that it takes in a to b. Passing one point twice adds just that
// point.
void Merge(C3DTPoint<float>& min, C3DTPoint<float>& max, const C3DTPoint<float>& a, const C3DTPoint<float>& b) {
  for (int i = 0; i < 3; ++i) {
    min[i] = std::min(min[i], a[i]);
    max[i] = std::max(max[i], b[i]);
  }
}

}  // namespace

// A new node is in no scene, so its object must not point to one either; SetScene later hands the
// scene on to both.
C3DSceneNode::C3DSceneNode(C3DBaseObject* object) {
  if (object != nullptr) {
    m_object = object;
    m_object->SetScene(nullptr);
  }
}

// The identifier goes back to the manager while m_scene is still known. DeleteFromNode comes last,
// as the object may be gone after it.
C3DSceneNode::~C3DSceneNode() {
  if (m_scene != nullptr) m_scene->GetGuidMgr().ReleaseGuid(m_nodeId);
  m_scene = nullptr;
  if (m_object != nullptr) {
    m_object->SetScene(nullptr);
    m_object->DeleteFromNode();
  }
}

// Only resets the fields: no identifier is given back and no object released, so the node must
// hold neither when this is called.
void C3DSceneNode::InitNode() {
  m_nodeId = kNoNodeID;
  m_scene = nullptr;
  m_object = nullptr;
  m_nodeFlags = m_updateProperties = m_cacheFlags = 0;
}

// The node must have been made with new, and no pointer to it may be used afterwards.
bool C3DSceneNode::Delete() {
  delete this;
  return true;
}

bool C3DSceneNode::IsRootNode() const { return m_scene != nullptr && m_scene->IsSceneRoot(this); }

// Walks the branch without recursion: down to the first child, otherwise up until a right
// neighbour exists. For a node with children B and C, where B has a child D, the order is B, D, C;
// the climb then reaches the node itself and stops, so its own siblings are left alone.
void C3DSceneNode::ClearCache() const {
  m_cacheFlags = 0;
  // Every world matrix below this node is built on this node's matrices.
  for (const CTreeNode* n = CTree::GetConstChild(this); n != nullptr;) {
    static_cast<const C3DSceneNode*>(n)->m_cacheFlags = 0;
    if (const CTreeNode* child = CTree::GetConstChild(n)) {
      n = child;
      continue;
    }
    while (n != this && CTree::GetConstRight(n) == nullptr) n = CTree::GetConstParent(n);
    n = n == this ? nullptr : CTree::GetConstRight(n);
  }
}

void C3DSceneNode::OnParentingChanged() { ClearCache(); }

void C3DSceneNode::OnKeyframesChanged(unsigned long long) const { ClearCache(); }

// ---------------------------------------------------------------------------
// Stored record

namespace {

constexpr unsigned int kNodeSchema = 1;

// The class an object is tagged with: every class derived from C3DObject
// is written as a plain C3DObject.
const CXRuntimeClass* StoredObjectClass(const C3DBaseObject& object) {
  const CXRuntimeClass* own = object.GetRuntimeClassDescriptor();
  const CXRuntimeClass* plain = C3DObject::GetThisRuntimeClassDescriptor();
  return own->IsDerivedFrom(plain) ? plain : own;
}

}  // namespace

// The order of the fields is the stored format, and both halves must keep to it. After the custom
// data comes 0 for no object or 1, then for a shared object already written 1 and its identifier,
// otherwise 0, the class and the data. If two nodes share object 12, the first stores 0 and the
// object, the second 1 and 12.
void C3DSceneNode::Serialize(CXArchive& ar) {
  C3DSceneArchiveData* context = C3DSceneArchiveScope::GetContext(ar);
  if (ar.IsStoring()) {
    C3DKeyframable::Serialize(ar);
    ar << kNodeSchema << m_nodeFlags << m_updateProperties << m_nodeId << m_name;
    if (m_customData.HasData(C3DScene::kCopySourceKey)) {
      // The address of a copy's source belongs to this process only.
      CCustomData stored = m_customData;
      stored.RemoveCustom(C3DScene::kCopySourceKey);
      stored.Serialize(ar);
    } else {
      m_customData.Serialize(ar);
    }
    ar << int(m_object != nullptr ? 1 : 0);
    if (m_object == nullptr) return;
    if (m_object->IsInstanciated() && context != nullptr) {
      CWrittenObjectSet* written = C3DSceneArchiveScope::GetWrittenObjects(*context, true);
      const unsigned long long id = m_object->GetObjectID();
      if (written->IsFound(id)) {
        ar << int(1) << id;
        return;
      }
      written->Insert(id);
    }
    ar << int(0);
    const CXRuntimeClass* cls = StoredObjectClass(*m_object);
    ar.WriteClass(cls);
    // The qualified call bypasses overrides. The class tag just written says plain C3DObject, so
    // what follows must be exactly what that class reads back.
    if (cls == C3DObject::GetThisRuntimeClassDescriptor())
      static_cast<C3DObject*>(m_object)->C3DObject::Serialize(ar);
    else
      m_object->Serialize(ar);
    return;
  }

  C3DKeyframable::Serialize(ar);
  // Scene schemas up to 2 have no node schema number in the record. Where there is one, it is read
  // only to step over it.
  if (context == nullptr || context->schema > 2) {
    unsigned int schema;
    ar >> schema;
  }
  // Kept apart from m_nodeId, which may still hold an identifier registered with the scene's
  // manager; overwriting it here would leave that one unreleased.
  unsigned long long storedId;
  ar >> m_nodeFlags >> m_updateProperties >> storedId >> m_name;
  m_customData.Serialize(ar);
  // A source address read from a file would point anywhere.
  m_customData.RemoveCustom(C3DScene::kCopySourceKey);
  ClearCache();
  C3DScene* scene = context != nullptr ? context->scene : nullptr;
  int hasObject;
  ar >> hasObject;
  if (hasObject != 0) {
    int shared;
    ar >> shared;
    if (shared == 1) {
      unsigned long long objectId;
      ar >> objectId;
      const C3DBaseObject* source = nullptr;
      // When the load keeps a table of the objects read, that table alone is consulted. The search
      // through the scene serves only loads without one.
      if (context != nullptr && context->readObjects != nullptr) {
        const auto found = context->readObjects->find(objectId);
        if (found != context->readObjects->end()) source = found->second;
      } else if (scene != nullptr) {
        source = scene->GetObjectByID(objectId);
      }
      // An identifier that names no object read before leaves the node
      // without object.
      SetObject(source != nullptr ? source->Copy(16, nullptr) : nullptr, true);
    } else {
      C3DBaseObject* object = ReadCreatedObject<C3DBaseObject>(ar);
      try {
        object->Serialize(ar);
      } catch (...) {
        // Until SetObject takes the object, this block owns it, so a failed read must destroy it
        // before passing the exception on.
        DeleteMe(object);
        throw;
      }
      SetObject(object, true);
    }
  } else {
    SetObject(nullptr, true);
  }
  // The scene's manager grants the stored identifier, or the next free one.
  if (scene == nullptr) {
    // Without a scene there is no manager to ask, so the number is kept as it is and becomes the
    // wanted identifier when the node joins a scene.
    if (m_scene == nullptr) m_nodeId = storedId;
    else SetNodeID(storedId);
  } else if (scene != m_scene) {
    // Leaving the old scene releases the old identifier and resets m_nodeId. The stored one
    // therefore has to be assigned after that, and before joining the new scene, which passes
    // m_nodeId on as the wanted identifier.
    SetScene(nullptr);
    m_nodeId = storedId;
    SetScene(scene);
  } else {
    SetNodeID(storedId);
    SetScene(scene);
  }
  // Indexed as the scene's walk would find it: objects of a kind only.
  if (m_object != nullptr && m_object->GetKindOf() != 0 && context != nullptr && context->readObjects != nullptr)
    context->readObjects->emplace(m_object->GetObjectID(), m_object);
}

// The set of objects written so far spans all nodes of one save and is freed with the last of
// them. Freed sooner, it would forget what was written, and a shared object could be stored twice.
void C3DSceneNode::PostSerialize(CXArchive& ar, bool last) {
  if (m_object != nullptr) m_object->PostSerialize(ar, last);
  if (last && ar.IsStoring())
    if (C3DSceneArchiveData* context = C3DSceneArchiveScope::GetContext(ar))
      C3DSceneArchiveScope::FreeWrittenObjects(*context);
}

// ---------------------------------------------------------------------------
// Object

void C3DSceneNode::SetObject(C3DBaseObject* object, bool releaseOld) {
  // Setting the object the node already holds must not release it, hence the comparison. With
  // releaseOld false, the former object is left to the caller.
  if (releaseOld && m_object != nullptr && m_object != object) m_object->DeleteFromNode();
  m_object = object;
  if (m_object != nullptr) m_object->SetScene(m_scene);
  ClearCache();
}

C3DBaseObject* C3DSceneNode::GetFinalObject(int) const {
  return m_object != nullptr ? m_object->GetFinalObject(false) : nullptr;
}

C3DGeomObject* C3DSceneNode::GetGeomObject(int) const { return C3DBaseObject::ToGeomObject(m_object); }

bool C3DSceneNode::IsGeomObject() const { return m_object != nullptr && m_object->IsGeomObject(); }

unsigned long long C3DSceneNode::GetObjectID() const {
  return m_object != nullptr ? m_object->GetObjectID() : C3DBaseObject::kNoObjectID;
}

unsigned int C3DSceneNode::GetObjectKindOf() const { return m_object != nullptr ? m_object->GetKindOf() : 0; }

// With all set, it answers for the whole scene: false as soon as one geometry node holds an object
// that is not shared. Nodes without object are passed over, so a scene without geometry gives
// true.
bool C3DSceneNode::IsObjectIntanciated(bool all) const {
  if (!all) return m_object != nullptr && m_object->IsInstanciated();
  if (m_scene == nullptr) return m_object != nullptr && m_object->IsInstanciated();
  C3DNodePos pos = m_scene->GetFirstNode(kGeomObjectKinds, 0, nullptr, nullptr);
  while (C3DSceneNode* node = m_scene->GetNextNode(pos))
    if (node->m_object != nullptr && !node->m_object->IsInstanciated()) return false;
  return true;
}

bool C3DSceneNode::DeleteObjectInstanciation() {
  if (m_object == nullptr || !m_object->IsInstanciated()) return false;
  // The copy is made before the shared object is let go, so a failed copy leaves the node as it
  // was.
  C3DBaseObject* own = m_object->Copy(0, nullptr);
  if (own == nullptr) return false;
  m_object->DeleteFromNode();
  m_object = own;
  m_object->SetScene(m_scene);
  ClearCache();
  return true;
}

// ---------------------------------------------------------------------------
// Identity and flags

unsigned int C3DSceneNode::GetNodeID32() const {
  // Only the manager can give the short form, so outside a scene all bits are set.
  return m_scene != nullptr ? m_scene->GetGuidMgr().GetGuid32(m_nodeId) : 0xFFFFFFFFu;
}

// The argument is a wish: the manager may grant another identifier, so callers must use the
// returned one. The old identifier is released first, which lets a node ask again for the one it
// has.
unsigned long long C3DSceneNode::SetNodeID(unsigned long long wanted) {
  if (m_scene == nullptr) return m_nodeId;
  CGuidMgr& guids = m_scene->GetGuidMgr();
  guids.ReleaseGuid(m_nodeId);
  m_nodeId = guids.GetNewGuid(wanted, kNodeGuidClass);
  return m_nodeId;
}

// On joining, the present identifier is passed as the wanted one, so a node moved straight into
// another scene can keep its number, while one that was taken out first has lost it.
void C3DSceneNode::SetScene(C3DScene* scene) {
  if (scene != m_scene) {
    if (m_scene != nullptr) m_scene->GetGuidMgr().ReleaseGuid(m_nodeId);
    m_scene = scene;
    m_nodeId = m_scene != nullptr ? m_scene->GetGuidMgr().GetNewGuid(m_nodeId, kNodeGuidClass) : kNoNodeID;
  }
  // Done even when the scene is unchanged, so that an object attached in the meantime learns of
  // it.
  if (m_object != nullptr) m_object->SetScene(scene);
}

void C3DSceneNode::SetFlags(unsigned int mask, bool on) {
  const unsigned int before = m_nodeFlags;
  m_nodeFlags = on ? (m_nodeFlags | mask) : (m_nodeFlags & ~mask);
  // The exclusive or leaves only the bits that changed, so hiding a node that is already hidden
  // keeps the caches.
  if ((before ^ m_nodeFlags) & SCENE_NODE_HIDDEN) ClearCache();
}

// With all false it asks that none of the bits be set, not that some are. For flags 0x5, mask 0x4
// with all is true, mask 0x6 with all is false, and mask 0x2 without all is true. An empty mask is
// true either way.
bool C3DSceneNode::CheckFlags(unsigned int mask, bool all) const {
  if (mask == 0) return true;
  return all ? (m_nodeFlags & mask) == mask : (m_nodeFlags & mask) == 0;
}

void C3DSceneNode::InvalidateNodeAndObject(unsigned int, unsigned int objectFlags) {
  ClearCache();
  // Only the low 16 bits reach the object: 0x30001 arrives as 1.
  if (m_object != nullptr) m_object->Invalidate(objectFlags & 0xFFFF, true);
}

// Takes over the identifier as a bare number without asking a manager, which suits a node in no
// scene yet, as in Copy. When that node joins a scene, the manager decides whether it keeps the
// number. Object and scene are not taken over.
void C3DSceneNode::Inherit(const C3DSceneNode& other, unsigned int) {
  m_nodeFlags = other.m_nodeFlags;
  m_name = other.m_name;
  m_nodeId = other.m_nodeId;
  m_customData = other.m_customData;
  C3DKeyframable::operator=(other);
  ClearCache();
}

// ---------------------------------------------------------------------------
// Transforms

void C3DSceneNode::GetObjectLocalTM(int t, C4x4TMatrix<float>& matrix) const {
  // One time value serves both cached matrices, so asking for another time makes the local and the
  // world matrix stale together.
  if (t != m_cacheTime) {
    m_cacheFlags = 0;
  } else if (m_cacheFlags & kCachedLocal) {
    matrix = m_localTM;
    return;
  }
  matrix.SetIdentity();
  C4x4TMatrix<float> part;
  // The order of the list is the order of multiplication, so scale, multiplied last, acts first on
  // a point, then rotation, translation and the matrix key. A kind of key the node lacks leaves
  // the product unchanged.
  for (unsigned long long id : {kKeyIDMatrix, kKeyIDTranslation, kKeyIDRotation, kKeyIDScale}) {
    if (const auto* key = static_cast<const C3DMatrixKey*>(Evaluate(t, id))) {
      key->ToMatrix(part);
      matrix *= part;
    }
  }
  m_localTM = matrix;
  m_cacheTime = t;
  m_cacheFlags |= kCachedLocal;
}

// Multiplies the local matrix from the left by each ancestor's and applies this node's own pivot
// at the end. Note that useCache changes more than speed: it also decides whether the root's
// transform is included. The root itself, and a node without scene, get just their local matrix.
bool C3DSceneNode::GetNodeTM(int t, C4x4TMatrix<float>& matrix, bool useCache) const {
  if (useCache) {
    if (t != m_cacheTime) {
      m_cacheFlags = 0;
    } else if (m_cacheFlags & kCachedWorld) {
      matrix = m_worldTM;
      return true;
    }
  }
  GetObjectLocalTM(t, matrix);
  if (m_scene != nullptr && !IsRootNode()) {
    C4x4TMatrix<float> ancestor;
    // The cached world matrix includes the root's own transform; the one
    // made without the cache stops below the root.
    for (const C3DSceneNode* p = GetParentNode(); p != nullptr && (useCache || !m_scene->IsSceneRoot(p));
         p = p->GetParentNode()) {
      p->GetObjectLocalTM(t, ancestor);
      matrix = ancestor * matrix;
    }
    if (const auto* pivot = static_cast<const C3DVectorKey*>(Evaluate(t, kKeyIDPivot))) {
      const C3DTVector<float> v = pivot->GetVector();
      // Same as multiplying by a translation from the right, so the pivot is given in the node's
      // own coordinates and is scaled and rotated with it. With scale 2, translation 3 and pivot 5
      // along x, the new translation is 3 + 2 * 5 = 13.
      for (int r = 0; r < 3; ++r) matrix[r][3] += matrix[r][0] * v.x + matrix[r][1] * v.y + matrix[r][2] * v.z;
      matrix[3][3] = 1.0f;
    }
  }
  if (useCache) {
    m_worldTM = matrix;
    m_cacheTime = t;
    m_cacheFlags |= kCachedWorld;
  }
  return true;
}

// Derived backwards from the world matrices as inverse parent times world, so the pivots of node
// and parent are accounted for. A node directly below the root gets its world matrix unchanged.
void C3DSceneNode::GetNodeLocalTM(int t, C4x4TMatrix<float>& matrix) const {
  if (IsRootNode()) {
    GetObjectLocalTM(t, matrix);
    return;
  }
  C4x4TMatrix<float> world;
  GetNodeTM(t, world, true);
  const C3DSceneNode* parent = GetParentNode();
  if (parent != nullptr && !(m_scene != nullptr && m_scene->IsSceneRoot(parent))) {
    C4x4TMatrix<float> parentTM, inverse;
    parent->GetNodeTM(t, parentTM, true);
    parentTM.GetInverse(inverse);
    matrix = inverse * world;
  } else {
    matrix = world;
  }
}

// ---------------------------------------------------------------------------
// Boxes and centres

bool C3DSceneNode::InternalGetBoundingBox(int t, C3DTPoint<float>& min, C3DTPoint<float>& max,
                                          unsigned int boxFlags, unsigned int argument, bool state) const {
  C3DGeomObject* geom = C3DBaseObject::ToGeomObject(GetFinalObject());
  // The geometry measures in object coordinates; the node maps the box.
  if (geom == nullptr ||
      !geom->GetBoundingBox(min, max, boxFlags & ~unsigned(C3DGeomObject::BOX_NODE), argument, state,
                            const_cast<C3DSceneNode*>(this)))
    return false;
  if (!(boxFlags & boxObjectSpace)) {
    C4x4TMatrix<float> tm;
    GetNodeTM(t, tm, true);
    C3DTPoint<float> lo, hi;
    // A rotated box can take its extremes from any corner, so all eight are mapped. The bits of
    // the counter choose the side: corner 5, binary 101, is max.x, min.y, max.z. The result
    // encloses the mapped box and may be larger than the geometry.
    for (int corner = 0; corner < 8; ++corner) {
      float x = (corner & 1) ? max.x : min.x, y = (corner & 2) ? max.y : min.y, z = (corner & 4) ? max.z : min.z;
      tm.TransformPoint(x, y, z);
      const C3DTPoint<float> p(x, y, z);
      if (corner == 0)
        lo = hi = p;
      else
        Merge(lo, hi, p, p);
    }
    min = lo, max = hi;
  }
  // A box with an infinite or undefined coordinate counts as none, so that one bad object does not
  // spoil the merged box of a branch.
  return IsFinite(min) && IsFinite(max);
}

bool C3DSceneNode::GetBoundingBox(int t, C3DTPoint<float>& min, C3DTPoint<float>& max, unsigned int boxFlags,
                                  unsigned int nodeFlagMask, unsigned int kindMask) const {
  // Without faces or points to measure, min and max are left untouched; when measuring finds
  // nothing, they are set to zero instead.
  if (!(boxFlags & (C3DGeomObject::BOX_FACES | C3DGeomObject::BOX_POINTS))) return false;
  // Filtering by node flags only makes sense across descendants, so it overrides the own-only
  // request. The mask is then used as the filter, and the descendants' geometry gets 0 as argument
  // in its place.
  if (boxFlags & boxNodeFlags) boxFlags &= ~unsigned(boxOwnOnly);
  const bool state = (boxFlags & boxOwnOnly) != 0;
  const unsigned int descendantArgument = (boxFlags & boxNodeFlags) ? 0 : nodeFlagMask;
  bool found = InternalGetBoundingBox(t, min, max, boxFlags, nodeFlagMask, state);
  if (!(boxFlags & boxOwnOnly) && m_scene != nullptr) {
    // All kinds unless a mask is given. The plain mask wins if both bits are set; the complement
    // of 0x3 is every kind but the two lowest bits.
    unsigned int kinds = ~0u;
    if (boxFlags & boxKindMask)
      kinds = kindMask;
    else if (boxFlags & boxKindComplement)
      kinds = ~kindMask;
    C3DNodePos pos = m_scene->GetFirstNode(kinds, 4, const_cast<C3DSceneNode*>(this), nullptr);
    C3DTPoint<float> lo, hi;
    while (C3DSceneNode* node = m_scene->GetNextNode(pos)) {
      // These filters apply to the nodes of the walk; the starting node was measured above
      // whatever its flags.
      if ((boxFlags & boxSelectedOnly) && !node->IsFlagSet(SCENE_NODE_SELECTED)) continue;
      if ((boxFlags & boxNodeFlags) && !node->IsFlagSet(nodeFlagMask)) continue;
      if ((boxFlags & boxSkipHidden) && node->IsFlagSet(SCENE_NODE_HIDDEN)) continue;
      if (!node->InternalGetBoundingBox(t, lo, hi, boxFlags, descendantArgument, state)) continue;
      // The first box is assigned, not merged, because min and max hold no valid range until
      // something was found.
      if (!found)
        min = lo, max = hi;
      else
        Merge(min, max, lo, hi);
      found = true;
    }
  }
  if (!found) {
    min.Set(0, 0, 0);
    max.Set(0, 0, 0);
  }
  return found;
}

bool C3DSceneNode::InternalGetCG(int t, C3DTPoint<float>& point) const {
  C3DGeomObject* geom = C3DBaseObject::ToGeomObject(GetFinalObject());
  if (geom == nullptr || !geom->GetCG(point)) return false;
  C4x4TMatrix<float> tm;
  GetNodeTM(t, tm, true);
  tm.TransformPoint(point.x, point.y, point.z);
  return true;
}

// Averages the centres of the node and of the nodes below it, each counting the same whatever its
// size: centres at x 0, 0 and 9 give 3. Nodes without a centre are not counted, and if none has
// one the result is false with a zero point.
bool C3DSceneNode::GetCG(int t, C3DTPoint<float>& point) const {
  double sum[3] = {0, 0, 0};
  int count = 0;
  C3DTPoint<float> p;
  auto add = [&](const C3DSceneNode& node) {
    if (!node.InternalGetCG(t, p)) return;
    for (int i = 0; i < 3; ++i) sum[i] += p[i];
    ++count;
  };
  add(*this);
  if (m_scene != nullptr) {
    C3DNodePos pos = m_scene->GetFirstNode(~0u, 4, const_cast<C3DSceneNode*>(this), nullptr);
    while (C3DSceneNode* node = m_scene->GetNextNode(pos)) add(*node);
  }
  if (count == 0) {
    point.Set(0, 0, 0);
    return false;
  }
  point.Set(float(sum[0] / count), float(sum[1] / count), float(sum[2] / count));
  return true;
}

// Places the pivot in the box of the object's points, where relative runs per axis from 0 at the
// minimum to 1 at the maximum. For a box from 2 to 6, relative 0.5 and offset 0 give 4: the points
// move by -4 and the pivot becomes 4, so the shift cancels out in GetNodeTM.
bool C3DSceneNode::CenterPivotOnCG(const C3DTVector<float>& relative, const C3DTVector<float>& offset) {
  C3DGeomObject* geom = GetGeomObject();
  if (geom == nullptr || geom->GetPointList() == nullptr) return false;
  C3DTPoint<float> min, max;
  geom->GetBoundingBox(min, max, C3DGeomObject::BOX_POINTS, 0, false, nullptr);
  C3DTVector<float> p;
  for (int i = 0; i < 3; ++i) p[i] = min[i] + (max[i] - min[i]) * relative[i] + offset[i];
  // The pivot already sits at the origin of the points, so nothing needs to move.
  if (std::fabs(p.x) < 1e-15 && std::fabs(p.y) < 1e-15 && std::fabs(p.z) < 1e-15) return false;
  C4x4TMatrix<float> move;
  for (int r = 0; r < 3; ++r) move[r][3] = -p[r];
  geom->GetPointList()->MatrixTransform(move, _POINT_PROPERTIES(0), true, 0, -1);
  geom->Invalidate(UPDATE_POINTS, true);
  // Makes sure there is a pivot key, then gives all pivot keys the same vector. A key left with
  // another value would make the object drift over time, now that the points have moved.
  CreateKey(0, kKeyIDPivot);
  for (int i = 0, n = GetKeyNbr(kKeyIDPivot); i < n; ++i)
    static_cast<C3DVectorKey*>(GetKeyByIndex(i, nullptr, kKeyIDPivot))->SetVector(p);
  ClearCache();
  return true;
}

// Moves the transform from the keys into the object itself. A matrix within 0.005 of identity in
// each element counts as identity and changes nothing: 1.004 on the diagonal passes as identity, a
// translation of 0.01 does not.
bool C3DSceneNode::ConvertToGlobalCoordinates(const C4x4TMatrix<float>& matrix) {
  bool identity = true;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      const float v = matrix[r][c];
      identity = identity && (r == c ? v >= 0.995f && v <= 1.005f : v >= -0.005f && v <= 0.005f);
    }
  if (identity) return false;
  // The object must be this node's own first, or the transform would also move it in the other
  // nodes that share it.
  DeleteObjectInstanciation();
  if (m_object != nullptr) m_object->MatrixTransform(matrix);
  // The transform is now in the object, and keys left in place would apply it a second time.
  DeleteAllKeys();
  ClearCache();
  return true;
}

bool C3DSceneNode::ConvertToGlobalCoordinates(int t) {
  C4x4TMatrix<float> matrix;
  GetObjectLocalTM(t, matrix);
  return ConvertToGlobalCoordinates(matrix);
}

// Changes the points and the channels with the same mode, so that both stay in one coordinate
// system. The transform keys are left to SwapTransformations.
bool C3DSceneNode::SwapPoints(unsigned int mode) {
  C3DGeomObject* geom = GetGeomObject();
  if (mode == 0 || geom == nullptr) return false;
  if (geom->GetPointList() != nullptr) geom->GetPointList()->SwapCoordinates(mode);
  if (geom->GetChannels() != nullptr) geom->GetChannels()->SwapCoordinates(mode, 0xffff);
  geom->Invalidate(UPDATE_POINTS, true);
  ClearCache();
  return true;
}

bool C3DSceneNode::SwapTransformations(unsigned int mode) {
  if (mode == 0) return false;
  for (int i = 0, n = GetKeyNbr(); i < n; ++i) {
    C3DKeyframe* key = GetKeyByIndex(i);
    // The class identifier decides the cast, so each branch must name the key type that belongs to
    // it. Keys of other classes stay as they are.
    const unsigned long long id = key->GetClassID();
    if (id == kKeyIDMatrix)
      static_cast<C3DMatrixKey*>(key)->SwapCoordinates(mode, true);
    else if (id == kKeyIDRotation)
      static_cast<C3DRotateKey*>(key)->SwapCoordinates(mode);
    else if (id == kKeyIDScale) {
      // A scale key gets only the low three bits of the mode and is skipped when they are zero:
      // mode 9 reaches it as 1.
      if (mode & 7) static_cast<C3DVectorKey*>(key)->SwapCoordinates(mode & 7);
    } else if (id == kKeyIDTranslation || id == kKeyIDPivot)
      static_cast<C3DVectorKey*>(key)->SwapCoordinates(mode);
  }
  ClearCache();
  return true;
}

// ---------------------------------------------------------------------------
// Copies

C3DSceneNode* C3DSceneNode::Copy(unsigned int flags, C3DObjectCreator* creator) const {
  auto* node = new C3DSceneNode;
  // Flag 0x100 gives a node without object. Otherwise the object's copy must succeed, or the
  // half-made node is deleted and null returned.
  if (!(flags & 0x100) && m_object != nullptr) {
    // A copy made ahead only joins the creator's scene here, as a copy
    // made now would on being made.
    C3DBaseObject* object = creator != nullptr && !(flags & 0x10) ? creator->TakeReadyCopy(m_object) : nullptr;
    if (object != nullptr)
      object->SetScene(creator->GetScene());
    else
      object = m_object->Copy(int(flags), creator);
    if (object == nullptr) {
      delete node;
      return nullptr;
    }
    // Assigned directly, because SetObject would pass on the new node's null scene and so take the
    // object out of the scene it has just joined.
    node->m_object = object;
  }
  node->Inherit(*this);
  return node;
}

// Copies this node and then its children by recursion, each below the copy just made. With a null
// parent the top copy is linked to nothing and reaches the caller only as the return value.
C3DSceneNode* C3DSceneNode::CopyBranch(C3DSceneNode* parent, unsigned int flags, C3DObjectCreator* creator) const {
  C3DSceneNode* copy = Copy(flags, creator);
  if (copy == nullptr) return nullptr;
  if (parent != nullptr) {
    // Appended, so that the children of a copied branch keep their order.
    if (m_scene != nullptr) {
      m_scene->AddNode(parent, copy, true);
    } else {
      CTree links;
      links.AddChild(parent, copy, true);
    }
  }
  for (const C3DSceneNode* child = GetFirstChildNode(); child != nullptr; child = child->GetNextSiblingNode())
    child->CopyBranch(copy, flags, creator);
  return copy;
}
