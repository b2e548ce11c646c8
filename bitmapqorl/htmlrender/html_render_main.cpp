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
//
//   TessarinHtmlRender --flash PLAYER-FOLDER PAGE-FOLDER WIDTH HEIGHT TIME-LIMIT-MS
//
// The Flash player's page: page.html of PAGE-FOLDER, which holds the player
// of PLAYER-FOLDER, loaded once and kept for a session of requests. The two
// folders are served under tessarin-flash://local/ and
// tessarin-flash://local/player/ (the player cannot start from file URIs),
// each file by its name, nothing else. Each line read from standard input
// is a frame number, a background colour (RRGGBB, or "-" for the movie's
// own), 1 or 0 (whether the movie tells when its frame shows) and the name
// of a movie file of PAGE-FOLDER; the page shows that movie and says when
// the frame asked for is on screen (the script message "drawn"), or that
// the movie cannot be shown ("failed"). Each answer is 12 bytes:
// "KHR1" + width + height followed by the picture as above, or "KHRF" and
// eight zero bytes; "KHRR" and eight zero bytes says once that the page and
// its player are ready. The session ends at the end of standard input; the
// time limit bounds the page's load.
#include <cairo.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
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
  // The Flash player's session: the page stays and answers requests.
  bool session = false;
  bool ready = false;
  guint limitSource = 0;
  WebKitWebView* view = nullptr;
  std::string playerFolder, pageFolder;
  std::vector<Link> links;
};

constexpr const char kFlashScheme[] = "tessarin-flash";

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

// A session's answer without a picture: "KHRF" (failed) or "KHRR" (ready).
bool WriteSignal(char kind) {
  uint8_t header[12] = {'K', 'H', 'R', uint8_t(kind)};
  return WriteAll(header, sizeof header);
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
  if (r.session) {
    r.snapshotting = false;
    if (!written) Finish(r, kSnapshotFailed);
    return;
  }
  // The page's scripts and media stop before the view goes.
  webkit_web_view_stop_loading(WEBKIT_WEB_VIEW(view));
  Finish(r, written ? kDrawn : kSnapshotFailed);
}

void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto& r = *static_cast<Render*>(data);
  if (r.session || event != WEBKIT_LOAD_FINISHED || r.snapshotting) return;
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
  if (!r.snapshotting && !r.ready) Finish(r, kLoadFailed);
  return TRUE;
}

void OnProcessEnded(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  Finish(*static_cast<Render*>(data), kLoadFailed);
}

gboolean OnTimeLimit(gpointer data) {
  auto& r = *static_cast<Render*>(data);
  r.limitSource = 0;
  Finish(r, kTimedOut);
  return G_SOURCE_REMOVE;
}

// The page's word in a session: "ready" once, then "drawn" or "failed"
// for each request.
void OnPageMessage(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer data) {
  auto& r = *static_cast<Render*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(message);
  if (!jsc_value_is_string(value)) return;
  gchar* text = jsc_value_to_string(value);
  const std::string word = text != nullptr ? text : "";
  g_free(text);
  bool ok = true;
  if (word == "ready" && !r.ready) {
    r.ready = true;
    if (r.limitSource != 0) g_source_remove(r.limitSource);
    r.limitSource = 0;
    ok = WriteSignal('R');
  } else if (word == "drawn" && r.ready && !r.snapshotting) {
    r.snapshotting = true;
    webkit_web_view_get_snapshot(r.view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
                                 OnSnapshot, data);
  } else if (word == "failed" && r.ready) {
    ok = WriteSignal('F');
  } else {
    // Anything else is the page's note, for whoever reads the errors.
    std::fprintf(stderr, "page: %s\n", word.c_str());
  }
  if (!ok) Finish(r, kSnapshotFailed);
}

// A movie's URI as a JavaScript string literal (only the quote, the
// backslash and controls need care; its name is a plain file name).
std::string ScriptString(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\\' || c == '\'') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) continue;
    out += c;
  }
  return out + "'";
}

// A plain file name: no folder, not "." or "..".
bool IsLeafName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos;
}

const char* ContentType(const std::string& name) {
  const size_t dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  if (ext == ".html") return "text/html";
  if (ext == ".js") return "text/javascript";
  if (ext == ".wasm") return "application/wasm";
  if (ext == ".swf") return "application/x-shockwave-flash";
  return "application/octet-stream";
}

