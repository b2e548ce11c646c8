// The foundation library's string table, English and French, registered in
// the resource chain when the library loads.
#include "qorltools/resources/string_table.h"

namespace {

// Each row pairs an id with its English and French text. The language is chosen when a text is
// loaded, so both texts must hold the same placeholders in the same order: 5160 takes the
// directory first and its parent second in either language. Other marks must survive translation
// as well: the bars in filters such as 5306 and units such as 5356, the tab before the shortcut
// text in 5171, and the bold tags. Rows may stand in any order, since registration sorts its copy;
// 5355 occurs twice with the same texts, so either row serves.
const XStringResource kQorlToolsStrings[] = {
    // The full-screen notice.
    {5176, L"Press the <b>Esc key</b> to cancel full screen mode",
     L"Appuyez sur la <b>touche Échap</b> pour quitter le mode plein écran"},
    {5215, L"Esc", L"Échap"},
    // The text import of rich-edit controls.
    {5306, L"Wordpad text (*.rtf)|*.rtf|", L"Texte Wordpad (*.rtf)|*.rtf|"},
    {5355, L"Text files (*.txt)|*.txt|", L"Fichiers texte (*.txt)|*.txt|"},
    {5316, L"Select a text to import", L"Choisissez un texte à importer"},
    // The shell's delete question.
    {5152, L"Do you want to delete the following %d item(s) ?\n\n%s",
     L"Voulez-vous supprimer les %d élément(s) suivant(s) ?\n\n%s"},
    // Batch job descriptions.
    {5157, L"Files are created in <b>%s</b> directory.",
     L"Les fichiers sont créés dans le répertoire <b>%s</b>."},
    {5158, L"Files are created in the source files directories .",
     L"Les fichiers sont créés dans les répertoires des fichiers source ."},
    {5159, L"Files are created in <b>%s</b> directory and its sub directories.",
     L"Les fichiers sont créés dans le répertoire <b>%s</b> et ses sous-répertoires."},
    {5160, L"Files are created in <b>%s</b> directory located in <b>%s</b>.",
     L"Les fichiers sont créés dans le répertoire <b>%s</b> situé dans <b>%s</b>."},
    {5161,
     L"Files are created in <b>%s</b> directory located in <b>%s</b> and in its sub directories.",
     L"Les fichiers sont créés dans le répertoire <b>%s</b> situé dans <b>%s</b> et dans ses "
     L"sous-répertoires."},
    {5162, L"Files are created in <b>%s</b> directories located in the source file directories.",
     L"Les fichiers sont créés dans les répertoires <b>%s</b> situés dans les répertoires des "
     L"fichiers source."},
    {5164,
     L"Enter an absolute (C:\\tmp\\) or relative (.\\Results\\) path.\n\nIf the path is relative, "
     L"files will be created in a directory\nwhich location depends on the source path directory.",
     L"Entrez un chemin absolu (C:\\tmp\\) ou relatif (.\\Results\\).\n\nSi le chemin est relatif, "
     L"les fichiers seront créés dans un répertoire\ndont l'emplacement dépend du répertoire "
     L"source."},
    {5165,
     L"Enter a valid relative path (.\\Results\\).\n\nFiles will be created in a sub directory of "
     L"the source files directory.",
     L"Entrez un chemin relatif valide (.\\Results\\).\n\nLes fichiers seront créés dans un "
     L"sous-répertoire du répertoire des fichiers source."},
    {5167, L"Source directories tree is recreated in this directory.",
     L"L'arborescence des répertoires source est recréée dans ce répertoire."},
    {5168, L".\\Results", L".\\Results"},
    // String utilities: sizes, yes and no, units.
    {5175, L"Bytes", L"Octets"},
    {5213, L": ", L" : "},
    // Section titles of the file combo box's list.
    {5217, L"Parent folder", L"Dossier parent"},
    {5218, L"Sub folders", L"Sous-dossiers"},
    {5229, L"%.2f Gb", L"%.2f Go"},
    {5236, L"%.2f Kb", L"%.2f Ko"},
    {5270, L"%.2f Mb", L"%.2f Mo"},
    {5288, L"Always answer No", L"Toujours répondre Non"},
    {5289, L"Always answer with the selected choice", L"Toujours répondre avec le choix sélectionné"},
    {5290, L"Always answer Yes", L"Toujours répondre Oui"},
    {5291, L"No", L"Non"},
    {5293, L"OK", L"OK"},
    {5297, L"%M mn : %S s elapsed", L"%M mn : %S s écoulées"},
    {5389, L"Yes", L"Oui"},
    {5356, L"Centimeters|cm", L"Centimètres|cm"},
    {5359, L"Foot|ft", L"Pied|ft"},
    {5360, L"Inches|in", L"Pouces|in"},
    {5361, L"Kilometer|km", L"Kilomètre|km"},
    {5362, L"Meter|m", L"Mètre|m"},
    {5363, L"Micrometer|µm", L"Micromètre|µm"},
    {5364, L"Mile|mi", L"Mile|mi"},
    {5365, L"Millimeters|mm", L"Millimètres|mm"},
    {5366, L"Pixels|px", L"Pixels|px"},
    {5367, L"Undefined|none", L"Indéfinie|aucune"},
    {5368, L"Yard|yd", L"Yard|yd"},
    // Colour values.
    {5303, L"RGBA: %d %d %d %d", L"RVBA : %d %d %d %d"},
    {5304, L"RGB: %d %d %d", L"RVB : %d %d %d"},
    // File names and file operations.
    {5211, L"Selected directory does not exist.", L"Le répertoire sélectionné n'existe pas."},
    {5220, L"You must enter a file or a directory name.",
     L"Vous devez entrer un nom de fichier ou de répertoire."},
    {5221, L"The name cannot contain the following characters: * ? \" < > |",
     L"Le nom ne peut pas contenir les caractères suivants : * ? \" < > |"},
    {5222, L" : / \\", L" : / \\"},
    {5223, L"The path of the filename must be absolute (C:\\tmp\\example.txt)",
     L"Le chemin du fichier doit être absolu (C:\\tmp\\example.txt)"},
    {5300, L"File %s already exists.\nDo you want to replace it?",
     L"Le fichier %s existe déjà\nSouhaitez vous le remplacer ?"},
    {5319, L"No hot key defined", L"Aucun raccourci clavier défini"},
    // Importing dropped files.
    {5234, L"Import files", L"Importer des fichiers"},
    {5185, L"Copy file %d on %d", L"Copie du fichier %d sur %d"},
    // I/O results.
    {5179,
     L"Can't open the file %s.\nFile might be missing, open in another process or your access "
     L"rights are insufficient.",
     L"Impossible d'ouvrir le fichier %s.\nLe fichier est peut-être absent, ouvert par un autre "
     L"processus, ou vos droits d'accès sont insuffisants."},
    // Frame panels.
    {5183, L"Close panel", L"Fermer le panneau"},
    {5226, L"File successfully loaded", L"Fichier chargé avec succès"},
    {5227, L"File successfully saved", L"Fichier enregistré avec succès"},
    {5376, L"Unauthorized access", L"Accès non autorisé"},
    {5377, L"Bad file format", L"Format de fichier incorrect"},
    {5378, L"Can't save in this format with these options",
     L"Impossible d'enregistrer dans ce format avec ces options"},
    {5379, L"The disk or directory is full", L"Le disque ou le répertoire est plein"},
    {5355, L"Text files (*.txt)|*.txt|", L"Fichiers texte (*.txt)|*.txt|"},
    {5380, L"File access failed %s", L"Échec de l'accès au fichier %s"},
    {5381, L"There is no information in the file. The operation is canceled.",
     L"Le fichier ne contient aucune information. L'opération est annulée."},
    {5235, L"Some parameters are invalid.\nPlease, correct invalid values.",
     L"Certains paramètres ne sont pas valides.\nVeuillez corriger les valeurs non valides."},
    {5382, L"No enough memory", L"Mémoire insuffisante"},
    {5383, L"There is nothing to save.\nFile saving is canceled.",
     L"Il n'y a rien à enregistrer.\nL'enregistrement du fichier est annulé."},
    {5384, L"An unknown error occurs during file access",
     L"Une erreur inconnue s'est produite lors de l'accès au fichier"},
    {5385, L"Unknown file type", L"Type de fichier inconnu"},
    {5387, L"Operation canceled", L"Opération annulée"},
    // The operators of search expressions.
    {5308, L"! - table !leg = (table but not leg)", L"! - table !pied = (table mais pas pied)"},
    {5309, L"&& - table && leg = (table and leg)", L"&& - table && pied = (table et pied)"},
    {5310, L"? - Any single characters", L"? - N'importe quel caractère"},
    {5311, L"\"\" - A group of words separated by one or more spaces",
     L"\"\" - Un groupe de mots séparés par un ou plusieurs espaces"},
    {5312, L"^ - table ^ leg = (table or leg)", L"^ - table ^ pied = (table ou pied)"},
    {5313, L"() - table (leg ^ drawer) = (table and (leg or drawer)",
     L"() - table (pied ^ tiroir) = (table et (pied ou tiroir)"},
    {5314, L"* - zero or more of any character", L"* - zéro ou plusieurs caractères quelconques"},
    // File dialogs.
    {5149, L"All files (*.*)", L"Tous les fichiers (*.*)"},
    {5151, L"All kind of files (", L"Tous types de fichiers ("},
    {5287, L"Select one or several files to open", L"Sélectionnez un ou plusieurs fichiers à ouvrir"},
    // Shell folder tree and folder picker.
    {5369, L"Loading...", L"Chargement..."},
    {5173, L"New Folder", L"Nouveau dossier"},
    {5172, L"Expand All", L"Tout développer"},
    {5171, L"Select Direct Sub-folders\t(Ctrl and/or Shift)+Click",
     L"Sélectionner les sous-dossiers directs\t(Ctrl et/ou Maj)+Clic"},
    {5174, L"Select All Sub-folders\t(Ctrl and/or Shift)+Click",
     L"Sélectionner tous les sous-dossiers\t(Ctrl et/ou Maj)+Clic"},
    {5177, L"Can't create %s folder.", L"Impossible de créer le dossier %s."},
    {5317, L"The selected directory includes many subdirectories.\nDo you want to continue?",
     L"Le répertoire sélectionné contient de nombreux sous-répertoires.\nVoulez-vous continuer ?"},
};

// Only the address of this byte is used: it is the key under which the table sits in the chain.
// Distinct objects have distinct addresses, so it cannot collide with the key of another module,
// such as the byte strings_io.cpp keeps for its prompts. Its value is neither read nor written
// here, and being in an unnamed namespace it is reached from other files only through
// xGetQorlToolsResourceHandle.
char g_qorlToolsModule;

// Initialising this constant runs the lambda while the library loads. The order of such
// initialisers across source files is not fixed, so this table may join the chain before or after
// the I/O prompts. That does no harm while their ids stay apart: these run from 5149 to 5389, the
// prompts from 0xF100 (61696) to 0xF124 (61732). An id added to both would be answered by
// whichever table joined first. A static initialiser elsewhere that loads one of these texts too
// early gets an empty string, or its fallback through LoadResourceString.
const bool g_registered = [] {
  // The count is the size of the whole array divided by the size of one row, so rows can be added
  // or removed without touching it: three rows of 24 bytes give 72 / 24 = 3. This works only where
  // the array itself is visible; a pointer to its first row would give a wrong count. The chain
  // copies the ids and the text pointers, not the characters, which is enough because string
  // literals last as long as the program.
  xRegisterStringTable(&g_qorlToolsModule, kQorlToolsStrings,
                       sizeof kQorlToolsStrings / sizeof kQorlToolsStrings[0]);
  // xRegisterStringTable returns nothing, so the lambda supplies the value the constant needs;
  // nothing reads it afterwards.
  return true;
}();

}  // namespace

// The handle is the address of a byte, not a module the system has loaded, so it serves as a key
// for the chain functions and must not be given to code that expects a loaded image behind it. It
// is constant and valid even before the table is registered. xFindStringResourceHandle gives the
// same value for an id of this table, unless a module that joined earlier holds that id too.
HINSTANCE xGetQorlToolsResourceHandle() { return &g_qorlToolsModule; }
