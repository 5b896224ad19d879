#include "doc/definition_context.hpp"

#include <algorithm>
#include <string>

#include "doc/figure_rule.hpp"

namespace quillnest::md {
namespace {

// Ends whatever the text before it left open: the blank lines end
// paragraphs, quotes and tables, a line at the margin ends list items,
// indented code and footnote definitions, and that line holds the end marker
// of every kind of raw HTML block. (A fence that nothing closes runs to the
// end of the document and defines nothing: it is never a source.)
constexpr std::string_view kSeparator = "\n\n<!-- --> ?> ]]> </script></pre></style></textarea>\n\n";

std::uint64_t line_start(std::string_view text, std::uint64_t at, std::uint64_t floor) {
  while (at > floor && text[at - 1] != '\n' && text[at - 1] != '\r') --at;
  return at;
}

// Just past the second line end from `at`, or the end of the text.
std::uint64_t past_two_lines(std::string_view text, std::uint64_t at) {
  for (int line = 0; line < 2 && at < text.size(); ++line) {
    const std::size_t brk = text.find_first_of("\r\n", at);
    if (brk == std::string_view::npos) return text.size();
    at = brk + (text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n' ? 2 : 1);
  }
  return at;
}

}  // namespace

std::optional<std::vector<RenderedBlock>> render_with_definitions(const Document& doc, std::string_view old_text,
                                                                  std::string_view region, std::uint64_t old_start,
                                                                  std::uint64_t old_end) {
  if (doc.definitions.empty()) return figure_rule(doc.options, doc.figures, region);
  const LabelSet wanted = referenced_labels(region);
  if (wanted.empty()) return figure_rule(doc.options, doc.figures, region);
  // Every source goes above the region, so that the region ends the text as
  // it ends a region rendered alone. A label that the region defines and a
  // later source defines again would then take the later definition.
  std::optional<LabelSet> region_defines;
  std::string context;
  for (const DefinitionSource& s : doc.definitions) {
    if ((s.start >= old_start && s.start < old_end) || !s.labels->meets(wanted)) continue;
    if (s.start >= old_end) {
      if (!region_defines) region_defines = defined_labels(region);
      if (region_defines->meets(*s.labels)) return std::nullopt;
    }
    context.append(old_text.substr(s.start, s.end - s.start)).append(kSeparator);
  }
  if (context.empty()) return figure_rule(doc.options, doc.figures, region);
  const std::uint64_t from = context.size();
  context.append(region);
  return figure_rule(doc.options, doc.figures, context, from, context.size());
}

bool same_definitions(std::string_view before, std::string_view after, const MarkdownOptions& options) {
  std::vector<std::string_view> labels = definition_labels(before);
  for (std::string_view label : definition_labels(after)) labels.push_back(label);
  if (labels.empty()) return true;
  std::sort(labels.begin(), labels.end());
  labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
  // One reference to each label above the region, a paragraph each (so that
  // no code span can reach from one to the next): what it renders to shows
  // whether and how the region defines the label.
  std::string probe;
  for (std::string_view label : labels) {
    if (label.starts_with('^')) return false;
    // A later line of a label in a quote begins with the quote's marker
    // (text that begins with one cannot go on a paragraph).
    std::string unquoted;
    bool line_start = false;
    for (char c : label) {
      if (c == '\n' || c == '\r') {
        line_start = true;
      } else if (line_start && c == '>') {
        c = ' ';
      } else if (c != ' ' && c != '\t') {
        line_start = false;
      }
      unquoted += c;
    }
    probe += '[';
    probe += normalize_label(unquoted);
    probe += "].\n\n";
  }
  probe += kSeparator;
  const auto rendered = [&](std::string_view region) {
    std::string text = probe;
    text.append(region);
    return render_blocks_html(text, options, 0, probe.size());
  };
  return rendered(before) == rendered(after);
}

std::vector<DefinitionSource> definition_sources(std::string_view text, std::span<const RenderedBlock> blocks,
                                                 std::uint64_t base, std::uint64_t floor, bool leading) {
  std::vector<DefinitionSource> sources;
  const auto add = [&](std::uint64_t start, std::uint64_t end) {
    if (end <= start) return;
    LabelSet labels = defined_labels(text.substr(start, end - start));
    if (!labels.empty()) {
      sources.push_back(DefinitionSource{start, end, std::make_shared<const LabelSet>(std::move(labels))});
    }
  };
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const std::uint64_t start = line_start(text, base + blocks[i].start, i == 0 ? floor : base + blocks[i - 1].end);
    if (i == 0 && leading) add(floor, start);
    if (blocks[i].kind == BlockKind::OpenFence) continue;
    std::uint64_t end = base + blocks[i].end;
    // The parser reads definitions above a table only up to the line that
    // made a table of them, so they are parsed with its first two lines.
    if (blocks[i].above_table && i + 1 < blocks.size()) end = past_two_lines(text, base + blocks[i + 1].start);
    add(start, end);
  }
  return sources;
}

void replace_definition_sources(std::vector<DefinitionSource>& sources, std::uint64_t old_start,
                                std::uint64_t old_end, std::int64_t delta, std::vector<DefinitionSource> fresh) {
  const auto begins_before = [](std::uint64_t at) {
    return [at](const DefinitionSource& s) { return s.start < at; };
  };
  const auto first = std::partition_point(sources.begin(), sources.end(), begins_before(old_start));
  const auto last = std::partition_point(first, sources.end(), begins_before(old_end));
  for (auto it = last; it != sources.end(); ++it) {
    it->start += delta;
    it->end += delta;
  }
  sources.insert(sources.erase(first, last), std::make_move_iterator(fresh.begin()),
                 std::make_move_iterator(fresh.end()));
}

}  // namespace quillnest::md
