/*
 * Covers the modifier's parameter table, the data it hangs on each context, and the user
 * properties that carry ratio choices through a saved file. TessarinData sits in a context's
 * localData; SetParameter, SetMagicTessor and TessarinEnumProc change it there, while
 * SaveContextProperties and RestoreContextsAfterLoad move it to and from the nodes. The parameter
 * descriptor and the host's message box and file handlers are shared by the whole process, so
 * tests that change them put them back before they end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "appplugins/max/max_modifier_params.h"
#include "platform/maxsdk/max_host.h"
#include "platform/maxsdk/max_ui.h"
#include "max_conversion_fixture.h"
#include "tessarincore/decimation/scene_optimizer.h"

namespace {

using namespace maxtest;
using maxplugin::TessarinData;

TEST(ModifierParameters, TheBlockDefinesItsParametersInOrder) {
  const ParamBlockDesc2& desc = maxplugin::TessarinParamBlockDesc();
  EXPECT_EQ(desc.ID, 0);
  EXPECT_EQ(desc.internalName, L"Tessarin Parameters");
  EXPECT_EQ(desc.version, 3);
  // Position and id are different things: index 2 holds id 31 and index 4 holds id 2. Code that
  // has an id must go through IDtoIndex.
  const std::vector<ParamID> ids = {0, 1, 31, 29, 2, 3, 4, 5, 30, 6, 7, 8, 9, 10, 11, 12,
                                    19, 24, 25, 26, 15, 16, 13, 14, 17, 18, 20, 21, 22, 23, 27, 28};
  // Fatal on a mismatch, since the loop below indexes both lists up to 31.
  ASSERT_EQ(desc.Count(), 32);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(desc.Def(i).ID, ids[std::size_t(i)]) << i;
  struct Case {
    ParamID id;
    const wchar_t* name;
    float def, low, high;
  };
  // Parameters without a range show 0 for both ends. The NormalThreshold default is pi/18, ten
  // degrees in radians, beside a range of 0 to 90. MagicTessor defaults to 0, below its lowest
  // range value.
  const Case cases[] = {
      {0, L"VertexPercent", 1.0f, 0, 100},          {31, L"MagicTessor", 0, 0.0001f, 0.3f},
      {2, L"ProgressiveRatio", 1, 0, 0},            {5, L"OptimizationMode", 1, 0, 2},
      {26, L"NormalThreshold", float(M_PI / 18), 0, 90}, {6, L"KeepMat", 1, 0, 0},
      {22, L"CompactFaces", 1, 0, 0},               {23, L"PreventFlip", 1, 0, 0},
      {19, L"ToleranceVC", 0, 0, 255},              {4, L"Calculate", 0, 0, 0},
  };
  for (const Case& c : cases) {
    const int i = desc.IDtoIndex(c.id);
    ASSERT_GE(i, 0) << c.id;
    EXPECT_EQ(desc.Def(i).internalName, c.name);
    EXPECT_FLOAT_EQ(desc.Def(i).defaultValue, c.def) << c.id;
    EXPECT_FLOAT_EQ(desc.Def(i).rangeLow, c.low) << c.id;
    EXPECT_FLOAT_EQ(desc.Def(i).rangeHigh, c.high) << c.id;
  }
  EXPECT_EQ(desc.Def(desc.IDtoIndex(0)).flags, 0x21);
  EXPECT_EQ(desc.Def(desc.IDtoIndex(31)).flags, 0x20);
}

TEST(ModifierParameters, TheV11TableAndTheRemap) {
  // Current ids 0 to 5 map to 0, 1, 3, 4, 5, 6; 6 to 28 shift by two; 29
  // and 30 take 2 and 7.
  for (int id = 0; id < 31; ++id) {
    // For example 5 gives 6, 6 gives 8, 28 gives 30, 29 gives 2 and 30 gives 7. The results are
    // again the numbers 0 to 30, each once, so no two parameters share an id after the remap.
    const int expected = id < 2 ? id : id < 6 ? id + 1 : id < 29 ? id + 2 : id == 29 ? 2 : 7;
    EXPECT_EQ(maxplugin::kV11ParameterIDs[id], expected) << id;
  }
  ParamBlockDesc2& desc = maxplugin::TessarinParamBlockDesc();
  std::vector<ParamID> before;
  for (int i = 0; i < desc.Count(); ++i) before.push_back(desc.Def(i).ID);
  // Asking twice must equal asking once. Applied a second time, the table would take id 2 past 3
  // to 4.
  maxplugin::RemapV11ParameterIDs(true);
  maxplugin::RemapV11ParameterIDs(true);
  EXPECT_TRUE(maxplugin::V11ParameterIDsRemapped());
  for (int i = 0; i < desc.Count(); ++i) {
    const ParamID own = before[std::size_t(i)];
    // The table has entries for ids 0 to 30, so id 31 keeps its number.
    EXPECT_EQ(desc.Def(i).ID, own < 31 ? maxplugin::kV11ParameterIDs[own] : own) << own;
  }
  // The descriptor is a shared object handed out by reference; left remapped, it would break the
  // id checks of other tests.
  maxplugin::RemapV11ParameterIDs(false);
  EXPECT_FALSE(maxplugin::V11ParameterIDsRemapped());
  for (int i = 0; i < desc.Count(); ++i) EXPECT_EQ(desc.Def(i).ID, before[std::size_t(i)]);
}

TEST(ModifierParameters, TheV11CommandOpensWithTheOldIdsThenSavesExplainingOnce) {
  std::vector<std::wstring> boxes, steps;
  // This handler and the file handlers below capture locals by reference, so they have to be
  // removed before the test returns.
  maxhost::SetMessageBoxHandler([&](const std::wstring& text, const std::wstring& caption, unsigned int) {
    EXPECT_EQ(caption, L"Correcting Tessarin V11.0 to V11.02 compatibility issue");
    boxes.push_back(text);
    return 1;
  });
  maxhost::SceneFileHandlers files;
  // The old ids must be in force exactly while the file is read, and the current ones again by the
  // time it is saved. The checks sit inside the handlers because the state is gone once the
  // command returns.
  files.open = [&] {
    steps.push_back(L"open");
    EXPECT_TRUE(maxplugin::V11ParameterIDsRemapped());
    EXPECT_EQ(maxplugin::TessarinParamBlockDesc().Def(4).ID, 3);  // ProgressiveRatio
  };
  files.saveAs = [&] {
    steps.push_back(L"save");
    EXPECT_FALSE(maxplugin::V11ParameterIDsRemapped());
  };
  maxhost::SetSceneFileHandlers(files);
  // The explanations are shown once per process, so the count is reset to make the two boxes below
  // independent of what ran earlier.
  maxplugin::ResetV11FileExplanations();
  maxplugin::ConvertV11File();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].substr(0, 60), L"Tessarin 11.0 to 11.02 optimization settings are incompatibl");
  EXPECT_EQ(boxes[1], L"Please give a new name to your file. This will remove the incompatibility issue.");
  maxplugin::ConvertV11File();
  // The second run adds no box, yet the steps below show that it still opens and saves.
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_EQ(steps, (std::vector<std::wstring>{L"open", L"save", L"open", L"save"}));
  EXPECT_EQ(maxplugin::TessarinParamBlockDesc().Def(4).ID, 2);
  maxhost::SetSceneFileHandlers({});
  maxhost::SetMessageBoxHandler(nullptr);
}

TEST(ModifierLocalData, InvalidateAndCloneKeepTheRatioChoices) {
  TessarinData data;
  EXPECT_FLOAT_EQ(data.soloRatio, 1.0f);
  EXPECT_FLOAT_EQ(data.magicSimilarity, float(CSceneOptimizer::GetDefaultSimilarity()));
  data.magicMode = 2;
  data.magicTarget = 40;
  data.magicSimilarity = 0.25f;
  data.largestPoints = 90;
  data.hasUV = 1;
  // Invalidating drops what was measured, here largestPoints, and requests a new computation, but
  // leaves the magic settings alone because they are choices, not results.
  data.Invalidate(true);
  EXPECT_EQ(data.recomputeRequested, 1);
  EXPECT_EQ(data.largestPoints, 0);
  EXPECT_EQ(data.magicMode, 2);
  // Clone returns a base pointer that the caller owns, hence the cast and the unique_ptr.
  std::unique_ptr<TessarinData> copy(static_cast<TessarinData*>(data.Clone()));
  EXPECT_EQ(copy->magicMode, 2);
  EXPECT_EQ(copy->magicTarget, 40);
  EXPECT_FLOAT_EQ(copy->magicSimilarity, 0.25f);
  EXPECT_EQ(copy->hasUV, 0);
  // No result to copy: nothing to recompute.
  EXPECT_EQ(copy->recomputeRequested, 0);
  EXPECT_EQ(copy->Result(), nullptr);
}

TEST(ModifierUserProperties, TheBufferHoldsOneLinePerValue) {
  INode node;
  TessarinData data;
  data.soloRatio = 0.5f;
  data.magicMode = 2;
  data.magicTarget = 120;
  data.magicSimilarity = 0.25f;
  data.WriteProperties(node);
  EXPECT_EQ(node.GetUserPropBuffer().str(),
            L"Tessarin SoloMode Ratio = 0.5\r\n"
            L"Tessarin MagicTessor Mode = 2\r\n"
            L"Tessarin MagicTessor Target = 120\r\n"
            L"Tessarin MagicTessor Threshold = 0.25\r\n");
  // Writing again replaces the lines.
  data.magicTarget = 7;
  data.WriteProperties(node);
  EXPECT_EQ(node.GetUserPropBuffer().str().find(L"Target = 7\r\n") != std::wstring::npos, true);
  // The old target must be gone, not merely followed by a newer line with the same key.
  EXPECT_EQ(node.GetUserPropBuffer().str().find(L"120"), std::wstring::npos);
}

TEST(ModifierUserProperties, ReadingTakesWhatParsesAndLeavesTheRest) {
  struct Case {
    const wchar_t* buffer;
    float solo;
    int mode, target;
    std::uint8_t restored;
  };
  // Each line is judged by itself: in the fourth row mode 1 is taken although the ratio beside it
  // is nan. Spaces around the key and the equals sign do not matter, a bare newline ends a line,
  // and the last line needs no ending. 99999999999 does not fit a 32-bit int and is refused, not
  // cut down. The restored flag is set in the row that has mode 2 together with a valid target.
  const Case cases[] = {
      {L"", 1.0f, 0, 0, 0},
      {L"other = 3\r\n  Tessarin SoloMode Ratio=0.25 \r\nTessarin MagicTessor Mode = 2\r\nTessarin MagicTessor Target = 33",
       0.25f, 2, 33, 1},
      {L"Tessarin SoloMode Ratio = abc\r\nTessarin MagicTessor Mode = 99999999999\r\nTessarin MagicTessor Target =\r\n",
       1.0f, 0, 0, 0},
      {L"Tessarin MagicTessor Mode = 1\nTessarin SoloMode Ratio = nan\n", 1.0f, 1, 0, 0},
      // Values no record holds are refused.
      {L"Tessarin SoloMode Ratio = 1.5\r\nTessarin MagicTessor Mode = 7\r\nTessarin MagicTessor Target = -4\r\n", 1.0f,
       0, 0, 0},
      {L"Tessarin SoloMode Ratio = -0.1\r\nTessarin MagicTessor Mode = -1\r\n", 1.0f, 0, 0, 0},
  };
  for (const Case& c : cases) {
    INode node;
    node.SetUserPropBuffer(c.buffer);
    TessarinData data;
    data.ReadProperties(node);
    EXPECT_FLOAT_EQ(data.soloRatio, c.solo) << c.buffer;
    EXPECT_EQ(data.magicMode, c.mode) << c.buffer;
    EXPECT_EQ(data.magicTarget, c.target) << c.buffer;
    EXPECT_EQ(data.targetRestored, c.restored) << c.buffer;
  }
  // A similarity outside the search's range keeps the default.
  for (const wchar_t* similarity : {L"0", L"-0.01", L"0.5", L"1e30"}) {
    INode node;
    node.SetUserPropBuffer(std::wstring(L"Tessarin MagicTessor Threshold = ") + similarity);
    TessarinData data;
    data.ReadProperties(node);
    EXPECT_FLOAT_EQ(data.magicSimilarity, float(CSceneOptimizer::GetDefaultSimilarity())) << similarity;
  }
  INode node;
  node.SetUserPropBuffer(L"Tessarin MagicTessor Threshold = 0.005");
  TessarinData data;
  data.ReadProperties(node);
  EXPECT_FLOAT_EQ(data.magicSimilarity, 0.005f);
}

// One modifier on two derived objects, which gives two contexts: one shared by nodes A and B, one
// for C. Tests use this to tell apart what happens per node, per context and per modifier.
class ModifierContexts : public MaxConversion {
 protected:
  void SetUp() override {
    MaxConversion::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so without this check
    // Build would go on with a broken fixture.
    if (HasFatalFailure()) return;
    Build(std::string(kQuad) + R"(modifier tess Tessarin tri plain 0 0 0
node A Quad
modifier tess
node B Quad
node C Quad
modifier tess
)");
    // B shows A's pipeline: one context, two nodes.
    Node(L"B")->SetObjectRef(Node(L"A")->GetObjectRef());
    modifier = static_cast<IDerivedObject*>(Node(L"A")->GetObjectRef())->GetModifier(0);
  }
  // The cast is unchecked, so the node must carry the modifier. B qualifies because SetUp points
  // it at A's object, and asking for A or B gives the same context.
  ModContext* ContextOf(const wchar_t* node) {
    return static_cast<IDerivedObject*>(Node(node)->GetObjectRef())->GetModContext(0);
  }
  Modifier* modifier = nullptr;
};

TEST_F(ModifierContexts, PropertiesGoToEveryNodeOfAContextAndComeBack) {
  EXPECT_EQ(maxplugin::GetContextNodes(*modifier, ContextOf(L"A")), (std::vector<INode*>{Node(L"A"), Node(L"B")}));
  auto* shared = new TessarinData;
  shared->soloRatio = 0.5f;
  shared->magicMode = 2;
  shared->magicTarget = 12;
  ContextOf(L"A")->localData = shared;
  maxplugin::SaveContextProperties(*modifier);
  EXPECT_EQ(Node(L"A")->GetUserPropBuffer(), Node(L"B")->GetUserPropBuffer());
  // C's context has no data, so nothing is written to its node.
  EXPECT_TRUE(Node(L"C")->GetUserPropBuffer().str().empty());

  // A file loaded: the contexts have no data yet; B's later key wins.
  delete shared;
  // The context holds a raw pointer. Clearing it after the delete puts the context in the state it
  // has after loading, where the restore has to create the data.
  ContextOf(L"A")->localData = nullptr;
  // A still says 12 and B now says 30. Both nodes feed the same context, A first, so the restored
  // target is 30.
  Node(L"B")->SetUserPropInt(maxplugin::kMagicTargetProperty, 30);
  maxplugin::RestoreContextsAfterLoad(*modifier, true);
  auto* a = dynamic_cast<TessarinData*>(ContextOf(L"A")->localData);
  auto* c = dynamic_cast<TessarinData*>(ContextOf(L"C")->localData);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_FLOAT_EQ(a->soloRatio, 0.5f);
  EXPECT_EQ(a->magicMode, 2);
  EXPECT_EQ(a->targetRestored, 1);
  EXPECT_EQ(a->magicTarget, 30);
  EXPECT_EQ(a->recomputeRequested, 1);
  // A node without properties keeps the defaults.
  EXPECT_FLOAT_EQ(c->soloRatio, 1.0f);
  EXPECT_EQ(c->magicMode, 0);
  EXPECT_EQ(c->recomputeRequested, 1);

  // With false, a context that already has data keeps that very object, as the pointer comparison
  // shows.
  maxplugin::RestoreContextsAfterLoad(*modifier, false);
  EXPECT_EQ(ContextOf(L"A")->localData, a);
}

TEST_F(ModifierContexts, EnumerationActionsOnTheContextsData) {
  struct Case {
    maxplugin::TessarinEnumProc::Action action;
    float value;
    std::uint8_t recompute;
    int largest, magicMode;
    float similarity;
  };
  // The starting values 9 and 50 are markers: where they reappear, the action left the field
  // alone. Both invalidating actions clear largestPoints and differ in the recompute flag, 1
  // against 0. A magic value of 0.005 becomes the similarity and the mode stays 1; a value of 0
  // switches the mode off and keeps the similarity at 0.02.
  const Case cases[] = {
      {maxplugin::TessarinEnumProc::kInvalidateRequest, 0, 1, 0, 1, 0.02f},
      {maxplugin::TessarinEnumProc::kInvalidate, 0, 0, 0, 1, 0.02f},
      {maxplugin::TessarinEnumProc::kEmptyValidity, 0, 9, 50, 1, 0.02f},
      {maxplugin::TessarinEnumProc::kMagicValue, 0.005f, 9, 50, 1, 0.005f},
      {maxplugin::TessarinEnumProc::kMagicValue, 0, 9, 50, 0, 0.02f},
      {maxplugin::TessarinEnumProc::kMagicPendingOff, 0, 9, 50, 0, 0.02f},
  };
  for (const Case& c : cases) {
    auto* data = new TessarinData;
    data->recomputeRequested = 9;
    data->largestPoints = 50;
    data->magicMode = 1;
    data->magicSimilarity = 0.02f;
    data->validity = Interval{0, 100};
    // Frees the data of the previous pass before it is replaced; in the first pass the pointer is
    // null and the delete does nothing.
    delete ContextOf(L"A")->localData;
    ContextOf(L"A")->localData = data;
    // C has no data and is skipped.
    maxplugin::TessarinEnumProc proc(c.action, c.value);
    modifier->EnumModContexts(&proc);
    EXPECT_EQ(data->recomputeRequested, c.recompute) << c.action;
    EXPECT_EQ(data->largestPoints, c.largest) << c.action;
    EXPECT_EQ(data->magicMode, c.magicMode) << c.action;
    EXPECT_FLOAT_EQ(data->magicSimilarity, c.similarity) << c.action;
    // A start after the end marks an empty interval. The comparison with 2 relies on the enum
    // order: the three actions that empty the validity come before the others.
    EXPECT_EQ(data->validity.start > data->validity.end, c.action <= 2) << c.action;
  }
  // Without a result nothing is valid: the check stops at once.
  maxplugin::TessarinEnumProc check(maxplugin::TessarinEnumProc::kCheckValid, 0, 10);
  modifier->EnumModContexts(&check);
  EXPECT_EQ(check.continueFlag, 0);
  maxplugin::TessarinEnumProc collect(maxplugin::TessarinEnumProc::kCollect);
  modifier->EnumModContexts(&collect);
  // Collecting lists contexts, not nodes: A's appears once although B shares it, and C's appears
  // although it has no data.
  EXPECT_EQ(collect.contexts, (std::vector<ModContext*>{ContextOf(L"A"), ContextOf(L"C")}));
}

TEST_F(ModifierContexts, MagicTessorSwitchesTheSelectedContexts) {
  auto* a = new TessarinData;
  auto* c = new TessarinData;
  ContextOf(L"A")->localData = a;
  ContextOf(L"C")->localData = c;
  // A target other than 0 makes the reset visible in A's context and its absence visible in C's.
  a->magicTarget = c->magicTarget = 5;
  // Selecting B is enough to reach A's data, because selection is looked up through the nodes that
  // share a context.
  GetCOREInterface()->SelectNode(Node(L"B"), 1);
  maxplugin::SetMagicTessor(*modifier, 0, true, true, 0.01f);
  EXPECT_EQ(a->magicMode, 1);
  EXPECT_EQ(a->magicTarget, 0);
  EXPECT_FLOAT_EQ(a->magicSimilarity, 0.01f);
  EXPECT_EQ(c->magicMode, 0);
  EXPECT_EQ(c->magicTarget, 5);
  // A ratio already found with this similarity stays.
  a->magicMode = 2;
  a->magicTarget = 17;
  // The similarity is the same 0.01 as before, so mode 2 and its target of 17 survive; otherwise
  // the found ratio would be thrown away by repeating a setting.
  maxplugin::SetMagicTessor(*modifier, 0, true, true, 0.01f);
  EXPECT_EQ(a->magicMode, 2);
  EXPECT_EQ(a->magicTarget, 17);
  maxplugin::SetMagicTessor(*modifier, 0, false, false, 0);
  EXPECT_EQ(a->magicMode, 0);
  EXPECT_EQ(c->magicMode, 0);
  // Switching off clears the mode but keeps the similarity that was last used.
  EXPECT_FLOAT_EQ(a->magicSimilarity, 0.01f);
}

TEST_F(ModifierContexts, SettingParametersReachesTheContexts) {
  IParamBlock2 block;
  // C's context stays without data in this test, so the calls below have to cope with a context
  // that has none.
  auto* a = new TessarinData;
  ContextOf(L"A")->localData = a;
  // Two contexts: VertexCount sets no ratio.
  a->largestPoints = 40;
  maxplugin::SetParameter(*modifier, block, maxplugin::kVertexCount, 10, 0);
  // The count itself is stored, but with two contexts there is no single point count to divide by,
  // so the percentage stays at 0.
  EXPECT_FLOAT_EQ(block.GetFloat(maxplugin::kVertexPercent), 0.0f);
  EXPECT_EQ(block.GetInt(maxplugin::kVertexCount), 10);

  // Solo mode: the selected context takes the ratio; negatives become 0.
  block.SetValue(maxplugin::kSoloMode, 0, 1);
  // Starts in a magic mode to show that setting a ratio by hand switches it off.
  a->magicMode = 2;
  GetCOREInterface()->SelectNode(Node(L"A"), 1);
  maxplugin::SetParameter(*modifier, block, maxplugin::kVertexPercent, 0.4f, 0);
  EXPECT_FLOAT_EQ(a->soloRatio, 0.4f);
  EXPECT_EQ(a->magicMode, 0);
  // With the last argument true the new value does not reach the context, whose ratio stays at
  // 0.4.
  maxplugin::SetParameter(*modifier, block, maxplugin::kVertexPercent, 0.7f, 0, true);
  EXPECT_FLOAT_EQ(a->soloRatio, 0.4f);
  maxplugin::SetParameter(*modifier, block, maxplugin::kVertexPercent, -3, 0);
  EXPECT_FLOAT_EQ(block.GetFloat(maxplugin::kVertexPercent), 0.0f);

  // The inverted selection depends on the preserved one: turning preservation on leaves it set,
  // turning it off clears it as well.
  block.SetValue(maxplugin::kInvertSelection, 0, 1);
  maxplugin::SetParameter(*modifier, block, maxplugin::kPreserveSelection, 1, 0);
  EXPECT_EQ(block.GetInt(maxplugin::kInvertSelection), 1);
  maxplugin::SetParameter(*modifier, block, maxplugin::kPreserveSelection, 0, 0);
  EXPECT_EQ(block.GetInt(maxplugin::kInvertSelection), 0);

  maxplugin::SetParameter(*modifier, block, maxplugin::kCalculate, 1, 0);
  EXPECT_EQ(a->recomputeRequested, 1);
  // Sent as a parameter, the similarity ends up in the selected context just as through
  // SetMagicTessor, with mode 1.
  maxplugin::SetParameter(*modifier, block, maxplugin::kMagicTessor, 0.01f, 0);
  EXPECT_EQ(a->magicMode, 1);
  EXPECT_FLOAT_EQ(a->magicSimilarity, 0.01f);
}

TEST_F(MaxConversion, VertexCountOfASingleContextSetsTheRatio) {
  // One node gives one context, the case in which a vertex count can be turned into a ratio.
  Build(std::string(kQuad) + "modifier tess Tessarin tri plain 0 0 0\nnode A Quad\nmodifier tess\n");
  auto* derived = static_cast<IDerivedObject*>(Node(L"A")->GetObjectRef());
  auto* data = new TessarinData;
  derived->GetModContext(0)->localData = data;
  IParamBlock2 block;
  struct Case {
    int largest;
    float count, percent;
  };
  // 10 of 40 points gives 10.1 / 40 = 0.2525, which times 40 is 10.1, so rounding down still lands
  // on 10. Asking for 60 of 40 is capped at 1. With no known point count there is nothing to
  // divide by and the ratio is left as it was.
  const Case cases[] = {{40, 10, 10.1f / 40}, {40, 60, 1.0f}, {0, 10, 0.5f}};
  for (const Case& c : cases) {
    // Set afresh in each pass, so that 0.5 in the last case means untouched and not left over from
    // the case before.
    block.SetValue(maxplugin::kVertexPercent, 0, 0.5f);
    data->largestPoints = c.largest;
    maxplugin::SetParameter(*derived->GetModifier(0), block, maxplugin::kVertexCount, c.count, 0);
    EXPECT_FLOAT_EQ(block.GetFloat(maxplugin::kVertexPercent), c.percent) << c.largest << " " << c.count;
  }
}

}  // namespace
