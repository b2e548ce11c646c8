// The notes pane on the window layer's manual clock: the list of points of
// interest filled after loading, a chosen one shown and edited through its
// controls with scripted keys and clicks, the edits stored in the node (and
// kept through the scene's archive), deletion, the view's screen areas, a
// read-only pane, and notes from a file shown as formatted text only.
#include "tests/3dqorl/viewer3d/pane_test_support.h"

#include <unistd.h>

#include <cwctype>
#include <filesystem>
#include <fstream>

#include "3dqorl/objects/camera.h"
#include "3dqorl/viewer3d/notes_pane.h"
#include "3dqorl/viewer3d/poi.h"
#include "platform/mfc/file_dialog.h"
#include "platform/win32/colour_dialog.h"
#include "platform/win32/virtual_keys.h"

using namespace panetest;

namespace {

// A point-of-interest camera that counts the note invalidations it gets.
class CountingCamera : public C3DCamera {
 public:
  CountingCamera() : C3DCamera(OBJECT_KIND_POI) {}
  void Invalidate(unsigned int flags, bool set) override {
    if (set && (flags & 2048) != 0) ++invalidations;
    C3DCamera::Invalidate(flags, set);
  }
  int invalidations = 0;
};

class NotesPane : public PaneFixture {
 protected:
  void SetUp() override {
    PaneFixture::SetUp();
    frame.AddStubs({FCC("NXPI"), FCC("DELN")});
  }
  void TearDown() override {
    SetColourDialogAnswer(nullptr, nullptr);
    PaneFixture::TearDown();
  }
  C3DNotePanel& Pane() {
    auto* pane = dynamic_cast<C3DNotePanel*>(frame.GetPanelControlWnd(PANEL3D_NOTES));
    EXPECT_NE(pane, nullptr);
    return *pane;
  }
  C3DSceneNode* AddPoi(C3DSceneNode* target, const wchar_t* title, const wchar_t* note = L"", unsigned layout = 3,
                       CRGBColor colour = CRGBColor(255, 255, 255)) {
    auto* node = new C3DSceneNode(new CountingCamera);
    node->SetName(title);
    scene->AddNode(nullptr, node, true);
    C3DPoi poi;
    poi.SetTargetID(target->GetNodeID());
    poi.SetTitle(title);
    poi.SetNote(note);
    poi.SetLayout(C3DPoi::POI_LAYOUT(layout));
    poi.SetBkColor(colour);
    SetNodePoi(node, poi);
    return node;
  }
  // The scene as a file opens: shown, then the pane's first display.
  void Open() {
    frame.SetCurrentScene(scene, true);
    frame.OnAfterLoadingFile(CFileNameSpec());
    Wait(600);
  }
  void Select(C3DSceneNode* node) {
    frame.NodeSelectionIsChanging();
    scene->Select(node, 0);
    frame.NodeSelectionChanged();
    wintest::Pump();
  }
  // The list's items, "*" after the selected one.
  std::wstring List() {
    CComboBox& list = Pane().GetList();
    std::wstring out;
    for (int i = 0; i < list.GetCount(); ++i) {
      std::wstring text;
      list.GetLBText(i, text);
      if (!out.empty()) out += L",";
      out += text + (list.GetCurSel() == i ? L"*" : L"");
    }
    return out;
  }
  static C3DPoi Stored(const C3DSceneNode* node) {
    C3DPoi poi;
    EXPECT_TRUE(GetNodePoi(node, poi));
    return poi;
  }
  std::vector<RunRecord> Runs(const char (&id)[5]) {
    std::vector<RunRecord> out;
    for (const RunRecord& r : frame.runs)
      if (r.id == FCC(id)) out.push_back(r);
    return out;
  }
  // Lower-case letters and blanks, typed into the window with the focus.
  static void Type(const wchar_t* text) {
    for (const wchar_t* c = text; *c != 0; ++c) wintest::Tap(*c == L' ' ? VK_SPACE : UINT(std::towupper(*c)));
    wintest::Pump();
  }
  // The user types at the end of the shown note.
  void TypeInNote(const wchar_t* text) {
    Focus(Pane().GetRichNote());
    wintest::Tap(VK_END);
    Type(text);
  }
  static void Focus(CWnd& wnd) {
    ::SetFocus(wnd.m_hWnd);
    wintest::Pump();
  }
  // A button's click as the pane hears it (the pane is taller than the
  // frame, its lower buttons off the screen).
  void ClickOn(CWnd& button) {
    Pane().SendMessage(WM_COMMAND, MAKEWPARAM(button.GetDlgCtrlID(), BN_CLICKED), LPARAM(button.m_hWnd));
    wintest::Pump();
  }
  static std::wstring Text(CWnd& wnd) { return wnd.GetWindowText(); }
};

TEST_F(NotesPane, OpeningListsTheReadablePointsAndShowsTheFirst) {
  C3DSceneNode* cube = Node(nullptr, L"cube");
  C3DSceneNode* first = AddPoi(cube, L"door", L"hello", 1, CRGBColor(10, 20, 30));
  C3DSceneNode* refused = AddPoi(cube, L"refused");
  AddPoi(cube, L"window");
  // A record of a later version is left out.
  CCustomData newer;
  Stored(refused).Save(newer, true);
  newer.SetUInt(FCC("VERS"), 2);
  refused->GetBaseObject()->GetCustomData().SetCustomData(FCC("POI "), newer);
  Open();

  EXPECT_EQ(List(), L"door*,window");
  EXPECT_TRUE(frame.IsPanelShown(PANEL3D_NOTES));
  EXPECT_TRUE(first->IsFlagSet(SCENE_NODE_SELECTED));
  C3DNotePanel& pane = Pane();
  EXPECT_TRUE(pane.IsPointShown());
  EXPECT_TRUE(pane.IsEditing());
  EXPECT_EQ(Text(pane.GetTitleEdit()), L"door");
  EXPECT_EQ(Text(pane.GetRichNote()), L"hello");
  EXPECT_EQ(pane.GetLayoutList().GetCurSel(), 1);
  EXPECT_EQ(pane.GetColor().GetRGB(), CRGBColor(10, 20, 30).GetRGB());
  EXPECT_TRUE(pane.GetTitleEdit().IsWindowEnabled());
  EXPECT_TRUE(pane.GetRichNote().IsWindowEnabled());
  // The view travels to it.
  ASSERT_FALSE(Runs("NXPI").empty());
  EXPECT_EQ(Runs("NXPI").back().nodeId, first->GetNodeID());
  EXPECT_EQ(Runs("NXPI").back().flags, 2u);
}

TEST_F(NotesPane, SelectingAMeshShowsNothingEvenWhenPointsTargetIt) {
  C3DSceneNode* cube = Node(nullptr, L"cube");
  AddPoi(cube, L"door", L"hello");
  Open();
  ASSERT_TRUE(Pane().IsPointShown());
  Select(cube);
  EXPECT_FALSE(Pane().IsPointShown());
  EXPECT_FALSE(Pane().IsEditing());
  EXPECT_EQ(Text(Pane().GetTitleEdit()), L"");
  EXPECT_EQ(List(), L"door");
  EXPECT_FALSE(Pane().GetRichNote().IsWindowEnabled());
}

TEST_F(NotesPane, TheTitleRenamesTheItemAtOnceAndTheNodeWhenTheEditIsLeft) {
  C3DSceneNode* cube = Node(nullptr, L"cube");
  C3DSceneNode* door = AddPoi(cube, L"door");
  Open();
  Focus(Pane().GetTitleEdit());
  wintest::Tap(VK_END);
  Type(L"s");
  EXPECT_EQ(List(), L"doors*");
  EXPECT_EQ(door->GetName(), CXTString<wchar_t>(L"door"));
  EXPECT_EQ(Stored(door).GetTitle(), CXTString<wchar_t>(L"door"));
  Focus(Pane().GetList());
  EXPECT_EQ(door->GetName(), CXTString<wchar_t>(L"doors"));
  EXPECT_EQ(Stored(door).GetTitle(), CXTString<wchar_t>(L"doors"));
}

TEST_F(NotesPane, AColourOnlyChangeStoresThePointAndRenamesTheNode) {
  C3DSceneNode* cube = Node(nullptr, L"cube");
  C3DSceneNode* door = AddPoi(cube, L"door");
  door->SetName(L"renamed elsewhere");
  Open();
  static COLORREF offered = 0;
  SetColourDialogAnswer(
      [](CHOOSECOLORW& record, void*) {
        offered = record.rgbResult;
        record.rgbResult = RGB(0, 128, 255);
        return true;
      },
      nullptr);
  ClickOn(Pane().GetColorButton());
  EXPECT_EQ(offered, RGB(255, 255, 255));
  EXPECT_EQ(Stored(door).GetBkColor().GetRGB(), CRGBColor(0, 128, 255).GetRGB());
  EXPECT_EQ(door->GetName(), CXTString<wchar_t>(L"door"));
  // A cancelled dialog changes nothing.
  SetColourDialogAnswer([](CHOOSECOLORW&, void*) { return false; }, nullptr);
  ClickOn(Pane().GetColorButton());
  EXPECT_EQ(Stored(door).GetBkColor().GetRGB(), CRGBColor(0, 128, 255).GetRGB());
}

TEST_F(NotesPane, TypingRefreshesTheViewTwoSecondsAfterTheLastKeyAndKeepsThePointAndItsText) {
  C3DSceneNode* cube = Node(nullptr, L"cube");
  C3DSceneNode* door = AddPoi(cube, L"door", L"old");
  C3DSceneNode* window = AddPoi(cube, L"window");
  Open();
  auto* object = dynamic_cast<CountingCamera*>(door->GetBaseObject());
  ASSERT_NE(object, nullptr);
  TypeInNote(L"er");
  ASSERT_EQ(Text(Pane().GetRichNote()), L"older");
  Wait(1500);
  Type(L" s");
  Wait(1500);
  EXPECT_EQ(object->invalidations, 0);
  Wait(600);
  EXPECT_GE(object->invalidations, 1);
  // The view draws the note again and gives it a new screen area: the point
  // stays in the list, still the one shown.
  EXPECT_EQ(List(), L"door*,window");
  Select(window);
  const std::wstring note(static_cast<const wchar_t*>(Stored(door).GetNote()));
  EXPECT_EQ(note.rfind(L"{\\rtf", 0), 0u) << note;
  EXPECT_NE(note.find(L"older s"), std::wstring::npos) << note;
  EXPECT_EQ(Text(Pane().GetTitleEdit()), L"window");
}

// Typed text is stored when editing ends; the pane letting go of the point
// without a selection-changing notice ends it too.
TEST_F(NotesPane, TypedTextSurvivesTheListBeingRebuiltOrThePointLetGo) {
  C3DSceneNode* cube = Node(nullptr, L"cube");
  C3DSceneNode* door = AddPoi(cube, L"door", L"old");
  Open();
  TypeInNote(L"er");
  // Another point of interest arrives: the list is filled again.
  C3DSceneNode* window = AddPoi(cube, L"window");
  frame.SceneChanged(SCENE_CHANGE_NODE_ADDED, window, false);
  EXPECT_NE(std::wstring(static_cast<const wchar_t*>(Stored(door).GetNote())).find(L"older"), std::wstring::npos);
  // The selection moves to the cube without the changing notice.
  Select(door);
  TypeInNote(L"s");
  scene->Select(cube, 0);
  frame.NodeSelectionChanged();
  EXPECT_NE(std::wstring(static_cast<const wchar_t*>(Stored(door).GetNote())).find(L"olders"), std::wstring::npos);
}

// Another scene shown in the frame: the list is that scene's, and what was
// typed in the first one's note stays there.
TEST_F(NotesPane, ReplacingTheSceneKeepsTheEditsAndListsTheNewScene) {
  C3DSceneNode* cube = Node(nullptr, L"cube");
  C3DSceneNode* door = AddPoi(cube, L"door", L"old");
  Open();
  TypeInNote(L"er");
  C3DScene* first = scene;
  scene = new C3DScene;
  AddPoi(Node(nullptr, L"wall"), L"gate");
  frame.SetCurrentScene(scene, true);
  wintest::Pump();
  EXPECT_EQ(List(), L"gate");
  EXPECT_FALSE(Pane().IsPointShown());
  EXPECT_EQ(Text(Pane().GetTitleEdit()), L"");
  EXPECT_NE(std::wstring(static_cast<const wchar_t*>(Stored(door).GetNote())).find(L"older"), std::wstring::npos);
  // Back to the first scene for the fixture to release.
  C3DScene* second = scene;
  scene = first;
  frame.SetCurrentScene(scene, true);
  wintest::Pump();
  EXPECT_EQ(List(), L"door*");
  DeleteMe(second);
}

TEST_F(NotesPane, DeletingTheLastPointEmptiesTheListAndStillMovesOn) {
  C3DSceneNode* cube = Node(nullptr, L"cube");
  C3DSceneNode* door = AddPoi(cube, L"door", L"note");
  const unsigned long long id = door->GetNodeID();
  Open();
  frame.runs.clear();
  EXPECT_TRUE(Pane().HasSelectedPoi());
  EXPECT_TRUE(Pane().RemovePoiEntry(kSelectedPoiEntry));
  EXPECT_EQ(List(), L"");
  EXPECT_FALSE(Pane().HasSelectedPoi());
  EXPECT_FALSE(Pane().IsPointShown());
  EXPECT_EQ(Text(Pane().GetTitleEdit()), L"");
  ASSERT_EQ(Runs("DELN").size(), 1u);
  EXPECT_EQ(Runs("DELN")[0].ids, std::vector<unsigned long long>{id});
  EXPECT_EQ(scene->GetNodeByID(id, false), nullptr);
  ASSERT_FALSE(Runs("NXPI").empty());
  EXPECT_EQ(Runs("NXPI").back().nodeId, 0u);
  // Nothing is left to delete.
  EXPECT_FALSE(Pane().RemovePoiEntry(kSelectedPoiEntry));
}

TEST_F(NotesPane, EditsSurviveTheScenesArchive) {
  C3DSceneNode* cube = Node(nullptr, L"cube");
  C3DSceneNode* door = AddPoi(cube, L"door", L"note");
  Open();
  C3DNotePanel& pane = Pane();
  // The user picks "Top" in the layout list.
  CComboBox& layout = pane.GetLayoutList();
  layout.SetCurSel(2);
  pane.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_NOTE_LAYOUT, CBN_SELCHANGE), LPARAM(layout.m_hWnd));
  wintest::Pump();
  ASSERT_EQ(unsigned(Stored(door).GetLayout()), 2u);
  const unsigned long long id = door->GetNodeID();
  C3DScene* read = scenetest::LoadScene(scenetest::StoreScene(*scene));
  const C3DPoi back = Stored(read->GetNodeByID(id, false));
  EXPECT_EQ(unsigned(back.GetLayout()), 2u);
  EXPECT_EQ(back.GetTitle(), CXTString<wchar_t>(L"door"));
  EXPECT_EQ(back.GetTargetID(), cube->GetNodeID());
  DeleteMe(read);
}

