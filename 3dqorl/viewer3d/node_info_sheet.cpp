#include "3dqorl/viewer3d/node_info_sheet.h"

#include <cstring>
#include <map>
#include <string>

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/resources/render_dialogs.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/item_views.h"
#include "platform/win32/virtual_keys.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/services/app_paths.h"

namespace {

using String = CXTString<wchar_t>;

constexpr unsigned int kCaption = 9500;
constexpr unsigned int kRecord = FCC("NDIN");
constexpr unsigned int kMatrixKey = FCC("MATX");
constexpr unsigned int kAllKinds = 0xFFFFFFFF;
constexpr int kFirstColumn = 30;

String PrefsFile() { return GetUserPreferencesPath(true) + L"Commands.prefs"; }

HWND Item(const CWnd& page, unsigned int id) { return ::GetDlgItem(page.m_hWnd, static_cast<int>(id)); }

void AddColumn(HWND list, int index, const String& title, int width) {
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.cx = width;
  column.pszText = const_cast<wchar_t*>(static_cast<const wchar_t*>(title));
  ::SendMessageW(list, LVM_INSERTCOLUMNW, WPARAM(index), reinterpret_cast<LPARAM>(&column));
}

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

int ColumnCount(HWND list) {
  HWND header = reinterpret_cast<HWND>(::SendMessageW(list, LVM_GETHEADER, 0, 0));
  return header != nullptr ? int(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

}  // namespace

// ---- General page ----

CNodeInfoDlg::CNodeInfoDlg(CNodeInfoSheet* sheet) : CCustomPropertyPage(IDD_NODE_GENERAL, 0), m_sheet(sheet) {
  m_lpDialogTemplate = FindRenderTemplate(IDD_NODE_GENERAL);
}

BOOL CNodeInfoDlg::OnInitDialog() {
  CCustomPropertyPage::OnInitDialog();
  CCustomData record;
  record.LoadFromPrefs(PrefsFile(), kRecord, kRecord);
  record.GetInt(kMatrixKey, m_matrixMode, 0);
  ::CheckDlgButton(m_hWnd, 9124, m_matrixMode == 1 ? BST_CHECKED : BST_UNCHECKED);
  HWND box = Item(*this, 9118);
  if (ColumnCount(box) == 0) {
    AddColumn(box, 0, String(), kFirstColumn);
    const wchar_t* const kTitles[] = {L"Min", L"Max", L"Dimension", L"Center"};
    for (int i = 0; i < 4; ++i) AddColumn(box, i + 1, kTitles[i], 80);
    HWND matrix = Item(*this, 9126);
    AddColumn(matrix, 0, String(), kFirstColumn);
    for (int i = 0; i < 4; ++i) AddColumn(matrix, i + 1, FormatString(L"%d", i), 80);
  }
  Refresh();
  return TRUE;
}

LRESULT CNodeInfoDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    CCustomData record;
    record.LoadFromPrefs(PrefsFile(), kRecord, kRecord);
    record.SetInt(kMatrixKey, m_matrixMode);
    record.SaveToPrefs(PrefsFile(), kRecord, kRecord);
  }
  return CCustomPropertyPage::WindowProc(message, wParam, lParam);
}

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
    for (int j = 0; j < 4; ++j) SetCell(list, i, j + 1, FormatString(L"%.5f", double(m[i][j])));
  }
}

void CNodeInfoDlg::Refresh() {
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
    SetText(9125, FormatString(L"%d points / %d faces", geom != nullptr ? int(geom->GetPointNbr()) : 0,
                               geom != nullptr ? int(geom->GetFaceNbr()) : 0));
    const C3DBaseObject* object = node->GetBaseObject();
    String instances;
    if (object != nullptr && object->GetInstanceCount() > 1)
      instances = FormatString(L"(%d %s)", object->GetInstanceCount(), L"instances");
    SetText(9127, FormatString(L"%s %s %s", L"Object type:",
                               object != nullptr ? static_cast<const wchar_t*>(object->GetTypeString()) : L"",
                               static_cast<const wchar_t*>(instances)));
    node->GetBoundingBox(t, low, high, 1, 0, 0);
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
        if (i == 0 || a[k] < low[k]) low[k] = a[k];
        if (i == 0 || b[k] > high[k]) high[k] = b[k];
      }
    }
  }
  for (int k = 0; k < 3; ++k)
    if (low[k] > high[k]) std::swap(low[k], high[k]);
  const String unit = scene != nullptr && scene->GetUnit() != 0 ? scene->GetUnitText(true) : String();
  const wchar_t* const kAxes[] = {L"X", L"Y", L"Z"};
  for (int k = 0; k < 3; ++k) {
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
  if (msg->message == WM_KEYDOWN) {
    const bool control = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const WPARAM key = msg->wParam;
    if (((key == 'C' || key == VK_INSERT) && control) || key == 'X') CopyMatrix();
  }
  return CCustomPropertyPage::PreTranslateMessage(msg);
}

void CNodeInfoDlg::CopyMatrix() {
  HWND list = Item(*this, 9126);
  const int rows = int(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  const int columns = ColumnCount(list);
  std::wstring text;
  for (int r = 0; r < rows; ++r) {
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED;
    state.state = LVIS_SELECTED;
    ::SendMessageW(list, LVM_SETITEMSTATE, WPARAM(r), reinterpret_cast<LPARAM>(&state));
    for (int c = 0; c < columns; ++c) {
      wchar_t cell[64] = {};
      LVITEMW item{};
      item.iSubItem = c;
      item.pszText = cell;
      item.cchTextMax = 64;
      ::SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(r), reinterpret_cast<LPARAM>(&item));
      text += cell;
      text += L'\t';
    }
    text += L"\r\n";
  }
  if (!::OpenClipboard(m_hWnd)) return;
  ::EmptyClipboard();
  const SIZE_T bytes = (text.size() + 1) * sizeof(wchar_t);
  if (HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    if (void* data = ::GlobalLock(block)) {
      memcpy(data, text.c_str(), bytes);
      ::GlobalUnlock(block);
      ::SetClipboardData(CF_UNICODETEXT, block);
    } else {
      ::GlobalFree(block);
    }
  }
  ::CloseClipboard();
}

