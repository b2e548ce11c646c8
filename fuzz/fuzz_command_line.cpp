// The stand-alone program's command line parsed into batch settings: any
// argument list (arguments split at line ends) is parsed without fault.
// "-logfile" and "-conf-maya" are left out, since they act on the machine
// (a log file opened, a folder kept) rather than on the settings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/xplatform.h"
#include "qorltools/runtime/xstring.h"
#include "tessarincore/frontend/batch_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<CXTString<wchar_t>> args{L"TessarinApp"};
  std::string current;
  for (size_t i = 0; i <= size; ++i) {
    if (i == size || data[i] == '\n') {
      args.push_back(xFromHostName(current));
      current.clear();
    } else {
      current.push_back(char(data[i]));
    }
  }
  std::vector<wchar_t*> argv;
  for (auto& a : args) {
    if (a.CompareNoCase(L"-logfile") == 0 || a.CompareNoCase(L"-conf-maya") == 0 || a.CompareNoCase(L"-version") == 0)
      continue;
    argv.push_back(const_cast<wchar_t*>(static_cast<const wchar_t*>(a)));
  }
  argv.push_back(nullptr);
  CCustomData bag;
  BatchTessorOptions options(bag, 11);
  options.InitFromCommandLine(int(argv.size() - 1), argv.data());
  return 0;
}
