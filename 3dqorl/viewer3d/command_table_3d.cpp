/*
 * Keeps the fixed identity of the viewer's commands in one constant table and applies a row to a
 * command when it is constructed. C3DTableCommand looks its row up once by id, pushes the
 * shortcut, pictures, places and state bits into the base class, and later answers name, identity
 * and help queries straight from the row. The two menu functions at the end serve commands that
 * build their own pop-up: one creates the menu for the command to fill, the other hands it to the
 * frame or deletes it.
 */
#include "3dqorl/viewer3d/command_table_3d.h"

#include <iterator>

namespace {

// The short names in this block keep the rows narrow. These two are the values of the kind column,
// which GetCommandID passes on as part of the identity.
constexpr unsigned int S = FCC("SIMP"), I = FCC("INTE");
// Modifier bits are combined with OR. Each row that has a key includes V, because the key column
// holds virtual-key codes rather than characters; V | CT | SH with 'D' is Ctrl+Shift+D.
constexpr unsigned int V = KEY_VIRTUAL, SH = KEY_SHIFT, CT = KEY_CONTROL, AL = KEY_ALT;
constexpr unsigned int P = CS_PASSIVE;
// Not the same as 0: options 0 still registers access through SetAccess, while -1 skips that call.
// The rows that use it here also have key 0, so they register no access at all.
constexpr int NONE = -1;
// Virtual keys of the shortcuts.
enum : unsigned int {
  // These are the Windows virtual-key codes. The names after K_NUM0 count up from 96, so K_NUM5 is
  // 101 and K_NUM9 is 105; inserting a name among them would shift the later ones. Letter keys
  // need no name, since their virtual-key code equals the capital letter's character code, as with
  // 'S' for 83.
  K_LEFT = 37, K_UP = 38, K_RIGHT = 39, K_DOWN = 40, K_DELETE = 46, K_NUM0 = 96, K_NUM1, K_NUM2, K_NUM3, K_NUM4,
  K_NUM5, K_NUM6, K_NUM7, K_NUM8, K_NUM9, K_MULTIPLY = 106, K_ADD = 107, K_SUBTRACT = 109, K_DIVIDE = 111,
  K_SPACE = 32
};

// The three texts are shared: the first by the four move rows, the second by the four rotate rows
// and the third by the six view rows, so an edit changes the help of the whole set.
#define MOVE_HELP L"Moves the scene along the appropriate axis each time the key is pressed"
#define ROTATE_HELP L"Rotate the scene around the appropriate axis each time the key is pressed"
#define VIEW_HELP L"Changes the scene current point of view"

// Columns follow the field order of Command3DRow, and nearly all are plain integers, so a value
// put one place off still compiles. Read from the key on, Move Left is key 37, modifier V, options
// 0, state P switched on, nothing switched off, no pictures, menu kind 8 at 0x10001 and no toolbar
// place. Ids must stay unique, since the lookup stops at the first match. No two rows share both
// key and modifiers; a new shortcut should be compared with the whole table, as the related ones
// often differ in a modifier alone.
const Command3DRow kRows[] = {
    // Navigation.
    {S, FCC("MOVE"), FCC("MOVL"), L"Move Left", MOVE_HELP, K_LEFT, V, 0, P, 0, 0, 0, 8, 0x10001, 0, 0},
    {S, FCC("MOVE"), FCC("MOVR"), L"Move Right", MOVE_HELP, K_RIGHT, V, 0, P, 0, 0, 0, 8, 0x20001, 0, 0},
    {S, FCC("MOVE"), FCC("MOVU"), L"Move Up", MOVE_HELP, K_UP, V, 0, P, 0, 0, 0, 8, 0x30001, 0, 0},
    {S, FCC("MOVE"), FCC("MOVB"), L"Move Bottom", MOVE_HELP, K_DOWN, V, 0, P, 0, 0, 0, 8, 0x40001, 0, 0},
    {S, FCC("ZOOM"), FCC("ZOOI"), L"Zoom In", L"Zooms into the scene", K_ADD, V, 0, P, 0, 0, 0, 8, 0x10000, 0, 0},
    {S, FCC("ZOOM"), FCC("ZOOO"), L"Zoom Out", L"Zooms out of the scene", K_SUBTRACT, V, 0, P, 0, 0, 0, 8, 0x20000, 0,
     0},
    // Section planes.
    {S, FCC("SECT"), FCC("SCGP"), L"Cutting plane...", L"Command for editing the scene cutting plane", 0, 0, NONE, 0, 0,
     9036, 0, 0, 0, 8, 0x10001},
    {I, FCC("SECT"), FCC("SCPL"), L"Define Cutting Plane",
     L"<k>Left click:</k> rotation of the cutting plane. <k>Mouse click :</k> moving the cutting plane.", K_DIVIDE,
     V | AL, 0, 0, 0, 9035, 0, 8, 0, 0, 0},
    {S, FCC("SECT"), FCC("SHSC"), L"Use Cutting Plane", L"Display or hide section in the view using the cutting plane",
     K_DIVIDE, V | CT | AL, 0, P, 0, 9036, 0, 8, 1, 0, 0},
    // Selection.
    {I, FCC("SELE"), FCC("SELC"), L"Select and change point of view",
     L"Selects objects or changes the point of view using rotate, move and zoom tools.", 'S', V, 0x140,
     P | CS_LAST_COMMAND | CS_NO_RIGHT_MENU, 0, 9037, 0, 8, 0, 8, 0},
    {I, FCC("SELE"), FCC("SLFC"), L"Face Selection",
     L"Selects objects or changes the point of view using rotate, move and zoom tools.", 'F', V, 0, P, 0, 0, 0, 8,
     0x10000, 0, 0},
    {S, FCC("EDIT"), FCC("SLAL"), L"Select &All", L"Selects all scene objects", 'A', V | CT, 0, P, 0, 7040, 0, 8,
     0x10001, 0, 0},
    {S, FCC("EDIT"), FCC("SLNN"), L"&Deselect All", L"Deselects all the objects in the scene", 'D', V | CT, 0, P, 0,
     7042, 0, 8, 0x30001, 0, 0},
    {S, FCC("EDIT"), FCC("SLIN"), L"&Invert Selection", L"Inverts object selection", 'I', V | CT, 0, P, 0, 7041, 0, 8,
     0x20001, 0, 0},
    {S, FCC("EDIT"), FCC("SLRE"), L"&Reselect", L"Restores the last selection", 'D', V | CT | SH, 0, P, 0, 0, 0, 8,
     0x40001, 0, 0},
    {S, FCC("EDIT"), FCC("SLIS"), L"Extend to Instances",
     L"Extends the current selection to the instances of the selected objects", 'N', V | CT, 0, P, 0, 0, 0, 8, 3, 0,
     0},
    {S, FCC("EDIT"), FCC("SLPR"), L"Extend to Parents",
     L"Extends the current selection to the parents of the selected objects", 0, 0, NONE, P, 0, 0, 0, 8, 0x10003, 0,
     0},
    {S, FCC("EDIT"), FCC("SLCH"), L"Extend to Children",
     L"Extends the current selection to the children of the selected objects", 0, 0, NONE, P, 0, 0, 0, 8, 0x20003, 0,
     0},
    // Rotation steps and points of view.
    {S, FCC("ROTA"), FCC("ROTL"), L"Rotate Left", ROTATE_HELP, K_LEFT, V | AL, 0, P, 0, 0, 0, 8, 0x10001, 0, 0},
    {S, FCC("ROTA"), FCC("ROTR"), L"Rotate Right", ROTATE_HELP, K_RIGHT, V | AL, 0, P, 0, 0, 0, 8, 0x20001, 0, 0},
    {S, FCC("ROTA"), FCC("ROTU"), L"Rotate Up", ROTATE_HELP, K_UP, V | AL, 0, P, 0, 0, 0, 8, 0x30001, 0, 0},
    {S, FCC("ROTA"), FCC("ROTB"), L"Rotate Down", ROTATE_HELP, K_DOWN, V | AL, 0, P, 0, 0, 0, 8, 0x40001, 0, 0},
    {S, FCC("POVW"), FCC("VTOP"), L"&Top View", VIEW_HELP, K_NUM8, V, 0, P, 0, 0, 0, 4, 0x40001, 0, 0},
    {S, FCC("POVW"), FCC("VBOT"), L"&Bottom View", VIEW_HELP, K_NUM2, V, 0, P, 0, 0, 0, 12, 0x50001, 0, 0},
    {S, FCC("POVW"), FCC("VLEF"), L"&Left View", VIEW_HELP, K_NUM4, V, 0, P, 0, 0, 0, 12, 0x20001, 0, 0},
    {S, FCC("POVW"), FCC("VRIG"), L"&Right View", VIEW_HELP, K_NUM6, V, 0, P, 0, 0, 0, 12, 0x30001, 0, 0},
    {S, FCC("POVW"), FCC("VFRO"), L"&Front View", VIEW_HELP, K_NUM5, V, 0, P, 0, 0, 0, 12, 1, 0, 0},
    {S, FCC("POVW"), FCC("VBAC"), L"&Back View", VIEW_HELP, K_NUM5, V | AL, 0, P, 0, 0, 0, 12, 0x10001, 0, 0},
    {S, FCC("VIEW"), FCC("OPNV"), L"&On Opening", L"Defines action to perform when opening a scene", 0, 0, NONE,
     P | CS_POPUP, 0, 0, 0, 8, 6, 0, 0},
    {S, FCC("VIEW"), FCC("ZOSL"), L"Zoom Selection", L"Make the selected objects fit on screen", K_NUM0, V | CT, 0, P,
     0, 0, 0, 8, 0x20004, 0, 0},
    {S, FCC("VIEW"), FCC("RSZO"), L"&Fit On View", L"Makes the scene fit in the view", K_NUM0, V, 0, P, 0, 0, 0, 8,
     0x10004, 0, 0},
    // Cameras and points of interest.
    {S, FCC("VCAM"), FCC("VWCM"), L"Camera", L"Visualizes the scene using the selected camera point of view", 0, 0,
     0xc0, P | CS_POPUP, 0, 0, 9002, 264, 2, 8, 2},
    {S, FCC("VCA2"), FCC("NXCM"), L"Next Camera", L"Uses next camera point of view", K_MULTIPLY, V, 0x10, P, 0, 9004,
     0, 8, 0x20000, 0, 0},
    {S, FCC("VCA2"), FCC("PVCM"), L"Previous Camera", L"Uses previous camera point of view", K_MULTIPLY, V | CT, 0x10,
     P, 0, 9005, 0, 8, 0x20000, 0, 0},
    {S, FCC("VCA2"), FCC("CTCM"), L"Create Camera", L"Creates a camera from the current point of view", K_DIVIDE,
     V | CT, 0x10, 0, 0, 9003, 0, 8, 0x20000, 0, 0},
    {S, FCC("VPOI"), FCC("VWPI"), L"Point of Interest", L"Visualizes the scene using the selected point of interest",
     0, 0, 0xc0, P | CS_POPUP, 0, 9028, 0, 264, 0x10002, 8, 0x20002},
    {S, FCC("VPO2"), FCC("NXPI"), L"Next Point of Interest", L"Moves to next point of interest", K_MULTIPLY, V | SH,
     0x10, P, 0, 9028, 0, 8, 0x20000, 0, 0},
    {S, FCC("VPO2"), FCC("PVPI"), L"Previous Point of Interest", L"Moves to previous point of interest", K_MULTIPLY,
     V | CT | SH, 0x10, P, 0, 9029, 0, 8, 0x20000, 0, 0},
    {I, FCC("VPOI"), FCC("CTPI"), L"Create Point of Interest",
     L"Creates a point of interest for the current selected object", K_DIVIDE, V | SH, 80, 0, P | CS_LAST_COMMAND, 9026,
     0, 8, 0, 8, 0},
    {S, FCC("VPOI"), FCC("DLPI"), L"Delete Point of Interest", L"Deletes the selected point of interest", 0, 0, 80, 0,
     0, 9030, 0, 0, 0, 8, 0x20001},
    {S, FCC("VIEW"), FCC("SHNT"), L"&Notes Panel", L"Displays the notes list", 'N', V, 0, P, 0, 9031, 0, 8, 0x30000, 0,
     0},
    {S, FCC("VIEW"), FCC("VIST"), L"Visiting tools", L"Commands for displaying the scene with predefined view angles", 0,
     0, NONE, 0, 0, 9028, 0, 0, 0, 8, 0x10002},
    // Render modes, options and lighting.
    {S, FCC("REND"), FCC("RDMN"), L"Render", L"", 0, 0, NONE, P | CS_POPUP, 0, 0, 0, 264, 2, 0, 0},
    {S, FCC("VCA2"), FCC("CPJM"), L"Perspective / Orthographic Projection",
     L"Switch projection mode between perspective and orthographic", K_DIVIDE, V, 0, P, 0, 0, 0, 8, 2, 0, 0},
    // Like the render menu, the group is a stock command that builds its
    // own pop-up: the optimizer window keeps it.
    {S, FCC("REND"), FCC("RDMD"), L"Render modes...", L"Commands changing the rendering mode of the scene", 0, 0, 0x150,
     P | CS_POPUP, 0, 0, 0, 0, 0, 8, 0},
    {S, FCC("REND"), FCC("WIRE"), L"Wireframe", L"Displays scene in wireframe mode", K_NUM1, V | CT, 0x10, P, 0, 9052,
     0, 12, 0, 0, 0},
    {S, FCC("REND"), FCC("SLID"), L"Solid",
     L"Activates the solid render mode which allows display texturing or vertex colors", K_NUM2, V | CT, 0x10, P, 0,
     9051, 0, 12, 0x10000, 0, 0},
    {S, FCC("REND"), FCC("SMOO"), L"Smooth", L"Displays scene in smooth mode", K_NUM9, V | CT, 0x10, P, 0, 9049, 0, 12,
     0x20000, 0, 0},
    {S, FCC("REND"), FCC("WIRO"), L"Display Wireframe", L"Displays a wireframe overlay", K_NUM7, V | CT, 0x10, P, 0,
     9050, 0, 12, 0x20000, 0, 0},
    {S, FCC("REND"), FCC("FLAO"), L"Flat", L"Displays scene in flat mode", K_NUM8, V | CT, 0x10, P, 0, 9045, 0, 12,
     0x20000, 0, 0},
    {S, FCC("REND"), FCC("NMAP"), L"Normal Map", L"Displays Normal Map", K_NUM4, V | CT, 0x10, P, 0, 9048, 0, 12,
     0x50000, 0, 0},
    {S, FCC("REND"), FCC("SDWO"), L"Display Shadows", L"Displays mesh shadows", 0, 0, 0x10, P, 0, 9016, 0, 12, 2, 0, 0},
    {S, FCC("REND"), FCC("MRRO"), L"Activate Mirror", L"Activates the display of a mirrored reflection of the scene", 0,
     0, 0x10, P, 0, 9013, 0, 12, 0x20002, 0, 0},
    {S, FCC("REND"), FCC("MTCM"), L"Matcap", L"Activates the Matcap render mode", K_NUM3, V | CT, 0x10, P, 0, 9047, 0,
     12, 0x10002, 0, 0},
    {S, FCC("REND"), FCC("VGTO"), L"Activate Vignetting",
     L"Activates vignette effect which darkens the edges of an image, leaving the center of the image brighter", 0, 0,
     0x10, P, 0, 9019, 0, 12, 0x30002, 0, 0},
    {S, FCC("LIGH"), FCC("BRGD"), L"Default Lighting", L"Reset the lighting to its default intensity", 'L',
     V | CT | SH, 0, P, 0, 0, 0, 4, 0x20000, 0, 0},
    {S, FCC("LIGH"), FCC("BRGL"), L"Less Light", L"Decreases the lighting intensity", 'L', V | CT, 0, P, 0, 0, 0, 4, 0,
     0, 0},
    {S, FCC("LIGH"), FCC("BRGM"), L"More Light", L"Increases the lighting intensity", 'L', V | SH, 0, P, 0, 0, 0, 4,
     0x10000, 0, 0},
    {S, FCC("REND"), FCC("ENTX"), L"Enable UV Texturing", L"Displays UV textures, when some exists", K_NUM7, V | AL,
     0x10, P, 0, 9017, 0, 12, 1, 0, 0},
    {S, FCC("REND"), FCC("ENNM"), L"Enable Normal Map", L"Displays normal map bumping, when some exists", K_NUM4, V | AL,
     0x10, P, 0, 0, 0, 12, 0x10001, 0, 0},
    {S, FCC("REND"), FCC("ENVC"), L"Enable Vertex Colors", L"Displays vertex colors, when some exists", K_NUM8, V | AL,
     0x10, P, 0, 9018, 0, 12, 0x20001, 0, 0},
    {S, FCC("REND"), FCC("ENSN"), L"Enable User Normals", L"Uses user-defined normals for rendering when some exists",
     K_NUM9, V | AL, 0x10, P, 0, 9014, 0, 12, 0x30001, 0, 0},
    // Animation.
    {S, FCC("ANIM"), FCC("PLAY"), L"Play Animation", L"Play animation of the current scene", K_SPACE, V | AL, 0, P, 0,
     0, 0, 8, 0, 0, 0},
    {S, FCC("ANIM"), FCC("PRFR"), L"Previous Image", L"Displays image previous to the current image", K_SUBTRACT,
     V | AL, 0, P, 0, 0, 0, 8, 1, 0, 0},
    {S, FCC("ANIM"), FCC("NXFR"), L"Next Image", L"Displays image next to the current image", K_ADD, V | AL, 0, P, 0,
     0, 0, 8, 0x10001, 0, 0},
    {S, FCC("ANIM"), FCC("PRKF"), L"Previous Keyframe", L"Displays keyframe previous to the current keyframe",
     K_SUBTRACT, V | AL | SH, 0, P, 0, 0, 0, 8, 2, 0, 0},
    {S, FCC("ANIM"), FCC("NXKF"), L"Next Keyframe", L"Displays keyframe next to the current keyframe", K_ADD,
     V | AL | SH, 0, P, 0, 0, 0, 8, 0x10002, 0, 0},
    // Editing.
    {S, FCC("EDI2"), FCC("DELN"), L"Delete Selection", L"Deletes the selected objects from the scene", K_DELETE, V,
     0x40, P, 0, 7015, 0, 8, 4, 8, 1},
};

}  // namespace

