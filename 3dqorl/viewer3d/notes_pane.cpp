/*
 * Shows the notes attached to a 3D scene in a pane, one at a time, and writes edits back to the
 * scene. Each list item owns a record of node ids, and nodes are looked up by id when needed.
 * Scene and selection events arrive through the forwarder, which refills the list or has
 * ShowPoiOfNode fill the controls. StorePoiEdits writes the controls to the point selected in the
 * list, so it has to run before that selection moves. It works only while m_editing and
 * m_pointShown are both set; m_loading keeps text the pane loads itself from counting as typing.
 */
#include "3dqorl/viewer3d/notes_pane.h"

#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>

#include "3dqorl/objects/base_object.h"
#include "3dqorl/render/view_3d.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "3dqorl/viewer3d/layer_poi.h"
#include "3dqorl/viewer3d/panels_3d.h"
#include "3dqorl/viewer3d/poi.h"
#include "bitmapqorl/commands/qorl_command.h"
#include "platform/mfc/file_dialog.h"
#include "platform/win32/colour_dialog.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_timers.h"
#include "qorltools/resources/string_table.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/services/tag_catalogue.h"

IMPLEMENT_DYNAMIC(C3DNotePanel, CQorlDialog)

namespace {

constexpr unsigned int kPoiKind = 0x1000000;
constexpr unsigned int kNodeSelected = 2;
// Notifications of the title edit.
constexpr unsigned int kEditChange = 0x300;
constexpr unsigned int kEditKillFocus = 0x200;
// Of the lists.
constexpr unsigned int kListSelChange = 1;
constexpr unsigned int kListSetFocus = 3;
constexpr unsigned int kListKillFocus = 4;
// Rich text, single-level undo, multi-code-page.
constexpr WPARAM kNoteTextMode = TM_RICHTEXT | TM_SINGLELEVELUNDO | TM_MULTICODEPAGE;
// A rich edit control reports nothing until it is asked to. Without ENM_CHANGE, OnCommand would
// not hear of typing and the refresh timer would not start; ENM_SELCHANGE brings the selection
// notifications that OnNotify hands to the format bar.
constexpr DWORD kNoteEvents = ENM_CHANGE | ENM_SELCHANGE;
// Object and node invalidation of a changed note.
constexpr unsigned int kInvalidateNote = 2048;
constexpr unsigned int kUpdateScene = 0x10000;
// Custom-button drawing of the import and tags buttons.
constexpr int kButtonPictureFlags = 0xD00;
constexpr UINT CB_SETMINVISIBLE_ = 0x1701;
// The layout list's items, in POI_LAYOUT order.
const wchar_t* const kLayouts[] = {L"Left", L"Right", L"Top", L"Bottom"};

// The kind is compared as a whole value, not tested as a bit. A null node or a node without an
// object gives false, so callers may pass the result of a failed lookup.
bool IsPoiNode(const C3DSceneNode* node) {
  const C3DBaseObject* object = node != nullptr ? node->GetBaseObject() : nullptr;
  return object != nullptr && unsigned(object->GetKindOf()) == kPoiKind;
}

CXTString<wchar_t> WindowText(const CWnd& wnd) {
  if (wnd.m_hWnd == nullptr) return CXTString<wchar_t>();
  return CXTString<wchar_t>(wnd.GetWindowText().c_str());
}

}  // namespace

// ---- The note editor ----

void C3DRichNote::Load(const CXTString<wchar_t>& text) {
  // The old flag is put back rather than cleared, so a load inside a longer loading phase does not
  // end that phase early. Without the flag, the change notification of the new text would start
  // the refresh timer as if the user had typed.
  const bool loading = m_pane != nullptr && m_pane->m_loading;
  if (m_pane != nullptr) m_pane->m_loading = true;
  if (text.IsEmpty())
    SetWindowText(L"");
  else
    SetTxtToRichEdit(*this, text, RICHTEXT_AUTO);
  if (m_pane != nullptr) m_pane->m_loading = loading;
}

void C3DRichNote::SetNoteText(const CXTString<wchar_t>& text) {
  m_hint = false;
  if (m_hWnd != nullptr) Load(text);
  // Asks for edit mode, but SetEditMode refuses it unless a point is shown and the pane is
  // writable. ShowPoiOfNode therefore sets m_pointShown before it calls this.
  if (m_pane != nullptr) m_pane->SetEditMode(true);
}

void C3DRichNote::SetNoteHint(const CXTString<wchar_t>& text) {
  // While the hint is up, GetNoteText returns an empty text, so the hint itself cannot be stored
  // as a note.
  m_hint = true;
  if (m_hWnd != nullptr) Load(text);
}

