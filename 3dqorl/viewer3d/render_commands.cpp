/*
 * Turns four-character command ids into changes of the 3D view's flags, and builds the menu that
 * offers those commands. The low four bits of the flags hold the render mode, and the bits above
 * them hold the options layered on it. Commands push new flags to the frame or the view, while
 * their check marks and the menu's contents are worked out from the view's current flags.
 * Smoothing is different: its entries carry window ids, not commands, so the toolbar group passes
 * them to Apply3DSmoothingEntry, which changes the scene.
 */
#include "3dqorl/viewer3d/render_commands.h"

#include <cmath>

#include "3dqorl/render/view_3d.h"
#include "3dqorl/resources/render_dialogs.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "bitmapqorl/commands/command_menu.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "qorltools/runtime/math_constants.h"
#include "platform/win32/common_controls.h"
#include "qorltools/services/app_profile.h"
#include "qorltools/services/profile_utils.h"

namespace {

constexpr unsigned int kFixedRenderer = FCC("GL2 ");

// Without a view this gives 0, which matches none of the modes 1, 2, 4 and 8, so no mode command
// shows a check.
unsigned long long FlagsOf(const C3DCommand* command) {
  const C3DView* view = command->GetView();
  return view != nullptr ? view->GetViewFlags() : 0;
}

}  // namespace

// ---- Modes ----

C3DRenderModeCommand::C3DRenderModeCommand(unsigned int id) : C3DTableCommand(id) {
  // Each mode is a single bit, so it can be compared directly with the low four bits of the view
  // flags. An id that is none of the three named here gets 8.
  m_mode = id == FCC("WIRE") ? 1 : id == FCC("SLID") ? 2 : id == FCC("NMAP") ? 4 : 8;
}

// The switch goes through the frame, together with the flags loaded for the view. If either is
// missing nothing changes, and the command still reports CMD_OK.
CommandResult C3DRenderModeCommand::OnApplyCommand(C3DScene*) {
  C3DFrameViewer* frame = Get3DFrameWnd();
  C3DView* view = GetView();
  if (frame != nullptr && view != nullptr) frame->ChangeViewMode(m_mode, view->LoadViewModeSettings(GlViewMode(0)));
  return CMD_OK;
}

void C3DRenderModeCommand::UpdateState() { SetState(CS_CHECKED, (FlagsOf(this) & 0xF) == m_mode); }

// ---- Options ----

C3DRenderOptionsCommand::C3DRenderOptionsCommand(unsigned int id) : C3DTableCommand(id) {
  // Each known id fills one mask: a bit to flip, to set or to clear. FLAO and SMOO share the
  // Gouraud bit, one clearing and the other setting it, so they act as a pair of alternatives.
  // ENNM also fills m_enable, as it depends on textures. An unknown id leaves the masks at 0, and
  // applying it changes no flag.
  switch (id) {
    case FCC("FLAO"): m_clear = GLVIEW_GOURAUD; break;
    case FCC("SMOO"): m_set = GLVIEW_GOURAUD; break;
    case FCC("WIRO"): m_toggle = GLVIEW_WIRE_OVERLAY; break;
    case FCC("ENTX"): m_toggle = GLVIEW_TEXTURE; break;
    case FCC("ENVC"): m_toggle = GLVIEW_VERTEX_COLORS; break;
    case FCC("ENSN"): m_toggle = GLVIEW_SPEC_NORMALS; break;
    case FCC("ENNM"):
      m_toggle = GLVIEW_NORMAL_MAP;
      m_enable = GLVIEW_TEXTURE;
      break;
    case FCC("SDWO"): m_toggle = GLVIEW_SHADOW; break;
    case FCC("MRRO"): m_toggle = GLVIEW_MIRROR; break;
    case FCC("VGTO"): m_toggle = GLVIEW_POSTFX; break;
    default: break;
  }
}

CommandResult C3DRenderOptionsCommand::OnApplyCommand(C3DScene*) {
  C3DView* view = GetView();
  if (view == nullptr) return CMD_OK;
  GlViewSettings s;
  s.changeMask = GlViewSettings::GLVS_APPLY_FLAGS | GlViewSettings::GLVS_APPLY_UPDATE;
  unsigned long long flags = view->LoadViewModeSettings(GlViewMode(0));
  if (m_toggle != 0) flags ^= m_toggle;
  if (m_set != 0) flags |= m_set;
  if (m_clear != 0) flags &= ~m_clear;
  s.viewFlags = flags;
  view->SetViewSettings(s);
  return CMD_OK;
}

