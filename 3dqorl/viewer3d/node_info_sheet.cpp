/*
 * Shows a property sheet about the nodes selected in a 3D frame: name, bounding box and matrix,
 * the raw point and face arrays, and the materials in use. The sheet holds the node list and each
 * page reads it back through the sheet, so a new selection is stored first and the pages refilled
 * afterwards. Most details need exactly one node; with several, the general page still shows their
 * common box. Selection and scene notices arrive at the sheet, which refills the pages whose
 * windows exist. The array page fills its list on demand from the entry chosen in its combo box.
 * The sheet deletes itself once its window is gone.
 */
#include "3dqorl/viewer3d/node_info_sheet.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <map>
#include <string>

#include "3dqorl/geometry/channel_lists.h"
#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/geometry/vector_list.h"
#include "3dqorl/objects/channel.h"
#include "3dqorl/objects/dependent_channels.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/resources/render_dialogs.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/material_map.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/item_views.h"
#include "platform/win32/virtual_keys.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/services/app_paths.h"

namespace {

using String = CXTString<wchar_t>;

constexpr unsigned int kCaption = 9500;
// The record in the user's Commands.prefs file, and the key in it that keeps the matrix choice: 1
// for the object's local matrix, 0 for the node's.
constexpr unsigned int kRecord = FCC("NDIN");
constexpr unsigned int kMatrixKey = FCC("MATX");
// With every bit set, the selection query in FillFromSelection is given no restriction on the kind
// of node.
constexpr unsigned int kAllKinds = 0xFFFFFFFF;
constexpr int kFirstColumn = 30;

String PrefsFile() { return GetUserPreferencesPath(true) + L"Commands.prefs"; }

HWND Item(const CWnd& page, unsigned int id) { return ::GetDlgItem(page.m_hWnd, static_cast<int>(id)); }

// The text pointer is only read while the message is sent, so a temporary title is enough. The
// const_cast is there because the structure serves reading and writing alike.
void AddColumn(HWND list, int index, const String& title, int width) {
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.cx = width;
  column.pszText = const_cast<wchar_t*>(static_cast<const wchar_t*>(title));
  ::SendMessageW(list, LVM_INSERTCOLUMNW, WPARAM(index), reinterpret_cast<LPARAM>(&column));
}

// Writing column 0 inserts a new row; the other columns set the text of a row that is already
// there. A row must therefore be started with column 0 and filled from there, or the later cells
// would land in another row or nowhere.
void SetCell(HWND list, int row, int column, const String& text) {
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.iSubItem = column;
  item.pszText = const_cast<wchar_t*>(static_cast<const wchar_t*>(text));
  if (column == 0)
    ::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  else
    ::SendMessageW(list, LVM_SETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(&item));
}

// A report list keeps its columns in a header control, so they are counted there. The result is 0
// before a header exists, which the pages take as the sign that the columns are still to be added.
int ColumnCount(HWND list) {
  HWND header = reinterpret_cast<HWND>(::SendMessageW(list, LVM_GETHEADER, 0, 0));
  return header != nullptr ? int(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

void RemoveColumns(HWND list) {
  // The last column goes first: deleting from the front would shift the remaining ones down and
  // the index would miss some.
  for (int c = ColumnCount(list); c > 0; --c) ::SendMessageW(list, LVM_DELETECOLUMN, WPARAM(c - 1), 0);
}

// Several of these texts serve as format strings. A replacement in the resources must keep the
// same placeholders, in the same order and of the same types, as the fallback given at the call.
String Text(unsigned int id, const wchar_t* fallback) { return LoadResourceString(id, fallback); }
const wchar_t* Str(const String& text) { return static_cast<const wchar_t*>(text); }

// Reads one cell into a buffer of 512 characters, so at most 511 are returned and a longer text is
// cut. For the array page, whose list stores no texts, this request comes back to the page as a
// notification answered by CellOf.
String CellText(HWND list, int row, int column) {
  std::vector<wchar_t> cell(512, L'\0');
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = cell.data();
  item.cchTextMax = int(cell.size());
  ::SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(&item));
  return String(cell.data());
}

void SelectRow(HWND list, int row) {
  LVITEMW state{};
  // The mask limits the change to the selection bit, so focus and the other item states stay as
  // they are, and rows selected earlier remain selected.
  state.stateMask = LVIS_SELECTED;
  state.state = LVIS_SELECTED;
  ::SendMessageW(list, LVM_SETITEMSTATE, WPARAM(row), reinterpret_cast<LPARAM>(&state));
}

bool IsRowSelected(HWND list, int row) {
  return (::SendMessageW(list, LVM_GETITEMSTATE, WPARAM(row), LVIS_SELECTED) & LVIS_SELECTED) != 0;
}

// The rows as text, each cell followed by a tab and each row by CR LF:
// every row, or only the selected ones.
String RowsText(HWND list, bool selectedOnly) {
  const int rows = int(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  const int columns = ColumnCount(list);
  // Cells "0" and "1.5" in one row give "0", tab, "1.5", tab, CR LF: the tab also follows the last
  // cell. Column titles are not part of the text.
  std::wstring text;
  for (int r = 0; r < rows; ++r) {
    if (selectedOnly && !IsRowSelected(list, r)) continue;
    for (int c = 0; c < columns; ++c) {
      text += Str(CellText(list, r, c));
      text += L'\t';
    }
    text += L"\r\n";
  }
  return String(text.c_str());
}

// The text on the clipboard as Unicode text.
void CopyToClipboard(HWND owner, const String& text) {
  if (!::OpenClipboard(owner)) return;
  ::EmptyClipboard();
  // The extra character is the terminating zero, which Unicode clipboard text must have. A text of
  // 3 characters takes 4 * 2 = 8 bytes.
  const SIZE_T bytes = (size_t(text.GetLength()) + 1) * sizeof(wchar_t);
  // The clipboard needs a movable block. Once SetClipboardData has accepted it the system owns it,
  // so it is not freed on that path; only a block that could not be locked, and so was never
  // handed over, is freed here.
  if (HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    if (void* data = ::GlobalLock(block)) {
      memcpy(data, Str(text), bytes);
      ::GlobalUnlock(block);
      ::SetClipboardData(CF_UNICODETEXT, block);
    } else {
      ::GlobalFree(block);
    }
  }
  ::CloseClipboard();
}

// The copy keys of the information lists: C or Insert with Ctrl held, and
// X with or without it.
bool IsCopyKey(const MSG& msg) {
  if (msg.message != WM_KEYDOWN) return false;
  const bool control = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
  return ((msg.wParam == 'C' || msg.wParam == VK_INSERT) && control) || msg.wParam == 'X';
}

void SetFullRowGrid(HWND list) {
  const LPARAM style = LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES;
  ::SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, WPARAM(style), style);
}

}  // namespace

// ---- General page ----

CNodeInfoDlg::CNodeInfoDlg(CNodeInfoSheet* sheet) : CCustomPropertyPage(IDD_NODE_GENERAL, 0), m_sheet(sheet) {
  m_lpDialogTemplate = FindRenderTemplate(IDD_NODE_GENERAL);
}

BOOL CNodeInfoDlg::OnInitDialog() {
  CCustomPropertyPage::OnInitDialog();
  // Keeps the label the dialog template holds, before the first Refresh writes over that control.
  // Refresh puts this text in front of the type each time; reading it back later would pick up the
  // type of an earlier node too.
  m_typeLabel = GetText(9127);
  CCustomData record;
  record.LoadFromPrefs(PrefsFile(), kRecord, kRecord);
  record.GetInt(kMatrixKey, m_matrixMode, 0);
  ::CheckDlgButton(m_hWnd, 9124, m_matrixMode == 1 ? BST_CHECKED : BST_UNCHECKED);
  HWND box = Item(*this, 9118);
  // The columns are added only while the list has none, so that running this again would not
  // double them. The matrix list is set up under the same test.
  if (ColumnCount(box) == 0) {
    AddColumn(box, 0, String(), kFirstColumn);
    // These titles follow the order of the values array in Refresh; change both together.
    const String titles[] = {Text(9508, L"Min"), Text(9507, L"Max"), Text(9504, L"Dimension"), Text(9501, L"Center")};
    for (int i = 0; i < 4; ++i) AddColumn(box, i + 1, titles[i], 80);
    HWND matrix = Item(*this, 9126);
    SetFullRowGrid(box);
    SetFullRowGrid(matrix);
    AddColumn(matrix, 0, String(), kFirstColumn);
    for (int i = 0; i < 4; ++i) AddColumn(matrix, i + 1, FormatString(L"%d", i), 80);
  }
  Refresh();
  return TRUE;
}

LRESULT CNodeInfoDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The matrix choice is stored as the page's window goes away. The record is loaded again before
  // the one key is set, so that other values kept in it are written back unchanged.
  if (message == WM_DESTROY) {
    CCustomData record;
    record.LoadFromPrefs(PrefsFile(), kRecord, kRecord);
    record.SetInt(kMatrixKey, m_matrixMode);
    record.SaveToPrefs(PrefsFile(), kRecord, kRecord);
  }
  return CCustomPropertyPage::WindowProc(message, wParam, lParam);
}

