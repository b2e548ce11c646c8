#include "qorltools/runtime/xobject.h"

#include <mutex>
#include <string>
#include <unordered_map>

#include "qorltools/runtime/xexception.h"

const CXRuntimeClass CXObject::classCreatorCXObject = {"CXObject", sizeof(CXObject), 1, nullptr,
                                                       nullptr};

namespace {

using ClassRegistry = std::unordered_map<std::string, const CXRuntimeClass*>;

// The registry's lock lives for the whole process: it is created before the
// first registration (from any library's static initialisation) and never
// destroyed, so a registration or lookup during process exit stays safe.
std::mutex& RegistryLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// Guarded by RegistryLock; null before the first registration and after
// XFreeRuntimeClassRegistry.
ClassRegistry* g_registry = nullptr;

[[maybe_unused]] const bool xRegisteredCXObject =
    CXRuntimeClass::DeclareRuntimeClass(&CXObject::classCreatorCXObject);

}  // namespace

const CXRuntimeClass* CXObject::GetRuntimeClassDescriptor() const { return &classCreatorCXObject; }

void CXObject::Serialize(CXArchive&) {}

bool CXObject::IsKindOf(const CXRuntimeClass* cls) const {
  const CXRuntimeClass* own = GetRuntimeClassDescriptor();
  return own != nullptr && own->IsDerivedFrom(cls);
}

bool CXRuntimeClass::IsDerivedFrom(const CXRuntimeClass* base) const {
  if (base == nullptr) return false;
  for (const CXRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass) {
    if (c == base) return true;
  }
  return false;
}

CXObject* CXRuntimeClass::CreateObject() const {
  if (m_pfnCreateObject == nullptr) return nullptr;
  // Releases what the creation registered, never an exception that an
  // enclosing handler of the caller still holds.
  CXThreadExceptionScope scope;
  try {
    return m_pfnCreateObject();
  } catch (...) {
    return nullptr;
  }
}

bool CXRuntimeClass::DeclareRuntimeClass(const CXRuntimeClass* cls) {
  if (cls == nullptr || cls->m_pszClassName == nullptr) return cls != nullptr;
  std::lock_guard<std::mutex> lock(RegistryLock());
  if (g_registry == nullptr) {
    g_registry = new ClassRegistry;
    g_registry->reserve(23);
  }
  (*g_registry)[cls->m_pszClassName] = cls;
  return true;
}

const CXRuntimeClass* CXRuntimeClass::FromName(const char* className) {
  if (className == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(RegistryLock());
  if (g_registry == nullptr) return nullptr;
  auto it = g_registry->find(className);
  return it == g_registry->end() ? nullptr : it->second;
}

void XFreeRuntimeClassRegistry() {
  std::lock_guard<std::mutex> lock(RegistryLock());
  delete g_registry;
  g_registry = nullptr;
}
