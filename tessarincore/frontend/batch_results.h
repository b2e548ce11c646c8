// What a batch did with each file, as data: whether the file was read and
// its size, every level written with the file and the size it holds, and
// the error that stopped it with the stage where it came. The batch hands
// the record of the current file to one observer at each step, so that a
// front end reports from it as the batch goes.
#pragma once

#include <functional>
#include <vector>

#include "qorltools/runtime/xstring.h"

class C3DScene;

// One level written.
struct BatchLevelResult {
  int index = 0;            // 0: the unreduced scene
  double percentage = 0;    // the optimisation percentage
  CXTString<wchar_t> file;  // the file written
  // Triangles (a face of n corners counts n - 2) of the scene written; for
  // a multiresolution file, its full and its lowest level, and the level
  // it opens at.
  unsigned long long triangles = 0;
  bool multiresolution = false;
  unsigned long long full = 0;
  unsigned long long lowest = 0;
  unsigned long long opening = 0;
  // What the file's format does not keep of the scene, for the user; empty
  // when it keeps everything.
  CXTString<wchar_t> leftOut;
};

// Where an error came.
enum BatchErrorStage : int {
  BATCH_ERROR_NONE = 0,
  BATCH_ERROR_READ = 1,   // the file could not be read, or held nothing
  BATCH_ERROR_WRITE = 2,  // a level could not be written (the level's file named)
  BATCH_ERROR_FILE = 3,   // anything else while the file was worked on
};

struct BatchFileResult {
  CXTString<wchar_t> path;
  bool read = false;
  unsigned long long triangles = 0;  // of the scene read
  std::vector<BatchLevelResult> levels;
  // The last error of the file, with the file it names (the source, or the
  // level's file for a write).
  BatchErrorStage errorStage = BATCH_ERROR_NONE;
  CXTString<wchar_t> error;
  CXTString<wchar_t> errorFile;
  bool Failed() const { return errorStage != BATCH_ERROR_NONE; }
};

// The steps at which the observer is told.
enum BatchResultEvent : int {
  BATCH_RESULT_BEGIN = 0,  // a file is taken up
  BATCH_RESULT_READ = 1,   // it was read
  BATCH_RESULT_LEVEL = 2,  // a level was written: the last of levels
  BATCH_RESULT_ERROR = 3,  // an error came: errorStage, error, errorFile
  BATCH_RESULT_END = 4,    // the file is done
};

using BatchResultObserver = std::function<void(BatchResultEvent, const BatchFileResult&)>;

// The size of a scene in triangles (a face of n corners counts n - 2), so
// that polygon sources and triangulated results compare.
unsigned long long BatchSceneTriangles(C3DScene* scene);
// The face counts of the coarsest and the full level of a scene's
// multiresolution objects, and of the level a reader opens them at (an
// object with a magic target at its current level, the others at full);
// false when it holds none.
bool BatchMultiresolutionLevels(C3DScene* scene, unsigned long long& lowest, unsigned long long& full,
                                unsigned long long& opening);
