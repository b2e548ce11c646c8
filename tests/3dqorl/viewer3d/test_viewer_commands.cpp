// The viewer frame's commands: their registration and identities, the
// selection commands on a scene, the camera steps, the lighting steps and
// the animation steps, run through the frame's command manager.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "3dqorl/objects/camera.h"
#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/scene/keyframe.h"
#include "3dqorl/render/view_3d.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "3dqorl/viewer3d/nav_commands.h"
#include "3dqorl/viewer3d/poi.h"
#include "3dqorl/viewer3d/render_commands.h"
#include "3dqorl/viewer3d/select_commands.h"
#include "bitmapqorl/commands/command_menu.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "qorltools/services/app_profile.h"
#include "tests/bitmapqorl/command_test_support.h"
#include "../scene/scene_archive_support.h"
#include "shown_viewer_support.h"

namespace {

using viewertest::MemberView;

// A viewer frame whose view is a 200 x 100 child window.
class ViewerFrame : public C3DFrameViewer {
 public:
  // A shown frame takes input at a view of that size.
  explicit ViewerFrame(bool shown = false, int width = 200, int height = 100) {
    // Comes first because creating the frame initialises the commands, which should already find
    // the test preferences.
    command_test::UseTestPreferences();
    // The view is known before the frame's creation initialises the
    // commands, as the frame's own view is.
    SetViewer(&view);
    Create(nullptr, L"3D", WS_OVERLAPPEDWINDOW | (shown ? WS_VISIBLE : 0), CRect(0, 0, width + 100, height + 100));
    CreateView(this, 1);
    // Without a window the view stays as it is, and the tests that need one skip themselves. The
    // frame is made 100 pixels larger each way, so that a view of the requested size has room in
    // it.
    if (view.m_hWnd != nullptr) view.MoveWindow(0, 0, width, height, FALSE);
  }
  // The view is a member, so it is still alive while this body runs; both windows are closed here,
  // before the member goes.
  ~ViewerFrame() override { viewertest::CloseWithMemberView(*this, view); }
  // The stock MFC frame deletes itself at this point. These frames live on the test's stack, so
  // the override has to do nothing.
  void PostNcDestroy() override {}
  // The view alone fills the frame: input goes to it, not to the panes.
  BOOL OnCreateClient(CREATESTRUCTW* cs, CCreateContext* context) override {
    return CCommandFrameWnd::OnCreateClient(cs, context);
  }
  // The three overrides record and do not call the base class, so a test sees the notifications
  // alone, without what the viewer frame would do in answer to them.
  void NodeSelectionIsChanging() override { ++changing; }
  void NodeSelectionChanged() override { ++changed; }
  void SceneChanged(uint32_t kind, void*, bool) override { kinds.push_back(kind); }
  MemberView view;
  int changing = 0, changed = 0;
  std::vector<uint32_t> kinds;
};

// Views made while it lives get a renderer of that class that only clears.
class RendererClass {
 public:
  // The array of five is four characters and the terminator, so an identifier of another length
  // does not compile.
  explicit RendererClass(const char (&name)[5]) {
    // The factory carries no data of its own, so the class reaches it through a static. Two of
    // these objects must not live at the same time: they would share that static, and the first to
    // go would take away the other's factory.
    s_class = FCC(name);
    SetRendererFactory(&Make);
  }
  ~RendererClass() { SetRendererFactory(nullptr); }

 private:
  static C3DRendererBase* Make(C3DView* view, unsigned int) { return new C3DClearRenderer(view, s_class); }
  static inline unsigned int s_class = 0;
};

// Gives null for an id that is not registered, so callers check before they use the result.
CQorlCommand* Find(ViewerFrame& frame, const char (&id)[5]) { return frame.GetCommands()->GetCommandById(FCC(id)); }

// Runs a command once, with an opening parameter.
void Once(ViewerFrame& frame, const char (&id)[5], void* data = nullptr) {
  CQorlCommand* command = Find(frame, id);
  // A fatal check inside a helper leaves the helper and not the test, so the calling test goes on
  // after a failure here.
  ASSERT_NE(command, nullptr) << id;
  unsigned int flags = 0;
  command->OpenCommand(flags, data);
  command->ApplyCommand();
  // Opened again with null, so that the command does not hold on to the parameter, which is often
  // a local variable of the test. The command is not closed here, and its timers may still be
  // running afterwards.
  command->OpenCommand(flags, nullptr);
}

// The frame's current scene: one object and a camera made from the view.
C3DScene* SceneWithCamera(ViewerFrame& frame) {
  // The caller deletes this scene, after taking it out of the view.
  C3DScene* scene = new C3DScene;
  scenetest::Add(*scene, nullptr, L"a", new C3DDummy);
  frame.SetCurrentScene(scene, true);
  // The camera is made by the command itself, so the scene has to be the frame's current one by
  // then.
  Once(frame, "CTCM");
  return scene;
}

}  // namespace

