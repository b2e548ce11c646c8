// ZIP archives: CZipArchive and CZipFileHeader, a small archive layer over
// libzip; CZip and CZipHeader, the system's face of that layer (fixed
// arguments, wide names, whole-archive helpers, tidy exception records); and
// CMiniZip, which extracts a whole archive into a folder and removes it
// again.
//
// Entry names are stored with '/' and given with '/' or '\\'. No extraction
// ever writes outside its destination folder: an entry whose name is
// absolute, carries a drive or UNC prefix or a ".." component, or that is a
// symbolic link, is refused and logged, and no link on the way is followed.
#pragma once

#include <cstdint>

#include "qorltools/runtime/string_utils.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xstring.h"

struct zip;
struct zip_file;

// Indexes of archive entries.
using CWordArray = CXArray<unsigned short, unsigned short>;

// The header of one archive entry as the archive layer fills it.
class CZipFileHeader {
 public:
  CZipFileHeader() = default;
  CZipFileHeader(const CZipFileHeader&) = default;
  CZipFileHeader& operator=(const CZipFileHeader&) = default;
  virtual ~CZipFileHeader() = default;

  bool IsDirectory() const { return m_directory; }
  bool IsSymbolicLink() const { return m_symbolicLink; }

  CXTString<wchar_t> m_fileName;  // the stored name, '/' separated
  long long m_time = 0;           // modification time, seconds since 1970 (from local time)
  unsigned long long m_uncompressedSize = 0;
  unsigned long long m_compressedSize = 0;
  unsigned short m_compressionMethod = 0;
  bool m_directory = false;
  bool m_symbolicLink = false;
};

// An archive over libzip: closed when constructed. Changes (added, renamed,
// deleted entries) are written when the archive is closed.
class CZipArchive {
 public:
  // Open modes.
  enum : int {
    zipOpen = 1,          // an existing archive, read and write
    zipOpenReadOnly = 3,  // an existing archive, read only
    zipCreate = 4,        // a new archive (an existing file is replaced)
    zipCreateAppend = 12, // an existing archive extended, or a new one
  };
  // Case sensitivity of name searches; the default is that of host names.
  enum : int { ffDefault = 0, ffCaseSens = 1, ffNoCaseSens = 2 };
  // Adding mode that stores a file whose compressed form would be larger.
  enum : int { zipsmSafeSmart = 7 };

  CZipArchive() = default;
  CZipArchive(const CZipArchive&) = delete;
  CZipArchive& operator=(const CZipArchive&) = delete;
  // An archive still open is discarded (its changes are not written).
  virtual ~CZipArchive();

  // False when the archive cannot be opened or created. Multi-volume
  // archives are not supported: the volume size is ignored.
  bool Open(const wchar_t* path, int mode, int volumeSize);
  // afterException 0 writes the changes; any other value discards them.
  // Throws CXFileException when the changes cannot be written (the archive
  // is closed all the same).
  void Close(int afterException, bool updateTimeStamp);
  bool IsClosed() const { return m_zip == nullptr; }
  bool IsReadOnly() const { return m_zip != nullptr && m_readOnly; }

  // Adds a file (or a folder entry for a folder) under nameInZip with the
  // compression level (0 stores, -1 the default level). The data is read
  // when the archive is closed.
  bool AddNewFile(const wchar_t* filePath, const wchar_t* nameInZip, int level, int smartLevel,
                  unsigned long bufferSize);
  // The same under the file's name, or with fullPath its path without root.
  bool AddNewFile(const wchar_t* filePath, int level, bool fullPath, int smartLevel, unsigned long bufferSize);

  // Writes entry index into folder: under its stored name with fullPath,
  // else under its name alone; newName, when given, replaces the stored
  // name. A refused entry is logged and gives false. A read or write failure
  // throws CXFileException, leaving the entry open: CloseFile ends it.
  bool ExtractFile(unsigned short index, const wchar_t* folder, bool fullPath, const wchar_t* newName,
                   unsigned long bufferSize);
  // Ends an interrupted extraction: closes the entry and removes the partly
  // written file.
  void CloseFile();

  // The entry index, -1 when absent. With fileNameOnly the folder part of
  // the stored names is ignored.
  int FindFile(const wchar_t* name, int caseSensitivity, bool fileNameOnly) const;
  // Appends the indexes of the entries whose name (or, without fullPath,
  // whose last component) matches the wildcard pattern, without case.
  void FindMatches(const wchar_t* pattern, CWordArray& indexes, bool fullPath) const;
  // Number of entries; 0 when closed.
  int GetCount() const;
  bool GetFileInfo(CZipFileHeader& header, unsigned short index) const;
  CXTString<wchar_t> GetArchivePath() const { return m_zip != nullptr ? m_path : CXTString<wchar_t>(); }
  // Removes the entries of these names (names not found are ignored).
  void DeleteFiles(const CXStringArrayW& names);
  // Throws CXFileException when the library refuses the new name.
  void RenameFile(unsigned short index, const wchar_t* newName);

