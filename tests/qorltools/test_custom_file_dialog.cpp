// The open and save dialog over a fixed file-type registry: the filter
// texts, then the dialog driven headless through the modal loop over a
// folder the test makes (listing, links, pruning, save completion, the
// common-types restart and the fallbacks when the dialog cannot show).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "qorltools/controls/file_dialogs.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/services/app_profile.h"
#include "tests/qorltools/dialog_test_support.h"

using namespace dlgtest;

namespace {

namespace fs = std::filesystem;

std::wstring W(const CXTString<wchar_t>& text) { return std::wstring(static_cast<const wchar_t*>(text)); }

void Register(const wchar_t* extensions, const wchar_t* description, unsigned classId, unsigned properties) {
  CFileExt record;
  record.extensions = extensions;
  record.description = description;
  record.classId = classId;
  record.properties = properties;
  fileRegisterFile(record);
}

// The registry holds only these types, and the profile is a file of the test.
class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fileCloseRegisteredFiles();
    // The registry is emptied class by class: the ids are copied out, the returned array is given
    // back, and then the classes are unregistered, so nothing reads the array after its release.
    unsigned count = 0;
    CFileExt* types = fileGetRegisteredFiles(count, 0);
    std::vector<unsigned> classes;
    for (unsigned i = 0; i < count; ++i) classes.push_back(types[i].GetClass());
    fileFreeRegisteredFiles(types, count);
    for (unsigned c : classes) fileUnregisterFile(c, 3);
    // The filter cases rest on these bits: a type without 0x10, such as Png, drops out of the
    // common-only image list, and a type without 0x2, such as both tif types, is not offered for
    // saving images. The lists come out sorted, so Fax stands ahead of Tiff although it is
    // registered after it.
    Register(L".jpg|.jpeg", L"Jpeg pictures", FCC("JPEG"), 0x1000 | 0x3 | 0x10);
    Register(L".png", L"Png pictures", FCC("PNG "), 0x1000 | 0x3);
    Register(L".tif|.tiff", L"Tiff pictures", FCC("TIFF"), 0x1000 | 0x1 | 0x10);
    Register(L".tif", L"Fax pictures", FCC("FAXT"), 0x1000 | 0x1 | 0x10);
    Register(L".3ds", L"Studio scenes", FCC("3DST"), 0x4000 | 0x3);
    Register(L".raw", L"Raw images", FCC("RAWX"), 0x1000 | 0x5);

    // mkdtemp overwrites the X characters in place, so the name must be a writable array.
    char name[] = "/tmp/xfiledlgXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
    // The profile file lies inside the temporary folder, so a test starts without stored settings
    // and removing the folder removes what it wrote.
    profile.SetProfileFile(CXTString<wchar_t>((Wide(dir) + L"/profile.ini").c_str()));
    SetApplicationProfile(&profile);
  }
  void TearDown() override {
    owner.DestroyWindow();
    wintest::DestroyAll();
    AfxDeleteTempMap();
    // The application was given a pointer to the fixture's own profile, so it is cleared before
    // the fixture is destroyed.
    SetApplicationProfile(nullptr);
    fileCloseRegisteredFiles();
    // With an error_code remove_all reports a failure instead of throwing, so a leftover file
    // cannot fail the test.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  // Each byte becomes one wide character, which holds for ASCII paths such as the ones made here.
  static std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }
  // ASSERT_TRUE returns from this helper only; a test that calls it goes on after a failure.
  void MakeOwner() {
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 600, 500, nullptr,
                               nullptr));
  }
  void Touch(const std::string& name) const { std::ofstream(dir + "/" + name) << "x"; }
  std::wstring Folder() const { return Wide(dir); }
  unsigned Setting(const wchar_t* key, unsigned fallback) const {
    return profile.GetProfileInt(L"settings", key, int(fallback));
  }

  std::string dir;
  CApplicationProfile profile;
  CScriptOwner owner;
};

// ---- the filter texts ------------------------------------------------------------------

struct FilterCase {
  const char* name;
  unsigned flags;
  unsigned classFilter;
  int commonOnly;         // "fileselector", -1: not written (image dialogs default to on)
  unsigned remembered;    // written under the kind's last-type key, 0: none
  const wchar_t* text;
  unsigned lines;
  // Number of the preselected line, counted from 1; 0 when no line is preselected.
  unsigned selected;
};

