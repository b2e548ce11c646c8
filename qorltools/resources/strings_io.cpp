// The class library's standard prompts for files that failed to open or
// close, which the I/O file helper shows; found through the resource chain
// as a module of their own.
#include "qorltools/resources/string_table.h"

namespace {

const XStringResource kIoPrompts[] = {
    {0xF100, L"The file name %s is not valid.", L"Le nom de fichier %s n'est pas valide."},
    {0xF101, L"The document %s could not be opened.", L"Impossible d'ouvrir le document %s."},
    {0xF120, L"%s does not have the expected file format.", L"%s n'a pas le format de fichier attendu."},
    {0xF121, L"%s cannot be found.\nCheck that the path and the file name are correct.",
     L"%s est introuvable.\nVérifiez que le chemin et le nom du fichier sont corrects."},
    {0xF122, L"The disk is full: %s could not be written.", L"Le disque est plein : impossible d'écrire %s."},
    {0xF123, L"%s cannot be read: it is in use by another program or access is denied.",
     L"Impossible de lire %s : il est utilisé par un autre programme ou l'accès est refusé."},
    {0xF124, L"%s cannot be written: it is read-only or in use by another program.",
     L"Impossible d'écrire %s : il est en lecture seule ou utilisé par un autre programme."},
};

char g_ioPromptsModule;

const bool g_registered = [] {
  xRegisterStringTable(&g_ioPromptsModule, kIoPrompts, sizeof kIoPrompts / sizeof kIoPrompts[0]);
  return true;
}();

}  // namespace
