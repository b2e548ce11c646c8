// CDocumentFrameWnd: the command frame of a program that shows documents
// read from files. It keeps the ordered list of document files, the file
// shown and the thumbnail panel that mirrors the list, and calls a fixed
// sequence of hooks around closing and loading, so that a derived frame
// only creates its list, loads a file into its view and clears its view.
//
// Switching files runs OnBeforeClosingFile, [AskForSave],
// OnAfterClosingFile, OnSetCurrentFilePath (empty), OnBeforeLoadingFile,
// LoadCurrentFile, then either OnAfterLoadingFile and OnSetCurrentFilePath
// (new) or OnRemoveFile and OnLoadingFileFailed.
#pragma once

#include "bitmapqorl/commands/command_frame.h"
#include "bitmapqorl/commands/document_file_panel.h"
#include "qorltools/framework/frame_panels.h"
#include "qorltools/files/document_file_list.h"
#include "qorltools/files/file_name_spec.h"

// Flags of OpenFile.
inline constexpr unsigned int OPEN_LOADING_OPTION = 0x1;  // frame mode 0x10 while the file is made current
inline constexpr unsigned int OPEN_ADD = 0x2;             // add to the list
inline constexpr unsigned int OPEN_MAKE_CURRENT = 0x4;
inline constexpr unsigned int OPEN_RELOAD = 0x8;          // a listed file is read again
inline constexpr unsigned int OPEN_RELOAD_ARGUMENT = 0x10;
// Frame mode bits.
inline constexpr unsigned int DOCFRAME_LOADING_OPTION = 0x10;
inline constexpr unsigned int DOCFRAME_AUTO_THUMBNAILS = 0x10000;

enum PanelShowMode : int { PANEL_HIDE = 0, PANEL_SHOW = 1, PANEL_TOGGLE = 2 };

class CDocumentFrameWnd : public CCommandFrameWnd {
 public:
  CDocumentFrameWnd();
  ~CDocumentFrameWnd() override;

  // The file's index after the operation; 0xFFFFFFFF on failure.
  unsigned int OpenFile(const CFileNameSpec& spec, unsigned int flags);
  bool InsertFile(const CFileNameSpec& spec, bool makeCurrent, void* data, unsigned int position);
  bool RemoveFile(const CFileNameSpec& spec, bool selectNext, bool ask);
  bool RenameFile(const CFileNameSpec& oldSpec, const CFileNameSpec& newSpec);
  bool InvalidateFile(const CFileNameSpec& spec, bool keepCache);
  unsigned int SetCurrentFile(const CFileNameSpec& spec, bool ask, bool reload);
  bool SetCurrentFilePath(const CFileNameSpec& spec);
  bool SetEmptyFile();
  CFileNameSpec GetCurrentFilePath() const { return m_current; }
  CXTString<wchar_t> GetCurrentFileName() const;
  unsigned int GetFileNbr() const { return m_list != nullptr ? m_list->GetFileNbr() : 0; }
  CXTString<wchar_t> GetFilePath(unsigned int index) const;
  unsigned int FindFile(const CFileNameSpec& spec) const;
  const CDocumentFileList* GetFileList() const { return m_list; }
  // Panel 0, the thumbnail panel; null when the derived frame made none.
  CDocumentFilePanel* GetDockableFilePane() const;
  bool AreThumbnailsShown() const { return IsPanelShown(0); }
  bool ShowThumbnails(PanelShowMode mode) { return TogglePanel(0, int(mode)); }
  virtual void ThumbnailSelectionIsChanging() {}
  // The window title for the current file.
  virtual void UpdateTitle(bool, const CXTString<wchar_t>& path);

 protected:
  virtual void OnBeforeClosingFile() {}
  virtual void OnAfterClosingFile() {}
  virtual void OnBeforeLoadingFile(const CFileNameSpec&) {}
  virtual void OnLoadingFileFailed(const CFileNameSpec&) {}
  virtual void OnAfterLoadingFile(const CFileNameSpec&) {}
  virtual void OnFilesRemoved() {}
  virtual void OnInsertFile(const CFileNameSpec&, unsigned int) {}
  virtual void OnRemoveFile(const CXTString<wchar_t>&) {}
  virtual void OnRenameFile(const CXTString<wchar_t>&, const CXTString<wchar_t>&) {}
  virtual void OnSetCurrentFilePath(const CFileNameSpec&) {}
  // Clears the view; true when done.
  virtual bool OnSetEmptyFile() = 0;
  virtual CDocumentFileList* CreateDocumentList() = 0;
  // Loads the file into the view; false on failure.
  virtual bool LoadCurrentFile(const CFileNameSpec& spec, bool reload) = 0;
  // Makes panel 0, the thumbnail panel: a docking pane that is also a
  // CDocumentFilePanel. None here.
  bool CreatePanel(unsigned int) override { return false; }

  CommandResult OnCloseDocument(bool ask) override;
  CommandResult RemoveFiles(bool ask);
  int GetViewerID() const { return int(AFX_IDW_PANE_FIRST); }
  // The frame laid out as the base frame does: the view's window and its
  // rectangle in the client area, left for the frame's own bars; null while
  // there is no view or the frame is going.
  HWND RecalcBaseLayout(BOOL notify, CRect& room);
  void OnFirstDisplay() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void ShowPanelForList();

  CFileNameSpec m_current;
  CDocumentFileList* m_list = nullptr;
};
