/*
 * Builds and keeps the polygon object that stands in for a patch, by splitting the cage by corner
 * count, refining the parts and joining them. GetFinalObject is where the work usually starts: it
 * settles the level, then goes through SetLevel or Rebuild to Subdivide, which stores the result
 * in m_subdivided. Changing the level drops that object, so the two fields stay in step. A change
 * of the cage runs the other way: Invalidate raises UPDATE_PATCH, and the next Update asked for
 * that flag calls ReleasePatch, leaving a later GetFinalObject to choose a level afresh.
 */
#include "3dqorl/objects/patch.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>

#include "3dqorl/objects/subdivision.h"

XIMPLEMENT_CREATABLE_CLASS(C3DPatch, C3DGeomObject, 1)

namespace {

// The level a fresh viewer profile gives patches.
constexpr unsigned int kFreshProfileLevel = 1;

std::atomic<C3DPatch::LevelPreference> levelPreference{nullptr};

// One reference of a temporary object, given back at the end of the scope.
struct CHeldObject {
  C3DObject* object;
  explicit CHeldObject(C3DObject* o) : object(o) {}
  CHeldObject(const CHeldObject&) = delete;
  CHeldObject& operator=(const CHeldObject&) = delete;
  ~CHeldObject() { DeleteMe(object); }
  // Clearing the pointer passes the reference to the caller, so the destructor does not give it
  // back a second time.
  C3DObject* Release() {
    C3DObject* o = object;
    object = nullptr;
    return o;
  }
};

// Answers in 64 bits so that adding two counts in Subdivide cannot wrap; a missing part counts as
// no faces.
uint64_t FaceCount(const CHeldObject& part) { return part.object != nullptr ? part.object->GetFaceNbr() : 0; }

}  // namespace

C3DPatch::C3DPatch() { SetKind(OBJECT_KIND_PATCH); }

C3DPatch::C3DPatch(const C3DPatch& source) : C3DGeomObject(source), m_level(source.m_level) {}

C3DPatch::~C3DPatch() { DeleteMe(m_subdivided); }

void C3DPatch::SetLevelPreference(LevelPreference preference) { levelPreference = preference; }

unsigned int C3DPatch::GetLevelPreference() {
  // Read once into a local, so the null test and the call see the same pointer even if another
  // thread installs a new one in between.
  const LevelPreference preference = levelPreference;
  return preference != nullptr ? preference() : kFreshProfileLevel;
}

void C3DPatch::SetLevel(int level) {
  // Clamped before the comparison: asking for 9 at level 8 changes nothing and keeps the refined
  // object.
  if (level > kMaxLevel) level = kMaxLevel;
  if (level == m_level) return;
  DeleteMe(m_subdivided);
  m_subdivided = nullptr;
  // Must be stored before Rebuild, which takes its level from m_level.
  m_level = level;
  if (level != 0) Rebuild();
}

void C3DPatch::Rebuild() {
  Subdivide(m_level);
  Invalidate(UPDATE_CHANGED | UPDATE_CHANNELS, true);
  // Invalidate raises UPDATE_PATCH itself because UPDATE_CHANNELS is among its triggers. Without
  // clearing it here, the next Update asked for that flag would drop the object just built.
  SetUpdateFlags(UPDATE_PATCH, false);
}

int C3DPatch::EstimateLevel(const C3DGeomObject* object, unsigned int level) {
  const C3DFaceList* faces = object != nullptr ? object->GetFaceList() : nullptr;
  if (faces == nullptr) return 0;
  if (level == 0) return int(std::min<unsigned int>(faces->GetSize(), INT_MAX));
  // Summed in double so that deep levels cannot overflow before the clamp at the end. Three usable
  // quadrangles at level 2 give 3 x 16 = 48; larger faces add nothing here.
  const double perFace = std::pow(4.0, double(level));
  double total = 0;
  for (unsigned int f = 0; f < faces->GetSize(); ++f) {
    if (faces->IsFaceFlagSet(f, FACE_INVALID)) continue;
    const int corners = faces->GetFaceSize(f);
    if (corners == 3 || corners == 4) total += perFace;
  }
  return total >= double(INT_MAX) ? INT_MAX : int(total);
}

C3DObject* C3DPatch::GetSourceObject() const {
  C3DMeshObjectCreator creator;
  C3DBaseObject* copy = Copy(0, &creator);
  return copy != nullptr ? static_cast<C3DObject*>(*copy) : nullptr;
}

C3DBaseObject* C3DPatch::GetFinalObject(bool take) {
  // A preference above 0 is stored through SetLevel below, so later changes of the preference do
  // not reach this patch until ReleasePatch resets the level.
  int level = m_level != kLevelNotSet ? m_level : int(std::min<unsigned int>(GetLevelPreference(), kMaxLevel));
  if (m_subdivided == nullptr && level > 0) {
    if (level != m_level) {
      SetLevel(level);
    } else {
      // The refined object was handed out before: build it again at the
      // level the patch keeps.
      Rebuild();
    }
  }
  if (m_subdivided != nullptr) {
    if (!take) return m_subdivided;
    // The patch's own reference goes to the caller. m_level stays, so the next call finds no
    // object at a positive level and rebuilds it.
    C3DObject* result = m_subdivided;
    m_subdivided = nullptr;
    result->SetScene(nullptr);
    return result;
  }
  if (!take) return this;
  C3DMeshObjectCreator creator;
  return Copy(0, &creator);
}

