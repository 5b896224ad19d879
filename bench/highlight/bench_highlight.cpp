// Highlighter benchmark, on a worker thread as the document commands run it:
// - tokenizing real source files that this machine's packages installed,
//   per language, against vscode-textmate + vscode-oniguruma with the same
//   grammars on the same files in the same run;
// - the worst single block over a set of pathological lines, with the
//   default time budget, in three runs, and large blocks past the budget;
// - peak memory while highlighting a 10 MB block, in a child process.
//
// Usage: bench_highlight [--reps N] [--no-reference] [--speed-only | --blocks-only] [language ...]
// Few Debian packages install C#: bench/highlight/setup.sh installs one that does.
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <malloc.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "corpus.hpp"
#include "highlight.hpp"
#include "html_generator.hpp"
#include "text/html_escape.hpp"
#include "pathological_lines.hpp"
#include "tokenizer.hpp"

namespace fs = std::filesystem;
using namespace quillnest;
using namespace quillnest::render;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kBytesPerLanguage = 384 * 1024;
constexpr std::size_t kMaxFileBytes = 96 * 1024;
constexpr std::size_t kLargeBlockBytes = 10'000'000;
constexpr double kBlockGoalMs = 100;

double millis_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Work runs on a thread of its own, as highlighting does in the program.
template <typename F>
auto on_worker(F work) {
  decltype(work()) result{};
  std::thread([&] { result = work(); }).join();
  return result;
}

std::string escaped_block(std::string_view language, std::string_view code) {
  std::string html = "<pre><code class=\"language-" + std::string(language) + "\">";
  text::append_html_escaped(html, code);
  html += "</code></pre>\n";
  return html;
}

std::size_t tokenize_file(const CompiledGrammar& grammar, const bench::CorpusFile& file) {
  Tokenizer tokenizer(grammar);
  std::vector<Token> tokens;
  std::string line;
  std::size_t count = 0;
  for (const auto& text : file.lines) {
    line.assign(text).push_back('\n');
    tokenizer.tokenize_line(line, tokens);
    count += tokens.size();
  }
  return count;
}

double our_tokenize_pass_ms(const CompiledGrammar& grammar, const bench::LanguageCorpus& corpus) {
  const auto start = Clock::now();
  for (const auto& file : corpus.files)
    tokenize_file(grammar, file);
  return millis_since(start);
}

double our_html_ms(const SyntaxSet& syntaxes, const bench::LanguageCorpus& corpus) {
  const auto start = Clock::now();
  for (const auto& file : corpus.files) {
    std::string html;
    ClassedHtmlGenerator generator(syntaxes, *syntaxes.find_by_token(corpus.language), kClassPrefix, html);
    std::string line;
    for (const auto& text : file.lines) {
      line.assign(text).push_back('\n');
      generator.feed_line(line);
    }
    generator.finish();
  }
  return millis_since(start);
}

// The corpus's file list, for the reference side (and for a look at what was taken).
std::string write_manifest(const std::vector<bench::LanguageCorpus>& corpus) {
  nlohmann::json manifest = nlohmann::json::object();
  for (const auto& language : corpus) {
    auto& files = manifest[language.language] = nlohmann::json::array();
    for (const auto& file : language.files)
      files.push_back(file.path);
  }
  fs::create_directories(QUILLNEST_BENCH_DIR);
  const std::string path = std::string(QUILLNEST_BENCH_DIR) + "/corpus.json";
  std::ofstream(path) << manifest.dump(1);
  return path;
}

// The reference engine in a child process, asked for one pass at a time.
class ReferenceProcess {
 public:
  explicit ReferenceProcess(const std::string& manifest_path) {
    int to_child[2];
    int from_child[2];
    if (pipe(to_child) != 0)
      return;
    if (pipe(from_child) != 0) {
      close(to_child[0]);
      close(to_child[1]);
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to_child[0], STDIN_FILENO);
      dup2(from_child[1], STDOUT_FILENO);
      for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]})
        close(fd);
      execl(QUILLNEST_NODE, QUILLNEST_NODE, QUILLNEST_REFERENCE_BENCH, QUILLNEST_RENDER_TOOLS, manifest_path.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    requests_ = to_child[1];
    answers_ = fdopen(from_child[0], "r");
    ready_ = pid_ > 0 && answers_ && read_line() == "ready";
  }

  ~ReferenceProcess() {
    if (requests_ >= 0)
      close(requests_);
    if (answers_)
      std::fclose(answers_);
    if (pid_ > 0)
      waitpid(pid_, nullptr, 0);
  }

  bool ready() const { return ready_; }

  // One pass over the language's files, in ms; 0 once the reference has failed.
  double pass(const std::string& language) {
    const std::string request = language + "\n";
    if (!ready_ || write(requests_, request.data(), request.size()) != static_cast<ssize_t>(request.size()))
      return ready_ = false;
    const double ms = std::atof(read_line().c_str());
    if (ms <= 0)
      ready_ = false;
    return ms;
  }

 private:
  std::string read_line() {
    char buffer[256];
    if (!std::fgets(buffer, sizeof buffer, answers_))
      return {};
    std::string line = buffer;
    if (!line.empty() && line.back() == '\n')
      line.pop_back();
    return line;
  }

  pid_t pid_ = -1;
  int requests_ = -1;
  std::FILE* answers_ = nullptr;
  bool ready_ = false;
};

