/*
 * Checks the conversion of one log file into one note: the text, the path, the log line and the
 * refusals. Most tests go through convert, which writes a log with a fixed modified time and hands
 * it to session_to_note with an entry of the source table. The outcome holds either a note path
 * relative to the workspace or an error text, and the tests check the disk as well to see what was
 * created. Later tests place files, folders and links in the way of the note, and the last one
 * opens a note through the application to look at its rendered form.
 */
#include "agent/session_note.hpp"

#include <sys/stat.h>

#include <filesystem>

#include "agent/agent_fixture.hpp"
#include "json/json.hpp"
#include "vault/file_io.hpp"
#include "vault/paths.hpp"

namespace quillnest::agent {
namespace {

using namespace testing;  // the fixture, its log makers and time literals

// Returns a reference into the table itself. An unknown key throws, so a misspelt one fails the
// test instead of converting with the wrong source.
const AgentSource& source(std::string_view key) {
  for (const AgentSource& s : kAgentSources)
    if (s.key == key) return s;
  throw std::logic_error("no source");
}

// 2025-03-05 17:30:00 UTC: the next day at UTC+8.
const SystemTime kLateAfternoon = std::chrono::system_clock::from_time_t(1741195800);

class SessionNote : public AgentFixture {
 protected:
  // The modified time is fixed because the note's folder and file name are made from it. At the
  // default, 17:30 UTC on March 5 becomes 01:30 on March 6, which gives the folder 2025-03-06 and
  // the time 013000.
  NoteOutcome convert(const std::string& rel, const std::string& log, std::string_view key,
                      SystemTime modified = kLateAfternoon) {
    std::string file = write_log(rel, log);
    set_modified(file, modified);
    return session_to_note(file, root(), source(key));
  }
};

TEST_F(SessionNote, TheWorkedExampleGivesExactlyItsNote) {
  // Covers the parts a note can hold: user text, assistant text, a tool call, its result and a
  // title that comes last in the log.
  const std::string log =
      R"({"type":"user","message":{"role":"user","content":"Tidy the parser"}})"
      "\n"
      R"({"type":"assistant","message":{"role":"assistant","content":[{"type":"text","text":"Looking."},)"
      R"({"type":"tool_use","id":"t1","name":"Bash","input":{"command":"ls"}}]}})"
      "\n"
      R"({"type":"user","message":{"role":"user","content":[{"type":"tool_result","tool_use_id":"t1","content":"a\nb"}]}})"
      "\n"
      R"({"type":"assistant","message":{"role":"assistant","content":[{"type":"text","text":"Done."}]}})"
      "\n"
      R"({"type":"ai-title","aiTitle":"Plan: refactor"})"
      "\n";
  NoteOutcome out = convert(".claude/projects/demo/a1.jsonl", log, "claude");
  // The colon of the title becomes a dash, in the file name and in the heading alike.
  ASSERT_EQ(out.note, "AgentChat/Claude Code/2025-03-06/Plan- refactor 013000.md") << out.error;
  // The tool result arrives as a user message but gets no user heading: it is quoted line by line
  // below the call. The assistant text after it opens a new section.
  EXPECT_EQ(read(root() + "/" + *out.note),
            "# Plan- refactor\n\n## 用户\n\nTidy the parser\n\n## Claude\n\nLooking.\n\n▸ Bash: ls\n\n> a\n> b\n\n"
            "## Claude\n\nDone.\n");
  EXPECT_EQ(log_lines(), std::vector<std::string>{"INFO  quillnest_app_lib::agent] 对话收集[claude]: " + home() +
                                                  "/.claude/projects/demo/a1.jsonl → " + root() + "/" + *out.note});
}

TEST_F(SessionNote, OpenClawAndCodexLogsGiveTheirNotes) {
  // One line ends in CR LF and the last has no line end at all; both still count as messages.
  // There is no title, so the note takes the general one.
  const std::string openclaw =
      R"({"type":"session","id":"s1"})"
      "\n"
      R"({"type":"message","message":{"role":"user","content":[{"type":"text","text":"Find the bug"}]}})"
      "\r\n"
      R"({"type":"message","message":{"role":"assistant","content":[{"type":"text","text":"Reading it."},)"
      R"({"type":"toolCall","name":"read","arguments":{"path":"src/a.c"}}]}})"
      "\n"
      R"({"type":"message","message":{"role":"toolResult","content":[{"type":"text","text":"int x;"}]}})"
      "\n"
      R"({"type":"message","message":{"role":"assistant","content":[{"type":"text","text":"Fixed."}]}})";
  NoteOutcome a = convert(".openclaw/agents/main/sessions/s1.jsonl", openclaw, "openclaw");
  ASSERT_EQ(a.note, "AgentChat/OpenClaw/2025-03-06/对话 013000.md") << a.error;
  EXPECT_EQ(read(root() + "/" + *a.note),
            "# 对话\n\n## 用户\n\nFind the bug\n\n## Claude\n\nReading it.\n\n▸ read: src/a.c\n\n> int x;\n\n"
            "## Claude\n\nFixed.\n");

  // The environment block is dropped from the user's message and only the second part is kept. The
  // call's arguments are a string that itself holds JSON and has to be parsed a second time; the
  // summary shows the workdir, not the command list.
  const std::string codex =
      R"({"type":"session_meta","payload":{"id":"x","cwd":"/p"}})"
      "\n"
      R"({"type":"response_item","payload":{"type":"message","role":"user","content":[)"
      R"({"type":"input_text","text":"<environment_context>\n  <cwd>/p</cwd>\n</environment_context>"},)"
      R"({"type":"input_text","text":"Run the tests"}]}})"
      "\n"
      R"({"type":"response_item","payload":{"type":"function_call","name":"shell",)"
      R"("arguments":"{\"command\":[\"cargo\",\"test\"],\"workdir\":\"/p\"}"}})"
      "\n"
      R"({"type":"response_item","payload":{"type":"function_call_output","output":"ok\n2 passed\n"}})"
      "\n"
      R"({"type":"response_item","payload":{"type":"message","role":"assistant","content":[{"type":"output_text","text":"All green."}]}})"
      "\n";
  // Seven hours later is 00:30 UTC on March 6, so the note says 08:30 of that day.
  NoteOutcome b =
      convert(".codex/sessions/2025/03/05/rollout-1.jsonl", codex, "codex", kLateAfternoon + std::chrono::hours(7));
  ASSERT_EQ(b.note, "AgentChat/Codex/2025-03-06/对话 083000.md") << b.error;
  // The call comes before the first assistant message, so it stands below the user's section
  // without a heading of its own. The line end closing the output adds no empty quoted line.
  EXPECT_EQ(read(root() + "/" + *b.note),
            "# 对话\n\n## 用户\n\nRun the tests\n\n▸ shell: /p\n\n> ok\n> 2 passed\n\n## Claude\n\nAll green.\n");
}

