#include "modules/program_module.hpp"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace quillnest::modules {

namespace {

std::string program_folder() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof path) return {};
  std::string exe(path, static_cast<size_t>(n));
  size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

bool is_regular_file(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::vector<std::string> module_folders() {
  std::vector<std::string> folders;
  if (std::string beside = program_folder(); !beside.empty()) folders.push_back(beside + "/modules");
#ifdef QUILLNEST_BUILD_MODULE_DIR
  folders.push_back(QUILLNEST_BUILD_MODULE_DIR);
#endif
  return folders;
}

ModuleEntry open_module_entry(const std::vector<std::string>& folders, const std::string& file, const char* symbol) {
  for (const std::string& folder : folders) {
    const std::string path = folder + "/" + file;
    if (!is_regular_file(path)) continue;
    // Bound whole now: a module missing a library fails here, not at a
    // later call. Its symbols stay its own.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return {nullptr, file + " cannot be loaded: " + dlerror()};
    dlerror();
    void* address = dlsym(handle, symbol);
    if (!address) return {nullptr, file + " has no entry point " + symbol};
    return {address, {}};
  }
  return {nullptr, file + " is not installed beside the program"};
}

}  // namespace quillnest::modules