// Refills the 4 by 4 matrix at the scene's current time. The rows are removed before the node is
// looked up, so the list stays empty without a scene or without exactly one node.
void CNodeInfoDlg::ShowMatrix() {
  HWND list = Item(*this, 9126);
  ::SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  C3DSceneNode* node = m_sheet->GetCurrentNode();
  C3DScene* scene = m_sheet->GetCurrentScene();
  if (node == nullptr || scene == nullptr) return;
  C4x4TMatrix<float> m;
  if (m_matrixMode == 1) node->GetObjectLocalTM(scene->GetCurrentTime(), m);
  else node->GetNodeTM(scene->GetCurrentTime(), m, false);
  for (int i = 0; i < 4; ++i) {
    SetCell(list, i, 0, FormatString(L"%d", i));
    // Column 0 holds the row number, hence j + 1: element m[2][3] stands in row 2, column 4.
    for (int j = 0; j < 4; ++j) SetCell(list, i, j + 1, FormatString(L"%.5f", double(m[i][j])));
  }
}

// Fills the page for one node, several or none. One node gives name, counts, type and its own box;
// otherwise those fields are emptied and disabled, and the box encloses all nodes of the sheet.
// With no nodes the box stays at zero.
void CNodeInfoDlg::Refresh() {
  // A page can be refreshed before its window has been created. Nothing is lost by leaving, since
  // OnInitDialog calls Refresh itself.
  if (m_hWnd == nullptr) return;
  HWND box = Item(*this, 9118);
  ::SendMessageW(box, LVM_DELETEALLITEMS, 0, 0);
  C3DScene* scene = m_sheet->GetCurrentScene();
  C3DSceneNode* node = m_sheet->GetCurrentNode();
  const int t = scene != nullptr ? scene->GetCurrentTime() : 0;
  C3DTPoint<float> low(0, 0, 0), high(0, 0, 0);
  if (node != nullptr) {
    const C3DGeomObject* geom = node->GetGeomObject();
    SetText(9123, node->GetName());
    SetText(9125, FormatString(Str(Text(9511, L"%d points / %d faces")), geom != nullptr ? int(geom->GetPointNbr()) : 0,
                               geom != nullptr ? int(geom->GetFaceNbr()) : 0));
    const C3DBaseObject* object = node->GetBaseObject();
    String instances;
    // The instance count is shown only when the object is shared, that is from two instances up.
    if (object != nullptr && object->GetInstanceCount() > 1)
      instances = FormatString(L"(%d %s)", object->GetInstanceCount(), Str(Text(9512, L"instances")));
    SetText(9127, FormatString(L"%s %s %s", Str(m_typeLabel),
                               object != nullptr ? static_cast<const wchar_t*>(object->GetTypeString()) : L"",
                               static_cast<const wchar_t*>(instances)));
    node->GetBoundingBox(t, low, high, 1, 0, 0);
    // The choice between the two matrices is offered only for a node below another node, not for
    // one directly under the scene's root. Disabling the box leaves m_matrixMode as it is.
    EnableControl(9124, scene != nullptr && node->GetParentNode() != scene->GetRoot());
    EnableControl(9123, true);
  } else {
    SetText(9123, L"");
    SetText(9125, L"");
    SetText(9127, L"");
    EnableControl(9124, false);
    EnableControl(9123, false);
    const C3DNodeArray& nodes = m_sheet->GetNodes();
    for (int i = 0; i < nodes.GetSize(); ++i) {
      C3DTPoint<float> a, b;
      nodes[i]->GetBoundingBox(t, a, b, 1, 0, 0);
      for (int k = 0; k < 3; ++k) {
        // The first node sets the bounds outright, since low and high start at zero and would
        // otherwise pull the origin into the box. Boxes from 5 to 6 and from 8 to 9 give 5 to 9;
        // without this the lower bound would stay 0.
        if (i == 0 || a[k] < low[k]) low[k] = a[k];
        if (i == 0 || b[k] > high[k]) high[k] = b[k];
      }
    }
  }
  // Puts the bounds in order on each axis, so that the dimension shown is not negative.
  for (int k = 0; k < 3; ++k)
    if (low[k] > high[k]) std::swap(low[k], high[k]);
  const String unit = scene != nullptr && scene->GetUnit() != 0 ? scene->GetUnitText(true) : String();
  const wchar_t* const kAxes[] = {L"X", L"Y", L"Z"};
  for (int k = 0; k < 3; ++k) {
    // Minimum, maximum, dimension and centre, worked out in double before the unit conversion.
    // Bounds 1 and 5 give 1, 5, 4 and 3.
    const double values[] = {low[k], high[k], double(high[k]) - low[k], (double(high[k]) + low[k]) / 2};
    SetCell(box, k, 0, kAxes[k]);
    for (int c = 0; c < 4; ++c) {
      const double shown = scene != nullptr ? scene->ConvertToUnit(values[c]) : values[c];
      SetCell(box, k, c + 1, FormatString(L"%.5f %s", shown, static_cast<const wchar_t*>(unit)));
    }
  }
  ShowMatrix();
}

