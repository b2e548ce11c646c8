/*
 * Fills the shared registries the 3D library relies on: a bilingual string table, the export sheet
 * hook, the I/O plug-ins with the ".xsi" type, and the names of the command group and its
 * categories. The strings join during static initialisation, while the rest waits for the first
 * counted start. The last close runs the installed preferences saver and then frees the plug-ins.
 */
#include "3dqorl/scene/library_startup.h"

#include "3dqorl/scene/export_sheet.h"
#include "3dqorl/scene/scene_io.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/resources/string_table.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/services/io_plugins.h"

namespace {

// The command group and its categories with the ids of their names.
constexpr unsigned int kCommandGroup = FCC("3DCO");
constexpr unsigned int kCommandGroupName = 9252;
struct CategoryName {
  unsigned int code;
  unsigned int stringId;
};
constexpr CategoryName kCategories[] = {
    {FCC("TOOL"), 9429}, {FCC("VIEW"), 9457}, {FCC("SECT"), 9226}, {FCC("LIGH"), 9285}, {FCC("POVW"), 9337},
    {FCC("VCAM"), 9441}, {FCC("REND"), 9350}, {FCC("FILE"), 9271}, {FCC("HELP"), 9281},
};

// Every id used by kCommandGroupName and kCategories has its row here.
const XStringResource kStartupStrings[] = {
    {kCommandGroupName, L"3D commands", L"Commandes 3D"},
    {9429, L"&Tools", L"&Outils"},
    {9457, L"&View", L"&Affichage"},
    {9226, L"Cutting Plane", L"Plan de coupe"},
    {9285, L"Light", L"Lumière"},
    {9337, L"Points of View", L"Points de vue"},
    {9441, L"&Camera", L"&Caméra"},
    {9350, L"Render", L"Rendu"},
    {9271, L"&File", L"&Fichier"},
    {9281, L"&Help", L"&Aide"},
};

// Only the address of this byte matters: it serves as the module handle under which the strings
// are registered.
char g_startupStringsModule;

// Probes one id for the whole table: if the group name already resolves to this module, a repeated
// call registers nothing.
void JoinResourceChain() {
  HINSTANCE module = Qorl3DResourceHandle();
  if (xFindStringResourceHandle(kCommandGroupName) != module)
    xRegisterStringTable(module, kStartupStrings, sizeof kStartupStrings / sizeof kStartupStrings[0]);
}

// Stands below kStartupStrings because the variables of one file are initialised in order of
// definition.
[[maybe_unused]] const bool g_registered = [] {
  JoinResourceChain();
  return true;
}();

// The type of ".xsi" files, which the built-in parsers refuse with a notice.
constexpr unsigned int kXsiClass = FCC("XSI ");
constexpr unsigned int kXsiProperties = FILE_KIND_3D | FILE_PROP_READ | FILE_PROP_WRITE | FILE_PROP_COMMON;

// An ".xsi" type that is already present wins, which is why Init3DQorl calls this after
// RegisterIOPlugins.
void RegisterXsiType() {
  CFileExt record;
  if (fileGetFileExt(L".xsi", record)) return;
  record.Init();
  record.description = L"XSI Softimage files";
  record.extensions = L".xsi";
  record.classId = kXsiClass;
  record.properties = kXsiProperties;
  record.loader = FILE_CODE_KELVANE;
  record.saver = FILE_CODE_KELVANE;
  fileRegisterFile(record);
}

// Plain counters, as start-up runs on the thread that loads the libraries.
int g_startCount = 0;
C3DPreferencesSaver g_preferencesSaver = nullptr;

}  // namespace

HINSTANCE Qorl3DResourceHandle() { return reinterpret_cast<HINSTANCE>(&g_startupStringsModule); }

void Set3DPreferencesSaver(C3DPreferencesSaver saver) { g_preferencesSaver = saver; }

void Init3DQorl(unsigned int flags) {
  if (flags & QORL3D_JOIN_RESOURCES) JoinResourceChain();
  if (++g_startCount > 1) return;
  SetExportOptionsSheetHook(Show3DExportSheet);
  if (!(flags & QORL3D_NO_IO_PLUGINS)) {
    RegisterIOPlugins(FILE_KIND_3D, CXTString<wchar_t>());
    RegisterXsiType();
  }
  if (!(flags & QORL3D_NO_COMMAND_NAMES)) {
    CCommandMgr::RegisterGroupName(kCommandGroup, kCommandGroupName);
    for (const CategoryName& c : kCategories) CCommandMgr::RegisterCategoryName(c.code, c.stringId);
  }
}

void Close3DQorl(unsigned int flags) {
  // A close without a start has nothing to undo.
  if (g_startCount == 0) return;
  // Tests the count before the decrement: from 2 it drops to 1 and returns, from 1 it drops to 0
  // and the tear-down follows.
  if (g_startCount-- != 1) return;
  if (g_preferencesSaver != nullptr) g_preferencesSaver();
  // Only the flags of this call decide; those given to Init3DQorl are not remembered.
  if (!(flags & QORL3D_NO_IO_PLUGINS)) FreeIOPlugins(FILE_KIND_3D);
}
