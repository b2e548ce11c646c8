/*
 * Shows one layer of the current picture in a frame window and keeps file list, view, status bar,
 * toolbars and commands in step with it. Files and animation frames arrive through
 * LoadCurrentBitmap, which replaces the owned m_currentBitmap and gives the view an NTBitmap made
 * from the chosen layer; edits, previews and movie frames reach the view through
 * InvalidateNTBitmap. One timer steps playback and another ends the fast draw mode. The bits of
 * m_settings steer zoom and transparency, and the low 16 are kept in the profile. View and status
 * bar are made in WM_CREATE, so code that may run outside the window's life tests their pointers.
 */
#include "bitmapqorl/viewer2d/two_d_frame_viewer.h"

#include <algorithm>
#include <string>

#include "bitmapqorl/bitmaps/bitmap.h"
#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/bitmaps/windows_bitmap.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "bitmapqorl/commands/qorl_command.h"
#include "bitmapqorl/io2d/two_d_io.h"
#include "bitmapqorl/resources/bitmapqorl_resources.h"
#include "bitmapqorl/viewer2d/bitmap_command.h"
#include "bitmapqorl/viewer2d/image_undo.h"
#include "bitmapqorl/viewer2d/layer_file_list.h"
#include "bitmapqorl/viewer2d/two_d_commands.h"
#include "bitmapqorl/viewer2d/two_d_resources.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/kernel.h"
#include "platform/win32/window_messages.h"
#include "platform/win32/window_styles.h"
#include "platform/win32/window_timers.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/files/file_system_ops.h"
#include "qorltools/framework/file_drop_target.h"
#include "qorltools/framework/custom_menu.h"
#include "qorltools/framework/message_box.h"
#include "qorltools/resources/string_table.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/xfile.h"
#include "qorltools/services/app_profile.h"
#include "qorltools/services/profile_utils.h"
#include "qorltools/services/tag_values.h"

IMPLEMENT_DYNCREATE(C2DFrameViewer, CDocumentFrameWnd)

namespace {

// As a layer it means that none is chosen. SetCurrentBitmap also takes it as a request to keep the
// present layer number.
constexpr unsigned int kAnyIndex = 0xFFFFFFFFu;
// The part of the settings that reaches the profile: a value of 0x30005 is stored as 0x0005.
constexpr unsigned int kStoredBits = 0xFFFF;
// Changing a bit of this range through SetSettingsFlag skips the profile write, even when stored
// bits change in the same call.
constexpr unsigned int kTransientBits = 0xFF0000;
constexpr unsigned int kZoomPaneBits = SETTINGS2D_AUTO_FIT | SETTINGS2D_ZOOM_LOCK;

// The window layer's clock, which the timers follow.
unsigned int Now() { return static_cast<unsigned int>(LayerTickCount()); }

// Without an application profile the built-in defaults apply, so the constructor has usable
// settings in either case.
unsigned int ReadStoredSettings() {
  const CApplicationProfile* profile = GetApplicationProfile();
  return profile != nullptr ? profile->GetProfileInt(VIEWER2D_SECTION, VIEWER2D_SETTINGS, int(VIEWER2D_DEFAULT_SETTINGS))
                            : VIEWER2D_DEFAULT_SETTINGS;
}

void WriteStoredSettings(unsigned int value) {
  if (CApplicationProfile* profile = GetApplicationProfile())
    profile->WriteProfileInt(VIEWER2D_SECTION, VIEWER2D_SETTINGS, int(value & kStoredBits));
}

// The popup path of a command category, as string ids ended by 0.
struct CategoryMenu {
  unsigned int category;
  // A path may hold up to four ids. Shorter ones must be filled with 0, which is where
  // FollowPopups stops.
  int path[4];
};
// Searched from the top by FindCategoryPopup, where a category that is absent gets no popup. Two
// categories may share one, as VIEW and VWTO do.
const CategoryMenu kCategoryMenus[] = {
    {FCC("COLO"), {IDS_VIEWER2D_EDIT, IDS_VIEWER2D_MODES_COLORS, 0, 0}},
    {FCC("EDIT"), {IDS_VIEWER2D_EDIT, 0, 0, 0}},
    {FCC("FGEO"), {IDS_VIEWER2D_EDIT, IDS_VIEWER2D_FILTERS, IDS_VIEWER2D_GEOMETRY, 0}},
    {FCC("FILE"), {IDS_VIEWER2D_FILE, 0, 0, 0}},
    {FCC("FTCL"), {IDS_VIEWER2D_EDIT, IDS_VIEWER2D_FILTERS, IDS_VIEWER2D_COLORS, 0}},
    {FCC("FTNS"), {IDS_VIEWER2D_EDIT, IDS_VIEWER2D_FILTERS, IDS_VIEWER2D_NOISE, 0}},
    {FCC("FTSH"), {IDS_VIEWER2D_EDIT, IDS_VIEWER2D_FILTERS, IDS_VIEWER2D_BLUR_SHARPEN, 0}},
    {FCC("FTSP"), {IDS_VIEWER2D_EDIT, IDS_VIEWER2D_FILTERS, IDS_VIEWER2D_SPECIAL_EFFECTS, 0}},
    {FCC("HELP"), {IDS_VIEWER2D_HELP, 0, 0, 0}},
    {FCC("LSLS"), {IDS_VIEWER2D_EDIT, IDS_VIEWER2D_LOSSLESS_JPEG, 0, 0}},
    {FCC("MODI"), {IDS_VIEWER2D_EDIT, IDS_VIEWER2D_MODIFY, 0, 0}},
    {FCC("VIEW"), {IDS_VIEWER2D_VIEW, 0, 0, 0}},
    {FCC("VWTO"), {IDS_VIEWER2D_VIEW, 0, 0, 0}},
    {FCC("WNDW"), {IDS_VIEWER2D_WINDOW, 0, 0, 0}},
};

// The popups the viewer's menu always has, in menu order.
const int kMenuPopups[][4] = {
    {IDS_VIEWER2D_FILE, 0, 0, 0},
    {IDS_VIEWER2D_EDIT, IDS_VIEWER2D_MODES_COLORS, 0, 0},
    {IDS_VIEWER2D_EDIT, IDS_VIEWER2D_MODIFY, 0, 0},
    {IDS_VIEWER2D_EDIT, IDS_VIEWER2D_FILTERS, IDS_VIEWER2D_BLUR_SHARPEN, 0},
    {IDS_VIEWER2D_EDIT, IDS_VIEWER2D_FILTERS, IDS_VIEWER2D_NOISE, 0},
    {IDS_VIEWER2D_EDIT, IDS_VIEWER2D_FILTERS, IDS_VIEWER2D_COLORS, 0},
    {IDS_VIEWER2D_EDIT, IDS_VIEWER2D_FILTERS, IDS_VIEWER2D_SPECIAL_EFFECTS, 0},
    {IDS_VIEWER2D_EDIT, IDS_VIEWER2D_FILTERS, IDS_VIEWER2D_GEOMETRY, 0},
    {IDS_VIEWER2D_EDIT, IDS_VIEWER2D_LOSSLESS_JPEG, 0, 0},
    {IDS_VIEWER2D_VIEW, 0, 0, 0},
    {IDS_VIEWER2D_WINDOW, 0, 0, 0},
    {IDS_VIEWER2D_HELP, 0, 0, 0},
};

// Goes down one popup for each id and returns the last one reached. A popup that is not found
// makes menu null, which ends the loop and is the result. InitMenu passes create as 1 to build the
// tree; FindCategoryPopup passes 0 and so only looks.
CMenu* FollowPopups(CMenu* menu, int create, const int* path) {
  for (int i = 0; i < 4 && path[i] != 0 && menu != nullptr; ++i) menu = FindPopupMenu(menu, create, path[i], nullptr);
  return menu;
}

}  // namespace

