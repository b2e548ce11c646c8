// The stand-in SDK's parameter blocks, their rollups and the class
// description that builds them.
#include "platform/maxsdk/max_paramblock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>

#include "platform/maxsdk/max_ui.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/controls.h"
#include "platform/win32/dialog_manager.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/window_input.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_messages.h"
#include "platform/win32/window_tree.h"

namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
MacroRecorder g_macroRecorder;

// The value shown for a stored one, and back.
double Shown(const ParamDef& def, double v) {
  if (def.type == TYPE_PCNT_FRAC) return v * 100.0;
  if (def.type == TYPE_ANGLE) return v / kRadiansPerDegree;
  return v;
}
double Stored(const ParamDef& def, double v) {
  if (def.type == TYPE_PCNT_FRAC) return v / 100.0;
  if (def.type == TYPE_ANGLE) return v * kRadiansPerDegree;
  return v;
}

}  // namespace

MacroRecorder* macroRecorder = &g_macroRecorder;

// ---- blocks

IParamBlock2::IParamBlock2(ParamBlockDesc2* desc, ReferenceMaker* owner) : desc_(desc), owner_(owner) {
  if (desc_ == nullptr) return;
  for (int i = 0; i < desc_->Count(); ++i) {
    const ParamDef& def = desc_->Def(i);
    if (def.IsFloat())
      floats_[def.ID] = def.defaultValue;
    else
      ints_[def.ID] = static_cast<int>(def.defaultValue);
  }
}

IParamBlock2::~IParamBlock2() = default;

ReferenceTarget* IParamBlock2::Clone(RemapDir&) {
  auto* copy = new IParamBlock2;
  copy->desc_ = desc_;
  copy->ints_ = ints_;
  copy->floats_ = floats_;
  copy->maps_ = maps_;
  return copy;
}

bool IParamBlock2::Fetch(int id, TimeValue t, Interval& valid, int tabIndex, bool floatCall, PB2Value& v,
                         bool& isFloat) {
  const ParamDef* def = GetParamDef(static_cast<ParamID>(id));
  if (desc_ != nullptr && def == nullptr) return false;
  // Free-form: what was stored under the id, the kind of the call first.
  isFloat = def != nullptr ? def->IsFloat()
                           : floatCall ? floats_.count(id) != 0 || ints_.count(id) == 0
                                       : ints_.count(id) == 0 && floats_.count(id) != 0;
  if (isFloat) {
    auto it = floats_.find(id);
    v.f = it != floats_.end() ? it->second : 0.0f;
  } else {
    auto it = ints_.find(id);
    v.i = it != ints_.end() ? it->second : 0;
  }
  if (def != nullptr && def->accessor != nullptr) def->accessor->Get(v, owner_, def->ID, tabIndex, t, valid);
  return true;
}

bool IParamBlock2::GetValue(int id, TimeValue t, int& value, Interval& valid, int tabIndex) {
  PB2Value v;
  bool isFloat = false;
  if (!Fetch(id, t, valid, tabIndex, false, v, isFloat)) return false;
  value = isFloat ? static_cast<int>(v.f) : v.i;
  return true;
}

bool IParamBlock2::GetValue(int id, TimeValue t, float& value, Interval& valid, int tabIndex) {
  PB2Value v;
  bool isFloat = false;
  if (!Fetch(id, t, valid, tabIndex, true, v, isFloat)) return false;
  value = isFloat ? v.f : static_cast<float>(v.i);
  return true;
}

int IParamBlock2::GetInt(int id, TimeValue t) {
  int v = 0;
  Interval valid = FOREVER;
  GetValue(id, t, v, valid);
  return v;
}

float IParamBlock2::GetFloat(int id, TimeValue t) {
  float v = 0;
  Interval valid = FOREVER;
  GetValue(id, t, v, valid);
  return v;
}

Texmap* IParamBlock2::GetTexmap(int id, TimeValue) const {
  auto it = maps_.find(id);
  return it == maps_.end() ? nullptr : it->second;
}

bool IParamBlock2::SetValue(int id, TimeValue t, int value, int) {
  PB2Value v;
  v.i = value;
  v.f = static_cast<float>(value);
  return Store(id, t, v, false);
}

bool IParamBlock2::SetValue(int id, TimeValue t, float value, int) {
  PB2Value v;
  v.f = value;
  v.i = static_cast<int>(value);
  return Store(id, t, v, true);
}

