// C2DFrameViewer: the window in which programs show images. A document
// frame over the layered image document list that keeps the layered
// bitmap on screen and the layer shown, hands that layer to its view as a
// device bitmap, keeps its status bar current, plays animated images frame
// by frame on a timer, and owns the zoom policy (auto fit, zoom lock, fast
// unsmoothed drawing for a while after a zoom), the transparency display
// and the viewer's settings word in the profile section "2DViewer".
#pragma once

#include <vector>

#include "bitmapqorl/commands/command_toolbar.h"
#include "bitmapqorl/commands/document_frame.h"
#include "bitmapqorl/viewer2d/dockable_file_panel.h"
#include "bitmapqorl/viewer2d/movie_player.h"
#include "bitmapqorl/viewer2d/two_d_view.h"
#include "qorltools/runtime/xarray.h"

class Bitmap;
class CLayerBitmap;
class NTBitmap;

// The settings word; only its low 16 bits are stored.
enum Settings2DFrame : unsigned int {
  SETTINGS2D_AUTO_FIT = 0x1,
  SETTINGS2D_LARGE_BUTTONS = 0x2,
  SETTINGS2D_ZOOM_LOCK = 0x4,
  SETTINGS2D_ENLARGE = 0x200,
  SETTINGS2D_SHOW_ALPHA = 0x400,
  SETTINGS2D_RESIZING_VIDEO = 0x10000,  // transient
  SETTINGS2D_FITTED = 0x40000,          // transient: the zoom came from a fit
  SETTINGS2D_NO_SHIFT_ZOOM = 0x80000,
  SETTINGS2D_PREVIEW = 0x100000,        // transient: a preview device bitmap is shown
};

enum ActiveLayerMode : int { ACTIVE_LAYER = 0, ALL_LAYERS = 1, CURRENT_LAYER = 2 };

inline constexpr wchar_t VIEWER2D_SECTION[] = L"2DViewer";
inline constexpr wchar_t VIEWER2D_SETTINGS[] = L"settings";
inline constexpr wchar_t VIEWER2D_ZOOMLOCK[] = L"zoomlock";
inline constexpr unsigned int VIEWER2D_DEFAULT_SETTINGS = 3;
// Frame timers: the end of fast drawing, and the animation steps.
inline constexpr UINT_PTR VIEWER2D_FAST_DRAW_TIMER = 1970;
inline constexpr UINT VIEWER2D_FAST_DRAW_PERIOD = 500;
inline constexpr UINT_PTR VIEWER2D_ANIMATION_TIMER = 1972;
inline constexpr UINT VIEWER2D_ANIMATION_PERIOD = 10;
inline constexpr unsigned int VIEWER2D_DEFAULT_DELAY = 100;
// The image kinds the viewer opens, and the animated kind.
inline constexpr unsigned int VIEWER2D_IMAGE_KINDS = 0x13000;
inline constexpr unsigned int VIEWER2D_ANIMATED_KIND = 0x3000;
// Frame mode bits of the viewer: no status bar, no toolbars.
inline constexpr unsigned int VIEWER2D_MODE_NO_STATUS_BAR = 0x400;
inline constexpr unsigned int VIEWER2D_MODE_NO_TOOLBARS = 0x200;
// Toolbar ids.
inline constexpr unsigned int VIEWER2D_FILE_TOOLBAR = 59434;
inline constexpr unsigned int VIEWER2D_VIEW_TOOLBAR = 59435;
inline constexpr unsigned int VIEWER2D_EDIT_TOOLBAR = 59436;

class C2DFrameViewer : public CDocumentFrameWnd, public CThumbnailPanelFrame {
  DECLARE_DYNCREATE(C2DFrameViewer)
 public:
  C2DFrameViewer();
  ~C2DFrameViewer() override;

