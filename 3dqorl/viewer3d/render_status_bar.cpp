/*
 * Turns scene changes into pane texts. SetHelpBar lays the panes out from one table, fills them
 * and registers the bar with its frame; after that SceneChanged tests the kind bits and rebuilds
 * the panes they concern, while NodeSelectionChanged recounts without looking at other panes. Both
 * do nothing unless m_live is set, which follows WM_SHOWWINDOW. Idle updates run apart from this,
 * through CPaneCmdUI, which turns command-UI calls into pane styles that OnDrawPane then obeys.
 */
#include "3dqorl/viewer3d/render_status_bar.h"

#include "3dqorl/geometry/face_list.h"
#include "3dqorl/render/face_selection.h"
#include "3dqorl/scene/material.h"

#include <algorithm>
#include <iterator>

#include "3dqorl/scene/scene.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "qorltools/framework/drawing_helpers.h"
#include "qorltools/runtime/string_utils.h"

namespace {

using String = CXTString<wchar_t>;

struct PaneLayout {
  unsigned int id;
  unsigned int style;
  int width;
};
// The order is that of the pane indices below: SetPane uses one index for both this table and the
// bar, so a row moved here must move in the enum too.
constexpr PaneLayout kPanes[] = {
    {RENDER_STATUS_COUNTS, SBPS_OWNERDRAW, 400},
    {RENDER_STATUS_FRAME, SBPS_NOBORDERS, 75},
    {RENDER_STATUS_UNIT, SBPS_NOBORDERS, 120},
    {STATUSBAR_COMMAND_PANE, SBPS_STRETCH | SBPS_OWNERDRAW, 600},
};
enum : int { kCountsPane = 0, kFramePane = 1, kUnitPane = 2 };

// Kind bits of the scene changes each pane follows.
constexpr uint32_t kCountsKinds = 0x3007;
constexpr uint32_t kFrameKinds = 0x8001;
// Bit 0 is in the counts, frame and unit masks, so a change of kind 1 rewrites those three panes.
// Kind 0x8000 rewrites the frame pane and repaints the bar; kind 0x10000 touches the unit alone.
constexpr uint32_t kUnitKinds = 0x10001;
constexpr uint32_t kRepaintKinds = 0xB000;
// Every object kind; every kind but the point-of-interest marker bits.
constexpr unsigned int kAllKinds = ~0u;
constexpr unsigned int kGeometryKinds = 0xFFFFFF;
// The counts are drawn 5 pixels in, clipped, on two lines when the bar
// has room for them.
constexpr int kCountsIndent = 5;
constexpr unsigned int kTwoLineDraw = 0x2012, kOneLineDraw = 0x2010;

// The command-UI state of one pane: enabling clears its disabled style,
// a text replaces the pane's.
class CPaneCmdUI : public CCmdUI {
 public:
  CPaneCmdUI(CCommandStatusBar& bar, int index, unsigned int id) : m_bar(bar), m_index(index) {
    m_nID = id;
    m_nIndex = UINT(index);
    m_nIndexMax = UINT(bar.GetPaneCount());
    m_pOther = &bar;
  }
  void Enable(BOOL on) override {
    // Set before the early return, because a handler that asks for the state the pane already has
    // must still count as having set it.
    m_bEnableChanged = TRUE;
    const unsigned int style = m_bar.GetPaneStyle(m_index);
    const unsigned int wanted = on ? style & ~SBPS_DISABLED : style | SBPS_DISABLED;
    // Handlers run at every idle update; without this test each run would set the pane again and
    // repaint the bar.
    if (wanted == style) return;
    m_bar.SetPaneInfo(m_index, m_nID, wanted, m_bar.GetPaneWidth(m_index));
    if (m_bar.m_hWnd != nullptr) m_bar.Invalidate(TRUE);
  }
  void SetText(LPCWSTR text) override { m_bar.SetPaneText(m_index, String(text != nullptr ? text : L"")); }
  void SetCheck(int) override {}
  void SetRadio(BOOL) override {}

 private:
  CCommandStatusBar& m_bar;
  int m_index;
};

}  // namespace

