// The scene model's texts, English and French, registered in the resource
// chain when the library loads.
#include "qorltools/resources/string_table.h"

namespace {

// Each row holds an id, the English text and the French text, null where no French is given. Both
// languages of a row must keep the same placeholders, such as the %s for the link in 9570. The
// rows need not be in id order.
const XStringResource kSceneStrings[] = {
    {9479, L"Default material", L"Matériau par défaut"},
    // Scene I/O.
    {9531, L"using custom parameters\n", L"paramètres personnalisés\n"},
    {9532, L"using default parameters\n", L"paramètres par défaut\n"},
    {9570,
     L"To read and write XSI Softimage files, Autodesk Crosswalk version 2013 must be installed.\n"
     L"This free application can be downloaded from <a href=\"%s\">its maker's web site</a>.",
     L"Pour lire et écrire les fichiers XSI Softimage, Autodesk Crosswalk version 2013 doit être installé.\n"
     L"Cette application gratuite peut être téléchargée sur <a href=\"%s\">le site de son éditeur</a>."},
    {9571, L"XSI file support", L"Support des fichiers XSI"},
    {9572,
     L"No XSI Softimage parser is installed: XSI files can be neither read nor written. Save the scene in another "
     L"format (.3dif, .obj, .ma...).",
     L"Aucun lecteur XSI Softimage n'est installé : les fichiers XSI ne peuvent être ni lus ni écrits. Enregistrez la "
     L"scène dans un autre format (.3dif, .obj, .ma...)."},
    // Scene information tags.
    {9561, L"Scene Node Number", nullptr},
    {9558, L"Scene Face Number", nullptr},
    {9560, L"Scene Point Number", nullptr},
    {9545, L"Scene", L"Scène"},
    {9520, L"Object", L"Objet"},
};

// Only the address of this variable is used, as the key the table is registered under.
char g_sceneStringsModule;

// The initialiser exists for its side effect: it registers the table during static initialisation,
// and nothing reads the bool. The row count comes from sizeof, so a new row needs no change here.
[[maybe_unused]] const bool g_registered = [] {
  xRegisterStringTable(&g_sceneStringsModule, kSceneStrings, sizeof kSceneStrings / sizeof kSceneStrings[0]);
  return true;
}();

}  // namespace