C2DFrameViewer::C2DFrameViewer() : m_settings(ReadStoredSettings()) { SetFullScreenCommand(FCC("FULL")); }

// The window is destroyed here, while the object is still a C2DFrameViewer, so that WM_DESTROY
// reaches this class's WindowProc. In a base class destructor the virtual call would no longer
// arrive here. That message also clears m_view, so the test further down concerns a view that
// never got a window.
C2DFrameViewer::~C2DFrameViewer() {
  if (m_hWnd != nullptr) DestroyWindow();
  RemoveDroppedCopies(true, CXTString<wchar_t>());
  ReleasePreview();
  delete m_statusBar;
  // A view whose window was made deletes itself with it.
  if (m_view != nullptr && m_view->m_hWnd == nullptr) delete m_view;
  delete m_currentBitmap;
}

// --- the image -------------------------------------------------------------------

Bitmap* C2DFrameViewer::GetCurrentLayerBitmap() const {
  return m_currentBitmap != nullptr ? m_currentBitmap->GetLayer(m_currentLayer) : nullptr;
}

unsigned int C2DFrameViewer::GetCurrentFrame() const {
  return m_currentBitmap != nullptr ? m_currentBitmap->GetFileCurrentFrame() : 0;
}

unsigned int C2DFrameViewer::GetCurrentFrameNbr() const {
  return m_currentBitmap != nullptr ? m_currentBitmap->GetFileFrameNbr() : 0;
}

// The list is emptied first, so a result of 0 comes with an empty list and not with old entries.
// ALL_LAYERS gives the indices from 0 to the count less one; any other mode gives the current
// layer alone.
int C2DFrameViewer::GetLayers(CXArray<unsigned int, unsigned int>& out, ActiveLayerMode mode) const {
  out.RemoveAll(false);
  if (m_currentBitmap == nullptr) return 0;
  if (mode == ALL_LAYERS) {
    const int count = m_currentBitmap->GetLayersNumber(0xFFFFFFF);
    for (int i = 0; i < count; ++i) out.Add(unsigned(i));
  } else {
    out.Add(m_currentLayer);
  }
  return out.GetSize();
}

NTBitmap* C2DFrameViewer::GetDisplayedBitmap() const { return m_view != nullptr ? m_view->GetBitmap() : nullptr; }

float C2DFrameViewer::GetZoom() const { return m_view != nullptr ? m_view->GetCoord().GetZoom() : 1.0f; }

CSize C2DFrameViewer::GetViewerSize() const {
  CRect client;
  if (m_hWnd != nullptr) GetClientRect(&client);
  return client.Size();
}

// Takes ownership of the new picture and deletes the old one, so layer pointers taken from the old
// one must not be used afterwards. The test for the same pointer keeps the picture from being
// deleted and then stored again. Null is allowed and leaves the viewer without a picture.
void C2DFrameViewer::ReplaceCurrentBitmap(CLayerBitmap* bitmap) {
  if (bitmap == m_currentBitmap) return;
  delete m_currentBitmap;
  m_currentBitmap = bitmap;
}

// Gives back the reference that SetPreviewBitmap took with AddRef. It does not refresh the view,
// which is left to the caller.
void C2DFrameViewer::ReleasePreview() {
  if (m_previewBitmap != nullptr) m_previewBitmap->Delete();
  m_previewBitmap = nullptr;
}

// Stops a running playback as the user would, without forcing it.
void C2DFrameViewer::StopPlayback() {
  // A zero from OnCloseVideo refuses the stop, and then the movie and its timer are left as they
  // are. CloseVideo is the variant that can override such a refusal.
  if (m_movie != nullptr && OnCloseVideo() != 0) {
    m_movie.reset();
    if (m_hWnd != nullptr) KillTimer(VIEWER2D_ANIMATION_TIMER);
  }
  if (m_animationPlaying != 0 && OnCloseVideo() != 0) {
    m_animationPlaying = 0;
    if (m_hWnd != nullptr) KillTimer(VIEWER2D_ANIMATION_TIMER);
  }
}

