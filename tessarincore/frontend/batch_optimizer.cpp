#include "tessarincore/frontend/program_notices.h"
#include "tessarincore/frontend/batch_optimizer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/object_creator.h"
#include "3dqorl/resources/scene_string_ids.h"
#include "3dqorl/scene/host_scene_io.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_io.h"
#include "3dqorl/scene/scene_node.h"
#include "bitmapqorl/io2d/format_selection.h"
#include "platform/win32/virtual_keys.h"
#include "platform/win32/window_input.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/files/file_system.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/large_block.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/runtime/xthread.h"
#include "qorltools/services/progress.h"
#include "qorltools/services/worker_count.h"
#include "tessarincore/decimation/mr_object_properties.h"
#include "tessarincore/decimation/multiresolution_object.h"
#include "tessarincore/decimation/scene_optimizer.h"
#include "tessarincore/frontend/tessarin_library.h"
#include "tessarincore/frontend/tessarin_object_creator.h"
#include "tessarincore/frontend/tessarin_resources.h"
#include "tessarincore/multiresolution/mr_scene_io.h"

namespace {

constexpr unsigned int kJtkfClass = FCC("JTKF");
constexpr unsigned int kMayaClass = FCC("MAYA");
constexpr int kShownPathChars = 50;
// Scene I/O driver flags: reading; writing silently without saved
// parameters.
constexpr unsigned int kReadFlags = 1;
constexpr unsigned int kWriteFlags = 10;
constexpr unsigned int kImportForUpdate = 0x1000000;
constexpr unsigned long long kExportUpdate = 0x80000000ull;
// MagicTessor's similarity presets, lightest first.
constexpr double kSimilarityPresets[4] = {0.02, 0.01, 0.005, 0.002};

CXTString<wchar_t> Lower(const CXTString<wchar_t>& text) {
  CXTString<wchar_t> lower = text;
  lower.MakeLower();
  return lower;
}

// Points and faces (as triangles) of every geometric object of the scene;
// triangles, when given, is the scene's count of them taken already.
void CountScene(C3DScene& scene, int& points, int& faces, const unsigned long long* triangles = nullptr) {
  points = 0;
  C3DNodePos pos = scene.GetFirstNode(~0u, 0, nullptr, nullptr);
  C3DGeomObject* object = nullptr;
  while (scene.GetNextNode(object, pos) != nullptr)
    if (object != nullptr) points += static_cast<int>(object->GetPointNbr());
  faces = static_cast<int>(
      std::min<unsigned long long>(triangles != nullptr ? *triangles : BatchSceneTriangles(&scene), 0x7FFFFFFF));
}

// The faces the objects of a scene show.
unsigned long long ShownFaces(C3DScene& scene) {
  unsigned long long shown = 0;
  C3DNodePos pos = scene.GetFirstNode(~0u, 0, nullptr, nullptr);
  C3DGeomObject* object = nullptr;
  while (scene.GetNextNode(object, pos) != nullptr) {
    const C3DFaceList* faces = object != nullptr ? object->GetFaceList() : nullptr;
    for (unsigned int f = 0; faces != nullptr && f < faces->GetSize(); ++f) shown += !faces->IsFaceSkipped(f);
  }
  return shown;
}

CXTString<wchar_t> CountsText(C3DScene& scene, const unsigned long long* triangles = nullptr) {
  int points, faces;
  CountScene(scene, points, faces, triangles);
  return FormatString(IDS_BATCH_SCENE_COUNTS, points, faces);
}

// Relays the library operations' progress (merges) to the batch.
bool LibraryProgressRelay(unsigned int flags, const ProcessProgressInfo& info, void* user) {
  auto* batch = static_cast<CBatchOptimizer*>(user);
  if (flags & PROGRESS_CANCEL) return batch->CheckCancel();
  if (flags & PROGRESS_TEXT) {
    CXTString<wchar_t> text;
    {
      CXSingleLock lock(&info.lock, true);
      text = info.text;
    }
    batch->Log(text, false);
  }
  return false;
}

// How the MagicTessor search ended; ratio is the ratio it found when it ran
// to its end.
CSceneOptimizer::MagicTessorResult MagicTessorSearch(CSceneOptimizer& optimizer, unsigned int flags,
                                                     double similarity, double& ratio) {
  CSceneOptimizer::MagicTessorParams params;
  ratio = optimizer.MagicTessorOptimization(flags, similarity, CSceneOptimizer::APPLY_TO_ALL, &params);
  return params.result;
}

// Whether no level after the ratio at index is reduced.
bool IsLastLevel(const BatchReductionSettings& s, const std::vector<double>& ratios, size_t index) {
  for (size_t j = index + 1; j < ratios.size(); ++j)
    if (!BatchSkipsLevel(s, ratios, j)) return false;
  return true;
}

// A creator that hands the scene copy the copies of the source's objects
// made ahead side by side; objects without one are copied as usual.
class CReadyCopies : public C3DObjectCreator {
 public:
  // The plain polygon objects of scene that a copy of it makes afresh (a
  // shared object keeps its sharing and a multiresolution object its
  // levels, so those are copied on the way). finish, when given, is done
  // to each copy on the member that made it; with finishSource, to the
  // source itself before it is copied (a source nothing needs any more:
  // cleaned first, the copy copies only what is left).
  explicit CReadyCopies(C3DScene& scene, void (*finish)(C3DGeomObject&) = nullptr, bool finishSource = false) {
    std::vector<C3DObject*> sources;
    C3DNodePos pos = scene.GetFirstNode(~0u, 0, nullptr, nullptr);
    C3DGeomObject* object = nullptr;
    while (scene.GetNextNode(object, pos) != nullptr)
      if (auto* polygon = dynamic_cast<C3DObject*>(object);
          polygon != nullptr && !polygon->IsInstanciated() && dynamic_cast<CMultiresolutionObject*>(polygon) == nullptr)
        sources.push_back(polygon);
    std::vector<C3DBaseObject*> copies(sources.size(), nullptr);
    std::vector<char> finished(sources.size(), 0);
    try {
      OMPForEach(int(sources.size()), [&](int i) {
        C3DObjectCreator outside(nullptr);
        const bool before = finish != nullptr && finishSource;
        if (before) finish(*sources[size_t(i)]);
        C3DBaseObject* copy = sources[size_t(i)]->Copy(0, &outside);
        copies[size_t(i)] = copy;
        // The material count of its faces, which the scene copy asks for
        // once the objects are bound, is kept by the copy's face list.
        if (C3DGeomObject* geom = C3DBaseObject::ToGeomObject(copy)) {
          if (before)
            finished[size_t(i)] = 1;
          else if (finish != nullptr)
            finish(*geom), finished[size_t(i)] = 1;
          CMaterialHashMap counts;
          geom->GetMaterialsHashMap(counts, true, true);
        }
      });
    } catch (...) {
      for (C3DBaseObject* copy : copies) DeleteMe(copy);
      throw;
    }
    for (size_t i = 0; i < sources.size(); ++i)
      if (copies[i] != nullptr) {
        m_ready[sources[i]] = copies[i];
        if (finished[i] != 0) m_finished.insert(copies[i]);
      }
  }
  ~CReadyCopies() override {
    for (auto& [source, copy] : m_ready) DeleteMe(copy);
  }
  CReadyCopies(const CReadyCopies&) = delete;
  CReadyCopies& operator=(const CReadyCopies&) = delete;

