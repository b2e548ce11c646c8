// The shell namespace over a folder tree of the test's own: lists and their
// bytes, folders, names and attributes, the file operations with their
// conflicts and the trash, change notifications and the context menu.
#include <gtest/gtest.h>

#include <malloc.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/menus.h"
#include "platform/win32/shell.h"

namespace fs = std::filesystem;

namespace {

// Each byte becomes one wide character, with no UTF-8 decoding, so the result is right only for
// ASCII. The paths and names built in these tests are ASCII.
std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Frees a task-allocator list at the end of the scope.
struct List {
  LPITEMIDLIST p = nullptr;
  // A list that was never filled is still null here, which CoTaskMemFree accepts. A failed ASSERT
  // returns from the test early and the list is still freed. A copy of the struct would free the
  // same list again, so pass the pointer and not the struct.
  ~List() { CoTaskMemFree(p); }
};

// Owns one reference to a COM object and gives it back at the end of the scope. The tests fill it
// by passing &p as an out parameter. Filling it a second time would lose the first reference,
// because nothing releases the old pointer.
template <class T>
struct Ref {
  T* p = nullptr;
  ~Ref() {
    if (p != nullptr) p->Release();
  }
};

// Takes over the string inside the STRRET and frees it, so call it once for each filled STRRET;
// pOleStr dangles afterwards. A null string reads as empty, and a wrong uType fails the test
// without stopping it.
std::wstring Text(STRRET& s) {
  EXPECT_EQ(s.uType, STRRET_WSTR);
  std::wstring text = s.pOleStr != nullptr ? s.pOleStr : L"";
  CoTaskMemFree(s.pOleStr);
  return text;
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X in place, so the name has to be a writable array, and root is
    // set only after the call.
    char name[] = "/tmp/shellXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root = name;
    fs::create_directories(root + "/docs/sub");
    fs::create_directories(root + "/data");
    Write(root + "/docs/a.txt", "alpha");
    Write(root + "/docs/.hidden", "h");
    Write(root + "/data/b.bin", "beta");
    const char* data = std::getenv("XDG_DATA_HOME");
    // The value is copied before setenv runs, since that call may invalidate the pointer from
    // getenv. hadData keeps a variable that was set but empty apart from one that was not set, so
    // TearDown can restore either state.
    savedData = data != nullptr ? data : "";
    hadData = data != nullptr;
    // The trash is looked for under this folder, so deletes with undo land in root +
    // "/share/Trash" and not in the trash of the user who runs the tests.
    setenv("XDG_DATA_HOME", (root + "/share").c_str(), 1);
  }
  void TearDown() override {
    if (hadData) setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    // The overload with an error code does not throw, so a failed clean-up does not fail the test.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  // The temporary stream is closed at the end of the statement, so the text is in the file before
  // the next shell call reads it. The parent folder must exist already; a failed open goes
  // unreported.
  static void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // NUL-separated, ended by a double NUL.
  static std::wstring Many(const std::vector<std::string>& paths) {
    // For {"/a", "/b"} this gives /a NUL /b NUL, and the return adds the last NUL. No paths at all
    // give a list that is empty from its first character.
    std::wstring out;
    for (const std::string& p : paths) out += W(p) + L'\0';
    return out + L'\0';
  }
  // Runs one SHFileOperationW and returns its result, 0 for success. The two string lists are
  // locals that live past the call, because the structure only points into them.
  int Operate(UINT func, const std::vector<std::string>& from, const std::vector<std::string>& to, FILEOP_FLAGS flags,
              void** mappings = nullptr) {
    const std::wstring source = Many(from), target = Many(to);
    SHFILEOPSTRUCTW op{};
    op.wFunc = func;
    op.pFrom = source.c_str();
    // An operation without targets, such as a delete, gets a null pointer and not an empty list.
    op.pTo = to.empty() ? nullptr : target.c_str();
    op.fFlags = flags;
    const int result = SHFileOperationW(&op);
    // A caller that passes mappings takes over the handle and must give it to SHFreeNameMappings;
    // otherwise it is freed here.
    if (mappings != nullptr) *mappings = op.hNameMappings;
    else SHFreeNameMappings(op.hNameMappings);
    return result;
  }

  std::string root, savedData;
  bool hadData = false;
};

}  // namespace

