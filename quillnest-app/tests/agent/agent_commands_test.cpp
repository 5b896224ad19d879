#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "agent/agent_fixture.hpp"
#include "agent/agent_store_json.hpp"
#include "json/json.hpp"
#include "platform/folders.hpp"
#include "vault/file_io.hpp"

namespace quillnest::agent {
namespace {

using namespace testing;  // the fixture, its log makers and time literals

const std::string kNoSources =
    R"({"enabled":false,"ready":false,"pending":0,"sources":[{"key":"claude","name":"Claude Code","ready":false,"files":0},)"
    R"({"key":"qoder","name":"Qoder","ready":false,"files":0},{"key":"openclaw","name":"OpenClaw","ready":false,"files":0},)"
    R"({"key":"codex","name":"Codex","ready":false,"files":0}]})";

class AgentCommands : public AgentFixture {
 protected:
  std::string ok(const std::string& command, const std::string& args = "{}") {
    ipc::Answer a = app.invoke(command, args);
    EXPECT_TRUE(a.ok) << command << ": " << a.body;
    return a.body;
  }
  std::string status() { return ok("agent_status"); }
  std::string switch_to(bool on) {
    return ok("agent_set_enabled", on ? R"({"enabled":true})" : R"({"enabled":false})");
  }

  static json::Value field(const std::string& answer, std::string_view key) { return *json::parse(answer).find(key); }
  static std::uint64_t pending(const std::string& answer) {
    return std::get<std::uint64_t>(field(answer, "pending").data);
  }

  AgentStore& store() { return app.app().state.agent_store->store; }
  std::string store_file() { return *platform::local_app_dir() + "/agent.json"; }

