// A sandboxed workspace with an application to send the vault's commands to.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "fake_documents.hpp"
#include "json/json.hpp"
#include "support/test_app.hpp"
#include "vault_sandbox.hpp"

namespace quillnest::vault::testing {

// A JSON object of string members (a missing value writes null).
inline std::string args(std::initializer_list<std::pair<const char*, std::optional<std::string>>> members) {
  std::string out = "{";
  for (auto& [key, value] : members) {
    if (out.size() > 1) out += ',';
    out += json::quote(key) + ":" + (value ? json::quote(*value) : "null");
  }
  return out + "}";
}

struct Refusal {
  const char* command;
  std::string args;
  std::string text;  // the whole rejection text
};

class VaultCommands : public VaultSandbox {
 protected:
  void SetUp() override {
    VaultSandbox::SetUp();
    use_fake_documents();
    root = use_workspace(path("ws"));
  }

  ipc::Answer call(const std::string& command, const std::string& json_args) { return app.invoke(command, json_args); }
  // The answer of a command that must succeed with a path.
  std::string path_of(const std::string& command, const std::string& json_args) {
    ipc::Answer a = call(command, json_args);
    EXPECT_TRUE(a.ok) << command << " " << json_args << ": " << a.body;
    json::Value v = json::parse(a.ok ? a.body : "\"\"");
    return v.is_string() ? *v.as_string() : "";
  }
  void expect_refusals(std::initializer_list<Refusal> cases) {
    for (const Refusal& c : cases) {
      ipc::Answer a = call(c.command, c.args);
      EXPECT_FALSE(a.ok) << c.command << " " << c.args;
      EXPECT_EQ(a.body, c.text) << c.command << " " << c.args;
    }
  }
  OpenDocuments& store() { return *app.app().state.open_documents; }
  std::string ws(const std::string& rel) const { return root + "/" + rel; }

  quillnest::testing::TestApp app;
  std::string root;
};

}  // namespace quillnest::vault::testing
