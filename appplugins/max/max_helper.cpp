// Nodes and meshes from 3ds Max to the scene model.
#include "appplugins/max/max_helper.h"

#include "appplugins/max/max_mesh_channels.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <random>

#include "3dqorl/geometry/channel_lists.h"
#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/point_elements.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/geometry/vector_list.h"
#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/objects/object_creator.h"
#include "3dqorl/scene/keyframe.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_node.h"
#include "appplugins/max/max_notices.h"
#include "appplugins/max/max_shell.h"
#include "qorltools/runtime/element_array.h"

namespace maxplugin {
namespace {

// Starting size of the hash maps; ConvertMaxScene resizes the material map to suit the scene.
constexpr unsigned int kMapSlots = 23;
constexpr unsigned long kEditableMeshPartA = 0xe44f10b3;


CXTString<wchar_t> Text(const MCHAR* s) { return CXTString<wchar_t>(s != nullptr ? s : L""); }

std::wstring PluginText(unsigned int id) {
  const wchar_t* s = LoadPluginNoticeString(id);
  return s != nullptr ? s : L"";
}

// The object a conversion made, freed when it is not the node's own.
struct ConvertedObject {
  Object* source = nullptr;
  Object* object = nullptr;
  ~ConvertedObject() {
    // ConvertToType may hand back the source itself, which belongs to the scene and must not be
    // deleted here.
    if (object != nullptr && object != source) object->DeleteMe();
  }
};

// ---- session handles of nodes

struct NodeHandles {
  // Guards both maps and next. The maps mirror each other, so an entry has to be added to both
  // under one lock.
  std::mutex lock;
  std::map<INode*, unsigned long long> byNode;
  std::map<unsigned long long, INode*> byHandle;
  unsigned long long next;
  NodeHandles() {
    // A random start, so that a handle kept from another session rarely
    // names a node of this one; the live-tree check catches the rest.
    std::random_device seed;
    // Two draws fill the upper and lower 32 bits. Setting the lowest bit keeps the start from
    // being 0, the handle that stands for no node.
    next = ((static_cast<unsigned long long>(seed()) << 32) ^ seed()) | 1ull;
  }
};

NodeHandles& Handles() {
  static NodeHandles handles;
  return handles;
}

// Compares addresses only and never reads through wanted, so wanted may point to a node that has
// since been deleted.
bool InTree(INode* root, INode* wanted) {
  if (root == wanted) return true;
  for (int i = 0; i < root->NumberOfChildren(); ++i)
    if (InTree(root->GetChildNode(i), wanted)) return true;
  return false;
}

// ---- the dependence check

class VerifyDependence : public DependentEnumProc {
 public:
  enum State { kNone = 0, kDependsOnTopology = 1, kUnsupportedInput = 2 };
  VerifyDependence(bool silent, std::wstring objectName) : m_silent(silent), m_objectName(std::move(objectName)) {}

  // Called for each dependent of the base object. Only derived objects, which hold the modifier
  // stacks, are examined; others let the enumeration go on, and a refusal halts it.
  int proc(ReferenceMaker* maker) override {
    if (maker == nullptr || maker->SuperClassID() != GEN_DERIVOB_CLASS_ID) return DEP_ENUM_CONTINUE;
    auto* derived = dynamic_cast<IDerivedObject*>(maker);
    if (derived == nullptr) return DEP_ENUM_CONTINUE;
    for (int i = 0; i < derived->NumModifiers(); ++i) {
      Modifier* modifier = derived->GetModifier(i);
      ModContext* context = derived->GetModContext(i);
      if (modifier == nullptr || context == nullptr) continue;
      const Class_ID input = modifier->InputType();
      MSTR className;
      modifier->GetClassName(className);
      const std::wstring lead = PluginText(IDS_NOTICE_THE_MODIFIER) + L"<b>" + className.str() + L"</b>" +
                                PluginText(IDS_NOTICE_MODIFIER) + L"<b>" + m_objectName + L"</b>";
      // Modifiers taking one of these three input types can work on a triangulated mesh, so the
      // only remaining question is whether they rely on the topology. Any other input type ends in
      // a refusal below.
      if (input == triObjectClassID || input == defObjectClassID || input == mapObjectClassID) {
        if (!modifier->DependOnTopology(*context)) continue;
        // In silent mode the question is not asked and counts as answered with yes: the state
        // becomes kDependsOnTopology, but the node is not refused.
        if (!m_silent && ShowNotice(kNoticeTopology, kNoticeYesNoRemember, PluginText(IDS_TITLE_TOPOLOGY),
                                    lead + PluginText(IDS_NOTICE_TOPOLOGY)) != kNoticeYes) {
          m_refused = true;
          return DEP_ENUM_HALT;
        }
        m_state = kDependsOnTopology;
        continue;
      }
      // Silent mode suppresses only the notice here; the refusal stands either way.
      if (!m_silent)
        ShowNotice(kNoticeUnsupportedInput, kNoticeInformation, PluginText(IDS_TITLE_CANT_TRIANGULATE),
                   lead + PluginText(IDS_NOTICE_CANT_TRIANGULATE));
      m_state = kUnsupportedInput;
      m_refused = true;
      return DEP_ENUM_HALT;
    }
    return DEP_ENUM_CONTINUE;
  }

