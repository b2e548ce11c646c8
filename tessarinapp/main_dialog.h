// The stand-alone program's main dialog: "Optimize a File..." runs an
// optimizer session on a scene file, "Batch Optimization..." the batch
// sheet, "Options" opens the help menu and "Exit" (or the close box) ends
// the program. It also holds the session routine the program runs for a
// file of its command line and for each "-dde".
#pragma once

#include "bitmapqorl/commands/command_frame.h"
#include "bitmapqorl/bitmaps/custom_button.h"
#include "qorltools/framework/arrow_button.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/framework/default_dialog.h"
#include "qorltools/runtime/xstring.h"

class C3DScene;
class CCommandMenu;

// Makes an existing folder the process's current folder; false for
// another path.
bool TessarinMakeCurrentFolder(const CXTString<wchar_t>& folder);
// The folder of the last file opened ("settings"/"curdir") becomes current
// when it still exists.
void TessarinRestoreCurrentFolder();

// Reads a scene file for a session and converts it for the engine; null
// when it cannot be read (the reader has reported why).
C3DScene* TessarinReadScene(const CXTString<wchar_t>& path);

// One optimizer session on scene, which it takes: wnd (the main dialog,
// or null) is hidden while the optimizer window runs and shown again
// after; "Apply" saves the result from inside the window. An empty scene
// opens only from "-dde". False when the session refused the scene.
bool TessarinRunSession(CWnd* wnd, C3DScene* scene, bool fromDde);

// The invisible command frame that lends the Options menu's help commands
// a command manager while the menu is shown.
class CMenuOptimizerWnd : public CCommandFrameWnd {
 public:
  // The help context of a window command id: 3000 for the command-line
  // help entry (id 1), 0 otherwise.
  static unsigned int GetWindowHelpContext(unsigned int id) { return id == 1 ? 3000 : 0; }

 protected:
  void AddCommands() override;
  void PostNcDestroy() override {}
};

class CTessarinDlg : public CQorlDialog {
 public:
  CTessarinDlg();
  ~CTessarinDlg() override;

  // The modeless dialog from template 1005.
  BOOL Create(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // "Optimize a File...": 1 when a session ran, 0 on a cancel or a file
  // that cannot be read.
  int OnOptimizeFile();
  // "Batch Optimization...": the batch sheet, the main dialog hidden
  // meanwhile; 1.
  int OnBatch();
  // The Options menu at the cursor; 1.
  int OnOptions();
  // The Options menu on the frame's manager; the caller destroys and
  // deletes it.
  static CCommandMenu* BuildOptionsMenu(CCommandFrameWnd& frame);
  // Runs what the Options menu's choice stands for; false for none.
  static bool RunOptionsChoice(CCommandFrameWnd& frame, unsigned int id);

  // "Exit" was chosen: the window is gone and the program's loop ends.
  bool IsClosed() const { return m_closed; }

 private:
  void Close();

  CCustomData m_data;
  CCustomButton m_fileButton;
  CCustomButton m_batchButton;
  CCustomArrowButton m_optionsButton;
  bool m_closed = false;
  HICON m_icon = nullptr;       // the program icon
  HBITMAP m_picture = nullptr;  // the dialog's picture
};
