// The multiresolution file as an output format of the scene I/O driver:
// class 'TSMR', extension ".mr". Writing a scene stores each polygon object
// once as a contraction stream (MREncodeObject: a replayable object with
// every level of its log, any other with its one level), each node that
// shows one as an object node with its name and world matrix, every other
// node (a group, a camera's or a light's node with nodes below it) as a
// node of no object, each under its parent, and the materials the objects
// use with their ids, names, colours and the file names of their texture
// maps, all in one file (single-file layout, no shell file, no bitmaps).
// Reading one gives a scene of polygon objects at the level each object
// opens at (its magic target, else its full level), placed in world space,
// in the file's hierarchy, with the materials as stored.
#pragma once

#include "3dqorl/scene/scene_io.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/xstring.h"

class C3DScene;

class CMRSceneIo : public C3DParser {
 public:
  static constexpr unsigned int kFileClass = FCC("TSMR");

  explicit CMRSceneIo(CFileIo& manager) : C3DParser(manager) {}

  C3DScene* Read(const CXTString<wchar_t>& path, CSceneImportOptions& options) override;
  bool Save(const CXTString<wchar_t>& path, C3DScene* scene, CSceneExportOptions& options) override;

  // The file type and the driver's parser for it; undone by Unregister.
  static void Register();
  static void Unregister();
};

// Writes the scene as a multiresolution file at path; false, with the cause
// in error when given, when it holds no object, an object cannot be stored
// (nothing is written then) or the file cannot be written.
bool MRSaveScene(C3DScene& scene, const CXTString<wchar_t>& path, CXTString<wchar_t>* error = nullptr);
// What a multiresolution file does not keep of the scene, as a sentence for
// the user (empty when it keeps everything): its cameras, its lights and
// the images of its texture maps (a map keeps only its file name).
CXTString<wchar_t> MRSceneLeftOut(C3DScene& scene);
// The scene of a multiresolution file (one share for the caller), or null
// when it cannot be read or holds no object. Data read by the download
// threads (from a URL, or from a data file of its own) is waited for; when
// it fails, error (when given) says so.
C3DScene* MRReadScene(const CXTString<wchar_t>& path, CXTString<wchar_t>* error = nullptr);
