// The modifier's class, class description, accessor, rollups and status.
#include "appplugins/max/max_modifier.h"

#include <algorithm>
#include <cwchar>
#include <string>

#include "appplugins/max/max_shell.h"
#include "platform/maxsdk/max_host.h"
#include "platform/maxsdk/max_ui.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/controls.h"
#include "platform/win32/dialog_manager.h"
#include "platform/win32/gdi.h"
#include "platform/win32/menus.h"
#include "qorltools/framework/menu_bar.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_messages.h"
#include "platform/win32/window_tree.h"
#include "tessarincore/decimation/scene_optimizer.h"

namespace maxplugin::modifier {
namespace {

// Joins the host's stack modifier to its rollups: user input becomes block parameters, and
// parameters and per-context results become control states and status text. Edits reach the
// modifier through the block's accessor and the dialog procedure; both find it through the owner
// and keep no state of their own. UpdatePanel synchronises both ways, while SetStatus decides
// which controls the current result allows and when the status text is renewed. Values that differ
// between objects sit in each context's TessarinData, so panel code loops over the contexts and
// merges what it finds. BeginEditParams must have fetched the parameter maps before a control can
// be reached; EndEditParams clears them, and the helpers then do nothing.
constexpr unsigned int IDS_STATISTICS = 186, IDS_CANCELED = 202, IDS_COMPUTING = 204, IDS_INVALID = 205,
                       IDS_READY = 206, IDS_SOLO_QUESTION = 210, IDS_SOLO_TITLE = 211, IDS_PERCENT_LABEL = 216,
                       IDS_PERCENT_VARIOUS = 217;
// An item's position in this list is used as the index into the optimizer's similarity presets, so
// both must keep the same order.
constexpr unsigned int IDS_SIMILARITY_LIST = 177;

// A missing string becomes an empty one, because building a std::wstring from a null pointer is
// undefined.
std::wstring Text(unsigned int id) {
  const wchar_t* s = LoadPluginString(id);
  return s != nullptr ? s : L"";
}

HWND MapWindow(IParamMap2* map) { return map != nullptr ? map->GetHWnd() : nullptr; }

// Null when the rollup has no map, no window or no such control; the helpers below rely on this to
// work while the panel is closed.
HWND Control(IParamMap2* map, int id) {
  HWND page = MapWindow(map);
  return page != nullptr ? GetDlgItem(page, id) : nullptr;
}

void EnableControl(IParamMap2* map, int id, bool on) {
  if (HWND c = Control(map, id)) EnableWindow(c, on);
}


// Fills a combo from a list split at "|", widening its drop-down to the
// widest item.
void FillCombo(IParamMap2* map, int id, const std::wstring& list, bool keepSelection) {
  HWND combo = Control(map, id);
  if (combo == nullptr) return;
  // Read before the reset below, which drops the selection together with the items.
  const LRESULT previous = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  SendMessageW(combo, WM_SETREDRAW, FALSE, 0);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  HDC dc = GetDC(combo);
  HGDIOBJ old = nullptr;
  if (dc != nullptr) {
    // A fresh DC measures with the system font, so the combo's own font is selected to get the
    // widths the user will see.
    if (auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(combo, WM_GETFONT, 0, 0))) old = SelectObject(dc, font);
  }
  int widest = 0;
  std::size_t start = 0;
  // The comparison is <= so that the last item, which has no separator after it, is also added.
  // For "A|B" the items start at 0 and 2, and start = 4 ends the loop. An empty list still adds
  // one empty item.
  while (start <= list.size()) {
    std::size_t end = list.find(L'|', start);
    if (end == std::wstring::npos) end = list.size();
    const std::wstring item = list.substr(start, end - start);
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    SIZE size{0, 0};
    if (dc != nullptr && GetTextExtentPoint32W(dc, item.c_str(), static_cast<int>(item.size()), &size))
      widest = std::max(widest, static_cast<int>(size.cx));
    start = end + 1;
  }
  if (dc != nullptr) {
    // One average character is added as a margin beside the widest item.
    TEXTMETRICW metrics{};
    if (GetTextMetricsW(dc, &metrics)) widest += metrics.tmAveCharWidth;
    // The old font must go back before the DC is released, since a font should not stay selected
    // in a released DC.
    if (old != nullptr) SelectObject(dc, old);
    ReleaseDC(combo, dc);
  }
  SendMessageW(combo, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(widest), 0);
  const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  // The old index is restored only if the new list still has it; CB_ERR (-1) means nothing was
  // selected. Otherwise the combo is left without a selection and the caller has to choose one.
  if (keepSelection && previous >= 0 && previous < count) SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(previous), 0);
  SendMessageW(combo, WM_SETREDRAW, TRUE, 0);
}