  bool Refused() const { return m_refused; }
  State GetState() const { return m_state; }

 private:
  bool m_silent;
  State m_state = kNone;
  bool m_refused = false;
  std::wstring m_objectName;
};

// The channel whose colours a sub-material's vertex-colour map shows.
int MeshVertexColorChannel(const Mesh& mesh) {
  // The mesh's current vertex colour arrays take precedence, then map channel 0 if it has both
  // vertices and faces. The result -1 means there are no colours to show.
  if (mesh.vertColArray != nullptr && mesh.vcFaceData != nullptr) return mesh.curVCChan;
  if (mesh.mapSupport(0) && mesh.Map(0).getNumVerts() > 0 && mesh.Map(0).getNumFaces() > 0) return 0;
  return -1;
}

}  // namespace

// A node keeps the same handle for the whole session, and a null node gives 0.
unsigned long long MaxNodeHandle(INode* node) {
  if (node == nullptr) return 0;
  NodeHandles& h = Handles();
  std::lock_guard<std::mutex> lock(h.lock);
  auto it = h.byNode.find(node);
  if (it != h.byNode.end()) return it->second;
  unsigned long long handle = h.next++;
  // Skips 0 when the counter wraps round, since 0 means no node.
  if (handle == 0) handle = h.next++;
  h.byNode.emplace(node, handle);
  h.byHandle.emplace(handle, node);
  return handle;
}

// A handle is looked up first, then the node is searched for in the live tree, because the table
// keeps entries of deleted nodes. With a root given, a node outside that subtree is not found.
INode* FindMaxNode(unsigned long long handle, INode* root) {
  INode* node = nullptr;
  {
    // The inner block releases the lock before the tree walk, which needs only the copied pointer.
    NodeHandles& h = Handles();
    std::lock_guard<std::mutex> lock(h.lock);
    auto it = h.byHandle.find(handle);
    if (it == h.byHandle.end()) return nullptr;
    node = it->second;
  }
  if (root == nullptr) root = GetCOREInterface()->GetRootNode();
  return root != nullptr && InTree(root, node) ? node : nullptr;
}

// ---- the converter

CMax3DHelper::CMax3DHelper(unsigned int options, C3DScene* target)
    : m_creator(new C3DObjectCreator(nullptr)),
      m_scene(new C3DScene),
      m_core(GetCOREInterface()),
      m_materialMap(kMapSlots),
      m_targetScene(target),
      m_sceneMaterialMap(kMapSlots),
      m_channelMap(kMapSlots),
      m_options(options),
      m_ownsCreator(true),
      m_visited(kMapSlots) {
  m_creator->SetScene(m_scene);
  // The topology question is asked again for every operation.
  ForgetNoticeAnswer(kNoticeTopology);
}

// The scene is null here if TakeConvertedScene has given it away, and the creator is deleted only
// while the helper owns it.
CMax3DHelper::~CMax3DHelper() {
  if (m_scene != nullptr) DeleteMe(m_scene);
  if (m_ownsCreator) delete m_creator;
}

void CMax3DHelper::SetCreator(C3DObjectCreator* creator, bool owns) {
  // Setting the same creator again changes only the ownership; going on would delete the very
  // object being set.
  if (creator == m_creator) {
    m_ownsCreator = owns;
    return;
  }
  if (m_ownsCreator) delete m_creator;
  m_creator = creator;
  m_ownsCreator = owns;
}

void CMax3DHelper::SetOption(unsigned int bits, bool on) { m_options = on ? (m_options | bits) : (m_options & ~bits); }

// The helper still owns the scene it returns here; TakeConvertedScene is the call that passes
// ownership on.
C3DScene* CMax3DHelper::GetConvertedScene(bool clean) {
  if (clean && m_scene != nullptr) m_scene->CleanGroups(nullptr, true, false);
  return m_scene;
}

C3DScene* CMax3DHelper::TakeConvertedScene(bool clean) {
  C3DScene* scene = GetConvertedScene(clean);
  // Keeps the destructor from deleting the scene, which now belongs to the caller. Later calls for
  // the converted scene return null.
  m_scene = nullptr;
  return scene;
}

TimeValue CMax3DHelper::Now() const { return m_core != nullptr ? m_core->GetTime() : 0; }

void CMax3DHelper::ConvertNodes(const Tab<INode*>& nodes, bool silent) {
  std::vector<INode*> sorted;
  for (int i = 0; i < nodes.Count(); ++i) sorted.push_back(nodes[i]);
  // Sorting brings equal pointers together so that unique can drop them: B, A, B becomes A, B. The
  // addresses are compared as integers because the built-in order of unrelated pointers is
  // unspecified.
  std::sort(sorted.begin(), sorted.end(), [](INode* a, INode* b) {
    return reinterpret_cast<std::uintptr_t>(a) < reinterpret_cast<std::uintptr_t>(b);
  });
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  // The visited set stops a node that is reached both from the list and through its parent from
  // being added twice.
  m_visited.Clear();
  m_triangulated.clear();
  for (INode* node : sorted) AddMaxNode(node, nullptr, silent);
  // The triangulated nodes are named together in one notice after the loop rather than one by one.
  if (silent || m_triangulated.empty()) return;
  std::wstring text = PluginText(IDS_NOTICE_TRIANGULATED);
  for (std::size_t i = 0; i < m_triangulated.size(); ++i) {
    if (i > 0) text += L", ";
    text += m_triangulated[i]->GetName();
  }
  ShowNotice(kNoticeTriangulated, kNoticeInformation, PluginText(IDS_TITLE_TRIANGULATED), text);
}

void CMax3DHelper::ConvertMaxScene(INode* start) {
  // The material map is sized by the scene's material count, with at least one slot for a scene
  // that has none.
  m_materialMap.InitHashTable(static_cast<unsigned int>(std::max(m_core->GetSceneMtls()->Count(), 1)));
  m_visited.Clear();
  m_triangulated.clear();
  AddMaxNode(start, nullptr, true);
}

// With modifiers, this is the object evaluated at the current time; without them, it is the base
// object beneath the modifier stack.
Object* CMax3DHelper::GetNodeObject(INode* node, bool applyModifiers) {
  if (node == nullptr) return nullptr;
  if (applyModifiers) return node->EvalWorldState(Now(), true).obj;
  Object* ref = node->GetObjectRef();
  return ref != nullptr ? ref->FindBaseObject() : nullptr;
}

bool CMax3DHelper::CanConvertNode(Class_ID id, INode* node, bool applyModifiers) {
  Object* object = GetNodeObject(node, applyModifiers);
  return object != nullptr && object->CanConvertToType(id);
}

void CMax3DHelper::GetNodeObjectInfo(INode* node, bool applyModifiers, Class_ID& id, int& points, int& faces) {
  id = Class_ID();
  points = faces = 0;
  Object* object = GetNodeObject(node, applyModifiers);
  if (object == nullptr) return;
  // Shapes are tested first and return early because a shape can often be converted to a triangle
  // mesh as well. A shape therefore reports points but 0 faces. If neither conversion works, the
  // id stays default and both counts 0.
  if (object->CanConvertToType(splineShapeClassID)) {
    ConvertedObject shape{object, object->ConvertToType(Now(), splineShapeClassID)};
    if (auto* s = dynamic_cast<SplineShape*>(shape.object)) {
      id = splineShapeClassID;
      points = s->NumVerts();
    }
    return;
  }
  if (object->CanConvertToType(triObjectClassID)) {
    ConvertedObject tri{object, object->ConvertToType(Now(), triObjectClassID)};
    if (auto* t = dynamic_cast<TriObject*>(tri.object)) {
      id = triObjectClassID;
      points = t->mesh.getNumVerts();
      faces = t->mesh.getNumFaces();
    }
  }
}

// Adds to points and faces without resetting them, so the caller must start them at 0. A parent
// with 8 points and 12 faces and a child with 4 and 2 add 12 and 14 in all.
void CMax3DHelper::CountNodePointsFaces(INode* node, int& points, int& faces, bool withChildren) {
  if (node == nullptr) return;
  if (withChildren)
    for (int i = 0; i < node->NumberOfChildren(); ++i) CountNodePointsFaces(node->GetChildNode(i), points, faces, true);
  Class_ID id;
  int p = 0, f = 0;
  GetNodeObjectInfo(node, (m_options & kApplyModifiers) != 0, id, p, f);
  points += p;
  faces += f;
}

bool CMax3DHelper::VerifyDependence(INode* node, bool silent) {
  Object* base = GetNodeObject(node, false);
  if (base == nullptr) return true;
  // The namespace is needed because inside this method the plain name means the method, which
  // hides the class. A node without a base object has passed already.
  maxplugin::VerifyDependence check(silent, base->GetObjectName());
  base->DoEnumDependents(&check);
  return !check.Refused();
}

void CMax3DHelper::GetNodeMatrix(INode* node, float out[4][4]) {
  const bool afterWSM = (m_options & kApplyModifiers) != 0;
  auto objectTM = [&](INode* n) { return afterWSM ? n->GetObjTMAfterWSM(Now()) : n->GetObjectTM(Now()); };
  Matrix3 tm = objectTM(node);
  INode* parent = node->GetParentNode();
  // Makes the matrix relative to the parent: a node at x 130 under an unrotated, unscaled parent
  // at x 100 gets 30. The parent's object matrix is used because that is what the parent's own
  // scene node was given. Directly under the root, the matrix stays in world space.
  if (parent != nullptr && !parent->IsRootNode()) tm = tm * Inverse(objectTM(parent));
  for (int i = 0; i < 4; ++i) {
    const Point3 row = tm.GetRow(i);
    // 3ds Max keeps the translation in row 3, while out has it in the last column, so rows become
    // columns: a translation of 10, 0, 5 ends up in out[0][3], out[1][3] and out[2][3].
    for (int r = 0; r < 3; ++r) out[r][i] = row[r];
  }
  out[3][0] = out[3][1] = out[3][2] = 0.0f;
  out[3][3] = 1.0f;
}

C3DSceneNode* CMax3DHelper::CreateGroupNode(INode* node) {
  C3DGroup* group = m_creator->GetNewGroupObject();
  if (group == nullptr) return nullptr;
  // The handle lets the 3ds Max node be found again from the group; mesh nodes store theirs under
  // kNodeObjectKey instead.
  group->GetCustomData().SetULongInt(kNodeGroupKey, MaxNodeHandle(node));
  auto* sceneNode = new C3DSceneNode(nullptr);
  sceneNode->SetObject(group, true);
  return sceneNode;
}

// Turns one node into a mesh node or a group node, adds it below parent and, with kChildren set,
// goes on to its children. A null node stands for the root, and a visited node returns at once, so
// its branch is not walked again.
void CMax3DHelper::AddMaxNode(INode* node, C3DSceneNode* parent, bool silent) {
  if (node == nullptr) node = m_core->GetRootNode();
  if (node == nullptr || m_visited.IsFound(node)) return;
  const bool applyModifiers = (m_options & kApplyModifiers) != 0;
  C3DSceneNode* sceneNode = nullptr;
  bool mesh = false;
  if (!node->IsGroupHead()) {
    Class_ID id;
    int points = 0, faces = 0;
    GetNodeObjectInfo(node, applyModifiers, id, points, faces);
    const bool something = (id == triObjectClassID && points > 0 && faces > 0) ||
                           (id == splineShapeClassID && (m_options & kShapes) && points > 0);
    // The dependence check matters only when the base object is taken, since the modifiers then
    // still sit above what is converted. Because of the short circuit, it asks nothing for nodes
    // that have no usable geometry.
    mesh = something && (applyModifiers || VerifyDependence(node, silent));
  }
  if (mesh) {
    Object* object = GetNodeObject(node, applyModifiers);
    const Class_ID cls = object->ClassID();
    // Remembers nodes whose object was neither a triangle object nor an editable mesh, for the
    // closing notice in ConvertNodes.
    if (cls != triObjectClassID && cls.PartA() != kEditableMeshPartA) m_triangulated.push_back(node);
    if (object->CanConvertToType(triObjectClassID)) sceneNode = CreateMeshNode(node);
  }
  // Group heads, refused or empty nodes and failed mesh conversions all become groups, so that
  // their children keep a parent in the hierarchy.
  if (sceneNode == nullptr) sceneNode = CreateGroupNode(node);
  if (sceneNode != nullptr) {
    sceneNode->SetName(Text(node->GetName()));
    if (node->IsHidden()) sceneNode->SetFlag(SCENE_NODE_HIDDEN, true);
    C4x4TMatrix<float> matrix;
    GetNodeMatrix(node, matrix.m);
    static_cast<C3DMatrixKey*>(sceneNode->CreateKey(0, kMatrixKeyID))->SetMatrix(matrix);
    m_scene->AddNode(parent, sceneNode, true);
    m_visited.Insert(node);
  }
  if (!(m_options & kChildren)) return;
  // If no scene node could be made, the children are attached to the nearest parent that exists.
  for (int i = 0; i < node->NumberOfChildren(); ++i)
    AddMaxNode(node->GetChildNode(i), sceneNode != nullptr ? sceneNode : parent, silent);
}

C3DSceneNode* CMax3DHelper::CreateMeshNode(INode* node) {
  Object* source = GetNodeObject(node, (m_options & kApplyModifiers) != 0);
  if (source == nullptr) return nullptr;
  // Must stay alive until the method ends: mesh below is a reference into the converted object,
  // which the destructor may delete.
  ConvertedObject converted{source, source->ConvertToType(Now(), triObjectClassID)};
  auto* tri = dynamic_cast<TriObject*>(converted.object);
  if (tri == nullptr) return nullptr;
  Mesh& mesh = tri->mesh;
  // The mesh is checked before its indices are copied. A null result makes AddMaxNode fall back to
  // a group.
  if (mesh.getNumVerts() == 0 || mesh.getNumFaces() == 0 || !IsSoundMesh(mesh)) return nullptr;

  Mtl* mtl = node->GetMtl();
  const int subs = mtl != nullptr ? mtl->NumSubMtls() : 0;
  unsigned int single = 0;
  // Without sub-materials, all faces share one material, converted once before the loop: the
  // node's own or, if it has none, one made from the node's colour.
  if (subs <= 0) single = mtl != nullptr ? ConvertMaterial(mtl, -1) : CreateNodeColorMaterial(node);

  C3DObject* object = m_creator->GetNewPolygonalObject();
  if (object == nullptr) return nullptr;
  CopyMeshPoints(mesh, *object->GetPointList());
  C3DFaceList& faces = *object->GetFaceList();
  faces.SetSize(mesh.getNumFaces(), CFaceList::SETSIZE_NORMAL, 3);
  // The chunk has to be there before the loop, which writes two values per face into it: the
  // smoothing groups first, then the sub-material index, the latter only when there are
  // sub-materials.
  faces.AddDataChunk(kMaxFaceDataKey, new CMaxFaceMethods2);
  const int vertexColors = subs > 0 ? MeshVertexColorChannel(mesh) : -1;
  for (int i = 0; i < mesh.getNumFaces(); ++i) {
    const Face& f = mesh.faces[std::size_t(i)];
    const auto index = static_cast<unsigned int>(i);
    int* corners = faces.SetFaceSize(index, 3);
    if (corners == nullptr) continue;
    for (int k = 0; k < 3; ++k) corners[k] = static_cast<int>(f.v[k]);
    auto* data = static_cast<uint32_t*>(faces.GetDataChunks().GetData(kMaxFaceDataKey, index));
    if (data != nullptr) data[0] = f.smGroup;
    if (subs > 0) {
      // A material id beyond the number of sub-materials wraps round: id 7 with 3 sub-materials
      // uses number 1.
      const int sub = f.getMatID() % subs;
      if (data != nullptr) data[1] = static_cast<uint32_t>(sub);
      faces.SetFaceMaterial(index, ConvertMaterial(mtl->GetSubMtl(sub), vertexColors));
    } else {
      faces.SetFaceMaterial(index, single);
    }
  }
  faces.FreeExtra();
  if (m_options & kNormals) AddExplicitNormals(mesh, object);
  AddMapChannels(mesh, object, (m_options & kUVChannels) != 0, (m_options & kVertexColors) != 0);
  object->GetCustomData().SetULongInt(kNodeObjectKey, MaxNodeHandle(node));
  // Cleaning comes last, after the faces, normals and map channels have been copied from the mesh
  // by its own numbering.
  if (m_options & kClean) object->Clean();
  auto* sceneNode = new C3DSceneNode(nullptr);
  sceneNode->SetObject(object, true);
  return sceneNode;
}

}  // namespace maxplugin
