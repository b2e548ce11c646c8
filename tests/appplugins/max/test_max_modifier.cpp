// The modifier in the test host's modifier stack: its class description,
// its rollups and status, the reduction, its replay and pass-through, the
// cache invalidation, the similarity search, several objects sharing it,
// cancellation, progress, and the per-context values through save and load.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "appplugins/max/max_modifier.h"
#include "max_test_support.h"
#include "platform/maxsdk/max_host.h"
#include "platform/maxsdk/max_ui.h"
#include "platform/maxsdk/scene_script.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/controls.h"
#include "platform/win32/dialog_manager.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/resources.h"
#include "platform/win32/virtual_keys.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_messages.h"
#include "platform/win32/window_tree.h"
#include "qorltools/services/progress.h"
#include "tessarincore/decimation/multiresolution_object.h"
#include "tessarincore/decimation/scene_optimizer.h"
#include "tessarincore/decimation/tessor_progress.h"
#include "tests/support/virtual_display.h"
#include "tests/support/wait_support.h"
#include "platform/win32/display_x11.h"
#include "platform/win32/gdi.h"
#include "platform/win32/window_position.h"

namespace {

using namespace maxtest;
using maxplugin::TessarinData;
using maxplugin::modifier::Tessarin;
namespace mod = maxplugin::modifier;

// A bumpy grid of n x n quads, two triangles each, in one smoothing group
// and material 0; with texture coordinates in map channel 1 when asked.
std::string Grid(const std::string& name, int n, bool uv) {
  std::string s = "object tri " + name + "\n";
  char line[96];
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      std::snprintf(line, sizeof line, "v %d %d %g\n", i, j, 0.05 * ((i * 7 + j * 3) % 5));
      s += line;
    }
  auto corner = [n](int i, int j) { return j * (n + 1) + i; };
  std::string faces;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      std::snprintf(line, sizeof line, "%d %d %d\n", corner(i, j), corner(i + 1, j), corner(i + 1, j + 1));
      faces += line;
      std::snprintf(line, sizeof line, "%d %d %d\n", corner(i, j), corner(i + 1, j + 1), corner(i, j + 1));
      faces += line;
    }
  std::size_t start = 0;
  while (start < faces.size()) {
    const std::size_t end = faces.find('\n', start);
    s += "f " + faces.substr(start, end - start) + " 1 0\n";
    start = end + 1;
  }
  if (uv) {
    s += "map 1\n";
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        std::snprintf(line, sizeof line, "tv %g %g 0\n", double(i) / n, double(j) / n);
        s += line;
      }
    start = 0;
    while (start < faces.size()) {
      const std::size_t end = faces.find('\n', start);
      s += "tf " + faces.substr(start, end - start) + "\n";
      start = end + 1;
    }
  }
  return s;
}

void PressEscape(bool down) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = VK_ESCAPE;
  in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  SendInput(1, &in, sizeof(INPUT));
}

class ModifierStack : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_plugin = new StartedUtility(maxplugin::PluginKind::Modifier); }
  static void TearDownTestSuite() {
    delete s_plugin;
    s_plugin = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(s_plugin->Started());
    maxhost::SetMessageBoxHandler([this](const std::wstring& text, const std::wstring& caption, unsigned int style) {
      boxes.push_back(caption + L": " + text);
      boxStyles.push_back(style);
      return boxAnswer;
    });
  }
  void TearDown() override {
    PressEscape(false);
    // Input left waiting would reach the next test's menus.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    if (m != nullptr && m->TestAFlag(A_MOD_BEING_EDITED)) m->EndEditParams(core, 0, nullptr);
    maxhost::SetMessageBoxHandler(nullptr);
    core->Reset();
    maxhost::DestroyHostWindows();
    // The description is the class's: a reduction's range stays on it.
    ParamDef* count = maxplugin::TessarinParamBlockDesc().GetParamDef(maxplugin::kVertexCount);
    count->flags &= ~P_HAS_RANGE;
    count->rangeLow = count->rangeHigh = 0;
  }

  void Build(const std::string& script) {
    const auto r = maxhost::ReadSceneScript(*core, script);
    ASSERT_TRUE(r.ok) << r.line << ": " << r.error;
  }
  INode* Node(const wchar_t* name) {
    INode* root = core->GetRootNode();
    for (int i = 0; i < root->NumberOfChildren(); ++i)
      if (std::wstring(root->GetChildNode(i)->GetName()) == name) return root->GetChildNode(i);
    return nullptr;
  }
  // A new modifier from the class description on top of each node's stack.
  void Apply(std::vector<const wchar_t*> nodes) {
    m = static_cast<Tessarin*>(static_cast<Modifier*>(mod::GetTessarinDesc()->Create(false)));
    core->Adopt(m);
    for (const wchar_t* name : nodes) {
      INode* node = Node(name);
      ASSERT_NE(node, nullptr);
      auto* derived = dynamic_cast<IDerivedObject*>(node->GetObjectRef());
      if (derived == nullptr) {
        derived = core->Make<IDerivedObject>(node->GetObjectRef());
        node->SetObjectRef(derived);
      }
      derived->AddModifier(m);
    }
  }
  IDerivedObject* Derived(const wchar_t* node) { return static_cast<IDerivedObject*>(Node(node)->GetObjectRef()); }
  ModContext* Context(const wchar_t* node) {
    IDerivedObject* d = Derived(node);
    for (int i = 0; i < d->NumModifiers(); ++i)
      if (d->GetModifier(i) == m) return d->GetModContext(i);
    return nullptr;
  }
  TessarinData* Data(const wchar_t* node) { return dynamic_cast<TessarinData*>(Context(node)->localData); }
  TriObject* Evaluate(const wchar_t* node, TimeValue t = 0) {
    return static_cast<TriObject*>(Node(node)->EvalWorldState(t).obj);
  }
  int Points(const wchar_t* node, TimeValue t = 0) { return Evaluate(node, t)->GetMesh().getNumVerts(); }
  IParamBlock2& Block() { return *m->pblock; }

  void Open() {
    m->BeginEditParams(core, 0, nullptr);
    ASSERT_NE(m->maps[0], nullptr);
  }
  HWND Item(int map, int id) { return m->maps[map] != nullptr ? GetDlgItem(m->maps[map]->GetHWnd(), id) : nullptr; }
  bool Enabled(int map, int id) { return IsWindowEnabled(Item(map, id)) != FALSE; }
  LRESULT Check(int map, int id) { return SendMessageW(Item(map, id), BM_GETCHECK, 0, 0); }
  void Click(int map, int id) { SendMessageW(Item(map, id), BM_CLICK, 0, 0); }
  // Types a value into a spinner's edit control and leaves it.
  void Type(int map, int id, const wchar_t* text) {
    SetWindowTextW(Item(map, id), text);
    SendMessageW(m->maps[map]->GetHWnd(), WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS),
                 reinterpret_cast<LPARAM>(Item(map, id)));
  }
  std::wstring Text(int map, int id) {
    wchar_t text[512] = L"";
    GetWindowTextW(Item(map, id), text, 512);
    return text;
  }
  std::wstring Status() { return Text(0, mod::IDC_STATUS); }

  static inline StartedUtility* s_plugin = nullptr;
  Interface* core = GetCOREInterface();
  Tessarin* m = nullptr;
  std::vector<std::wstring> boxes;
  std::vector<unsigned int> boxStyles;
  int boxAnswer = IDYES;
};