CXTString<wchar_t> C3DRichNote::GetNoteText() {
  CXTString<wchar_t> text;
  if (m_hint || m_hWnd == nullptr) return text;
  GetTxtFromRichEdit(*this, text, RICHTEXT_RTF);
  return text;
}

BOOL C3DRichNote::PreTranslateMessage(MSG* msg) {
  // The high bit of GetKeyState tells that Ctrl is down. The keys handled below return TRUE, so
  // the control does not act on them a second time.
  if (msg->message == WM_KEYDOWN && msg->hwnd == m_hWnd && (::GetKeyState(VK_CONTROL) & 0x8000) != 0) {
    switch (msg->wParam) {
      case 'A': SetSel(0, -1); return TRUE;
      case 'B': m_formatBar.OnCharBold(); return TRUE;
      case 'D': m_formatBar.OnBullet(); return TRUE;
      case 'I': m_formatBar.OnCharItalic(); return TRUE;
      case 'O': m_formatBar.OnCharColor(); return TRUE;
      case 'U': m_formatBar.OnCharUnderline(); return TRUE;
      default: break;
    }
  }
  return CCustomRichEditCtrl::PreTranslateMessage(msg);
}

// ---- The event forwarder ----

void C3DNoteCallback::OnBeforeClosingFile() {
  // Must happen while the scene still exists: StorePoiEdits gives up without one, and the ids in
  // the list are looked up in it.
  m_pane->StorePoiEdits();
  m_pane->ShowPoiOfNode(nullptr);
}

void C3DNoteCallback::OnAfterLoadingFile(const CFileNameSpec&) {
  if (m_frame->GetCurrentScene() == nullptr || !m_frame->IsSettingsFlagSet(SETTINGS3D_POI_VIEW)) return;
  // The first display waits for a timer instead of running inside the load notification. OnTimer
  // then fills the list and selects the first point.
  if (m_pane->m_hWnd != nullptr) m_pane->SetTimer(kNoteFirstDisplayTimer, kNoteFirstDisplayPeriod, nullptr);
}

void C3DNoteCallback::OnSceneIsChanging(C3DScene*, C3DScene*) { m_pane->ShowPoiOfNode(nullptr); }

// StorePoiEdits reports its own changes as SCENE_CHANGE_NODE_ADDED, so this also serves a point
// that was merely edited: the list is sorted and built again with the new title.
void C3DNoteCallback::SceneChanged(C3DScene* scene, uint32_t kind, void* data) {
  if (kind == SCENE_CHANGE_NODE_ADDED && IsPoiNode(static_cast<C3DSceneNode*>(data)))
    m_pane->FillPoiList(scene);
  else if (kind == SCENE_CHANGE_REPLACED)  // the scene shown is left in its order
    m_pane->FillPoiList(scene, false);
}

// Last moment at which the list still stands on the old point; after the change, the controls'
// contents would be compared with the wrong node.
void C3DNoteCallback::NodeSelectionIsChanging() { m_pane->StorePoiEdits(); }

void C3DNoteCallback::NodeSelectionChanged(const C3DNodeArray& nodes) {
  // Set by OnTimer while it redraws the view, so a selection event raised by that redraw does not
  // reload the controls during typing.
  if (m_pane->m_busy) return;
  C3DSceneNode* first = nodes.GetSize() > 0 ? nodes[0] : nullptr;
  if (IsPoiNode(first))
    DisplayPoi(false, first);
  else
    m_pane->ShowPoiOfNode(nullptr);
}

// With fromList the node passed in is ignored and the list's selection decides. The result of
// GetSelectedPoiNodes is not needed here, because it fills in the point even when the target is
// missing.
void C3DNoteCallback::DisplayPoi(bool fromList, C3DSceneNode* node) {
  C3DNotePanel& pane = *m_pane;
  if (fromList) {
    C3DSceneNode* target = nullptr;
    node = nullptr;
    pane.GetSelectedPoiNodes(node, target);
  } else if (node != nullptr) {
    // A node that is not a point is searched for as the target of an entry, a point by its own id.
    pane.SelectPoiEntry(node->GetNodeID(), !IsPoiNode(node));
  }
  if (node == nullptr) {
    pane.m_pointShown = false;
  } else {
    if (pane.m_label.m_hWnd != nullptr) pane.m_label.SetWindowText(xLoadString(IDS_NOTE_SELECTION));
    pane.ShowPoiOfNode(node);
  }
  if (pane.m_pointShown) return;
  if (pane.m_title.m_hWnd != nullptr) pane.m_title.SetWindowText(L"");
  if (!pane.m_editing) {
    const bool loading = pane.m_loading;
    pane.m_loading = true;
    if (pane.m_note.m_hWnd != nullptr) pane.m_note.SetWindowText(L"");
    pane.m_loading = loading;
  }
  // Not an empty call, although it passes the current mode: with no point shown, SetEditMode turns
  // true into false and disables the controls. It stores nothing on the way, since m_pointShown is
  // already false.
  pane.SetEditMode(pane.m_editing);
}

