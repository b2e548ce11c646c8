// C3DIFIo: the built-in parser of the native scene file, class '3DIF': one
// scene record written through the binary archive.
//
// Saving never writes the file in place: the record is built in memory,
// written to a new file beside the target, flushed to disk and renamed over
// the target, so that a failed save leaves the previous file as it was.
// The saved scene loses its file name first: the file stores absolute
// texture paths and never its own path.
#pragma once

#include "3dqorl/scene/scene_io.h"

class C3DIFIo : public C3DParser {
 public:
  static constexpr unsigned int kFileClass = FCC("3DIF");

  explicit C3DIFIo(CFileIo& manager) : C3DParser(manager) {}

  // A new scene read from the file (also the parser's scene), or null with
  // result -1 when the file cannot be opened. A damaged file throws the
  // archive's exception; the scene is then released.
  C3DScene* Read(const CXTString<wchar_t>& path, CSceneImportOptions& options) override;
  // True when written; false with result -1 when the file cannot be
  // created beside the target, or -6 when writing it failed.
  bool Save(const CXTString<wchar_t>& path, C3DScene* scene, CSceneExportOptions& options) override;
};