BOOL CNodeInfoDlg::PreTranslateMessage(MSG* msg) {
  if (IsCopyKey(*msg)) CopyMatrix();
  return CCustomPropertyPage::PreTranslateMessage(msg);
}

// Copies all rows whatever was selected; selecting them first shows the user what was taken.
void CNodeInfoDlg::CopyMatrix() {
  HWND list = Item(*this, 9126);
  const int rows = int(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int r = 0; r < rows; ++r) SelectRow(list, r);
  CopyToClipboard(m_hWnd, RowsText(list, false));
}

// Handles the matrix check box and the name field, then lets the base class have the notification
// as well.
int CNodeInfoDlg::VerifyData(unsigned int id, unsigned int notification) {
  if (id == 9124) {
    m_matrixMode = ::IsDlgButtonChecked(m_hWnd, 9124) == BST_CHECKED ? 1 : 0;
    ShowMatrix();
  }
  // The value of the edit control's EN_KILLFOCUS: the name is taken when the field is left, not at
  // each key typed.
  constexpr unsigned int kFocusLost = 0x200;
  C3DSceneNode* node = m_sheet->GetCurrentNode();
  if (id == 9123 && notification == kFocusLost && node != nullptr) {
    const String name = GetText(9123);
    // Leaving the field without a change neither renames the node nor tells the frame that the
    // scene has changed.
    if (name != node->GetName()) {
      node->SetName(name);
      if (C3DFrameViewer* frame = m_sheet->GetFrame()) frame->SceneChanged(SCENE_CHANGE_NODE_ADDED, node, false);
    }
  }
  return CCustomPropertyPage::VerifyData(id, notification);
}