TEST_F(ModifierStack, TheClassDescriptionMakesAModifierWithItsBlock) {
  ClassDesc2* desc = mod::GetTessarinDesc();
  EXPECT_EQ(desc->IsPublic(), 1);
  EXPECT_EQ(std::wstring(desc->ClassName()), L"Tessarin");
  EXPECT_EQ(desc->SuperClassID(), OSM_CLASS_ID);
  EXPECT_EQ(desc->ClassID(), Class_ID(0x2f980604, 0x5ed86943));
  EXPECT_EQ(std::wstring(desc->Category()), L"Kelvane");
  EXPECT_EQ(maxplugin::PluginClassDesc(0), desc);
  Build(Grid("A", 2, false) + "node A A\n");
  Apply({L"A"});
  ASSERT_NE(m->pblock, nullptr);
  EXPECT_EQ(m->GetReference(0), m->pblock);
  EXPECT_EQ(m->GetParamBlockByID(0), m->pblock);
  EXPECT_EQ(m->GetParamBlockByID(1), nullptr);
  EXPECT_EQ(Block().GetInt(maxplugin::kCalculate), 0);
  EXPECT_FLOAT_EQ(Block().GetFloat(maxplugin::kVertexPercent), 1.0f);
  EXPECT_EQ(Block().GetInt(maxplugin::kKeepMat), 1);
  EXPECT_EQ(m->Status(), mod::kActivityReady);
  // A copy clones the block with its values.
  Block().SetValue(maxplugin::kCornerMode, 0, 2);
  RemapDir remap;
  auto* copy = static_cast<Tessarin*>(m->Clone(remap));
  ASSERT_NE(copy, nullptr);
  core->Adopt(copy);
  ASSERT_NE(copy->pblock, nullptr);
  EXPECT_NE(copy->pblock, m->pblock);
  EXPECT_EQ(copy->pblock->GetInt(maxplugin::kCornerMode), 2);
  EXPECT_EQ(copy->pblock->GetOwner(), copy);
}