// In the second case Png is gone from the lines, yet its pattern stays in the all-types line,
// whose label names four extensions and then an ellipsis. *.tif stands twice there because two
// types register it. Save lists have neither of the two closing lines and preselect the remembered
// type, or else the first.
const FilterCase kFilterCases[] = {
    {"OpenImagesAllTypes", 0x1001, FCC("ALLF"), 0, 0,
     L"JPG - Jpeg pictures (*.jpg, *.jpeg)|*.jpg;*.jpeg|PNG - Png pictures (*.png)|*.png|"
     L"TIF - Fax pictures (*.tif)|*.tif|TIF - Tiff pictures (*.tif, *.tiff)|*.tif;*.tiff|"
     L"All kind of files (.jpg;.jpeg;.png;.tif...)|*.jpg;*.jpeg;*.png;*.tif;*.tif;*.tiff;|All files (*.*)|*.*||",
     6, 5},
    {"OpenImagesCommonOnlyHidesRareTypes", 0x1001, FCC("ALLF"), -1, 0,
     L"JPG - Jpeg pictures (*.jpg, *.jpeg)|*.jpg;*.jpeg|TIF - Fax pictures (*.tif)|*.tif|"
     L"TIF - Tiff pictures (*.tif, *.tiff)|*.tif;*.tiff|"
     L"All kind of files (.jpg;.jpeg;.png;.tif...)|*.jpg;*.jpeg;*.png;*.tif;*.tif;*.tiff;|All files (*.*)|*.*||",
     5, 4},
    {"SaveImagesDefaultRemembered", 0x1002, FCC("ALLF"), 0, 0,
     L"JPG - Jpeg pictures (*.jpg, *.jpeg)|*.jpg;*.jpeg|PNG - Png pictures (*.png)|*.png||", 2, 1},
    {"SaveImagesRememberedType", 0x1002, FCC("ALLF"), 0, FCC("PNG "),
     L"JPG - Jpeg pictures (*.jpg, *.jpeg)|*.jpg;*.jpeg|PNG - Png pictures (*.png)|*.png||", 2, 2},
    {"SaveScenes", 0x4002, FCC("ALLF"), -1, 0, L"3DS - Studio scenes (*.3ds)|*.3ds||", 1, 1},
    {"OpenOneTypeHasNoAllLines", 0x1001, FCC("PNG "), 0, 0, L"PNG - Png pictures (*.png)|*.png||", 1, 0},
    {"NoQualifyingType", 0x4001, FCC("JPEG"), -1, 0, L"|", 0, 0},
    {"EveryTypeSkipsKindAndAbilities", 0x201, FCC("ALLF"), -1, 0,
     L"3DS - Studio scenes (*.3ds)|*.3ds|JPG - Jpeg pictures (*.jpg, *.jpeg)|*.jpg;*.jpeg|"
     L"PNG - Png pictures (*.png)|*.png|RAW - Raw images (*.raw)|*.raw|TIF - Fax pictures (*.tif)|*.tif|"
     L"TIF - Tiff pictures (*.tif, *.tiff)|*.tif;*.tiff|"
     L"All kind of files (.3ds;.jpg;.jpeg;.png...)|*.3ds;*.jpg;*.jpeg;*.png;*.raw;*.tif;*.tif;*.tiff;|"
     L"All files (*.*)|*.*||",
     8, 7},
};

class FilterTexts : public FileDialogTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterTexts, AreBuiltFromTheRegistry) {
  const FilterCase& c = GetParam();
  // The settings are written ahead of the dialog because its constructor already builds the filter
  // text. -1 leaves the key unwritten, so the default applies.
  if (c.commonOnly >= 0) profile.WriteProfileInt(L"settings", L"fileselector", c.commonOnly);
  if (c.remembered != 0) profile.WriteProfileInt(L"settings", fileLastTypeKey(c.flags), int(c.remembered));
  CCustomFileDialog dialog(nullptr, c.flags, c.classFilter, nullptr, nullptr, 0);
  EXPECT_EQ(W(dialog.GetFilterText()), c.text);
  unsigned lines = 0, selected = 0;
  // Asked again with the same flags and class, GetFilters must give the text the constructor
  // built, and now also its line count and selection.
  EXPECT_EQ(W(dialog.GetFilters(c.flags, lines, selected, c.classFilter)), c.text);
  EXPECT_EQ(lines, c.lines);
  EXPECT_EQ(selected, c.selected);
  EXPECT_EQ(dialog.m_ofn.nFilterIndex, c.selected);
}

