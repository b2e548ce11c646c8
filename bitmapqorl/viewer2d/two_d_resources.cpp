/*
 * Supplies the viewer's texts in English and French, builds the parameter dialog as a template in
 * memory, and registers both, together with the drawn pictures, under one module handle. The first
 * call of Viewer2DResourceModule does the building and registering; later calls just return the
 * handle. ParamDialogTemplate goes through that call before it looks the dialog up, so the lookup
 * can't run ahead of the registration. The templates and resource sets are static because they are
 * handed on by address.
 */
#include "bitmapqorl/viewer2d/two_d_resources.h"

#include "bitmapqorl/viewer2d/two_d_pictures.h"

#include "platform/win32/common_controls.h"
#include "platform/win32/controls.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_styles.h"
#include "qorltools/resources/string_table.h"

namespace {

// Each row is an id, the English text and the French text. A row's two texts must agree in their
// %s placeholders, since the same argument is formatted into either one. An & marks the menu
// access key, which may fall on a different letter in each language, and tags such as <k>, <i> and
// <e> are part of the text and have to stay paired.
const XStringResource kStrings[] = {
    {IDS_2D_OPEN, L"&Open...", L"&Ouvrir..."},
    {IDS_2D_OPEN_HELP, L"Opens a new image file with the file selector",
     L"Ouvre un nouveau fichier image avec le sélecteur de fichiers"},
    {IDS_2D_SAVE_GROUP, L"Save image...", L"Enregistrer l'image..."},
    {IDS_2D_SAVE_GROUP_HELP, L"Commands to save your image", L"Commandes pour enregistrer votre image"},
    {IDS_2D_SAVE, L"&Save...", L"&Enregistrer..."},
    {IDS_2D_SAVE_HELP, L"Saves image with its current name and file format",
     L"Enregistre l'image sous son nom et dans son format actuels"},
    {IDS_2D_SAVE_AS, L"&Save As...", L"Enregistrer &sous..."},
    {IDS_2D_SAVE_AS_HELP, L"Saves image with a new name or in a new file format",
     L"Enregistre l'image sous un nouveau nom ou dans un nouveau format"},
    {IDS_2D_CLOSE, L"&Close", L"&Fermer"},
    {IDS_2D_CLOSE_HELP, L"Closes the viewer", L"Ferme la visionneuse"},
    {IDS_2D_MOVE, L"&Move", L"&Déplacer"},
    {IDS_2D_MOVE_HELP, L"Moves image when it is not whole contained in the window",
     L"Déplace l'image quand elle n'est pas entièrement contenue dans la fenêtre"},
    {IDS_2D_ZOOM, L"Zoom &In / Out", L"Zoom &avant / arrière"},
    {IDS_2D_ZOOM_HELP, L"Increases or decreases the display size of the image",
     L"Augmente ou diminue la taille d'affichage de l'image"},
    {IDS_2D_ZOOM_KEYS,
     L"<k>Click (Num +)</k>: Zoom in\n<k>Click and drag</k>: Select zoom area\n<k>Right click (Num -)</k>: Zoom out",
     L"<k>Clic (Num +)</k> : zoom avant\n<k>Cliquer-glisser</k> : zone à agrandir\n<k>Clic droit (Num -)</k> : zoom "
     L"arrière"},
    {IDS_2D_ZOOM_IN, L"Zoom &x2", L"Zoom &x2"},
    {IDS_2D_ZOOM_IN_HELP, L"Multiplies by 2 zoom scale factor", L"Multiplie par 2 le facteur de zoom"},
    {IDS_2D_ZOOM_OUT, L"Zoom &/2", L"Zoom &/2"},
    {IDS_2D_ZOOM_OUT_HELP, L"Divides by 2 zoom scale factor", L"Divise par 2 le facteur de zoom"},
    {IDS_2D_FIT, L"&Fit On View", L"&Ajuster à la vue"},
    {IDS_2D_FIT_HELP, L"Zooms image to fit window or screen", L"Ajuste l'image à la fenêtre ou à l'écran"},
    {IDS_2D_LOCK_ZOOM, L"Loc&k Zoom", L"&Verrouiller le zoom"},
    {IDS_2D_LOCK_ZOOM_HELP, L"Saves and locks the current zoom ratio",
     L"Enregistre et verrouille le facteur de zoom actuel"},
    {IDS_2D_ACTUAL_SIZE, L"&Actual Size", L"Taille &réelle"},
    {IDS_2D_ACTUAL_SIZE_HELP, L"Shows image at 100 % magnification", L"Affiche l'image à 100 %"},
    {IDS_2D_FULL_SCREEN, L"&Full Screen", L"&Plein écran"},
    {IDS_2D_FULL_SCREEN_HELP, L"Toggles full screen mode on and off", L"Active ou désactive le mode plein écran"},
    {IDS_2D_IMAGES_LIST, L"Display images list", L"Afficher la liste des images"},
    {IDS_2D_IMAGES_LIST_HELP, L"Shows the images list in order to select the image to display",
     L"Affiche la liste des images pour choisir l'image à afficher"},
    {IDS_2D_AUTO_FIT, L"&Auto Fit On View", L"Ajustement &automatique"},
    {IDS_2D_AUTO_FIT_HELP, L"Makes image being automatically resized to the window size when it is too small",
     L"Redimensionne automatiquement l'image à la taille de la fenêtre quand elle est trop petite"},
    {IDS_2D_UNDO, L"&Undo", L"&Annuler"},
    {IDS_2D_UNDO_HELP, L"Undoes last command", L"Annule la dernière commande"},
    {IDS_2D_REDO, L"&Redo", L"&Rétablir"},
    {IDS_2D_REDO_HELP, L"Redoes last command", L"Rétablit la dernière commande"},
    {IDS_2D_COPY, L"Copy", L"Copier"},
    {IDS_2D_COPY_HELP, L"Copies the displayed image to the clipboard",
     L"Copie l'image affichée dans le presse-papiers"},
    {IDS_2D_PASTE, L"Paste", L"Coller"},
    {IDS_2D_PASTE_HELP, L"Inserts the clipboard image in the viewer",
     L"Insère l'image du presse-papiers dans la visionneuse"},
    {IDS_2D_OPTIONS_NAME, L"%s Settings Dialog", L"Paramètres de %s"},
    {IDS_2D_NO_OPTIONS, L"No Settings Dialog", L"Pas de paramètres"},
    {IDS_2D_OPTIONS_HELP, L"Displays %s settings dialog box", L"Affiche la boîte de paramètres de %s"},
    {IDS_2D_PRINT, L"Print...", L"Imprimer..."},
    {IDS_2D_PRINT_HELP, L"Prints image to a given size or resolution",
     L"Imprime l'image à une taille ou une résolution donnée"},
    {IDS_2D_HELP, L"&Help...", L"&Aide..."},
    {IDS_2D_HELP_HELP, L"Displays help", L"Affiche l'aide"},
    {IDS_2D_HELP_ON, L"Help &On", L"Aide &sur"},
    {IDS_2D_HELP_ON_HELP, L"Displays help for clicked-on buttons menus and windows",
     L"Affiche l'aide des boutons, menus et fenêtres cliqués"},
    {IDS_2D_PLAY_VIDEO, L"Play video", L"Lire la vidéo"},
    {IDS_2D_PLAY_VIDEO_HELP, L"Starts playing video, when the active file is a video",
     L"Lance la lecture quand le fichier actif est une vidéo"},
    {IDS_2D_SHOW_ALPHA, L"Displays Image &Transparency", L"Afficher la &transparence de l'image"},
    {IDS_2D_SHOW_ALPHA_HELP, L"Displays image with transparency (alpha channel) on a checker",
     L"Affiche l'image avec sa transparence (canal alpha) sur un damier"},
    {IDS_2D_SAVED, L"<i>Image has been saved</i>", L"<i>L'image a été enregistrée</i>"},
    {IDS_2D_SAVE_FAILED, L"<e>An error occurs when saving image.<b>Image has not been saved.</b></e>",
     L"<e>Une erreur s'est produite à l'enregistrement.<b>L'image n'a pas été enregistrée.</b></e>"},
    {IDS_2D_SAVED_NOT_OPENED, L"<i>Image has been saved but the application can't open the saved file.</i>",
     L"<i>L'image a été enregistrée mais l'application ne peut pas ouvrir le fichier enregistré.</i>"},
    {IDS_2D_COPY_PASTE, L"Copy-Paste", L"Copier-Coller"},
    {IDS_2D_SETTINGS_OF, L"Settings of %s", L"Paramètres de %s"},
};

// The only texts that go into the template. Every other control and the caption start out empty,
// so one layout serves both languages and the templates differ just in these two labels.
struct ParamTexts {
  const wchar_t* ok;
  const wchar_t* cancel;
};

// Dialog 7181: four parameter rows, two check boxes, the colour row, the
// preview and the help line, in dialog units.
DialogTemplate Parameters(const ParamTexts& t) {
  // Styles shared by the items below. WS_VISIBLE has to be in each of them, as a child control
  // without it stays hidden when the dialog opens. Labels leave out WS_TABSTOP, so the Tab key
  // passes over them.
  constexpr DWORD kShown = WS_CHILD | WS_VISIBLE;
  constexpr DWORD kLabel = kShown | SS_LEFT;
  constexpr DWORD kEdit = kShown | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
  constexpr DWORD kSlider = kShown | WS_TABSTOP | TBS_HORZ | TBS_BOTH | TBS_NOTICKS;
  constexpr DWORD kPush = kShown | WS_TABSTOP | BS_PUSHBUTTON;
  // DS_SETFONT is what makes the font name and size count. Dialog units are measured from that
  // font, so another font or size rescales the whole layout. The size is 173 by 337 units: rows
  // run from x = 7 to 166 and the bottom buttons end at 330, which leaves a margin of 7 at the
  // right and at the bottom.
  DialogTemplate dialog{DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                        0,
                        0,
                        0,
                        173,
                        337,
                        L"",
                        L"MS Sans Serif",
                        8,
                        {}};
  // For each row, the top of its label and the top of its controls, 13 units lower. The last row
  // starts at 96 and its controls end at 109 + 12 = 121, just above the first check box at 128.
  const short rows[4][2] = {{5, 18}, {35, 48}, {65, 78}, {96, 109}};
  // The ids are computed as base + i, so the four ids of each family must be consecutive and the
  // families must not overlap: for i = 2 the slider is IDC_PARAM_SLIDER1 + 2, beside the label
  // IDC_PARAM_LABEL1 + 2. The order of the items is also the Tab order, so the slider of a row
  // comes before its edit box.
  for (int i = 0; i < 4; ++i) {
    dialog.items.push_back({kLabel, 0, 7, rows[i][0], 159, 11, IDC_PARAM_LABEL1 + i, WC_STATIC, L""});
    dialog.items.push_back({kSlider, 0, 7, rows[i][1], 94, 12, IDC_PARAM_SLIDER1 + i, TRACKBAR_CLASS, L""});
    dialog.items.push_back({kEdit, 0, 104, rows[i][1], 36, 12, IDC_PARAM_EDIT1 + i, WC_EDIT, L""});
    // The unit text starts one unit after the edit box (104 + 36 = 140) and ends at 166, level
    // with the right end of the label above.
    dialog.items.push_back({kLabel, 0, 141, rows[i][1], 25, 13, IDC_PARAM_UNIT1 + i, WC_STATIC, L""});
  }
  dialog.items.push_back({kShown | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 128, 159, 13, IDC_PARAM_CHECK1, WC_BUTTON, L""});
  dialog.items.push_back(
      {kShown | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 144, 159, 13, IDC_PARAM_CHECK1 + 1, WC_BUTTON, L""});
  // The colour row has two groups, the second 80 units to the right of the first with ids one
  // higher: swatches at 21 and 101, pickers at 51 and 131, labels at 7 and 87. The small pickers
  // sit on the same bottom edge as the swatches, 175 + 12 = 164 + 23 = 187.
  dialog.items.push_back({kPush, 0, 21, 164, 23, 23, IDC_PARAM_SWATCH1, WC_BUTTON, L""});
  dialog.items.push_back({kPush, 0, 101, 164, 23, 23, IDC_PARAM_SWATCH1 + 1, WC_BUTTON, L""});
  dialog.items.push_back({kPush, 0, 51, 175, 12, 12, IDC_PARAM_PICKER1, WC_BUTTON, L""});
  dialog.items.push_back({kPush, 0, 131, 175, 12, 12, IDC_PARAM_PICKER1 + 1, WC_BUTTON, L""});
  dialog.items.push_back({kShown | SS_CENTER, 0, 7, 191, 79, 12, IDC_PARAM_COLOR_LABEL1, WC_STATIC, L""});
  dialog.items.push_back({kShown | SS_CENTER, 0, 87, 191, 79, 12, IDC_PARAM_COLOR_LABEL1 + 1, WC_STATIC, L""});
  // An owner-drawn button paints nothing itself: the dialog gets WM_DRAWITEM and has to draw the
  // preview. It has no WS_TABSTOP, so Tab skips it.
  dialog.items.push_back({kShown | BS_OWNERDRAW, 0, 14, 211, 144, 63, IDC_PARAM_PREVIEW, WC_BUTTON, L""});
  dialog.items.push_back({kLabel, 0, 7, 281, 159, 29, IDC_PARAM_HELP, WC_STATIC, L""});
  // IDCANCEL and IDOK are the ids Windows itself sends for Esc and Enter, so those keys work
  // through the same handlers as the buttons. Cancel precedes OK in the Tab order, yet OK is the
  // default button because of its BS_DEFPUSHBUTTON style.
  dialog.items.push_back({kPush, 0, 14, 316, 50, 14, IDCANCEL, WC_BUTTON, t.cancel});
  dialog.items.push_back({kShown | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 108, 316, 50, 14, IDOK, WC_BUTTON, t.ok});
  return dialog;
}

// Only the address matters: it is unique within the process and serves as the module handle under
// which the resources are registered. The value is never read, and the handle is not that of a
// loaded module, so it must not be passed to system calls that expect one.
char g_module;

}  // namespace

