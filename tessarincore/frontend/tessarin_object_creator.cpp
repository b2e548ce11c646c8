/*
 * Turns polygon objects and patches of a scene into C3DExtObject instances built over the source's
 * own faces and channels. TessorConvertScene either lets the scene drive the conversion alone or
 * first builds a CConvertedAhead, which converts the independent objects on several threads and
 * hands over each result when the scene asks for it. Reference counts keep the shared lists alive,
 * so objects with a list in common stay out of the parallel part. A load-time initialiser gives
 * the scene optimizer a function that makes these creators.
 */
#include "tessarincore/frontend/tessarin_object_creator.h"

#include <array>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_node.h"
#include "qorltools/services/worker_count.h"
#include "tessarincore/decimation/ext_object.h"
#include "tessarincore/decimation/ext_point.h"
#include "tessarincore/decimation/scene_optimizer.h"

C3DTessarinObjectCreator::C3DTessarinObjectCreator(_TessarinObjectCreatorFlags kind)
    : C3DObjectCreator(nullptr), m_kind(kind) {}

C3DTessarinObjectCreator::~C3DTessarinObjectCreator() {}

// Every early exit answers the object itself, so a caller recognises a real conversion by
// comparing the two pointers, as CConvertedAhead does.
C3DBaseObject* C3DTessarinObjectCreator::ConvertToType(const C3DSceneNode*, const C3DBaseObject* object) {
  C3DBaseObject* unchanged = const_cast<C3DBaseObject*>(object);
  if (object == nullptr || m_kind == TESSARIN_CREATOR_NO_CONVERSION) return unchanged;
  if ((object->GetKindOf() & (OBJECT_KIND_POLYGON | OBJECT_KIND_PATCH)) == 0) return unchanged;
  if (dynamic_cast<const C3DExtObject*>(object) != nullptr) return unchanged;
  const auto* geom = dynamic_cast<const C3DGeomObject*>(object);
  if (geom == nullptr) return unchanged;
  C3DPointList* points = geom->GetPointList();
  C3DFaceList* faces = geom->GetFaceList();
  if (points == nullptr || faces == nullptr) return unchanged;

  // Faces and channels are shared with the new object.
  faces->AddRef();
  CDependentChannels* channels = geom->GetChannels();
  if (channels != nullptr) channels->AddRef();
  C3DPointList* ownPoints;
  if (m_kind == TESSARIN_CREATOR_COPY_POINTS) {
    CExtPointList* copy = new CExtPointList(points);
    *copy = *points;
    ownPoints = copy;
  } else {
    // The new object is handed a reference of its own to the lists it gets: AddRef supplies it
    // here, while GetNewPolygonalObject passes newly made lists.
    points->AddRef();
    ownPoints = points;
  }
  auto* reducible = new C3DExtObject(ownPoints, faces, channels);
  reducible->InheritFlags(*object, 0);
  return reducible;
}

C3DBaseObject* C3DTessarinObjectCreator::GetNewObjectFrom(const C3DBaseObject* object, bool& copyGeometry) {
  copyGeometry = true;
  // The kind must equal one of the two values here, whereas ConvertToType accepts an object that
  // has either bit set among others.
  if (object != nullptr && (object->GetKindOf() == OBJECT_KIND_POLYGON || object->GetKindOf() == OBJECT_KIND_PATCH))
    return GetNewPolygonalObject();
  return C3DObjectCreator::GetNewObjectFrom(object, copyGeometry);
}

C3DFaceList* C3DTessarinObjectCreator::GetNewFaceList() { return new C3DFaceList; }

C3DPointList* C3DTessarinObjectCreator::GetNewPointList() {
  if (m_kind == TESSARIN_CREATOR_COPY_POINTS) return new CExtPointList;
  return new C3DPointList;
}

C3DObject* C3DTessarinObjectCreator::GetNewPolygonalObject() {
  if (m_kind == TESSARIN_CREATOR_NO_CONVERSION) return new C3DObject(GetNewPointList(), GetNewFaceList(), nullptr);
  return new C3DExtObject(GetNewPointList(), GetNewFaceList(), nullptr);
}

C3DPatch* C3DTessarinObjectCreator::GetNewPatchObject() { return nullptr; }