// A linear search, which is enough because each table command does it once, in its constructor.
// The returned pointer refers to the constant table, so it stays valid while the program runs and
// must not be deleted.
const Command3DRow* Find3DCommandRow(unsigned int id) {
  for (const Command3DRow& row : kRows)
    if (row.id == id) return &row;
  return nullptr;
}

// The row pointer may be null for the whole life of the command, so each method tests it before
// use. For an unknown id the constructor stops early and leaves access, places and state as the
// base classes set them.
C3DTableCommand::C3DTableCommand(unsigned int id) : m_id(id), m_row(Find3DCommandRow(id)) {
  if (m_row == nullptr) return;
  CCommandAccess& access = GetAccess();
  // Zero or more means the row has options, and they go in together with the key, even when the
  // key is 0: the Camera row passes key 0 with options 0xc0. With -1, a key alone would be
  // registered without options, and key 0 registers nothing.
  if (m_row->options >= 0)
    access.SetAccess(m_row->key, m_row->modifiers, unsigned(m_row->options));
  else if (m_row->key != 0)
    access.SetKeyAccess(m_row->key, m_row->modifiers);
  access.SetBitmap(m_row->bitmap, m_row->toolbarBitmap);
  // The kind, not the position, tells whether there is a place, because 0 is a real position:
  // Define Cutting Plane has menu kind 8 at position 0. A row may have a menu place, a toolbar
  // place or both; Delete Point of Interest has only the toolbar one.
  if (m_row->menuKind != 0) access.SetMenuPosition(m_row->menuKind, m_row->menuPosition, 0);
  if (m_row->toolbarKind != 0) access.SetToolbarPosition(m_row->toolbarKind, m_row->toolbarPosition, 0);
  // Zero in either column means leave the bits alone, so a row states only how it differs from the
  // state the base class starts with.
  if (m_row->stateOn != 0) SetState(m_row->stateOn, 1);
  // Create Point of Interest is the row that uses this: it switches P and CS_LAST_COMMAND off and
  // nothing on.
  if (m_row->stateOff != 0) SetState(m_row->stateOff, 0);
}

