// TessarinApp, the stand-alone program. It starts the four libraries,
// reads its command line into batch settings and, when they ask for a
// batch, runs it without any window of its own and ends; otherwise, on a
// display, it opens its main dialog, then the optimizer window on the scene
// file named on its command line and on an empty scene for each "-dde"
// (where "Save..." writes the result), and ends when the main dialog is
// closed. "-version" prints the banner first. Without a display, a run
// that only prints the banner or stores the Maya bridge's path ends there.
//
// A command-line batch prints one line per file and written level with the
// triangle counts reached, then a summary per level, and ends with a status
// a script can test: 0 when every file was read and every level written, 1
// when a file failed (each failure has a line on standard error), 2 when
// nothing could be run (a refused option, no file to read).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "3dqorl/scene/library_startup.h"
#include "3dqorl/scene/scene.h"
#include "bitmapqorl/bitmaps/bitmap_library.h"
#include "platform/win32/display.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_system.h"
#include "qorltools/files/replacing_file.h"
#include "qorltools/runtime/large_block.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/runtime/xthread.h"
#include "qorltools/runtime/xplatform.h"
#include "qorltools/runtime/xstring.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/app_services.h"
#include "qorltools/services/custom_thread.h"
#include "qorltools/services/log_file.h"
#include "tessarincore/frontend/batch_files.h"
#include "tessarincore/frontend/batch_optimizer.h"
#include "tessarincore/frontend/batch_options.h"
#include "tessarincore/frontend/batch_sheet.h"
#include "tessarincore/frontend/optimizer_session.h"
#include "tessarincore/frontend/tessarin_object_creator.h"
#include "3dqorl/scene/scene_io.h"
#include "tessarincore/frontend/tessarin_library.h"
#include "tessarinapp/main_dialog.h"
#include "tessarinapp/tessarin_app.h"
#include "platform/win32/window_messages.h"

namespace {

std::string Narrow(const CXTString<wchar_t>& text) { return xHostPath(text); }

// Why a log file cannot be opened for writing: a folder in its place, or
// what stands in the way of its folder.
CXTString<wchar_t> LogFileProblem(const CXTString<wchar_t>& path) {
  if (fileIsDirectory(path, true)) return path + L" is a folder, not a file.";
  const CXTString<wchar_t> problem = BatchFolderProblem(fileStripName(path));
  return problem.IsEmpty() ? CXTString<wchar_t>(L"the file cannot be created.") : problem;
}

// "1 triangle", "2 triangles".
std::string Triangles(unsigned long long n) { return std::to_string(n) + (n == 1 ? " triangle" : " triangles"); }

// What one level of the batch read and wrote, over every file.
struct LevelTotals {
  double percentage = 0;
  bool multiresolution = false;  // written as multiresolution files, down to this level
  unsigned long long in = 0;
  unsigned long long out = 0;
  unsigned long long full = 0;  // multiresolution files: their full level
};

// How a level is named on the terminal: its number and percentage, or the
// unreduced scene.
std::string LevelName(int index, double percentage) {
  if (index <= 0) return "unreduced";
  return "level " + std::to_string(index) + ", reduced by " + std::to_string(int(percentage)) + " %";
}

// The batch of the command line: the batch sheet, which runs at once
// without showing itself, reporting on the terminal from the batch's record
// of each file as it goes. Counts are in triangles (a face of n corners
// counts n - 2), the unit the reduction works in. Every error of the batch
// goes to standard error with the file it concerns; on a terminal a
// progress line shows how far the level being reduced has come.
class CTerminalBatch : public CBatchSheet {
 public:
  explicit CTerminalBatch(const BatchTessorOptions& options)
      : CBatchSheet(options, nullptr), m_tty(isatty(STDOUT_FILENO) != 0) {
    SetProgressCallback(&Progress);
    SetCallbackData(this);
    SetResultObserver([this](BatchResultEvent event, const BatchFileResult& file) { OnResult(event, file); });
  }