TEST(ViewerCommands, TheFrameRegistersItsCommandsWithTheirIdentities) {
  ViewerFrame frame;
  CCommandMgr& m = *frame.GetCommands();
  ASSERT_GT(m.GetNumber(), 0);
  // The picture saving command comes first, where the group's plug-in
  // commands go; the table starts after it.
  EXPECT_EQ(m.GetCommand(0)->GetID(), FCC("SAVB"));
  EXPECT_EQ(m.GetCommand(1)->GetID(), FCC("FULL"));
  // The table's order, among the commands built so far.
  std::vector<unsigned int> ids;
  for (int i = 0; i < m.GetNumber(); ++i) ids.push_back(m.GetCommand(i)->GetID());
  // An id that is not found gives the size of the list, which is why the position of DELN is
  // compared with that size before it is used below.
  const auto at = [&](unsigned int id) { return std::find(ids.begin(), ids.end(), id) - ids.begin(); };
  EXPECT_LT(at(FCC("ZOOO")), at(FCC("SCGP")));
  EXPECT_LT(at(FCC("SELC")), at(FCC("SLAL")));
  EXPECT_LT(at(FCC("SLNN")), at(FCC("SLIN")));
  EXPECT_LT(at(FCC("ENSN")), at(FCC("PLAY")));
  // The frame's, the panes' and the file commands at their places.
  for (const auto& [before, after] : std::vector<std::pair<unsigned int, unsigned int>>{
           {FCC("FULL"), FCC("DSSC")}, {FCC("DSSC"), FCC("SHOB")}, {FCC("SHMA"), FCC("SHNT")}, {FCC("SHNT"), FCC("MOVL")},
           {FCC("SLCH"), FCC("SWRE")}, {FCC("SWRE"), FCC("SWAL")}, {FCC("SPRO"), FCC("MWAL")},
           {FCC("MPRO"), FCC("ROTL")}, {FCC("ENSN"), FCC("PREF")}, {FCC("PREF"), FCC("PLAY")},
           {FCC("NXKF"), FCC("CLOS")}, {FCC("CLOS"), FCC("SAVS")}, {FCC("SAVS"), FCC("OPGP")},
           {FCC("OPGP"), FCC("OPEN")}, {FCC("OPEN"), FCC("FMRG")}, {FCC("FMRG"), FCC("DMRG")},
           {FCC("DMRG"), FCC("3HLP")}, {FCC("3HLP"), FCC("3HPO")}, {FCC("3HPO"), FCC("DELN")}})
    EXPECT_LT(at(before), at(after)) << std::hex << before << " " << after;
  EXPECT_LT(at(FCC("CTCM")), at(FCC("VIST")));
  EXPECT_LT(at(FCC("VIST")), at(FCC("VWPI")));
  EXPECT_LT(at(FCC("PVPI")), at(FCC("CTPI")));
  EXPECT_LT(at(FCC("CTPI")), at(FCC("DLPI")));
  // The viewer's own commands end with DELN; the stock window commands of
  // every command frame follow.
  const auto deln = at(FCC("DELN"));
  ASSERT_LT(deln, static_cast<long>(ids.size()));
  // Nothing after DELN may belong to the viewer's group, so DELN closes that group's block.
  for (size_t i = deln + 1; i < ids.size(); ++i) EXPECT_NE(m.GetCommand(int(i))->GetGroup(), FCC("3DCO")) << i;

  // One row for each command. The kind is compared with the class part of its id, and the key and
  // modifiers with its one shortcut.
  struct Case {
    unsigned int id, kind, category, key, modifiers, options, stateOn, bitmap;
  } cases[] = {
      {FCC("SELC"), FCC("INTE"), FCC("SELE"), 'S', 0x200, 0x140, 0x4000 | 0x8000 | 0x40, 9037},
      {FCC("SLRE"), FCC("SIMP"), FCC("EDIT"), 'D', 0x203, 0, 0x4000, 0},
      {FCC("ROTB"), FCC("SIMP"), FCC("ROTA"), 40, 0x204, 0, 0x4000, 0},
      {FCC("NXKF"), FCC("SIMP"), FCC("ANIM"), 107, 0x205, 0, 0x4000, 0},
      {FCC("SCPL"), FCC("INTE"), FCC("SECT"), 111, 0x204, 0, 0, 9035},
      {FCC("CTCM"), FCC("SIMP"), FCC("VCA2"), 111, 0x202, 0x10, 0, 9003},
      {FCC("CTPI"), FCC("INTE"), FCC("VPOI"), 111, 0x201, 80, 0, 9026},
      {FCC("SHNT"), FCC("SIMP"), FCC("VIEW"), 'N', 0x200, 0, 0x4000, 9031},
      {FCC("WIRE"), FCC("SIMP"), FCC("REND"), 97, 0x202, 0x10, 0x4000, 9052},
      {FCC("DELN"), FCC("SIMP"), FCC("EDI2"), 46, 0x200, 0x40, 0x4000, 7015},
      {FCC("FULL"), FCC("SIMP"), FCC("VIEW"), 9, 0x200, 0x40, 0x4000, 7019},
      {FCC("SAVS"), FCC("SIMP"), FCC("FILE"), 'S', 0x203, 0x2c0, 0, 7018},
      {FCC("SPRO"), FCC("SIMP"), FCC("EDI2"), 13, 0x204, 0x40, 0x4000, 7022},
  };
  for (const Case& c : cases) {
    CQorlCommand* command = m.GetCommandById(c.id);
    ASSERT_NE(command, nullptr) << std::hex << c.id;
    const CCommandID id = command->GetCommandID();
    EXPECT_EQ(id.GetGroup(), FCC("3DCO"));
    EXPECT_EQ(id.GetModule(), FCC("3DCO"));
    EXPECT_EQ(id.GetClass(), c.kind);
    EXPECT_EQ(id.GetCategory(), c.category);
    EXPECT_EQ(id.GetVersion(), 1u);
    // Fatal, because the two checks after it read shortcut number 0.
    ASSERT_EQ(command->GetAccess().GetKeyNbr(), 1) << std::hex << c.id;
    EXPECT_EQ(command->GetAccess().GetKey(0), c.key);
    EXPECT_EQ(command->GetAccess().GetModifier(0), c.modifiers);
    EXPECT_EQ(command->GetAccess().GetOptions(), c.options);
    // The mask leaves three bits to compare, 0x4000, 0x8000 and 0x40. SELC has all three and SCPL
    // none; any other state bit is free to differ.
    EXPECT_EQ(command->GetStateBits() & 0xC040u, c.stateOn) << std::hex << c.id;
    EXPECT_EQ(command->GetBitmapID(), c.bitmap);
  }
}

TEST(ViewerCommands, CommandsTakeTheirMenuAndToolbarPlaces) {
  ViewerFrame frame;
  CCommandMgr& m = *frame.GetCommands();
  struct Case {
    unsigned int id, menuKind;
    int menuPosition;
    unsigned int toolbarKind;
    int toolbarPosition;
  } cases[] = {
      {FCC("FULL"), 8, 5, 8, 0x10003}, {FCC("DSSC"), 8, 0, 0, 0},        {FCC("SHMA"), 8, 0x20000, 0, 0},
      {FCC("PREF"), 8, 7, 8, 3},       {FCC("CLOS"), 8, 5, 0, 0},        {FCC("SAVS"), 8, 1, 8, 0x10000},
      {FCC("OPGP"), 0, 0, 8, 0},       {FCC("OPEN"), 4, 0, 4, 0},        {FCC("DMRG"), 8, 0x20000, 0, 0},
      {FCC("3HPO"), 4, 0x10000, 0, 0},
  };
  for (const Case& c : cases) {
    CQorlCommand* command = m.GetCommandById(c.id);
    ASSERT_NE(command, nullptr) << std::hex << c.id;
    int position = 0, sub = 0;
    EXPECT_EQ(command->GetAccess().GetMenuPosition(position, sub), c.menuKind) << std::hex << c.id;
    // A kind of 0 means that the command has no place in the menu, and the position in the row is
    // then just a filler. The toolbar pair below is read the same way.
    if (c.menuKind != 0) {
      EXPECT_EQ(position, c.menuPosition) << std::hex << c.id;
    }
    EXPECT_EQ(command->GetAccess().GetToolbarPosition(position, sub), c.toolbarKind) << std::hex << c.id;
    if (c.toolbarKind != 0) {
      EXPECT_EQ(position, c.toolbarPosition) << std::hex << c.id;
    }
  }
  // The open tools group: a toolbar button of the File category, without
  // a shortcut, named and described by its group.
  CQorlCommand* group = m.GetCommandById(FCC("OPGP"));
  ASSERT_NE(group, nullptr);
  const CCommandID id = group->GetCommandID();
  EXPECT_EQ(id.GetGroup(), FCC("3DCO"));
  EXPECT_EQ(id.GetModule(), FCC("3DCO"));
  EXPECT_EQ(id.GetClass(), FCC("SIMP"));
  EXPECT_EQ(id.GetCategory(), FCC("FILE"));
  EXPECT_EQ(id.GetVersion(), 1u);
  EXPECT_EQ(group->GetAccess().GetKeyNbr(), 0);
  EXPECT_EQ(group->GetBitmapID(), 7017u);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(group->GetName())), L"Open...");
  CXTString<wchar_t> help;
  ASSERT_NE(group->OnGetHelp(HELP_DESCRIPTION, help), 0);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(help)), L"3D Open file tools");
}