// The result is -1 both for a missing combo and for one without a selection, so callers need a
// single test.
int ComboSelection(IParamMap2* map, int id) {
  HWND combo = Control(map, id);
  return combo != nullptr ? static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)) : -1;
}

void SelectCombo(IParamMap2* map, int id, int index) {
  if (HWND combo = Control(map, id)) SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// The combos of rollups 1 and 2 with their list and parameter.
struct ComboBinding {
  // The index into Tessarin::maps, followed by the control's id on that rollup.
  int map, control;
  unsigned int list;
  ParamID param;
};
// Filling, change handling and synchronisation all run from this table. The selected index is
// stored unchanged as the parameter's value, so the order of a list's items is part of what saved
// scenes mean. The similarity combo is left out because its choice goes to the contexts through
// MagicClicked.
constexpr ComboBinding kCombos[] = {
    {1, IDC_OPTIMIZATION_COMBO, 174, kOptimizationMode},
    {1, IDC_CORNER_COMBO, 175, kCornerMode},
    {1, IDC_MAT_COMBO, 178, kMatMode},
    {1, IDC_UV_COMBO, 181, kUVMode},
    {1, IDC_VC_COMBO, 182, kVCMode},
    {1, IDC_NORMAL_COMBO, 179, kNormalMode},
    {2, IDC_SYMMETRY_COMBO, 180, kSymmetryMode},
};

// ---- the accessor

class TessarinPBAccessor : public PBAccessor {
 public:
  // The value passes through ParameterSetEffects as a float, whatever its type, and is then
  // written back in the parameter's own type, so that a value adjusted there is the one stored.
  // internalWrite is handed on to tell the modifier's own writes from the user's.
  void Set(PB2Value& v, ReferenceMaker* owner, ParamID id, int, TimeValue t) override {
    auto* m = dynamic_cast<Tessarin*>(owner);
    if (m == nullptr || m->pblock == nullptr) return;
    const ParamDef* def = m->pblock->GetParamDef(id);
    float value = def != nullptr && def->IsFloat() ? v.f : static_cast<float>(v.i);
    ParameterSetEffects(*m, *m->pblock, id, value, t, m->internalWrite);
    if (def != nullptr && def->IsFloat())
      v.f = value;
    else
      v.i = static_cast<int>(value);
  }

  // Replaces the stored value on reading. In solo mode the percentage is the smallest ratio among
  // contexts with a selected node: 0.5 and 0.3 read as 0.3. With solo off, or no such context, the
  // stored value stands. The vertex count comes from the single context, and is 0 without data.
  void Get(PB2Value& v, ReferenceMaker* owner, ParamID id, int, TimeValue t, Interval&) override {
    auto* m = dynamic_cast<Tessarin*>(owner);
    if (m == nullptr || m->pblock == nullptr) return;
    if (id == kVertexPercent) {
      if (!m->pblock->GetInt(kSoloMode, t)) return;
      bool found = false;
      float smallest = 0;
      for (ModContext* mc : ModifierContexts(*m)) {
        TessarinData* data = ContextData(mc);
        if (data == nullptr || m->GetSelectedContextNodes(mc).empty()) continue;
        smallest = found ? std::min(smallest, data->soloRatio) : data->soloRatio;
        found = true;
      }
      if (found) v.f = smallest;
    } else if (id == kVertexCount) {
      TessarinData* data = ContextData(m->GetSingleModContext(t));
      v.i = data != nullptr ? data->outputPoints : 0;
    }
  }
};

// ---- the rollups' procedure

class TessarinDlgProc : public ParamMap2UserDlgProc {
 public:
  // Handles only WM_COMMAND, and returns FALSE on every path, so the host's own handling of the
  // controls goes on. The modifier is looked up from the block's owner each time, because one
  // procedure serves every instance.
  INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM) override {
    IParamBlock2* block = map != nullptr ? map->GetParamBlock() : nullptr;
    auto* m = block != nullptr ? dynamic_cast<Tessarin*>(block->GetOwner()) : nullptr;
    if (msg != WM_COMMAND || m == nullptr) return FALSE;
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if (code == CBN_SELCHANGE) {
      if (id == IDC_MAGIC_COMBO) MagicClicked(*m, t);
      // UpdatePanel copies the new selection into the parameter; nothing is stored here.
      for (const ComboBinding& c : kCombos)
        if (c.control == id) m->UpdatePanel(t);
      return FALSE;
    }
    if (code != BN_CLICKED) return FALSE;
    switch (id) {
      case IDC_PROGRESSIVE:
      case IDC_KEEP_NORMALS:
      case IDC_KEEP_UV:
      case IDC_KEEP_VC:
      case IDC_MERGE_FACES:
      case IDC_MERGE_POINTS:
        m->UpdatePanel(t);
        break;
      case IDC_HELP_BUTTON:
        ShowModifierHelpMenu(m->ip != nullptr ? m->ip->GetMAXHWnd() : hWnd);
        break;
      case IDC_MAGIC:
        MagicClicked(*m, t);
        break;
      case IDC_SOLO:
        SoloClicked(*m, t);
        break;
      default:
        break;
    }
    return FALSE;
  }
  // Empty because the procedure is a function-local static and must not be deleted by the host.
  void DeleteThis() override {}

 private:
  // Runs for the check box and for a new choice in the similarity combo. Both are read afresh, so
  // either event applies the whole setting.
  static void MagicClicked(Tessarin& m, TimeValue t) {
    HWND page = MapWindow(m.maps[0]);
    if (page == nullptr) return;
    bool on = IsDlgButtonChecked(page, IDC_MAGIC) == BST_CHECKED;
    // The mixed state is only for display when the selected contexts differ. A click that lands on
    // it counts as off, which 'on' already says, so the box is made to agree.
    if (IsDlgButtonChecked(page, IDC_MAGIC) == BST_INDETERMINATE) CheckDlgButton(page, IDC_MAGIC, BST_UNCHECKED);
    int count = 0;
    const double* presets = CSceneOptimizer::GetDefaultSimilarityValues(count);
    int index = ComboSelection(m.maps[0], IDC_MAGIC_COMBO);
    // Without a selection the second preset is used. The clamp then keeps the index inside the
    // table: index 5 of 4 presets becomes 3. An empty table gives index 0, which is not read, and
    // similarity 0.
    if (index < 0) index = 1;
    index = std::clamp(index, 0, std::max(count - 1, 0));
    const float similarity = count > 0 ? static_cast<float>(presets[index]) : 0.0f;
    SetMagicTessor(m, t, on, true, similarity);
    // The search works per context, so switching it on switches solo mode on too.
    if (on) m.pblock->SetValue(kSoloMode, t, 1);
  }

  // Switching solo off needs the user's consent, with No as the default button. On No the box is
  // checked again and neither the parameter nor the contexts have been touched.
  static void SoloClicked(Tessarin& m, TimeValue t) {
    HWND page = MapWindow(m.maps[0]);
    if (page == nullptr) return;
    const bool on = IsDlgButtonChecked(page, IDC_SOLO) == BST_CHECKED;
    if (!on) {
      // The host's message box, over its main window.
      const std::wstring question = Text(IDS_SOLO_QUESTION), title = Text(IDS_SOLO_TITLE);
      if (HostMessageBox(question.c_str(), title.c_str(), MB_YESNO | MB_DEFBUTTON2) == IDNO) {
        CheckDlgButton(page, IDC_SOLO, BST_CHECKED);
        return;
      }
    }
    // Must precede UpdatePanel, which sets the check box from this parameter and would otherwise
    // undo the click.
    m.pblock->SetValue(kSoloMode, t, on ? 1 : 0);
    if (!on) {
      CheckDlgButton(page, IDC_MAGIC, BST_UNCHECKED);
      // Magic mode does not outlast solo mode, so its mode and target are cleared in every context
      // that has data, selected or not.
      for (ModContext* mc : ModifierContexts(m))
        if (TessarinData* data = ContextData(mc)) data->magicMode = 0, data->magicTarget = 0;
    }
    m.UpdatePanel(t);
  }
};

