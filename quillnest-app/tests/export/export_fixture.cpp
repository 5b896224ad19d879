#include "export/export_fixture.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdlib.h>

#include "log/log.hpp"

namespace quillnest::testing {

namespace {

std::mutex g_log_lock;
std::vector<std::string> g_log_lines;

// Keeps the level and the message of each formatted record line.
void capture(std::string_view line) {
  std::lock_guard guard(g_log_lock);
  size_t close = line.find("] ");
  std::string_view message = close == std::string_view::npos ? line : line.substr(close + 2);
  if (message.ends_with('\n')) message.remove_suffix(1);
  std::string level(line.substr(line.find(' ') + 1, 5));
  g_log_lines.push_back(level + "|" + std::string(message));
}

}  // namespace

void ExportTest::SetUp() {
  char pattern[] = "/tmp/quillnest-export-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  home_ = pattern;
  out_dir_ = home_ + "/out";
  setenv("HOME", home_.c_str(), 1);
  setenv("XDG_DATA_HOME", (home_ + "/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home_ + "/config").c_str(), 1);
  log::Filter filter;
  filter.set(std::nullopt, log::Level::Info);
  log::install(std::move(filter), false, capture);
  std::lock_guard guard(g_log_lock);
  g_log_lines.clear();
}

void ExportTest::TearDown() { std::filesystem::remove_all(home_); }

std::string ExportTest::args_json(const Payload& payload) const {
  nlohmann::ordered_json args = {{"path", payload.path},
                                 {"styleId", payload.style_id},
                                 {"pageCss", payload.page_css},
                                 {"styleName", payload.style_name},
                                 {"blocks", nlohmann::ordered_json::array()}};
  for (const std::string& html : payload.blocks) args["blocks"].push_back({{"html", html}});
  if (payload.dir_key == Payload::Dir::Given) args["dir"] = payload.dir ? *payload.dir : out_dir_;
  if (payload.dir_key == Payload::Dir::Null) args["dir"] = nullptr;
  args["theme"] = payload.theme;
  return args.dump();
}

Exported ExportTest::export_ok(const Payload& payload) {
  ipc::Answer answer = invoke(payload);
  EXPECT_TRUE(answer.ok) << answer.body;
  if (!answer.ok) return {};
  auto body = nlohmann::ordered_json::parse(answer.body);
  Exported out{body["path"], body["bytes"], body["warnings"], ""};
  out.text = read_file(out.path);
  return out;
}

std::vector<std::string> ExportTest::log_messages() {
  std::lock_guard guard(g_log_lock);
  return g_log_lines;
}

std::vector<std::string> ExportTest::files_in(const std::string& folder) const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace quillnest::testing
