// Wavefront OBJ text to and from the scene model. Reading makes one node and
// polygon object per group ("g" or "o"; faces before any group go to a node
// named after the file), with the points its faces use, a texture-coordinate
// channel when its faces give "vt" indices and a specified-normal channel
// when they give "vn" indices; "usemtl" names a material of the scene's
// table (made on first use). Writing flattens every polygon object of the
// scene into world coordinates, one group per node.
//
// Reading is all or nothing: a malformed line stops it with the line's
// number and the scene is not touched.
#pragma once

#include <iosfwd>
#include <string>

class C3DScene;

namespace objio {

struct ReadError {
  int line = 0;  // 1-based; 0 when the failure has no line
  std::string message;
};

// The text of error as the log and the user see it.
std::string Describe(const ReadError& error);

// Adds the content of in to scene under its root; defaultName names the
// node of faces that precede any group.
bool ReadObj(std::istream& in, const std::wstring& defaultName, C3DScene& scene, ReadError& error);

// ReadObj on the file open at fd, from where it is: on a team its bytes
// are read side by side too.
bool ReadObjFile(int fd, const std::wstring& defaultName, C3DScene& scene, ReadError& error);

// Writes the polygon objects of scene; false when the stream fails.
bool WriteObj(std::ostream& out, C3DScene& scene);

}  // namespace objio
