// Incremental updates against whole renders of the same text, on documents
// built from block snippets and edited by random batches.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "test_support.hpp"
#include "utf16_reference.hpp"

namespace quillnest::md {
namespace {

// The NUL entry passes its length, 8, because a string built from the bare literal would end at
// the NUL. Several entries leave a fence, comment or tag open on purpose, so that they swallow
// whatever block is put after them.
const std::vector<std::string> kSnippets = {
    "plain paragraph text", "two line\nparagraph", "中文段落，含有标点。", "emoji 😀 text 🎉 end",
    "**bold** and _em_ `code`", "www.example.com and a@b.co", "trailing spaces  ", "ideographic\u3000space",
    "- item one\n- item two", "* star\n* star two", "+ plus", "1. one\n2. two", "3) paren", "10. ten",
    "- [ ] task\n- [x] done", "- loose\n\n- list", "- nested\n  - child\n    text", "-\n  late item",
    "> quote", "> quote\nlazy continuation", "> > nested quote", ">", "> - list in quote",
    "```\ncode\n```", "```js\nlet x = 1;\n```", "~~~\ntilde\n~~~", "```\nunclosed fence", "````\ninner ```\n````",
    "    indented code", "    code\n\n    more code", "\tcode with tab",
    "<div>\nhtml block\n</div>", "<!-- comment -->", "<!-- multi\nline -->", "<script>\nx\n</script>", "<?pi ?>",
    "<!DOCTYPE html>", "<span>inline html</span> text",
    "| a | b |\n|---|---|\n| 1 | 2 |", "| x |\n|:-:|\n| 中 |",
    "Setext\n===", "Sub 中文\n---", "# Heading", "## 中文标题 ##", "***", "___",
    "ref[^1] here", "[^1]: the note", "[^2]: other\n    continued", "see [link] text", "[link]: /url \"t\"",
    "> [q]: /quoted", "- [^3]: in list",
    "cr\rline", "crlf\r\nline", "para\r\n\r\nafter crlf",
    "![alt](img.png \"Title\")", "![a](b.png)",
    "para\n# adjacent heading", "text\n- list interrupts", "> quote\n- list after quote", "<div>",
    "<a href=\"x\">\ntype seven", "- a\n\n  continued para\n\n- b", "1. a\n   - nested\n2. b", "  indented para",
    "   - indented list", " > indented quote", "| a |\n|---|\nrow without pipes", "backslash\\\nnext",
    "***bold italic***", "[^1]:\n    code in footnote", "```\n```", "<!-- unclosed comment", "<pre>\nraw\n\n</pre>",
    "- ```\n  fenced in list\n  ```", "> ```\n> quoted fence", "😀😀😀", "\t- tab list", "Para\n    not code",
    "* [X] upper task", "2. starts at two", "- a\n-\n- c", std::string("nul\0byte", 8), "nbsp\u00a0\u2028 text",
};

// The blank line is listed three times and so is drawn three times in seven. The single line feed
// sets blocks directly against each other, where lazy continuation and interrupted paragraphs
// arise.
const std::vector<std::string> kSeparators = {"\n\n", "\n\n", "\n\n", "\n", "\n\n\n", "\r\n\r\n", "\n  \n"};

// Mostly half constructs: one fence, comment or tag marker put in or taken out can change how
// everything below it is read.
const std::vector<std::string> kFragments = {
    "x", "word ", " ", "\n", "\n\n", "\n\n\n", "- ", "* ", "1. ", "> ", "```", "~~~", "    ", "\t", "#", "# ", "|",
    "| c |", "---", "===", "*", "_", "`", "[^1]", "[link]", "]: /u", "[x]: /y", "中", "文字", "😀", "\r", "\r\n",
    "<!--", "-->", "<div>", "</div>", "<script>", "![i](p.png \"T\")", "\u3000", "\\", "&amp;",
    "- [ ] ", "  ", "\n- ", "\n> ", "\n    ", "<pre>", "</pre>", "1) ", "\n```\n", std::string(1, '\0'), "\u00a0",
};

// Notes full of reference links and footnotes: references of every form,
// definitions at the margin, after paragraphs, in lists and quotes, over
// several lines, twice for one label, and never referred to.
const std::vector<std::string> kDefinitionSnippets = {
    "See [alpha] and [Beta] here.", "A [full link][alpha] and a [collapsed][] one.", "An image ![pic][gamma] inline.",
    "Note[^1] and another[^two].", "Again[^1], then[^three] and[^missing].", "[alpha] [beta] [gamma] [delta]",
    "Text with [multi line] and [ALPHA] refs.", "Plain text without links.", "- item with [beta]\n- item[^two]",
    "> quoted [gamma] and[^1]", "[alpha]: /alpha", "[beta]: </b e> \"Beta title\"", "[gamma]: /g 'single'",
    "[alpha]: /second-alpha", "[Delta]:\n  /delta\n  (paren title)", "[multi\nline]: /multi", "[collapsed]: /c",
    "[^1]: The first note.", "[^two]: Two\n    paragraphs.\n\n    Second.", "[^three]: Third[^1] note.",
    "[unused]: /unused", "- [beta]: /in-list", "> [gamma]: /in-quote", "para\n[alpha]: /not-a-definition",
    "[alpha]: /a\n[beta]: /b\n[gamma]: /c", "`[alpha]: /code`", "```\n[beta]: /fenced\n```", "    [gamma]: /indented",
    "| [alpha] | b |\n|---|---|\n| [^1] | x |", "Text[^two]\n[^two]: lazy", "[^1]:\n    code in note",
    "> [multi\n> line]: /quoted-multi", "[delta] and [^two] again.",
};

// Single brackets, carets and colons make or break a label that is already in the text, and whole
// definitions bring in new ones.
const std::vector<std::string> kDefinitionFragments = {
    "[alpha]", "[beta]", "[gamma]", "[new]", "[^1]", "[^two]", "[^new]", "]: /u", "[new]: /n", "\n[alpha]: /z\n",
    "\n\n[^new]: n\n", "]", "[", "^", ":", " \"t\"", "\n    ", "\n\n", "x",
};

// Notes full of formulas: inline and display, over several lines, in lists,
// quotes, tables, headings and image descriptions, beside code, escapes and
// currency, and edits that open and close them.
const std::vector<std::string> kMathSnippets = {
    "$x$", "Inline $a^2 + b^2 = c^2$ here.", "$$\n\\int_0^1 x^2 \\, dx = \\frac{1}{3}\n$$", "$$E = mc^2$$",
    "costs $5 and $6", "costs $5", "`$` next to $x$", "`$x$` in code", "$a*b*c$ and *em*", "$a_1 + b_1$ _x_",
    "$\\{ x \\}$ \\$5", "$\\left\\{ x \\right.$", "$[x](y)$ [l](u)", "$a < b > c & d$ &amp;",
    "> $$\n> a \\\\ b\n> $$", "- $a$\n- $$b$$", "1. $x\n2. y$", "# $x^2$ heading", "$x$\n===",
    "| $a$ | b |\n|---|---|\n| $c|d$ | `$` |", "$$\n\\begin{aligned} a &= b \\\\ c &= d \\end{aligned}\n$$",
    "$$\na\n\nb\n$$", "before\n$$\nx\n$$\nafter", "```\n$x$\n```", "    $code$", "$x\ny$", "$$$",
    "a $ b $ c $ d", "![$x$](p.png)", "www.x.com/$a$ $b@c.de$", "$x$[^1]", "[$a$]: /u",
};

// The dollar sign is listed twice to be drawn more often, since one of them can pair anew with
// those around it.
const std::vector<std::string> kMathFragments = {
    "$", "$", "$$", "\\$", "$x$", "$$\n", "\n$$", "`", "*", "_", "\\", "\\,", "{", "}", "x", " ", "\n", "\n\n",
};

// kNoteKinds must stay last: it is the number of kinds, used as array size and as modulus when the
// kinds take turns.
enum Notes { kPlain, kDefinitions, kMath, kNoteKinds };

// Draws are reduced by a plain modulo instead of a standard distribution, whose results differ
// between libraries, so a seed replays the same run. Adding, dropping or reordering a draw changes
// everything generated after it.
struct Rng {
  std::mt19937_64 engine;
  // Gives 0 to n - 1, and 0 for n = 0 without touching the engine. That guard does not help pick,
  // which needs a vector with at least one element.
  std::size_t below(std::size_t n) { return n == 0 ? 0 : engine() % n; }
  bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }
  template <class T>
  const T& pick(const std::vector<T>& v) { return v[below(v.size())]; }
};

// Joins random snippets into a note. About one in five of them is drawn from the general list even
// for the special kinds, so that definitions and formulas also stand beside ordinary blocks.
std::string random_document(Rng& rng, Notes kind) {
  std::string text = rng.chance(10) ? "---\ntitle: x\n---\n" : "";
  // One to twelve blocks as a rule, and up to thirty in one note out of five.
  const std::size_t blocks = 1 + rng.below(rng.chance(20) ? 30 : 12);
  for (std::size_t i = 0; i < blocks; ++i) {
    if (i > 0) text += rng.pick(kSeparators);
    // Drawn for plain notes too, where it has no effect: both tests below need a matching kind,
    // and the choice falls through to kSnippets.
    const bool special = rng.chance(80);
    text += special && kind == kDefinitions ? rng.pick(kDefinitionSnippets)
            : special && kind == kMath      ? rng.pick(kMathSnippets)
                                            : rng.pick(kSnippets);
  }
  if (rng.chance(50)) text += "\n";
  return text;
}

// Moves an offset that falls between the halves of a surrogate pair back to the pair's start. In
// "a😀b" the emoji takes units 1 and 2, so 2 becomes 1, while 0 and the length stay as they are.
std::size_t snap(const std::u16string& s, std::size_t at) {
  return (at > 0 && at < s.size() && s[at] >= 0xDC00 && s[at] <= 0xDFFF) ? at - 1 : at;
}

// One edit aimed at a definition: its label renamed or emptied, its line
// removed, or a new one added at a line start.
std::optional<Edit> definition_edit(Rng& rng, const std::string& text) {
  // Byte offsets of every "]:" in the text, whether or not it really ends a label, so an edit may
  // also hit one inside code or a paragraph.
  std::vector<std::size_t> ends;
  for (std::size_t at = text.find("]:"); at != std::string::npos; at = text.find("]:", at + 1)) ends.push_back(at);
  // Edits count UTF-16 units, but the searches here give bytes. Stepping back over UTF-8
  // continuation bytes keeps the prefix from ending inside a character, as could happen when the
  // last byte of a label belongs to a Chinese one.
  const auto units = [&](std::size_t byte) {
    while (byte > 0 && byte < text.size() && (static_cast<unsigned char>(text[byte]) & 0xC0) == 0x80) --byte;
    return test::to_utf16(text.substr(0, byte)).size();
  };
  const int kind = static_cast<int>(rng.below(3));
  // A text without any "]:" can only have a definition added. Offset 0 is a line start even in an
  // empty text, so there is something to pick.
  if (kind == 0 || ends.empty()) {
    std::vector<std::size_t> line_starts = {0};
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') line_starts.push_back(i + 1);
    }
    const std::size_t at = units(rng.pick(line_starts));
    return Edit{rng.pick(std::vector<std::string>{"[alpha]: /added\n", "[^1]: added\n", "[new]: /new\n\n",
                                                  "\n[beta]: /b2\n", "[gamma]: /g \"t\"\n"}),
                at, at};
  }
  const std::size_t end = rng.pick(ends);
  const std::size_t open = text.rfind('[', end);
  // A "]:" without a bracket before it gives no edit, and random_batch goes on to make an ordinary
  // one.
  if (open == std::string::npos) return std::nullopt;
  if (kind == 1) {  // rename: replace the label's last character, or the whole label
    // In "[alpha]:" the bracket is at 0 and end is 6, so from is 1 for the whole label or 5 for
    // its last letter, which z turns into alphz. An empty label takes the first way, because end -
    // 1 would be the opening bracket itself.
    const std::size_t from = rng.chance(50) || end == open + 1 ? open + 1 : end - 1;
    return Edit{rng.pick(std::vector<std::string>{"z", "A", "^", "", "beta", "1"}), units(from), units(end)};
  }
  // The start is sought from the opening bracket and the end from the closing one, so a label
  // written over two lines goes with both of them. The final line feed is removed too, unless the
  // text ends first.
  const std::size_t line_start = text.rfind('\n', open) == std::string::npos ? 0 : text.rfind('\n', open) + 1;
  const std::size_t line_end = std::min(text.size(), text.find('\n', end) == std::string::npos ? text.size()
                                                                                               : text.find('\n', end) + 1);
  return Edit{"", units(line_start), units(line_end)};
}