// ---- Geometry page ----

namespace {

// The classes of value lists the page knows.
enum class PointKind { Coordinates, Texture, Colour, Weight, Other };

// Tells the class of a list by its run-time type. The answer decides the column titles and also
// which point type CellOf casts to, so a new kind must be added here and in both switches. A null
// list counts as Other.
PointKind KindOf(const CPointList* list) {
  if (dynamic_cast<const CUVWPointList*>(list) != nullptr) return PointKind::Texture;
  if (dynamic_cast<const CVCPointList*>(list) != nullptr) return PointKind::Colour;
  if (dynamic_cast<const CWeightPointList*>(list) != nullptr) return PointKind::Weight;
  if (dynamic_cast<const C3DPointList*>(list) != nullptr || dynamic_cast<const C3DVectorList*>(list) != nullptr)
    return PointKind::Coordinates;
  return PointKind::Other;
}

// A channel's value whose corners are unset carries point flag 4; the
// object's own points use that bit for something else.
constexpr unsigned int kUnusedPoint = 0x4;
constexpr unsigned int kHiddenFace = 0x4;
constexpr int kIndexColumn = 50;

// The index is checked against the list because it can come from a face's corners rather than from
// a row. For the object's own points the answer is false without a look at the flags.
bool IsUnusedPoint(const CPointList* list, bool channelList, int index) {
  return channelList && list != nullptr && index >= 0 && index < list->GetSize() &&
         ((*list)[index]->GetFlags() & kUnusedPoint) != 0;
}

// Gives an empty name without a scene or when the scene has no material of that id.
String MaterialName(C3DScene* scene, unsigned int id) {
  const C3DMaterial* material = scene != nullptr ? scene->GetMaterialByID(id) : nullptr;
  return material != nullptr ? material->GetName() : String();
}

}  // namespace

CNodeInfoChannels::CNodeInfoChannels(CNodeInfoSheet* sheet) : CCustomPropertyPage(IDD_NODE_CHANNELS, 0), m_sheet(sheet) {
  m_lpDialogTemplate = FindRenderTemplate(IDD_NODE_CHANNELS);
}

CNodeInfoChannels::~CNodeInfoChannels() = default;

BOOL CNodeInfoChannels::OnInitDialog() {
  CCustomPropertyPage::OnInitDialog();
  SetFullRowGrid(Item(*this, 9119));
  Refresh();
  return TRUE;
}

// The combo item's data is an index into m_entries, so the lookup does not rely on the item's
// position in the combo. Null means nothing is chosen. The pointer goes into the vector and is
// void as soon as m_entries is cleared or grows.
const CNodeInfoChannels::Entry* CNodeInfoChannels::Chosen() const {
  const LRESULT at = ::SendMessageW(Item(*this, 9120), CB_GETCURSEL, 0, 0);
  if (at == CB_ERR) return nullptr;
  const auto index = size_t(::SendMessageW(Item(*this, 9120), CB_GETITEMDATA, WPARAM(at), 0));
  return index < m_entries.size() ? &m_entries[index] : nullptr;
}

// Lists each array of the node's object, first its own faces and points, then those of every
// channel, and keeps the user's choice where that array is still there.
void CNodeInfoChannels::Refresh() {
  if (m_hWnd == nullptr) return;
  // A copy, because m_entries is cleared below and Chosen points into it. Its pointers are only
  // compared with the new ones, not followed, since the arrays may be gone by then.
  Entry remembered;
  if (const Entry* chosen = Chosen()) remembered = *chosen;
  HWND combo = Item(*this, 9120);
  ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  m_entries.clear();
  C3DSceneNode* node = m_sheet->GetCurrentNode();
  const C3DGeomObject* geom = node != nullptr ? node->GetGeomObject() : nullptr;
  // Runs parallel to m_entries: each push on one is matched by a push on the other, and the loop
  // that fills the combo uses one index for both.
  std::vector<String> names;
  if (geom != nullptr) {
    if (C3DFaceList* faces = geom->GetFaceList()) {
      m_entries.push_back({faces, nullptr, nullptr});
      names.push_back(FormatString(Str(Text(9505, L"Array of %d faces")), int(faces->GetSize())));
    }
    if (C3DPointList* points = geom->GetPointList()) {
      m_entries.push_back({nullptr, points, nullptr});
      names.push_back(FormatString(Str(Text(9509, L"Array of %d points")), points->GetSize()));
    }
    if (const CDependentChannels* set = geom->GetChannels()) {
      const String pointFormat = Text(9503, L"Array of %d points [%s, Channel %d - id %d]");
      const String faceFormat = Text(9502, L"Array of %d faces [%s, Channel %d - id %d]");
      for (int i = 0; i < set->GetSize(); ++i) {
        const CChannel* channel = set->GetChannelByIndex(unsigned(i));
        if (channel == nullptr) continue;
        const String type = channel->GetTypeString();
        const int index = int(set->GetChannelIndex(channel->GetChannelID(), channel->GetType(), false));
        const int id = int(channel->GetChannelID());
        // A channel can have values, faces or both, and gives one entry for each. The entry keeps
        // the channel, which later tells a channel's array from one of the object's own.
        if (CPointList* points = channel->GetPointList()) {
          m_entries.push_back({nullptr, points, channel});
          names.push_back(FormatString(Str(pointFormat), points->GetSize(), Str(type), index, id));
        }
        if (CFaceList* faces = channel->GetFaceList()) {
          m_entries.push_back({faces, nullptr, channel});
          names.push_back(FormatString(Str(faceFormat), int(faces->GetSize()), Str(type), index, id));
        }
      }
    }
  }
  // The first item is the choice when the remembered array is not found, and -1 clears the
  // selection when there are no arrays.
  int select = m_entries.empty() ? -1 : 0;
  for (size_t i = 0; i < m_entries.size(); ++i) {
    const LRESULT at = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Str(names[i])));
    ::SendMessageW(combo, CB_SETITEMDATA, WPARAM(at), LPARAM(i));
    const Entry& e = m_entries[i];
    // The same array means the same three pointers. The last test keeps an empty remembered entry,
    // left when nothing had been chosen, from matching.
    if (e.faces == remembered.faces && e.points == remembered.points && e.channel == remembered.channel &&
        (e.faces != nullptr || e.points != nullptr))
      select = int(at);
  }
  ::SendMessageW(combo, CB_SETCURSEL, WPARAM(select), 0);
  // Setting the combo's selection by message sends no CBN_SELCHANGE, so the list has to be brought
  // up to date here.
  ShowArray();
}

