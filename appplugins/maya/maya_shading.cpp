// The material step of the Maya write: phong shaders with their shading
// groups, file textures with their placement and UV-set links, and the
// membership of meshes and face groups in shading groups.
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/material_map.h"
#include "3dqorl/scene/scene.h"
#include "appplugins/maya/maya_writer.h"

namespace mayabridge {
namespace {

// How many elements a search for a free place in an array attribute tries before it gives up.
constexpr int kArraySearch = 100;

void ShowError(const std::string& text) { MGlobal::displayError(text); }

// Alpha is fixed at 1, because CreateShaders writes transparency through the shader's own
// attribute.
MColor ShaderColor(const CRGBColor& c) {
  float rgba[4];
  c.GetColor4f(rgba, 255.0f);
  return MColor(rgba[0], rgba[1], rgba[2], 1.0f);
}

// The material ids of the object's faces, back faces included, in the
// table's slot order.
std::vector<unsigned> MaterialIds(C3DGeomObject* object) {
  CMaterialHashMap table;
  object->GetMaterialsHashMap(table, true, true);
  std::vector<unsigned> ids;
  for (unsigned pos = table.GetFirst(); pos != kHashEndPosition;) {
    unsigned id = 0, count = 0;
    table.GetNext(pos, id, count);
    ids.push_back(id);
  }
  return ids;
}

// Gives the node feeding the plug, or a null object when nothing is connected to it.
MObject FirstSourceNode(const MPlug& plug) {
  MPlugArray sources;
  plug.connectedTo(sources, true, false);
  return sources.empty() ? MObject() : sources[0].node();
}

// Queues output-to-input connections of two nodes, found by attribute
// name; false (nothing queued takes effect) with the message of the first
// attribute missing.
struct Link {
  const char* from;
  const char* to;
};
// Nothing changes in the graph until the caller runs doIt on the modifier. Both callers return
// without that call when this gives false, so links queued before the missing attribute are
// dropped with the modifier.
bool QueueLinks(MDGModifier& modifier, MObject from, MObject to, const Link* links, std::size_t count,
                const std::string& missingFrom, const std::string& missingTo) {
  for (std::size_t i = 0; i < count; ++i) {
    MStatus st;
    MPlug source = FindPlug(from, links[i].from, &st);
    if (!st) {
      ShowError("Unable to locate " + std::string(links[i].from) + missingFrom);
      return false;
    }
    MPlug destination = FindPlug(to, links[i].to, &st);
    if (!st) {
      ShowError("Unable to locate " + std::string(links[i].to) + missingTo);
      return false;
    }
    modifier.connect(source, destination);
  }
  return true;
}

}  // namespace

// ---- plug helpers

MPlug FindPlug(MObject node, const char* attribute, MStatus* status) {
  // Asks Maya for the attribute first and, if that fails, compares long names among the node's
  // connected plugs. A failure yields a null plug, so callers may test isNull instead of passing a
  // status. A null node fails at once, without the second search.
  MFnDependencyNode fn;
  MStatus st = fn.setObject(node);
  MPlug plug;
  if (st) plug = fn.findPlug(attribute, false, &st);
  if (!st && !node.isNull()) {
    MPlugArray connected;
    st = fn.getConnections(connected);
    if (st) {
      // Stays the result unless one of the connected plugs matches.
      st = MStatus(MStatus::kNotFound, "no such attribute");
      for (const MPlug& p : connected)
        if (MFnAttribute(p.attribute()).name() == MString(attribute)) {
          plug = p;
          st = MStatus();
          break;
        }
    }
  }
  if (status) *status = st;
  return st ? plug : MPlug();
}

// Looks through the children twice, by short name and then by long name, so callers can use either
// form: "gcl" is found in the first pass, "objectGroupId" in the second. On failure the compound
// itself comes back, not a null plug, and the status is what tells the two cases apart.
MPlug FindChildPlug(const MPlug& compound, const char* child, MStatus* status) {
  MStatus st;
  const unsigned n = compound.numChildren(&st);
  if (!st) {
    if (status) *status = st;
    return compound;
  }
  for (int pass = 0; pass < 2; ++pass)
    for (unsigned i = 0; i < n; ++i) {
      MPlug c = compound.child(i, &st);
      if (!st) {
        if (status) *status = st;
        return compound;
      }
      MFnAttribute a(c.attribute());
      if ((pass == 0 ? a.shortName() : a.name()) == MString(child)) {
        if (status) *status = MStatus();
        return c;
      }
    }
  if (status) *status = MStatus(MStatus::kNotFound, "no such child");
  return compound;
}

// Both plugs are looked up before anything is queued, so a missing attribute leaves the graph as
// it was.
MStatus ConnectAttributes(MObject source, const char* sourceAttr, MObject destination, const char* destinationAttr) {
  MStatus st;
  MPlug from = FindPlug(source, sourceAttr, &st);
  if (!st) return st;
  MPlug to = FindPlug(destination, destinationAttr, &st);
  if (!st) return st;
  MDGModifier modifier;
  modifier.connect(from, to);
  return modifier.doIt();
}

// index is both input and output. A value of 0 or more names the element to use, and it is used
// without checking whether it is free. A negative value starts a search, and the element chosen is
// written back.
MStatus ConnectToArrayAttribute(const MPlug& source, MObject node, const char* array, int& index) {
  MStatus st;
  MPlug plug = FindPlug(node, array, &st);
  if (!st) return st;
  if (!plug.isArray()) return MStatus(MStatus::kFailure, "not an array");
  MDGModifier modifier;
  if (index >= 0) {
    modifier.connect(source, plug.elementByLogicalIndex(static_cast<unsigned>(index)));
    return modifier.doIt();
  }
  // The search begins at the element count: with three elements it tries 3 to 102. Maya arrays can
  // be sparse, so the logical index equal to the count may already exist, which is why each
  // candidate is tested.
  const unsigned first = plug.numElements();
  for (unsigned i = first; i < first + kArraySearch; ++i) {
    MPlug element = plug.elementByLogicalIndex(i);
    if (element.isConnected()) continue;
    index = static_cast<int>(i);
    modifier.connect(source, element);
    return modifier.doIt();
  }
  return MStatus(MStatus::kFailure, "every element is connected");
}

// Returns the first free logical index at or after first, or -1 if there is none within the search
// range. A negative first counts as 0, so the -1 of an earlier call can be passed straight in.
int FindFreeArrayIndex(MObject node, const char* array, int first) {
  MPlug plug = FindPlug(node, array);
  if (plug.isNull()) return -1;
  for (int i = std::max(first, 0), end = i + kArraySearch; i < end; ++i) {
    MPlug element = plug.elementByLogicalIndex(static_cast<unsigned>(i));
    // An element of a compound array can be in use through a child alone, so the children's
    // connections count too.
    if (!element.isConnected() && element.numConnectedChildren() == 0) return i;
  }
  return -1;
}

// The connections are gathered and queued, then cut by a single doIt. A plug without connections
// leaves the modifier empty, so callers need not check beforehand.
MStatus DisconnectPlug(const MPlug& plug, bool incoming, bool outgoing) {
  MDGModifier modifier;
  MPlugArray others;
  if (incoming && plug.connectedTo(others, true, false))
    for (const MPlug& source : others) modifier.disconnect(source, plug);
  if (outgoing && plug.connectedTo(others, false, true))
    for (const MPlug& destination : others) modifier.disconnect(plug, destination);
  return modifier.doIt();
}

// Gives a null object if no node has the name, as the selection list then refuses it.
MObject GetNodeByName(const MString& name) {
  MSelectionList list;
  MObject node;
  if (list.add(name)) list.getDependNode(0, node);
  return node;
}

// ---- membership

MStatus CMayaSceneWriter::AssignObjectToSet(MObject set, MObject mesh, unsigned instance) {
  // In Maya an object belongs to a shading group through a connection from its "iog" element to
  // the set's dagSetMembers. This is the path for meshes with a single material; AssignFacesToSet
  // works one level further down. A missing attribute ends the call without an assignment.
  MPlug groups = FindPlug(mesh, "iog");
  if (groups.isNull()) return MStatus();
  MPlug element = groups.elementByLogicalIndex(instance);
  // Takes the instance out of the sets it was in, so that the new group is its one assignment.
  DisconnectPlug(element, true, true);
  MStatus st;
  MPlug members = FindPlug(set, "dagSetMembers", &st);
  if (!st || !members.isArray()) return MStatus();
  const unsigned first = members.numElements();
  for (unsigned i = first; i < first + kArraySearch; ++i) {
    MPlug slot = members.elementByLogicalIndex(i);
    if (slot.isConnected()) continue;
    MDGModifier modifier;
    modifier.connect(element, slot);
    modifier.doIt();
    break;
  }
  return MStatus();
}

// Puts some faces of a mesh instance into a shading group, by one of three ways. If an object
// group already connected to the set exists, the faces join its list. If a group already holds
// these faces, it is moved to the new set. Otherwise a new group with its own groupId node is
// made, plus a groupParts node when the mesh has history.
MStatus CMayaSceneWriter::AssignFacesToSet(MObject set, MObject mesh, unsigned instance, const MComponent& faces) {
  MPlug groups = FindPlug(mesh, "iog");
  if (groups.isNull()) return MStatus();
  MPlug objectGroups = FindChildPlug(groups.elementByLogicalIndex(instance), "og");
  MPlug element;
  MObject groupId;
  bool reused = false;
  for (unsigned i = 0, n = objectGroups.numElements(); i < n && !reused; ++i) {
    MPlug candidate = objectGroups.elementByPhysicalIndex(i);
    MPlugArray connected;
    candidate.connectedTo(connected, true, true);
    MPlug list = FindChildPlug(candidate, "gcl");
    MComponentList held;
    list.getValue(held);
    MFnComponentListData data(held);
    // This group is already a member of the set, so extending its face list is enough and no
    // connection has to change.
    if (!connected.empty() && !set.isNull() && connected[0].node() == set) {
      data.add(faces);
      list.setValue(data.list());
      return MStatus();
    }
    // Reusing the group that holds these faces moves them to the new set and avoids a second group
    // over the same faces.
    if (data.has(faces)) {
      element = candidate;
      reused = true;
    }
  }
  if (reused) {
    // The groupId node is looked for upstream of the attribute first, then downstream, since the
    // connection may run in either direction.
    groupId = FirstSourceNode(FindChildPlug(element, "objectGroupId"));
    if (groupId.isNull()) {
      MPlugArray connected;
      FindChildPlug(element, "objectGroupId").connectedTo(connected, false, true);
      if (!connected.empty()) groupId = connected[0].node();
    }
  } else {
    // The element count serves as the next index: with groups 0 and 1 present, the new one is 2.
    element = objectGroups.elementByLogicalIndex(objectGroups.numElements());
    MFnDependencyNode fn;
    groupId = fn.create("groupId");
    // Keeps the helper node out of the history that Maya shows to the user.
    CMayaSceneWriter::SetIntAttribute(groupId, "isHistoricallyInteresting", 0);
    MFnComponentListData data;
    data.create();
    data.add(faces);
    FindChildPlug(element, "gcl").setValue(data.list());
    MStatus st;
    MPlug id = FindPlug(groupId, "groupId", &st);
    if (st) {
      MDGModifier modifier;
      modifier.connect(id, FindChildPlug(element, "objectGroupId"));
      modifier.doIt();
    }
    MPlug inMesh = FindPlug(mesh, "inMesh", &st);
    MObject history = st ? FirstSourceNode(inMesh) : MObject();
    // A mesh with history takes its geometry from inMesh, so a face group recorded on the shape
    // alone would not be part of the incoming geometry. A groupParts node is therefore put in
    // between: source, then groupParts, then inMesh.
    if (!history.isNull()) {
      MPlugArray sources;
      inMesh.connectedTo(sources, true, false);
      const MPlug source = sources[0];
      MFnDependencyNode partsFn;
      MObject parts = partsFn.create("groupParts");
      FindPlug(parts, "ic").setValue(data.list());
      CMayaSceneWriter::SetIntAttribute(parts, "isHistoricallyInteresting", 0);
      MDGModifier feed;
      feed.connect(source, FindPlug(parts, "inputGeometry"));
      feed.doIt();
      // The groupParts node has to carry the same id as the object group on the shape, as the id
      // is what ties the two together.
      ConnectAttributes(groupId, "groupId", parts, "groupId");
      MDGModifier cut;
      // An input plug takes one source, so the old connection is cut before the groupParts output
      // is joined to inMesh.
      cut.disconnect(source, inMesh);
      cut.doIt();
      MDGModifier out;
      out.connect(FindPlug(parts, "outputGeometry"), inMesh);
      out.doIt();
    }
  }
  MStatus st;
  // The group takes its wireframe colour from the set. Whatever fed the colour before is cut
  // first, because a reused group may still be tied to its former set.
  MPlug color = FindChildPlug(element, "objectGrpColor", &st);
  if (st) {
    DisconnectPlug(color, true, true);
    MPlug wire = FindPlug(set, "mwc", &st);
    if (st) {
      MDGModifier modifier;
      modifier.connect(wire, color);
      modifier.doIt();
    }
  }
  MPlug message = FindPlug(groupId, "message");
  // Detaches the id node and the group from the set they served before; for a new group there is
  // nothing of the kind to cut.
  if (!message.isNull()) DisconnectPlug(message, true, true);
  DisconnectPlug(element, true, true);
  // The id's message and the group go to the same index of groupNodes and dagSetMembers, which
  // keeps them paired. The second search starts where the first ended: if groupNodes is free from
  // 2 and dagSetMembers from 4, both use 4.
  const int l = FindFreeArrayIndex(set, "groupNodes", 0);
  int m = FindFreeArrayIndex(set, "dagSetMembers", l);
  if (m >= 0) {
    if (!message.isNull()) ConnectToArrayAttribute(message, set, "groupNodes", m);
    ConnectToArrayAttribute(element, set, "dagSetMembers", m);
  }
  return MStatus();
}

// ---- materials

MStatus CMayaSceneWriter::AssignMaterials(C3DGeomObject* object, MObject mesh) {
  // CreateShaders has to run before the loop, since it fills shadingGroups_, from which the sets
  // are taken. A single material is assigned to the whole object, several are assigned face by
  // face. An id without a shading group entry leaves its faces unassigned.
  if (!(options_ & kWriteMaterials)) return MStatus();
  MStatus st;
  MFnMesh fn(mesh, &st);
  if (!st) return st;
  CreateShaders(object);
  const std::vector<unsigned> ids = MaterialIds(object);
  const C3DFaceList& faces = *object->GetFaceList();
  // Object faces and Maya polygons need not be numbered alike. With the indices 0, -1, 1, face 2
  // becomes member 1 and face 1 is left out because it has no polygon.
  const std::vector<int> polygon = MayaPolygonIndices(faces, object->GetPointNbr());
  // A written mesh has one instance: every face group goes below its
  // instance's element.
  const unsigned instance = 0;
  for (unsigned id : ids) {
    MObject set;
    if (!shadingGroups_.Find(id, set)) continue;
    // Decided by the number of ids on the object, not by how many have a set. If one of two
    // materials cannot be found, the other still goes to its own faces and not to the entire mesh.
    if (ids.size() < 2) {
      AssignObjectToSet(set, mesh, instance);
      continue;
    }
    MFnSingleIndexedComponent component;
    component.create(MFn::kMeshPolygonComponent);
    MIntArray members;
    for (unsigned f = 0; f < faces.GetSize(); ++f)
      if (polygon[f] >= 0 && faces.GetFaceMaterial(f) == id) members.push_back(polygon[f]);
    component.addElements(members);
    AssignFacesToSet(set, mesh, instance, component.component());
  }
  return MStatus();
}

// Makes the Maya nodes for those materials of the object that have none yet. shadingGroups_ is the
// record of what exists, so a material shared by several objects is built once and its group is
// reused.
MStatus CMayaSceneWriter::CreateShaders(C3DGeomObject* object) {
  if (scene_ == nullptr) return MStatus(MStatus::kFailure, "no scene");
  for (unsigned id : MaterialIds(object)) {
    if (shadingGroups_.IsFound(id)) continue;
    C3DMaterial* material = scene_->GetMaterialByID(id);
    if (material == nullptr) continue;
    MObject shader = CreatePhongShader(material->GetName());
    if (!shader.isNull()) {
      MFnPhongShader fn(shader);
      fn.setColor(ShaderColor(material->GetDiffuseColor(0, false)));
      fn.setAmbientColor(ShaderColor(material->GetAmbientColor(0, false)));
      fn.setSpecularColor(ShaderColor(material->GetSpecularColor(0)));
      // The material's factor is a hundredth of Maya's cosine power: 0.2 is written as 20.
      fn.setCosPower(material->GetSpecularFactor(0) * 100.0f);
      const float t = material->GetTransparencyFactor(0);
      fn.setTransparency(MColor(t, t, t, 1.0f));
      // Renaming comes after creation and does not disturb the steps below, because they hold the
      // node itself and not its name.
      fn.setName(MayaNodeName(material->GetName(), "Mat"));
    }
    const CMaterialMap* map = material->GetMaterialMap(CMaterialMap::MAP_DIFFUSE);
    MObject texture = CreateFileTexture(map);
    if (!texture.isNull()) {
      ConnectAttributes(texture, "outColor", shader, "color");
      // A map without a channel of its own uses the object's global one. The texture is filed
      // under that channel, the key by which it can later be tied to a UV set.
      unsigned channel = map->GetChannelID(true);
      if (channel == kNoChannelID) channel = object->GetGlobalUVWChannel();
      textures_.Insert(channel, texture);
    }
    MObject set;
    MStatus st;
    // The shading group is found by walking downstream from the shader, so its name, which Maya
    // may have altered, does not matter.
    MItDependencyGraph walk(shader, MFn::kShadingEngine, MItDependencyGraph::kDownstream,
                            MItDependencyGraph::kBreadthFirst, MItDependencyGraph::kNodeLevel, &st);
    if (st && !walk.isDone()) set = walk.currentItem();
    // Stored even when no group was found, which marks the id as dealt with and prevents a second
    // attempt for the next object.
    shadingGroups_.Insert(id, set);
  }
  return MStatus();
}

// Creates the shader through MEL and reads back the name Maya gave it, which differs from the
// requested one when that is taken. The second command makes an empty, renderable set and lets
// Maya connect the shader to it; CreateShaders relies on that connection to find the group.
MObject CMayaSceneWriter::CreatePhongShader(const CXTString<wchar_t>& name) {
  MString given;
  MGlobal::executeCommand("shadingNode -asShader phong -name " + MelString(Utf8(name)) + ";", given, false, false);
  MObject shader = GetNodeByName(given);
  if (shader.isNull()) ShowError("Name clash when trying to create new shader.");
  MGlobal::executeCommand("string $sg = `sets -renderable true -noSurfaceShader true -empty -name " +
                              MelString(given.str() + "SG") + "`; defaultNavigation -connectToExisting -source " +
                              MelString(given.str()) + " -destination $sg;",
                          false, false);
  return shader;
}

// A null map is the normal case of a material without a diffuse texture. It gives a null object,
// and CreateShaders then skips the texture links.
MObject CMayaSceneWriter::CreateFileTexture(const CMaterialMap* map) {
  if (map == nullptr) return MObject();
  std::string path = Utf8(map->GetFileName());
  // Maya uses forward slashes on all platforms: "C:\maps\a.png" becomes "C:/maps/a.png".
  for (char& c : path)
    if (c == '\\') c = '/';
  MString given;
  MGlobal::executeCommand("shadingNode -asTexture -name " + MelString("map") + " file;", given, false, false);
  MFnDependencyNode fn;
  if (!fn.setObject(GetNodeByName(given))) {
    ShowError("Error creating texture file node");
    return MObject();
  }
  MStatus st;
  MPlug file = fn.findPlug("fileTextureName", false, &st);
  if (st) file.setValue(MString(path));
  if (path.find('%') != std::string::npos)
    MGlobal::executeCommand("setAttr -type \"string\" " + given.str() + ".fileTextureName " + MelString(path) + ";",
                            false, false);
  return fn.object();
}

// Creates the placement node and wires its outputs to the texture's attributes of matching
// meaning. The links are made together: if one attribute is missing, none is connected and the
// result is null, although the new node remains in the scene.
MObject CMayaSceneWriter::CreatePlace2dTexture(MObject texture) {
  static const Link kLinks[] = {
      {"outUV", "uvCoord"},           {"outUvFilterSize", "uvFilterSize"}, {"vertexUvOne", "vertexUvOne"},
      {"vertexUvTwo", "vertexUvTwo"}, {"vertexUvThree", "vertexUvThree"},  {"vertexCameraOne", "vertexCameraOne"},
      {"offset", "offset"},           {"stagger", "stagger"},              {"coverage", "coverage"},
      {"translateFrame", "translateFrame"}, {"mirrorV", "mirrorV"},        {"mirrorU", "mirrorU"},
      {"wrapU", "wrapU"},             {"wrapV", "wrapV"},                  {"noiseUV", "noiseUV"},
      {"rotateUV", "rotateUV"},       {"repeatUV", "repeatUV"}};
  MFnDependencyNode fn;
  MStatus st;
  MObject placement = fn.create("place2dTexture", &st);
  if (!st) {
    ShowError("Unable to create place2dTexture node");
    return MObject();
  }
  MDGModifier modifier;
  if (!QueueLinks(modifier, placement, texture, kLinks, std::size(kLinks), " attribute on new place2dTexture node.",
                  " attribute on file texture node: " + MFnDependencyNode(texture).name().str()))
    return MObject();
  modifier.doIt();
  return placement;
}

// Builds the chain by which Maya picks a UV set for a texture: the mesh's uvSetName feeds a
// uvChooser, which feeds the place2dTexture, which feeds the file texture. Nodes already in the
// chain are reused, so meshes sharing a texture share one chooser, with a slot for each link.
MObject CMayaSceneWriter::LinkTextureToUVSet(MObject texture, MObject mesh, int uvSetIndex) {
  MStatus st;
  MPlug textureUv = FindPlug(texture, "uvCoord", &st);
  if (!st) {
    ShowError("Unable to find file texture uvCoord plug.");
    return MObject();
  }
  MObject placement = FirstSourceNode(textureUv);
  if (placement.isNull()) placement = CreatePlace2dTexture(texture);
  MPlug placementUv = placement.isNull() ? MPlug() : FindPlug(placement, "uvCoord", &st);
  if (placementUv.isNull()) {
    ShowError("Unable to get the place2dTexture uvCoord plug");
    return MObject();
  }
  MObject chooser;
  MPlugArray sources;
  if (!placementUv.connectedTo(sources, true, false, &st)) {
    ShowError("Unable to get the place2dTexture uvCoord plug connections.");
    return MObject();
  }
  // Whatever already feeds the placement's uvCoord is taken to be the chooser; if it has no uvSets
  // attribute, the lookup further down reports it.
  if (!sources.empty()) {
    chooser = sources[0].node();
  } else {
    static const Link kLinks[] = {{"outUv", "uvCoord"},
                                  {"outVertexUvOne", "vertexUvOne"},
                                  {"outVertexUvTwo", "vertexUvTwo"},
                                  {"outVertexUvThree", "vertexUvThree"},
                                  {"outVertexCameraOne", "vertexCameraOne"}};
    MFnDependencyNode fn;
    chooser = fn.create("uvChooser", &st);
    if (!st) {
      ShowError("Unable to create uvChooser node");
      return MObject();
    }
    MDGModifier modifier;
    if (!QueueLinks(modifier, chooser, placement, kLinks, std::size(kLinks), " attribute on new uvChooser node.",
                    " attribute on place2dTexture node: " + MFnDependencyNode(placement).name().str()))
      return MObject();
    modifier.doIt();
  }
  MPlug uvSets = FindPlug(mesh, "uvSet", &st);
  if (!st) {
    ShowError("Unable to locate mesh uvSet attribute");
    return MObject();
  }
  // The index is physical, as FindUVSetIndex returns it. Its -1 for an unknown set becomes a null
  // plug here and ends in the error below.
  MPlug uvSet = uvSetIndex < 0 ? MPlug() : uvSets.elementByPhysicalIndex(static_cast<unsigned>(uvSetIndex), &st);
  if (uvSet.isNull()) {
    ShowError("Unable to locate specific mesh uvSet attribute");
    return MObject();
  }
  MPlug setName = FindChildPlug(uvSet, "uvSetName");
  MPlug chooserSets = FindPlug(chooser, "uvSets", &st);
  if (!st) {
    ShowError("Unable to locate uvChooser uvSets attribute");
    return MObject();
  }
  // Slots are filled in order, so the number of connected ones is the next free index: with two
  // meshes linked, the third gets slot 2.
  MPlug slot = chooserSets.elementByLogicalIndex(chooserSets.numConnectedElements(), &st);
  if (!st) {
    ShowError("Unable to create array element plug for uvChooser uvSets attribute");
    return MObject();
  }
  MDGModifier modifier;
  modifier.connect(setName, slot);
  modifier.doIt();
  return chooser;
}

// Returns a position among the existing elements, not a logical index, so the result has to be
// used with elementByPhysicalIndex. The comparison is exact, and -1 covers an unknown name as well
// as an object that is no mesh.
int CMayaSceneWriter::FindUVSetIndex(MObject mesh, const MString& name) {
  MStatus st;
  MFnMesh fn(mesh, &st);
  if (!st) return -1;
  MPlug sets = fn.findPlug("uvSet", false, &st);
  if (!st) return -1;
  for (unsigned i = 0, n = sets.numElements(); i < n; ++i) {
    MString setName;
    MPlug element = sets.elementByPhysicalIndex(i);
    // The set's name is the first child of a uvSet element; an element whose name cannot be read
    // is passed over.
    if (element.numChildren() > 0 && element.child(0).getValue(setName) && setName == name) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace mayabridge
