// The tag catalogue, its menu and the filling of templates, with a small
// catalogue of test tags.
#include "qorltools/services/tag_catalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "qorltools/resources/string_table.h"
#include "qorltools/runtime/fourcc.h"

namespace {

std::wstring W(const CXTString<wchar_t>& s) { return std::wstring(static_cast<const wchar_t*>(s)); }

// Answers with a fixed file name and returns 1 for a filled value; the callback below returns 0 to
// refuse. GetDataFromTag runs these callbacks and then applies the parameters written in the tag.
int FileCallback(const CTagInfo&, CTagValue& value, _TAGDATA_INFO) {
  value.SetFilename(L"C:\\tmp\\example.jpg");
  return 1;
}
int RefusingCallback(const CTagInfo&, CTagValue&, _TAGDATA_INFO) { return 0; }

constexpr unsigned kClassString = 47001;
// Only its address is used, as the key under which the string table is registered and later
// removed.
int g_module = 0;
// The double slash divides the class name into nested sub-menus: the menu tests find the file tag
// under Image, then File.
const XStringResource kStrings[] = {{kClassString, L"Image//File", nullptr}};

// Tags with fixed texts; "<hollow>" answers without a value, "<none>"
// answers nothing.
int g_contextNode = 0;  // stands for a node the context points at

class TestTags : public CTags {
 public:
  void InitTags() override {
    // Puts in the built-in conditional tags first; the test tags are added to them.
    CTags::InitTags();
    // The tags given 0xFFFFFFFF in place of a class string appear at the top level of the menu,
    // outside any class sub-menu.
    InsertTag(L"<Name>", TAGDATA_TEXT, FCC("TEST"), FCC("NAME"), "Name", 0xFFFFFFFFu);
    InsertTag(L"<x>", TAGDATA_TEXT, FCC("TEST"), FCC("XXXX"), "X", 0xFFFFFFFFu);
    InsertTag(L"<greet>", TAGDATA_TEXT, FCC("TEST"), FCC("GRET"), "Greeting", 0xFFFFFFFFu);
    InsertTag(L"<loop>", TAGDATA_TEXT, FCC("TEST"), FCC("LOOP"), "Loop", 0xFFFFFFFFu);
    InsertTag(L"<hollow>", TAGDATA_TEXT, FCC("TEST"), FCC("HOLW"), "Hollow", 0xFFFFFFFFu);
    InsertTag(L"<none>", TAGDATA_TEXT, FCC("TEST"), FCC("NONE"), "None", 0xFFFFFFFFu);
    InsertTag(L"<file>", TAGDATA_FILENAME, FCC("FILE"), FCC("FLNM"), "File name", kClassString, FileCallback);
    // The flag shares one word with the data type. It keeps the tag out of comparisons and out of
    // the menu's writable mode.
    InsertTag(L"<secret>", TAGDATA_TEXT | TAGFLAG_NOT_COMPARABLE, FCC("TEST"), FCC("SECR"), "Secret", 0xFFFFFFFFu);
    InsertTag(L"<where>", TAGDATA_TEXT, FCC("TEST"), FCC("WHER"), "Where", 0xFFFFFFFFu);
  }
  // Asked for the value of a tag met in a text. False leaves the tag as it was written; true puts
  // the value in its place, even when that value is empty.
  bool UpdateTags(const CTagContext& context, const CTagInfo& info, CTagValue& value) override {
    ++calls;
    if (info.GetTagID() == FCC("WHER")) {
      // What the context bag says: a mode, and whether a node is given.
      unsigned int mode = 0;
      // Without a mode in the bag the tag goes unanswered, which is how a test sees whether the
      // bag arrived.
      if (!context.data.GetUInt(kTagContextMode, mode)) return false;
      value.SetText(context.data.GetPtr(kTagContextNode) == &g_contextNode ? L"node" : L"scene");
      return true;
    }
    if (info.GetTagClass() == FCC("FILE")) return GetDataFromTag(info, value, TAGDATA_TEXT) != 0;
    auto found = texts.find(info.GetTagID());
    // Claims success without touching value, so anything left there from an earlier tag would show
    // up in the text.
    if (info.GetTagID() == FCC("HOLW")) return true;
    if (found == texts.end()) return false;
    value.SetText(found->second.c_str());
    return true;
  }
  // Two of these values contain tags themselves: "Hello <name>" needs a second replacement, and
  // "<loop>" gives itself back without end.
  std::map<unsigned, std::wstring> texts = {{FCC("NAME"), L"Bob"},
                                            {FCC("GRET"), L"Hello <name>"},
                                            {FCC("LOOP"), L"<loop>"},
                                            {FCC("SECR"), L"s"}};
  int calls = 0;
};

class TagsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registered before InitTags, so the class string of the file tag can be found from the start.
    xRegisterStringTable(&g_module, kStrings, 1);
    tags.InitTags();
  }
  void TearDown() override {
    xUnregisterStringTable(&g_module);
    // The tracker is global and would otherwise stay set for the next test.
    SetTagMenuTracker(nullptr);
  }
  // Runs one text through the catalogue. Mode 1 is the context's default and replaces tags; the
  // tests below show 0 and 2 leaving the text alone.
  std::wstring Process(const wchar_t* text, unsigned mode = 1) {
    CXTString<wchar_t> t(text);
    CTags::CTagContext context;
    context.mode = mode;
    tags.ProcessText(context, t);
    return W(t);
  }
  TestTags tags;
};