TEST_F(ShellTest, ListsHoldOneCountedItemPerPathElement) {
  List list;
  // The lambda releases its desktop folder before the list is used, so the checks below also show
  // that a list outlives the folder that made it.
  list.p = [&] {
    Ref<IShellFolder> desktop;
    EXPECT_EQ(SHGetDesktopFolder(&desktop.p), S_OK);
    LPITEMIDLIST out = nullptr;
    // The attributes go both ways: on entry they say what is asked, on return what holds.
    // SFGAO_FOLDER goes in and 0 comes back.
    ULONG attributes = SFGAO_FOLDER;
    const std::wstring path = W(root + "/docs/a.txt");
    EXPECT_EQ(desktop.p->ParseDisplayName(nullptr, nullptr, path.c_str(), nullptr, &out, &attributes), S_OK);
    EXPECT_EQ(attributes, 0u);  // a file
    return out;
  }();
  ASSERT_NE(list.p, nullptr);
  // The bytes: count, kind, UTF-8 name with its NUL, then a zero count.
  const std::string tmp = fs::path(root).filename().string();
  std::vector<uint8_t> expected;
  auto item = [&](const std::string& name, uint8_t kind) {
    // The count covers the whole item: two bytes for itself, one for the kind, the name and its
    // NUL. For "a.txt" that is 3 + 5 + 1 = 9. It is stored with the low byte first.
    const uint16_t cb = uint16_t(3 + name.size() + 1);
    expected.push_back(uint8_t(cb & 0xFF));
    expected.push_back(uint8_t(cb >> 8));
    expected.push_back(kind);
    expected.insert(expected.end(), name.begin(), name.end());
    expected.push_back(0);
  };
  // The path starts at "/", which gets no item of its own; the first item is the "tmp" of the
  // fixture's template. Kind 1 marks a folder, kind 0 a file.
  item("tmp", 1);
  item(tmp, 1);
  item("docs", 1);
  item("a.txt", 0);
  expected.push_back(0);
  expected.push_back(0);
  const auto* bytes = reinterpret_cast<const uint8_t*>(list.p);
  // The comparison includes the closing zero count, so a further item after "a.txt" would show as
  // a difference.
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + expected.size()), expected);

  wchar_t back[260];
  ASSERT_TRUE(SHGetPathFromIDListW(list.p, back));
  EXPECT_EQ(std::wstring(back), W(root + "/docs/a.txt"));

  // A missing element or a name outside a sub-folder is refused.
  Ref<IShellFolder> desktop;
  SHGetDesktopFolder(&desktop.p);
  // Starts as null so that the check below can tell that the refused call stored no list.
  LPITEMIDLIST missing = nullptr;
  EXPECT_NE(desktop.p->ParseDisplayName(nullptr, nullptr, W(root + "/nothing/here").c_str(), nullptr, &missing, nullptr),
            S_OK);
  EXPECT_EQ(missing, nullptr);
}