TEST(ViewerCommands, DeselectingRemembersWhatReselectRestores) {
  ViewerFrame frame;
  C3DScene* scene = new C3DScene;
  C3DSceneNode* a = scenetest::Add(*scene, nullptr, L"a", new C3DDummy);
  // b is a child of a while c stands beside it, which lets the test tell a listed node from its
  // subtree.
  C3DSceneNode* b = scenetest::Add(*scene, a, L"b", new C3DDummy);
  C3DSceneNode* c = scenetest::Add(*scene, nullptr, L"c", new C3DDummy);
  frame.SetCurrentScene(scene, true);

  // Select all with a filtered list touches only the list.
  C3DNodeArray two;
  two.Add(a);
  two.Add(c);
  // The first member is the filtered list, the second the quiet switch used further down.
  C3DSelectParameter listed{&two, 0};
  Once(frame, "SLAL", &listed);
  EXPECT_TRUE(a->IsFlagSet(SCENE_NODE_SELECTED));
  EXPECT_FALSE(b->IsFlagSet(SCENE_NODE_SELECTED));
  // Two nodes were selected but each notification came once: it stands for the run, not for the
  // node.
  EXPECT_EQ(frame.changing, 1);
  EXPECT_EQ(frame.changed, 1);

  Once(frame, "SLNN");
  EXPECT_FALSE(a->IsFlagSet(SCENE_NODE_SELECTED));
  // The memory of the last deselection belongs to the selection command class, so the general
  // command pointer has to be cast.
  auto* none = dynamic_cast<C3DSelectionCommand*>(Find(frame, "SLNN"));
  ASSERT_NE(none, nullptr);
  // These are a and c, the nodes that the filtered run selected.
  EXPECT_EQ(none->GetLastDeselection().GetSize(), 2);
  // With nothing selected, and in the quiet form, the memory stays.
  Once(frame, "SLNN");
  // Set directly on the node, so that b is selected without any command or notification.
  b->SetFlags(SCENE_NODE_SELECTED, true);
  C3DSelectParameter quiet{nullptr, 1};
  const int notified = frame.changed;
  Once(frame, "SLNN", &quiet);
  EXPECT_FALSE(b->IsFlagSet(SCENE_NODE_SELECTED));
  EXPECT_EQ(frame.changed, notified);
  // Still a and c. Had the quiet run been remembered, the memory would hold b alone.
  EXPECT_EQ(none->GetLastDeselection().GetSize(), 2);

  // Reselect restores them, skipping a node deleted since.
  scene->RemoveNode(c, true);
  // The memory still names two nodes, but c is gone from the scene, so a alone comes back.
  Once(frame, "SLRE");
  EXPECT_TRUE(a->IsFlagSet(SCENE_NODE_SELECTED));
  EXPECT_FALSE(b->IsFlagSet(SCENE_NODE_SELECTED));

  // Parents stop below the root; children take the subtree.
  scene->SelectNone();
  a->SetFlags(SCENE_NODE_SELECTED, true);
  // The parent of a is the root, which must stay unselected.
  Once(frame, "SLPR");
  EXPECT_FALSE(scene->GetRoot()->IsFlagSet(SCENE_NODE_SELECTED));
  Once(frame, "SLCH");
  EXPECT_TRUE(b->IsFlagSet(SCENE_NODE_SELECTED));
  // Inverting turns a off, so a was still selected after the parents and children steps.
  Once(frame, "SLIN");
  EXPECT_FALSE(a->IsFlagSet(SCENE_NODE_SELECTED));
  // The view keeps a pointer to its scene, and the frame outlives the scene here. The scene is
  // therefore taken out of the view before it is deleted, and the other tests end the same way.
  frame.view.SetScene(nullptr, 0);
  DeleteMe(scene);
}

TEST(ViewerCommands, DeletingByIdsThatMatchNothingRaisesNoSceneChange) {
  ViewerFrame frame;
  C3DScene* scene = new C3DScene;
  C3DSceneNode* a = scenetest::Add(*scene, nullptr, L"a", new C3DDummy);
  scenetest::Add(*scene, nullptr, L"b", new C3DDummy);
  frame.SetCurrentScene(scene, true);
  // Setting the scene has sent changes of its own, which must not be counted.
  frame.kinds.clear();
  CXArray<unsigned long long> ids;
  // An id that no node of the scene carries. The list takes the place of the selection, so the
  // command finds nothing to delete.
  ids.Add(0x123456789ull);
  Once(frame, "DELN", &ids);
  EXPECT_TRUE(frame.kinds.empty());
  a->SetFlags(SCENE_NODE_SELECTED, true);
  // Without a list the command deletes the selected nodes, here a alone.
  Once(frame, "DELN");
  EXPECT_EQ(scene->GetChildCount(nullptr, ~0u, 0, true), 1);
  ASSERT_EQ(frame.kinds.size(), 1u);
  EXPECT_EQ(frame.kinds[0], 4u);
  frame.view.SetScene(nullptr, 0);
  DeleteMe(scene);
}