// ---- the post-load callback

class UpdateLoadCallback : public PostLoadCallback {
 public:
  explicit UpdateLoadCallback(Tessarin* modifier) : m_modifier(modifier) {}
  // Deletes itself after its single call, so it must be created with new and not used afterwards,
  // as Load does.
  void proc(ILoad*) override {
    if (m_modifier != nullptr && m_modifier->pblock != nullptr)
      RestoreContextsAfterLoad(*m_modifier, m_modifier->pblock->GetInt(kCalculate, 0) != 0);
    delete this;
  }

 private:
  Tessarin* m_modifier;
};

// ---- the class description

class TessarinClassDesc : public ClassDesc2 {
 public:
  TessarinClassDesc() { AddParamBlockDesc(&TessarinParamBlockDesc()); }
  int IsPublic() override { return 1; }
  // MakeAutoParamBlocks creates the block and hands it to the modifier, so pblock can be used only
  // after it. A new modifier starts with kCalculate at 0.
  void* Create(bool) override {
    auto* modifier = new Tessarin;
    MakeAutoParamBlocks(modifier);
    if (modifier->pblock != nullptr) modifier->pblock->SetValue(kCalculate, 0, 0);
    // Converted to Modifier* before it turns into void*, because a void pointer carries no type
    // from which the base address could be adjusted later.
    return static_cast<Modifier*>(modifier);
  }
  const MCHAR* ClassName() override { return L"Tessarin"; }
  const MCHAR* NonLocalizedClassName() override { return L"Tessarin"; }
  SClass_ID SuperClassID() override { return OSM_CLASS_ID; }
  Class_ID ClassID() override { return kModifierClassID; }
  const MCHAR* Category() override {
    const wchar_t* name = LoadPluginString(IDS_MODIFIER_CATEGORY);
    return name != nullptr ? name : L"";
  }
  HINSTANCE HInstance() override { return GetPluginApp() != nullptr ? GetPluginApp()->Instance() : nullptr; }
};

}  // namespace