 private:
  zip* m_zip = nullptr;
  bool m_readOnly = false;
  CXTString<wchar_t> m_path;
  // The entry being extracted and the file it goes to.
  zip_file* m_current = nullptr;
  int m_currentFd = -1;
  CXTString<char> m_currentTarget;
};

// The header of one entry, with the system's forms.
class CZipHeader : public CZipFileHeader {
 public:
  CZipHeader() = default;
  CZipHeader(const CZipHeader&) = default;
  CZipHeader(CZipHeader&& other) : CZipFileHeader(other) {}
  CZipHeader& operator=(const CZipHeader&) = default;
  CZipHeader& operator=(CZipHeader&& other) {
    CZipFileHeader::operator=(other);
    return *this;
  }
  ~CZipHeader() override = default;

  CXTString<wchar_t> GetFileName() const { return m_fileName; }
  long long GetTime() const { return m_time; }
  unsigned long GetUncompressedSize() const { return static_cast<unsigned long>(m_uncompressedSize); }
};

// The system's archive object.
class CZip : public CZipArchive {
 public:
  CZip() = default;
  // An open archive is closed normally (its changes written).
  ~CZip() override;

  bool Open(const wchar_t* path, int mode, int volumeSize) { return CZipArchive::Open(path, mode, volumeSize); }
  void Close(int afterException, bool updateTimeStamp) { CZipArchive::Close(afterException, updateTimeStamp); }
  bool IsClosed() const { return CZipArchive::IsClosed(); }
  bool IsReadOnly() const { return CZipArchive::IsReadOnly(); }

  // Safe-smart adding with a buffer of 65536 bytes.
  bool AddNewFile(const wchar_t* filePath, const wchar_t* nameInZip, int level);
  bool AddNewFile(const wchar_t* filePath, bool fullPath, int level);

  // A failure thrown by the archive layer ends the entry (CloseFile) and is
  // thrown on; after a normal return the thread's recorded exception is
  // released.
  bool ExtractFile(unsigned short index, const wchar_t* folder, bool fullPath, const wchar_t* newName,
                   unsigned long bufferSize);
  int FindFile(const wchar_t* name, int caseSensitivity, bool fileNameOnly) const {
    return CZipArchive::FindFile(name, caseSensitivity, fileNameOnly);
  }
  // Empties indexes, fills it with the matching entries; returns the count.
  int FindMatchingFiles(CWordArray& indexes, const wchar_t* pattern, bool fullPath) const;
  // Entries of the central directory; with filesOnly those that are not
  // folders.
  int GetCount(bool filesOnly) const;
  bool GetFileInfo(CZipHeader& header, unsigned short index) const { return CZipArchive::GetFileInfo(header, index); }
  CXTString<wchar_t> GetArchivePath() const { return CZipArchive::GetArchivePath(); }
  void DeleteFiles(const CXStringArrayW& names) { CZipArchive::DeleteFiles(names); }

  // Renames oldNames[i] to newNames[i] where both lie in the same folder,
  // the old name is an entry and the new one is not; the other pairs are
  // removed from both arrays. 1 when at least one entry was renamed.
  int RenameFiles(CXStringArrayW& oldNames, CXStringArrayW& newNames);

  // Splits a path that leads into an archive ("/data/Models.zip/cars/a.obj")
  // into the archive's path and the path inside it ("cars/a.obj"); false
  // when no archive extension ends a part of the path that is no folder.
  static bool ExtractDirInfo(CXTString<wchar_t>& path, CXTString<wchar_t>& innerPath, int slashTerminate);
};

// Extracts a whole archive into a folder and removes what it extracted.
class CMiniZip {
 public:
  CMiniZip() = default;
  CMiniZip(const CMiniZip& other) = default;
  CMiniZip& operator=(const CMiniZip&) = delete;
  // Cleans; nothing it raises leaves the destructor.
  virtual ~CMiniZip();

  // Extracts every entry of archive into folder, or into a new private
  // temporary folder "MiniZip", "MiniZip1"... when folder is empty. True
  // when at least one path was written.
  bool Extract(const CXTString<wchar_t>& archive, const CXTString<wchar_t>& folder);
  // Removes the extraction: the whole temporary folder when it was made
  // here, else each extracted file. Always true.
  bool Clean();
  // The full path of every entry written by the last Extract, folders
  // included, in archive order.
  const CXStringArrayW& GetExtractedFiles() const { return m_extractedFiles; }

 private:
  static int OnExtractFile(const char* path, void* user);

  bool m_ownFolder = false;
  CXTString<wchar_t> m_folder;
  CXStringArrayW m_extractedFiles;
};
