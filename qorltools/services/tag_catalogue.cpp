#include "qorltools/services/tag_catalogue.h"

#include <algorithm>

#include "qorltools/runtime/fourcc.h"

namespace {

constexpr unsigned int kInitialSlots = 23;
constexpr unsigned int kFirstCommand = 0xC000;
constexpr int kMaxMenuDepth = 4;

// Texts of the catalogue's own string ids, for when the string tables lack
// them.
struct OwnText {
  unsigned int id;
  const wchar_t* text;
};
constexpr unsigned int kConditionalsClassId = 5325;
constexpr unsigned int kConditionalFriendlyId = 5326;
const OwnText kOwnTexts[] = {
    {kConditionalsClassId, L"Conditionals tags"},
    {kConditionalFriendlyId, L"Empty tag evaluation test"},
};

CXTString<wchar_t> TagString(unsigned int id) {
  for (const OwnText& own : kOwnTexts)
    if (own.id == id) return LoadResourceString(id, own.text);
  int count = 0;
  const _TagParametersList* rows = GetTagParameterRows(count);
  for (int i = 0; i < count; ++i) {
    if (rows[i].menuTextId == id) return LoadResourceString(id, rows[i].menuText);
    if (rows[i].exampleId == id) return LoadResourceString(id, rows[i].example);
  }
  return xLoadString(id);
}

CTags* g_applicationTags = nullptr;
TagMenuTracker g_tracker = nullptr;

// The catalogue in use before an application installs its own.
class CEmptyTags : public CTags {
 public:
  bool UpdateTags(const CTagContext&, const CTagInfo&, CTagValue&) override { return false; }
};

CXTString<wchar_t> WithoutBlanks(const CXTString<wchar_t>& text) {
  CXTString<wchar_t> out = text;
  out.Remove(L' ');
  out.Remove(L'\t');
  return out;
}

bool HasParameterRows(_TAGDATA_INFO type) {
  int count = 0;
  const _TagParametersList* rows = GetTagParameterRows(count);
  for (int i = 0; i < count; ++i)
    if (rows[i].appliesTo == type) return true;
  return false;
}

// The menu being built: entries in text order, and the text each command
// yields.
class MenuBuilder {
 public:
  MenuBuilder(unsigned int flags, CHashTable<unsigned int>* excludedTypes)
      : m_writable((flags & 1) != 0), m_excludedTypes(excludedTypes) {}

  TagMenuItem& SubMenu(TagMenuItem& parent, const CXTString<wchar_t>& text) {
    for (TagMenuItem& item : parent.items)
      if (item.id == 0 && item.text == text) return item;
    TagMenuItem sub;
    sub.text = text;
    return *Place(parent, std::move(sub));
  }

  void Entry(TagMenuItem& parent, const CXTString<wchar_t>& text, const CXTString<wchar_t>& yields, bool sorted = true) {
    TagMenuItem entry;
    entry.text = text;
    entry.id = kFirstCommand + static_cast<unsigned int>(m_yields.size());
    m_yields.push_back(yields);
    if (sorted) {
      Place(parent, std::move(entry));
    } else {
      parent.items.push_back(std::move(entry));
    }
  }

  // One entry per parameter that applies to type, yielding the tag with the
  // parameter at the next nesting level; a result with parameters of its
  // own gets a further sub-menu.
  void Parameters(TagMenuItem& menu, const CXTString<wchar_t>& name, const CXTString<wchar_t>& levels,
                  _TAGDATA_INFO type, int depth) {
    int count = 0;
    const _TagParametersList* rows = GetTagParameterRows(count);
    for (int i = 0; i < count; ++i) {
      const _TagParametersList& row = rows[i];
      const _TAGDATA_INFO result = row.resultFlags & 0xFFFFFF;
      if (row.appliesTo != type || (m_excludedTypes != nullptr && m_excludedTypes->IsFound(result)) ||
          (m_writable && (row.resultFlags & TAGFLAG_NOT_COMPARABLE) != 0))
        continue;
      CXTString<wchar_t> label = TagString(row.menuTextId);
      if (row.exampleId != 0) label += CXTString<wchar_t>(L" ") + TagString(row.exampleId);
      const CXTString<wchar_t> nested = Nest(levels, row.name);
      const bool deeper = depth < kMaxMenuDepth && HasParameterRows(result) && (row.resultFlags & TAGFLAG_NO_SUBMENU) == 0 &&
                          !(m_writable && (row.resultFlags & TAGFLAG_NO_SUBMENU_WRITABLE) != 0);
      if (deeper) {
        Parameters(SubMenu(menu, label), name, nested, result, depth + 1);
      } else {
        Entry(menu, label, name.Left(name.GetLength() - 1) + nested + L">");
      }
    }
  }

