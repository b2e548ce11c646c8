// The pieces of the similarity search (CSceneOptimizer::
// MagicTessorOptimization) that stand on their own: the ratio bisection of
// one object with the built-in comparison and with the outside comparison
// program, the reading of that program's output, and the running of the
// program in a private temporary folder.
#pragma once

#include <functional>
#include <limits>
#include <string>

#include "qorltools/runtime/xstring.h"

// Search flags of MagicTessorOptimization.
enum : unsigned int {
  MAGICTESSOR_INCLUDE_LOCKED = 0x1,    // objects whose ratio is locked are searched too
  MAGICTESSOR_INCLUDE_HIDDEN = 0x2,    // hidden nodes are searched too
  MAGICTESSOR_SELECTED_ONLY = 0x4,     // only selected nodes
  MAGICTESSOR_EXTENDED_COMPARE = 0x20, // the comparison samples with 0x20087 instead of 0x20007
  MAGICTESSOR_COARSE = 0x100,
  MAGICTESSOR_NORMAL = 0x200,
  MAGICTESSOR_FINE = 0x400,
};

// The comparison options the search passes on.
inline unsigned int MagicTessorCompareOptions(unsigned int flags) {
  return (flags & MAGICTESSOR_EXTENDED_COMPARE) ? 0x20087u : 0x20007u;
}

// The bisection of one object's ratio with the built-in comparison.
struct CompareSearchState {
  double precision = 0.1;
  double step = 0.0;
  double target = 0.01;
  bool compareFlag = false;
  int loops = 0;
  double low = 0.0;
  double high = 1.0;
  double ratio = 0.2;
  double bestDistance = std::numeric_limits<double>::infinity();
  int n = 0;
  bool failed = false;
  bool cancelled = false;
  // Set when a cancel between two measures ended the search.
  bool interrupted = false;

  // The state of an object of n removable points.
  CompareSearchState(int removablePoints, unsigned int flags, double similarity);
  // Takes the distance measured at the current ratio; true while the search
  // goes on (ratio is then the next one to measure), false when it ended
  // (ratio is then the one found). A distance of +infinity fails.
  bool Advance(double distance);
};

// The bisection of one object's ratio with the comparison program.
struct MetroSearchState {
  CXTString<wchar_t> referenceFile;
  CXTString<wchar_t> reducedFile;
  double precision = 0.1;
  double target = 0.01;
  int loops = 0;
  double low = 0.0;
  double high = 1.0;
  double ratio = 0.3;
  double bestDistance = -1.0;
  int n = 0;
  bool failed = false;
  bool cancelled = false;
  bool interrupted = false;

  MetroSearchState(int removablePoints, unsigned int flags, double similarity);
  // As CompareSearchState::Advance (the program's distance).
  bool Advance(double distance);
};

// Runs a search state to its end: measure(ratio) gives the distance at a
// ratio, cancel() whether to stop between two measures (the state is then
// failed and cancelled). The ratio found, valid when neither failed nor
// cancelled is set.
template <class State>
double RunRatioSearch(State& state, const std::function<double(double)>& measure,
                      const std::function<bool()>& cancel) {
  for (;;) {
    const double d = measure(state.ratio);
    if (!state.Advance(d)) {
      if (state.failed && cancel) state.cancelled = cancel();
      break;
    }
    if (cancel && cancel()) {
      state.failed = state.cancelled = state.interrupted = true;
      break;
    }
  }
  return state.ratio;
}

// The number after "hausdorff distance:" in the program's output (compared
// without case); false when there is none.
bool ParseComparisonOutput(const std::string& output, double& distance);

// The comparison program: "metro" beside the application (the Windows name
// "metro.exe" is found as well); empty when missing.
CXTString<wchar_t> FindComparisonProgram();

// Runs program with the two files as its two arguments (no shell), its
// standard output and error gathered in output until it ends or cancel()
// answers true (the program is then killed). False when it could not be
// started, was cancelled or wrote nothing.
bool RunComparisonProgram(const CXTString<wchar_t>& program, const CXTString<wchar_t>& reference,
                          const CXTString<wchar_t>& reduced, std::string& output,
                          const std::function<bool()>& cancel);

// A folder of the temporary files of one search, readable by the user
// alone, removed with what is left in it at the end.
class MagicTessorTempFolder {
 public:
  MagicTessorTempFolder();
  ~MagicTessorTempFolder();
  MagicTessorTempFolder(const MagicTessorTempFolder&) = delete;
  MagicTessorTempFolder& operator=(const MagicTessorTempFolder&) = delete;
  bool IsValid() const { return !m_path.empty(); }
  const std::string& GetPath() const { return m_path; }
  // A new file's path in the folder, made from the base name of stem (the
  // folders and the extension dropped, unsafe characters replaced), the
  // suffix and ".stl"; created empty, exclusively. Empty on failure.
  std::string CreateFile(const CXTString<wchar_t>& stem, const char* suffix);

 private:
  std::string m_path;
};