  // --- the image ---
  CLayerBitmap* GetCurrentBitmap() const { return m_currentBitmap; }
  unsigned int GetCurrentLayer() const { return m_currentLayer; }
  Bitmap* GetCurrentLayerBitmap() const;
  unsigned int GetCurrentFrame() const;
  unsigned int GetCurrentFrameNbr() const;
  int GetLayers(CXArray<unsigned int, unsigned int>& out, ActiveLayerMode mode) const;
  C2DViewerStatusBar* GetStatusBar() const { return m_statusBar; }
  C2DView* GetView() const { return m_view; }
  NTBitmap* GetDisplayedBitmap() const;
  float GetZoom() const;
  CSize GetViewerSize() const;
  // Shows that layer and file frame of the file; true when shown or shown
  // already, false (nothing changed) when it cannot be read.
  bool LoadCurrentBitmap(const CXTString<wchar_t>& path, unsigned int layer, unsigned int frame);
  // Takes the bitmap (null: nothing); layer (unsigned)-1 keeps the layer.
  void SetCurrentBitmap(CLayerBitmap* bitmap, unsigned int layer);
  void InvalidateCurrentBitmap();
  // A bitmap shown in place of the current layer (one reference held);
  // null removes it.
  void SetPreviewBitmap(Bitmap* bitmap);
  // A device bitmap shown as it is; null goes back to the image.
  void SetPreviewNTBitmap(NTBitmap* bitmap, bool owned);

  // --- transparency ---
  bool CanShowAlphaChannel() const;
  bool IsAlphaChannelShown() const;
  void ShowAlphaChannel(bool show);

  // --- zoom ---
  bool Zoom(float factor);
  void ZoomAndCenter(float factor, const CPoint& docPoint);
  void ZoomOnRect(const CRect& docRect);
  void AutoZoom(int enlarge);
  void SaveZoom();
  void RestoreZoom();
  void SetFastDrawMode();
  void CancelFastDrawMode();
  int IsFastDrawMode() const { return m_fastDrawTick != -1 ? 1 : 0; }

  // --- playback ---
  int OpenVideo(CLayerBitmap* bitmap);
  int CloseVideo(int, int force);
  int IsPlayingVideo(bool videoOnly) const;
  bool IsAnimationPlaying() const { return m_animationPlaying != 0; }
  unsigned int GetAnimationDelay() const { return m_animationDelay; }

  // --- settings ---
  bool IsSettingsFlagSet(unsigned int bits) const { return (m_settings & bits) == bits; }
  unsigned int GetSettings() const { return m_settings; }
  void SetSettingsFlag(unsigned int bits, bool on);
  static unsigned int GetDefaultSettings();
  static void ModifyDefaultSettings(unsigned int value);
  static void ModifyDefaultSettings(unsigned int bits, int on);

  // The movie being played, null when none.
  const CMoviePlayer* GetMoviePlayer() const { return m_movie.get(); }

  // Opens the file as OpenFile does with those flags and lists beside it
  // every other picture and movie of its folder, in name order; the index
  // of the file, or (unsigned)-1 when it could not be opened.
  unsigned int OpenFileAndFolder(const CFileNameSpec& file, unsigned int flags);
  // --- files dropped on the frame ---
  unsigned int GetPreferredDropType(unsigned int types) const override { return (types & 2) != 0 ? 2 : types; }
  void OnDropFiles(const CXArray<CXTString<wchar_t>>& paths) override;
  // The data of a dropped image file, copied into a private temporary
  // folder under its own name and opened; false for other kinds. The copy
  // and its folder go once the file leaves the viewer's list, and at the
  // latest when the viewer ends.
  bool OnDropCFile(CFrameDropTarget* target, CXFile* file, const CXTString<wchar_t>& name) override;

  // --- what the images list asks of its frame ---
  CWnd* GetPanelParent() override { return this; }
  const CDocumentFileList* GetFileList() const override { return CDocumentFrameWnd::GetFileList(); }
  CFileNameSpec GetCurrentFilePath() const override { return CDocumentFrameWnd::GetCurrentFilePath(); }
  unsigned SetCurrentFile(const CFileNameSpec& path, bool ask, bool reload) override {
    return CDocumentFrameWnd::SetCurrentFile(path, ask, reload);
  }
  // The commands stacked over the frame's tool are closed, asking; the tool
  // at the bottom stays.
  CommandResult CloseRunningCommands() override { return GetCommands()->CloseCommands(VALIDATE_ASK_YESNO, 1); }

