// CCommandMgr: the display names of command groups and command categories,
// by their four-character codes. Names are stored without their '&'
// accelerator marks; registering a code again replaces its name.
#pragma once

#include "qorltools/runtime/xstring.h"

class CCommandMgr {
 public:
  static void RegisterGroupName(unsigned int group, const CXTString<wchar_t>& name);
  // The name is the string resource of that id.
  static void RegisterGroupName(unsigned int group, unsigned int stringId);
  static void RegisterCategoryName(unsigned int category, const CXTString<wchar_t>& name);
  static void RegisterCategoryName(unsigned int category, unsigned int stringId);

  // The registered name; empty when none.
  static CXTString<wchar_t> GetGroupName(unsigned int group);
  static CXTString<wchar_t> GetCategoryName(unsigned int category);
};