TEST_F(ShellTest, FoldersListNameAndRenameTheirItems) {
  Ref<IShellFolder> desktop, docs;
  SHGetDesktopFolder(&desktop.p);
  List docsList;
  ASSERT_EQ(desktop.p->ParseDisplayName(nullptr, nullptr, W(root + "/docs").c_str(), nullptr, &docsList.p, nullptr),
            S_OK);
  // From here on docs takes items relative to the docs folder, while docsList.p is relative to the
  // desktop. An item has to go to the folder it is relative to.
  ASSERT_EQ(desktop.p->BindToObject(docsList.p, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&docs.p)), S_OK);

  struct Row {
    DWORD flags;
    std::set<std::wstring> names;
  };
  // .hidden is expected only in the row with SHCONTF_INCLUDEHIDDEN. The names are compared as
  // sets, so the order of the listing is not checked here.
  const Row rows[] = {
      {SHCONTF_FOLDERS, {L"sub"}},
      {SHCONTF_NONFOLDERS, {L"a.txt"}},
      {SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, {L"sub", L"a.txt", L".hidden"}},
  };
  for (const Row& row : rows) {
    Ref<IEnumIDList> items;
    ASSERT_EQ(docs.p->EnumObjects(nullptr, row.flags, &items.p), S_OK);
    std::set<std::wstring> names;
    LPITEMIDLIST item = nullptr;
    ULONG fetched = 0;
    // One item is asked for at a time, and a result other than S_OK ends the list. The caller owns
    // each item, so it is freed once its name is taken.
    while (items.p->Next(1, &item, &fetched) == S_OK && fetched == 1) {
      STRRET name{};
      ASSERT_EQ(docs.p->GetDisplayNameOf(item, SHGDN_INFOLDER | SHGDN_FOREDITING, &name), S_OK);
      names.insert(Text(name));
      CoTaskMemFree(item);
    }
    EXPECT_EQ(names, row.names) << row.flags;
  }

  List sub;
  ULONG eaten = 0;
  ASSERT_EQ(docs.p->ParseDisplayName(nullptr, nullptr, L"sub", &eaten, &sub.p, nullptr), S_OK);
  // Three attributes are asked for and two come back: sub is an empty folder, so
  // SFGAO_HASSUBFOLDER is cleared.
  ULONG attributes = SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSTEM;
  LPCITEMIDLIST items[] = {sub.p};
  ASSERT_EQ(docs.p->GetAttributesOf(1, items, &attributes), S_OK);
  EXPECT_EQ(attributes, SFGAO_FOLDER | SFGAO_FILESYSTEM);  // no folder inside it
  attributes = SFGAO_HASSUBFOLDER;
  // The same question about docs, which holds sub, keeps the bit. This list has several elements
  // below the desktop, and the attributes are those of the last one.
  LPCITEMIDLIST top[] = {docsList.p};
  EXPECT_EQ(desktop.p->GetAttributesOf(1, top, &attributes), S_OK);
  EXPECT_EQ(attributes, SFGAO_HASSUBFOLDER);

  STRRET parsing{};
  // The item holds only the name "sub", yet the parsing name is the full path, so the folder adds
  // its own path in front.
  ASSERT_EQ(docs.p->GetDisplayNameOf(sub.p, SHGDN_FORPARSING, &parsing), S_OK);
  EXPECT_EQ(Text(parsing), W(root + "/docs/sub"));

  LPITEMIDLIST renamed = nullptr;
  // The rename changes the disk but not sub.p, which still carries the old name. That is why the
  // next steps parse "inner" afresh.
  ASSERT_EQ(docs.p->SetNameOf(nullptr, sub.p, L"inner", 0, &renamed), S_OK);
  EXPECT_TRUE(fs::is_directory(root + "/docs/inner"));
  CoTaskMemFree(renamed);
  // A name with a separator, or one that is taken, is refused.
  List inner;
  ASSERT_EQ(docs.p->ParseDisplayName(nullptr, nullptr, L"inner", nullptr, &inner.p, nullptr), S_OK);
  // Were the separator let through, the folder would move up into root, because "../escape" is
  // relative to docs.
  EXPECT_NE(docs.p->SetNameOf(nullptr, inner.p, L"../escape", 0, nullptr), S_OK);
  EXPECT_NE(docs.p->SetNameOf(nullptr, inner.p, L"a.txt", 0, nullptr), S_OK);
  EXPECT_TRUE(fs::is_directory(root + "/docs/inner"));
}