  // --- hooks of the command frame ---
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  bool InitToolbars(CWnd* anchor) override;
  int InitMenu(CCustomMenu* menu) override;
  void OnFirstDisplay() override;
  // The bars, the panes and the view as the frame lays them out, then the
  // File and View toolbars side by side along the top of the view's room
  // and the Edit toolbar down its left side.
  void RecalcLayout(BOOL notify = TRUE) override;
  void GetIdleMessage(CXTString<wchar_t>& text) const override;
  void UpdateStatusBar(HelpInfo kind) override;
  CommandResult AskForSave(int saveAs, int noCancel) override;
  int UpdateState(CQorlCommand* command) override;
  CCustomToolbar* GetCommandToolbar(CQorlCommand* command) override;
  CCommandMenu* GetCommandMenu(CQorlCommand* command) override;

  // --- extension points ---
  virtual void OnOpenVideo(CLayerBitmap*) {}
  virtual int OnCloseVideo() { return 1; }
  virtual int CanPlayVideo() const;
  virtual C2DViewerStatusBar* CreateStatusBar() const { return new C2DViewerStatusBar; }
  virtual void OnBeforeChangingFile() { CloseVideo(0, 0); }
  virtual void OnCurrentLayerChanged(CLayerBitmap* bitmap, unsigned int layer);

 protected:
  void AddCommands() override;
  int RestoreLastCommand() override { return 1; }
  // Panel 0: the "Images list" thumbnails of the frame's files.
  bool CreatePanel(unsigned int index) override;
  void OnSetCurrentFilePath(const CFileNameSpec& path) override;
  bool OnSetEmptyFile() override;
  void OnRemoveFile(const CXTString<wchar_t>& path) override;
  void OnFilesRemoved() override;
  CDocumentFileList* CreateDocumentList() override;
  bool LoadCurrentFile(const CFileNameSpec& path, bool) override;
  void InvalidateNTBitmap();

 private:
  void ReplaceCurrentBitmap(CLayerBitmap* bitmap);
  void ReleasePreview();
  void StopPlayback();
  void FitImage();
  void RedrawZoomPane() const;
  void WriteSettings() const;
  bool DrawsTransparency() const;
  void OnTimerTick(UINT_PTR id);
  // The next frame of the movie once it is due; the movie loops.
  void StepMovie();
  void OnDestroyFrame();
  CMenu* FindCategoryPopup(unsigned int category) const;
  // Deletes the copies of dropped data that no listed file is (every copy
  // with all), each folder with its copy once nothing else is in it;
  // leaving is a listed file on its way out of the list.
  void RemoveDroppedCopies(bool all, const CXTString<wchar_t>& leaving);

  C2DViewerStatusBar* m_statusBar = nullptr;
  CCustomToolbar m_toolbars[3];
  C2DView* m_view = nullptr;
  CLayerBitmap* m_currentBitmap = nullptr;
  int m_animationPlaying = 0;
  unsigned int m_settings = 0;
  unsigned int m_currentLayer = 0;
  unsigned int m_animationDelay = 0;
  unsigned int m_lastAnimationTick = 0;
  long long m_fastDrawTick = -1;
  Bitmap* m_previewBitmap = nullptr;
  // The movie playing: its player, the frame on screen, and the tick and
  // count of frames since playing started, which give the next one's time.
  std::unique_ptr<CMoviePlayer> m_movie;
  int m_movieFrame = 0;
  unsigned int m_movieStartTick = 0;
  long long m_movieSteps = 0;
  // The copies of dropped file data this viewer made, each alone in a
  // private temporary folder.
  struct DroppedCopy {
    CXTString<wchar_t> file;
    CXTString<wchar_t> folder;
  };
  std::vector<DroppedCopy> m_droppedCopies;
};
