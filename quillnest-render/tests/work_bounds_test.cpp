#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "code_block.hpp"
#include "highlight.hpp"
#include "html_generator.hpp"
#include "pathological_lines.hpp"
#include "syntax_set.hpp"
#include "text/html_escape.hpp"

namespace quillnest::render {
namespace {

using namespace std::chrono_literals;

struct Highlighted {
  std::string html;
  bool ran_out_of_time = false;
};

// `pause` runs after the first line, to let a budget run out in between.
Highlighted highlight(std::string_view language, std::string_view code, SearchLimits limits = {},
                      const std::function<void()>& pause = {}) {
  const auto syntaxes = load_syntax_set();
  Highlighted out;
  ClassedHtmlGenerator generator(*syntaxes, *syntaxes->find_by_token(language), "tok-", out.html, limits);
  bool first = true;
  for_each_line(code, [&](std::string_view line) {
    generator.feed_line(line);
    if (std::exchange(first, false) && pause)
      pause();
  });
  generator.finish();
  out.ran_out_of_time = generator.ran_out_of_time();
  return out;
}

// The text of the HTML with its tags taken out and its references decoded;
// fails the test on markup that is not ours.
std::string text_of(std::string_view html) {
  std::string text;
  int depth = 0;
  for (std::size_t i = 0; i < html.size();) {
    if (html.substr(i).starts_with("</span>")) {
      --depth;
      i += 7;
    } else if (html.substr(i).starts_with("<span class=\"")) {
      ++depth;
      const std::size_t close = html.find("\">", i);
      EXPECT_NE(close, std::string_view::npos);
      i = close + 2;
    } else if (html[i] == '<' || html[i] == '>' || html[i] == '"') {
      ADD_FAILURE() << "unescaped " << html[i] << " at " << i;
      ++i;
    } else {
      text += html[i++];
    }
    EXPECT_GE(depth, 0);
  }
  EXPECT_EQ(depth, 0) << "unclosed spans";
  return decode_html_entities(text);
}

TEST(WorkBoundsTest, OverlongLineIsPlainAndTheNextLineStartsAfresh) {
  // The long line opens a string that would otherwise swallow the next line.
  const std::string long_line = "var s = \"" + std::string(kMaxHighlightedLineBytes, 'a') + "\n";
  const std::string html = highlight("js", long_line + "var x = 1;\n").html;
  EXPECT_TRUE(html.starts_with("<span class=\"tok-source tok-js\">var s = &quot;aaa")) << html.substr(0, 80);
  EXPECT_NE(html.find("<span class=\"tok-storage tok-type tok-js\">var</span>"), std::string::npos);
  EXPECT_EQ(html.find("tok-string"), std::string::npos);
}

TEST(WorkBoundsTest, LineThatRunsOutOfRetriesIsPlainAndTheBlockGoesOn) {
  // A tiny retry limit stands in for a pathological pattern: it costs the
  // line, not the rest of the block.
  const Highlighted out = highlight("js", "var x = \"a\";\nvar y;\n", SearchLimits{.retry_limit_in_match = 1});
  EXPECT_TRUE(out.html.starts_with("<span class=\"tok-source tok-js\">var x = &quot;a&quot;;\n")) << out.html;
  EXPECT_FALSE(out.ran_out_of_time);
}

// Keeps this thread's processor busy for `duration`.
void work_for(std::chrono::nanoseconds duration) {
  auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
  };
  const auto until = now() + duration;
  volatile std::uint64_t sink = 0;
  while (now() < until)
    for (int i = 0; i < 1000; ++i)
      sink = sink + static_cast<std::uint64_t>(i);
}

TEST(WorkBoundsTest, OnceTheBudgetIsSpentTheRestOfTheBlockIsPlain) {
  // The first line opens a comment that the later lines would stay in.
  const std::string code = "int a; /* open\nint b;\nint c; */ int d;\n";
  const Highlighted out = highlight("c", code, SearchLimits{.budget = 20ms}, [] { work_for(40ms); });
  EXPECT_TRUE(out.ran_out_of_time);
  const std::size_t second = out.html.find("int b;");
  ASSERT_NE(second, std::string::npos) << out.html;
  EXPECT_NE(out.html.substr(0, second).find("tok-storage"), std::string::npos) << out.html;
  EXPECT_EQ(out.html.substr(second).find("tok-comment"), std::string::npos) << out.html;
  EXPECT_EQ(out.html.substr(second).find("tok-storage"), std::string::npos) << out.html;
  EXPECT_EQ(text_of(out.html), code);
}

TEST(WorkBoundsTest, WritingTheHtmlStopsAtTheBudgetToo) {
  // Writing a deeply nested line can cost more than tokenizing it. Plain
  // text takes no search, so here only the writer can find the budget spent.
  const auto syntaxes = load_syntax_set();
  const std::string code = testing::repeated("a < b && \"c\"\n", 2'000);
  std::string html;
  ClassedHtmlGenerator generator(*syntaxes, syntaxes->plain_text(), "tok-", html, SearchLimits{.budget = 0ns});
  generator.feed_lines(code);
  generator.finish();
  EXPECT_TRUE(generator.ran_out_of_time());
  std::string plain = "<span class=\"tok-text tok-plain\">";
  text::append_html_escaped(plain, code);
  EXPECT_EQ(html, plain + "</span>");
}

TEST(WorkBoundsTest, WaitingForAProcessorDoesNotSpendTheBudget) {
  // As when other programs keep every core busy: only the block's own work counts.
  const std::string code = "int a; /* open\nint b; */\n";
  const Highlighted out = highlight("c", code, SearchLimits{.budget = 20ms}, [] { std::this_thread::sleep_for(40ms); });
  EXPECT_FALSE(out.ran_out_of_time);
  EXPECT_NE(out.html.find("tok-comment"), std::string::npos) << out.html;
}

TEST(WorkBoundsTest, PathologicalLinesEndWithinTheBudgetLosslessAndEscaped) {
  // Each case would take seconds to minutes of backtracking; a small budget
  // must stop it inside its searches, and every byte must still come back.
  for (const auto& c : testing::pathological_cases()) {
    SCOPED_TRACE(c.name);
    const Highlighted out = highlight(c.language, c.code, SearchLimits{.budget = 5ms});
    EXPECT_EQ(text_of(out.html), c.code);
  }
}

TEST(WorkBoundsTest, PreparingTheGrammarsIsNotChargedToTheBudget) {
  // A syntax set of its own, so that linking the grammars and compiling
  // their patterns (tens of milliseconds) happen inside this one block.
  const SyntaxSet fresh(embedded_syntax_dump());
  const std::string html = highlight_code_block(
      fresh, "<pre><code class=\"language-markdown\"># T\n\n```python\nx = 1\n```\n</code></pre>\n", 5ms);
  EXPECT_NE(html.find("tok-markup tok-heading"), std::string::npos) << html;
  EXPECT_NE(html.find("tok-constant tok-numeric"), std::string::npos) << html;
}

TEST(WorkBoundsTest, BlockThatRunsOutOfTimeIsStillACompleteCodeBlock) {
  const std::string html = highlight_code_block(*load_syntax_set(),
                                                "<pre><code class=\"language-c\">f(((&lt;\nint x;\n</code></pre>\n", 0ns);
  EXPECT_EQ(html,
            "<pre class=\"language-c code-block\"><code><span class=\"tok-source tok-c\">f(((&lt;\nint x;\n</span>"
            "</code></pre>\n");
}

}  // namespace
}  // namespace quillnest::render
