// C3DPoi: a point of interest of the 3D viewer (position, box extent, the
// node it refers to, title, note, label layout, background colour and a
// 3D display switch) and its record in a property bag, which the point of
// interest's camera object keeps under 'POI '. This is the value and record
// part; editing and display belong to the viewer.
#pragma once

#include <cstdint>

#include "3dqorl/geometry/point_types.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/rgb_color.h"
#include "qorltools/runtime/xstring.h"

class C3DPoi {
 public:
  // The label layout, 0 to 3; its values are the viewer's.
  enum POI_LAYOUT : unsigned int {};

  static constexpr unsigned int kRecordVersion = 1;
  static constexpr unsigned int kLastLayout = 3;
  static constexpr POI_LAYOUT kDefaultLayout = POI_LAYOUT(3);

  C3DPoi() = default;
  C3DPoi(const C3DPoi&) = default;
  C3DPoi(C3DPoi&&) = default;
  C3DPoi& operator=(const C3DPoi&) = default;
  C3DPoi& operator=(C3DPoi&&) = default;

  C3DTPoint<float> position;
  C3DTVector<float> box;
  unsigned long long target = 0;
  CXTString<wchar_t> title;
  CXTString<wchar_t> note;
  POI_LAYOUT layout = kDefaultLayout;
  CRGBColor background{255, 255, 255};
  bool display3D = true;

  // The record: 'VERS' 1, 'PIPO' and 'PIBX' (three doubles each), 'PINI',
  // 'PITT', 'PIHT', 'BKCL' (red + 256 green + 65536 blue) and 'POST'. With
  // clear the bag is emptied first.
  void Save(CCustomData& bag, bool clear) const;
  // False, nothing read, for a version other than 1 (none counts as 1).
  // Absent position and box keep their fields; absent node id, texts,
  // colour and layout take their defaults (0, empty, white, 3); a layout
  // above 3 leaves the layout as it was.
  bool Load(const CCustomData& bag);
};
