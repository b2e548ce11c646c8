// Run-time classes: the root class CXObject, the constant class record
// CXRuntimeClass, the process-wide registry of records by class name and
// creation of objects by class name.
#pragma once

#include <cstdint>

class CXArchive;
class CXObject;

// The constant record of one run-time class. It is a plain aggregate so that
// every record is constant-initialised, ready before any static constructor
// of any library registers it.
struct CXRuntimeClass {
  // Bits of the schema word.
  static constexpr uint32_t schemaNumberMask = 0x00FFFFFF;
  static constexpr uint32_t notSerializable = 0x10000000;
  static constexpr uint32_t versionable = 0x20000000;

  const char* m_pszClassName;          // e.g. "CXObject"
  uint64_t m_nObjectSize;              // size of one instance in bytes
  uint32_t m_nSchema;                  // schema number and flags
  const CXRuntimeClass* m_pBaseClass;  // null only for CXObject
  CXObject* (*m_pfnCreateObject)();    // null when not creatable by name

  // True when this record or one of its bases is base (compared by address).
  bool IsDerivedFrom(const CXRuntimeClass* base) const;
  // True when bit 0x10000000 of the schema word is clear.
  bool IsSerializable() const { return (m_nSchema & notSerializable) == 0; }
  // A new instance through the creator; null without creator or when the
  // creation throws. Releases only exceptions raised by the creation.
  CXObject* CreateObject() const;

  // Registers cls under its class name (the last registration of a name
  // wins); false only for a null cls.
  static bool DeclareRuntimeClass(const CXRuntimeClass* cls);
  // The registered record of that exact name (case matters), or null.
  static const CXRuntimeClass* FromName(const char* className);

  // Writes the stored class reference: u16 schema, u16 name length, name.
  void Save(CXArchive& ar) const;
  // Reads a class reference and finds its record; null when no class of the
  // name is registered. The bytes are consumed in every case.
  static const CXRuntimeClass* Load(CXArchive& ar, unsigned int& schema);
};

// Longest class name a stored class reference may carry, in bytes.
inline constexpr unsigned int kMaxRuntimeClassName = 255;

// Deletes the registry; later registrations create it again.
void XFreeRuntimeClassRegistry();

class CXObject {
 public:
  virtual ~CXObject() {}
  virtual const CXRuntimeClass* GetRuntimeClassDescriptor() const;
  virtual void Serialize(CXArchive& ar);

  // True when the object's record or one of its bases is cls.
  bool IsKindOf(const CXRuntimeClass* cls) const;

  static const CXRuntimeClass* GetThisRuntimeClassDescriptor() { return &classCreatorCXObject; }
  static const CXRuntimeClass classCreatorCXObject;

 protected:
  CXObject() {}
  CXObject(const CXObject&) {}
  CXObject& operator=(const CXObject&) { return *this; }
};

// Holds two values; it answers CXObject's record.
class CXApp : public CXObject {
 public:
  CXApp(const CXApp& o) : CXObject(o), m_nValue1(o.m_nValue1), m_nValue2(o.m_nValue2) {}
  CXApp(CXApp&& o) noexcept : CXObject(o), m_nValue1(o.m_nValue1), m_nValue2(o.m_nValue2) {}
  CXApp& operator=(const CXApp& o) {
    m_nValue1 = o.m_nValue1;
    m_nValue2 = o.m_nValue2;
    return *this;
  }
  CXApp& operator=(CXApp&& o) noexcept { return *this = static_cast<const CXApp&>(o); }
  ~CXApp() override {}

 protected:
  CXApp() {}

  uint64_t m_nValue1 = 0;
  uint64_t m_nValue2 = 0;
};

// Declaration of a run-time class inside its class body.
#define XDECLARE_RUNTIME_CLASS(name)                                \
 public:                                                            \
  static const CXRuntimeClass classCreator##name;                   \
  static const CXRuntimeClass* GetThisRuntimeClassDescriptor() {    \
    return &classCreator##name;                                     \
  }                                                                 \
  const CXRuntimeClass* GetRuntimeClassDescriptor() const override; \
                                                                    \
 private:

// The same for a class that can be created by name.
#define XDECLARE_CREATABLE_CLASS(name) \
 public:                               \
  static CXObject* CreateObject();     \
  XDECLARE_RUNTIME_CLASS(name)

// Definition of the record in one source file, registered by name when the
// library that holds it is loaded.
#define XIMPLEMENT_RUNTIME_CLASS_RECORD(name, base, schema, creator)                         \
  const CXRuntimeClass name::classCreator##name = {#name, sizeof(name), (schema),            \
                                                   &base::classCreator##base, (creator)};    \
  const CXRuntimeClass* name::GetRuntimeClassDescriptor() const { return &classCreator##name; } \
  [[maybe_unused]] static const bool xRegistered##name =                                     \
      CXRuntimeClass::DeclareRuntimeClass(&name::classCreator##name);

#define XIMPLEMENT_RUNTIME_CLASS(name, base, schema) \
  XIMPLEMENT_RUNTIME_CLASS_RECORD(name, base, schema, nullptr)

#define XIMPLEMENT_CREATABLE_CLASS(name, base, schema)        \
  CXObject* name::CreateObject() { return new name; }          \
  XIMPLEMENT_RUNTIME_CLASS_RECORD(name, base, schema, &name::CreateObject)