  bool Writable() const { return m_writable; }
  const CXTString<wchar_t>* Yield(unsigned int id) const {
    const unsigned int index = id - kFirstCommand;
    return id >= kFirstCommand && index < m_yields.size() ? &m_yields[index] : nullptr;
  }

 private:
  // "(a(b))" with c at its innermost level: "(a(b(c)))".
  static CXTString<wchar_t> Nest(const CXTString<wchar_t>& levels, const wchar_t* name) {
    int depth = 0;
    while (depth < levels.GetLength() && levels[levels.GetLength() - 1 - depth] == L')') ++depth;
    return levels.Left(levels.GetLength() - depth) + L"(" + name + L")" + levels.Right(depth);
  }

  static TagMenuItem* Place(TagMenuItem& parent, TagMenuItem item) {
    auto at = std::upper_bound(parent.items.begin(), parent.items.end(), item, [](const TagMenuItem& a, const TagMenuItem& b) {
      return a.text.CompareNoCase(b.text) < 0;
    });
    return &*parent.items.insert(at, std::move(item));
  }

  bool m_writable;
  CHashTable<unsigned int>* m_excludedTypes;
  std::vector<CXTString<wchar_t>> m_yields;
};

}  // namespace

CXTString<wchar_t> CTagInfo::GetTagFriendlyName() const {
  if (m_friendlyId != 0) return TagString(m_friendlyId);
  return m_friendlyText != nullptr ? CXTString<wchar_t>(XCA2W(m_friendlyText)) : CXTString<wchar_t>();
}

CXTString<wchar_t> CTagInfo::GetClassNameW() const {
  return m_classNameId == 0xFFFFFFFFu ? CXTString<wchar_t>() : TagString(m_classNameId);
}

void SetTagMenuTracker(TagMenuTracker tracker) { g_tracker = tracker; }

CTags::CTags() : m_names(kInitialSlots), m_ids(kInitialSlots) {}

CTags::CTags(const CTags& other) : m_names(other.m_names), m_ids(other.m_ids) {
  for (const auto& [thread, state] : other.m_scans) m_scans[thread] = std::make_unique<ScanState>(*state);
}

CTags& CTags::operator=(const CTags& other) {
  if (this != &other) {
    m_names = other.m_names;
    m_ids = other.m_ids;
    m_scans.clear();
    for (const auto& [thread, state] : other.m_scans) m_scans[thread] = std::make_unique<ScanState>(*state);
  }
  return *this;
}

CTags::~CTags() = default;

void CTags::InitTags() {
  if (!IsInit()) {
    InsertTag(L"<tagifexist>", TAGFLAG_NOT_COMPARABLE, FCC("TAGC"), FCC("IFNE"), kConditionalFriendlyId,
              kConditionalsClassId);
    InsertTag(L"</tagifexist>", TAGFLAG_NOT_COMPARABLE, FCC("TAGC"), FCC("EINE"), kConditionalFriendlyId,
              kConditionalsClassId);
  }
}

void CTags::Insert(CTagInfo info) {
  info.m_name.MakeLower();
  // A name that moves to another identity leaves its old one.
  if (const CTagInfo* old = m_names.Find(info.m_name)) m_ids.Remove(CTagID{old->m_id, old->m_class});
  m_names.Insert(info.m_name, info);
  m_ids.Insert(CTagID{info.m_id, info.m_class}, info);
}

void CTags::InsertTag(const CXTString<wchar_t>& name, unsigned int flags, unsigned int tagClass, unsigned int tagId,
                      unsigned int friendlyNameId, unsigned int classNameId, CTagInfo::Callback callback,
                      void* callbackData) {
  CTagInfo info;
  info.m_name = name;
  info.m_flags = flags;
  info.m_class = tagClass;
  info.m_id = tagId;
  info.m_friendlyId = friendlyNameId;
  info.m_classNameId = classNameId;
  info.m_callback = callback;
  info.m_callbackData = callbackData;
  Insert(info);
}

