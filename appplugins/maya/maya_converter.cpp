/*
 * Turns a Maya file into a scene by way of the running Maya session. ReadDag walks the DAG twice:
 * the first pass has Maya make polygon versions of NURBS and subdivision surfaces, the second
 * collects the visible paths for BuildSceneFromPaths. There m_pathToNode ties DAG paths to scene
 * nodes, or to a marker for transforms that get no node, and FindParentNode looks parents up in
 * it. This needs parents entered before their children, which the depth-first walk provides. The
 * converter owns the scene until TakeScene hands it over.
 */
#include "appplugins/maya/maya_converter.h"

#include <cstdint>

#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/objects/object_creator.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_io.h"
#include "3dqorl/scene/scene_node.h"
#include "qorltools/runtime/element_array.h"
#include "qorltools/runtime/fourcc.h"

namespace {

constexpr unsigned int kMapSlots = 23;
// Swap the second and third coordinates, then negate the second: Maya's
// Y-up space becomes the scene's Z-up space.
constexpr unsigned int kMayaToSceneSwap = 36;
constexpr unsigned int kDagPathKey = FCC("MYDP");

using VisitedSet = CHashTable<CXTString<wchar_t>>;

// A scene node holding object, named after the Maya node, with the Maya
// node's full DAG path in its property bag.
C3DSceneNode* NewNode(C3DBaseObject* object, const MString& name, const MString& fullPath);

}  // namespace

namespace mayabridge {

CXTString<wchar_t> MayaToWide(const MString& text) {
  CXTString<wchar_t> out;
  xConvertToWide(text.asChar(), static_cast<int64_t>(text.length()), xEncodingUtf8, out);
  return out;
}

MString WideToMaya(const CXTString<wchar_t>& text) {
  CXTString<char> out;
  xConvertToNarrow(static_cast<const wchar_t*>(text), text.GetLength(), xEncodingUtf8, out);
  return MString(std::string(static_cast<const char*>(out), static_cast<std::size_t>(out.GetLength())));
}

std::string MelStringLiteral(std::string_view text) {
  // MEL reads string literals as the Maya ASCII files write them.
  return mayaascii::quote(text);
}

// The -r flag replaces the selection, so nothing selected earlier stays selected for the
// conversion command that follows.
std::string SelectCommand(std::string_view fullPath) { return "select -r " + MelStringLiteral(fullPath); }

std::string NurbsToPolyCommand(std::string_view fullPath) {
  return "nurbsToPoly -pc 200 -chr 0.9 -ft 0.01 -mel 0.001 -d 0.1 -ut 1 -un 3 -vt 1 -vn 3 -uch 0 -ucr 0 -cht 0.2 "
         "-es 0 -ntr 0 -mrt 0 -uss 1 " +
         MelStringLiteral(fullPath);
}

std::string SubdToPolyCommand(std::string_view fullPath) {
  return "subdToPoly -ch off -aut on -format 1 -depth 0 -sampleCount 1 -maxPolys 1 -extractPointPosition 0 "
         "-shareUVs 1 -subdNormals 0 " +
         MelStringLiteral(fullPath);
}

}  // namespace mayabridge

using mayabridge::MayaToWide;

namespace {

C3DSceneNode* NewNode(C3DBaseObject* object, const MString& name, const MString& fullPath) {
  auto* node = new C3DSceneNode(nullptr);
  node->SetObject(object, true);
  node->SetName(MayaToWide(name));
  node->GetCustomData().SetString(kDagPathKey, MayaToWide(fullPath));
  return node;
}

}  // namespace

// An address with all bits set stands for a transform left out of the scene. It differs from null
// and from any allocated node, and must be compared only, never dereferenced.
C3DSceneNode* CMayaConverter::Collapsed() { return reinterpret_cast<C3DSceneNode*>(~std::uintptr_t(0)); }

CMayaConverter::CMayaConverter(unsigned int options)
    : m_creator(new C3DObjectCreator(nullptr)),
      m_ownsCreator(true),
      m_nameToChannel(kMapSlots),
      m_textureMap(kMapSlots),
      m_shadingGroupMap(kMapSlots),
      m_nodeMap(kMapSlots),
      m_pathToNode(kMapSlots),
      m_options(options),
      m_scene(nullptr) {}