// Folders first, then names in the order people read them; names that
// differ only in case are still two items.
TEST_F(ShellTest, ItemsCompareFoldersFirstAndTellCaseApart) {
  Ref<IShellFolder> desktop, docs;
  SHGetDesktopFolder(&desktop.p);
  List docsList;
  ASSERT_EQ(desktop.p->ParseDisplayName(nullptr, nullptr, W(root + "/docs").c_str(), nullptr, &docsList.p, nullptr),
            S_OK);
  ASSERT_EQ(desktop.p->BindToObject(docsList.p, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&docs.p)), S_OK);
  // These join the fixture's a.txt and sub. B.txt and b.txt are two files only on a file system
  // that tells case apart.
  for (const char* name : {"B.txt", "b.txt", "c.txt"}) std::ofstream(root + "/docs/" + name) << "x";
  // ASSERT cannot be used in a lambda that returns a value, so a failed parse is recorded with its
  // name and the item stays null.
  auto parse = [&](const wchar_t* name) {
    LPITEMIDLIST item = nullptr;
    EXPECT_EQ(docs.p->ParseDisplayName(nullptr, nullptr, name, nullptr, &item, nullptr), S_OK) << name;
    return item;
  };
  LPITEMIDLIST upper = parse(L"B.txt"), lower = parse(L"b.txt"), c = parse(L"c.txt"), a = parse(L"a.txt"),
               sub = parse(L"sub");
  // CompareIDs puts its answer in the low 16 bits of the HRESULT as a signed number. The cast to
  // short restores the sign: 0xFFFF becomes -1.
  auto order = [&](LPCITEMIDLIST x, LPCITEMIDLIST y) { return short(docs.p->CompareIDs(0, x, y) & 0xFFFF); };
  EXPECT_LT(order(sub, a), 0);
  // This fails for a plain comparison of character codes, where 'B' (66) comes before 'a' (97).
  EXPECT_LT(order(a, upper), 0);
  EXPECT_LT(order(lower, c), 0);
  EXPECT_LT(order(upper, c), 0);
  EXPECT_NE(order(upper, lower), 0);
  // Swapping the arguments must flip the sign, or a sort could place the two names differently
  // from one run to the next.
  EXPECT_EQ(order(upper, lower), -order(lower, upper));
  EXPECT_EQ(order(lower, lower), 0);
  for (LPITEMIDLIST item : {upper, lower, c, a, sub}) CoTaskMemFree(item);
}

TEST_F(ShellTest, CopiesAndMovesResolveConflictsWithoutAWindow) {
  const std::string a = root + "/docs/a.txt", docs = root + "/docs", data = root + "/data";
  // Into another folder.
  EXPECT_EQ(Operate(FO_COPY, {a}, {data}, FOF_SILENT), 0);
  EXPECT_EQ(Read(data + "/a.txt"), "alpha");
  // Again: the target exists and nothing may ask, so it is left alone.
  Write(data + "/a.txt", "kept");
  // "kept" differs from the source's "alpha", so the read that follows shows whether the target
  // was touched.
  EXPECT_NE(Operate(FO_COPY, {a}, {data}, FOF_SILENT), 0);
  EXPECT_EQ(Read(data + "/a.txt"), "kept");
  // Replaced when no confirmation is wanted.
  EXPECT_EQ(Operate(FO_COPY, {a}, {data}, FOF_NOCONFIRMATION), 0);
  EXPECT_EQ(Read(data + "/a.txt"), "alpha");
  // Into its own folder with renaming: a copy beside it, named in the map.
  void* mappings = nullptr;
  // The source already sits in the target folder, so it collides with itself and gets a new name.
  // The suffix goes before the extension: a.txt becomes "a - Copy.txt".
  EXPECT_EQ(Operate(FO_COPY, {a}, {docs}, FOF_RENAMEONCOLLISION | FOF_WANTMAPPINGHANDLE, &mappings), 0);
  EXPECT_EQ(Read(docs + "/a - Copy.txt"), "alpha");
  ASSERT_NE(mappings, nullptr);
  // The handle points to a header with a count and an array of old and new paths. The count is
  // asserted before entry 0 is read.
  const auto* header = static_cast<const SHNAMEMAPPINGHEADER*>(mappings);
  ASSERT_EQ(header->cNumOfMappings, 1u);
  EXPECT_EQ(std::wstring(header->lpNM[0].pszNewPath), W(docs + "/a - Copy.txt"));
  SHFreeNameMappings(mappings);
  // "a - Copy.txt" is taken by now, so the next name carries the number 2.
  EXPECT_EQ(Operate(FO_COPY, {a}, {docs}, FOF_RENAMEONCOLLISION), 0);
  EXPECT_TRUE(fs::exists(docs + "/a - Copy (2).txt"));

  // A folder moves whole; never into itself.
  EXPECT_NE(Operate(FO_MOVE, {docs}, {docs + "/sub"}, FOF_SILENT), 0);
  // The refused move must leave the source as it was; the next move still needs it.
  EXPECT_TRUE(fs::exists(docs + "/a.txt"));
  EXPECT_EQ(Operate(FO_MOVE, {docs}, {data}, FOF_SILENT), 0);
  EXPECT_TRUE(fs::is_directory(data + "/docs/sub"));
  // The path in a is stale from here on, since docs now lies under data. The steps below use the
  // copies in data and root.
  EXPECT_FALSE(fs::exists(docs));
  // Several files to as many names.
  EXPECT_EQ(Operate(FO_MOVE, {data + "/b.bin", data + "/a.txt"}, {root + "/one", root + "/two"},
                    FOF_MULTIDESTFILES),
            0);
  // With FOF_MULTIDESTFILES sources and targets pair up by position: b.bin becomes one, a.txt
  // becomes two.
  EXPECT_EQ(Read(root + "/one"), "beta");
  EXPECT_EQ(Read(root + "/two"), "alpha");
  // A missing source is an error; the others are still done.
  EXPECT_NE(Operate(FO_COPY, {root + "/none", root + "/one"}, {data}, 0), 0);
  // The missing source comes first in the list, so this file can arrive only if the operation goes
  // on after the failure.
  EXPECT_TRUE(fs::exists(data + "/one"));
  // An empty list is a wrong call.
  EXPECT_NE(Operate(FO_COPY, {}, {data}, 0), 0);
}