// ---- The pane ----

C3DNotePanel::C3DNotePanel(CCustomDockablePane* pane, C3DFrameViewer* frame, bool readOnly)
    : CQorlDialog(&m_values, IDD_NOTE_PANEL, pane),
      m_pane(pane),
      m_frame(frame),
      m_note(frame, this),
      m_callback(frame, this),
      m_readOnly(readOnly) {
  m_control = this;
  m_lpDialogTemplate = FindDialogResource(NotesResources(), MAKEINTRESOURCEW(static_cast<WORD>(IDD_NOTE_PANEL)));
}

// The callbacks come off first, so no event reaches a half-destroyed pane. The window is destroyed
// here and not left to a base destructor, because WM_DESTROY then still reaches this class's
// WindowProc, which frees the list records while the list exists.
C3DNotePanel::~C3DNotePanel() {
  if (m_frame != nullptr) {
    m_frame->AddCallbackWnd(&m_callback, false);
    if (C3DView* view = m_frame->Get3DView()) view->GetSelectionManager().RemoveEventCallback(&OnPoiAreaEvent);
  }
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
  FreeEntries();
}

void C3DNotePanel::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, IDC_NOTE_LAYOUT, m_layout);
  DDX_Control(dx, IDC_NOTE_LIST, m_list);
  DDX_Control(dx, IDC_NOTE_TITLE, m_title);
  DDX_Control(dx, IDC_NOTE_TEXT, m_note);
  DDX_Control(dx, IDC_NOTE_IMPORT, m_importButton);
  DDX_Control(dx, IDC_NOTE_TAGS, m_tagsButton);
  DDX_Control(dx, IDC_NOTE_COLOR, m_colourButton);
  DDX_Control(dx, IDC_NOTE_LABEL, m_label);
}

BOOL C3DNotePanel::OnInitDialog() {
  CQorlDialog::OnInitDialog();
  m_importButton.SetTransparentBitmap(IDB_NOTE_IMPORT, 0xFFFFFFul, kButtonPictureFlags);
  m_tagsButton.SetTransparentBitmap(IDB_NOTE_TAGS, 0xFFFFFFul, kButtonPictureFlags);
  m_colourButton.SetFlag(CBD_BACKGROUND, 1);
  if (m_list.m_hWnd != nullptr) {
    m_list.SetDroppedWidth(300);
    m_list.SendMessage(CB_SETMINVISIBLE_, 10);
  }
  // Filled only when still empty. The position of each string is the layout value itself, which
  // ShowPoiOfNode and StorePoiEdits rely on when they cast between index and POI_LAYOUT.
  if (m_layout.m_hWnd != nullptr && m_layout.GetCount() == 0)
    for (const wchar_t* layout : kLayouts) m_layout.AddString(layout);
  if (m_note.m_hWnd != nullptr) {
    m_note.SetEventMask(kNoteEvents);
    // A rich edit control accepts a new text mode only while it holds no text, so this has to come
    // before the hint is loaded.
    m_note.SetTextMode(UINT(kNoteTextMode));
    m_note.SetNoteHint(xLoadString(IDS_NOTE_HINT));
  }
  // A read-only pane has no format bar, which is why its window handle is tested wherever the bar
  // is used.
  if (!m_readOnly) m_note.GetFormatBar().Create(this, IDC_NOTE_TEXT, IDC_NOTE_TITLE, 1);
  const HWND bar = m_note.GetFormatBar().m_hWnd;
  const unsigned barId = bar != nullptr ? unsigned(::GetDlgCtrlID(bar)) : 0u;
  // The argument list ends with a zero id. A missing bar must therefore be left out: passing its 0
  // would end the list before IDC_NOTE_TAGS.
  if (barId != 0)
    SetResizableControls(1, IDC_NOTE_GROUP, 1, IDC_NOTE_LIST, 1, IDC_NOTE_TITLE, 1, IDC_NOTE_TEXT, 1, barId, 1,
                         IDC_NOTE_TAGS, 1, 0u);
  else
    SetResizableControls(1, IDC_NOTE_GROUP, 1, IDC_NOTE_LIST, 1, IDC_NOTE_TITLE, 1, IDC_NOTE_TEXT, 1, IDC_NOTE_TAGS,
                         1, 0u);
  SetResizableControls(0, IDC_NOTE_TEXT, 1, 0u);
  if (m_readOnly) {
    ModifyControls(DLG_MOD_COLLAPSE, IDC_NOTE_TOOLBAR_PLACE, IDC_NOTE_LABEL, IDC_NOTE_TITLE, IDC_NOTE_TAGS,
                   IDC_NOTE_LAYOUT, 0u);
    ModifyControls(DLG_MOD_HIDE, IDC_NOTE_COLOR_LABEL, IDC_NOTE_IMPORT, IDC_NOTE_COLOR, 0u);
  } else if (CWnd* place = GetDlgItem(IDC_NOTE_TOOLBAR_PLACE)) {
    place->ShowWindow(SW_HIDE);
  }
  DoControlModification(false);
  m_loading = false;
  UpdateNoteControls();
  CreatePaneToolbar(kNotesToolbar);
  if (m_frame != nullptr && !m_registered) {
    // 0xFFFFFFFF means that the frame has no notes forwarder yet; a second one is not added.
    // m_registered keeps a repeated initialisation from registering again.
    if (m_frame->FindCallbackWnd(CALLBACK_NOTES_FORWARDER) == 0xFFFFFFFFu) m_frame->AddCallbackWnd(&m_callback, true);
    if (C3DView* view = m_frame->Get3DView())
      view->GetSelectionManager().AddEventCallback(&OnPoiAreaEvent, this, C3DLayerPOI::kAreaType);
    m_registered = true;
  }
  return TRUE;
}