TEST(ViewerCommands, CameraAndLightSteps) {
  ViewerFrame frame;
  if (frame.view.m_hWnd == nullptr) GTEST_SKIP() << "no view window";
  C3DScene* scene = new C3DScene;
  scenetest::Add(*scene, nullptr, L"a", new C3DDummy);
  frame.SetCurrentScene(scene, true);
  CRect client;
  frame.view.GetClientRect(&client);
  // The size of a step depends on the height of the view, so the distance expected below holds for
  // 100 pixels.
  ASSERT_EQ(client.Height(), 100);
  GlViewSettings s = frame.view.GetViewSettings();
  s.camera.SetEyeFromTargetDistance(C3DTVector<float>(0, 0, 0), 50);
  // The mask names the one part to take over; the rest of the settings in s is left out of
  // account.
  s.changeMask = GlViewSettings::GLVS_APPLY_CAMERA;
  frame.view.SetViewSettings(s);
  ASSERT_NEAR(frame.view.GetViewSettings().camera.GetDist2Target(), 50.0f, 1e-3);
  const C3DTVector<float> before = frame.view.GetViewSettings().camera.GetEye();
  Once(frame, "MOVR");
  const C3DTVector<float> after = frame.view.GetViewSettings().camera.GetEye();
  const double moved = std::sqrt(std::pow(after.x - before.x, 2) + std::pow(after.y - before.y, 2) +
                                 std::pow(after.z - before.z, 2));
  // A step is worth ten pixels at the target's depth: 10 / 100 of the height times the distance of
  // 50 gives 5.
  EXPECT_NEAR(moved, 5.0, 1e-3);

  // Three less-light steps from 1 give 1 / 1.3^3; the default puts 1 back.
  for (int i = 0; i < 3; ++i) Once(frame, "BRGL");
  // Each step divides by 1.3, so three of them leave 1 / 2.197, about 0.455.
  EXPECT_NEAR(frame.view.GetViewSettings().brightness, 1.0 / (1.3 * 1.3 * 1.3), 1e-5);
  Once(frame, "BRGD");
  EXPECT_FLOAT_EQ(frame.view.GetViewSettings().brightness, 1.0f);

  // Toggling a render option twice leaves the flags as they were.
  const unsigned long long flags = frame.view.GetViewFlags();
  Once(frame, "ENTX");
  EXPECT_NE(frame.view.GetViewFlags() & GLVIEW_TEXTURE, flags & GLVIEW_TEXTURE);
  frame.view.SetScene(nullptr, 0);
  DeleteMe(scene);
}

TEST(ViewerCommands, TheRingZonesFollowTheRadiusAndTheHandles) {
  // The smaller side decides. Half of 283 falls short of 142, the least that fits, and half of 284
  // reaches it exactly.
  EXPECT_FALSE(C3DViewerControl::RingFits(400, 283));
  EXPECT_TRUE(C3DViewerControl::RingFits(400, 284));
}

namespace {

// The command ids of a render-mode menu, in order, submenus included.
std::vector<unsigned int> MenuCommands(ViewerFrame& frame, CCommandMenu* menu) {
  CXArray<int> items;
  menu->GetItemIDs(items);
  std::vector<unsigned int> ids;
  // The menu holds Windows item ids, which the manager turns back into commands. An item with no
  // command behind it is left out, so the result can be shorter than the menu.
  for (int i = 0; i < items.GetSize(); ++i)
    if (CQorlCommand* c = frame.GetCommands()->GetWindowsCommand(unsigned(items[i]))) ids.push_back(c->GetID());
  return ids;
}

bool Has(const std::vector<unsigned int>& ids, unsigned int id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Takes the whole flag word, not an addition to it: 1 | GLVIEW_GOURAUD after 2 | GLVIEW_GOURAUD
// changes from solid to wireframe.
void SetFlags(ViewerFrame& frame, unsigned long long flags) {
  GlViewSettings s;
  s.viewFlags = flags;
  s.changeMask = GlViewSettings::GLVS_APPLY_FLAGS;
  frame.view.SetViewSettings(s);
}

}  // namespace

TEST(ViewerCommands, TheRenderModeMenuFollowsTheRendererAndTheMode) {
  // These entries depend on the renderer's class alone; the view flags are the same in both halves
  // of the test.
  const unsigned int gl3Only[] = {FCC("MTCM"), FCC("NMAP"), FCC("ENNM"), FCC("SDWO"), FCC("MRRO"), FCC("VGTO")};
  const unsigned long long solidSmooth = 2 | GLVIEW_GOURAUD;
  {
    // The renderer class is set before the frame, because the view gets its renderer when it is
    // made. The inner block ends both before the GL3 pair starts, as the two classes share one
    // static and one factory.
    RendererClass fixed("GL2 ");
    ViewerFrame frame;
    SetFlags(frame, solidSmooth);
    // The menu belongs to the caller, who destroys the window menu first and then deletes the
    // object.
    CCommandMenu* menu = Create3DRenderModeMenu(static_cast<C3DCommand*>(Find(frame, "RDMD")));
    const std::vector<unsigned int> ids = MenuCommands(frame, menu);
    EXPECT_TRUE(Has(ids, FCC("WIRE")) && Has(ids, FCC("SLID")) && Has(ids, FCC("ENVC")));
    for (unsigned int id : gl3Only) EXPECT_FALSE(Has(ids, id)) << std::hex << id;
    menu->DestroyMenu();
    delete menu;
  }
  RendererClass gl3("GL3 ");
  ViewerFrame frame;
  SetFlags(frame, solidSmooth);
  CCommandMenu* menu = Create3DRenderModeMenu(static_cast<C3DCommand*>(Find(frame, "RDMD")));
  std::vector<unsigned int> ids = MenuCommands(frame, menu);
  for (unsigned int id : gl3Only) EXPECT_TRUE(Has(ids, id)) << std::hex << id;
  // In order: the modes first, then the overlay and the shading.
  ASSERT_GE(ids.size(), 7u);
  EXPECT_EQ(std::vector<unsigned int>(ids.begin(), ids.begin() + 7),
            (std::vector<unsigned int>{FCC("WIRE"), FCC("SLID"), FCC("MTCM"), FCC("NMAP"), FCC("WIRO"), FCC("FLAO"),
                                       FCC("SMOO")}));
  menu->DestroyMenu();
  delete menu;
  // In wireframe there are no shading options.
  SetFlags(frame, 1 | GLVIEW_GOURAUD);
  // Built anew, because the entries are chosen from the view's mode when the menu is created.
  menu = Create3DRenderModeMenu(static_cast<C3DCommand*>(Find(frame, "RDMD")));
  ids = MenuCommands(frame, menu);
  for (unsigned int id : {FCC("WIRO"), FCC("FLAO"), FCC("SMOO"), FCC("ENTX")}) EXPECT_FALSE(Has(ids, id));
  unsigned int position = 0;
  // Looking for an entry of the smoothing submenu gives null, so in wireframe the submenu is
  // missing altogether.
  EXPECT_EQ(menu->FindMenuOption(ID_SMOOTH_LOW, position, 1), nullptr);
  menu->DestroyMenu();
  delete menu;
}

TEST(ViewerCommands, TheSmoothingSubmenuShowsTheCustomAngle) {
  viewertest::ScratchProfile scratch("viewercmds");
  CApplicationProfile& profile = scratch.profile;
  RendererClass gl3("GL3 ");
  ViewerFrame frame;
  C3DScene* scene = new C3DScene;
  scenetest::Add(*scene, nullptr, L"a", new C3DDummy);
  frame.SetCurrentScene(scene, true);
  SetFlags(frame, 2 | GLVIEW_GOURAUD);
  // The angle 45 matches no preset, so the custom entry is checked and shows the scene's own
  // angle. The angles 21 and 11 match the medium and low presets, so the custom entry falls back
  // on the 33 kept in the profile.
  struct Case {
    float degrees;
    const wchar_t* custom;
    unsigned int checked;
  } cases[] = {{45, L"Custom Smoothing (45\u00b0)", ID_SMOOTH_CUSTOM},
               {21, L"Custom Smoothing (33\u00b0)", ID_SMOOTH_MEDIUM},
               {11, L"Custom Smoothing (33\u00b0)", ID_SMOOTH_LOW}};
  profile.WriteProfileInt(L"Render", L"smoothAngle", 33);
  for (const Case& c : cases) {
    // The scene keeps its angle in radians: 45 degrees go in as about 0.785.
    scene->SetSmoothAngle(float(c.degrees * 3.14159265358979323846 / 180.0));
    CCommandMenu* menu = Create3DRenderModeMenu(static_cast<C3DCommand*>(Find(frame, "RDMD")));
    unsigned int position = 0;
    // The search gives the submenu that holds the entry and sets the entry's position in that
    // submenu, not in the main menu. The text is therefore read by position from sub.
    CCustomMenu* sub = menu->FindMenuOption(ID_SMOOTH_CUSTOM, position, 1);
    ASSERT_NE(sub, nullptr);
    CXTString<wchar_t> text;
    sub->GetMenuStringW(position, text, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(text)), std::wstring(c.custom));
    // The smoothing ids follow one another from low to custom, so the loop covers them all and
    // finds exactly one checked.
    for (unsigned int id = ID_SMOOTH_LOW; id <= ID_SMOOTH_CUSTOM; ++id)
      EXPECT_EQ((sub->GetMenuState(id, MF_BYCOMMAND) & MF_CHECKED) != 0, id == c.checked) << c.degrees << " " << id;
    menu->DestroyMenu();
    delete menu;
  }
  // A preset entry sets the angle; the profile keeps the custom one.
  ASSERT_TRUE(Apply3DSmoothingEntry(static_cast<C3DCommand*>(Find(frame, "RDMD")), ID_SMOOTH_STRONG, 0));
  // The strong preset stands for 31 degrees. It goes to the scene alone, and the 33 in the profile
  // stays for the custom entry.
  EXPECT_EQ(Get3DSmoothAngleDegrees(scene), 31);
  EXPECT_EQ(profile.GetProfileInt(L"Render", L"smoothAngle", 0), 33u);
  frame.view.SetScene(nullptr, 0);
  DeleteMe(scene);
}

