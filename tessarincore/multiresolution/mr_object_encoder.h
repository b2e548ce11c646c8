// The producer of contraction streams: it turns a reduced polygon object
// into the stream a multiresolution file stores.
//
// A replayable multiresolution object gives one atom for its coarsest level
// and one atom per split of its contraction log, from the last contraction
// to the first, each closing a key-frame group, so that a reader stops at
// every level the object had: the split's new points, the kept point's
// earlier position, the faces it restores and the face corners it moves
// back to the new point. Points that took over another point's position
// move in atoms of their own inside the same group. Any other polygon
// object gives one atom, its only level. Texture-coordinate channels go
// with the geometry when every face has them; vertex colours and normals
// have no records in the format and are left out. The faces' material ids
// become the stream's material slots (the object data 'MATS'), and the
// object's magic target becomes the stream's.
#pragma once

class C3DObject;
class CMRContractionsCreator;

// The stream of an object whose faces are triangles, finished and ready for
// the writer (one reference, the caller's); null when a face is not a
// triangle or the log does not replay in order. A multiresolution object is
// left at the level it had.
CMRContractionsCreator* MREncodeObject(C3DObject& object);