TEST_F(ModifierStack, ANewModifierIsReadyAndReducesWhenCalculateIsPressed) {
  Build(Grid("A", 8, false) + "node A A\n");
  Apply({L"A"});
  Block().SetValue(maxplugin::kAutoCalculate, 0, 1);
  // The first evaluation makes the context's data and switches automatic
  // calculation and solo mode off; nothing is reduced.
  EXPECT_EQ(Points(L"A"), 81);
  ASSERT_NE(Data(L"A"), nullptr);
  EXPECT_EQ(Data(L"A")->Result(), nullptr);
  EXPECT_EQ(Block().GetInt(maxplugin::kAutoCalculate), 0);

  Open();
  EXPECT_EQ(Status(), L"Modifier Ready");
  EXPECT_TRUE(Enabled(0, mod::IDC_CALCULATE));
  EXPECT_FALSE(Enabled(0, mod::IDC_PERCENT_EDIT));
  EXPECT_FALSE(Enabled(0, mod::IDC_COUNT_EDIT));
  EXPECT_FALSE(Enabled(0, mod::IDC_SOLO));
  EXPECT_EQ(Text(0, mod::IDC_PERCENT_EDIT), L"100.00");

  Click(0, mod::IDC_CALCULATE);
  EXPECT_EQ(Block().GetInt(maxplugin::kCalculate), 1);
  TriObject* out = Evaluate(L"A");
  EXPECT_EQ(out->GetMesh().getNumVerts(), 81);
  TessarinData* data = Data(L"A");
  ASSERT_NE(data->Result(), nullptr);
  EXPECT_EQ(data->inputPoints, 81);
  EXPECT_EQ(data->inputFaces, 128);
  EXPECT_EQ(data->largestPoints, 81);
  EXPECT_GE(data->smallestPoints, 3);
  EXPECT_LT(data->smallestPoints, 81);
  EXPECT_EQ(Status(), L"Statistics (Before / After)\nPoints: 81 / 81\nFaces: 128 / 128");
  EXPECT_TRUE(Enabled(0, mod::IDC_PERCENT_EDIT));
  EXPECT_FALSE(Enabled(0, mod::IDC_CALCULATE));
  // One object: no solo mode, no progressive ratio; the count has the
  // object's range.
  EXPECT_FALSE(Enabled(0, mod::IDC_SOLO));
  EXPECT_FALSE(Enabled(0, mod::IDC_PROGRESSIVE));
  EXPECT_TRUE(Enabled(0, mod::IDC_COUNT_EDIT));
  const ParamDef* count = Block().GetParamDef(maxplugin::kVertexCount);
  EXPECT_FLOAT_EQ(count->rangeLow, float(data->smallestPoints));
  EXPECT_FLOAT_EQ(count->rangeHigh, 81.0f);
  // The output only holds for the frame evaluated.
  EXPECT_EQ(out->ChannelValidity(0, GEOM_CHAN_NUM), Interval(0, 0));
  EXPECT_EQ(out->ChannelValidity(0, TOPO_CHAN_NUM), Interval(0, 0));
  EXPECT_FALSE(out->IsObjectLocked());

  // A copy of the context reduces at its first evaluation.
  std::unique_ptr<TessarinData> copied(static_cast<TessarinData*>(data->Clone()));
  EXPECT_EQ(copied->recomputeRequested, 1);
  EXPECT_EQ(copied->Result(), nullptr);
  // A change of the block makes every context's output stale at once.
  EXPECT_EQ(data->validity, Interval(0, 0));
  Block().SetValue(maxplugin::kProgressiveRatio, 0, 1);
  EXPECT_TRUE(data->validity.Empty());

  // A ratio typed in replays the kept result.
  CMultiresolutionObject* kept = data->Result();
  Type(0, mod::IDC_PERCENT_EDIT, L"50");
  EXPECT_FLOAT_EQ(Block().GetFloat(maxplugin::kVertexPercent), 0.5f);
  const int half = Points(L"A");
  EXPECT_LT(half, 81);
  EXPECT_GT(half, 20);
  EXPECT_EQ(data->Result(), kept);
  EXPECT_EQ(Block().GetInt(maxplugin::kVertexCount), half);
  // Moving in time replays too, valid at the new frame only.
  EXPECT_EQ(Points(L"A", 160), half);
  EXPECT_EQ(Evaluate(L"A", 160)->ChannelValidity(160, GEOM_CHAN_NUM), Interval(160, 160));
  EXPECT_EQ(data->Result(), kept);

  // The spinner's arrows step by a tenth of a percent.
  NMUPDOWN step{};
  step.hdr.hwndFrom = Item(0, mod::IDC_PERCENT_SPIN);
  step.hdr.idFrom = mod::IDC_PERCENT_SPIN;
  step.hdr.code = UDN_DELTAPOS;
  step.iDelta = 1;
  SendMessageW(m->maps[0]->GetHWnd(), WM_NOTIFY, mod::IDC_PERCENT_SPIN, reinterpret_cast<LPARAM>(&step));
  EXPECT_FLOAT_EQ(Block().GetFloat(maxplugin::kVertexPercent), 0.501f);
  EXPECT_EQ(Text(0, mod::IDC_PERCENT_EDIT), L"50.10");

  // A count sets the ratio to (count + 0.1) / largest, never above 1, the
  // count kept within the object's range.
  Type(0, mod::IDC_COUNT_EDIT, L"40");
  EXPECT_FLOAT_EQ(Block().GetFloat(maxplugin::kVertexPercent), 40.1f / 81);
  EXPECT_EQ(Points(L"A"), 40);
  Type(0, mod::IDC_COUNT_EDIT, L"500");
  EXPECT_FLOAT_EQ(Block().GetFloat(maxplugin::kVertexPercent), 1.0f);
  EXPECT_EQ(data->Result(), kept);
}

TEST_F(ModifierStack, AFrenchInterfaceShowsTheFrenchRollups) {
  Build(Grid("A", 2, false) + "node A A\n");
  Apply({L"A"});
  Evaluate(L"A");
  const LANGID before = GetThreadUILanguage();
  SetThreadUILanguage(kFrench);
  Open();
  EXPECT_EQ(Status(), L"Modificateur pr\u00eat");
  EXPECT_EQ(Text(0, mod::IDC_SOLO), L"Mode solo");
  EXPECT_EQ(Text(3, mod::IDC_HELP_BUTTON), L"Aide");
  wchar_t item[64] = L"";
  SendMessageW(Item(1, mod::IDC_CORNER_COMBO), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(item));
  EXPECT_EQ(std::wstring(item), L"Ignorer les coins");
  m->EndEditParams(core, 0, nullptr);
  SetThreadUILanguage(before);
}

TEST_F(ModifierStack, BeforeAnyEvaluationThePanelShowsNoResult) {
  Build(Grid("A", 4, false) + "node A A\n");
  Apply({L"A"});
  Open();
  // The context has no data yet: no result to show or replay.
  EXPECT_TRUE(Enabled(0, mod::IDC_CALCULATE));
  EXPECT_FALSE(Enabled(0, mod::IDC_PERCENT_EDIT));
  EXPECT_EQ(m->Status() & 0x0F, mod::kStateNoResult);
}