  C3DBaseObject* TakeReadyCopy(const C3DBaseObject* object) override {
    const auto it = m_ready.find(object);
    if (it == m_ready.end()) return nullptr;
    C3DBaseObject* copy = it->second;
    m_ready.erase(it);
    return copy;
  }

  // Whether object is a copy made ahead that was finished on the team.
  bool IsFinished(const C3DBaseObject* object) const { return m_finished.count(object) != 0; }

 private:
  std::unordered_map<const C3DBaseObject*, C3DBaseObject*> m_ready;
  std::unordered_set<const C3DBaseObject*> m_finished;
};

// The copy's points no face uses any more marked invalid, and the object
// cleaned unless it is empty.
void FinishReducedCopy(C3DGeomObject& geom) {
  auto* polygon = dynamic_cast<C3DObject*>(&geom);
  if (polygon != nullptr && polygon->GetPointList() != nullptr && polygon->GetFaceList() != nullptr) {
    polygon->GetPointList()->SetInvalidPoints(*polygon->GetFaceList(), false);
    polygon->GetPointList()->SetPointsFlags(POINT_ENGINE_STATE1, false);
  }
  if (!geom.IsFlagSet(OBJECT_EMPTY)) geom.Clean();
}

// A copy of the reduced scene for writing, or null. The batch's optimizer
// reduces its scene in place, so the copy is made from the source scene:
// its nodes with copies of their objects, and the materials they use. In
// the copy the points no face uses any more are marked invalid and the
// objects cleaned, so that only the reduced geometry is written. The
// objects copied ahead are marked and cleaned on the member that copied
// them; the few the scene copy makes itself (shared and multiresolution
// objects) after it, side by side. After the last level (spent: the
// reduction's structures released, no level left to reduce from the
// source) the plain objects are marked and cleaned in the source before
// they are copied, so the copy takes the reduced lists alone rather than
// the whole input's.
C3DScene* CopyReducedScene(CSceneOptimizer& optimizer, bool spent = false) {
  C3DScene* source = optimizer.GetSourceScene();
  if (source == nullptr) return nullptr;
  C3DScene* copy = nullptr;
  std::vector<C3DGeomObject*> rest;
  {
    CReadyCopies ready(*source, &FinishReducedCopy, spent);
    copy = source->Copy(nullptr, 0, &ready);
    if (copy == nullptr) return nullptr;
    // Each geometric object once.
    C3DNodeArray nodes;
    copy->GetNodesByType(nullptr, kGeomObjectKinds, nodes, true, true);
    for (int i = 0; i < nodes.GetSize(); ++i)
      if (C3DGeomObject* geom = nodes[i]->GetGeomObject(); geom != nullptr && !ready.IsFinished(geom))
        rest.push_back(geom);
  }
  OMPForEach(int(rest.size()), [&rest](int i) { FinishReducedCopy(*rest[size_t(i)]); });
  return copy;
}

}  // namespace

