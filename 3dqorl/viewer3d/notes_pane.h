// The notes pane (panel 3 of the viewer frame): the list of the scene's
// points of interest and, for the one chosen, its title, its rich-text
// note, where the note box sits and its background colour. Edits are
// written back into the point-of-interest node; choosing one makes the view
// travel to it ('NXPI'). The pane follows the frame's events through a
// callback window of its own and the view's point-of-interest screen areas
// through the selection manager.
//
// Notes come from scene files: they are loaded as rich text that only
// formats characters and paragraphs (the rich edit shows no objects,
// pictures or field instructions), and tags are inserted as plain text.
#pragma once

#include <cstdint>

#include "3dqorl/resources/notes_resources.h"
#include "3dqorl/scene/selection_manager.h"
#include "3dqorl/viewer3d/callback_wnd.h"
#include "bitmapqorl/bitmaps/custom_button.h"
#include "platform/mfc/control_classes.h"
#include "qorltools/controls/rich_edit_format_bar.h"
#include "qorltools/framework/rich_edit_helpers.h"
#include "qorltools/framework/default_dialog.h"
#include "qorltools/framework/dockable_pane.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/rgb_color.h"
#include "qorltools/runtime/xstring.h"

class C3DFrameViewer;
class C3DNotePanel;
class C3DSceneNode;

// The pane's timers: the view refresh after typing, the first display
// after a file was loaded.
inline constexpr UINT_PTR kNoteRefreshTimer = 6842;
inline constexpr UINT kNoteRefreshPeriod = 2000;
inline constexpr UINT_PTR kNoteFirstDisplayTimer = 6899;
inline constexpr UINT kNoteFirstDisplayPeriod = 500;
// The id RemovePoiEntry takes for the selected entry.
inline constexpr unsigned long long kSelectedPoiEntry = ~0ull;

// The item data of an entry of the list.
struct PoiListEntry {
  unsigned long long target;
  unsigned long long node;
};

// The note editor. While it shows a hint, reading the note gives nothing.
class C3DRichNote : public CCustomRichEditCtrl {
 public:
  C3DRichNote(C3DFrameViewer* frame, C3DNotePanel* pane) : m_frame(frame), m_pane(pane) {}
  ~C3DRichNote() override = default;

  // Ctrl with A selects all, B bold, D bullets, I italic, O colour, U
  // underline.
  BOOL PreTranslateMessage(MSG* msg) override;

  void SetNoteText(const CXTString<wchar_t>& text);
  void SetNoteHint(const CXTString<wchar_t>& text);
  // The note as RTF; empty while the hint shows.
  CXTString<wchar_t> GetNoteText();
  bool IsHint() const { return m_hint; }
  CRichEditFormatBar& GetFormatBar() { return m_formatBar; }

 private:
  void Load(const CXTString<wchar_t>& text);

  CRichEditFormatBar m_formatBar;
  C3DFrameViewer* m_frame;
  C3DNotePanel* m_pane;
  bool m_hint = false;
};

// Forwards the frame's events to the pane.
class C3DNoteCallback : public C3DCallbackWnd {
 public:
  C3DNoteCallback(C3DFrameViewer* frame, C3DNotePanel* pane)
      : C3DCallbackWnd(CALLBACK_NOTES_FORWARDER, 0), m_frame(frame), m_pane(pane) {}
  void OnBeforeClosingFile() override;
  void OnAfterLoadingFile(const CFileNameSpec& file) override;
  // The outgoing scene's pending edits are stored and its point let go; the
  // incoming scene's points are listed once it is current.
  void OnSceneIsChanging(C3DScene* incoming, C3DScene* outgoing) override;
  void SceneChanged(C3DScene* scene, uint32_t kind, void* data) override;
  void NodeSelectionIsChanging() override;
  void NodeSelectionChanged(const C3DNodeArray& nodes) override;
  // Shows the point of interest of the list's selected entry, or of the
  // node (a point-of-interest node, or a node they target).
  void DisplayPoi(bool fromList, C3DSceneNode* node);

 private:
  C3DFrameViewer* m_frame;
  C3DNotePanel* m_pane;
};

class C3DNotePanel : public CQorlDialog, public CDockControl {
  DECLARE_DYNAMIC(C3DNotePanel)
 public:
  // A read-only pane shows the notes but has no format bar and never edits.
  C3DNotePanel(CCustomDockablePane* pane, C3DFrameViewer* frame, bool readOnly = false);
  ~C3DNotePanel() override;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int VerifyData(unsigned id, unsigned notification) override;
  void OnActivatePanel(bool firstTime) override;

  // Loads the point of interest of the node into the controls (the first
  // one targeting it for another node); null clears them.
  void ShowPoiOfNode(C3DSceneNode* node);
  // Writes the controls back into the point-of-interest node.
  void StorePoiEdits();
  // Sorts the scene first unless told not to.
  void FillPoiList(C3DScene* scene, bool sort = true);
  // A point-of-interest node id, or kSelectedPoiEntry to delete the
  // selected point of interest; true when an entry was removed.
  bool RemovePoiEntry(unsigned long long id);
  bool SelectPoiEntry(unsigned long long id, bool byTarget);
  // Both nodes of the selected entry in the frame's current scene.
  bool GetSelectedPoiNodes(C3DSceneNode*& poiNode, C3DSceneNode*& target) const;
  // True when an entry is selected; shown tells whether a point is shown.
  bool HasSelectedPoi(bool* shown = nullptr) const;
  void SetEditMode(bool on);
  void UpdateNoteControls();
  void InsertTag();
  // The timers' work, also reachable without a message loop.
  void OnTimer(UINT_PTR id);

  bool IsReadOnly() const { return m_readOnly; }
  bool IsEditing() const { return m_editing; }
  bool IsPointShown() const { return m_pointShown; }
  const CRGBColor& GetColor() const { return m_colour; }
  C3DRichNote& GetRichNote() { return m_note; }
  C3DNoteCallback& GetCallback() { return m_callback; }
  CComboBox& GetList() { return m_list; }
  CComboBox& GetLayoutList() { return m_layout; }
  CEdit& GetTitleEdit() { return m_title; }
  CCustomButton& GetColorButton() { return m_colourButton; }
  CCustomDockablePane* GetPane() const { return m_pane; }

  // The screen-area events of the view's points of interest.
  static bool OnPoiAreaEvent(CSelectionManager* manager, CSelectionManager::SelectionEvent event, int id, void* pane);

 private:
  friend class C3DNoteCallback;
  friend class C3DRichNote;
  C3DScene* Scene() const;
  PoiListEntry* EntryAt(int index) const;
  int SelectedEntry() const;
  void FreeEntries();
  void RemoveItem(int index);
  void ShowNothing();
  void PaintColor();
  void ImportText();
  void ChooseColor();
  C3DSceneNode* FindNode(unsigned long long id) const;

  CCustomDockablePane* m_pane;
  C3DFrameViewer* m_frame;
  C3DRichNote m_note;
  C3DNoteCallback m_callback;
  CRGBColor m_colour{255, 255, 255};
  CCustomData m_values;
  bool m_readOnly;
  bool m_editing = false;
  bool m_pointShown = false;
  bool m_loading = true;
  bool m_busy = false;
  bool m_registered = false;
  unsigned int m_lastChange = 0;
  int m_shownEntry = -1;

  CComboBox m_list;
  CComboBox m_layout;
  CEdit m_title;
  CCustomButton m_importButton;
  CCustomButton m_tagsButton;
  CCustomButton m_colourButton;
  CStatic m_label;
};
