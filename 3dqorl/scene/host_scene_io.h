// The parsers of Maya files (class 'MAYA') and 3ds Max scenes (class
// '3MAX'): the scene is read and written by another process that runs the
// host's own programming interface, and crosses through the exchange
// windows.
//
// CMayaIo starts the Maya bridge program when its window is missing (the
// program with the library's application folder as its one argument, no
// shell) and waits up to 10 s for its window; C3DSMaxIo talks to the
// file-support plug-in of a running 3ds Max. A save is true only when the
// peer took the request. Each class holds a process-wide lock for a whole
// read or save.
#pragma once

#include "3dqorl/scene/scene_io.h"

class CWnd;

// What the parsers need of the layers above: the bridge program's path, the
// file dialog that picks it, and whether a notification is shown. Unset
// path entries read and store the path in the 3D preferences (through the
// hooks below); the others answer "cancelled" and "not shown". The
// notices themselves go through the scene notice hook.
struct CHostBridgeServices {
  // The bridge path; found tells whether one is set (dateCheck: the newest
  // of the installed bridges).
  CXTString<wchar_t> (*getMayaPath)(bool& found, bool dateCheck) = nullptr;
  // Stores and saves the bridge path.
  void (*setMayaPath)(const CXTString<wchar_t>& path) = nullptr;
  // An open-file dialog for programs, starting at path; true with the
  // chosen file in path.
  bool (*chooseProgram)(CXTString<wchar_t>& path, const CXTString<wchar_t>& title, CWnd* parent) = nullptr;
  // True when the notification of that id is shown (the user did not turn
  // it off).
  bool (*isNoticeShown)(unsigned int id) = nullptr;
};
void SetHostBridgeServices(const CHostBridgeServices& services);
// The path entries an unset service falls back to: the 3D preferences'
// reader and writer, which the viewer layer installs when it loads.
void SetPreferencesMayaPathHooks(CXTString<wchar_t> (*getMayaPath)(bool& found, bool dateCheck),
                                 void (*setMayaPath)(const CXTString<wchar_t>& path));

class CMayaIo : public C3DParser {
 public:
  static constexpr unsigned int kFileClass = FCC("MAYA");
  // How long the bridge has to show its window, and the step of the wait.
  static constexpr int kStartWaitMs = 10000;
  static constexpr int kPollMs = 25;

  explicit CMayaIo(CFileIo& manager) : C3DParser(manager) {}

  void LoadDefaultOptions(CSceneImportOptions& options) const override;
  void SaveDefaultOptions(CSceneExportOptions& options) const override;
  // The scene the bridge read (also the parser's scene), or null with the
  // reason as the error text: no bridge set, the one set did not start
  // (both naming "-conf-maya"), or the bridge could not read the file.
  C3DScene* Read(const CXTString<wchar_t>& path, CSceneImportOptions& options) override;
  // True when the bridge wrote the file; otherwise false with the reason as
  // the error text.
  bool Save(const CXTString<wchar_t>& path, C3DScene* scene, CSceneExportOptions& options) override;

  // True when the bridge window exists or could be brought up; shown tells
  // whether the user was told why it cannot.
  bool InitMayaLibrary(bool& shown);
  // Starts the bridge program; true when its window exists afterwards.
  bool ExecutePlugin(const CXTString<wchar_t>& program);
  static void ShowMayaInfo(const CXTString<wchar_t>& program);
  // The error of a bridge that cannot be used, without markup.
  static CXTString<wchar_t> FailureMessage();
  // Whether the user may still be asked for the bridge (true at start).
  static bool MayAskForBridge();
  static void SetMayAskForBridge(bool may);
  // The extension a scene of the class is written under: Maya scenes are
  // written as Maya ASCII (".ma"), the one form the bridge writes; any
  // other class takes its registered main extension.
  static CXTString<wchar_t> SaveExtension(unsigned int fileClass);
};

// Asks a running bridge to close and waits for its window to go (at most
// 101 steps of 25 ms).
void CloseMayaBridge();

class C3DSMaxIo : public C3DParser {
 public:
  static constexpr unsigned int kFileClass = FCC("3MAX");

  explicit C3DSMaxIo(CFileIo& manager) : C3DParser(manager) {}
  C3DSMaxIo(const C3DSMaxIo&) = default;
  C3DSMaxIo(C3DSMaxIo&&) = default;
  C3DSMaxIo& operator=(const C3DSMaxIo&) = default;
  C3DSMaxIo& operator=(C3DSMaxIo&&) = default;

  C3DScene* Read(const CXTString<wchar_t>& path, CSceneImportOptions& options) override;
  bool Save(const CXTString<wchar_t>& path, C3DScene* scene, CSceneExportOptions& options) override;

  // Scan begin and scan end to the 3ds Max window, around several reads.
  static void BeginMultipleRead();
  static void EndMultipleRead();
  // Shows the 3ds Max notice; true when it is shown.
  static bool ShowMaxInfo();
};
