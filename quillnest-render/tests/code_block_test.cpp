#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "highlight.hpp"

namespace quillnest::render {
namespace {

const SyntaxSet& syntaxes() { return *load_syntax_set(); }

TEST(HighlightCodeBlockTest, NonCodeBlockHtmlComesBackByteForByte) {
  const std::string cases[] = {
      "<p>Hello &amp; <em>world</em></p>\n",
      "<pre><code",                                        // no end of the opening tag
      "<pre><code class=\"language-css\">a</code></pre>x",  // text after the closing tags
      "<pre><code>a</code></pre>\n<p>b</p>",
      "<pre><code>no closing tags",
      "<pre>\n<code>a</code></pre>",
      "",
  };
  for (const std::string& html : cases)
    EXPECT_EQ(highlight_code_block(syntaxes(), html), html) << html;
}

TEST(HighlightCodeBlockTest, ClassValueFollowsTheLanguageToken) {
  struct Case {
    std::string html;
    std::string prefix;
  };
  const Case cases[] = {
      {"<pre><code class=\"language-css\">a { color: red; }\n</code></pre>\n",
       "<pre class=\"language-css code-block\"><code><span class=\"tok-source tok-css\">"},
      {"<pre><code class=\"language-nosuchlang\">x\n</code></pre>\n",
       "<pre class=\"language-nosuchlang code-block\"><code><span class=\"tok-text tok-plain\">x\n"},
      {"<pre><code>x\n</code></pre>\n", "<pre class=\"code-block\"><code><span class=\"tok-text tok-plain\">x\n"},
      {"<pre><code class=\"language-\">x</code></pre>", "<pre class=\"code-block\"><code>"},
      {"<pre><code class=\"language-PY\">x</code></pre>\u3000\n",
       "<pre class=\"language-PY code-block\"><code><span class=\"tok-source tok-python\">"},
  };
  for (const Case& c : cases) {
    const std::string out = highlight_code_block(syntaxes(), c.html);
    EXPECT_TRUE(out.starts_with(c.prefix)) << out;
    EXPECT_TRUE(out.ends_with("</code></pre>\n")) << out;
  }
}

TEST(HighlightCodeBlockTest, CssComesOutWithClassedSpans) {
  const std::string out =
      highlight_code_block(syntaxes(), "<pre><code class=\"language-css\">a { color: red; }\n</code></pre>\n");
  EXPECT_NE(out.find("<span class=\"tok-entity tok-name tok-tag tok-css\">a</span>"), std::string::npos) << out;
  EXPECT_NE(out.find("tok-support tok-type tok-property-name tok-css\">color</span>"), std::string::npos) << out;
}

TEST(HighlightCodeBlockTest, EscapedCodeIsDecodedOnceAndEscapedAgain) {
  EXPECT_EQ(highlight_code_block(syntaxes(), "<pre><code>&lt;div&gt; &amp;lt; &quot;q&quot; &#39;</code></pre>\n"),
            "<pre class=\"code-block\"><code><span class=\"tok-text tok-plain\">"
            "&lt;div&gt; &amp;lt; &quot;q&quot; &amp;#39;</span></code></pre>\n");
  // The decoded text is what the grammar sees: here a tag.
  const std::string html =
      highlight_code_block(syntaxes(), "<pre><code class=\"language-html\">&lt;div&gt;</code></pre>\n");
  EXPECT_NE(html.find("&lt;</span><span class=\"tok-entity tok-name tok-tag tok-html\">div</span>"), std::string::npos)
      << html;
}

TEST(HighlightCodeBlockTest, CodeThatIsNotUtf8TakesThePlainForm) {
  EXPECT_EQ(highlight_code_block(syntaxes(), "<pre><code class=\"language-c\">a\xff&lt;</code></pre>"),
            "<pre><code>a\xff&lt;</code></pre>\n");
}

// The plain form stands in for code whose highlighting waits: it is what the
// highlighter itself writes with no time at all, made without a grammar.
TEST(HighlightCodeBlockTest, PlainFormIsTheHighlightersWithNoTimeLeft) {
  const char* const blocks[] = {
      "<pre><code class=\"language-python\">def f(x):\n    return x &lt; 2\n</code></pre>\n",
      "<pre><code class=\"language-cpp\">int main() {}\n\n// two\n</code></pre>\n",
      "<pre><code class=\"language-nosuchlang\">a &amp; b\n</code></pre>\n",
      "<pre><code>no language\n</code></pre>\n",
      "<pre><code class=\"language-js\"></code></pre>\n",
      "<pre><code class=\"language-c\">a\xff&lt;</code></pre>",
      "<p>not code</p>\n",
  };
  for (const char* html : blocks)
    EXPECT_EQ(plain_code_block(syntaxes(), html), highlight_code_block(syntaxes(), html, std::chrono::nanoseconds::zero()))
        << html;
}

TEST(HighlightCodeBlockTest, ThreadsSharingTheSetsGetTheSameHtml) {
  const std::string html =
      "<pre><code class=\"language-markdown\"># T\n\n```python\ndef f(x):\n    return x\n```\n</code></pre>\n";
  const std::string expected = highlight_code_block(syntaxes(), html);
  std::vector<std::string> results(4);
  std::vector<std::thread> threads;
  for (auto& result : results)
    threads.emplace_back([&] {
      for (int i = 0; i < 20; ++i)
        result = highlight_code_block(*load_syntax_set(), html);
    });
  for (auto& t : threads)
    t.join();
  for (const auto& result : results)
    EXPECT_EQ(result, expected);
  EXPECT_EQ(load_syntax_set().get(), load_syntax_set().get());
}

}  // namespace
}  // namespace quillnest::render