bool IParamBlock2::Store(int id, TimeValue t, PB2Value v, bool floatCall) {
  ParamDef* def = GetParamDef(static_cast<ParamID>(id));
  if (desc_ == nullptr) {
    // Free-form: the kind of the call decides.
    if (floatCall)
      floats_[id] = v.f;
    else
      ints_[id] = v.i;
    return true;
  }
  if (def == nullptr) return false;
  if (def->accessor != nullptr) def->accessor->Set(v, owner_, def->ID, 0, t);
  if (def->IsFloat()) {
    const float old = floats_[id];
    floats_[id] = v.f;
    if (old != v.f) theHold.Put([this, id, old] { floats_[id] = old; });
  } else {
    const int old = ints_[id];
    ints_[id] = v.i;
    if (old != v.i) theHold.Put([this, id, old] { ints_[id] = old; });
  }
  for (IParamMap2* map : paramMaps_)
    if (map != nullptr && map->GetMapID() == def->map) map->Invalidate(def->ID);
  NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  return true;
}

bool IParamBlock2::SetValue(int id, TimeValue, Texmap* value) {
  maps_[id] = value;
  return true;
}

IParamMap2* IParamBlock2::GetMap(int i) {
  return i >= 0 && i < static_cast<int>(paramMaps_.size()) ? paramMaps_[std::size_t(i)] : nullptr;
}

void IParamBlock2::SetMap(int i, IParamMap2* map) {
  if (i < 0) return;
  if (i >= static_cast<int>(paramMaps_.size())) paramMaps_.resize(std::size_t(i) + 1, nullptr);
  paramMaps_[std::size_t(i)] = map;
}

// ---- rollups

IParamMap2::IParamMap2(IParamBlock2* block, int mapID, IObjParam* ip, HINSTANCE instance, int dialog,
                       const MCHAR* title)
    : block_(block), mapID_(mapID), ip_(ip) {
  if (ip_ != nullptr)
    hwnd_ = ip_->AddRollupPage(instance, MAKEINTRESOURCEW(dialog), &PageProc, title, reinterpret_cast<LPARAM>(this));
  Invalidate();
  ParamBlockDesc2* desc = block_ != nullptr ? block_->GetDesc() : nullptr;
  for (int i = 0; desc != nullptr && i < desc->Count(); ++i)
    if (desc->Def(i).map == mapID_ && desc->Def(i).uiDisabled) Enable(desc->Def(i).ID, FALSE);
}

IParamMap2::~IParamMap2() {
  if (hwnd_ != nullptr) {
    SetWindowLongPtrW(hwnd_, DWLP_USER, 0);
    if (ip_ != nullptr) ip_->DeleteRollupPage(hwnd_);
  }
}

ParamDef* IParamMap2::DefOfControl(int controlID) {
  ParamBlockDesc2* desc = block_ != nullptr ? block_->GetDesc() : nullptr;
  for (int i = 0; desc != nullptr && i < desc->Count(); ++i) {
    ParamDef& def = desc->Def(i);
    if (def.map == mapID_ && def.control != TYPE_NO_CONTROL && def.controlIDs[0] == controlID) return &def;
  }
  return nullptr;
}

void IParamMap2::Enable(ParamID id, BOOL on, int) {
  const ParamDef* def = block_ != nullptr ? block_->GetParamDef(id) : nullptr;
  if (hwnd_ == nullptr || def == nullptr || def->map != mapID_) return;
  for (int control : def->controlIDs)
    if (control != 0)
      if (HWND item = GetDlgItem(hwnd_, control)) EnableWindow(item, on);
}

void IParamMap2::Invalidate(ParamID id, int) {
  const ParamDef* def = block_ != nullptr ? block_->GetParamDef(id) : nullptr;
  if (hwnd_ == nullptr || def == nullptr || def->map != mapID_ || def->control == TYPE_NO_CONTROL) return;
  HWND item = GetDlgItem(hwnd_, def->controlIDs[0]);
  if (item == nullptr) return;
  writing_ = true;
  const TimeValue t = ip_ != nullptr ? ip_->GetTime() : 0;
  if (def->control == TYPE_SPINNER) {
    wchar_t text[64];
    if (def->IsFloat())
      std::swprintf(text, 64, L"%.2f", Shown(*def, block_->GetFloat(def->ID, t)));
    else
      std::swprintf(text, 64, L"%d", block_->GetInt(def->ID, t));
    SetWindowTextW(item, text);
  } else {
    SendMessageW(item, BM_SETCHECK, block_->GetInt(def->ID, t) ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  writing_ = false;
}

void IParamMap2::Invalidate() {
  ParamBlockDesc2* desc = block_ != nullptr ? block_->GetDesc() : nullptr;
  for (int i = 0; desc != nullptr && i < desc->Count(); ++i)
    if (desc->Def(i).map == mapID_) Invalidate(desc->Def(i).ID);
}

void IParamMap2::SetShown(const ParamDef& def, TimeValue t, double shown) {
  // The range is in shown units; an empty one (none given, or none set at
  // run time) bounds nothing.
  if (def.rangeHigh > def.rangeLow) shown = std::clamp(shown, double(def.rangeLow), double(def.rangeHigh));
  if (def.IsFloat())
    block_->SetValue(def.ID, t, static_cast<float>(Stored(def, shown)));
  else
    block_->SetValue(def.ID, t, static_cast<int>(std::lround(shown)));
}

INT_PTR IParamMap2::PageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) SetWindowLongPtrW(hwnd, DWLP_USER, static_cast<LONG_PTR>(lParam));
  auto* map = reinterpret_cast<IParamMap2*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  return map != nullptr ? map->OnMessage(hwnd, msg, wParam, lParam) : FALSE;
}

