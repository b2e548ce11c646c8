/*
 * Asks the XDG desktop portal over D-Bus for files to open or save and turns its answer into local
 * paths. AskDesktopFileChooser starts a worker thread that runs one Conversation, disables the
 * owner's top-level window and pumps messages until the worker reports that it has finished. On
 * the worker, Ask subscribes to the Response signal, sends the request and iterates a private main
 * context until a callback calls Decide or the caller abandons the question. The threads share
 * m_abandoned, m_finished, and the context and cancellable that Abandon uses; the result and the
 * answer are read after the worker is joined.
 */
#include "platform/win32/desktop_file_chooser.h"

#include <gio/gio.h>

#include <atomic>
#include <cstring>
#include <cstdio>
#include <cwctype>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/win32/display_x11.h"
#include "platform/win32/kernel.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/session_bus.h"
#include "platform/win32/unicode_units.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_messages.h"
#include "platform/win32/window_styles.h"
#include "platform/win32/window_tree.h"

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kChooser = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequest = "org.freedesktop.portal.Request";

// Milliseconds allowed for the reply to the method call, not for the user's choice. It is atomic
// because the setter may run while a worker loads it; a change affects calls made afterwards.
std::atomic<unsigned int> gTimeout{10000};
// Numbers the request tokens, so that two questions of this process on one bus connection name
// would still get different object paths: "tessarin1", then "tessarin2".
std::atomic<unsigned int> gRequestCount{0};

std::string Utf8(const std::wstring& text) { return win32_text::ToUtf8(text); }
std::wstring Wide(const char* text) { return win32_text::FromUtf8Lenient(text, std::strlen(text)); }

// The filter line in the portal's form (sa(us)): a label and glob patterns.
GVariant* FilterVariant(const DesktopFileFilter& filter) {
  GVariantBuilder patterns;
  g_variant_builder_init(&patterns, G_VARIANT_TYPE("a(us)"));
  for (const std::wstring& pattern : filter.patterns)
    g_variant_builder_add(&patterns, "(us)", 0u, DesktopChooserPattern(pattern).c_str());
  // Passing the builder for "a(us)" ends and consumes it, so it needs no clearing. The result has
  // a floating reference that the receiving container takes over. A filter "Bitmaps" with "*.bmp"
  // becomes ("Bitmaps", [(0, "*.[bB][mM][pP]")]).
  return g_variant_new("(sa(us))", Utf8(filter.name).c_str(), &patterns);
}

// The index of the line the chooser says was chosen: the one of the same
// label and patterns, else the first of the same label.
int FilterIndex(const std::vector<DesktopFileFilter>& filters, GVariant* chosen) {
  const gchar* label = nullptr;
  GVariantIter* patterns = nullptr;
  // The label is borrowed from chosen and must not be freed, while the iterator is allocated and
  // is freed once the globs are copied.
  g_variant_get(chosen, "(&sa(us))", &label, &patterns);
  std::vector<std::string> globs;
  guint32 kind = 0;
  const gchar* glob = nullptr;
  while (g_variant_iter_next(patterns, "(u&s)", &kind, &glob)) globs.emplace_back(glob);
  g_variant_iter_free(patterns);
  // Stays -1 until a label matches, then keeps the first such index for the case that no line has
  // the same patterns too.
  int byLabel = -1;
  for (size_t i = 0; i < filters.size(); ++i) {
    if (Utf8(filters[i].name) != label) continue;
    if (byLabel < 0) byLabel = int(i);
    // The patterns must agree in number and order. Each is converted again before comparing, since
    // the portal was sent the converted glob and returns that form. The size test also keeps the
    // index p within both lists.
    bool same = filters[i].patterns.size() == globs.size();
    for (size_t p = 0; same && p < globs.size(); ++p) same = DesktopChooserPattern(filters[i].patterns[p]) == globs[p];
    if (same) return int(i);
  }
  return byLabel;
}