CBatchOptimizer::CBatchOptimizer(const BatchTessorOptions& options, HWND parent)
    : m_options(&options),
      m_save(&CBatchOptimizer::DefaultSaveSceneCallback),
      m_load(&CBatchOptimizer::DefaultLoadSceneCallback),
      m_progress(&CBatchOptimizer::DefaultProgressCallback),
      m_user(this),
      m_parent(parent) {}

CBatchOptimizer::~CBatchOptimizer() { m_log.Close(); }

bool CBatchOptimizer::CheckCancel() {
  if (GetFlags() != 0) return false;
  return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0;
}

void CBatchOptimizer::OnBatchStateChanged(BatchState, void*) {}

void CBatchOptimizer::Log(const CXTString<wchar_t>& text, bool) { m_log.Log(text); }

bool CBatchOptimizer::Batch() { return DoBatch(); }

void CBatchOptimizer::SetSettingsData(const CCustomData& bag) {
  if (CCustomData* settings = GetSettingsData()) *settings = bag;
}

void CBatchOptimizer::SetBatchState(BatchState state, void* data) {
  m_state = state;
  OnBatchStateChanged(state, data);
}

BatchInfo& CBatchOptimizer::GetBatchInfoHelper(bool rebuild) {
  if (rebuild && GetSettingsData() != nullptr) BatchInfoFromSettings(m_job, *GetSettingsData(), GetFlags());
  return m_job;
}

void CBatchOptimizer::InitBeforeBatch() {
  bool rebuild = true;
  SetBatchState(BATCH_STATE_BEGIN, &rebuild);
  // An Escape pressed before the batch does not cancel it.
  GetAsyncKeyState(VK_ESCAPE);
  if (rebuild) GetBatchInfoHelper(true);
}

void CBatchOptimizer::SendText(const CXTString<wchar_t>& text, TessorProgressInfo::LogLevel level, bool replace,
                               TessorProgressInfo::ProgressState state) {
  if (level == TessorProgressInfo::LOG_ERROR && state == TessorProgressInfo::PROGRESS_LOG) RecordError(text);
  if (m_progress == nullptr) return;
  const TessorProgressInfo info(text, level, replace, state);
  m_progress(TESSOR_CODE_LOG_TEXT, info, m_user);
}

void CBatchOptimizer::Notify(BatchResultEvent event) {
  if (m_observer) m_observer(event, m_result);
}

void CBatchOptimizer::RecordError(const CXTString<wchar_t>& text) {
  if (m_result.path.IsEmpty()) return;  // outside any file
  if (m_state == BATCH_STATE_FILE_LOADED) {
    m_result.errorStage = BATCH_ERROR_READ;
    m_result.errorFile = m_result.path;
  } else if (m_state == BATCH_STATE_WRITING && !m_writing.IsEmpty()) {
    m_result.errorStage = BATCH_ERROR_WRITE;
    m_result.errorFile = m_writing;
  } else {
    m_result.errorStage = BATCH_ERROR_FILE;
    m_result.errorFile = m_result.path;
  }
  m_result.error = text;
  Notify(BATCH_RESULT_ERROR);
}

bool CBatchOptimizer::RelayProgress(unsigned int code, const TessorProgressInfo& info, void* user) {
  auto* batch = static_cast<CBatchOptimizer*>(user);
  // Only the optimizer's own thread speaks for the file.
  if ((code & TESSOR_PROGRESS_TEXT) && info.GetState() == TessorProgressInfo::PROGRESS_LOG &&
      info.GetLogLevel() == TessorProgressInfo::LOG_ERROR &&
      CXThread::GetCurrentThreadID() == info.GetMainOptimizerThreadID())
    batch->RecordError(info.GetText());
  return batch->m_progress != nullptr && batch->m_progress(code, info, batch->m_user);
}

void CBatchOptimizer::SendCode(unsigned int code) {
  if (m_progress == nullptr) return;
  const TessorProgressInfo info;
  m_progress(code, info, m_user);
}

bool CBatchOptimizer::DoBatch() {
  InitBeforeBatch();
  m_writtenThisRun.Clear();
  SendCode(TESSOR_CODE_LOG_BEGIN);
  CCustomData empty;
  const CCustomData& settings = GetSettingsData() != nullptr ? *GetSettingsData() : empty;

  CXTString<wchar_t> logPath = BatchLogFilePath(settings, m_job);
  if (!logPath.IsEmpty()) {
    SetBatchState(BATCH_STATE_LOG_OPENING, &logPath);
    const CXTString<wchar_t> shown = fileCompactPath(logPath, kShownPathChars);
    if (m_log.Open(logPath)) {
      SendText(FormatString(IDS_BATCH_LOG_OPENED, static_cast<const wchar_t*>(shown)),
               TessorProgressInfo::LOG_INFORMATION, false, TessorProgressInfo::PROGRESS_STATUS);
    } else {
      SendText(FormatString(IDS_BATCH_LOG_OPEN_ERROR, static_cast<const wchar_t*>(shown)),
               TessorProgressInfo::LOG_WARNING, false, TessorProgressInfo::PROGRESS_STATUS);
    }
    SetBatchState(BATCH_STATE_LOG_DONE, nullptr);
  }

  m_log.ResetPendingLine();
  CXTString<wchar_t> patterns;
  settings.GetString(FCC("EXTE"), patterns);
  fileGetHashFromExtensionList(patterns, m_patterns, true);
  SetBatchState(BATCH_STATE_COLLECTING, nullptr);

  if (m_job.m_srcMode == BatchInfo::SRC_SELECTED_FILES) {
    LoadFileToCallback(m_job.GetSelFiles());
  } else if (m_job.m_srcMode == BatchInfo::SRC_FOLDER_OR_ALBUM && m_job.IsAlbum()) {
    LoadFileToCallback(m_job.GetAlbumFiles());
  } else {
    LoadFiles(m_job.m_srcFolder);
  }

  TessorSetCurrentOptimizedFile(CXTString<wchar_t>());
  SendText(LoadResourceString(IDS_BATCH_COMPLETED, nullptr), TessorProgressInfo::LOG_INFORMATION, false);
  SendCode(TESSOR_CODE_LOG_END);
  SetBatchState(BATCH_STATE_END, nullptr);
  // The last line is written and the log closed with the batch.
  m_log.Close();
  return true;
}

