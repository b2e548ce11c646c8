// Wavefront OBJ text read into a scene and written back: a malformed file
// is refused with a line number, never read out of bounds; what was read
// writes and reads again. The reading on a team (in chunks of a few bytes
// here), from a stream and from a file, and the reading line by line give
// the same scene or the same fault.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "3dqorl/scene/scene.h"
#include "plugins/objio/obj_format.h"
#include "qorltools/services/worker_count.h"

namespace {

// The scene read from text on a team of members, as the writer gives it,
// or the fault.
std::string Read(const std::string& text, unsigned int members, bool& read, bool fromFile = false) {
  OMPSetMaxThreadCount(members);
  C3DScene scene;
  objio::ReadError error;
  if (fromFile) {
    const int fd = memfd_create("fuzz.obj", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text.data(), text.size()) != ssize_t(text.size()) || lseek(fd, 0, SEEK_SET) != 0)
      __builtin_trap();
    read = objio::ReadObjFile(fd, L"fuzz", scene, error);
    close(fd);
  } else {
    std::istringstream in(text);
    read = objio::ReadObj(in, L"fuzz", scene, error);
  }
  if (!read) return objio::Describe(error);
  std::ostringstream out;
  objio::WriteObj(out, scene);
  return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  bool serialRead = false, teamRead = false;
  const std::string serial = Read(text, 1, serialRead);
  const std::string team = Read(text, 4, teamRead);
  if (serialRead != teamRead || serial != team) __builtin_trap();
  bool fileRead = false;
  const std::string file = Read(text, 4, fileRead, true);
  if (fileRead != serialRead || file != serial) __builtin_trap();
  if (!serialRead) return 0;
  bool again = false;
  Read(serial, 1, again);
  if (!again) __builtin_trap();
  return 0;
}
