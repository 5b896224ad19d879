// Office documents through the converter: Word documents of 20,000 and
// 200,000 paragraphs with tables, lists and CJK text against pandoc (to
// GFM), a workbook of 200,000 rows × 10 columns and a presentation of
// 1,000 slides against LibreOffice's own conversion (to CSV, and to HTML,
// its nearest to text for slides), a ZIP bomb that must fail fast, and a
// document that unpacks to as much as any may, the longest the converter
// can be kept busy. Every run is a process of its own, so that its peak
// memory is its own.
//
// pandoc comes from bench/import/setup.sh, LibreOffice from scripts/setup.sh.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench_stats.hpp"
#include "child_run.hpp"
#include "convert/convert.hpp"
#include "convert/legacy/office_process.hpp"
#include "office_fixtures.hpp"

using namespace quillnest;
using namespace quillnest::bench;
namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 3;
constexpr double kGoalMs = 10'000;
constexpr double kGoalMb = 1024;
// Far past the 50x goal for our slowest input, and it keeps a run of the
// benchmark within minutes.
constexpr std::chrono::seconds kBaselineLimit{600};

struct Words {
  unsigned state = 2024;
  unsigned next() { return state = state * 1103515245 + 12345; }
  std::string text(int count) {
    static const char* kWords[] = {"季度", "收入", "the", "report", "增长", "区域", "客户", "and", "market", "数据",
                                   "analysis", "项目", "进度", "of", "团队"};
    std::string out;
    for (int i = 0; i < count; ++i) {
      if (i) out += ' ';
      out += kWords[(next() >> 16) % 15];
    }
    return out;
  }
};

std::string word_document(int paragraphs) {
  Words w;
  auto run = [](const std::string& text, const char* props = "") {
    return std::string("<w:r><w:rPr>") + props + "</w:rPr><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
  };
  std::string body;
  body.reserve(static_cast<size_t>(paragraphs) * 320);
  for (int i = 0; i < paragraphs; ++i) {
    if (i % 40 == 0) {
      body += "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>" + run(w.text(4)) + "</w:p>";
    } else if (i % 10 == 0) {
      body += "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>" + run(w.text(8)) +
              "</w:p>";
    } else if (i % 100 == 55) {
      body += "<w:tbl><w:tblPr/><w:tblGrid/>";
      for (int r = 0; r < 5; ++r) {
        body += "<w:tr>";
        for (int c = 0; c < 4; ++c) body += "<w:tc><w:p>" + run(w.text(2)) + "</w:p></w:tc>";
        body += "</w:tr>";
      }
      body += "</w:tbl>";
    } else {
      body += "<w:p>" + run(w.text(12) + " ") + run(w.text(2), "<w:b/>") + run(" " + w.text(14)) + "</w:p>";
    }
  }
  std::string styles = std::string("<w:styles ") + convert::testing::kWordNamespaces +
                       "><w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/></w:style>"
                       "</w:styles>";
  std::string numbering = std::string("<w:numbering ") + convert::testing::kWordNamespaces +
                          "><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/></w:lvl>"
                          "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>";
  return convert::testing::docx(body, "", {{"word/styles.xml", styles}, {"word/numbering.xml", numbering}});
}

std::string workbook(int rows, int columns) {
  Words w;
  std::vector<std::string> shared;
  for (int i = 0; i < 1000; ++i) shared.push_back(w.text(2));
  std::string data;
  data.reserve(static_cast<size_t>(rows) * columns * 34);
  for (int r = 1; r <= rows; ++r) {
    data += "<row r=\"" + std::to_string(r) + "\">";
    for (int c = 0; c < columns; ++c) {
      std::string ref = std::string(1, static_cast<char>('A' + c)) + std::to_string(r);
      if (c < 3) data += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(w.next() % 1000) + "</v></c>";
      else if (c == 3) data += "<c r=\"" + ref + "\" s=\"2\"><v>" + std::to_string(44000 + w.next() % 2000) + "</v></c>";
      else data += "<c r=\"" + ref + "\" s=\"1\"><v>" + std::to_string((w.next() % 10'000'000) / 100.0) + "</v></c>";
    }
    data += "</row>";
  }
  std::string styles = std::string("<styleSheet ") + convert::testing::kSheetNamespaces +
                       "><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"4\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>";
  return convert::testing::xlsx({{"数据", data}}, shared, styles);
}