TEST_F(ShellTest, DeletingWithUndoMovesToTheTrashWithItsRecord) {
  const std::string a = root + "/docs/a.txt";
  EXPECT_EQ(Operate(FO_DELETE, {a}, {}, FOF_ALLOWUNDO | FOF_SILENT), 0);
  EXPECT_FALSE(fs::exists(a));
  // The fixture does not create this folder; the first delete with undo makes it, along with files
  // and info.
  const std::string trash = root + "/share/Trash";
  EXPECT_EQ(Read(trash + "/files/a.txt"), "alpha");
  const std::string info = Read(trash + "/info/a.txt.trashinfo");
  // rfind from position 0 is a prefix test. It stops after "DeletionDate=" because the time
  // differs on each run.
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + root + "/docs/a.txt\nDeletionDate=", 0), 0u) << info;
  // The same name again takes the next free entry.
  Write(a, "again");
  EXPECT_EQ(Operate(FO_DELETE, {a}, {}, FOF_ALLOWUNDO), 0);
  // The number goes after the whole name, giving a.txt.2 and not "a.2.txt", and the record in info
  // follows the same name.
  EXPECT_EQ(Read(trash + "/files/a.txt.2"), "again");
  EXPECT_TRUE(fs::exists(trash + "/info/a.txt.2.trashinfo"));
  // Without undo the folder is removed.
  EXPECT_EQ(Operate(FO_DELETE, {root + "/data"}, {}, FOF_NOCONFIRMATION), 0);
  EXPECT_FALSE(fs::exists(root + "/data"));
  // Tells a real removal from a move to the trash, which would also make the folder vanish from
  // root.
  EXPECT_FALSE(fs::exists(trash + "/files/data"));
}

TEST_F(ShellTest, ListenersHearOfChanges) {
  // Static, because a lambda without captures is needed for the plain function pointer. It is
  // cleared first, so that a repeated run in one process starts from nothing.
  static std::vector<std::pair<LONG, std::wstring>> heard;
  heard.clear();
  auto listener = [](LONG event, const wchar_t* first, const wchar_t*, void*) { heard.emplace_back(event, first); };
  SHSetChangeListener(listener, nullptr, false);
  // A copy is reported with the path of the new file, not that of its source.
  Operate(FO_COPY, {root + "/docs/a.txt"}, {root + "/data"}, 0);
  Operate(FO_DELETE, {root + "/data/b.bin"}, {}, 0);
  // The last argument true takes the listener out again, given the same function and context. The
  // delete after it must not be heard, so the count stays at 2.
  SHSetChangeListener(listener, nullptr, true);
  Operate(FO_DELETE, {root + "/data/a.txt"}, {}, 0);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0], std::make_pair(SHCNE_CREATE, W(root + "/data/a.txt")));
  EXPECT_EQ(heard[1], std::make_pair(SHCNE_DELETE, W(root + "/data/b.bin")));
}