TEST_F(ModifierStack, ACachedSettingPassesTheInputThroughUnlessCalculationIsAutomatic) {
  Build(Grid("A", 8, false) + "node A A\n");
  Apply({L"A"});
  Evaluate(L"A");
  Open();
  Block().SetValue(maxplugin::kCalculate, 0, 1);
  Block().SetValue(maxplugin::kVertexPercent, 0, 0.5f);
  const int half = Points(L"A");
  EXPECT_LT(half, 81);

  // Material boundaries off: the cached mode word differs.
  Click(1, mod::IDC_KEEP_MAT);
  EXPECT_EQ(Block().GetInt(maxplugin::kKeepMat), 0);
  EXPECT_EQ(Points(L"A"), 81);
  EXPECT_EQ(Data(L"A")->Result(), nullptr);
  EXPECT_EQ(Block().GetInt(maxplugin::kCalculate), 0);
  EXPECT_EQ(Status(), L"Optimization Invalid");
  EXPECT_TRUE(Enabled(0, mod::IDC_CALCULATE));

  // Automatic: a change reduces at once.
  Click(0, mod::IDC_AUTO_CALCULATE);
  EXPECT_EQ(Block().GetInt(maxplugin::kAutoCalculate), 1);
  EXPECT_EQ(Points(L"A"), half);
  EXPECT_NE(Data(L"A")->Result(), nullptr);
  EXPECT_EQ(Block().GetInt(maxplugin::kCalculate), 1);
  Click(1, mod::IDC_KEEP_MAT);
  EXPECT_EQ(Points(L"A"), half);
  EXPECT_EQ(Data(L"A")->modeWord & 0x80, 0x80u);
}

TEST_F(ModifierStack, TheModeWordFollowsTheParameters) {
  Build(Grid("A", 2, false) + "node A A\n");
  Apply({L"A"});
  TessarinData data;
  data.hasUV = data.hasVC = 1;
  struct Case {
    ParamID id;
    int value;
    unsigned long long set, cleared;
  };
  // Defaults: borders protected, materials kept and preserved, compact
  // faces, no flips.
  EXPECT_EQ(mod::ReadReductionSettings(Block(), 0, data).modeWord, 0x20ull | 0x80 | 0x100 | 0x400000 | 0x800000);
  const Case cases[] = {
      {maxplugin::kOptimizationMode, 2, 0x40, 0x20},   {maxplugin::kCornerMode, 3, 0x10000000, 0},
      {maxplugin::kMatMode, 2, 0x200, 0x100},          {maxplugin::kKeepMat, 0, 0, 0x180},
      {maxplugin::kKeepUV, 1, 0x400 | 0x800, 0},       {maxplugin::kKeepVC, 1, 0x2000 | 0x4000, 0},
      {maxplugin::kKeepNormals, 1, 0, 0x10000},        {maxplugin::kSymmetryMode, 2, 0x200000, 0},
      {maxplugin::kSymmetryMode, 3, 0x100000, 0},      {maxplugin::kLimitRatio, 1, 0x1000000, 0},
      {maxplugin::kLockPoints, 1, 0x2000000, 0},       {maxplugin::kPreserveSelection, 1, 0x1, 0},
      {maxplugin::kCompactFaces, 0, 0, 0x400000},      {maxplugin::kPreventFlip, 0, 0, 0x800000},
  };
  const unsigned long long base = mod::ReadReductionSettings(Block(), 0, data).modeWord;
  for (const Case& c : cases) {
    const int old = Block().GetInt(c.id);
    Block().SetValue(c.id, 0, c.value);
    const unsigned long long w = mod::ReadReductionSettings(Block(), 0, data).modeWord;
    EXPECT_EQ(w & c.set, c.set) << c.id;
    EXPECT_EQ(w & c.cleared, 0u) << c.id;
    EXPECT_EQ(w & ~(base | c.set), 0u) << c.id;
    Block().SetValue(c.id, 0, old);
  }
  // Inverting the selection replaces its bit; a tolerance is only read
  // with its channel kept.
  Block().SetValue(maxplugin::kPreserveSelection, 0, 1);
  Block().SetValue(maxplugin::kInvertSelection, 0, 1);
  Block().SetValue(maxplugin::kToleranceUV, 0, 0.25f);
  mod::ReductionSettings s = mod::ReadReductionSettings(Block(), 0, data);
  EXPECT_EQ(s.modeWord & 0x3, 0x2u);
  EXPECT_EQ(s.toleranceUV, 0.0f);
  Block().SetValue(maxplugin::kKeepUV, 0, 1);
  EXPECT_FLOAT_EQ(mod::ReadReductionSettings(Block(), 0, data).toleranceUV, 0.25f);
  data.hasUV = 0;
  EXPECT_EQ(mod::ReadReductionSettings(Block(), 0, data).modeWord & 0x400, 0u);
}

TEST_F(ModifierStack, EscapeCancelsAndTheNextEvaluationReducesAgain) {
  // Enough points for the merge to ask whether to stop.
  Build(Grid("A", 12, false) + "node A A\n");
  Apply({L"A"});
  Evaluate(L"A");
  Open();
  Block().SetValue(maxplugin::kMergePoints, 0, 1);
  Block().SetValue(maxplugin::kCalculate, 0, 1);
  const HCURSOR cursor = SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  PressEscape(true);
  EXPECT_EQ(Points(L"A"), 169);
  EXPECT_EQ(Status(), L"Optimization Canceled");
  // The wait cursor goes with the reduction, whatever its end.
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
  SetCursor(cursor);
  EXPECT_EQ(Block().GetInt(maxplugin::kCalculate), 0);
  EXPECT_EQ(Data(L"A")->Result(), nullptr);
  // The merge's progress callback is not left on the stack.
  void* user = nullptr;
  EXPECT_EQ(progressGetCallback(user), nullptr);
  // The cancel answered to the merge does not stop the next reduction.
  PressEscape(false);
  Block().SetValue(maxplugin::kMergePoints, 0, 0);
  Block().SetValue(maxplugin::kAutoCalculate, 0, 1);
  Evaluate(L"A");
  EXPECT_NE(Data(L"A")->Result(), nullptr);
  EXPECT_EQ(m->Status() & 0x0F, mod::kStateResult);
}

