/*
 * Both one-argument overrides fetch the nested bitmap-data bag into a local and pass it with the
 * record to the two-argument overload a concrete dialog supplies. Only saving stores the bag back,
 * after the overload has changed it.
 */
#include "bitmapqorl/io2d/bitmap_options_dialog.h"

#include "bitmapqorl/io2d/two_d_io.h"

CIOBmapOptions::CIOBmapOptions(CLayerBitmap* bitmap, CCustomData* options, unsigned int templateId,
                               const DialogTemplate* dialog, CWnd* parent)
    : CQorlDialog(options, templateId, parent), m_bitmap(bitmap) {
  m_lpDialogTemplate = dialog;
}

CIOBmapOptions::~CIOBmapOptions() = default;

void CIOBmapOptions::InitData(CCustomData& options) {
  CCustomData bitmapData;
  options.GetCustomData(kBitmapDataKey, bitmapData);
  InitData(options, bitmapData);
}

void CIOBmapOptions::SaveData(CCustomData& options) {
  CCustomData bitmapData;
  options.GetCustomData(kBitmapDataKey, bitmapData);
  SaveData(options, bitmapData);
  options.SetCustomData(kBitmapDataKey, bitmapData);
}