std::string presentation(int slides) {
  Words w;
  auto shape = [](const std::string& ph, const std::string& paragraphs) {
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"s\"/><p:cNvSpPr/><p:nvPr>" + ph +
           "</p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/>" + paragraphs + "</p:txBody></p:sp>";
  };
  auto para = [](const std::string& text) { return "<a:p><a:r><a:rPr lang=\"zh-CN\"/><a:t>" + text + "</a:t></a:r></a:p>"; };
  std::vector<convert::testing::Slide> deck;
  for (int s = 0; s < slides; ++s) {
    std::string bullets;
    for (int b = 0; b < 5; ++b) bullets += para(w.text(8));
    deck.push_back({shape("<p:ph type=\"title\"/>", para(w.text(4))) + shape("<p:ph idx=\"1\"/>", bullets), "",
                    shape("<p:ph type=\"body\" idx=\"1\"/>", para(w.text(20)))});
  }
  return convert::testing::pptx(deck);
}

std::string zip_bomb() {
  std::string head = std::string("<w:document ") + convert::testing::kWordNamespaces + "><w:body>";
  return convert::testing::ZipWriter()
      .add_repeated("word/document.xml", head, "<w:p><w:r><w:t>a</w:t></w:r></w:p>", 60'000'000, "</w:body></w:document>")
      .finish();
}

// The most a document may unpack to, in paragraphs of the kind above: the
// longest any input may keep the converter busy before it converts or fails.
std::string at_the_cap() {
  Words w;
  std::string unit = "<w:p><w:r><w:t xml:space=\"preserve\">" + w.text(12) + " </w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>" +
                     w.text(2) + "</w:t></w:r><w:r><w:t xml:space=\"preserve\"> " + w.text(14) + "</w:t></w:r></w:p>";
  std::string head = std::string("<w:document ") + convert::testing::kWordNamespaces + "><w:body>";
  std::uint64_t count = (convert::Limits{}.max_expanded_bytes - (1 << 20)) / unit.size();
  return convert::testing::ZipWriter()
      .add_repeated("word/document.xml", head, unit, count, "</w:body></w:document>")
      .finish();
}