void report_cold_start() {
  auto start = Clock::now();
  const auto shared = load_syntax_set();
  const double first_load = millis_since(start);
  double fresh_total = 0;
  constexpr int kFresh = 20;
  for (int i = 0; i < kFresh; ++i) {
    start = Clock::now();
    const SyntaxSet fresh(embedded_syntax_dump());
    fresh_total += millis_since(start);
  }
  start = Clock::now();
  highlight_code_block(*shared, escaped_block("markdown", "# Title\n\n```python\nx = 1\n```\n"));
  const double first_block = millis_since(start);
  std::printf("cold start: load_syntax_set %.3f ms (first call), %.3f ms mean of %d fresh loads (goal < 20 ms)\n",
              first_load, fresh_total / kFresh, kFresh);
  std::printf("first Markdown block with a Python fence (links both grammars, compiles patterns): %.3f ms\n\n",
              first_block);
}

void report_corpus_and_speed(const SyntaxSet& syntaxes, const std::vector<bench::LanguageCorpus>& corpus, int reps,
                             bool with_reference) {
  std::printf("corpus: source files that Debian's installed packages put under /usr (dpkg's lists), up to\n"
              "%zu KB a language, files of at most %zu KB whose lines are all under the %zu-byte line cap\n",
              kBytesPerLanguage / 1024, kMaxFileBytes / 1024, kMaxHighlightedLineBytes);
  for (const auto& language : corpus)
    std::printf("  %-12s %4zu files %6zu lines  from %s\n", language.language.c_str(), language.files.size(),
                language.lines, bench::main_packages(language, 3).c_str());
  const std::string manifest_path = write_manifest(corpus);
  std::printf("file list: %s\n\n", manifest_path.c_str());

  struct Timing {
    double ours_ms = 1e300;
    double reference_ms = 1e300;
    double html_ms = 0;
  };
  std::optional<ReferenceProcess> reference;
  if (with_reference) {
    reference.emplace(manifest_path);
    if (!reference->ready())
      std::printf("the reference engine did not run (npm ci in quillnest-render/tools?): ours only\n\n");
  }
  // Ours and the reference take turns pass by pass, so that a change of
  // load on the machine weighs on both alike.
  const auto timings = on_worker([&] {
    std::map<std::string, Timing> out;
    for (const auto& language : corpus) {
      Timing& t = out[language.language];
      const CompiledGrammar& grammar = syntaxes.grammar(*syntaxes.find_by_token(language.language));
      our_tokenize_pass_ms(grammar, language);  // compiles the patterns
      for (int i = 0; i < reps; ++i) {
        t.ours_ms = std::min(t.ours_ms, our_tokenize_pass_ms(grammar, language));
        if (reference && reference->ready())
          t.reference_ms = std::min(t.reference_ms, reference->pass(language.language));
      }
      if (!reference || !reference->ready())
        t.reference_ms = 0;
      t.html_ms = our_html_ms(syntaxes, language);
    }
    return out;
  });

  std::printf("tokenizing, fastest of %d passes, ours (on a worker thread) and the reference taking turns\n", reps);
  std::printf("%-12s %9s %10s %10s %8s %12s\n", "language", "KB", "ours MB/s", "ref MB/s", "ratio", "HTML MB/s");
  double log_sum = 0;
  int rated = 0;
  std::vector<std::string> under;
  double worst = 1e300;
  std::string worst_language;
  for (const auto& language : corpus) {
    const Timing& o = timings.at(language.language);
    const double mb = language.bytes / 1e6;
    const double ref_ms = o.reference_ms;
    const double ratio = ref_ms > 0 ? ref_ms / o.ours_ms : 0;
    std::printf("%-12s %9.1f %10.2f %10.2f %7.2fx %12.2f\n", language.language.c_str(), language.bytes / 1024.0,
                mb / (o.ours_ms / 1e3), ref_ms > 0 ? mb / (ref_ms / 1e3) : 0, ratio, mb / (o.html_ms / 1e3));
    if (ratio > 0) {
      log_sum += std::log(ratio);
      ++rated;
      if (ratio < 1.5)
        under.push_back(language.language);
      if (ratio < worst) {
        worst = ratio;
        worst_language = language.language;
      }
    }
  }
  if (rated) {
    std::printf("geometric mean of the per-language ratios: %.2fx over %d languages (goal >= 3x)\n",
                std::exp(log_sum / rated), rated);
    std::printf("slowest relative to the reference: %s at %.2fx; under 1.5x: %s\n", worst_language.c_str(), worst,
                under.empty() ? "none" : [&] {
                  static std::string names;
                  for (const auto& n : under)
                    names += (names.empty() ? "" : ", ") + n;
                  return names.c_str();
                }());
  }
  std::printf("\n");
}

