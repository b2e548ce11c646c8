// TessarinHtmlRender: draws one HTML page into a picture with WebKitGTK,
// for the bitmap library, which starts it.
//
//   TessarinHtmlRender FILE-URI WIDTH HEIGHT TIME-LIMIT-MS
//   TessarinHtmlRender --page WEB-ADDRESS WIDTH HEIGHT TIME-LIMIT-MS
//
// The page is laid out in an off-screen window of WIDTH x HEIGHT without
// border or scroll bars. Once it has loaded, its visible part is written to
// standard output as the 12-byte header "KHR1" + width + height (32-bit
// little-endian) followed by width x height pixels of red, green and blue.
//
// The second form shows a page of a web server (http or https) whose own
// scripts do not run, laid out at WIDTH x HEIGHT and drawn whole: its
// picture is as tall as the page, HEIGHT at least and kMaxPageHeight at
// most (the header gives its height). After the pixels come its links: "KHL1", their count,
// then for each the rectangle it covers (left, top, right, bottom, 32-bit
// signed, in the picture's pixels), the length of its address and the
// address in UTF-8, resolved against the page. At most kMaxLinks links are
// written, and no address longer than kMaxAddress bytes.
//
// The page is kept to itself: it shows no dialog (alerts, confirmations,
// prompts, file, colour and option choosers, context menus, permission
// questions), opens no window, starts no download, and navigates nowhere
// but the given file and about:blank; media do not play by themselves.
//
// Exit codes: 0 drawn, 2 bad arguments, 3 no display, 4 the page did not
// load (or its process ended), 5 the time limit passed, 6 the snapshot
// failed.
#include <cairo.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum ExitCode { kDrawn = 0, kBadArguments = 2, kNoDisplay = 3, kLoadFailed = 4, kTimedOut = 5, kSnapshotFailed = 6 };

constexpr int kMaxSide = 16384;
constexpr int kMaxLinks = 1024;
constexpr int kMaxPageHeight = 8192;
constexpr int kMaxAddress = 4096;

struct Link {
  int32_t left, top, right, bottom;
  std::string address;
};

struct Render {
  std::string uri;
  int width = 0, height = 0;
  bool webPage = false;
  GMainLoop* loop = nullptr;
  int result = kLoadFailed;
  bool snapshotting = false;
  std::vector<Link> links;
};

// What the page's links cover, gathered in a world of its own (the page's
// scripts, which do not run anyway, could not change what it sees).
constexpr char kLinkScript[] = R"(
(function () {
  var out = [];
  var links = document.links;
  for (var i = 0; i < links.length && out.length < MAX_LINKS; i++) {
    var href = links[i].href;
    if (typeof href !== 'string' || href.length === 0 || href.length > MAX_ADDRESS) continue;
    var rects = links[i].getClientRects();
    for (var j = 0; j < rects.length && out.length < MAX_LINKS; j++) {
      var r = rects[j];
      if (r.width < 1 || r.height < 1) continue;
      out.push([Math.floor(r.left), Math.floor(r.top), Math.ceil(r.right), Math.ceil(r.bottom), href]);
    }
  }
  return out;
})())";

void Finish(Render& r, int result) {
  if (r.result == kLoadFailed || result != kLoadFailed) r.result = result;
  g_main_loop_quit(r.loop);
}

bool WriteAll(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = write(STDOUT_FILENO, p, size);
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
  }
  return true;
}

void PutLE32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}

// The surface's pixels (the page's visible part) as width x height RGB,
// white where the surface is smaller.
bool WritePicture(cairo_surface_t* surface, int width, int height) {
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(image);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(image);
  const uint8_t* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  uint8_t header[12] = {'K', 'H', 'R', '1'};
  PutLE32(header + 4, uint32_t(width));
  PutLE32(header + 8, uint32_t(height));
  bool ok = WriteAll(header, sizeof header);
  std::vector<uint8_t> row(size_t(width) * 3);
  for (int y = 0; y < height && ok; ++y) {
    const auto* src = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
    for (int x = 0; x < width; ++x) {
      row[size_t(x) * 3] = uint8_t(src[x] >> 16);
      row[size_t(x) * 3 + 1] = uint8_t(src[x] >> 8);
      row[size_t(x) * 3 + 2] = uint8_t(src[x]);
    }
    ok = WriteAll(row.data(), row.size());
  }
  cairo_surface_destroy(image);
  return ok;
}

bool WriteLinks(const std::vector<Link>& links) {
  std::vector<uint8_t> out = {'K', 'H', 'L', '1', 0, 0, 0, 0};
  PutLE32(out.data() + 4, uint32_t(links.size()));
  for (const Link& l : links) {
    uint8_t record[20];
    PutLE32(record, uint32_t(l.left));
    PutLE32(record + 4, uint32_t(l.top));
    PutLE32(record + 8, uint32_t(l.right));
    PutLE32(record + 12, uint32_t(l.bottom));
    PutLE32(record + 16, uint32_t(l.address.size()));
    out.insert(out.end(), record, record + sizeof record);
    out.insert(out.end(), l.address.begin(), l.address.end());
  }
  return WriteAll(out.data(), out.size());
}