  int Files() const { return m_files; }
  int FailedFiles() const { return m_failedFiles; }
  int Outputs() const { return m_outputs; }
  unsigned long long TrianglesIn() const { return m_trianglesIn; }
  // By level and percentage: a MagicTessor batch finds one percentage per
  // file, and each is told apart.
  using LevelKey = std::pair<int, double>;
  const std::map<LevelKey, LevelTotals>& Levels() const { return m_levels; }

  // A batch log that cannot be opened costs the log, never the batch: it is
  // said once, and no file counts as failed for it.
  void OnBatchStateChanged(BatchState state, void* data) override {
    CBatchSheet::OnBatchStateChanged(state, data);
    if (state == BATCH_STATE_LOG_OPENING && data != nullptr) {
      m_logPath = *static_cast<const CXTString<wchar_t>*>(data);
    } else if (state == BATCH_STATE_LOG_DONE && !GetBatchLog().IsOpen()) {
      ClearProgress();
      std::fprintf(stderr, "%s: the batch log cannot be opened, the batch goes on without it: %s\n",
                   Narrow(m_logPath).c_str(), Narrow(LogFileProblem(m_logPath)).c_str());
      std::fflush(stderr);
    }
  }

 private:
  void OnResult(BatchResultEvent event, const BatchFileResult& file) {
    switch (event) {
      case BATCH_RESULT_BEGIN:
        ++m_files;
        m_fileFailed = false;
        break;
      case BATCH_RESULT_READ:
        m_trianglesIn += file.triangles;
        ClearProgress();
        std::printf("%s: %s\n", Narrow(file.path).c_str(), Triangles(file.triangles).c_str());
        std::fflush(stdout);
        break;
      case BATCH_RESULT_LEVEL: {
        const BatchLevelResult& written = file.levels.back();
        ++m_outputs;
        LevelTotals& level = m_levels[{written.index, written.percentage}];
        level.percentage = written.percentage;
        level.in += file.triangles;
        ClearProgress();
        if (written.multiresolution) {
          level.multiresolution = true;
          level.out += written.lowest;
          level.full += written.full;
          // A file that opens below its full level (at the level a
          // similarity search found) says at which.
          std::string opening;
          if (written.opening != written.full) opening = ", opening at " + std::to_string(written.opening);
          std::printf("  -> %s: every level from %llu triangles (full) down to %llu%s (reduced by %d %%)\n",
                      Narrow(written.file).c_str(), written.full, written.lowest, opening.c_str(),
                      int(written.percentage));
        } else {
          level.out += written.triangles;
          std::printf("  -> %s: %s (%s)\n", Narrow(written.file).c_str(), Triangles(written.triangles).c_str(),
                      LevelName(written.index, written.percentage).c_str());
        }
        if (!written.leftOut.IsEmpty()) std::printf("     %s\n", Narrow(written.leftOut).c_str());
        std::fflush(stdout);
        break;
      }
      case BATCH_RESULT_ERROR: {
        CXTString<wchar_t> reason = file.error;
        reason.Replace(L"\r", L"");
        reason.Replace(L"\n", L" ");
        reason.Trim();
        if (reason.IsEmpty()) reason = L"no reason was given";
        if (file.errorStage == BATCH_ERROR_READ) {
          Report(file.errorFile, L"cannot be read: " + reason);
        } else if (file.errorStage == BATCH_ERROR_WRITE) {
          Report(file.errorFile, L"cannot be written: " + reason);
        } else {
          Report(file.errorFile, reason);
        }
        break;
      }
      case BATCH_RESULT_END:
        ClearProgress();
        if (file.read && file.levels.empty() && !file.Failed()) Report(file.path, L"no level was written");
        break;
    }
  }

  static bool Progress(unsigned int code, const TessorProgressInfo& info, void* user) {
    auto& self = *static_cast<CTerminalBatch*>(user);
    const bool answer = BatchProgressCallback(code, info, user);
    // Reports of the engine's worker threads carry nothing for the terminal.
    if (CXThread::GetCurrentThreadID() != info.GetMainOptimizerThreadID()) return answer;
    if (code == TESSOR_CODE_SET_POS) self.ShowProgress(info);
    return answer;
  }

