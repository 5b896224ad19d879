// Document commands driven through the dispatcher of a windowless
// application, on notes in a fresh temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/json.hpp"
#include "support/test_app.hpp"

namespace quillnest::documents::testing {

class DocumentsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::string write(const std::string& name, const std::string& bytes);  // answers the path
  static std::string read(const std::string& path);

  static std::string path_args(const std::string& path);
  // {"path": ..., "edits": [...]} with each edit {start, end, insert}.
  struct EditSpec {
    std::uint64_t start;
    std::uint64_t end;
    std::string insert;
  };
  static std::string edit_args(const std::string& path, const std::vector<EditSpec>& edits);

  ipc::Answer invoke(const std::string& command, const std::string& args) { return app_.invoke(command, args); }
  // doc_open's answer, parsed; fails the test when it is refused.
  json::Value open(const std::string& path);
  // The text doc_open answers now (from the store when open).
  std::string open_text(const std::string& path);

  quillnest::testing::TestApp app_;

 private:
  std::string dir_;
};

// The page's copy of a document's block list: the list of doc_open's
// answer, patched by each blocks-updated event as the page patches it.
class BlockMirror {
 public:
  explicit BlockMirror(const json::Value& opened);
  void apply(const json::Value& event);
  const json::Array& blocks() const { return blocks_; }

 private:
  json::Array blocks_;
};

// A member of a parsed JSON object (the test fails when it is missing).
const json::Value& member(const json::Value& object, std::string_view key);
std::vector<std::string> keys(const json::Value& object);

}  // namespace quillnest::documents::testing
