// A sandboxed workspace for the import tests, with the events recorded.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/test_app.hpp"
#include "vault/vault_sandbox.hpp"

namespace quillnest::import::testing {

class ImportTest : public vault::testing::VaultSandbox {
 protected:
  void SetUp() override {
    VaultSandbox::SetUp();
    root = use_workspace(path("ws"));
    make_dir(path("in"));
  }

  // A file of `size` bytes that begins with `head` and is sparse after it.
  std::string sparse(const std::string& name, const std::string& head, off_t size) {
    std::string p = path("in/" + name);
    write(p, head);
    EXPECT_EQ(::truncate(p.c_str(), size), 0);
    return p;
  }
  std::string file(const std::string& name, const std::string& bytes) {
    std::string p = path("in/" + name);
    write(p, bytes);
    return p;
  }
  std::string fifo(const std::string& name) {
    std::string p = path("in/" + name);
    EXPECT_EQ(::mkfifo(p.c_str(), 0644), 0);
    return p;
  }
  std::vector<quillnest::testing::Delivery> events() { return host.events(); }
  // The warning lines of the log so far.
  std::vector<std::string> warnings() {
    std::vector<std::string> out;
    for (const std::string& line : log_lines())
      if (line.starts_with("WARN")) out.push_back(line);
    return out;
  }

  quillnest::testing::RecordingHost host;
  std::string root;
};

}  // namespace quillnest::import::testing
