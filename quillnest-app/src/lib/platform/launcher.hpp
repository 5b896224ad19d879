// Handing things to the desktop: opening links and files, showing a path in
// the file manager. The desktop layer installs the real implementation (GIO,
// never a shell); tests install a recorder.
#pragma once

#include <string>
#include <vector>

namespace quillnest::platform {

class Launcher {
 public:
  virtual ~Launcher() = default;
  // Opens a URI with the user's default handler. Returns an error text, empty on success.
  virtual std::string open_uri(const std::string& uri) = 0;
  // Asks the file manager to show these file URIs selected. False when no file manager answered in time.
  virtual bool show_items(const std::vector<std::string>& uris) = 0;
  // Opens a local file with the default application for `content_type`. Returns an error text, empty on success.
  virtual std::string open_file_with(const std::string& path, const std::string& content_type) = 0;
};

// The process-wide launcher; a do-nothing one until the desktop installs its own.
Launcher& launcher();
void set_launcher(Launcher* launcher);  // not owned; lives for the run

}  // namespace quillnest::platform
