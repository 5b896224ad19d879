// doc_export from the request's JSON text to the written file, against one
// plain write() of the same number of bytes measured in the same run.
//
// Each payload is measured in a child process of its own, so that its peak
// memory is not mixed with the other's. Peak memory counts the JSON text
// itself: it is what the command starts from.
#include <sys/wait.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app.hpp"
#include "ipc/dispatcher.hpp"
#include "json/json.hpp"

#include "bench_stats.hpp"
#include "quiet_host.hpp"

using namespace quillnest;
using namespace quillnest::bench;

namespace {

constexpr int kBlocks = 5000;
constexpr int kImages = 20;
constexpr size_t kImageBytes = 2'800'000;  // Base64 text of one image
constexpr int kRounds = 9;

// Deterministic filler text, mixed Latin and CJK like real notes.
struct Text {
  unsigned state = 12345;
  unsigned next() { return state = state * 1103515245 + 12345; }
  std::string words(int count) {
    static const char* kWords[] = {"note", "plan", "export", "block", "页面", "导出", "笔记", "the", "and", "数据"};
    std::string out;
    for (int i = 0; i < count; ++i) {
      if (i) out += ' ';
      out += kWords[(next() >> 16) % 10];
    }
    return out;
  }
};

std::string block_html(Text& text, int i) {
  switch (i % 20) {
    case 0: return "<h2 id=\"h" + std::to_string(i) + "\">" + text.words(4) + "</h2>";
    case 7: return "<h3>" + text.words(3) + " &amp; more</h3>";
    case 11: return "<ul><li>" + text.words(8) + "</li><li>" + text.words(8) + "</li></ul>";
    case 15: return "<pre><code class=\"language-cpp\"><span class=\"tok-k\">int</span> x = " + std::to_string(i) +
                    ";\n</code></pre>";
    default: return "<p>" + text.words(40) + " <strong>" + text.words(3) + "</strong> " + text.words(20) + "</p>";
  }
}

std::string data_url_image(int n) {
  std::string html = "<p><img src=\"data:image/png;base64,";
  static const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  unsigned state = 777 + n;
  html.reserve(html.size() + kImageBytes + 40);
  for (size_t i = 0; i < kImageBytes; ++i) {
    state = state * 1664525 + 1013904223;
    html += kBase64[state >> 26];
  }
  return html + "\" alt=\"figure " + std::to_string(n) + "\"></p>";
}

std::string payload_json(bool with_images, const std::string& dir) {
  Text text;
  std::string out = "{\"path\":\"/notes/bench.md\",\"styleId\":\"github\",\"pageCss\":";
  json::write_string(out, ".measure{max-width:760px}\n.tok-k{color:#d73a49}\n");
  out += ",\"styleName\":\"GitHub\",\"blocks\":[";
  for (int i = 0; i < kBlocks; ++i) {
    if (i) out += ',';
    out += "{\"html\":";
    json::write_string(out, block_html(text, i));
    out += '}';
    if (with_images && i % (kBlocks / kImages) == kBlocks / kImages / 2) {
      out += ",{\"html\":";
      json::write_string(out, data_url_image(i));
      out += '}';
    }
  }
  out += "],\"dir\":";
  json::write_string(out, dir);
  out += ",\"theme\":null}";
  return out;
}

long status_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with(field)) return std::atol(line.c_str() + std::strlen(field));
  return 0;
}

void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Round {
  double parse_ms, export_ms, write_ms;
};

double timed_bare_write(const std::string& path, const std::string& bytes) {
  auto start = Clock::now();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ssize_t written = ::write(fd, bytes.data(), bytes.size());
  ::close(fd);
  auto done = Clock::now();
  if (written != static_cast<ssize_t>(bytes.size())) std::exit(1);
  return ms(done - start);
}

