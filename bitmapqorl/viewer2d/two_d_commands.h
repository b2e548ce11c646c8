// The 2D frame viewer's commands: open, save, save as and the save group
// button, close, print, the move and zoom tools, the zoom steps, fit, zoom
// lock and auto fit, actual size, full screen, the images list, video
// playback, the transparency display, undo, redo, copy, paste, the
// settings of the running tool, and help. The viewer creates them in its
// AddCommands; each takes its identity, texts, shortcuts and places from
// one table.
#pragma once

#include "bitmapqorl/commands/toolbar_group.h"
#include "bitmapqorl/viewer2d/bitmap_command.h"

class CLayerBitmap;
class CPrintGenericHandler;

// Group and module of every viewer command.
inline constexpr unsigned int COMMAND2D_GROUP = FCC("BITM");

// One command's identity and access, as its constructor sets them.
struct Command2DRow {
  unsigned int commandClass;
  unsigned int category;
  unsigned int id;
  unsigned int name;
  unsigned int help;
  unsigned int key;
  unsigned int modifiers;
  unsigned int options;
  unsigned int menuKind;
  int menuPosition;
  int menuSeparator;
  unsigned int toolbarKind;
  int toolbarPosition;
  unsigned int bitmap;
  unsigned int state;
};
// The row of a command id; null for an id of no viewer command.
const Command2DRow* Find2DCommandRow(unsigned int id);

// Adds every viewer command, in the viewer's order, to the frame through
// add (which registers it and keeps it for deletion).
void Create2DViewerCommands(void (*add)(CQorlCommand* command, void* user), void* user);

class C2DCommand : public CBitmapCommand {
 public:
  explicit C2DCommand(unsigned int id);
  CXTString<wchar_t> GetName() const override;
  CCommandID GetCommandID() const override;
  // Kind 1: the help text of the table.
  int OnGetHelp(HelpInfo kind, CXTString<wchar_t>& text) override;

 protected:
  const Command2DRow* Row() const { return m_row; }
  unsigned int m_nameId;

 private:
  const Command2DRow* m_row;
};

// --- file family ---

class C2DOpen : public C2DCommand {
 public:
  C2DOpen() : C2DCommand(FCC("OPEN")) {}
  CommandResult OnApplyCommand() override;
  // Opens the chosen files: the first that opens replaces the list, every
  // later one is added. Whether one opened.
  static bool OpenChosenFiles(C2DFrameViewer* viewer, const CXArray<CXTString<wchar_t>, const CXTString<wchar_t>&>& files);
};

class C2DSave : public C2DCommand {
 public:
  C2DSave() : C2DCommand(FCC("SAVE")) {}
  CommandResult OnApplyCommand() override;
  // Prepares and writes the whole layered image to the file through the
  // image saver; shows the failure in the status bar. 0 saved, 7 failed.
  static CommandResult SaveCurrentImage(C2DFrameViewer* viewer, class C2DIo& saver);

 protected:
  void UpdateState() override;
};

class C2DSaveAs : public C2DCommand {
 public:
  C2DSaveAs() : C2DCommand(FCC("SAVA")) {}
  CommandResult OnApplyCommand() override;
};

class C2DSaveGroup : public CToolbarGroupCommand {
 public:
  C2DSaveGroup();
  void GetCommandInfo(CCommandAccess& access, CommandInfo& info) const override;
  int OnToolbarMenu(CPoint& point) override;
  // The commands of the menu, in order.
  static const unsigned int kSubCommands[2];
};

class C2DCloseViewer : public C2DCommand {
 public:
  C2DCloseViewer() : C2DCommand(FCC("CLOS")) {}
  void SetNameAndKey(unsigned int nameId, unsigned int key, unsigned int modifiers);
  unsigned int GetNameId() const { return m_nameId; }
  CommandResult OnApplyCommand() override;
};

// Runs the print setup sheet on the prepared image (the only layer of
// layers) and prints on OK; installed by the printing library. The handler
// answers whether printing is possible at all.
struct Viewer2DPrintHooks {
  bool (*isPrintPossible)();
  void (*print)(CLayerBitmap& layers, CWnd* owner);
};
void SetViewer2DPrintHooks(const Viewer2DPrintHooks* hooks);

class C2DPrint : public C2DCommand {
 public:
  C2DPrint() : C2DCommand(FCC("PRNT")) {}
  CommandResult OnApplyCommand() override;
  // The layer as it is printed: a copy, cropped to its visible part and
  // shown as white where transparent when the alpha channel is shown,
  // converted to RGB. Null when it cannot be made.
  static Bitmap* PreparePrintedLayer(const Bitmap* layer, bool alphaShown);

 protected:
  void UpdateState() override;
};

// --- tools and view ---

class C2DMoveCommand : public C2DCommand {
 public:
  C2DMoveCommand() : C2DCommand(FCC("MOVE")) {}
  int OnLButtonDown(unsigned int flags, const CPoint& point) override;
  void OnMouseMove(unsigned int flags, const CPoint& point) override;
  int SetCursor(const CPoint& point) override;
  bool IsDragging() const { return m_dragging != 0; }

 protected:
  void UpdateState() override;

