// Test helpers for bitmaps: a holder that gives back one reference at the
// end of a test, and small image makers.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "bitmapqorl/bitmaps/float_bitmaps.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"

template <class T = Bitmap>
class Held {
 public:
  Held() = default;
  explicit Held(T* p) : m_p(p) {}
  ~Held() { DeleteMe(m_p); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

  T* get() const { return m_p; }
  T* operator->() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }
  // Takes a pointer that replaces the held one (after an in-place
  // conversion the old one is gone already).
  void reset(T* p) { m_p = p; }
  T* release() {
    T* p = m_p;
    m_p = nullptr;
    return p;
  }

 private:
  T* m_p = nullptr;
};

// The readers' picture limit lowered for the life of the object.
class LoweredReadLimit {
 public:
  explicit LoweredReadLimit(unsigned long long pixels) : m_old(GetPictureReadLimit()) { SetPictureReadLimit(pixels); }
  ~LoweredReadLimit() { SetPictureReadLimit(m_old); }
  LoweredReadLimit(const LoweredReadLimit&) = delete;
  LoweredReadLimit& operator=(const LoweredReadLimit&) = delete;

 private:
  unsigned long long m_old;
};

// An image of one colour.
template <class B, class P>
B* FilledBitmap(int width, int height, const P& pixel) {
  B* b = new B(width, height);
  for (size_t i = 0; i < b->GetPixelCount(); ++i) b->GetPixels()[i] = pixel;
  return b;
}

// A float channel of the given values (one row).
template <class B = zBitmap>
B* FloatRow(std::initializer_list<float> values) {
  B* b = new B(int(values.size()), 1);
  size_t i = 0;
  for (float v : values) b->GetPixels()[i++].v = v;
  return b;
}