  // A line on standard error; the current file counts as failed, once.
  void Report(const CXTString<wchar_t>& file, const CXTString<wchar_t>& text) {
    ClearProgress();
    std::fprintf(stderr, "%s: %s\n", Narrow(file).c_str(), Narrow(text).c_str());
    std::fflush(stderr);
    if (!m_fileFailed) ++m_failedFiles;
    m_fileFailed = true;
  }

  // The progress line of the level being reduced, rewritten in place; only
  // on a terminal.
  void ShowProgress(const TessorProgressInfo& info) {
    if (!m_tty || info.GetMax() <= 0) return;
    const int percent = int(std::min<long long>(100, 100LL * std::max(0, info.GetPos()) / info.GetMax()));
    if (percent == m_shownPercent) return;
    m_shownPercent = percent;
    const int index = GetCurrentLevelIndex();
    const std::string what = index > 0 ? LevelName(index, GetCurrentLevelPercentage()) : "similarity search";
    std::printf("\r  %s, %s: %d %%\033[K", Narrow(fileStripPath(GetCurrentOptimizedFilePath(), false)).c_str(),
                what.c_str(), percent);
    std::fflush(stdout);
  }

  void ClearProgress() {
    if (m_shownPercent < 0) return;
    m_shownPercent = -1;
    std::printf("\r\033[K");
    std::fflush(stdout);
  }

  const bool m_tty;
  CXTString<wchar_t> m_logPath;
  int m_files = 0;
  int m_failedFiles = 0;
  int m_outputs = 0;
  bool m_fileFailed = false;
  unsigned long long m_trianglesIn = 0;
  int m_shownPercent = -1;
  std::map<LevelKey, LevelTotals> m_levels;
};

int RunBatch(const BatchTessorOptions& options) {
  const auto start = std::chrono::steady_clock::now();
  CTerminalBatch batch(options);
  const bool ran = DoBatchOptimization(batch);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%d file%s, %d failed, %d output%s, %s read; %.2f s\n", batch.Files(),
              batch.Files() == 1 ? "" : "s", batch.FailedFiles(), batch.Outputs(), batch.Outputs() == 1 ? "" : "s",
              Triangles(batch.TrianglesIn()).c_str(), seconds);
  for (const auto& [key, level] : batch.Levels()) {
    const int index = key.first;
    if (level.multiresolution) {
      std::printf("  every level down to a reduction by %d %%: %s in, %llu (full) down to %llu out\n",
                  int(level.percentage), Triangles(level.in).c_str(), level.full, level.out);
    } else {
      std::printf("  %s: %s in, %llu out\n", LevelName(index, level.percentage).c_str(),
                  Triangles(level.in).c_str(), level.out);
    }
  }
  std::fflush(stdout);
  if (!ran || batch.Files() == 0) {
    const CXTString<wchar_t> folder = options.GetCurrentFolder();
    std::string where;
    if (!folder.IsEmpty())
      where = " in " + Narrow(folder) + (fileIsDirectory(folder, true) ? "" : " (there is no such folder)");
    std::fprintf(stderr, "TessarinApp: no scene file was found to reduce%s\n", where.c_str());
    return 2;
  }
  return batch.FailedFiles() == 0 ? 0 : 1;
}

bool HasArgument(int argc, wchar_t** argv, const wchar_t* name) {
  for (int i = 1; i < argc; ++i)
    if (CXTString<wchar_t>(argv[i]).CompareNoCase(name) == 0) return true;
  return false;
}

// Whether the command line only asks for what is done while it is read:
// the banner ("-version") or the Maya bridge's path ("-conf-maya PATH"),
// with at most the options that change nothing else. Such a run needs no
// window to have done its work.
bool OnlySettingsWithoutWindow(int argc, wchar_t** argv) {
  bool done = false;
  for (int i = 1; i < argc; ++i) {
    const CXTString<wchar_t> arg(argv[i]);
    if (arg.CompareNoCase(L"-version") == 0) {
      done = true;
    } else if (arg.CompareNoCase(L"-conf-maya") == 0 && i + 1 < argc) {
      done = true;
      ++i;
    } else if (arg.CompareNoCase(L"-logfile") == 0 && i + 1 < argc) {
      ++i;
    } else if (arg.CompareNoCase(L"-noui") != 0 && arg.CompareNoCase(L"-logwindow-preventclose") != 0) {
      return false;
    }
  }
  return done;
}

