// Normal unification: C3DFaceList::UnifyNormals (declared with the list's
// other members) runs CUnifyTagger over the parts of faces connected
// through shared points. Within a part the faces are turned to run every
// shared edge in opposite directions, pieces that touch the rest only at a
// point are matched when they share its plane and an edge direction there,
// and the whole part is turned outward, judged by the face nearest a side
// of the points' bounding box.
#pragma once

#include <vector>

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/face_tagger.h"
#include "qorltools/runtime/bit_array.h"

class CUnifyTagger : public CFaceTagger {
 public:
  // flipped: one bit per face, set by the tagger when a face is turned.
  explicit CUnifyTagger(CBitArray* flipped) : m_flipped(flipped) {}
  ~CUnifyTagger() override;

  // Builds the edge graph of the face list; true.
  bool InitProcess(CGeomInfo* info) override;
  // Releases the edge graph.
  void EndProcess(unsigned int groupCount) override;
  // Orients the faces of one part.
  void ProcessGroup(int* faces, int count) override;

 private:
  C3DFaceList& Faces() const { return *static_cast<C3DFaceList*>(m_faces); }
  // The unit normal of a face as it stands.
  C3DTVector<float> Normal(int face) const;
  void Flip(int face);
  // Phase one: the walk over shared edges from start.
  void Walk(int start);
  // Phase two: true when face joins a settled face across a shared point.
  bool Attach(int face);
  // Phase three: the part turned to face outward.
  void FaceOutward(const int* faces, int count);

  CBitArray* m_flipped;
  CBitArray m_settled;
  std::vector<int> m_queue;
  C3DTBBox<float> m_box;
};