// Makes the edits for one step, in the form apply_edits accepts: UTF-16 offsets into the text
// before the batch, highest first, without overlap.
std::vector<Edit> random_batch(Rng& rng, const std::string& text, Notes kind) {
  // In notes with definitions, three batches in ten are a single aimed edit. Random cuts would
  // seldom hit a label.
  if (kind == kDefinitions && rng.chance(30)) {
    if (std::optional<Edit> edit = definition_edit(rng, text)) return {*edit};
  }
  const bool special = rng.chance(kind == kMath ? 60 : 50);
  const std::vector<std::string>& fragments = special && kind == kDefinitions ? kDefinitionFragments
                                              : special && kind == kMath      ? kMathFragments
                                                                              : kFragments;
  const std::u16string units = test::to_utf16(text);
  // One edit in most batches, otherwise one to three.
  const std::size_t count = 1 + (rng.chance(25) ? rng.below(3) : 0);
  std::vector<std::size_t> cuts;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = snap(units, rng.below(units.size() + 1));
    std::size_t span = 0;
    // Six edits in ten are pure insertions. The others mostly cover one to six units, and now and
    // then up to 39, enough to take out whole blocks.
    if (rng.chance(40)) span = rng.chance(80) ? 1 + rng.below(6) : rng.below(40);
    cuts.push_back(at);
    cuts.push_back(snap(units, std::min(units.size(), at + span)));
  }
  // Sorted pairs of cuts give a batch of disjoint edits, top edit first.
  std::sort(cuts.begin(), cuts.end(), std::greater<>());
  std::vector<Edit> batch;
  // Neighbours in the sorted list form the edits, whichever draws they came from. Cuts 10, 14 and
  // 12, 20 overlap as drawn, but sort to 20, 14, 12, 10 and give the edits 14 to 20 and 10 to 12.
  for (std::size_t i = 0; i + 1 < cuts.size(); i += 2) {
    std::string insert;
    // An empty span needs an insertion, or the edit would do nothing. A real span is only deleted
    // about half the time.
    if (cuts[i] == cuts[i + 1] || rng.chance(50)) {
      insert = rng.pick(fragments);
      if (rng.chance(20)) insert += rng.pick(fragments);
    }
    batch.push_back(Edit{insert, cuts[i + 1], cuts[i]});
  }
  return batch;
}

