// SliceScene: splits the large geometric objects of a scene into pieces of
// a limited number of points (each face kept whole), or shows a regular grid
// over each object as a vertex-colour channel.
#pragma once

#include <vector>

#include "3dqorl/scene/scene.h"
#include "qorltools/files/custom_data.h"

class C3DGeomObject;
class C3DSceneNode;

// Parameters: 'MODE' (0 split, 1 grid colouring, default 0), 'VERT' (point
// limit of a piece, default 65535), 'X   ', 'Y   ', 'Z   ' (grid cells per
// axis, default 10, 0 counting as 1). Split: false when no object has more
// points than the limit (the scene unchanged), else true. Grid: true.
// Other modes: false, nothing touched.
bool SliceScene(const CCustomData& parameters, C3DScene* scene);

// The working tables of the split of one scene.
class CSliceSceneData {
 public:
  CSliceSceneData(C3DScene* scene, unsigned int limit);
  ~CSliceSceneData();
  CSliceSceneData(const CSliceSceneData&) = delete;
  CSliceSceneData& operator=(const CSliceSceneData&) = delete;

  // A node of the source object's listed faces, named "<source>-<n>", added
  // as the first child of the source node's parent; null when the faces
  // give no object.
  C3DSceneNode* AddPieceNode(const unsigned int* faces, unsigned int count, unsigned int n);
  // The number of distinct points over the listed faces.
  unsigned int CountFacePoints(const unsigned int* faces, unsigned int count) const;
  // The piece of face f: the piece most of its corners lie in, the first
  // corner's piece deciding ties. A corner outside the points throws
  // CXInvalidArgException.
  unsigned int GetFacePiece(unsigned int face);
  // Queues the source node, and every other node showing the source object
  // after giving it instances of the pieces, for removal.
  void ReplaceSourceNodes();

  // Splits the object of node (steps of the whole object); the pieces are
  // in the scene and the nodes to remove listed afterwards.
  void SplitObject(C3DSceneNode* node);
  bool IsProcessed(unsigned long long id) const;
  void SetProcessed(unsigned long long id);
  const C3DNodeArray& GetNodesToRemove() const { return m_nodesToRemove; }
  const C3DNodeArray& GetPieceNodes() const { return m_pieceNodes; }

 private:
  // Splits piece p in two along the longest side of its points' box; the
  // halves get new ids and are queued when still above the limit. A piece
  // whose points cannot be told apart is accepted as it is.
  void SplitPiece(unsigned int p, unsigned int& counter, std::vector<unsigned int>& stack);

  std::vector<std::pair<unsigned int, unsigned int>> m_histogram;  // piece, corner count
  C3DNodeArray m_nodesToRemove;
  C3DNodeArray m_pieceNodes;
  std::vector<unsigned int> m_pointPieces;
  std::vector<bool> m_settled;  // pieces that cannot be split further
  std::vector<std::vector<unsigned int>> m_piecePoints;  // points of each live piece
  C3DSceneNode* m_sourceNode = nullptr;
  C3DGeomObject* m_sourceObject = nullptr;
  C3DScene* m_scene = nullptr;
  unsigned int m_limit = 0;
  std::vector<unsigned long long> m_processed;  // sorted
};