// Returns true when the wanted picture is shown, including when it already was. An empty path
// clears the picture and returns false. A refused save question or a failed read returns false
// before the path and the layer number change, though a running playback may have been stopped by
// then.
bool C2DFrameViewer::LoadCurrentBitmap(const CXTString<wchar_t>& path, unsigned int layer, unsigned int frame) {
  if (path.IsEmpty()) {
    ReplaceCurrentBitmap(nullptr);
    m_currentLayer = kAnyIndex;
    return false;
  }
  const bool same = fileIsSameFile(path, GetCurrentFilePath().GetFileName());
  if (same && layer == m_currentLayer && frame == GetCurrentFrame()) return true;
  // Remembered now because StopPlayback clears m_animationPlaying, and the frame step below must
  // know whether to start the animation again.
  const bool wasAnimating = m_animationPlaying != 0;
  if (IsPlayingVideo(false)) {
    // The first 1 offers Save As instead of Save, and the second leaves out the Cancel button. A
    // movie is stopped without this question.
    if (wasAnimating && AskForSave(1, 1) != CMD_OK) return false;
    StopPlayback();
  }
  if (!same) {
    const CDocumentFileList* list = GetFileList();
    CLayerBitmap* read = list != nullptr ? list->GetFileBitmap(CFileNameSpec(path, 0), CSize(-1, -1),
                                                                 IsFlagSet(DOCFRAME_LOADING_OPTION) ? 1u : 0u, this)
                                         : nullptr;
    // The old picture is still in place here, so a file that cannot be read leaves it as it was.
    if (read == nullptr) return false;
    ReplaceCurrentBitmap(read);
  }
  // This is how an animation advances. With frame 2 shown, the timer asks for frame 3: playback
  // was stopped above, OpenVideo starts it again with the timer and the delay, and the reader then
  // fetches frame 3 from the file.
  if (wasAnimating && frame != kAnyIndex && m_currentBitmap != nullptr &&
      frame != m_currentBitmap->GetFileCurrentFrame()) {
    OpenVideo(m_currentBitmap);
    if (m_animationPlaying != 0) {
      CXWaitCursor wait(true);
      C2DIo reader(CFileNameSpec(path, 0), 3, AfxGetMainWnd());
      CLayerBitmap* step = reader.PrepareReading() == IO_BITMAP_READY ? reader.Read(int(frame)) : nullptr;
      ReplaceCurrentBitmap(step);
    }
  }
  // Another layer or frame of the same file is one undo step.
  CCommandMgr* commands = GetCommands();
  // Taken while the old path and layer number are still set; its redo partner is made after the
  // view has the new layer. Opening another file makes no undo step.
  C2DFrameUndo* undo = same && commands->CanStoreUndoRedo() ? C2DFrameUndo::CreateUndoFrame(this) : nullptr;
  // Whether the zoom still comes from a fit, before the new picture resets
  // the view's scroll position.
  const bool refit = IsSettingsFlagSet(SETTINGS2D_FITTED | SETTINGS2D_AUTO_FIT);
  SetCurrentFilePath(CFileNameSpec(path, 0));
  m_currentLayer = layer;
  // A preview belongs to the picture it was made from, so it is dropped before the new layer goes
  // to the view.
  ReleasePreview();
  Bitmap* shown = m_currentBitmap != nullptr ? m_currentBitmap->GetLayer(m_currentLayer) : nullptr;
  // The last argument of SetBitmap hands the NTBitmap over to the view, as the owned flag of
  // SetPreviewNTBitmap shows. A missing layer empties the view.
  if (m_view != nullptr)
    m_view->SetBitmap(shown != nullptr ? new NTBitmap(shown, IsSettingsFlagSet(SETTINGS2D_SHOW_ALPHA)) : nullptr, 1, 1);
  if (auto* command = dynamic_cast<CBitmapCommand*>(GetCurrentCommand()))
    command->OnSetCurrentLayer(m_currentBitmap, layer);
  if (undo != nullptr) commands->AddUndoRedo(undo, C2DFrameUndo::CreateRedoFrame(this));
  // A change of layer or frame within one file keeps the zoom and does not count as a new
  // document. The fit needs the new picture, so it waits until the view has it.
  if (!same) {
    DocumentChanged();
    if (refit) FitImage();
  }
  if (m_hWnd != nullptr) SetWindowText(path);
  OnCurrentLayerChanged(m_currentBitmap, layer);
  return true;
}

// A newly chosen file starts at layer 0 and frame 0.
bool C2DFrameViewer::LoadCurrentFile(const CFileNameSpec& path, bool) {
  return LoadCurrentBitmap(path.GetFileName(), 0, 0);
}

// Takes ownership of the bitmap, while null is ignored and changes nothing. A layer number beyond
// the new picture falls back to 0: if layer 4 is kept and the new picture has 2 layers, layer 0 is
// shown. The same test catches kAnyIndex left from a viewer without a picture.
void C2DFrameViewer::SetCurrentBitmap(CLayerBitmap* bitmap, unsigned int layer) {
  if (bitmap == nullptr) return;
  ReplaceCurrentBitmap(bitmap);
  if (layer != kAnyIndex) m_currentLayer = layer;
  if (m_currentLayer >= unsigned(bitmap->GetLayersNumber(0xFFFFFFF))) m_currentLayer = 0;
  InvalidateCurrentBitmap();
  OnCurrentLayerChanged(m_currentBitmap, m_currentLayer);
}

// To be called after the pixels of the current picture changed. It drops a preview, so the real
// layer shows again, and then refreshes the view and the file pane.
void C2DFrameViewer::InvalidateCurrentBitmap() {
  ReleasePreview();
  InvalidateNTBitmap();
  if (CDocumentFilePanel* panel = GetDockableFilePane())
    panel->InvalidateFile(GetCurrentFilePath().GetFileName(), m_currentBitmap);
}

// A preview goes before the current layer. The NTBitmap is built anew from the source, so changed
// pixels and a changed transparency setting both take effect here.
void C2DFrameViewer::InvalidateNTBitmap() {
  const Bitmap* source = m_previewBitmap != nullptr ? m_previewBitmap : GetCurrentLayerBitmap();
  if (m_view != nullptr)
    m_view->SetBitmap(source != nullptr ? new NTBitmap(source, IsSettingsFlagSet(SETTINGS2D_SHOW_ALPHA)) : nullptr, 1,
                      1);
}

// The viewer takes a reference of its own, so the caller keeps and releases its own one. Passing
// the bitmap already shown returns at once without a redraw; a caller that changed its pixels in
// place must call InvalidateNTBitmap. Null ends the preview and brings the layer back.
void C2DFrameViewer::SetPreviewBitmap(Bitmap* bitmap) {
  if (bitmap == m_previewBitmap) return;
  ReleasePreview();
  if (bitmap != nullptr) bitmap->AddRef();
  m_previewBitmap = bitmap;
  InvalidateNTBitmap();
}

// Shows a bitmap that is ready for display, without touching m_previewBitmap. The flag is set in
// m_settings directly, so nothing is written to the profile, and it stays on until a call with
// null clears it. With owned false the caller must keep the bitmap alive as long as the view uses
// it.
void C2DFrameViewer::SetPreviewNTBitmap(NTBitmap* bitmap, bool owned) {
  if (bitmap != nullptr) {
    m_settings |= SETTINGS2D_PREVIEW;
    if (m_view != nullptr) m_view->SetBitmap(bitmap, 1, owned ? 1 : 0);
    return;
  }
  m_settings &= ~unsigned(SETTINGS2D_PREVIEW);
  InvalidateNTBitmap();
}

// The picture carries its own file name, from which CanPlayVideo and OpenVideo choose the way to
// play it, so it has to follow the document's path.
void C2DFrameViewer::OnSetCurrentFilePath(const CFileNameSpec& path) {
  if (m_currentBitmap != nullptr) m_currentBitmap->SetFilename(path);
}

// A document without a file gets an empty picture instead of null, so tests for a missing
// m_currentBitmap do not stop there.
bool C2DFrameViewer::OnSetEmptyFile() {
  ReplaceCurrentBitmap(new CLayerBitmap);
  return true;
}