TEST_F(SessionNote, DatesAreTakenAtUtcPlusEight) {
  struct Case {
    std::optional<std::time_t> modified;
    std::string date, time;
  };
  // The values sit on either side of a date change: 978278399 is 15:59:59 UTC, the last second of
  // the year at UTC+8, and one second more starts the next. A time before 1970 counts as zero,
  // like a missing one, so -5 gives 08:00:00 and not 07:59:55.
  const Case cases[] = {
      {1741195800, "2025-03-06", "013000"}, {1709136000, "2024-02-29", "000000"},  // a leap day
      {978278399, "2000-12-31", "235959"},  {978278400, "2001-01-01", "000000"},
      {-5, "1970-01-01", "080000"},         {std::nullopt, "1970-01-01", "080000"},
  };
  for (const Case& c : cases) {
    NoteTime t = note_time(c.modified);
    EXPECT_EQ(t.date, c.date) << c.modified.value_or(0);
    EXPECT_EQ(t.time, c.time) << c.modified.value_or(0);
  }
}

TEST_F(SessionNote, FailuresCreateNothing) {
  struct Case {
    std::string content;
    bool as_folder;
    std::string error;  // after the log's path where there is one
  };
  const Case cases[] = {
      {R"({"type":"user","message":{"content":"only one"}})", false, "消息不足，不成篇"},
      {"", false, "消息不足，不成篇"},
      {"\xff\xfe", false, ": stream did not contain valid UTF-8"},
      {"", true, ": Is a directory (os error 21)"},
  };
  // All cases use the same path, so what the case before left there, file or folder, is removed
  // first.
  for (const Case& c : cases) {
    std::string file = home() + "/.claude/projects/x.jsonl";
    (void)vault::remove_tree(file);
    if (c.as_folder)
      make_dir(file);
    else
      write_log(".claude/projects/x.jsonl", c.content);
    NoteOutcome out = session_to_note(file, root(), source("claude"));
    EXPECT_FALSE(out.note);
    // A leading colon marks the reading errors, which are put together from a fixed beginning, the
    // log's path and the system's message. The other errors stand alone.
    EXPECT_EQ(out.error, c.error.starts_with(":") ? "读取转录失败 " + file + c.error : c.error);
    // Not even the workspace root may exist afterwards, so folders must not be made before the log
    // has been read and found long enough.
    EXPECT_FALSE(vault::entry_exists(root())) << c.error;
  }
  NoteOutcome missing = session_to_note(home() + "/gone.jsonl", root(), source("claude"));
  EXPECT_EQ(missing.error, "读取转录失败 " + home() + "/gone.jsonl: No such file or directory (os error 2)");
  // These failures are reported through the outcome only; logging them is not the converter's
  // part.
  EXPECT_TRUE(log_lines().empty());
}

