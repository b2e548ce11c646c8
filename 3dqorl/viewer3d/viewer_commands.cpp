// The viewer frame's registration of its commands, in the order of the
// frame's command list.
#include <initializer_list>

#include "3dqorl/resources/command_pictures_3d.h"
#include "3dqorl/viewer3d/anim_commands.h"
#include "3dqorl/viewer3d/delete_node_command.h"
#include "3dqorl/viewer3d/display_commands.h"
#include "3dqorl/viewer3d/file_commands.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "3dqorl/viewer3d/merge_commands.h"
#include "3dqorl/viewer3d/nav_commands.h"
#include "3dqorl/viewer3d/open_group.h"
#include "3dqorl/viewer3d/poi_commands.h"
#include "3dqorl/viewer3d/render_commands.h"
#include "3dqorl/viewer3d/save_as_bitmap.h"
#include "3dqorl/viewer3d/section_commands.h"
#include "3dqorl/viewer3d/select_commands.h"
#include "3dqorl/viewer3d/show_commands.h"
#include "3dqorl/viewer3d/visit_commands.h"

// Each command is created here and handed straight to AddOwnedCommand through add; nothing in this
// method keeps or deletes the pointer afterwards. The sequence of the calls is the order of
// registration, so a new command belongs where the frame's command list has it, not beside others
// of its class.
void C3DFrameViewer::AddCommands() {
  // The viewer's commands take their pictures from the viewer's picture set.
  const auto add = [this](CQorlCommand* command) { AddOwnedCommand(command, Command3DPictures()); };
  // Adds one camera step command per id, in the order of the braces. It captures add by reference,
  // so it can be used only inside this method.
  const auto steps = [&](std::initializer_list<unsigned int> ids) {
    for (unsigned int id : ids) add(new C3DCameraStepCommand(id));
  };
  // First the commands of the group's plug-ins.
  AddPluginCommands(FCC("3DCO"));
  // The picture saving command comes right after them: the Save As pop-ups
  // offer it beside the scene's save.
  add(new C3DSaveAsBitmap);
  add(new C3DFullScreenCommand);
  add(new C3DDisplaySceneCommand);
  add(new C3DShowObjectsCommand);
  add(new C3DShowMaterialsCommand);
  add(new C3DShowNotesCommand);
  // The step commands come in three runs, here, after the material commands and after the opening
  // view preferences. Joining the runs would change the registration order.
  steps({FCC("MOVL"), FCC("MOVR"), FCC("MOVU"), FCC("MOVB"), FCC("ZOOI"), FCC("ZOOO")});
  add(new C3DSectionGroup);
  add(new C3DCreateSectionPlane);
  add(new C3DDisplaySection);
  add(new C3DSelectCommand);
  add(new C3DSelectFacesCommand);
  // One class serves seven commands here; the id given to the constructor is what tells the
  // instances apart.
  for (unsigned int id : {FCC("SLAL"), FCC("SLNN"), FCC("SLIN"), FCC("SLRE"), FCC("SLIS"), FCC("SLPR"), FCC("SLCH")}) add(new C3DSelectionCommand(id));
  add(new C3DReshow);
  add(new C3DShowAll);
  add(new C3DShowHideSel);
  add(new C3DShowSelection);
  add(new C3DNodePropertiesCommand);
  add(new C3DMaterialShowAll);
  add(new C3DMaterialHideAll);
  add(new C3DMaterialPropertiesCommand);
  steps({FCC("ROTL"), FCC("ROTR"), FCC("ROTU"), FCC("ROTB")});
  for (unsigned int id : {FCC("VTOP"), FCC("VBOT"), FCC("VLEF"), FCC("VRIG"), FCC("VFRO"), FCC("VBAC")}) add(new C3DViewCommand(id));
  add(new C3DOpeningViewPrefsCommand);
  steps({FCC("ZOSL"), FCC("RSZO")});
  // The camera popup runs NXCM by its id when an entry is picked, and its menu also inserts NXCM,
  // PVCM, CTCM and CPJM by id, so these five registrations belong together.
  add(new C3DViewCameraCommand(FCC("VWCM")));
  add(new C3DNextCameraCommand(FCC("NXCM")));
  add(new C3DNextCameraCommand(FCC("PVCM")));
  add(new C3DCreateCameraCommand);
  add(new C3DVisitGroup);
  // The same two classes again, now for points of interest: their constructors choose the node
  // kind from the id, and PVCM and PVPI step backwards.
  add(new C3DViewCameraCommand(FCC("VWPI")));
  add(new C3DNextCameraCommand(FCC("NXPI")));
  add(new C3DNextCameraCommand(FCC("PVPI")));
  add(new C3DCreatePoiCommand);
  add(new C3DDeletePoiCommand);
  add(new C3DRenderModeMenu);
  add(new C3DChangeProjectionModeCommand);
  add(new C3DRenderModeGroup);
  // Render modes and render options alternate because the order follows the command list, not the
  // class.
  add(new C3DRenderModeCommand(FCC("WIRE")));
  add(new C3DRenderModeCommand(FCC("SLID")));
  add(new C3DRenderOptionsCommand(FCC("SMOO")));
  add(new C3DRenderOptionsCommand(FCC("WIRO")));
  add(new C3DRenderOptionsCommand(FCC("FLAO")));
  add(new C3DRenderModeCommand(FCC("NMAP")));
  add(new C3DRenderOptionsCommand(FCC("SDWO")));
  add(new C3DRenderOptionsCommand(FCC("MRRO")));
  add(new C3DRenderModeCommand(FCC("MTCM")));
  add(new C3DRenderOptionsCommand(FCC("VGTO")));
  for (unsigned int id : {FCC("BRGD"), FCC("BRGL"), FCC("BRGM")}) add(new C3DBrightnessCommand(id));
  for (unsigned int id : {FCC("ENTX"), FCC("ENNM"), FCC("ENVC"), FCC("ENSN")}) add(new C3DRenderOptionsCommand(id));
  add(new C3DPrefsCommand);
  for (unsigned int id : {FCC("PLAY"), FCC("PRFR"), FCC("NXFR"), FCC("PRKF"), FCC("NXKF")}) add(new C3DAnimationCommand(id));
  add(new C3DCloseViewer);
  add(new C3DSaveAs);
  add(new C3DOpenGroup);
  add(new C3DOpen);
  add(new C3DMerge);
  add(new C3DMergeFolder);
  add(new C3DHelp);
  add(new C3DHelpOn);
  add(new C3DDeleteNodeCommand);
  // The base class adds its own commands last, without passing through add and its picture set.
  CCommandFrameWnd::AddCommands();
}
