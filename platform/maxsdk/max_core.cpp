// The stand-in SDK's matrices, meshes, objects, nodes and the core
// interface.
#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <map>

#include "platform/maxsdk/max_materials.h"
#include "platform/maxsdk/max_nodes.h"

// ---- matrices

Point3 Matrix3::PointTransform(const Point3& p) const {
  // The sum starts from row 3, the translation, so points are row vectors: with identity rows and
  // a row 3 of (5, 0, 0), the point (1, 2, 3) becomes (6, 2, 3).
  Point3 r = rows_[3];
  for (int c = 0; c < 3; ++c) r[c] += p.x * rows_[0][c] + p.y * rows_[1][c] + p.z * rows_[2][c];
  return r;
}

// The product applies this matrix first and b second. The unstored fourth column counts as 0, 0,
// 0, 1, which is why only row 3 adds b's translation.
Matrix3 Matrix3::operator*(const Matrix3& b) const {
  Matrix3 r(false);
  for (int i = 0; i < 4; ++i) {
    Point3 row;
    for (int c = 0; c < 3; ++c)
      row[c] = rows_[i][0] * b.rows_[0][c] + rows_[i][1] * b.rows_[1][c] + rows_[i][2] * b.rows_[2][c] +
               (i == 3 ? b.rows_[3][c] : 0.0f);
    r.rows_[i] = row;
  }
  return r;
}

// Divides the cofactors of the upper three rows by their determinant, working in double so that
// nearly flat matrices lose less to cancellation before the result is narrowed to float.
Matrix3 Inverse(const Matrix3& m) {
  const Point3 a = m.GetRow(0), b = m.GetRow(1), c = m.GetRow(2);
  const double det = double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
                     double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
                     double(a.z) * (double(b.x) * c.y - double(b.y) * c.x);
  // A matrix that cannot be inverted gives a default-constructed one and no error, so a caller who
  // must tell the cases apart has to test the determinant itself.
  if (!std::isfinite(det) || std::fabs(det) < 1e-30) return Matrix3();
  const double k = 1.0 / det;
  auto f = [&](double v) { return static_cast<float>(v * k); };
  Matrix3 r(Point3(f(double(b.y) * c.z - double(b.z) * c.y), f(double(a.z) * c.y - double(a.y) * c.z),
                   f(double(a.y) * b.z - double(a.z) * b.y)),
            Point3(f(double(b.z) * c.x - double(b.x) * c.z), f(double(a.x) * c.z - double(a.z) * c.x),
                   f(double(a.z) * b.x - double(a.x) * b.z)),
            Point3(f(double(b.x) * c.y - double(b.y) * c.x), f(double(a.y) * c.x - double(a.x) * c.y),
                   f(double(a.x) * b.y - double(a.y) * b.x)),
            Point3());
  const Point3 t = m.GetTrans();
  Point3 nt;
  // The inverse's translation is the old one sent through the inverted rows and negated: a pure
  // move by (5, 0, 0) inverts to a move by (-5, 0, 0).
  for (int col = 0; col < 3; ++col)
    nt[col] = -(t.x * r.GetRow(0)[col] + t.y * r.GetRow(1)[col] + t.z * r.GetRow(2)[col]);
  r.SetTrans(nt);
  return r;
}

// ---- meshes

Mesh::Mesh(const Mesh& other) { *this = other; }

// Everything is copied deeply, the normals into an object of this mesh's own. The copy constructor
// relies on this operator as well, so a new member has to be added here to be copied.
Mesh& Mesh::operator=(const Mesh& other) {
  if (this == &other) return *this;
  verts = other.verts;
  faces = other.faces;
  vertSel = other.vertSel;
  maps_ = other.maps_;
  normals_ = other.normals_ ? std::make_unique<MeshNormalSpec>(*other.normals_) : nullptr;
  // The display pointers aim into the mesh's own maps, so they are worked out again from the
  // channel; copying them would leave this mesh pointing into the other's vectors.
  setVCDisplayData(other.vertColArray != nullptr ? other.curVCChan : 0);
  return *this;
}

void Mesh::setNumVerts(int n) {
  verts.resize(static_cast<std::size_t>(std::max(n, 0)));
  vertSel.SetSize(n);
}

void Mesh::setMapSupport(int channel, bool on) {
  if (channel < 0 || channel >= getNumMaps()) return;
  MeshMap& map = maps_[static_cast<std::size_t>(channel)];
  map.SetUsed(on);
  if (on) map.setNumFaces(getNumFaces());
}

