// The stand-alone program. Until the engine is in place it starts the
// foundation library, says what it found (folders, file types, plug-ins)
// and closes it again.
#include <cstdio>
#include <string>

#include "qorltools/files/file_registry.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/runtime/version.h"
#include "qorltools/runtime/xstring.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/app_services.h"
#include "qorltools/services/io_plugins.h"

namespace {

std::string Narrow(const CXTString<wchar_t>& text) {
  XCW2A utf8(text, xEncodingUtf8);
  const char* p = utf8;
  return p != nullptr ? std::string(p) : std::string();
}

void Show(const char* what, const CXTString<wchar_t>& value) {
  std::printf("%-22s %s\n", what, value.IsEmpty() ? "(none)" : Narrow(value).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  InitQorlTools(0);
  std::printf("Tessarin 13 (Linux), QorlTools %s\n", QorlToolsVersion());
  Show("program folder:", GetApplicationPath(true));
  Show("user data folder:", GetUserApplicationDataPath(nullptr));
  Show("common data folder:", GetCommonApplicationDataPath(nullptr));
  Show("preferences file:", GetPreferencesFile());
  Show("plug-ins folder:", GetPluginsDirectory());

  // Every file type the library reads or writes, by its main extension.
  CXStringArrayW extensions;
  const int types = fileGetExtensionArrayByProperty(0, extensions, false, true);
  CXTString<wchar_t> list;
  for (int i = 0; i < extensions.GetSize(); ++i) list += (i ? L" " : L"") + extensions[i];
  std::printf("%-22s %d\n", "registered file types:", types);
  Show("main extensions:", list);

  for (int i = 1; i < argc; ++i) std::printf("argument: %s\n", argv[i]);
  CloseQorlTools(0);
  return 0;
}
