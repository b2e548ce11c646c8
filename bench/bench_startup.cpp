// Start-up of the stand-alone program, each run a new process: printing its
// version, and a level-0 batch on a mesh of about a thousand triangles,
// beside a program that links only the foundation library and an empty
// program (/bin/true). The time is the wall time from the start of the
// process to its end.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The folder of this program: the programs measured stand beside it.
std::string ProgramFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

// Runs the program to its end with its output thrown away and without a
// display; its exit status, -1 when it could not run or did not exit.
int Run(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "DISPLAY=", 8) != 0) envp.push_back(*e);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Measure(benchmark::State& state, const std::vector<std::string>& command, int expected) {
  if (!std::filesystem::exists(command[0])) {
    state.SkipWithError(("missing " + command[0]).c_str());
    return;
  }
  for (auto _ : state) {
    const int status = Run(command);
    if (status != expected) {
      state.SkipWithError(("exit status " + std::to_string(status)).c_str());
      return;
    }
  }
}

void BM_EmptyProgram(benchmark::State& state) { Measure(state, {"/bin/true"}, 0); }

void BM_FoundationOnly(benchmark::State& state) { Measure(state, {ProgramFolder() + "/startup_foundation"}, 0); }

void BM_ProgramVersion(benchmark::State& state) { Measure(state, {ProgramFolder() + "/TessarinApp", "-version"}, 0); }

// A level-0 batch of the 968-triangle reference mesh: read through the OBJ
// plug-in and run, nothing written (the batch ends with status 1, "no
// level was written").
void BM_ProgramLevel0(benchmark::State& state) {
  const std::string mesh = std::string(TESSARIN_SHARED_DATA) + "/meshes/suzanne.obj";
  if (!std::filesystem::exists(mesh)) {
    state.SkipWithError("no reference meshes");
    return;
  }
  const std::filesystem::path out = std::filesystem::temp_directory_path() / ("bench_startup_" + std::to_string(getpid()));
  std::filesystem::create_directories(out);
  Measure(state, {ProgramFolder() + "/TessarinApp", "-input-files", mesh, "-output-dir", out.string(), "-level1", "0", "-noui"},
          1);
  std::filesystem::remove_all(out);
}

BENCHMARK(BM_EmptyProgram)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FoundationOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProgramVersion)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProgramLevel0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
