// The scene side of the 3ds Max programming interface: references with
// their dependents, objects (triangle meshes, polygon meshes that convert
// to triangles, spline shapes, helpers), derived objects with their
// modifier stacks, nodes, the core interface and class descriptions.
//
// The core interface owns every node, object, modifier, material and map
// it holds; an object made by a conversion belongs to the caller, who
// frees it with DeleteMe.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/maxsdk/max_mesh.h"
#include "platform/maxsdk/max_params.h"
#include "platform/maxsdk/max_types.h"
#include "platform/win32/user_types.h"

inline constexpr int ROLLUP_CAT_STANDARD = 4000;

class ReferenceMaker;
class ReferenceTarget;
class Object;
class INode;
class Mtl;
class Interface;
class IParamBlock2;

inline constexpr int DEP_ENUM_CONTINUE = 0;
inline constexpr int DEP_ENUM_HALT = 1;
inline constexpr int DEP_ENUM_SKIP = 2;

// The flags of an animatable: set while a modifier's parameters are
// shown in the command panel.
inline constexpr unsigned long A_MOD_BEING_EDITED = 0x40;

class DependentEnumProc {
 public:
  virtual ~DependentEnumProc() = default;
  virtual int proc(ReferenceMaker* maker) = 0;
};

class Animatable {
 public:
  virtual ~Animatable() = default;
  virtual Class_ID ClassID() = 0;
  virtual SClass_ID SuperClassID() = 0;
  // The class name, localised.
  virtual void GetClassName(MSTR& name) { name = L""; }
  // Sub-animatables and parameter blocks.
  virtual int NumSubs() { return 0; }
  virtual Animatable* SubAnim(int) { return nullptr; }
  virtual int NumParamBlocks() { return 0; }
  virtual IParamBlock2* GetParamBlock(int) { return nullptr; }
  virtual IParamBlock2* GetParamBlockByID(short) { return nullptr; }
  void SetAFlag(unsigned long bits) { aflags_ |= bits; }
  void ClearAFlag(unsigned long bits) { aflags_ &= ~bits; }
  bool TestAFlag(unsigned long bits) const { return (aflags_ & bits) != 0; }
 private:
  unsigned long aflags_ = 0;
};

// Parts of an object a change concerns, and the change messages.
using PartID = unsigned long;
using RefMessage = unsigned int;
inline constexpr PartID PART_TOPO = 0x1, PART_GEOM = 0x2, PART_TEXMAP = 0x4, PART_MTL = 0x8, PART_SELECT = 0x10,
                        PART_VERTCOLOR = 0x80;
inline constexpr PartID PART_ALL = 0x800037FF;
inline constexpr RefMessage REFMSG_CHANGE = 0x50;
inline constexpr RefMessage REFMSG_BEGIN_EDIT = 0x90;
inline constexpr RefMessage REFMSG_END_EDIT = 0xA0;
inline constexpr RefMessage REFMSG_SUBANIM_STRUCTURE_CHANGED = 0x102;

enum RefResult { REF_FAIL = 0, REF_SUCCEED = 1, REF_DONTCARE = 2, REF_STOP = 3 };

class ReferenceMaker : public Animatable {
 public:
  // Frees an object the caller owns (a conversion's result); never called
  // on one the scene holds.
  virtual void DeleteMe();
  // Called by a target this maker depends on while the target is destroyed:
  // the maker drops every pointer it keeps to it.
  virtual void TargetDeleted(ReferenceTarget*) {}
  // The references the maker holds.
  virtual int NumRefs() { return 0; }
  virtual ReferenceTarget* GetReference(int) { return nullptr; }
  // Makes target reference i; the maker becomes a dependent of the target
  // and stops depending on the one it replaces.
  void ReplaceReference(int i, ReferenceTarget* target);
  // A target the maker references changed; REF_SUCCEED passes the message
  // on to the maker's own dependents.
  virtual RefResult NotifyRefChanged(const Interval& changeInt, ReferenceTarget* target, PartID& partID,
                                     RefMessage message, bool propagate) {
    (void)changeInt, (void)target, (void)partID, (void)message, (void)propagate;
    return REF_SUCCEED;
  }
 protected:
  virtual void SetReference(int, ReferenceTarget*) {}
};