TEST_F(NotesPane, ImportingAFileReplacesTheNoteWithItsLinesAsPlainText) {
  C3DSceneNode* cube = Node(nullptr, L"cube");
  AddPoi(cube, L"door", L"old");
  Open();
  const std::filesystem::path file = std::filesystem::temp_directory_path() / ("notes_import_" + std::to_string(::getpid()) + ".txt");
  {
    std::ofstream out(file, std::ios::binary);
    // UTF-8, a line in Latin-1, no line end at the end.
    out << "first line \xC3\xA9\r\n{\\rtf1 \\b not rich}\ncaf\xE9\nlast";
  }
  const std::wstring path = file.wstring();
  // Cancelled: nothing changes.
  frame.steps.push_back([](HWND) { wintest::Tap(VK_ESCAPE); });
  ClickOn(*Pane().GetDlgItem(IDC_NOTE_IMPORT));
  EXPECT_EQ(Text(Pane().GetRichNote()), L"old");
  frame.steps.push_back([path](HWND dialog) {
    HWND edit = ::GetDlgItem(dialog, IDC_FILE_NAME);
    ::SetFocus(edit);
    ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    wintest::Tap(VK_RETURN);
  });
  ClickOn(*Pane().GetDlgItem(IDC_NOTE_IMPORT));
  EXPECT_EQ(Text(Pane().GetRichNote()), L"first line \u00E9\r\n{\\rtf1 \\b not rich}\r\ncaf\u00E9\r\nlast\r\n");
  std::filesystem::remove(file);
}