  std::vector<std::string> switch_lines() {
    std::vector<std::string> out;
    for (const std::string& line : log_lines())
      if (line.find("对话收集开关") != std::string::npos) out.push_back(line);
    return out;
  }
};

TEST_F(AgentCommands, StatusWithoutSourcesIsTheFixedEmptyReport) {
  EXPECT_EQ(status(), kNoSources);
  // Capture on with history recorded: still nothing pending without a source.
  store().enabled = true;
  store().legacy = {home() + "/.claude/projects/a.jsonl"};
  std::string on = kNoSources;
  on.replace(on.find("false"), 5, "true");
  EXPECT_EQ(status(), on);
}

TEST_F(AgentCommands, StatusShowsEachSourceAndWhatWaits) {
  std::string grown = write_log(".claude/projects/p/grown.jsonl", claude_log("q", "a"));
  std::string same = write_log(".claude/projects/p/same.jsonl", claude_log("q", "a"));
  write_log(".claude/projects/p/empty.jsonl", "");
  std::string shrunk = write_log(".claude/projects/p/shrunk.jsonl", "x");
  write(home() + "/.qoder-cn", "a file where the folder should be");
  make_dir(path("codex-logs/2025"));
  write(path("codex-logs/2025/r.jsonl"), codex_log("q", "a"));
  make_dir(home() + "/.codex");
  symlink(path("codex-logs"), home() + "/.codex/sessions");
  struct stat st;
  ::stat(same.c_str(), &st);
  store().offsets = {{grown, 3}, {same, static_cast<std::uint64_t>(st.st_size)}, {shrunk, 50}};

  // Off: files larger than their record wait (a file without one counts from 0).
  EXPECT_EQ(
      status(),
      R"({"enabled":false,"ready":true,"pending":2,"sources":[{"key":"claude","name":"Claude Code","ready":true,"files":4},)"
      R"({"key":"qoder","name":"Qoder","ready":false,"files":0},{"key":"openclaw","name":"OpenClaw","ready":false,"files":0},)"
      R"({"key":"codex","name":"Codex","ready":true,"files":1}]})");

  // On: the recorded history that still exists waits, each entry on its own.
  store().enabled = true;
  store().legacy = {grown, grown, home() + "/gone.jsonl", path("codex-logs")};
  EXPECT_EQ(pending(status()), 3u);
}

TEST_F(AgentCommands, SwitchingOnRecordsTheHistoryInWalkOrder) {
  std::string a = write_log(".claude/projects/p/a.jsonl", claude_log("q", "a"));
  std::string b = write_log(".claude/projects/p/b.jsonl", claude_log("q", "a"));
  std::string c = write_log(".codex/sessions/c.jsonl", codex_log("q", "a"));
  store().offsets[a] = 1;  // captured before: recorded all the same
  std::string answer = switch_to(true);
  EXPECT_TRUE(std::get<bool>(field(answer, "enabled").data));
  EXPECT_EQ(pending(answer), 3u);
  EXPECT_EQ(answer, status());
  ASSERT_EQ(store().legacy.size(), 3u);
  EXPECT_EQ(store().legacy.back(), c);  // claude's files first, in their listing order
  std::vector<std::string> claude(store().legacy.begin(), store().legacy.end() - 1);
  std::sort(claude.begin(), claude.end());
  EXPECT_EQ(claude, (std::vector<std::string>{a, b}));
  EXPECT_TRUE(app.app().state.capture_switch.on());
  AgentStore saved = decode_agent_store(read(store_file()));
  EXPECT_TRUE(saved.enabled);
  EXPECT_EQ(saved.legacy, store().legacy);
  EXPECT_EQ(switch_lines(), std::vector<std::string>{"INFO  quillnest_app_lib::agent] 对话收集开关: true"});

  // The same value again: nothing written, logged or woken.
  ASSERT_EQ(::unlink(store_file().c_str()), 0);
  EXPECT_EQ(switch_to(true), answer);
  EXPECT_FALSE(vault::entry_exists(store_file()));
  EXPECT_EQ(switch_lines().size(), 1u);

  // Off keeps history and sizes; on again with history still recorded lists nothing anew.
  std::vector<std::string> legacy = store().legacy;
  std::string off = switch_to(false);
  EXPECT_FALSE(app.app().state.capture_switch.on());
  EXPECT_EQ(store().legacy, legacy);
  EXPECT_EQ(store().offsets.size(), 1u);
  EXPECT_EQ(pending(off), 3u);  // off: all three hold bytes not captured
  write_log(".claude/projects/p/d.jsonl", claude_log("q", "a"));
  switch_to(true);
  EXPECT_EQ(store().legacy, legacy);
  EXPECT_EQ(switch_lines(), (std::vector<std::string>{"INFO  quillnest_app_lib::agent] 对话收集开关: true",
                                                      "INFO  quillnest_app_lib::agent] 对话收集开关: false",
                                                      "INFO  quillnest_app_lib::agent] 对话收集开关: true"}));
}

TEST_F(AgentCommands, SwitchingOnWithoutSourcesRecordsNothing) {
  std::string answer = switch_to(true);
  std::string expected = kNoSources;
  expected.replace(expected.find("false"), 5, "true");
  EXPECT_EQ(answer, expected);
  EXPECT_TRUE(store().legacy.empty());
}

TEST_F(AgentCommands, TheSwitchRefusesAMissingOrWrongArgument) {
  struct Case {
    std::string args, error;
  };
  const Case cases[] = {
      {"{}",
       "invalid args `enabled` for command `agent_set_enabled`: command agent_set_enabled missing required key enabled"},
      {R"({"enabled":"yes"})",
       "invalid args `enabled` for command `agent_set_enabled`: invalid type: string \"yes\", expected a boolean"},
  };
  for (const Case& c : cases) {
    ipc::Answer a = app.invoke("agent_set_enabled", c.args);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.body, c.error);
  }
  EXPECT_FALSE(store().enabled);
  EXPECT_FALSE(vault::entry_exists(store_file()));
}

TEST_F(AgentCommands, HistoryImportConvertsTheBacklogOnce) {
  std::string first = write_log(".claude/projects/p/first.jsonl", claude_log("q", "a", "First"));
  std::string gone = write_log(".claude/projects/p/gone.jsonl", claude_log("q", "a", "Gone"));
  std::string single = write_log(".codex/sessions/single.jsonl", R"({"type":"response_item"})");
  std::string third = write_log(".codex/sessions/third.jsonl", codex_log("q", "a"));
  std::string outside = write_log("elsewhere/x.jsonl", claude_log("q", "a", "Outside"));
  ::unlink(gone.c_str());
  store().legacy = {first, gone, home() + "/.claude/projects", single, third, outside};

  // Two imports at once: one takes the notes, the other finds the backlog empty.
  app.send("agent_import_history", "{}");
  app.send("agent_import_history", "{}");
  app.host().wait_for_answers(2);
  std::vector<std::string> answers;
  for (const auto& d : app.host().deliveries()) {
    EXPECT_TRUE(d.ok) << d.body;
    answers.push_back(d.body);
  }
  ASSERT_EQ(answers.size(), 2u);
  if (answers[0] != "[]") std::swap(answers[0], answers[1]);
  EXPECT_EQ(answers[0], "[]");
  json::Value notes = json::parse(answers[1]);
  std::vector<std::string> paths;
  for (const json::Value& n : *notes.as_array()) paths.push_back(*n.as_string());
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_TRUE(paths[0].starts_with("AgentChat/Claude Code/")) << paths[0];
  EXPECT_NE(paths[0].find("/First "), std::string::npos);
  EXPECT_TRUE(paths[1].starts_with("AgentChat/Codex/")) << paths[1];
  EXPECT_TRUE(paths[2].starts_with("AgentChat/Claude Code/")) << paths[2];  // outside every source: Claude Code
  EXPECT_TRUE(app.host().events().empty());

  EXPECT_TRUE(store().legacy.empty());
  std::vector<std::string> recorded;
  for (const auto& [key, size] : store().offsets) recorded.push_back(key);
  std::sort(recorded.begin(), recorded.end());
  std::vector<std::string> expected{first, single, third, outside};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(recorded, expected);
  EXPECT_EQ(decode_agent_store(read(store_file())).offsets, store().offsets);
  EXPECT_FALSE(store().enabled);  // the switch is not touched
}

TEST_F(AgentCommands, HistoryImportWritesNothingThroughALinkOutOfTheWorkspace) {
  std::string log = write_log(".claude/projects/p/first.jsonl", claude_log("q", "a", "First"));
  make_dir(path("outside"));
  make_dir(root());
  ASSERT_EQ(::symlink(path("outside").c_str(), (root() + "/AgentChat").c_str()), 0);
  store().legacy = {log};
  EXPECT_EQ(ok("agent_import_history"), "[]");
  EXPECT_TRUE(std::filesystem::is_empty(path("outside")));
}

TEST_F(AgentCommands, HistoryImportWithoutAWorkspaceRootIsRefused) {
  store().legacy = {"/h/a.jsonl"};
  ::unsetenv("HOME");
  ipc::Answer a = app.invoke("agent_import_history");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.body, "系统目录解析失败: unknown path");
  EXPECT_EQ(store().legacy, std::vector<std::string>{"/h/a.jsonl"});
  EXPECT_FALSE(vault::entry_exists(store_file()));
}

}  // namespace
}  // namespace quillnest::agent