bool CBatchOptimizer::FileMatch(const CXTString<wchar_t>& path) const {
  unsigned int kind = 0;
  if (GetSettingsData() != nullptr) GetSettingsData()->GetUInt(FCC("KIND"), kind, 0);
  return BatchFileMatch(path, kind, m_patterns);
}

bool CBatchOptimizer::LoadFiles(const CXTString<wchar_t>& folder) {
  if (folder.IsEmpty()) {
    SendText(LoadResourceString(IDS_BATCH_NO_FILE, nullptr), TessorProgressInfo::LOG_INFORMATION, false);
    return false;
  }
  return BatchWalkFolder(
      folder, m_job, [this](const CXTString<wchar_t>& path) { return FileMatch(path); },
      [this](const CXStringArrayW& files) { return LoadFileToCallback(files); });
}

void CBatchOptimizer::InitOutputFormatParams(const CFileNameSpec& source) {
  CCustomData empty;
  const CCustomData& settings = GetSettingsData() != nullptr ? *GetSettingsData() : empty;
  m_outputMode = CFormatSelection::GetMode(settings);
  m_sourceClass = source.GetClass() != 0 ? source.GetClass() : fileGetClass(source);
  m_outputClass = BatchOutputClass(settings, m_sourceClass);
}

bool CBatchOptimizer::IsProducedFile(const CXTString<wchar_t>& path) const {
  return m_produced.IsFound(Lower(path)) != 0;
}

unsigned long long CBatchOptimizer::SavedExportFlags() const {
  CSceneExportOptions options(0);
  if (GetSettingsData() != nullptr)
    C3DIo::InitSaveOptionsFromPrefsData(m_outputClass, options,
                                        CFormatSelection::GetFormatProperties(0, m_outputClass, *GetSettingsData()));
  return options.GetExportFlags();
}

bool CBatchOptimizer::LoadFileToCallback(const CXStringArrayW& files) {
  CCustomData empty;
  const CCustomData& bag = GetSettingsData() != nullptr ? *GetSettingsData() : empty;
  const CXStringSetW* outerSources = m_sources;
  CXStringSetW sources;
  for (int i = 0; i < files.GetSize(); ++i) sources.Insert(Lower(files[i]));
  m_sources = &sources;
  bool goOn = true;
  for (int i = 0; i < files.GetSize() && goOn; ++i) {
    const CXTString<wchar_t> path = files[i];
    if (IsProducedFile(path)) continue;
    m_currentFile = path;
    TessorSetCurrentOptimizedFile(path);
    SetCurrentLevel(0, 0);
    m_result = BatchFileResult();
    m_result.path = path;
    m_writing.Empty();
    Notify(BATCH_RESULT_BEGIN);
    SetBatchState(BATCH_STATE_FILE_BEGIN, nullptr);
    InitOutputFormatParams(CFileNameSpec(path, fileGetClass(path)));
    const BatchReductionSettings settings = ReadBatchReductionSettings(bag);
    const CXTString<wchar_t> reading =
        FormatString(IDS_BATCH_READING_SCENE, static_cast<const wchar_t*>(fileCompactPath(path, kShownPathChars)));
    SendText(reading, TessorProgressInfo::LOG_INFORMATION, false);

    const bool fromSheet = (GetFlags() & BATCH_NO_SHEET) == 0;
    const unsigned long long saved = fromSheet ? SavedExportFlags() : 0;
    const bool canUpdate = fromSheet && C3DIo::CanUpdate(m_sourceClass, m_outputClass);
    CSceneImportOptions import(
        BatchImportFlags(GetFlags(), settings, saved, canUpdate, m_sourceClass, m_outputClass));

    CXTString<wchar_t> error;
    C3DScene* scene = nullptr;
    try {
      scene = m_load != nullptr ? m_load(path, import, error, m_user) : nullptr;
    } catch (CXException* e) {
      e->Delete();
      scene = nullptr;
    } catch (...) {
      scene = nullptr;
    }
    if (scene != nullptr) {
      m_result.read = true;
      m_result.triangles = BatchSceneTriangles(scene);
      Notify(BATCH_RESULT_READ);
    }
    SetBatchState(BATCH_STATE_FILE_LOADED, scene);
    if (scene == nullptr) {
      SendText(error, TessorProgressInfo::LOG_ERROR, false);
      if (m_sourceClass == kMayaClass) {
        SendText(LoadResourceString(IDS_MAYA_FILES_TITLE, L"Reading/Writing Autodesk Maya files") + L" " +
                     LoadResourceString(IDS_MAYA_FILES_SETUP,
                                        L"<b>Select Maya2Kelvane[_Maya Version][_x64].exe</b> plugin file in order "
                                        L"to read / write Maya files.<br><br>Run the setup again and check Maya "
                                        L"file support module that matches your Maya version."),
                 TessorProgressInfo::LOG_WARNING, false);
      }
      Notify(BATCH_RESULT_END);
      continue;
    }
    if (scene->GetChildCount(nullptr, ~0u, 0, true) == 0) {
      SendText(L"The scene holds no object: nothing is written for this file.", TessorProgressInfo::LOG_ERROR,
               false);
      // The notice carries the scene, so that the save callback releases it.
      SaveScene(true, CXTString<wchar_t>(), scene, 0, 0, 0);
      TessorSetCurrentOptimizedFile(CXTString<wchar_t>());
      continue;
    }
    SendText(reading + L" " + LoadResourceString(IDS_BATCH_OK, L"OK") + L" (" + CountsText(*scene, &m_result.triangles) + L")",
             TessorProgressInfo::LOG_INFORMATION, true);
    if (settings.convertOnly) {
      SaveScene(false, path, scene, 0, 100, 0);
      SaveScene(true, CXTString<wchar_t>(), scene, 0, 0, 0);
      continue;
    }
    goOn = ReduceFile(path, scene, settings);
  }
  m_sources = outerSources;
  return goOn;
}

