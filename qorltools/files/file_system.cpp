/*
 * Answers whether a path exists or is a folder, passing the disk queries to fileGuardedQuery so
 * that the caller's time limit can apply.
 */
#include "qorltools/files/file_system.h"

#include "qorltools/files/file_path_rules.h"
#include "qorltools/files/file_timeout.h"
#include "qorltools/runtime/xplatform.h"

namespace {

bool PathExists(const CXTString<wchar_t>& path) {
  XFILE_STATUS status;
  return xGetFileInfo(path, status);
}

bool IsExistingFolder(const CXTString<wchar_t>& path) { return xPathCheck(path, XPATH_TEST_EXISTING_FOLDER); }

}  // namespace

bool fileExists(const CXTString<wchar_t>& path, unsigned int* timeOut) {
  return fileGuardedQuery(path, timeOut, PathExists);
}

bool fileIsDirectory(const CXTString<wchar_t>& path, bool checkOnDisk, unsigned int* timeOut) {
  if (path.IsEmpty()) return false;
  if (!checkOnDisk) {
    // Stands before the network test, so a network path ending with a separator still counts as a
    // folder here.
    if (qorl_files::EndsWithSeparator(path)) return true;
    if (xPathCheck(path, XPATH_TEST_NETWORK)) return false;
  }
  if (xPathCheck(path, XPATH_TEST_ROOT)) return true;
  return fileGuardedQuery(path, timeOut, IsExistingFolder);
}