HINSTANCE Viewer2DResourceModule() {
  // These statics depend on one another in this order: the sets take the addresses of the
  // templates, and the registration takes the addresses of the sets. As function statics they are
  // initialised once, on the first call, even if several threads arrive together.
  static const DialogTemplate english = Parameters({L"OK", L"Cancel"});
  static const DialogTemplate french = Parameters({L"OK", L"Annuler"});
  static const ResourceSet englishSet = {kEnglishUs, {}, {}, {}, {{IDD_2D_PARAMETERS, &english}}, Viewer2DPictures()};
  static const ResourceSet frenchSet = {kFrench, {}, {}, {}, {{IDD_2D_PARAMETERS, &french}}, Viewer2DPictures()};
  // The variable exists so that its initialiser runs exactly once; registering on every call would
  // add the same sets again. Dialogs and pictures need one set per language, while the string
  // table carries both languages in its rows and is registered a single time.
  static const bool registered = [] {
    RegisterResources(&g_module, &englishSet);
    RegisterResources(&g_module, &frenchSet);
    xRegisterStringTable(&g_module, kStrings, sizeof kStrings / sizeof kStrings[0]);
    return true;
  }();
  (void)registered;
  return &g_module;
}

const DialogTemplate* ParamDialogTemplate() {
  // The id is cut to 16 bits because MAKEINTRESOURCEW carries an integer id in the low word of a
  // pointer. No language is passed, so the choice between the two templates is left to the lookup.
  // The caller does not own the result.
  return FindDialogResource(Viewer2DResourceModule(), MAKEINTRESOURCEW(WORD(IDD_2D_PARAMETERS)));
}
