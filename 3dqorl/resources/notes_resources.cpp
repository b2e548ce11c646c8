/*
 * Provides what the notes panel is made of: its dialog in two languages, three small pictures
 * drawn in code and a table of strings. NotesResources registers the dialogs and pictures on its
 * first call and returns the module handle to load them with. The strings are registered earlier,
 * during static initialisation, against the same address. The registered sets refer to templates
 * and pixels by pointer, so all of these live in static storage.
 */
#include "3dqorl/resources/notes_resources.h"

#include <array>

#include "platform/win32/common_controls.h"
#include "platform/win32/controls.h"
#include "platform/win32/resources.h"
#include "platform/win32/rich_edit.h"
#include "platform/win32/window_styles.h"
#include "qorltools/resources/string_table.h"

namespace {

// Its address is the module handle for the strings, dialogs and pictures alike.
char g_notesModule;

constexpr int kIcon = 16;

// A 16 x 16 picture: a sheet of the light colour with lines of the dark
// one, its corner folded when marked.
struct NotePicture {
  // Row by row from the top, one 32-bit value per pixel with alpha in the highest byte.
  std::array<uint32_t, kIcon * kIcon> pixels{};
  // Decides each pixel from its coordinates alone, so the order of the loops does not matter.
  NotePicture(uint32_t light, uint32_t dark, bool folded) {
    for (int y = 0; y < kIcon; ++y)
      for (int x = 0; x < kIcon; ++x) {
        // The sheet is 12 pixels wide and 14 high, leaving a border of two columns at each side
        // and one row above and below.
        const bool inside = x >= 2 && x <= 13 && y >= 1 && y <= 14;
        const bool edge = inside && (x == 2 || x == 13 || y == 1 || y == 14);
        // The remainder test picks rows 4, 7, 10 and 13, and x from 4 to 11 keeps the lines clear
        // of the sheet's edges.
        const bool line = inside && x >= 4 && x <= 11 && y >= 4 && y % 3 == 1;
        // True where x - y is greater than 8, a triangle at the top right: four pixels in row 1 (x
        // from 10 to 13), then three, two and one in the rows below.
        const bool corner = folded && x + (14 - y) > 22;
        // Pixels off the sheet and in the cut corner stay opaque white, not transparent.
        uint32_t c = 0xFFFFFFFFu;
        if (inside && !corner) c = edge || line ? dark : light;
        pixels[size_t(y * kIcon + x)] = c;
      }
  }
};

// Filled by position, in this order, by the two calls in Register.
struct Texts {
  const wchar_t* group;
  const wchar_t* tags;
  const wchar_t* import;
  const wchar_t* colour;
};

// Rows are not listed from top to bottom: the title field at y 58 comes before the list at y 40,
// and the list order is what the Tab key follows. The heights of 120 and 60 on the two drop-down
// lists include their opened part. ES_WANTRETURN lets Enter start a new line in the text instead
// of pressing the dialog's default button.
DialogTemplate NotePanelTemplate(const Texts& t) {
  constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
  return DialogTemplate{
      DS_SETFONT | WS_CHILD | WS_CLIPCHILDREN,
      0, 0, 0, 177, 409, L"", L"MS Shell Dlg", 8,
      {
          {kChild | BS_GROUPBOX, 0, 2, 2, 173, 405, IDC_NOTE_GROUP, WC_BUTTON, t.group},
          {kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 8, 58, 112, 12, IDC_NOTE_TITLE, WC_EDIT, L""},
          {kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 124, 58, 45, 12, IDC_NOTE_TAGS, WC_BUTTON, t.tags},
          {kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 8, 74, 80, 12, IDC_NOTE_IMPORT, WC_BUTTON, t.import},
          {kChild | SS_CENTER, 0, 8, 28, 161, 10, IDC_NOTE_LABEL, WC_STATIC, L""},
          {kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 8, 40, 161, 120, IDC_NOTE_LIST, WC_COMBOBOX, L""},
          {kChild | WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, 0, 8, 90, 161,
           250, IDC_NOTE_TEXT, RICHEDIT_CLASSW, L""},
          {kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 8, 346, 20, 12, IDC_NOTE_COLOR, WC_BUTTON, L""},
          {kChild | SS_LEFT, 0, 32, 348, 100, 10, IDC_NOTE_COLOR_LABEL, WC_STATIC, t.colour},
          {kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 8, 364, 80, 60, IDC_NOTE_LAYOUT, WC_COMBOBOX, L""},
          {kChild | SS_LEFT, 0, 8, 12, 161, 14, IDC_NOTE_TOOLBAR_PLACE, WC_STATIC, L"toolbar"},
      }};
}

// Rows follow their use rather than their number: 9477 stands between 9257 and 9263. Check the
// whole table for a duplicate before adding an id.
const XStringResource kNotesStrings[] = {
    {9170, L"Notes", L"Notes"},
    {9323, L"Selection information", L"Informations sur la sélection"},
    {9326, L"Edit a text or enter a path to a local file...",
     L"Saisissez un texte ou le chemin d'un fichier local..."},
    {9525, L"Open an html file", L"Ouvrir un fichier html"},
    {9534, L"Edit your text...", L"Saisissez votre texte..."},
    {9256, L"Create Point of Interest", L"Créer un point d'intérêt"},
    {9257, L"Creates a point of interest for the current selected object",
     L"Crée un point d'intérêt pour l'objet sélectionné"},
    {9477, L"Select an object and click at the position at which you want to position the point of interest.",
     L"Sélectionnez un objet et cliquez à l'endroit où placer le point d'intérêt."},
    {9263, L"Delete Point of Interest", L"Supprimer le point d'intérêt"},
    {9262, L"Deletes the selected point of interest", L"Supprime le point d'intérêt sélectionné"},
    {9407, L"&Notes Panel", L"Panneau des &notes"},
    {9408, L"Displays the notes list", L"Affiche la liste des notes"},
    {9566, L"Visiting tools", L"Outils de visite"},
    {9565, L"Commands for displaying the scene with predefined view angles",
     L"Commandes d'affichage de la scène selon des points de vue prédéfinis"},
};

// Builds in order of dependence: templates and pictures first, then the bitmap list and sets that
// point into them, and the registration last. Making any of these an ordinary local would leave
// the registered sets with dangling pointers.
HINSTANCE Register() {
  static const DialogTemplate english =
      NotePanelTemplate({L"Notes", L"Tags", L"&Import text...", L"Background color"});
  static const DialogTemplate french =
      NotePanelTemplate({L"Notes", L"Balises", L"&Importer un texte...", L"Couleur de fond"});
  static const NotePicture panel(0xFFFFF0A0u, 0xFF806000u, true);
  // The light colour is white here, so the sheet shows by its edge and lines alone.
  static const NotePicture import(0xFFFFFFFFu, 0xFF204080u, false);
  static const NotePicture tags(0xFFE0F0E0u, 0xFF206020u, true);
  static const std::vector<BitmapResource> bitmaps = {
      {IDB_PANEL_NOTES, kIcon, kIcon, panel.pixels.data()},
      {IDB_NOTE_IMPORT, kIcon, kIcon, import.pixels.data()},
      {IDB_NOTE_TAGS, kIcon, kIcon, tags.pixels.data()},
  };
  // The pictures carry no text and are listed once, with the English set; the French set below
  // holds just the panel.
  static const ResourceSet englishSet = {kEnglishUs, {}, {}, {}, {{IDD_NOTE_PANEL, &english}}, bitmaps};
  static const ResourceSet frenchSet = {kFrench, {}, {}, {}, {{IDD_NOTE_PANEL, &french}}, {}};
  // Runs once, on the first call; initialisation of a local static is also guarded against two
  // threads arriving together.
  static const bool registered = [] {
    HINSTANCE module = reinterpret_cast<HINSTANCE>(&g_notesModule);
    RegisterResources(module, &englishSet);
    RegisterResources(module, &frenchSet);
    return true;
  }();
  (void)registered;
  return reinterpret_cast<HINSTANCE>(&g_notesModule);
}

// Happens at load, so the strings do not depend on anyone having called NotesResources.
[[maybe_unused]] const bool g_strings = [] {
  xRegisterStringTable(&g_notesModule, kNotesStrings, sizeof kNotesStrings / sizeof kNotesStrings[0]);
  return true;
}();

}  // namespace

HINSTANCE NotesResources() { return Register(); }