CXTString<wchar_t> C3DTableCommand::GetName() const {
  return CXTString<wchar_t>(m_row != nullptr ? m_row->name : L"");
}

// The requested id is reported even without a row, with the simple kind and category 0, so a
// command with an unknown id can still be told apart by its id.
CCommandID C3DTableCommand::GetCommandID() const {
  return CCommandID(COMMAND3D_GROUP, COMMAND3D_GROUP, m_row != nullptr ? m_row->kind : COMMAND_SIMPLE,
                    m_row != nullptr ? m_row->category : 0, m_id, 1);
}

int C3DTableCommand::OnGetHelp(HelpInfo kind, CXTString<wchar_t>& text) {
  // Other kinds of help, an unknown id and an empty help text all return 0 and leave the caller's
  // text untouched.
  if (kind != HELP_DESCRIPTION || m_row == nullptr || m_row->help[0] == 0) return 0;
  text = m_row->help;
  return 1;
}

#include "3dqorl/viewer3d/frame_viewer.h"
#include "bitmapqorl/commands/command_menu.h"

// Returns a menu allocated with new, which the caller owns until it passes it to Add3DDynamicMenu.
// Entries should be added through the pointer received in entries, not through the return value,
// because with a title the two are different menus.
CCommandMenu* New3DCommandMenu(C3DCommand* command, const wchar_t* title, CCustomMenu** entries) {
  auto* built = new CCommandMenu(command->GetCommandMgr(), false);
  built->CreatePopupMenu();
  CCustomMenu* into = built;
  if (title != nullptr) {
    // If the sub-menu cannot be inserted, the entries go directly into the outer menu, so the
    // pointer handed out is never null.
    if (CCustomMenu* popup = built->InsertODPopupMenu(title, 0, MF_BYPOSITION)) into = popup;
  }
  if (entries != nullptr) *entries = into;
  return built;
}

// Takes over the built menu in every case, so the caller must not delete it or use it afterwards.
void Add3DDynamicMenu(C3DCommand* command, CCustomMenu* menu, unsigned int position, CCommandMenu* built) {
  C3DFrameViewer* frame = command->Get3DFrameWnd();
  if (frame == nullptr || menu == nullptr) {
    // With no 3D frame or no menu to insert into, nobody else would receive the built menu, so it
    // is freed here.
    delete built;
    return;
  }
  // The pop-up goes in while the command's own entry is still in the menu, so position refers to
  // the menu as it was before that entry is taken out.
  frame->AddDynamicMenu(position, menu, built, 1);
  // The entry is found by the window id the manager gave the command, so without a manager it
  // stays beside the pop-up.
  if (CCommandMgr* manager = command->GetCommandMgr()) frame->RemoveDynamicEntry(menu, manager->GetWindowsId(command));
}
