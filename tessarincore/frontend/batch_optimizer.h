// CBatchOptimizer: one batch. It turns the batch settings into a batch job,
// opens the batch log, collects the source files and, for each, loads the
// scene through the load callback, prepares it, reduces it with a scene
// optimizer of its own to each requested level and writes every level
// through the save callback. Progress texts go to the progress callback as
// code 2052 (a TessorProgressInfo of state 7, a log line, or 8, a status
// text); the default callbacks read and write through the scene I/O driver
// and write the texts to the batch log. Sheets and hosts derive from it and
// replace what they need. The batch runs on the calling thread.
#pragma once

#include "platform/win32/user_types.h"
#include "qorltools/files/batch_info.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/runtime/xstring.h"
#include "tessarincore/decimation/tessor_progress.h"
#include "tessarincore/frontend/batch_files.h"
#include "tessarincore/frontend/batch_options.h"
#include "tessarincore/frontend/batch_results.h"
#include "tessarincore/frontend/batch_rules.h"

class C3DScene;
class CFileNameSpec;
class CSceneImportOptions;
class CSceneExportOptions;
class CSceneOptimizer;

// The states a batch announces, with the data that goes with each.
enum _BatchState : unsigned int {
  BATCH_STATE_BEGIN = 1,             // bool*: rebuild the job from the settings (true on entry)
  BATCH_STATE_LOG_OPENING = 2,       // const CXTString<wchar_t>*: the log path
  BATCH_STATE_LOG_DONE = 3,
  BATCH_STATE_COLLECTING = 4,
  BATCH_STATE_FILE_BEGIN = 5,        // the current file is set
  BATCH_STATE_FILE_LOADED = 6,       // non-null when a scene was read
  BATCH_STATE_PREPARING = 7,
  BATCH_STATE_PREPARED = 8,
  BATCH_STATE_OPTIMIZER_SETUP = 9,
  BATCH_STATE_OPTIMIZER_READY = 10,
  BATCH_STATE_MAGIC_BEGIN = 11,
  BATCH_STATE_MAGIC_END = 12,
  BATCH_STATE_WRITING = 13,          // null before; after, non-null when the write succeeded
  BATCH_STATE_FILE_END = 15,
  BATCH_STATE_END = 16,
};
using BatchState = unsigned int;

// Answers the converted scene, or null with an error text.
using BatchLoadCallback = C3DScene* (*)(const CXTString<wchar_t>& path, CSceneImportOptions& options,
                                        CXTString<wchar_t>& errorText, void* user);
// With cleanup false writes scene to file and answers success; with cleanup
// true it is the end-of-file notice, which releases the scene when one is
// given, and answers true.
using BatchSaveCallback = bool (*)(bool cleanup, const CFileNameSpec& file, CSceneExportOptions& options,
                                   C3DScene* scene, CXTString<wchar_t>& errorText, void* user);

class CBatchOptimizer {
 public:
  // options must outlive the engine.
  CBatchOptimizer(const BatchTessorOptions& options, HWND parent);
  CBatchOptimizer(const CBatchOptimizer&) = delete;
  CBatchOptimizer& operator=(const CBatchOptimizer&) = delete;
  // Writes the pending log line and closes the log.
  virtual ~CBatchOptimizer();

  // Whether to cancel: never while any option flag is set; otherwise while
  // Escape is down.
  virtual bool CheckCancel();
  virtual void OnBatchStateChanged(BatchState state, void* data);
  // Keeps text as the pending log line, writing the previous one when it
  // differs (replace is not used here).
  virtual void Log(const CXTString<wchar_t>& text, bool replace);
  // The whole batch; sheets show themselves first.
  virtual bool Batch();

 protected:
  virtual bool DoBatch();

 public:
  void SetLoadCallback(BatchLoadCallback callback) { m_load = callback; }
  void SetSaveCallback(BatchSaveCallback callback) { m_save = callback; }
  void SetProgressCallback(TessorProgressCallback callback) { m_progress = callback; }
  void SetCallbackData(void* user) { m_user = user; }
  // The one observer of the per-file results (none by default).
  void SetResultObserver(BatchResultObserver observer) { m_observer = std::move(observer); }
  // The record of the file being worked on (of the last one after the
  // batch).
  const BatchFileResult& GetCurrentFileResult() const { return m_result; }
  // Copies bag into the options' settings.
  void SetSettingsData(const CCustomData& bag);
  void SetBatchState(BatchState state, void* data);

  BatchState GetBatchState() const { return m_state; }
  CXTString<wchar_t> GetCurrentOptimizedFilePath() const { return m_currentFile; }
  unsigned int GetFlags() const { return m_options->GetFlags(); }
  CStdioFileEx* GetLogFile() const { return m_log.GetFile(); }
  const CBatchLogFile& GetBatchLog() const { return m_log; }
  HWND GetParentWindow() const { return m_parent; }
  CCustomData* GetSettingsData() const { return m_options->GetSettingsData(); }
  void* GetCallbackData() const { return m_user; }

