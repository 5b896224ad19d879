// A private home for capture tests: conversation logs below HOME, the
// workspace in its default place, log lines captured, and an application
// without a window.
#pragma once

#include <chrono>
#include <string>

#include "support/test_app.hpp"
#include "vault/vault_sandbox.hpp"

namespace quillnest::agent::testing {

using namespace std::chrono_literals;
using SystemTime = std::chrono::system_clock::time_point;

class AgentFixture : public vault::testing::VaultSandbox {
 protected:
  std::string home() const { return path("home"); }
  // The default workspace root (Documents/quillnest below HOME).
  std::string root() const { return path("home/Documents/quillnest"); }

  // Writes `content` at `rel` below HOME (folders created), modified `age`
  // before now.
  std::string write_log(const std::string& rel, const std::string& content, std::chrono::seconds age = 1h);
  static void set_modified(const std::string& path, SystemTime when);

  // Every file below the workspace's AgentChat folder, relative to the root, sorted.
  std::vector<std::string> captured_notes();

  quillnest::testing::TestApp app;
};

// One conversation of two messages in a source's format.
std::string claude_log(std::string_view question, std::string_view answer, std::string_view title = "");
std::string codex_log(std::string_view question, std::string_view answer);

}  // namespace quillnest::agent::testing
