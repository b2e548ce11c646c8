// The root of the application-framework classes: CObject and its run-time
// class records, with dynamic creation.
//
// The records are constant aggregates, ready before any static constructor
// runs. Finding a record by name is the foundation's job: the framework
// hands every record it declares to the registry that the foundation
// installs at start-up (records declared before that are handed over when
// it is installed) and asks it for names. Without an installed registry a
// name is not found; creation through a record itself always works.
#pragma once

#include <cstdint>

#include "platform/win32/windows_types.h"

class CObject;

struct CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;                     // 0xFFFF when not serialisable
  CObject* (*m_pfnCreateObject)();    // null when not creatable
  const CRuntimeClass* m_pBaseClass;  // null only for CObject

  // A new object of the class, or null when it is not creatable or its
  // constructor throws.
  CObject* CreateObject() const;
  bool IsDerivedFrom(const CRuntimeClass* base) const;
  // The record of that exact name from the installed registry, or null.
  static const CRuntimeClass* FromName(const char* className);
  static const CRuntimeClass* FromName(const wchar_t* className);
  static CObject* CreateObject(const char* className);
  static CObject* CreateObject(const wchar_t* className);
};

// The registry the foundation installs: declare receives every record,
// find answers a name (null when unknown).
struct CRuntimeClassRegistry {
  void (*declare)(const CRuntimeClass* cls);
  const CRuntimeClass* (*find)(const char* className);
};
// Installs (or, with null, removes) the registry; the records declared so
// far are handed to it at once.
void AfxSetRuntimeClassRegistry(const CRuntimeClassRegistry* registry);
// Declares a record (the IMPLEMENT_ macros call it); always true.
bool AfxDeclareRuntimeClass(const CRuntimeClass* cls);

class CObject {
 public:
  virtual ~CObject() = default;
  virtual const CRuntimeClass* GetRuntimeClass() const;
  BOOL IsKindOf(const CRuntimeClass* cls) const;
  static const CRuntimeClass* GetThisClass() { return &classCObject; }
  static const CRuntimeClass classCObject;

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(name) (name::GetThisClass())

#define DECLARE_DYNAMIC(name)                                                  \
 public:                                                                       \
  static const CRuntimeClass class##name;                                      \
  static const CRuntimeClass* GetThisClass() { return &class##name; }          \
  const CRuntimeClass* GetRuntimeClass() const override { return &class##name; }

#define DECLARE_DYNCREATE(name) \
  DECLARE_DYNAMIC(name)         \
  static CObject* CreateObject();

#define KP_IMPLEMENT_RUNTIMECLASS(name, base, schema, creator)                                       \
  const CRuntimeClass name::class##name = {#name, int(sizeof(name)), (schema), (creator),            \
                                           RUNTIME_CLASS(base)};                                     \
  [[maybe_unused]] static const bool kpDeclared##name = AfxDeclareRuntimeClass(&name::class##name);

#define IMPLEMENT_DYNAMIC(name, base) KP_IMPLEMENT_RUNTIMECLASS(name, base, 0xFFFF, nullptr)
#define IMPLEMENT_DYNCREATE(name, base)                 \
  CObject* name::CreateObject() { return new name; }    \
  KP_IMPLEMENT_RUNTIMECLASS(name, base, 0xFFFF, &name::CreateObject)

// Casts to a class when the object is of it (or derives from it), else null.
template <typename T>
T* DYNAMIC_DOWNCAST_IMPL(CObject* object) {
  return object != nullptr && object->IsKindOf(RUNTIME_CLASS(T)) ? static_cast<T*>(object) : nullptr;
}
#define DYNAMIC_DOWNCAST(name, object) DYNAMIC_DOWNCAST_IMPL<name>(object)
#define STATIC_DOWNCAST(name, object) static_cast<name*>(object)