void C3DRenderOptionsCommand::UpdateState() {
  const unsigned long long flags = FlagsOf(this);
  // A clearing command is checked while its bit is absent, the others while theirs is present.
  // With Gouraud off, FLAO is checked and SMOO is not.
  SetState(CS_CHECKED, m_clear != 0 ? (flags & m_clear) == 0 : (flags & (m_set | m_toggle)) != 0);
  if (m_enable != 0) Enable((flags & m_enable) != 0);
}

// ---- Lighting ----

C3DBrightnessCommand::C3DBrightnessCommand(unsigned int id) : C3DTableCommand(id) {
  m_step = id == FCC("BRGM") ? 1 : id == FCC("BRGL") ? -1 : 0;
}

CommandResult C3DBrightnessCommand::OnApplyCommand(C3DScene*) {
  if (C3DView* view = GetView()) view->Brightness(m_step);
  return CMD_OK;
}

// ---- The render-mode menu ----

int Get3DSmoothAngleDegrees(const C3DScene* scene) {
  // The scene holds radians. Adding 0.5 before the cut to int absorbs float error: 0.3665 rad is
  // about 20.999 degrees and comes out as 21. The menu relies on this when it compares the result
  // with the presets 11, 21 and 31.
  return scene != nullptr ? int(double(scene->GetSmoothAngle()) * 180.0 / kPi + 0.5) : 0;
}

namespace {

void Separator(CCustomMenu* menu) { menu->AppendMenuW(MF_SEPARATOR, 0, nullptr, nullptr); }

// Commands can be inserted only into a CCommandMenu. When the entries menu is not one, the command
// goes into the menu that was built around it.
void Insert(CCustomMenu* entries, CCommandMenu* built, unsigned int id) {
  auto* target = dynamic_cast<CCommandMenu*>(entries);
  (target != nullptr ? target : built)->InsertCommand(id, 0xFFFFFFFF);
}

void AddSmoothingMenu(C3DCommand* command, CCustomMenu* entries) {
  C3DScene* scene = command->Get3DFrameWnd() != nullptr ? command->Get3DFrameWnd()->GetCurrentScene() : nullptr;
  CCustomMenu* sub = entries->InsertODPopupMenu(L"&Smoothing", 0xFFFFFFFF, MF_BYPOSITION);
  if (sub == nullptr || scene == nullptr) return;
  const int c = Get3DSmoothAngleDegrees(scene);
  const unsigned int m = scene->GetSmoothMode();
  const bool preset = c == 11 || c == 21 || c == 31;
  int shown = c;
  // While a preset is active the custom entry shows the angle last stored in the profile, or 45 if
  // there is none. With the scene at 21 and 60 stored, Medium is checked and the custom entry
  // reads 60. An angle that is no preset is shown itself.
  if (preset) {
    shown = 45;
    if (CApplicationProfile* profile = GetApplicationProfile())
      shown = int(profile->GetProfileInt(L"Render", L"smoothAngle", 45));
  }
  CXTString<wchar_t> custom;
  custom.Format(L"Custom Smoothing (%i\u00b0)", shown);
  const auto check = [](bool on) { return MF_STRING | (on ? MF_CHECKED : 0u); };
  sub->AppendMenuW(check(c == 11), ID_SMOOTH_LOW, L"Low Smoothing", nullptr);
  sub->AppendMenuW(check(c == 21), ID_SMOOTH_MEDIUM, L"Medium Smoothing", nullptr);
  sub->AppendMenuW(check(c == 31), ID_SMOOTH_STRONG, L"Strong Smoothing", nullptr);
  sub->AppendMenuW(check(!preset), ID_SMOOTH_CUSTOM, custom, nullptr);
  Separator(sub);
  // The mode numbers 1 to 4 must stay in step with the switch in Apply3DSmoothingEntry.
  sub->AppendMenuW(check(m == 2), ID_SMOOTH_AREA, L"Area Weighted Normals (default)", nullptr);
  sub->AppendMenuW(check(m == 3), ID_SMOOTH_EDGE, L"Edge Length Weighted Normals", nullptr);
  sub->AppendMenuW(check(m == 4), ID_SMOOTH_ANGLE, L"Angle Weighted Vertex Normals", nullptr);
  sub->AppendMenuW(check(m == 1), ID_SMOOTH_NONE, L"Unweighted Normals", nullptr);
}

}  // namespace

