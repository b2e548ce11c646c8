#include "qorltools/files/batch_info.h"

#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_path_rules.h"
#include "qorltools/files/file_system.h"
#include "qorltools/files/file_system_ops.h"
#include "qorltools/runtime/report_hooks.h"

using String = CXTString<wchar_t>;

namespace {

constexpr unsigned int kIdFilesInFolder = 5157;
constexpr unsigned int kIdFilesInSourceFolders = 5158;
constexpr unsigned int kIdFilesInFolderTree = 5159;
constexpr unsigned int kIdFilesInSubFolder = 5160;
constexpr unsigned int kIdFilesInSubFolderTree = 5161;
constexpr unsigned int kIdFilesInSubFolders = 5162;
constexpr unsigned int kIdEnterAbsoluteOrRelative = 5164;
constexpr unsigned int kIdEnterRelative = 5165;
constexpr unsigned int kIdTreeRecreated = 5167;
constexpr unsigned int kIdDefaultDestination = 5168;

constexpr unsigned int kValidPath = VALIDNAME_CHECK_PATH | VALIDNAME_ALLOW_RELATIVE | VALIDNAME_SILENT;
constexpr unsigned int kMessageOk = 0;
constexpr int kInfoPathLength = 35;

const wchar_t* Text(const String& s) { return s; }

// base followed by a relative path, made canonical; base followed by the
// default destination when that fails.
String JoinRelative(const String& base, const String& relative) {
  String path = base + relative;
  if (!fileMakePathShortest(path)) {
    path = base + xLoadString(kIdDefaultDestination);
    fileMakePathShortest(path);
  }
  return path;
}

// The folder of a source file; a file named without one lies in the current
// folder.
String FolderOf(const String& file) {
  String folder = fileStripName(file);
  if (folder.IsEmpty() && !file.IsEmpty()) {
    folder = fileGetCurrentDirectory();
    fileSlashTerminate(folder);
  }
  return folder;
}

}  // namespace

BatchInfo::BatchInfo() : m_dstPath(xLoadString(kIdDefaultDestination)) {}

BatchInfo::BatchInfo(const BatchInfo& other)
    : m_srcMode(other.m_srcMode),
      m_dstMode(other.m_dstMode),
      m_srcFolder(other.m_srcFolder),
      m_dstPath(other.m_dstPath),
      m_recreateTree(other.m_recreateTree),
      m_recurse(other.m_recurse),
      m_userChoice(other.m_userChoice),
      m_selFiles(other.m_selFiles),
      m_albumFiles(other.m_albumFiles),
      m_flags(other.m_flags) {}

bool BatchInfo::IsFolderMode() const {
  return m_srcMode == SRC_FOLDER || (m_srcMode == SRC_FOLDER_OR_ALBUM && (m_flags & kAlbumMode) == 0);
}

int BatchInfo::CanRecurseFolder(int force) const { return (m_recurse != 0 || force != 0) && IsFolderMode(); }

int BatchInfo::CanRecreateFolderTree(int force) const {
  return (m_recreateTree != 0 || force != 0) && m_recurse != 0 && IsFolderMode() && m_dstMode == DST_OUTPUT_FOLDER;
}

String BatchInfo::GetValidDstPath() const {
  bool valid = fileIsValidFileName(m_dstPath, kValidPath);
  if (m_dstMode == DST_RELATIVE_FOLDER) valid = valid && fileIsPathRelative(m_dstPath);
  return valid ? m_dstPath : xLoadString(kIdDefaultDestination);
}

int BatchInfo::CheckDstFolder(int showMessage) const {
  unsigned int message = 0;
  switch (m_dstMode) {
    case DST_SOURCE_FOLDER:
      return fileIsDirectory(m_srcFolder, true);
    case DST_RELATIVE_FOLDER:
      if (fileIsValidFileName(m_dstPath, kValidPath) && fileIsPathRelative(m_dstPath)) return 1;
      message = kIdEnterRelative;
      break;
    case DST_OUTPUT_FOLDER:
      if (fileIsValidFileName(m_dstPath, kValidPath)) return 1;
      message = kIdEnterAbsoluteOrRelative;
      break;
    default:
      return 0;
  }
  if (showMessage != 0) xMessageBox(static_cast<const wchar_t*>(xLoadString(message)), kMessageOk, 0);
  return 0;
}