TEST_F(ModifierStack, InputChangesInvalidateByTheirPart) {
  Build(Grid("A", 4, false) + "node A A\n");
  Apply({L"A"});
  Evaluate(L"A");
  struct Case {
    RefMessage message;
    PartID part;
    unsigned long long mode;
    bool cleared;
  };
  const Case cases[] = {
      {REFMSG_CHANGE, PART_GEOM, 0, true},          {REFMSG_CHANGE, PART_TOPO, 0, true},
      {REFMSG_CHANGE, PART_SELECT, 0, false},       {REFMSG_CHANGE, PART_SELECT, 0x2, true},
      {REFMSG_CHANGE, PART_VERTCOLOR, 0x400, false}, {REFMSG_CHANGE, PART_VERTCOLOR, 0x2000, true},
      {REFMSG_CHANGE, PART_TEXMAP, 0x2000, false},  {REFMSG_CHANGE, PART_TEXMAP, 0x400, true},
      {REFMSG_SUBANIM_STRUCTURE_CHANGED, 0, 0, true},
  };
  for (const Case& c : cases) {
    Block().SetValue(maxplugin::kCalculate, 0, 1);
    Evaluate(L"A");
    TessarinData* data = Data(L"A");
    ASSERT_NE(data->Result(), nullptr);
    data->modeWord = c.mode;
    data->recomputeRequested = 1;
    m->NotifyInputChanged(FOREVER, c.part, c.message, Context(L"A"));
    EXPECT_EQ(data->Result() == nullptr, c.cleared) << c.message << " " << c.part;
    // The request stays as it was.
    EXPECT_EQ(data->recomputeRequested, 1);
  }
  // Through the stack: the base object's geometry changed.
  Block().SetValue(maxplugin::kCalculate, 0, 1);
  Evaluate(L"A");
  ASSERT_NE(Data(L"A")->Result(), nullptr);
  Derived(L"A")->GetObjRef()->NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE);
  EXPECT_EQ(Data(L"A")->Result(), nullptr);
}

TEST_F(ModifierStack, TwoObjectsShareTheModifierWithProgressiveThresholds) {
  Build(Grid("A", 8, false) + Grid("B", 4, false) + "node A A selected\nnode B B selected\n");
  Apply({L"A", L"B"});
  Evaluate(L"A");
  Evaluate(L"B");
  Open();
  Block().SetValue(maxplugin::kCalculate, 0, 1);
  Evaluate(L"A");
  Evaluate(L"B");
  TessarinData* a = Data(L"A");
  TessarinData* b = Data(L"B");
  ASSERT_NE(a->Result(), nullptr);
  ASSERT_NE(b->Result(), nullptr);
  EXPECT_DOUBLE_EQ(b->Result()->GetProgressiveThreshold(),
                   CSceneOptimizer::ComputeProgressiveThreshold(b->largestPoints, a->inputPoints));
  EXPECT_DOUBLE_EQ(a->Result()->GetProgressiveThreshold(),
                   CSceneOptimizer::ComputeProgressiveThreshold(a->largestPoints, a->inputPoints));
  EXPECT_TRUE(Enabled(0, mod::IDC_SOLO));
  EXPECT_TRUE(Enabled(0, mod::IDC_PROGRESSIVE));
  EXPECT_FALSE(Enabled(0, mod::IDC_COUNT_EDIT));
  EXPECT_EQ(Block().GetInt(maxplugin::kVertexCount), 0);
  EXPECT_EQ(Status(), L"Statistics (Before / After)\nPoints: 106 / 106\nFaces: 160 / 160");

  // Solo mode with different ratios: the label says so and the spinner
  // shows the smaller.
  Block().SetValue(maxplugin::kSoloMode, 0, 1);
  a->solo = b->solo = 1;
  a->soloRatio = 0.6f;
  b->soloRatio = 0.3f;
  m->UpdatePanel(0);
  EXPECT_EQ(Text(0, mod::IDC_PERCENT_LABEL), L"% (various)");
  EXPECT_FLOAT_EQ(Block().GetFloat(maxplugin::kVertexPercent), 0.3f);
  EXPECT_EQ(Check(0, mod::IDC_SOLO), BST_CHECKED);

  // Leaving solo mode asks first; No changes nothing.
  a->magicMode = 2;
  a->magicTarget = 30;
  boxAnswer = IDNO;
  Click(0, mod::IDC_SOLO);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], L"Solo Mode: Do you want to leave the solo mode and lost mesh specific ratio settings and "
                      L"MagicTessor related settings?");
  EXPECT_EQ(boxStyles[0], unsigned(MB_YESNO | MB_DEFBUTTON2));
  EXPECT_EQ(Check(0, mod::IDC_SOLO), BST_CHECKED);
  EXPECT_EQ(Block().GetInt(maxplugin::kSoloMode), 1);
  EXPECT_EQ(a->magicMode, 2);
  boxAnswer = IDYES;
  Click(0, mod::IDC_SOLO);
  EXPECT_EQ(Block().GetInt(maxplugin::kSoloMode), 0);
  EXPECT_EQ(a->magicMode, 0);
  EXPECT_EQ(a->magicTarget, 0);
  EXPECT_EQ(Text(0, mod::IDC_PERCENT_LABEL), L"Vertex %");
}

