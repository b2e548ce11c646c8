// The batch sheet as windows: a property sheet ("Batch optimization") over
// the batch engine's record with its three pages, each a page of the
// window layer bound to the record through the dialog layer, the values
// checked by the pages' own rules (batch_pages.h). OK saves every page into
// the record, hides the sheet and runs the batch inside its modal loop.
#pragma once

#include "qorltools/framework/custom_property_sheet.h"
#include "qorltools/framework/custom_static.h"
#include "tessarincore/frontend/batch_sheet.h"
#include "tessarincore/resources/tessor_dialogs.h"

class CBatchPageWnd : public CCustomPropertyPage {
 public:
  CBatchPageWnd(unsigned int templateId, CBatchSheet& batch, CBatchPage& rules);

  void PreInitData(CCustomData& record) override;
  void SaveData(CCustomData& record) override;
  int VerifyData(unsigned int id, unsigned int notification) override;

 protected:
  // The keys the rules leave to the window.
  virtual void ReadKeys(const CCustomData&) {}
  virtual void WriteKeys(CCustomData&) const {}
  // Before the rules see a change: the page's own actions.
  virtual void BeforeRules(unsigned int, unsigned int) {}
  // After they accepted it: enabling and texts.
  virtual void AfterRules(unsigned int, unsigned int) {}
  void FillCombos(const unsigned int* ids, int count);
  bool IsChecked(unsigned int id) const;

  CBatchSheet& m_batch;
  CBatchPage& m_rules;
  unsigned int m_templateId;
};

class CBatchSourceWnd : public CBatchPageWnd {
 public:
  explicit CBatchSourceWnd(CBatchSheet& batch);
  BOOL OnInitDialog() override;
  void ExchangeData() override;

 protected:
  void BeforeRules(unsigned int id, unsigned int notification) override;
  void AfterRules(unsigned int id, unsigned int notification) override;

 private:
  CVyrBatchSrcDlg& Rules() { return m_batch.GetSourcePage(); }
};

// A level field: while it holds no value and has not the keyboard focus
// it shows no text, a grey box when enabled and the dialog's colour when
// disabled; with a value, or the focus, it is a normal edit.
class CVyrEdit : public CWnd {
 public:
  void SetHasValue(bool has);
  bool HasValue() const { return m_hasValue; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool m_hasValue = true;
};

class CBatchOptimizeWnd : public CBatchPageWnd {
 public:
  explicit CBatchOptimizeWnd(CBatchSheet& batch);
  BOOL OnInitDialog() override;
  void ExchangeData() override;

  // The values of the page's keys beside the levels.
  unsigned int m_levelCount = 10, m_startLevel = 50, m_similarity = 1, m_speed = 1;
  unsigned int m_borders = 1, m_corners = 0, m_materials = 1, m_uv = 1, m_vc = 1, m_normals = 1, m_symmetry = 0;
  unsigned int m_vcTolerance = 128, m_symmetryTolerance = 1;
  float m_uvTolerance = 0, m_threshold = 10, m_mergePoints = 0, m_mergeFaces = 0;
  int m_progressive = 1, m_hidden = 1, m_keepMaterials = 1, m_keepUV = 1, m_keepVC = 0, m_keepNormals = 0;
  int m_mergeVertices = 0, m_mergeFacesOn = 0, m_compact = 1, m_flip = 1, m_lockPoints = 0, m_autoStop = 1;

 protected:
  void ReadKeys(const CCustomData& record) override;
  void WriteKeys(CCustomData& record) const override;
  void BeforeRules(unsigned int id, unsigned int notification) override;
  void AfterRules(unsigned int id, unsigned int notification) override;

 private:
  // Each level field shows whether it holds a value.
  void AfterLevels(unsigned int id);
  CVyrBatchOptimize& Rules() { return m_batch.GetOptimizePage(); }
  CShortLongCombos m_combos;
  CVyrEdit m_levelEdits[5];

 public:
  CVyrEdit& GetLevelEdit(int index) { return m_levelEdits[index]; }
};

class CBatchDestinationWnd : public CBatchPageWnd {
 public:
  explicit CBatchDestinationWnd(CBatchSheet& batch);
  ~CBatchDestinationWnd() override;
  BOOL OnInitDialog() override;
  void ExchangeData() override;

 protected:
  void ReadKeys(const CCustomData& record) override;
  void WriteKeys(CCustomData& record) const override;
  void BeforeRules(unsigned int id, unsigned int notification) override;
  void AfterRules(unsigned int id, unsigned int notification) override;

 private:
  CVyrBatchDstDlg& Rules() { return m_batch.GetDestinationPage(); }
  struct Formats;
  Formats* m_formats;
  // Where the files will go, in bold, over as many lines as it takes.
  CCustomStatic m_information;
};

class CBatchPropertySheet : public CCustomPropertySheet {
 public:
  explicit CBatchPropertySheet(CBatchSheet& batch);
  ~CBatchPropertySheet() override;

  BOOL OnInitDialog() override;
  bool OnApplyOrOK(bool ok) override;

  CBatchSourceWnd& GetSourceWnd() { return m_source; }
  CBatchOptimizeWnd& GetOptimizeWnd() { return m_optimize; }
  CBatchDestinationWnd& GetDestinationWnd() { return m_destination; }

 private:
  CBatchSheet& m_batch;
  CBatchSourceWnd m_source;
  CBatchOptimizeWnd m_optimize;
  CBatchDestinationWnd m_destination;
};

// The sheet's show hook: the property sheet over the batch, modal; true
// when it closed with OK.
bool ShowBatchPropertySheet(CBatchSheet& batch);