// The case names become part of the test names, so a new case needs a unique name without blanks
// or punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, FilterTexts, ::testing::ValuesIn(kFilterCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileDialogTest, ExtensionsMapToTheirLinesAndHiddenTypesStillCount) {
  CCustomFileDialog dialog(nullptr, 0x1001, FCC("ALLF"), nullptr, nullptr, 0);  // common types only
  ASSERT_TRUE(dialog.IsCommonOnly());
  // The shown lines are Jpeg 1, Fax 2 and Tiff 3. The hidden Png type answers 2 as well, which is
  // the line of Fax, so a number other than 0 does not prove that the line belongs to the
  // extension.
  EXPECT_EQ(dialog.GetExtensionLine(L".jpeg"), 1u);
  EXPECT_EQ(dialog.GetExtensionLine(L".png"), 2u) << "the hidden type has the number of the next shown line";
  EXPECT_EQ(dialog.GetExtensionLine(L".tif"), 3u) << "a shared extension maps to the later type";
  EXPECT_EQ(dialog.GetExtensionLine(L".raw"), 0u);
  EXPECT_EQ(dialog.GetIndexFromFormat(FCC("TIFF")), 3u);
  EXPECT_EQ(dialog.GetIndexFromFormat(FCC("NONE")), 0u);
  // With the all-types line selected a name passes by its extension, without regard to case, even
  // when the type itself is hidden as Png is here.
  EXPECT_TRUE(dialog.IncludeFile(L"/x/a.PNG"));
  EXPECT_FALSE(dialog.IncludeFile(L"/x/a.txt"));
  EXPECT_TRUE(dialog.IncludeFile(L""));
  EXPECT_TRUE(dialog.ShouldFilterFiles());
  EXPECT_EQ(dialog.GetCurrentFormatClass(), 0u) << "the all-types line has no class";
}

TEST_F(FileDialogTest, SaveNameGetsTheMainExtensionOfTheRememberedType) {
  profile.WriteProfileInt(L"settings", L"fileselector", 0);
  profile.WriteProfileInt(L"settings", L"last2dext", int(FCC("PNG ")));
  CCustomFileDialog dialog(nullptr, 0x1002, FCC("ALLF"), nullptr, L"/data/shot.old.bmp", 0);
  // What follows the last dot is exchanged and earlier dots stay: shot.old.bmp becomes
  // shot.old.png.
  EXPECT_EQ(std::wstring(dialog.m_ofn.lpstrFile), L"/data/shot.old.png");
  CCustomFileDialog::SetDefaultExtension(0x1002, L"x.jpeg");
  EXPECT_EQ(Setting(L"last2dext", 0), FCC("JPEG"));
  CCustomFileDialog::SetDefaultExtension(0x4002, L"x.unknown");
  // The fallback of 1 proves that the 0 was really written: an extension no type has clears the
  // remembered type.
  EXPECT_EQ(Setting(L"last3dext", 1), 0u);
}

// ---- the dialog on the window layer ----------------------------------------------------

std::vector<std::wstring> Listed(const CFileDialog& dialog) {
  std::vector<std::wstring> names;
  HWND list = dialog.GetFileList();
  const int count = int(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    wchar_t text[260] = {};
    LVITEMW item{};
    item.iItem = i;
    item.pszText = text;
    item.cchTextMax = 260;
    ::SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(i), LPARAM(&item));
    names.push_back(text);
  }
  return names;
}

std::wstring NameBox(const CFileDialog& dialog) {
  wchar_t text[260] = {};
  ::GetDlgItemTextW(dialog.m_hWnd, IDC_FILE_NAME, text, 260);
  return text;
}

void TypeName(const CFileDialog& dialog, const wchar_t* text) {
  // The focus has to be in the box because the keys go to the focused window, and selecting the
  // whole text makes the typed characters replace it. Return then stands for OK.
  HWND edit = ::GetDlgItem(dialog.m_hWnd, IDC_FILE_NAME);
  ::SetFocus(edit);
  ::SendMessageW(edit, EM_SETSEL, 0, -1);
  Type(text);
  wintest::Tap(VK_RETURN);
}

void ChooseFilter(const CFileDialog& dialog, int line) {
  // Lines are counted from 1, combo box entries from 0. CB_SETCURSEL sends no notification of its
  // own, so CBN_SELCHANGE is sent by hand; without it the dialog would not learn of the change.
  HWND combo = ::GetDlgItem(dialog.m_hWnd, IDC_FILE_TYPE);
  ::SendMessageW(combo, CB_SETCURSEL, WPARAM(line - 1), 0);
  ::SendMessageW(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_FILE_TYPE, CBN_SELCHANGE), LPARAM(combo));
}