// Keeps a failing text on one line and makes its line ends, tabs and NULs visible. Other bytes
// pass through unchanged.
std::string escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c == '\0') out += "\\0";
    else out += c;
  }
  return out;
}

// Each edit is printed as start, end and insertion, whereas the fields of Edit begin with the
// insertion. Mind the order when copying a failure into the known cases.
std::string describe(const std::string& before, const std::vector<Edit>& batch) {
  std::ostringstream out;
  out << "text before: " << escaped(before) << "\nbatch:";
  for (const Edit& e : batch) out << " " << e.start << " " << e.end << " '" << escaped(e.insert) << "'";
  return out.str();
}

// The incremental list must be the whole render's, block for block; an id
// survives only with its HTML; blocks before the window and those after it
// that the region did not absorb are left as they were.
void check_update(const Document& before, const Document& after, const UpdateResult& result,
                  const std::vector<ChangedRange>& ranges, const std::string& context) {
  // The whole render is the yardstick for HTML, positions and lines. Ids are left out here,
  // because a fresh document numbers its blocks from its own start; they are checked against the
  // old document below.
  Document whole;
  render_full(whole, after.text);
  ASSERT_EQ(after.blocks.size(), whole.blocks.size()) << context;
  for (std::size_t i = 0; i < whole.blocks.size(); ++i) {
    const Block& got = after.blocks[i];
    const Block& want = whole.blocks[i];
    ASSERT_EQ(got.html, want.html) << "block " << i << "\n" << context;
    ASSERT_EQ(got.start, want.start) << "block " << i << "\n" << context;
    ASSERT_EQ(got.end, want.end) << "block " << i << "\n" << context;
    ASSERT_EQ(got.line, want.line) << "block " << i << "\n" << context;
  }

  // The pointers lead into before.blocks, which stays unchanged throughout the check.
  std::map<std::uint64_t, const Block*> old_by_id;
  for (const Block& b : before.blocks) old_by_id[b.id] = &b;
  // Ids the old document did not have, in block order. The update must report just these, in the
  // same order, in result.ids.
  std::vector<std::uint64_t> fresh;
  std::set<std::uint64_t> seen;
  for (const Block& b : after.blocks) {
    ASSERT_TRUE(seen.insert(b.id).second) << "duplicate id\n" << context;
    ASSERT_LT(b.id, after.next_id) << context;
    const auto old = old_by_id.find(b.id);
    if (old == old_by_id.end()) {
      fresh.push_back(b.id);
    } else {
      ASSERT_EQ(b.html, old->second->html) << "an id survived a change\n" << context;
    }
  }
  ASSERT_EQ(result.ids, fresh) << context;
  // After a full render no block outside a window is promised to stay, so the checks below do not
  // apply.
  if (result.full) return;

  // One span from the lowest to the highest changed byte of the old text, and the net growth. The
  // ranges 0..1 to 0..0 and 4..4 to 3..6 give the span 0 to 4 and delta -1 + 3 = 2.
  std::uint64_t a = ranges.front().old_start, b = ranges.front().old_end;
  std::int64_t delta = 0;
  for (const ChangedRange& r : ranges) {
    a = std::min(a, r.old_start);
    b = std::max(b, r.old_end);
    delta += static_cast<std::int64_t>(r.new_end - r.new_start) - static_cast<std::int64_t>(r.old_end - r.old_start);
  }
  // The window: the blocks the span touches (a block reaching to the end of
  // its last line) and one neighbour on each side, or the two blocks around
  // the gap the span falls in.
  const std::size_t n = before.blocks.size();
  const auto reach = [&](const Block& blk) {
    const std::size_t brk = before.text.find_first_of("\r\n", blk.end);
    return brk == std::string::npos ? before.text.size() : brk;
  };
  // The loops below find the first block that reaches the span and the first that starts beyond
  // it. If both are the same index, the span touches no block.
  std::size_t first = 0;
  while (first < n && reach(before.blocks[first]) < a) ++first;
  std::size_t past_last = first;
  while (past_last < n && before.blocks[past_last].start <= b) ++past_last;
  std::size_t u;
  std::size_t v;
  if (first < past_last) {
    // With blocks 3 and 4 touched, first is 3 and past_last is 5, which is already the lower
    // neighbour, so the window is 2 to 5, cut off at the ends of the list.
    u = first == 0 ? 0 : first - 1;
    v = std::min(past_last, n - 1);
  } else {
    // Here first is the block below the gap, or n when the change lies under the last block. In an
    // old document without blocks n - 1 wraps to a huge number, and the minimum still gives 0.
    v = std::min(first, n - 1);
    u = v == 0 ? 0 : v - 1;
  }
  // It begins above every paragraph that ends on the line right above it.
  const auto right_above = [&](const Block& above, const Block& below) {
    // A figure counts as a paragraph here, since an image standing alone is written as a
    // paragraph.
    if (!above.html.starts_with("<p>") && !above.html.starts_with("<figure>")) return false;
    const std::string between = before.text.substr(above.end, below.start - above.end);
    std::size_t line_ends = 0;
    for (std::size_t k = 0; k < between.size(); ++k) {
      // A CRLF pair counts once, at its line feed. One line end at most means that no blank line
      // parts the blocks, so the upper paragraph may be read together with the line under it.
      if (between[k] == '\n' || (between[k] == '\r' && (k + 1 == between.size() || between[k + 1] != '\n'))) ++line_ends;
    }
    return line_ends <= 1;
  };
  while (u > 0 && right_above(before.blocks[u - 1], before.blocks[u])) --u;
  // Compares whole blocks, ids included, at the same index.
  for (std::size_t i = 0; i < u; ++i) {
    ASSERT_EQ(after.blocks.at(i), before.blocks[i]) << "a block before the window changed\n" << context;
  }
  // Blocks after the window: the region may have absorbed a few (as many as
  // its extensions allow), the rest are only shifted, in order, at the end.
  const auto tail_kept_from = [&](std::size_t k) {
    // Matches the last len blocks of the new list with the old blocks from k on. Their ids and
    // HTML must be the same and their offsets moved by delta alone.
    const std::size_t len = n - k;
    if (len > after.blocks.size()) return false;
    for (std::size_t j = 0; j < len; ++j) {
      const Block& old = before.blocks[k + j];
      const Block& now = after.blocks[after.blocks.size() - len + j];
      if (now.id != old.id || now.html != old.html || now.start != old.start + delta || now.end != old.end + delta) {
        return false;
      }
    }
    return true;
  };
  // Looks for the first old block from which the whole tail is kept. At n the tail is empty, so
  // the search ends there at the latest.
  std::size_t kept_from = v + 1;
  while (kept_from < n && !tail_kept_from(kept_from)) ++kept_from;
  // With v = 5 and a tail kept from block 9, the region absorbed 9 - 6 = 3 blocks.
  ASSERT_LE(kept_from - std::min(n, v + 1), 8u) << "blocks after the window lost their ids\n" << context;
}