// The installed minified files, cut below the line cap on a character
// boundary, as realistic long lines.
std::vector<testing::PathologicalCase> minified_files() {
  std::vector<testing::PathologicalCase> out;
  for (const char* path : {"/usr/share/javascript/bootstrap4/css/bootstrap.min.css",
                           "/usr/share/javascript/bootstrap4/js/bootstrap.min.js"}) {
    std::ifstream in(path, std::ios::binary);
    std::string text(kMaxHighlightedLineBytes - 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    std::replace(text.begin(), text.end(), '\n', ' ');
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xc0) == 0x80)
      text.pop_back();
    if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xc0)
      text.pop_back();
    if (!text.empty())
      out.push_back({fs::path(path).filename().string(), fs::path(path).extension() == ".css" ? "css" : "javascript",
                     text + "\n"});
  }
  return out;
}

double thread_processor_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct BlockTime {
  double wall_ms = 0;
  double processor_ms = 0;
  double preparation_ms = 0;  // one-time setup on the way, which the budget leaves out
};

// One block on a fresh worker thread, with the default budget.
BlockTime time_block(const SyntaxSet& syntaxes, const std::string& html) {
  return on_worker([&] {
    const auto prepared = PreparationTimer::total();
    const double processor = thread_processor_ms();
    const auto start = Clock::now();
    highlight_code_block(syntaxes, html);
    return BlockTime{millis_since(start), thread_processor_ms() - processor,
                     std::chrono::duration<double, std::milli>(PreparationTimer::total() - prepared).count()};
  });
}

// A million short lines of C, as one code block, or the first `bytes` of it.
std::string large_c_block(std::size_t bytes = kLargeBlockBytes) {
  std::string code;
  for (int i = 0; code.size() < bytes; ++i) {
    switch (i % 4) {
      case 0: code += "int v" + std::to_string(i) + " = f(" + std::to_string(i % 100) + ");\n"; break;
      case 1: code += "if (v > 2) {\n"; break;
      case 2: code += "  s += \"x\"; // n\n"; break;
      default: code += "}\n"; break;
    }
  }
  return escaped_block("c", code);
}

