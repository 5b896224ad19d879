#include "ipc/app_builtins.hpp"

#include "json/json.hpp"

namespace quillnest::ipc {

bool run_app_builtin(App& app, Request& request) {
  const std::string& c = request.command;
  const config::AppConfig& cfg = app.config;
  if (c == "plugin:app|version") {
    request.responder.resolve(json::quote(cfg.version));
  } else if (c == "plugin:app|name") {
    request.responder.resolve(json::quote(cfg.product_name));
  } else if (c == "plugin:app|identifier") {
    request.responder.resolve(json::quote(cfg.identifier));
  } else if (c == "plugin:app|bundle_type") {
    request.responder.resolve("null");
  } else if (c == "plugin:app|supports_multiple_windows") {
    request.responder.resolve("true");
  } else {
    return false;
  }
  return true;
}

}  // namespace quillnest::ipc
