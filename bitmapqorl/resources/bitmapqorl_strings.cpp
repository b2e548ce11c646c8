// The bitmap library's string table, English and French, registered in the
// resource chain when the library loads.
#include "bitmapqorl/resources/bitmapqorl_resources.h"

#include "qorltools/resources/string_table.h"

namespace {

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
};

char g_bitmapQorlModule;

void RegisterTable() {
  xRegisterStringTable(&g_bitmapQorlModule, kBitmapQorlStrings,
                       sizeof kBitmapQorlStrings / sizeof kBitmapQorlStrings[0]);
}

const bool g_registered = [] {
  RegisterTable();
  return true;
}();

}  // namespace

HINSTANCE BitmapQorlStringModule() { return &g_bitmapQorlModule; }

bool JoinBitmapQorlResources() {
  if (xFindStringResourceHandle(IDS_BITMAP_RGB) == BitmapQorlStringModule()) return false;
  RegisterTable();
  return true;
}
