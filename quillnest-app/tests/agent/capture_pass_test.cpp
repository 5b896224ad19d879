/*
 * Runs capture passes over log files whose ages are set to the second, and checks which files
 * become notes and what is remembered about them. A pass gets a fixed clock, converts the files
 * that are due, records their sizes in the store, saves the store as agent.json and reports the
 * new notes in one event. The tests look at all four results: returned notes, events, the store in
 * memory and the saved file. Several passes in a row share one application, so what an earlier
 * pass recorded decides what a later one does.
 */
#include "agent/capture_pass.hpp"

#include <sys/stat.h>

#include "agent/agent_fixture.hpp"
#include "agent/agent_store_json.hpp"
#include "agent/session_note.hpp"
#include "platform/folders.hpp"
#include "vault/file_io.hpp"

namespace quillnest::agent {
namespace {

using namespace testing;  // the fixture, its log makers and time literals

class CapturePass : public AgentFixture {
 protected:
  // A whole second, so that file times and the clock compare exactly.
  const SystemTime now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());

  // write_log gives the file an age measured from the real clock, so the time is set again
  // relative to the fixed now. A negative before_now puts the file in the future.
  std::string add(const std::string& rel, const std::string& content, std::chrono::seconds before_now) {
    std::string file = write_log(rel, content);
    set_modified(file, now - before_now);
    return file;
  }

  // The clock is a function that returns the same moment throughout the pass, so a slow test run
  // cannot push a file over the age limit.
  std::vector<std::string> pass(SystemTime at) {
    return run_capture_pass(app.app(), root(), [at] { return at; });
  }

  AgentStore& store() { return app.app().state.agent_store->store; }
  std::string store_file() { return *platform::local_app_dir() + "/agent.json"; }

