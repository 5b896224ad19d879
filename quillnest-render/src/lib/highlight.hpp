#pragma once
// Code highlighting for the preview: the process-wide syntax and theme sets,
// the highlighting of a code block's HTML, and each theme's style sheet.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "syntax_set.hpp"
#include "theme.hpp"

namespace quillnest::render {

// Class prefix of every token class and style sheet selector.
inline constexpr std::string_view kClassPrefix = "tok-";

// Processor time a code block's highlighting may take, its tokenizing and
// the writing of its HTML; the rest of a block that needs more is written
// plain, so that no block holds up the document queue.
inline constexpr std::chrono::milliseconds kDefaultBlockBudget{50};

// The built-in syntax set, loaded by the first caller while later callers
// wait; read-only and shared across threads afterwards.
std::shared_ptr<const SyntaxSet> load_syntax_set();
// The built-in theme set, likewise.
std::shared_ptr<const ThemeSet> load_theme_set();

// The HTML to send for one block: a code block as the Markdown renderer
// writes it comes back highlighted; anything else comes back unchanged.
// Safe to call from many threads at once with one syntax set.
std::string highlight_code_block(const SyntaxSet& syntaxes, std::string_view html,
                                 std::chrono::nanoseconds budget = kDefaultBlockBudget);

// A code block as highlight_code_block frames it, its code plain in its
// grammar's root scope: what the preview shows of code whose highlighting
// waits, so that nothing moves when it comes. Compiles no grammar.
std::string plain_code_block(const SyntaxSet& syntaxes, std::string_view html);

// The style sheet of a theme, by its exact name. Throws std::runtime_error
// "内置主题 {name} 缺失" when the theme set has no such theme.
std::string theme_css(const ThemeSet& themes, std::string_view theme_name);

}  // namespace quillnest::render
