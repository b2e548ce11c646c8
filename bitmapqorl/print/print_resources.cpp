/*
 * Builds the print pages' dialog templates, their strings and the zoom buttons' pictures in
 * memory, and registers them in English and French under one module handle. PrintResourceModule
 * does this once, on its first call, and the template and string functions go through it before
 * they look anything up. One layout function per page takes its captions from a text table, so
 * both languages share the same geometry. The registered sets point into function-level statics,
 * which therefore must stay in place for the life of the program. The two combo box item lists
 * bypass the registration and pick their language at each call.
 */
#include "bitmapqorl/print/print_resources.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/win32/common_controls.h"
#include "platform/win32/controls.h"
#include "platform/win32/window_styles.h"
#include "qorltools/resources/string_table.h"

namespace {

constexpr DWORD kShown = WS_CHILD | WS_VISIBLE;
constexpr DWORD kGroup = kShown | BS_GROUPBOX;
constexpr DWORD kLabel = kShown | SS_LEFT;
// Whole-number boxes add ES_NUMBER to this. Margins and image sizes leave it off, as that style
// would refuse a decimal separator.
constexpr DWORD kEdit = kShown | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// UDS_AUTOBUDDY ties the spin control to the window created just before it, so in the layouts
// every spin must directly follow its edit box. Putting another control between them would attach
// the arrows to that one.
constexpr DWORD kSpin = kShown | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS;
// The drop-down list style lets the user choose but not type, so the text is always one of the
// entries.
constexpr DWORD kCombo = kShown | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr DWORD kCheck = kShown | WS_TABSTOP | BS_AUTOCHECKBOX;
// No tab stop here: the first button of each group adds WS_TABSTOP and WS_GROUP itself, and the
// arrow keys move within the group.
constexpr DWORD kRadio = kShown | BS_AUTORADIOBUTTON;
constexpr DWORD kPush = kShown | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kPage = DS_SETFONT | WS_CHILD | WS_CAPTION;

// The captions of the settings page in one language. The tables fill it by position and all
// members have the same type, so the compiler would not notice two swapped captions; a new member
// has to be added at the same place in both languages.
struct SetupTexts {
  const wchar_t *caption, *printer, *printerLabel, *properties, *paper, *pages, *all, *current, *range, *selection,
      *from, *to, *options, *copies, *firstPage, *twoSided, *margins, *left, *top, *right, *bottom, *adjust, *mirror,
      *orientation, *portrait, *landscape;
};

// Lays out the settings page in dialog units. The order of the entries is also the tab order and
// decides which edit box each spin control joins. WS_GROUP on the "from" label ends the radio
// group of the pages to print, so arrow keys do not run on into the fields after it. A combo box's
// height includes its opened list, which is why 80 units do not disturb the controls below.
DialogTemplate PageSetup(const SetupTexts& t) {
  // Each spin starts where its edit box ends: the box for the first page of the range begins at
  // 108 and is 40 wide, so its arrows are placed at 148. Moving one means moving both.
  return DialogTemplate{
      kPage, 0, 0, 0, 337, 204, t.caption, L"MS Sans Serif", 8,
      {
          {kGroup, 0, 7, 7, 160, 64, 30, WC_BUTTON, t.printer},
          {kLabel, 0, 14, 21, 34, 8, 63, WC_STATIC, t.printerLabel},
          {kCombo | CBS_SORT, 0, 50, 19, 110, 80, IDC_PS_PRINTER, WC_COMBOBOX, L""},
          {kPush, 0, 50, 35, 70, 14, IDC_PS_PROPERTIES, WC_BUTTON, t.properties},
          {kLabel, 0, 14, 55, 34, 8, 64, WC_STATIC, t.paper},
          {kCombo | CBS_SORT, 0, 50, 53, 110, 80, IDC_PS_PAPER, WC_COMBOBOX, L""},
          {kGroup, 0, 7, 75, 160, 64, 41, WC_BUTTON, t.pages},
          {kRadio | WS_TABSTOP | WS_GROUP, 0, 14, 87, 70, 10, IDC_PS_ALL, WC_BUTTON, t.all},
          {kRadio, 0, 14, 99, 70, 10, IDC_PS_CURRENT, WC_BUTTON, t.current},
          {kRadio, 0, 14, 111, 70, 10, IDC_PS_RANGE, WC_BUTTON, t.range},
          {kRadio, 0, 14, 123, 70, 10, IDC_PS_SELECTION, WC_BUTTON, t.selection},
          {kLabel | WS_GROUP, 0, 86, 100, 22, 8, 33, WC_STATIC, t.from},
          {kEdit | ES_NUMBER, 0, 108, 98, 40, 12, IDC_PS_FROM, WC_EDIT, L""},
          {kSpin, 0, 148, 98, 10, 12, IDC_PS_FROM_SPIN, UPDOWN_CLASS, L""},
          {kLabel, 0, 86, 116, 22, 8, 34, WC_STATIC, t.to},
          {kEdit | ES_NUMBER, 0, 108, 114, 40, 12, IDC_PS_TO, WC_EDIT, L""},
          {kSpin, 0, 148, 114, 10, 12, IDC_PS_TO_SPIN, UPDOWN_CLASS, L""},
          {kGroup, 0, 7, 143, 160, 54, 42, WC_BUTTON, t.options},
          {kLabel, 0, 14, 157, 40, 8, 66, WC_STATIC, t.copies},
          {kEdit | ES_NUMBER, 0, 108, 155, 40, 12, IDC_PS_COPIES, WC_EDIT, L""},
          {kSpin, 0, 148, 155, 10, 12, IDC_PS_COPIES_SPIN, UPDOWN_CLASS, L""},
          {kCheck, 0, 14, 171, 90, 10, IDC_PS_FIRST_PAGE_ON, WC_BUTTON, t.firstPage},
          {kEdit | ES_NUMBER, 0, 108, 169, 40, 12, IDC_PS_FIRST_PAGE, WC_EDIT, L""},
          {kSpin, 0, 148, 169, 10, 12, IDC_PS_FIRST_PAGE_SPIN, UPDOWN_CLASS, L""},
          {kCheck, 0, 14, 184, 50, 10, IDC_PS_TWO_SIDED, WC_BUTTON, t.twoSided},
          {kCombo, 0, 66, 182, 94, 60, IDC_PS_TWO_SIDE_MODE, WC_COMBOBOX, L""},
          {kGroup, 0, 172, 7, 158, 106, IDC_PS_MARGINS, WC_BUTTON, t.margins},
          {kLabel, 0, 180, 22, 26, 8, 67, WC_STATIC, t.left},
          {kEdit, 0, 206, 20, 38, 12, IDC_PS_LEFT, WC_EDIT, L""},
          {kSpin, 0, 244, 20, 10, 12, IDC_PS_LEFT_SPIN, UPDOWN_CLASS, L""},
          {kLabel, 0, 258, 22, 26, 8, 68, WC_STATIC, t.top},
          {kEdit, 0, 282, 20, 38, 12, IDC_PS_TOP, WC_EDIT, L""},
          {kSpin, 0, 320, 20, 10, 12, IDC_PS_TOP_SPIN, UPDOWN_CLASS, L""},
          {kLabel, 0, 180, 40, 26, 8, 31, WC_STATIC, t.right},
          {kEdit, 0, 206, 38, 38, 12, IDC_PS_RIGHT, WC_EDIT, L""},
          {kSpin, 0, 244, 38, 10, 12, IDC_PS_RIGHT_SPIN, UPDOWN_CLASS, L""},
          {kLabel, 0, 258, 40, 26, 8, 32, WC_STATIC, t.bottom},
          {kEdit, 0, 282, 38, 38, 12, IDC_PS_BOTTOM, WC_EDIT, L""},
          {kSpin, 0, 320, 38, 10, 12, IDC_PS_BOTTOM_SPIN, UPDOWN_CLASS, L""},
          {kPush, 0, 180, 60, 142, 14, IDC_PS_ADJUST, WC_BUTTON, t.adjust},
          {kCheck, 0, 180, 82, 142, 10, IDC_PS_MIRROR, WC_BUTTON, t.mirror},
          {kGroup, 0, 172, 117, 158, 36, 52, WC_BUTTON, t.orientation},
          {kRadio | WS_TABSTOP | WS_GROUP, 0, 180, 132, 66, 10, IDC_PS_PORTRAIT, WC_BUTTON, t.portrait},
          {kRadio, 0, 252, 132, 70, 10, IDC_PS_LANDSCAPE, WC_BUTTON, t.landscape},
      }};
}

// The captions of the image page, filled by position under the same rule as SetupTexts.
struct ImageTexts {
  const wchar_t *caption, *dimensions, *width, *height, *constraint, *information, *position, *fullPage, *realSize,
      *rotate, *action;
};

// Labels with the id -1 are fixed text that no code looks up. The position button is owner-drawn,
// so it shows nothing until its parent paints it. The information label starts empty and is tall
// enough for several lines, and the push buttons may wrap their captions because the French ones
// are longer.
DialogTemplate ImagePage(const ImageTexts& t) {
  return DialogTemplate{
      kPage, 0, 0, 0, 333, 159, t.caption, L"MS Sans Serif", 8,
      {
          {kGroup, 0, 7, 7, 150, 66, IDC_PB_DIMENSIONS, WC_BUTTON, t.dimensions},
          {kLabel, 0, 14, 22, 40, 8, -1, WC_STATIC, t.width},
          {kEdit, 0, 60, 20, 60, 12, IDC_PB_WIDTH, WC_EDIT, L""},
          {kSpin, 0, 120, 20, 10, 12, IDC_PB_WIDTH_SPIN, UPDOWN_CLASS, L""},
          {kLabel, 0, 14, 40, 40, 8, -1, WC_STATIC, t.height},
          {kEdit, 0, 60, 38, 60, 12, IDC_PB_HEIGHT, WC_EDIT, L""},
          {kSpin, 0, 120, 38, 10, 12, IDC_PB_HEIGHT_SPIN, UPDOWN_CLASS, L""},
          {kCheck, 0, 14, 56, 140, 10, IDC_PB_KEEP_PROPORTIONS, WC_BUTTON, t.constraint},
          {kGroup, 0, 7, 77, 150, 75, 30, WC_BUTTON, t.information},
          {kLabel, 0, 14, 89, 136, 58, IDC_PB_INFORMATION, WC_STATIC, L""},
          {kGroup, 0, 162, 7, 164, 90, 52, WC_BUTTON, t.position},
          {kShown | WS_TABSTOP | BS_OWNERDRAW, 0, 172, 20, 60, 60, IDC_PB_POSITION, WC_BUTTON, L""},
          {kPush | BS_MULTILINE, 0, 248, 20, 72, 20, IDC_PB_FULL_PAGE, WC_BUTTON, t.fullPage},
          {kPush | BS_MULTILINE, 0, 248, 44, 72, 20, IDC_PB_REAL_SIZE, WC_BUTTON, t.realSize},
          {kPush | BS_MULTILINE, 0, 248, 68, 72, 20, IDC_PB_ROTATE, WC_BUTTON, t.rotate},
          {kGroup, 0, 162, 101, 164, 51, 31, WC_BUTTON, t.action},
          {kCombo, 0, 170, 120, 148, 80, IDC_PB_ACTION, WC_COMBOBOX, L""},
      }};
}

// Each row holds an id, the English text and the French one. The placeholders of the image
// information must keep their type and order in both languages, since arguments are matched by
// position: two numbers, a string, then two numbers.
const XStringResource kStrings[] = {
    {IDS_PRINT_SETUP, L"Print setup", L"Configuration de l'impression"},
    {IDS_PRINT_PAGE_LABEL, L"Page", L"Page"},
    {IDS_PRINT_BUTTON, L"&Print", L"&Imprimer"},
    {IDS_PRINT_BITMAP_INFO,
     L"Image %d x %d\nImage resolution %s dpi\n\nPrinted image resolution %d dpi\nPrinter resolution: %d dpi",
     L"Image %d x %d\nRésolution de l'image %s dpi\n\nRésolution de l'image imprimée %d dpi\nRésolution de "
     L"l'imprimante : %d dpi"},
};

// The 64 x 64 pictures of the zoom buttons: dark strokes on a transparent
// ground, B, G, R, A.
constexpr int kSide = 64;
// The top byte is the alpha, here fully opaque, over a dark grey with equal channels. The pictures
// start filled with 0, which is fully transparent.
constexpr uint32_t kInk = 0xFF303030u;

// Distance from a point to a line segment, used to draw strokes with round ends. The two end
// points must differ, or the division below is 0 by 0. For the segment (0,0) to (10,0), the point
// (5,3) gives t = 0.5 and distance 3.
double SegmentDistance(double x, double y, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  double t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy);
  // Keeps the nearest point on the segment instead of the endless line. With the same segment, the
  // point (14,3) gives t = 1.4, cut to 1, and the distance to (10,0) is 5.
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

// Draws a magnifying glass by testing every pixel against simple shapes, with no smoothing of
// edges. The minus bar is common to both pictures, and the upright stroke turns it into a plus.
std::vector<uint32_t> Magnifier(bool plus) {
  std::vector<uint32_t> p(kSide * kSide, 0);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      // Pixels are tested at their centres, which keeps shapes around a whole coordinate
      // symmetric: the bar around 26 covers columns 16 to 35 and rows 24 to 27.
      const double cx = x + 0.5, cy = y + 0.5;
      // How far the pixel lies from a circle of radius 18 around (26,26). Allowing 2.5 on both
      // sides gives a ring 5 wide, from radius 15.5 to 20.5.
      const double ring = std::abs(std::hypot(cx - 26, cy - 26) - 18);
      // The handle begins at (40,40), about 19.8 from the lens centre and so within the ring,
      // which leaves no gap. Its round end reaches 62 and stays inside the 64-pixel side.
      bool ink = ring <= 2.5 || SegmentDistance(cx, cy, 40, 40, 58, 58) <= 4;
      ink = ink || (std::abs(cy - 26) <= 2 && std::abs(cx - 26) <= 10);
      if (plus) ink = ink || (std::abs(cx - 26) <= 2 && std::abs(cy - 26) <= 10);
      if (ink) p[size_t(y * kSide + x)] = kInk;
    }
  }
  return p;
}

