// CFileDropTarget: the drop target through which windows accept files:
// real files (the shell file list) and virtual files that another program
// offers without a file on disk (a file group descriptor with one contents
// stream per entry). It decides whether a drag carries files and the
// default effect, and turns a drop into calls of a few virtual operations
// that each window implements for its purpose.
//
// A window accepts files by deriving a target from this class (CanDrop at
// least; DropFiles for the names, DropCFile for virtual files), keeping it
// beside the window and calling Register (window) once the window exists;
// the target is revoked when it is destroyed.
#pragma once

#include "platform/mfc/ole_classes.h"
#include "platform/mfc/wnd.h"
#include "qorltools/framework/shell_pidl.h"
#include "qorltools/runtime/xfile.h"

#include <vector>

// Kinds of what a drag offers.
enum : unsigned int {
  FILEDROP_HDROP = 0x1,            // the shell file list
  FILEDROP_CONTENTS = 0x2,         // a file group descriptor and file contents
  FILEDROP_SEVERAL_FOLDERS = 0x10000,  // the dragged names lie in more than one folder
};

// The file group descriptor's layout: a 32-bit count, then that many
// descriptors of 592 bytes, each with its attributes at 36 (0x10 a folder)
// and its name of 260 UTF-16 characters at 72.
inline constexpr size_t kFileDescriptorSize = 592;
inline constexpr size_t kFileDescriptorAttributes = 36;
inline constexpr size_t kFileDescriptorName = 72;

class CFileDropTarget : public COleDropTarget {
  DECLARE_DYNAMIC(CFileDropTarget)
 public:
  CFileDropTarget();
  ~CFileDropTarget() override;

  // The registered formats "FileGroupDescriptorW" and "FileContents".
  static CLIPFORMAT GetFileGroupDescriptorFormat();
  static CLIPFORMAT GetFileContentsFormat();

  bool IsFileDrop(COleDataObject* data);
  // A drop without a drag (a paste): copy, else move, as the default effect.
  bool DoDrop(CWnd* window, COleDataObject* data, bool copy);
  // Writes a dropped file's content into folder under name, asking first
  // when ask is set and the file exists: 0 on failure or Cancel, 1 when
  // written or skipped (No). A name that would leave the folder (an
  // absolute one, a ".." element, a control character, a trailing
  // separator) is refused; a write that fails removes what it wrote.
  static int CopyFileW(CXFile* source, const CXTString<wchar_t>& folder, const CXTString<wchar_t>& name, bool ask);
  // The destination of a dropped name inside folder, or empty when the
  // name is refused (see CopyFileW).
  static CXTString<wchar_t> GetDropDestination(const CXTString<wchar_t>& folder, const CXTString<wchar_t>& name);

  unsigned int GetDropTypes() const { return m_dropTypes; }
  const CXTString<wchar_t>& GetSourceFolder() const { return m_sourceFolder; }

  // ---- What subclasses decide ----
  // Copies the files into folder (moves them for the move effect); the
  // shell operation's result, 0 without files or folder.
  virtual int DoFileDrop(const CShellPathArray& paths, const CXTString<wchar_t>& folder, DROPEFFECT effect);
  virtual int DropFiles(CWnd* window, CShellPathArray& paths, DROPEFFECT& effect, CPoint& point);
  virtual int DropCFile(CWnd* window, CXFile* file, const CXTString<wchar_t>& name, DROPEFFECT effect, CPoint& point);
  virtual int DropCreateDirectory(CWnd* window, const CXTString<wchar_t>& name, DROPEFFECT effect, CPoint& point);
  virtual BOOL CanDrop(CWnd* window, unsigned int dropTypes, DROPEFFECT& effect, CPoint& point) = 0;
  virtual unsigned int GetPreferredDropType(CWnd* window, unsigned int dropTypes);
  virtual BOOL BeginDrag(CWnd* window, CPoint& point);
  virtual void EndDrag(CWnd* window);

  // ---- The class library's drop target ----
  DROPEFFECT OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point) override;
  DROPEFFECT OnDragOver(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point) override;
  DROPEFFECT OnDropEx(CWnd* window, COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT dropList,
                      CPoint point) override;
  void OnDragLeave(CWnd* window) override;

 protected:
  // The virtual files: each entry's name and whether it is a folder.
  struct VirtualEntry {
    CXTString<wchar_t> name;
    bool folder = false;
  };
  static bool ReadDescriptors(COleDataObject* data, std::vector<VirtualEntry>& entries);
  DROPEFFECT DropVirtualFiles(CWnd* window, COleDataObject* data, DROPEFFECT effect, CPoint& point, bool& handled);
  DROPEFFECT DropFileList(CWnd* window, COleDataObject* data, DROPEFFECT effect, CPoint& point);

  unsigned int m_dropTypes = 0;
  CXTString<wchar_t> m_sourceFolder;
};

// The names of the shell file list (up to 260 characters each) and the
// preferred drop effect (copy when none is offered); the number of names.
int GetFilesFromHDrop(COleDataObject* data, CShellPathArray& paths, DROPEFFECT& effect);
