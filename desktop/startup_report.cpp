#include "startup_report.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace quillnest::desktop::startup_report {

namespace {

struct Conditions {
  const char* ready;
  const char* shown;
};

std::vector<std::pair<const char*, double>>& marks() {
  static auto* list = new std::vector<std::pair<const char*, double>>();
  return *list;
}

std::string native_phases() {
  std::string out;
  char stamp[64];
  for (auto [phase, ms] : marks()) {
    std::snprintf(stamp, sizeof stamp, " %s=%.1f", phase, ms);
    out += stamp;
  }
  return out;
}

// The page's phases on the same clock as the native ones: its time origin
// is the wall-clock start of the navigation.
constexpr const char* kPagePhases = R"js(
await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
const at = (ms) => (performance.timeOrigin + ms).toFixed(1);
const out = ['page=' + at(0)];
const nav = performance.getEntriesByType('navigation')[0];
if (nav) out.push('html=' + at(nav.responseEnd), 'dom-loaded=' + at(nav.domContentLoadedEventEnd));
const fetched = {};
for (const e of performance.getEntriesByType('resource')) {
  const kind = /\.js$/.test(e.name) ? 'scripts' : /\.css$/.test(e.name) ? 'styles' : /\.woff2?$/.test(e.name) ? 'fonts' : 'other';
  fetched[kind] = Math.max(fetched[kind] ?? 0, e.responseEnd);
}
for (const [kind, end] of Object.entries(fetched)) out.push(kind + '-fetched=' + at(end));
for (const m of performance.getEntriesByType('mark'))
  if (m.name.startsWith('startup:')) out.push(m.name.slice(8) + '=' + at(m.startTime));
out.push('frame=' + at(performance.now()));
return out.join(' ');
)js";

// Waits in the page until `condition` holds, polling every 2 ms.
std::string wait_for(const char* condition) {
  return std::string("await new Promise((r) => { const wait = () => ((") + condition +
         ") ? r() : setTimeout(wait, 2)); wait(); });\n";
}

void on_shown(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (!value) {
    g_error_free(error);
    return;
  }
  g_object_unref(value);
  std::printf("shown=%.1f\n", g_get_real_time() / 1000.0);
  std::fflush(stdout);
}

void on_reported(GObject* view, GAsyncResult* result, gpointer data) {
  mark("first-frame");
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  std::string page;
  if (value) {
    char* text = jsc_value_to_string(value);
    page = std::string(" ") + text;
    g_free(text);
    g_object_unref(value);
  } else {
    g_error_free(error);
  }
  std::printf("first-frame%s%s\n", native_phases().c_str(), page.c_str());
  std::fflush(stdout);
  std::string shown = wait_for(static_cast<const Conditions*>(data)->shown) + "return true;";
  webkit_web_view_call_async_javascript_function(WEBKIT_WEB_VIEW(view), shown.c_str(), -1, nullptr, nullptr, nullptr,
                                                 nullptr, on_shown, nullptr);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED) mark("load-committed");
  if (event != WEBKIT_LOAD_FINISHED) return;
  mark("load-finished");
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed), data);
  std::string body = wait_for(static_cast<const Conditions*>(data)->ready) + kPagePhases;
  webkit_web_view_call_async_javascript_function(view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                                 on_reported, data);
}

}  // namespace

bool enabled() {
  static const bool on = std::getenv("QUILLNEST_REPORT_FIRST_FRAME") != nullptr;
  return on;
}

void mark(const char* phase) {
  if (enabled()) marks().emplace_back(phase, g_get_real_time() / 1000.0);
}

void report_first_frame(WebKitWebView* view, const char* ready, const char* shown) {
  if (!enabled()) return;
  auto* conditions = new Conditions{ready, shown};
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), conditions);
}

}  // namespace quillnest::desktop::startup_report