// The description is built on the first call and lives until the module ends, so callers may keep
// the pointer but must not delete it.
ClassDesc2* GetTessarinDesc() {
  static TessarinClassDesc desc;
  return &desc;
}

PBAccessor* TessarinAccessor() {
  static TessarinPBAccessor accessor;
  return &accessor;
}

ParamMap2UserDlgProc* TessarinDialogProcedure() {
  static TessarinDlgProc procedure;
  return &procedure;
}

void ShowModifierHelpMenu(HWND owner) {
  C3dsMaxDll* app = GetPluginApp();
  HMENU menu = LoadMenuW(app != nullptr ? app->Instance() : nullptr, MAKEINTRESOURCEW(IDR_HELP_MENU));
  if (menu == nullptr) return;
  // The resource is a menu bar; only its first submenu can be shown as a popup.
  HMENU popup = GetSubMenu(menu, 0);
  if (popup != nullptr) {
    AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(popup, MF_STRING, ID_CONVERT_V11, L"Convert V11.0 to V11.02 file to V11.05");
    POINT at{0, 0};
    GetCursorPos(&at);
    // Without an owner no menu is shown, and the command is 0.
    const unsigned int chosen =
        owner != nullptr ? GetCustomMenuManager()->TrackPopupMenu(popup, at.x, at.y, CWnd::FromHandle(owner), FALSE, false)
                         : 0;
    if (chosen == ID_CONVERT_V11)
      ConvertV11File();
    else
      RunHelpMenuItem(chosen, owner);
  }
  // Also destroys the popup, which belongs to this menu, so the popup needs no call of its own.
  DestroyMenu(menu);
}

// ---- the modifier

Tessarin::Tessarin() = default;