C3DScene* C3DNotePanel::Scene() const { return m_frame != nullptr ? m_frame->GetCurrentScene() : nullptr; }

C3DSceneNode* C3DNotePanel::FindNode(unsigned long long id) const {
  C3DScene* scene = Scene();
  return scene != nullptr ? scene->GetNodeByID(id, false) : nullptr;
}

PoiListEntry* C3DNotePanel::EntryAt(int index) const {
  if (m_list.m_hWnd == nullptr || index < 0 || index >= m_list.GetCount()) return nullptr;
  return static_cast<PoiListEntry*>(m_list.GetItemDataPtr(index));
}

int C3DNotePanel::SelectedEntry() const { return m_list.m_hWnd != nullptr ? m_list.GetCurSel() : -1; }

// The combo box stores bare pointers and does not free them, so the records are deleted before
// ResetContent drops the items. Once the list window is gone there is nothing to walk and the call
// does nothing.
void C3DNotePanel::FreeEntries() {
  if (m_list.m_hWnd == nullptr) return;
  for (int i = 0; i < m_list.GetCount(); ++i) delete EntryAt(i);
  m_list.ResetContent();
  m_shownEntry = -1;
}

// True needs both nodes, yet poiNode may be set when the result is false, for example when the
// target has left the scene. Callers that need just the point test the pointer instead of the
// result.
bool C3DNotePanel::GetSelectedPoiNodes(C3DSceneNode*& poiNode, C3DSceneNode*& target) const {
  poiNode = target = nullptr;
  const PoiListEntry* entry = EntryAt(SelectedEntry());
  if (entry == nullptr) return false;
  poiNode = FindNode(entry->node);
  target = FindNode(entry->target);
  return poiNode != nullptr && target != nullptr;
}

bool C3DNotePanel::HasSelectedPoi(bool* shown) const {
  if (shown != nullptr) *shown = m_pointShown;
  return EntryAt(SelectedEntry()) != nullptr;
}

bool C3DNotePanel::SelectPoiEntry(unsigned long long id, bool byTarget) {
  if (m_list.m_hWnd == nullptr) return false;
  for (int i = 0; i < m_list.GetCount(); ++i) {
    const PoiListEntry* entry = EntryAt(i);
    if (entry == nullptr || (byTarget ? entry->target : entry->node) != id) continue;
    m_list.SetCurSel(i);
    // m_shownEntry is kept in step with the list, so VerifyData can tell a new choice from a
    // selection already on display.
    m_shownEntry = i;
    return true;
  }
  return false;
}

// Import and tags follow the edit mode alone; the other controls also need a shown point. For the
// title, the second call decides.
void C3DNotePanel::UpdateNoteControls() {
  const bool shown = m_editing && m_pointShown;
  EnableControl(IDC_NOTE_TITLE, m_editing);
  EnableControl(IDC_NOTE_IMPORT, m_editing);
  EnableControl(IDC_NOTE_TAGS, m_editing);
  EnableControl(IDC_NOTE_TEXT, shown);
  EnableControl(IDC_NOTE_TITLE, shown);
  EnableControl(IDC_NOTE_COLOR, shown);
  EnableControl(IDC_NOTE_LAYOUT, shown);
  if (m_note.GetFormatBar().m_hWnd != nullptr) m_note.GetFormatBar().UpdateToolbar();
}

