#include "3dqorl/geometry/point_types.h"

#include "qorltools/runtime/xarchive.h"

namespace {

// One value in or out, as the archive's direction says.
template <class T>
void Transfer(CXArchive& ar, T& value) {
  if (ar.IsStoring())
    ar << value;
  else
    ar >> value;
}

// A colour channel from a homogeneous value: truncated toward zero and held
// to 0..255 (not-a-number gives 0), so that an out-of-range value saturates
// instead of wrapping around to an unrelated colour.
unsigned char ColorChannel(double value) {
  if (!(value > 0.0)) return 0;
  if (value >= 255.0) return 255;
  return static_cast<unsigned char>(value);
}

}  // namespace

void CPt::Serialize(CXArchive& ar) { Transfer(ar, flags); }

template <class T>
void C2DTPoint<T>::Serialize(CXArchive& ar) {
  CPt::Serialize(ar);
  Transfer(ar, x);
  Transfer(ar, y);
}

template <class T>
void C3DTCoords<T>::Serialize(CXArchive& ar) {
  CPt::Serialize(ar);
  Transfer(ar, x);
  Transfer(ar, y);
  Transfer(ar, z);
}

template class C2DTPoint<float>;
template class C3DTCoords<float>;
template class C3DTCoords<double>;
template class C3DTCoords<int>;

void CUVWPoint::To4DPoint(C4DPoint& p) const {
  p.dimension = 3;
  p.v[0] = u, p.v[1] = v, p.v[2] = w;
}

CUVWPoint& CUVWPoint::operator=(const C4DPoint& p) {
  u = static_cast<float>(p.v[0]), v = static_cast<float>(p.v[1]), w = static_cast<float>(p.v[2]);
  return *this;
}

void CUVWPoint::Serialize(CXArchive& ar) {
  CPt::Serialize(ar);
  Transfer(ar, u);
  Transfer(ar, v);
  Transfer(ar, w);
}

void CUVWPoint::GetUVCoordinate(float& s, float& t) const {
  if (w == 0.0f)
    s = u, t = v;
  else if (v == 0.0f)
    s = u, t = w;
  else if (u == 0.0f)
    s = v, t = w;
  else
    s = u, t = v;
}

void CVCPoint::To4DPoint(C4DPoint& p) const {
  p.dimension = 4;
  for (int i = 0; i < 4; ++i) p.v[i] = color[i];
}

CVCPoint& CVCPoint::operator=(const C4DPoint& p) {
  for (int i = 0; i < 4; ++i) color[i] = ColorChannel(p.v[i]);
  return *this;
}

void CVCPoint::Serialize(CXArchive& ar) {
  CPt::Serialize(ar);
  color.Serialize(ar);
}

void CWeightPoint::To4DPoint(C4DPoint& p) const {
  p.dimension = 1;
  p.v[0] = weight;
}

CWeightPoint& CWeightPoint::operator=(const C4DPoint& p) {
  weight = static_cast<float>(p.v[0]);
  return *this;
}

void CWeightPoint::Serialize(CXArchive& ar) {
  CPt::Serialize(ar);
  Transfer(ar, weight);
}
