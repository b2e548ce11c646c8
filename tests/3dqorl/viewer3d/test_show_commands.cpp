// The show, hide and properties commands on a viewer frame: what each run
// hides, shows and reselects, the notifications it sends, and the
// materials forms that drive the material tree.
#include "tests/3dqorl/viewer3d/pane_test_support.h"

#include "3dqorl/scene/material.h"
#include "3dqorl/viewer3d/show_commands.h"

using namespace panetest;

namespace {

// Keeps the frame's notifications as one string, so a test can check both which ones arrived and
// in which order: "<" before the selection changes, ">" after it and "d" for a change of display.
// A run that deselects and hides therefore reads "<>d".
class Events : public C3DCallbackWnd {
 public:
  Events() : C3DCallbackWnd(60, 0) {}
  void NodeSelectionIsChanging() override { log += L"<"; }
  void NodeSelectionChanged(const C3DNodeArray&) override { log += L">"; }
  void NodeDisplayChanged() override { log += L"d"; }
  std::wstring log;
};

// Four root nodes, a to d, and one instance of each command as members of the fixture. The
// commands reach the frame's manager by address, so TearDown has to take them out before the
// members are destroyed.
class ShowCommands : public PaneFixture {
 protected:
  void SetUp() override {
    PaneFixture::SetUp();
    for (CQorlCommand* c : std::initializer_list<CQorlCommand*>{&showAll, &showSelection, &hide, &reshow, &properties,
                                                                &materialShowAll, &materialHideAll, &materialProperties})
      frame.GetCommands()->AddCommand(c, nullptr);
    frame.GetCommands()->InitCommands(String(), String());
    for (const wchar_t* name : {L"a", L"b", L"c", L"d"}) nodes.push_back(Node(nullptr, name));
    Show();
    // The listener joins after the nodes are made and shown, so that nothing sent during the setup
    // gets into the log the tests compare.
    frame.AddCallbackWnd(&events, true);
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp, and before the base fixture's own teardown runs.
    frame.AddCallbackWnd(&events, false);
    frame.GetCommands()->RemoveCommands();
    PaneFixture::TearDown();
  }
  // Binds the command to the frame and applies it, without opening it or updating its state first.
  // A command that reads as disabled is therefore applied all the same, which the test of runs
  // that change nothing relies on.
  CommandResult Run(C3DCommand& command) {
    command.OnInitCommand(&frame);
    return command.OnApplyCommand();
  }
  // The nodes' states: "h" hidden, "s" selected, "-" neither.
  std::wstring States() const {
    std::wstring out;
    for (C3DSceneNode* n : nodes) {
      std::wstring s;
      if (n->IsFlagSet(SCENE_NODE_HIDDEN)) s += L"h";
      if (n->IsFlagSet(SCENE_NODE_SELECTED)) s += L"s";
      // Each node's part ends with a blank, the last one too, so an expected string needs its
      // trailing space. A node both hidden and selected would read "hs".
      out += (s.empty() ? L"-" : s) + L" ";
    }
    return out;
  }
  void Select(std::initializer_list<int> which) {
    // Changes the flags on the nodes directly, past the commands, and so leaves no entry in the
    // event log.
    scene->SelectNone();
    for (int i : which) nodes[size_t(i)]->SetFlag(SCENE_NODE_SELECTED, true);
  }
  C3DShowAll showAll;
  C3DShowSelection showSelection;
  C3DShowHideSel hide;
  C3DReshow reshow;
  C3DNodePropertiesCommand properties;
  C3DMaterialShowAll materialShowAll;
  C3DMaterialHideAll materialHideAll;
  C3DMaterialPropertiesCommand materialProperties;
  std::vector<C3DSceneNode*> nodes;
  Events events;
};

}  // namespace

