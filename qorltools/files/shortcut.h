// Links: what a link file holds (its own path, its target, arguments,
// working folder, description, hot key, icons) and an owning list of links
// filled from one folder.
//
// On this host a link is what the desktop uses: a desktop entry file
// (".desktop") of type Link, whose URL names the target, or a symbolic
// link. A desktop entry's Comment is the description and its Path the
// working folder; a symbolic link has neither. Links carry no arguments
// and no hot key here, and the host has no icon handles: the icons are
// always null. Links are written as desktop entries.
#pragma once

#include <string>

#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xstring.h"

// The file: URL of an absolute host path (UTF-8): every byte but letters,
// digits, '/', '-', '.', '_' and '~' escaped as %XX.
std::string fileUrlOfHostPath(const std::string& path);

class CShortcut {
 public:
  CShortcut() = default;
  CShortcut(const CShortcut& other) { *this = other; }
  CShortcut& operator=(const CShortcut& other);
  virtual ~CShortcut();

  // Reads the link at path; false when it is no readable link, the path
  // field being set all the same.
  int Init(const CXTString<wchar_t>& path, int smallIcons);

  CXTString<wchar_t> GetPath() const { return m_path; }
  CXTString<wchar_t> GetLinkPath() const { return m_linkPath; }
  CXTString<wchar_t> GetLinkArguments() const { return m_arguments; }
  CXTString<wchar_t> GetLinkDescription() const { return m_description; }
  CXTString<wchar_t> GetLinkWorkingDirectory() const { return m_workingDirectory; }
  // The target's name without folder and extension.
  CXTString<wchar_t> GetLinkName() const;
  unsigned short GetLinkHotKey() const { return m_hotKey; }
  // Owned by the record.
  void* GetLinkIcon() const { return m_linkIcon; }
  void* GetTargetIcon() const { return m_targetIcon; }
  int TargetExists() const;

  // "No hot key defined" for 0, else the key (low byte) with its modifiers
  // (high byte: 1 Shift, 2 Ctrl, 4 Alt).
  static CXTString<wchar_t> GetLinkHotKeyString(unsigned short hotKey);
  // Writes linkFile as a desktop entry of type Link to target (a path or a
  // URL). An empty description becomes the link file's name. Arguments and
  // hot key have no place in a desktop link and are not stored.
  static int CreateShortcut(const CXTString<wchar_t>& linkFile, const CXTString<wchar_t>& target,
                            const CXTString<wchar_t>& arguments, const CXTString<wchar_t>& workingDirectory,
                            const CXTString<wchar_t>& description, unsigned short hotKey);

 protected:
  // Empties every text, clears the hot key and destroys the icons.
  void Init();
  // The host has no icon handles: null.
  void* GetIcon(const CXTString<wchar_t>& path, int smallIcons) const;
  static CXTString<wchar_t> GetIconLocation(const CXTString<wchar_t>& path, int& index);

 private:
  CXTString<wchar_t> m_path;
  CXTString<wchar_t> m_linkPath;
  CXTString<wchar_t> m_arguments;
  CXTString<wchar_t> m_description;
  CXTString<wchar_t> m_workingDirectory;
  unsigned short m_hotKey = 0;
  void* m_linkIcon = nullptr;
  void* m_targetIcon = nullptr;
};

// An owning list of links: RemoveAll, RemoveAt, Copy and the destructor
// delete the records they drop.
class CShortcutsArray : public CXArray<CShortcut*, CShortcut*> {
 public:
  CShortcutsArray() = default;
  ~CShortcutsArray() override;

  // Adds the readable links of folder (with checkTarget, only those whose
  // target exists; the others are skipped, never deleted); returns the
  // number of records afterwards.
  int ReadShortcuts(CXTString<wchar_t>& folder, int smallIcons, int checkTarget);
  // Empties target, then gives it a copy of every record; returns the count.
  int Copy(CShortcutsArray& target) const;
  void RemoveAll();
  // Throws CXInvalidArgException, changing nothing, for a range that leaves
  // the array.
  void RemoveAt(int index, int count = 1);

 private:
  CShortcutsArray(const CShortcutsArray&) = delete;
};