// Rebuilds the columns for the chosen array and tells the list how many rows it has. The order
// matters: the row count goes to 0 before the old columns and m_shown are dropped, and is set
// again only when the new ones are in place, because from then on the list may ask for cells.
void CNodeInfoChannels::ShowArray() {
  if (m_hWnd == nullptr) return;
  HWND list = Item(*this, 9119);
  // The list holds no texts: each cell is asked for when it is drawn or
  // read, so that an object of millions of faces shows at once.
  ::SendMessageW(list, LVM_SETITEMCOUNT, 0, 0);
  RemoveColumns(list);
  m_shown = Entry();
  const Entry* entry = Chosen();
  if (entry == nullptr) return;
  // CellOf works from this copy, not from the combo, so the cells match the columns that were
  // built for them.
  m_shown = *entry;
  RECT client{};
  ::GetClientRect(list, &client);
  AddColumn(list, 0, String(), kIndexColumn);
  int rows = 0;
  if (entry->points != nullptr) {
    std::vector<String> titles;
    switch (KindOf(entry->points)) {
      case PointKind::Coordinates: titles = {L"X", L"Y", L"Z"}; break;
      case PointKind::Texture: titles = {L"U", L"V", L"W"}; break;
      case PointKind::Colour: titles = {L"R", L"G", L"B", L"A"}; break;
      case PointKind::Weight: titles = {Text(9569, L"Weight")}; break;
      case PointKind::Other: break;
    }
    // The width left beside the index column is shared out, with at least 40 for each: a client
    // width of 350 and three titles give (350 - 50) / 3 = 100. An unknown kind has no titles,
    // which would otherwise mean a division by zero, and shows row numbers only.
    const int width = titles.empty() ? 0 : std::max(40, int(client.right - kIndexColumn) / int(titles.size()));
    for (size_t c = 0; c < titles.size(); ++c) AddColumn(list, int(c + 1), titles[c], width);
    rows = entry->points->GetSize();
  } else if (entry->faces != nullptr) {
    // Only the object's own faces have a material column; a channel's face list does not, even if
    // it is of the same class.
    const bool withMaterials = entry->channel == nullptr && dynamic_cast<const C3DFaceList*>(entry->faces) != nullptr;
    constexpr int kCornerColumn = 50, kFaceIndexColumn = 150;
    AddColumn(list, 1, Text(9510, L"Points number"), kCornerColumn);
    // With a client width of 400 there remain 400 - 50 - 50 = 300, split into 150 for the indexes
    // and 150 for the material name; without materials the indexes get all 300.
    const int rest = std::max(60, int(client.right) - kIndexColumn - kCornerColumn);
    AddColumn(list, 2, Text(9506, L"Index"), withMaterials ? kFaceIndexColumn : rest);
    if (withMaterials) AddColumn(list, 3, Text(9518, L"Name"), std::max(60, rest - kFaceIndexColumn));
    rows = int(entry->faces->GetSize());
  }
  ::SendMessageW(list, LVM_SETITEMCOUNT, WPARAM(rows), 0);
  ::InvalidateRect(list, nullptr, TRUE);
}

