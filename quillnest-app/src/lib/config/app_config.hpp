// The application's configuration, fixed at build time and embedded.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quillnest::config {

struct WindowConfig {
  std::string_view label;
  std::string_view url;
  std::string_view title;
  int width;
  int height;
  int min_width;
  int min_height;
  bool resizable;
  bool decorations;
  bool drag_drop_enabled;
};

struct AppConfig {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  std::string_view package_name;
  std::span<const WindowConfig> app_windows;
  // The content security policy every HTML page is sent with.
  std::string_view content_security_policy;
  // The https origin of the reading-font stylesheet; empty when off.
  std::string_view cdn_origin;
  std::string_view dev_server_url;
  // The built-in commands granted to the main window, sorted by name.
  std::span<const std::string_view> granted_commands;
  std::string_view granted_window;
  // The default window icon: 32 x 32 RGBA, rows top to bottom.
  std::span<const std::uint8_t> window_icon;
};

// The constant configuration of this build.
const AppConfig& build_app_config();

// Whether a built-in command ("plugin:group|command") may be called by the
// page of the window `label`; only pages of the application's own origin
// match a grant.
bool is_granted(const AppConfig& config, std::string_view command, std::string_view label, bool local_origin);

}  // namespace quillnest::config