void C3DPatch::Invalidate(unsigned int flags, bool set) {
  if (flags & (UPDATE_POINTS | UPDATE_FACES | UPDATE_MATERIALS | UPDATE_CHANNELS)) SetUpdateFlags(UPDATE_PATCH, true);
  C3DGeomObject::Invalidate(flags, set);
}

bool C3DPatch::Update(C3DScene* scene, unsigned int flags) {
  bool released = false;
  if ((flags & UPDATE_PATCH) && (m_updateFlags & UPDATE_PATCH)) {
    ReleasePatch();
    released = true;
  }
  const bool updated = C3DGeomObject::Update(scene, flags);
  return released || updated;
}

bool C3DPatch::InvalidateChannels(unsigned int types) {
  return m_subdivided != nullptr && m_subdivided->InvalidateChannels(types);
}

void C3DPatch::SetScene(C3DScene* scene) {
  C3DGeomObject::SetScene(scene);
  if (m_subdivided != nullptr) m_subdivided->SetScene(scene);
}

bool C3DPatch::InternalCopy(C3DBaseObject*& destination, int flags, C3DObjectCreator* creator) const {
  if (!C3DGeomObject::InternalCopy(destination, flags, creator)) return false;
  C3DPatch* target = destination != nullptr ? static_cast<C3DPatch*>(*destination) : nullptr;
  // A shared copy is this patch itself.
  if (target == nullptr || target == this) return true;
  target->m_level = m_level;
  DeleteMe(target->m_subdivided);
  target->m_subdivided = nullptr;
  if (m_subdivided != nullptr) {
    // The target gets a copy of its own, since each patch gives back its m_subdivided when
    // destroyed. If the copy fails, a positive level makes GetFinalObject rebuild it.
    C3DBaseObject* copy = m_subdivided->Copy(0, nullptr);
    target->m_subdivided = copy != nullptr ? static_cast<C3DObject*>(*copy) : nullptr;
    if (target->m_subdivided != nullptr) target->m_subdivided->SetScene(target->GetScene());
  }
  return true;
}

bool C3DPatch::ReleasePatch() {
  const bool had = m_subdivided != nullptr;
  DeleteMe(m_subdivided);
  m_subdivided = nullptr;
  m_level = kLevelNotSet;
  return had;
}

// Overwrites m_subdivided without giving back an old object, so callers must have cleared it
// first.
void C3DPatch::Subdivide(int level) {
  if (level == 0) {
    m_subdivided = GetSourceObject();
    return;
  }
  // The usable faces by corner count: triangles, quadrangles, larger faces.
  CHeldObject triangles(SubObject(3, SUBOBJECT_EQUAL));
  CHeldObject quadrangles(SubObject(4, SUBOBJECT_EQUAL));
  CHeldObject polygons(SubObject(4, SUBOBJECT_GREATER));

  // Each level multiplies the refined faces by four: stop at the deepest
  // level that stays within the budget.
  const int levels = CapSubdivisionLevel(FaceCount(triangles) + FaceCount(quadrangles), FaceCount(polygons), level,
                                         kMaxSubdividedFaces);
  // With 1000 triangles and quadrangles and no larger faces, six levels make 4,096,000 faces,
  // while a seventh would pass the budget of 4,194,304.
  for (int i = 0; i < levels; ++i) {
    if (triangles.object != nullptr) Subdivide3(triangles.object);
    if (quadrangles.object != nullptr) Subdivide4(quadrangles.object);
  }

  // Held until complete, so an exception while joining gives the object back and leaves
  // m_subdivided null.
  CHeldObject result(new C3DObject);
  C3DObject* object = result.object;
  object->InheritFlags(*this, 0);
  object->Init(0, 0, 4, 0, 0, kNoChannelID);
  object->Inherit(*this, kAllChannelTypes, 0x1 | 0x2 | 0x8 | 0x10);
  CXArray<C3DGeomObject*> parts;
  for (const CHeldObject* part : {&triangles, &quadrangles, &polygons})
    if (part->object != nullptr) parts.Add(part->object);
  if (parts.GetSize() != 0) object->Concatenate(m_scene, parts);
  object->SetScene(m_scene);
  m_subdivided = result.Release();
}

bool C3DPatch::Subdivide3(C3DObject* object) { return object != nullptr && SubdivideFaces(*object, 3); }

bool C3DPatch::Subdivide4(C3DObject* object) { return object != nullptr && SubdivideFaces(*object, 4); }

C3DMeshObjectCreator::~C3DMeshObjectCreator() {}

C3DBaseObject* C3DMeshObjectCreator::GetNewObjectFrom(const C3DBaseObject*, bool& copyGeometry) {
  copyGeometry = true;
  return GetNewPolygonalObject();
}