// "-logfile" opens the process log while the command line is read; one that
// cannot be opened is said, and the program goes on without it.
void ReportProcessLog(int argc, wchar_t** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (CXTString<wchar_t>(argv[i]).CompareNoCase(L"-logfile") != 0) continue;
    if (IsLogFileEnabled()) return;
    const CXTString<wchar_t> path = argv[i + 1];
    std::fprintf(stderr,
                 "TessarinApp: -logfile %s: the log file cannot be opened, the program goes on without it: %s\n",
                 Narrow(path).c_str(), Narrow(LogFileProblem(path)).c_str());
    return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // An interrupted or limited write leaves no temporary file behind.
  InstallTemporaryFileCleanup();
  // The reader's growing lists and the engine's temporaries are freed
  // while the reduction's structures are held: mapped apart, their pages
  // go back to the system at once.
  xMapHeapBlocksFrom(size_t(1) << 20);
  std::setlocale(LC_ALL, "");
  // The arguments as wide text; names keep their bytes.
  std::vector<CXTString<wchar_t>> wide;
  std::vector<wchar_t*> wargv;
  wide.reserve(size_t(argc));
  for (int i = 0; i < argc; ++i) wide.push_back(xFromHostName(argv[i]));
  for (auto& w : wide) wargv.push_back(const_cast<wchar_t*>(static_cast<const wchar_t*>(w)));
  wargv.push_back(nullptr);

  // The profile, the libraries and the services they reach in a program.
  CTessarinApp app;
  app.StartUp();

  int status = 0;
  {
    CCustomData settings;
    BatchTessorOptions options(settings, BATCH_OWNS_SCENE | BATCH_COMMAND_LINE | BATCH_NO_SHEET);
    const bool batch = options.InitFromCommandLine(argc, wargv.data());
    // The banner of "-version" has no line end of its own.
    if (HasArgument(argc, wargv.data(), L"-version")) std::printf("\n");
    std::fflush(stdout);
    ReportProcessLog(argc, wargv.data());
    if (!options.GetCommandLineRefusal().IsEmpty()) {
      // Nothing runs on a mistaken value.
      std::fprintf(stderr, "TessarinApp: %s\n", Narrow(options.GetCommandLineRefusal()).c_str());
      status = 2;
    } else if (batch) {
      // With a user interface the progress window shows on the display
      // when there is one.
      const char* name = std::getenv("DISPLAY");
      const bool window = !(options.GetFlags() & BATCH_NO_UI) && name != nullptr && *name != '\0' && OpenDisplay(name);
      status = RunBatch(options);
      if (window) CloseDisplay();
    } else {
      // No batch: the program's place is its main dialog, on a display,
      // the banner of "-version" printed first; without one, the banner or
      // the bridge's path alone is all the run was for.
      const bool display = std::getenv("DISPLAY") != nullptr && *std::getenv("DISPLAY") != '\0';
      if (!display && OnlySettingsWithoutWindow(argc, wargv.data())) {
        status = 0;
      } else if (!display) {
        std::fprintf(stderr,
                     "TessarinApp: the main window needs a display (DISPLAY is not set); these options run a batch "
                     "without one:\n%s",
                     Narrow(BatchTessorOptions::GetCommandLineHelp()).c_str());
        status = 2;
      } else if (!OpenDisplay(std::getenv("DISPLAY"))) {
        std::fprintf(stderr, "TessarinApp: the display %s cannot be opened\n", std::getenv("DISPLAY"));
        status = 2;
      } else {
        status = app.RunInteractive(argc, wargv.data());
        CloseDisplay();
      }
    }
  }

  app.ShutDown();
  return status;
}
