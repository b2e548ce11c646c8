// A frame with panels for the docking tests: each panel a custom pane with
// a content window and a controller that records its activation calls.
#pragma once

#include <string>
#include <vector>

#include "qorltools/framework/custom_frame.h"
#include "qorltools/framework/dockable_pane.h"
#include "qorltools/services/app_profile.h"
#include "tests/platform/win32/registry_test_support.h"
#include "tests/platform/win32/window_test_support.h"

class CPanelFrame : public CCustomFrameWnd {
  DECLARE_DYNCREATE(CPanelFrame)
};

namespace docktest {

// A content window that goes with its window and counts the commands
// offered to it.
class CContentWnd : public CWnd {
 public:
  UINT handledCommand = 0;
  int offered = 0;
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override {
    ++offered;
    if (id == handledCommand && handledCommand != 0) return TRUE;
    return CWnd::OnCmdMsg(id, code, extra, info);
  }
  void PostNcDestroy() override { delete this; }
};

class CRecordingControl : public CDockControl {
 public:
  explicit CRecordingControl(CWnd* content, std::vector<std::string>* log, std::string name)
      : CDockControl(content), m_log(log), m_name(std::move(name)) {}
  void OnActivatePanel(bool firstTime) override { m_log->push_back(m_name + (firstTime ? " first" : " again")); }
  void OnDeactivatePanel() override { m_log->push_back(m_name + " off"); }

 private:
  std::vector<std::string>* m_log;
  std::string m_name;
};

// The fixture: a profile in a scratch registry and a frame of 1000 x 700.
class DockingTest : public RegistryFolderTest {
 protected:
  void SetUp() override {
    RegistryFolderTest::SetUp();
    m_profile.SetRegistryKey(L"Kelvane", L"Docking test");
    SetApplicationProfile(&m_profile);
    frame = MakeFrame();
  }
  void TearDown() override {
    if (frame != nullptr && frame->m_hWnd != nullptr) frame->DestroyWindow();
    wintest::Pump();
    wintest::DestroyAll();
    SetApplicationProfile(nullptr);
    RegistryFolderTest::TearDown();
  }
  static CPanelFrame* MakeFrame() {
    auto* f = new CPanelFrame;
    if (!f->Create(nullptr, L"panels", WS_OVERLAPPEDWINDOW, CRect(0, 0, 1000, 700))) return nullptr;
    return f;
  }
  // A panel of id, docked (or tabbed into the panels docked before).
  CCustomDockablePane* AddPanel(CCustomFrameWnd* on, unsigned id, const wchar_t* title, bool intoTabGroup,
                                DWORD sides = CBRS_ALIGN_LEFT) {
    auto* pane = new CCustomDockablePane;
    if (!pane->Create(title, on, CRect(0, 0, 250, 400), TRUE, 0x100 + id, WS_CHILD | WS_VISIBLE | CBRS_LEFT)) return nullptr;
    auto* content = new CContentWnd;
    content->Create(wintest::RecorderClass(), L"content", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), pane, 0xE900);
    contents.push_back(content);
    on->InsertPanel(id, pane, new CRecordingControl(content, &log, std::string(1, char('A' + id - 1))));
    on->GetFramePanels()->AttachPanelToWnd(id, intoTabGroup, sides);
    return pane;
  }
  CApplicationProfile m_profile;
  CPanelFrame* frame = nullptr;
  std::vector<std::string> log;
  std::vector<CContentWnd*> contents;
};

}  // namespace docktest
