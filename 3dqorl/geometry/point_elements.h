// Element layouts: the element-methods classes that tell an element array
// how large a point record or a per-element datum is, which four-character
// type it has, how a fresh element starts, and how elements are copied and
// stored. The type codes and class names are part of the stored form.
#pragma once

#include <new>

#include "3dqorl/geometry/point_types.h"
#include "qorltools/runtime/element_array.h"
#include "qorltools/runtime/fourcc.h"

// Base of the point layouts: elements are objects (CPt records) copied,
// stored and read one by one through their own virtual operations.
class CPointMethods : public CElementMethods {
 public:
  bool IsObject() const override { return true; }
  unsigned int GetBaseType() const override { return FCC("PNTS"); }
  // The destination record's own kind decides what is copied.
  void CopyElement(void* dst, const void* src) override {
    *static_cast<CPt*>(dst) = *static_cast<const CPt*>(src);
  }
  using CElementMethods::CopyElement;
  void SerializeElement(CXArchive& ar, void* element) override { static_cast<CPt*>(element)->Serialize(ar); }
  void DestructElement(void*) override {}

 protected:
  ~CPointMethods() override {}
};

// One point layout: the record type R under the type code.
template <class R, uint32_t Type>
class XPointMethods : public CPointMethods {
 public:
  uint64_t GetSizeof() const override { return sizeof(R); }
  unsigned int GetType() const override { return Type; }
  void ConstructElement(void* element) override { new (element) R(); }

 protected:
  ~XPointMethods() override {}
};

class C2DPointMethods : public XPointMethods<C2DTPoint<float>, FCC("2DPT")> {
  XDECLARE_CREATABLE_CLASS(C2DPointMethods)
 protected:
  ~C2DPointMethods() override {}
};

// A 2D point followed by scratch data of the polygon triangulation, 64
// bytes. The scratch part is left as the array allocated it and is neither
// copied nor stored; the layout answers the run-time class of the 2D point
// layout, so a stored list of these reads back as 2D points.
class C2DPointExtMethods : public C2DPointMethods {
 public:
  static constexpr uint64_t kElementSize = 64;
  uint64_t GetSizeof() const override { return kElementSize; }
  unsigned int GetType() const override { return FCC("2DEX"); }

 protected:
  ~C2DPointExtMethods() override {}
};

class C3DPointMethods : public XPointMethods<C3DTPoint<float>, FCC("3DPT")> {
  XDECLARE_CREATABLE_CLASS(C3DPointMethods)
 protected:
  ~C3DPointMethods() override {}
};

class C3DVectorMethods : public XPointMethods<C3DTVector<float>, FCC("3DVE")> {
  XDECLARE_CREATABLE_CLASS(C3DVectorMethods)
 protected:
  ~C3DVectorMethods() override {}
};

class CUVWPointMethods : public XPointMethods<CUVWPoint, FCC("UVWP")> {
  XDECLARE_CREATABLE_CLASS(CUVWPointMethods)
 protected:
  ~CUVWPointMethods() override {}
};

class CVCPointMethods : public XPointMethods<CVCPoint, FCC("VCPT")> {
  XDECLARE_CREATABLE_CLASS(CVCPointMethods)
 protected:
  ~CVCPointMethods() override {}
};

class CWeightPointMethods : public XPointMethods<CWeightPoint, FCC("WGPT")> {
  XDECLARE_CREATABLE_CLASS(CWeightPointMethods)
 protected:
  ~CWeightPointMethods() override {}
};

// Plain per-element data: Words 32-bit words, each starting at Initial;
// copied and stored as raw little-endian bytes.
template <uint32_t Type, uint32_t BaseType, int Words, uint32_t Initial>
class XWordMethods : public CElementMethods {
 public:
  uint64_t GetSizeof() const override { return 4u * Words; }
  unsigned int GetType() const override { return Type; }
  unsigned int GetBaseType() const override { return BaseType; }
  void ConstructElement(void* element) override {
    uint32_t* w = static_cast<uint32_t*>(element);
    for (int i = 0; i < Words; ++i) w[i] = Initial;
  }

 protected:
  ~XWordMethods() override {}
};

// The index a point or face had before a reorder or clean; 0xFFFFFFFF: none.
class COriginalIndexMethods : public XWordMethods<FCC("ORIN"), FCC("ORIN"), 1, 0xFFFFFFFFu> {
  XDECLARE_CREATABLE_CLASS(COriginalIndexMethods)
 protected:
  ~COriginalIndexMethods() override {}
};

// The material id of a face's back side; 0xFFFFFFFF: none.
class CBackFaceMaterialMethods : public XWordMethods<FCC("BKMT"), FCC("BKMT"), 1, 0xFFFFFFFFu> {
  XDECLARE_CREATABLE_CLASS(CBackFaceMaterialMethods)
 protected:
  ~CBackFaceMaterialMethods() override {}
};

// The tag id of a face; a new face has no tag (0xFFFFFFFF), as the index and
// material layouts beside it.
class CFaceTagIDMethods : public XWordMethods<FCC("TGID"), FCC("TGID"), 1, 0xFFFFFFFFu> {
  XDECLARE_CREATABLE_CLASS(CFaceTagIDMethods)
 protected:
  ~CFaceTagIDMethods() override {}
};

// 3ds Max face data: the smoothing-group bits.
class CMaxFaceMethods : public XWordMethods<FCC("MXDT"), FCC("MXDT"), 1, 0u> {
  XDECLARE_CREATABLE_CLASS(CMaxFaceMethods)
 protected:
  ~CMaxFaceMethods() override {}
};

// 3ds Max face data: the smoothing-group bits, then the sub-material index.
// Counts a 'MXDT' layout as its kind.
class CMaxFaceMethods2 : public CMaxFaceMethods {
  XDECLARE_CREATABLE_CLASS(CMaxFaceMethods2)
 public:
  uint64_t GetSizeof() const override { return 8; }
  unsigned int GetType() const override { return FCC("MXD2"); }
  void ConstructElement(void* element) override {
    uint32_t* w = static_cast<uint32_t*>(element);
    w[0] = w[1] = 0;
  }

 protected:
  ~CMaxFaceMethods2() override {}
};