TEST_F(ModifierStack, WithoutChannelsTheirSettingsAreOffOrGreyed) {
  Build(Grid("A", 4, false) + "node A A selected\n");
  Apply({L"A"});
  Block().SetValue(maxplugin::kKeepUV, 0, 1);
  Block().SetValue(maxplugin::kKeepNormals, 0, 1);
  Evaluate(L"A");
  Open();
  EXPECT_EQ(Block().GetInt(maxplugin::kKeepUV), 0);
  EXPECT_EQ(Block().GetInt(maxplugin::kKeepNormals), 1);
  EXPECT_FALSE(Enabled(1, mod::IDC_KEEP_UV));
  EXPECT_FALSE(Enabled(1, mod::IDC_UV_COMBO));
  EXPECT_FALSE(Enabled(1, mod::IDC_KEEP_NORMALS));
  EXPECT_FALSE(Enabled(1, mod::IDC_NORMAL_EDIT));
  // No selected context with MagicTessor off: the box shows unchecked;
  // nothing selected at all: checked.
  EXPECT_EQ(Check(0, mod::IDC_MAGIC), BST_UNCHECKED);
  core->SelectNode(nullptr, 1);
  m->UpdatePanel(0);
  EXPECT_EQ(Check(0, mod::IDC_MAGIC), BST_CHECKED);
}

TEST_F(ModifierStack, TexturedInputKeepsItsCoordinates) {
  Build(Grid("A", 6, true) + "node A A\n");
  Apply({L"A"});
  Block().SetValue(maxplugin::kKeepUV, 0, 1);
  Block().SetValue(maxplugin::kAutoCalculate, 0, 1);
  Evaluate(L"A");
  Block().SetValue(maxplugin::kAutoCalculate, 0, 1);
  Block().SetValue(maxplugin::kVertexPercent, 0, 0.5f);
  Mesh& mesh = Evaluate(L"A")->GetMesh();
  EXPECT_EQ(Data(L"A")->hasUV, 1);
  EXPECT_EQ(Data(L"A")->modeWord & 0x400, 0x400u);
  EXPECT_LT(mesh.getNumVerts(), 49);
  ASSERT_TRUE(mesh.mapSupport(1));
  EXPECT_EQ(mesh.Map(1).getNumFaces(), mesh.getNumFaces());
  for (const Face& f : mesh.faces) EXPECT_EQ(f.getEdgeVis(0) + f.getEdgeVis(1) + f.getEdgeVis(2), 3);
}

TEST_F(ModifierStack, UncheckingPreserveVerticesClearsInvert) {
  Build(Grid("A", 2, false) + "node A A\n");
  Apply({L"A"});
  Evaluate(L"A");
  Open();
  EXPECT_FALSE(Enabled(1, mod::IDC_INVERT));
  // Each change re-evaluates the stack, which brings the panel up to date.
  Click(1, mod::IDC_PRESERVE);
  Evaluate(L"A");
  EXPECT_TRUE(Enabled(1, mod::IDC_INVERT));
  Click(1, mod::IDC_INVERT);
  EXPECT_EQ(Block().GetInt(maxplugin::kInvertSelection), 1);
  Click(1, mod::IDC_PRESERVE);
  EXPECT_EQ(Block().GetInt(maxplugin::kPreserveSelection), 0);
  EXPECT_EQ(Block().GetInt(maxplugin::kInvertSelection), 0);
  EXPECT_EQ(Check(1, mod::IDC_INVERT), BST_UNCHECKED);
  Evaluate(L"A");
  EXPECT_FALSE(Enabled(1, mod::IDC_INVERT));
}