// Makes the text of one cell when the list asks for it, so it must stay cheap. A row or column
// outside the shown array gives an empty text.
String CNodeInfoChannels::CellOf(int row, int column) const {
  if (row < 0 || column < 0) return String();
  if (column == 0) return FormatString(L"%d", row);
  if (const CPointList* points = m_shown.points) {
    if (row >= points->GetSize()) return String();
    // An unused value says so in its first column and leaves the rest blank, rather than showing
    // numbers no corner refers to.
    if (IsUnusedPoint(points, m_shown.channel != nullptr, row))
      return column == 1 ? Text(9564, L"unused") : String();
    const CPt* point = (*points)[row];
    // The static casts below rest on KindOf having recognised the list's class. Column 0 is the
    // row number, so the value index is column - 1, and each case checks the column before it
    // reads.
    switch (KindOf(points)) {
      case PointKind::Coordinates: {
        const auto* p = static_cast<const C3DTCoords<float>*>(point);
        const float values[] = {p->x, p->y, p->z};
        return column <= 3 ? FormatString(L"%.5f", double(values[column - 1])) : String();
      }
      case PointKind::Texture: {
        const auto* p = static_cast<const CUVWPoint*>(point);
        const float values[] = {p->u, p->v, p->w};
        return column <= 3 ? FormatString(L"%.5f", double(values[column - 1])) : String();
      }
      case PointKind::Colour:
        return column <= 4 ? FormatString(L"%d", int((*static_cast<const CVCPoint*>(point))[column - 1])) : String();
      case PointKind::Weight:
        return column == 1 ? FormatString(L"%.5f", double(static_cast<const CWeightPoint*>(point)->weight)) : String();
      case PointKind::Other: return String();
    }
    return String();
  }
  CFaceList* faces = m_shown.faces;
  if (faces == nullptr || unsigned(row) >= faces->GetSize()) return String();
  const auto f = unsigned(row);
  int count = 0;
  // The call also sets count, the number of corners, which can differ from face to face.
  const int* corners = faces->GetIndexes(f, count);
  if (column == 1) return FormatString(L"%d", count);
  if (column == 2) {
    // Corners index the channel's own values in a channel face list.
    const CPointList* values = m_shown.channel != nullptr ? m_shown.channel->GetPointList() : nullptr;
    const String unused = Text(9564, L"unused");
    const unsigned int flags = faces->GetFaceFlags(f);
    String text;
    // The corners of an invalid or undefined face are not listed; the word for unused takes their
    // place.
    if ((flags & (FACE_INVALID | FACE_UNDEFINED)) != 0) {
      text = unused;
    } else {
      for (int k = 0; k < count; ++k) {
        if (k > 0) text += L", ";
        // Corners 4, 7 and 9, of which value 7 is unused, read "4, 7 (unused), 9". For the
        // object's own faces there is no value list here, so no corner is marked.
        text += IsUnusedPoint(values, values != nullptr, corners[k]) ? FormatString(L"%d (%s)", corners[k], Str(unused))
                                                                     : FormatString(L"%d", corners[k]);
      }
    }
    // Added after either form, so a face can be shown as unused and hidden at once.
    if ((flags & kHiddenFace) != 0) text += FormatString(L" (%s)", Str(Text(9484, L"hidden")));
    return text;
  }
  const auto* faces3d = m_shown.channel == nullptr ? dynamic_cast<const C3DFaceList*>(faces) : nullptr;
  if (column != 3 || faces3d == nullptr) return String();
  C3DScene* scene = m_sheet->GetCurrentScene();
  String material = MaterialName(scene, faces3d->GetFaceMaterial(f));
  // With back materials the cell reads front name, " - ", back name; an id unknown to the scene
  // leaves its side blank.
  if (faces3d->HasBackFaceMaterials()) {
    material += L" - ";
    material += MaterialName(scene, faces3d->GetBackFaceMaterial(f, false));
  }
  return material;
}

// Answers the list's request for a cell's text, whether for drawing or for RowsText. Other
// notifications go to the base class.
BOOL CNodeInfoChannels::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header != nullptr && header->idFrom == 9119 && header->code == UINT(LVN_GETDISPINFOW)) {
    LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(lParam)->item;
    if ((item.mask & LVIF_TEXT) != 0 && item.pszText != nullptr && item.cchTextMax > 0) {
      const String text = CellOf(item.iItem, item.iSubItem);
      // The buffer belongs to the list and its size includes the terminating zero: with room for
      // 5, at most 4 characters are copied and the zero follows.
      const size_t length = std::min(size_t(text.GetLength()), size_t(item.cchTextMax - 1));
      wmemcpy(item.pszText, Str(text), length);
      item.pszText[length] = L'\0';
    }
    *result = 0;
    return TRUE;
  }
  return CCustomPropertyPage::OnNotify(wParam, lParam, result);
}

int CNodeInfoChannels::VerifyData(unsigned int id, unsigned int notification) {
  if (id == 9120 && notification == CBN_SELCHANGE) ShowArray();
  return CCustomPropertyPage::VerifyData(id, notification);
}

// Ctrl+A selects all rows and the copy keys take the selected ones, both only while the sheet has
// a single current node. The key is passed on to the base class afterwards.
BOOL CNodeInfoChannels::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && m_sheet->GetCurrentNode() != nullptr) {
    HWND list = Item(*this, 9119);
    const bool control = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
    if (msg->wParam == 'A' && control) {
      const int rows = int(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
      for (int r = 0; r < rows; ++r) SelectRow(list, r);
    } else if (IsCopyKey(*msg)) {
      // Unlike the matrix page, this copies only the selected rows, so an empty selection puts an
      // empty text on the clipboard.
      m_copied = RowsText(list, true);
      CopyToClipboard(m_hWnd, m_copied);
    }
  }
  return CCustomPropertyPage::PreTranslateMessage(msg);
}

