// What a document frame asks of its thumbnail panel (frame panel 0): the
// thumbnails mirror the frame's document list, and the panel's thumbnail
// worker is stopped before files go. The dockable thumbnail file panel
// implements it.
#pragma once

#include "qorltools/runtime/xstring.h"

class CDocumentFilePanel {
 public:
  virtual ~CDocumentFilePanel() = default;
  // position -1: at the end.
  virtual void InsertFile(const CXTString<wchar_t>& path, int position) = 0;
  virtual void InvalidateFile(const CXTString<wchar_t>& path, void* data) = 0;
  virtual void RemoveFile(const CXTString<wchar_t>& path) = 0;
  virtual void RenameFile(const CXTString<wchar_t>& oldPath, const CXTString<wchar_t>& newPath) = 0;
  virtual void SetCurrentFile(const CXTString<wchar_t>& path) = 0;
  // Refills the thumbnails from the document list.
  virtual void FilesChanged() = 0;
  // Stops the thumbnail worker; waits for it to end when wait is true.
  virtual void EndTask(bool wait) = 0;
};