CDocumentFileList* C2DFrameViewer::CreateDocumentList() { return new CLayerFileList; }

// The status bar is given the member and not the argument, so m_currentBitmap must be replaced
// before this is called.
void C2DFrameViewer::OnCurrentLayerChanged(CLayerBitmap*, unsigned int layer) {
  if (m_statusBar != nullptr && m_statusBar->m_hWnd != nullptr) m_statusBar->LayerChanged(m_currentBitmap, int(layer));
}

// --- transparency ----------------------------------------------------------------

bool C2DFrameViewer::CanShowAlphaChannel() const {
  if (IsSettingsFlagSet(SETTINGS2D_PREVIEW)) return false;
  const Bitmap* layer = GetCurrentLayerBitmap();
  return layer != nullptr && layer->HasAlpha();
}

// Asks the bitmap on screen, unlike CanShowAlphaChannel, which asks the layer behind it. During an
// NTBitmap preview the preview's own alpha decides and the user's setting is ignored.
bool C2DFrameViewer::IsAlphaChannelShown() const {
  const NTBitmap* shown = GetDisplayedBitmap();
  if (shown == nullptr) return false;
  if (IsSettingsFlagSet(SETTINGS2D_PREVIEW)) return shown->HasAlpha();
  if (IsPlayingVideo(true) || !IsSettingsFlagSet(SETTINGS2D_SHOW_ALPHA)) return false;
  return shown->HasAlpha();
}

void C2DFrameViewer::ShowAlphaChannel(bool show) {
  if (IsSettingsFlagSet(SETTINGS2D_PREVIEW) || !CanShowAlphaChannel()) return;
  if (IsSettingsFlagSet(SETTINGS2D_SHOW_ALPHA) == show) return;
  m_settings = show ? m_settings | SETTINGS2D_SHOW_ALPHA : m_settings & ~unsigned(SETTINGS2D_SHOW_ALPHA);
  WriteSettings();
  // The choice is built into the NTBitmap, so a repaint alone would show the old state; the bitmap
  // is made again first.
  InvalidateNTBitmap();
  if (m_view != nullptr && m_view->m_hWnd != nullptr) m_view->Invalidate(TRUE);
}

// --- zoom ------------------------------------------------------------------------

void C2DFrameViewer::RedrawZoomPane() const {
  if (m_statusBar != nullptr) m_statusBar->RedrawZoomFactor();
}

// SETTINGS2D_FITTED records that the zoom came from a fit and is set only while auto fit is on.
// Zoom and ZoomAndCenter clear it.
void C2DFrameViewer::FitImage() {
  if (m_view == nullptr) return;
  m_view->GetCoord().AutoFit(1, IsSettingsFlagSet(SETTINGS2D_ENLARGE) ? 1 : 0);
  RedrawZoomPane();
  if (IsSettingsFlagSet(SETTINGS2D_AUTO_FIT)) m_settings |= SETTINGS2D_FITTED;
}

// The fitted mark goes even if the factor turns out to be the current one, since the user has now
// chosen a zoom. The result is false when the zoom did not change or there is no view.
bool C2DFrameViewer::Zoom(float factor) {
  m_settings &= ~unsigned(SETTINGS2D_FITTED);
  const bool changed = m_view != nullptr && m_view->GetCoord().SetZoom(factor, 1);
  if (changed) SetFastDrawMode();
  RedrawZoomPane();
  return changed;
}

void C2DFrameViewer::ZoomAndCenter(float factor, const CPoint& docPoint) {
  m_settings &= ~unsigned(SETTINGS2D_FITTED);
  SetFastDrawMode();
  if (m_view != nullptr) m_view->GetCoord().SetZoomAndCenter(factor, docPoint, 1, 1);
  RedrawZoomPane();
}

void C2DFrameViewer::ZoomOnRect(const CRect& docRect) {
  SetFastDrawMode();
  if (m_view != nullptr) m_view->GetCoord().SetVisDoc(docRect);
  RedrawZoomPane();
}

// Works like FitImage, but the caller decides about enlarging and SETTINGS2D_ENLARGE is not
// consulted.
void C2DFrameViewer::AutoZoom(int enlarge) {
  if (m_view != nullptr) m_view->GetCoord().AutoFit(1, enlarge);
  RedrawZoomPane();
  if (IsSettingsFlagSet(SETTINGS2D_AUTO_FIT)) m_settings |= SETTINGS2D_FITTED;
}

void C2DFrameViewer::SaveZoom() { WriteProfileFloat(VIEWER2D_SECTION, VIEWER2D_ZOOMLOCK, GetZoom()); }

// Reads back what SaveZoom wrote under the same key. When the read reports 0 the present zoom
// stays.
void C2DFrameViewer::RestoreZoom() {
  float zoom = 1.0f;
  if (GetProfileFloat(VIEWER2D_SECTION, VIEWER2D_ZOOMLOCK, zoom, 1.0f) == 0) return;
  if (m_view != nullptr) m_view->GetCoord().SetZoom(zoom, 0);
  RedrawZoomPane();
}

bool C2DFrameViewer::DrawsTransparency() const {
  const NTBitmap* shown = GetDisplayedBitmap();
  if (shown == nullptr || !shown->HasAlpha()) return false;
  return IsSettingsFlagSet(SETTINGS2D_PREVIEW) || (IsSettingsFlagSet(SETTINGS2D_SHOW_ALPHA) && !IsPlayingVideo(true));
}

// Holds the start time of the mode, or -1 when it is off. The clock value is unsigned and widened
// to long long, so even 0xFFFFFFFF is stored as 4294967295 and cannot be mistaken for -1. A
// picture drawn with transparency does not enter the mode.
void C2DFrameViewer::SetFastDrawMode() { m_fastDrawTick = DrawsTransparency() ? -1 : (long long)Now(); }

// The view is repainted once as the mode ends. When the mode is already off nothing is repainted,
// so repeated calls cost nothing.
void C2DFrameViewer::CancelFastDrawMode() {
  if (m_fastDrawTick == -1) return;
  m_fastDrawTick = -1;
  if (m_view != nullptr && m_view->m_hWnd != nullptr) m_view->Invalidate(FALSE);
}

// --- playback --------------------------------------------------------------------

int C2DFrameViewer::CanPlayVideo() const {
  if (m_currentBitmap == nullptr) return 0;
  const CFileNameSpec file = m_currentBitmap->GetFilename();
  const unsigned int kind = fileGetClass(file.GetFileName());
  // Movies play where a player is known for their class.
  if (kind == FCC("AVI ") || kind == FCC("FLAS")) return HasMoviePlayer(kind) ? 1 : 0;
  // The whole kind value has to match here, whereas the tests for dropped files look for a shared
  // bit.
  return fileGetKindOf(file.GetFileName()) == VIEWER2D_ANIMATED_KIND ? 1 : 0;
}