TEST_F(ShellTest, ContextMenusNameTheirVerbsAndRunOpenAndDelete) {
  Ref<IShellFolder> desktop;
  SHGetDesktopFolder(&desktop.p);
  List file;
  ASSERT_EQ(desktop.p->ParseDisplayName(nullptr, nullptr, W(root + "/docs/a.txt").c_str(), nullptr, &file.p, nullptr),
            S_OK);
  void* object = nullptr;
  LPCITEMIDLIST items[] = {file.p};
  ASSERT_EQ(desktop.p->GetUIObjectOf(nullptr, 1, items, IID_IContextMenu, nullptr, &object), S_OK);
  Ref<IContextMenu> menu;
  // The menu takes over the one reference handed out through object, and Ref releases it.
  menu.p = static_cast<IContextMenu*>(object);

  HMENU popup = CreatePopupMenu();
  // Commands may use ids 100 to 200. On success the low 16 bits of the result are the highest
  // offset used plus one: five commands take offsets 0 to 4, which gives 5.
  const HRESULT used = menu.p->QueryContextMenu(popup, 0, 100, 200, CMF_CANRENAME);
  ASSERT_TRUE(SUCCEEDED(used));
  std::vector<std::string> verbs;
  for (int i = 0; i < (used & 0xFFFF); ++i) {
    char verb[260] = {};
    // GetCommandString counts from 0 and takes the offset, not the menu id; id 102 is asked for as
    // 2.
    ASSERT_EQ(menu.p->GetCommandString(UINT_PTR(i), GCS_VERBA, nullptr, verb, 260), S_OK);
    verbs.push_back(verb);
  }
  EXPECT_EQ(verbs, (std::vector<std::string>{"open", "cut", "copy", "delete", "rename"}));
  // Two separators among the commands; open is the default.
  EXPECT_EQ(GetMenuItemCount(popup), 7);
  EXPECT_EQ(GetMenuDefaultItem(popup, FALSE, 0), 100u);
  // The range bounds the ids handed out.
  HMENU narrow = CreatePopupMenu();
  // Ids 100 and 101 leave room for two commands, open and cut. This call also makes the narrow
  // menu the one filled last, which the offset test below depends on.
  EXPECT_EQ(menu.p->QueryContextMenu(narrow, 0, 100, 101, 0) & 0xFFFF, 2);
  DestroyMenu(narrow);
  DestroyMenu(popup);

  static std::vector<std::string> opened;
  opened.clear();
  // The opener stands in for starting a program and records its arguments up to the closing null.
  // Returning true makes the command succeed.
  SHSetOpener([](const char* const* argv) {
    for (const char* const* a = argv; *a != nullptr; ++a) opened.push_back(*a);
    return true;
  });
  CMINVOKECOMMANDINFO info{};
  info.cbSize = sizeof info;
  // The verb was listed as "open"; the capitals show that case does not matter.
  info.lpVerb = "OPEN";
  EXPECT_EQ(menu.p->InvokeCommand(&info), S_OK);
  EXPECT_EQ(opened, (std::vector<std::string>{"xdg-open", root + "/docs/a.txt"}));
  SHSetOpener(nullptr);
  // Renaming is the caller's; deleting goes to the trash.
  info.lpVerb = "rename";
  EXPECT_NE(menu.p->InvokeCommand(&info), S_OK);
  // Offsets count in the menu last filled (open and cut only here).
  info.lpVerb = reinterpret_cast<const char*>(uintptr_t(3));
  EXPECT_EQ(menu.p->InvokeCommand(&info), E_INVALIDARG);
  info.lpVerb = "delete";
  // Without this flag a delete might ask for confirmation, and no one is there to answer.
  info.fMask = CMIC_MASK_FLAG_NO_UI;
  EXPECT_EQ(menu.p->InvokeCommand(&info), S_OK);
  EXPECT_FALSE(fs::exists(root + "/docs/a.txt"));
  EXPECT_TRUE(fs::exists(root + "/share/Trash/files/a.txt"));
}

