#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "syntax_set.hpp"
#include "tokenizer.hpp"

namespace quillnest::render {
namespace {

// Every line's tokens as "end:scope scope ...", one line each.
std::string tokenized(const CompiledGrammar& grammar, std::string_view text) {
  Tokenizer tokenizer(grammar);
  std::vector<Token> tokens;
  std::string out;
  while (!text.empty()) {
    const std::size_t feed = text.find('\n');
    const std::string_view line = text.substr(0, feed == std::string_view::npos ? text.size() : feed + 1);
    text.remove_prefix(line.size());
    tokenizer.tokenize_line(line, tokens);
    for (const Token& token : tokens) {
      std::vector<std::string_view> scopes;
      for (const ScopeList* s = token.scopes; s; s = s->parent)
        scopes.push_back(s->scope);
      out += std::to_string(token.end) + ':';
      for (auto it = scopes.rbegin(); it != scopes.rend(); ++it)
        out.append(*it).append(" ");
    }
    out += '\n';
  }
  return out;
}

const CompiledGrammar& grammar_for(const SyntaxSet& syntaxes, std::string_view token) {
  return syntaxes.grammar(*syntaxes.find_by_token(token));
}

constexpr std::string_view kProse = "# Notes\n\nSome *text*, `code` and <b>HTML</b>.\n\n- a list\n\n```\nplain\n```\n";
constexpr std::string_view kJavaScriptFence = "```js\nconst answer = 42; // the answer\n```\n";

// A fresh set in each test: the process-wide one may have linked anything.
TEST(RuleLinkerTest, AnEmbeddedLanguageIsLinkedOnlyOnceANoteReachesIt) {
  const SyntaxSet syntaxes(embedded_syntax_dump());
  const CompiledGrammar& markdown = grammar_for(syntaxes, "md");
  tokenized(markdown, kProse);
  const std::size_t after_prose = markdown.rule_count();
  tokenized(markdown, kProse);
  EXPECT_EQ(markdown.rule_count(), after_prose);
  tokenized(markdown, kJavaScriptFence);
  // About the JavaScript grammar's own rules, which the prose never needed.
  EXPECT_GT(markdown.rule_count() - after_prose, grammar_for(syntaxes, "js").rule_count() / 2);
}

TEST(RuleLinkerTest, TokensDoNotDependOnWhatWasLinkedBefore) {
  const std::string note = std::string(kProse) + std::string(kJavaScriptFence) + "```css\na { color: red }\n```\n";
  const SyntaxSet linked_first(embedded_syntax_dump());
  tokenized(grammar_for(linked_first, "md"), kJavaScriptFence);
  const std::string expected = tokenized(grammar_for(linked_first, "md"), note);
  const SyntaxSet fresh(embedded_syntax_dump());
  EXPECT_EQ(tokenized(grammar_for(fresh, "md"), note), expected);
}

TEST(RuleLinkerTest, ThreadsReachingTheSameEmbeddedLanguageAtOnceAgree) {
  const std::string note = std::string(kProse) + std::string(kJavaScriptFence) +
                           "```python\ndef f(x):\n    return x  # done\n```\n```rust\nfn main() {}\n```\n";
  const SyntaxSet reference(embedded_syntax_dump());
  const std::string expected = tokenized(grammar_for(reference, "md"), note);
  const SyntaxSet shared(embedded_syntax_dump());
  const CompiledGrammar& markdown = grammar_for(shared, "md");
  std::vector<std::string> results(8);
  std::vector<std::thread> threads;
  for (std::string& result : results)
    threads.emplace_back([&] { result = tokenized(markdown, note); });
  for (std::thread& thread : threads)
    thread.join();
  for (const std::string& result : results)
    EXPECT_EQ(result, expected);
}

// Reaching every rule links every grammar each one includes.
TEST(RuleLinkerTest, EveryRuleOfEveryBundledGrammarLinks) {
  const SyntaxSet syntaxes(embedded_syntax_dump());
  for (const auto& syntax : syntaxes.syntaxes()) {
    const CompiledGrammar& grammar = syntaxes.grammar(syntax);
    std::unordered_set<int> seen;
    std::vector<int> pending{grammar.root_rule()};
    for (const Injection& injection : grammar.injections())
      pending.push_back(injection.rule_id);
    while (!pending.empty()) {
      const int id = pending.back();
      pending.pop_back();
      if (!seen.insert(id).second)
        continue;
      const CompiledRule* rule = nullptr;
      ASSERT_NO_THROW(rule = &grammar.rule(id)) << syntax.name;
      pending.insert(pending.end(), rule->patterns.begin(), rule->patterns.end());
      for (const auto* captures : {&rule->captures, &rule->tail_captures})
        for (const CaptureRule& capture : *captures)
          if (capture.retokenize_rule)
            pending.push_back(capture.retokenize_rule);
    }
  }
}

}  // namespace
}  // namespace quillnest::render
