// Command ids, the process-wide name registries and window id allocator,
// and the access (shortcuts, options, places) with its stored key list.
#include <gtest/gtest.h>

#include "command_test_support.h"
#include "qorltools/runtime/xarchive.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/runtime/xfile.h"

namespace {

using namespace command_test;

// Combining the five fields with OR checks in one step that all of them start at zero; the version
// is apart because it starts at 1.
TEST(CommandId, DefaultsStoredFormAndComparison) {
  const CCommandID none;
  EXPECT_EQ(none.GetGroup() | none.GetModule() | none.GetClass() | none.GetCategory() | none.GetID(), 0u);
  EXPECT_EQ(none.GetVersion(), 1u);

  CCommandID id;
  id.SetType(FCC("BITM"), FCC("BITM"));
  id.SetClass(FCC("SIMP"));
  id.SetCategory(FCC("VIEW"));
  id.SetID(FCC("SWAH"));
  // Six fields of four bytes each, the five codes and the version, make 24.
  unsigned char bytes[24];
  id.Store(bytes);
  const Bytes expected = StoredId(FCC("BITM"), FCC("BITM"), FCC("SIMP"), FCC("VIEW"), FCC("SWAH"), 1);
  EXPECT_EQ(Bytes(bytes, bytes + 24), expected);
  EXPECT_EQ(Bytes(bytes, bytes + 4), (Bytes{'M', 'T', 'I', 'B'}));  // 'BITM' little-endian
  EXPECT_FALSE(CCommandID::Load(bytes) != id);
  // The inequality above does not look at class and category, so a category lost on loading would
  // pass it and has to be read on its own.
  EXPECT_EQ(CCommandID::Load(bytes).GetCategory(), FCC("VIEW"));

  // Class and category do not make two ids different; the other four do.
  const CCommandID base(1, 2, FCC("SIMP"), FCC("CATA"), 5, 1);
  EXPECT_EQ(base != CCommandID(1, 2, FCC("DIAL"), FCC("CATB"), 5, 1), 0);
  // Each id differs from base in a single field, so every comparison tests one of the four that
  // count.
  for (const CCommandID& other : {CCommandID(9, 2, FCC("SIMP"), FCC("CATA"), 5, 1),
                                  CCommandID(1, 9, FCC("SIMP"), FCC("CATA"), 5, 1),
                                  CCommandID(1, 2, FCC("SIMP"), FCC("CATA"), 9, 1),
                                  CCommandID(1, 2, FCC("SIMP"), FCC("CATA"), 5, 2)})
    EXPECT_EQ(base != other, 1);
}

// RegisterWindowMessage gives the same number for the same string, so equal numbers show that the
// constants were registered under exactly these names. Registered messages start at 0xC000.
TEST(CommandId, RegisteredMessagesHaveTheirNames) {
  EXPECT_EQ(WM_COMMANDFRAME_REGISTER_MSG, RegisterWindowMessageW(L"CommandFrameWndRegisterMsg"));
  EXPECT_EQ(WM_COMMANDDIALOG_REGISTER_MSG, RegisterWindowMessageW(L"CommandDialogRegisterMsg"));
  EXPECT_EQ(WM_IMAGESCTRL_NOTIFICATION, RegisterWindowMessageW(L"ImagesCtrlNotify"));
  EXPECT_GE(WM_COMMANDFRAME_REGISTER_MSG, 0xC000u);
}

// An unregistered code answers with a fallback name, and registering a code a second time replaces
// its name.
TEST(CommandRegistries, NamesWithoutMarksAndTheOtherNames) {
  EXPECT_EQ(Text(CCommandMgr::GetGroupName(FCC("NONE"))), L"Other");
  EXPECT_EQ(Text(CCommandMgr::GetCategoryName(FCC("NONE"))), L"Other category");
  CCommandMgr::RegisterCategoryName(FCC("FILE"), L"&File");
  EXPECT_EQ(Text(CCommandMgr::GetCategoryName(FCC("FILE"))), L"File");
  CCommandMgr::RegisterCategoryName(FCC("FILE"), L"Fi&les");
  EXPECT_EQ(Text(CCommandMgr::GetCategoryName(FCC("FILE"))), L"Files");
  // From the library's strings: "&Modes && Colors" loses every '&'.
  CCommandMgr::RegisterGroupName(FCC("BITM"), 7635u);
  // Both marks of the doubled '&' are dropped while the spaces around them stay, hence the two
  // spaces in the expected name.
  EXPECT_EQ(Text(CCommandMgr::GetGroupName(FCC("BITM"))), L"Modes  Colors");
  // Categories and groups are two registries.
  EXPECT_EQ(Text(CCommandMgr::GetGroupName(FCC("FILE"))), L"Other");
}

// The allocator's statics are reached through a manager subclass.
struct IdAllocator : CCommandMgr {
  using CCommandMgr::GetGlobalCommandID;
};

// The set of used ids is shared by the whole process, so the test compares counts with a value
// taken at the start and gives back its ids at the end.
TEST(CommandRegistries, WindowIdsAreReusedLowestFirst) {
  const unsigned int base = 0x7000;  // clear of the ids the managers take
  for (unsigned int id : {base, base + 1, base + 2}) CCommandMgr::hashCommandID.Insert(id);
  const unsigned int before = CCommandMgr::hashCommandID.GetCount();
  // With base to base + 2 taken, the search from base finds base + 3 and enters it in the set,
  // which raises the count by one.
  EXPECT_EQ(IdAllocator::GetGlobalCommandID(base), base + 3);
  EXPECT_EQ(CCommandMgr::hashCommandID.GetCount(), before + 1);

  unsigned int start = base + 3;
  // The starting point is passed by reference. Releasing base + 1 lowers it from base + 3 to base
  // + 1, so the next search finds the gap and does not go on upwards.
  CCommandMgr::RemoveGlobalCommandID(base + 1, start);
  EXPECT_EQ(start, base + 1);
  EXPECT_EQ(IdAllocator::GetGlobalCommandID(start), base + 1);

  // An id that is not in the set changes nothing.
  start = base + 2;
  CCommandMgr::RemoveGlobalCommandID(base + 50, start);
  EXPECT_EQ(start, base + 2);
  // A released id above the starting point leaves it.
  start = base;
  CCommandMgr::RemoveGlobalCommandID(base + 3, start);
  EXPECT_EQ(start, base);
  // These three are still in the set, since base + 1 was released and taken again; base + 3 has
  // just been released.
  for (unsigned int id : {base, base + 1, base + 2}) CCommandMgr::RemoveGlobalCommandID(id, start);
}

TEST(CommandAccess, ShortcutsAreStoredAsVirtualKeys) {
  // Without KEY_VIRTUAL the key is read as a character and turned into the key and modifiers that
  // type it, which is why 'Z' gains Shift and 'z' does not. The control character 0x11 is 17, and
  // 17 + 64 = 81 is 'Q'.
  const struct {
    unsigned int key, modifiers;
    unsigned int storedKey, storedModifiers;
  } cases[] = {
      {'+', 0, VK_OEM_PLUS, KEY_VIRTUAL | KEY_SHIFT},            // a shifted character
      {'Z', KEY_CONTROL, 'Z', KEY_VIRTUAL | KEY_SHIFT},          // modifiers with a character are dropped
      {'z', 0, 'Z', KEY_VIRTUAL},
      {'O', KEY_VIRTUAL | KEY_CONTROL, 'O', KEY_VIRTUAL | KEY_CONTROL},  // a virtual key is kept as given
      {VK_F1, KEY_VIRTUAL, VK_F1, KEY_VIRTUAL},
      {'?', 0, VK_OEM_2, KEY_VIRTUAL | KEY_SHIFT},
      {0x11, 0, 'Q', KEY_VIRTUAL | KEY_CONTROL},  // Ctrl+Q's character
  };
  for (const auto& c : cases) {
    CCommandAccess access;
    access.AddKeyAccess(c.key, c.modifiers);
    ASSERT_EQ(access.GetKeyNbr(), 1) << c.key;
    EXPECT_EQ(access.GetKey(0), c.storedKey) << c.key;
    EXPECT_EQ(access.GetModifier(0), c.storedModifiers) << c.key;
  }
  // No shortcut: key 0, and a character no key of the layout types.
  for (unsigned int key : {0u, unsigned(L'é')}) {
    // Both keys must leave the list empty, not holding an entry with key 0.
    CCommandAccess access;
    access.AddKeyAccess(key, 0);
    EXPECT_FALSE(access.HasKeyShortcut()) << key;
  }
}

TEST(CommandAccess, OptionsPicturesAndPlaces) {
  CCommandAccess access('A', KEY_VIRTUAL, 0);
  // Setting the access with key 0 removes the 'A' given to the constructor, so the list is empty
  // for the two index checks below. Once a list has entries, an index outside it raises an
  // exception.
  access.SetAccess(0, 0, ACCESS_NO_MENU);
  EXPECT_EQ(access.GetKeyNbr(), 0);
  EXPECT_FALSE(access.IsInMenu());
  EXPECT_EQ(access.GetKey(7), 0u);  // an empty list answers 0 at any index
  EXPECT_EQ(access.GetModifier(-1), 0u);

  // Rows can be read against each other: 0xC0 is 0x40 with 0x80 added and gains the toolbar menu,
  // 0x140 is 0x40 with 0x100 added and gains multichoice. Both rows that contain 0x10 stay out of
  // the menu, even 0x2D0, which also contains 0x40.
  const struct {
    unsigned int options;
    int menu, context, toolbar, toolbarMenu, multichoice, hidden;
  } options[] = {
      {0x40, 1, 0, 1, 0, 0, 0}, {0x10, 0, 0, 0, 0, 0, 0}, {0xC0, 1, 0, 1, 1, 0, 0},
      {0x140, 1, 0, 1, 0, 1, 0}, {0x2D0, 0, 0, 1, 1, 0, 0}, {0x420, 1, 1, 0, 0, 0, 1},
  };
  for (const auto& o : options) {
    // All rows go through one object, so the options must be replaced and not added up: the
    // toolbar menu of 0xC0 has to be gone again at 0x140.
    access.SetOptions(o.options);
    EXPECT_EQ(access.IsInMenu(), o.menu) << o.options;
    EXPECT_EQ(access.IsInContextualMenu(), o.context) << o.options;
    EXPECT_EQ(access.IsInToolbar(), o.toolbar) << o.options;
    EXPECT_EQ(access.HasToolbarMenu(), o.toolbarMenu) << o.options;
    EXPECT_EQ(access.IsToolbarMultichoice(), o.multichoice) << o.options;
    EXPECT_EQ(access.IsHidden(), o.hidden) << o.options;
  }

  // A second id of 0 means no separate toolbar picture, and the toolbar then uses the general one.
  access.SetBitmap(7017, 0);
  EXPECT_EQ(access.GetToolbarBitmapID(), 7017u);
  EXPECT_FALSE(access.HasSpecificToolbarBitmap());
  access.SetBitmap(7017, 7018);
  EXPECT_EQ(access.GetToolbarBitmapID(), 7018u);
  EXPECT_EQ(access.GetBitmapID(), 7017u);

  int position = 0, sub = 0;
  // Both places are set before either is read, so a value shared between menu and toolbar would
  // show. The kind of place is the return value; position and sub come back through the
  // references.
  access.SetMenuPosition(PLACE_SECTION, 0x20003, 1);
  access.SetToolbarPosition(PLACE_INDEX, 0x50000, -1);
  EXPECT_EQ(access.GetMenuPosition(position, sub), PLACE_SECTION);
  EXPECT_EQ(position, 0x20003);
  EXPECT_EQ(sub, 1);
  EXPECT_EQ(access.GetToolbarPosition(position, sub), PLACE_INDEX);
  EXPECT_EQ(position, 0x50000);
  EXPECT_EQ(sub, -1);
}

TEST(CommandAccess, CopiesAreIndependentAndIndexesChecked) {
  CCommandAccess access('S', KEY_VIRTUAL | KEY_CONTROL, ACCESS_TOOLBAR);
  access.AddKeyAccess(VK_F2, KEY_VIRTUAL);
  access.AddKeyAccess('+', 0);
  access.SetMenuPosition(PLACE_ITEM, 3, 0);
  CCommandAccess copy(access);
  CCommandAccess assigned;
  // Gives the target a shortcut of its own, which assignment must replace: the count afterwards is
  // 3, not 4.
  assigned.AddKeyAccess('X', KEY_VIRTUAL);
  assigned = access;
  for (const CCommandAccess* c : {&copy, &assigned}) {
    ASSERT_EQ(c->GetKeyNbr(), 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(c->GetKey(i), access.GetKey(i));
      EXPECT_EQ(c->GetModifier(i), access.GetModifier(i));
    }
    EXPECT_EQ(c->GetOptions(), unsigned(ACCESS_TOOLBAR));
  }
  // Changing the copy must leave the original's three shortcuts alone, which a shared key list
  // would not.
  copy.SetKeyAccess(VK_F5, KEY_VIRTUAL);
  EXPECT_EQ(access.GetKeyNbr(), 3);
  EXPECT_EQ(access.GetKey(0), unsigned('S'));

  bool raised = false;
  try {
    // The list has entries 0 to 2, so 3 is the first index past its end.
    access.GetKey(3);
  } catch (CXInvalidArgException*) {
    raised = true;
  }
  // The exception is thrown as a pointer, so leaving the handler does not free it; this call does.
  XDeleteThreadException();
  EXPECT_TRUE(raised);
}

// Checks writing and reading separately against one fixed byte sequence, so a mistake made the
// same way in both directions cannot hide. Two shortcuts take 2 + 2 * 8 = 18 bytes, each one its
// key followed by its modifiers.
TEST(CommandAccess, KeyListStoredForm) {
  CCommandAccess access('S', KEY_VIRTUAL | KEY_CONTROL, 0);
  access.AddKeyAccess(VK_F1, KEY_VIRTUAL);
  // The archive's count (a 16-bit word below 0xFFFF), then 8 bytes per
  // shortcut.
  const Bytes fixture{2, 0, 'S', 0, 0, 0, 0x02, 0x02, 0, 0, VK_F1, 0, 0, 0, 0x00, 0x02, 0, 0};
  CXMemFile memory;
  {
    CXArchive ar(&memory, CXArchive::store);
    access.SerializeKeys(ar);
    // Closing flushes what the archive has buffered, so the memory file is complete before its
    // bytes are compared.
    ar.Close();
  }
  const unsigned char* written = memory.GetBuffer();
  EXPECT_EQ(Bytes(written, written + memory.GetLength()), fixture);

  CCommandAccess read;
  CXMemFile in(fixture.data(), fixture.size(), false);
  {
    CXArchive ar(&in, CXArchive::load);
    read.SerializeKeys(ar);
  }
  ASSERT_EQ(read.GetKeyNbr(), 2);
  EXPECT_EQ(read.GetModifier(0), KEY_VIRTUAL | KEY_CONTROL);
  EXPECT_EQ(read.GetKey(1), VK_F1);

  // A list whose bytes end early raises the archive's end-of-file.
  const Bytes truncated(fixture.begin(), fixture.end() - 3);
  // Of the 18 bytes 15 are left: the count, which still says two, the whole first shortcut, and
  // the key of the second with one byte of its modifiers. The failure therefore comes in the
  // middle of an entry.
  CXMemFile shortFile(truncated.data(), truncated.size(), false);
  int cause = -1;
  {
    CXArchive ar(&shortFile, CXArchive::load);
    try {
      read.SerializeKeys(ar);
    } catch (CXArchiveException* e) {
      // The cause is copied while the exception still exists, since it is deleted below. It starts
      // at -1, so a read that raises nothing fails the final check as well.
      cause = e->m_cause;
      ar.Abort();
    }
  }
  XDeleteThreadException();
  EXPECT_EQ(cause, CXArchiveException::endOfFile);
}

}  // namespace