class RemapDir;

class ReferenceTarget : public ReferenceMaker {
 public:
  ~ReferenceTarget() override;
  // Tells the dependents that the target changed (each passes it on when
  // it answers REF_SUCCEED); the stand-in keeps the (part, message) pairs
  // it was sent.
  void NotifyDependents(Interval changeInt, PartID part, RefMessage message);
  std::vector<std::pair<PartID, RefMessage>> notified;
  // A copy whose references are cloned through the remap directory; null
  // for a class that cannot be copied.
  virtual ReferenceTarget* Clone(RemapDir& remap) {
    (void)remap;
    return nullptr;
  }
  // Calls proc for each maker that references this target and, unless
  // proc answers DEP_ENUM_SKIP for it, for the makers that reference that
  // one in turn (each maker once), until proc halts.
  int DoEnumDependents(DependentEnumProc* proc);
  void AddDependent(ReferenceMaker* maker);
  void RemoveDependent(ReferenceMaker* maker);
 private:
  std::vector<ReferenceMaker*> dependents_;
};

class BaseObject : public ReferenceTarget {
 public:
  // The object's name, localised.
  virtual const MCHAR* GetObjectName() { return L"Object"; }
};

// The object's channels, by number, as their validities are kept.
inline constexpr int TOPO_CHAN_NUM = 0, GEOM_CHAN_NUM = 1, TEXMAP_CHAN_NUM = 2, MTL_CHAN_NUM = 3, SELECT_CHAN_NUM = 4,
                     SUBSEL_TYPE_CHAN_NUM = 5, DISP_ATTRIB_CHAN_NUM = 6, VERT_COLOR_CHAN_NUM = 7, NUM_OBJ_CHANS = 11;
inline constexpr unsigned long OBJECT_LOCKED = 0x08000000;

class Object : public BaseObject {
 public:
  virtual int CanConvertToType(Class_ID id) { return id == ClassID(); }
  virtual bool IsSubClassOf(Class_ID id) { return id == ClassID(); }
  // The validity of a channel (every channel starts valid for ever).
  Interval ChannelValidity(TimeValue, int channel) const {
    return channel >= 0 && channel < NUM_OBJ_CHANS ? validity_[channel] : NEVER;
  }
  void SetChannelValidity(int channel, Interval v) {
    if (channel >= 0 && channel < NUM_OBJ_CHANS) validity_[channel] = v;
  }
  // Narrows a channel's validity to v.
  void UpdateValidity(int channel, Interval v) {
    if (channel >= 0 && channel < NUM_OBJ_CHANS) validity_[channel] &= v;
  }
  // An object the pipeline locks may not be changed in place.
  void LockObject() { objectFlags_ |= OBJECT_LOCKED; }
  void UnlockObject() { objectFlags_ &= ~OBJECT_LOCKED; }
  bool IsObjectLocked() const { return (objectFlags_ & OBJECT_LOCKED) != 0; }
  // This object when it is of the class, else a new object the caller owns,
  // or null.
  virtual Object* ConvertToType(TimeValue t, Class_ID id);
  // The object below every modifier.
  virtual Object* FindBaseObject() { return this; }
  virtual int IsShapeObject() { return 0; }
 private:
  Interval validity_[NUM_OBJ_CHANS] = {FOREVER, FOREVER, FOREVER, FOREVER, FOREVER, FOREVER,
                                       FOREVER, FOREVER, FOREVER, FOREVER, FOREVER};
  unsigned long objectFlags_ = 0;
};

class GeomObject : public Object {
 public:
  SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
};