TEST_F(TagsTest, InsertionAndLookup) {
  CTagInfo info;
  ASSERT_EQ(tags.GetTagInfo(CXTString<wchar_t>(L"<WIDTH>"), info), 0);
  tags.InsertTag(L"<Width>", TAGDATA_UINT, FCC("TEST"), FCC("WIDT"), "Width", 0xFFFFFFFFu);
  ASSERT_EQ(tags.GetTagInfo(CXTString<wchar_t>(L"<WIDTH>"), info), 1);
  // Names are stored in lower case, which is what makes lookups independent of case.
  EXPECT_EQ(W(info.GetTagName()), L"<width>");
  EXPECT_EQ(W(info.GetParameters()), L"");
  ASSERT_EQ(tags.GetTagInfo(CXTString<wchar_t>(L"<width (path)>"), info), 1);
  EXPECT_EQ(info.GetTagID(), FCC("WIDT"));
  EXPECT_EQ(W(info.GetParameters()), L"(path)");
  // Blanks before and inside the brackets are dropped and the parameters put in lower case, so
  // "(Path )" compares equal to "(path)".
  ASSERT_EQ(tags.GetTagInfo(CXTString<wchar_t>(L"<NAME (Path )>"), info), 1);
  EXPECT_EQ(info.GetTagID(), FCC("NAME"));
  EXPECT_EQ(W(info.GetParameters()), L"(path)");

  unsigned tagClass = 0;
  EXPECT_EQ(tags.GetTagID(CXTString<wchar_t>(L"<Width>"), tagClass), FCC("WIDT"));
  EXPECT_EQ(tagClass, FCC("TEST"));
  EXPECT_EQ(W(tags.GetTagName(FCC("WIDT"), FCC("TEST"))), L"<width>");
  EXPECT_EQ(W(tags.GetTagFriendlyName(FCC("WIDT"), FCC("TEST"))), L"Width");
  EXPECT_EQ(W(tags.GetTagFriendlyName(CXTString<wchar_t>(L"<tagifexist>"))), L"Empty tag evaluation test");
  EXPECT_EQ(tags.GetTagFlags(FCC("WIDT"), FCC("TEST")), TAGDATA_UINT);
  // An unknown identity gives 0, not an error.
  EXPECT_EQ(tags.GetTagFlags(FCC("NOPE"), FCC("TEST")), 0u);

  // Replacing keeps one entry per name and one per identity.
  const int count = tags.GetTagCount();
  // Same name, new identity: the old entry goes, so the count stays and the old id WIDT no longer
  // leads to a name.
  tags.InsertTag(L"<WIDTH>", TAGDATA_FLOAT, FCC("TEST"), FCC("WID2"), "Width", 0xFFFFFFFFu);
  EXPECT_EQ(tags.GetTagCount(), count);
  EXPECT_EQ(W(tags.GetTagName(FCC("WIDT"), FCC("TEST"))), L"");
  tags.RemoveTag(L"<width>");
  EXPECT_FALSE(tags.IsTagValid(CXTString<wchar_t>(L"<width>")));
  tags.RemoveTagByClass(FCC("TEST"));
  EXPECT_FALSE(tags.IsTagValid(CXTString<wchar_t>(L"<name>")));
  EXPECT_TRUE(tags.IsTagValid(CXTString<wchar_t>(L"<file>")));
}