namespace {

// The engine's creator with the conversions of a scene's objects made ahead
// side by side; an object without one is converted as usual.
class CConvertedAhead : public C3DTessarinObjectCreator {
 public:
  // The objects of scene whose lists no other object uses (each object's
  // conversion then touches nothing another one does) are converted on the
  // team.
  CConvertedAhead(C3DScene& scene, const C3DTessarinObjectCreator& creator) : C3DTessarinObjectCreator(creator) {
    std::vector<std::pair<const C3DSceneNode*, const C3DBaseObject*>> objects;
    std::unordered_map<const void*, int> uses;  // of each list
    // An object reached through several nodes is entered once; counted twice, its own lists would
    // look shared and it would be left out of the team's work.
    std::unordered_set<const C3DBaseObject*> seen;
    C3DNodePos pos = scene.GetFirstNode(~0u, C3DScene::iterOnce | C3DScene::iterSubtree, nullptr, nullptr);
    while (C3DSceneNode* node = scene.GetNextNode(pos)) {
      const C3DBaseObject* object = node->GetBaseObject();
      if (object == nullptr || !seen.insert(object).second || !CanProcess(node, object)) continue;
      objects.emplace_back(node, object);
      if (const auto* geom = dynamic_cast<const C3DGeomObject*>(object))
        for (const void* list : Lists(*geom))
          if (list != nullptr) ++uses[list];
    }
    std::vector<std::pair<const C3DSceneNode*, const C3DBaseObject*>> alone;
    for (const auto& entry : objects) {
      const auto* geom = dynamic_cast<const C3DGeomObject*>(entry.second);
      // Two objects with separate points but one common face list give that list a count of 2, so
      // both are left out and converted later through ConvertToType. This keeps two threads from
      // calling AddRef on the same list.
      bool shared = false;
      for (const void* list : geom != nullptr ? Lists(*geom) : std::array<const void*, 3>{})
        shared = shared || (list != nullptr && uses[list] > 1);
      if (!shared) alone.push_back(entry);
    }
    // Each task writes only the slot of its own index, so the results need no lock.
    std::vector<C3DBaseObject*> converted(alone.size(), nullptr);
    try {
      OMPForEach(int(alone.size()), [&](int i) {
        converted[size_t(i)] = C3DTessarinObjectCreator::ConvertToType(alone[size_t(i)].first, alone[size_t(i)].second);
      });
    } catch (...) {
      // The destructor does not run when the constructor throws, so finished conversions are
      // deleted here. Slots still null, and answers that are the source object itself, are passed
      // over.
      Drop(alone, converted);
      throw;
    }
    for (size_t i = 0; i < alone.size(); ++i)
      if (converted[i] != nullptr && converted[i] != alone[i].second) m_ready[alone[i].second] = converted[i];
  }
  ~CConvertedAhead() override {
    // What is left in the map was not asked for by the scene and still belongs to this object.
    for (auto& [object, converted] : m_ready) DeleteMe(converted);
  }
  CConvertedAhead(const CConvertedAhead&) = delete;
  CConvertedAhead& operator=(const CConvertedAhead&) = delete;

  C3DBaseObject* ConvertToType(const C3DSceneNode* node, const C3DBaseObject* object) override {
    const auto it = m_ready.find(object);
    if (it == m_ready.end()) return C3DTessarinObjectCreator::ConvertToType(node, object);
    C3DBaseObject* converted = it->second;
    // Taking the entry out hands ownership to the caller; left in, the destructor would delete an
    // object the scene now uses.
    m_ready.erase(it);
    return converted;
  }

 private:
  static std::array<const void*, 3> Lists(const C3DGeomObject& geom) {
    return {geom.GetPointList(), geom.GetFaceList(), geom.GetChannels()};
  }
  static void Drop(const std::vector<std::pair<const C3DSceneNode*, const C3DBaseObject*>>& sources,
                   const std::vector<C3DBaseObject*>& converted) {
    for (size_t i = 0; i < converted.size(); ++i)
      if (converted[i] != nullptr && converted[i] != sources[i].second) DeleteMe(converted[i]);
  }

  std::unordered_map<const C3DBaseObject*, C3DBaseObject*> m_ready;
};

}  // namespace

int TessorConvertScene(C3DScene& scene, C3DObjectCreator& creator) {
  const auto* engine = dynamic_cast<const C3DTessarinObjectCreator*>(&creator);
  // The preparation pays only for an engine creator that converts, with more than one thread at
  // hand; the rest goes through the scene's plain conversion.
  if (engine == nullptr || engine->GetKind() == TESSARIN_CREATOR_NO_CONVERSION || OMPGetMaxThreadCount() <= 1)
    return scene.ConvertToType(nullptr, &creator);
  CConvertedAhead ahead(scene, *engine);
  return scene.ConvertToType(nullptr, &ahead);
}

namespace {

C3DObjectCreator* MakeEngineCreator(int kind) {
  // A kind other than sharing, 3 included, yields a copying creator.
  return new C3DTessarinObjectCreator(kind == TESSARIN_CREATOR_SHARE_POINTS ? TESSARIN_CREATOR_SHARE_POINTS
                                                                           : TESSARIN_CREATOR_COPY_POINTS);
}

// The scene optimizer converts the scenes it is given with this creator.
const bool g_factoryInstalled = [] {
  CSceneOptimizer::SetObjectCreatorFactory(&MakeEngineCreator);
  return true;
}();

}  // namespace
