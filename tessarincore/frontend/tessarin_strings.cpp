// The engine front end's string table, English and French, registered in
// the resource chain when the library loads.
#include "qorltools/resources/string_table.h"
#include "tessarincore/frontend/tessarin_resources.h"

namespace {

// Each row holds an id, the English text and the French text; the rows do not follow the order of
// the ids. Both languages must keep the same format codes in the same order, because one argument
// list serves either: 3195 with 42.5 gives "42.50 %" between its bold tags. Texts with bars hold
// several choices, so their number and order must agree too. Neighbouring literals are joined by
// the compiler, and only the comma after the English text keeps the French from being appended to
// it.
const XStringResource kTessarinStrings[] = {
    {3139, L"Activates or deactivates the display of tooltips on toolbars and dialogs",
     L"Active ou désactive l'affichage des bulles d'aide des barres d'outils et des dialogues"},
    {3140, L"Activate Tooltips", L"Activer les bulles d'aide"},
    {3141, L"Tessarin", L"Tessarin"},
    {3168, L"Select the log filename", L"Sélectionner le fichier de log"},
    {3196, L"Optimization", L"Optimisation"},
    {3146, L"<br>This operation apply to the selected meshes or to the whole scene if no selection is done.",
     L"<br>Cette opération s'applique aux maillages sélectionnés ou à toute la scène s'il n'y a pas de sélection."},
    {3179, L"Exclude Unselected Points", L"Exclure les points non sélectionnés"},
    {3182, L"Materials", L"Matériaux"},
    {3197, L"<b>Exclude unselected points from optimization</b>\n\nCheck to keep the points that are not selected.",
     L"<b>Exclure de l'optimisation les points non sélectionnés</b>\n\nCochez pour conserver les points qui ne sont "
     L"pas sélectionnés."},
    {3198, L"<b>Exclude material from optimization</b>\n\nUncheck materials you don't want to optimize.",
     L"<b>Exclure un matériau de l'optimisation</b>\n\nDécochez les matériaux que vous ne voulez pas optimiser."},
    {3199,
     L"<b>Tweak optimization</b>\n\nSelect one or more meshes to define a specific optimization level, using the "
     L"optimization slider.<br><br>Click on the lock icon to delete this specific setting and uses the global "
     L"optimization level for the object.",
     L"<b>Ajuster l'optimisation</b>\n\nSélectionnez un ou plusieurs maillages pour leur donner un niveau "
     L"d'optimisation propre avec le curseur d'optimisation.<br><br>Cliquez sur le cadenas pour supprimer ce réglage "
     L"et appliquer à l'objet le niveau d'optimisation global."},
    {3201, L"<b>Exclude selected points from optimization</b>\n\nCheck to keep the points that are selected.",
     L"<b>Exclure de l'optimisation les points sélectionnés</b>\n\nCochez pour conserver les points sélectionnés."},
    {3217, L"Scene", L"Scène"},
    {3218, L"Exclude Selected Points", L"Exclure les points sélectionnés"},
    {3216, L"Do you want to quit Tessarin?", L"Voulez-vous quitter Tessarin ?"},
    {3222,
     L"This mode displays or not the optimization constraints. If activated the color code is the following:\n\n"
     L"<b>No color</b>: optimization is performed without any constraint.\n<b>Yellow</b>: point is preserved, "
     L"which means it has a low constraint.\n<b>Orange</b> : point is protected with a greater constraint.\n"
     L"<b>Red</b>: point is excluded from the optimization process and it is not modified.",
     L"Ce mode affiche ou non les contraintes d'optimisation. S'il est actif, le code des couleurs est le "
     L"suivant :\n\n<b>Sans couleur</b> : l'optimisation se fait sans contrainte.\n<b>Jaune</b> : le point est "
     L"préservé, sa contrainte est faible.\n<b>Orange</b> : le point est protégé par une contrainte plus forte.\n"
     L"<b>Rouge</b> : le point est exclu de l'optimisation et n'est pas modifié."},
    {3223, L"Display Constraints", L"Afficher les contraintes"},
    {3147, L"An error occurs when opening %s log file", L"Une erreur s'est produite à l'ouverture du journal %s"},
    {3148, L"Batch optimization", L"Optimisation par lot"},
    {3149, L"Enter at least a non-null value to optimize your files",
     L"Entrez au moins une valeur non nulle pour optimiser vos fichiers"},
    {3150, L"(%d selected files)", L"(%d fichiers sélectionnés)"},
    {3151, L"File selection %s", L"Sélection de fichiers %s"},
    {3152, L"Merging coplanar faces...", L"Fusion des faces coplanaires..."},
    {3154, L"Merge confused points...", L"Fusion des points confondus..."},
    {3156,
     L"No file to optimize. You must specify a folder which contains the file to optimize or a file list.",
     L"Aucun fichier à optimiser. Vous devez indiquer un répertoire qui contient les fichiers à optimiser ou "
     L"une liste de fichiers."},
    {3157, L"(no file selected)", L"(aucun fichier sélectionné)"},
    {3158, L"Opening log file %s", L"Ouverture du journal %s"},
    {3159, L"Optimal optimization: ratio %d %% (similarity mode: %.5f, fastest mode: %d)",
     L"Optimisation optimale : ratio %d %% (mode de similarité : %.5f, mode rapide : %d)"},
    {3160, L"Optimizing the scene to %d %%", L"Optimisation de la scène à %d %%"},
    {3173, L"You don't select any file to optimize", L"Vous n'avez sélectionné aucun fichier à optimiser"},
    {3164, L"Tessarin options", L"Options de Tessarin"},
    {3165, L"Save...", L"Enregistrer..."},
    {3166,
     L"<b>Selection has different level of optimization.</b><br><br>These difference will be lost if you modify "
     L"the optimization level.",
     L"<b>La sélection a différents niveaux d'optimisation.</b><br><br>Ces différences seront perdues si vous "
     L"modifiez le niveau d'optimisation."},
    {3170, L"Optimizable faces: <b>%d</b>", L"Faces optimisables : <b>%d</b>"},
    {3171, L"Faces: <b>%d</b> / <b>%d</b>", L"Faces : <b>%d</b> / <b>%d</b>"},
    {3180, L"%d mesh(es) concerned", L"%d maillage(s) concerné(s)"},
    {3181, L"Preserve Materials|Protect Materials|Exclude Materials",
     L"Préserver les matériaux|Protéger les matériaux|Exclure les matériaux"},
    {3186,
     L"<font color=\"blue\">Select one or more meshes</font> to adjust their level of optimization independently "
     L"from the scene",
     L"<font color=\"blue\">Sélectionnez un ou plusieurs maillages</font> pour régler leur niveau d'optimisation "
     L"indépendamment de la scène"},
    {3187, L"Preserve Normals|Protect Normals|Exclude Normals",
     L"Préserver les normales|Protéger les normales|Exclure les normales"},
    {3189, L"<b>No optimization possible</b>\nAll Meshes are locked or there is no optimizable points.",
     L"<b>Aucune optimisation possible</b>\nTous les maillages sont verrouillés ou il n'y a aucun point optimisable."},
    {3195, L"<b>%.2f %%</b> optimized", L"<b>%.2f %%</b> optimisé"},
    {3213, L"Optimizable points: <b>%d</b>", L"Points optimisables : <b>%d</b>"},
    {3214, L"Points: <b>%d</b> / <b>%d</b>", L"Points : <b>%d</b> / <b>%d</b>"},
    {3225, L"Symmetric edges: %d", L"Arêtes symétriques : %d"},
    {3231, L"Preserve UV|Protect UV|Exclude UV", L"Préserver les UV|Protéger les UV|Exclure les UV"},
    {3233, L"Preserve VC|Protect VC|Exclude VC", L"Préserver les CS|Protéger les CS|Exclure les CS"},
    {3211, L"%s (SDK %d)\nCopyright (C) Kelvane. All rights reserved.",
     L"%s (SDK %d)\nCopyright (C) Kelvane. Tous droits réservés."},
    {5163, L"Batch processing is completed", L"Le traitement par lot est terminé"},
    {5177, L"Can't create %s folder.", L"Impossible de créer le répertoire %s."},
    {5203, L"&Current album", L"&Album courant"},
    {5211, L"Selected directory does not exist.", L"Le répertoire sélectionné n'existe pas."},
    {5293, L"OK", L"OK"},
    {9286, L"Reading scene %s", L"Lecture de la scène %s"},
    {9378, L"Saving scene %s", L"Enregistrement de la scène %s"},
    {9431, L"(the output file is an update of the source file)",
     L"(le fichier créé est une mise à jour du fichier source)"},
    {9511, L"%d points / %d faces", L"%d points / %d faces"},
};

// Only the address of this variable counts: it is the handle under which the table is registered
// and looked up, and its value is neither read nor written here. Static storage keeps that address
// unique and unchanged for as long as the program has the library loaded.
char g_tessarinModule;

// Both the load-time initialiser and JoinTessarinResources register through this function, so the
// handle, the table and the row count are the same each time.
void RegisterTable() {
  // The division gives the number of rows, so an added row is counted without another change. It
  // holds only while kTessarinStrings is a true array in view here; for a pointer the result would
  // be wrong. The table is static, so its address stays valid after the call.
  xRegisterStringTable(&g_tessarinModule, kTessarinStrings, sizeof kTessarinStrings / sizeof kTessarinStrings[0]);
}

// The variable exists to run the registration during static initialisation; its value is not read.
// C++ leaves the order of such initialisers between source files open, so start-up code of another
// file can't count on these texts being registered yet, unless it calls JoinTessarinResources
// first. Within this file the table and the marker are defined above it.
const bool g_registered = [] {
  RegisterTable();
  return true;
}();

}  // namespace

// The answer is a plain address, so it is the same before and after the registration.
// TessorResourceHandle passes it on to other modules.
HINSTANCE TessarinStringModule() { return &g_tessarinModule; }

// InitTessarin calls this whenever the join flag is given, even when the library is already
// started, so a repeated call must cost little and change nothing while the table is in place.
bool JoinTessarinResources() {
  // The banner's id, 3211, serves as the probe: the chain is asked which module supplies it, and
  // only this table's handle means that nothing is to be done. If the row were removed from the
  // table, the probe could no longer find this module, and each call would register the table
  // again. The same happens while another module answers for that id.
  if (xFindStringResourceHandle(IDS_COMMAND_LINE_BANNER) == TessarinStringModule()) return false;
  RegisterTable();
  // True reports that this call did the registration; InitTessarin does not use the answer.
  return true;
}