// The menu reflects the view flags at the moment of the call, so it has to be built anew each time
// it is shown. OnToolbarMenu destroys and deletes the one it gets.
CCommandMenu* Create3DRenderModeMenu(C3DCommand* command) {
  const bool isMenu = command->GetID() == FCC("RDMN");
  CCustomMenu* entries = nullptr;
  CCommandMenu* built = New3DCommandMenu(command, isMenu ? static_cast<const wchar_t*>(command->GetMenuName(0)) : nullptr,
                                         &entries);
  const C3DView* view = command->GetView();
  const bool fixed = view != nullptr && view->GetRendererClass() == kFixedRenderer;
  const unsigned long long f = FlagsOf(command);
  const bool smooth = (f & GLVIEW_GOURAUD) != 0;
  const auto add = [&](unsigned int id) { Insert(entries, built, id); };
  add(FCC("WIRE"));
  add(FCC("SLID"));
  if (!fixed) {
    add(FCC("MTCM"));
    add(FCC("NMAP"));
  }
  Separator(entries);
  if (!(f & 1)) {
    add(FCC("WIRO"));
    Separator(entries);
    add(FCC("FLAO"));
    add(FCC("SMOO"));
    // Only the toolbar group gets the smoothing entries, because OnToolbarMenu reads the chosen id
    // back and can act on one that is no command.
    if (smooth && command->GetID() == FCC("RDMD")) AddSmoothingMenu(command, entries);
    Separator(entries);
  }
  // Mode 2 offers the texture options, and those that need smooth shading only with Gouraud on.
  // The other branch covers modes 8, 4 and 1, where wireframe is left with VGTO alone.
  if (f & 2) {
    add(FCC("ENTX"));
    if (smooth) {
      if (!fixed) add(FCC("ENNM"));
      add(FCC("ENVC"));
      add(FCC("ENSN"));
    }
    for (int i = 0; i < 4; ++i) Separator(entries);
    if (!fixed) {
      add(FCC("SDWO"));
      add(FCC("MRRO"));
      add(FCC("VGTO"));
    }
  } else {
    if (f & 8) {
      add(FCC("ENSN"));
      Separator(entries);
      add(FCC("SDWO"));
      add(FCC("MRRO"));
    } else if (f & 4) {
      add(FCC("ENSN"));
      Separator(entries);
    }
    if (!fixed) add(FCC("VGTO"));
  }
  Separator(entries);
  if (CCustomMenu* extras = entries->InsertODPopupMenu(L"Extras", 0xFFFFFFFF, MF_BYPOSITION)) {
    const auto extra = [&](unsigned int id) { Insert(extras, built, id); };
    extra(FCC("SHSC"));
    Separator(extras);
    Separator(extras);
    extra(FCC("DPBX"));
    extra(FCC("DPTR"));
    if (!(f & GLVIEW_SECTION)) {
      extra(FCC("DPNR"));
      Separator(extras);
      extra(FCC("DCAM"));
      if (!fixed) extra(FCC("DPGD"));
      Separator(extras);
      extra(FCC("DPPN"));
      extra(FCC("DPFN"));
    }
    Separator(extras);
    extra(FCC("DPMC"));
  }
  return built;
}

bool Apply3DSmoothingEntry(C3DCommand* command, unsigned int id, int customAngle, int before) {
  C3DFrameViewer* frame = command->Get3DFrameWnd();
  C3DScene* scene = frame != nullptr ? frame->GetCurrentScene() : nullptr;
  // The ids have a gap right after the custom entry, so that value is refused along with those
  // outside the range, such as 0.
  if (scene == nullptr || id < ID_SMOOTH_LOW || id > ID_SMOOTH_NONE || id == ID_SMOOTH_CUSTOM + 1) return false;
  // Comparing with the angle from before the dialog matters after a drag. If the scene went from
  // 21 to 60 during the dialog, its present angle equals the new one, and without the earlier
  // value the custom angle would not be written to the profile.
  const int c = before >= 0 ? before : Get3DSmoothAngleDegrees(scene);
  int e = c;
  unsigned int mode = scene->GetSmoothMode();
  const unsigned int oldMode = mode;
  switch (id) {
    case ID_SMOOTH_LOW: e = 11; break;
    case ID_SMOOTH_MEDIUM: e = 21; break;
    case ID_SMOOTH_STRONG: e = 31; break;
    case ID_SMOOTH_CUSTOM: e = customAngle; break;
    case ID_SMOOTH_AREA: mode = 2; break;
    case ID_SMOOTH_EDGE: mode = 3; break;
    case ID_SMOOTH_ANGLE: mode = 4; break;
    case ID_SMOOTH_NONE: mode = 1; break;
    default: break;
  }
  // The lock spans both possible changes, so no return may be added before UnlockWindow. Choosing
  // the entry already in force changes nothing but still returns true.
  frame->LockWindow();
  if (e != c) {
    scene->SetSmoothAngle(float(e * kPi / 180.0), true);
    frame->UpdateView(0x10000);
    // Only a custom angle is remembered. The presets leave the stored one alone, so the menu can
    // offer it again.
    if (id == ID_SMOOTH_CUSTOM)
      if (CApplicationProfile* profile = GetApplicationProfile()) profile->WriteProfileInt(L"Render", L"smoothAngle", e);
  }
  if (mode != oldMode) {
    scene->SetSmoothMode(mode, true);
    frame->UpdateView(0x10000);
  }
  frame->UnlockWindow();
  return true;
}

