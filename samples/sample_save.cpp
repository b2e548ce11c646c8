#include "samples/sample_save.h"

bool SaveSampleScene(C3DScene&, const std::string&, std::string& error) {
  // The scene archive has no writer in this build yet.
  error = "no .3dif writer";
  return false;
}