// Cases the random batches once found or could not reach, each checked the
// same way.
TEST(DifferentialFuzz, KnownCasesIncrementalEqualsWholeRender) {
  // Each edit deletes the first of the two line feeds after e. The indented line, code until then,
  // now continues the paragraph, and its text becomes a live footnote reference. The definition it
  // needs stands further down, inside a quote or a list.
  const struct {
    std::string text;
    std::vector<Edit> batch;
  } cases[] = {
      // A footnote reference with white space after "^" matches its
      // definition as the parser normalises it.
      {"e\n\n    [^ 1]\n\n> [^1]: q", {Edit{"", 1, 2}}},
      {"e\n\n    [^\t1 ]\n\n> [^1]: q", {Edit{"", 1, 2}}},
      {"e\n\n    [^  Note]\n\n- [^note]: q", {Edit{"", 1, 2}}},
      {"e\n\n    [^1]\n\n> [^1]: q", {Edit{"", 1, 2}}},
  };
  for (const auto& c : cases) {
    test::OpenText open(c.text);
    // A copy taken before the update, since update_blocks changes open.doc in place.
    const Document before = open.doc;
    auto applied = apply_edits(open.rope, c.batch);
    ASSERT_TRUE(std::holds_alternative<std::vector<ChangedRange>>(applied)) << describe(c.text, c.batch);
    const auto& ranges = std::get<std::vector<ChangedRange>>(applied);
    const UpdateResult result = update_blocks(open.doc, open.rope.to_string(), ranges);
    check_update(before, open.doc, result, ranges, describe(c.text, c.batch));
  }
}

