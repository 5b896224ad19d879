// Cost of one edit through the incremental path, stage by stage, against
// whole renders of the same note measured in the same run: cmark-gfm (what a
// full re-render costs here) and md4c (the floor of any full-render design).
// The notes: generated ones of mixed Markdown, and one of real documentation
// full of reference links and footnotes.
#include <md4c-html.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "doc/cmark_document.hpp"
#include "doc/document.hpp"
#include "doc/edit.hpp"
#include "doc/render_full.hpp"
#include "doc/rope.hpp"
#include "doc/update_blocks.hpp"
#include "note_generator.hpp"
#include "real_note.hpp"

#include "bench_stats.hpp"

namespace {

using namespace quillnest::md;
using namespace quillnest::bench;

void md4c_sink(const MD_CHAR* data, MD_SIZE size, void* out) { static_cast<std::string*>(out)->append(data, size); }

struct Baselines {
  double cmark;
  double md4c;
  double render_full;
};

Baselines measure_baselines(const std::string& note, int reps) {
  const MarkdownOptions options;
  Baselines b{};
  b.cmark = median_ms(reps, [&] {
    const CmarkDocument doc(note, options);
    const std::string html = doc.render(doc.root());
  });
  b.md4c = median_ms(reps, [&] {
    std::string html;
    md_html(note.data(), static_cast<MD_SIZE>(note.size()), md4c_sink, &html, MD_DIALECT_GITHUB, 0);
  });
  b.render_full = median_ms(reps, [&] {
    Document doc;
    render_full(doc, note);
  });
  return b;
}

struct Stages {
  double apply = 0;
  double copy = 0;
  double update = 0;  // update_blocks
  bool full = false;
};

struct Scenario {
  const char* name;
  std::size_t at;      // byte offset of the edit
  std::string insert;  // typed, then taken back again
};

// One batch through the engine as doc_edit runs it, timed stage by stage.
Stages run_batch(Rope& rope, Document& doc, const Edit& edit) {
  Stages s;
  auto t0 = Clock::now();
  ApplyResult applied = apply_edits(rope, std::vector<Edit>{edit});
  s.apply = ms_since(t0);
  const auto& ranges = std::get<std::vector<ChangedRange>>(applied);
  t0 = Clock::now();
  std::string text = rope.to_string();
  s.copy = ms_since(t0);

  t0 = Clock::now();
  s.full = update_blocks(doc, std::move(text), ranges).full;
  s.update = ms_since(t0);
  return s;
}

Stages median_stages(std::vector<Stages> runs) {
  const auto pick = [&](double Stages::*field) {
    std::vector<double> v;
    for (const Stages& s : runs) v.push_back(s.*field);
    return median(v);
  };
  Stages m;
  m.apply = pick(&Stages::apply);
  m.copy = pick(&Stages::copy);
  m.update = pick(&Stages::update);
  m.full = std::any_of(runs.begin(), runs.end(), [](const Stages& s) { return s.full; });
  return m;
}

Stages measure_scenario(const std::string& note, const Scenario& sc, int reps) {
  Rope rope(note);
  Document doc;
  render_full(doc, note);
  const std::uint64_t at = utf16_offset(note, sc.at);
  const std::uint64_t len = utf16_offset(sc.insert, sc.insert.size());
  std::vector<Stages> typed;
  for (int i = 0; i < reps; ++i) {
    typed.push_back(run_batch(rope, doc, Edit{sc.insert, at, at}));
    run_batch(rope, doc, Edit{"", at, at + len});  // take it back
  }
  return median_stages(typed);
}

// The first paragraph that `wanted` accepts (its HTML and its source), at or
// after the middle block of the note, else before it; or nothing.
template <class Wanted>
std::optional<Block> find_paragraph(const std::string& note, Wanted wanted) {
  Document doc;
  render_full(doc, note);
  const std::size_t n = doc.blocks.size();
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = (n / 2 + k) % n;
    const Block& b = doc.blocks[i];
    if (b.html.starts_with("<p>") && wanted(b.html, std::string_view(note).substr(b.start, b.end - b.start))) {
      return b;
    }
  }
  return std::nullopt;
}

void print_header() {
  std::printf("%-40s %8s %8s %9s %9s %10s %10s\n", "scenario (ms, median)", "apply", "copy", "update", "edit",
              "vs cmark", "vs md4c");
}