TEST_F(TagsTest, InitialisationAndWalk) {
  TestTags empty;
  EXPECT_FALSE(empty.IsInit());
  EXPECT_EQ(empty.GetFirstTag(), 0xFFFFFFFFu);
  // The qualified call bypasses the override, leaving just the opening and closing conditional
  // tags: two entries, also after a second call.
  empty.CTags::InitTags();
  EXPECT_EQ(empty.GetTagCount(), 2);
  empty.CTags::InitTags();
  EXPECT_EQ(empty.GetTagCount(), 2);
  const int count = tags.GetTagCount();
  tags.InitTags();  // the built-in tags are not added again
  EXPECT_EQ(tags.GetTagCount(), count);

  int seen = 0;
  CXTString<wchar_t> name;
  CTagInfo info;
  // GetNextTag moves index on itself and sets it to 0xFFFFFFFF after the last tag, so the loop has
  // no step of its own.
  for (unsigned index = tags.GetFirstTag(); index != 0xFFFFFFFFu;) {
    tags.GetNextTag(index, name, info);
    EXPECT_EQ(name, info.GetTagName());
    ++seen;
  }
  EXPECT_EQ(seen, count);

  CTags& before = CTags::GetApplicationTags();
  CTags::SetApplicationTags(&tags);
  EXPECT_EQ(&CTags::GetApplicationTags(), &tags);
  // A null catalogue is ignored and the current one stays in use.
  CTags::SetApplicationTags(nullptr);
  EXPECT_EQ(&CTags::GetApplicationTags(), &tags);
  // The fixture's catalogue dies with the test, so the earlier one must be put back or the global
  // would point at a dead object.
  CTags::SetApplicationTags(&before);

  TestTags copy(tags);
  EXPECT_EQ(copy.GetTagCount(), count);
}