// Each block first as the first of its language in the process would run
// (linking the grammar, then compiling the patterns the line needs: one-time
// setup that the budget leaves out), then kRuns times more, each on a fresh
// worker thread.
void report_pathological(const SyntaxSet& syntaxes) {
  constexpr int kRuns = 3;
  std::vector<testing::PathologicalCase> cases = testing::pathological_cases();
  for (auto& c : minified_files())
    cases.push_back(std::move(c));
  std::printf("pathological lines, one block each on a fresh worker thread, default time budget (%lld ms of\n"
              "processor time); wall ms (processor ms). \"first\": the block's first run, after linking its grammar\n"
              "(\"link\", when this process had not yet) and with the patterns it needs compiled on the way (\"compile\")\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(kDefaultBlockBudget).count()));
  std::printf("  %-22s %-11s %6s %7s %8s %16s", "block", "language", "bytes", "link", "compile", "first");
  for (int run = 1; run <= kRuns; ++run)
    std::printf("  %14s %d", "run", run);
  std::printf("\n");
  std::vector<std::pair<double, std::string>> worst(kRuns);
  auto print = [](const BlockTime& t) { std::printf("  %7.1f (%6.1f)", t.wall_ms, t.processor_ms); };
  for (const auto& c : cases) {
    const std::string html = escaped_block(c.language, c.code);
    const double link_ms = on_worker([&] {
      const auto start = Clock::now();
      syntaxes.grammar(*syntaxes.find_by_token(c.language));
      return millis_since(start);
    });
    const BlockTime first = time_block(syntaxes, html);
    std::printf("  %-22s %-11s %6zu %7.1f %8.1f", c.name.c_str(), c.language.c_str(), c.code.size(), link_ms,
                first.preparation_ms);
    print(first);
    for (int run = 0; run < kRuns; ++run) {
      const BlockTime t = time_block(syntaxes, html);
      print(t);
      if (t.wall_ms > worst[run].first)
        worst[run] = {t.wall_ms, c.name};
    }
    std::printf("\n");
  }
  for (int run = 0; run < kRuns; ++run)
    std::printf("worst single block of run %d: %.2f ms (%s; goal: none over %.0f ms)\n", run + 1, worst[run].first,
                worst[run].second.c_str(), kBlockGoalMs);
  // Past the budget a large block is written plain; what remains is copying it.
  for (const std::size_t bytes : {kLargeBlockBytes / 10, kLargeBlockBytes}) {
    const std::string html = large_c_block(bytes);
    std::printf("a %zu MB block of C, default budget, the rest plain:", bytes / 1'000'000);
    for (int run = 0; run < kRuns; ++run)
      print(time_block(syntaxes, html));
    std::printf("\n");
  }
  std::printf("\n");
}

long status_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with(field))
      return std::atol(line.c_str() + std::strlen(field));
  return 0;
}

// In a child process, so that the peak is the block's alone.
void report_memory() {
  std::fflush(stdout);
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0)
    return;
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    const auto syntaxes = load_syntax_set();
    highlight_code_block(*syntaxes, escaped_block("c", "int x = 1;\n"));
    const std::string html = large_c_block();
    malloc_trim(0);
    const long base_kib = status_kib("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5";
    const auto [out_bytes, ms] = on_worker([&] {
      const auto start = Clock::now();
      // Without a time budget, so that every line is highlighted.
      const std::size_t size = highlight_code_block(*syntaxes, html, std::chrono::nanoseconds::max()).size();
      return std::pair<std::size_t, double>(size, millis_since(start));
    });
    const double peak = (status_kib("VmHWM:") - base_kib) * 1024.0;
    char line[256];
    const int n = std::snprintf(line, sizeof line, "%zu %zu %.0f %.1f\n", html.size(), out_bytes, peak, ms);
    if (write(pipe_fds[1], line, static_cast<std::size_t>(n)) != n)
      _exit(1);
    _exit(0);
  }
  close(pipe_fds[1]);
  char buffer[256] = {};
  const ssize_t n = read(pipe_fds[0], buffer, sizeof buffer - 1);
  close(pipe_fds[0]);
  waitpid(child, nullptr, 0);
  std::size_t in_bytes = 0, out_bytes = 0;
  double peak = 0, ms = 0;
  if (n <= 0 || std::sscanf(buffer, "%zu %zu %lf %lf", &in_bytes, &out_bytes, &peak, &ms) != 4) {
    std::printf("10 MB block: the child process failed\n");
    return;
  }
  std::printf("10 MB block of C, no time budget (%zu bytes of HTML in, %.1f MB out, %.0f ms): peak memory above the input\n"
              "%.1f MB = %.2fx the HTML output (goal: within 3x)\n",
              in_bytes, out_bytes / 1e6, ms, peak / 1e6, peak / out_bytes);
}

}  // namespace

int main(int argc, char** argv) {
  int reps = 5;
  bool with_reference = true;
  bool speed_only = false;
  bool blocks_only = false;
  std::vector<std::string> only;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--reps" && i + 1 < argc)
      reps = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--no-reference")
      with_reference = false;
    else if (arg == "--speed-only")
      speed_only = true;
    else if (arg == "--blocks-only")
      blocks_only = true;
    else
      only.push_back(arg);
  }
  report_cold_start();
  const auto syntaxes = load_syntax_set();
  if (!blocks_only) {
    const auto corpus = bench::find_corpus(
        *syntaxes, {{"/usr"}, kBytesPerLanguage, kMaxFileBytes,
                    kMaxHighlightedLineBytes, only});
    report_corpus_and_speed(*syntaxes, corpus, reps, with_reference);
  }
  if (speed_only)
    return 0;
  report_pathological(*syntaxes);
  report_memory();
  return 0;
}
