// The tag catalogue and tag templates. CTags holds the tags a template may
// use - name, identity, data type, flags, display texts and the callback
// that gives the value - and fills templates: ProcessText replaces the tags
// of a text, Scan walks them one by one, and the edit-control forms
// replace them in a text control through its selection. Libraries derive
// their own catalogue, register their tags in InitTags and answer
// UpdateTags.
//
// A template is wide text; a tag is "<name>" or "<name(p1(p2))>", without
// case, blanks inside ignored. "<tagifexist>" ... "</tagifexist>" (or
// "<tagendifexist>") keeps its block only when a tag inside it was
// replaced by a non-empty value; blocks nest.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/win32/geometry.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/xstring.h"
#include "qorltools/services/tag_values.h"

// A tag's identity: two four-character codes.
struct CTagID {
  uint32_t id = 0;
  uint32_t tagClass = 0;
  bool operator==(const CTagID& other) const { return id == other.id && tagClass == other.tagClass; }
};

template <>
struct CHashMethods<CTagID> {
  static unsigned int HashKey(const CTagID& key) { return XHashMethods64<uint32_t>::HashValue(key.id) + key.tagClass; }
  static bool CompareKeys(const CTagID& a, const CTagID& b) { return a == b; }
};

class CTagInfo {
 public:
  using Callback = int (*)(const CTagInfo& info, CTagValue& value, _TAGDATA_INFO type);

  unsigned int GetTagID() const { return m_id; }
  unsigned int GetTagClass() const { return m_class; }
  unsigned int GetTagFlags() const { return m_flags; }
  _TAGDATA_INFO GetTagDataType() const { return m_flags & 0xFFFFFF; }
  const CXTString<wchar_t>& GetTagName() const { return m_name; }
  // The string of the friendly-name id, else the narrow friendly text.
  CXTString<wchar_t> GetTagFriendlyName() const;
  // The class-name string; empty without one.
  CXTString<wchar_t> GetClassNameW() const;
  unsigned int GetClassNameID() const { return m_classNameId; }
  const CXTString<wchar_t>& GetParameters() const { return m_parameters; }
  void SetParameters(const CXTString<wchar_t>& parameters) { m_parameters = parameters; }
  void* GetCallbackData() const { return m_callbackData; }
  // Clears every field.
  void Init() { *this = CTagInfo(); }

 private:
  friend class CTags;
  unsigned int m_id = 0;
  unsigned int m_class = 0;
  CXTString<wchar_t> m_name;
  const char* m_friendlyText = nullptr;
  unsigned int m_flags = 0;
  unsigned int m_friendlyId = 0;
  unsigned int m_classNameId = 0xFFFFFFFFu;
  void* m_callbackData = nullptr;
  Callback m_callback = nullptr;
  CXTString<wchar_t> m_parameters;
};

// A pop-up menu built by DoPopupMenu: entries (an id from 0xC000) and
// sub-menus (id 0 with entries of their own), each list in the order of
// its text.
struct TagMenuItem {
  CXTString<wchar_t> text;
  unsigned int id = 0;
  std::vector<TagMenuItem> items;
};

// Shows a menu at a point and gives the chosen id, 0 for none. The window
// framework's InstallTagMenuTracker sets the tracker of its menus, and the
// programs call it at start-up (TessarinApp, the 3ds Max plug-in); tests
// may set one of their own. Without one nothing is chosen.
using TagMenuTracker = unsigned int (*)(const TagMenuItem& menu, const POINT& at);
void SetTagMenuTracker(TagMenuTracker tracker);

// What the edit-control forms need of a text control: its text, and the
// replacement of a range through its selection.
class ITagEditControl {
 public:
  virtual ~ITagEditControl() = default;
  virtual bool HasWindow() const = 0;
  virtual CXTString<wchar_t> GetText() const = 0;
  virtual void SetSel(int start, int end) = 0;
  // Replaces the selection, without undo.
  virtual void ReplaceSel(const CXTString<wchar_t>& text) = 0;
};

// The most replacements of one ProcessText pass: a value that reproduces
// its own tag would otherwise expand without end.
inline constexpr int kMaxTagReplacements = 4096;

class CTags {
 public:
  // The caller's context, handed to UpdateTags: the mode word (templates
  // are filled only in mode 1; it is also the conversion code the tag
  // values take) and the context bag that tells the tags what they speak
  // of: 'SCEN' the scene and 'NODE' a node (pointers), 'MODE' which nodes
  // the node tags count (kTagContextMode, kTagContextScene, kTagContextNode).
  struct CTagContext {
    unsigned int mode = 1;
    CCustomData data;
  };
  static constexpr unsigned int kTagContextMode = FCC("MODE");
  static constexpr unsigned int kTagContextScene = FCC("SCEN");
  static constexpr unsigned int kTagContextNode = FCC("NODE");

  CTags();
  CTags(const CTags& other);
  CTags& operator=(const CTags& other);
  virtual ~CTags();

