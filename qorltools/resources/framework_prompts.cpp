// The application framework's standard prompts for an unnamed file and for
// the causes of file and archive errors, found through the same resource
// chain as every string table. They form a module of their own, behind the
// libraries' tables.
#include "qorltools/resources/string_table.h"

namespace {

// Each row is an id, the English text and the French text. A message id is a base plus the cause
// number: file cause 5 gives 61856 + 5 = 61861, "Access to %s was denied.", and archive cause 3
// gives 61872 + 3 = 61875. The rows must therefore keep to the numbering of the causes. The file
// block ends at 61870, just short of the archive block at 61872. Each error text holds exactly one
// %s in both languages, for the file's name; a translation has to keep it, wherever it falls in
// the sentence.
const XStringResource kFrameworkPrompts[] = {
    {61446, L"Untitled", L"Sans titre"},
    // File errors, by cause 0 to 14.
    {61856 + 0, L"No error occurred while accessing %s.",
     L"Aucune erreur ne s'est produite lors de l'accès à %s."},
    {61856 + 1, L"An unexpected error occurred while accessing %s.",
     L"Une erreur inattendue s'est produite lors de l'accès à %s."},
    {61856 + 2, L"%s was not found.", L"%s est introuvable."},
    {61856 + 3, L"%s contains an incorrect path.", L"%s contient un chemin incorrect."},
    {61856 + 4, L"%s could not be opened because there are too many open files.",
     L"Impossible d'ouvrir %s : trop de fichiers sont ouverts."},
    {61856 + 5, L"Access to %s was denied.", L"L'accès à %s a été refusé."},
    {61856 + 6, L"An invalid file handle was associated with %s.",
     L"Un descripteur de fichier non valide est associé à %s."},
    {61856 + 7, L"%s could not be removed because it is the current directory.",
     L"Impossible de supprimer %s : c'est le répertoire courant."},
    {61856 + 8, L"%s could not be created because the directory is full.",
     L"Impossible de créer %s : le répertoire est plein."},
    {61856 + 9, L"Seek failed on %s.", L"Le déplacement dans %s a échoué."},
    {61856 + 10, L"A hardware I/O error was reported while accessing %s.",
     L"Une erreur matérielle d'entrée-sortie s'est produite lors de l'accès à %s."},
    {61856 + 11, L"A sharing violation occurred while accessing %s.",
     L"Une violation de partage s'est produite lors de l'accès à %s."},
    {61856 + 12, L"A locking violation occurred while accessing %s.",
     L"Une violation de verrouillage s'est produite lors de l'accès à %s."},
    {61856 + 13, L"The disk is full while accessing %s.",
     L"Le disque est plein lors de l'accès à %s."},
    {61856 + 14, L"An attempt was made to access %s past its end.",
     L"Tentative d'accès à %s au-delà de sa fin."},
    // Archive errors, by cause 0 to 8.
    {61872 + 0, L"No error occurred while reading or writing %s.",
     L"Aucune erreur ne s'est produite lors de la lecture ou de l'écriture de %s."},
    {61872 + 1, L"An unexpected error occurred while reading or writing %s.",
     L"Une erreur inattendue s'est produite lors de la lecture ou de l'écriture de %s."},
    {61872 + 2, L"An attempt was made to write to %s while it was being read.",
     L"Tentative d'écriture dans %s pendant sa lecture."},
    {61872 + 3, L"An unexpected end of file was reached while reading %s.",
     L"Fin de fichier inattendue lors de la lecture de %s."},
    {61872 + 4, L"An attempt was made to read from %s while it was being written.",
     L"Tentative de lecture de %s pendant son écriture."},
    {61872 + 5, L"%s contains an invalid object index.", L"%s contient un index d'objet non valide."},
    {61872 + 6, L"%s contains an unexpected object.", L"%s contient un objet inattendu."},
    {61872 + 7, L"%s contains an incorrect schema.", L"%s contient un schéma incorrect."},
    {61872 + 8, L"A value too large for the buffer was met while reading or writing %s.",
     L"Une valeur trop grande pour le tampon a été rencontrée lors de la lecture ou de "
     L"l'écriture de %s."},
};

// Only the address of this variable matters: it is the key under which the table is registered.
// Its value is neither set nor read here, and its internal linkage keeps it distinct from a
// variable of the same name in another module.
char g_frameworkModule;

// The initialiser runs the registration during static initialisation, so no function has to be
// called for it. The table stands above it in the same translation unit and is ready by then; the
// order relative to other translation units is not fixed.
const bool g_registered = [] {
  // The row count comes from the array's own size, so a new row needs no other change. This works
  // only while kFrameworkPrompts is an array and not a pointer.
  xRegisterStringTable(&g_frameworkModule, kFrameworkPrompts,
                       sizeof kFrameworkPrompts / sizeof kFrameworkPrompts[0]);
  return true;
}();

}  // namespace