TEST_F(NotesPane, ControlKeysFormatTheNote) {
  C3DSceneNode* cube = Node(nullptr, L"cube");
  AddPoi(cube, L"door", L"plain");
  Open();
  CCustomRichEditCtrl& note = Pane().GetRichNote();
  Focus(note);
  wintest::Key(VK_CONTROL, true);
  wintest::Tap('A');
  wintest::Tap('B');
  wintest::Key(VK_CONTROL, false);
  AppPump();
  long from = -1, to = -1;
  note.GetSel(from, to);
  EXPECT_EQ(from, 0);
  EXPECT_EQ(to, 5);
  CHARFORMATW format{};
  note.GetSelectionCharFormat(format);
  EXPECT_TRUE(format.dwEffects & CFE_BOLD);
  // The keys were the pane's, not typed into the note.
  EXPECT_EQ(Text(note), L"plain");
}

// The view's screen areas of points of interest.
class NoArea : public I2DSelectableContainer {
 public:
  bool HitTestArea(int, POINT) override { return false; }
  bool SelectArea(int) override { return true; }
  void UnSelectArea(int) override {}
};

TEST_F(NotesPane, ScreenAreasSelectTheirPointAndTheirRemovalDropsTheEntry) {
  C3DSceneNode* cube = Node(nullptr, L"cube");
  C3DSceneNode* door = AddPoi(cube, L"door");
  C3DSceneNode* window = AddPoi(cube, L"window");
  Open();
  NoArea container;
  CSelectionManager& areas = frame.view.GetSelectionManager();
  const int area = areas.RegisterScreenArea(&container, FCC("POIA"), reinterpret_cast<void*>(uintptr_t(window->GetNodeID())));
  areas.OnSelect(&container, area);
  wintest::Pump();
  EXPECT_TRUE(window->IsFlagSet(SCENE_NODE_SELECTED));
  EXPECT_FALSE(door->IsFlagSet(SCENE_NODE_SELECTED));
  EXPECT_EQ(Text(Pane().GetTitleEdit()), L"window");
  // The area of a point still in the scene goes (the view builds the note
  // again): the entry stays; once the point has left the scene, it goes.
  areas.UnRegisterScreenArea(area);
  EXPECT_EQ(List(), L"door,window*");
  const int again = areas.RegisterScreenArea(&container, FCC("POIA"), reinterpret_cast<void*>(uintptr_t(window->GetNodeID())));
  scene->RemoveNode(window, true);
  areas.UnRegisterScreenArea(again);
  EXPECT_EQ(List(), L"door");
}

