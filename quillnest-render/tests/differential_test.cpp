// Our tokenizer against vscode-textmate on the snippet corpus: the same
// grammars must give the same tokens with the same scope stacks.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "syntax_set.hpp"
#include "tokenizer.hpp"

namespace quillnest::render {
namespace {

constexpr std::string_view kSeparator = "=====8<=====\n";

// By design we differ from the reference where it has no bounds or where
// JavaScript and C++ see text differently; the corpus stays clear of these:
// - a line over kMaxHighlightedLineBytes, or one whose search runs out of
//   Oniguruma retries, is plain text and the grammar state starts afresh
//   (the reference tokenizes it however long it takes);
// - "${n:/downcase}" and "${n:/upcase}" in scope names change ASCII letters
//   only (the reference applies Unicode case mapping);
// - offsets are UTF-8 bytes rather than UTF-16 units, so a grammar that
//   matched half of a surrogate pair would split tokens differently.

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> split_snippets(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(kSeparator, start);
    std::string snippet = text.substr(start, at == std::string::npos ? std::string::npos : at - start);
    if (!snippet.empty() && snippet.back() == '\n')
      snippet.pop_back();
    out.push_back(snippet);
    if (at == std::string::npos)
      return out;
    start = at + kSeparator.size();
  }
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find('\n', start);
    out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos)
      return out;
    start = at + 1;
  }
}

std::string joined_scopes(const ScopeList* scopes) {
  std::vector<std::string_view> names;
  for (const ScopeList* s = scopes; s; s = s->parent)
    names.push_back(s->scope);
  std::string out;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (!out.empty())
      out += ' ';
    out += *it;
  }
  return out;
}

// Our tokens of one line as the reference writes them: the line is fed with
// a line feed, and what lies on the line feed itself is left out.
nlohmann::json our_tokens(Tokenizer& tokenizer, const std::string& line) {
  std::vector<Token> tokens;
  tokenizer.tokenize_line(line + "\n", tokens);
  nlohmann::json out = nlohmann::json::array();
  int start = 0;
  for (const Token& token : tokens) {
    const int end = std::min<int>(token.end, static_cast<int>(line.size()));
    if (end > start)
      out.push_back({line.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)),
                     joined_scopes(token.scopes)});
    start = std::max(start, end);
  }
  return out;
}

TEST(DifferentialTest, SameScopeStacksAsReferenceEngineForEverySnippet) {
  const auto reference = nlohmann::json::parse(read_file(QUILLNEST_REFERENCE_TOKENS));
  const SyntaxSet syntaxes(embedded_syntax_dump());
  ASSERT_FALSE(reference.empty());
  std::size_t lines_compared = 0;
  for (const auto& [language, snippets] : reference.items()) {
    SCOPED_TRACE(language);
    const SyntaxDefinition* syntax = nullptr;
    for (const auto& s : syntaxes.syntaxes())
      if (s.name == language)
        syntax = &s;
    ASSERT_NE(syntax, nullptr);
    const auto texts = split_snippets(read_file(std::string(QUILLNEST_SNIPPET_DIR) + "/" + language + ".txt"));
    ASSERT_EQ(texts.size(), snippets.size());
    for (std::size_t s = 0; s < texts.size(); ++s) {
      Tokenizer tokenizer(syntaxes.grammar(*syntax));
      const auto lines = split_lines(texts[s]);
      ASSERT_EQ(lines.size(), snippets[s].size());
      for (std::size_t l = 0; l < lines.size(); ++l) {
        const nlohmann::json ours = our_tokens(tokenizer, lines[l]);
        EXPECT_EQ(ours.dump(1), snippets[s][l].dump(1))
            << language << " snippet " << s << " line " << l << ": " << lines[l];
        ++lines_compared;
      }
    }
  }
  EXPECT_GT(lines_compared, 300u);
}

}  // namespace
}  // namespace quillnest::render