// Draws a small frame, 16 pixels square with an outline 2 pixels thick, and four arrows pointing
// from it to the corners of the picture.
std::vector<uint32_t> Fit() {
  std::vector<uint32_t> p(kSide * kSide, 0);
  const double corners[4][2] = {{4, 4}, {60, 4}, {4, 60}, {60, 60}};
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const double cx = x + 0.5, cy = y + 0.5;
      // The small picture in the middle.
      bool ink = cx >= 24 && cx <= 40 && cy >= 24 && cy <= 40 && (cx <= 26 || cx >= 38 || cy <= 26 || cy >= 38);
      for (const auto& c : corners) {
        // The signs point from the corner towards the middle, so one set of formulas serves all
        // four arrows. For the corner (4,60) they are 1 and -1: the shaft starts at (22,42), just
        // outside the frame, and the head's strokes end at (16,60) and (4,48).
        const double sx = c[0] < 32 ? 1 : -1, sy = c[1] < 32 ? 1 : -1;
        // The shaft from the picture's corner, and the head's two strokes.
        ink = ink || SegmentDistance(cx, cy, 32 - sx * 10, 32 - sy * 10, c[0], c[1]) <= 1.5;
        ink = ink || SegmentDistance(cx, cy, c[0], c[1], c[0] + sx * 12, c[1]) <= 1.5;
        ink = ink || SegmentDistance(cx, cy, c[0], c[1], c[0], c[1] + sy * 12) <= 1.5;
      }
      if (ink) p[size_t(y * kSide + x)] = kInk;
    }
  }
  return p;
}

