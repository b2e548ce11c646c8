// TessarinApp, the stand-alone program. It starts the four libraries,
// reads its command line into batch settings and, when they ask for a
// batch, runs it without any window of its own and ends; otherwise its
// place is the main dialog, which needs a display.
//
// A command-line batch prints one line per file and written level with the
// face counts reached, then a summary, and ends with a status a script can
// test: 0 when every file was read and every level written, 1 when a file
// failed, 2 when nothing could be run.
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/library_startup.h"
#include "3dqorl/scene/scene.h"
#include "bitmapqorl/bitmaps/bitmap_library.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/replacing_file.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/runtime/xplatform.h"
#include "qorltools/runtime/xstring.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/app_services.h"
#include "qorltools/services/custom_thread.h"
#include "tessarincore/decimation/multiresolution_object.h"
#include "tessarincore/frontend/batch_optimizer.h"
#include "tessarincore/frontend/batch_options.h"
#include "tessarincore/frontend/batch_sheet.h"
#include "tessarincore/frontend/tessarin_library.h"

namespace {

std::string Narrow(const CXTString<wchar_t>& text) { return xHostPath(text); }

// The size of a scene in triangles (a face of n corners counts n - 2), so
// that polygon sources and triangulated results compare.
unsigned long long TrianglesOf(C3DScene* scene) {
  if (scene == nullptr) return 0;
  unsigned long long n = 0;
  C3DNodePos pos = scene->GetFirstNode(nullptr, 0, nullptr);
  C3DGeomObject* object = nullptr;
  while (scene->GetNextNode(object, pos) != nullptr) {
    const C3DFaceList* faces = object != nullptr ? object->GetFaceList() : nullptr;
    if (faces == nullptr) continue;
    for (unsigned int f = 0; f < faces->GetSize(); ++f) {
      const int corners = faces->IsFaceSkipped(f) ? 0 : faces->GetFaceSize(f);
      if (corners >= 3) n += unsigned(corners - 2);
    }
  }
  return n;
}

// The face counts of the coarsest and the full level of a scene's
// multiresolution objects; false when it holds none.
bool LevelsOf(C3DScene* scene, unsigned long long& lowest, unsigned long long& full) {
  lowest = full = 0;
  bool any = false;
  C3DNodePos pos = scene->GetFirstNode(nullptr, 0, nullptr);
  C3DGeomObject* object = nullptr;
  while (scene->GetNextNode(object, pos) != nullptr) {
    const auto* mr = dynamic_cast<const CMultiresolutionObject*>(object);
    if (mr == nullptr) continue;
    int faces = 0, points = 0;
    mr->GetMinSize(faces, points);
    lowest += unsigned(faces);
    mr->GetMaxSize(faces, points);
    full += unsigned(faces);
    any = true;
  }
  return any;
}

// The batch of the command line: the batch sheet, which runs at once
// without showing itself, reporting on the terminal. The engine's own
// callbacks read and write; these wrap them to count.
class CTerminalBatch : public CBatchSheet {
 public:
  explicit CTerminalBatch(const BatchTessorOptions& options) : CBatchSheet(options, nullptr) {
    SetLoadCallback(&Load);
    SetSaveCallback(&Save);
    SetCallbackData(this);
  }

  void OnBatchStateChanged(BatchState state, void* data) override {
    CBatchSheet::OnBatchStateChanged(state, data);
    if (state == BATCH_STATE_FILE_BEGIN) {
      ++m_files;
      m_fileFailed = false;
    }
  }

  int Files() const { return m_files; }
  int FailedFiles() const { return m_failedFiles; }
  unsigned long long FacesIn() const { return m_facesIn; }
  unsigned long long FacesOut() const { return m_facesOut; }
  int Outputs() const { return m_outputs; }

 private:
  static C3DScene* Load(const CXTString<wchar_t>& path, CSceneImportOptions& options, CXTString<wchar_t>& error,
                        void* user) {
    auto& self = *static_cast<CTerminalBatch*>(user);
    C3DScene* scene = DefaultLoadSceneCallback(path, options, error, user);
    if (scene == nullptr) {
      self.Fail();
      std::printf("%s: cannot be read: %s\n", Narrow(path).c_str(), Narrow(error).c_str());
    } else {
      const unsigned long long triangles = TrianglesOf(scene);
      self.m_facesIn += triangles;
      std::printf("%s: %llu triangles\n", Narrow(path).c_str(), triangles);
    }
    std::fflush(stdout);
    return scene;
  }