BEGIN_MESSAGE_MAP(CRenderStatusBar, CCommandStatusBar)
  ON_UPDATE_COMMAND_UI(RENDER_STATUS_COUNTS, OnUpdatePane)
  ON_UPDATE_COMMAND_UI(RENDER_STATUS_FRAME, OnUpdatePane)
END_MESSAGE_MAP()

CRenderStatusBar::CRenderStatusBar()
    : CCommandStatusBar(SBF_TWO_LINES), C3DCallbackWnd(CALLBACK_RENDER_STATUS_BAR, 0) {}

CRenderStatusBar::~CRenderStatusBar() {
  // The frame was given a pointer to this bar in SetHelpBar, so it is taken back before the bar is
  // gone.
  if (C3DFrameViewer* frame = Viewer()) frame->AddCallbackWnd(this, false);
}

// Null without a frame or with one of another class; callers test for it.
C3DFrameViewer* CRenderStatusBar::Viewer() const { return dynamic_cast<C3DFrameViewer*>(GetFrame()); }

C3DScene* CRenderStatusBar::CurrentScene() const {
  const C3DFrameViewer* frame = Viewer();
  return frame != nullptr ? frame->GetCurrentScene() : nullptr;
}

void CRenderStatusBar::SetPane(int index, const String& text) {
  const PaneLayout& pane = kPanes[index];
  // The table's styles hold no SBPS_DISABLED, so setting a text this way also enables a pane that
  // was disabled.
  SetPaneInfo(index, pane.id, pane.style, pane.width);
  SetPaneText(index, text);
}

void CRenderStatusBar::SetHelpBar() {
  unsigned int ids[4];
  for (int i = 0; i < 4; ++i) ids[i] = kPanes[i].id;
  // The panes must exist before their styles and widths can be set, so the indicators come first.
  SetIndicators(ids, 4);
  for (int i = 0; i < 4; ++i) SetPaneInfo(i, kPanes[i].id, kPanes[i].style, kPanes[i].width);
  // Refreshed while live, then registered and made live.
  m_live = true;
  SceneChanged(CurrentScene(), SCENE_CHANGE_REPLACED, nullptr);
  if (C3DFrameViewer* frame = Viewer()) frame->AddCallbackWnd(this, true);
}

void CRenderStatusBar::SceneChanged(C3DScene* scene, uint32_t kind, void*) {
  // The count test covers a bar whose panes are not laid out yet: m_live starts out true, before
  // SetHelpBar has run.
  if (!m_live || GetPaneCount() < 4) return;
  if (kind & kCountsKinds) UpdateSceneInfo(scene);
  if (kind & kFrameKinds) {
    const int tick = scene != nullptr ? scene->GetTickCount() : 0;
    // Without a scene the pane shows frame 0 and length 1.
    const int length = scene != nullptr ? static_cast<int>(scene->GetTimeRange(0).GetLength()) : 1;
    SetPane(kFramePane, FormatString(RENDER_STATUS_FRAME, tick, length));
  }
  if (kind & kUnitKinds) {
    const String unit = scene != nullptr ? scene->GetUnitText(false) : GetUnitText(UNIT_UNDEFINED, false);
    SetPane(kUnitPane, FormatString(RENDER_STATUS_UNIT, static_cast<const wchar_t*>(unit)));
  }
  if ((kind & kRepaintKinds) && m_hWnd != nullptr) Invalidate(TRUE);
}

void CRenderStatusBar::NodeSelectionChanged(const C3DNodeArray&) {
  // The array is not used: the counts are read afresh from the current scene's own flags.
  if (m_live && GetPaneCount() >= 4) UpdateSceneInfo(CurrentScene());
}

