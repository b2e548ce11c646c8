/*
 * Keeps the run-time class records reachable by name and creates objects from them. Static
 * initialisers pass their records to AfxDeclareRuntimeClass, which queues them until
 * AfxSetRuntimeClassRegistry installs a registry and then passes them on directly. Lookups by name
 * ask that registry, while kinship tests just follow the base pointers of the records. The queue
 * and the registry pointer are shared by all threads under one lock.
 */
#include "platform/mfc/object.h"

#include <mutex>
#include <string>
#include <vector>

namespace {

struct Pending {
  std::mutex lock;
  const CRuntimeClassRegistry* registry = nullptr;
  std::vector<const CRuntimeClass*> waiting;  // declared before a registry was there
};

Pending& State() {
  // Made on first use, so static initialisers in other source files can declare records whatever
  // order they run in.
  static Pending* state = new Pending;  // lives for the whole process, past static destructors
  return *state;
}

std::string Narrow(const wchar_t* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) {
    // One character outside ASCII empties the whole result, which FromName then treats as not
    // found.
    if (*text > 0x7F) return {};  // class names are plain ASCII identifiers
    out.push_back(char(*text));
  }
  return out;
}

}  // namespace

// The null base ends the walk in IsDerivedFrom.
const CRuntimeClass CObject::classCObject = {"CObject", int(sizeof(CObject)), 0xFFFF, nullptr, nullptr};
[[maybe_unused]] static const bool kpDeclaredCObject = AfxDeclareRuntimeClass(&CObject::classCObject);

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

BOOL CObject::IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

CObject* CRuntimeClass::CreateObject() const {
  if (m_pfnCreateObject == nullptr) return nullptr;
  try {
    return m_pfnCreateObject();
  } catch (...) {
    return nullptr;
  }
}

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  if (base == nullptr) return false;
  // Compares record addresses, not names, and a class counts as derived from itself.
  for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass)
    if (c == base) return true;
  return false;
}

const CRuntimeClass* CRuntimeClass::FromName(const char* className) {
  if (className == nullptr) return nullptr;
  const CRuntimeClassRegistry* registry;
  {
    // The lock covers just the pointer copy. The mutex is not recursive, so calling find under it
    // would deadlock if find declared or looked up a class.
    std::lock_guard guard(State().lock);
    registry = State().registry;
  }
  return registry != nullptr && registry->find != nullptr ? registry->find(className) : nullptr;
}

const CRuntimeClass* CRuntimeClass::FromName(const wchar_t* className) {
  const std::string name = Narrow(className);
  return name.empty() ? nullptr : FromName(name.c_str());
}

CObject* CRuntimeClass::CreateObject(const char* className) {
  const CRuntimeClass* cls = FromName(className);
  return cls != nullptr ? cls->CreateObject() : nullptr;
}

CObject* CRuntimeClass::CreateObject(const wchar_t* className) {
  const CRuntimeClass* cls = FromName(className);
  return cls != nullptr ? cls->CreateObject() : nullptr;
}

bool AfxDeclareRuntimeClass(const CRuntimeClass* cls) {
  if (cls == nullptr) return true;
  Pending& state = State();
  const CRuntimeClassRegistry* registry;
  {
    std::lock_guard guard(state.lock);
    registry = state.registry;
    // Test and queueing share one lock, so a record cannot slip in between the hand-over and the
    // new registry.
    if (registry == nullptr) {
      state.waiting.push_back(cls);
      return true;
    }
  }
  if (registry->declare != nullptr) registry->declare(cls);
  return true;
}

void AfxSetRuntimeClassRegistry(const CRuntimeClassRegistry* registry) {
  Pending& state = State();
  std::vector<const CRuntimeClass*> handOver;
  {
    std::lock_guard guard(state.lock);
    state.registry = registry;
    // Swapping empties the queue, so each waiting record is handed over once. Removing the
    // registry with null leaves the queue alone, and later declarations collect there again.
    if (registry != nullptr) handOver.swap(state.waiting);
  }
  if (registry != nullptr && registry->declare != nullptr)
    for (const CRuntimeClass* cls : handOver) registry->declare(cls);
}
