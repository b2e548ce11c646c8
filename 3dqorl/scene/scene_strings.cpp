// The scene model's texts, English and French, registered in the resource
// chain when the library loads.
#include "qorltools/resources/string_table.h"

namespace {

const XStringResource kSceneStrings[] = {
    {9479, L"Default material", L"Matériau par défaut"},
};

char g_sceneStringsModule;

[[maybe_unused]] const bool g_registered = [] {
  xRegisterStringTable(&g_sceneStringsModule, kSceneStrings, sizeof kSceneStrings / sizeof kSceneStrings[0]);
  return true;
}();

}  // namespace
