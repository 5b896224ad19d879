/*
 * Builds two sets of HTML blocks, a long sectioned note and a slide deck, and has the real
 * exporter write each into the given folder. Both writers clear leftovers of their own stem first,
 * then export with a fixed clock and return the path the exporter reports. The headings and the
 * order of blocks matter to the walk, which looks for section titles and slide numbers by their
 * text.
 */
#include "export_fixtures.hpp"

#include <chrono>
#include <filesystem>

#include "vault/export/export_html.hpp"

namespace export_view {

namespace {

using quillnest::vault::ExportBlock;

std::chrono::system_clock::time_point fixed_clock() {
  using namespace std::chrono;
  // This is 16:30 UTC on the last day of 2030, which a clock at UTC+8 already shows as 00:30 on 1
  // January 2031.
  return system_clock::time_point{sys_days{2030y / 12 / 31} + 16h + 30min};
}

const char kPageCss[] =
    "body{font:16px/1.7 'Noto Sans CJK SC',sans-serif;color:#222}"
    ".measure{flex:1;min-width:0}.measure h2{margin-top:2em}";

std::string paragraph(int section, int n) {
  std::string text = "<p>第 " + std::to_string(section) + " 节，第 " + std::to_string(n) + " 段：";
  for (int i = 0; i < 12; ++i) text += "导出的页面自带目录与样式，离线也能打开。The page carries everything it needs. ";
  return text + "</p>";
}

// More items than one slide holds.
std::string long_list(const std::string& word) {
  std::string html = "<ul>";
  for (int i = 1; i <= 12; ++i) html += "<li>" + word + " " + std::to_string(i) + "：一行足够长的说明文字</li>";
  return html + "</ul>";
}

// Removes what an earlier run left, so that the export takes the plain name.
std::string fresh(const std::string& folder, const std::string& stem) {
  std::filesystem::create_directories(folder);
  // The match is by prefix, so numbered variants of the name go too. The walk's snapshots, whose
  // names begin with page- or deck-, stay.
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().starts_with(stem)) std::filesystem::remove(entry.path());
  return "/notes/" + stem + ".md";
}

}  // namespace

std::string write_document_page(const std::string& folder) {
  std::vector<ExportBlock> blocks = {{"<h1>季度计划 <em>Q4</em></h1>"}, {paragraph(0, 1)}};
  for (int s = 1; s <= 24; ++s) {
    blocks.push_back({"<h2>第 " + std::to_string(s) + " 节 Section " + std::to_string(s) + "</h2>"});
    for (int n = 1; n <= 3; ++n) blocks.push_back({paragraph(s, n)});
    // True for sections 5, 10, 15 and 20; the walk scrolls to the subsection 15.1 made here.
    if (s % 5 == 0) {
      blocks.push_back({"<h3>小节 " + std::to_string(s) + ".1</h3>"});
      blocks.push_back({paragraph(s, 4)});
    }
  }
  // One short line follows this heading, so the page ends before the heading can scroll to the top
  // of the window.
  blocks.push_back({"<h2>结尾 The end</h2>"});
  blocks.push_back({"<p>短短一段。</p>"});
  std::string path = fresh(folder, "export-page");
  return quillnest::vault::export_html(path, "github", kPageCss, "GitHub", blocks, folder, std::nullopt, fixed_clock)
      .path;
}

// The walk expects six slides from these blocks. The two lists of twelve items share one heading
// and make slide 3 too long for its body, which is the case its scrolling check needs.
std::string write_deck(const std::string& folder) {
  std::vector<ExportBlock> blocks = {
      {"<h1>季度计划 Q4</h1>"},
      {"<p>QuillNest 导出的幻灯片：方向键翻页，打印时每页一张。</p>"},
      {"<h2>目标</h2>"},
      {"<ul><li>一个文件，离线可看</li><li>键盘翻页</li><li>打印一页一张</li></ul>"},
      {"<h2>清单</h2>"},
      {long_list("要点")},
      {long_list("待办")},
      {"<hr>"},
      {"<h2>代码</h2>"},
      {"<pre><code>int main() {\n  return 0;\n}</code></pre>"},
      {"<h2>数据</h2>"},
      {"<table><thead><tr><th>季度</th><th>笔记</th></tr></thead><tbody><tr><td>Q3</td><td>120</td></tr>"
       "<tr><td>Q4</td><td>180</td></tr></tbody></table>"},
      {"<h2>引用</h2>"},
      {"<blockquote><p>写下来的，才是想清楚的。</p></blockquote>"},
  };
  std::string path = fresh(folder, "export-deck");
  return quillnest::vault::export_html(path, "", "", "", blocks, folder, std::string("swiss-deck"), fixed_clock)
      .path;
}

}  // namespace export_view