// Ends an edit still in progress first, while the block and the maps exist. pblock is then cleared
// before the block is deleted, so that a callback during the deletion finds null and not a dying
// block.
Tessarin::~Tessarin() {
  if (TestAFlag(A_MOD_BEING_EDITED) && ip != nullptr) EndEditParams(ip, 0, nullptr);
  if (IParamBlock2* block = pblock) {
    pblock = nullptr;
    block->RemoveDependent(this);
    delete block;
  }
}

Class_ID Tessarin::ClassID() { return kModifierClassID; }

ReferenceTarget* Tessarin::GetReference(int i) { return i == 0 ? pblock : nullptr; }

// A target that is not a parameter block leaves pblock null. Setting the owner is what lets the
// dialog procedure get from a block back to its modifier.
void Tessarin::SetReference(int i, ReferenceTarget* target) {
  if (i != 0) return;
  pblock = dynamic_cast<IParamBlock2*>(target);
  if (pblock != nullptr) pblock->SetOwner(this);
}

Animatable* Tessarin::SubAnim(int i) { return i == 0 ? pblock : nullptr; }

IParamBlock2* Tessarin::GetParamBlockByID(short id) {
  return pblock != nullptr && pblock->ID() == id ? pblock : nullptr;
}

// Forgets a block deleted elsewhere, so that the destructor does not delete it a second time.
void Tessarin::TargetDeleted(ReferenceTarget* target) {
  if (target == pblock) pblock = nullptr;
}

// The block is cloned through the remap, so a block already cloned in the same operation is
// reused. ReplaceReference sets it by way of SetReference, which makes the copy its owner.
ReferenceTarget* Tessarin::Clone(RemapDir& remap) {
  auto* copy = new Tessarin;
  copy->ReplaceReference(0, remap.CloneRef(pblock));
  BaseClone(this, copy, remap);
  return copy;
}

// A changed parameter makes the contexts' kept results out of date, so their validity is emptied;
// other messages are ignored.
RefResult Tessarin::NotifyRefChanged(const Interval&, ReferenceTarget*, PartID&, RefMessage message, bool) {
  if (message == REFMSG_CHANGE) {
    TessarinEnumProc empty(TessarinEnumProc::kEmptyValidity);
    EnumModContexts(&empty);
  }
  return REF_SUCCEED;
}

// While the panel is open the result counts as valid at no time, so the host evaluates again.
// Otherwise only the percentage can shorten the interval: GetValue narrows it to the range in
// which an animated value holds, and a constant one leaves FOREVER.
Interval Tessarin::LocalValidity(TimeValue t) {
  if (TestAFlag(A_MOD_BEING_EDITED)) return NEVER;
  Interval valid = FOREVER;
  float ratio = 0;
  if (pblock != nullptr) pblock->GetValue(kVertexPercent, t, ratio, valid);
  return valid;
}

// Requires pblock. Suspend and Resume nest in the host, so each must be paired on every path, or
// undo stays off.
void Tessarin::SetQuietly(ParamID id, TimeValue t, int value) {
  theHold.Suspend();
  pblock->SetValue(id, t, value);
  theHold.Resume();
}

void Tessarin::SetQuietly(ParamID id, TimeValue t, float value) {
  theHold.Suspend();
  pblock->SetValue(id, t, value);
  theHold.Resume();
}

// Reaches the first rollup only; parameters shown on the others are not redrawn by it.
void Tessarin::RedrawControl(ParamID id) {
  if (maps[0] != nullptr) maps[0]->Invalidate(id);
}

// The contexts' values are put into their saved form first, so that they are in place when the
// base class writes.
IOResult Tessarin::Save(ISave* isave) {
  SaveContextProperties(*this);
  return Modifier::Save(isave);
}

IOResult Tessarin::Load(ILoad* iload) {
  Modifier::Load(iload);
  // The contexts can be restored only once the whole scene is read, so the work is left to a
  // callback that frees itself.
  if (iload != nullptr) iload->RegisterPostLoadCallback(new UpdateLoadCallback(this));
  return IO_OK;
}