namespace {

// Delivers the queued messages as the program's loop does, shortcuts
// through the frame first.
void FramePump(ViewerFrame& frame) {
  MSG msg;
  // Takes the messages of every window of the thread and ends when the queue is empty, without
  // waiting for more.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // A message that the frame uses as a shortcut is finished here. Dispatching it as well would
    // give the key to the view a second time.
    if (frame.PreTranslateMessage(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void Press(ViewerFrame& frame, WORD vk) {
  INPUT in[2]{};
  // Key down and key up go in with one call, so no other input can come between them. They reach
  // the window that has the focus, which the test has to set beforehand.
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
  FramePump(frame);
}

// Mouse input at a point of the view's client area.
void Mouse(ViewerFrame& frame, int x, int y, DWORD buttons, DWORD data = 0) {
  POINT p{x, y};
  frame.view.ClientToScreen(&p);
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi = MOUSEINPUT{p.x, p.y, 0, MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, 0, 0};
  SendInput(1, &in, sizeof(INPUT));
  // The move is delivered on its own first, so the view already knows the new position when the
  // button or the wheel follows.
  FramePump(frame);
  // Without buttons the call is just a move, which is how a test makes the steps of a drag between
  // the press and the release.
  if (buttons == 0) return;
  // Replaces the move flags, so the second input acts where the pointer already is.
  in.mi.dwFlags = buttons;
  in.mi.mouseData = data;
  SendInput(1, &in, sizeof(INPUT));
  FramePump(frame);
}

double Distance(const C3DTVector<float>& a, const C3DTVector<float>& b) {
  return std::sqrt(std::pow(double(a.x) - b.x, 2) + std::pow(double(a.y) - b.y, 2) + std::pow(double(a.z) - b.z, 2));
}

}  // namespace

TEST(ViewerCommands, KeysWheelAndDragsMoveTheCamera) {
  ViewerFrame frame(true, 300, 300);
  if (frame.view.m_hWnd == nullptr) GTEST_SKIP() << "no view window";
  C3DScene* scene = new C3DScene;
  scenetest::Add(*scene, nullptr, L"a", new C3DDummy);
  frame.SetCurrentScene(scene, true);
  // The select command stays open as the current command, unlike the simple ones, which close once
  // applied. The mouse input further down relies on it.
  ASSERT_TRUE(frame.RunCommand(FCC("SELC"), 0, nullptr));
  ASSERT_NE(frame.GetCurrentCommand(), nullptr);
  EXPECT_EQ(frame.GetCurrentCommand()->GetID(), FCC("SELC"));
  GlViewSettings s = frame.view.GetViewSettings();
  s.camera.SetEyeFromTargetDistance(C3DTVector<float>(0, 0, 0), 60);
  s.changeMask = GlViewSettings::GLVS_APPLY_CAMERA;
  frame.view.SetViewSettings(s);
  // Both read the settings afresh at each call, since a copy taken here would not follow the
  // camera.
  const auto eye = [&] { return frame.view.GetViewSettings().camera.GetEye(); };
  const auto dist = [&] { return double(frame.view.GetViewSettings().camera.GetDist2Target()); };

  // An arrow key moves by ten pixels' worth at the target's depth.
  SetFocus(frame.view.m_hWnd);
  C3DTVector<float> before = eye();
  Press(frame, VK_LEFT);
  // Ten pixels of 300 at a distance of 60 come to 2 units.
  EXPECT_NEAR(Distance(before, eye()), 10.0 / 300.0 * 60.0, 1e-3);
  // Numeric-pad 8 looks from the top, and checks that command.
  Press(frame, VK_NUMPAD8);
  EXPECT_EQ(frame.view.GetViewSettings().direction, C3DCameraManager::RVIEW_TOP);
  // The check mark is not renewed by the key itself, so the state is updated by hand before it is
  // read. VFRO is updated too, to show that its mark is off for a reason.
  for (unsigned int id : {FCC("VTOP"), FCC("VFRO")}) frame.GetCommands()->UpdateState(frame.GetCommands()->GetCommandById(id));
  EXPECT_TRUE(Find(frame, "VTOP")->IsChecked());
  EXPECT_FALSE(Find(frame, "VFRO")->IsChecked());
  Press(frame, VK_NUMPAD5);
  EXPECT_EQ(frame.view.GetViewSettings().direction, C3DCameraManager::RVIEW_FRONT);

  // The wheel zooms towards the scene: forward brings the eye closer.
  const double far = dist();
  // The wheel turns at the middle of the view, the pointer being at (150, 150) of 300 by 300.
  Mouse(frame, 150, 150, MOUSEEVENTF_WHEEL, DWORD(WHEEL_DELTA));
  EXPECT_LT(dist(), far);
  const double near = dist();
  // The field for the wheel is unsigned, so a backward turn goes in as the same bits of the
  // negative number.
  Mouse(frame, 150, 150, MOUSEEVENTF_WHEEL, DWORD(-WHEEL_DELTA));
  EXPECT_GT(dist(), near);

  // A left drag orbits: the eye turns about the target at the same distance.
  before = eye();
  const double held = dist();
  Mouse(frame, 150, 150, MOUSEEVENTF_LEFTDOWN);
  // The drag comes in two moves of 20 pixels with the button held, so it covers following a
  // movement and not just its start.
  Mouse(frame, 170, 150, 0);
  Mouse(frame, 190, 150, 0);
  Mouse(frame, 190, 150, MOUSEEVENTF_LEFTUP);
  EXPECT_GT(Distance(before, eye()), 1.0);
  // One percent of leeway is enough to tell an orbit, which keeps the distance, from a zoom.
  EXPECT_NEAR(dist(), held, 1e-2 * held);

  // A middle drag pans: the eye moves in the view plane.
  before = eye();
  Mouse(frame, 150, 150, MOUSEEVENTF_MIDDLEDOWN);
  Mouse(frame, 150, 180, 0);
  Mouse(frame, 150, 180, MOUSEEVENTF_MIDDLEUP);
  EXPECT_GT(Distance(before, eye()), 1.0);
  frame.view.SetScene(nullptr, 0);
  DeleteMe(scene);
}

TEST(ViewerCommands, TheHoverZoneFollowsTheRingAndItsHandles) {
  ViewerFrame frame(false, 400, 400);
  if (frame.view.m_hWnd == nullptr) GTEST_SKIP() << "no view window";
  auto* select = dynamic_cast<C3DViewerControl*>(Find(frame, "SELC"));
  ASSERT_NE(select, nullptr);
  // The zones are asked about in free rotation, so the mode is set first and checked before any
  // point is tried.
  select->SetNavigationTool(C3DViewerControl::TOOL_FREE, 0);
  ASSERT_EQ(select->GetNavigationMode(), unsigned(C3DViewerControl::MODE_FREE));
  // The centre is (200, 200): radii along a diagonal-free line, then the
  // handle squares on the ring.
  struct Case {
    int x, y;
    unsigned int zone;
  } cases[] = {
      // r = 126, between the handles: outside, as the ring band lies
      // beyond half the smaller side minus the radius (75).
      {200 + 116, 250, C3DViewerControl::ZONE_OUTSIDE},
      {200, 200 + 116, C3DViewerControl::ZONE_INSIDE},
      {200, 200 + 117, C3DViewerControl::ZONE_VERTICAL},
      {200, 200 - 133, C3DViewerControl::ZONE_VERTICAL},
      {200, 200 + 134, C3DViewerControl::ZONE_OUTSIDE},
      {200 - 117, 200, C3DViewerControl::ZONE_HORIZONTAL},
      {200 + 133, 208, C3DViewerControl::ZONE_HORIZONTAL},
      {200 + 125, 209, C3DViewerControl::ZONE_OUTSIDE},  // on the ring, outside the square
      {200 + 134, 200, C3DViewerControl::ZONE_OUTSIDE},
      {200 + 10, 200 + 10, C3DViewerControl::ZONE_INSIDE},
  };
  // The rows place the handles 125 pixels from the centre and 8 to either side. Along the axis 117
  // and 133 hit while 116 and 134 miss; across it an offset of 8 hits and 9 misses.
  for (const Case& c : cases) {
    select->UpdateNavigationZone(CPoint(c.x, c.y), false);
    EXPECT_EQ(select->GetNavigationZone(), c.zone) << c.x << "," << c.y;
  }
  // No ring when half the smaller side is below 142.
  EXPECT_TRUE(C3DViewerControl::RingFits(284, 400));
  // The same limit with the sides exchanged, so the width counts as much as the height.
  EXPECT_FALSE(C3DViewerControl::RingFits(283, 400));
}

TEST(ViewerCommands, AnimationStepsStayInTheSceneRange) {
  ViewerFrame frame;
  C3DScene* scene = new C3DScene;
  C3DSceneNode* a = scenetest::Add(*scene, nullptr, L"a", new C3DDummy);
  // Keys at 0, 10 and 20 give the scene its range and the key steps their stops.
  a->CreateKey(0, kKeyIDMatrix);
  a->CreateKey(10, kKeyIDMatrix);
  a->CreateKey(20, kKeyIDMatrix);
  frame.SetCurrentScene(scene, true);
  frame.kinds.clear();
  Once(frame, "NXFR");
  EXPECT_EQ(scene->GetCurrentTime(), 1);
  Once(frame, "NXKF");
  // From 1 the next key is the one at 10, not a fixed number of frames further on.
  EXPECT_EQ(scene->GetCurrentTime(), 10);
  Once(frame, "NXKF");
  EXPECT_EQ(scene->GetCurrentTime(), 20);
  // Every step that moved the time sent one notification, and none of another kind came with it.
  EXPECT_EQ(frame.kinds, (std::vector<uint32_t>{0x8000, 0x8000, 0x8000}));
  // At the end: nothing after, no notification.
  Once(frame, "NXKF");
  Once(frame, "NXFR");
  EXPECT_EQ(scene->GetCurrentTime(), 20);
  EXPECT_EQ(frame.kinds.size(), 3u);
  Once(frame, "PRKF");
  EXPECT_EQ(scene->GetCurrentTime(), 10);
  // A frame step goes one tick back from the key at 10 and needs no key to land on.
  Once(frame, "PRFR");
  EXPECT_EQ(scene->GetCurrentTime(), 9);

  // Playing: the timer runs; at the last tick the next one wraps to 0.
  CQorlCommand* play = Find(frame, "PLAY");
  Once(frame, "PLAY");
  EXPECT_TRUE(play->IsTimerEnabled(1));
  scene->SetCurrentTime(20);
  // The tick is called directly, so the test does not depend on a running clock. From the last
  // tick, 20, the time goes to 0 and not to 21.
  play->OnTimer(1);
  EXPECT_EQ(scene->GetCurrentTime(), 0);
  play->OnTimer(1);
  EXPECT_EQ(scene->GetCurrentTime(), 1);
  // Disabled in wireframe, yet still playing.
  SetFlags(frame, 1);
  frame.GetCommands()->UpdateState(play);
  // Being enabled and being checked are separate here: the first follows the view's mode, the
  // second the running animation.
  EXPECT_FALSE(play->IsEnabled());
  EXPECT_TRUE(play->IsChecked());
  // Applied although it is disabled, the command still stops the playing, so an animation can be
  // ended after a change to wireframe.
  Once(frame, "PLAY");
  EXPECT_FALSE(play->IsTimerEnabled(1));
  frame.view.SetScene(nullptr, 0);
  DeleteMe(scene);
}

TEST(ViewerCommands, ATransitionToADeletedCameraEnds) {
  ViewerFrame frame;
  C3DScene* scene = SceneWithCamera(frame);
  CQorlCommand* next = Find(frame, "NXCM");
  unsigned int flags = 0;
  next->OpenCommand(flags, nullptr);
  ASSERT_EQ(next->ApplyCommand(), CMD_OK);
  // One tick leaves the transition under way, so the camera is deleted in the middle of it.
  next->OnTimer(9876);
  EXPECT_TRUE(next->IsTimerEnabled(9876));
  // Nodes without an object are passed over and the kind is checked again on each node, so the
  // walk does not count on the search to give nothing but cameras.
  C3DNodePos pos = scene->GetFirstNode(OBJECT_KIND_CAMERA, 0, nullptr, nullptr);
  C3DSceneNode* camera = nullptr;
  while (C3DSceneNode* node = scene->GetNextNode(pos))
    if (node->GetBaseObject() != nullptr && node->GetBaseObject()->GetKindOf() == OBJECT_KIND_CAMERA) camera = node;
  ASSERT_NE(camera, nullptr);
  scene->RemoveNode(camera, true);
  // The next tick has to notice that its camera is gone and close the timer, instead of moving on
  // towards a deleted node.
  next->OnTimer(9876);
  EXPECT_FALSE(next->IsTimerEnabled(9876));
  frame.view.SetScene(nullptr, 0);
  DeleteMe(scene);
}

TEST(ViewerCommands, SectionCommandsNeedTheOpenGL3Renderer) {
  // Must stand before the frame, whose view takes the renderer class in force when it is made.
  RendererClass fixed("GL2 ");
  ViewerFrame frame;
  C3DScene* scene = new C3DScene;
  scenetest::Add(*scene, nullptr, L"a", new C3DDummy);
  frame.SetCurrentScene(scene, true);
  CQorlCommand* display = Find(frame, "SHSC");
  if (display != nullptr) {
    frame.GetCommands()->UpdateState(display);
    EXPECT_FALSE(display->IsEnabled());
  }
  CQorlCommand* plane = Find(frame, "SCPL");
  if (plane != nullptr) {
    unsigned int flags = 0;
    // The plane command already refuses when it is opened, whereas the display command is merely
    // disabled.
    EXPECT_EQ(plane->OpenCommand(flags, nullptr), 3);
  }
  frame.view.SetScene(nullptr, 0);
  DeleteMe(scene);
}

// Run through the frame, as a key or a menu runs them, the simple commands
// close once applied; the camera transition and the playing go on.
TEST(ViewerCommands, TimersOfCommandsRunFromTheFrameOutliveTheirClose) {
  ViewerFrame frame;
  C3DScene* scene = SceneWithCamera(frame);
  struct Case {
    unsigned int id, timer;
  };
  for (const Case& c : {Case{FCC("NXCM"), 9876}, Case{FCC("PLAY"), 1}}) {
    SCOPED_TRACE(c.id);
    const unsigned int id = c.id;
    CQorlCommand* command = frame.GetCommands()->GetCommandById(id);
    ASSERT_NE(command, nullptr);
    frame.RunCommand(id, 0, nullptr);
    // The command has closed and is no longer the current one, yet its timer must still be
    // running. A close that stopped the timer would end the transition or the animation at once.
    ASSERT_NE(frame.GetCurrentCommand(), command);
    EXPECT_TRUE(command->IsTimerEnabled(c.timer));
  }
  // Played again, the animation stops.
  frame.RunCommand(FCC("PLAY"), 0, nullptr);
  EXPECT_FALSE(Find(frame, "PLAY")->IsTimerEnabled(1));
  // The transition closes its timer when it arrives.
  CQorlCommand* next = Find(frame, "NXCM");
  // The limit of 100 keeps a transition that does not arrive from looping for ever; it is then
  // reported by the check below.
  for (int ticks = 0; next->IsTimerEnabled(9876) && ticks < 100; ++ticks) next->OnTimer(9876);
  EXPECT_FALSE(next->IsTimerEnabled(9876));
  frame.view.SetScene(nullptr, 0);
  DeleteMe(scene);
}

TEST(ViewerCommands, CamerasAreVisitedAndMade) {
  ViewerFrame frame;
  C3DScene* scene = new C3DScene;
  scenetest::Add(*scene, nullptr, L"a", new C3DDummy);
  frame.SetCurrentScene(scene, true);
  // Without a camera: disabled, and applied anyway nothing to do.
  CQorlCommand* next = Find(frame, "NXCM");
  frame.GetCommands()->UpdateState(next);
  EXPECT_FALSE(next->IsEnabled());
  unsigned int flags = 0;
  next->OpenCommand(flags, nullptr);
  // Applying it in spite of the disabled state is harmless: the command answers that there is
  // nothing to do and starts no transition.
  EXPECT_EQ(next->ApplyCommand(), CMD3D_NOTHING_TO_DO);

  // Two cameras made from the view are numbered after those there.
  Once(frame, "CTCM");
  Once(frame, "CTCM");
  std::vector<std::wstring> names;
  C3DNodePos pos = scene->GetFirstNode(OBJECT_KIND_CAMERA, 0, nullptr, nullptr);
  while (C3DSceneNode* node = scene->GetNextNode(pos))
    if (node->GetBaseObject() != nullptr && node->GetBaseObject()->GetKindOf() == OBJECT_KIND_CAMERA)
      names.push_back(std::wstring(static_cast<const wchar_t*>(node->GetName())));
  ASSERT_EQ(names.size(), 2u);
  // Sorted, so that the test does not depend on the order in which the scene gives its cameras.
  std::sort(names.begin(), names.end());
  // Compares just the last two characters, the blank and the number, and leaves the wording of the
  // name open.
  EXPECT_EQ(names[0].substr(names[0].size() - 2), L" 1");
  EXPECT_EQ(names[1].substr(names[1].size() - 2), L" 2");
  // Each camera made raised one change of kind 2. Other kinds may be in the list, since it was not
  // cleared after the scene was set.
  EXPECT_EQ(std::count(frame.kinds.begin(), frame.kinds.end(), 2u), 2);
  frame.GetCommands()->UpdateState(next);
  EXPECT_TRUE(next->IsEnabled());

  // The projection switch flips perspective and orthographic.
  const auto projection = [&] { return frame.view.GetViewSettings().camera.GetProjectionMode(); };
  // The starting mode is taken as found, so the test holds whichever projection is the default.
  const auto first = projection();
  Once(frame, "CPJM");
  EXPECT_NE(projection(), first);
  Once(frame, "CPJM");
  EXPECT_EQ(projection(), first);

  // Next starts the 25 ms transition, which ends after 13 ticks.
  next->OpenCommand(flags, nullptr);
  EXPECT_EQ(next->ApplyCommand(), CMD_OK);
  EXPECT_TRUE(next->IsTimerEnabled(9876));
  int ticks = 0;
  while (next->IsTimerEnabled(9876) && ticks < 100) {
    next->OnTimer(9876);
    ++ticks;
  }
  // At 25 ms a tick the transition lasts about 325 ms. The count includes the tick that closes the
  // timer.
  EXPECT_EQ(ticks, 13);
  frame.view.SetScene(nullptr, 0);
  DeleteMe(scene);
}

TEST(ViewerCommands, TheSelectToolMenuSwitchesRotationAndAxis) {
  ViewerFrame frame;
  auto* select = dynamic_cast<C3DSelectCommand*>(Find(frame, "SELC"));
  ASSERT_NE(select, nullptr);
  EXPECT_EQ(select->GetNavigationMode(), unsigned(C3DViewerControl::MODE_ORBIT));
  CCommandMenu* menu = select->CreateToolMenu();
  // The menu is made from the current mode, which is orbit at this point, so free rotation has to
  // be unchecked.
  EXPECT_TRUE(menu->GetMenuState(C3DSelectCommand::ID_ORBITAL_ROTATION, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_FALSE(menu->GetMenuState(C3DSelectCommand::ID_FREE_ROTATION, MF_BYCOMMAND) & MF_CHECKED);
  CXTString<wchar_t> text;
  menu->GetMenuText(C3DSelectCommand::ID_DEFAULT_CHOICE, text, MF_BYCOMMAND);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(text)), L"Default choice for unknown");
  menu->DestroyMenu();
  delete menu;

  // The choice is handed over as the menu would give it, without showing a menu. The command's
  // mode and the camera's rotation have to change together.
  select->DoToolMenuChoice(C3DSelectCommand::ID_FREE_ROTATION);
  EXPECT_EQ(select->GetNavigationMode(), unsigned(C3DViewerControl::MODE_FREE));
  EXPECT_EQ(frame.view.GetViewSettings().camera.GetRotationMode(), C3DCameraManager::ROTATION_FREE);
  select->DoToolMenuChoice(C3DSelectCommand::ID_AXIS_Y);
  // Choosing an axis also leaves free rotation, as an axis has a meaning for orbiting.
  EXPECT_EQ(select->GetNavigationMode(), unsigned(C3DViewerControl::MODE_ORBIT));
  EXPECT_EQ(frame.view.GetViewSettings().camera.GetOrbitAxis(), C3DCameraManager::UP_AXIS_Y);
  select->DoToolMenuChoice(C3DSelectCommand::ID_AXIS_Z);
  EXPECT_EQ(frame.view.GetViewSettings().camera.GetOrbitAxis(), C3DCameraManager::UP_AXIS_Z);
}

TEST(ViewerCommands, LookingThroughANodeSizesItsGizmoAndAPointOfInterestAimsAtItsMarker) {
  ViewerFrame frame;
  C3DScene* scene = new C3DScene;
  scenetest::Add(*scene, nullptr, L"box", new C3DDummy);
  // Ten units before the origin on Z, looking down -Z; the marker 4 units
  // before it on the way.
  const auto placed = [&](C3DSceneNode* node) {
    scene->AddNode(nullptr, node, true);
    C4x4TMatrix<float> tm;
    // Row 2, column 3 holds the Z translation, so the node stands at (0, 0, 10) and is not turned.
    tm.m[2][3] = 10;
    // Creating a key gives the general key type, and the cast reaches the matrix.
    if (auto* key = dynamic_cast<C3DMatrixKey*>(node->CreateKey(0, kKeyIDMatrix))) key->SetMatrix(tm);
    return node;
  };
  C3DSceneNode* poiNode = placed(new C3DSceneNode(new C3DCamera(OBJECT_KIND_POI)));
  C3DPoi poi;
  poi.SetPosition(C3DTPoint<float>(0, 0, 6), C3DTPoint<float>(0, 0, 6), C3DTPoint<float>(0, 0, 6));
  // The marker is stored on the node before the view looks through it, because the view takes its
  // aim from there.
  ASSERT_TRUE(SetNodePoi(poiNode, poi));
  C3DSceneNode* cameraNode = placed(new C3DSceneNode(new C3DCamera(OBJECT_KIND_CAMERA)));
  frame.SetCurrentScene(scene, true);
  ASSERT_TRUE(frame.view.LoadCamera(poiNode, 1));
  // The settings remember the node by its id, not by a pointer.
  EXPECT_EQ(frame.view.GetViewSettings().cameraNode, (long long)poiNode->GetNodeID());
  // From the node at Z 10 to the marker at Z 6 is 4, so the marker sets the target distance.
  EXPECT_NEAR(frame.view.GetViewSettings().camera.GetDist2Target(), 4, 1e-3);
  // The camera's gizmo is sized once: its object carries the mark.
  ASSERT_TRUE(frame.view.LoadCamera(cameraNode, 1));
  int sized = 0;
  // The mark sits on the final object behind the node's own, under the custom data key $PSC. The
  // call answers whether the entry exists, and the next check reads its value.
  EXPECT_TRUE(cameraNode->GetBaseObject()->GetFinalObject(false)->GetCustomData().GetBool(FCC("$PSC"), sized));
  EXPECT_TRUE(sized);
  // Other nodes are not looked through.
  EXPECT_FALSE(frame.view.LoadCamera(scene->GetRoot()->GetFirstChildNode(), 1));
  frame.view.SetScene(nullptr, 0);
  DeleteMe(scene);
}