INT_PTR IParamMap2::OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) hwnd_ = hwnd;
  const TimeValue t = ip_ != nullptr ? ip_->GetTime() : 0;
  if (msg == WM_COMMAND && !writing_) {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    ParamDef* def = DefOfControl(id);
    HWND item = reinterpret_cast<HWND>(lParam);
    if (def != nullptr && item != nullptr) {
      if ((def->control == TYPE_SINGLECHEKBOX || def->control == TYPE_CHECKBUTTON) && code == BN_CLICKED) {
        block_->SetValue(def->ID, t, SendMessageW(item, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
      } else if (def->control == TYPE_SPINNER && code == EN_KILLFOCUS) {
        wchar_t text[64] = L"";
        GetWindowTextW(item, text, 64);
        wchar_t* end = nullptr;
        double shown = std::wcstod(text, &end);
        if (end != text && std::isfinite(shown)) SetShown(*def, t, shown);
        Invalidate(def->ID);
      }
    }
  }
  if (msg == WM_NOTIFY && lParam != 0) {
    // A spinner's arrows step its value by its scale, shown units.
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    ParamBlockDesc2* desc = block_ != nullptr ? block_->GetDesc() : nullptr;
    for (int i = 0; header->code == UDN_DELTAPOS && desc != nullptr && i < desc->Count(); ++i) {
      const ParamDef& def = desc->Def(i);
      if (def.map != mapID_ || def.control != TYPE_SPINNER || def.controlIDs[1] != static_cast<int>(header->idFrom))
        continue;
      const int delta = reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta;
      double shown = (def.IsFloat() ? Shown(def, block_->GetFloat(def.ID, t)) : block_->GetInt(def.ID, t)) +
                     delta * double(def.scale);
      SetShown(def, t, shown);
      Invalidate(def.ID);
      // The control's own position is not used.
      SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, 1);
      return TRUE;
    }
  }
  // The map's pages scroll with the mouse, as the command panel's do.
  if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP || msg == WM_MOUSEMOVE) RollupMouseMessage(hwnd, msg, wParam, lParam);
  return userProc_ != nullptr ? userProc_->DlgProc(t, this, hwnd, msg, wParam, lParam) : FALSE;
}

// ---- class descriptions

void ClassDesc2::AddParamBlockDesc(ParamBlockDesc2* desc) {
  if (desc != nullptr && std::find(descs_.begin(), descs_.end(), desc) == descs_.end()) descs_.push_back(desc);
}

void ClassDesc2::MakeAutoParamBlocks(ReferenceMaker* owner) {
  if (owner == nullptr) return;
  for (ParamBlockDesc2* desc : descs_) owner->ReplaceReference(desc->refNo, new IParamBlock2(desc, owner));
}

void ClassDesc2::BeginEditParams(IObjParam* ip, ReferenceMaker* obj, unsigned long, Animatable*) {
  if (ip == nullptr || obj == nullptr) return;
  for (ParamBlockDesc2* desc : descs_) {
    IParamBlock2* block = obj->GetParamBlockByID(desc->ID);
    if (block == nullptr) continue;
    for (std::size_t i = 0; i < desc->rollups.size(); ++i) {
      wchar_t title[256] = L"";
      LoadStringW(HInstance(), static_cast<UINT>(desc->rollups[i].title), title, 256);
      block->SetMap(static_cast<int>(i),
                    new IParamMap2(block, static_cast<int>(i), ip, HInstance(), desc->rollups[i].dialog, title));
    }
    edited_.push_back(block);
  }
}

void ClassDesc2::EndEditParams(IObjParam*, ReferenceMaker* obj, unsigned long, Animatable*) {
  if (obj == nullptr) return;
  for (ParamBlockDesc2* desc : descs_) {
    IParamBlock2* block = obj->GetParamBlockByID(desc->ID);
    if (block == nullptr) continue;
    for (std::size_t i = 0; i < desc->rollups.size(); ++i) {
      delete block->GetMap(static_cast<int>(i));
      block->SetMap(static_cast<int>(i), nullptr);
    }
    edited_.erase(std::remove(edited_.begin(), edited_.end(), block), edited_.end());
  }
}

void ClassDesc2::SetUserDlgProc(ParamBlockDesc2* desc, int mapID, ParamMap2UserDlgProc* proc) {
  for (IParamBlock2* block : edited_)
    if (block->GetDesc() == desc)
      if (IParamMap2* map = block->GetMap(mapID)) map->SetUserDlgProc(proc);
}