void Tessarin::BeginEditParams(IObjParam* ipIn, unsigned long flags, Animatable* prev) {
  ClassDesc2* desc = GetTessarinDesc();
  // Creates the rollups and their maps, so it has to come before GetMap and before any control is
  // filled.
  desc->BeginEditParams(ipIn, this, flags, prev);
  ip = ipIn;
  for (int i = 0; i < 4; ++i) {
    desc->SetUserDlgProc(&TessarinParamBlockDesc(), i, TessarinDialogProcedure());
    maps[i] = pblock != nullptr ? pblock->GetMap(i) : nullptr;
  }
  const TimeValue t = ip != nullptr ? ip->GetTime() : 0;
  FillCombo(maps[0], IDC_MAGIC_COMBO, Text(IDS_SIMILARITY_LIST), true);
  for (const ComboBinding& c : kCombos) {
    FillCombo(maps[c.map], c.control, Text(c.list), false);
    // Must come before UpdatePanel, which copies combo selections into the parameters; the combos
    // have to show the stored values by then.
    if (pblock != nullptr) SelectCombo(maps[c.map], c.control, pblock->GetInt(c.param, t));
  }
  NotifyDependents(Interval(t, t), PART_ALL, REFMSG_BEGIN_EDIT);
  SetAFlag(A_MOD_BEING_EDITED);
  UpdatePanel(t);
  // A context that was never evaluated has no result either.
  TessarinEnumProc check(TessarinEnumProc::kCheckValid, 0, t);
  EnumModContexts(&check);
  const std::vector<ModContext*> contexts = ModifierContexts(*this);
  // The status shows a result only if the validity check ran through without stopping, there is at
  // least one context, and each has data.
  bool valid = check.continueFlag != 0 && !contexts.empty();
  for (ModContext* mc : contexts) valid = valid && ContextData(mc) != nullptr;
  // Forced because the controls are new: even an unchanged status has to be applied to them.
  SetStatus(t, valid ? kStateResult : kStateNoResult, kActivityKeep, kStatusForce);
}

void Tessarin::EndEditParams(IObjParam* ipIn, unsigned long flags, Animatable* next) {
  const TimeValue t = ipIn != nullptr ? ipIn->GetTime() : 0;
  // Cleared before the notification, so that LocalValidity gives the real interval again when
  // dependents react.
  ClearAFlag(A_MOD_BEING_EDITED);
  NotifyDependents(Interval(t, t), PART_ALL, REFMSG_END_EDIT);
  GetTessarinDesc()->EndEditParams(ipIn, this, flags, next);
  // The maps are gone after the call above; null makes the control helpers do nothing.
  for (IParamMap2*& map : maps) map = nullptr;
}

// Null for no context as well as for several, so per-object values such as the vertex count are
// shown only when they are unambiguous.
ModContext* Tessarin::GetSingleModContext(TimeValue) {
  const std::vector<ModContext*> contexts = ModifierContexts(*this);
  return contexts.size() == 1 ? contexts.front() : nullptr;
}

std::vector<INode*> Tessarin::GetSelectedContextNodes(ModContext* mc) {
  std::vector<INode*> nodes;
  for (INode* node : GetContextNodes(*this, mc))
    if (node->Selected()) nodes.push_back(node);
  return nodes;
}