TEST_F(TagsTest, TypesComparisonAndCallbacks) {
  EXPECT_EQ(tags.GetTagDataType(CXTString<wchar_t>(L"<file>")), TAGDATA_FILENAME);
  // The innermost parameter decides the type: path would still be a name, but size makes it a file
  // size. A date with a format, as on the next line, counts as text.
  EXPECT_EQ(tags.GetTagDataType(CXTString<wchar_t>(L"<file(path(size))>")), TAGDATA_FILESIZE);
  EXPECT_EQ(tags.GetTagDataType(CXTString<wchar_t>(L"<file(createdate(d+t))>")), TAGDATA_TEXT);
  EXPECT_EQ(tags.GetTagDataType(CXTString<wchar_t>(L"<nothing>")), 0u);
  EXPECT_TRUE(tags.CanCompareTag(CXTString<wchar_t>(L"<file>")));
  EXPECT_TRUE(tags.CanCompareTag(CXTString<wchar_t>(L"<file(ext)>")));
  EXPECT_FALSE(tags.CanCompareTag(CXTString<wchar_t>(L"<file(kind)>")));
  // An unknown inner parameter does not lift the ban that kind brings, while an unknown outer one
  // is ignored and leaves the file comparable.
  EXPECT_FALSE(tags.CanCompareTag(CXTString<wchar_t>(L"<file(kind(bogus))>")));
  EXPECT_TRUE(tags.CanCompareTag(CXTString<wchar_t>(L"<file(bogus)>")));
  EXPECT_FALSE(tags.CanCompareTag(CXTString<wchar_t>(L"<secret>")));
  EXPECT_FALSE(tags.CanCompareTag(CXTString<wchar_t>(L"<tagifexist>")));
  EXPECT_FALSE(tags.CanCompareTag(CXTString<wchar_t>(L"<nothing>")));

  CTagInfo info;
  CTagValue value;
  ASSERT_TRUE(tags.GetTagInfo(CXTString<wchar_t>(L"<file(ext)>"), info));
  EXPECT_EQ(tags.GetDataFromTag(info, value, TAGDATA_TEXT), 1);
  EXPECT_EQ(W(value.GetText()), L".jpg");
  ASSERT_TRUE(tags.GetTagInfo(CXTString<wchar_t>(L"<name>"), info));
  EXPECT_EQ(tags.GetDataFromTag(info, value, TAGDATA_TEXT), 0);  // no callback
  tags.InsertTag(L"<refuse>", TAGDATA_TEXT, FCC("TEST"), FCC("REFU"), "R", 0xFFFFFFFFu, RefusingCallback);
  ASSERT_TRUE(tags.GetTagInfo(CXTString<wchar_t>(L"<refuse>"), info));
  EXPECT_EQ(tags.GetDataFromTag(info, value, TAGDATA_TEXT), 0);
}