TEST(ShellInfo, TypeNamesAndIconsComeFromTheKind) {
  struct Row {
    const wchar_t* path;
    DWORD attributes;
    UINT flags;
    const wchar_t* type;
    int icon;
  };
  // The paths do not exist: SHGFI_USEFILEATTRIBUTES takes the kind from the attributes passed in.
  // The type name is the extension in capitals plus "File", so "photo.jpg" gives "JPG File", and a
  // name without an extension gives plain "File".
  const Row rows[] = {
      {L"/x/photo.jpg", FILE_ATTRIBUTE_NORMAL_SHELL, 0, L"JPG File", SHELL_ICON_FILE},
      {L"/x/README", FILE_ATTRIBUTE_NORMAL_SHELL, 0, L"File", SHELL_ICON_FILE},
      {L"/x/folder", FILE_ATTRIBUTE_DIRECTORY_SHELL, 0, L"File folder", SHELL_ICON_FOLDER},
      {L"/x/folder", FILE_ATTRIBUTE_DIRECTORY_SHELL, SHGFI_OPENICON, L"File folder", SHELL_ICON_OPEN_FOLDER},
  };
  for (const Row& row : rows) {
    SHFILEINFOW info{};
    EXPECT_NE(SHGetFileInfoW(row.path, row.attributes, &info, sizeof info,
                             SHGFI_USEFILEATTRIBUTES | SHGFI_TYPENAME | row.flags),
              0u);
    EXPECT_EQ(std::wstring(info.szTypeName), row.type);
    // The icon index is filled in although three of the rows ask for no icon flag.
    EXPECT_EQ(info.iIcon, row.icon);
  }
  // Without the attributes the file must exist.
  SHFILEINFOW info{};
  EXPECT_EQ(SHGetFileInfoW(L"/no/such/file", 0, &info, sizeof info, SHGFI_TYPENAME), 0u);
}

namespace {

// The names a folder of the shell lists, with "/" after folders.
std::set<std::wstring> Listed(IShellFolder* desktop, const std::string& path) {
  // Any step that fails returns this empty set, so an empty answer does not tell an empty folder
  // from a path that is no folder.
  std::set<std::wstring> names;
  List list;
  if (desktop->ParseDisplayName(nullptr, nullptr, W(path).c_str(), nullptr, &list.p, nullptr) != S_OK) return names;
  Ref<IShellFolder> folder;
  if (desktop->BindToObject(list.p, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder.p)) != S_OK)
    return names;
  Ref<IEnumIDList> items;
  if (folder.p->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &items.p) != S_OK) return names;
  // The item is freed in the loop's last clause, after its name is stored and before Next
  // overwrites the pointer. The fetched count may be null because one item is asked for.
  for (LPITEMIDLIST item = nullptr; items.p->Next(1, &item, nullptr) == S_OK; CoTaskMemFree(item)) {
    STRRET text{};
    folder.p->GetDisplayNameOf(item, SHGDN_INFOLDER, &text);
    ULONG attributes = SFGAO_FOLDER;
    LPCITEMIDLIST one = item;
    folder.p->GetAttributesOf(1, &one, &attributes);
    names.insert(Text(text) + ((attributes & SFGAO_FOLDER) ? L"/" : L""));
  }
  return names;
}

}  // namespace

