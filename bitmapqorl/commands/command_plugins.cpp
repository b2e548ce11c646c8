/*
 * Finds shared libraries in a folder, runs the entry point of each and keeps the commands they
 * create. LoadPlugins drives the work: PluginFiles lists the paths, LoadPlugin turns a path into a
 * record, the group filter thins out its commands, and the remaining ones go to the manager if one
 * is given. The records stay in m_plugins, which GetSortedCommand reads. ReleasePlugins has to run
 * before the destructor if the commands are to be deleted and the modules freed.
 */
#include "bitmapqorl/commands/command_plugins.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bitmapqorl/commands/command_mgr.h"
#include "bitmapqorl/commands/qorl_command.h"
#include "platform/mfc/wnd.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/services/io_plugins.h"

namespace {

using String = CXTString<wchar_t>;

// The plug-in files of a folder in name order: regular files ending in
// ".so" (the checks of the application services come when each loads).
std::vector<std::wstring> PluginFiles(const String& folder) {
  std::vector<std::wstring> files;
  const std::filesystem::path root(static_cast<const wchar_t*>(folder));
  if (root.empty() || !root.is_absolute()) return files;
  std::error_code error;
  // increment clears the error code when it succeeds, so an entry whose type can't be read is
  // skipped without ending the scan. A folder that can't be opened gives an empty list, not an
  // exception.
  for (std::filesystem::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    const std::filesystem::path& path = it->path();
    if (path.extension() != ".so" || !it->is_regular_file(error)) continue;
    files.push_back(path.wstring());
  }
  // Directory order is unspecified, so the sort is what makes the load order repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

int CompareNames(CQorlCommand* a, CQorlCommand* b) {
  const String na = CleanText(a->GetName());
  const String nb = CleanText(b->GetName());
  return na.CompareNoCase(static_cast<const wchar_t*>(nb));
}

}  // namespace

CCommandPluginLoader::~CCommandPluginLoader() {
  // Records left behind are freed, not released: their modules stay.
  for (int i = 0; i < m_plugins.GetSize(); ++i) delete m_plugins[i];
  m_plugins.RemoveAll(false);
}

CommandPluginInfo* CCommandPluginLoader::LoadPlugin(const CXTString<wchar_t>& path) {
  _PluginInfo loaded;
  // The leading :: picks the service function; the method of the same name would hide it.
  if (!::LoadPlugin(path, COMMAND_PLUGIN_ENTRY, loaded) || loaded.entry == nullptr) return nullptr;
  auto* record = new CommandPluginInfo;
  record->path = path;
  const auto entry = reinterpret_cast<InitCommandPluginFunction>(loaded.entry);
  // An entry that answers success but adds no commands is treated like a failure.
  if (entry(record) != 0 && record->commands.GetSize() > 0) {
    record->module = loaded.module;
    return record;
  }
  // Not tried again in this process; commands an entry that failed may
  // have added are not its host's to delete.
  FreePlugin(loaded.module, COMMAND_PLUGIN_ENTRY, true);
  record->commands.RemoveAll(false);
  delete record;
  return nullptr;
}

void CCommandPluginLoader::ReleasePlugin(CommandPluginInfo* plugin) {
  if (plugin == nullptr) return;
  // The commands go first, because their destructors are code inside the module freed below.
  for (int i = 0; i < plugin->commands.GetSize(); ++i) delete plugin->commands[i];
  plugin->commands.RemoveAll(false);
  FreePlugin(plugin->module, COMMAND_PLUGIN_ENTRY, false);
  delete plugin;
}

int CCommandPluginLoader::LoadPlugins(const CXTString<wchar_t>& folder, unsigned int group, CCommandMgr* manager) {
  for (const std::wstring& file : PluginFiles(folder)) {
    CommandPluginInfo* record = LoadPlugin(String(file.c_str()));
    if (record == nullptr) continue;
    // i advances only past a kept command: RemoveAt moves the next one into the freed place.
    for (int i = 0; i < record->commands.GetSize();) {
      CQorlCommand* command = record->commands[i];
      command->OnInitAccess();
      if (group != 0 && command->GetGroup() != group) {
        delete command;
        record->commands.RemoveAt(i);
        continue;
      }
      if (manager != nullptr) manager->AddCommand(command, AfxGetResourceHandle());
      ++i;
    }
    if (record->commands.GetSize() == 0) {
      ReleasePlugin(record);
      continue;
    }
    m_plugins.Add(record, 1);
  }
  // Counts the plug-ins of earlier calls too, since the list isn't cleared at the start.
  return m_plugins.GetSize();
}

void CCommandPluginLoader::ReleasePlugins() {
  for (int i = 0; i < m_plugins.GetSize(); ++i) ReleasePlugin(m_plugins[i]);
  m_plugins.RemoveAll(false);
}

CQorlCommand** CCommandPluginLoader::GetSortedCommand(int& count) const {
  count = 0;
  for (int i = 0; i < m_plugins.GetSize(); ++i) count += m_plugins[i]->commands.GetSize();
  if (count == 0) return nullptr;
  auto** sorted = new CQorlCommand*[size_t(count)];
  int n = 0;
  for (int i = 0; i < m_plugins.GetSize(); ++i)
    for (int j = 0; j < m_plugins[i]->commands.GetSize(); ++j) sorted[n++] = m_plugins[i]->commands[j];
  // Commands with equal names keep their load order.
  std::stable_sort(sorted, sorted + count, [](CQorlCommand* a, CQorlCommand* b) { return CompareNames(a, b) < 0; });
  return sorted;
}
