#include "3dqorl/objects/channel_kinds.h"

XIMPLEMENT_CREATABLE_CLASS(CUVWChannel, CXObject, 1)
XIMPLEMENT_CREATABLE_CLASS(CVCChannel, CXObject, 1)
XIMPLEMENT_CREATABLE_CLASS(CWeightChannel, CXObject, 1)
XIMPLEMENT_CREATABLE_CLASS(CPointNormalChannel, CXObject, 1)
XIMPLEMENT_CREATABLE_CLASS(CFaceNormalChannel, CXObject, 1)
XIMPLEMENT_CREATABLE_CLASS(CSpecNormalChannel, CXObject, 1)

namespace {

// The inclusive value range first..last (-1: the end) as a count.
int RangeCount(int first, int last) { return last < 0 ? -1 : last - first + 1; }

}  // namespace

CUVWChannel::CUVWChannel(unsigned int id) : CChannel(id) {
  m_type = CHANNEL_UVW;
  m_points = new CUVWPointList;
  m_faces = new CUVWFaceList;
}

CVCChannel::CVCChannel(unsigned int id) : CChannel(id) {
  m_type = CHANNEL_VC;
  m_points = new CVCPointList;
  m_faces = new CVCFaceList;
}

CWeightChannel::CWeightChannel(unsigned int id, bool pointOnly) : CChannel(id) {
  m_type = CHANNEL_WEIGHT;
  m_points = new CWeightPointList;
  if (!pointOnly) m_faces = new CWeightFaceList;
}

CPointNormalChannel::CPointNormalChannel(unsigned int id) : CChannel(id) {
  m_type = CHANNEL_POINT_NORMAL;
  m_properties = CHANNEL_REFRESHABLE | CHANNEL_OUTDATED | CHANNEL_GENERATED;
  m_points = new C3DVectorList;
  m_faces = new CNormalFaceList;
}

CFaceNormalChannel::CFaceNormalChannel(unsigned int id) : CChannel(id) {
  m_type = CHANNEL_FACE_NORMAL;
  m_properties = CHANNEL_REFRESHABLE | CHANNEL_OUTDATED | CHANNEL_GENERATED;
  m_points = new C3DVectorList;
}

CSpecNormalChannel::CSpecNormalChannel(unsigned int id) : CChannel(id) {
  m_type = CHANNEL_EXPLICIT_NORMAL;
  m_properties = CHANNEL_OUTDATED | CHANNEL_REFRESHABLE | CHANNEL_SKIP_UNSET;
  m_points = new C3DVectorList;
  m_faces = new CNormalFaceList;
}

// ---------------------------------------------------------------------------
// The normal kinds transform their vectors; the derived kinds only mark
// themselves out of date when their object is cleaned.

bool CPointNormalChannel::SwapCoordinates(unsigned int code) { return GetNormalVectorList()->SwapCoordinates(code); }

bool CPointNormalChannel::MatrixTransform(const C4x4TMatrix<float>& matrix, _POINT_PROPERTIES filter, bool set,
                                          int first, int last) {
  return GetNormalVectorList()->MatrixTransform(matrix, filter, set, first, RangeCount(first, last));
}

bool CPointNormalChannel::Clean(CGeomInfo*, CXArray<unsigned int, unsigned int>*,
                                CXArray<unsigned int, unsigned int>*) {
  SetFlag(CHANNEL_OUTDATED, true);
  return false;
}

bool CFaceNormalChannel::SwapCoordinates(unsigned int code) { return GetNormalVectorList()->SwapCoordinates(code); }

bool CFaceNormalChannel::MatrixTransform(const C4x4TMatrix<float>& matrix, _POINT_PROPERTIES filter, bool set,
                                         int first, int last) {
  return GetNormalVectorList()->MatrixTransform(matrix, filter, set, first, RangeCount(first, last));
}

bool CFaceNormalChannel::Clean(CGeomInfo*, CXArray<unsigned int, unsigned int>*,
                               CXArray<unsigned int, unsigned int>*) {
  SetFlag(CHANNEL_OUTDATED, true);
  return false;
}

bool CSpecNormalChannel::SwapCoordinates(unsigned int code) { return GetNormalVectorList()->SwapCoordinates(code); }

bool CSpecNormalChannel::MatrixTransform(const C4x4TMatrix<float>& matrix, _POINT_PROPERTIES filter, bool set,
                                         int first, int last) {
  return GetNormalVectorList()->MatrixTransform(matrix, filter, set, first, RangeCount(first, last));
}