class TriObject : public GeomObject {
 public:
  Class_ID ClassID() override { return triObjectClassID; }
  bool IsSubClassOf(Class_ID id) override { return id == triObjectClassID; }
  const MCHAR* GetObjectName() override { return L"Mesh"; }
  Object* ConvertToType(TimeValue t, Class_ID id) override;
  Mesh& GetMesh() { return mesh; }
  Mesh mesh;
};
// A new triangle-mesh object the caller owns.
TriObject* CreateNewTriObject();

// An editable mesh: a triangle mesh of its own class.
class EditTriObject : public TriObject {
 public:
  Class_ID ClassID() override { return EDITTRIOBJ_CLASS_ID; }
  bool IsSubClassOf(Class_ID id) override { return id == triObjectClassID || id == EDITTRIOBJ_CLASS_ID; }
  int CanConvertToType(Class_ID id) override { return id == triObjectClassID || id == EDITTRIOBJ_CLASS_ID; }
  Object* ConvertToType(TimeValue t, Class_ID id) override;
};

// A polygon mesh: faces of any size, each with a smoothing group and a
// material id, triangulated as fans when it converts to a triangle mesh.
class PolyObject : public GeomObject {
 public:
  struct Polygon {
    std::vector<int> corners;
    unsigned int smGroup = 0;
    unsigned short matId = 0;
  };
  Class_ID ClassID() override { return polyObjectClassID; }
  const MCHAR* GetObjectName() override { return L"Editable Poly"; }
  int CanConvertToType(Class_ID id) override { return id == polyObjectClassID || id == triObjectClassID; }
  Object* ConvertToType(TimeValue t, Class_ID id) override;
  std::vector<Point3> verts;
  std::vector<Polygon> polygons;
};

// A spline shape: a list of knots.
class SplineShape : public Object {
 public:
  Class_ID ClassID() override { return splineShapeClassID; }
  SClass_ID SuperClassID() override { return SHAPE_CLASS_ID; }
  const MCHAR* GetObjectName() override { return L"Line"; }
  int IsShapeObject() override { return 1; }
  int NumVerts() const { return static_cast<int>(knots.size()); }
  std::vector<Point3> knots;
  bool closed = false;
};

// Helpers, lights and cameras alike: nothing to convert.
class HelperObject : public Object {
 public:
  explicit HelperObject(Class_ID id = dummyClassID) : id_(id) {}
  Class_ID ClassID() override { return id_; }
  SClass_ID SuperClassID() override { return HELPER_CLASS_ID; }
  const MCHAR* GetObjectName() override { return L"Dummy"; }
 private:
  Class_ID id_;
};

// A dummy helper: a box between two corners.
class DummyObject : public HelperObject {
 public:
  void SetBox(const Box3& b) { box = b; }
  Box3 box;
};

// Channels of an object a modifier changes.
using ChannelMask = unsigned int;
inline constexpr ChannelMask TOPO_CHANNEL = 0x1, GEOM_CHANNEL = 0x2, SELECT_CHANNEL = 0x10,
                             SUBSEL_TYPE_CHANNEL = 0x20, MTL_CHANNEL = 0x8;

class ModContext {
 public:
  int id = 0;
  // The modifier's data for this context; the derived object that holds
  // the context deletes it.
  LocalModData* localData = nullptr;
};

class ModContextEnumProc {
 public:
  virtual ~ModContextEnumProc() = default;
  // FALSE stops the enumeration.
  virtual BOOL proc(ModContext* mc) = 0;
};

struct ObjectState {
  Object* obj = nullptr;
};

// Saving and loading of a scene file: a loader runs the post-load
// callbacks registered while it read, once the whole file is in.
enum IOResult { IO_OK = 0, IO_END = 1, IO_ERROR = 2 };
class ILoad;
class PostLoadCallback {
 public:
  virtual ~PostLoadCallback() = default;
  // Called once; the callback frees itself when it is done.
  virtual void proc(ILoad* iload) = 0;
};
class ISave {};
class ILoad {
 public:
  ILoad() = default;
  // Callbacks never run are freed.
  ~ILoad();
  ILoad(const ILoad&) = delete;
  ILoad& operator=(const ILoad&) = delete;
  void RegisterPostLoadCallback(PostLoadCallback* callback);
  // The host: the file is read; runs the callbacks in their order.
  void FinishLoad();
 private:
  std::vector<PostLoadCallback*> callbacks_;
};