// One question to the portal, asked on a thread of its own with a private
// main context, so that the window layer's thread keeps its messages.
class Conversation {
 public:
  // Keeps a reference to the request, which must therefore outlive the conversation;
  // AskDesktopFileChooser joins the worker before it returns to its caller.
  Conversation(const DesktopFileRequest& request, std::string parent) : m_request(request), m_parent(std::move(parent)) {}
  ~Conversation() {
    if (m_context != nullptr) g_main_context_unref(m_context);
    if (m_cancel != nullptr) g_object_unref(m_cancel);
  }

  void Run(const std::string& address, DWORD waker) {
    {
      // The lock makes the two objects visible to an Abandon on the other thread. An Abandon that
      // comes earlier finds null pointers and leaves just its flag, which Ask tests later.
      std::lock_guard guard(m_lock);
      m_context = g_main_context_new();
      m_cancel = g_cancellable_new();
    }
    // GDBus delivers signals and replies to the context that is the thread's default when they are
    // set up. Without this push they would not reach the context that Ask iterates.
    g_main_context_push_thread_default(m_context);
    Ask(address);
    g_main_context_pop_thread_default(m_context);
    {
      std::lock_guard guard(m_lock);
      // Set before the wake-up message is posted: the waiting loop tests Finished after a message
      // arrives, and would block again if it woke too early.
      m_finished = true;
    }
    ::PostThreadMessageW(waker, WM_NULL, 0, 0);
  }
  // From the window layer's thread: the program quits, the chooser is closed.
  void Abandon() {
    // The flag goes first, so that the worker finds it set when the cancel or the wake-up below
    // brings it out of a blocking step.
    m_abandoned = true;
    std::lock_guard guard(m_lock);
    if (m_cancel != nullptr) g_cancellable_cancel(m_cancel);
    if (m_context != nullptr) g_main_context_wakeup(m_context);
  }
  bool Finished() {
    std::lock_guard guard(m_lock);
    return m_finished;
  }
  // Takes no lock, so it and Answer may be called only once the worker has been joined.
  DesktopChooserResult Result() const { return m_result; }
  const DesktopFileAnswer& Answer() const { return m_answer; }

 private:
  // Runs the whole exchange on the worker. An early return leaves m_result at its initial
  // kUnavailable.
  void Ask(const std::string& address) {
    GError* error = nullptr;
    // Opens a connection of its own rather than the shared one. The message bus flag makes GDBus
    // register with the bus, which yields the unique name used below, and m_cancel lets Abandon
    // interrupt the set-up.
    m_connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, m_cancel, &error);
    if (error != nullptr) g_error_free(error);
    if (m_connection == nullptr) return;
    // With exit-on-close, losing the bus would end the process; here OnClosed turns it into a
    // result.
    g_dbus_connection_set_exit_on_close(m_connection, FALSE);
    const gulong closed = g_signal_connect(m_connection, "closed", G_CALLBACK(&Conversation::OnClosed), this);
    // The request's object path is known before the call, so that an
    // answer given at once is not missed.
    std::string sender = g_dbus_connection_get_unique_name(m_connection);
    // The portal forms the request path from the caller's unique name without the colon and with
    // dots as underscores: ":1.42" and token "tessarin1" give ".../request/1_42/tessarin1".
    if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
    for (char& c : sender)
      if (c == '.') c = '_';
    const std::string token = "tessarin" + std::to_string(++gRequestCount);
    Subscribe("/org/freedesktop/portal/desktop/request/" + sender + "/" + token);
    // The bus name as first-argument filter limits this to ownership changes of the portal itself.
    const guint owner = g_dbus_connection_signal_subscribe(
        m_connection, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
        kPortal, G_DBUS_SIGNAL_FLAGS_NONE, &Conversation::OnOwnerChanged, this, nullptr);

