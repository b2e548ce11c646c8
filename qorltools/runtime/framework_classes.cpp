// The window framework's run-time classes live in the foundation's registry
// of class records: when the foundation library is loaded it installs the
// framework's class registry, which gives every framework record a
// foundation record of the same name (and the same base chain) and answers
// the framework's lookups by name from the foundation's registry. There is
// one registry of names: a framework class is found by name from either
// side, and a name claimed last by a foundation class is no longer a
// framework class.
//
// A foundation record made for a framework class has no creator: its
// objects are not foundation objects, so only the framework creates them.
// A foundation class is never answered to the framework, whose records must
// describe framework objects.
#include <mutex>
#include <unordered_map>

#include "platform/mfc/object.h"
#include "qorltools/runtime/xobject.h"

namespace {

struct Bridge {
  std::mutex lock;
  std::unordered_map<const CRuntimeClass*, const CXRuntimeClass*> records;   // framework -> foundation
  std::unordered_map<const CXRuntimeClass*, const CRuntimeClass*> classes;   // foundation -> framework
};

// Lives for the whole process, like both registries it joins.
Bridge& State() {
  static Bridge* bridge = new Bridge;
  return *bridge;
}

// The foundation record of cls (made with those of its bases on first use);
// the bridge lock is held.
const CXRuntimeClass* RecordOf(Bridge& bridge, const CRuntimeClass* cls) {
  if (cls == nullptr) return nullptr;
  if (const auto it = bridge.records.find(cls); it != bridge.records.end()) return it->second;
  const CXRuntimeClass* base = RecordOf(bridge, cls->m_pBaseClass);
  const uint32_t schema = cls->m_wSchema == 0xFFFF ? CXRuntimeClass::notSerializable
                                                   : (cls->m_wSchema & CXRuntimeClass::schemaNumberMask);
  const auto* record = new CXRuntimeClass{cls->m_lpszClassName,
                                          uint64_t(cls->m_nObjectSize > 0 ? cls->m_nObjectSize : 0),
                                          schema, base, nullptr};
  bridge.records.emplace(cls, record);
  bridge.classes.emplace(record, cls);
  return record;
}

void DeclareFrameworkClass(const CRuntimeClass* cls) {
  if (cls == nullptr || cls->m_lpszClassName == nullptr) return;
  Bridge& bridge = State();
  const CXRuntimeClass* record;
  {
    std::lock_guard guard(bridge.lock);
    record = RecordOf(bridge, cls);
  }
  CXRuntimeClass::DeclareRuntimeClass(record);
}

const CRuntimeClass* FindFrameworkClass(const char* className) {
  const CXRuntimeClass* record = CXRuntimeClass::FromName(className);
  if (record == nullptr) return nullptr;
  Bridge& bridge = State();
  std::lock_guard guard(bridge.lock);
  const auto it = bridge.classes.find(record);
  return it == bridge.classes.end() ? nullptr : it->second;
}

const CRuntimeClassRegistry kFrameworkRegistry = {&DeclareFrameworkClass, &FindFrameworkClass};

[[maybe_unused]] const bool g_frameworkRegistryInstalled =
    (AfxSetRuntimeClassRegistry(&kFrameworkRegistry), true);

}  // namespace
