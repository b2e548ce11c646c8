/*
 * Broadcasts a program's progress on the session bus as a Unity LauncherEntry "Update" signal,
 * which docks that support the interface can show on the program's icon. SetLauncherProgress takes
 * the lock, gets the cached connection, and sends the signal under the URI built from the
 * program's name. Without a bus it quietly does nothing.
 */
#include "platform/win32/launcher_entry.h"

#include <errno.h>
#include <gio/gio.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "platform/win32/session_bus.h"

namespace {

// Guards the three variables below; Connection must be called with it held.
std::mutex gLock;
GDBusConnection* gConnection = nullptr;
std::string gAddress;  // the bus the connection is to; a failed try is kept too
bool gTried = false;

// The connection to the session bus, made on first use (again when the
// bus changed); null without one.
GDBusConnection* Connection() {
  const std::string address = SessionBusAddress();
  // A failed try also returns here, as null, so an unreachable bus is not dialled again at every
  // progress step.
  if (gTried && address == gAddress) return gConnection;
  if (gConnection != nullptr) g_object_unref(gConnection);
  gConnection = nullptr;
  gTried = true;
  gAddress = address;
  if (address.empty()) return nullptr;
  GError* error = nullptr;
  gConnection = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (error != nullptr) g_error_free(error);
  // Losing the bus must not end the process.
  if (gConnection != nullptr) g_dbus_connection_set_exit_on_close(gConnection, FALSE);
  return gConnection;
}

}  // namespace

std::string LauncherEntryUri() {
  const char* name = program_invocation_short_name != nullptr ? program_invocation_short_name : "program";
  return std::string("application://") + name + ".desktop";
}

void SetLauncherProgress(double progress, bool visible) {
  std::lock_guard guard(gLock);
  GDBusConnection* connection = Connection();
  if (connection == nullptr) return;
  const std::string uri = LauncherEntryUri();
  // One object path per program, from its entry's name.
  unsigned hash = 5381;
  // Unsigned arithmetic wraps, which is harmless here; the decimal digits are valid in an object
  // path, unlike the URI's punctuation.
  for (char c : uri) hash = hash * 33 + static_cast<unsigned char>(c);
  const std::string path = "/com/canonical/unity/launcherentry/" + std::to_string(hash);
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&properties, "{sv}", "progress", g_variant_new_double(std::clamp(progress, 0.0, 1.0)));
  g_variant_builder_add(&properties, "{sv}", "progress-visible", g_variant_new_boolean(visible ? TRUE : FALSE));
  // The null destination makes it a broadcast; g_variant_new consumes the builder.
  g_dbus_connection_emit_signal(connection, nullptr, path.c_str(), "com.canonical.Unity.LauncherEntry", "Update",
                                g_variant_new("(sa{sv})", uri.c_str(), &properties), nullptr);
  // Waits until the signal is written out, so it is not lost if the program exits right after.
  g_dbus_connection_flush_sync(connection, nullptr, nullptr);
}
