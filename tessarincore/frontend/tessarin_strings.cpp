// The engine front end's string table, English and French, registered in
// the resource chain when the library loads.
#include "qorltools/resources/string_table.h"
#include "tessarincore/frontend/tessarin_resources.h"

namespace {

const XStringResource kTessarinStrings[] = {
    {3147, L"An error occurs when opening %s log file", L"Une erreur s'est produite à l'ouverture du journal %s"},
    {3152, L"Merging coplanar faces...", L"Fusion des faces coplanaires..."},
    {3154, L"Merge confused points...", L"Fusion des points confondus..."},
    {3156,
     L"No file to optimize. You must specify a folder which contains the file to optimize or a file list.",
     L"Aucun fichier à optimiser. Vous devez indiquer un répertoire qui contient les fichiers à optimiser ou "
     L"une liste de fichiers."},
    {3158, L"Opening log file %s", L"Ouverture du journal %s"},
    {3159, L"Optimal optimization: ratio %d %% (similarity mode: %.5f, fastest mode: %d)",
     L"Optimisation optimale : ratio %d %% (mode de similarité : %.5f, mode rapide : %d)"},
    {3160, L"Optimizing the scene to %d %%", L"Optimisation de la scène à %d %%"},
    {3211, L"%s (SDK %d)\nCopyright (C) Kelvane. All rights reserved.",
     L"%s (SDK %d)\nCopyright (C) Kelvane. Tous droits réservés."},
    {5163, L"Batch processing is completed", L"Le traitement par lot est terminé"},
    {5177, L"Can't create %s folder.", L"Impossible de créer le répertoire %s."},
    {5293, L"OK", L"OK"},
    {9286, L"Reading scene %s", L"Lecture de la scène %s"},
    {9378, L"Saving scene %s", L"Enregistrement de la scène %s"},
    {9431, L"(the output file is an update of the source file)",
     L"(le fichier créé est une mise à jour du fichier source)"},
    {9511, L"%d points / %d faces", L"%d points / %d faces"},
};

char g_tessarinModule;

void RegisterTable() {
  xRegisterStringTable(&g_tessarinModule, kTessarinStrings, sizeof kTessarinStrings / sizeof kTessarinStrings[0]);
}

const bool g_registered = [] {
  RegisterTable();
  return true;
}();

}  // namespace

HINSTANCE TessarinStringModule() { return &g_tessarinModule; }

bool JoinTessarinResources() {
  if (xFindStringResourceHandle(IDS_COMMAND_LINE_BANNER) == TessarinStringModule()) return false;
  RegisterTable();
  return true;
}
