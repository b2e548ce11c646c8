// C3DPoi: a point of interest pinned onto an object of the scene — marker
// position, the size of a box taken when it was placed, the id of the node
// it belongs to, title, rich-text note, where the note box sits, its
// background colour and whether the note shows in the 3D view — with its
// record in a property bag. A point of interest lives in the custom data
// of a scene node's camera object of the point-of-interest kind, under
// 'POI '; the node helpers below find, read and store it there.
#pragma once

#include <cstdint>

#include "3dqorl/geometry/point_types.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/rgb_color.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xstring.h"

class C3DScene;
class C3DSceneNode;

class C3DPoi {
 public:
  // Where the note box lies against the marker (the notes pane's order).
  enum POI_LAYOUT : unsigned int { POI_LEFT = 0, POI_RIGHT = 1, POI_TOP = 2, POI_BOTTOM = 3 };

  static constexpr unsigned int kRecordVersion = 1;

  C3DPoi() = default;
  C3DPoi(const C3DPoi&) = default;
  C3DPoi& operator=(const C3DPoi&) = default;
  ~C3DPoi() = default;

  const C3DTPoint<float>& GetPosition() const { return m_position; }
  const C3DTVector<float>& GetBBox() const { return m_box; }
  unsigned long long GetTargetID() const { return m_target; }
  const CXTString<wchar_t>& GetTitle() const { return m_title; }
  const CXTString<wchar_t>& GetNote() const { return m_note; }
  POI_LAYOUT GetLayout() const { return m_layout; }
  const CRGBColor& GetBkColor() const { return m_background; }
  bool Get3DDisplay() const { return m_display3D; }
  // The node the point of interest belongs to; null without scene or node.
  C3DSceneNode* GetTargetNode(C3DScene* scene) const;

  // The box becomes upper minus lower, component by component.
  void SetPosition(const C3DTPoint<float>& position, const C3DTPoint<float>& lower, const C3DTPoint<float>& upper);
  void SetTargetID(unsigned long long id) { m_target = id; }
  void SetTitle(const CXTString<wchar_t>& title) { m_title = title; }
  void SetNote(const CXTString<wchar_t>& note) { m_note = note; }
  // Values above 3 leave the layout as it was.
  void SetLayout(POI_LAYOUT layout);
  void SetBkColor(const CRGBColor& colour) { m_background = colour; }
  void Set3DDisplay(bool on) { m_display3D = on; }

  // The record: 'VERS' 1, 'PIPO' and 'PIBX' (three doubles each), 'PINI',
  // 'PITT', 'PIHT', 'BKCL' (red + 256 green + 65536 blue) and 'POST'; the
  // 3D display switch is not stored. With clear the bag is emptied first.
  void Save(CCustomData& bag, bool clear) const;
  // False, nothing read, for a version other than 1 (none counts as 1).
  // Position and box are kept unless their keys hold 24 bytes; absent node
  // id, texts, colour and layout take their defaults (0, empty, white, 3);
  // a layout above 3 leaves the layout as it was; the 3D display switch
  // keeps its value.
  bool Load(const CCustomData& bag);

 private:
  C3DTPoint<float> m_position{0, 0, 0};
  C3DTVector<float> m_box{0, 0, 0};
  unsigned long long m_target = 0;
  CXTString<wchar_t> m_title;
  CXTString<wchar_t> m_note;
  POI_LAYOUT m_layout = POI_BOTTOM;
  CRGBColor m_background{255, 255, 255};
  bool m_display3D = true;
};

// The node's object is a point-of-interest camera whose custom data holds
// a point of interest.
bool HasNodePoi(const C3DSceneNode* node);
// False when the node is not such a node or its record is refused.
bool GetNodePoi(const C3DSceneNode* node, C3DPoi& poi);
// Replaces the node's record; false, nothing stored, for another node.
bool SetNodePoi(C3DSceneNode* node, const C3DPoi& poi);
// The point-of-interest nodes of the scene, in scene order, whose point of
// interest belongs to target; their count.
int GetTargetPoiNodes(C3DScene* scene, const C3DSceneNode* target, CXArray<C3DSceneNode*>& nodes);