TEST_F(FileDialogTest, OpenListsTheFolderSortedPrunesUnregisteredFilesAndNeverLooksThroughLinks) {
  MakeOwner();
  profile.WriteProfileInt(L"settings", L"fileselector", 0);
  fs::create_directory(dir + "/shown");
  fs::create_directory(dir + "/Models");
  fs::create_directory(dir + "/outside");
  std::ofstream(dir + "/outside/far.jpg") << "x";
  for (const char* name : {"shown/b.jpg", "shown/A.JPEG", "shown/c.png", "shown/notes.txt", "shown/.hidden.jpg"})
    Touch(name);
  fs::create_directory(dir + "/shown/sub");
  // One link leads to a folder, the next to a file, and both targets lie outside the shown folder,
  // so the lists can tell whether a link was followed.
  fs::create_directory_symlink(dir + "/outside", dir + "/shown/away");
  fs::create_symlink(dir + "/outside/far.jpg", dir + "/shown/far.jpg");

  CCustomFileDialog dialog(&owner, 0x1001, FCC("ALLF"), nullptr, (Folder() + L"/shown").c_str(), OFN_FILEMUSTEXIST);
  std::vector<std::wstring> first, everything, insideLink;
  std::wstring folderShown, nameShown = L"?";
  // The steps are queued before the dialog runs and act on it while fileRunFileDialog is in its
  // modal loop. What they record in the captured locals is checked after it returns.
  owner.steps.push_back([&] {
    folderShown = dialog.GetFolderPath();
    nameShown = NameBox(dialog);
  });
  owner.steps.push_back([&] {
    first = Listed(dialog);
    ChooseFilter(dialog, 6);  // All files
    everything = Listed(dialog);
    TypeName(dialog, L"away");  // the user opens the link
  });
  owner.steps.push_back([&] {
    insideLink = Listed(dialog);
    TypeName(dialog, L"far.jpg");
  });
  EXPECT_EQ(fileRunFileDialog(dialog), IDOK);
  EXPECT_EQ(folderShown, Folder() + L"/shown") << "a proposed folder is where the dialog opens";
  EXPECT_EQ(nameShown, L"");
  // Folders first; then the files the all-types line keeps, by name without
  // case. The link to a folder is listed as what it is, a link, and the
  // text file is pruned.
  EXPECT_EQ(first, (std::vector<std::wstring>{L"..", L"sub/", L"A.JPEG", L"b.jpg", L"c.png", L"far.jpg"}));
  EXPECT_EQ(everything,
            (std::vector<std::wstring>{L"..", L"sub/", L"A.JPEG", L"away", L"b.jpg", L"c.png", L"far.jpg", L"notes.txt"}));
  EXPECT_EQ(insideLink, (std::vector<std::wstring>{L"..", L"far.jpg"}));
  // The chosen path names the target's real folder, not shown/away through which the user got
  // there.
  EXPECT_EQ(dialog.GetPathName(), Folder() + L"/outside/far.jpg");
  EXPECT_EQ(dialog.GetFileClass(), 0u);
}

TEST_F(FileDialogTest, MultipleSelectionGivesEveryChosenPathInOrder) {
  MakeOwner();
  for (const char* name : {"a.jpg", "b.png", "c.jpg"}) Touch(name);
  CCustomFileDialog dialog(&owner, 0x1001, FCC("ALLF"), nullptr, (Folder() + L"/").c_str(),
                           OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT);
  std::wstring title;
  owner.steps.push_back([&] {
    wchar_t text[100] = {};
    ::GetWindowTextW(dialog.m_hWnd, text, 100);
    title = text;
    // Ctrl-click stands for the selection made in the list.
    HWND list = dialog.GetFileList();
    // c.jpg is selected before a.jpg, yet the name box and the returned paths follow the order of
    // the list.
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED;
    state.state = LVIS_SELECTED;
    ::SendMessageW(list, LVM_SETITEMSTATE, 3, LPARAM(&state));  // .., a.jpg, b.png, c.jpg
    ::SendMessageW(list, LVM_SETITEMSTATE, 1, LPARAM(&state));
  });
  std::wstring names;
  owner.steps.push_back([&] {
    names = NameBox(dialog);
    wintest::Tap(VK_RETURN);
  });
  ASSERT_EQ(fileRunFileDialog(dialog), IDOK);
  EXPECT_EQ(title, L"Select one or several files to open");
  EXPECT_EQ(names, L"\"a.jpg\" \"c.jpg\"");
  std::vector<std::wstring> chosen;
  // GetNextPathName moves the position on, and a null position ends the loop after the last path.
  for (POSITION pos = dialog.GetStartPosition(); pos != nullptr;) chosen.push_back(dialog.GetNextPathName(pos));
  EXPECT_EQ(chosen, (std::vector<std::wstring>{Folder() + L"/a.jpg", Folder() + L"/c.jpg"}));
}