void write_file(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

int convert_file(const char* path) {
  // Read whole, once, as the import does.
  std::string bytes(fs::file_size(path), '\0');
  std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::string name(path);
  auto format = convert::format_for_extension(name.substr(name.rfind('.') + 1));
  try {
    std::string markdown = convert::convert_document(bytes, *format);
    return markdown.empty() ? 1 : 0;
  } catch (const convert::ConvertError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}

void line(const char* what, const char* who, const Run& r) {
  std::printf("%-12s %-12s %10.1f ms  cpu %10.1f ms  peak %7.1f MB%s\n", what, who, r.ms, r.cpu_ms, r.peak_mb,
              r.timed_out ? "  (TIMED OUT)" : r.ok ? "" : "  (failed)");
}

bool within_goal(const char* what, const Run& ours) {
  bool ok = ours.ms <= kGoalMs && ours.peak_mb <= kGoalMb;
  std::printf("%-12s within 10 s and 1 GiB: %s\n", what, ok ? "yes" : "NO");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--convert") == 0) return convert_file(argv[2]);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is taken

  fs::path dir = fs::temp_directory_path() / ("quillnest-bench-convert-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string self = fs::canonical("/proc/self/exe");

  struct Input {
    const char* name;
    std::string file;
    std::string (*make)();
  };
  std::vector<Input> inputs = {
      {"DOCX 20k", (dir / "doc20k.docx").string(), [] { return word_document(20'000); }},
      {"DOCX 200k", (dir / "doc200k.docx").string(), [] { return word_document(200'000); }},
      {"XLSX 200kx10", (dir / "rows.xlsx").string(), [] { return workbook(200'000, 10); }},
      {"PPTX 1000", (dir / "deck.pptx").string(), [] { return presentation(1000); }},
      {"ZIP bomb", (dir / "bomb.docx").string(), zip_bomb},
      {"DOCX 512 MiB", (dir / "cap.docx").string(), at_the_cap},
  };
  // Made in a child of its own: what making them takes must not count in
  // this process's peak memory, which every later child inherits in its own.
  bool made = in_forked_child([&] {
    std::printf("inputs:");
    for (const Input& in : inputs) {
      std::string bytes = in.make();
      write_file(in.file, bytes);
      std::printf(" %s %.1f MB;", in.name, bytes.size() / 1e6);
    }
    std::printf("\n");
  });
  if (!made) return 1;
  std::printf("ours the median of %d runs, the others one run each; cpu is user + system time\n", kRounds);

  bool goals = true;
  bool have_pandoc = have("pandoc");
  for (size_t i = 0; i < 2; ++i) {
    const Input& in = inputs[i];
    Run ours = median_run({self, "--convert", in.file}, kRounds);
    line(in.name, "ours", ours);
    goals = within_goal(in.name, ours) && ours.ok && goals;
    if (!have_pandoc) {
      std::printf("%-12s pandoc       not installed (bash bench/import/setup.sh)\n", in.name);
      continue;
    }
    // Stopped at its limit, pandoc's figures are bounds: it would have taken longer.
    Run pandoc = run_child({"pandoc", "-f", "docx", "-t", "gfm", "-o", (dir / "pandoc.md").string(), in.file},
                           kBaselineLimit);
    line(in.name, "pandoc", pandoc);
    const char* bound = pandoc.timed_out ? "at least " : "";
    std::printf("%-12s pandoc / ours = %s%.0fx faster (goal: at least 50x), ours / pandoc peak = %.3f%s (goal: under 0.1), "
                "load %s\n",
                in.name, bound, pandoc.ms / ours.ms, ours.peak_mb / pandoc.peak_mb, pandoc.timed_out ? " or less" : "",
                load_average().c_str());
  }

  std::optional<std::string> office = convert::find_office_program();
  std::string profile = "-env:UserInstallation=file://" + (dir / "office-profile").string();
  // A warm profile: its first start sets it up and asks for a restart.
  for (int i = 0; office && i < 2; ++i) run_child({*office, profile, "--headless", "--norestore", "--terminate_after_init"});
  const char* targets[] = {"csv:Text - txt - csv (StarCalc):44,34,76", "html"};
  for (size_t i = 2; i < 4; ++i) {
    const Input& in = inputs[i];
    Run ours = median_run({self, "--convert", in.file}, kRounds);
    line(in.name, "ours", ours);
    goals = within_goal(in.name, ours) && ours.ok && goals;
    if (!office) {
      std::printf("%-12s LibreOffice  not installed (bash scripts/setup.sh)\n", in.name);
      continue;
    }
    Run lo = run_child({*office, profile, "--headless", "--norestore", "--convert-to", targets[i - 2], "--outdir",
                        (dir / "office").string(), in.file},
                       kBaselineLimit);
    line(in.name, "LibreOffice", lo);
    std::printf("%-12s LibreOffice / ours = %s%.1fx faster, ours / LibreOffice peak = %.3f%s\n", in.name,
                lo.timed_out ? "at least " : "", lo.ms / ours.ms, ours.peak_mb / lo.peak_mb, lo.timed_out ? " or less" : "");
  }

  Run bomb = median_run({self, "--convert", inputs[4].file}, kRounds);
  line(inputs[4].name, "ours", bomb);
  std::printf("%-12s fails as it should: %s\n", inputs[4].name, bomb.ok ? "NO" : "yes");
  goals = within_goal(inputs[4].name, bomb) && !bomb.ok && goals;
  // Converting or failing at the cap are both right; taking too long is not.
  Run cap = median_run({self, "--convert", inputs[5].file}, kRounds);
  line(inputs[5].name, "ours", cap);
  goals = within_goal(inputs[5].name, cap) && !cap.timed_out && goals;

  fs::remove_all(dir);
  return goals ? 0 : 1;
}