TEST_F(SessionNote, WriteFailuresNameTheirPlace) {
  // A plain file in the place of a parent folder makes creating the note's folder fail, before a
  // name for the note is tried.
  write(path("home/Documents"), "a file where the folders go");
  NoteOutcome folder = convert(".claude/projects/a.jsonl", claude_log("q", "a", "T"), "claude");
  EXPECT_EQ(folder.error, "归档目录创建失败: Not a directory (os error 20)");
  ::unlink(path("home/Documents").c_str());

  // The name T 013000.md is taken by a folder that is not empty, so the note cannot simply replace
  // it.
  make_dir(root() + "/AgentChat/Claude Code/2025-03-06/T 013000.md/inside");
  write(root() + "/AgentChat/Claude Code/2025-03-06/T 013000.md/inside/x", "a folder where the note goes");
  NoteOutcome note = convert(".claude/projects/a.jsonl", claude_log("q", "a", "T"), "claude");
  // The taken name is passed over for the next one.
  EXPECT_EQ(note.note, "AgentChat/Claude Code/2025-03-06/T 013000 2.md") << note.error;
}

TEST_F(SessionNote, NamesAreSharedOnlyByTheSameNote) {
  std::string again = claude_log("q", "a", "Same");
  NoteOutcome first = convert(".claude/projects/one.jsonl", again, "claude");
  // The same log with the same time gives the same text, so the existing note is reused and no
  // numbered copy appears.
  NoteOutcome repeat = convert(".claude/projects/one.jsonl", again, "claude");
  // Another conversation with the same title and second must not replace the first.
  NoteOutcome other = convert(".claude/projects/two.jsonl", claude_log("q2", "a2", "Same"), "claude");
  EXPECT_EQ(first.note, "AgentChat/Claude Code/2025-03-06/Same 013000.md");
  EXPECT_EQ(repeat.note, first.note);
  EXPECT_EQ(other.note, "AgentChat/Claude Code/2025-03-06/Same 013000 2.md");
  // The numbered name sorts first because a blank comes before a dot. The list of two also shows
  // that the repeated conversion left no third file.
  EXPECT_EQ(captured_notes(), (std::vector<std::string>{*other.note, *first.note}));
}

TEST_F(SessionNote, ALinkAtTheNotesNameIsNeverWrittenThrough) {
  write(path("outside.txt"), "precious");
  make_dir(root() + "/AgentChat/Claude Code/2025-03-06");
  symlink(path("outside.txt"), root() + "/AgentChat/Claude Code/2025-03-06/T 013000.md");
  // The link counts as a taken name, just like a foreign file, so the note moves on to the next
  // number and the link's target keeps its text.
  NoteOutcome out = convert(".claude/projects/a.jsonl", claude_log("q", "a", "T"), "claude");
  EXPECT_EQ(out.note, "AgentChat/Claude Code/2025-03-06/T 013000 2.md") << out.error;
  EXPECT_EQ(read(path("outside.txt")), "precious");
}

