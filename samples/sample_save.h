// Writing the sample scene to a file.
#pragma once

#include <string>

class C3DScene;

// Writes scene to path as a native scene file (.3dif); false with the
// reason in error when it cannot.
bool SaveSampleScene(C3DScene& scene, const std::string& path, std::string& error);
