// The texts of the node and material information sheets and of the scene
// image dialog, English and French, registered in the resource chain when
// the library loads.
#include "qorltools/resources/string_table.h"

namespace {

// Formatted texts need the same conversions in the same order in both columns, since one argument
// list serves either language: 9502 takes a number, a string and two more numbers. The count of
// materials has a separate singular, 9513, which has no %d and takes no argument; 9514 is for
// other counts.
const XStringResource kInfoStrings[] = {
    {9484, L"hidden", L"masquée"},
    {9495, L"Select the plugin Maya2Kelvane[_Maya Version][_x64].exe",
     L"Sélectionnez le plugin Maya2Kelvane[_Version de Maya][_x64].exe"},
    {9500, L"Object information", L"Informations sur l'objet"},
    {9501, L"Center", L"Centre"},
    {9502, L"Array of %d faces [%s, Channel %d - id %d]", L"Tableau de %d faces [%s, canal %d - id %d]"},
    {9503, L"Array of %d points [%s, Channel %d - id %d]", L"Tableau de %d points [%s, canal %d - id %d]"},
    {9504, L"Dimension", L"Dimension"},
    {9505, L"Array of %d faces", L"Tableau de %d faces"},
    {9506, L"Index", L"Indices"},
    {9507, L"Max", L"Max"},
    {9508, L"Min", L"Min"},
    {9509, L"Array of %d points", L"Tableau de %d points"},
    {9510, L"Points number", L"Nombre de points"},
    {9511, L"%d points / %d faces", L"%d points / %d faces"},
    {9512, L"instances", L"instances"},
    {9513, L"1 material used by this object", L"1 matériau utilisé par cet objet"},
    {9514, L"%d materials used by this object", L"%d matériaux utilisés par cet objet"},
    {9517, L"Faces number", L"Nombre de faces"},
    {9518, L"Name", L"Nom"},
    {9519, L"Texture", L"Texture"},
    {9564, L"unused", L"inutilisé"},
    {9569, L"Weight", L"Poids"},
};

// Stands in for a module handle; its address is what tells this table apart from others.
char g_infoStringsModule;

// The entry count is computed from the array, so a new row needs no other change.
[[maybe_unused]] const bool g_registered = [] {
  xRegisterStringTable(&g_infoStringsModule, kInfoStrings, sizeof kInfoStrings / sizeof kInfoStrings[0]);
  return true;
}();

}  // namespace
