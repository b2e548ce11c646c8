// The 3D viewer's texts, English and French, registered in the resource
// chain when the library loads.
#include "qorltools/resources/string_table.h"

namespace {

const XStringResource kViewerStrings[] = {
    {9270, L"<e>An error occurred when saving the scene.<b>The scene has not been saved.</b></e>",
     L"<e>Une erreur s'est produite à l'enregistrement de la scène.<b>La scène n'a pas été enregistrée.</b></e>"},
    {9376, L"Saves scene in the selected 3d file format", L"Enregistre la scène dans le format 3D choisi"},
    {9377, L"Save As...", L"Enregistrer sous..."},
    {9527,
     L"<e><b>OpenGL2 is activated</b></e>: this can reduce rendering and thumbnails quality. Use "
     L"<b>Preferences</b> to deactivate OpenGL2.",
     L"<e><b>OpenGL2 est activé</b></e> : la qualité du rendu et des vignettes peut en être réduite. Utilisez les "
     L"<b>Préférences</b> pour désactiver OpenGL2."},
};

char g_viewerStringsModule;

[[maybe_unused]] const bool g_registered = [] {
  xRegisterStringTable(&g_viewerStringsModule, kViewerStrings, sizeof kViewerStrings / sizeof kViewerStrings[0]);
  return true;
}();

}  // namespace
