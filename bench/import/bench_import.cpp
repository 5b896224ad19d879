// A 6 MB HTML page and a 1,000-page PDF through the document import (read,
// convert, write the note), against pandoc reading the same page to GFM and
// pdftotext on the same PDF, measured in the same run. Every run is a
// process of its own, so that its peak memory is its own.
//
// pandoc and pdftotext come from bench/import/setup.sh.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench_stats.hpp"
#include "child_run.hpp"
#include "import/document_import.hpp"
#include "ipc/host.hpp"
#include "pdf_maker.hpp"

using namespace quillnest;
using namespace quillnest::bench;

namespace {

constexpr int kRounds = 3;
constexpr size_t kHtmlBytes = 6'000'000;
constexpr int kPdfPages = 1000;

class CountingHost : public ipc::Host {
 public:
  void emit(std::string_view, std::string payload) override { last = std::move(payload); }
  void post_to_main(std::function<void()> task) override { task(); }
  std::string last;
};

struct Text {
  unsigned state = 2024;
  unsigned next() { return state = state * 1103515245 + 12345; }
  std::string words(int count) {
    static const char* kWords[] = {"import", "note", "the", "document", "数据", "转换", "页面", "and", "table", "内容"};
    std::string out;
    for (int i = 0; i < count; ++i) {
      if (i) out += ' ';
      out += kWords[(next() >> 16) % 10];
    }
    return out;
  }
};

// An article as a web page carries it: sections of paragraphs with inline
// markup, nested lists, tables and code, inside layout containers.
std::string make_page() {
  Text t;
  std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Bench</title>"
                     "<style>body{font:16px sans-serif}</style><script>var x = 1;</script></head><body>"
                     "<div class=\"page\"><nav><ul><li><a href=\"/\">Home</a></li></ul></nav><main><article>";
  for (int section = 0; html.size() < kHtmlBytes; ++section) {
    html += "<section><h2 id=\"s" + std::to_string(section) + "\">" + t.words(4) + "</h2>";
    for (int p = 0; p < 4; ++p)
      html += "<p>" + t.words(30) + " <b>" + t.words(2) + "</b> <a href=\"https://example.com/" +
              std::to_string(section) + "\">" + t.words(3) + "</a> <code>x &lt; y</code> " + t.words(20) + "</p>";
    html += "<ul><li>" + t.words(6) + "<ul><li>" + t.words(5) + "</li><li>" + t.words(5) + "</li></ul></li><li>" +
            t.words(6) + "</li></ul>";
    html += "<table><thead><tr><th>名称</th><th>值</th><th>说明</th></tr></thead><tbody>";
    for (int r = 0; r < 5; ++r)
      html += "<tr><td>" + t.words(2) + "</td><td>" + std::to_string(t.next() % 1000) + "</td><td>" + t.words(6) +
              "</td></tr>";
    html += "</tbody></table><pre><code class=\"language-js\">function f(a) {\n  return a * 2;\n}\n</code></pre>"
            "<blockquote><p>" + t.words(15) + "</p></blockquote></section>";
  }
  return html + "</article></main></div></body></html>";
}

std::string make_pdf_book() {
  Text t;
  std::vector<convert::testing::PdfPage> pages(kPdfPages);
  for (auto& page : pages) {
    for (int line = 0; line < 45; ++line) page.lines.push_back(line % 9 == 8 ? "" : "Line " + std::to_string(line) +
                                                                                        ": the import reads page text in order");
  }
  return convert::testing::make_pdf(pages);
}

void write_file(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

void report(const char* what, const Run& ours, const std::optional<Run>& theirs, const char* baseline,
            bool faster_is_ratio_of_theirs) {
  std::printf("%-5s ours      %9.1f ms  peak %7.1f MB%s\n", what, ours.ms, ours.peak_mb, ours.ok ? "" : "  (FAILED)");
  if (!theirs) {
    std::printf("%-5s %-9s not installed (bash bench/import/setup.sh)\n", what, baseline);
    return;
  }
  std::printf("%-5s %-9s %9.1f ms  peak %7.1f MB%s\n", what, baseline, theirs->ms, theirs->peak_mb,
              theirs->ok ? "" : "  (FAILED)");
  if (faster_is_ratio_of_theirs) {
    std::printf("%-5s %s / ours = %.1fx (goal: at least 20x), load %s\n", what, baseline, theirs->ms / ours.ms,
                load_average().c_str());
  } else {
    std::printf("%-5s ours / %s = %.2fx (goal: at most 1.5x), load %s\n", what, baseline, ours.ms / theirs->ms,
                load_average().c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--import") == 0) {
    CountingHost host;
    import::run_documents_job(host, {import::ImportKind::Documents, {argv[2]}});
    return host.last.find("\"failed\":[]") != std::string::npos ? 0 : 1;
  }

  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("quillnest-bench-import-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "home");
  ::setenv("HOME", (dir / "home").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  std::string self = std::filesystem::canonical("/proc/self/exe");

  std::string page = (dir / "page.html").string(), book = (dir / "book.pdf").string();
  std::string html = make_page();
  write_file(page, html);
  std::string pdf = make_pdf_book();
  write_file(book, pdf);
  std::printf("inputs: HTML %.1f MB, PDF %d pages (%.1f MB); median of %d runs each\n", html.size() / 1e6, kPdfPages,
              pdf.size() / 1e6, kRounds);

  Run html_ours = median_run({self, "--import", page}, kRounds);
  std::optional<Run> html_pandoc;
  if (have("pandoc")) html_pandoc = median_run({"pandoc", "-f", "html", "-t", "gfm", "-o", (dir / "pandoc.md").string(), page}, kRounds);
  report("HTML", html_ours, html_pandoc, "pandoc", true);

  Run pdf_ours = median_run({self, "--import", book}, kRounds);
  std::optional<Run> pdf_text;
  if (have("pdftotext")) pdf_text = median_run({"pdftotext", book, (dir / "book.txt").string()}, kRounds);
  report("PDF", pdf_ours, pdf_text, "pdftotext", false);

  std::filesystem::remove_all(dir);
  return html_ours.ok && pdf_ours.ok ? 0 : 1;
}
