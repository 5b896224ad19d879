#include "vault_sandbox.hpp"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "log/log.hpp"
#include "vault/file_io.hpp"
#include "vault/workspace.hpp"

namespace quillnest::vault::testing {

namespace {

std::mutex g_log_lock;
std::vector<std::string> g_log;

void capture_log() {
  log::Filter filter;
  filter.set(std::nullopt, log::Level::Info);
  log::install(std::move(filter), false, [](std::string_view line) {
    // "[time LEVEL target] message\n" -> "LEVEL target] message"
    std::string text(line.substr(line.find(' ') + 1));
    if (!text.empty() && text.back() == '\n') text.pop_back();
    std::lock_guard guard(g_log_lock);
    g_log.push_back(std::move(text));
  });
}

}  // namespace

void VaultSandbox::SetUp() {
  char pattern[] = "/tmp/quillnest-vault-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  dir_ = pattern;
  ::chmod(dir_.c_str(), 0755);  // reachable by the unprivileged user of permission tests
  for (const char* sub : {"home", "data", "config"}) make_dir(path(sub));
  ::setenv("HOME", path("home").c_str(), 1);
  ::setenv("XDG_DATA_HOME", path("data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", path("config").c_str(), 1);
  capture_log();
  std::lock_guard guard(g_log_lock);
  g_log.clear();
}

void VaultSandbox::TearDown() {
  if (!dir_.empty()) {
    ::chmod(dir_.c_str(), 0755);
    (void)remove_tree(dir_);
  }
}

std::string VaultSandbox::config_file() const { return *workspace_config_path(); }

std::string VaultSandbox::use_workspace(const std::string& root) {
  make_dir(root);
  save_workspace_config(root);
  return root;
}

void VaultSandbox::write(const std::string& p, const std::string& contents) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << contents;
  ASSERT_TRUE(out.good()) << p;
}

std::string VaultSandbox::read(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void VaultSandbox::make_dir(const std::string& p) { ASSERT_EQ(make_dirs(p), 0) << p; }

void VaultSandbox::symlink(const std::string& target, const std::string& link) {
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
}

std::vector<std::string> VaultSandbox::log_lines() {
  std::lock_guard guard(g_log_lock);
  return g_log;
}

bool as_unprivileged_user(const std::function<bool()>& check) {
  if (::geteuid() != 0) return check();
  pid_t child = ::fork();
  if (child == 0) {
    bool ok = ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0 && check();
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace quillnest::vault::testing
