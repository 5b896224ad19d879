#include "agent/transcript.hpp"

#include <gtest/gtest.h>

#include "agent/note_builder.hpp"
#include "agent/transcript_text.hpp"
#include "json/json.hpp"

namespace quillnest::agent {
namespace {

// The note a log gives in a format, and its message count.
struct Converted {
  std::string note;
  std::uint64_t messages;
};

Converted convert(std::string_view log, TranscriptFormat format = TranscriptFormat::Claude) {
  NoteBuilder builder;
  TranscriptSummary summary = read_transcript(log, format, builder);
  return {std::string(builder.finish(note_file_title(summary.title))), summary.messages};
}

std::string user(std::string_view content_json) {
  return R"({"type":"user","message":{"role":"user","content":)" + std::string(content_json) + "}}\n";
}
std::string assistant(std::string_view content_json) {
  return R"({"type":"assistant","message":{"role":"assistant","content":)" + std::string(content_json) + "}}\n";
}
std::string text_part(std::string_view text) { return R"({"type":"text","text":)" + json::quote(text) + "}"; }

TEST(TranscriptText, TruncationAndFileTitles) {
  const std::string forty(40, 'x');
  std::string hundred_twenty_chars;
  for (int i = 0; i < 120; ++i) hundred_twenty_chars += "字";
  struct Case {
    std::string in, truncated, title;
  };
  const Case cases[] = {
      {"  plan  ", "plan", "plan"},
      {"", "", "对话"},
      {"a/b:c", "a/b:c", "a-b-c"},
      {"..x..", "..x..", "x"},
      {".. ..", ".. ..", "对话"},
      {"\"*<>?\\|\x01\x7f\xc2\x80 ", "\"*<>?\\|\x01\x7f\xc2\x80", "---------\xc2\x80"},
      {forty, forty, std::string(30, 'x')},
      // The 30-character cut ends in "x. ": the dot inside the white space stays.
      {std::string(27, 'a') + "x. tail", std::string(27, 'a') + "x. tail", std::string(27, 'a') + "x."},
      {hundred_twenty_chars + "尾", hundred_twenty_chars + "…（截断）", hundred_twenty_chars.substr(0, 90)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(truncate_chars(c.in, kToolSummaryLimit), c.truncated) << c.in;
    EXPECT_EQ(note_file_title(c.in), c.title) << c.in;
  }
  EXPECT_EQ(truncate_chars(std::string(2001, 'r'), kToolResultLimit), std::string(2000, 'r') + "…（截断）");
  EXPECT_EQ(truncate_chars(" " + std::string(2000, 'r') + "\n", kToolResultLimit), std::string(2000, 'r'));
}

TEST(TranscriptText, ToolSummariesTakeTheTellingValue) {
  struct Case {
    std::string_view tool, input, summary;
  };
  const Case cases[] = {
      {"Bash", R"({"description":"list","command":"ls -la\ncd x"})", "ls -la\ncd x"},
      {"Bash", R"({"command":["ls"],"b":"second","a":"first"})", "first"},
      {"Read", R"({"file_path":7,"path":"/p","pattern":"*.c"})", "*.c"},
      {"Grep", R"({"path":"/src","other":"z"})", "/src"},
      {"AskUserQuestion", R"({"questions":[{"question":"Which?"},{"question":"No"}]})", "Which?"},
      {"AskUserQuestion", R"({"questions":[],"z":"fallback"})", "fallback"},
      {"shell", R"({"command":["cargo","test"],"workdir":"/p"})", "/p"},
      // A doubled key counts with its last value.
      {"other", R"({"a":"first","a":1,"b":"second"})", "second"},
      {"other", R"({"n":1})", ""},
      {"Bash", R"("ls")", ""},
  };
  for (const Case& c : cases) {
    json::Value input = json::parse(c.input);
    EXPECT_EQ(tool_input_summary(c.tool, &input), c.summary) << c.tool << " " << c.input;
  }
  EXPECT_EQ(tool_input_summary("Bash", nullptr), "");
  json::Value long_command = json::parse(R"({"command":")" + std::string(130, 'c') + R"("})");
  EXPECT_EQ(tool_input_summary("Bash", &long_command), std::string(120, 'c') + "…（截断）");
}

TEST(TranscriptText, PartsAndToolResults) {
  struct Case {
    std::string_view json;
    std::optional<std::string_view> part;
    std::optional<std::string> result;
  };
  const Case cases[] = {
      {R"("plain")", "plain", "plain"},
      {R"({"type":"text","text":" t "})", " t ", std::nullopt},
      {R"({"type":"text"})", std::nullopt, std::nullopt},
      {R"({"type":"image","text":"x"})", std::nullopt, std::nullopt},
      {R"([{"type":"text","text":"a"},{"type":"image"},{"type":"text","text":"b"}])", std::nullopt, "a\nb"},
      {R"("   ")", "   ", std::nullopt},
      {"12", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    json::Value v = json::parse(c.json);
    EXPECT_EQ(content_part_text(v), c.part) << c.json;
    EXPECT_EQ(tool_result_text(&v), c.result) << c.json;
  }
  EXPECT_EQ(tool_result_text(nullptr), std::nullopt);
}

TEST(Transcript, RenderingRules) {
  struct Case {
    const char* what;
    std::string log;
    std::string note;
    std::uint64_t messages;
    TranscriptFormat format = TranscriptFormat::Claude;
  };
  const std::string tool_use = R"({"type":"tool_use","name":"Bash","input":{"command":"ls"}})";
  const std::string tool_result = R"({"type":"tool_result","content":"out"})";
  const Case cases[] = {
      {"environment context spans go, the sides join",
       user(R"("a<environment_context>x</environment_context>b<environment_context>y</environment_context>c")") +
           assistant(R"("ok")"),
       "# 对话\n\n## 用户\n\nabc\n\n## Claude\n\nok\n", 2},
      {"an unclosed context tag stays", user(R"("a <environment_context> x")") + assistant(R"("ok")"),
       "# 对话\n\n## 用户\n\na <environment_context> x\n\n## Claude\n\nok\n", 2},
      {"line-feed runs shorten to two, CR LF runs do not", user(R"("a\n\n\n\n\nb")") + assistant(R"("c\r\n\r\n\r\nd")"),
       "# 对话\n\n## 用户\n\na\n\nb\n\n## Claude\n\nc\r\n\r\n\r\nd\n", 2},
      {"after a tool call the same role goes on, the other one starts a section",
       user(R"("q")") + assistant("[" + text_part("a") + "," + tool_use + "]") + assistant("[" + text_part("b") + "]") +
           assistant("[" + tool_use + "]") + user(R"("next")"),
       "# 对话\n\n## 用户\n\nq\n\n## Claude\n\na\n\n▸ Bash: ls\n\nb\n\n▸ Bash: ls\n\n## 用户\n\nnext\n", 4},
      {"after a tool result the heading comes again",
       assistant("[" + text_part("a") + "]") + user("[" + tool_result + "]") + assistant("[" + text_part("b") + "]"),
       "# 对话\n\n## Claude\n\na\n\n> out\n\n## Claude\n\nb\n", 2},
      {"empty texts count but add nothing", user(R"("")") + user(R"("")"), "# 对话\n\n", 2},
      {"tool results and images do not count",
       user("[" + tool_result + "]") + user(R"([{"type":"image","source":{}}])") + assistant(R"("a")"),
       "# 对话\n\n\n> out\n\n## 用户\n\n> 📎 图片附件\n\n## Claude\n\na\n", 1},
      {"the last non-blank title names the note",
       user(R"("q")") +
           R"({"type":"ai-title","aiTitle":"First"})"
           "\n" +
           assistant(R"("a")") +
           R"({"type":"ai-title","aiTitle":" Second: <b> "})"
           "\n"
           R"({"type":"ai-title","aiTitle":"  "})",
       "# Second- -b-\n\n## 用户\n\nq\n\n## Claude\n\na\n", 2},
      {"unreadable lines and other records pass by",
       user(R"("q")") + "\n" +
           R"({"type":"user","message":{"content":"x"}} tail)"
           "\n"
           R"([1,2])"
           "\n" +
           R"({"type":"summary","message":{"content":"s"}})"
           "\n" +
           std::string(128, '[') + std::string(128, ']') + "\n" + assistant(R"("a")"),
       "# 对话\n\n## 用户\n\nq\n\n## Claude\n\na\n", 2},
      {"a line nested 127 deep is read",
       R"({"type":"user","message":{"content":"q"},"deep":)" + std::string(126, '[') + std::string(126, ']') + "}\n" +
           assistant(R"("a")"),
       "# 对话\n\n## 用户\n\nq\n\n## Claude\n\na\n", 2},
      {"OpenClaw: string contents are ignored, tool calls and results shown",
       R"({"type":"message","message":{"role":"user","content":"ignored"}})"
       "\n"
       R"({"type":"message","message":{"role":"user","content":[{"type":"text","text":"q"}]}})"
       "\n"
       R"({"type":"message","message":{"role":"assistant","content":[{"type":"toolCall","arguments":{"path":"p"}}]}})"
       "\n"
       R"({"type":"message","message":{"role":"toolResult","content":"r"}})"
       "\n"
       R"({"type":"message","message":{"role":"assistant","content":["a"]}})",
       "# 对话\n\n## 用户\n\nq\n\n▸ 工具: p\n\n> r\n\n## Claude\n\na\n", 2, TranscriptFormat::OpenClaw},
      {"Codex: other roles ignored, blank outputs and broken arguments kept",
       R"({"type":"response_item","payload":{"type":"message","role":"developer","content":[{"text":"rules"}]}})"
       "\n"
       R"({"type":"response_item","payload":{"type":"message","role":"user","content":[{"type":"x","text":"q"},{"text":1}]}})"
       "\n"
       R"({"type":"response_item","payload":{"type":"function_call","name":"shell","arguments":"{broken"}})"
       "\n"
       R"({"type":"response_item","payload":{"type":"function_call_output","output":"  "}})"
       "\n"
       R"({"type":"event_msg","payload":{"type":"message","role":"user","content":[{"text":"dup"}]}})"
       "\n"
       R"({"type":"response_item","payload":{"type":"message","role":"assistant","content":[{"text":"a"}]}})",
       "# 对话\n\n## 用户\n\nq\n\n▸ shell: \n\n> \n\n## Claude\n\na\n", 2, TranscriptFormat::Codex},
  };
  for (const Case& c : cases) {
    Converted got = convert(c.log, c.format);
    EXPECT_EQ(got.note, c.note) << c.what;
    EXPECT_EQ(got.messages, c.messages) << c.what;
  }
}

TEST(Transcript, FormatsFollowTheSourceKey) {
  EXPECT_EQ(transcript_format("claude"), TranscriptFormat::Claude);
  EXPECT_EQ(transcript_format("qoder"), TranscriptFormat::Claude);
  EXPECT_EQ(transcript_format("openclaw"), TranscriptFormat::OpenClaw);
  EXPECT_EQ(transcript_format("codex"), TranscriptFormat::Codex);
}

}  // namespace
}  // namespace quillnest::agent