// The copies made by one clone operation: a target referenced twice is
// copied once.
class RemapDir {
 public:
  ReferenceTarget* CloneRef(ReferenceTarget* from);
 private:
  std::vector<std::pair<ReferenceTarget*, ReferenceTarget*>> copies_;
};

using IObjParam = Interface;

// A modifier. The stand-in's own modifiers move every vertex by an offset
// (a deformation) and declare their input class and whether they depend
// on the topology of their input; plug-in modifiers derive and replace
// the operations of the pipeline.
class Modifier : public BaseObject {
 public:
  Modifier(std::wstring name, Class_ID input, bool topology) : name_(std::move(name)), input_(input), topology_(topology) {}
  Class_ID ClassID() override { return Class_ID(0x7a3c0001, 0x10); }
  SClass_ID SuperClassID() override { return OSM_CLASS_ID; }
  void GetClassName(MSTR& name) override { name = name_.c_str(); }
  virtual Class_ID InputType() { return input_; }
  virtual bool DependOnTopology(ModContext&) { return topology_; }
  // A deformation changes the geometry, one that depends on the topology
  // the topology as well, unless the channels were given.
  virtual ChannelMask ChannelsChanged() { return channels != 0 ? channels : topology_ ? TOPO_CHANNEL | GEOM_CHANNEL : GEOM_CHANNEL; }
  virtual ChannelMask ChannelsUsed() { return ChannelsChanged(); }
  ChannelMask channels = 0;
  // How long the modifier's own effect holds from t.
  virtual Interval LocalValidity(TimeValue) { return FOREVER; }
  // Modifies the object of the state for one context; the object may be
  // replaced by another (which the pipeline then owns). The stand-in's
  // modifiers move the vertices of a triangle mesh.
  virtual void ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode* node);
  // Something below the modifier in a stack changed.
  virtual void NotifyInputChanged(const Interval& changeInt, PartID partID, RefMessage message, ModContext* mc) {
    (void)changeInt, (void)partID, (void)message, (void)mc;
  }
  // The command panel shows or hides the modifier's parameters.
  virtual void BeginEditParams(IObjParam* ip, unsigned long flags, Animatable* prev) { (void)ip, (void)flags, (void)prev; }
  virtual void EndEditParams(IObjParam* ip, unsigned long flags, Animatable* next) { (void)ip, (void)flags, (void)next; }
  virtual IOResult Save(ISave*) { return IO_OK; }
  virtual IOResult Load(ILoad*) { return IO_OK; }
  // What a clone copies of the base modifier.
  void BaseClone(ReferenceTarget* from, ReferenceTarget* to, RemapDir& remap) { (void)from, (void)to, (void)remap; }
  // The input object changed in place.
  virtual void ModifyObject(Mesh& mesh);
 protected:
  // A plug-in modifier.
  Modifier() : Modifier(L"", defObjectClassID, false) {}
 public:
  // Calls proc for the context of each application of the modifier, in
  // the order the derived objects took it, until it answers FALSE.
  void EnumModContexts(ModContextEnumProc* proc);
  Point3 offset;
 private:
  std::wstring name_;
  Class_ID input_;
  bool topology_;
};

