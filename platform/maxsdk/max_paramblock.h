// Parameter blocks of the 3ds Max programming interface: a block of
// values by parameter id, built from its description (defaults, types,
// accessors) or free-form (the maps' and materials' blocks); the rollups
// that show a described block's parameters in the command panel with the
// controls bound to them; the class description that builds a plug-in's
// blocks and rollups; and the macro recorder's switch.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/maxsdk/max_nodes.h"
#include "platform/maxsdk/max_params.h"
#include "platform/win32/user_types.h"

class Texmap;
class IParamMap2;

inline constexpr SClass_ID PARAMETER_BLOCK2_CLASS_ID = 0x0082;

// A block of parameters. A described block stores each parameter as its
// type says (ints for int and bool, floats for the float kinds), starts
// from the defaults, passes every read and write through the parameter's
// accessor, tells its owner of each change and updates the controls of its
// rollups. A free-form block keeps whatever is set under each id.
class IParamBlock2 : public ReferenceTarget {
 public:
  IParamBlock2() = default;
  IParamBlock2(ParamBlockDesc2* desc, ReferenceMaker* owner);
  ~IParamBlock2() override;
  IParamBlock2(const IParamBlock2&) = delete;
  IParamBlock2& operator=(const IParamBlock2&) = delete;

  Class_ID ClassID() override { return Class_ID(0x82, 0); }
  SClass_ID SuperClassID() override { return PARAMETER_BLOCK2_CLASS_ID; }
  ReferenceTarget* Clone(RemapDir& remap) override;

  BlockID ID() const { return desc_ != nullptr ? desc_->ID : BlockID(-1); }
  ParamBlockDesc2* GetDesc() { return desc_; }
  // The definition of a parameter of a described block; null without.
  ParamDef* GetParamDef(ParamID id) { return desc_ != nullptr ? desc_->GetParamDef(id) : nullptr; }
  ReferenceMaker* GetOwner() { return owner_; }
  void SetOwner(ReferenceMaker* owner) { owner_ = owner; }

  // Values are constant in time: valid is left alone (for ever).
  bool GetValue(int id, TimeValue t, int& value, Interval& valid, int tabIndex = 0);
  bool GetValue(int id, TimeValue t, float& value, Interval& valid, int tabIndex = 0);
  int GetInt(int id, TimeValue t = 0);
  float GetFloat(int id, TimeValue t = 0);
  Texmap* GetTexmap(int id, TimeValue t = 0) const;
  bool SetValue(int id, TimeValue t, int value, int tabIndex = 0);
  bool SetValue(int id, TimeValue t, float value, int tabIndex = 0);
  bool SetValue(int id, TimeValue t, Texmap* value);
  // The validity of the block's values at t.
  Interval GetValidity(TimeValue) const { return FOREVER; }

  // The values stored, by id: all a free-form block holds.
  const std::map<int, int>& StoredInts() const { return ints_; }
  const std::map<int, float>& StoredFloats() const { return floats_; }
  const std::map<int, Texmap*>& StoredMaps() const { return maps_; }

  // The rollup of map i while the block is edited, else null.
  IParamMap2* GetMap(int i = 0);
  void SetMap(int i, IParamMap2* map);

 private:
  bool Fetch(int id, TimeValue t, Interval& valid, int tabIndex, bool floatCall, PB2Value& v, bool& isFloat);
  bool Store(int id, TimeValue t, PB2Value v, bool floatCall);
  ParamBlockDesc2* desc_ = nullptr;
  ReferenceMaker* owner_ = nullptr;
  std::map<int, int> ints_;
  std::map<int, float> floats_;
  std::map<int, Texmap*> maps_;
  std::vector<IParamMap2*> paramMaps_;
};

// What a plug-in adds to a rollup: its messages after the map's own.
class ParamMap2UserDlgProc {
 public:
  virtual ~ParamMap2UserDlgProc() = default;
  virtual INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) = 0;
  virtual void DeleteThis() = 0;
};

// One rollup of a block: a page of the command panel made from a dialog
// of the plug-in, whose controls show the parameters of the map. A check
// box or check button sets its parameter when clicked; a spinner's edit
// control sets it when it loses the focus, its arrows step it by the
// parameter's scale (percentages are shown times 100, angles in degrees,
// both clamped into the range).
class IParamMap2 {
 public:
  IParamMap2(IParamBlock2* block, int mapID, IObjParam* ip, HINSTANCE instance, int dialog, const MCHAR* title);
  ~IParamMap2();
  IParamMap2(const IParamMap2&) = delete;
  IParamMap2& operator=(const IParamMap2&) = delete;

  HWND GetHWnd() const { return hwnd_; }
  IParamBlock2* GetParamBlock() const { return block_; }
  int GetMapID() const { return mapID_; }
  void SetUserDlgProc(ParamMap2UserDlgProc* proc) { userProc_ = proc; }
  ParamMap2UserDlgProc* GetUserDlgProc() const { return userProc_; }
  // Enables or disables the controls of a parameter.
  void Enable(ParamID id, BOOL on, int tabIndex = -1);
  // Shows the parameter's current value in its controls (every parameter
  // of the map without an id).
  void Invalidate(ParamID id, int tabIndex = -1);
  void Invalidate();

 private:
  static INT_PTR PageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  INT_PTR OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  ParamDef* DefOfControl(int controlID);
  // Sets a parameter from the value its control shows.
  void SetShown(const ParamDef& def, TimeValue t, double shown);
  IParamBlock2* block_;
  int mapID_;
  IObjParam* ip_;
  HWND hwnd_ = nullptr;
  ParamMap2UserDlgProc* userProc_ = nullptr;
  // Set while the map writes a control itself.
  bool writing_ = false;
};

// A plug-in's class description with the parameter blocks it describes.
class ClassDesc2 : public ClassDesc {
 public:
  virtual HINSTANCE HInstance() { return nullptr; }
  virtual const MCHAR* NonLocalizedClassName() { return ClassName(); }
  void AddParamBlockDesc(ParamBlockDesc2* desc);
  int NumParamBlockDescs() const { return static_cast<int>(descs_.size()); }
  ParamBlockDesc2* GetParamBlockDesc(int i) { return descs_[static_cast<std::size_t>(i)]; }
  // Builds a block of each description and makes it the owner's
  // reference of the description.
  void MakeAutoParamBlocks(ReferenceMaker* owner);
  // Shows (hides) the rollups of the object's described blocks.
  void BeginEditParams(IObjParam* ip, ReferenceMaker* obj, unsigned long flags, Animatable* prev);
  void EndEditParams(IObjParam* ip, ReferenceMaker* obj, unsigned long flags, Animatable* next);
  // The procedure of one rollup of the object being edited.
  void SetUserDlgProc(ParamBlockDesc2* desc, int mapID, ParamMap2UserDlgProc* proc);
 private:
  std::vector<ParamBlockDesc2*> descs_;
  std::vector<IParamBlock2*> edited_;
};

// The macro recorder: while disabled it records nothing.
class MacroRecorder {
 public:
  bool Enabled() const { return enabled_; }
  void Enable() { enabled_ = true; }
  void Disable() { enabled_ = false; }
 private:
  bool enabled_ = true;
};
extern MacroRecorder* macroRecorder;