CMayaConverter::~CMayaConverter() {
  if (m_scene != nullptr) DeleteMe(m_scene);
  if (m_ownsCreator) delete m_creator;
}

C3DScene* CMayaConverter::TakeScene() {
  C3DScene* scene = m_scene;
  // Clearing the member passes ownership to the caller; otherwise the destructor would delete the
  // scene just returned.
  m_scene = nullptr;
  return scene;
}

// ---- reading a file

C3DScene* ReadMayaFileAsScene(const CXTString<wchar_t>& path) {
  CXTString<wchar_t> forward = path;
  forward.Replace(L'\\', L'/');
  CXTString<char> host;
  xConvertWideToHost(static_cast<const wchar_t*>(forward), forward.GetLength(), host);
  CSceneImportOptions options(0);
  // The session lives as long as the program, so content of an earlier request is dropped first;
  // true forces this even with unsaved changes.
  MFileIO::newFile(true);
  if (!MFileIO::open(MString(static_cast<const char*>(host)), nullptr, true)) return nullptr;
  CMayaConverter converter(CMayaConverter::kDefaultOptions);
  converter.ReadDag();
  // The first pass may have added polygon objects to the open Maya scene. Starting a new one
  // discards them without writing to the file.
  MFileIO::newFile(true);
  C3DScene* scene = converter.GetScene();
  // A scene without nodes counts as a failed read. The converter still owns it here and deletes it
  // on return.
  if (scene == nullptr || scene->GetChildCount(nullptr, ~0u, 0, false) == 0) return nullptr;
  // The swap is applied once to the finished scene: Maya's (1, 2, 3) becomes (1, -3, 2), and its
  // up direction (0, 1, 0) becomes (0, 0, 1).
  options.SetCoordinateSwap(kMayaToSceneSwap);
  scene->CheckoutImport(options);
  return converter.TakeScene();
}

// ---- the DAG walk

MStatus CMayaConverter::ReadDag() {
  MStatus status;
  MItDag it(MItDag::kDepthFirst, MFn::kInvalid, &status);
  if (!status) {
    MGlobal::displayError("MItDag::MItDag");
    return status;
  }
  MDagPathArray paths;
  // The conversion commands of the first pass add meshes to the DAG, so the paths are collected in
  // a second walk that meets them as well.
  for (int pass = 1; pass <= 2; ++pass) {
    // The set is new for each pass; names kept from the first would make the second skip the nodes
    // already seen.
    VisitedSet visited(kMapSlots);
    for (it.reset(); !it.isDone(); it.next()) {
      MDagPath path;
      it.getPath(path);
      path.extendToShape();
      const CXTString<wchar_t> name = MayaToWide(path.fullPathName());
      // A transform extended to its shape gives the same path as the shape itself: |cube becomes
      // |cube|cubeShape, which the walk meets again one step later. Without this test the mesh
      // would be built twice.
      if (visited.IsFound(name)) continue;
      visited.Insert(name);
      if (!IsNodeVisible(MFnDagNode(path))) {
        // Pruning skips everything below a hidden node, so children that are visible in themselves
        // disappear with their hidden group.
        it.prune();
        continue;
      }
      if (pass == 1) ConvertSurfaceToPolygons(path);
      else paths.push_back(path);
    }
  }
  return BuildSceneFromPaths(paths);
}

bool CMayaConverter::IsNodeVisible(const MFnDagNode& node) {
  // Intermediate objects are inputs of Maya's construction history and are not drawn; let through,
  // they would show up as extra meshes.
  if (node.isIntermediateObject()) return false;
  MStatus status;
  MPlug plug = node.findPlug("visibility", false, &status);
  if (!status) {
    MGlobal::displayError("MPlug::findPlug");
    return false;
  }
  bool visible = true;
  // The two failures differ: a node without the plug counts as hidden, while one whose value
  // cannot be read counts as visible.
  if (!plug.getValue(visible)) {
    MGlobal::displayError("MPlug::getValue");
    return true;
  }
  return visible;
}