void C3DNotePanel::SetEditMode(bool on) {
  if (!m_pointShown || m_readOnly) on = false;
  if (on == m_editing) return;
  // Leaving edit mode stores first, while m_editing is still true; after the assignment below
  // StorePoiEdits would return at once. On entering, it returns at once because m_editing is still
  // false.
  if (m_pointShown) StorePoiEdits();
  m_editing = on;
  UpdateNoteControls();
}

void C3DNotePanel::ShowNothing() {
  StorePoiEdits();
  // Cleared before the hint empties the note. Otherwise SetEditMode(false) would store once more
  // and write an empty note to the point still selected in the list.
  m_pointShown = false;
  m_note.SetNoteHint(CXTString<wchar_t>());
  SetEditMode(false);
  if (m_title.m_hWnd != nullptr) m_title.SetWindowText(L"");
}

void C3DNotePanel::PaintColor() {
  if (m_colourButton.m_hWnd != nullptr) m_colourButton.SetBackgroundColor(m_colour.GetRGB());
}

void C3DNotePanel::ShowPoiOfNode(C3DSceneNode* node) {
  if (node == nullptr) {
    // Letting the point go ends its editing: what was typed is kept.
    StorePoiEdits();
    m_pointShown = false;
    if (m_hWnd == nullptr) return;
    if (m_list.m_hWnd != nullptr) m_list.SetCurSel(-1);
    m_shownEntry = -1;
    m_note.SetNoteHint(CXTString<wchar_t>());
    SetEditMode(false);
    if (m_title.m_hWnd != nullptr) m_title.SetWindowText(L"");
    return;
  }
  if (!IsPoiNode(node)) {
    C3DScene* scene = Scene();
    C3DSceneNode* again = scene != nullptr ? scene->GetNodeByID(node->GetNodeID(), false) : nullptr;
    CXArray<C3DSceneNode*> pois;
    // A node that is no target of a point leaves the pane as it is. With several points on one
    // target, the first one found is shown.
    if (again == nullptr || GetTargetPoiNodes(scene, again, pois) == 0) return;
    node = pois[0];
  }
  C3DPoi poi;
  if (!GetNodePoi(node, poi)) {
    ShowNothing();
    return;
  }
  // The order matters: m_pointShown lets SetNoteText switch editing on, and the list entry is
  // chosen first so that the title's change notification rewrites the entry of this point.
  m_pointShown = true;
  SelectPoiEntry(node->GetNodeID(), false);
  m_note.SetNoteText(poi.GetNote());
  if (m_title.m_hWnd != nullptr) m_title.SetWindowText(poi.GetTitle());
  m_colour = poi.GetBkColor();
  PaintColor();
  if (m_layout.m_hWnd != nullptr) m_layout.SetCurSel(int(poi.GetLayout()));
  if (m_frame == nullptr) return;
  const CQorlCommand* current = m_frame->GetCurrentCommand();
  if (current != nullptr && current->GetCommandID().GetID() == FCC("CTPI")) return;
  // The node id travels in the pointer argument itself and must not be dereferenced as an address.
  m_frame->RunCommand(FCC("NXPI"), 2, reinterpret_cast<void*>(uintptr_t(node->GetNodeID())));
}

// Reads the controls, compares them with the point's present values and writes only when something
// differs, so it can be called freely before any change of point. A point whose target is gone is
// not written.
void C3DNotePanel::StorePoiEdits() {
  if (!m_editing || !m_pointShown || Scene() == nullptr) return;
  C3DSceneNode* node = nullptr;
  C3DSceneNode* target = nullptr;
  if (!GetSelectedPoiNodes(node, target)) return;
  const CXTString<wchar_t> note = m_note.GetNoteText();
  const CXTString<wchar_t> title = WindowText(m_title);
  C3DPoi poi;
  if (!GetNodePoi(node, poi)) return;
  bool changed = false;
  if (title != poi.GetTitle()) poi.SetTitle(title), changed = true;
  if (note != poi.GetNote()) poi.SetNote(note), changed = true;
  const int layout = m_layout.m_hWnd != nullptr ? m_layout.GetCurSel() : -1;
  // GetCurSel gives -1 when no layout is chosen; the point's own layout then stays.
  if (layout >= 0 && unsigned(layout) != unsigned(poi.GetLayout())) {
    poi.SetLayout(C3DPoi::POI_LAYOUT(layout));
    changed = true;
  }
  if (m_colour.GetRGB() != poi.GetBkColor().GetRGB()) poi.SetBkColor(m_colour), changed = true;
  if (!changed) return;
  // Written before the frame is told. The SceneChanged handler refills the list, and FillPoiList
  // begins with another store, which must find the new values already in the node so that it ends
  // there.
  SetNodePoi(node, poi);
  node->SetName(title);
  node->InvalidateNodeAndObject(1, kInvalidateNote);
  if (m_frame != nullptr) m_frame->SceneChanged(SCENE_CHANGE_NODE_ADDED, node, true);
}