TEST_F(ShowCommands, TheFormsCarryTheirIdentities) {
  struct Case {
    CQorlCommand* command;
    unsigned int id, category;
    const wchar_t* name;
  };
  const Case cases[] = {
      {&showAll, FCC("SWAL"), FCC("FLTR"), L"Show &All"},
      {&showSelection, FCC("SWSL"), FCC("FLTR"), L"Show Sele&ction Only"},
      {&hide, FCC("SWHD"), FCC("FLTR"), L"&Hide Selection"},
      {&reshow, 0x53575245u, FCC("VIEW"), L"&Reshow Objects"},
      {&properties, FCC("SPRO"), FCC("EDI2"), L"Properties..."},
      {&materialShowAll, 0x4d57414cu, FCC("MLTR"), L"Show &All Materials"},
      {&materialHideAll, 0x4d574841u, FCC("MLTR"), L"&Hide All Materials"},
      {&materialProperties, FCC("MPRO"), FCC("MDI2"), L"Properties..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.command->GetCommandID().GetID(), c.id);
    EXPECT_EQ(c.command->GetCommandID().GetCategory(), c.category);
    EXPECT_EQ(std::wstring(c.command->GetName()), c.name);
    EXPECT_TRUE(c.command->GetState(CS_PASSIVE));
    String help;
    // There is no hint text: the answer is 0, while the description below answers 1 and fills the
    // string.
    EXPECT_EQ(c.command->OnGetHelp(HELP_HINT, help), 0);
  }
  String help;
  EXPECT_EQ(hide.OnGetHelp(HELP_DESCRIPTION, help), 1);
  EXPECT_EQ(std::wstring(help), L"Hide the selected objects");
  EXPECT_EQ(materialHideAll.GetAccess().GetOptions(), 80u);
}

TEST_F(ShowCommands, HideThenReshowBringsTheNodesBackSelected) {
  Select({1, 2});
  EXPECT_EQ(Run(hide), CMD_OK);
  EXPECT_EQ(States(), L"- h h - ");
  // Hiding also deselects, hence the selection pair before the display change.
  EXPECT_EQ(events.log, L"<>d");
  // The command has not run yet, so it needs the frame before its state can be worked out from
  // what hide left behind.
  reshow.OnInitCommand(&frame);
  reshow.UpdateState();
  EXPECT_TRUE(reshow.IsEnabled());
  events.log.clear();
  EXPECT_EQ(Run(reshow), CMD_OK);
  EXPECT_EQ(States(), L"- s s - ");
  EXPECT_EQ(events.log, L"<>d");
  // The list is kept: hidden again by other means, reshow works again.
  nodes[1]->SetFlag(SCENE_NODE_HIDDEN, true);
  Run(reshow);
  EXPECT_FALSE(nodes[1]->IsFlagSet(SCENE_NODE_HIDDEN));
}

TEST_F(ShowCommands, ShowSelectionOnlyThenReshowLeavesTheSelection) {
  Select({0});
  nodes[3]->SetFlag(SCENE_NODE_HIDDEN, true);
  EXPECT_EQ(Run(showSelection), CMD_OK);
  EXPECT_EQ(States(), L"s h h h ");
  // The selection is the same before and after, so the display change comes alone.
  EXPECT_EQ(events.log, L"d");
  // Asked of hide although showSelection did the hiding: the commands share what the last run
  // recorded, and reshow goes by it to decide whether to select the nodes it brings back.
  EXPECT_FALSE(hide.GetReselect());
  events.log.clear();
  Run(reshow);
  // b and c come back; d was hidden before and stays so.
  EXPECT_EQ(States(), L"s - - h ");
  EXPECT_EQ(events.log, L"d");
}

TEST_F(ShowCommands, ShowSelectionOnlyShowsHiddenSelectedNodes) {
  Select({0});
  // Node a starts as "hs". The run has to clear its hidden flag as well as hide the others.
  nodes[0]->SetFlag(SCENE_NODE_HIDDEN, true);
  Run(showSelection);
  EXPECT_EQ(States(), L"s h h h ");
}

TEST_F(ShowCommands, RunsThatChangeNothingSendNothingAndKeepTheList) {
  Select({0});
  // This run also takes the selection away, so the next run of hide finds nothing selected.
  Run(hide);
  events.log.clear();
  // Nothing selected: nothing happens, the list of a stays.
  hide.UpdateState();
  EXPECT_FALSE(hide.IsEnabled());
  Run(hide);
  // The warning goes out before the command finds that there is nothing to do; the missing ">" and
  // "d" show that nothing followed it.
  EXPECT_EQ(events.log, L"<");
  ASSERT_EQ(hide.GetHiddenList().GetSize(), 1);
  EXPECT_EQ(hide.GetHiddenList()[0], nodes[0]->GetNodeID());
  // Show all leaves the list; reshow then finds nothing to show.
  events.log.clear();
  Run(showAll);
  EXPECT_EQ(events.log, L"d");
  EXPECT_EQ(States(), L"- - - - ");
  events.log.clear();
  Run(reshow);
  EXPECT_EQ(events.log, L"<");
  EXPECT_EQ(States(), L"- - - - ");
}

TEST_F(ShowCommands, TheObjectPaneFollowsAHidingRun) {
  Select({1});
  Run(hide);
  // The hidden b reads 2 and the visible nodes 1, so the pane has taken up the run without being
  // asked to refresh.
  EXPECT_EQ(Items(*frame.Objects()), L"d:1,c:1,b:2,a:1");
}

TEST_F(ShowCommands, TheMaterialsFormsDriveTheMaterialTree) {
  unsigned int id = kNoMaterialID;
  scene->GetMaterials().CreateNewMaterial(id)->SetName(L"paint");
  // The pane is told of the new material and given time to enter it in its tree, since the
  // commands below work through that tree.
  frame.SceneChanged(SCENE_CHANGE_MATERIAL, nullptr, false);
  Wait(1000);
  Run(materialHideAll);
  EXPECT_TRUE(scene->GetMaterialByID(id)->IsFlagSet(kMaterialHidden));
  materialHideAll.UpdateState();
  // Hide all stays enabled even when every material is hidden already.
  EXPECT_TRUE(materialHideAll.IsEnabled());
  Run(materialShowAll);
  EXPECT_FALSE(scene->GetMaterialByID(id)->IsFlagSet(kMaterialHidden));
  frame.Materials()->SelectItem(ItemOf(*frame.Materials(), L"paint"), true);
  Run(materialProperties);
  EXPECT_EQ(frame.materialProperties, (std::vector<unsigned int>{id}));
}

TEST_F(ShowCommands, NodePropertiesOpenForTheGivenNode) {
  unsigned int flags = 0;
  properties.OnOpenCommand(flags, nodes[2]);
  // Run initialises the command again before applying it, so this also shows that the node given
  // on opening survives the initialisation.
  Run(properties);
  properties.OnOpenCommand(flags, nullptr);
  Run(properties);
  EXPECT_EQ(frame.propertiesOf, (std::vector<C3DSceneNode*>{nodes[2], nullptr}));
}

TEST_F(ShowCommands, PropertiesAreEnabledOnlyWithSomethingSelected) {
  unsigned int id = kNoMaterialID;
  scene->GetMaterials().CreateNewMaterial(id)->SetName(L"paint");
  frame.SceneChanged(SCENE_CHANGE_MATERIAL, nullptr, false);
  Wait(1000);
  Select({});
  // The two commands look at different selections, the scene's nodes and the material tree's
  // items, so both are emptied.
  frame.Materials()->SelectItem(nullptr, true);
  for (C3DNodePropertiesCommand* c : {&properties, static_cast<C3DNodePropertiesCommand*>(&materialProperties)}) {
    c->OnInitCommand(&frame);
    c->UpdateState();
    EXPECT_FALSE(c->IsEnabled()) << c->GetID();
  }
  Select({1});
  frame.Materials()->SelectItem(ItemOf(*frame.Materials(), L"paint"), true);
  for (C3DNodePropertiesCommand* c : {&properties, static_cast<C3DNodePropertiesCommand*>(&materialProperties)}) {
    // The frame given in the first loop is kept; a fresh update is enough to pick up the new
    // selection.
    c->UpdateState();
    EXPECT_TRUE(c->IsEnabled()) << c->GetID();
  }
}
