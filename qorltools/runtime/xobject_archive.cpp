// The stored class reference of a run-time class record, as the archive
// writes it inside a new class record: u16 schema, u16 name length, name.
#include <cstring>

#include "qorltools/runtime/xarchive.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/runtime/xobject.h"

void CXRuntimeClass::Save(CXArchive& ar) const {
  const size_t length = m_pszClassName != nullptr ? std::strlen(m_pszClassName) : 0;
  ar << static_cast<unsigned short>(m_nSchema & 0xFFFF);
  ar << static_cast<unsigned short>(length);
  ar.Write(m_pszClassName, length);
}

const CXRuntimeClass* CXRuntimeClass::Load(CXArchive& ar, unsigned int& schema) {
  if (!ar.IsLoading()) XThrowArchiveException(ar, CXArchiveException::writeOnly);
  unsigned short storedSchema = 0;
  unsigned short length = 0;
  ar >> storedSchema >> length;
  schema = storedSchema;

  char name[kMaxRuntimeClassName + 1];
  if (length > kMaxRuntimeClassName) {
    // No class has such a name: consume it so that the stream stays in step,
    // then refuse the class.
    for (unsigned int left = length; left > 0;) {
      const unsigned int part = left < kMaxRuntimeClassName ? left : kMaxRuntimeClassName;
      ar.EnsureRead(name, part);
      left -= part;
    }
    XThrowArchiveException(ar, CXArchiveException::badClass);
  }
  ar.EnsureRead(name, length);
  name[length] = '\0';
  return FromName(name);
}