    // The reply carries just the request's handle; the user's choice comes later in the Response
    // signal. That is why the timeout here does not limit the time spent in the chooser.
    g_dbus_connection_call(m_connection, kPortal, kPortalPath, kChooser, m_request.save ? "SaveFile" : "OpenFile",
                           g_variant_new("(ss@a{sv})", m_parent.c_str(), Utf8(m_request.title).c_str(), Options(token)),
                           G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, int(gTimeout.load()), m_cancel,
                           &Conversation::OnCalled, this);
    // An Abandon that ran before m_cancel existed could not cancel anything. Cancelling here makes
    // the call finish at once, so that the wait for m_calling below does not last the whole
    // timeout.
    if (m_abandoned) g_cancellable_cancel(m_cancel);
    while (!m_decided && !m_abandoned) g_main_context_iteration(m_context, TRUE);
    // A decision already made stands. Otherwise the request object is told to close its dialog,
    // and the flush sends that message out before the connection is released.
    if (m_abandoned && !m_decided) {
      if (!m_handle.empty())
        g_dbus_connection_call(m_connection, kPortal, m_handle.c_str(), kRequest, "Close", nullptr, nullptr,
                               G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr, nullptr);
      g_dbus_connection_flush_sync(m_connection, nullptr, nullptr);
      m_result = DesktopChooserResult::kCancelled;
    }
    // The reply of the call may be pending: wait for it so that its
    // callback does not outlive this conversation.
    while (m_calling) g_main_context_iteration(m_context, TRUE);
    // The subscriptions and the signal handler hold a pointer to this object, so they are removed
    // before the connection is released.
    if (m_response != 0) g_dbus_connection_signal_unsubscribe(m_connection, m_response);
    g_dbus_connection_signal_unsubscribe(m_connection, owner);
    g_signal_handler_disconnect(m_connection, closed);
    g_object_unref(m_connection);
    m_connection = nullptr;
  }

  // Builds the portal's option dictionary, leaving out what does not apply: "multiple" goes with
  // opening, "current_name" with saving. The floating result is consumed by the "@a{sv}" of the
  // call.
  GVariant* Options(const std::string& token) const {
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(TRUE));
    if (!m_request.save && m_request.multiple)
      g_variant_builder_add(&options, "{sv}", "multiple", g_variant_new_boolean(TRUE));
    if (!m_request.filters.empty()) {
      GVariantBuilder filters;
      g_variant_builder_init(&filters, G_VARIANT_TYPE("a(sa(us))"));
      for (const DesktopFileFilter& filter : m_request.filters) g_variant_builder_add_value(&filters, FilterVariant(filter));
      g_variant_builder_add(&options, "{sv}", "filters", g_variant_builder_end(&filters));
      // Covers -1 for no choice and an index beyond the list; the cast to size_t comes after the
      // sign test.
      if (m_request.currentFilter >= 0 && size_t(m_request.currentFilter) < m_request.filters.size())
        g_variant_builder_add(&options, "{sv}", "current_filter",
                              FilterVariant(m_request.filters[size_t(m_request.currentFilter)]));
    }
    // The folder travels as bytes with a terminating NUL, unlike the proposed name, which is a
    // string.
    if (!m_request.folder.empty())
      g_variant_builder_add(&options, "{sv}", "current_folder", g_variant_new_bytestring(Utf8(m_request.folder).c_str()));
    if (m_request.save && !m_request.name.empty())
      g_variant_builder_add(&options, "{sv}", "current_name", g_variant_new_string(Utf8(m_request.name).c_str()));
    return g_variant_builder_end(&options);
  }

  // Called with the predicted path before the call and with the returned handle after it. Equal
  // paths keep the subscription, so no signal is lost in between; a different one replaces it.
  void Subscribe(const std::string& handle) {
    if (handle == m_handle) return;
    if (m_response != 0) g_dbus_connection_signal_unsubscribe(m_connection, m_response);
    m_handle = handle;
    m_response = g_dbus_connection_signal_subscribe(m_connection, kPortal, kRequest, "Response", handle.c_str(),
                                                    nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &Conversation::OnResponse, this,
                                                    nullptr);
  }

  // The first decision wins, so a connection that closes after the answer cannot undo it. It needs
  // no lock because the callbacks run in the worker's context.
  void Decide(DesktopChooserResult result) {
    if (m_decided) return;
    m_decided = true;
    m_result = result;
  }

  static void OnCalled(GObject* source, GAsyncResult* result, gpointer self) {
    auto* c = static_cast<Conversation*>(self);
    // Cleared before anything else, so that the loop in Ask that waits for this callback ends on
    // success, error, timeout and cancellation alike.
    c->m_calling = false;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply == nullptr) {
      // No portal, no file chooser in it, or no answer in time.
      if (error != nullptr) g_error_free(error);
      c->Decide(DesktopChooserResult::kUnavailable);
      return;
    }
    // The handle points into the reply; Subscribe copies it before the reply is released.
    const gchar* handle = nullptr;
    g_variant_get(reply, "(&o)", &handle);
    if (!c->m_decided && handle != nullptr) c->Subscribe(handle);
    g_variant_unref(reply);
  }

  static void OnResponse(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                         gpointer self) {
    auto* c = static_cast<Conversation*>(self);
    // Response codes are 0 for success, 1 for a cancel by the user and 2 for any other ending.
    guint32 code = 2;
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &code, &results);
    if (code == 0) {
      const gchar** uris = nullptr;
      // This format allocates the array but borrows its strings from results, hence a single
      // g_free for the array and none for the entries.
      if (g_variant_lookup(results, "uris", "^a&s", &uris)) {
        for (const gchar** uri = uris; *uri != nullptr; ++uri) {
          gchar* path = g_filename_from_uri(*uri, nullptr, nullptr);
          if (path != nullptr) c->m_answer.paths.push_back(Wide(path));
          g_free(path);
        }
        g_free(uris);
      }
      if (GVariant* filter = g_variant_lookup_value(results, "current_filter", G_VARIANT_TYPE("(sa(us))"))) {
        c->m_answer.filter = FilterIndex(c->m_request.filters, filter);
        g_variant_unref(filter);
      }
    }
    g_variant_unref(results);
    // Cancelled, or nothing local chosen: a cancel. Code 2 is the portal's
    // own failure (its back end gone): the layer's dialog is shown.
    if (code == 2) c->Decide(DesktopChooserResult::kUnavailable);
    else c->Decide(code == 0 && !c->m_answer.paths.empty() ? DesktopChooserResult::kChosen : DesktopChooserResult::kCancelled);
  }

  static void OnOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                             GVariant* parameters, gpointer self) {
    const gchar *name = nullptr, *from = nullptr, *to = nullptr;
    g_variant_get(parameters, "(&s&s&s)", &name, &from, &to);
    // An empty new owner means that the portal left the bus. A change from no owner to one, as
    // when the portal is activated by this very call, is ignored.
    if (to != nullptr && *to == 0) static_cast<Conversation*>(self)->Decide(DesktopChooserResult::kUnavailable);
  }

  static void OnClosed(GDBusConnection*, gboolean, GError*, gpointer self) {
    auto* c = static_cast<Conversation*>(self);
    // A call still waiting is failed by the closed connection.
    c->Decide(DesktopChooserResult::kUnavailable);
  }

  const DesktopFileRequest& m_request;
  const std::string m_parent;
  GMainContext* m_context = nullptr;
  GDBusConnection* m_connection = nullptr;
  std::string m_handle;
  guint m_response = 0;
  GCancellable* m_cancel = nullptr;
  // True from the start because it is read only after the call has been issued; a failed
  // connection returns from Ask before that.
  bool m_calling = true;
  bool m_decided = false;
  std::atomic<bool> m_abandoned{false};
  DesktopChooserResult m_result = DesktopChooserResult::kUnavailable;
  DesktopFileAnswer m_answer;
  // Guards m_finished and the creation of m_context and m_cancel against Abandon. The worker,
  // their sole writer, reads the two pointers without it.
  std::mutex m_lock;
  bool m_finished = false;
};