int C2DFrameViewer::IsPlayingVideo(bool videoOnly) const {
  // A movie plays in the view itself: no playback window covers it.
  if (videoOnly) return 0;
  return m_movie != nullptr || m_animationPlaying != 0 ? 1 : 0;
}

// Returns 1 once playback has started. What was playing before is asked to stop first, and its
// refusal makes this return 0. If the player then cannot be made or has no frames, the earlier
// playback is already closed.
int C2DFrameViewer::OpenVideo(CLayerBitmap* bitmap) {
  if (bitmap == nullptr || !CanPlayVideo() || !CloseVideo(0, 0)) return 0;
  const CXTString<wchar_t> file = bitmap->GetFilename().GetFileName();
  if (HasMoviePlayer(fileGetClass(file))) {
    // A movie plays in the view on the frame timer, from the frame shown.
    std::unique_ptr<CMoviePlayer> player = MakeMoviePlayer(file);
    if (player == nullptr || player->GetFrameCount() < 1) return 0;
    m_movie = std::move(player);
    // The frame number comes from the picture and may lie past the movie's end: frame 12 of a
    // movie with 10 frames starts at 9.
    m_movieFrame = std::min(int(bitmap->GetFileCurrentFrame()), m_movie->GetFrameCount() - 1);
    m_movieStartTick = Now();
    // The step count and the start tick belong together and are reset together, because StepMovie
    // works out when a frame is due from both.
    m_movieSteps = 0;
    if (m_hWnd != nullptr) SetTimer(VIEWER2D_ANIMATION_TIMER, VIEWER2D_ANIMATION_PERIOD, nullptr);
    OnOpenVideo(bitmap);
    return 1;
  }
  if (fileGetKindOf(file) != VIEWER2D_ANIMATED_KIND) return 0;
  m_animationPlaying = 1;
  CTagValue delay;
  // The delay stored in the picture is used if it has one, otherwise the default. It is compared
  // with differences of Now().
  m_animationDelay = bitmap->GetImageAttribute(FCC("ANDE"), delay, TAGDATA_UINT) != 0 ? unsigned(delay.GetUInt())
                                                                                        : VIEWER2D_DEFAULT_DELAY;
  m_lastAnimationTick = Now();
  if (m_hWnd != nullptr) SetTimer(VIEWER2D_ANIMATION_TIMER, VIEWER2D_ANIMATION_PERIOD, nullptr);
  OnOpenVideo(bitmap);
  return 1;
}

// A result of 1 means that nothing plays any more, also when nothing did. With force set,
// OnCloseVideo is still called but its refusal is overruled.
int C2DFrameViewer::CloseVideo(int, int force) {
  if (m_movie == nullptr && m_animationPlaying == 0) return 1;
  if (OnCloseVideo() == 0 && force == 0) return 0;
  m_movie.reset();
  m_animationPlaying = 0;
  if (m_hWnd != nullptr) KillTimer(VIEWER2D_ANIMATION_TIMER);
  return 1;
}

// Needs m_movie to be set, which OnTimerTick has tested.
void C2DFrameViewer::StepMovie() {
  // Milliseconds for each frame: a rate of 25 gives 40, so the first step is due 40 ms after the
  // start and the fifth after 200. Counting from the start keeps late timer ticks from adding up.
  // One call moves on by one frame at most, so a delay is caught up over several ticks.
  const double period = 1000.0 / m_movie->GetRate();
  // Every frame in turn, each at its time from the start.
  if (double(Now() - m_movieStartTick) < double(m_movieSteps + 1) * period) return;
  int next = m_movieFrame + 1;
  // The movie starts over after its last frame and runs until it is closed.
  if (next >= m_movie->GetFrameCount()) next = 0;
  CLayerBitmap* frame = m_movie->GetFrame(next);
  // CloseVideo destroys the player, so m_movie must not be touched after it and the method returns
  // at once. Force is set because a refusal would leave the timer asking for the same frame again.
  if (frame == nullptr) {
    // A frame that cannot be read ends the playback on the last one shown.
    CloseVideo(0, 1);
    return;
  }
  m_movieFrame = next;
  ++m_movieSteps;
  // The frame passes into the viewer's ownership here and is deleted when the next one replaces
  // it.
  ReplaceCurrentBitmap(frame);
  if (m_currentLayer >= unsigned(frame->GetLayersNumber(0xFFFFFFF))) m_currentLayer = 0;
  ReleasePreview();
  InvalidateNTBitmap();
  OnCurrentLayerChanged(m_currentBitmap, m_currentLayer);
}

// --- settings --------------------------------------------------------------------

void C2DFrameViewer::WriteSettings() const { WriteStoredSettings(m_settings); }

void C2DFrameViewer::SetSettingsFlag(unsigned int bits, bool on) {
  m_settings = on ? m_settings | bits : m_settings & ~bits;
  // One transient bit in bits is enough to skip the write; the stored bits then reach the profile
  // with the next write of m_settings.
  if ((bits & kTransientBits) == 0) WriteSettings();
  if ((bits & kZoomPaneBits) != 0) RedrawZoomPane();
}

unsigned int C2DFrameViewer::GetDefaultSettings() { return ReadStoredSettings(); }

void C2DFrameViewer::ModifyDefaultSettings(unsigned int value) { WriteStoredSettings(value); }

// Works on the profile alone: the m_settings of open viewers stay as they are. The stored value is
// read first so that the other bits survive the write.
void C2DFrameViewer::ModifyDefaultSettings(unsigned int bits, int on) {
  const unsigned int value = ReadStoredSettings();
  WriteStoredSettings(on != 0 ? value | bits : value & ~bits);
}

// --- dropped files ---------------------------------------------------------------