 private:
  CPoint m_last{0, 0};
  int m_dragging = 0;
};

class C2DZoomCommand : public C2DCommand {
 public:
  C2DZoomCommand() : C2DCommand(FCC("ZOOM")) {}
  int OnLButtonDown(unsigned int flags, const CPoint& point) override;
  int OnRButtonDown(unsigned int flags, const CPoint& point) override;
  int OnLButtonDblClk(unsigned int flags, const CPoint& point) override { return OnLButtonDown(flags, point); }
  int OnRButtonDblClk(unsigned int flags, const CPoint& point) override { return OnRButtonDown(flags, point); }
  bool OnMouseActivate(int) override { return false; }
  int SetCursor(const CPoint& point) override;
  int OnGetHelp(HelpInfo kind, CXTString<wchar_t>& text) override;
};

// One standard zoom step in or out, centred on the view.
class C2DZoomStepCommand : public C2DCommand {
 public:
  C2DZoomStepCommand(unsigned int id, bool in);
  CommandResult OnApplyCommand() override;

 private:
  bool m_in;
};
class C2DZoomInCommand2 : public C2DZoomStepCommand {
 public:
  C2DZoomInCommand2();
};
class C2DZoomOutCommand2 : public C2DZoomStepCommand {
 public:
  C2DZoomOutCommand2();
};

class C2DResetZoomCommand : public C2DCommand {
 public:
  C2DResetZoomCommand() : C2DCommand(FCC("ZORS")) {}
  CommandResult OnApplyCommand() override;
};

class C2DAutoZoom : public C2DCommand {
 public:
  C2DAutoZoom() : C2DCommand(FCC("ZOAU")) {}
  CommandResult OnApplyCommand() override;
};

class C2DAutoZoomPrefsCommand : public C2DCommand {
 public:
  C2DAutoZoomPrefsCommand() : C2DCommand(FCC("ZOAP")) {}
  CommandResult OnApplyCommand() override;

 protected:
  void UpdateState() override;
};

class C2DLockZoom : public C2DCommand {
 public:
  C2DLockZoom() : C2DCommand(FCC("ZOLK")) {}
  CommandResult OnApplyCommand() override;

 protected:
  void UpdateState() override;
};

class C2DFullScreenCommand : public C2DCommand {
 public:
  C2DFullScreenCommand() : C2DCommand(FCC("FULL")) {}
  CommandResult OnApplyCommand() override;
};

class C2DDisplayLayerCommand : public C2DCommand {
 public:
  C2DDisplayLayerCommand() : C2DCommand(FCC("DSLY")) {}
  CommandResult OnApplyCommand() override;

 protected:
  void UpdateState() override;
};

class C2DDisplayAlphaCommand : public C2DCommand {
 public:
  C2DDisplayAlphaCommand() : C2DCommand(FCC("SWAH")) {}
  CommandResult OnApplyCommand() override;

 protected:
  void UpdateState() override;
};

class C2DPlayVideo : public C2DCommand {
 public:
  C2DPlayVideo() : C2DCommand(FCC("PLVD")) {}
  CommandResult OnApplyCommand() override;

 protected:
  void UpdateState() override;
};

// --- edit family ---

class C2DUndoRedo : public C2DCommand {
 public:
  C2DUndoRedo(unsigned int id, bool undo) : C2DCommand(id), m_undo(undo) {}
  CommandResult OnApplyCommand() override;
  CXTString<wchar_t> GetMenuName(int flag) const override;

 protected:
  void UpdateState() override;

 private:
  bool m_undo;
};
class C2DUndo : public C2DUndoRedo {
 public:
  C2DUndo() : C2DUndoRedo(FCC("UNDO"), true) {}
};
class C2DRedo : public C2DUndoRedo {
 public:
  C2DRedo() : C2DUndoRedo(FCC("REDO"), false) {}
};

class C2DCopy : public C2DCommand {
 public:
  C2DCopy() : C2DCommand(FCC("COPY")) {}
  CommandResult OnApplyCommand() override;
};

class C2DPaste : public C2DCommand {
 public:
  C2DPaste() : C2DCommand(FCC("PAST")) {}
  CommandResult OnApplyCommand() override;

 protected:
  void UpdateState() override;
};

class C2DCommandOptions : public C2DCommand {
 public:
  C2DCommandOptions() : C2DCommand(FCC("OPTI")) {}
  CXTString<wchar_t> GetName() const override;
  CXTString<wchar_t> GetMenuName(int flag) const override;
  int OnGetHelp(HelpInfo kind, CXTString<wchar_t>& text) override;
  CommandResult OnApplyCommand() override;

 protected:
  void UpdateState() override;

 private:
  // The manager's current command when it is another one.
  CQorlCommand* Running() const;
};

// --- help ---

class C2DHelp : public C2DCommand {
 public:
  C2DHelp() : C2DCommand(FCC("2HLP")) {}
  CommandResult OnApplyCommand() override;
};

class C2DHelpOn : public C2DCommand {
 public:
  C2DHelpOn() : C2DCommand(FCC("2HPO")) {}
  CommandResult OnApplyCommand() override;
};
