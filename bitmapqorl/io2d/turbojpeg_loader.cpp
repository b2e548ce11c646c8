// libturbojpeg is opened the first time a JPEG file is transformed without
// decoding, not when the program starts. Each function below resolves its
// namesake in the library on its first call; without the library no
// transform starts (a null handle, as the library gives on failure).
#include <turbojpeg.h>

#include "platform/win32/late_library.h"

namespace {

constinit CLateLibrary g_library("libturbojpeg.so.0");

}  // namespace

extern "C" {

tjhandle tjInitTransform(void) {
  LATE_LIBRARY_FUNCTION(g_library, tjInitTransform);
  return real != nullptr ? real() : nullptr;
}

int tjTransform(tjhandle handle, const unsigned char* jpegBuf, unsigned long jpegSize, int n, unsigned char** dstBufs,
                unsigned long* dstSizes, tjtransform* transforms, int flags) {
  LATE_LIBRARY_FUNCTION(g_library, tjTransform);
  return real != nullptr ? real(handle, jpegBuf, jpegSize, n, dstBufs, dstSizes, transforms, flags) : -1;
}

int tjDestroy(tjhandle handle) {
  LATE_LIBRARY_FUNCTION(g_library, tjDestroy);
  return real != nullptr ? real(handle) : -1;
}

void tjFree(unsigned char* buffer) {
  LATE_LIBRARY_FUNCTION(g_library, tjFree);
  if (real != nullptr) real(buffer);
}

}  // extern "C"