unsigned int C2DFrameViewer::OpenFileAndFolder(const CFileNameSpec& file, unsigned int flags) {
  const unsigned int opened = OpenFile(file, flags);
  CXTString<wchar_t> folder = fileStripName(file.GetFileName());
  if (opened == 0xFFFFFFFFu || folder.IsEmpty()) return opened;
  fileSlashTerminate(folder);
  std::vector<std::wstring> names;
  CXFileFind find;
  for (bool more = find.FindFile(static_cast<const wchar_t*>(folder + L"*")); more;) {
    // As with MFC's CFileFind, the file's data can be read only after this call, and it returns
    // false for the last file although that file is still valid. The body therefore runs before
    // more is tested again.
    more = find.FindNextFile();
    if (find.IsDirectory() || (fileGetKindOf(find.GetFilePath()) & VIEWER2D_IMAGE_KINDS) == 0) continue;
    names.emplace_back(static_cast<const wchar_t*>(find.GetFilePath()));
  }
  find.Close();
  // Compares character codes, so an upper case B sorts before a lower case a. The split below uses
  // the same comparison, which keeps the list in one order.
  std::sort(names.begin(), names.end());
  // The files before the one opened go before it, the others after it.
  unsigned int before = 0;
  const std::wstring chosen(static_cast<const wchar_t*>(file.GetFileName()));
  // With a, b, c and d in the folder and c opened into a replaced list, a goes in at 0, b at 1 and
  // d at the end, which gives a, b, c, d.
  for (const std::wstring& name : names) {
    const CFileNameSpec other(CXTString<wchar_t>(name.c_str()), 0);
    if (other.IsSameFile(file)) continue;
    if (name < chosen) {
      // Counting only successful inserts keeps the next position right behind the last file that
      // went in.
      if (InsertFile(other, false, nullptr, before)) ++before;
    } else {
      InsertFile(other, false, nullptr, 0xFFFFFFFFu);
    }
  }
  // The index is looked up again because each file inserted in front has moved the chosen one:
  // opened at 0, c in the example now stands at 2.
  return FindFile(file);
}

void C2DFrameViewer::OnDropFiles(const CXArray<CXTString<wchar_t>>& paths) {
  bool first = true;
  for (int i = 0; i < paths.GetSize(); ++i) {
    // Skipped files leave first untouched, so the first image among mixed files is the one made
    // current.
    if ((fileGetKindOf(paths[i]) & VIEWER2D_IMAGE_KINDS) == 0) continue;
    OpenFile(CFileNameSpec(paths[i], 0), first ? OPEN_ADD | OPEN_MAKE_CURRENT : OPEN_ADD);
    first = false;
  }
}

// Takes a file that is handed over as an open stream, so it must be copied to disk before OpenFile
// can load it. The cheap tests come first, so a refused drop leaves no folder behind.
bool C2DFrameViewer::OnDropCFile(CFrameDropTarget*, CXFile* file, const CXTString<wchar_t>& name) {
  if (file == nullptr || (fileGetKindOf(name) & VIEWER2D_IMAGE_KINDS) == 0) return false;
  const CXTString<wchar_t> leaf = fileStripPath(name, false);
  if (leaf.IsEmpty()) return false;
  // A folder of this user's own: the dropped name cannot be raced there.
  const CXTString<wchar_t> folder = fileCreateTmpFolder(L"DroppedImages", true);
  if (folder.IsEmpty()) return false;
  const CXTString<wchar_t> path = CFileDropTarget::GetDropDestination(folder, leaf);
  if (path.IsEmpty() || CFileDropTarget::CopyFileW(file, folder, leaf, false) == 0) {
    fileRemoveDirectory(folder, false, false, nullptr);
    return false;
  }
  // Recorded before the open, because RemoveDroppedCopies deletes only copies that it finds in
  // this list.
  m_droppedCopies.push_back(DroppedCopy{path, folder});
  const bool opened = OpenFile(CFileNameSpec(path, 0), OPEN_ADD | OPEN_MAKE_CURRENT) != 0xFFFFFFFFu;
  // A copy that could not be opened, or that the list dropped again, goes.
  RemoveDroppedCopies(false, CXTString<wchar_t>());
  return opened;
}

// The path is passed on as leaving, so an entry that is still listed at this moment does not keep
// its copy alive.
void C2DFrameViewer::OnRemoveFile(const CXTString<wchar_t>& path) { RemoveDroppedCopies(false, path); }

void C2DFrameViewer::OnFilesRemoved() { RemoveDroppedCopies(false, CXTString<wchar_t>()); }

// Deletes the copies that the file list no longer names, or every copy when all is set. An entry
// equal to leaving is counted as gone.
void C2DFrameViewer::RemoveDroppedCopies(bool all, const CXTString<wchar_t>& leaving) {
  const auto listed = [&](const CXTString<wchar_t>& copy) {
    for (unsigned int i = 0; i < GetFileNbr(); ++i) {
      const CXTString<wchar_t> file = GetFilePath(i);
      if (file == static_cast<const wchar_t*>(copy) && file != static_cast<const wchar_t*>(leaving)) return true;
    }
    return false;
  };
  // Runs from the end so that erasing an entry does not move those still to be visited.
  for (size_t i = m_droppedCopies.size(); i-- > 0;) {
    const DroppedCopy copy = m_droppedCopies[i];
    if (!all && listed(copy.file)) continue;
    // The file goes before the folder, which would otherwise still hold it.
    fileDelete(copy.file);
    // What else the user saved there stays, and the folder with it.
    fileRemoveDirectory(copy.folder, false, false, nullptr);
    m_droppedCopies.erase(m_droppedCopies.begin() + std::ptrdiff_t(i));
  }
}

// --- the images list ---------------------------------------------------------------

namespace {
// The frame mode without panels, and the sides the list may dock on.
constexpr unsigned int kFrameNoPanels = 0x100;
constexpr unsigned int kDockAllSides = 0xF000;
}  // namespace

// Index 0 is the only panel this viewer makes. False means that no panel was added.
bool C2DFrameViewer::CreatePanel(unsigned int index) {
  if (index != 0 || IsFlagSet(kFrameNoPanels) || GetFramePanels() == nullptr) return false;
  auto* list = new CFileThumbnailList();
  auto* pane = new CDockableFilePanel(this, list, 0);
  // On failure the windows are destroyed before the objects behind them are deleted, and neither
  // has been handed to the frame yet.
  if (!pane->Create(0)) {
    if (list->GetSafeHwnd() != nullptr) list->DestroyWindow();
    if (pane->GetSafeHwnd() != nullptr) pane->DestroyWindow();
    delete pane;
    delete list;
    return false;
  }
  // The pane carries the picture of the command that shows it.
  pane->SetSmallIcon(Viewer2DResourceModule(), 7010);
  // The insertion comes first because the two calls below address the panel by its index 0.
  InsertPanel(0, pane, list);
  GetFramePanels()->AttachPanelToWnd(0, true, kDockAllSides);
  ActivatePanel(0, false);
  return true;
}

// --- the command frame's hooks -----------------------------------------------------

