// C3DCommand: the base of every command of the 3D viewer. It knows the
// viewer frame that runs it and that frame's 3D view, hands a command the
// scene it works on (the input data's 'IOSC' when a script supplies one,
// otherwise the frame's current scene), and asks the user whether to work
// on the whole scene when nothing suitable is selected.
//
// Apply3DCommand and Show3DCommandDialog run any registered 3D command on
// a scene given by pointer, with parameters given as a bag.
#pragma once

#include "bitmapqorl/commands/qorl_command.h"
#include "qorltools/runtime/fourcc.h"

class C3DFrameViewer;
class C3DScene;
class C3DView;
class CCommandMgr;

// Bag keys of 3D commands: the scene worked on (input) or produced
// (output), and the nodes a command made.
inline constexpr unsigned int COMMAND3D_SCENE = FCC("IOSC");
inline constexpr unsigned int COMMAND3D_NODES = FCC("NDAR");
// The framework's data format of a 3D scene.
inline constexpr unsigned int COMMAND3D_SCENE_FORMAT = 2;
// Results 3D commands give beside the framework's.
inline constexpr CommandResult CMD3D_NOTHING_TO_DO = static_cast<CommandResult>(4);
inline constexpr CommandResult CMD3D_NO_SCENE = static_cast<CommandResult>(8);

class C3DCommand : public CQorlCommand {
 public:
  C3DCommand();
  ~C3DCommand() override;

  C3DFrameViewer* Get3DFrameWnd() const { return m_frame; }
  C3DView* GetView() const { return m_view; }

  // Keeps the frame and its view when the frame is a 3D viewer frame.
  CommandResult OnInitCommand(CCommandFrameWnd* frame) override;
  // Works on the input scene, else the frame's current scene (8 without
  // either); on success the scene becomes the output's 'IOSC'.
  CommandResult OnApplyCommand() override;
  int OnOpenDialog() override;

  // What a concrete command does with the scene; 7 here.
  virtual CommandResult OnApplyCommand(C3DScene* scene);
  virtual int OnOpenDialog(C3DScene* scene);

  // Whether to work on the selection (flags 2) or on every node (0) of
  // the given kinds: a script, a single candidate node or the user's Yes
  // take every node; no candidate refuses.
  bool WarnAboutSelection(unsigned int& nodeFlags, unsigned int kinds) const;

 protected:
  // The scene a dialog or an apply works on: the input's, else the
  // frame's current one.
  C3DScene* GetInputScene() const;

 private:
  C3DFrameViewer* m_frame = nullptr;
  C3DView* m_view = nullptr;
};

// Runs the command on the scene with the parameters (the command's own are
// put back afterwards); the scene it produced or worked on, null with a
// message box on failure.
C3DScene* Apply3DCommand(CCommandMgr* manager, unsigned int commandId, const C3DScene* scene,
                         const CCustomData& parameters);
// Lets the user edit the command's parameters in its dialog, on an empty
// scene; 1 with the chosen parameters in the bag, 0 otherwise.
int Show3DCommandDialog(CCommandMgr* manager, unsigned int commandId, CCustomData& parameters);