bool CBatchOptimizer::PrepareScene(C3DScene& scene, const BatchReductionSettings& s) {
  unsigned int removed = 0;
  if (!s.keepUV) removed |= CHANNEL_UVW;
  if (!s.keepVC) removed |= CHANNEL_VC;
  if (!s.keepNormals) removed |= CHANNEL_EXPLICIT_NORMAL;
  std::vector<C3DGeomObject*> objects;
  C3DNodePos pos = scene.GetFirstNode(~0u, 0, nullptr, nullptr);
  C3DGeomObject* object = nullptr;
  while (scene.GetNextNode(object, pos) != nullptr) {
    if (object == nullptr) continue;
    if (removed != 0 && object->GetChannels() != nullptr) object->GetChannels()->RemoveChannelsByType(removed, true);
    objects.push_back(object);
  }
  const auto merge = [&](unsigned int textId, const auto& step) {
    const CXTString<wchar_t> text = LoadResourceString(textId, nullptr);
    SendText(text, TessorProgressInfo::LOG_INFORMATION, false);
    progressPushCallback(&LibraryProgressRelay, this);
    for (C3DGeomObject* o : objects) {
      step(*o);
      if (progressUserCancel()) {
        progressPopCallback();
        SendText(LoadResourceString(IDS_OPERATION_CANCELED, L"Operation canceled"), TessorProgressInfo::LOG_WARNING,
                 true);
        return false;
      }
    }
    progressPopCallback();
    SendText(text + L" " + LoadResourceString(IDS_BATCH_OK, L"OK"), TessorProgressInfo::LOG_INFORMATION, true);
    return true;
  };
  if (s.mergePoints &&
      !merge(IDS_BATCH_MERGING_POINTS, [&s](C3DGeomObject& o) { o.Weld3DPoints(s.mergePointsThreshold / 100.0, false, kAllChannelTypes, 0); }))
    return false;
  unsigned int channels = 0;
  if (s.keepUV) channels |= CHANNEL_UVW;
  if (s.keepVC) channels |= CHANNEL_VC;
  if (s.keepNormals) channels |= CHANNEL_EXPLICIT_NORMAL;
  if (s.mergeFaces &&
      !merge(IDS_BATCH_MERGING_FACES, [&s, channels](C3DGeomObject& o) { o.MergeCoplanarFaces(s.mergeFacesAngle * std::numbers::pi / 180.0, channels); }))
    return false;
  return true;
}