  // Checks the name of each event on the way, so callers only need to compare the bodies.
  std::vector<std::string> event_payloads() {
    std::vector<std::string> out;
    for (const auto& e : app.host().events()) {
      EXPECT_EQ(e.name, "quillnest://agent-captured");
      out.push_back(e.body);
    }
    return out;
  }
};

// A file is due once it has been quiet for 90 seconds: the one of 89 waits, the one of 90 is
// taken. The others each show one more reason to pass a file by, or to record it without a note.
TEST_F(CapturePass, ConvertsGrownQuietFilesAndRecordsTheirSizes) {
  std::string q89 = add(".claude/projects/p/q89.jsonl", claude_log("q", "a", "Eighty-nine"), 89s);
  std::string q90 = add(".claude/projects/p/q90.jsonl", claude_log("q", "a", "Ninety"), 90s);
  std::string future = add(".claude/projects/p/future.jsonl", claude_log("q", "a", "Future"), -5s);
  std::string old = add(".claude/projects/p/old.jsonl", claude_log("q", "a", "History"), 3600s);
  std::string shrunk = add(".claude/projects/p/shrunk.jsonl", claude_log("q", "a", "Shrunk"), 3600s);
  // One message is too few for a note, yet the size is recorded, so the file is not tried again
  // until it grows.
  std::string single =
      add(".claude/projects/p/single.jsonl", R"({"type":"user","message":{"content":"alone"}})", 3600s);
  std::string empty = add(".claude/projects/p/empty.jsonl", "", 3600s);
  std::string codex = add(".codex/sessions/2025/r.jsonl", codex_log("q", "a"), 3600s);
  store().enabled = true;
  // Listed as legacy, this file gets neither a note nor an offset, although it is old enough.
  store().legacy = {old};
  // The recorded size is far above the real one of a few hundred bytes, so the file does not count
  // as grown and the record stays at 10'000.
  store().offsets[shrunk] = 10'000;

  std::vector<std::string> notes = pass(now);
  // The folder's date comes from the log's modified time, not from the time of the pass. It holds
  // for the 90-second log only; the Codex log is an hour old and may belong to the day before, so
  // its date is not checked.
  std::string day = note_time(std::chrono::system_clock::to_time_t(now - 90s)).date;
  EXPECT_EQ(notes.size(), 2u);
  EXPECT_TRUE(notes[0].starts_with("AgentChat/Claude Code/" + day + "/Ninety ")) << notes[0];
  EXPECT_TRUE(notes[1].starts_with("AgentChat/Codex/")) << notes[1];
  EXPECT_EQ(event_payloads(), std::vector<std::string>{R"([")" + notes[0] + R"(",")" + notes[1] + R"("])"});

  auto size_of = [](const std::string& f) {
    struct stat st;
    return ::stat(f.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  };
  const decltype(AgentStore::offsets) expected{
      {q90, size_of(q90)}, {shrunk, 10'000}, {single, size_of(single)}, {codex, size_of(codex)}};
  EXPECT_EQ(store().offsets, expected);
  AgentStore saved = decode_agent_store(read(store_file()));
  EXPECT_EQ(saved.offsets, expected);
  EXPECT_EQ(saved.legacy, std::vector<std::string>{old});

  // A second later the 89-second file is due, and nothing else is.
  std::vector<std::string> later = pass(now + 1s);
  ASSERT_EQ(later.size(), 1u);
  EXPECT_TRUE(later[0].find("/Eighty-nine ") != std::string::npos) << later[0];
  EXPECT_EQ(event_payloads().size(), 2u);
  EXPECT_EQ(store().offsets.count(q89), 1u);
  EXPECT_EQ(store().offsets.count(future), 0u);
  EXPECT_EQ(store().offsets.count(empty), 0u);
  EXPECT_EQ(store().offsets.count(old), 0u);
}

TEST_F(CapturePass, AFileIsTakenAgainOnlyOnceItGrows) {
  std::string file = add(".claude/projects/p/a.jsonl", claude_log("q", "a", "Grows"), 3600s);
  ASSERT_EQ(pass(now).size(), 1u);
  EXPECT_TRUE(pass(now).empty());
  // The new text starts with the old one and is longer, and 100 seconds of quiet is past the
  // limit, so both conditions hold again.
  write(file, claude_log("q", "a", "Grows") + claude_log("more", "answers"));
  set_modified(file, now - 100s);
  std::vector<std::string> notes = pass(now);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(captured_notes().size(), 2u);  // the earlier note stays beside the new one
}

TEST_F(CapturePass, AFileNameThatIsNotUtf8IsRecordedByItsTextAndTakenOnce) {
  add(".claude/projects/p/\xff.jsonl", claude_log("q", "a"), 3600s);
  ASSERT_EQ(pass(now).size(), 1u);
  // The byte that is not UTF-8 is replaced by U+FFFD in the key. The second pass has to look the
  // file up under the same replaced text, or it would convert it again.
  EXPECT_EQ(store().offsets.count(home() + "/.claude/projects/p/\xEF\xBF\xBD.jsonl"), 1u);
  EXPECT_TRUE(pass(now).empty());
}

TEST_F(CapturePass, SavesOnlyWhatChangedOrWhatASaveMissed) {
  std::string file = add(".claude/projects/p/a.jsonl", claude_log("q", "a"), 3600s);
  pass(now);
  ASSERT_TRUE(vault::entry_exists(store_file()));
  // Nothing to do: agent.json is not rewritten.
  ASSERT_EQ(::unlink(store_file().c_str()), 0);
  // With agent.json deleted beforehand, a needless save would show up as the file coming back.
  pass(now);
  EXPECT_FALSE(vault::entry_exists(store_file()));

  // A save that fails is made up by the next pass, even one with nothing to do.
  write(file, claude_log("q", "a") + claude_log("q2", "a2"));
  set_modified(file, now - 100s);
  std::string data = *platform::local_app_dir();
  write(data + ".blocker", "");
  // The folder is moved aside first, since a plain file cannot be renamed over a folder.
  ASSERT_EQ(::rename(data.c_str(), (data + ".away").c_str()), 0);
  ASSERT_EQ(::rename((data + ".blocker").c_str(), data.c_str()), 0);  // a file where the folder goes
  pass(now);
  EXPECT_TRUE(app.app().state.agent_store->unsaved);
  // Removing the blocking file leaves nothing at that path, so the next pass has to create the
  // folder as well as the file.
  ASSERT_EQ(::unlink(data.c_str()), 0);
  pass(now);
  EXPECT_FALSE(app.app().state.agent_store->unsaved);
  EXPECT_EQ(decode_agent_store(read(store_file())).offsets.at(file), store().offsets.at(file));
  std::vector<std::string> warnings;
  // Converted conversations leave INFO lines in the same log, so only the warnings are compared.
  for (const std::string& line : log_lines())
    if (line.starts_with("WARN")) warnings.push_back(line);
  EXPECT_EQ(warnings, std::vector<std::string>{
                          "WARN  quillnest_app_lib::agent] agent.json 目录创建失败: File exists (os error 17)"});
}

TEST_F(CapturePass, WithoutAWorkspaceRootThereIsNoPass) {
  add(".claude/projects/p/a.jsonl", claude_log("q", "a"), 3600s);
  ::unsetenv("HOME");
  // Goes through capture_once, which is not handed a root as pass is, so the missing HOME takes
  // effect.
  capture_once(app.app());
  EXPECT_TRUE(app.host().events().empty());
  EXPECT_TRUE(store().offsets.empty());
  EXPECT_FALSE(vault::entry_exists(store_file()));
}

}  // namespace
}  // namespace quillnest::agent
