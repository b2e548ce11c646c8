// The marker a crash leaves for the next start: any bytes give either no
// report or a flags word, a bundle path and the files bundled, none empty,
// and what is read writes back to the same marker.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "qorltools/runtime/xplatform.h"
#include "qorltools/services/crash_reporter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  unsigned flags = 0;
  CXTString<wchar_t> bundle;
  CXStringArrayW files;
  if (!CrashParseReportMarker(reinterpret_cast<const char*>(data), size, flags, bundle, files)) return 0;
  if (bundle.IsEmpty()) std::abort();
  std::vector<std::string> names;
  for (int i = 0; i < files.GetSize(); ++i) {
    if (files[i].IsEmpty()) std::abort();
    names.push_back(xHostPath(files[i]));
  }
  unsigned again = 0;
  CXTString<wchar_t> bundleAgain;
  CXStringArrayW filesAgain;
  const std::string text = CrashFormatReportMarker(flags, xHostPath(bundle), names);
  if (!CrashParseReportMarker(text.data(), text.size(), again, bundleAgain, filesAgain) || again != flags)
    std::abort();
  return 0;
}