// The chooser's parent: the owner's top-level window on the display.
std::string ParentHandle(HWND owner) {
  HWND top = owner != nullptr ? ::GetAncestor(owner, GA_ROOT) : nullptr;
  const unsigned long xid = top != nullptr ? GetDisplayWindow(top) : 0;
  // Without an owner or a display window the portal gets an empty parent string, which means no
  // parent. An id of 0x3a00007 gives "x11:3a00007".
  if (xid == 0) return std::string();
  char text[32];
  std::snprintf(text, sizeof text, "x11:%lx", xid);
  return text;
}

}  // namespace

void SetDesktopChooserTimeout(unsigned int milliseconds) { gTimeout = milliseconds; }
unsigned int GetDesktopChooserTimeout() { return gTimeout; }

std::string DesktopChooserPattern(const std::wstring& pattern) {
  // As a glob "*.*" would demand a dot and hide a name like "README".
  if (pattern == L"*.*") return "*";
  std::wstring glob;
  for (wchar_t c : pattern) {
    // Characters without case, such as '*', '.' and digits, have equal forms and are copied as
    // they stand, so wildcards keep their meaning.
    const wchar_t lower = wchar_t(std::towlower(wint_t(c))), upper = wchar_t(std::towupper(wint_t(c)));
    if (lower != upper) {
      glob += L'[';
      glob += lower;
      glob += upper;
      glob += L']';
    } else if (c == L'[' || c == L']') {
      // A bracket stands for itself.
      glob += L'[';
      glob += c;
      glob += L']';
    } else {
      glob += c;
    }
  }
  return Utf8(glob);
}