// One export through the dispatcher from the JSON text, then one plain
// write of as many bytes under the same conditions: the parsed request is
// alive during both writes, and each file replaces its predecessor of the
// round before just after the parse, so that both writes find the page cache
// and the heap in the same state. (On a virtual machine memory that was not
// recently in use costs far more to touch than memory just given back.)
Round run_round(App& app, const std::string& text, const std::string& dir, const std::string& same_size) {
  const std::string bare_path = dir + "/bare.html";
  const std::string page_path = dir + "/bench.html";
  auto start = Clock::now();
  json::Value args = json::parse(text);
  auto parsed = Clock::now();
  std::filesystem::remove(page_path);
  std::optional<ipc::Answer> answer;
  auto exporting = Clock::now();
  ipc::Request request{"doc_export", std::move(args), ipc::Responder([&](ipc::Answer a) { answer = std::move(a); })};
  ipc::dispatch_command(app, request);
  auto done = Clock::now();
  if (!answer || !answer->ok || *json::parse(answer->body).find("path")->as_string() != page_path) {
    std::fprintf(stderr, "export failed: %s\n", answer ? answer->body.c_str() : "no answer");
    std::exit(1);
  }

  json::Value alike = json::parse(text);
  std::filesystem::remove(bare_path);
  double write_ms = timed_bare_write(bare_path, same_size);
  return {ms(parsed - start), ms(done - exporting), write_ms};
}

// The size of the page this payload gives.
size_t page_size(App& app, const std::string& text) {
  std::optional<ipc::Answer> answer;
  ipc::Request request{"doc_export", json::parse(text), ipc::Responder([&](ipc::Answer a) { answer = std::move(a); })};
  ipc::dispatch_command(app, request);
  if (!answer || !answer->ok) std::exit(1);
  json::Value result = json::parse(answer->body);
  std::filesystem::remove(*result.find("path")->as_string());
  return std::get<std::uint64_t>(result.find("bytes")->data);
}

void measure(bool with_images, const std::string& dir) {
  QuietHost host;
  auto* runtime = new runtime::Runtime();  // pools are never destroyed: their threads are never joined
  App app{AppState{}, host, *runtime, config::build_app_config()};

  std::string text = payload_json(with_images, dir);
  // A first small export maps the code and the lazily built tables, which
  // are no part of the payload's cost.
  page_size(app, "{\"path\":\"/n/w.md\",\"styleId\":\"\",\"pageCss\":\"\",\"styleName\":\"\",\"blocks\":[{\"html\":"
                 "\"<h2>w</h2>\"}],\"dir\":" + json::quote(dir) + "}");
  // The peak counts the text itself and what the first export adds on top of
  // it; memory freed while the text was built goes back to the system first.
  malloc_trim(0);
  long base_kib = status_kib("VmRSS:");
  reset_peak_rss();
  size_t page_bytes = page_size(app, text);
  double peak_bytes = (status_kib("VmHWM:") - base_kib) * 1024.0 + text.size();
  std::string same_size(page_bytes, 'x');
  std::vector<Round> rounds;
  while (rounds.size() < kRounds) rounds.push_back(run_round(app, text, dir, same_size));

  std::vector<double> parse, exported, total, bare;
  for (const Round& r : rounds) {
    parse.push_back(r.parse_ms);
    exported.push_back(r.export_ms);
    total.push_back(r.parse_ms + r.export_ms);
    bare.push_back(r.write_ms);
  }
  double mib = 1024.0 * 1024.0;
  std::printf("%s\n", with_images ? "5000 blocks + 20 images of 2.8 MB (data URLs)" : "5000 blocks, no images");
  std::printf("  JSON %.1f MiB -> page %.1f MiB\n", text.size() / mib, same_size.size() / mib);
  std::printf("  JSON parse %.1f ms + doc_export %.1f ms = %.1f ms (medians of %d)\n", median(parse),
              median(exported), median(total), kRounds);
  std::printf("  one write() of the same bytes: %.1f ms\n", median(bare));
  std::printf("  ratio to the bare write: %.2fx from the JSON text, %.2fx for doc_export alone (goal: within 3x)"
              " at load %s\n",
              median(total) / median(bare), median(exported) / median(bare), load_average().c_str());
  std::printf("  peak memory from the JSON text on: %.1f MiB = %.2fx the payload (goal: under 3x)\n",
              peak_bytes / mib, peak_bytes / text.size());
  std::fflush(stdout);
}

}  // namespace

int main() {
  std::string dir = std::filesystem::temp_directory_path() / ("quillnest-bench-export-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  int failures = 0;
  for (bool with_images : {false, true}) {
    pid_t child = fork();
    if (child == 0) {
      measure(with_images, dir);
      std::_Exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
  }
  std::filesystem::remove_all(dir);
  return failures ? 1 : 0;
}
