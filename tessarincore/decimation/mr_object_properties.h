// The state word of multiresolution objects and the level-selection word of
// their SetObjectRatio, shared by the replayable objects of the optimizer
// and the multiresolution objects read from files.
#pragma once

enum _MROBJECT_PROPERTIES : unsigned int {
  MROBJECT_PROGRESSIVE = 0x1,          // progressive object
  MROBJECT_AUTO_UPDATE = 0x100,        // new data is replayed as it arrives
  MROBJECT_NEW_DATA = 0x200,           // new key-frame groups arrived since the last replay
  MROBJECT_COMPLETE = 0x400,           // the whole data has arrived
  MROBJECT_LIMIT_REACHED = 0x800,      // the detail limit is reached: further data is ignored
  MROBJECT_RATIO_LOCKED = 0x1000,      // the level does not change
  MROBJECT_PREPARED = 0x1000000,       // the geometry is prepared
  MROBJECT_ADJUSTED = 0x2000000,       // the final adjustment after a complete replay is made
};

// Bits of the level-selection word of SetObjectRatio; the reduction target
// of the objects' and the optimizer's Optimize takes the same ratio, face and
// point bits.
enum REDUCTION_TARGET : unsigned int {
  MRRATIO_RATIO = 0x01,          // the level is given by the ratio
  MRRATIO_AT_MOST = 0x02,        // bounded by the count
  MRRATIO_FACES = 0x10,          // counts are face counts
  MRRATIO_POINTS = 0x20,         // counts are point counts
  MRRATIO_NO_CORRECTION = 0x100,
  MRRATIO_OBJECT_RATIO = 0x200,
  MRRATIO_IGNORE_LOCK = 0x400,   // change the level even when the ratio is locked
  MRRATIO_PREDICTIVE = 0x800,
};
