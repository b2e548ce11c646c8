// CMRZip: the reading side of a zipped multiresolution family (".mrz"). It
// opens the archive read-only, takes single entries out as real files into
// an extraction folder, and removes every file it took out when the archive
// is closed, so that reading a zipped family leaves nothing behind.
//
// Entry names are the family's bare file names: a name with a folder part,
// "." or ".." is refused, so nothing is ever written outside the extraction
// folder. Unless the caller names a folder, entries go to a folder of this
// object's own, made private to the user in the temporary folder at the
// first extraction and removed with the files.
#pragma once

#include "qorltools/runtime/xstring.h"
#include "tessarincore/multiresolution/mr_array.h"

class CZip;

class CMRZip {
 public:
  CMRZip() = default;
  CMRZip(const CMRZip&) = delete;
  CMRZip& operator=(const CMRZip&) = delete;
  ~CMRZip();

  // Opens an archive read-only (an open one is closed first); false, with
  // nothing open, when the zip library cannot open it.
  bool Open(const wchar_t* path);
  // The folder entries are extracted into, ending with its separator.
  void SetExtractPath(const wchar_t* folder);
  const CXTString<wchar_t>& GetExtractPath() const { return m_extractPath; }
  // Extracts the entry of that exact name; path := the extracted file. False
  // with an empty path when closed, the name is refused or absent, or the
  // library answers false; errors while extracting are thrown.
  bool ExtractFile(const wchar_t* name, CXTString<wchar_t>& path);
  // Closes the archive and deletes every extracted file. Always true.
  bool Close();

  bool IsOpen() const { return m_pZip != nullptr; }
  // Every file extracted since the archive was opened.
  const CMRArray<CXTString<wchar_t>>& GetExtractedFiles() const { return m_extracted; }

 private:
  CZip* m_pZip = nullptr;
  CXTString<wchar_t> m_extractPath;
  CMRArray<CXTString<wchar_t>> m_extracted;
  // The private folder made here; removed on Close.
  CXTString<wchar_t> m_ownFolder;
};