TEST_F(TagsTest, ProcessingTexts) {
  struct Case {
    const wchar_t* text;
    const wchar_t* result;
  };
  // A conditional block survives only if some tag inside it gave text. In the nested case the
  // inner block with "<x>" disappears, but "<name>" keeps the outer one, giving "12Bob" between
  // its markers. The markers of a kept block stay in the text.
  const Case cases[] = {
      {L"Dear <Name>", L"Dear Bob"},
      {L"Dear <NAME (Path )>!", L"Dear Bob!"},
      {L"<foo> and <name>", L"<foo> and Bob"},
      {L"Name", L"Name"},  // a first run without "<" is plain text
      {L"<file(name)>", L"example.jpg"},
      {L"<greet>.", L"Hello Bob."},  // a value's tags are replaced in turn
      {L"a<tagifexist>b<hollow>c</tagifexist>d", L"ad"},
      {L"a<tagifexist>b<none>c</tagifexist>d", L"ad"},
      {L"a<tagifexist>b<x>c</tagifexist>d", L"ad"},
      {L"a<tagifexist>b<name>c</tagifexist>d", L"a<tagifexist>bBobc</tagifexist>d"},
      {L"a<TagIfExist>b<name>c<TAGENDIFEXIST>d", L"a<TagIfExist>bBobc<TAGENDIFEXIST>d"},
      {L"<tagifexist>1<tagifexist><name></tagifexist>2</tagifexist>",
       L"<tagifexist>1<tagifexist>Bob</tagifexist>2</tagifexist>"},
      {L"<tagifexist>1<tagifexist><x></tagifexist>2</tagifexist>", L""},
      {L"<tagifexist>1<tagifexist><x></tagifexist>2<name></tagifexist>", L"<tagifexist>12Bob</tagifexist>"},
      {L"x</tagifexist>y", L"x</tagifexist>y"},  // an end without a block
      {L"<tagifexist>open <name>", L"<tagifexist>open Bob"},
      {L"<name", L"<name"},
      {L"<<name>>", L"<Bob>"},
      {L"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(Process(c.text), c.result) << c.text;
  EXPECT_EQ(Process(L"Dear <Name>", 0), L"Dear <Name>");
  EXPECT_EQ(Process(L"Dear <Name>", 2), L"Dear <Name>");
}

TEST_F(TagsTest, EachTagStartsFromAnEmptyValue) {
  // "<hollow>" answers without filling the value: it shows nothing, not
  // the value of the tag before it.
  EXPECT_EQ(Process(L"<name>,<hollow>."), L"Bob,.");
  // If "Bob" were still in the value when "<hollow>" is asked, the second block would be kept as
  // well.
  EXPECT_EQ(Process(L"<tagifexist><name></tagifexist><tagifexist><hollow></tagifexist>"),
            L"<tagifexist>Bob</tagifexist>");
}

TEST_F(TagsTest, SelfReproducingValuesStop) {
  tags.calls = 0;
  EXPECT_EQ(Process(L"a<loop>b"), L"a<loop>b");
  // The limit counts replacements within one text, and the tag then simply stays as it is.
  EXPECT_EQ(tags.calls, kMaxTagReplacements);
  tags.texts[FCC("LOOP")] = L"<loop><loop>";  // growing
  const std::wstring grown = Process(L"<loop>");
  // Each replacement turns one tag of six characters into two, adding six. After n replacements
  // the text has 6 * (n + 1) characters, just under this bound.
  EXPECT_LE(grown.size(), static_cast<size_t>(6 * (kMaxTagReplacements + 2)));
}

TEST_F(TagsTest, ScanningTags) {
  CXTString<wchar_t> tag;
  CTagInfo info;
  EXPECT_EQ(tags.Scan(tag, info), 0);  // no scan on this thread yet
  // Holds a known tag, an unknown one and one that is never closed.
  tags.StartScan(CXTString<wchar_t>(L"x <Name (Path)> y <foo> <open"));
  ASSERT_EQ(tags.Scan(tag, info), 1);
  // The tag comes back as written; only the information about it is normalised.
  EXPECT_EQ(W(tag), L"<Name (Path)>");
  EXPECT_EQ(info.GetTagID(), FCC("NAME"));
  EXPECT_EQ(W(info.GetParameters()), L"(path)");
  ASSERT_EQ(tags.Scan(tag, info), 1);
  EXPECT_EQ(W(tag), L"<foo>");
  // An unknown tag is still reported, with id 0, so the caller can tell it from the known tag
  // found before it.
  EXPECT_EQ(info.GetTagID(), 0u);
  EXPECT_EQ(tags.Scan(tag, info), 0);
  tags.StartScan(CXTString<wchar_t>(L"<x>"));
  EXPECT_EQ(tags.Scan(tag, info), 1);
}

// An edit control reduced to a string and a selection, enough for the catalogue to select a tag
// and overwrite it.
class FakeEdit : public ITagEditControl {
 public:
  bool HasWindow() const override { return window; }
  CXTString<wchar_t> GetText() const override { return CXTString<wchar_t>(text.c_str()); }
  void SetSel(int start, int end) override {
    selStart = start;
    selEnd = end;
  }
  void ReplaceSel(const CXTString<wchar_t>& value) override {
    // Needs selStart within the text and selEnd not before it, as the difference is used as a
    // length.
    text.replace(static_cast<size_t>(selStart), static_cast<size_t>(selEnd - selStart), W(value));
    // The selection now covers the inserted text: after replacing "<name>" at 3 with "Bob" it runs
    // from 3 to 6.
    selEnd = selStart + value.GetLength();
  }
  bool window = true;
  std::wstring text;
  int selStart = 0;
  int selEnd = 0;
};

// The context bag travels to the tags: 'MODE' and the 'NODE' pointer.
TEST_F(TagsTest, ContextBagReachesTheTags) {
  CTags::CTagContext context;
  EXPECT_EQ(context.mode, 1u);
  CXTString<wchar_t> text(L"at <where>");
  tags.ProcessText(context, text);
  EXPECT_EQ(W(text), L"at <where>");  // no 'MODE': not replaced
  // The test tag looks only for the presence of a mode, not its value. This is separate from
  // context.mode, which stays 1.
  context.data.SetUInt(CTags::kTagContextMode, 3);
  context.data.SetPtr(CTags::kTagContextNode, &g_contextNode);
  tags.ProcessText(context, text);
  EXPECT_EQ(W(text), L"at node");
  EXPECT_EQ(CTags::kTagContextScene, 0x5343454Eu);  // 'SCEN'
}

TEST_F(TagsTest, EditControlTemplates) {
  FakeEdit edit;
  CXTString<wchar_t> value(L"v");
  // SetRTFTag works on the tag found by a running walk, so without one it does nothing and returns
  // 0.
  EXPECT_EQ(tags.SetRTFTag(edit, value), 0);  // no scan state yet
  edit.text = L"Hi <name>, <foo> <greet> <hollow>!";
  CTags::CTagContext context;
  tags.UpdateRTFTags(context, edit);
  // Values are placed once: the walk goes on after each of them.
  EXPECT_EQ(edit.text, L"Hi Bob, <foo> Hello <name> !");
  FakeEdit closed;
  closed.window = false;
  closed.text = L"<name>";
  tags.UpdateRTFTags(context, closed);
  EXPECT_EQ(closed.text, L"<name>");
  // The text still contains "<name>", so an unchanged result shows that mode 0 did no work.
  context.mode = 0;
  tags.UpdateRTFTags(context, edit);
  EXPECT_EQ(edit.text, L"Hi Bob, <foo> Hello <name> !");
}

// --- the menu ----------------------------------------------------------------------

TagMenuItem g_shown;  // a copy of the last menu shown
// Points at the copy, which can be examined after DoPopupMenu has returned.
const TagMenuItem* g_menu = &g_shown;
std::wstring g_pick;
unsigned g_lastId = 0;

// Follows a path such as "Image|File" level by level, taking the first entry whose text matches
// exactly. Returns null when a level has no match.
const TagMenuItem* FindItem(const TagMenuItem& menu, const std::wstring& path) {
  const size_t bar = path.find(L'|');
  const std::wstring head = path.substr(0, bar);
  for (const TagMenuItem& item : menu.items) {
    if (W(item.text) != head) continue;
    if (bar == std::wstring::npos) return &item;
    return FindItem(item, path.substr(bar + 1));
  }
  return nullptr;
}

// Adds to what the caller passes in, so top and entries must start at 0. Items with id 0 are not
// counted, but their sub-items are still visited.
void MaxId(const TagMenuItem& menu, unsigned& top, int& entries) {
  for (const TagMenuItem& item : menu.items) {
    if (item.id != 0) {
      top = std::max(top, item.id);
      ++entries;
    }
    MaxId(item, top, entries);
  }
}

// Plays the user: keeps a copy of the menu and returns the id of the entry named by g_pick. An
// entry that is not there gives 0, which the catalogue treats as a cancelled menu.
unsigned Pick(const TagMenuItem& menu, const POINT&) {
  g_shown = menu;
  const TagMenuItem* item = FindItem(menu, g_pick);
  g_lastId = item != nullptr ? item->id : 0;
  return g_lastId;
}

class TagMenuTest : public TagsTest {
 protected:
  std::wstring Choose(const wchar_t* path, unsigned flags, int* cancelled = nullptr,
                      CHashTable<unsigned>* excluded = nullptr, CHashTable<unsigned>* only = nullptr,
                      CHashTable<unsigned>* types = nullptr) {
    SetTagMenuTracker(Pick);
    g_pick = path;
    return W(tags.DoPopupMenu(POINT{10, 20}, flags, excluded, only, types, cancelled));
  }
};

TEST_F(TagMenuTest, EntriesAndWhatTheyYield) {
  EXPECT_EQ(Choose(L"Name", 0), L"<name>");
  EXPECT_EQ(Choose(L"Conditionals tags|Empty tag evaluation test", 0), L"<tagifexist></tagifexist>");
  EXPECT_EQ(Choose(L"Image|File|File name|Extension (.jpg)", 0), L"<file(ext)>");
  EXPECT_EQ(Choose(L"Image|File|File name|File size", 0), L"<file(size)>");
  EXPECT_EQ(Choose(L"Image|File|File name|Creation date|Date (format: Monday 2 September 2003)", 0),
            L"<file(createdate(d+t))>");
  // Ids rise by one from 0xC000; the closing marker is not listed.
  unsigned top = 0;
  int entries = 0;
  MaxId(*g_menu, top, entries);
  // With ids that have no gaps, n entries end at 0xC000 + n - 1; five entries would end at 0xC004.
  EXPECT_EQ(top, 0xC000u + static_cast<unsigned>(entries) - 1);
  const TagMenuItem* conditionals = FindItem(*g_menu, L"Conditionals tags");
  ASSERT_NE(conditionals, nullptr);
  EXPECT_EQ(conditionals->items.size(), 1u);
  // A sub-menu's entries come in the order of their text.
  const TagMenuItem* root = g_menu;
  // Neighbours are compared without regard to case; an equal pair is allowed.
  for (size_t i = 1; i < root->items.size(); ++i)
    EXPECT_LE(root->items[i - 1].text.CompareNoCase(root->items[i].text), 0);
}

TEST_F(TagMenuTest, ExtraEntries) {
  // An empty result is also what a missing entry gives, so the text alone does not prove that this
  // entry was shown.
  EXPECT_EQ(Choose(L"No criteria", 2 | 4 | 8), L"");
  EXPECT_EQ(Choose(L"Add all tags", 2 | 4 | 8), L"<alltags>");
  EXPECT_EQ(Choose(L"Add all tags that can be re-imported", 2 | 4 | 8), L"<allwritabletags>");
  EXPECT_EQ(g_menu->items[0].id, 0xC000u);
  EXPECT_EQ(Choose(L"Add all tags", 2), L"");
  // The id settles it: the entry was not in the menu at all with these flags.
  EXPECT_EQ(g_lastId, 0u);
}

TEST_F(TagMenuTest, FiltersAndCancel) {
  int cancelled = 0;
  EXPECT_EQ(Choose(L"Nothing there", 0, &cancelled), L"");
  EXPECT_EQ(cancelled, 1);
  // Writable mode: no tag or parameter that cannot be re-imported.
  EXPECT_EQ(Choose(L"Secret", 1), L"");
  EXPECT_EQ(Choose(L"Conditionals tags|Empty tag evaluation test", 1), L"");
  EXPECT_EQ(Choose(L"Image|File|File name|Kind of file (jpg file)", 1), L"");
  // In this mode the date is a single entry and the formats below it are gone, as a formatted date
  // is plain text.
  EXPECT_EQ(Choose(L"Image|File|File name|Creation date", 1), L"<file(createdate)>");
  EXPECT_EQ(Choose(L"Secret", 0), L"<secret>");

  CHashTable<unsigned> ids;
  ids.Insert(FCC("NAME"));
  EXPECT_EQ(Choose(L"Name", 0, nullptr, &ids), L"");
  // The same table now serves as the list of tags to show, so "Name" is offered and "X" is not.
  EXPECT_EQ(Choose(L"Name", 0, nullptr, nullptr, &ids), L"<name>");
  EXPECT_EQ(Choose(L"X", 0, nullptr, nullptr, &ids), L"");
  CHashTable<unsigned> types;
  types.Insert(TAGDATA_FILESIZE);
  EXPECT_EQ(Choose(L"Image|File|File name|File size", 0, nullptr, nullptr, nullptr, &types), L"");
  SetTagMenuTracker(nullptr);
  // Reset first, so that the 1 below can come only from the call without a tracker.
  cancelled = 0;
  EXPECT_EQ(W(tags.DoPopupMenu(POINT{0, 0}, 0, nullptr, nullptr, nullptr, &cancelled)), L"");
  EXPECT_EQ(cancelled, 1);
}

}  // namespace