int32_t IntAt(JSCValue* array, unsigned index) {
  JSCValue* v = jsc_value_object_get_property_at_index(array, index);
  const double d = jsc_value_is_number(v) ? jsc_value_to_double(v) : 0.0;
  g_object_unref(v);
  return d < -kMaxSide ? -kMaxSide : d > 2 * kMaxSide ? 2 * kMaxSide : int32_t(d);
}

// The links the script found: arrays of four numbers and an address.
std::vector<Link> ReadLinks(JSCValue* found) {
  std::vector<Link> links;
  if (found == nullptr || !jsc_value_is_array(found)) return links;
  JSCValue* lengthValue = jsc_value_object_get_property(found, "length");
  const int count = jsc_value_to_int32(lengthValue);
  g_object_unref(lengthValue);
  for (int i = 0; i < count && int(links.size()) < kMaxLinks; ++i) {
    JSCValue* item = jsc_value_object_get_property_at_index(found, unsigned(i));
    if (jsc_value_is_array(item)) {
      Link l{IntAt(item, 0), IntAt(item, 1), IntAt(item, 2), IntAt(item, 3), std::string()};
      JSCValue* address = jsc_value_object_get_property_at_index(item, 4);
      if (jsc_value_is_string(address)) {
        gchar* text = jsc_value_to_string(address);
        l.address = text != nullptr ? text : "";
        g_free(text);
      }
      g_object_unref(address);
      if (!l.address.empty() && l.address.size() <= size_t(kMaxAddress)) links.push_back(std::move(l));
    }
    g_object_unref(item);
  }
  return links;
}

void OnSnapshot(GObject* view, GAsyncResult* result, gpointer data);

void TakeSnapshot(WebKitWebView* view, Render& r) {
  // A web page is drawn whole, for its viewer to scroll.
  webkit_web_view_get_snapshot(view, r.webPage ? WEBKIT_SNAPSHOT_REGION_FULL_DOCUMENT : WEBKIT_SNAPSHOT_REGION_VISIBLE,
                               WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr, OnSnapshot, &r);
}

void OnLinksFound(GObject* view, GAsyncResult* result, gpointer data) {
  auto& r = *static_cast<Render*>(data);
  GError* error = nullptr;
  JSCValue* found = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (error != nullptr) g_error_free(error);
  // A page whose links cannot be read is still shown.
  r.links = ReadLinks(found);
  if (found != nullptr) g_object_unref(found);
  TakeSnapshot(WEBKIT_WEB_VIEW(view), r);
}

void OnSnapshot(GObject* view, GAsyncResult* result, gpointer data) {
  auto& r = *static_cast<Render*>(data);
  GError* error = nullptr;
  cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (surface == nullptr) {
    if (error != nullptr) g_error_free(error);
    Finish(r, kSnapshotFailed);
    return;
  }
  // A web page's picture is as tall as the page, from the view's height up
  // to kMaxPageHeight.
  int height = r.height;
  if (r.webPage && cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE)
    height = std::clamp(cairo_image_surface_get_height(surface), r.height, std::max(r.height, kMaxPageHeight));
  const bool written = WritePicture(surface, r.width, height) && (!r.webPage || WriteLinks(r.links));
  cairo_surface_destroy(surface);
  // The page's scripts and media stop before the view goes.
  webkit_web_view_stop_loading(WEBKIT_WEB_VIEW(view));
  Finish(r, written ? kDrawn : kSnapshotFailed);
}

void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto& r = *static_cast<Render*>(data);
  if (event != WEBKIT_LOAD_FINISHED || r.snapshotting) return;
  r.snapshotting = true;
  if (!r.webPage) {
    TakeSnapshot(view, r);
    return;
  }
  std::string script = kLinkScript;
  for (const auto& [name, value] : {std::pair<std::string, int>{"MAX_LINKS", kMaxLinks}, {"MAX_ADDRESS", kMaxAddress}})
    for (size_t at = script.find(name); at != std::string::npos; at = script.find(name))
      script.replace(at, name.size(), std::to_string(value));
  webkit_web_view_evaluate_javascript(view, script.c_str(), gssize(script.size()), "tessarin-links", nullptr, nullptr,
                                      OnLinksFound, data);
}

gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) {
  auto& r = *static_cast<Render*>(data);
  if (!r.snapshotting) Finish(r, kLoadFailed);
  return TRUE;
}

void OnProcessEnded(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  Finish(*static_cast<Render*>(data), kLoadFailed);
}

gboolean OnTimeLimit(gpointer data) {
  Finish(*static_cast<Render*>(data), kTimedOut);
  return G_SOURCE_REMOVE;
}

// Only the page itself and about:blank may be navigated to; new windows
// and anything that cannot be shown (downloads) are refused.
gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer data) {
  const auto& r = *static_cast<const Render*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const gchar* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (target != nullptr && (r.uri == target || std::strcmp(target, "about:blank") == 0))
        webkit_policy_decision_use(decision);
      else
        webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      if (webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision)))
        webkit_policy_decision_use(decision);
      else
        webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      webkit_policy_decision_ignore(decision);
      return TRUE;
  }
}

