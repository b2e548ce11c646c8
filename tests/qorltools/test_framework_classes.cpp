// The window framework's run-time classes are found by name through the
// foundation's registry of class records.
#include <gtest/gtest.h>

#include "platform/mfc/dialog.h"
#include "platform/mfc/frame_wnd.h"
#include "qorltools/runtime/xobject.h"

namespace {

class CBridgeTestWnd : public CWnd {
  DECLARE_DYNCREATE(CBridgeTestWnd)
};
IMPLEMENT_DYNCREATE(CBridgeTestWnd, CWnd)

class CBridgeTestNode : public CXObject {
  XDECLARE_CREATABLE_CLASS(CBridgeTestNode)
};
XIMPLEMENT_CREATABLE_CLASS(CBridgeTestNode, CXObject, 1)

TEST(FrameworkClasses, AreFoundByNameThroughTheFoundationRegistry) {
  // Declared by this program after the foundation was loaded, and by the
  // framework library before it was.
  EXPECT_EQ(CRuntimeClass::FromName("CBridgeTestWnd"), RUNTIME_CLASS(CBridgeTestWnd));
  EXPECT_EQ(CRuntimeClass::FromName(L"CFrameWnd"), RUNTIME_CLASS(CFrameWnd));
  EXPECT_EQ(CRuntimeClass::FromName("CDialog"), RUNTIME_CLASS(CDialog));
  EXPECT_EQ(CRuntimeClass::FromName("CObject"), RUNTIME_CLASS(CObject));

  CObject* made = CRuntimeClass::CreateObject("CBridgeTestWnd");
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CBridgeTestWnd)));
  delete made;
  EXPECT_EQ(CRuntimeClass::CreateObject("CBridgeTestNothing"), nullptr);
}

TEST(FrameworkClasses, HaveFoundationRecordsWithTheirBaseChainAndNoCreator) {
  const CXRuntimeClass* frame = CXRuntimeClass::FromName("CFrameWnd");
  const CXRuntimeClass* wnd = CXRuntimeClass::FromName("CWnd");
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(wnd, nullptr);
  EXPECT_STREQ(frame->m_pszClassName, "CFrameWnd");
  EXPECT_EQ(frame->m_nObjectSize, sizeof(CFrameWnd));
  EXPECT_TRUE(frame->IsDerivedFrom(wnd));
  EXPECT_TRUE(frame->IsDerivedFrom(CXRuntimeClass::FromName("CObject")));
  EXPECT_FALSE(wnd->IsDerivedFrom(frame));
  EXPECT_FALSE(frame->IsDerivedFrom(&CXObject::classCreatorCXObject));
  EXPECT_FALSE(frame->IsSerializable());
  // Framework objects are not foundation objects: only the framework makes them.
  EXPECT_EQ(frame->CreateObject(), nullptr);
  EXPECT_EQ(CXRuntimeClass::FromName("CBridgeTestWnd")->CreateObject(), nullptr);
}

TEST(FrameworkClasses, FoundationClassesAreNotAnsweredToTheFramework) {
  ASSERT_NE(CXRuntimeClass::FromName("CBridgeTestNode"), nullptr);
  EXPECT_EQ(CRuntimeClass::FromName("CBridgeTestNode"), nullptr);
  EXPECT_EQ(CRuntimeClass::FromName("CXObject"), nullptr);
  EXPECT_EQ(CRuntimeClass::CreateObject("CBridgeTestNode"), nullptr);
}

}  // namespace
