// The channels of a 3ds Max mesh and of a polygon object, both ways, as
// the utility's converter and the modifier share them: map channels as
// texture-coordinate channels (v negated) or vertex-colour channels
// (bytes), each with its map channel number as the int 'MXCN', and the
// specified normals as an explicit-normal channel whose vector 0 is a
// placeholder.
#pragma once

#include <vector>

#include "platform/maxsdk/max_mesh.h"

class C3DFaceList;
class C3DPointList;
class C3DGeomObject;
class CChannel;
class CDependentChannels;

namespace maxplugin {

// Every corner names a vertex and every vertex is a number.
bool IsSoundMesh(const Mesh& mesh);
// The faces of the list that become mesh faces: three corners, each
// naming one of the points.
std::vector<unsigned int> TriangleFaces(const C3DFaceList& faces, int points);

// The mesh's vertices as the object's points, selected vertices selected.
void CopyMeshPoints(const Mesh& mesh, C3DPointList& points);

// The valid channels of a type with their lists, in channel order.
std::vector<CChannel*> ChannelsOfType(CDependentChannels* set, unsigned int type);

// Whether the mesh has a map channel in use, with values and faces, of
// texture coordinates and of vertex colours.
void MapChannelPresence(const Mesh& mesh, bool& textureCoordinates, bool& vertexColors);

// Adds the mesh's specified normals to the object, when they are sound
// and given for every face.
void AddExplicitNormals(Mesh& mesh, C3DGeomObject* object);
// Adds the mesh's sound map channels of the kinds asked for.
void AddMapChannels(const Mesh& mesh, C3DGeomObject* object, bool textureCoordinates, bool vertexColors);

// Writes a channel into a map channel of the mesh; map face k is the
// channel face used[k]. A face without values names map vertex 0, which
// then exists.
void WriteMapChannel(Mesh& mesh, int mapChannel, CChannel* channel, const std::vector<unsigned int>& used);
// Writes an explicit-normal channel as the mesh's specified normals (none
// without normals that are not the placeholder).
void WriteNormals(Mesh& mesh, CChannel* channel, const std::vector<unsigned int>& used);

}  // namespace maxplugin
