// Highlighter benchmark: tokenizing throughput of our engine against
// vscode-textmate + vscode-oniguruma on the same text in the same run (both
// single-threaded, grammars pre-loaded), and the syntax set's cold start.
//
// Usage: bench_highlight [iterations over the snippets, default 20] [language ...]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "highlight.hpp"
#include "html_generator.hpp"
#include "tokenizer.hpp"

namespace fs = std::filesystem;
using namespace quillnest::render;

namespace {

constexpr std::string_view kSeparator = "=====8<=====\n";
constexpr std::size_t kLargeBytes = 1'000'000;

using Clock = std::chrono::steady_clock;

double millis_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> split(const std::string& text, std::string_view separator) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos)
      return out;
    start = at + separator.size();
  }
}

struct Language {
  std::string name;
  std::vector<std::vector<std::string>> snippets;  // lines without line feeds
  std::vector<std::string> large;                  // about 1 MB of lines
  std::size_t snippet_bytes = 0;
  std::size_t large_bytes = 0;
};

std::vector<Language> load_corpus(const std::vector<std::string>& only) {
  std::vector<Language> out;
  std::map<std::string, fs::path> files;
  for (const auto& entry : fs::directory_iterator(QUILLNEST_SNIPPET_DIR)) {
    const std::string name = entry.path().stem().string();
    if (entry.path().extension() == ".txt" && (only.empty() || std::find(only.begin(), only.end(), name) != only.end()))
      files.emplace(name, entry.path());
  }
  for (const auto& [name, path] : files) {
    Language language{name, {}, {}, 0, 0};
    for (std::string snippet : split(read_file(path), kSeparator)) {
      if (!snippet.empty() && snippet.back() == '\n')
        snippet.pop_back();
      language.snippets.push_back(split(snippet, "\n"));
      for (const auto& line : language.snippets.back())
        language.snippet_bytes += line.size() + 1;
    }
    while (language.large_bytes < kLargeBytes)
      for (const auto& snippet : language.snippets)
        for (const auto& line : snippet) {
          language.large.push_back(line);
          language.large_bytes += line.size() + 1;
        }
    out.push_back(std::move(language));
  }
  return out;
}

// The same text for the reference side: snippets split by form feeds.
void write_corpus(const std::vector<Language>& languages, const fs::path& dir) {
  fs::create_directories(dir);
  for (const auto& language : languages) {
    std::string snippets;
    for (std::size_t i = 0; i < language.snippets.size(); ++i) {
      if (i)
        snippets += '\f';
      for (std::size_t l = 0; l < language.snippets[i].size(); ++l)
        snippets += (l ? "\n" : "") + language.snippets[i][l];
    }
    std::string large;
    for (std::size_t l = 0; l < language.large.size(); ++l)
      large += (l ? "\n" : "") + language.large[l];
    write_file(dir / (language.name + ".snippets.txt"), snippets);
    write_file(dir / (language.name + ".large.txt"), large);
  }
}

std::size_t tokenize_all(const CompiledGrammar& grammar, const std::vector<std::string>& lines) {
  Tokenizer tokenizer(grammar, SearchLimits{});
  std::vector<Token> tokens;
  std::string line;
  std::size_t count = 0;
  for (const auto& text : lines) {
    line.assign(text).push_back('\n');
    tokenizer.tokenize_line(line, tokens);
    count += tokens.size();
  }
  return count;
}

struct Timing {
  double snippets_ms = 0;
  double large_ms = 0;
};

nlohmann::json run_reference(int iterations) {
  const std::string command = std::string(QUILLNEST_NODE) + " " + QUILLNEST_REFERENCE_BENCH + " " +
                              fs::path(QUILLNEST_SNIPPET_DIR).parent_path().parent_path().parent_path().string() +
                              "/tools " + QUILLNEST_BENCH_CORPUS + " " + std::to_string(iterations);
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return nullptr;
  std::string output;
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
    output.append(buffer, n);
  if (pclose(pipe) != 0 || output.empty())
    return nullptr;
  return nlohmann::json::parse(output, nullptr, false);
}

double mb_per_s(std::size_t bytes, double ms) { return ms > 0 ? bytes / 1e6 / (ms / 1e3) : 0; }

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
  const std::string html = highlight_code_block(
      *shared, "<pre><code class=\"language-markdown\"># Title\n\n```python\nx = 1\n```\n</code></pre>\n");
  const double first_block = millis_since(start);
  std::printf("cold start: load_syntax_set %.3f ms (first call), %.3f ms mean of %d fresh loads (goal < 20 ms)\n",
              first_load, fresh_total / kFresh, kFresh);
  std::printf("first Markdown block with a Python fence (links both grammars, compiles patterns): %.3f ms\n\n",
              first_block);
}