// Answers that keep every question of the page unasked.
gboolean Refuse() { return TRUE; }
GtkWidget* NoWindow() { return nullptr; }
gboolean DenyPermission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}
gboolean CancelAuthentication(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer) {
  webkit_authentication_request_cancel(request);
  return TRUE;
}
void CancelDownload(WebKitWebContext*, WebKitDownload* download, gpointer) { webkit_download_cancel(download); }

bool ParseSide(const char* text, int& value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < 1 || v > kMaxSide) return false;
  value = int(v);
  return true;
}

bool IsWebAddress(const char* text) {
  return std::strncmp(text, "https://", 8) == 0 || std::strncmp(text, "http://", 7) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  Render r;
  long limit = 0;
  const int first = argc == 6 && std::strcmp(argv[1], "--page") == 0 ? 2 : 1;
  r.webPage = first == 2;
  if (argc != first + 4 ||
      (r.webPage ? !IsWebAddress(argv[first]) : std::strncmp(argv[first], "file://", 7) != 0) ||
      !ParseSide(argv[first + 1], r.width) || !ParseSide(argv[first + 2], r.height)) {
    std::fprintf(stderr, "usage: %s FILE-URI WIDTH HEIGHT TIME-LIMIT-MS\n", argv[0]);
    std::fprintf(stderr, "       %s --page WEB-ADDRESS WIDTH HEIGHT TIME-LIMIT-MS\n", argv[0]);
    return kBadArguments;
  }
  limit = std::strtol(argv[first + 3], nullptr, 10);
  if (limit < 1) return kBadArguments;
  r.uri = argv[first];

  // The process keeps the C locale; no accessibility bus is looked for.
  g_setenv("NO_AT_BRIDGE", "1", TRUE);
  gtk_disable_setlocale();
  int gtkArgc = 1;
  if (!gtk_init_check(&gtkArgc, &argv)) {
    std::fprintf(stderr, "%s: no display to render on\n", argv[0]);
    return kNoDisplay;
  }

  WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  g_signal_connect(context, "download-started", G_CALLBACK(CancelDownload), nullptr);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_enable_page_cache(settings, FALSE);
  webkit_settings_set_enable_fullscreen(settings, FALSE);
  webkit_settings_set_enable_webaudio(settings, FALSE);
  webkit_settings_set_media_playback_requires_user_gesture(settings, TRUE);
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // Another host's page runs no script of its own; only the links are read.
  if (r.webPage) webkit_settings_set_enable_javascript_markup(settings, FALSE);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserStyleSheet* noScrollBars = webkit_user_style_sheet_new(
      "::-webkit-scrollbar { display: none !important; } html, body { scrollbar-width: none !important; }",
      WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
  webkit_user_content_manager_add_style_sheet(content, noScrollBars);
  webkit_user_style_sheet_unref(noScrollBars);

  WebKitWebsitePolicies* policies =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_DENY, nullptr);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings,
                                            "user-content-manager", content, "website-policies", policies,
                                            nullptr));
  g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), &r);
  g_signal_connect(view, "load-failed", G_CALLBACK(OnLoadFailed), &r);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(OnProcessEnded), &r);
  g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), &r);
  g_signal_connect(view, "create", G_CALLBACK(NoWindow), nullptr);
  g_signal_connect(view, "script-dialog", G_CALLBACK(Refuse), nullptr);
  g_signal_connect(view, "context-menu", G_CALLBACK(Refuse), nullptr);
  g_signal_connect(view, "run-file-chooser", G_CALLBACK(Refuse), nullptr);
  g_signal_connect(view, "run-color-chooser", G_CALLBACK(Refuse), nullptr);
  g_signal_connect(view, "show-option-menu", G_CALLBACK(Refuse), nullptr);
  g_signal_connect(view, "show-notification", G_CALLBACK(Refuse), nullptr);
  g_signal_connect(view, "enter-fullscreen", G_CALLBACK(Refuse), nullptr);
  g_signal_connect(view, "permission-request", G_CALLBACK(DenyPermission), nullptr);
  g_signal_connect(view, "authenticate", G_CALLBACK(CancelAuthentication), nullptr);

  // An off-screen window has no frame; it is never mapped on the display.
  GtkWidget* window = gtk_offscreen_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window), r.width, r.height);
  gtk_widget_set_size_request(GTK_WIDGET(view), r.width, r.height);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);

  r.loop = g_main_loop_new(nullptr, FALSE);
  g_timeout_add(guint(limit), OnTimeLimit, &r);
  webkit_web_view_load_uri(view, r.uri.c_str());
  g_main_loop_run(r.loop);
  // The page's processes stay in this group; started as its leader, the
  // renderer takes them with it (a page stuck in a script does not notice
  // that its connection went).
  std::fflush(stdout);
  if (getpgrp() == getpid()) {
    signal(SIGTERM, SIG_IGN);
    kill(0, SIGTERM);
  }
  _exit(r.result);
}