struct SaveCase {
  const char* name;
  const wchar_t* typed;
  bool accepted;           // at once, without a second OK
  const wchar_t* inBox;    // the name box when refused
  const wchar_t* path;     // the chosen name when accepted
  unsigned chosenClass;
};

const SaveCase kSaveCases[] = {
    {"NoExtensionIsCompletedAndAccepted", L"name", true, L"", L"name.png", FCC("PNG ")},
    {"ExtensionOfTheSelectedTypeIsAccepted", L"name.png", true, L"", L"name.png", FCC("PNG ")},
    // The type the typed extension picks is the answer and the one remembered.
    {"ExtensionOfAnotherTypeIsAcceptedAsThatType", L"name.jpeg", true, L"", L"name.jpeg", FCC("JPEG")},
    {"OtherExtensionIsCompletedAndTheDialogStays", L"name.foo", false, L"name.foo.png", L"", 0},
};

class SaveCompletion : public FileDialogTest, public ::testing::WithParamInterface<SaveCase> {};

// The remembered Png type is preselected, so a bare "name" becomes name.png at once. An extension
// no type has is kept and completed to name.foo.png, and the dialog then waits for another OK.
TEST_P(SaveCompletion, FollowsTheSelectedType) {
  const SaveCase& c = GetParam();
  MakeOwner();
  profile.WriteProfileInt(L"settings", L"fileselector", 0);
  profile.WriteProfileInt(L"settings", L"last2dext", int(FCC("PNG ")));
  CCustomFileDialog dialog(&owner, 0x1002, FCC("ALLF"), nullptr, (Folder() + L"/").c_str(), OFN_OVERWRITEPROMPT);
  bool open = false;
  std::wstring box;
  owner.steps.push_back([&] { TypeName(dialog, c.typed); });
  // A refused name leaves the dialog open, so this step notes what the box holds and then cancels;
  // otherwise the modal loop would not end.
  owner.steps.push_back([&] {
    open = ::IsWindow(dialog.m_hWnd) != 0;
    box = NameBox(dialog);
    ::SendMessageW(dialog.m_hWnd, WM_COMMAND, IDCANCEL, 0);
  });
  const INT_PTR result = fileRunFileDialog(dialog);
  if (c.accepted) {
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.GetPathName(), Folder() + L"/" + c.path);
    EXPECT_EQ(dialog.GetFileClass(), c.chosenClass);
    EXPECT_EQ(Setting(L"last2dext", 0), c.chosenClass);
  } else {
    EXPECT_TRUE(open);
    EXPECT_EQ(box, c.inBox);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(Setting(L"last2dext", 0), FCC("PNG ")) << "nothing accepted, nothing remembered";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveCompletion, ::testing::ValuesIn(kSaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileDialogTest, SaveWithoutAnyTypeLineTakesTheNameAsTyped) {
  MakeOwner();
  // No scene type has the class 'JPEG', so the filter has no line and there is no extension to
  // complete the name with.
  CCustomFileDialog dialog(&owner, 0x4002, FCC("JPEG"), nullptr, (Folder() + L"/").c_str(), OFN_OVERWRITEPROMPT);
  ASSERT_EQ(dialog.GetLineClasses().GetSize(), 0);
  owner.steps.push_back([&] { TypeName(dialog, L"name"); });
  ASSERT_EQ(fileRunFileDialog(dialog), IDOK);
  EXPECT_EQ(dialog.GetPathName(), Folder() + L"/name");
  EXPECT_EQ(dialog.GetFileClass(), 0u);
}

TEST_F(FileDialogTest, TypeChangeSwapsTheExtension) {
  MakeOwner();
  profile.WriteProfileInt(L"settings", L"fileselector", 0);
  CCustomFileDialog dialog(&owner, 0x1002, FCC("ALLF"), nullptr, (Folder() + L"/shot").c_str(), 0);
  std::wstring before, after;
  owner.steps.push_back([&] {
    before = NameBox(dialog);
    ChooseFilter(dialog, 2);
    after = NameBox(dialog);
    ::SendMessageW(dialog.m_hWnd, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(fileRunFileDialog(dialog), IDCANCEL);
  EXPECT_EQ(before, L"shot.jpg");
  EXPECT_EQ(after, L"shot.png");
}

TEST_F(FileDialogTest, CommonTypesBoxReopensInTheSameFolderWithTheNewList) {
  MakeOwner();
  fs::create_directory(dir + "/pics");
  Touch("pics/a.png");
  CCustomFileDialog dialog(&owner, 0x1001, FCC("ALLF"), nullptr, (Folder() + L"/pics").c_str(), OFN_FILEMUSTEXIST);
  int shown = 0;
  std::wstring folderAgain;
  unsigned linesBefore = 0, linesAfter = 0;
  // The click closes the dialog and shows it again, so the next step meets the second showing and
  // has to fetch its controls anew.
  owner.steps.push_back([&] {
    ++shown;
    linesBefore = unsigned(::SendDlgItemMessageW(dialog.m_hWnd, IDC_FILE_TYPE, CB_GETCOUNT, 0, 0));
    HWND box = ::GetDlgItem(dialog.m_hWnd, IDC_FILEDLG_COMMON_ONLY);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(::IsDlgButtonChecked(dialog.m_hWnd, IDC_FILEDLG_COMMON_ONLY), UINT(BST_CHECKED));
    ::SendMessageW(box, BM_CLICK, 0, 0);
  });
  owner.steps.push_back([&] {
    ++shown;
    folderAgain = dialog.GetFolderPath();
    linesAfter = unsigned(::SendDlgItemMessageW(dialog.m_hWnd, IDC_FILE_TYPE, CB_GETCOUNT, 0, 0));
    ::SendMessageW(dialog.m_hWnd, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(fileRunFileDialog(dialog), IDCANCEL);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(folderAgain, Folder() + L"/pics");
  // No setting is stored at first, so the box starts checked and Png is left out: 5 lines.
  // Unchecking it stores 0 and brings the sixth.
  EXPECT_EQ(linesBefore, 5u);
  EXPECT_EQ(linesAfter, 6u) << "the rare type is listed again";
  EXPECT_EQ(Setting(L"fileselector", 1), 0u);
}

// A dialog that counts its showings; with no file buffer it can never show.
class CCountingDialog : public CCustomFileDialog {
 public:
  using CCustomFileDialog::CCustomFileDialog;
  std::vector<std::wstring> proposed;
  // The name is noted before the base class runs, so a showing that fails is counted too.
  INT_PTR DoModal() override {
    proposed.push_back(m_ofn.lpstrFile);
    return CCustomFileDialog::DoModal();
  }
};

TEST_F(FileDialogTest, AnUnusableNameIsReducedThenEmptiedAndADialogThatNeverShowsIsGivenUp) {
  MakeOwner();
  {
    CCountingDialog dialog(&owner, 0x1001, FCC("ALLF"), nullptr, L"/no<such>/dir/x?.jpg", OFN_FILEMUSTEXIST);
    bool shown = false;
    owner.steps.push_back([&] {
      shown = true;
      ::SendMessageW(dialog.m_hWnd, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(fileRunFileDialog(dialog), IDCANCEL);
    EXPECT_TRUE(shown);
    // Three tries: the whole path, the bare name without its folder, and then no name at all, with
    // which the dialog opens.
    EXPECT_EQ(dialog.proposed, (std::vector<std::wstring>{L"/no<such>/dir/x?.jpg", L"x?.jpg", L""}));
  }
  {
    CCountingDialog dialog(&owner, 0x1001, FCC("ALLF"), nullptr, L"x?.jpg", OFN_FILEMUSTEXIST);
    dialog.m_ofn.nMaxFile = 0;  // nothing can show
    EXPECT_EQ(fileRunFileDialog(dialog), IDCANCEL);
    // "x?.jpg" has no folder to drop, so the second try is already the empty name. When that fails
    // too, the run ends with IDCANCEL instead of trying for ever.
    EXPECT_EQ(dialog.proposed.size(), 2u);
  }
}

}  // namespace