bool CBatchOptimizer::ReduceFile(const CXTString<wchar_t>& path, C3DScene* scene, const BatchReductionSettings& s) {
  SetBatchState(BATCH_STATE_PREPARING, nullptr);
  if (!PrepareScene(*scene, s)) {
    // The scene goes back with the notice rather than being lost.
    SaveScene(true, CXTString<wchar_t>(), scene, 0, 0, 0);
    return false;
  }
  SetBatchState(BATCH_STATE_PREPARED, nullptr);
  SetBatchState(BATCH_STATE_OPTIMIZER_SETUP, nullptr);

  const bool ownsScene = (GetFlags() & BATCH_OWNS_SCENE) != 0;
  auto optimizer = std::make_unique<CSceneOptimizer>();
  optimizer->SetFlag(SCENEOPTIMIZER_KEEP_SOURCE, false);
  // A multiresolution output keeps every level down to the lowest one.
  const bool multiresolution = m_outputClass == CMRSceneIo::kFileClass;
  optimizer->SetFlag(SCENEOPTIMIZER_TRACK_CONTRACTIONS, s.levelMode == BATCH_LEVELS_MAGIC || multiresolution);
  optimizer->SetScene(*scene, ownsScene);
  optimizer->SetProgressCallback(&CBatchOptimizer::RelayProgress, this);
  optimizer->LockInitialization();
  optimizer->SetFlag(SCENEOPTIMIZER_PROGRESSIVE, s.progressive);
  optimizer->SetFlag(SCENEOPTIMIZER_SKIP_HIDDEN, !s.hiddenNodes);
  if (s.keepUV) optimizer->SetUVWTolerance(s.uvTolerance);
  if (s.keepVC) optimizer->SetVCTolerance(static_cast<int>(s.vcTolerance));
  if (s.keepNormals) optimizer->SetNormalThreshold(s.normalThreshold * std::numbers::pi / 180.0);
  if (s.symmetry != 0) optimizer->SetSymetryTolerance(static_cast<float>(s.symmetryTolerance) / 100.0f);
  optimizer->SetOptimizeMode(BatchOptimizeModeWord(s, m_outputClass, m_sourceClass), true);
  // A multiresolution file holds triangles only: the faces the reduction
  // leaves alone (excluded borders, colours or materials) are split too.
  if (multiresolution) optimizer->SetOptimizeMode(nullptr, OPTIMIZE_TRIANGULATE_ALL, true);
  optimizer->UnlockInitialization();
  SetBatchState(BATCH_STATE_OPTIMIZER_READY, nullptr);
  // The reader's buffers, the lists the conversion replaced and the
  // preparation's temporaries are free by now: their pages go back before
  // the reduction maps its structures beside them.
  xReturnFreeHeapPages();

  int levelCount = 0;
  const std::vector<double> ratios = BatchLevelRatios(s, levelCount);
  bool levelsDone = false;
  if (m_outputClass == kJtkfClass) {
    ++levelCount;
    levelsDone = !SaveScene(false, path, scene, 0, 100, levelCount);
  }
  if (!levelsDone && s.levelMode == BATCH_LEVELS_MAGIC) {
    SetBatchState(BATCH_STATE_MAGIC_BEGIN, nullptr);
    const double similarity = kSimilarityPresets[s.similarityPreset];
    double ratio = 1.0;
    const CSceneOptimizer::MagicTessorResult searched =
        MagicTessorSearch(*optimizer, BatchMagicTessorFlags(s), similarity, ratio);
    SetBatchState(BATCH_STATE_MAGIC_END, nullptr);
    if (searched != CSceneOptimizer::MAGIC_FINISHED) {
      SendText(L"The MagicTessor search is not available: no level is written for this file.",
               TessorProgressInfo::LOG_ERROR, false);
    } else {
      CXTString<wchar_t> found;
      found.Format(LoadResourceString(IDS_BATCH_MAGIC_RATIO, nullptr), static_cast<int>(100 * ratio), similarity,
                   static_cast<int>(s.speed));
      SendText(found, TessorProgressInfo::LOG_INFORMATION, true);
      SendText(CXTString<wchar_t>(), TessorProgressInfo::LOG_INFORMATION, false);
      // The levels the search left are those of the result scene: a frozen
      // copy of it is written, or the result itself as a multiresolution
      // file, whose objects then open at those levels.
      C3DScene* result = multiresolution
                             ? optimizer->GetScene(CSceneOptimizer::SCENE_RESULT)
                             : optimizer->GetScene(CSceneOptimizer::SCENE_FROZEN | CSceneOptimizer::SCENE_COPY);
      if (result == nullptr && !multiresolution) result = CopyReducedScene(*optimizer);
      if (result != nullptr) {
        int points, faces;
        CountScene(*result, points, faces);
        SaveScene(false, path, result, 1, BatchLevelPercentage(ratio), points);
        if (!multiresolution) DeleteMe(result);
      }
    }
  } else if (!levelsDone && multiresolution) {
    WriteMultiresolutionLevels(path, *optimizer, s, ratios);
  } else if (!levelsDone) {
    int number = 1;
    bool first = true;
    for (size_t i = 0; i < ratios.size(); ++i) {
      if (BatchSkipsLevel(s, ratios, i)) continue;
      const double r = ratios[i];
      CXTString<wchar_t> text = FormatString(IDS_BATCH_OPTIMIZING, int(std::lround(BatchLevelPercentage(r))));
      SendText(text, TessorProgressInfo::LOG_INFORMATION, first);
      first = false;
      SetCurrentLevel(number, BatchLevelPercentage(r));
      bool cancelled = false;
      // After the last level the engine's structures are not needed for
      // the copy and the writing: each object's go as soon as it is reduced.
      const bool last = IsLastLevel(s, ratios, i);
      optimizer->SetReleaseAfterRun(last);
      optimizer->Optimize(r, cancelled, MRRATIO_RATIO | MRRATIO_FACES);
      if (cancelled) break;
      if (last) optimizer->ReleaseOptimization();
      C3DScene* copy = CopyReducedScene(*optimizer, last);
      if (copy == nullptr) continue;
      int points, faces;
      CountScene(*copy, points, faces);
      if (points == 0 || faces == 0) {
        DeleteMe(copy);
        CXTString<wchar_t> nothing;
        nothing.Format(L"Nothing is left of the scene at %d %%: this level and the next ones are not written.",
                       int(std::lround(BatchLevelPercentage(r))));
        SendText(nothing, TessorProgressInfo::LOG_ERROR, false);
        break;
      }
      SaveScene(false, path, copy, number, BatchLevelPercentage(r), levelCount);
      ++number;
      DeleteMe(copy);
    }
  }
  SaveScene(true, CXTString<wchar_t>(), nullptr, 0, 0, 0);
  return true;
}