void print_scenario(const std::string& note, const Scenario& sc, const Baselines& base, int reps) {
  const Stages s = measure_scenario(note, sc, reps);
  const double edit = s.apply + s.copy + s.update;
  std::printf("%-40s %8.3f %8.3f %9.3f %9.3f %7.3f 1/%-4.0f %5.2f%s\n", sc.name, s.apply, s.copy, s.update, edit,
              edit / base.cmark, base.cmark / edit, edit / base.md4c, s.full ? "  (full render)" : "");
}

Baselines print_baselines(const char* label, const std::string& note, int reps) {
  const Baselines base = measure_baselines(note, std::max(3, reps / 4));
  std::printf("\n== note %s: %zu bytes ==\n", label, note.size());
  std::printf("whole renders: cmark-gfm %.3f ms, md4c %.3f ms, render_full (per-block HTML and ids) %.3f ms\n",
              base.cmark, base.md4c, base.render_full);
  return base;
}

void report(const char* label, const std::string& note, int reps) {
  const Baselines base = print_baselines(label, note, reps);
  print_header();
  const std::optional<Block> paragraph = find_paragraph(
      note, [](std::string_view html, std::string_view) { return html.starts_with("<p>A paragraph"); });
  const std::size_t mid = paragraph ? paragraph->start + 10 : note.size() / 2;
  std::string with_definition = note;
  with_definition.insert(0, "See [ref] first.\n\n");
  with_definition += "\n[ref]: https://example.com/ref\n";
  const std::vector<std::pair<Scenario, const std::string*>> scenarios = {
      {{"one character, middle paragraph", mid, "x"}, &note},
      {{"Enter twice in a paragraph", mid, "\n\n"}, &note},
      {{"one character at offset 0", 0, "x"}, &note},
      {{"one character, note with a ref def", mid + 18, "x"}, &with_definition},
  };
  for (const auto& [sc, text] : scenarios) print_scenario(*text, sc, base, reps);
}

// A real note defines its labels all over: typing in a paragraph renders it
// below the definitions it names, and footnote references keep their numbers.
void report_real(std::size_t bytes, int reps) {
  const std::optional<std::string> note = real_note_with_definitions(bytes);
  if (!note) {
    std::printf("\n== real note with definitions: skipped, too few Markdown files with definitions under "
                "/usr/share/doc ==\n");
    return;
  }
  const Baselines base = print_baselines("of real documentation with reference links and footnotes", *note, reps);
  Document doc;
  render_full(doc, *note);
  std::printf("%zu blocks, %zu of them may define labels; typing at the end of a paragraph\n", doc.blocks.size(),
              doc.definitions.size());
  print_header();
  const auto plain = [](std::string_view, std::string_view source) { return source.find('[') == std::string_view::npos; };
  const auto reference = [](std::string_view html, std::string_view source) {
    return html.find("<a href") != std::string_view::npos && source.find("](") == std::string_view::npos &&
           source.find("[^") == std::string_view::npos;
  };
  const auto footnote = [](std::string_view html, std::string_view) {
    return html.find("footnote-ref") != std::string_view::npos && html.find("<img") == std::string_view::npos;
  };
  const std::pair<const char*, std::optional<Block>> at[] = {
      {"one character, middle paragraph", find_paragraph(*note, plain)},
      {"one character, paragraph with ref links", find_paragraph(*note, reference)},
      {"one character, paragraph with a footnote", find_paragraph(*note, footnote)},
  };
  for (const auto& [name, paragraph] : at) {
    if (paragraph) print_scenario(*note, Scenario{name, paragraph->end, "x"}, base, reps);
  }
}

}  // namespace

int main() {
  std::printf("bench_doc_edit: one edit batch (apply, text copy, update_blocks) against whole renders\n");
  std::printf("update_blocks = region render with the definitions it names, splice, shift, text store;\n"
              "goal: an edit within 1/20 of a whole render\n");
  report("100 KB", quillnest::bench::generate_note(100 * 1024), 200);
  report("1 MB", quillnest::bench::generate_note(1024 * 1024), 40);
  report("5 MB", quillnest::bench::generate_note(5 * 1024 * 1024), 10);
  report_real(1024 * 1024, 40);
  return 0;
}