void C3DNotePanel::FillPoiList(C3DScene* scene, bool sort) {
  // The shown point's pending edits go to its node while its entry exists.
  StorePoiEdits();
  FreeEntries();
  if (scene == nullptr || m_list.m_hWnd == nullptr) return;
  // Sorts the nodes in the scene itself, not just the list, so the walk below and later walks meet
  // the points in that order.
  if (sort) scene->Sort(nullptr, true, kPoiKind, 0, false);
  int selected = -1;
  C3DNodePos pos = scene->GetFirstNode(kPoiKind, 0, nullptr, nullptr);
  while (C3DSceneNode* node = scene->GetNextNode(pos)) {
    C3DPoi poi;
    if (!GetNodePoi(node, poi)) continue;
    const int index = m_list.AddString(poi.GetTitle());
    // A negative index means that the item was not added; skipping here also avoids allocating a
    // record that nobody would own.
    if (index < 0) continue;
    m_list.SetItemDataPtr(index, new PoiListEntry{poi.GetTargetID(), node->GetNodeID()});
    if (selected < 0 && node->IsFlagSet(kNodeSelected)) selected = index;
  }
  if (selected >= 0) {
    m_list.SetCurSel(selected);
    m_shownEntry = selected;
  }
}

void C3DNotePanel::RemoveItem(int index) {
  // The record goes first, since it can no longer be reached once the item is deleted.
  delete EntryAt(index);
  m_list.DeleteString(UINT(index));
  m_shownEntry = -1;
  m_list.RedrawWindow(nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
}

// An ordinary id drops just the list entry, for a point already gone from the scene.
// kSelectedPoiEntry also deletes the selected point's node through a command.
bool C3DNotePanel::RemovePoiEntry(unsigned long long id) {
  if (m_list.m_hWnd == nullptr) return false;
  if (id != kSelectedPoiEntry) {
    int found = -1;
    for (int i = 0; i < m_list.GetCount() && found < 0; ++i)
      if (const PoiListEntry* entry = EntryAt(i); entry != nullptr && entry->node == id) found = i;
    if (found < 0) return false;
    RemoveItem(found);
  } else {
    const int index = SelectedEntry();
    const PoiListEntry* entry = EntryAt(index);
    C3DSceneNode* node = entry != nullptr ? FindNode(entry->node) : nullptr;
    if (node == nullptr) return false;
    CXArray<unsigned long long> ids;
    ids.Add(node->GetNodeID());
    // The entry goes before the node. When the deletion then unregisters the point's area,
    // OnPoiAreaEvent finds no entry with that id and the removal does not run twice.
    RemoveItem(index);
    if (m_frame != nullptr) m_frame->RunCommand(FCC("DELN"), 2, &ids);
  }
  ShowPoiOfNode(nullptr);
  UpdateNoteControls();
  if (m_frame != nullptr) m_frame->RunCommand(FCC("NXPI"), 2, nullptr);
  return true;
}

void C3DNotePanel::InsertTag() {
  POINT at{0, 0};
  ::GetCursorPos(&at);
  CHashTable<unsigned int> excluded;
  excluded.Insert(FCC("CSD3"));
  excluded.Insert(FCC("DND3"));
  int cancelled = 0;
  const CXTString<wchar_t> tag =
      CTags::GetApplicationTags().DoPopupMenu(at, 0, &excluded, nullptr, nullptr, &cancelled);
  if (cancelled != 0 || tag.IsEmpty() || m_note.m_hWnd == nullptr) return;
  // The tag goes in as plain text.
  m_note.ReplaceSel(tag, TRUE);
  m_note.SetFocus();
}

void C3DNotePanel::ImportText() {
  const CXTString<wchar_t> filter =
      CXTString<wchar_t>(L"Text files (*.txt)|*.txt|") + L"All files (*.*)|*.*|" + L"|";
  CFileDialog dialog(TRUE, nullptr, nullptr, 0xA81004, filter, m_frame);
  const CXTString<wchar_t> title = xLoadString(IDS_NOTE_IMPORT_TITLE);
  dialog.m_ofn.lpstrTitle = title;
  if (dialog.DoModal() != IDOK) return;
  const std::filesystem::path path(dialog.GetPathName());
  std::error_code error;
  if (path.empty() || !std::filesystem::is_regular_file(path, error)) return;
  std::wstring text;
  // Binary mode leaves the line ends alone: getline splits at LF and a CR before it is taken off,
  // so files with LF or CR LF both come out with CR LF.
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (in && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // UTF-8 when the line decodes as such (a replacement character it did
    // not spell out marks a byte that does not), Latin-1 otherwise.
    const XCA2W wide(line.c_str(), xEncodingUtf8);
    const wchar_t* decoded = wide;
    // For example, the single byte E9 is not valid UTF-8 and decodes to U+FFFD, so the line is
    // read as Latin-1 and gives U+00E9. Each line is judged by itself. The loop takes unsigned
    // bytes because a signed E9 would widen to FFE9.
    const bool utf8 = decoded != nullptr && (std::wcschr(decoded, L'\uFFFD') == nullptr ||
                                             line.find("\xEF\xBF\xBD") != std::string::npos);
    if (utf8)
      text += decoded;
    else
      for (unsigned char c : line) text += wchar_t(c);
    text += L"\r\n";
  }
  // The file's text replaces the note as it stands: it is not read as
  // rich text.
  if (m_note.m_hWnd != nullptr) m_note.SetWindowText(text.c_str());
}

void C3DNotePanel::ChooseColor() {
  CHOOSECOLORW record{};
  record.lStructSize = sizeof record;
  record.hwndOwner = m_hWnd;
  record.rgbResult = m_colour.GetRGB();
  record.Flags = CC_FULLOPEN | CC_RGBINIT;
  if (!ChooseColorW(&record)) return;
  // The member is set before the store, which compares it with the point's colour. A cancelled
  // dialog has returned by now and changes nothing.
  m_colour = CRGBColor(uint32_t(record.rgbResult));
  PaintColor();
  StorePoiEdits();
}

int C3DNotePanel::VerifyData(unsigned id, unsigned notification) {
  GetDataFromDialog();
  if (!AreParamsValid()) return 0;
  switch (id) {
    case IDC_NOTE_COLOR: ChooseColor(); break;
    case IDC_NOTE_IMPORT: ImportText(); break;
    case IDC_NOTE_TAGS: InsertTag(); break;
    case IDC_NOTE_LIST:
      // By now the list already stands on the new entry, so edits of the old point can no longer
      // be stored here; that is done when the list gets the focus. Losing the focus without a new
      // choice leaves index equal to m_shownEntry and reloads nothing.
      if (notification == kListSelChange || notification == kListKillFocus) {
        const int index = SelectedEntry();
        C3DSceneNode* node = nullptr;
        C3DSceneNode* target = nullptr;
        if (index != m_shownEntry && GetSelectedPoiNodes(node, target)) m_callback.DisplayPoi(false, node);
      } else if (notification == kListSetFocus) {
        StorePoiEdits();
      }
      break;
    case IDC_NOTE_LAYOUT:
      if (notification == kListSelChange || notification == kListKillFocus) StorePoiEdits();
      break;
    case IDC_NOTE_TITLE:
      // A combo box cannot rename an item, so it is deleted and inserted again at the same index.
      // InsertString does not sort, so entry 2 stays entry 2. The node gets the title later, when
      // the edit loses the focus.
      if (notification == kEditChange) {
        const int index = SelectedEntry();
        if (PoiListEntry* entry = EntryAt(index)) {
          // The item is replaced in place, keeping its record.
          m_list.SetItemDataPtr(index, nullptr);
          m_list.DeleteString(UINT(index));
          m_list.InsertString(index, WindowText(m_title));
          m_list.SetItemDataPtr(index, entry);
          m_list.SetCurSel(index);
        }
      } else if (notification == kEditKillFocus) {
        StorePoiEdits();
      }
      break;
    default: break;
  }
  SetDataToDialog();
  return 1;
}

BOOL C3DNotePanel::OnCommand(WPARAM wParam, LPARAM lParam) {
  const unsigned id = LOWORD(wParam);
  const unsigned code = HIWORD(wParam);
  if (id == IDC_NOTE_TEXT) {
    CRichEditFormatBar& bar = m_note.GetFormatBar();
    if (bar.m_hWnd != nullptr) bar.RichEditIsNotified(int(code));
    if (code == kEditChange && !m_loading) {
      m_note.SetModify(TRUE);
      m_lastChange = LayerTickCount();
      // Setting a timer that is already running restarts it, so steady typing keeps putting the
      // refresh off.
      SetTimer(kNoteRefreshTimer, kNoteRefreshPeriod, nullptr);
    }
    return TRUE;
  }
  if (lParam == 0 || HWND(lParam) == m_note.GetFormatBar().m_hWnd)
    if (m_note.GetFormatBar().m_hWnd != nullptr && m_note.GetFormatBar().DoToolbarCmd(int(id)) != 0) return TRUE;
  return CQorlDialog::OnCommand(wParam, lParam);
}

BOOL C3DNotePanel::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header != nullptr && header->hwndFrom == m_note.m_hWnd && !m_readOnly) {
    if (m_note.GetFormatBar().m_hWnd != nullptr) m_note.GetFormatBar().RichEditIsNotified(int(header->code));
    return TRUE;
  }
  return CQorlDialog::OnNotify(wParam, lParam, result);
}

