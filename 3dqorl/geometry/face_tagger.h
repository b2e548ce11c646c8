// CFaceTagger: the callback object of CFaceList::TagFaces, which splits the
// faces of a list into groups by walking from face to face over shared
// points or shared edges. At every step the tagger decides which of the
// neighbouring faces join the current group; each finished group is handed
// to it as a list of face indices. The base accepts every neighbour, which
// yields the connected parts of a mesh.
#pragma once

#include "3dqorl/geometry/face_graph.h"

class CGeomInfo;
class CPointList;
class CFaceList;

class CFaceTagger {
 public:
  CFaceTagger() = default;
  CFaceTagger(const CFaceTagger&) = default;
  CFaceTagger& operator=(const CFaceTagger&) = default;
  virtual ~CFaceTagger();

  // Called once before the walk; false cancels the whole call.
  virtual bool InitProcess(CGeomInfo* info);
  // Called once after the last group.
  virtual void EndProcess(unsigned int groupCount);
  // Called when group (zero-based) starts with its first face.
  virtual void BeginNewGroup(unsigned int group, unsigned int seedFace);
  // Grouping by points: for a face of the group and one of its corners,
  // the faces of that point not yet placed. False refuses them all; single
  // candidates are refused by overwriting them with -1.
  virtual bool BelongToGroup(unsigned int face, unsigned int point, int* candidates, unsigned int count);
  // Grouping by edges: the same for one side of the face.
  virtual bool BelongToGroup(unsigned int face, C3DEdge& edge, int* candidates, unsigned int count);
  // Receives each finished group, the seed first, in the order the faces
  // were taken.
  virtual void ProcessGroup(int* faces, int count) = 0;

  // The bundle of the current call, its source point list and face list.
  CGeomInfo* GetGeomInfo() const { return m_info; }
  CPointList* GetPointList() const { return m_points; }
  CFaceList* GetFaceList() const { return m_faces; }

 protected:
  friend class CFaceList;

  // Not owned; filled by TagFaces before the walk.
  CGeomInfo* m_info = nullptr;
  CPointList* m_points = nullptr;
  CFaceList* m_faces = nullptr;
};