  static bool Save(bool cleanup, const CFileNameSpec& file, CSceneExportOptions& options, C3DScene* scene,
                   CXTString<wchar_t>& error, void* user) {
    auto& self = *static_cast<CTerminalBatch*>(user);
    if (cleanup) return DefaultSaveSceneCallback(cleanup, file, options, scene, error, user);
    const unsigned long long triangles = TrianglesOf(scene);
    const bool ok = DefaultSaveSceneCallback(cleanup, file, options, scene, error, user);
    unsigned long long lowest = 0, full = 0;
    if (ok && LevelsOf(scene, lowest, full)) {
      ++self.m_outputs;
      self.m_facesOut += lowest;
      std::printf("  -> %s: every level from %llu to %llu faces\n", Narrow(file.GetFileName()).c_str(), lowest, full);
    } else if (ok) {
      ++self.m_outputs;
      self.m_facesOut += triangles;
      std::printf("  -> %s: %llu triangles\n", Narrow(file.GetFileName()).c_str(), triangles);
    } else {
      self.Fail();
      std::printf("  -> %s: cannot be written: %s\n", Narrow(file.GetFileName()).c_str(), Narrow(error).c_str());
    }
    std::fflush(stdout);
    return ok;
  }

  // Counts the current file as failed, once.
  void Fail() {
    if (!m_fileFailed) ++m_failedFiles;
    m_fileFailed = true;
  }

  int m_files = 0;
  int m_failedFiles = 0;
  int m_outputs = 0;
  bool m_fileFailed = false;
  unsigned long long m_facesIn = 0;
  unsigned long long m_facesOut = 0;
};

int RunBatch(const BatchTessorOptions& options) {
  const auto start = std::chrono::steady_clock::now();
  CTerminalBatch batch(options);
  const bool ran = DoBatchOptimization(batch);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%d file%s, %d failed, %d output%s; triangles %llu in, %llu out; %.2f s\n", batch.Files(),
              batch.Files() == 1 ? "" : "s", batch.FailedFiles(), batch.Outputs(), batch.Outputs() == 1 ? "" : "s",
              batch.FacesIn(), batch.FacesOut(), seconds);
  if (!ran || batch.Files() == 0) return 2;
  return batch.FailedFiles() == 0 ? 0 : 1;
}

bool HasArgument(int argc, wchar_t** argv, const wchar_t* name) {
  for (int i = 1; i < argc; ++i)
    if (CXTString<wchar_t>(argv[i]).CompareNoCase(name) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // An interrupted or limited write leaves no temporary file behind.
  InstallTemporaryFileCleanup();
  std::setlocale(LC_ALL, "");
  // The arguments as wide text; names keep their bytes.
  std::vector<CXTString<wchar_t>> wide;
  std::vector<wchar_t*> wargv;
  wide.reserve(size_t(argc));
  for (int i = 0; i < argc; ++i) wide.push_back(xFromHostName(argv[i]));
  for (auto& w : wide) wargv.push_back(const_cast<wchar_t*>(static_cast<const wchar_t*>(w)));
  wargv.push_back(nullptr);

  InitQorlTools(0);
  SetInternalProductName(L"TessarinApp.exe", false);
  InitBitmapQorl(0);
  Init3DQorl(0);
  InitTessarin(0);

  int status = 0;
  {
    CCustomData settings;
    BatchTessorOptions options(settings, 11);
    const bool batch = options.InitFromCommandLine(argc, wargv.data());
    // The banner of "-version" has no line end of its own.
    if (HasArgument(argc, wargv.data(), L"-version")) std::printf("\n");
    std::fflush(stdout);
    if (batch) {
      status = RunBatch(options);
    } else {
      // No batch: the program's place is its main dialog.
      const bool display = std::getenv("DISPLAY") != nullptr && *std::getenv("DISPLAY") != '\0';
      if (!display) {
        std::fprintf(stderr,
                     "TessarinApp: the main window needs a display (DISPLAY is not set); give batch options such as "
                     "-input-dir or -input-files to run a batch without one.\n");
      } else {
        std::fprintf(stderr,
                     "TessarinApp: the interactive session is not available in this build; give batch options such "
                     "as -input-dir or -input-files to run a batch.\n");
      }
      status = HasArgument(argc, wargv.data(), L"-version") ? 0 : 2;
    }
  }

  CCustomThread::WaitEndOfThreads(true);
  CloseTessarin(0);
  Close3DQorl(0);
  CloseBitmapQorl(0);
  CloseQorlTools(0);
  return status;
}
