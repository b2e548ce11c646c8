/*
 * Routes notices from scene reading, image parsing and the host bridge to dialog boxes.
 * InstallProgramNotices sets or removes the hooks; each hook asks Quiet first, so the shared flag
 * or a silent thread suppresses the boxes while the hooks stay installed.
 */
#include "tessarincore/frontend/program_notices.h"

#include <atomic>

#include "3dqorl/scene/host_scene_io.h"
#include "3dqorl/scene/scene_io.h"
#include "bitmapqorl/commands/notify_dialog2.h"
#include "bitmapqorl/io2d/magick_parser.h"
#include "qorltools/controls/file_dialogs.h"
#include "qorltools/runtime/thread_tree.h"

namespace {

using String = CXTString<wchar_t>;

std::atomic<bool> g_silent{false};

// The notification box's warning picture.
constexpr unsigned int kWarning = 1;

bool Quiet() { return g_silent || IsSilentThread(0); }

void SceneNotice(unsigned int flags, unsigned int id, const String& title, const String& text) {
  if (!Quiet()) CNotifyDlg2::ShowDialog(flags, id, title, text);
}

void ImageNotice(const String& title, const String& message) {
  if (!Quiet()) CNotifyDlg2::ShowDialog(kWarning, 0, title, message);
}

// The bridge program, chosen in the open-file dialog from where it was
// looked for.
bool ChooseProgram(String& path, const String& title, CWnd* parent) {
  // While quiet this answers like a cancelled dialog and leaves path unchanged.
  if (Quiet()) return false;
  CFileNameSpec name(path, 0);
  if (!fileOpenFile(parent, name, FILEDLG_OPEN | FILEDLG_EVERY_TYPE, FILE_FILTER_ALL, title)) return false;
  path = name.GetFileName();
  return !path.IsEmpty();
}

bool IsNoticeShown(unsigned int id) { return !Quiet() && CNotifyDlg::DialogIsShown(id); }

}  // namespace

void InstallProgramNotices(bool install) {
  SetSceneNoticeHook(install ? &SceneNotice : nullptr);
  CMagickParser::SetNoticeHook(install ? &ImageNotice : nullptr);
  // Without install this stays default-built and replaces the services set earlier.
  CHostBridgeServices services;
  if (install) {
    // The bridge's path stays the 3D preferences'.
    services.chooseProgram = &ChooseProgram;
    services.isNoticeShown = &IsNoticeShown;
  }
  SetHostBridgeServices(services);
}

void SetProgramNoticesSilent(bool silent) { g_silent = silent; }
bool AreProgramNoticesSilent() { return g_silent; }

// The exchange sets the flag and fetches the old value in one step. Nested guards must end in
// reverse order: the inner one restores true, the outer one the original value.
CQuietProgramNotices::CQuietProgramNotices() : m_previous(g_silent.exchange(true)) {}
CQuietProgramNotices::~CQuietProgramNotices() { g_silent = m_previous; }
