#include "platform/launcher.hpp"

#include <atomic>

namespace quillnest::platform {

namespace {

class NoLauncher : public Launcher {
 public:
  std::string open_uri(const std::string&) override { return "no desktop to open links with"; }
  bool show_items(const std::vector<std::string>&) override { return false; }
  std::string open_file_with(const std::string&, const std::string&) override {
    return "no desktop to open files with";
  }
};

NoLauncher g_none;
std::atomic<Launcher*> g_launcher{&g_none};

}  // namespace

Launcher& launcher() { return *g_launcher.load(); }
void set_launcher(Launcher* l) { g_launcher.store(l ? l : &g_none); }

}  // namespace quillnest::platform
