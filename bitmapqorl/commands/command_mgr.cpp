#include "bitmapqorl/commands/command_mgr.h"

#include <map>
#include <mutex>

#include "qorltools/runtime/string_utils.h"

namespace {

struct NameTables {
  std::mutex lock;
  std::map<unsigned int, CXTString<wchar_t>> groups;
  std::map<unsigned int, CXTString<wchar_t>> categories;
};

NameTables& Tables() {
  static NameTables tables;
  return tables;
}

void Store(std::map<unsigned int, CXTString<wchar_t>> NameTables::*table, unsigned int code,
           const CXTString<wchar_t>& name) {
  NameTables& t = Tables();
  std::lock_guard<std::mutex> hold(t.lock);
  (t.*table)[code] = CleanText(name);
}

CXTString<wchar_t> Find(std::map<unsigned int, CXTString<wchar_t>> NameTables::*table, unsigned int code) {
  NameTables& t = Tables();
  std::lock_guard<std::mutex> hold(t.lock);
  const auto it = (t.*table).find(code);
  return it != (t.*table).end() ? it->second : CXTString<wchar_t>();
}

}  // namespace

void CCommandMgr::RegisterGroupName(unsigned int group, const CXTString<wchar_t>& name) {
  Store(&NameTables::groups, group, name);
}

void CCommandMgr::RegisterGroupName(unsigned int group, unsigned int stringId) {
  Store(&NameTables::groups, group, xLoadString(stringId));
}

void CCommandMgr::RegisterCategoryName(unsigned int category, const CXTString<wchar_t>& name) {
  Store(&NameTables::categories, category, name);
}

void CCommandMgr::RegisterCategoryName(unsigned int category, unsigned int stringId) {
  Store(&NameTables::categories, category, xLoadString(stringId));
}

CXTString<wchar_t> CCommandMgr::GetGroupName(unsigned int group) { return Find(&NameTables::groups, group); }

CXTString<wchar_t> CCommandMgr::GetCategoryName(unsigned int category) {
  return Find(&NameTables::categories, category);
}
