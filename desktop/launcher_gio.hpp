// The desktop's launcher over GIO: handlers through GAppInfo, the file
// manager through org.freedesktop.FileManager1 over GDBus. Never a shell.
#pragma once

#include <string>
#include <vector>

#include "platform/launcher.hpp"

namespace quillnest::desktop {

// How long a file manager may take to answer ShowItems: the event loop
// waits for it.
inline constexpr int kShowItemsTimeoutMs = 1500;

class GioLauncher : public platform::Launcher {
 public:
  std::string open_uri(const std::string& uri) override;
  bool show_items(const std::vector<std::string>& uris) override;
  std::string open_file_with(const std::string& path, const std::string& content_type) override;
};

}  // namespace quillnest::desktop