void C3DNotePanel::OnTimer(UINT_PTR id) {
  if (id == kNoteRefreshTimer) {
    // Waits for a pause in typing. With the last change at 600, a tick at 1200 sees 600 and
    // returns with the timer still running; the first tick after 1600 refreshes and stops it.
    if (LayerTickCount() - m_lastChange <= 1000) return;
    m_busy = true;
    KillTimer(kNoteRefreshTimer);
    C3DSceneNode* node = nullptr;
    C3DSceneNode* target = nullptr;
    GetSelectedPoiNodes(node, target);
    if (node != nullptr && node->IsFlagSet(kNodeSelected)) {
      if (C3DBaseObject* object = node->GetBaseObject()) object->Invalidate(kInvalidateNote, true);
      if (m_frame != nullptr) m_frame->UpdateView(kUpdateScene);
    }
    m_busy = false;
  } else if (id == kNoteFirstDisplayTimer) {
    KillTimer(kNoteFirstDisplayTimer);
    C3DScene* scene = Scene();
    if (scene == nullptr) return;
    // Filling also sorts the scene, so the node fetched next is the first of the sorted points.
    // Its list entry is chosen later, through NodeSelectionChanged.
    FillPoiList(scene);
    C3DNodePos pos = scene->GetFirstNode(kPoiKind, 0, nullptr, nullptr);
    if (C3DSceneNode* first = scene->GetNextNode(pos)) first->SetFlag(SCENE_NODE_SELECTED, true);
    m_frame->NodeSelectionChanged();
    m_frame->ShowNotes(1);
  }
}

