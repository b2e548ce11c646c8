// Where a batch job takes its files and where it writes its results: the
// source (a folder, with its sub-folders on request, a selection of files,
// or the files of an album) and the destination (each source file's own
// folder, a relative sub-folder of it, or one output folder that may
// recreate the source folder tree). Computes and creates the destination
// folder of each source file and tells the user where the files will go.
#pragma once

#include "qorltools/runtime/string_utils.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xstring.h"

class BatchInfo {
 public:
  // Source mode 1, destination mode 2 into ".\Results" (string 5168),
  // recreate tree and recurse on.
  BatchInfo();
  BatchInfo(const BatchInfo& other);
  BatchInfo(BatchInfo&& other) : BatchInfo(static_cast<const BatchInfo&>(other)) {}
  BatchInfo& operator=(const BatchInfo&) = delete;
  ~BatchInfo() = default;

  // Source modes.
  enum : int { SRC_SELECTED_FILES = 0, SRC_FOLDER_OR_ALBUM = 1, SRC_FOLDER = 2 };
  // Destination modes.
  enum : int { DST_SOURCE_FOLDER = 0, DST_RELATIVE_FOLDER = 1, DST_OUTPUT_FOLDER = 2 };

  // Recursion (set, or forced) in folder mode.
  int CanRecurseFolder(int force) const;
  // Tree recreation (set, or forced) with recursion, in folder mode, into
  // one output folder.
  int CanRecreateFolderTree(int force) const;
  // Whether the destination is usable; an invalid destination path is told
  // in a message box when showMessage is not 0.
  int CheckDstFolder(int showMessage) const;
  // The destination folder of the source file, ending with a separator; an
  // empty file gives the folder of the job as a whole ("" when unknown).
  CXTString<wchar_t> GetDstFolder(const CXTString<wchar_t>& sourceFile) const;
  // Creates GetDstFolder(sourceFile) with its missing parents.
  int CreateDstFolder(const CXTString<wchar_t>& sourceFile) const;
  // The sentence that tells where the files are created (with <b> marks).
  CXTString<wchar_t> GetInformation() const;

  const CXStringArrayW& GetSelFiles() const { return m_selFiles; }
  const CXStringArrayW& GetAlbumFiles() const { return m_albumFiles; }
  void SetSelFiles(const CXStringArrayW& files, bool onlySelected);
  void SetAlbumFiles(const CXStringArrayW& files);
  void SetAlbumMode(bool album);
  int IsAlbum() const { return (m_flags & kAlbumMode) != 0 ? 1 : 0; }
  bool IsUserChoice() const { return m_userChoice != 0; }

  int m_srcMode = SRC_FOLDER_OR_ALBUM;
  int m_dstMode = DST_OUTPUT_FOLDER;
  CXTString<wchar_t> m_srcFolder;
  CXTString<wchar_t> m_dstPath;
  int m_recreateTree = 1;
  int m_recurse = 1;

 private:
  static constexpr unsigned int kAlbumMode = 0x01;
  static constexpr unsigned int kSelSameFolder = 0x02;
  static constexpr unsigned int kAlbumSameFolder = 0x04;
  static constexpr unsigned int kSelChanged = 0x10;
  static constexpr unsigned int kAlbumChanged = 0x20;

  bool IsFolderMode() const;
  // The source root folder, and whether all source files share one folder.
  CXTString<wchar_t> GetSrcFolder(int& sameFolder, const CXTString<wchar_t>& file) const;
  // The destination path when valid for the destination mode, else string
  // 5168.
  CXTString<wchar_t> GetValidDstPath() const;

  int m_userChoice = 0;
  CXStringArrayW m_selFiles;
  CXStringArrayW m_albumFiles;
  mutable unsigned int m_flags = 0;
};
