/*
 * Reads two environment variables in turn, treating an empty one as unset, and offers the runtime
 * folder's bus only after stat finds a socket there.
 */
#include "platform/win32/session_bus.h"

#include <sys/stat.h>

#include <cstdlib>

std::string SessionBusAddress() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != 0)
    return address;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != 0) {
    const std::string socket = std::string(runtime) + "/bus";
    struct stat st;
    if (stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return "unix:path=" + socket;
  }
  return {};
}
