// The least of the scene and material classes that the material queries of
// a 3D face list read: a scene's materials by id, and per material the
// texture-coordinate channel that each of its maps uses on the front and on
// the back side. The scene subsystem gives these their full behaviour.
#pragma once

#include <map>

class CGeomInfo;

class C3DMaterial {
 public:
  // Map types 1 to 6 (1: diffuse).
  enum MapType : int { MAP_DIFFUSE = 1 };

  // The channel id that the map of type uses on the front (or back) side;
  // -1 when the material has no such map.
  int GetUVWChannelID(const CGeomInfo* info, MapType type, bool front) const;
  // Gives the material a map of type using the two channel ids.
  void SetMap(MapType type, int frontChannel, int backChannel) { m_maps[type] = {frontChannel, backChannel}; }

 private:
  struct Channels {
    int front;
    int back;
  };
  std::map<int, Channels> m_maps;
};

class C3DScene {
 public:
  C3DScene() = default;
  ~C3DScene();
  C3DScene(const C3DScene&) = delete;
  C3DScene& operator=(const C3DScene&) = delete;

  // The material with that id, or null.
  C3DMaterial* GetMaterialByID(unsigned int id) const;
  // Takes over material under id (replacing and deleting an earlier one).
  void AddMaterial(unsigned int id, C3DMaterial* material);

 private:
  std::map<unsigned int, C3DMaterial*> m_materials;
};