void report_minified_line(const SyntaxSet& syntaxes) {
  std::string code;
  while (code.size() < 1'000'000)
    code += "function f(a,b){return a<b?\"x\":'y'}var q=[1,2,3].map(function(v){return v*2});";
  std::string escaped;
  append_escaped(escaped, code);
  const std::string html = "<pre><code class=\"language-js\">" + escaped + "</code></pre>\n";
  auto start = Clock::now();
  std::string copy;
  append_escaped(copy, code);
  const double copy_ms = millis_since(start);
  start = Clock::now();
  const std::string out = highlight_code_block(syntaxes, html);
  const double highlight_ms = millis_since(start);
  std::printf("1 MB minified line: highlight_code_block %.2f ms, escaping a copy %.2f ms\n\n", highlight_ms, copy_ms);
}

}  // namespace

int main(int argc, char** argv) {
  const int iterations = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  report_cold_start();
  const auto syntaxes = load_syntax_set();
  report_minified_line(*syntaxes);

  const std::vector<Language> languages = load_corpus(std::vector<std::string>(argv + std::min(argc, 2), argv + argc));
  fs::remove_all(QUILLNEST_BENCH_CORPUS);
  write_corpus(languages, QUILLNEST_BENCH_CORPUS);

  std::map<std::string, Timing> ours;
  for (const auto& language : languages) {
    const CompiledGrammar& grammar = syntaxes->grammar(*syntaxes->find_by_token(language.name));
    for (const auto& snippet : language.snippets)
      tokenize_all(grammar, snippet);  // warm-up: compiles the patterns
    auto start = Clock::now();
    for (int i = 0; i < iterations; ++i)
      for (const auto& snippet : language.snippets)
        tokenize_all(grammar, snippet);
    ours[language.name].snippets_ms = millis_since(start);
    start = Clock::now();
    tokenize_all(grammar, language.large);
    ours[language.name].large_ms = millis_since(start);
  }

  double html_ms = 0;
  std::size_t html_bytes = 0;
  for (const auto& language : languages) {
    const auto start = Clock::now();
    ClassedHtmlGenerator generator(*syntaxes, *syntaxes->find_by_token(language.name), kClassPrefix);
    std::string line;
    for (const auto& text : language.large) {
      line.assign(text).push_back('\n');
      generator.feed_line(line);
    }
    html_bytes += generator.finish().size() * 0 + language.large_bytes;
    html_ms += millis_since(start);
  }

  const nlohmann::json reference = run_reference(iterations);
  if (reference.is_discarded() || reference.is_null())
    std::printf("reference engine did not run (npm ci in quillnest-render/tools?); ours only\n\n");

  std::printf("%-13s %12s %12s %7s   %12s %12s %7s\n", "language", "snip ours", "snip ref", "ratio", "1MB ours",
              "1MB ref", "ratio");
  std::printf("%-13s %12s %12s %7s   %12s %12s %7s\n", "", "MB/s", "MB/s", "", "MB/s", "MB/s", "");
  double ours_snip_ms = 0, ref_snip_ms = 0, ours_large_ms = 0, ref_large_ms = 0;
  std::size_t snip_bytes = 0, large_bytes = 0;
  double worst_large_ratio = 1e9;
  std::string worst_language;
  for (const auto& language : languages) {
    const Timing& o = ours[language.name];
    const std::size_t sb = language.snippet_bytes * static_cast<std::size_t>(iterations);
    double ref_snip = 0, ref_large = 0;
    if (reference.is_object() && reference.contains(language.name)) {
      ref_snip = reference[language.name]["snippets_ms"].get<double>();
      ref_large = reference[language.name]["large_ms"].get<double>();
    }
    const double snip_ratio = o.snippets_ms > 0 && ref_snip > 0 ? ref_snip / o.snippets_ms : 0;
    const double large_ratio = o.large_ms > 0 && ref_large > 0 ? ref_large / o.large_ms : 0;
    std::printf("%-13s %12.2f %12.2f %6.1fx   %12.2f %12.2f %6.1fx\n", language.name.c_str(),
                mb_per_s(sb, o.snippets_ms), mb_per_s(sb, ref_snip), snip_ratio,
                mb_per_s(language.large_bytes, o.large_ms), mb_per_s(language.large_bytes, ref_large), large_ratio);
    ours_snip_ms += o.snippets_ms;
    ref_snip_ms += ref_snip;
    ours_large_ms += o.large_ms;
    ref_large_ms += ref_large;
    snip_bytes += sb;
    large_bytes += language.large_bytes;
    if (large_ratio > 0 && large_ratio < worst_large_ratio) {
      worst_large_ratio = large_ratio;
      worst_language = language.name;
    }
  }
  std::printf("%-13s %12.2f %12.2f %6.1fx   %12.2f %12.2f %6.1fx\n", "all", mb_per_s(snip_bytes, ours_snip_ms),
              mb_per_s(snip_bytes, ref_snip_ms), ref_snip_ms > 0 ? ref_snip_ms / ours_snip_ms : 0,
              mb_per_s(large_bytes, ours_large_ms), mb_per_s(large_bytes, ref_large_ms),
              ref_large_ms > 0 ? ref_large_ms / ours_large_ms : 0);
  if (!worst_language.empty())
    std::printf("slowest relative to the reference on 1 MB: %s at %.1fx (goal >= 3x)\n", worst_language.c_str(),
                worst_large_ratio);
  std::printf("tokens to HTML, all 1 MB files: %.2f MB/s\n", mb_per_s(html_bytes, html_ms));
  return 0;
}