void CRenderStatusBar::UpdateSceneInfo(C3DScene* scene) {
  if (GetPaneCount() < 4) return;
  if (scene == nullptr) {
    SetPane(kCountsPane, String());
    return;
  }
  // Objects of every kind are counted here, while faces and points are summed over the geometry
  // kinds alone.
  const int objects = scene->GetChildCount(nullptr, kAllKinds, 0, true);
  const unsigned int faces = scene->GetFaceNbr(nullptr, kGeometryKinds, 0, true);
  const unsigned int points = scene->GetPointNbr(nullptr, kGeometryKinds, 0, true);
  // The scene's own materials: the default one (id 0) is made by the
  // first look-up of a face without material, so counting it would change
  // the count with what was looked at.
  unsigned int materials = 0;
  const CMaterials& table = scene->GetMaterials();
  for (unsigned int pos = table.GetFirst(); pos != kHashEndPosition;) {
    unsigned int id = 0;
    C3DMaterial* material = nullptr;
    table.GetNext(pos, id, material);
    if (id != 0) ++materials;
  }
  // The selected objects whole, and the faces selected in the others.
  const FlaggedFaceCount faceSelection = CountFlaggedFaces(*scene, FACE_SELECTED);
  // Two selected objects of 12 faces, with 5 faces flagged in a third object, show as 3 objects
  // and 29 faces.
  const int selectedObjects =
      scene->GetChildCount(nullptr, kGeometryKinds, SCENE_NODE_SELECTED, true) + int(faceSelection.objects);
  const unsigned int selectedFaces =
      scene->GetFaceNbr(nullptr, kGeometryKinds, SCENE_NODE_SELECTED, true) + faceSelection.faces;
  const unsigned int selectedPoints =
      scene->GetPointNbr(nullptr, kGeometryKinds, SCENE_NODE_SELECTED, true) + faceSelection.points;
  SetPane(kCountsPane, FormatString(RENDER_STATUS_COUNTS, objects, int(faces), int(points), int(materials),
                                    selectedObjects, int(selectedFaces), int(selectedPoints)));
}

void CRenderStatusBar::OnDrawPane(CDC* dc, int index, const CRect& rect) {
  // A disabled pane stays blank. The range is tested first, so that no style is asked for an index
  // without a pane; such an index goes to the base below.
  if (index >= 0 && index < GetPaneCount() && !IsPaneEnabled(index)) return;
  if (index < 0 || index >= GetPaneCount() || kPanes[0].id != RENDER_STATUS_COUNTS || index != kCountsPane) {
    CCommandStatusBar::OnDrawPane(dc, index, rect);
    return;
  }
  CRect inside = rect;
  inside.OffsetRect(kCountsIndent, 0);
  const unsigned int flags = IsFlagSet(SBF_TWO_LINES) ? kTwoLineDraw : kOneLineDraw;
  DrawEnhancedText(dc, GetPaneText(index), inside.left, inside.top, inside.Width(), inside.Height(), flags, nullptr);
}

void CRenderStatusBar::OnUpdatePane(CCmdUI* ui) { ui->Enable(TRUE); }

void CRenderStatusBar::UpdatePanes() {
  C3DFrameViewer* frame = Viewer();
  // The panes of the layout SetHelpBar gives; the command pane (id 0) has
  // no update.
  const int count = std::min(GetPaneCount(), int(std::size(kPanes)));
  for (int i = 0; i < count; ++i) {
    CPaneCmdUI ui(*this, i, kPanes[i].id);
    // The frame is asked when the bar has no handler, as for the unit pane, which is not in the
    // message map. FALSE keeps a pane without a handler from being disabled.
    if (!ui.DoUpdate(this, FALSE) && frame != nullptr) ui.DoUpdate(frame, FALSE);
  }
}

LRESULT CRenderStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_IDLEUPDATECMDUI) {
    UpdatePanes();
    // The message ends here, so the base class does not run an update of its own.
    return 0;
  }
  if (message != WM_SHOWWINDOW) return CCommandStatusBar::WindowProc(message, wParam, lParam);
  const LRESULT result = CCommandStatusBar::WindowProc(message, wParam, lParam);
  // A bar shown before its panes exist stays not live; SetHelpBar makes it live later.
  m_live = wParam != 0 && GetPaneCount() > 0;
  // A bar shown again catches up with what it missed.
  if (m_live) SceneChanged(CurrentScene(), SCENE_CHANGE_REPLACED, nullptr);
  return result;
}