void CTags::InsertTag(const CXTString<wchar_t>& name, unsigned int flags, unsigned int tagClass, unsigned int tagId,
                      const char* friendlyName, unsigned int classNameId, CTagInfo::Callback callback,
                      void* callbackData) {
  InsertTag(name, flags, tagClass, tagId, 0u, classNameId, callback, callbackData);
  CXTString<wchar_t> key = name;
  key.MakeLower();
  m_names.Find(key)->m_friendlyText = friendlyName;
  const CTagInfo* info = m_names.Find(key);
  m_ids.Find(CTagID{info->m_id, info->m_class})->m_friendlyText = friendlyName;
}

void CTags::RemoveTag(const CXTString<wchar_t>& name) {
  CXTString<wchar_t> key = name;
  key.MakeLower();
  if (const CTagInfo* info = m_names.Find(key)) {
    m_ids.Remove(CTagID{info->m_id, info->m_class});
    m_names.Remove(key);
  }
}

void CTags::RemoveTagByClass(unsigned int tagClass) {
  std::vector<CXTString<wchar_t>> names;
  for (unsigned int pos = m_names.GetFirst(); pos != kHashEndPosition;) {
    CTagInfo info;
    const CXTString<wchar_t> name = m_names.GetNext(pos, info);
    if (info.m_class == tagClass) names.push_back(name);
  }
  for (const CXTString<wchar_t>& name : names) RemoveTag(name);
}

void CTags::ExtractParam(CXTString<wchar_t>& tag, CXTString<wchar_t>& params) const {
  tag.MakeLower();
  const int open = tag.Find(L'(');
  if (open < 0) {
    params.Empty();
    return;
  }
  params = WithoutBlanks(tag.Mid(open, tag.GetLength() - 1 - open));
  tag = WithoutBlanks(tag.Left(open) + L">");
}

int CTags::GetTagInfo(const CXTString<wchar_t>& text, CTagInfo& info) const {
  CXTString<wchar_t> name = text;
  CXTString<wchar_t> params;
  ExtractParam(name, params);
  const CTagInfo* found = m_names.Find(WithoutBlanks(name));
  if (found == nullptr) return 0;
  info = *found;
  info.m_parameters = params;
  return 1;
}

unsigned int CTags::GetTagID(const CXTString<wchar_t>& text, unsigned int& tagClass) const {
  CTagInfo info;
  if (!GetTagInfo(text, info)) {
    tagClass = 0;
    return 0;
  }
  tagClass = info.m_class;
  return info.m_id;
}

CXTString<wchar_t> CTags::GetTagName(unsigned int id, unsigned int tagClass) const {
  const CTagInfo* info = m_ids.Find(CTagID{id, tagClass});
  return info != nullptr ? info->m_name : CXTString<wchar_t>();
}

CXTString<wchar_t> CTags::GetTagFriendlyName(unsigned int id, unsigned int tagClass) const {
  const CTagInfo* info = m_ids.Find(CTagID{id, tagClass});
  return info != nullptr ? info->GetTagFriendlyName() : CXTString<wchar_t>();
}

CXTString<wchar_t> CTags::GetTagFriendlyName(const CXTString<wchar_t>& text) const {
  CTagInfo info;
  return GetTagInfo(text, info) ? info.GetTagFriendlyName() : CXTString<wchar_t>();
}

unsigned int CTags::GetTagFlags(unsigned int id, unsigned int tagClass) const {
  const CTagInfo* info = m_ids.Find(CTagID{id, tagClass});
  return info != nullptr ? info->m_flags : 0;
}

_TAGDATA_INFO CTags::GetTagDataType(const CXTString<wchar_t>& text) const {
  CTagInfo info;
  if (!GetTagInfo(text, info)) return 0;
  _TAGDATA_INFO type = info.GetTagDataType();
  CXTString<wchar_t> name;
  for (int level = 0; GetTagParameterLevel(info.m_parameters, level, name); ++level) {
    const _TagParametersList* row = FindTagParameter(name);
    if (row == nullptr) break;
    type = row->resultFlags & 0xFFFFFF;
  }
  return type;
}

bool CTags::IsTagValid(const CXTString<wchar_t>& text) const {
  CTagInfo info;
  return GetTagInfo(text, info) != 0;
}

