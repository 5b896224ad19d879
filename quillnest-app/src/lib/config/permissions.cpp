#include <algorithm>

#include "config/app_config.hpp"

namespace quillnest::config {

bool is_granted(const AppConfig& config, std::string_view command, std::string_view label, bool local_origin) {
  if (!local_origin || label != config.granted_window) return false;
  return std::binary_search(config.granted_commands.begin(), config.granted_commands.end(), command);
}

}  // namespace quillnest::config
