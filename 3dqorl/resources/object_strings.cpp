// The 3D library's names of object kinds and channel kinds, English and
// French, registered in the resource chain when the library loads.
#include "qorltools/resources/string_table.h"

namespace {

const XStringResource kObjectStrings[] = {
    // Object kinds.
    {9536, L"Polygonal object", L"Objet polygonal"},
    {9478, L"Curve", L"Courbe"},
    {9533, L"Patch", L"Patch"},
    {9483, L"Objects group", L"Groupe d'objets"},
    {9481, L"Dummy", L"Factice"},
    {9469, L"Camera", L"Caméra"},
    {9485, L"Light", L"Lumière"},
    {9535, L"Point of Interest", L"Point d'intérêt"},
    // Channel kinds.
    {9474, L"texture coordinates", nullptr},
    {9475, L"vertex colors", nullptr},
    {9476, L"Weight", nullptr},
    {9472, L"point normals", nullptr},
    {9471, L"face normals", nullptr},
    {9473, L"specified normals", nullptr},
};

char g_objectStringsModule;

const bool g_registered = [] {
  xRegisterStringTable(&g_objectStringsModule, kObjectStrings, sizeof kObjectStrings / sizeof kObjectStrings[0]);
  return true;
}();

}  // namespace
