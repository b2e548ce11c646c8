// The thumbnails of a document frame's files in a dockable pane (frame
// panel 0). CFileThumbnailList is the thumbnail list bound to one frame:
// it shows the frame's document list and makes the clicked file the
// frame's current file. CDockableFilePanel is the pane that holds it and
// passes the frame's file-list changes on to it.
#pragma once

#include "bitmapqorl/commands/document_file_panel.h"

#include "bitmapqorl/commands/command_id.h"
#include "bitmapqorl/viewer2d/images_ctrl.h"
#include "qorltools/framework/dockable_pane.h"

// What the panel asks of its document frame, which implements it.
class CThumbnailPanelFrame {
 public:
  virtual ~CThumbnailPanelFrame() = default;
  // The frame window the pane docks in.
  virtual CWnd* GetPanelParent() = 0;
  virtual const CDocumentFileList* GetFileList() const = 0;
  virtual CFileNameSpec GetCurrentFilePath() const = 0;
  // Loads a listed file as the current one; (unsigned)-1 when refused or failed.
  virtual unsigned SetCurrentFile(const CFileNameSpec& path, bool ask, bool reload) = 0;
  // Asks the running commands to close (validation 4, the bottom one kept); 0 when they closed.
  virtual CommandResult CloseRunningCommands() = 0;
  virtual void ThumbnailSelectionIsChanging() {}
};

inline constexpr unsigned kFilePanelControlId = 59423;
inline constexpr int kFilePanelThumbnail = 150;

class CFileThumbnailList : public CImagesCtrl, public CDockControl {
  DECLARE_DYNCREATE(CFileThumbnailList)
 public:
  // A 2D worker when info is null.
  explicit CFileThumbnailList(CThreadImagesCtrlInfo* info = nullptr);
  ~CFileThumbnailList() override;

  void SetInfo(CThumbnailPanelFrame* frame, unsigned);
  CThumbnailPanelFrame* GetFrame() const { return m_frame; }
  void OnActivatePanel(bool) override;
  // A hidden pane computes no thumbnails.
  void OnDeactivatePanel() override;
  void PreSubclassWindow() override;
  // Ends the worker, or waits until it has finished its current thumbnail.
  void EndTask(bool endThread);

 protected:
  LRESULT OnImagesCtrlNotification(WPARAM code, LPARAM lParam) override;

 private:
  void ShowFrameFiles();
  CThumbnailPanelFrame* m_frame = nullptr;
};

class CDockableFilePanel : public CCustomDockablePane, public CDocumentFilePanel {
  DECLARE_DYNCREATE(CDockableFilePanel)
 public:
  CDockableFilePanel() = default;
  // captionId 0: "Images list".
  CDockableFilePanel(CThumbnailPanelFrame* frame, CFileThumbnailList* list, unsigned captionId);

  ~CDockableFilePanel() override;

  virtual bool Create(unsigned index);
  CFileThumbnailList* GetControl() const { return m_list; }
  // The pane's small icon, made from a bitmap of a resource module at the
  // shell's small-icon size; the pane keeps it until another replaces it.
  void SetSmallIcon(HINSTANCE module, unsigned int bitmapId);

  // The frame's file-list changes, passed on while the list window exists.
  void FilesChanged() override;
  // position -1 (all ones): at the end.
  void InsertFile(const CXTString<wchar_t>& path, int position) override;
  // data: the file's new picture (a CLayerBitmap), or null to read it again.
  void InvalidateFile(const CXTString<wchar_t>& path, void* data) override;
  void RemoveFile(const CXTString<wchar_t>& path) override;
  void RenameFile(const CXTString<wchar_t>& oldPath, const CXTString<wchar_t>& newPath) override;
  void SetCurrentFile(const CXTString<wchar_t>& path) override;
  // With endThread the worker is ended, otherwise its current thumbnail is waited for.
  void EndTask(bool endThread) override;

 private:
  bool HasList() const { return m_list != nullptr && m_list->m_hWnd != nullptr; }

  unsigned m_captionId = 0;
  CThumbnailPanelFrame* m_frame = nullptr;
  CFileThumbnailList* m_list = nullptr;
  HICON m_icon = nullptr;
};
