// The desktop portal on a test's private session bus: Debian's
// xdg-desktop-portal, given a file chooser back end of the test's own
// (org.freedesktop.impl.portal.FileChooser) that answers as a scripted user
// and records what each question offered. The back end runs on a thread of
// its own; every program is stopped with the object.
//
// Kinds: the test's own back end; a silent stand-in for the portal itself
// (org.freedesktop.portal.Desktop) that takes no question, as a portal that
// hangs does; or Debian's GTK back end (xdg-desktop-portal-gtk) showing its
// dialogs on an X display, driven by the test as a user drives them.
#pragma once

#include <gio/gio.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/private_session_bus.h"

namespace testsupport {

// Plays the file chooser side of the desktop portal for a test, by queued answers, by silence or
// by running the GTK back end. Except for the GTK kind, the constructor starts a thread on Serve
// and waits until it has tried for its bus name; unless the kind is silent, it then writes a
// portal file and starts xdg-desktop-portal. Calls arrive in OnCall on Serve's thread, which
// records a Question and takes the oldest Answer, while the test calls Queue and Questions from
// its own thread under m_lock. An answer must be queued before its question arrives, since a
// question that finds none is held until the destructor.
class PortalFileChooser {
 public:
  struct Filter {
    std::string name;
    std::vector<std::string> patterns;
  };
  // One question as the back end received it.
  struct Question {
    std::string method, parent, title;
    std::vector<Filter> filters;
    std::string currentFilter, currentFolder, currentName;
    bool multiple = false;
  };
  // The user's answer: 0 chosen, 1 cancelled; the chosen files as URIs, and
  // the filter line chosen (the first offered whose label begins so).
  // A held question is never answered.
  struct Answer {
    // Sent back unchanged. The uris go out only with code 0, while a matching filter line goes out
    // whatever the code.
    unsigned int code = 0;
    std::vector<std::string> uris;
    std::string filterStartingWith;
    bool hold = false;
  };

  enum class Kind { kOwnBackEnd, kSilentPortal, kGtkBackEnd };

  PortalFileChooser(const std::string& folder, const std::string& address, Kind kind = Kind::kOwnBackEnd,
                    const std::string& display = std::string())
      : m_address(address), m_silent(kind == Kind::kSilentPortal), m_gtk(kind == Kind::kGtkBackEnd) {
    // Taken before the thread starts, so Serve cannot publish its result until the wait below
    // gives the lock up.
    std::unique_lock lock(m_lock);
    if (m_gtk) {
      // m_owned stays false on this way out, so no portal is started and Ready answers false.
      if (!std::filesystem::exists(kGtkProgram)) return;
      // For the GTK kind this means only that the program was found; Ready asks the bus whether it
      // has taken its name.
      m_owned = true;
      // Its settings in memory, no accessibility bus: nothing else is asked of the session.
      m_backEnd = SpawnQuiet({kGtkProgram, "--replace"}, "/dev/null",
                             {"DBUS_SESSION_BUS_ADDRESS=" + address, "DISPLAY=" + display, "GSETTINGS_BACKEND=memory",
                              "NO_AT_BRIDGE=1", "GTK_A11Y=none", "GDK_BACKEND=x11", "HOME=" + folder,
                              "XDG_CONFIG_HOME=" + folder + "/config", "XDG_DATA_HOME=" + folder + "/data",
                              "XDG_CACHE_HOME=" + folder + "/cache"});
    } else {
      m_thread = std::thread([this] { Serve(); });
      // Serve sets m_started even when it gets no connection or name, so the wait ends either way
      // and m_owned tells the outcome.
      m_changed.wait(lock, [this] { return m_started; });
    }
    // The silent kind holds the portal's own bus name, so the real portal is not started beside
    // it.
    if (!m_owned || m_silent) return;
    // The portal finds the back end through a portal file of its own folder.
    const std::string portals = folder + "/portals";
    std::filesystem::create_directories(portals);
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the portal starts. UseIn has to match the XDG_CURRENT_DESKTOP given to the portal
    // below, and DBusName has to be the name the back end takes.
    std::ofstream(portals + "/tessarintest.portal")
        << "[portal]\nDBusName=" << (m_gtk ? kGtkName : kBackEndName)
        << "\nInterfaces=org.freedesktop.impl.portal.FileChooser;\n"
        << "UseIn=tessarintest\n";
    lock.unlock();
    m_portal = SpawnQuiet({"/usr/libexec/xdg-desktop-portal", "--replace"}, "/dev/null",
                          {"DBUS_SESSION_BUS_ADDRESS=" + address, "XDG_DESKTOP_PORTAL_DIR=" + portals,
                           "XDG_CURRENT_DESKTOP=tessarintest", "GIO_USE_VFS=local"});
  }
  ~PortalFileChooser() {
    // The portal goes first, so that it puts no further questions to a back end that is being
    // stopped.
    StopProgram(m_portal);
    StopProgram(m_backEnd);
    if (!m_thread.joinable()) return;
    {
      // Serve clears m_context under this lock before it releases the context, so a pointer that
      // is not null here is still valid. A wakeup that comes before Serve blocks makes its next
      // iteration return at once, so the stop is not missed.
      std::lock_guard lock(m_lock);
      m_stopping = true;
      if (m_context != nullptr) g_main_context_wakeup(m_context);
    }
    m_thread.join();
  }
  PortalFileChooser(const PortalFileChooser&) = delete;
  PortalFileChooser& operator=(const PortalFileChooser&) = delete;