  // Inserts the built-in conditional tags into an empty catalogue and
  // fills the parameter map once. Subclasses call it first.
  virtual void InitTags();
  // A menu of the catalogue at point; the text of the chosen entry, empty
  // (and *cancelled 1) when nothing is chosen. flags: 1 writable mode
  // (only re-importable tags), 2 adds "No criteria", 4 "Add all tags", 8
  // "Add all tags that can be re-imported".
  virtual CXTString<wchar_t> DoPopupMenu(const POINT& point, unsigned int flags, CHashTable<unsigned int>* excludedIds,
                                         CHashTable<unsigned int>* onlyIds,
                                         CHashTable<unsigned int>* excludedParameterTypes, int* cancelled) const;
  // Fills value for one tag; false when it has none.
  virtual bool UpdateTags(const CTagContext& context, const CTagInfo& info, CTagValue& value) = 0;

  // Adds or replaces the tag of that name (lower-cased).
  void InsertTag(const CXTString<wchar_t>& name, unsigned int flags, unsigned int tagClass, unsigned int tagId,
                 unsigned int friendlyNameId, unsigned int classNameId, CTagInfo::Callback callback = nullptr,
                 void* callbackData = nullptr);
  void InsertTag(const CXTString<wchar_t>& name, unsigned int flags, unsigned int tagClass, unsigned int tagId,
                 const char* friendlyName, unsigned int classNameId, CTagInfo::Callback callback = nullptr,
                 void* callbackData = nullptr);
  void RemoveTag(const CXTString<wchar_t>& name);
  void RemoveTagByClass(unsigned int tagClass);

  // The entry of a tag text (any case, blanks, parameters) with its
  // parameters; 0 when unknown.
  int GetTagInfo(const CXTString<wchar_t>& text, CTagInfo& info) const;
  unsigned int GetTagID(const CXTString<wchar_t>& text, unsigned int& tagClass) const;
  CXTString<wchar_t> GetTagName(unsigned int id, unsigned int tagClass) const;
  CXTString<wchar_t> GetTagFriendlyName(unsigned int id, unsigned int tagClass) const;
  CXTString<wchar_t> GetTagFriendlyName(const CXTString<wchar_t>& text) const;
  unsigned int GetTagFlags(unsigned int id, unsigned int tagClass) const;
  // The data type the tag gives after its parameters; 0 when unknown.
  _TAGDATA_INFO GetTagDataType(const CXTString<wchar_t>& text) const;
  bool IsTagValid(const CXTString<wchar_t>& text) const;
  bool CanCompareTag(const CXTString<wchar_t>& text) const;
  // Lower-cases tag and splits "<name(params)>" into "<name>" and
  // "(params)", blanks removed; params empty without "(".
  void ExtractParam(CXTString<wchar_t>& tag, CXTString<wchar_t>& params) const;

  // The walk over the tags in the name map's slot order; the index becomes
  // 0xFFFFFFFF after the last one (and is so at once when empty).
  unsigned int GetFirstTag() const;
  void GetNextTag(unsigned int& index, CXTString<wchar_t>& name, CTagInfo& info) const;
  // The entry's callback; 1 when it gave a value, which is then converted
  // with the tag's parameters to type (whatever the conversion gives).
  int GetDataFromTag(const CTagInfo& info, CTagValue& value, _TAGDATA_INFO type) const;
  bool IsInit() const { return m_names.GetCount() > 0; }
  int GetTagCount() const { return static_cast<int>(m_names.GetCount()); }

  // The application's catalogue; null keeps the current one.
  static CTags& GetApplicationTags();
  static void SetApplicationTags(CTags* tags);

  // Templates.
  void ProcessText(const CTagContext& context, CXTString<wchar_t>& text);
  void StartScan(const CXTString<wchar_t>& text);
  int Scan(CXTString<wchar_t>& tag, CTagInfo& info);
  void StartRTFScan();
  int RTFScan(ITagEditControl& control, CTagInfo& info);
  int SetRTFTag(ITagEditControl& control, CXTString<wchar_t>& value);
  void UpdateRTFTags(const CTagContext& context, ITagEditControl& control);

 private:
  // An open conditional block: where its "<tagifexist>" starts, and
  // whether a tag inside it was replaced by a non-empty value.
  struct TagIfInfo {
    int32_t start;
    uint8_t filled;
  };
  // One thread's walk over a text or a control.
  struct ScanState {
    std::vector<TagIfInfo> stack;
    CXTString<wchar_t> text;
    int position = 0;
    bool emptyReplacement = false;
    int selectionStart = -1;  // the tag selected in the control
  };
  using NameMap = CHashMap<CXTString<wchar_t>, const CXTString<wchar_t>&, CTagInfo>;
  using IdMap = CHashMap<CTagID, const CTagID&, CTagInfo>;

  void Insert(CTagInfo info);
  ScanState* ThreadScan(bool create);
  bool FindTag(const CXTString<wchar_t>& text, int from, int& start, int& end) const;
  void FillScanInfo(const CXTString<wchar_t>& tag, CTagInfo& info) const;

  NameMap m_names;
  IdMap m_ids;
  std::map<unsigned long long, std::unique_ptr<ScanState>> m_scans;
};
