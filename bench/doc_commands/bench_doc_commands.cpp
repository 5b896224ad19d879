// doc_edit (one typed character) and doc_open through the dispatcher, with
// the time of a naive design on the same text: render the whole note again
// and send every block highlighted.
//
// With --open FILE [RUNS]: doc_open of that file alone, closed before each
// run, against the same open with all of its work on the calling thread and
// against the answer from the store, the three taking turns.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app.hpp"
#include "doc/render_full.hpp"
#include "documents/block_list.hpp"
#include "documents/document_store.hpp"
#include "documents/highlighting.hpp"
#include "ipc/dispatcher.hpp"
#include "json/json.hpp"
#include "note_generator.hpp"

#include "bench_stats.hpp"
#include "dispatch_and_wait.hpp"

namespace {

using namespace quillnest;
using namespace quillnest::bench;

// Keeps only the size of the last event, as a page that merged it would.
class BenchHost : public ipc::Host {
 public:
  void emit(std::string_view, std::string payload_json) override { last_event_bytes = payload_json.size(); }
  void post_to_main(std::function<void()> task) override { task(); }
  std::size_t last_event_bytes = 0;
};

struct Bench {
  BenchHost host;
  App app{AppState{}, host, *new runtime::Runtime(), config::build_app_config()};

  ipc::Answer invoke(const std::string& command, const std::string& args) {
    ipc::Answer answer = dispatch_and_wait(app, command, args);
    if (!answer.ok) std::fprintf(stderr, "%s failed: %s\n", command.c_str(), answer.body.c_str());
    return answer;
  }
};

std::string path_args(const std::string& path) { return "{\"path\":" + json::quote(path) + "}"; }

std::string keystroke_args(const std::string& path, std::uint64_t at) {
  const std::string n = std::to_string(at);
  return "{\"path\":" + json::quote(path) + ",\"edits\":[{\"start\":" + n + ",\"end\":" + n + ",\"insert\":\"x\"}]}";
}

// Inside an English paragraph in the middle of the note.
std::uint64_t middle_paragraph(const std::string& text) {
  const std::size_t at = text.find("A paragraph of ordinary", text.size() / 2);
  return utf16_offset(text, at + 11);
}

// The naive keystroke: the whole note rendered again and every block sent
// with its highlighted HTML.
std::size_t naive_keystroke(const std::string& text, const OpenDocument& highlighting) {
  md::Document fresh;
  md::render_full(fresh, text);
  HtmlCache none;
  std::string payload = "{\"path\":\"p\",\"full\":true,\"blocks\":";
  documents::write_block_list(payload, fresh, documents::BlockFilter::every_block(), none,
                              documents::code_highlighter(highlighting.syntax_set));
  payload += '}';
  return payload.size();
}

struct SizedNote {
  const char* label;
  std::string path;
  std::string text;
  std::uint64_t at = 0;  // where its keystrokes go, one further each time
  std::vector<double> edits;
  double first = 0;
  std::size_t answer_bytes = 0;
  std::size_t event_bytes = 0;
};

SizedNote write_note(const std::string& dir, std::size_t bytes, const char* label) {
  SizedNote n{label, dir + "/" + label + ".md", bench::generate_note(bytes)};
  std::ofstream(n.path, std::ios::binary) << n.text;
  n.at = middle_paragraph(n.text);
  return n;
}

void keystroke(Bench& bench, SizedNote& n, std::vector<double>* into) {
  const auto t0 = Clock::now();
  n.answer_bytes = bench.invoke("doc_edit", keystroke_args(n.path, n.at++)).body.size();
  const double ms = ms_since(t0);
  if (into) into->push_back(ms);
  else n.first = ms;
  n.event_bytes = bench.host.last_event_bytes;
}

// doc_open (closed before each run) and the naive keystroke of one note,
// which is left open.
void report_open(Bench& bench, SizedNote& n, std::size_t bytes) {
  const int open_reps = bytes > 2'000'000 ? 3 : 5;
  const int naive_reps = bytes > 2'000'000 ? 3 : 7;
  std::vector<double> opens;
  std::size_t open_bytes = 0;
  for (int i = 0; i < open_reps; ++i) {
    bench.invoke("doc_close", path_args(n.path));
    const auto t0 = Clock::now();
    open_bytes = bench.invoke("doc_open", path_args(n.path)).body.size();
    opens.push_back(ms_since(t0));
  }
  std::shared_ptr<OpenDocument> document;
  {
    OpenDocuments& store = *bench.app.state.open_documents;
    std::lock_guard guard(store.lock);
    document = documents::find_open_document(store, n.path);
  }
  std::vector<double> naive;
  std::size_t naive_bytes = 0;
  for (int i = 0; i < naive_reps; ++i) {
    const auto t0 = Clock::now();
    naive_bytes = naive_keystroke(document->doc.text, *document);
    naive.push_back(ms_since(t0));
  }
  std::printf("%-6s %7zu blocks | doc_open %8.2f ms (%9zu B answer) | naive keystroke %8.2f ms (%9zu B)\n", n.label,
              document->doc.blocks.size(), median(opens), open_bytes, median(naive), naive_bytes);
}

// The notes' keystrokes take turns, so that each size sees the same machine.
void report_edits(Bench& bench, std::vector<SizedNote>& notes) {
  const int keystrokes = 101;
  for (SizedNote& n : notes) keystroke(bench, n, nullptr);
  const std::string load_before = load_average();
  for (int i = 0; i < keystrokes; ++i)
    for (SizedNote& n : notes) keystroke(bench, n, &n.edits);
  std::printf("one typed character through doc_edit, the sizes taking turns (median of %d; \"first\" is the first "
              "edit after opening; load %s, after %s)\n",
              keystrokes, load_before.c_str(), load_average().c_str());
  for (const SizedNote& n : notes) {
    std::printf("%-6s doc_edit %6.3f ms (first %6.3f), event %zu B, answer %zu B | %5.2fx the %s note\n", n.label,
                median(n.edits), n.first, n.event_bytes, n.answer_bytes, median(n.edits) / median(notes[0].edits),
                notes[0].label);
  }
}

// The value below which `q` of the times lie, as the page benchmark counts it.
double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

void run_file(Bench& bench, const std::string& file, int runs) {
  runtime::Spread& spread = bench.app.runtime.spread;
  const runtime::Spread threads = spread;
  std::vector<double> spread_out, one_thread, from_store;
  std::size_t answer_bytes = 0;
  const auto open = [&](std::vector<double>& times, bool closed_first) {
    if (closed_first) bench.invoke("doc_close", path_args(file));
    const auto t0 = Clock::now();
    answer_bytes = bench.invoke("doc_open", path_args(file)).body.size();
    times.push_back(ms_since(t0));
  };
  const std::string load_before = load_average();
  open(spread_out, true);  // the grammars compile on first use
  spread_out.clear();
  for (int i = 0; i < runs; ++i) {
    spread = threads;
    open(spread_out, true);
    open(from_store, false);
    spread = runtime::Spread{};
    open(one_thread, true);
  }
  spread = threads;
  bench.invoke("doc_close", path_args(file));
  const auto row = [](const char* what, const std::vector<double>& t) {
    std::printf("  %-44s median %7.1f ms, p95 %7.1f ms\n", what, quantile(t, 0.5), quantile(t, 0.95));
  };
  std::printf("native doc_open alone: %s, %zu B answer, %d runs each, taking turns (load %s, after %s)\n",
              file.c_str(), answer_bytes, runs, load_before.c_str(), load_average().c_str());
  row("doc_open", spread_out);
  row("doc_open with its work on one thread", one_thread);
  row("doc_open answered from the store", from_store);
  std::printf("  one thread / doc_open: median %.2fx\n", quantile(one_thread, 0.5) / quantile(spread_out, 0.5));
}

}  // namespace

int main(int argc, char** argv) {
  Bench bench;
  if (argc >= 3 && std::string_view(argv[1]) == "--open") {
    run_file(bench, argv[2], argc >= 4 ? std::max(1, std::atoi(argv[3])) : 20);
    std::fflush(stdout);
    _exit(0);
  }
  const std::string dir = (std::filesystem::temp_directory_path() / "quillnest-bench-doc-commands").string();
  std::filesystem::create_directories(dir);
  std::printf("doc_open of the file (median) and the naive keystroke (the whole note rendered and sent again)\n");
  const std::pair<std::size_t, const char*> sizes[] = {{100'000, "100KB"}, {1'000'000, "1MB"}, {5'000'000, "5MB"}};
  std::vector<SizedNote> notes;
  for (const auto& [bytes, label] : sizes) {
    notes.push_back(write_note(dir, bytes, label));
    report_open(bench, notes.back(), bytes);
  }
  report_edits(bench, notes);
  std::printf("goal: the 1MB note's keystroke within 5x the 100KB note's\n");
  std::filesystem::remove_all(dir);
  std::fflush(stdout);
  _exit(0);  // the runtime's threads are never joined
}