DesktopChooserResult AskDesktopFileChooser(const DesktopFileRequest& request, DesktopFileAnswer& answer) {
  // Cleared first, so that an early kUnavailable leaves no paths of an earlier question.
  answer = DesktopFileAnswer{};
  if (!IsDisplayOpen()) return DesktopChooserResult::kUnavailable;
  const std::string address = SessionBusAddress();
  if (address.empty()) return DesktopChooserResult::kUnavailable;
  auto conversation = std::make_unique<Conversation>(request, ParentHandle(request.owner));
  const DWORD self = ::GetCurrentThreadId();
  // The conversation is captured by reference, which holds because the join below comes before it
  // leaves scope.
  std::thread worker([&conversation, address, self] { conversation->Run(address, self); });
  // Modal over the owner while the chooser is open.
  HWND top = request.owner != nullptr ? ::GetAncestor(request.owner, GA_ROOT) : nullptr;
  // EnableWindow returns whether the window was disabled before, so this is true only when this
  // call disabled it; an owner that was disabled already stays so afterwards.
  const bool disabled = top != nullptr && ::IsWindowEnabled(top) && !::EnableWindow(top, FALSE);
  bool quit = false;
  int quitCode = 0;
  while (!conversation->Finished()) {
    MSG msg;
    // Zero stands for WM_QUIT. The code is kept and posted again at the end, so that the program's
    // outer loop sees the quit too.
    if (!::GetMessageW(&msg, nullptr, 0, 0)) {
      quit = true;
      quitCode = int(msg.wParam);
      conversation->Abandon();
      break;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  // After this the worker no longer writes, so the answer and the result can be read without a
  // lock.
  worker.join();
  // Messages dispatched in the loop may have destroyed the owner.
  if (disabled && ::IsWindow(top)) ::EnableWindow(top, TRUE);
  if (quit) ::PostQuitMessage(quitCode);
  answer = conversation->Answer();
  // A quit counts as cancelled whatever the conversation ended with.
  return quit ? DesktopChooserResult::kCancelled : conversation->Result();
}