void CBatchOptimizer::WriteMultiresolutionLevels(const CXTString<wchar_t>& path, CSceneOptimizer& optimizer,
                                                 const BatchReductionSettings& s, const std::vector<double>& ratios) {
  // One reduction to the lowest level asked; the file holds every level
  // from there to the full resolution.
  double lowest = 1.0;
  for (size_t i = 0; i < ratios.size(); ++i)
    if (!BatchSkipsLevel(s, ratios, i)) lowest = std::min(lowest, ratios[i]);
  if (lowest >= 1.0) return;
  SendText(FormatString(IDS_BATCH_OPTIMIZING, int(std::lround(BatchLevelPercentage(lowest)))),
           TessorProgressInfo::LOG_INFORMATION, true);
  SetCurrentLevel(1, BatchLevelPercentage(lowest));
  bool cancelled = false;
  optimizer.Optimize(lowest, cancelled, MRRATIO_RATIO | MRRATIO_FACES);
  if (cancelled) return;
  C3DScene* result = optimizer.GetScene(CSceneOptimizer::SCENE_RESULT);
  if (result == nullptr) {
    SendText(L"The levels of this file could not be kept: no multiresolution file is written.",
             TessorProgressInfo::LOG_ERROR, false);
    return;
  }
  // An empty lowest level is refused, as a level file would be: the
  // objects reduced in place show it.
  if (optimizer.GetSourceScene() != nullptr && ShownFaces(*optimizer.GetSourceScene()) == 0) {
    CXTString<wchar_t> nothing;
    nothing.Format(L"Nothing is left of the scene at %d %%: no multiresolution file is written.",
                   int(std::lround(BatchLevelPercentage(lowest))));
    SendText(nothing, TessorProgressInfo::LOG_ERROR, false);
    return;
  }
  SaveScene(false, path, result, 1, BatchLevelPercentage(lowest), 1);
}

bool CBatchOptimizer::SaveScene(bool cleanup, const CXTString<wchar_t>& source, C3DScene* scene, int levelIndex,
                                double percentage, int levelCount) {
  CXTString<wchar_t> error;
  if (cleanup) {
    SetBatchState(BATCH_STATE_FILE_END, nullptr);
    Notify(BATCH_RESULT_END);
    CSceneExportOptions options(0);
    try {
      return m_save != nullptr && m_save(true, CFileNameSpec(source, 0), options, scene, error, m_user);
    } catch (CXException* e) {
      e->Delete();
    } catch (...) {
    }
    return false;
  }
  SetCurrentLevel(levelIndex, percentage);
  SetBatchState(BATCH_STATE_WRITING, nullptr);
  const CXTString<wchar_t> folder = m_job.GetDstFolder(source);
  // A folder that exists but cannot take the file (a file in its place, no
  // permission) is told apart from one that could not be made, and both
  // name their cause.
  const bool created = m_job.CreateDstFolder(source) != 0;
  const CXTString<wchar_t> problem = BatchFolderProblem(folder);
  if (!created || !problem.IsEmpty()) {
    CXTString<wchar_t> text;
    if (created && fileIsDirectory(folder, true)) {
      text.Format(L"Can't write in %s folder.", static_cast<const wchar_t*>(folder));
    } else {
      text = FormatString(IDS_BATCH_CANT_CREATE_FOLDER, static_cast<const wchar_t*>(folder));
    }
    if (!problem.IsEmpty()) text += L" " + problem;
    SendText(text, TessorProgressInfo::LOG_ERROR, false);
    return false;
  }
  CCustomData empty;
  const CCustomData& bag = GetSettingsData() != nullptr ? *GetSettingsData() : empty;
  bool preventOverwrite;
  bag.GetBool(FCC("DSRE"), preventOverwrite, true);
  // A file the batch has still to read is never replaced, nor one this run
  // wrote itself: two sources of one name into one folder give two outputs.
  const auto kept = [this](const CXTString<wchar_t>& path) {
    const CXTString<wchar_t> lower = Lower(path);
    return m_writtenThisRun.IsFound(lower) != 0 ||
           (m_sources != nullptr && m_sources->IsFound(lower) != 0 && m_produced.IsFound(lower) == 0);
  };
  const CXTString<wchar_t> name = BatchWritableName(
      BatchOutputName(bag, folder, source, levelIndex, percentage, levelCount, CMayaIo::SaveExtension(m_outputClass)),
      preventOverwrite, kept);

  const BatchReductionSettings settings = ReadBatchReductionSettings(bag);
  CSceneExportOptions options(0);
  C3DIo::InitSaveOptionsFromPrefsData(m_outputClass, options, CFormatSelection::GetFormatProperties(0, m_outputClass, bag));
  options.SetExportFlags(BatchExportFlags(GetFlags(), settings, options.GetExportFlags()));

  const CXTString<wchar_t> saving =
      FormatString(IDS_BATCH_SAVING_SCENE, static_cast<const wchar_t*>(fileCompactPath(name, kShownPathChars)));
  CXTString<wchar_t> announce = saving;
  if (options.IsExportFlagSet(kExportUpdate) && C3DIo::CanUpdate(m_outputClass, scene))
    announce += L" " + LoadResourceString(IDS_BATCH_OUTPUT_UPDATES_SOURCE, nullptr);
  SendText(announce, TessorProgressInfo::LOG_INFORMATION, true);
  // Said before the file is written, so that the user knows what the
  // multiresolution file will not hold.
  BatchLevelResult level;
  if (m_outputClass == CMRSceneIo::kFileClass && scene != nullptr) {
    level.leftOut = MRSceneLeftOut(*scene);
    if (!level.leftOut.IsEmpty()) SendText(level.leftOut, TessorProgressInfo::LOG_WARNING, false);
  }

  bool written = false;
  // What the file holds, counted before the writer may change the scene.
  level.index = levelIndex;
  level.percentage = percentage;
  level.file = name;
  level.triangles = BatchSceneTriangles(scene);
  // A folder of the output's own name is in the way of any writer.
  if (fileIsDirectory(name, true)) {
    error.Format(L"%s is a folder, not a file.", static_cast<const wchar_t*>(name));
  } else try {
    if (m_outputClass == kJtkfClass) {
      options.GetParserOptions().SetInt(FCC("LODC"), levelCount);
      options.GetParserOptions().SetInt(FCC("LODI"), levelIndex);
      if (levelIndex == 0 && C3DIo::CanUpdate(kJtkfClass, scene)) {
        written = true;
      } else {
        C3DIo io(CFileNameSpec(name, kJtkfClass), kWriteFlags, nullptr);
        written = io.Save(scene, &options);
        error = io.GetIoErrorTxt();
      }
    } else if (m_save != nullptr) {
      // A failure of the writer names the level's file.
      m_writing = name;
      written = m_save(false, CFileNameSpec(name, m_outputClass), options, scene, error, m_user);
    }
  } catch (CXException* e) {
    e->Delete();
    written = false;
  } catch (...) {
    written = false;
  }
  SetBatchState(BATCH_STATE_WRITING, written ? this : nullptr);
  SendText(error, written ? TessorProgressInfo::LOG_INFORMATION : TessorProgressInfo::LOG_ERROR, written);
  m_writing.Empty();
  if (written) {
    level.multiresolution = BatchMultiresolutionLevels(scene, level.lowest, level.full, level.opening);
    m_result.levels.push_back(level);
    Notify(BATCH_RESULT_LEVEL);
    SendText(saving + L" " + LoadResourceString(IDS_BATCH_OK, L"OK") + L" (" +
                 FormatString(IDS_BATCH_OPTIMIZING, int(std::lround(percentage))) + L", " + CountsText(*scene) + L")",
             TessorProgressInfo::LOG_INFORMATION, true);
    m_produced.Insert(Lower(name));
    m_writtenThisRun.Insert(Lower(name));
  }
  return written;
}

