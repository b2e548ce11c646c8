// The render preference sheet of the 3D viewer: a modal sheet over one view
// and its frame whose pages edit the view's flags and colours, the "Render"
// profile keys read when GL contexts are made, the texture options and the
// search paths of the 3D preferences.
#pragma once

#include "platform/gl/wgl.h"
#include "qorltools/framework/custom_property_sheet.h"
#include "qorltools/runtime/xarray.h"

class C3DFrameViewer;
class C3DView;
class CRenderSheet;

// The description of a pixel format as the general page shows it: its
// flags by name, its pixel type, then one line per group of fields.
CXTString<wchar_t> DescribePixelFormatText(const PIXELFORMATDESCRIPTOR& format);

class CRenderPage : public CCustomPropertyPage {
 public:
  CRenderPage(unsigned int templateId, unsigned int captionId, CRenderSheet* sheet);
  void PreInitData(CCustomData&) override {}

 protected:
  CRenderSheet* m_sheet;
};

class CRenderGeneralPrefs : public CRenderPage {
 public:
  explicit CRenderGeneralPrefs(CRenderSheet* sheet);
  BOOL OnInitDialog() override;
  void ExchangeData() override;
  int VerifyData(unsigned int id, unsigned int notification) override;
  void SaveData(CCustomData& record) override;
  // The open-file dialog for the bridge program; a chosen file replaces
  // the path.
  void BrowseBridge();

 private:
  // Selects the system's choice for the default descriptor.
  void SelectDefaultFormat();
  void SelectFormat(int index);
  void DescribeSelection();

  int m_doubleSided = 0, m_ghost = 0, m_alphaCut = 0, m_gl2 = 0, m_smallIcons = 0, m_alternative = 0;
  int m_gl2AtStart = 0;
  unsigned int m_patchLevel = 0;
  CXTString<wchar_t> m_mayaPath;
  bool m_mayaFound = false;
};

class CRenderColorPrefs : public CRenderPage {
 public:
  explicit CRenderColorPrefs(CRenderSheet* sheet);
  void ExchangeData() override;
  int VerifyData(unsigned int id, unsigned int notification) override;
  void SaveData(CCustomData& record) override;
  // The colours in the order wireframe, selection, background, light, as
  // 0x00BBGGRR.
  COLORREF GetColor(int index) const { return m_colors[index]; }
  void SetColor(int index, COLORREF color) { m_colors[index] = color; }

 private:
  COLORREF m_colors[4] = {};
  int m_singleLight = 0;
};

class CRenderTexturePrefs : public CRenderPage {
 public:
  explicit CRenderTexturePrefs(CRenderSheet* sheet);
  BOOL OnInitDialog() override;
  void ExchangeData() override;
  int VerifyData(unsigned int id, unsigned int notification) override;
  void SaveData(CCustomData& record) override;

 private:
  void EnableTextureControls(bool texture, bool lowRes);
  int m_texture = 0, m_lowRes = 0, m_perspective = 0, m_linear = 0;
  unsigned int m_maxSize = 2048;
};

// A page of folders: a list, add and remove.
class CRenderPath : public CRenderPage {
 public:
  using Paths = CXArray<CXTString<wchar_t>, const CXTString<wchar_t>&>;
  CRenderPath(unsigned int captionId, unsigned int labelId, const Paths& paths, CRenderSheet* sheet);
  BOOL OnInitDialog() override;
  int VerifyData(unsigned int id, unsigned int notification) override;
  void SaveData(CCustomData& record) override;
  const Paths& GetPaths() const { return m_paths; }

 protected:
  virtual void StorePaths(const Paths& paths) = 0;

 private:
  void AddFolders(const Paths& folders);
  void RemoveSelected();
  void UpdateRemove();
  unsigned int m_labelId;
  Paths m_paths;
};

class CRenderTexturePath : public CRenderPath {
 public:
  explicit CRenderTexturePath(CRenderSheet* sheet);

 protected:
  void StorePaths(const Paths& paths) override;
};

class CRenderLWPath : public CRenderPath {
 public:
  explicit CRenderLWPath(CRenderSheet* sheet);

 protected:
  void StorePaths(const Paths& paths) override;
};

class CRenderSheet : public CCustomPropertySheet {
 public:
  CRenderSheet(C3DFrameViewer* frame, C3DView* view);
  ~CRenderSheet() override;

  C3DView* GetView() const { return m_view; }
  C3DFrameViewer* GetFrame() const { return m_frame; }
  bool WasApplied() const { return m_applied; }
  CRenderGeneralPrefs& GetGeneralPage() { return m_general; }
  CRenderColorPrefs& GetColorPage() { return m_colors; }
  CRenderTexturePrefs* GetTexturePage() { return m_texturesShown ? &m_textures : nullptr; }
  CRenderPath* GetTexturePathPage() { return m_texturesShown ? &m_texturePaths : nullptr; }
  CRenderPath& GetLWPathPage() { return m_lwPaths; }

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The restart notice, at most once per apply.
  void NoticeRestart();
  void BeginApply() { m_noticeShown = false; }

 private:
  // Before the pages, which read them when they are made.
  C3DView* m_view;
  C3DFrameViewer* m_frame;
  CRenderGeneralPrefs m_general;
  CRenderColorPrefs m_colors;
  CRenderTexturePrefs m_textures;
  CRenderTexturePath m_texturePaths;
  CRenderLWPath m_lwPaths;
  bool m_applied = false;
  bool m_texturesShown = false;
  bool m_noticeShown = false;
  bool m_locked = false;
};