BOOL C2DFrameViewer::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The frame and its base classes have the first chance at a message; the view is asked only
  // about what they did not handle.
  if (CDocumentFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  // While the frame goes, its view may be gone before the panes that ask.
  if (IsCreationFlagSet(CFRAME_DESTROYING, true)) return FALSE;
  return m_view != nullptr && m_view->m_hWnd != nullptr && m_view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL C2DFrameViewer::PreCreateWindow(CREATESTRUCTW& cs) {
  const BOOL result = CDocumentFrameWnd::PreCreateWindow(cs);
  // Cleared after the base call, so the style is also removed if the base has set it. Without it
  // the frame's own painting is not clipped out of the child windows' area.
  cs.style &= ~LONG(WS_CLIPCHILDREN);
  return result;
}

bool C2DFrameViewer::InitToolbars(CWnd*) {
  if (!IsFlagSet(VIEWER2D_MODE_NO_STATUS_BAR)) {
    // The status bar must exist already; WM_CREATE makes it before the base class handles the
    // message.
    if (m_statusBar == nullptr || !m_statusBar->Init(this)) return false;
  }
  if (IsFlagSet(VIEWER2D_MODE_NO_TOOLBARS)) return true;
  const struct {
    unsigned int id;
    unsigned int title;
  } bars[3] = {{VIEWER2D_FILE_TOOLBAR, IDS_VIEWER2D_FILE},
               {VIEWER2D_VIEW_TOOLBAR, IDS_VIEWER2D_VIEW},
               {VIEWER2D_EDIT_TOOLBAR, IDS_VIEWER2D_EDIT}};
  const int large = IsSettingsFlagSet(SETTINGS2D_LARGE_BUTTONS) ? 1 : 0;
  // File and View dock on any side, along the top here; Edit on the left
  // or the right, down the left side here, so it stands upright.
  for (int i = 0; i < 3; ++i)
    if (!m_toolbars[i].InitToolbar(this, bars[i].id, large, xLoadString(bars[i].title), 0, i != 2)) return false;
  m_toolbars[0].SetCreationFlag(int(CBRS_ALIGN_ANY), true);
  m_toolbars[1].SetCreationFlag(int(CBRS_ALIGN_ANY), true);
  m_toolbars[2].SetCreationFlag(int(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT), true);
  return true;
}

void C2DFrameViewer::RecalcLayout(BOOL notify) {
  CDocumentFrameWnd::RecalcLayout(notify);
  // Comes after the base layout, so the toolbars are placed over the view in its new position.
  DockToolbarsOverView({&m_toolbars[0], &m_toolbars[1]}, &m_toolbars[2]);
}

int C2DFrameViewer::InitMenu(CCustomMenu* menu) {
  if (CDocumentFrameWnd::InitMenu(menu) == 0) return 0;
  // Building the popups here fixes their order, whatever order the commands are added in later.
  // Paths that begin with the same id share that popup.
  for (const auto& path : kMenuPopups) FollowPopups(menu, 1, path);
  return 1;
}

CMenu* C2DFrameViewer::FindCategoryPopup(unsigned int category) const {
  for (const CategoryMenu& entry : kCategoryMenus)
    if (entry.category == category) return FollowPopups(GetMainMenu(), 0, entry.path);
  return nullptr;
}

CCommandMenu* C2DFrameViewer::GetCommandMenu(CQorlCommand* command) {
  if (command == nullptr) return nullptr;
  // The cast gives null for a missing popup as well as for one that is not a CCommandMenu.
  return dynamic_cast<CCommandMenu*>(FindCategoryPopup(command->GetCommandID().GetCategory()));
}

// The indices follow the order in InitToolbars: 0 is File, 1 is View and 2 is Edit. Categories not
// named here, such as the filter ones, have a menu entry but no toolbar.
CCustomToolbar* C2DFrameViewer::GetCommandToolbar(CQorlCommand* command) {
  if (command == nullptr || IsFlagSet(VIEWER2D_MODE_NO_TOOLBARS)) return nullptr;
  const unsigned int category = command->GetCommandID().GetCategory();
  if (category == FCC("COLO") || category == FCC("EDIT") || category == FCC("MODI") || category == FCC("VWTO"))
    return &m_toolbars[2];
  if (category == FCC("FILE")) return &m_toolbars[0];
  if (category == FCC("MODE") || category == FCC("VIEW")) return &m_toolbars[1];
  return nullptr;
}

void C2DFrameViewer::AddCommands() {
  AddPluginCommands(FCC("BITM"));
  // The callback captures nothing, so the frame travels as a void pointer. It must be passed as a
  // C2DFrameViewer, the type it is cast back to.
  Create2DViewerCommands(
      [](CQorlCommand* command, void* frame) {
        static_cast<C2DFrameViewer*>(frame)->AddOwnedCommand(command, Viewer2DResourceModule());
      },
      this);
  CDocumentFrameWnd::AddCommands();
}

void C2DFrameViewer::OnFirstDisplay() {
  // The zoom is set before a command is started, as the state of MOVE is asked for below and
  // should reflect the final zoom. Auto fit goes before a locked zoom if both are set.
  if (IsSettingsFlagSet(SETTINGS2D_AUTO_FIT)) {
    FitImage();
  } else if (IsSettingsFlagSet(SETTINGS2D_ZOOM_LOCK)) {
    RestoreZoom();
  }
  CQorlCommand* last = GetLastCommand();
  CQorlCommand* move = FindCommand(FCC("MOVE"));
  // The last command used is started again, except for MOVE, which may have nothing to do for this
  // picture. Its state is therefore refreshed first, and ZOOM takes its place when it is disabled.
  if (last != nullptr && last != move) {
    RunCommand(last, 0, nullptr);
  } else if (move != nullptr) {
    GetCommands()->UpdateState(move);
    if (move->GetState(CS_ENABLED)) {
      RunCommand(move, 0, nullptr);
    } else if (CQorlCommand* zoom = FindCommand(FCC("ZOOM"))) {
      RunCommand(zoom, 0, nullptr);
    }
  }
  CDocumentFrameWnd::OnFirstDisplay();
  // The toolbars know their sizes once first shown.
  RecalcLayout();
}

void C2DFrameViewer::GetIdleMessage(CXTString<wchar_t>& text) const {
  const CQorlCommand* current = GetCurrentCommand();
  const unsigned int id = current != nullptr ? current->GetID() : 0;
  // While ZOOM is active the caller's text stays as it came in, and the hint below may still be
  // added to it.
  if (id != FCC("ZOOM")) text = xLoadString(IDS_VIEWER2D_SHIFT_ZOOM);
  // The scroll bar styles tell that the picture does not fit the view, which is when moving it
  // makes sense.
  if (m_view != nullptr && m_view->m_hWnd != nullptr && (m_view->GetStyle() & (WS_HSCROLL | WS_VSCROLL)) != 0 &&
      id != FCC("MOVE"))
    text = text + CXTString<wchar_t>(L" ") + xLoadString(IDS_VIEWER2D_SPACE_MOVE);
}

void C2DFrameViewer::UpdateStatusBar(HelpInfo kind) {
  if (kind == HelpInfo(8) && m_statusBar != nullptr && m_statusBar->m_hWnd != nullptr) {
    m_statusBar->LayerChanged(m_currentBitmap, int(m_currentLayer));
    m_statusBar->RedrawZoomFactor();
    return;
  }
  CDocumentFrameWnd::UpdateStatusBar(kind);
}

// CMD_OK means that the caller may go on: nothing was changed, the save command was accepted or
// the changes were given up. Callers stop at any other result.
CommandResult C2DFrameViewer::AskForSave(int saveAs, int noCancel) {
  if (SaveEnabled() == 0 || !IsModified()) return CMD_OK;
  const int answer = CMessageBox(IDS_VIEWER2D_ASK_SAVE, noCancel != 0 ? MB_YESNO : MB_YESNOCANCEL, 0xFFFFFFFF);
  if (answer == IDYES) {
    const unsigned int id = saveAs != 0 ? FCC("SAVA") : FCC("SAVE");
    if (FindCommand(id) == nullptr) return CMD_NOT_APPLIED;
    // Other results of the save command are reduced to CMD_NOT_APPLIED, so CMD_CANCELLED from this
    // method comes from the question itself.
    return GetCommands()->StackCommand(id, 0, nullptr) == CMD_OK ? CMD_OK : CMD_NOT_APPLIED;
  }
  if (answer == IDNO) {
    InvalidateFile(GetCurrentFilePath(), true);
    // With the flag cleared, asking again for the same picture returns CMD_OK without a second
    // box.
    SetModifiedFlag(false);
    return CMD_OK;
  }
  return CMD_CANCELLED;  // cancelled, or a box that gave no answer: nothing is lost
}

// Returns 1 where the state set here is the final answer. During playback commands are switched
// off, with two exceptions: an animation leaves the VIEW category enabled, and the four ids named
// below return 0 with their state untouched. Without a displayed bitmap the command is disabled.
int C2DFrameViewer::UpdateState(CQorlCommand* command) {
  if (command == nullptr) return 0;
  if (IsPlayingVideo(false)) {
    const unsigned int id = command->GetID();
    if (m_animationPlaying != 0 && command->GetCommandID().GetCategory() == FCC("VIEW")) {
      command->SetState(CS_ENABLED, true);
      return 1;
    }
    if (id == FCC("PLVD") || id == FCC("DSLY") || id == FCC("CLOS") || id == FCC("FULL")) return 0;
    command->SetState(CS_ENABLED, false);
    return 1;
  }
  if (GetDisplayedBitmap() != nullptr) {
    command->SetState(CS_ENABLED, true);
    return 0;
  }
  command->SetState(CS_ENABLED, false);
  return 1;
}

// --- messages --------------------------------------------------------------------

void C2DFrameViewer::OnTimerTick(UINT_PTR id) {
  if (id == VIEWER2D_FAST_DRAW_TIMER) {
    // The test for -1 comes first, since the cast would turn it into an ordinary clock value. The
    // unsigned difference stays right when the clock wraps round.
    if (m_fastDrawTick != -1 && Now() - unsigned(m_fastDrawTick) > VIEWER2D_FAST_DRAW_PERIOD) CancelFastDrawMode();
    return;
  }
  // Movies and animations share one timer id, so m_movie decides which of the two is stepped.
  if (id == VIEWER2D_ANIMATION_TIMER && m_movie != nullptr) {
    StepMovie();
    return;
  }
  if (id != VIEWER2D_ANIMATION_TIMER || m_animationPlaying == 0) return;
  if (Now() - m_lastAnimationTick <= m_animationDelay) return;
  unsigned int next = GetCurrentFrame() + 1;
  // After the last frame the animation starts over. With a single frame next becomes 0 again, and
  // LoadCurrentBitmap returns early because that frame is already shown.
  if (next >= GetCurrentFrameNbr()) next = 0;
  LoadCurrentBitmap(GetCurrentFilePath().GetFileName(), m_currentLayer, next);
  // Read again after the load, so the delay counts from the moment the new frame is up and a slow
  // read is not followed by a rush of frames.
  m_lastAnimationTick = Now();
}

// The order matters. The flag stops OnCmdMsg from reaching the view, then the active command is
// cancelled while the picture still exists, and only then is the picture deleted. Playback is
// closed by force, as a refusal could not keep the window.
void C2DFrameViewer::OnDestroyFrame() {
  SetCreationFlag(CFRAME_DESTROYING, true);
  ValidateCommand(VALIDATE_CANCEL);
  ReplaceCurrentBitmap(nullptr);
  CloseVideo(0, 1);
  KillTimer(VIEWER2D_FAST_DRAW_TIMER);
}

LRESULT C2DFrameViewer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      if (m_statusBar == nullptr) m_statusBar = CreateStatusBar();
      if (GetViewer() == nullptr) {
        // Made before the base class handles the message, so the viewer is already set during
        // creation. A viewer set earlier is kept, and m_view is then left alone.
        m_view = new C2DView;
        SetViewer(m_view);
      }
      const LRESULT result = CDocumentFrameWnd::WindowProc(message, wParam, lParam);
      // A result of -1 tells Windows that creation failed, so no timer is started.
      if (result == -1) return -1;
      SetTimer(VIEWER2D_FAST_DRAW_TIMER, VIEWER2D_FAST_DRAW_PERIOD, nullptr);
      return result;
    }
    case WM_DESTROY: {
      // Runs before the base class, while the window and the view still exist for the command and
      // the timers.
      OnDestroyFrame();
      const LRESULT result = CDocumentFrameWnd::WindowProc(message, wParam, lParam);
      m_view = nullptr;  // its window is gone, and the view with it
      return result;
    }
    case WM_TIMER:
      if (wParam == VIEWER2D_FAST_DRAW_TIMER || wParam == VIEWER2D_ANIMATION_TIMER) {
        OnTimerTick(wParam);
        return 0;
      }
      break;
    case WM_SIZE: {
      // The base class lays out the new size first; the fast draw period then starts from the
      // finished layout.
      const LRESULT result = CDocumentFrameWnd::WindowProc(message, wParam, lParam);
      SetFastDrawMode();
      return result;
    }
    case WM_ACTIVATE:
      // Gaining activation starts the fast mode, losing it does not. The message goes on to the
      // base class in both cases.
      if (LOWORD(wParam) != WA_INACTIVE) SetFastDrawMode();
      break;
    default:
      break;
  }
  return CDocumentFrameWnd::WindowProc(message, wParam, lParam);
}
