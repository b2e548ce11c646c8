// The channels of 3ds Max meshes and polygon objects, both ways.
#include "appplugins/max/max_mesh_channels.h"

#include <cmath>

#include "3dqorl/geometry/channel_lists.h"
#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/geometry/vector_list.h"
#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/objects/dependent_channels.h"
#include "3dqorl/objects/geom_object.h"
#include "appplugins/max/max_helper.h"

namespace maxplugin {
namespace {

constexpr float kByteScale = 255.0f;
// Flags of the explicit normals: the placeholder at 0, a normal that 3ds
// Max computed rather than the user set.
constexpr unsigned int kNormalUnset = 0x4;
// Set by AddExplicitNormals and read again by WriteNormals, so a computed normal does not come
// back as one the user set.
constexpr unsigned int kNormalComputed = 0x8;
// Faces whose channel corners carry nothing: invalid or undefined.
constexpr unsigned int kFaceNoCorners = 0x1 | 0x2;
constexpr unsigned int kNormalBlockFlag = 0x20;

bool Finite(const Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// A map channel the scene model can take: one map face per mesh face, each
// corner naming a map vertex, every value a number.
bool IsSoundMap(const MeshMap& map, int faces) {
  if (map.getNumFaces() != faces) return false;
  // Corner indices are unsigned, so one comparison also catches a negative number stored there:
  // with 4 map vertices, 3 passes while 4 and -1 (0xFFFFFFFF) fail. A map without vertices fails
  // at its first face. IsSoundMesh relies on the same comparison.
  const auto values = static_cast<unsigned int>(map.getNumVerts());
  for (const UVVert& v : map.tv)
    if (!Finite(v)) return false;
  for (const TVFace& f : map.tf)
    if (f.t[0] >= values || f.t[1] >= values || f.t[2] >= values) return false;
  return true;
}

// Gives the channel the object's face layout, then three corners per map face. Relies on
// IsSoundMap having passed: map face i belongs to object face i, and corners are copied without a
// range test.
template <typename CHANNEL>
void CopyMapFaces(const MeshMap& map, CHANNEL* channel, const C3DFaceList& objectFaces) {
  CFaceList& faces = *channel->GetFaceList();
  faces.SetSize(objectFaces, -1);
  for (int i = 0; i < map.getNumFaces(); ++i) {
    int* corners = faces.SetFaceSize(static_cast<unsigned int>(i), 3);
    if (corners == nullptr) continue;
    for (int k = 0; k < 3; ++k) corners[k] = static_cast<int>(map.tf[std::size_t(i)].t[k]);
  }
  faces.FreeExtra();
}

}  // namespace

// type is a bit mask, so one call can gather several kinds. Channels without a face or point list
// are left out, because WriteMapChannel dereferences both without testing.
std::vector<CChannel*> ChannelsOfType(CDependentChannels* set, unsigned int type) {
  std::vector<CChannel*> out;
  if (set == nullptr) return out;
  for (int i = 0; i < set->GetSize(); ++i) {
    CChannel* c = set->GetChannelByIndex(static_cast<unsigned int>(i), 0xFFFFFFFFu, true);
    if (c != nullptr && (c->GetType() & type) && c->GetFaceList() != nullptr && c->GetPointList() != nullptr)
      out.push_back(c);
  }
  return out;
}

// A mesh the scene model can take: every corner names a vertex and every
// vertex is a number.
bool IsSoundMesh(const Mesh& mesh) {
  const auto vertices = static_cast<unsigned int>(mesh.getNumVerts());
  for (const Point3& p : mesh.verts)
    if (!Finite(p)) return false;
  for (const Face& f : mesh.faces)
    if (f.v[0] >= vertices || f.v[1] >= vertices || f.v[2] >= vertices) return false;
  return true;
}

// The faces that become mesh faces: three corners, each naming a point.
std::vector<unsigned int> TriangleFaces(const C3DFaceList& faces, int points) {
  // The result links two face numberings: the position in the list is the 3ds Max face, the value
  // is the object's face. For a triangle, a quad and a triangle with good corners it is {0, 2}, so
  // 3ds Max face 1 is object face 2. WriteMapChannel and WriteNormals index by such a list, which
  // must therefore match the faces written to the mesh.
  std::vector<unsigned int> out;
  for (unsigned int f = 0; f < faces.GetSize(); ++f) {
    int n = 0;
    const int* c = faces.GetIndexes(f, n);
    if (n != 3 || c == nullptr) continue;
    if (c[0] < 0 || c[1] < 0 || c[2] < 0 || c[0] >= points || c[1] >= points || c[2] >= points) continue;
    out.push_back(f);
  }
  return out;
}

void CopyMeshPoints(const Mesh& mesh, C3DPointList& points) {
  points.SetSize(mesh.getNumVerts());
  for (int i = 0; i < mesh.getNumVerts(); ++i) {
    const Point3& p = mesh.verts[std::size_t(i)];
    points[i]->Set(p.x, p.y, p.z);
    if (mesh.vertSel[i]) points[i]->flags |= POINT_SELECTED;
  }
}

// Copies the mesh's specified normals into a new channel, keeping just those that a face corner
// refers to. A missing or empty block, or one with a different face count, adds nothing. The
// object's face list must already be filled, since the channel takes its layout from it.
void AddExplicitNormals(Mesh& mesh, C3DGeomObject* object) {
  MeshNormalSpec* spec = mesh.GetSpecifiedNormals();
  if (spec == nullptr || spec->GetNumNormals() < 1 || spec->GetNumFaces() != mesh.getNumFaces()) return;
  const int normals = spec->GetNumNormals();
  // A normal id out of range or a normal that is no number: the block is
  // not the mesh's, and no normal is taken from it.
  for (int i = 0; i < normals; ++i)
    if (!Finite(spec->Normal(i))) return;
  for (int f = 0; f < spec->GetNumFaces(); ++f)
    for (int c = 0; c < 3; ++c)
      if (spec->Face(f).GetSpecified(c) && (spec->Face(f).GetNormalID(c) < 0 || spec->Face(f).GetNormalID(c) >= normals))
        return;

  auto* channel = new CSpecNormalChannel(kNoChannelID);
  CFaceList& faces = *channel->GetFaceList();
  faces.SetSizeAndFlags(*object->GetFaceList(), 0);
  // index maps a 3ds Max normal to its vector, and order maps back. Vectors are numbered from 1 by
  // first use, as 0 is the placeholder: corners naming normals 5, 2, 5 get 1, 2, 1, and order
  // becomes {5, 2}.
  std::vector<int> index(static_cast<std::size_t>(normals), -1);
  std::vector<int> order;  // 3ds Max normal of each vector from 1 on
  for (int f = 0; f < mesh.getNumFaces(); ++f) {
    const MeshNormalFace& nf = spec->Face(f);
    if (!nf.GetSpecified(0) && !nf.GetSpecified(1) && !nf.GetSpecified(2)) {
      faces.SetFaceSize(static_cast<unsigned int>(f), 0);
      faces.SetFaceFlag(static_cast<unsigned int>(f), FACE_UNDEFINED, true);
      continue;
    }
    int* corners = faces.SetFaceSize(static_cast<unsigned int>(f), 3);
    if (corners == nullptr) continue;
    for (int c = 0; c < 3; ++c) {
      if (!nf.GetSpecified(c)) {
        corners[c] = 0;
        continue;
      }
      int& slot = index[static_cast<std::size_t>(nf.GetNormalID(c))];
      if (slot < 0) {
        order.push_back(nf.GetNormalID(c));
        // The size after the push is the vector number, counted from 1. slot refers into index,
        // which does not grow here, so the push leaves the reference valid.
        slot = static_cast<int>(order.size());
      }
      corners[c] = slot;
    }
  }
  C3DVectorList& vectors = *channel->GetNormalVectorList();
  vectors.SetSize(static_cast<int>(order.size()) + 1);
  vectors[0]->Set(1.0f, 0.0f, 0.0f);
  vectors[0]->flags = kNormalUnset;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const Point3& n = spec->Normal(order[k]);
    C3DTVector<float>* v = vectors[static_cast<int>(k) + 1];
    v->Set(n.x, n.y, n.z);
    v->flags = spec->GetNormalExplicit(order[k]) ? 0u : kNormalComputed;
  }
  channel->FreeExtra();
  // Until AddChannel takes it, the channel belongs to this function, so a failed normalisation has
  // to delete it.
  if (!channel->Normalize()) {
    DeleteMe(channel);
    return;
  }
  object->AddChannel(channel, kNoChannelID);
}

// Applies the same tests for a used, non-empty map as AddMapChannels, but not IsSoundMap: true
// means such a map exists, not that a channel will come of it.
void MapChannelPresence(const Mesh& mesh, bool& textureCoordinates, bool& vertexColors) {
  textureCoordinates = vertexColors = false;
  for (int ch = 0; ch < mesh.getNumMaps(); ++ch) {
    if (!mesh.mapSupport(ch)) continue;
    const MeshMap& map = mesh.Map(ch);
    if (!map.IsUsed() || map.getNumFaces() == 0 || map.getNumVerts() == 0) continue;
    (MapChannelID(ch) == MAPCHANNEL_TEXTURE ? textureCoordinates : vertexColors) = true;
  }
}

// The object's face list must be in place first, with one face per mesh face, because CopyMapFaces
// sizes each channel from it. A map that fails IsSoundMap is skipped and the others still go
// through.
void AddMapChannels(const Mesh& mesh, C3DGeomObject* object, bool textureCoordinates, bool vertexColors) {
  const C3DFaceList& objectFaces = *object->GetFaceList();
  for (int ch = 0; ch < MAX_MESHMAPS && ch < mesh.getNumMaps(); ++ch) {
    if (!mesh.mapSupport(ch)) continue;
    const MeshMap& map = mesh.Map(ch);
    if (!map.IsUsed() || map.getNumFaces() == 0 || map.getNumVerts() == 0) continue;
    const bool texture = MapChannelID(ch) == MAPCHANNEL_TEXTURE;
    if (texture ? !textureCoordinates : !vertexColors) continue;
    if (!IsSoundMap(map, mesh.getNumFaces())) continue;
    CChannel* added = nullptr;
    if (texture) {
      auto* channel = new CUVWChannel(static_cast<unsigned int>(ch));
      CPointList& values = *channel->GetPointList();
      values.SetSize(map.getNumVerts());
      for (int i = 0; i < map.getNumVerts(); ++i) {
        auto* value = static_cast<CUVWPoint*>(values[i]);
        const UVVert& uv = map.tv[std::size_t(i)];
        // v changes sign between the two models; WriteMapChannel negates it again, so 0.25 is
        // stored as -0.25 and returns as 0.25.
        value->u = uv.x, value->v = -uv.y, value->w = uv.z;
      }
      CopyMapFaces(map, channel, objectFaces);
      added = channel;
    } else {
      auto* channel = new CVCChannel(0);
      CPointList& values = *channel->GetPointList();
      values.SetSize(map.getNumVerts());
      for (int i = 0; i < map.getNumVerts(); ++i) {
        const UVVert& c = map.tv[std::size_t(i)];
        static_cast<CVCPoint*>(values[i])->color.SetColor(c.x, c.y, c.z, kByteScale);
      }
      CopyMapFaces(map, channel, objectFaces);
      added = channel;
    }
    // Colour channels are all created with 0, so this entry is what records which 3ds Max map
    // channel each came from.
    added->GetCustomData().SetInt(kMapChannelKey, ch);
    added->FreeExtra();
    object->AddChannel(added, kNoChannelID);
  }
}

// The caller must have raised the mesh's map count beforehand, as a number outside it is ignored.
// Anything without the CHANNEL_VC bit is read as texture coordinates, so other kinds of channel
// must not be passed.
void WriteMapChannel(Mesh& mesh, int mapChannel, CChannel* channel, const std::vector<unsigned int>& used) {
  if (mapChannel < 0 || mapChannel >= mesh.getNumMaps()) return;
  const CFaceList& faces = *channel->GetFaceList();
  const CPointList& values = *channel->GetPointList();
  const bool colours = channel->GetType() & CHANNEL_VC;
  mesh.setMapSupport(mapChannel, true);
  MeshMap& map = mesh.Map(mapChannel);
  map.setNumVerts(values.GetSize());
  for (int i = 0; i < values.GetSize(); ++i) {
    if (colours) {
      const CRGBColor& c = static_cast<const CVCPoint*>(values[i])->color;
      map.tv[std::size_t(i)] = UVVert(float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f);
    } else {
      const auto* uv = static_cast<const CUVWPoint*>(values[i]);
      map.tv[std::size_t(i)] = UVVert(uv->u, -uv->v, uv->w);
    }
  }
  map.setNumFaces(static_cast<int>(used.size()));
  bool needsZero = false;
  for (std::size_t k = 0; k < used.size(); ++k) {
    int n = 0;
    // The channel may have fewer faces than the object; a face number past its end counts as a
    // face without values.
    const int* c = used[k] < faces.GetSize() ? faces.GetIndexes(used[k], n) : nullptr;
    const bool sound = c != nullptr && n == 3 && !(faces.GetFaceFlags(used[k]) & kFaceNoCorners) && c[0] >= 0 &&
                       c[1] >= 0 && c[2] >= 0 && c[0] < values.GetSize() && c[1] < values.GetSize() &&
                       c[2] < values.GetSize();
    if (sound) {
      map.tf[k] = TVFace(unsigned(c[0]), unsigned(c[1]), unsigned(c[2]));
    } else {
      map.tf[k] = TVFace(0, 0, 0);
      needsZero = true;
    }
  }
  // A face without values points at map vertex 0, which must exist.
  if (needsZero && map.getNumVerts() == 0) map.setNumVerts(1);
}

// Replaces the mesh's specified normals with those of the channel. A null channel, one of another
// kind, or one holding placeholders alone clears them instead.
void WriteNormals(Mesh& mesh, CChannel* channel, const std::vector<unsigned int>& used) {
  auto* normals = dynamic_cast<CSpecNormalChannel*>(channel);
  C3DVectorList* vectors = normals != nullptr ? normals->GetNormalVectorList() : nullptr;
  if (vectors == nullptr) {
    mesh.ClearSpecifiedNormals();
    return;
  }
  std::vector<int> index(static_cast<std::size_t>(vectors->GetSize()), -1);
  int count = 0;
  // Placeholders are dropped and the rest renumbered without gaps: a placeholder followed by two
  // normals gives index {-1, 0, 1} and a count of 2.
  for (int i = 0; i < vectors->GetSize(); ++i)
    if (!((*vectors)[i]->flags & kNormalUnset)) index[std::size_t(i)] = count++;
  if (count == 0) {
    mesh.ClearSpecifiedNormals();
    return;
  }
  MeshNormalSpec& spec = mesh.SpecifyNormals();
  spec.ClearAndFree();
  spec.SetNumNormals(count);
  spec.SetNumFaces(static_cast<int>(used.size()));
  for (int i = 0; i < vectors->GetSize(); ++i) {
    const int to = index[std::size_t(i)];
    if (to < 0) continue;
    const auto* v = (*vectors)[i];
    spec.Normal(to) = Point3(v->x, v->y, v->z);
    spec.SetNormalExplicit(to, !(v->flags & kNormalComputed));
  }
  const CFaceList& faces = *channel->GetFaceList();
  for (std::size_t k = 0; k < used.size(); ++k) {
    if (used[k] >= faces.GetSize() || (faces.GetFaceFlags(used[k]) & kFaceNoCorners)) continue;
    int n = 0;
    const int* c = faces.GetIndexes(used[k], n);
    for (int corner = 0; corner < 3 && corner < n; ++corner) {
      // A corner on a placeholder is not marked as specified, the counterpart of the 0 that
      // AddExplicitNormals stores for such a corner.
      if (c[corner] < 0 || c[corner] >= vectors->GetSize() || index[std::size_t(c[corner])] < 0) continue;
      spec.Face(static_cast<int>(k)).SetNormalID(corner, index[std::size_t(c[corner])]);
      spec.Face(static_cast<int>(k)).SetSpecified(corner, true);
    }
  }
  spec.SetFlag(kNormalBlockFlag, true);
  // The parent is set before CheckNormals, which needs the mesh's geometry to work out normals for
  // corners left unspecified.
  spec.SetParent(&mesh);
  spec.CheckNormals();
}

}  // namespace maxplugin
