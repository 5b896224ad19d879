// The code highlighter as the open documents use it.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "doc/final_html.hpp"
#include "documents/open_document.hpp"
#include "runtime/thread_pool.hpp"

namespace quillnest::documents {

// A block's final HTML with a syntax set (a document's): code highlighted,
// every other block unchanged.
md::BlockHtmlTransform code_highlighter(std::shared_ptr<const render::SyntaxSet> syntaxes);

// The HTML an open answer sends for a code block whose highlighting waits:
// the code plain in the frame the highlighted form has (its language's
// root colours, no token colours), so that nothing moves when it comes.
md::BlockHtmlTransform plain_code(std::shared_ptr<const render::SyntaxSet> syntaxes);

// The code blocks an open answer sent plain, in document order: their ids
// and HTML as rendered, to be highlighted once the answer is out.
using DeferredBlock = std::pair<std::uint64_t, std::string>;
using DeferredCode = std::vector<DeferredBlock>;

// Blocks of a note's top the page shows at once: those starting within this
// many lines of the first listed block, and no more than this many blocks.
inline constexpr std::uint64_t kFirstScreenLines = 200;
inline constexpr std::size_t kFirstScreenBlocks = 100;

// Puts the HTML to send of every listed block that `cache` lacks into it:
// final (made by `highlight`, the blocks side by side as `spread` allows)
// for the blocks of the first screen and every block without code; the code
// blocks further down get `plain` and are given back for later. What the
// cache ends up holding does not depend on how many threads did the work.
DeferredCode highlight_listed_blocks(const md::Document& doc, HtmlCache& cache, const md::BlockHtmlTransform& highlight,
                                     const md::BlockHtmlTransform& plain, const runtime::Spread& spread);

// highlight(html) of each block, side by side as `spread` allows.
std::vector<std::string> highlight_side_by_side(std::span<const DeferredBlock> blocks, const md::BlockHtmlTransform& highlight,
                                                const runtime::Spread& spread);

// The style sheets of the dark and the light theme, made once per run.
const std::string& dark_highlight_css(const render::ThemeSet& themes);
const std::string& light_highlight_css(const render::ThemeSet& themes);

}  // namespace quillnest::documents
