// Reads arbitrary bytes as a frame's command parameter file: a manager with
// three commands loads it at its start and writes it at its end; a second
// manager reads what the first wrote and must write the same bytes. A
// malformed file is set aside, never read out of bounds.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "bitmapqorl/commands/command_mgr.h"
#include "bitmapqorl/commands/qorl_command.h"
#include "fuzz/fuzz_support.h"

namespace {

class FuzzCommand : public CQorlCommand {
 public:
  FuzzCommand(unsigned int commandClass, unsigned int id, unsigned int version)
      : m_id(FCC("FUZZ"), FCC("FUZZ"), commandClass, FCC("CATE"), id, version) {}
  CXTString<wchar_t> GetName() const override { return L"Fuzz"; }
  CCommandID GetCommandID() const override { return m_id; }

 private:
  CCommandID m_id;
};

const char kTarget[] = "fuzz_command_params";

fuzz::Bytes ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return fuzz::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One frame's life: the file is read at the start and written at the end;
// what the file holds afterwards.
fuzz::Bytes Run(const std::filesystem::path& folder, void (*change)(CCommandMgr&)) {
  FuzzCommand simple(FCC("SIMP"), 1, 1), tool(FCC("INTE"), 2, 1), dialog(FCC("DIAL"), 3, 2);
  CCommandMgr manager;
  manager.AddCommand(&simple, nullptr);
  manager.AddCommand(&tool, nullptr);
  manager.AddCommand(&dialog, nullptr);
  manager.InitCommands(xFromHostName(folder.string() + "/"), L"Fuzz.prefs");
  if (change != nullptr) change(manager);
  manager.RemoveCommands();
  return ReadAll(folder / "Fuzz.prefs");
}

fuzz::Bytes WrittenFile() {
  const std::filesystem::path& folder = fuzz::ProcessFolder(kTarget);
  std::filesystem::create_directories(folder);
  std::filesystem::remove(folder / "Fuzz.prefs");
  return Run(folder, [](CCommandMgr& m) {
    m.GetCommandById(1)->GetCustomData().SetUInt(FCC("LEVL"), 7);
    m.GetCommandById(3)->GetCustomData().SetString(FCC("NAME"), L"dialog");
    m.OpenCommand(2u, 0);
    m.CloseCommands(VALIDATE_CLOSE, 0);
  });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::WriteSeedsIfAsked([] { return std::vector<std::pair<std::string, fuzz::Bytes>>{{"file", WrittenFile()}}; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path file = fuzz::WriteInput(kTarget, "Fuzz.prefs", data, size);
  const std::filesystem::path folder = file.parent_path();
  const fuzz::Bytes first = Run(folder, nullptr);
  const fuzz::Bytes second = Run(folder, nullptr);
  if (first != second) __builtin_trap();
  std::filesystem::remove(folder / "Fuzz.prefs.bad");
  return 0;
}
