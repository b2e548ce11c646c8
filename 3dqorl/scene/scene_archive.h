// The scene archive: the context record that a scene or a list of nodes
// carries while it is written or read.
//
// Context record. Records whose layout depends on the version of the scene
// record (objects, channels, keys, nodes) find it first in the record that
// CXArchive::GetData points to; nodes also find the scene being written or
// read, and a bag for the writer's bookkeeping: under 'SNIS' it holds the
// set of object identifiers already written, so that an object shared by
// several nodes is written once, at the first node that shows it.
#pragma once

#include <cstdint>
#include <type_traits>
#include <unordered_map>

#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/xarchive.h"

class C3DBaseObject;
class C3DScene;

// The objects of the nodes read so far, by identifier.
using CReadObjectIndex = std::unordered_map<unsigned long long, C3DBaseObject*>;

// Reads a class tag that must name T or a class derived from it and
// creates an object of that class; anything else is refused (bad class)
// before it is created.
template <class T>
T* ReadCreatedObject(CXArchive& ar) {
  const CXRuntimeClass* cls = ar.ReadClass(T::GetThisRuntimeClassDescriptor());
  CXObject* created = cls->CreateObject();
  T* object = dynamic_cast<T*>(created);
  if (object == nullptr) {
    delete created;
    XThrowArchiveException(ar, CXArchiveException::badClass);
  }
  return object;
}

// The set of object identifiers already written in one archive.
using CWrittenObjectSet = CHashTable<unsigned long long>;

struct C3DSceneArchiveData {
  // The scene record's version: the one written, or the one read.
  uint32_t schema;
  // The scene written or read; null for nodes travelling alone.
  C3DScene* scene;
  // The writer's bookkeeping.
  CCustomData* bag;
  // While a scene that had no nodes is read: the objects its nodes show,
  // by identifier (identifiers are unique in a scene, so this answers as
  // C3DScene::GetObjectByID does, without walking the tree); else null.
  CReadObjectIndex* readObjects;
};
// The version sits first: the geometry records read it through the bare
// pointer.
static_assert(std::is_standard_layout_v<C3DSceneArchiveData>);

// Attaches a context record to an archive for the life of the object and
// puts the archive's previous record back afterwards. The set of written
// identifiers is freed with it when the pass after the tree did not.
class C3DSceneArchiveScope {
 public:
  static constexpr unsigned int kWrittenObjectsKey = FCC("SNIS");

  C3DSceneArchiveScope(CXArchive& ar, uint32_t schema, C3DScene* scene);
  ~C3DSceneArchiveScope();
  C3DSceneArchiveScope(const C3DSceneArchiveScope&) = delete;
  C3DSceneArchiveScope& operator=(const C3DSceneArchiveScope&) = delete;

  C3DSceneArchiveData& GetData() { return m_data; }

  // The context record of an archive, or null.
  static C3DSceneArchiveData* GetContext(const CXArchive& ar) {
    return static_cast<C3DSceneArchiveData*>(ar.GetData());
  }
  // The set of written identifiers in the context's bag, created when
  // asked and absent; null without one.
  static CWrittenObjectSet* GetWrittenObjects(C3DSceneArchiveData& context, bool create);
  // Frees the set of written identifiers and removes it from the bag.
  static void FreeWrittenObjects(C3DSceneArchiveData& context);

 private:
  CXArchive& m_ar;
  void* m_previous;
  CCustomData m_bag;
  CReadObjectIndex m_readObjects;
  C3DSceneArchiveData m_data;
};
