// The scene archive version that the geometry containers consult while they
// are read: the scene serialisation attaches a context record to the archive
// (CXArchive::SetData) whose first field is the unsigned 32-bit version of
// the scene archive, 3 when writing and the file's value when reading (older
// files carry 2). Containers write a leading schema word 1 and read it only
// when that version is above 2.
#pragma once

#include <cstdint>

#include "qorltools/runtime/xarchive.h"
#include "qorltools/runtime/xexception.h"

// The version the scene serialisation writes.
inline constexpr uint32_t kSceneArchiveVersion = 3;

// The version of the archive's context record; an archive without one is a
// current stream, as every writer produces.
inline uint32_t GetSceneArchiveVersion(const CXArchive& ar) {
  const void* context = ar.GetData();
  return context ? *static_cast<const uint32_t*>(context) : kSceneArchiveVersion;
}

// Writes the schema word 1, or reads it when the stream carries one.
inline void SerializeGeometrySchema(CXArchive& ar) {
  if (ar.IsStoring()) {
    ar << 1u;
  } else if (GetSceneArchiveVersion(ar) > 2) {
    unsigned int schema;
    ar >> schema;
  }
}

// Refuses a stream whose geometry does not hold together.
[[noreturn]] inline void ThrowBadGeometryStream(CXArchiveException::ArchiveExceptionType cause) {
  XThrowException<CXArchiveException>(cause);
}
