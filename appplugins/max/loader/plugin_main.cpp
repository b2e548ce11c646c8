// The main part of one plug-in, loaded by the plug-in's loader once the
// product libraries are in place.
#include "appplugins/max/max_shell.h"

#ifndef TESSARIN_MAX_KIND
#error "TESSARIN_MAX_KIND names the plug-in"
#endif

namespace {

maxplugin::C3dsMaxDll g_app(TESSARIN_MAX_KIND == 0 ? maxplugin::PluginKind::Utility
                                                    : maxplugin::PluginKind::Modifier);

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int TessarinMainInitInstance() { return g_app.InitInstance() ? 1 : 0; }

__attribute__((visibility("default"))) void TessarinMainExitInstance() { g_app.ExitInstance(); }

__attribute__((visibility("default"))) ClassDesc* TessarinMainClassDesc(int index) {
  return maxplugin::PluginClassDesc(index);
}

}
