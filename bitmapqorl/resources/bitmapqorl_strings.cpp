// The bitmap library's string table, English and French, registered in the
// resource chain when the library loads.
#include "bitmapqorl/resources/bitmapqorl_resources.h"

#include "qorltools/resources/string_table.h"

namespace {

// A row is an id, its English text and its French one, which is null where this table has none, as
// in the EXIF rows. The bare numbers share one range with the named ids, so a new row must miss
// both: 7326 to 7329 are JPEG texts and 7330 is already the artist. In bar-separated lists the
// order carries the meaning and empty items count: 7242 opens with two, which puts its strobe
// texts at positions 2 and 3, the values EXIF gives them. Both languages of a row need the same
// placeholders.
const XStringResource kBitmapQorlStrings[] = {
    // Channel kinds.
    {IDS_BITMAP_CMYK, L"CMYK Channel (32 bits)", L"Canal CMJN (32 bits)"},
    {IDS_BITMAP_G8, L"Gray channel (8 bits)", L"Canal gris (8 bits)"},
    {IDS_BITMAP_INDEXED, L"Indexed RGB channel (%d colors)", L"Canal RVB indexé (%d couleurs)"},
    {IDS_BITMAP_MONOCHROME, L"Monochrome channel (1 bits/pixel)", L"Canal monochrome (1 bit/pixel)"},
    {IDS_BITMAP_RGB, L"RGB Channel (24 bits)", L"Canal RVB (24 bits)"},
    {IDS_BITMAP_UNKNOWN, L"Bitmap (unknown type)", L"Bitmap (type inconnu)"},
    {IDS_BITMAP_BACKGROUND, L"Background color channel", L"Canal couleur de fond"},
    {IDS_BITMAP_MATERIALCOLOR, L"Material color channel", L"Canal couleur de matériau"},
    {IDS_BITMAP_TRANSPARENCY, L"Transparency channel", L"Canal de transparence"},
    {IDS_BITMAP_WEIGHT, L"Weight channel", L"Canal de poids"},
    {IDS_BITMAP_RGBA, L"RGBA Channel (32 bits)", L"Canal RVBA (32 bits)"},
    {IDS_BITMAP_NONCLAMPED, L"Real color channel", L"Canal couleur réelle"},
    {IDS_BITMAP_ALPHA, L"Alpha channel (8 bits)", L"Canal alpha (8 bits)"},
    {IDS_BITMAP_COVERAGE, L"Coverage channel", L"Canal de couverture"},
    {IDS_BITMAP_MATERIAL, L"Material channel", L"Canal matériau"},
    {IDS_BITMAP_GA, L"Gray channel with alpha", L"Canal gris avec alpha"},
    {IDS_BITMAP_G16, L"Gray channel (16 bits)", L"Canal gris (16 bits)"},
    {IDS_BITMAP_OBJECT, L"Objects channel", L"Canal objets"},
    {IDS_BITMAP_COVERAGE16, L"Coverage channel (16 bits)", L"Canal de couverture (16 bits)"},
    {IDS_BITMAP_RGBSHORT, L"RGB Channel (16 bits)", L"Canal RVB (16 bits)"},
    {IDS_BITMAP_Z, L"Z-Buffer channel (32 bits)", L"Canal Z-Buffer (32 bits)"},
    {IDS_BITMAP_NORMAL, L"Normals channel", L"Canal des normales"},
    {IDS_BITMAP_UV, L"UV Channel", L"Canal UV"},
    {IDS_BITMAP_VELOCITY, L"Velocity channel", L"Canal de vitesse"},
    {IDS_NO_IMAGE_LIBRARY, L"The image library is not available: %s needs it.",
     L"La bibliothèque d'images n'est pas disponible : %s en a besoin."},
    // The command group and categories of the library.
    {IDS_GROUP_BITMAP, L"2D commands", L"Commandes 2D"},
    {IDS_CATEGORY_MODIFY, L"&Modify", L"&Modifier"},
    {IDS_CATEGORY_FILE, L"&File", L"&Fichier"},
    {IDS_CATEGORY_VIEW, L"&View", L"&Affichage"},
    {IDS_CATEGORY_FILTERS, L"&Filters", L"&Filtres"},
    {IDS_CATEGORY_MODES_COLORS, L"&Modes && Colors", L"&Modes && Couleurs"},
    {IDS_CATEGORY_GEOMETRY, L"&Geometry", L"&Géométrie"},
    {IDS_CATEGORY_SPECIAL_EFFECTS, L"&Specials Effects", L"Effets &spéciaux"},
    {IDS_CATEGORY_COLORS, L"&Colors", L"&Couleurs"},
    {IDS_CATEGORY_NOISE, L"Add && Reduce &Noise", L"Ajouter && réduire le &bruit"},
    {IDS_CATEGORY_BLUR_SHARPEN, L"&Blur && Sharpen", L"&Flou && netteté"},
    // The command framework.
    {IDS_COMMAND_ASK_APPLY, L"Apply %s command?", L"Appliquer la commande %s ?"},
    {IDS_COMMAND_KEY_BACKSPACE, L"<k>Backspace</k>: ", L"<k>Retour arrière</k> : "},
    {IDS_COMMAND_PREVIOUS_STEP, L"Previous step", L"Étape précédente"},
    {IDS_COMMAND_KEY_ESC, L"<k>Esc</k>: ", L"<k>Échap</k> : "},
    {IDS_COMMAND_CANCEL, L"Cancel", L"Annuler"},
    {IDS_COMMAND_OTHER_CATEGORY, L"Other category", L"Autre catégorie"},
    {IDS_COMMAND_OTHER_GROUP, L"Other", L"Autre"},
    {IDS_COMMAND_KEY_OPTIONS, L"<k>O</k>: ", L"<k>O</k> : "},
    {IDS_COMMAND_OPTIONS, L"Options", L"Options"},
    {IDS_COMMAND_KEY_RETURN, L"<k>Return</k>: ", L"<k>Entrée</k> : "},
    {IDS_COMMAND_VALIDATE, L"Validate", L"Valider"},
    // The 2D I/O driver.
    {IDS_NO_PARAMETERS, L"No parameters\n", L"Aucun paramètre\n"},
    {IDS_IMAGE_MUST_BE_CONVERTED, L"Image must be converted to be saved.\nDo you want to continue ?",
     L"L'image doit être convertie pour être enregistrée.\nVoulez-vous continuer ?"},
    {IDS_EXPORT_CANT_SAVE, L"This export can't save your image", L"Cet export ne peut pas enregistrer votre image"},
    {IDS_SAVE_IMAGE_FAILED, L"Save image failed", L"Échec de l'enregistrement de l'image"},
    {IDS_FLASH_NOT_AVAILABLE,
     L"Flash preview is not possible using the x64 bits version of the software, because Adobe Flash Player x64 "
     L"bits is not yet available.",
     L"L'aperçu Flash n'est pas possible avec la version 64 bits du logiciel, car Adobe Flash Player 64 bits "
     L"n'est pas encore disponible."},
    {IDS_FLASH_PREVIEW, L"Flash preview", L"Aperçu Flash"},
    {IDS_HTML_NO_ENGINE, L"HTML pages cannot be rendered: the page renderer %s cannot be started.",
     L"Les pages HTML ne peuvent pas être rendues : le moteur de rendu %s ne peut pas être lancé."},
    {IDS_HTML_NO_DISPLAY, L"HTML pages cannot be rendered without a display.",
     L"Les pages HTML ne peuvent pas être rendues sans écran."},
    {IDS_HTML_NOT_LOADED, L"The page could not be loaded or drawn.",
     L"La page n'a pas pu être chargée ou dessinée."},
    {IDS_HTML_TIME_LIMIT, L"The page was not rendered within %d ms.",
     L"La page n'a pas été rendue en %d ms."},
    // The JPEG options.
    {IDS_JPEG_QUALITY_HIGH, L"<b>High</b> image quality. <b>Large</b> file size.",
     L"Qualité d'image <b>haute</b>. Taille de fichier <b>grande</b>."},
    {IDS_JPEG_QUALITY_LOW, L"<b><font color=\"red\">Low</font></b> image quality. <b>Small</b> file size.",
     L"Qualité d'image <b><font color=\"red\">faible</font></b>. Taille de fichier <b>petite</b>."},
    {IDS_JPEG_QUALITY_BEST, L"<b>Best</b> image quality. <b>Very large</b> file size.",
     L"<b>Meilleure</b> qualité d'image. Taille de fichier <b>très grande</b>."},
    {IDS_JPEG_QUALITY_MEDIUM, L"<b>Medium</b> image quality. <b>Compact</b> file size.",
     L"Qualité d'image <b>moyenne</b>. Taille de fichier <b>compacte</b>."},
    // EXIF attribute names, value readings and tag categories.
    {7231, L"Images//Camera && shooting conditions", nullptr},
    {7232, L"sRGB|Uncalibrated", nullptr},
    {7233, L"Uncompressed", nullptr},
    {7234, L"JPEG compression", nullptr},
    {7235, L"Images//Others//Exif description", nullptr},
    {7236, L"Digital camera", nullptr},
    {7237, L"Directly photographed image", nullptr},
    {7238, L"Auto exposure|Manual exposure|Auto bracket", nullptr},
    {7239, L"Not defined|Manual|Normal program|Aperture priority|Shutter priority|Creative program|Action program|Portrait mode|Landscape mode", nullptr},
    {7240, L"Images//Size and resolution", nullptr},
    {7241, L"Flash did not fire|Flash fired", nullptr},
    {7242, L"||Strobe return light not detected|Strobe return light detected", nullptr},
    {7243, L"|Compulsory flash firing|Compulsory flash suppression|Auto mode", nullptr},
    {7244, L"No flash function", nullptr},
    {7245, L"Red-eye reduction deactivated|Red-eye reduction activated", nullptr},
    {7246, L"Unknown light", nullptr},
    {7247, L"Daylight", nullptr},
    {7248, L"Standard light A", nullptr},
    {7249, L"Standard light B", nullptr},
    {7250, L"Standard light C", nullptr},
    {7251, L"Fluorescent light", nullptr},
    {7252, L"D55 light", nullptr},
    {7253, L"D65 light", nullptr},
    {7254, L"D75 light", nullptr},
    {7255, L"Tungsten light", nullptr},
    {7256, L"Unknown|Average|Center Weighted Average|Spot|MultiSpot|Pattern|Partial", nullptr},
    {7257, L"Top/Left|Top/Right|Bottom/Right|Bottom/Left|Left/Top|Right/Top|Right/Bottom|Left/Bottom", nullptr},
    {7258, L"Images//Others//Technical information", nullptr},
    {7259, L"pixel per inch|pixel per cm", nullptr},
    {7260, L"Not defined|One-chip color area sensor|Two-chip color area sensor|Three-chip color area sensor|Color sequential area sensor|Trilinear sensor|Color sequential linear sensor", nullptr},
    {7262, L"Unknown", nullptr},
    {7330, L"Artist", nullptr},
    {7331, L"Bits per pixel", nullptr},
    {7332, L"Brightness", nullptr},
    {7333, L"Compression", nullptr},
    {7334, L"Contrast amplification", nullptr},
    {7335, L"Normal|Soft|Hard", nullptr},
    {7336, L"Copyright", nullptr},
    {7337, L"File change date/time", nullptr},
    {7338, L"Digitized date", nullptr},
    {7339, L"Shooting date", nullptr},
    {7340, L"Digital zoom", nullptr},
    {7341, L"Document name", nullptr},
    {7342, L"Exposure mode", nullptr},
    {7343, L"Exposure program", nullptr},
    {7344, L"Exposure time", nullptr},
    {7345, L"Exposure time (APEX)", nullptr},
    {7346, L"Flash information", nullptr},
    {7347, L"FlashPix version", nullptr},
    {7348, L"Diaphragm aperture", nullptr},
    {7349, L"Diaphragm aperture (APEX)", nullptr},
    {7350, L"Focal length", nullptr},
    {7351, L"Focal (35mm equivalent)", nullptr},
    {7352, L"Focal plane resolution", nullptr},
    {7353, L"Horizontal resolution on the focal plane", nullptr},
    {7354, L"Vertical resolution on the focal plane", nullptr},
    {7355, L"Brightness amplification", nullptr},
    {7356, L"None|Low gain up|High gain up|Low gain down|High gain down", nullptr},
    {7357, L"GPS information", nullptr},
    {7358, L"Image description", nullptr},
    {7359, L"Image height", nullptr},
    {7360, L"ISO speed", nullptr},
    {7361, L"Light source", nullptr},
    {7362, L"Manufacturer", nullptr},
    {7364, L"Maximum lens aperture", nullptr},
    {7365, L"Metering mode", nullptr},
    {7366, L"Equipment model", nullptr},
    {7367, L"Image orientation", nullptr},
    {7368, L"Resolution unit", nullptr},
    {7369, L"Number of components", nullptr},
    {7370, L"Saturation amplification", nullptr},
    {7371, L"Normal|Low saturation|High saturation", nullptr},
    {7372, L"Scene type", nullptr},
    {7373, L"Standard|Landscape|Portrait|Night scene", nullptr},
    {7374, L"Sensing method", nullptr},
    {7375, L"Sharpness amplification", nullptr},
    {7376, L"Normal|Soft|Hard", nullptr},
    {7377, L"Software used", nullptr},
    {7378, L"Location and area of the main subject", nullptr},
    {7379, L"Subject distance", nullptr},
    {7380, L"Subject distance", nullptr},
    {7381, L"Subject location", nullptr},
    {7382, L"User comments", nullptr},
    {7383, L"White balance mode", nullptr},
    {7384, L"Auto white balance|Manual white balance", nullptr},
    {7385, L"Image width", nullptr},
    {7386, L"Horizontal resolution", nullptr},
    {7387, L"Vertical resolution", nullptr},
    {7407, L"Chunky format|Planar format", nullptr},
    // Printing.
    {IDS_PRINT_NO_PRINTER, L"No printer is connected to this computer",
     L"Aucune imprimante n'est connectée à cet ordinateur"},
    {IDS_PRINT_TURN_PAGES,
     L"The odd pages are currently printing. When printing is finished, turn the pages 90 degrees and replace them "
     L"in the printer's paper tray.\nNote: be sure that the first page to be printed is on the top. If it is not "
     L"reverse the page order.",
     nullptr},
};

// Only the address of this byte matters: it serves as the module handle of the table, and its
// value is not used here. The address is unique for the life of the program, so comparing two
// handles tells whether a string comes from this table. Being in the unnamed namespace, it cannot
// clash with a variable of the same name in another source file.
char g_bitmapQorlModule;

// Shared by the initialiser below, which runs at load, and by JoinBitmapQorlResources, which may
// run later, so both register the same rows under the same handle. It does not check whether the
// table is already registered; that test is left to JoinBitmapQorlResources.
void RegisterTable() {
  // The count is the size of the array divided by the size of one row, so rows can be added or
  // removed above without a number to keep in step. This works only while kBitmapQorlStrings is a
  // real array in this scope; through a pointer the division would give a wrong count.
  xRegisterStringTable(&g_bitmapQorlModule, kBitmapQorlStrings,
                       sizeof kBitmapQorlStrings / sizeof kBitmapQorlStrings[0]);
}

// The lambda runs while the static objects of this file are initialised, so the texts are
// registered without a call from the program. It stands below the table and the module byte
// because objects in one source file are initialised from top to bottom. Between source files that
// order is not fixed, so a static object elsewhere cannot count on these strings being there yet.
// In a static library the linker takes this object file in only when something refers to a symbol
// of it, and then this initialiser comes with it.
const bool g_registered = [] {
  RegisterTable();
  // The value has no meaning of its own; a namespace-scope variable needs an initialiser that
  // yields something, and that is what makes the call above run.
  return true;
}();

}  // namespace

// Hands out the address as an opaque handle that identifies the table. It is not a loaded library,
// so it must not be passed to system calls that expect a real module. The result is the same on
// each call and is not null.
HINSTANCE BitmapQorlStringModule() { return &g_bitmapQorlModule; }

// Lets a program make sure of the table at a moment of its own choosing, rather than rely on the
// initialiser above. The result says whether this call did the registering, so false is the normal
// answer when the table is already in place and does not mean a failure.
bool JoinBitmapQorlResources() {
  // One id stands for the whole table, since the rows are registered together. The test is on
  // which module answers for IDS_BITMAP_RGB, not on whether some text exists: if the lookup finds
  // nothing, or finds 7421 in another module's table, the handles differ and the table is
  // registered. Removing that row from the table, or giving it to another module, would therefore
  // break the check for all the other strings.
  if (xFindStringResourceHandle(IDS_BITMAP_RGB) == BitmapQorlStringModule()) return false;
  // Reached when the lookup did not answer with this module's handle. A further call returns false
  // as soon as the lookup does answer with it.
  RegisterTable();
  return true;
}