// tessarin-flash://local/NAME and tessarin-flash://local/player/NAME: a
// file of the page's folder or of the player's (one origin for both);
// anything else is not found.
void OnSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
  const auto& r = *static_cast<const Render*>(data);
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
  std::string folder, name;
  if (uri != nullptr) {
    const char* host = g_uri_get_host(uri);
    const std::string path = g_uri_get_path(uri);
    if (host != nullptr && std::strcmp(host, "local") == 0) {
      if (path.rfind("/player/", 0) == 0) {
        folder = r.playerFolder;
        name = path.substr(8);
      } else if (!path.empty() && path[0] == '/') {
        folder = r.pageFolder;
        name = path.substr(1);
      }
    }
    g_uri_unref(uri);
  }
  gchar* contents = nullptr;
  gsize length = 0;
  const std::string file = folder + "/" + name;
  if (folder.empty() || !IsLeafName(name) || !g_file_test(file.c_str(), G_FILE_TEST_IS_REGULAR) ||
      !g_file_get_contents(file.c_str(), &contents, &length, nullptr)) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  GInputStream* stream = g_memory_input_stream_new_from_data(contents, gssize(length), g_free);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(length));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, ContentType(name));
  // The type as a header too: the player compiles its code as it arrives
  // only when the response says it is WebAssembly.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", ContentType(name));
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// One request line: "FRAME NAME".
gboolean OnRequest(GIOChannel* channel, GIOCondition condition, gpointer data) {
  auto& r = *static_cast<Render*>(data);
  gchar* line = nullptr;
  gsize length = 0;
  const GIOStatus status =
      (condition & G_IO_IN) != 0 ? g_io_channel_read_line(channel, &line, &length, nullptr, nullptr) : G_IO_STATUS_EOF;
  if (status == G_IO_STATUS_AGAIN) return G_SOURCE_CONTINUE;
  if (status != G_IO_STATUS_NORMAL) {
    // The caller went: the session ends.
    r.result = kDrawn;
    g_main_loop_quit(r.loop);
    return G_SOURCE_REMOVE;
  }
  std::string request(line, length);
  g_free(line);
  while (!request.empty() && (request.back() == '\n' || request.back() == '\r')) request.pop_back();
  // FRAME, then the background as six hex digits or "-", then 1 when the
  // movie says when its frame shows (0: it is taken after the frame's
  // time), then the movie's name.
  char frameText[16] = {}, colour[8] = {}, signalled[2] = {}, name[256] = {};
  int used = 0;
  const bool parsed = std::sscanf(request.c_str(), "%15s %7s %1s %255s%n", frameText, colour, signalled, name, &used) == 4 &&
                      size_t(used) == request.size();
  char* end = nullptr;
  const long frame = std::strtol(frameText, &end, 10);
  const bool hex = std::strlen(colour) == 6 && std::strspn(colour, "0123456789abcdefABCDEF") == 6;
  if (!r.ready || !parsed || end == frameText || *end != '\0' || frame < 0 ||
      (!hex && std::strcmp(colour, "-") != 0) || (signalled[0] != '0' && signalled[0] != '1') || !IsLeafName(name)) {
    if (!WriteSignal('F')) Finish(r, kSnapshotFailed);
    return G_SOURCE_CONTINUE;
  }
  const std::string movie = std::string(kFlashScheme) + "://local/" + name;
  const std::string script = "tessarinShow(" + std::to_string(frame) + ", " +
                             (hex ? "'#" + std::string(colour) + "'" : std::string("null")) + ", " +
                             (signalled[0] == '1' ? "true" : "false") + ", " + ScriptString(movie) + ");";
  webkit_web_view_evaluate_javascript(r.view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  return G_SOURCE_CONTINUE;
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
  if (argc == 7 && std::strcmp(argv[1], "--flash") == 0) {
    r.session = true;
    r.playerFolder = argv[2];
    r.pageFolder = argv[3];
    // The rest reads as the page's own arguments.
    char* program = argv[0];
    argc -= 2;
    argv += 2;
    argv[0] = program;
    argv[1] = const_cast<char*>("file://");
  }
  const int first = argc == 6 && std::strcmp(argv[1], "--page") == 0 ? 2 : 1;
  r.webPage = first == 2;
  if (argc != first + 4 ||
      (r.webPage ? !IsWebAddress(argv[first]) : std::strncmp(argv[first], "file://", 7) != 0) ||
      !ParseSide(argv[first + 1], r.width) || !ParseSide(argv[first + 2], r.height) ||
      (r.session && (r.playerFolder.empty() || r.pageFolder.empty() || r.playerFolder[0] != '/' ||
                     r.pageFolder[0] != '/'))) {
    std::fprintf(stderr, "usage: %s FILE-URI WIDTH HEIGHT TIME-LIMIT-MS\n", argv[0]);
    std::fprintf(stderr, "       %s --page WEB-ADDRESS WIDTH HEIGHT TIME-LIMIT-MS\n", argv[0]);
    std::fprintf(stderr, "       %s --flash PLAYER-FOLDER PAGE-FOLDER WIDTH HEIGHT TIME-LIMIT-MS\n", argv[0]);
    return kBadArguments;
  }
  limit = std::strtol(argv[first + 3], nullptr, 10);
  if (limit < 1) return kBadArguments;
  r.uri = r.session ? std::string(kFlashScheme) + "://local/page.html" : argv[first];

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
  if (r.session) {
    // The player asks for the page's language by its tag; the C locale has none.
    const gchar* const languages[] = {"en-US", nullptr};
    webkit_web_context_set_preferred_languages(context, languages);
  }
  g_signal_connect(context, "download-started", G_CALLBACK(CancelDownload), nullptr);
  if (r.session) {
    webkit_web_context_register_uri_scheme(context, kFlashScheme, OnSchemeRequest, &r, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kFlashScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kFlashScheme);
  }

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
  if (r.session) {
    g_signal_connect(content, "script-message-received::tessarin", G_CALLBACK(OnPageMessage), &r);
    webkit_user_content_manager_register_script_message_handler(content, "tessarin");
  }

  WebKitWebsitePolicies* policies =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_DENY, nullptr);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings,
                                            "user-content-manager", content, "website-policies", policies,
                                            nullptr));
  r.view = view;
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
  r.limitSource = g_timeout_add(guint(limit), OnTimeLimit, &r);
  if (r.session) {
    GIOChannel* requests = g_io_channel_unix_new(STDIN_FILENO);
    g_io_add_watch(requests, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), OnRequest, &r);
    g_io_channel_unref(requests);
  }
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