void CMayaConverter::ConvertSurfaceToPolygons(const MDagPath& path) {
  const std::string name = path.fullPathName().str();
  switch (path.apiType()) {
    case MFn::kNurbsSurface:
      MGlobal::executeCommand(mayabridge::SelectCommand(name), false, false);
      MGlobal::executeCommand(mayabridge::NurbsToPolyCommand(name), false, false);
      break;
    case MFn::kSubdiv:
      MGlobal::executeCommand(mayabridge::SelectCommand(name), false, false);
      MGlobal::executeCommand(mayabridge::SubdToPolyCommand(name), false, false);
      break;
    default:
      break;
  }
}

MStatus CMayaConverter::BuildSceneFromPaths(const MDagPathArray& paths) {
  if (m_scene != nullptr) DeleteMe(m_scene);
  m_scene = new C3DScene;
  for (unsigned int i = 0; i < paths.size(); ++i) {
    m_currentPath = paths[i];
    MStatus status;
    MObject object = m_currentPath.node(&status);
    if (!status) continue;
    C3DSceneNode* node = nullptr;
    // The original NURBS and subdivision shapes fall to the default and give no node; their
    // polygon versions arrive as kMesh.
    switch (m_currentPath.apiType()) {
      case MFn::kMesh: node = ReadMeshNode(object, m_currentPath); break;
      case MFn::kTransform: node = ReadTransformNode(object); break;
      default: break;
    }
    if (node == nullptr) continue;
    // The marker is entered in the map as well but never added to the scene, so a later child can
    // find it and look further up.
    m_pathToNode.Insert(MayaToWide(m_currentPath.fullPathName()), node);
    if (node != Collapsed()) m_scene->AddNode(FindParentNode(m_currentPath), node, true);
  }
  return MStatus::kSuccess;
}

C3DSceneNode* CMayaConverter::ReadMeshNode(const MObject& shape, const MDagPath& path) {
  // The table serves one mesh at a time; entries of the previous mesh must not be found for this
  // one.
  m_nameToChannel.Clear();
  C3DObject* object = m_creator->GetNewPolygonalObject();
  if (object == nullptr) return nullptr;
  ReadMesh(shape, object);
  MStatus status;
  MFnMesh mesh(shape, &status);
  if (!status) {
    // No node holds the object yet, so it has to be deleted here.
    DeleteMe(object);
    return nullptr;
  }
  return NewNode(object, mesh.name(), path.fullPathName());
}

C3DSceneNode* CMayaConverter::ReadTransformNode(const MObject& transform) {
  MStatus status;
  MFnTransform fn(transform, &status);
  if (!status) return nullptr;
  const unsigned int children = fn.childCount();
  if (children == 0) return nullptr;
  // A transform whose only child is a mesh or a transform gets no group and is marked as
  // collapsed. With another single child, such as a camera, it gives null and is not entered in
  // the map. Two or more children make a group.
  if (children == 1) {
    const MFn::Type type = MApiType(fn.child(0));
    return type == MFn::kMesh || type == MFn::kTransform ? Collapsed() : nullptr;
  }
  C3DGroup* group = m_creator->GetNewGroupObject();
  if (group == nullptr) return nullptr;
  return NewNode(group, fn.name(), fn.fullPathName());
}

C3DSceneNode* CMayaConverter::FindParentNode(const MDagPath& path) {
  MObject current = path.node();
  for (;;) {
    MFnDagNode fn(current);
    // At the top of the DAG the answer is null, and the node is added without a parent.
    if (fn.parentCount() == 0) return nullptr;
    MStatus status;
    MObject parent = fn.parent(0, &status);
    if (!status || parent.isNull()) return nullptr;
    C3DSceneNode* node = nullptr;
    m_pathToNode.Find(MayaToWide(MFnDagNode(parent).fullPathName()), node);
    // In |a|b|c, where a is a group and c is the only child of b, the search for the parent of c
    // meets the marker at b, goes on from b and returns the node of a.
    if (node != Collapsed()) return node;
    current = parent;
  }
}