// ---- Materials page ----

CNodeInfoMaterials::CNodeInfoMaterials(CNodeInfoSheet* sheet) : CCustomPropertyPage(IDD_NODE_MATERIALS, 0), m_sheet(sheet) {
  m_lpDialogTemplate = FindRenderTemplate(IDD_NODE_MATERIALS);
}

BOOL CNodeInfoMaterials::OnInitDialog() {
  CCustomPropertyPage::OnInitDialog();
  HWND list = Item(*this, 9121);
  if (ColumnCount(list) == 0) {
    RECT client{};
    ::GetClientRect(list, &client);
    const int third = std::max(40, int(client.right) / 3);
    AddColumn(list, 0, Text(9518, L"Name"), third);
    AddColumn(list, 1, Text(9519, L"Texture"), third);
    AddColumn(list, 2, Text(9517, L"Faces number"), third);
    SetFullRowGrid(list);
  }
  Refresh();
  return TRUE;
}

namespace {

// The texture cell: "-" without a diffuse map, else the map's file name and
// the texture-coordinate channel (front and back when the object has back
// materials). A channel the set does not know shows the index -1.
String TextureCell(const C3DMaterial& material, C3DSceneNode* node, const C3DGeomObject* geom) {
  const CMaterialMap* map = material.GetDiffuseMaps();
  if (map == nullptr) return String(L"-");
  String text = fileStripPath(map->GetFileName(), false);
  const CDependentChannels* set = geom != nullptr ? geom->GetChannels() : nullptr;
  // Turns a channel id into its index among the object's texture-coordinate channels, so that the
  // cell can show both numbers.
  auto index = [&](unsigned int id) {
    return set != nullptr ? int(set->GetChannelIndex(id, CHANNEL_UVW, false)) : -1;
  };
  const unsigned int front = map->GetChannelID(true);
  if (geom != nullptr && geom->HasBackFaceMaterials()) {
    // The back channel is asked of the material, which needs the node and object for it. The
    // const_cast is needed because CGeomInfo takes a non-const object.
    CGeomInfo info(node, const_cast<C3DGeomObject*>(geom));
    const unsigned int back = material.GetUVWChannelID(&info, CMaterialMap::MAP_DIFFUSE, false);
    text += FormatString(L" [UVW Channel (Front: %d - id %d / Back: %d - id %d)]", index(front), int(front),
                         index(back), int(back));
  } else {
    // A map file wood.bmp on channel id 1 with index 0 reads "wood.bmp [UVW Channel (0 - id 1)]".
    text += FormatString(L" [UVW Channel (%d - id %d)]", index(front), int(front));
  }
  return text;
}

}  // namespace

// Writes one material's row, as a new row or over an existing one. Nothing is written when the
// scene does not know the id.
void CNodeInfoMaterials::FillRow(int row, unsigned int id, int count, bool insert) {
  HWND list = Item(*this, 9121);
  C3DScene* scene = m_sheet->GetCurrentScene();
  C3DSceneNode* node = m_sheet->GetCurrentNode();
  const C3DMaterial* material = scene != nullptr ? scene->GetMaterialByID(id) : nullptr;
  if (material == nullptr) return;
  if (insert) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = row;
    item.pszText = const_cast<wchar_t*>(Str(material->GetName()));
    // The row carries the material's id; OpenMaterial reads it back, so a row does not depend on
    // its position or on the name being unique.
    item.lParam = LPARAM(id);
    ::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  } else {
    SetCell(list, row, 0, material->GetName());
  }
  SetCell(list, row, 1, TextureCell(*material, node, node != nullptr ? node->GetGeomObject() : nullptr));
  SetCell(list, row, 2, FormatString(L"%d", count));
}

// Counts the faces of each material and lists those the scene knows. The counts are made anew from
// the face list each time.
void CNodeInfoMaterials::Refresh() {
  if (m_hWnd == nullptr) return;
  HWND list = Item(*this, 9121);
  ::SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  m_counts.clear();
  C3DSceneNode* node = m_sheet->GetCurrentNode();
  C3DScene* scene = m_sheet->GetCurrentScene();
  const C3DGeomObject* geom = node != nullptr ? node->GetGeomObject() : nullptr;
  if (const C3DFaceList* faces = geom != nullptr ? geom->GetFaceList() : nullptr) {
    const bool back = faces->HasBackFaceMaterials();
    for (unsigned int i = 0; i < faces->GetSize(); ++i) {
      const unsigned int front = faces->GetFaceMaterial(i);
      ++m_counts[front];
      if (!back) continue;
      const unsigned int second = faces->GetBackFaceMaterial(i, false);
      // A face counts once for each different material on it: front 3 and back 3 add one to 3,
      // front 3 and back 5 add one to both. The counts can therefore add up to more than the
      // number of faces.
      if (second != front) ++m_counts[second];
    }
  }
  int row = 0;
  for (const auto& [id, count] : m_counts) {
    // The row number moves on only for materials that get a row, so the rows stay without gaps and
    // each insertion lands at the end.
    if (scene == nullptr || scene->GetMaterialByID(id) == nullptr) continue;
    FillRow(row++, id, count, true);
  }
  const int used = int(m_counts.size());
  SetText(9122, used == 1 ? Text(9513, L"1 material used by this object")
                          : FormatString(Str(Text(9514, L"%d materials used by this object")), used));
}