  // True once the portal (or the silent stand-in) answers on the bus.
  bool Ready() {
    // Settled before the constructor returns and not changed later, so it is read without the
    // lock.
    if (!m_owned) return false;
    if (m_silent) return true;
    return Owned("org.freedesktop.portal.Desktop") && (!m_gtk || Owned(kGtkName));
  }
  bool Installed() const {
    return std::filesystem::exists("/usr/libexec/xdg-desktop-portal") && (!m_gtk || std::filesystem::exists(kGtkProgram));
  }

  void Queue(Answer answer) {
    std::lock_guard lock(m_lock);
    m_answers.push_back(std::move(answer));
  }
  std::vector<Question> Questions() {
    // The caller gets a copy, which it can read while further questions are being recorded.
    std::lock_guard lock(m_lock);
    return m_questions;
  }

 private:
  static constexpr const char* kBackEndName = "org.freedesktop.impl.portal.desktop.tessarintest";
  // GDBus checks incoming arguments against this description, so its types must agree with the
  // format strings in OnCall. The options must stay the fifth argument, because ChosenFilter
  // fetches them by index 4.
  static constexpr const char* kBackEndXml =
      "<node><interface name='org.freedesktop.impl.portal.FileChooser'>"
      "<method name='OpenFile'><arg type='o' direction='in'/><arg type='s' direction='in'/>"
      "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='a{sv}' direction='in'/>"
      "<arg type='u' direction='out'/><arg type='a{sv}' direction='out'/></method>"
      "<method name='SaveFile'><arg type='o' direction='in'/><arg type='s' direction='in'/>"
      "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='a{sv}' direction='in'/>"
      "<arg type='u' direction='out'/><arg type='a{sv}' direction='out'/></method>"
      "</interface></node>";
  // The public interface has no handle or application argument in front, so OnCall unpacks three
  // arguments for the silent kind instead of five.
  static constexpr const char* kPortalXml =
      "<node><interface name='org.freedesktop.portal.FileChooser'>"
      "<method name='OpenFile'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
      "<arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
      "<method name='SaveFile'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
      "<arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
      "</interface></node>";

  static constexpr const char* kGtkName = "org.freedesktop.impl.portal.desktop.gtk";
  static constexpr const char* kGtkProgram = "/usr/libexec/xdg-desktop-portal-gtk";

  bool Owned(const char* name) const {
    // A connection of its own for each check, so the calling thread shares nothing with the one
    // Serve works on.
    GDBusConnection* c = Connect();
    if (c == nullptr) return false;
    GVariant* reply = g_dbus_connection_call_sync(c, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                  "NameHasOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"),
                                                  G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    // Stays FALSE when the call fails or gets no reply within two seconds, so a slow bus counts as
    // a name not owned yet.
    gboolean has = FALSE;
    if (reply != nullptr) {
      g_variant_get(reply, "(b)", &has);
      g_variant_unref(reply);
    }
    g_object_unref(c);
    return has != FALSE;
  }

