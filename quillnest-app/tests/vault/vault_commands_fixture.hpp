// A sandboxed workspace with an application to send the vault's commands to.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "documents/document_store.hpp"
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

  // Open documents are real ones, opened and edited through the document
  // commands as the page does.
  void open_note(const std::string& path) {
    ipc::Answer a = call("doc_open", args({{"path", path}}));
    EXPECT_TRUE(a.ok) << path << ": " << a.body;
  }
  // Replaces the whole text of the document open under `path`, unsaved.
  void replace_text(const std::string& path, const std::string& text) {
    std::shared_ptr<OpenDocument> document = open_document(path);
    ASSERT_NE(document, nullptr) << path;
    const std::uint64_t length = document->rope.len_utf16();
    ipc::Answer a = call("doc_edit", "{\"path\":" + json::quote(path) + ",\"edits\":[{\"start\":0,\"end\":" +
                                         std::to_string(length) + ",\"insert\":" + json::quote(text) + "}]}");
    EXPECT_TRUE(a.ok) << path << ": " << a.body;
  }
  void open_edited(const std::string& path, const std::string& unsaved) {
    open_note(path);
    replace_text(path, unsaved);
  }
  // The document open under `path`'s key, or null.
  std::shared_ptr<OpenDocument> open_document(const std::string& path) {
    std::lock_guard guard(store().lock);
    return documents::find_open_document(store(), path);
  }
  // A document is open under `path`, saves to `path` and holds `text`.
  void expect_open(const std::string& path, const std::string& text) {
    std::shared_ptr<OpenDocument> document = open_document(path);
    ASSERT_NE(document, nullptr) << path;
    EXPECT_EQ(document->path.value_or(""), path);
    EXPECT_EQ(document->doc.text, text) << path;
  }
  std::string ws(const std::string& rel) const { return root + "/" + rel; }

  quillnest::testing::TestApp app;
  std::string root;
};

}  // namespace quillnest::vault::testing
