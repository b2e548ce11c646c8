// The 3D viewer frame's texts: its menus and toolbars, the scenes list, the
// save question, the render status bar's panes and the open tools group,
// registered in the resource chain when the library loads.
#include "qorltools/resources/string_table.h"

namespace {

const XStringResource kFrameStrings[] = {
    {9269, L"E&dit", L"É&dition"},
    {9336, L"Isometric Points of View", L"Points de vue isométriques"},
    {9240, L"Animation", L"Animation"},
    {9225, L"Cutting Plane", L"Plan de coupe"},
    {9188, L"Extras", L"Extras"},
    {7481, L"&Window", L"&Fenêtre"},
    {9238, L"Zoom", L"Zoom"},
    {9217, L"Move", L"Déplacer"},
    {9222, L"Rotate", L"Rotation"},
    {9233, L"View", L"Affichage"},
    {9232, L"Tools", L"Outils"},
    {9544, L"Scenes list", L"Liste des scènes"},
    {9546, L"Scene was modified.\nDo you want to save it?",
     L"La scène a été modifiée.\nVoulez-vous l'enregistrer ?"},
    {48006, L"Frame: %d/%d", L"Image : %d/%d"},
    {48007,
     L"<b>Scene:</b>  %d objects,  %d faces,  %d points,  %d materials<br><b>Selection:</b>  %d objects,  %d faces,  "
     L"%d points",
     nullptr},
    {48008, L"Unit: %s", L"Unité : %s"},
    {9615, L"Open...", L"Ouvrir..."},
    {9616, L"3D Open file tools", L"Outils d'ouverture de fichiers 3D"},
};

char g_frameStringsModule;

[[maybe_unused]] const bool g_registered = [] {
  xRegisterStringTable(&g_frameStringsModule, kFrameStrings, sizeof kFrameStrings / sizeof kFrameStrings[0]);
  return true;
}();

}  // namespace