TEST_F(NotesPane, AReadOnlyPaneHasNoFormatBarAndNeverEdits) {
  C3DSceneNode* cube = Node(nullptr, L"cube");
  C3DSceneNode* door = AddPoi(cube, L"door", L"note");
  Open();
  EXPECT_NE(Pane().GetRichNote().GetFormatBar().m_hWnd, nullptr);
  C3DNotePanel reader(nullptr, &frame, true);
  ASSERT_TRUE(reader.Create(IDD_NOTE_PANEL, &frame));
  reader.FillPoiList(scene);
  reader.ShowPoiOfNode(door);
  EXPECT_EQ(reader.GetRichNote().GetFormatBar().m_hWnd, nullptr);
  EXPECT_TRUE(reader.IsPointShown());
  EXPECT_FALSE(reader.IsEditing());
  EXPECT_EQ(Text(reader.GetRichNote()), L"note");
  EXPECT_FALSE(reader.GetRichNote().IsWindowEnabled());
  EXPECT_FALSE(reader.GetTitleEdit().IsWindowEnabled());
  reader.DestroyWindow();
}

TEST_F(NotesPane, ANoteFromAFileShowsOnlyItsFormattedText) {
  C3DSceneNode* cube = Node(nullptr, L"cube");
  AddPoi(cube, L"door",
         L"{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf1 Red {\\object\\objemb{\\*\\objdata 414243}} "
         L"{\\field{\\*\\fldinst HYPERLINK \"file:///etc/passwd\"}{\\fldrslt link}} {\\pict\\pngblip 89504e47}end}");
  Open();
  CCustomRichEditCtrl& note = Pane().GetRichNote();
  const std::wstring shown = Text(note);
  EXPECT_EQ(shown.find(L"ABC"), std::wstring::npos) << shown;
  EXPECT_EQ(shown.find(L"passwd"), std::wstring::npos) << shown;
  EXPECT_EQ(shown.find(L"89504e47"), std::wstring::npos) << shown;
  EXPECT_NE(shown.find(L"Red"), std::wstring::npos) << shown;
  // Drawn, the text is red ink on white.
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(dc, 200, 40);
  HGDIOBJ old = dc.SelectObject(bitmap.GetSafeHandle());
  RECT all{0, 0, 200, 40};
  ::FillRect(dc.GetSafeHdc(), &all, HBRUSH(::GetStockObject(WHITE_BRUSH)));
  DrawRTFToDC(&dc, note, CSize(200, 40), true, CRect(0, 0, 0, 0));
  int red = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x) {
      const COLORREF c = ::GetPixel(dc.GetSafeHdc(), x, y);
      if (GetRValue(c) > 150 && GetGValue(c) < 100 && GetBValue(c) < 100) ++red;
    }
  dc.SelectObject(old);
  EXPECT_GT(red, 0);
}

}  // namespace
