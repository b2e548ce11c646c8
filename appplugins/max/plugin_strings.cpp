#include "appplugins/max/plugin_strings.h"

namespace maxplugin {
namespace {

// Built on first use: the loader reads them while the module starts.
const ResourceSet& UtilityStrings() {
  static const ResourceSet set{
    0x0409,
    {
        {IDS_NOTICE_MODIFIER, L" applied to the object "},
        {IDS_NOTICE_CANT_TRIANGULATE,
         L" can't work on triangular mesh. Tessarin can't optimize this object.<br><br>Use <b>Apply Modifier</b> "
         L"option to optimize this object."},
        {IDS_UTILITY_CATEGORY, L"Kelvane"},
        {IDS_UTILITY_CLASS_NAME, L"Tessarin"},
        {IDS_UTILITY_FOLDER_MISSING,
         L"%s folder is missing.\nTessarin is not correctly setup.\nPlease, reinstall the application."},
        {IDS_NOTICE_TOPOLOGY,
         L" depends on the topology<br>Unpredictable results can occurs.<br><br>Note: you should use <b>Apply "
         L"Modifier</b> option to optimize this object.<br><br>Do you want to optimize this object?"},
        {IDS_UTILITY_DESCRIPTION, L"Reduce the number of polygons in your scene"},
        {IDS_NOTICE_TRIANGULATED, L"The following objects will be triangulated (converted into mesh):<br><br>"},
        {IDS_NOTICE_THE_MODIFIER, L"The modifier "},
        {IDS_TITLE_TRIANGULATED, L"Triangulated nodes information"},
        {IDS_TITLE_TOPOLOGY, L"Modifier depends on topology"},
        {IDS_TITLE_CANT_TRIANGULATE, L"Base object can't be triangular mesh"},
        {IDS_NODE_MATERIAL, L"(Node material)"},
    },
    {},
    {},
    {},
    {},
  };
  return set;
}

const ResourceSet& ModifierStrings() {
  static const ResourceSet set{
    0x0409,
    {
        {IDS_MODIFIER_CATEGORY, L"Kelvane"},
        {IDS_MODIFIER_FOLDER_MISSING,
         L"%s folder is missing.\nTessarin is not correctly setup.\nPlease, reinstall the application."},
        {IDS_MODIFIER_DESCRIPTION, L"Reduce the number of polygons of objects"},
    },
    {},
    {},
    {},
    {},
  };
  return set;
}

}  // namespace

const ResourceSet& PluginResources(PluginKind kind) {
  return kind == PluginKind::Utility ? UtilityStrings() : ModifierStrings();
}

unsigned int DescriptionStringId(PluginKind kind) {
  return kind == PluginKind::Utility ? IDS_UTILITY_DESCRIPTION : IDS_MODIFIER_DESCRIPTION;
}

unsigned int FolderMissingStringId(PluginKind kind) {
  return kind == PluginKind::Utility ? IDS_UTILITY_FOLDER_MISSING : IDS_MODIFIER_FOLDER_MISSING;
}

}  // namespace maxplugin