// Each kind of note needs at least one document, or its share of incremental batches cannot exceed
// zero and the test fails, so the value must be 3 or more. Text that is not a number is read as 0.
std::size_t iterations() {
  const char* env = std::getenv("QUILLNEST_FUZZ_ITERATIONS");
  return env != nullptr ? std::strtoull(env, nullptr, 10) : 3000;
}

// Read as decimal, the form in which the test prints it, so a reported seed can be passed back as
// it is. The default is 24301 in that form.
std::uint64_t seed() {
  const char* env = std::getenv("QUILLNEST_FUZZ_SEED");
  return env != nullptr ? std::strtoull(env, nullptr, 10) : 0x5eed;
}

// One document in three is full of definitions and gets edits aimed at
// them, one in three is full of formulas.
TEST(DifferentialFuzz, IncrementalEqualsWholeRender) {
  const std::uint64_t the_seed = seed();
  const std::size_t documents = iterations();
  std::printf("differential fuzz: seed %llu, %zu documents, 6 batches each\n",
              static_cast<unsigned long long>(the_seed), documents);
  Rng rng{std::mt19937_64(the_seed)};
  std::size_t incremental[kNoteKinds] = {};
  std::size_t batches[kNoteKinds] = {};
  for (std::size_t doc_no = 0; doc_no < documents; ++doc_no) {
    const auto kind = static_cast<Notes>(doc_no % kNoteKinds);
    test::OpenText open(random_document(rng, kind));
    // Each step edits the document the last one left, so a mistake that an update leaves in the
    // stored state can still show in a later step.
    for (int step = 0; step < 6; ++step) {
      const std::string before_text = open.rope.to_string();
      const std::vector<Edit> batch = random_batch(rng, before_text, kind);
      const Document before = open.doc;
      auto applied = apply_edits(open.rope, batch);
      ASSERT_TRUE(std::holds_alternative<std::vector<ChangedRange>>(applied)) << describe(before_text, batch);
      const auto& ranges = std::get<std::vector<ChangedRange>>(applied);
      const UpdateResult result = update_blocks(open.doc, open.rope.to_string(), ranges);
      ASSERT_EQ(open.doc.text, open.rope.to_string());
      check_update(before, open.doc, result, ranges, describe(before_text, batch));
      // A fatal assertion inside check_update leaves only that function, so the loop has to stop
      // by itself.
      if (HasFatalFailure()) return;
      ++batches[kind];
      if (!result.full) ++incremental[kind];
    }
  }
  std::printf(
      "differential fuzz: %zu batches, %zu incremental; with definitions %zu batches, %zu incremental; "
      "with formulas %zu batches, %zu incremental\n",
      batches[kPlain] + batches[kDefinitions] + batches[kMath],
      incremental[kPlain] + incremental[kDefinitions] + incremental[kMath], batches[kDefinitions],
      incremental[kDefinitions], batches[kMath], incremental[kMath]);
  RecordProperty("seed", std::to_string(the_seed));
  RecordProperty("batches", static_cast<int>(batches[kPlain] + batches[kDefinitions] + batches[kMath]));
  // The comparison means little if nearly everything took the full render.
  EXPECT_GT(incremental[kPlain] * 3, batches[kPlain])
      << incremental[kPlain] << " of " << batches[kPlain] << " batches were incremental";
  // With 3000 documents each kind gets 6000 batches: more than 1000 must be incremental here,
  // against more than 2000 for the other two kinds.
  EXPECT_GT(incremental[kDefinitions] * 6, batches[kDefinitions])
      << incremental[kDefinitions] << " of " << batches[kDefinitions] << " batches with definitions were incremental";
  EXPECT_GT(incremental[kMath] * 3, batches[kMath])
      << incremental[kMath] << " of " << batches[kMath] << " batches with formulas were incremental";
}