// Only the address of this variable counts: it is unique within the process and serves as the
// module handle under which everything is registered. Windows has no loaded module there, so
// Win32's own resource functions cannot use it.
char g_module;

// Compares only the primary language, so French of any region counts: 0x040C and 0x0C0C both
// reduce to 0x0C. All other languages get the English lists.
bool French() { return PRIMARYLANGID(GetThreadUILanguage()) == LANG_FRENCH; }

}  // namespace

// Returns the handle after making sure the resources are registered. The statics are initialised
// in the order written, and each step builds on those above: texts, templates and pictures,
// resource sets, registration.
HINSTANCE PrintResourceModule() {
  // The ampersands mark the access keys, and no two captions in this table share a letter; a new
  // caption should keep to that. The %s in the margins caption is filled in by
  // CPrintPageSetup::OnUnitChanged.
  static const SetupTexts setupEnglish = {
      L"Printer Settings", L"Printer", L"Printer:", L"Pr&operties...", L"Paper:", L"Pages to print", L"A&ll pages",
      L"&Current page", L"Page &range", L"&Selection", L"From:", L"to", L"Options", L"Copies", L"First page number",
      L"Two sided", L"Margins (in %s)", L"Le&ft", L"&Top", L"Ri&ght", L"&Bottom", L"&Adjust margins to printable area",
      L"Mirror margins", L"Orientation", L"&Portrait", L"Lan&dscape"};
  // The margins caption needs its %s here too, or the French page would not show the unit.
  static const SetupTexts setupFrench = {L"Paramètres de l'imprimante",
                                         L"Imprimante",
                                         L"Imprimante :",
                                         L"Pr&opriétés...",
                                         L"Papier :",
                                         L"Pages à imprimer",
                                         L"&Toutes les pages",
                                         L"Page &courante",
                                         L"&Intervalle",
                                         L"&Sélection",
                                         L"De :",
                                         L"à",
                                         L"Options",
                                         L"Copies",
                                         L"Numéro de la première page",
                                         L"Recto verso",
                                         L"Marges (en %s)",
                                         L"&Gauche",
                                         L"&Haut",
                                         L"&Droite",
                                         L"&Bas",
                                         L"&Ajuster les marges à la zone imprimable",
                                         L"Marges en miroir",
                                         L"Orientation",
                                         L"&Portrait",
                                         L"P&aysage"};
  static const ImageTexts imageEnglish = {L"Image Settings",
                                          L"Dimensions (in %s)",
                                          L"Width",
                                          L"Height",
                                          L"&Constraint proportion",
                                          L"Information",
                                          L"Image position on paper",
                                          L"&Full page printing",
                                          L"&Real size printing",
                                          L"Ro&tate paper",
                                          L"Action to perform when opening the command:"};
  static const ImageTexts imageFrench = {L"Paramètres de l'image",
                                         L"Dimensions (en %s)",
                                         L"Largeur",
                                         L"Hauteur",
                                         L"&Conserver les proportions",
                                         L"Informations",
                                         L"Position de l'image sur le papier",
                                         L"Impression &pleine page",
                                         L"Impression taille &réelle",
                                         L"&Tourner le papier",
                                         L"Action à effectuer à l'ouverture de la commande :"};
  // The templates copy pointers to the captions, not their text, so they rely on string literals,
  // which last as long as the program.
  static const DialogTemplate setup = PageSetup(setupEnglish), setupFr = PageSetup(setupFrench);
  static const DialogTemplate image = ImagePage(imageEnglish), imageFr = ImagePage(imageFrench);
  static const std::vector<uint32_t> zoomIn = Magnifier(true), zoomOut = Magnifier(false), fit = Fit();
  // The entries keep raw pointers into the pixel vectors, so those must not be resized or
  // destroyed afterwards. The pictures contain no text and serve both languages.
  static const std::vector<BitmapResource> bitmaps = {{IDB_PRINT_ZOOM_FIT, kSide, kSide, fit.data()},
                                                      {IDB_PRINT_ZOOM_IN, kSide, kSide, zoomIn.data()},
                                                      {IDB_PRINT_ZOOM_OUT, kSide, kSide, zoomOut.data()}};
  // Both sets use the same dialog ids, so callers ask for a page by id and need not know the
  // language.
  static const ResourceSet englishSet = {
      kEnglishUs, {}, {}, {}, {{IDD_PRINT_PAGE_SETUP, &setup}, {IDD_PRINT_BITMAP_PAGE, &image}}, bitmaps};
  static const ResourceSet frenchSet = {
      kFrench, {}, {}, {}, {{IDD_PRINT_PAGE_SETUP, &setupFr}, {IDD_PRINT_BITMAP_PAGE, &imageFr}}, bitmaps};
  // Initialising a static runs the lambda exactly once, even if several threads make the first
  // call together; the others wait until it has finished. The registration must not call back into
  // this function, because entering it again during initialisation is undefined.
  static const bool registered = [] {
    RegisterResources(&g_module, &englishSet);
    RegisterResources(&g_module, &frenchSet);
    // The string table is passed once, as its rows carry both languages. The count is derived from
    // the array, so adding a row needs no change here.
    xRegisterStringTable(&g_module, kStrings, sizeof kStrings / sizeof kStrings[0]);
    return true;
  }();
  (void)registered;
  return &g_module;
}

