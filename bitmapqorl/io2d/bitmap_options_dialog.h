// CIOBmapOptions: the base of the 2D parsers' save-option dialogs, bound to
// the parser's option record; the picture's own values travel in the
// record's nested bitmap-data bag ('2DBP'), which each dialog reads and
// writes beside the record.
#pragma once

#include "qorltools/framework/default_dialog.h"

class CLayerBitmap;

class CIOBmapOptions : public CQorlDialog {
 public:
  CIOBmapOptions(CLayerBitmap* bitmap, CCustomData* options, unsigned int templateId, const DialogTemplate* dialog,
                 CWnd* parent);
  ~CIOBmapOptions() override;

  void InitData(CCustomData& options) override;
  void SaveData(CCustomData& options) override;
  virtual void InitData(const CCustomData& options, const CCustomData& bitmapData) = 0;
  virtual void SaveData(CCustomData& options, CCustomData& bitmapData) const = 0;

  CLayerBitmap* GetBitmap() const { return m_bitmap; }

 private:
  CLayerBitmap* m_bitmap;
};