// A derived object: a base object under a stack of modifiers, the first
// modifier the last applied.
class IDerivedObject : public Object {
 public:
  explicit IDerivedObject(Object* base);
  ~IDerivedObject() override;
  Class_ID ClassID() override { return derivObjClassID; }
  SClass_ID SuperClassID() override { return GEN_DERIVOB_CLASS_ID; }
  int CanConvertToType(Class_ID id) override { return base_ != nullptr && base_->CanConvertToType(id); }
  Object* ConvertToType(TimeValue t, Class_ID id) override;
  Object* FindBaseObject() override { return base_ != nullptr ? base_->FindBaseObject() : nullptr; }
  Object* GetObjRef() { return base_; }
  int NumModifiers() const { return static_cast<int>(modifiers_.size()); }
  Modifier* GetModifier(int i) { return modifiers_[static_cast<std::size_t>(i)]; }
  ModContext* GetModContext(int i) { return &contexts_[static_cast<std::size_t>(i)]; }
  // Adds a modifier at the top of the stack.
  void AddModifier(Modifier* modifier);
  // Removes modifier i from the stack (an undo step while holding).
  void DeleteModifier(int i);
  // Puts another object below the stack (an undo step while holding).
  void ReferenceObject(Object* object);
  // The base object with every modifier applied, from the last up, as a
  // new triangle mesh the caller owns; null when no mesh comes out. An
  // object that is not a mesh goes up the stack as it is.
  TriObject* Evaluate(TimeValue t, INode* node = nullptr);
  void TargetDeleted(ReferenceTarget* target) override;
  // A change of the base object or of a modifier reaches the modifiers
  // above it (edits of a modifier's panel stay its own).
  RefResult NotifyRefChanged(const Interval& changeInt, ReferenceTarget* target, PartID& partID, RefMessage message,
                             bool propagate) override;
 private:
  Object* base_;
  std::vector<Modifier*> modifiers_;
  std::vector<ModContext> contexts_;
};

class INode : public ReferenceTarget {
 public:
  INode() = default;
  ~INode() override;
  Class_ID ClassID() override { return Class_ID(0x0001, 0); }
  SClass_ID SuperClassID() override { return BASENODE_CLASS_ID; }
  // The node depends on its object.
  void TargetDeleted(ReferenceTarget* target) override;

  const MCHAR* GetName() { return name_.c_str(); }
  void SetName(const MCHAR* name) { name_ = name ? name : L""; }
  int IsRootNode() { return parent_ == nullptr; }
  INode* GetParentNode() { return parent_; }
  int NumberOfChildren() { return static_cast<int>(children_.size()); }
  INode* GetChildNode(int i) { return children_[static_cast<std::size_t>(i)]; }
  // Makes child a child of this node; world transforms are kept.
  void AttachChild(INode* child, int keepTM = 1);
  // Takes the node out of its parent (the node stays the interface's).
  void Detach();
  int IsGroupHead() { return groupHead_; }
  void SetGroupHead(bool on) { groupHead_ = on; }
  int IsGroupHeadOpen() { return groupHeadOpen_; }
  void SetGroupHeadOpen(bool on) { groupHeadOpen_ = on; }
  int IsGroupMember() { return groupMember_; }
  void SetGroupMember(bool on) { groupMember_ = on; }
  int IsGroupMemberOpen() { return groupMemberOpen_; }
  void SetGroupMemberOpen(bool on) { groupMemberOpen_ = on; }
  int IsHidden() { return hidden_; }
  void Hide(bool on) { hidden_ = on; }
  int Selected() { return selected_; }
  void Select(bool on) { selected_ = on; }
  std::uint32_t GetWireColor() { return wireColor_; }
  void SetWireColor(std::uint32_t rgb) { wireColor_ = rgb; }
  Mtl* GetMtl() { return mtl_; }
  void SetMtl(Mtl* mtl) { mtl_ = mtl; }

  // User properties: "key = value" lines ending in "\r\n". Setting a key
  // replaces its line or appends one; reading answers FALSE for a missing
  // key or a value that does not parse.
  MSTR GetUserPropBuffer() const { return userProps_; }
  void SetUserPropBuffer(const MSTR& buffer) { userProps_ = buffer.str(); }
  void SetUserPropFloat(const MCHAR* key, float value);
  void SetUserPropInt(const MCHAR* key, int value);
  BOOL GetUserPropFloat(const MCHAR* key, float& value) const;
  BOOL GetUserPropInt(const MCHAR* key, int& value) const;

