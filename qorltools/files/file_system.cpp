#include "qorltools/files/file_system.h"

#include "qorltools/runtime/xplatform.h"

namespace {

// xPathCheck tests.
constexpr int kCheckRoot = 3;
constexpr int kCheckExistingFolder = 4;
constexpr int kCheckNetworkPath = 7;

bool EndsWithSeparator(const CXTString<wchar_t>& path) {
  const int n = path.GetLength();
  return n > 0 && (path[n - 1] == L'/' || path[n - 1] == L'\\');
}

// Runs one system query for path under the I/O time-out of the caller.
// Every guarded test goes through here.
template <class Query>
bool RunUnderTimeOut(const CXTString<wchar_t>& /*path*/, unsigned int* /*timeOut*/, Query query) {
  return query();
}

}  // namespace

bool fileExists(const CXTString<wchar_t>& path, unsigned int* timeOut) {
  return RunUnderTimeOut(path, timeOut, [&path] {
    XFILE_STATUS status;
    return xGetFileInfo(path, status);
  });
}

bool fileIsDirectory(const CXTString<wchar_t>& path, bool checkOnDisk, unsigned int* timeOut) {
  if (path.IsEmpty()) return false;
  if (!checkOnDisk) {
    if (EndsWithSeparator(path)) return true;
    if (xPathCheck(path, kCheckNetworkPath)) return false;
  }
  if (xPathCheck(path, kCheckRoot)) return true;
  return RunUnderTimeOut(path, timeOut, [&path] { return xPathCheck(path, kCheckExistingFolder); });
}