TEST_F(SessionNote, AFolderOnTheWayThatLinksOutOfTheWorkspaceIsRefused) {
  const std::string folder = root() + "/AgentChat/Claude Code/2025-03-06";
  // Where the link stands, on the way to the note's folder.
  const char* const links[] = {"AgentChat", "AgentChat/Claude Code", "AgentChat/Claude Code/2025-03-06"};
  // The workspace and the outside folder are rebuilt for each position, so a link from the round
  // before cannot cause the refusal.
  for (const char* at : links) {
    (void)vault::remove_tree(root());
    (void)vault::remove_tree(path("outside"));
    make_dir(path("outside"));
    std::string link = root() + "/" + at;
    // The folders above the link have to exist before it can be placed, but the link's own name
    // must still be free.
    make_dir(vault::parent_path(link).value_or(root()));
    ASSERT_EQ(::symlink(path("outside").c_str(), link.c_str()), 0) << at;
    NoteOutcome out = convert(".claude/projects/a.jsonl", claude_log("q", "a", "T"), "claude");
    EXPECT_FALSE(out.note) << at;
    // The error names the note's folder and not the link, so the text is the same for all three
    // positions.
    EXPECT_EQ(out.error, "越权路径: " + folder) << at;
    // The refusal has to come before folders are created, otherwise the dated folder would appear
    // behind the link.
    EXPECT_TRUE(std::filesystem::is_empty(path("outside"))) << at;
  }
  // A link that stays inside the workspace is followed.
  (void)vault::remove_tree(root());
  make_dir(root() + "/chats");
  make_dir(root() + "/AgentChat");
  ASSERT_EQ(::symlink((root() + "/chats").c_str(), (root() + "/AgentChat/Claude Code").c_str()), 0);
  NoteOutcome inside = convert(".claude/projects/a.jsonl", claude_log("q", "a", "T"), "claude");
  // The returned path goes by way of the link, although the file itself lies in the chats folder.
  EXPECT_EQ(inside.note, "AgentChat/Claude Code/2025-03-06/T 013000.md") << inside.error;
  EXPECT_TRUE(vault::entry_exists(root() + "/chats/2025-03-06/T 013000.md"));
  EXPECT_EQ(log_lines().size(), 1u);  // a refusal is not logged
}

TEST_F(SessionNote, AFifoNamedLikeALogIsRefusedWithoutBlocking) {
  make_dir(home() + "/.claude/projects");
  std::string fifo = home() + "/.claude/projects/pipe.jsonl";
  // Nothing ever writes to this pipe, so a plain blocking open for reading would wait forever and
  // hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  NoteOutcome out = session_to_note(fifo, root(), source("claude"));
  EXPECT_EQ(out.error, "读取转录失败 " + fifo + ": Invalid argument (os error 22)");
}

TEST_F(SessionNote, CapturedMarkupRendersInertInThePreview) {
  NoteOutcome out = convert(".claude/projects/x.jsonl",
                            claude_log("<script>alert(1)</script>\n\nSee <img src=x onerror=alert(2)> here",
                                       "<div onclick=\"steal()\">ok</div>"),
                            "claude");
  ASSERT_TRUE(out.note) << out.error;
  // Opens the note by its full path, since the outcome's path is relative to the workspace.
  ipc::Answer opened = app.invoke("doc_open", "{\"path\":" + json::quote(root() + "/" + *out.note) + "}");
  ASSERT_TRUE(opened.ok) << opened.body;
  json::Value payload = json::parse(opened.body);
  std::string html;
  for (const json::Value& block : *payload.find("blocks")->as_array()) html += *block.find("html")->as_string();
  // Shows that there is output to search; with empty html the checks below would pass without
  // proving a thing.
  EXPECT_NE(html.find("See"), std::string::npos) << html;
  // The attribute names are searched without a bracket, so it is not enough to escape the tags and
  // leave their text: onerror and onclick must be gone altogether.
  for (std::string_view active : {"<script", "<img", "onerror", "<div", "onclick"})
    EXPECT_EQ(html.find(active), std::string::npos) << active << " in " << html;
}

}  // namespace
}  // namespace quillnest::agent