int CNodeInfoDlg::VerifyData(unsigned int id, unsigned int notification) {
  if (id == 9124) {
    m_matrixMode = ::IsDlgButtonChecked(m_hWnd, 9124) == BST_CHECKED ? 1 : 0;
    ShowMatrix();
  }
  constexpr unsigned int kFocusLost = 0x200;
  C3DSceneNode* node = m_sheet->GetCurrentNode();
  if (id == 9123 && notification == kFocusLost && node != nullptr) {
    const String name = GetText(9123);
    if (name != node->GetName()) {
      node->SetName(name);
      if (C3DFrameViewer* frame = m_sheet->GetFrame()) frame->SceneChanged(SCENE_CHANGE_NODE_ADDED, node, false);
    }
  }
  return CCustomPropertyPage::VerifyData(id, notification);
}

// ---- Materials page ----

CNodeInfoMaterials::CNodeInfoMaterials(CNodeInfoSheet* sheet) : CCustomPropertyPage(IDD_NODE_MATERIALS, 0), m_sheet(sheet) {
  m_lpDialogTemplate = FindRenderTemplate(IDD_NODE_MATERIALS);
}

BOOL CNodeInfoMaterials::OnInitDialog() {
  CCustomPropertyPage::OnInitDialog();
  HWND list = Item(*this, 9121);
  if (ColumnCount(list) == 0) {
    AddColumn(list, 0, L"Name", 120);
    AddColumn(list, 1, L"Texture", 120);
    AddColumn(list, 2, L"Faces number", 120);
  }
  Refresh();
  return TRUE;
}

void CNodeInfoMaterials::Refresh() {
  if (m_hWnd == nullptr) return;
  HWND list = Item(*this, 9121);
  ::SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  std::map<unsigned int, int> counts;
  C3DSceneNode* node = m_sheet->GetCurrentNode();
  C3DScene* scene = m_sheet->GetCurrentScene();
  const C3DGeomObject* geom = node != nullptr ? node->GetGeomObject() : nullptr;
  if (const C3DFaceList* faces = geom != nullptr ? geom->GetFaceList() : nullptr)
    for (unsigned int i = 0; i < faces->GetSize(); ++i) ++counts[faces->GetFaceMaterial(i)];
  int row = 0;
  for (const auto& [id, count] : counts) {
    const C3DMaterial* material = scene != nullptr ? scene->GetMaterialByID(id) : nullptr;
    if (material == nullptr) continue;
    SetCell(list, row, 0, material->GetName());
    const CMaterialMap* map = material->GetDiffuseMaps();
    SetCell(list, row, 1, map != nullptr ? fileStripPath(map->GetFileName(), false) : String(L"-"));
    SetCell(list, row, 2, FormatString(L"%d", count));
    ++row;
  }
  SetText(9122, FormatString(L"%d materials used by this object", int(counts.size())));
}

// ---- The sheet ----

CNodeInfoSheet::CNodeInfoSheet(C3DFrameViewer* frame, C3DSceneNode* node)
    : CCustomPropertySheet(kCaption, frame),
      C3DCallbackWnd(CALLBACK_NODE_INFO_SHEET, 0),
      m_frame(frame),
      m_general(this),
      m_materials(this),
      m_data(nullptr) {
  if (node != nullptr) m_nodes.Add(node);
  AddPage(&m_general);
  AddPage(&m_materials);
  AddPage(&m_data);
}

CNodeInfoSheet::~CNodeInfoSheet() = default;

C3DScene* CNodeInfoSheet::GetCurrentScene() const { return m_frame != nullptr ? m_frame->GetCurrentScene() : nullptr; }

C3DSceneNode* CNodeInfoSheet::GetCurrentNode() const { return m_nodes.GetSize() == 1 ? m_nodes[0] : nullptr; }

BOOL CNodeInfoSheet::OnInitDialog() {
  const BOOL result = CCustomPropertySheet::OnInitDialog();
  if (GetCurrentScene() != nullptr && m_nodes.GetSize() == 0) FillFromSelection();
  else NodeSelectionChanged(C3DNodeArray(m_nodes));
  return result;
}

void CNodeInfoSheet::FillFromSelection() {
  C3DNodeArray selected;
  if (C3DScene* scene = GetCurrentScene()) scene->GetSelectedNodes(nullptr, selected, kAllKinds);
  NodeSelectionChanged(selected);
}

void CNodeInfoSheet::NodeSelectionChanged(const C3DNodeArray& nodes) {
  m_nodes.Copy(nodes);
  m_data.SetNode(GetCurrentNode());
  m_general.Refresh();
  m_materials.Refresh();
  m_data.Refresh();
}

void CNodeInfoSheet::SceneChanged(C3DScene*, uint32_t, void*) { FillFromSelection(); }

void CNodeInfoSheet::OnSceneIsChanging(C3DScene*, C3DScene*) { NodeSelectionChanged(C3DNodeArray()); }

void CNodeInfoSheet::Close() { DestroyWindow(); }

LRESULT CNodeInfoSheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY && m_frame != nullptr) m_frame->AddCallbackWnd(this, false);
  return CCustomPropertySheet::WindowProc(message, wParam, lParam);
}

void CNodeInfoSheet::PostNcDestroy() { delete this; }