void CNodeInfoMaterials::OpenMaterial(int row) {
  HWND list = Item(*this, 9121);
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  // A double click beside the rows arrives as row -1 and opens nothing.
  if (row < 0 || !::SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return;
  // The id is copied out before the dialog runs, since the row it came from may be replaced while
  // the dialog is open.
  const auto id = static_cast<unsigned int>(item.lParam);
  C3DScene* scene = m_sheet->GetCurrentScene();
  if (scene == nullptr || scene->GetMaterialByID(id) == nullptr) return;
  // Over the Properties sheet, which has the focus again when it closes.
  CMaterialInfoSheet sheet(scene, id, m_sheet->GetCurrentNode(), m_sheet);
  sheet.DoModal();
  // The change may have refilled the page already (the scene's change
  // notice): the rows are made again from the object, one per material.
  if (sheet.IsModified()) Refresh();
}

BOOL CNodeInfoMaterials::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header != nullptr && header->idFrom == 9121 && header->code == UINT(NM_DBLCLK))
    OpenMaterial(reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem);
  return CCustomPropertyPage::OnNotify(wParam, lParam, result);
}

// ---- The sheet ----

CNodeInfoSheet::CNodeInfoSheet(C3DFrameViewer* frame, C3DSceneNode* node)
    : CCustomPropertySheet(kCaption, frame),
      C3DCallbackWnd(CALLBACK_NODE_INFO_SHEET, 0),
      m_frame(frame),
      m_general(this),
      m_channels(this),
      m_materials(this),
      m_data(nullptr) {
  // Without a node the list stays empty, and OnInitDialog takes the scene's selection instead. The
  // pages are members of the sheet and live as long as it does.
  if (node != nullptr) m_nodes.Add(node);
  AddPage(&m_general);
  AddPage(&m_channels);
  AddPage(&m_materials);
  AddPage(&m_data);
}

CNodeInfoSheet::~CNodeInfoSheet() = default;

C3DScene* CNodeInfoSheet::GetCurrentScene() const { return m_frame != nullptr ? m_frame->GetCurrentScene() : nullptr; }

// Null for no node and also for several, so the pages treat a multiple selection as having no
// current node. GetNodes gives the whole list.
C3DSceneNode* CNodeInfoSheet::GetCurrentNode() const { return m_nodes.GetSize() == 1 ? m_nodes[0] : nullptr; }

BOOL CNodeInfoSheet::OnInitDialog() {
  const BOOL result = CCustomPropertySheet::OnInitDialog();
  if (GetCurrentScene() != nullptr && m_nodes.GetSize() == 0) FillFromSelection();
  else NodeSelectionChanged(C3DNodeArray(m_nodes));
  return result;
}

// Without a scene the array stays empty, and the pages are cleared rather than left showing
// earlier nodes.
void CNodeInfoSheet::FillFromSelection() {
  C3DNodeArray selected;
  if (C3DScene* scene = GetCurrentScene()) scene->GetSelectedNodes(nullptr, selected, kAllKinds);
  NodeSelectionChanged(selected);
}

// The list is replaced before any page is refreshed, because the pages ask the sheet for the
// current node. The data page is handed its node directly and needs it before its Refresh.
void CNodeInfoSheet::NodeSelectionChanged(const C3DNodeArray& nodes) {
  m_nodes.Copy(nodes);
  m_data.SetNode(GetCurrentNode());
  m_general.Refresh();
  m_channels.Refresh();
  m_materials.Refresh();
  m_data.Refresh();
}

// Takes the selection afresh after a change, instead of keeping node pointers that the change may
// have made invalid. A sheet opened on a given node follows the selection from then on.
void CNodeInfoSheet::SceneChanged(C3DScene*, uint32_t, void*) { FillFromSelection(); }

// Drops the node pointers when the scene is being exchanged, so the pages do not go on reading
// nodes of the scene that is leaving.
void CNodeInfoSheet::OnSceneIsChanging(C3DScene*, C3DScene*) { NodeSelectionChanged(C3DNodeArray()); }

// Destroying the window also ends in PostNcDestroy, which deletes the object, so the sheet must
// not be used after this call.
void CNodeInfoSheet::Close() { DestroyWindow(); }

LRESULT CNodeInfoSheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Signs the sheet off from the frame while the object still exists; otherwise the frame would
  // keep a pointer to a deleted sheet and send it the next notice.
  if (message == WM_DESTROY && m_frame != nullptr) m_frame->AddCallbackWnd(this, false);
  return CCustomPropertySheet::WindowProc(message, wParam, lParam);
}

// The last call a window object receives, which makes it the place for deletion. The sheet must
// therefore be created with new and not deleted by its creator as well.
void CNodeInfoSheet::PostNcDestroy() { delete this; }