// Clears the display first, so channel 0, a negative one or one without support leaves no display
// data. The pointers borrow the storage of the map's vectors: after something resizes those, this
// has to be called again.
void Mesh::setVCDisplayData(int channel) {
  curVCChan = 0;
  vertColArray = nullptr;
  vcFaceData = nullptr;
  if (channel <= 0 || !mapSupport(channel)) return;
  const MeshMap& map = Map(channel);
  curVCChan = channel;
  vertColArray = map.tv.data();
  vcFaceData = map.tf.data();
}

void Mesh::setNumMaps(int n) {
  if (n > 0) return;
  for (MeshMap& map : maps_) {
    map.SetUsed(false);
    map.tv.clear();
    map.tf.clear();
  }
  // The display pointers may aim into the vectors just emptied, so they are dropped last.
  setVCDisplayData(0);
}

namespace {
Point3 Sub(const Point3& a, const Point3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 Cross(const Point3& a, const Point3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(const Point3& a, const Point3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
}  // namespace

// Gives faces that meet at a shared edge within the angle (in radians) the same smoothing group:
// it computes face normals, merges faces in a union-find forest edge by edge, then numbers the
// resulting sets. The selection flag has no effect.
void Mesh::AutoSmooth(float angle, bool useSel, bool) {
  (void)useSel;
  const std::size_t n = faces.size();
  const auto vertices = static_cast<unsigned int>(verts.size());
  std::vector<Point3> normal(n);
  for (std::size_t f = 0; f < n; ++f) {
    const unsigned int* v = faces[f].v;
    // Keeps verts from being read out of range. Such a face gets no computed normal but still
    // takes part in the edge table and receives a group below.
    if (v[0] >= vertices || v[1] >= vertices || v[2] >= vertices) continue;
    Point3 c = Cross(Sub(verts[v[1]], verts[v[0]]), Sub(verts[v[2]], verts[v[0]]));
    const float len = std::sqrt(Dot(c, c));
    if (len > 0) normal[f] = {c.x / len, c.y / len, c.z / len};
  }
  // Faces joined through shared edges within the angle form one group.
  std::vector<std::size_t> up(n);
  for (std::size_t f = 0; f < n; ++f) up[f] = f;
  // Finds the representative of a face's set and shortens the path on the way by pointing each
  // visited face at its grandparent: with links 3 to 2 to 1 to 0, a search from 3 leaves 3 linked
  // to 1.
  auto root = [&](std::size_t f) {
    while (up[f] != f) f = up[f] = up[up[f]];
    return f;
  };
  std::map<std::pair<unsigned int, unsigned int>, std::vector<std::size_t>> edges;
  for (std::size_t f = 0; f < n; ++f)
    for (int k = 0; k < 3; ++k) {
      unsigned int a = faces[f].v[k], b = faces[f].v[(k + 1) % 3];
      // The smaller vertex index goes first, so an edge that one face runs as 4, 7 and its
      // neighbour as 7, 4 lands in the same list. An edge may hold more than two faces; the pairs
      // are all compared.
      edges[{std::min(a, b), std::max(a, b)}].push_back(f);
    }
  // The cosine falls as the angle grows, so a dot product at or above the limit means the normals
  // are close enough. For 0.5 radians the limit is about 0.878: faces 0.3 apart (0.955) join,
  // perpendicular ones (0) do not. Joining is transitive, so two faces of one group can differ by
  // more than the angle.
  const float limit = std::cos(angle);
  for (const auto& [edge, list] : edges)
    for (std::size_t i = 0; i < list.size(); ++i)
      for (std::size_t j = i + 1; j < list.size(); ++j)
        if (Dot(normal[list[i]], normal[list[j]]) >= limit) up[root(list[i])] = root(list[j]);
  std::map<std::size_t, unsigned int> groups;
  for (std::size_t f = 0; f < n; ++f) {
    // The size is read before the insertion, so the first set met gets 0, the next 1, and a set
    // met again keeps its number.
    auto it = groups.emplace(root(f), static_cast<unsigned int>(groups.size())).first;
    // A face has 32 group bits, so numbers wrap: set 32 takes the bit of set 0 again.
    faces[f].setSmGroup(1u << (it->second % 32));
  }
}

// Turns a corner whose normal ID is outside the list into an unspecified one with ID -1, so that
// later readers do not index past the normals.
void MeshNormalSpec::CheckNormals() {
  for (MeshNormalFace& f : faces_)
    for (int c = 0; c < 3; ++c)
      if (f.GetSpecified(c) && (f.GetNormalID(c) < 0 || f.GetNormalID(c) >= GetNumNormals())) {
        f.SetSpecified(c, false);
        f.SetNormalID(c, -1);
      }
}

// Creates the normals on first use. The mesh owns them, and assigning another mesh to this one
// replaces them, which ends the life of a reference obtained here.
MeshNormalSpec& Mesh::SpecifyNormals() {
  if (!normals_) normals_ = std::make_unique<MeshNormalSpec>();
  return *normals_;
}

// ---- references

void ReferenceMaker::DeleteMe() { delete this; }

// A derived object can be pointed at an object made after it, so the things
// of a scene do not go in the reverse order of their making: the dependents
// still alive are told, and forget the target.
ReferenceTarget::~ReferenceTarget() {
  // The list is moved out first, so a dependent that removes itself while answering does not
  // disturb the loop. The derived parts of this object are already destroyed by now: an answer may
  // compare the address but must not call into the target.
  const std::vector<ReferenceMaker*> makers = std::move(dependents_);
  dependents_.clear();
  for (ReferenceMaker* m : makers) m->TargetDeleted(this);
}

// Walks upward through everything that depends on this target, directly or through other targets,
// and returns 1 when the callback halted the walk, else 0. The seen list makes each dependent come
// up once, even where references meet again or form a loop.
int ReferenceTarget::DoEnumDependents(DependentEnumProc* proc) {
  if (proc == nullptr) return 0;
  std::vector<ReferenceMaker*> seen;
  // Depth first, in the order each target took its dependents.
  const std::function<bool(ReferenceTarget*)> walk = [&](ReferenceTarget* target) {
    // Works on a copy, because the callback may change the list of dependents.
    const std::vector<ReferenceMaker*> makers = target->dependents_;
    for (ReferenceMaker* m : makers) {
      if (std::find(seen.begin(), seen.end(), m) != seen.end()) continue;
      seen.push_back(m);
      const int r = proc->proc(m);
      if (r == DEP_ENUM_HALT) return true;
      // Skipping leaves out only what lies above this dependent; its siblings are still visited.
      if (r == DEP_ENUM_SKIP) continue;
      if (auto* next = dynamic_cast<ReferenceTarget*>(m); next != nullptr && walk(next)) return true;
    }
    return false;
  };
  return walk(this) ? 1 : 0;
}

// Keeps the dependents lists in step with the reference: the old target must be fetched and told
// before SetReference overwrites the slot.
void ReferenceMaker::ReplaceReference(int i, ReferenceTarget* target) {
  ReferenceTarget* old = GetReference(i);
  if (old == target) return;
  if (old != nullptr) old->RemoveDependent(this);
  SetReference(i, target);
  if (target != nullptr) target->AddDependent(this);
}

// Sends a change to each dependent and, where that one is itself a target and answers with
// success, on to its own dependents. The message is recorded even when the call then stops as a
// repeat.
void ReferenceTarget::NotifyDependents(Interval changeInt, PartID part, RefMessage message) {
  notified.push_back({part, message});
  // A chain of references that loops back stops at the first repeat.
  static thread_local std::vector<ReferenceTarget*> passing;
  // The list holds the targets now being notified on this thread, so a target reached again from
  // within its own notification returns here. It is popped at the end, and later messages pass
  // normally.
  if (std::find(passing.begin(), passing.end(), this) != passing.end()) return;
  passing.push_back(this);
  const std::vector<ReferenceMaker*> makers = dependents_;
  for (ReferenceMaker* m : makers) {
    // A dependent an earlier one's answer removed is left out.
    if (std::find(dependents_.begin(), dependents_.end(), m) == dependents_.end()) continue;
    // Each dependent gets its own copy of the part, since it may change it by reference: the
    // change travels up its branch and does not reach its siblings.
    PartID p = part;
    if (m->NotifyRefChanged(changeInt, this, p, message, true) != REF_SUCCEED) continue;
    if (auto* target = dynamic_cast<ReferenceTarget*>(m)) target->NotifyDependents(changeInt, p, message);
  }
  passing.pop_back();
}

// Copies each original once per directory and hands out the same copy afterwards, so two
// references to one object still share one object after cloning.
ReferenceTarget* RemapDir::CloneRef(ReferenceTarget* from) {
  if (from == nullptr) return nullptr;
  for (const auto& [original, copy] : copies_)
    if (original == from) return copy;
  ReferenceTarget* copy = from->Clone(*this);
  copies_.push_back({from, copy});
  return copy;
}

// Frees the callbacks that were never run; those that FinishLoad ran are no longer in the list.
ILoad::~ILoad() {
  for (PostLoadCallback* c : callbacks_) delete c;
}

void ILoad::RegisterPostLoadCallback(PostLoadCallback* callback) {
  if (callback != nullptr) callbacks_.push_back(callback);
}

void ILoad::FinishLoad() {
  // A callback may register another; each runs once, and frees itself.
  while (!callbacks_.empty()) {
    PostLoadCallback* c = callbacks_.front();
    // Removed before it runs: the callback frees itself, and one that registers another changes
    // the vector meanwhile.
    callbacks_.erase(callbacks_.begin());
    c->proc(this);
  }
}

// A maker is listed once however many references it holds, so RemoveDependent may only be called
// when its last reference goes; DeleteModifier checks for that.
void ReferenceTarget::AddDependent(ReferenceMaker* maker) {
  if (std::find(dependents_.begin(), dependents_.end(), maker) == dependents_.end()) dependents_.push_back(maker);
}

void ReferenceTarget::RemoveDependent(ReferenceMaker* maker) {
  dependents_.erase(std::remove(dependents_.begin(), dependents_.end(), maker), dependents_.end());
}

// ---- objects

Object* Object::ConvertToType(TimeValue, Class_ID id) { return id == ClassID() ? this : nullptr; }

TriObject* CreateNewTriObject() { return new TriObject; }

Object* TriObject::ConvertToType(TimeValue, Class_ID id) { return id == triObjectClassID ? this : nullptr; }

Object* EditTriObject::ConvertToType(TimeValue, Class_ID id) {
  return id == triObjectClassID || id == EDITTRIOBJ_CLASS_ID ? this : nullptr;
}

// Returns this object for its own type, but for a triangle object a new one that the caller must
// delete. Callers tell the cases apart by comparing the result with the source, as
// IDerivedObject::Evaluate does.
Object* PolyObject::ConvertToType(TimeValue, Class_ID id) {
  if (id == polyObjectClassID) return this;
  if (id != triObjectClassID) return nullptr;
  TriObject* tri = CreateNewTriObject();
  Mesh& mesh = tri->mesh;
  mesh.setNumVerts(static_cast<int>(verts.size()));
  std::copy(verts.begin(), verts.end(), mesh.verts.begin());
  for (const Polygon& p : polygons)
    for (std::size_t k = 2; k < p.corners.size(); ++k) {
      Face f;
      // Cuts the polygon into a fan around its first corner: corners 0 to 4 give (0, 1, 2), (0, 2,
      // 3) and (0, 3, 4), and fewer than three corners give no face.
      f.setVerts(p.corners[0], p.corners[k - 1], p.corners[k]);
      f.setSmGroup(p.smGroup);
      f.setMatID(p.matId);
      mesh.faces.push_back(f);
    }
  return tri;
}

void Modifier::ModifyObject(TimeValue, ModContext&, ObjectState* os, INode*) {
  // The type check is what makes the cast below valid; other objects pass through unchanged.
  if (os == nullptr || os->obj == nullptr || !os->obj->IsSubClassOf(triObjectClassID)) return;
  ModifyObject(static_cast<TriObject*>(os->obj)->GetMesh());
}

void Modifier::ModifyObject(Mesh& mesh) {
  for (Point3& p : mesh.verts) p = p + offset;
}

// The base must not be null here, though it can become null later, when the base object is
// destroyed first.
IDerivedObject::IDerivedObject(Object* base) : base_(base) { base_->AddDependent(this); }

// Targets destroyed earlier were already taken out by TargetDeleted, so the pointers left are
// alive. The local data of each context belongs to this object and ends with it.
IDerivedObject::~IDerivedObject() {
  if (base_ != nullptr) base_->RemoveDependent(this);
  for (Modifier* m : modifiers_) m->RemoveDependent(this);
  for (ModContext& c : contexts_) delete c.localData;
}

namespace {
class DerivedObjects : public DependentEnumProc {
 public:
  int proc(ReferenceMaker* maker) override {
    if (auto* derived = dynamic_cast<IDerivedObject*>(maker)) found.push_back(derived);
    return DEP_ENUM_CONTINUE;
  }
  std::vector<IDerivedObject*> found;
};
}  // namespace

// Visits the context of every use of this modifier, which may sit in several stacks or more than
// once in one. The walk can also find derived objects that merely build on such a stack, hence the
// comparison for each entry.
void Modifier::EnumModContexts(ModContextEnumProc* proc) {
  if (proc == nullptr) return;
  DerivedObjects derived;
  DoEnumDependents(&derived);
  for (IDerivedObject* d : derived.found)
    for (int i = 0; i < d->NumModifiers(); ++i)
      if (d->GetModifier(i) == this && !proc->proc(d->GetModContext(i))) return;
}

// Takes one modifier and its context out, keeping the two lists parallel, and records how to put
// them back. The local data is not deleted, because the undo step carries the context that points
// to it.
void IDerivedObject::DeleteModifier(int i) {
  if (i < 0 || i >= NumModifiers()) return;
  Modifier* modifier = modifiers_[std::size_t(i)];
  ModContext context = contexts_[std::size_t(i)];
  modifiers_.erase(modifiers_.begin() + i);
  contexts_.erase(contexts_.begin() + i);
  // The same modifier may still stand elsewhere in this stack; only its last use ends the
  // dependency.
  if (std::find(modifiers_.begin(), modifiers_.end(), modifier) == modifiers_.end()) modifier->RemoveDependent(this);
  theHold.Put([this, i, modifier, context] {
    modifier->AddDependent(this);
    modifiers_.insert(modifiers_.begin() + i, modifier);
    contexts_.insert(contexts_.begin() + i, context);
  });
}

void IDerivedObject::TargetDeleted(ReferenceTarget* target) {
  if (target == base_) base_ = nullptr;
  // Runs from the back so that erasing an entry does not shift those still to be checked.
  for (std::size_t i = modifiers_.size(); i-- > 0;)
    if (modifiers_[i] == target) {
      delete contexts_[i].localData;
      modifiers_.erase(modifiers_.begin() + std::ptrdiff_t(i));
      contexts_.erase(contexts_.begin() + std::ptrdiff_t(i));
    }
}

void IDerivedObject::ReferenceObject(Object* object) {
  if (object == nullptr || object == base_) return;
  Object* old = base_;
  if (old != nullptr) old->RemoveDependent(this);
  base_ = object;
  base_->AddDependent(this);
  // The undo detaches from whatever base is set when it runs, then restores the old one, which may
  // be null.
  theHold.Put([this, old] {
    if (base_ != nullptr) base_->RemoveDependent(this);
    base_ = old;
    if (base_ != nullptr) base_->AddDependent(this);
  });
}

// Puts the modifier on top, at index 0, with a fresh context at the same index. Unlike
// DeleteModifier, this records no undo step.
void IDerivedObject::AddModifier(Modifier* modifier) {
  modifier->AddDependent(this);
  modifiers_.insert(modifiers_.begin(), modifier);
  contexts_.insert(contexts_.begin(), ModContext{});
}

// Runs the stack over a copy of the base's mesh and returns a new triangle object that the caller
// owns, or null when there is no base or the result cannot become triangles.
TriObject* IDerivedObject::Evaluate(TimeValue t, INode* node) {
  if (base_ == nullptr) return nullptr;
  // The pipeline works on a mesh of its own; an object that does not
  // become one goes up as it is, and no modifier may change it.
  std::unique_ptr<Object> owned;
  ObjectState os{base_};
  if (base_->CanConvertToType(triObjectClassID)) {
    Object* converted = base_->ConvertToType(t, triObjectClassID);
    if (converted == nullptr) return nullptr;
    auto* tri = CreateNewTriObject();
    // Copying the mesh keeps the modifiers away from the base object's own data. An object that
    // the conversion made is deleted once copied; the base itself is not.
    tri->mesh = static_cast<TriObject*>(converted)->mesh;
    if (converted != base_) converted->DeleteMe();
    owned.reset(tri);
    os.obj = tri;
  }
  // The stack applies from the bottom (the last modifier) up.
  for (std::size_t i = modifiers_.size(); i-- > 0;) {
    // The object comes locked; a modifier that changes it unlocks it.
    Object* before = os.obj;
    // The base is never locked here, as it does not belong to the pipeline.
    if (before != nullptr && before != base_) before->LockObject();
    modifiers_[i]->ModifyObject(t, contexts_[i], &os, node);
    // Taking over the new object deletes the one before it, so a modifier must neither free the
    // old object nor keep a pointer to it. A state set back to the base is refused, since the
    // pipeline would then own and delete the base.
    if (os.obj != before) {
      // The modifier put a new object of its own making in the state.
      if (os.obj == base_) os.obj = before;
      else owned.reset(os.obj);
    }
  }
  // Nothing is owned when the base does not convert and no modifier replaced it, or when a
  // modifier left a null state.
  if (owned == nullptr) return nullptr;
  if (owned->IsSubClassOf(triObjectClassID)) return static_cast<TriObject*>(owned.release());
  Object* converted = owned->ConvertToType(t, triObjectClassID);
  // A conversion that returns the object itself does not count, as it is not a triangle object and
  // is freed on return; a separate result passes to the caller.
  return converted != nullptr && converted != owned.get() ? static_cast<TriObject*>(converted) : nullptr;
}

RefResult IDerivedObject::NotifyRefChanged(const Interval& changeInt, ReferenceTarget* target, PartID& partID,
                                           RefMessage message, bool) {
  if (message == REFMSG_BEGIN_EDIT || message == REFMSG_END_EDIT) return REF_SUCCEED;
  // Modifier 0 is the top: every modifier above the one that changed, or
  // every one for the base object.
  std::size_t above = target == base_ ? modifiers_.size() : 0;
  // With four modifiers and a change in number 2, the loop below tells 1 and then 0, from the
  // nearest to the top. A modifier used at both 1 and 3 counts from 3, its lowest use, so 2, 1 and
  // 0 are told.
  for (std::size_t i = 0; i < modifiers_.size() && target != base_; ++i)
    if (modifiers_[i] == target) above = i;
  for (std::size_t i = above; i-- > 0;) modifiers_[i]->NotifyInputChanged(changeInt, partID, message, &contexts_[i]);
  return REF_SUCCEED;
}

// Each call evaluates the stack anew, and the caller owns the result.
Object* IDerivedObject::ConvertToType(TimeValue t, Class_ID id) {
  if (id != triObjectClassID) return nullptr;
  return Evaluate(t);
}

// ---- nodes

INode::~INode() {
  if (object_ != nullptr) object_->RemoveDependent(this);
}

void INode::TargetDeleted(ReferenceTarget* target) {
  if (target == object_) object_ = nullptr;
}

// Visits the pipeline from the top down: the modifiers of each derived object, then those of the
// derived object beneath it, and last the base object, with no derived object and index 0. An
// empty derived object is reported with index -1, and only on request.
int EnumGeomPipeline(GeomPipelineEnumProc* proc, ReferenceTarget* start, bool includeEmptyDOs) {
  if (proc == nullptr) return PIPE_ENUM_CONTINUE;
  ReferenceTarget* at = start;
  while (auto* derived = dynamic_cast<IDerivedObject*>(at)) {
    if (derived->NumModifiers() == 0 && includeEmptyDOs && proc->proc(derived, derived, -1) == PIPE_ENUM_STOP)
      return PIPE_ENUM_STOP;
    for (int i = 0; i < derived->NumModifiers(); ++i)
      if (proc->proc(derived->GetModifier(i), derived, i) == PIPE_ENUM_STOP) return PIPE_ENUM_STOP;
    at = derived->GetObjRef();
  }
  if (at != nullptr && proc->proc(at, nullptr, 0) == PIPE_ENUM_STOP) return PIPE_ENUM_STOP;
  return PIPE_ENUM_CONTINUE;
}

namespace {

// The line of a key: its start and the start of its value; npos without.
std::pair<std::size_t, std::size_t> FindUserProp(const std::wstring& buffer, const std::wstring& key) {
  std::size_t start = 0;
  while (start < buffer.size()) {
    std::size_t end = buffer.find(L'\n', start);
    if (end == std::wstring::npos) end = buffer.size();
    const std::size_t equals = buffer.find(L'=', start);
    // The search for the equals sign can run into a later line; a line without one of its own is
    // passed over.
    if (equals != std::wstring::npos && equals < end) {
      std::size_t a = start, b = equals;
      while (a < b && (buffer[a] == L' ' || buffer[a] == L'\t')) ++a;
      while (b > a && (buffer[b - 1] == L' ' || buffer[b - 1] == L'\t')) --b;
      // The whole key must match, case included, and the first matching line wins. In "a = 1\r\nb
      // = 2\r\n" the key b gives line start 7 and value start 10.
      if (buffer.compare(a, b - a, key) == 0) return {start, equals + 1};
    }
    start = end + 1;
  }
  return {std::wstring::npos, std::wstring::npos};
}

// The value text of a key up to the end of its line, blanks trimmed.
bool UserPropText(const std::wstring& buffer, const MCHAR* key, std::wstring& text) {
  if (key == nullptr) return false;
  const auto [line, value] = FindUserProp(buffer, key);
  if (line == std::wstring::npos) return false;
  std::size_t end = buffer.find(L'\n', value);
  if (end == std::wstring::npos) end = buffer.size();
  std::size_t a = value, b = end;
  while (a < b && (buffer[a] == L' ' || buffer[a] == L'\t')) ++a;
  while (b > a && (buffer[b - 1] == L' ' || buffer[b - 1] == L'\t' || buffer[b - 1] == L'\r')) --b;
  text = buffer.substr(a, b - a);
  // A key with nothing but blanks after the equals sign counts as absent.
  return !text.empty();
}

// Replaces the key's whole line, or appends one when the key is new, leaving the other lines as
// they are.
void SetUserPropText(std::wstring& buffer, const MCHAR* key, const std::wstring& value) {
  if (key == nullptr) return;
  const std::wstring line = std::wstring(key) + L" = " + value + L"\r\n";
  const auto [start, ignored] = FindUserProp(buffer, key);
  (void)ignored;
  if (start == std::wstring::npos) {
    // A last line without a break is closed first, or the new key would become part of its value.
    if (!buffer.empty() && buffer.back() != L'\n') buffer += L"\r\n";
    buffer += line;
    return;
  }
  std::size_t end = buffer.find(L'\n', start);
  end = end == std::wstring::npos ? buffer.size() : end + 1;
  buffer.replace(start, end - start, line);
}

}  // namespace

void INode::SetUserPropFloat(const MCHAR* key, float value) {
  wchar_t text[32];
  // Nine significant digits are enough for any float to read back as the same value.
  std::swprintf(text, 32, L"%.9g", static_cast<double>(value));
  SetUserPropText(userProps_, key, text);
}

void INode::SetUserPropInt(const MCHAR* key, int value) { SetUserPropText(userProps_, key, std::to_wstring(value)); }

BOOL INode::GetUserPropFloat(const MCHAR* key, float& value) const {
  std::wstring text;
  if (!UserPropText(userProps_, key, text)) return FALSE;
  wchar_t* end = nullptr;
  const float v = std::wcstof(text.c_str(), &end);
  // The number must fill the whole text and be finite: "1.5x" and "inf" are refused, and the
  // caller's value stays untouched.
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return FALSE;
  value = v;
  return TRUE;
}

BOOL INode::GetUserPropInt(const MCHAR* key, int& value) const {
  std::wstring text;
  if (!UserPropText(userProps_, key, text)) return FALSE;
  wchar_t* end = nullptr;
  // wcstol sets errno only on failure, so a leftover ERANGE would make a good number look out of
  // range.
  errno = 0;
  const long v = std::wcstol(text.c_str(), &end, 10);
  // A long can be wider than an int, so the int limits are checked as well as overflow. "12.5" is
  // refused because parsing stops at the point.
  if (end != text.c_str() + text.size() || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return FALSE;
  value = static_cast<int>(v);
  return TRUE;
}

void INode::SetObjectRef(Object* object) {
  Object* old = object_;
  if (old == object) return;
  // Serves both the change and its undo: it lets go of whatever the node shows at that moment, so
  // either direction keeps the dependents right, null included.
  auto point = [this](Object* to) {
    if (object_ != nullptr) object_->RemoveDependent(this);
    object_ = to;
    if (object_ != nullptr) object_->AddDependent(this);
  };
  point(object);
  // The undo points the node back; an object the undo brings back is
  // alive, since undoing runs before the scene is emptied.
  theHold.Put([point, old] { point(old); });
}

// Only unlinks the node from its parent: it keeps its children and is not deleted.
void INode::Detach() {
  if (parent_ == nullptr) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
}

void INode::AttachChild(INode* child, int) {
  if (child == nullptr || child == this) return;
  // A node never becomes a child of its own subtree.
  for (INode* up = this; up != nullptr; up = up->parent_)
    if (up == child) return;
  // A node has one parent, so it leaves the old one first. Attaching it again to the same parent
  // moves it to the end of the children.
  if (child->parent_ != nullptr) {
    auto& siblings = child->parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), child), siblings.end());
  }
  child->parent_ = this;
  children_.push_back(child);
}

// The node owns an evaluated result and frees it at the next call, so the returned state must not
// be kept across evaluations. A plain object is returned itself, not as a copy; the state's object
// is null when the stack yields nothing.
const ObjectState& INode::EvalWorldState(TimeValue t, bool) {
  evaluated_.reset();
  state_.obj = object_;
  if (auto* derived = dynamic_cast<IDerivedObject*>(object_)) {
    evaluated_.reset(derived->Evaluate(t, this));
    state_.obj = evaluated_.get();
  }
  return state_;
}

// ---- the core interface

namespace {
BitmapManager g_bitmapManager;
}  // namespace
BitmapManager* TheManager = &g_bitmapManager;

Interface::Interface() { Reset(); }

Interface::~Interface() {
  // Later things reference earlier ones: they go first.
  while (!things_.empty()) things_.pop_back();
}

void Interface::Reset() {
  // Undo steps hold plain pointers to the scene's things, so they are dropped, without running,
  // before those things are destroyed.
  theHold.Clear();
  while (!things_.empty()) things_.pop_back();
  sceneMtls_.count = 0;
  curFilePath_.clear();
  time_ = 0;
  root_ = Make<INode>();
  root_->SetName(L"Scene Root");
}

INode* Interface::CreateNode(INode* parent, const MCHAR* name) {
  INode* node = Make<INode>();
  node->SetName(name);
  (parent != nullptr ? parent : root_)->AttachChild(node);
  return node;
}

// Takes ownership of the object and puts it on an unnamed node under the root. Undoing runs
// backwards: the node is detached first, then its object reference is cleared.
INode* Interface::CreateObjectNode(Object* object) {
  if (object == nullptr) return nullptr;
  Adopt(object);
  INode* node = CreateNode(nullptr, L"");
  node->SetObjectRef(object);
  theHold.Put([node] { node->Detach(); });
  return node;
}

void Interface::Adopt(Animatable* thing) {
  if (thing == nullptr) return;
  // Adopting a thing twice must not create a second owner, which would delete it again.
  for (const auto& owned : things_)
    if (owned.get() == thing) return;
  things_.emplace_back(thing);
}

Interface* GetCOREInterface() {
  static Interface core;
  return &core;
}

// ---- materials and maps

void MtlBase::SetParamBlockCount(int n) {
  // Blocks are added or removed at the end, so those that remain keep their contents and, being
  // held by pointer, their addresses.
  const auto count = static_cast<std::size_t>(std::max(n, 0));
  while (blocks_.size() > count) blocks_.pop_back();
  while (blocks_.size() < count) blocks_.push_back(std::make_unique<IParamBlock2>());
}

void MtlBase::SetSubTexmap(int i, Texmap* map) {
  if (i < 0 || i >= MAX_MESHMAPS) return;
  // Slots skipped over are filled with null: setting slot 3 of an empty list makes four slots, of
  // which 0 to 2 are empty.
  if (i >= NumSubTexmaps()) subTexmaps_.resize(static_cast<std::size_t>(i) + 1, nullptr);
  subTexmaps_[static_cast<std::size_t>(i)] = map;
}

void MtlBase::LocalMappingsRequired(int, BitArray& mapreq, BitArray&) {
  for (int c : requiredChannels) mapreq.Set(c);
}

StdMat* NewDefaultStdMat() { return GetCOREInterface()->Make<StdMat>(); }

MultiMtl* NewDefaultMultiMtl() { return GetCOREInterface()->Make<MultiMtl>(); }

BitmapTex* NewDefaultBitmapTex() { return GetCOREInterface()->Make<BitmapTex>(); }

// The result is cast to the base class of its superclass before it becomes a void pointer, and the
// caller must cast it back to that same class: Texmap, Mtl or Object. An unknown pair gives null.
void* CreateInstance(SClass_ID superClass, Class_ID id) {
  if (superClass == TEXMAP_CLASS_ID && id == VERTEX_COLOR_CLASS_ID)
    return static_cast<Texmap*>(GetCOREInterface()->Make<VertexColorMap>());
  if (superClass == TEXMAP_CLASS_ID && id == BMTEX_CLASS_ID) return static_cast<Texmap*>(NewDefaultBitmapTex());
  if (superClass == MATERIAL_CLASS_ID && id == DMTL_CLASS_ID) return static_cast<Mtl*>(NewDefaultStdMat());
  if (superClass == HELPER_CLASS_ID && id == dummyClassID) return static_cast<Object*>(GetCOREInterface()->Make<DummyObject>());
  if (superClass == SHAPE_CLASS_ID && id == splineShapeClassID) return static_cast<Object*>(GetCOREInterface()->Make<SplineShape>());
  return nullptr;
}

// ---- undo

Hold theHold;

void Hold::Accept(const MCHAR* name) {
  if (depth_ == 0) return;
  // Only the outermost Accept makes an entry: at depth 2 the first call just lowers the depth, and
  // the second stores the steps of both levels under its own name. An empty hold leaves no entry.
  if (--depth_ > 0) return;
  if (!pending_.empty()) entries_.push_back({name != nullptr ? name : L"", std::move(pending_)});
  pending_.clear();
}

// Closes every open level at once and takes back what was recorded so far, newest first.
void Hold::Cancel() {
  depth_ = 0;
  for (auto it = pending_.rbegin(); it != pending_.rend(); ++it) (*it)();
  pending_.clear();
}

std::vector<std::wstring> Hold::EntryNames() const {
  std::vector<std::wstring> names;
  for (const Entry& e : entries_) names.push_back(e.name);
  return names;
}

bool Hold::Undo() {
  if (entries_.empty()) return false;
  Entry entry = std::move(entries_.back());
  entries_.pop_back();
  // The steps must run newest first, as each expects the state its change left. After deleting
  // index 0 twice from [A, B], undoing inserts B at 0 and then A at 0, giving [A, B]; the other
  // order would give [B, A].
  for (auto it = entry.undo.rbegin(); it != entry.undo.rend(); ++it) (*it)();
  return true;
}

void Hold::Clear() {
  depth_ = 0;
  pending_.clear();
  entries_.clear();
}
