// Preference record files and the memory file that grows geometrically.
//
// A record file holds property bags, each under a pair of 32-bit keys:
//   u32 record count, then per record: u32 key 1, u32 key 2, one bag in its
//   binary form ('CUS5', or an older form when read).
// Records carry no length: a record is reached by reading every bag before
// it. A save rewrites the whole file, with every record of other keys
// passed through and the saved record last, so that no key pair appears
// twice. A save whose new content is byte for byte the file's present
// content writes nothing: the file, its time stamps and the disk are left
// alone.
//
// Saving never writes the record file in place. The new content is built in
// memory, written to a temporary file created exclusively beside the record
// file (its name with ".tmp" appended), flushed to disk and renamed over the
// record file, so that a reader sees either the old file or the new one and
// a failed save costs no record. Saves and repairs take an advisory lock on
// the folder, so that two saves into one file, from two threads or two
// processes, do not lose each other's record.
//
// A file found damaged while loading is kept: it is renamed aside (its name
// with ".bad" appended) and the records read before the damage are written
// back as the new record file.
#pragma once

#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/xfile.h"
#include "qorltools/runtime/xstring.h"

// Stores data as the record (key1, key2) of file, replacing every record of
// those keys; true when the file now holds it. A path without a file name,
// a damaged or unreadable record file and a failed write give false, the
// record file then as it was.
bool SaveCustomDataToPrefs(const CCustomData& data, const CXTString<wchar_t>& file, unsigned int key1,
                           unsigned int key2);
// Empties data, then replaces its content by the record (key1, key2) of
// file; true when the record was found. Reading stops at the record.
bool LoadCustomDataFromPrefs(CCustomData& data, CXTString<wchar_t> file, unsigned int key1, unsigned int key2);

// A memory file that, with flag 1, grows by at least 60 % of its capacity
// (and at least by its grow-by step) each time it must grow.
class CCustomMemFile : public CXMemFile {
 public:
  static constexpr unsigned int kGeometricGrowth = 0x1;

  // Grow-by 1024, geometric growth.
  CCustomMemFile() : CXMemFile(1024, true), m_flags(kGeometricGrowth) {}
  CCustomMemFile(unsigned int flags, unsigned int growBy) : CXMemFile(growBy, true), m_flags(flags) {}
  // Grow-by 2048, then Attach(buffer, size, owns).
  CCustomMemFile(const unsigned char* buffer, unsigned long long size, bool owns, unsigned int flags)
      : CXMemFile(2048, true), m_flags(flags) {
    Attach(buffer, size, owns);
  }
  CCustomMemFile(const CCustomMemFile& other) : CXMemFile(other), m_flags(other.m_flags) {}
  CCustomMemFile& operator=(const CCustomMemFile& other) {
    CXMemFile::operator=(other);
    m_flags = other.m_flags;
    return *this;
  }
  ~CCustomMemFile() override = default;

  unsigned int GetFlags() const { return m_flags; }
  unsigned long long GetCapacity() const { return m_capacity; }
  unsigned long long GetGrowBy() const { return m_growBy; }

 protected:
  bool GrowBuffer(unsigned long long needed) override;

 private:
  unsigned int m_flags;
};
