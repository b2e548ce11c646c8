/*
 * Takes single entries out of a zip archive as real files and remembers each one, so that they can
 * be deleted again. ExtractFile refuses a bad name before it looks the entry up, picks the folder,
 * and records a path only once the library has answered true. Close releases the archive before it
 * deletes the files, and both Open and the destructor go through it.
 */
#include "tessarincore/multiresolution/mr_zip.h"

#include "qorltools/files/file_system_ops.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/files/zip_archive.h"

namespace {

// A bare file name: not empty, no folder part, not "." or "..".
bool IsBareName(const CXTString<wchar_t>& name) {
  if (name.IsEmpty() || name == L"." || name == L"..") return false;
  return name.Find(L'/') < 0 && name.Find(L'\\') < 0;
}

}  // namespace

CMRZip::~CMRZip() { Close(); }

bool CMRZip::Open(const wchar_t* path) {
  Close();
  CZip* zip = new CZip;
  bool ok = false;
  ok = XTryDeleting([&] { return path != nullptr && zip->Open(path, CZipArchive::zipOpenReadOnly, 0); }, false);
  if (!ok) {
    delete zip;
    return false;
  }
  m_pZip = zip;
  return true;
}

void CMRZip::SetExtractPath(const wchar_t* folder) { m_extractPath = folder ? folder : L""; }

bool CMRZip::ExtractFile(const wchar_t* name, CXTString<wchar_t>& path) {
  path = CXTString<wchar_t>();
  const CXTString<wchar_t> entry(name ? name : L"");
  if (m_pZip == nullptr || !IsBareName(entry)) return false;
  const int index = m_pZip->FindFile(entry, CZipArchive::ffDefault, false);
  // The library takes the index as an unsigned short, so a larger one would wrap to another entry:
  // 65536 would become 0.
  if (index < 0 || index > 0xFFFF) return false;
  if (m_extractPath.IsEmpty()) {
    m_ownFolder = fileCreateTmpFolder(L"MRZip", true);
    if (m_ownFolder.IsEmpty()) return false;
    m_extractPath = m_ownFolder;
  }
  if (!m_pZip->ExtractFile(static_cast<unsigned short>(index), m_extractPath, false, nullptr, 65536)) return false;
  path = m_extractPath + entry;
  m_extracted.Add(path);
  return true;
}

bool CMRZip::Close() {
  if (m_pZip == nullptr) return true;
  XTryDeleting([&] { m_pZip->Close(0, false); });
  delete m_pZip;
  m_pZip = nullptr;
  for (unsigned int i = 0; i < m_extracted.GetSize(); ++i) fileDelete(m_extracted[i]);
  m_extracted.RemoveAll();
  if (!m_ownFolder.IsEmpty()) {
    fileRemoveDirectory(m_ownFolder, false, false, nullptr);
    // A folder named by the caller stays set for the next archive. Only the path of the folder
    // removed here is cleared, so the next extraction makes a new one.
    if (m_extractPath == m_ownFolder) m_extractPath = CXTString<wchar_t>();
    m_ownFolder = CXTString<wchar_t>();
  }
  return true;
}
