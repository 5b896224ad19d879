// Runs in the web processes of the clip views only (their web context loads
// it; the main view's does not). Every request a clip page makes, the main
// document, redirects and sub-resources alike, is judged before it leaves
// the process: no scheme but the web's and the view's own, and no address
// of this machine or its network. Names go on to the clip proxy, which
// judges what they resolve to.
#include <webkit2/webkit-web-extension.h>

#include <string>
#include <vector>

#include "clip/address_rules.hpp"

namespace {

// "address:port" destinations that count as public; only tests name any.
std::vector<std::string> allowed;

// Scheme, host and port of a request; the rest of its address is not
// looked at (nor validated, so an odd path cannot make it fail).
struct Destination {
  std::string scheme, host;
  unsigned port = 0;
};

std::string ascii_lower(const char* text) {
  gchar* lower = g_ascii_strdown(text, -1);
  std::string out = lower;
  g_free(lower);
  return out;
}

bool split(const char* uri, Destination& out) {
  gchar* scheme = uri ? g_uri_parse_scheme(uri) : nullptr;
  if (!scheme) return false;
  out.scheme = ascii_lower(scheme);
  g_free(scheme);
  if (out.scheme != "http" && out.scheme != "https") return true;
  gchar* host = nullptr;
  gint port = -1;
  if (!g_uri_split_network(uri, GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_PARSE_RELAXED), nullptr, &host, &port,
                           nullptr))
    return false;
  out.host = ascii_lower(host ? host : "");
  g_free(host);
  out.port = port > 0 ? static_cast<unsigned>(port) : out.scheme == "https" ? 443 : 80;
  return true;
}

gboolean on_send_request(WebKitWebPage*, WebKitURIRequest* request, WebKitURIResponse*, gpointer) {
  Destination to;
  if (split(webkit_uri_request_get_uri(request), to) &&
      quillnest::clip::clip_request_allowed(to.scheme, to.host, to.port, allowed))
    return FALSE;
  // The destination alone: what the page asked of it may be private to the user.
  g_info("clip page request refused: %s %s", to.scheme.c_str(), to.host.c_str());
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                                 GVariant* data) {
  if (data && g_variant_is_of_type(data, G_VARIANT_TYPE_STRING_ARRAY)) {
    gsize count = 0;
    const gchar** items = g_variant_get_strv(data, &count);
    allowed.assign(items, items + count);
    g_free(items);
  }
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