TEST_F(ShellTest, ZipArchivesAreFoldersWhoseEntriesStayInside) {
  // Names as other programs write them: folders only implied by their
  // files, climbing and absolute names, backslashes.
  const std::string archive = root + "/pack.zip";
  Write(root + "/content", "c");
  int error = 0;
  zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(zip, nullptr);
  for (const char* name : {"x/y.txt", "../up.txt", "/abs/z.txt", "win\\w.txt", "./dot/./d.txt", "empty/"}) {
    if (name[std::strlen(name) - 1] == '/') {
      ASSERT_GE(zip_dir_add(zip, name, 0), 0);
    } else {
      // libzip reads the source only when the archive is closed, so the content file must stay
      // until then. Start 0 and length -1 take the whole file.
      zip_source_t* source = zip_source_file(zip, (root + "/content").c_str(), 0, -1);
      ASSERT_GE(zip_file_add(zip, name, source, 0), 0) << name;
    }
  }
  // zip_close writes the archive; before it there is nothing on disk to list.
  ASSERT_EQ(zip_close(zip), 0);

  Ref<IShellFolder> desktop;
  SHGetDesktopFolder(&desktop.p);
  // Leading "..", "/" and "." are dropped, so "../up.txt" appears as up.txt inside the archive.
  // The backslash separates like a slash, so "win\w.txt" becomes the folder win holding w.txt.
  EXPECT_EQ(Listed(desktop.p, archive),
            (std::set<std::wstring>{L"x/", L"up.txt", L"abs/", L"win/", L"dot/", L"empty/"}));
  EXPECT_EQ(Listed(desktop.p, archive + "/x"), std::set<std::wstring>{L"y.txt"});
  EXPECT_EQ(Listed(desktop.p, archive + "/win"), std::set<std::wstring>{L"w.txt"});
  EXPECT_EQ(Listed(desktop.p, archive + "/empty"), std::set<std::wstring>{});
  // A path into the archive parses to an item of the archive; a missing
  // entry does not parse.
  List inner, missing;
  // Only SFGAO_READONLY survives: the entry is a file, and it has no path of its own in the file
  // system.
  ULONG attributes = SFGAO_FOLDER | SFGAO_READONLY | SFGAO_FILESYSTEM;
  ASSERT_EQ(desktop.p->ParseDisplayName(nullptr, nullptr, W(archive + "/x/y.txt").c_str(), nullptr, &inner.p,
                                        &attributes),
            S_OK);
  EXPECT_EQ(attributes, ULONG(SFGAO_READONLY));
  EXPECT_NE(desktop.p->ParseDisplayName(nullptr, nullptr, W(archive + "/x/none").c_str(), nullptr, &missing.p,
                                        nullptr),
            S_OK);
  // A file that is not an archive is no folder.
  Write(root + "/broken.zip", "not an archive");
  EXPECT_EQ(Listed(desktop.p, root + "/broken.zip"), std::set<std::wstring>{});
}

// An entry named thousands of folders deep: the archive's listing, kept
// while the archive is unchanged, holds about the name's own length, not a
// name for each folder above it (the sum of those grows with the square of
// the depth), and a folder's items are its own names.
TEST_F(ShellTest, AnEntryManyFoldersDeepCostsAboutItsNamesLength) {
  // The name is 2 * 8000 - 1 = 15999 bytes long. Storing the full name of each folder above it
  // would take 1 + 3 + 5 + ... + 15999 = 64,000,000 bytes, far over the limit checked below.
  constexpr int kLevels = 8000;
  std::string name = "a";
  for (int i = 1; i < kLevels; ++i) name += "/a";
  const std::string archive = root + "/deep.zip";
  Write(root + "/content", "x");
  int error = 0;
  zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(zip, nullptr);
  ASSERT_GE(zip_file_add(zip, name.c_str(), zip_source_file(zip, (root + "/content").c_str(), 0, -1), 0), 0);
  ASSERT_EQ(zip_close(zip), 0);

  Ref<IShellFolder> desktop;
  SHGetDesktopFolder(&desktop.p);
  // Adds the blocks in use in the heap to those mapped on their own, because malloc serves large
  // requests by mapping and the first figure would miss them.
  const auto held = [] {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
  };
  // Measured after the desktop is fetched, so that only the listings count.
  const size_t before = held();
  EXPECT_EQ(Listed(desktop.p, archive), std::set<std::wstring>{L"a/"});
  EXPECT_EQ(Listed(desktop.p, archive + "/a/a"), std::set<std::wstring>{L"a/"});
  const size_t after = held();
  // The sizes are unsigned, so a drop in use is taken as 0 and does not wrap to a huge number. The
  // limit is 1 MiB.
  EXPECT_LT(after > before ? after - before : 0, size_t(1) << 20);
}
