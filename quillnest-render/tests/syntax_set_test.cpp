#include <gtest/gtest.h>

#include "highlight.hpp"

namespace quillnest::render {
namespace {

TEST(SyntaxSetTest, PlainTextIsTheFirstDefinition) {
  const auto syntaxes = load_syntax_set();
  EXPECT_EQ(syntaxes->syntaxes().front().display_name, "Plain Text");
  EXPECT_EQ(&syntaxes->plain_text(), &syntaxes->syntaxes().front());
}

TEST(SyntaxSetTest, LooksUpByNameAliasAndExtensionIgnoringCase) {
  const auto syntaxes = load_syntax_set();
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"python", "source.python"}, {"PY", "source.python"},      {"Rust", "source.rust"},
      {"rs", "source.rust"},       {"c++", "source.cpp"},         {"h", "source.c"},
      {"bash", "source.shell"},    {"sh", "source.shell"},        {"md", "text.html.markdown"},
      {"ts", "source.ts"},         {"tsx", "source.tsx"},         {"js", "source.js"},
      {"jsx", "source.js.jsx"},    {"C#", "source.cs"},           {"yml", ""},
      {"nosuchlang", ""},          {"cpp-macro", ""},             {"", ""},
  };
  for (const auto& [token, scope] : cases) {
    const SyntaxDefinition* found = syntaxes->find_by_token(token);
    EXPECT_EQ(found ? found->scope_name : "", scope) << token;
  }
}

TEST(SyntaxSetTest, EveryBundledGrammarLinks) {
  const auto syntaxes = load_syntax_set();
  for (const auto& syntax : syntaxes->syntaxes())
    EXPECT_NO_THROW(syntaxes->grammar(syntax)) << syntax.name;
}

}  // namespace
}  // namespace quillnest::render
