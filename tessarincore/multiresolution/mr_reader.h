// CMRReader: the reader that feeds multiresolution objects from a file, the
// manager of the file it reads. What the objects rely on: a shared
// reference, and the notice that an object needs no more data (remove
// false) or goes away (remove true).
#pragma once

#include "tessarincore/multiresolution/mr_manager.h"

class CMRBaseObject;

class CMRReader : public CMRManager {
 public:
  CMRReader() : CMRManager(nullptr) {}
  // Stops delivering data to the object; with remove the object is also
  // forgotten. False when the object is not one of this reader's.
  virtual bool BuildCancelObject(CMRBaseObject* object, bool remove);

 protected:
  ~CMRReader() override = default;
};