// First gathers what the contexts hold, then brings controls and parameters into line. The solo
// and magic controls are set from the stored values, while the combos of the table go the other
// way, from control to parameter.
void Tessarin::UpdatePanel(TimeValue t) {
  if (pblock == nullptr) return;
  bool uv = false, vc = false, normals = false;
  bool firstSolo = true, sameSolo = true;
  float soloRatio = 0, similarity = 0;
  int selected = 0, magicOn = 0;
  for (ModContext* mc : ModifierContexts(*this)) {
    TessarinData* data = ContextData(mc);
    if (data == nullptr) continue;
    uv = uv || data->hasUV != 0;
    vc = vc || data->hasVC != 0;
    normals = normals || data->hasNormals != 0;
    // Channel flags count for every context with data, since the keep options are shared. Solo and
    // magic values count only for contexts with a selected node.
    if (GetSelectedContextNodes(mc).empty()) continue;
    ++selected;
    if (data->solo) {
      // The first solo ratio is the reference for the rest: 0.5, 0.5 and 0.3 clear sameSolo, and
      // the label then says that the values vary.
      if (firstSolo) soloRatio = data->soloRatio, firstSolo = false;
      else if (data->soloRatio != soloRatio) sameSolo = false;
    }
    // With several selected contexts the last one's similarity is shown.
    similarity = data->magicSimilarity;
    if (data->magicMode != 0) ++magicOn;
  }
  // A similarity of 0 means that none was stored, so the default takes its place.
  if (similarity == 0 || selected == 0) similarity = static_cast<float>(CSceneOptimizer::GetDefaultSimilarity());
  // An option for a channel that no context has is switched off. This stands before the test of
  // the maps, so it also happens while the panel is closed.
  if (!uv && pblock->GetInt(kKeepUV, t)) pblock->SetValue(kKeepUV, t, 0);
  if (!vc && pblock->GetInt(kKeepVC, t)) pblock->SetValue(kKeepVC, t, 0);
  if (maps[0] == nullptr || maps[1] == nullptr) return;
  HWND level = maps[0]->GetHWnd();
  const bool solo = pblock->GetInt(kSoloMode, t) != 0;
  if (level != nullptr) {
    CheckDlgButton(level, IDC_SOLO, solo ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemTextW(level, IDC_PERCENT_LABEL, Text(!solo || sameSolo ? IDS_PERCENT_LABEL : IDS_PERCENT_VARIOUS).c_str());
    SelectCombo(maps[0], IDC_MAGIC_COMBO, CSceneOptimizer::GetClosestSimilarityIndex(similarity));
    // Of three selected contexts, three in magic mode check the box, one or two give the mixed
    // state, and none clears it.
    CheckDlgButton(level, IDC_MAGIC,
                   selected == 0 || magicOn == selected ? BST_CHECKED : magicOn > 0 ? BST_INDETERMINATE : BST_UNCHECKED);
  }
  for (const ComboBinding& c : kCombos) {
    if (maps[c.map] == nullptr) continue;
    const int chosen = ComboSelection(maps[c.map], c.control);
    // Written only when different, because each write raises a change message that empties the
    // contexts' validity. A selection of -1 is skipped.
    if (chosen >= 0 && chosen != pblock->GetInt(c.param, t)) pblock->SetValue(c.param, t, chosen);
  }
  IParamMap2* options = maps[1];
  EnableControl(options, IDC_MAT_COMBO, pblock->GetInt(kKeepMat, t) != 0);
  const bool keepUV = pblock->GetInt(kKeepUV, t) != 0, keepVC = pblock->GetInt(kKeepVC, t) != 0;
  const bool keepNormals = pblock->GetInt(kKeepNormals, t) != 0;
  options->Enable(kKeepUV, uv);
  options->Enable(kToleranceUV, uv && keepUV);
  EnableControl(options, IDC_UV_COMBO, uv && keepUV);
  options->Enable(kKeepVC, vc);
  options->Enable(kToleranceVC, vc && keepVC);
  EnableControl(options, IDC_VC_COMBO, vc && keepVC);
  // Missing normals only disable the option; unlike the UV and colour options its value is kept.
  options->Enable(kKeepNormals, normals);
  options->Enable(kNormalThreshold, normals && keepNormals);
  EnableControl(options, IDC_NORMAL_COMBO, normals && keepNormals);
  options->Enable(kMergeFacesAngle, pblock->GetInt(kMergeFaces, t) != 0);
  options->Enable(kMergePointsThreshold, pblock->GetInt(kMergePoints, t) != 0);
  options->Enable(kInvertSelection, pblock->GetInt(kPreserveSelection, t) != 0);
  if (maps[2] != nullptr) maps[2]->Enable(kSymmetryTolerance, pblock->GetInt(kSymmetryMode, t) > 0);
}

// Combines state and activity into one byte and updates the controls that depend on it. With
// status 0x10, kStateResult and kActivityKeep give 0x12.
void Tessarin::SetStatus(TimeValue t, int state, int activity, int options) {
  const int high = activity == kActivityKeep ? (status & 0xF0) : (activity & 0xF0);
  const int next = high | (state & 0x0F);
  const bool force = (options & kStatusForce) != 0;
  if (!force && next == status) return;
  if (maps[0] != nullptr && pblock != nullptr) {
    // Calculation is offered only with no result and nothing running: 0x11 and 0x41 enable it,
    // 0x12 and 0x21 do not.
    maps[0]->Enable(kCalculate, (next & (kActivityComputing | kStateResult)) == 0);
    maps[0]->Enable(kVertexPercent, (next & kStateResult) != 0);
    // A change of activity alone, such as 0x11 to 0x21, leaves the remaining controls and the text
    // as they are unless the call is forced.
    if ((options & kStatusQuiet) == 0 && (force || (next & 0x0F) != (status & 0x0F))) {
      const std::vector<ModContext*> contexts = ModifierContexts(*this);
      // One context that has data but no result is enough to lock the controls that need results;
      // a context without data does not count.
      bool complete = true;
      for (ModContext* mc : contexts)
        if (TessarinData* data = ContextData(mc); data != nullptr && data->Result() == nullptr) complete = false;
      TessarinData* single = ContextData(GetSingleModContext(t));
      const bool several = contexts.size() > 1;
      maps[0]->Enable(kProgressiveRatio, complete);
      EnableControl(maps[0], IDC_MAGIC, complete);
      EnableControl(maps[0], IDC_MAGIC_COMBO, complete);
      EnableControl(maps[0], IDC_SOLO, complete && several);
      EnableControl(maps[0], IDC_PROGRESSIVE, complete && several);
      if (ParamDef* count = pblock->GetParamDef(kVertexCount)) {
        if (complete && single != nullptr) {
          // The count can be edited for a single context only, between the smallest and largest
          // numbers its result can give. Otherwise the range shrinks to 0 and the field is
          // disabled.
          count->SetRange(static_cast<float>(single->smallestPoints), static_cast<float>(single->largestPoints));
          maps[0]->Enable(kVertexCount, TRUE);
        } else {
          count->SetRange(0, 0);
          maps[0]->Enable(kVertexCount, FALSE);
        }
      }
      RedrawControl(kVertexCount);
      ShowStatusText(t, next);
    }
  }
  // Stored last, because the comparisons above need the old value; ShowStatusText gets the new one
  // as an argument for the same reason. It is stored even when no panel is open.
  status = next;
}

// An activity hides the state: 0x12 shows the ready text, while 0x02 shows the statistics and 0x01
// the invalid text.
void Tessarin::ShowStatusText(TimeValue, int st) {
  HWND level = MapWindow(maps[0]);
  if (level == nullptr) return;
  std::wstring text;
  switch (st & 0xF0) {
    case kActivityReady:
      text = Text(IDS_READY);
      break;
    case kActivityComputing:
      text = Text(IDS_COMPUTING);
      break;
    case kActivityCancelled:
      text = Text(IDS_CANCELED);
      break;
    default:
      if (st & kStateResult) {
        int inPoints = 0, outPoints = 0, inFaces = 0, outFaces = 0;
        for (ModContext* mc : ModifierContexts(*this))
          if (TessarinData* data = ContextData(mc)) {
            inPoints += data->inputPoints, outPoints += data->outputPoints;
            inFaces += data->inputFaces, outFaces += data->outputFaces;
          }
        const std::wstring format = Text(IDS_STATISTICS);
        wchar_t buffer[512] = L"";
        // The resource string must take four ints in this order: points in and out, then faces in
        // and out, each summed over the contexts.
        std::swprintf(buffer, 512, format.c_str(), inPoints, outPoints, inFaces, outFaces);
        text = buffer;
      } else {
        text = Text(IDS_INVALID);
      }
      break;
  }
  SetDlgItemTextW(level, IDC_STATUS, text.c_str());
}

// Uses the same control as ShowStatusText, so whichever of the two ran last is what the user sees.
void Tessarin::ShowProgressText(const CXTString<wchar_t>& text) {
  if (HWND level = MapWindow(maps[0])) SetDlgItemTextW(level, IDC_STATUS, static_cast<const wchar_t*>(text));
}

}  // namespace maxplugin::modifier
