// Command plug-ins: shared libraries ("*.so") of the program's plug-ins
// folder that create command objects for the host frame. A plug-in exports
// "KelvaneGetPluginVersion" (no arguments, answering 0x50000) and
// "InitCommandPlugin" (int (CommandPluginInfo*)), which appends commands
// made with new to the record's array and answers non-zero on success; the
// host deletes them. Libraries pass the application services' checks before
// they are loaded (a regular file in a folder no one else may write, both
// functions defined); a relative or empty folder loads nothing, so nothing
// is ever taken from the working directory.
#pragma once

#include "platform/win32/windows_types.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xstring.h"

class CCommandMgr;
class CQorlCommand;

inline constexpr char COMMAND_PLUGIN_ENTRY[] = "InitCommandPlugin";

// The record a plug-in's entry point fills; its layout is shared with
// plug-ins.
struct CommandPluginInfo {
  CXArray<CQorlCommand*> commands{true};  // owned by the loader after the call
  CXTString<wchar_t> path;                // set before the call
  HINSTANCE module = nullptr;             // set after a successful call
};

using InitCommandPluginFunction = int (*)(CommandPluginInfo*);

class CCommandPluginLoader {
 public:
  CCommandPluginLoader() = default;
  CCommandPluginLoader(const CCommandPluginLoader&) = delete;
  CCommandPluginLoader& operator=(const CCommandPluginLoader&) = delete;
  // Frees the list; the plug-ins are released by ReleasePlugins.
  virtual ~CCommandPluginLoader();

  // Loads every plug-in of the folder, in name order, and keeps the
  // commands of the group (every group for 0), registering them with the
  // manager when one is given. The number of plug-ins kept.
  int LoadPlugins(const CXTString<wchar_t>& folder, unsigned int group, CCommandMgr* manager);
  void ReleasePlugins();

  int GetPluginNumber() const { return m_plugins.GetSize(); }
  // Indices outside the lists raise the foundation's invalid-argument
  // exception.
  int GetCommandNbr(int plugin) const { return m_plugins[plugin]->commands.GetSize(); }
  CQorlCommand* GetCommand(int plugin, int index) const { return m_plugins[plugin]->commands[index]; }
  HINSTANCE GetInstance(int plugin) const { return m_plugins[plugin]->module; }
  // Every plug-in command, sorted by name without '&' and without case: a
  // new array for FreeSortedCommand; null with count 0 when there is none.
  CQorlCommand** GetSortedCommand(int& count) const;
  static void FreeSortedCommand(CQorlCommand** commands) { delete[] commands; }

 protected:
  CommandPluginInfo* LoadPlugin(const CXTString<wchar_t>& path);
  void ReleasePlugin(CommandPluginInfo* plugin);

 private:
  CXArray<CommandPluginInfo*> m_plugins;
};