// Getting the handle through PrintResourceModule registers the resources before the search, so the
// page's constructor can call this with no setup beforehand.
const DialogTemplate* PrintPageSetupTemplate() {
  return FindDialogResource(PrintResourceModule(), MAKEINTRESOURCEW(WORD(IDD_PRINT_PAGE_SETUP)));
}

const DialogTemplate* PrintBitmapPageTemplate() {
  return FindDialogResource(PrintResourceModule(), MAKEINTRESOURCEW(WORD(IDD_PRINT_BITMAP_PAGE)));
}

// The call is made for its effect alone: the strings must be registered before xLoadString looks
// for the id, which it does without being given a module.
CXTString<wchar_t> PrintString(UINT id) {
  PrintResourceModule();
  return xLoadString(id);
}

// Items are separated by a vertical bar. Their order must follow the _PRINT_TWOSIDE_MODE values,
// starting with odd then even, because the settings page uses the mode as the index of the
// selected entry; the layout accordingly leaves this combo box unsorted.
CXTString<wchar_t> PrintTwoSideItems() {
  return French() ? L"Pages impaires puis pages paires|Pages impaires|Pages paires"
                  : L"Odd pages then even pages|Odd pages|Even pages";
}

// Four entries in the same order in both languages, so that a position in the list means the same
// action whichever language is shown.
CXTString<wchar_t> PrintActionItems() {
  return French() ? L"Ajuster pour une impression pleine page|Ajuster et orienter pour une impression pleine "
                    L"page|Ajuster pour une impression taille réelle|Ajuster et tourner pour une impression taille "
                    L"réelle"
                  : L"Adjust for full page printing|Adjust and orient for full page printing|Adjust for real size "
                    L"printing|Adjust and rotate for real size printing";
}