C3DScene* CBatchOptimizer::DefaultLoadSceneCallback(const CXTString<wchar_t>& path, CSceneImportOptions& options,
                                                    CXTString<wchar_t>& errorText, void*) {
  C3DIo io(CFileNameSpec(path, 0), kReadFlags, nullptr);
  io.SetFlag(FILE_PARSER_SILENT, true);
  C3DScene* scene = io.Read(&options);
  errorText = io.GetIoErrorTxt();
  if (scene != nullptr) {
    C3DTessarinObjectCreator creator(TESSARIN_CREATOR_COPY_POINTS);
    TessorConvertScene(*scene, creator);
  }
  return scene;
}

bool CBatchOptimizer::DefaultSaveSceneCallback(bool cleanup, const CFileNameSpec& file, CSceneExportOptions& options,
                                               C3DScene* scene, CXTString<wchar_t>& errorText, void*) {
  if (cleanup) {
    if (scene != nullptr) DeleteMe(scene);
    return true;
  }
  C3DIo io(file, kWriteFlags, nullptr);
  const bool saved = io.Save(scene, &options);
  errorText = io.GetIoErrorTxt();
  return saved;
}

bool CBatchOptimizer::DefaultProgressCallback(unsigned int code, const TessorProgressInfo& info, void* user) {
  if (CXThread::GetCurrentThreadID() != info.GetMainOptimizerThreadID())
    return (code & TESSOR_PROGRESS_CANCEL) != 0 && info.GetCancelState();
  auto* batch = static_cast<CBatchOptimizer*>(user);
  if (batch == nullptr) return false;
  if ((code & ~TESSOR_DISPLAY_MASK) == TESSOR_PROGRESS_CANCEL) {
    if (!batch->CheckCancel()) return false;
    batch->Log(LoadResourceString(IDS_OPERATION_CANCELED, L"Operation canceled"), false);
    return true;
  }
  if (code & TESSOR_PROGRESS_TEXT) {
    if (info.GetState() == TessorProgressInfo::PROGRESS_SETTINGS) batch->Log(info.GetText(), true);
    if (info.GetState() == TessorProgressInfo::PROGRESS_LOG) batch->Log(info.GetText(), info.ReplaceLastLogLine());
  }
  return false;
}

bool DoBatchOptimization(CBatchOptimizer& batch) {
  // A batch asks nothing and shows no notice: its log tells what failed.
  CQuietProgramNotices quiet;
  return batch.Batch();
}