CCustomMenu* C3DRenderModeMenu::OnPopupMenu(CCustomMenu* menu, unsigned int position) {
  Add3DDynamicMenu(this, menu, position, Create3DRenderModeMenu(this));
  return menu;
}

unsigned int C3DRenderModeGroup::GetBitmapID() const {
  // Exactly one mode bit must be set to get a mode's picture. No view, or a combination of bits,
  // gives the default.
  switch (FlagsOf(this) & 0xF) {
    case 1: return 9052;
    case 2: return 9051;
    case 4: return 9048;
    case 8: return 9047;
    default: return 9001;
  }
}

int C3DRenderModeGroup::OnToolbarMenu(CPoint& point) {
  C3DFrameViewer* frame = Get3DFrameWnd();
  if (frame == nullptr) return 1;
  CCommandMenu* menu = Create3DRenderModeMenu(this);
  const unsigned int chosen = menu->TrackPopupMenu(point, frame, 0x10000180, 0);
  CCommandMgr* manager = GetCommandMgr();
  // Commands are tried first. An id without a command falls through to the smoothing entries,
  // where Apply3DSmoothingEntry ignores what it does not know.
  CQorlCommand* command = manager != nullptr ? manager->GetWindowsCommand(chosen) : nullptr;
  if (command != nullptr) {
    frame->RunCommand(command, 0, nullptr);
  } else {
    // Read before the dialog opens, because a drag in the dialog already changes the scene's
    // angle.
    const int current = Get3DSmoothAngleDegrees(frame->GetCurrentScene());
    int angle = current;
    if (chosen == ID_SMOOTH_CUSTOM) {
      CSmoothAngleDialog dialog(frame, current);
      if (dialog.DoModal() == IDOK) angle = dialog.GetAngle();
    }
    Apply3DSmoothingEntry(this, chosen, angle, current);
  }
  menu->DestroyMenu();
  delete menu;
  return 1;
}

// ---- The custom smoothing angle ----

CSmoothAngleDialog::CSmoothAngleDialog(C3DFrameViewer* frame, int angle)
    : CQorlDialog(nullptr, IDD_SMOOTH_ANGLE, frame), m_frame(frame), m_angle(angle) {
  SetDialog(this, &m_record);
  m_lpDialogTemplate = FindRenderTemplate(IDD_SMOOTH_ANGLE);
}

CSmoothAngleDialog::~CSmoothAngleDialog() = default;

BOOL CSmoothAngleDialog::OnInitDialog() {
  // The range has to come before the position: a trackbar starts with 0 to 100 and would cut an
  // angle of 120 down to 100.
  SetRange(kSlider, 0, 179);
  ::SendDlgItemMessageW(m_hWnd, int(kSlider), TBM_SETPOS, TRUE, LPARAM(m_angle));
  return CQorlDialog::OnInitDialog();
}

void CSmoothAngleDialog::ExchangeData() {
  ExchangeInt(kSlider, m_angle, 0, DLG_RANGE_MIN | DLG_RANGE_MAX, 0, 179, -1);
}

int CSmoothAngleDialog::VerifyData(unsigned int id, unsigned int notification) {
  // Brings the slider's value into m_angle first, since the label and the scene below are both set
  // from it.
  GetDataFromDialog();
  if (!AreParamsValid()) return 0;
  CXTString<wchar_t> shown;
  shown.Format(L"%d\u00b0", m_angle);
  SetText(kValueLabel, shown);
  // The end of a drag (TB_ENDTRACK) or a full refresh shows the angle on
  // the scene at once.
  constexpr unsigned int kEndTrack = 8;
  C3DScene* scene = m_frame != nullptr ? m_frame->GetCurrentScene() : nullptr;
  // During a drag only the label follows the slider, and the scene waits for the end. A scene can
  // only have come from m_frame, so the frame needs no second check here.
  if (scene != nullptr && (id == 0 || (id == kSlider && notification == kEndTrack))) {
    CXWaitCursor wait(true);
    scene->SetSmoothAngle(float(m_angle * kPi / 180.0), true);
    m_frame->UpdateView(GLUPDATE_FLUSH_ALL);
  }
  return 1;
}