  Object* GetObjectRef() { return object_; }
  // An undo step while holding; the node becomes a dependent of the object.
  void SetObjectRef(Object* object);
  // The object with the whole modifier stack applied; the node keeps the
  // result until the next evaluation.
  const ObjectState& EvalWorldState(TimeValue t, bool evalHidden = true);

  Matrix3 GetNodeTM(TimeValue) { return nodeTM_; }
  void SetNodeTM(TimeValue, const Matrix3& tm) { nodeTM_ = tm; }
  void SetObjOffset(const Matrix3& tm) { offset_ = tm; }
  Matrix3 GetObjOffset() const { return offset_; }
  // The offset, then the node transform.
  Matrix3 GetObjectTM(TimeValue t) { return offset_ * GetNodeTM(t); }
  Matrix3 GetObjTMAfterWSM(TimeValue t) { return GetObjectTM(t); }

 private:
  std::wstring name_;
  std::wstring userProps_;
  INode* parent_ = nullptr;
  std::vector<INode*> children_;
  bool groupHead_ = false, hidden_ = false, selected_ = false;
  bool groupHeadOpen_ = false, groupMember_ = false, groupMemberOpen_ = false;
  std::uint32_t wireColor_ = 0;
  Mtl* mtl_ = nullptr;
  Object* object_ = nullptr;
  Matrix3 nodeTM_, offset_;
  ObjectState state_;
  std::unique_ptr<Object> evaluated_;
};

// The walk down a node's geometry pipeline: each modifier of each derived
// object from the top (with the derived object and the modifier's index),
// then the base object (without a derived object).
inline constexpr int PIPE_ENUM_CONTINUE = 0;
inline constexpr int PIPE_ENUM_STOP = 1;
class GeomPipelineEnumProc {
 public:
  virtual ~GeomPipelineEnumProc() = default;
  virtual int proc(ReferenceTarget* object, IDerivedObject* derObj, int index) = 0;
};
// PIPE_ENUM_STOP when the procedure stopped the walk.
int EnumGeomPipeline(GeomPipelineEnumProc* proc, ReferenceTarget* start, bool includeEmptyDOs = false);

class MtlBaseLib {
 public:
  int Count() const { return count; }
  int count = 0;
};

// The folders searched for bitmaps.
class BitmapManager {
 public:
  int GetMapDirCount() const { return static_cast<int>(folders.size()); }
  const MCHAR* GetMapDir(int i) const { return folders[static_cast<std::size_t>(i)].c_str(); }
  std::vector<std::wstring> folders;
};
extern BitmapManager* TheManager;

// The core interface: the scene and the session state the plug-ins read.
class Interface {
 public:
  Interface();
  ~Interface();
  Interface(const Interface&) = delete;
  Interface& operator=(const Interface&) = delete;

  TimeValue GetTime() const { return time_; }
  void SetTime(TimeValue t) { time_ = t; }
  INode* GetRootNode() { return root_; }
  // The folder of the current scene file, empty without one.
  MSTR GetCurFilePath() const { return curFilePath_; }
  void SetCurFilePath(const MCHAR* path) { curFilePath_ = path ? path : L""; }
  MtlBaseLib* GetSceneMtls() { return &sceneMtls_; }

  // The scene: every thing made here is owned by the interface.
  INode* CreateNode(INode* parent, const MCHAR* name);
  template <typename T, typename... Args>
  T* Make(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = owned.get();
    things_.push_back(std::move(owned));
    return raw;
  }
  // A new node at the root showing the object, which the interface takes
  // over (an undo step while holding).
  INode* CreateObjectNode(Object* object);
  // The interface takes over an object made by the caller.
  void Adopt(Animatable* thing);
  // Empties the scene; the root stays.
  void Reset();

