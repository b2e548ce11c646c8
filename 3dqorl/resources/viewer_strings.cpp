// The 3D viewer's texts, English and French, registered in the resource
// chain when the library loads.
#include "qorltools/resources/string_table.h"

namespace {

// A row holds an id, the English text and the French one, which is nullptr in rows without a
// translation. Ids are unique here but follow no order. Three texts occur twice, under 9270 and
// 9596, 9376 and 9595, 9377 and 9594; the first id of a pair has the French text, and a change to
// one row leaves the other as it was. An ampersand marks the access key of a menu or button, and
// 9497 is a format pattern that needs its %s.
const XStringResource kViewerStrings[] = {
    {9270, L"<e>An error occurred when saving the scene. <b>The scene has not been saved.</b></e>",
     L"<e>Une erreur s'est produite à l'enregistrement de la scène. <b>La scène n'a pas été enregistrée.</b></e>"},
    {9376, L"Saves scene in the selected 3d file format", L"Enregistre la scène dans le format 3D choisi"},
    {9460, L"<b><k>Shift: </k>Modify point of view</b>", L"<b><k>Maj : </k>Modifier le point de vue</b>"},
    {9377, L"Save As...", L"Enregistrer sous..."},
    {9527,
     L"<e><b>OpenGL2 is activated</b></e>: this can reduce rendering and thumbnails quality. Use "
     L"<b>Preferences</b> to deactivate OpenGL2.",
     L"<e><b>OpenGL2 est activé</b></e> : la qualité du rendu et des vignettes peut en être réduite. Utilisez les "
     L"<b>Préférences</b> pour désactiver OpenGL2."},
    {9295, L"Merge scene from files located in a folder and its subfolders to the current scene", nullptr},
    {9296, L"Merge Fol&ders to Scene...", nullptr},
    {9297, L"Merge scenes selected from a file selector to the current scene", nullptr},
    {9298, L"Merge &Files to Scene", nullptr},
    {9496, L"Do you want to replace the current scene?", nullptr},
    {9497, L"Reading and merging %s with the current scene", nullptr},
    {9498, L"Merging files", nullptr},
    {9537, L"Some of the parameters you changed will be taken into account\nnext time you'll open the viewer.",
     nullptr},
    {9540, L"OpenGL preferences", nullptr},
    {9218, L"LightWave Directories", nullptr},
    {9219, L"The application tries to find LightWave objects in the following path list:", nullptr},
    {9220, L"Textures Directories", nullptr},
    {9221, L"The application tries to find image texture files in the following path list:", nullptr},
    {9272, L"First found channel", nullptr},
    {9488, L"Material information", nullptr},
    {9499, L"missing", nullptr},
    {9590, L"&Close", nullptr},
    {9591, L"Closes the viewer", nullptr},
    {9592, L"&Open...", nullptr},
    {9593, L"Opens a new scene file with the file selector", nullptr},
    {9594, L"Save As...", nullptr},
    {9595, L"Saves scene in the selected 3d file format", nullptr},
    {9596, L"<e>An error occurred when saving the scene. <b>The scene has not been saved.</b></e>", nullptr},
    {9597, L"<i>The scene has been saved</i>", nullptr},
    {9598, L"<i>The scene has been saved but the application can't open the saved file.</i>", nullptr},
    {9599, L"&Help...", nullptr},
    {9600, L"Displays help", nullptr},
    {9601, L"Help &On", nullptr},
    {9602, L"Displays help for clicked-on buttons menus and windows", nullptr},
    {9603, L"Display scenes list", nullptr},
    {9604, L"Displays the scenes list in order to select the scene to display", nullptr},
    {9605, L"&Objects List", nullptr},
    {9606, L"Displays the objects list", nullptr},
    {9607, L"&Materials List", nullptr},
    {9608, L"Displays the materials list", nullptr},
    {9609, L"&Full Screen", nullptr},
    {9610, L"Toggles full screen mode on and off", nullptr},
    {9611, L"&Preferences", nullptr},
    {9612, L"Displays the 3D viewer preferences dialog", nullptr},
    {9613, L"Esc", nullptr},
    {9614, L"Press the <b>Esc key</b> to cancel full screen mode", nullptr},
};

// Its address is the module's key in the registration; the value isn't read here. Static lifetime
// keeps that address valid and different from the key of another module.
char g_viewerStringsModule;

// The initialiser runs for its side effect when the library's statics are set up. Table and key
// stand above it because the variables of one file are initialised from top to bottom.
[[maybe_unused]] const bool g_registered = [] {
  // Dividing the table's bytes by those of one row gives the row count, now 46, so a new row needs
  // no second edit.
  xRegisterStringTable(&g_viewerStringsModule, kViewerStrings, sizeof kViewerStrings / sizeof kViewerStrings[0]);
  return true;
}();

}  // namespace
