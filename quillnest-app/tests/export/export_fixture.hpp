// A sandboxed home, a captured log and helpers to run doc_export and read
// back what it wrote.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/test_app.hpp"

namespace quillnest::testing {

struct Payload {
  std::string path = "/notes/plan.md";
  std::string style_id = "github";
  std::string page_css;
  std::string style_name = "GitHub";
  std::vector<std::string> blocks;
  enum class Dir { Given, Null, Absent };
  Dir dir_key = Dir::Given;
  std::optional<std::string> dir;  // when given: the fixture's output folder unless set
  nlohmann::ordered_json theme;  // null unless set
};

struct Exported {
  std::string path;
  std::uint64_t bytes;
  std::vector<std::string> warnings;
  std::string text;  // the written file
};

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string args_json(const Payload& payload) const;
  ipc::Answer invoke(const Payload& payload) { return app_.invoke("doc_export", args_json(payload)); }
  // Runs doc_export, expects success and reads the file it names.
  Exported export_ok(const Payload& payload);

  std::vector<std::string> log_messages();
  std::vector<std::string> files_in(const std::string& folder) const;

  std::string home_;     // HOME, XDG_DATA_HOME and XDG_CONFIG_HOME live below it
  std::string out_dir_;  // the default `dir` of a payload (not created)
  TestApp app_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);

}  // namespace quillnest::testing