  // ---- the user interface (max_ui.cpp)
  HWND GetMAXHWnd();
  // A rollup page of the Utilities panel made from a dialog template of
  // the module; its window.
  HWND AddRollupPage(HINSTANCE instance, const MCHAR* dialog, DLGPROC proc, const MCHAR* title, LPARAM param = 0,
                     DWORD flags = 0, int category = ROLLUP_CAT_STANDARD);
  void DeleteRollupPage(HWND page);
  int GetSelNodeCount();
  INode* GetSelNode(int i);
  // Selects the node; with clearSel every other node is deselected.
  void SelectNode(INode* node, int clearSel = 1);
  void SetPickMode(class PickModeCallback* mode);
  void ClearPickMode();
  class PickModeCallback* GetPickMode() { return pickMode_; }
  // The node under the cursor that passes the filter, or null.
  INode* PickNode(HWND hwnd, struct IPoint2 point, class PickNodeCallback* filter);
  void SetPickCandidate(INode* node) { pickCandidate_ = node; }
  BOOL DoHitByNameDialog(class HitByNameDlgCallback* callback);
  void ForceCompleteRedraw(BOOL doDisabled = TRUE) { (void)doDisabled, ++redraws_; }
  int Redraws() const { return redraws_; }
  void ViewportZoomExtents(BOOL all, BOOL selOnly) { (void)all, (void)selOnly, ++redraws_; }
  BOOL CheckForSave();
  BOOL LoadFromFile(const MCHAR* path, BOOL refresh = TRUE);
  BOOL SaveToFile(const MCHAR* path, BOOL clearNeedSaveFlag = TRUE, BOOL useNewFile = TRUE);
  void FileReset(BOOL noPrompt = FALSE);
  // The host's file-open and save-as commands.
  void FileOpen();
  void FileSaveAs();
  // The full path of the current scene file, empty without one.
  MSTR GetCurFilePathName() const { return curFileName_; }
  void SetCurFilePathName(const MCHAR* path) { curFileName_ = path ? path : L""; }

 private:
  TimeValue time_ = 0;
  std::wstring curFilePath_;
  MtlBaseLib sceneMtls_;
  std::vector<std::unique_ptr<Animatable>> things_;
  INode* root_ = nullptr;
  std::wstring curFileName_;
  class PickModeCallback* pickMode_ = nullptr;
  INode* pickCandidate_ = nullptr;
  int redraws_ = 0;
};

// The host's interface; the test host makes one for the life of the
// process.
Interface* GetCOREInterface();

// The undo system: changes made while holding are kept as one entry
// under the name Accept gives them.
class Hold {
 public:
  void Begin() { ++depth_; }
  int Holding() const { return depth_ > 0 && suspended_ == 0; }
  void Put(std::function<void()> undo) {
    if (Holding()) pending_.push_back(std::move(undo));
  }
  // Ends the outermost hold with one entry of the name.
  void Accept(const MCHAR* name);
  void Cancel();
  // The names of the entries, the latest last.
  std::vector<std::wstring> EntryNames() const;
  // Undoes the latest entry; false without one.
  bool Undo();
  void Clear();
  // While suspended nothing is held.
  void Suspend() { ++suspended_; }
  void Resume() {
    if (suspended_ > 0) --suspended_;
  }
  bool IsSuspended() const { return suspended_ > 0; }
 private:
  struct Entry {
    std::wstring name;
    std::vector<std::function<void()>> undo;
  };
  int depth_ = 0;
  int suspended_ = 0;
  std::vector<std::function<void()>> pending_;
  std::vector<Entry> entries_;
};
extern Hold theHold;

class ClassDesc {
 public:
  virtual ~ClassDesc() = default;
  virtual int IsPublic() = 0;
  virtual void* Create(bool loading = false) = 0;
  virtual const MCHAR* ClassName() = 0;
  virtual SClass_ID SuperClassID() = 0;
  virtual Class_ID ClassID() = 0;
  virtual const MCHAR* Category() = 0;
};

// The SDK version a plug-in is built for: release, API and SDK revision.
inline constexpr unsigned long MAX_RELEASE = 25000;
inline constexpr unsigned long MAX_API_NUM = 62;
inline constexpr unsigned long MAX_SDK_REV = 0;
inline constexpr unsigned long VERSION_3DSMAX = (MAX_RELEASE << 16) + (MAX_API_NUM << 8) + MAX_SDK_REV;
