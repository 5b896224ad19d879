// Cost of one edit through the incremental path, stage by stage, against
// whole renders of the same note measured in the same run: cmark-gfm (what a
// full re-render costs here) and md4c (the floor of any full-render design).
#include <md4c-html.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "doc/cmark_document.hpp"
#include "doc/definitions.hpp"
#include "doc/document.hpp"
#include "doc/edit.hpp"
#include "doc/render_full.hpp"
#include "doc/rope.hpp"
#include "doc/update_blocks.hpp"
#include "line_index/line_index.hpp"
#include "note_generator.hpp"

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
  double update = 0;  // update_blocks as a whole
  double scans = 0;   // of it: the definition scans of the old and new text
  double index = 0;   // of it: the line index of the new text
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
  volatile bool suspect = may_hold_definitions(text) || may_hold_definitions(doc.text);
  (void)suspect;
  s.scans = ms_since(t0);
  t0 = Clock::now();
  const LineIndex index = build_line_index(text);
  s.index = ms_since(t0);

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
  m.scans = pick(&Stages::scans);
  m.index = pick(&Stages::index);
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

// A byte offset inside a paragraph near the middle of the note.
std::size_t middle_paragraph(const std::string& note) {
  Document doc;
  render_full(doc, note);
  for (std::size_t i = doc.blocks.size() / 2; i < doc.blocks.size(); ++i) {
    const Block& b = doc.blocks[i];
    if (b.html.starts_with("<p>A paragraph")) return b.start + 10;
  }
  return note.size() / 2;
}

void report(const char* label, const std::string& note, int reps) {
  const Baselines base = measure_baselines(note, std::max(3, reps / 4));
  std::printf("\n== note %s: %zu bytes ==\n", label, note.size());
  std::printf("whole renders: cmark-gfm %.3f ms, md4c %.3f ms, render_full (per-block HTML and ids) %.3f ms\n",
              base.cmark, base.md4c, base.render_full);
  std::printf("%-34s %8s %8s %8s %8s %8s %9s %9s %10s %10s\n", "scenario (ms, median)", "apply", "copy", "scans",
              "index", "region+", "update", "edit", "vs cmark", "vs md4c");

  const std::size_t mid = middle_paragraph(note);
  std::string with_definition = note;
  with_definition.insert(0, "See [ref] first.\n\n");
  with_definition += "\n[ref]: https://example.com/ref\n";
  const std::vector<std::pair<Scenario, const std::string*>> scenarios = {
      {{"one character, middle paragraph", mid, "x"}, &note},
      {{"Enter twice in a paragraph", mid, "\n\n"}, &note},
      {{"one character at offset 0", 0, "x"}, &note},
      {{"one character, note with a ref def", mid, "x"}, &with_definition},
  };
  for (const auto& [sc, text] : scenarios) {
    const Stages s = measure_scenario(*text, sc, reps);
    const double edit = s.apply + s.copy + s.update;
    const double rest = std::max(0.0, s.update - s.scans - s.index);
    std::printf("%-34s %8.3f %8.3f %8.3f %8.3f %8.3f %9.3f %9.3f %7.3f 1/%-4.0f %5.2f%s\n", sc.name, s.apply, s.copy,
                s.scans, s.index, rest, s.update, edit, edit / base.cmark, base.cmark / edit, edit / base.md4c,
                s.full ? "  (full render)" : "");
  }
}

}  // namespace

int main() {
  std::printf("bench_doc_edit: one edit batch (apply, text copy, update_blocks) against whole renders\n");
  std::printf("update_blocks = scans + line index + region+ (region render, splice, shift, text store)\n");
  report("100 KB", quillnest::bench::generate_note(100 * 1024), 200);
  report("1 MB", quillnest::bench::generate_note(1024 * 1024), 40);
  report("5 MB", quillnest::bench::generate_note(5 * 1024 * 1024), 10);
  return 0;
}