LRESULT C3DNotePanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) {
    OnTimer(UINT_PTR(wParam));
    return 0;
  }
  // A parent gets WM_DESTROY before its children are destroyed, so the list can still be read and
  // its records freed.
  if (message == WM_DESTROY) FreeEntries();
  return CQorlDialog::WindowProc(message, wParam, lParam);
}

void C3DNotePanel::OnActivatePanel(bool) {
  if (m_note.m_hWnd == nullptr) return;
  C3DSceneNode* node = nullptr;
  C3DSceneNode* target = nullptr;
  if (GetSelectedPoiNodes(node, target)) m_callback.DisplayPoi(true, node);
}

bool C3DNotePanel::OnPoiAreaEvent(CSelectionManager* manager, CSelectionManager::SelectionEvent event, int id,
                                  void* data) {
  auto* pane = static_cast<C3DNotePanel*>(data);
  C3DScene* scene = pane != nullptr ? pane->Scene() : nullptr;
  if (scene == nullptr || manager == nullptr) return false;
  const auto nodeId = static_cast<unsigned long long>(uintptr_t(manager->GetScreenAreaCtxt(id)));
  C3DSceneNode* node = scene->GetNodeByID(nodeId, false);
  // A null node passes on purpose: it is how a point deleted from the scene shows up in the
  // unregister case below.
  if (node != nullptr && !IsPoiNode(node)) return false;
  if (event == CSelectionManager::AREA_UNREGISTERED) {
    // The renderer drops a point's area each time it builds the note again:
    // only a point gone from the scene leaves the list.
    if (node == nullptr) pane->RemovePoiEntry(nodeId);
    return true;
  }
  pane->StorePoiEdits();
  if (event == CSelectionManager::AREA_REGISTERED) {
    pane->SetEditMode(true);
  } else if (event == CSelectionManager::AREA_SELECTED && node != nullptr) {
    // The frame is told before and after Select: the first call stores the old point's edits, the
    // second shows the new point. The frame needs no null test, since Scene() would have returned
    // null without it.
    pane->m_frame->NodeSelectionIsChanging();
    scene->Select(node, 0);
    pane->m_frame->NodeSelectionChanged();
  }
  return true;
}