String BatchInfo::GetSrcFolder(int& sameFolder, const String& file) const {
  if (IsFolderMode()) {
    sameFolder = 1;
    return m_srcFolder;
  }
  const bool album = m_srcMode == SRC_FOLDER_OR_ALBUM;
  const CXStringArrayW& files = album ? m_albumFiles : m_selFiles;
  const unsigned int sameBit = album ? kAlbumSameFolder : kSelSameFolder;
  const unsigned int changedBit = album ? kAlbumChanged : kSelChanged;
  if (m_flags & changedBit) {
    m_flags &= ~(changedBit | sameBit);
    if (files.GetSize() > 0) {
      m_flags |= sameBit;
      const String first = FolderOf(files[0]);
      for (int i = 1; i < files.GetSize(); ++i) {
        if (fileCompareDirectory(first, FolderOf(files[i])) != DIR_SAME) {
          m_flags &= ~sameBit;
          break;
        }
      }
    }
  }
  sameFolder = (m_flags & sameBit) != 0 ? 1 : 0;
  if (!file.IsEmpty()) return FolderOf(file);
  return files.GetSize() > 0 ? FolderOf(files[0]) : String();
}

String BatchInfo::GetDstFolder(const String& sourceFile) const {
  int sameFolder = 0;
  String result;
  switch (m_dstMode) {
    case DST_SOURCE_FOLDER:
    case DST_RELATIVE_FOLDER: {
      // Without a source file the job's root folder stands for it.
      const String folder = !sourceFile.IsEmpty() ? FolderOf(sourceFile) : GetSrcFolder(sameFolder, String());
      if (folder.IsEmpty()) return String();
      result = folder;
      fileSlashTerminate(result);
      if (m_dstMode == DST_RELATIVE_FOLDER) result = JoinRelative(result, GetValidDstPath());
      break;
    }
    case DST_OUTPUT_FOLDER: {
      String root = GetSrcFolder(sameFolder, String());
      if (root.IsEmpty()) return String();
      fileSlashTerminate(root);
      const String destination = GetValidDstPath();
      result = fileIsPathRelative(destination) ? JoinRelative(root, destination) : destination;
      fileSlashTerminate(result);
      if (CanRecreateFolderTree(0) && !sourceFile.IsEmpty()) {
        const String folder = FolderOf(sourceFile);
        if (qorl_files::PathTextStartsWith(folder, root)) result += folder.Mid(root.GetLength());
      }
      break;
    }
    default:
      return String();
  }
  fileSlashTerminate(result);
  return result;
}

int BatchInfo::CreateDstFolder(const String& sourceFile) const {
  return fileCreateDirectory(GetDstFolder(sourceFile), true) ? 1 : 0;
}

String BatchInfo::GetInformation() const {
  int sameFolder = 0;
  const String root = fileCompactPath(GetSrcFolder(sameFolder, String()), kInfoPathLength);
  const String destination = fileCompactPath(m_dstPath, kInfoPathLength);
  const bool tree = CanRecurseFolder(0) != 0;
  switch (m_dstMode) {
    case DST_SOURCE_FOLDER:
      if (tree) return FormatString(kIdFilesInFolderTree, Text(root));
      if (sameFolder) return FormatString(kIdFilesInFolder, Text(root));
      return xLoadString(kIdFilesInSourceFolders);
    case DST_RELATIVE_FOLDER:
      if (tree) return FormatString(kIdFilesInSubFolderTree, Text(destination), Text(root));
      if (sameFolder) return FormatString(kIdFilesInSubFolder, Text(destination), Text(root));
      return FormatString(kIdFilesInSubFolders, Text(destination));
    case DST_OUTPUT_FOLDER: {
      const String output = fileCompactPath(GetDstFolder(String()), kInfoPathLength);
      String text = FormatString(kIdFilesInFolder, Text(output));
      if (m_srcMode != SRC_SELECTED_FILES && CanRecreateFolderTree(0)) text += L" " + xLoadString(kIdTreeRecreated);
      return text;
    }
    default:
      return String();
  }
}

void BatchInfo::SetSelFiles(const CXStringArrayW& files, bool onlySelected) {
  CopyStringArray(m_selFiles, files, true, false);
  m_userChoice = onlySelected && files.GetSize() > 0 ? 1 : 0;
  m_flags |= kSelChanged;
}

void BatchInfo::SetAlbumFiles(const CXStringArrayW& files) {
  CopyStringArray(m_albumFiles, files, true, false);
  m_flags |= kAlbumChanged;
}

void BatchInfo::SetAlbumMode(bool album) {
  if (album)
    m_flags |= kAlbumMode;
  else
    m_flags &= ~kAlbumMode;
}
