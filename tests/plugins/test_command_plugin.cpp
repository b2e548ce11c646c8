// A command plug-in for the loader's tests, built in several variants:
//   TEST_COMMANDS_MIXED  two commands of group 'TEST' and one of 'OTHR'
//   TEST_COMMANDS_OTHER  one command of group 'OTHR' only
//   TEST_COMMANDS_EMPTY  success without a command
//   TEST_COMMANDS_FAIL   failure after adding a command
//   TEST_COMMANDS_VIEWER3D  two commands of the 3D viewer's group '3DCO'
//                        ('TRIA', which the optimizer window keeps, and
//                        'P3DC') and one of 'OTHR'
// Every command counts itself in a variable the tests read through
// "TestCommandPluginLiving".
#include "bitmapqorl/commands/command_plugins.h"
#include "bitmapqorl/commands/qorl_command.h"
#include "qorltools/runtime/fourcc.h"

namespace {

int g_living = 0;

class PluginCommand : public CQorlCommand {
 public:
  PluginCommand(unsigned int group, unsigned int id, const wchar_t* name) : m_group(group), m_id(id), m_name(name) {
    ++g_living;
  }
  ~PluginCommand() override { --g_living; }
  CXTString<wchar_t> GetName() const override { return m_name; }
  CCommandID GetCommandID() const override { return CCommandID(m_group, m_group, FCC("SIMP"), FCC("PLUG"), m_id, 1); }
  void OnInitAccess() override { GetAccess().SetOptions(0); }
  CommandResult OnApplyCommand() override { return CMD_OK; }

 private:
  unsigned int m_group;
  unsigned int m_id;
  const wchar_t* m_name;
};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int KelvaneGetPluginVersion() { return 0x50000; }

__attribute__((visibility("default"))) int TestCommandPluginLiving() { return g_living; }

__attribute__((visibility("default"))) int InitCommandPlugin(CommandPluginInfo* info) {
  if (info == nullptr) return 0;
#if defined(TEST_COMMANDS_MIXED)
  info->commands.Add(new PluginCommand(FCC("TEST"), FCC("PZOO"), L"&zoom"));
  info->commands.Add(new PluginCommand(FCC("OTHR"), FCC("POTH"), L"Other"));
  info->commands.Add(new PluginCommand(FCC("TEST"), FCC("PAPP"), L"Apply"));
  return 1;
#elif defined(TEST_COMMANDS_OTHER)
  info->commands.Add(new PluginCommand(FCC("OTHR"), FCC("POT2"), L"Elsewhere"));
  return 1;
#elif defined(TEST_COMMANDS_VIEWER3D)
  info->commands.Add(new PluginCommand(FCC("3DCO"), FCC("TRIA"), L"Triangulate"));
  info->commands.Add(new PluginCommand(FCC("3DCO"), FCC("P3DC"), L"Plug-in view"));
  info->commands.Add(new PluginCommand(FCC("OTHR"), FCC("POT3"), L"Elsewhere"));
  return 1;
#elif defined(TEST_COMMANDS_EMPTY)
  return 1;
#else
  static PluginCommand kept(FCC("TEST"), FCC("PFAI"), L"Failing");
  info->commands.Add(&kept);
  return 0;
#endif
}

}  // extern "C"