bool CTags::CanCompareTag(const CXTString<wchar_t>& text) const {
  CTagInfo info;
  if (!GetTagInfo(text, info)) return false;
  uint32_t flags = info.m_flags;
  CXTString<wchar_t> name;
  for (int level = 0; GetTagParameterLevel(info.m_parameters, level, name); ++level) {
    const _TagParametersList* row = FindTagParameter(name);
    if (row == nullptr) break;
    flags = row->resultFlags;
  }
  return (flags & TAGFLAG_NOT_COMPARABLE) == 0;
}

unsigned int CTags::GetFirstTag() const { return m_names.GetFirst(); }

void CTags::GetNextTag(unsigned int& index, CXTString<wchar_t>& name, CTagInfo& info) const {
  if (index == kHashEndPosition) return;
  m_names.GetNext(index, name, info);
}

int CTags::GetDataFromTag(const CTagInfo& info, CTagValue& value, _TAGDATA_INFO type) const {
  if (info.m_callback == nullptr || info.m_callback(info, value, type) == 0) return 0;
  value.HandleParametersAndConvertToType(type, info.m_parameters);
  return 1;
}

CTags& CTags::GetApplicationTags() {
  static CEmptyTags* fallback = new CEmptyTags;
  return g_applicationTags != nullptr ? *g_applicationTags : *fallback;
}

void CTags::SetApplicationTags(CTags* tags) {
  if (tags != nullptr) g_applicationTags = tags;
}

CXTString<wchar_t> CTags::DoPopupMenu(const POINT& point, unsigned int flags, CHashTable<unsigned int>* excludedIds,
                                      CHashTable<unsigned int>* onlyIds,
                                      CHashTable<unsigned int>* excludedParameterTypes, int* cancelled) const {
  MenuBuilder builder(flags, excludedParameterTypes);
  TagMenuItem root;
  if (flags & 2) builder.Entry(root, CXTString<wchar_t>(L"No criteria"), CXTString<wchar_t>(), false);
  if (flags & 4) builder.Entry(root, CXTString<wchar_t>(L"Add all tags"), CXTString<wchar_t>(L"<alltags>"), false);
  if (flags & 8)
    builder.Entry(root, CXTString<wchar_t>(L"Add all tags that can be re-imported"),
                  CXTString<wchar_t>(L"<allwritabletags>"), false);
  for (unsigned int pos = m_names.GetFirst(); pos != kHashEndPosition;) {
    CTagInfo info;
    const CXTString<wchar_t> name = m_names.GetNext(pos, info);
    if ((excludedIds != nullptr && excludedIds->IsFound(info.m_id)) ||
        (onlyIds != nullptr && !onlyIds->IsFound(info.m_id)) ||
        (builder.Writable() && (info.m_flags & TAGFLAG_NOT_COMPARABLE) != 0) ||
        (info.m_class == FCC("TAGC") && info.m_id == FCC("EINE")))
      continue;
    // "A//B" names nested sub-menus.
    TagMenuItem* menu = &root;
    const CXTString<wchar_t> className = info.GetClassNameW();
    for (int start = 0; start < className.GetLength();) {
      int end = className.Find(L"//", start);
      if (end < 0) end = className.GetLength();
      if (end > start) menu = &builder.SubMenu(*menu, className.Mid(start, end - start));
      start = end + 2;
    }
    const _TAGDATA_INFO type = info.GetTagDataType();
    const bool withParameters = HasParameterRows(type) && (info.m_flags & TAGFLAG_NO_SUBMENU) == 0 &&
                                !(builder.Writable() && (info.m_flags & TAGFLAG_NO_SUBMENU_WRITABLE) != 0);
    if (withParameters) {
      builder.Parameters(builder.SubMenu(*menu, info.GetTagFriendlyName()), name, CXTString<wchar_t>(), type, 0);
    } else if (info.m_class == FCC("TAGC") && info.m_id == FCC("IFNE")) {
      builder.Entry(*menu, info.GetTagFriendlyName(), name + L"</tagifexist>");
    } else {
      builder.Entry(*menu, info.GetTagFriendlyName(), name);
    }
  }
  const unsigned int chosen = g_tracker != nullptr ? g_tracker(root, point) : 0;
  const CXTString<wchar_t>* yields = builder.Yield(chosen);
  if (yields == nullptr) {
    if (cancelled != nullptr) *cancelled = 1;
    return CXTString<wchar_t>();
  }
  return *yields;
}