// Calls the work from four threads at once, handing the calls out from the
// last one down, so that no block is rendered in the order of the text.
void on_four_threads(std::size_t count, const std::function<void(std::size_t)>& work) {
  // Each fetch_add hands out a different number, so no index is worked on twice. With count 5 the
  // first number, 0, stands for index 4.
  std::atomic<std::size_t> taken{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      // Every thread draws one number past the end before it stops, which is why the test against
      // count comes before the call.
      for (std::size_t i; (i = taken.fetch_add(1)) < count;) work(count - 1 - i);
    });
  }
  // The threads hold references to locals of this function, so all must have finished before it
  // returns.
  for (std::thread& t : threads) t.join();
}

void expect_same_render(const std::string& text, const std::string& what) {
  Document in_order;
  Document spread;
  render_full(in_order, text);
  render_full(spread, text, on_four_threads);
  ASSERT_EQ(spread.blocks.size(), in_order.blocks.size()) << what;
  // Compares whole blocks, ids included, so the numbering must not depend on which thread finished
  // first.
  for (std::size_t i = 0; i < in_order.blocks.size(); ++i)
    ASSERT_EQ(spread.blocks[i], in_order.blocks[i]) << "block " << i << " of " << what;
  EXPECT_EQ(spread.next_id, in_order.next_id) << what;
  EXPECT_EQ(spread.text, in_order.text) << what;
  ASSERT_EQ(spread.definitions.size(), in_order.definitions.size()) << what;
  for (std::size_t i = 0; i < in_order.definitions.size(); ++i) {
    EXPECT_EQ(spread.definitions[i].start, in_order.definitions[i].start) << what;
    EXPECT_EQ(spread.definitions[i].end, in_order.definitions[i].end) << what;
    // Compares the keys behind labels, as the two documents were rendered separately.
    EXPECT_EQ(spread.definitions[i].labels->keys, in_order.definitions[i].labels->keys) << what;
  }
}

// The whole render spread over threads gives what it gives in order: on
// long notes of every kind the fuzz makes (each many times the blocks one
// thread's share of work holds), and on the CommonMark and GitHub examples
// read as one note.
TEST(DifferentialFuzz, RenderSpreadOverThreadsEqualsRenderInOrder) {
  // Starts again from the same seed, so this test does not depend on how many draws the other one
  // made.
  Rng rng{std::mt19937_64(seed())};
  // Twelve notes give four of each kind, each joined from sixty random documents.
  for (int note = 0; note < 12; ++note) {
    const auto kind = static_cast<Notes>(note % kNoteKinds);
    std::string text;
    for (int part = 0; part < 60; ++part) text += random_document(rng, kind) + "\n\n";
    expect_same_render(text, "note " + std::to_string(note));
  }
  std::ifstream in(QUILLNEST_MD_FIXTURES "/markdown_examples.txt", std::ios::binary);
  std::stringstream examples;
  examples << in.rdbuf();
  // A fixture that could not be opened reads as an empty text, on which both renders would
  // trivially agree.
  ASSERT_GT(examples.str().size(), 10000u);
  expect_same_render(examples.str(), "the examples");
}

}  // namespace
}  // namespace quillnest::md