  // The job, rebuilt from the settings first when asked.
  BatchInfo& GetBatchInfoHelper(bool rebuild);
  // State 1, then the job rebuilt when the state's answer asks for it.
  void InitBeforeBatch();
  bool FileMatch(const CXTString<wchar_t>& path) const;
  bool LoadFiles(const CXTString<wchar_t>& folder);
  void InitOutputFormatParams(const CFileNameSpec& source);
  unsigned int GetOutputClass() const { return m_outputClass; }
  unsigned int GetSourceClass() const { return m_sourceClass; }
  // Loads, reduces and writes each file; false only when a merge step was
  // cancelled.
  bool LoadFileToCallback(const CXStringArrayW& files);
  bool SaveScene(bool cleanup, const CXTString<wchar_t>& source, C3DScene* scene, int levelIndex,
                 double percentage, int levelCount);
  // Whether this batch wrote the file (compared in lower case).
  bool IsProducedFile(const CXTString<wchar_t>& path) const;
  // The level being reduced or written: its index in the output names (0
  // for the unreduced scene and before the first level of a file) and its
  // optimisation percentage.
  int GetCurrentLevelIndex() const { return m_levelIndex; }
  double GetCurrentLevelPercentage() const { return m_levelPercentage; }

  static C3DScene* DefaultLoadSceneCallback(const CXTString<wchar_t>& path, CSceneImportOptions& options,
                                            CXTString<wchar_t>& errorText, void* user);
  static bool DefaultSaveSceneCallback(bool cleanup, const CFileNameSpec& file, CSceneExportOptions& options,
                                       C3DScene* scene, CXTString<wchar_t>& errorText, void* user);
  static bool DefaultProgressCallback(unsigned int code, const TessorProgressInfo& info, void* user);

 protected:
  // A batch text: a log line (state 7) or a status text (state 8).
  void SendText(const CXTString<wchar_t>& text, TessorProgressInfo::LogLevel level, bool replace,
                TessorProgressInfo::ProgressState state = TessorProgressInfo::PROGRESS_LOG);
  void SendCode(unsigned int code);
  // Tells the result observer of a step of the current file.
  void Notify(BatchResultEvent event);
  // Records an error text of the batch or of its optimizer in the current
  // file's result, with the stage the batch is at.
  void RecordError(const CXTString<wchar_t>& text);
  // The optimizer's progress, relayed to the progress callback after its
  // errors are recorded.
  static bool RelayProgress(unsigned int code, const TessorProgressInfo& info, void* user);
  void SetCurrentLevel(int index, double percentage) { m_levelIndex = index, m_levelPercentage = percentage; }
  // The file's reduction from its prepared scene; false when a merge was
  // cancelled.
  bool ReduceFile(const CXTString<wchar_t>& path, C3DScene* scene, const BatchReductionSettings& settings);
  // The multiresolution output of the fixed or spaced levels: one file
  // holding every level down to the lowest one asked.
  void WriteMultiresolutionLevels(const CXTString<wchar_t>& path, CSceneOptimizer& optimizer,
                                  const BatchReductionSettings& settings, const std::vector<double>& ratios);
  // Removes the channels that are not kept and runs the merges; false when
  // a merge was cancelled.
  bool PrepareScene(C3DScene& scene, const BatchReductionSettings& settings);
  // The export flags saved for the output format.
  unsigned long long SavedExportFlags() const;

  const BatchTessorOptions* m_options;
  BatchState m_state = 0;
  BatchSaveCallback m_save;
  BatchLoadCallback m_load;
  TessorProgressCallback m_progress;
  void* m_user;
  CXTString<wchar_t> m_currentFile;
  CBatchLogFile m_log;
  BatchInfo m_job;
  CXStringSetW m_patterns;
  CXStringSetW m_produced;
  // What the batch running now wrote (lower case): never replaced by
  // another of its outputs.
  CXStringSetW m_writtenThisRun;
  HWND m_parent;
  unsigned int m_outputMode = 0;
  unsigned int m_outputClass = 0;
  unsigned int m_sourceClass = 0;
  int m_levelIndex = 0;
  double m_levelPercentage = 0;
  // The files of the list being worked through (lower case), never
  // overwritten unless this batch wrote them.
  const CXStringSetW* m_sources = nullptr;
  BatchResultObserver m_observer;
  BatchFileResult m_result;
  // The level file being written, named by a write error.
  CXTString<wchar_t> m_writing;
};

// Runs the batch; the application's help becomes "Tessarin.chm" in the
// application folder.
bool DoBatchOptimization(CBatchOptimizer& batch);