TEST_F(ModifierStack, TheCombosFillFromTheirListsAndSetTheirParameters) {
  Build(Grid("A", 2, false) + "node A A\n");
  Apply({L"A"});
  Block().SetValue(maxplugin::kCornerMode, 0, 2);
  Evaluate(L"A");
  Open();
  HWND corner = Item(1, mod::IDC_CORNER_COMBO);
  EXPECT_EQ(SendMessageW(corner, CB_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(SendMessageW(corner, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessageW(Item(0, mod::IDC_MAGIC_COMBO), CB_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(SendMessageW(Item(2, mod::IDC_SYMMETRY_COMBO), CB_GETCOUNT, 0, 0), 4);
  EXPECT_FALSE(Enabled(2, mod::IDC_SYMMETRY_EDIT));
  SendMessageW(Item(2, mod::IDC_SYMMETRY_COMBO), CB_SETCURSEL, 1, 0);
  SendMessageW(m->maps[2]->GetHWnd(), WM_COMMAND, MAKEWPARAM(mod::IDC_SYMMETRY_COMBO, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(Item(2, mod::IDC_SYMMETRY_COMBO)));
  EXPECT_EQ(Block().GetInt(maxplugin::kSymmetryMode), 1);
  EXPECT_TRUE(Enabled(2, mod::IDC_SYMMETRY_EDIT));
}

TEST_F(ModifierStack, MagicTessorFindsATargetAndACancelSwitchesItOff) {
  // Large enough for the search to last past the first poll of its cancel
  // (50 ms after the search starts) on a quiet, fast machine: a 41 x 41 grid
  // was searched in less now and then.
  Build(Grid("A", 8, false) + Grid("Big", 120, false) + "node A A selected\nnode Big Big\n");
  Apply({L"A"});
  Evaluate(L"A");
  Block().SetValue(maxplugin::kCalculate, 0, 1);
  Evaluate(L"A");
  TessarinData* data = Data(L"A");
  ASSERT_NE(data->Result(), nullptr);
  Block().SetValue(maxplugin::kMagicTessor, 0, 0.01f);
  EXPECT_EQ(data->magicMode, 1);
  const int points = Points(L"A");
  EXPECT_EQ(data->magicMode, 2);
  EXPECT_EQ(data->magicTarget, points);
  EXPECT_LT(points, 81);
  // Found: the target is replayed.
  Block().SetValue(maxplugin::kVertexPercent, 0, 1.0f);
  EXPECT_EQ(Points(L"A"), points);

  // A cancelled search ends MagicTessor for the context, and the searches
  // pending elsewhere.
  Apply({L"Big", L"A"});
  Evaluate(L"Big");
  Evaluate(L"A");
  Block().SetValue(maxplugin::kCalculate, 0, 1);
  Evaluate(L"Big");
  Evaluate(L"A");
  ASSERT_NE(Data(L"Big")->Result(), nullptr);
  Data(L"Big")->magicMode = 1;
  Data(L"A")->magicMode = 1;
  PressEscape(true);
  Evaluate(L"Big");
  EXPECT_EQ(Data(L"Big")->magicMode, 0);
  EXPECT_EQ(Data(L"A")->magicMode, 0);
  EXPECT_EQ(Points(L"Big"), 121 * 121);
}

TEST_F(ModifierStack, TheMagicTessorBoxSwitchesTheSelectedObjects) {
  Build(Grid("A", 4, false) + Grid("B", 4, false) + "node A A selected\nnode B B\n");
  Apply({L"A", L"B"});
  Evaluate(L"A");
  Evaluate(L"B");
  Open();
  // The box waits for every object's result.
  EXPECT_FALSE(Enabled(0, mod::IDC_MAGIC));
  Block().SetValue(maxplugin::kCalculate, 0, 1);
  Evaluate(L"A");
  Evaluate(L"B");
  EXPECT_TRUE(Enabled(0, mod::IDC_MAGIC));
  // The preset chosen in the combo is the similarity asked for.
  int count = 0;
  const double* presets = CSceneOptimizer::GetDefaultSimilarityValues(count);
  ASSERT_EQ(count, 4);
  SendMessageW(Item(0, mod::IDC_MAGIC_COMBO), CB_SETCURSEL, 2, 0);
  Click(0, mod::IDC_MAGIC);
  EXPECT_EQ(Check(0, mod::IDC_MAGIC), BST_CHECKED);
  EXPECT_EQ(Data(L"A")->magicMode, 1);
  EXPECT_FLOAT_EQ(Data(L"A")->magicSimilarity, float(presets[2]));
  EXPECT_EQ(Data(L"B")->magicMode, 0);
  EXPECT_EQ(Block().GetInt(maxplugin::kSoloMode), 1);
  // With the selection mixed the box shows indeterminate; a click on it
  // counts as off.
  core->SelectNode(Node(L"B"), 0);
  m->UpdatePanel(0);
  EXPECT_EQ(Check(0, mod::IDC_MAGIC), BST_INDETERMINATE);
  SendMessageW(Item(0, mod::IDC_MAGIC), BM_SETCHECK, BST_INDETERMINATE, 0);
  SendMessageW(m->maps[0]->GetHWnd(), WM_COMMAND, MAKEWPARAM(mod::IDC_MAGIC, BN_CLICKED),
               reinterpret_cast<LPARAM>(Item(0, mod::IDC_MAGIC)));
  EXPECT_EQ(Check(0, mod::IDC_MAGIC), BST_UNCHECKED);
  EXPECT_EQ(Data(L"A")->magicMode, 0);
  EXPECT_EQ(Data(L"B")->magicMode, 0);
}

TEST_F(ModifierStack, SavedValuesComeBackAfterLoading) {
  Build(Grid("A", 8, false) + "node A A\n");
  Apply({L"A"});
  Evaluate(L"A");
  Block().SetValue(maxplugin::kCalculate, 0, 1);
  Evaluate(L"A");
  TessarinData* data = Data(L"A");
  data->magicMode = 2;
  data->magicTarget = 30;
  data->soloRatio = 0.25f;
  ISave save;
  EXPECT_EQ(m->Save(&save), IO_OK);
  EXPECT_NE(Node(L"A")->GetUserPropBuffer().str().find(L"Tessarin MagicTessor Target = 30\r\n"), std::wstring::npos);

  // As the host loads a file: the contexts come without data, the
  // callback runs once everything is read.
  delete Context(L"A")->localData;
  Context(L"A")->localData = nullptr;
  {
    ILoad load;
    EXPECT_EQ(m->Load(&load), IO_OK);
    EXPECT_EQ(Context(L"A")->localData, nullptr);
    load.FinishLoad();
  }
  data = Data(L"A");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->magicMode, 2);
  EXPECT_EQ(data->targetRestored, 1);
  EXPECT_FLOAT_EQ(data->soloRatio, 0.25f);
  EXPECT_EQ(data->recomputeRequested, 1);
  // The first reduction uses the saved target.
  EXPECT_EQ(Points(L"A"), 30);
  EXPECT_EQ(data->magicMode, 2);
  EXPECT_EQ(data->targetRestored, 0);

  // A target larger than the object (a damaged file) is its largest size.
  Node(L"A")->SetUserPropInt(maxplugin::kMagicTargetProperty, 5000);
  delete Context(L"A")->localData;
  Context(L"A")->localData = nullptr;
  {
    ILoad load;
    m->Load(&load);
    load.FinishLoad();
  }
  EXPECT_EQ(Data(L"A")->magicTarget, 5000);
  EXPECT_EQ(Points(L"A"), 81);
  // Replayed, the ratio it stands for is the whole object, never more.
  EXPECT_EQ(Points(L"A"), 81);
  EXPECT_FLOAT_EQ(Data(L"A")->soloRatio, 1.0f);
}

TEST_F(ModifierStack, ProgressCountsFromTheStartOfTheRange) {
  Build(Grid("A", 2, false) + "node A A\n");
  Apply({L"A"});
  Evaluate(L"A");
  Open();
  TessorProgressInfo info;
  info.SetText(L"Optimizing");
  EXPECT_FALSE(Tessarin::OnOptimizerProgress(TESSOR_PROGRESS_BEGIN, info, m));
  EXPECT_FALSE(Tessarin::OnOptimizerProgress(TESSOR_PROGRESS_TEXT, info, m));
  EXPECT_EQ(Status(), L"Optimizing");
  info.SetRange(100, 200);
  info.SetPos(150);
  EXPECT_FALSE(Tessarin::OnOptimizerProgress(TESSOR_PROGRESS_POS, info, m));
  EXPECT_EQ(Status(), L"Optimizing\n(50%)");
  // Less than ten points more is not shown; a fall is.
  info.SetPos(155);
  Tessarin::OnOptimizerProgress(TESSOR_PROGRESS_POS, info, m);
  EXPECT_EQ(Status(), L"Optimizing\n(50%)");
  info.SetPos(120);
  Tessarin::OnOptimizerProgress(TESSOR_PROGRESS_POS, info, m);
  EXPECT_EQ(Status(), L"Optimizing\n(20%)");
  // An empty range shows nothing and divides by nothing.
  info.SetRange(100, 100);
  Tessarin::OnOptimizerProgress(TESSOR_PROGRESS_POS, info, m);
  EXPECT_EQ(Status(), L"Optimizing\n(20%)");
  EXPECT_FALSE(Tessarin::OnOptimizerProgress(TESSOR_PROGRESS_CANCEL, info, m));
  PressEscape(true);
  EXPECT_TRUE(Tessarin::OnOptimizerProgress(TESSOR_PROGRESS_CANCEL, info, m));
  PressEscape(false);
  // Once cancelled, it stays so until the next operation begins.
  EXPECT_TRUE(Tessarin::OnOptimizerProgress(TESSOR_PROGRESS_CANCEL, info, m));
  Tessarin::OnOptimizerProgress(TESSOR_PROGRESS_END, info, m);
  EXPECT_FALSE(Tessarin::OnOptimizerProgress(TESSOR_PROGRESS_BEGIN, info, m));
  EXPECT_FALSE(Tessarin::OnOptimizerProgress(TESSOR_PROGRESS_CANCEL, info, m));
}

void Tap(UINT key) {
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = static_cast<WORD>(key);
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
}

TEST_F(ModifierStack, TheHelpMenuEndsWithTheFileConversion) {
  Build(Grid("A", 2, false) + "node A A\n");
  Apply({L"A"});
  Evaluate(L"A");
  Open();
  int opened = 0;
  maxhost::SceneFileHandlers files;
  files.open = [&] {
    ++opened;
    EXPECT_TRUE(maxplugin::V11ParameterIDsRemapped());
  };
  maxhost::SetSceneFileHandlers(files);
  maxplugin::ResetV11FileExplanations();
  // The menu opened by the help button: its last item, chosen from the
  // keyboard.
  Tap(VK_UP);
  Tap(VK_RETURN);
  Click(3, mod::IDC_HELP_BUTTON);
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(maxplugin::V11ParameterIDsRemapped());
  EXPECT_EQ(boxes.size(), 2u);
  // Escape closes it with nothing done.
  Tap(VK_ESCAPE);
  Click(3, mod::IDC_HELP_BUTTON);
  EXPECT_EQ(opened, 1);
  maxhost::SetSceneFileHandlers({});
}

// Dispatches every message waiting for the thread, until done() holds.
template <typename F>
bool PumpUntil(F done) {
  return WaitFor([&] {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    return done();
  });
}

TEST_F(ModifierStack, TheRollupsOnAnXServer) {
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  Build(Grid("A", 8, false) + "node A A\n");
  Apply({L"A"});
  Evaluate(L"A");
  Open();
  HWND top = maxhost::MainWindow();
  RECT frame{}, status{}, automatic{};
  ASSERT_TRUE(GetWindowRect(top, &frame));
  ASSERT_TRUE(GetWindowRect(Item(0, mod::IDC_STATUS), &status));
  ASSERT_TRUE(GetWindowRect(Item(0, mod::IDC_AUTO_CALCULATE), &automatic));
  // "Modifier Ready" is drawn in the status box: dark text inside its
  // border.
  EXPECT_TRUE(PumpUntil([&] {
    for (int y = status.top + 2; y < status.top + 16; ++y)
      for (int x = status.left + 2; x < status.right - 2; ++x) {
        const COLORREF c = GetDisplayedPixel(top, x - frame.left, y - frame.top);
        if (c != CLR_INVALID && GetRValue(c) < 0x60 && GetGValue(c) < 0x60 && GetBValue(c) < 0x60) return true;
      }
    return false;
  }));
  // A click of the X server on "Auto Calculate" sets the parameter, and
  // the next evaluation reduces.
  ASSERT_TRUE(SendDisplayClick(top, (automatic.left + automatic.right) / 2 - frame.left,
                               (automatic.top + automatic.bottom) / 2 - frame.top));
  EXPECT_TRUE(PumpUntil([&] { return Block().GetInt(maxplugin::kAutoCalculate) == 1; }));
  Evaluate(L"A");
  EXPECT_NE(Data(L"A")->Result(), nullptr);
}

}  // namespace