  GDBusConnection* Connect() const {
    return g_dbus_connection_new_for_address_sync(
        m_address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
  }

  static std::vector<Filter> Filters(GVariant* list) {
    std::vector<Filter> out;
    GVariantIter lines;
    g_variant_iter_init(&lines, list);
    GVariant* line;
    while ((line = g_variant_iter_next_value(&lines)) != nullptr) out.push_back(OneFilter(line)), g_variant_unref(line);
    return out;
  }
  static Filter OneFilter(GVariant* line) {
    Filter f;
    const gchar* name = nullptr;
    GVariantIter* patterns = nullptr;
    // The name is borrowed from line and copied at once, while the patterns iterator is newly made
    // and has to be freed. A line ("Text", [(0, "*.txt"), (0, "*.asc")]) gives the name "Text" and
    // the patterns "*.txt" and "*.asc"; kind is read only to step over it.
    g_variant_get(line, "(&sa(us))", &name, &patterns);
    f.name = name;
    guint32 kind;
    const gchar* pattern;
    while (g_variant_iter_next(patterns, "(u&s)", &kind, &pattern)) f.patterns.emplace_back(pattern);
    g_variant_iter_free(patterns);
    return f;
  }

  static void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    // Runs on Serve's thread, because the object is registered while that thread's own context is
    // its default.
    auto* me = static_cast<PortalFileChooser*>(self);
    Question q;
    q.method = method;
    GVariant* options = nullptr;
    if (me->m_silent) {
      const gchar *parent, *title;
      g_variant_get(parameters, "(&s&s@a{sv})", &parent, &title, &options);
      q.parent = parent, q.title = title;
    } else {
      const gchar *handle, *app, *parent, *title;
      g_variant_get(parameters, "(&o&s&s&s@a{sv})", &handle, &app, &parent, &title, &options);
      q.parent = parent, q.title = title;
    }
    if (GVariant* v = g_variant_lookup_value(options, "filters", G_VARIANT_TYPE("a(sa(us))"))) {
      q.filters = Filters(v);
      g_variant_unref(v);
    }
    if (GVariant* v = g_variant_lookup_value(options, "current_filter", G_VARIANT_TYPE("(sa(us))"))) {
      q.currentFilter = OneFilter(v).name;
      g_variant_unref(v);
    }
    // Folders travel as bytes ending in a zero, not as a D-Bus string, since a path need not be
    // valid UTF-8.
    if (GVariant* v = g_variant_lookup_value(options, "current_folder", G_VARIANT_TYPE_BYTESTRING)) {
      q.currentFolder = g_variant_get_bytestring(v);
      g_variant_unref(v);
    }
    const gchar* name = nullptr;
    if (g_variant_lookup(options, "current_name", "&s", &name)) q.currentName = name;
    gboolean multiple = FALSE;
    if (g_variant_lookup(options, "multiple", "b", &multiple)) q.multiple = multiple != FALSE;
    // name points into options, so it had to be copied into q before this release.
    g_variant_unref(options);
    Answer a;
    // Holding is the default: it stands for the silent kind, which never looks at the queue, and
    // for a question that finds the queue empty. With two answers queued, a third question is
    // held.
    a.hold = true;
    {
      std::lock_guard lock(me->m_lock);
      me->m_questions.push_back(q);
      if (!me->m_silent && !me->m_answers.empty()) {
        a = me->m_answers.front();
        me->m_answers.pop_front();
      }
    }
    if (a.hold) {
      // An invocation stays open until a return function is called on it, so Serve can finish it
      // at the end. Only Serve's thread touches m_held, hence no lock.
      me->m_held.push_back(invocation);
      return;
    }
    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE("a{sv}"));
    if (a.code == 0) {
      GVariantBuilder uris;
      g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
      for (const std::string& uri : a.uris) g_variant_builder_add(&uris, "s", uri.c_str());
      g_variant_builder_add(&results, "{sv}", "uris", g_variant_builder_end(&uris));
    }
    if (GVariant* chosen = me->ChosenFilter(parameters, a.filterStartingWith))
      g_variant_builder_add(&results, "{sv}", "current_filter", chosen);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ua{sv})", a.code, &results));
  }

  // The offered filter line whose label begins with prefix, as offered.
  GVariant* ChosenFilter(GVariant* parameters, const std::string& prefix) {
    // An empty prefix would match the first line offered; here it means that no filter is sent
    // back.
    if (prefix.empty()) return nullptr;
    GVariant* options = g_variant_get_child_value(parameters, 4);
    GVariant* list = g_variant_lookup_value(options, "filters", G_VARIANT_TYPE("a(sa(us))"));
    g_variant_unref(options);
    if (list == nullptr) return nullptr;
    GVariant* found = nullptr;
    // Stops at the first match, which keeps its own reference when the list is released. With "All
    // files" and "PDF documents" offered, the prefix "PDF" picks the second; "documents" picks
    // none, as only a match at position 0 counts.
    for (gsize i = 0; i < g_variant_n_children(list) && found == nullptr; ++i) {
      GVariant* line = g_variant_get_child_value(list, i);
      if (OneFilter(line).name.rfind(prefix, 0) == 0) found = line;
      else g_variant_unref(line);
    }
    g_variant_unref(list);
    return found;
  }

  void Serve() {
    GMainContext* context = g_main_context_new();
    // Must come before the object is registered, as GDBus delivers its calls to the context that
    // is the thread's default at that moment.
    g_main_context_push_thread_default(context);
    GDBusConnection* c = Connect();
    bool owned = false;
    guint object = 0;
    if (c != nullptr) {
      GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(m_silent ? kPortalXml : kBackEndXml, nullptr);
      static const GDBusInterfaceVTable vtable = {&PortalFileChooser::OnCall, nullptr, nullptr, {}};
      // Registered before the name is requested, so a caller that sees the name on the bus also
      // finds the object.
      object = g_dbus_connection_register_object(c, "/org/freedesktop/portal/desktop", info->interfaces[0], &vtable,
                                                 this, nullptr, nullptr);
      g_dbus_node_info_unref(info);
      GVariant* reply = g_dbus_connection_call_sync(
          c, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", m_silent ? "org.freedesktop.portal.Desktop" : kBackEndName, 4u), G_VARIANT_TYPE("(u)"),
          G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
      if (reply != nullptr) {
        guint32 result = 0;
        g_variant_get(reply, "(u)", &result);
        // Any other result, or no reply at all, leaves owned false, and the constructor then
        // starts no portal.
        owned = result == 1;
        g_variant_unref(reply);
      }
    }
    {
      std::lock_guard lock(m_lock);
      m_context = context;
      m_owned = owned;
      m_started = true;
    }
    m_changed.notify_all();
    for (;;) {
      {
        // Released again before the iteration, because OnCall takes the same lock and std::mutex
        // is not recursive.
        std::lock_guard lock(m_lock);
        if (m_stopping) break;
      }
      g_main_context_iteration(context, TRUE);
    }
    // Gives callers still waiting an error in place of endless silence. The flush below sends
    // these replies out before the connection is released.
    for (GDBusMethodInvocation* held : m_held)
      g_dbus_method_invocation_return_dbus_error(held, "org.freedesktop.DBus.Error.Failed", "the test ended");
    if (c != nullptr) {
      if (object != 0) g_dbus_connection_unregister_object(c, object);
      g_dbus_connection_flush_sync(c, nullptr, nullptr);
      g_object_unref(c);
    }
    // Dispatches what is already pending, without blocking, before the context goes.
    while (g_main_context_iteration(context, FALSE)) {
    }
    {
      std::lock_guard lock(m_lock);
      m_context = nullptr;
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  std::string m_address;
  bool m_silent, m_gtk;
  pid_t m_backEnd = -1;
  std::thread m_thread;
  // Guards the started, owned and stopping flags, m_context, m_answers and m_questions, which the
  // test's thread and Serve's thread share.
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_started = false, m_owned = false, m_stopping = false;
  GMainContext* m_context = nullptr;
  std::deque<Answer> m_answers;
  std::vector<Question> m_questions;
  std::vector<GDBusMethodInvocation*> m_held;
  pid_t m_portal = -1;
};

}  // namespace testsupport
