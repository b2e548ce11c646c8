// C3DMaterial: what the material queries of the geometry read of a material:
// per map type, the texture-coordinate channel that the map uses on the
// front and on the back side.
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
