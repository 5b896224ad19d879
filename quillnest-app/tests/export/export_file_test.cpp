// Where the export writes, how it names the file, and how it fails.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

#include "export/export_fixture.hpp"
#include "export/html_tree.hpp"
#include "vault/export/export_html.hpp"

namespace quillnest::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using ExportFileTest = ExportTest;

TEST_F(ExportFileTest, TakesTheFirstFreeNameAndTouchesNothingElse) {
  enum Kind { File, Folder, Link, DanglingLink };
  struct Case {
    std::vector<std::pair<std::string, Kind>> present;
    std::string chosen;
  };
  const Case cases[] = {
      {{}, "plan.html"},
      {{{"plan.html", File}, {"plan-2.html", File}}, "plan-3.html"},
      {{{"plan.html", Folder}}, "plan-2.html"},
      {{{"plan.html", Link}}, "plan-2.html"},
      // A dangling link is never written through.
      {{{"plan.html", DanglingLink}, {"plan-2.html", DanglingLink}}, "plan-3.html"},
      {{{"plan-2.html", File}}, "plan.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    fs::remove_all(out_dir_);
    fs::create_directories(out_dir_);
    std::string aside = home_ + "/aside";
    fs::remove_all(aside);
    fs::create_directories(aside);
    write_file(aside + "/kept.html", "keep");
    for (const auto& [name, kind] : c.present) {
      std::string at = out_dir_ + "/" + name;
      if (kind == File) write_file(at, "keep");
      if (kind == Folder) fs::create_directory(at);
      if (kind == Link) fs::create_symlink(aside + "/kept.html", at);
      if (kind == DanglingLink) fs::create_symlink(aside + "/" + name, at);
    }
    Payload payload;
    payload.blocks = {"<p>x</p>"};
    Exported page = export_ok(payload);
    EXPECT_EQ(page.path, out_dir_ + "/" + c.chosen);
    EXPECT_EQ(fs::file_size(page.path), page.bytes);
    for (const auto& [name, kind] : c.present) {
      if (kind == File) {
        EXPECT_EQ(read_file(out_dir_ + "/" + name), "keep");
      }
    }
    EXPECT_EQ(files_in(aside), std::vector<std::string>{"kept.html"});
    EXPECT_EQ(read_file(aside + "/kept.html"), "keep");
  }
}

TEST_F(ExportFileTest, WithoutAFolderWritesIntoTheWorkspaceExports) {
  const std::pair<Payload::Dir, std::optional<std::string>> cases[] = {
      {Payload::Dir::Absent, std::nullopt}, {Payload::Dir::Null, std::nullopt}, {Payload::Dir::Given, " \t\u3000"}};
  for (const auto& [key, dir] : cases) {
    fs::remove_all(home_ + "/Documents");
    Payload payload;
    payload.dir_key = key;
    payload.dir = dir;
    EXPECT_EQ(export_ok(payload).path, home_ + "/Documents/quillnest/exports/plan.html");
  }

  // A chosen workspace takes the place of the default one.
  fs::create_directories(home_ + "/data/com.quillnest.desktop");
  write_file(home_ + "/data/com.quillnest.desktop/workspace.json",
             "{\"version\":1,\"path\":\"" + home_ + "/ws\"}");
  Payload payload;
  payload.dir_key = Payload::Dir::Absent;
  EXPECT_EQ(export_ok(payload).path, home_ + "/ws/exports/plan.html");
}

TEST_F(ExportFileTest, GivenFolderIsUsedAsGivenWithMissingParents) {
  Payload payload;
  payload.dir = home_ + "/deep/er/";
  EXPECT_EQ(export_ok(payload).path, home_ + "/deep/er/plan.html");
}

TEST_F(ExportFileTest, FailuresAnswerTheirTextAndLeaveNoFile) {
  write_file(home_ + "/plain.txt", "x");
  struct Case {
    std::string note_path;
    std::string dir;
    std::string error;
  };
  const std::string long_name(300, 'n');
  const Case cases[] = {
      {"/n/plan.md", home_ + "/plain.txt/sub", "笔记目录读取失败: Not a directory (os error 20)"},
      {"/n/plan.md", home_ + "/nul\0x"s, "笔记目录读取失败: Invalid argument (os error 22)"},
      {"/n/" + long_name + ".md", out_dir_, "收编文件失败: 导出写入失败: File name too long (os error 36)"},
      {"/n/pl\0an.md"s, out_dir_, "收编文件失败: 导出写入失败: Invalid argument (os error 22)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    Payload payload;
    payload.path = c.note_path;
    payload.dir = c.dir;
    payload.blocks = {"<img src=\"images/a.png\">"};
    ipc::Answer answer = invoke(payload);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.body, c.error);
    if (fs::exists(out_dir_)) {
      EXPECT_TRUE(files_in(out_dir_).empty());
    }
  }
  EXPECT_FALSE(fs::exists(home_ + "/nul"));
  // The warnings were logged before each failure; no export was reported done.
  EXPECT_EQ(log_messages(), std::vector<std::string>(4, "WARN |图片未就位: images/a.png"));
}

TEST_F(ExportFileTest, WriteFailingPartWayRemovesTheFile) {
  Payload payload;
  payload.blocks = {"<p>" + std::string(300'000, 'x') + "</p>"};
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 100'000;
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  ipc::Answer answer = invoke(payload);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.body, "收编文件失败: 导出写入失败: File too large (os error 27)");
  EXPECT_TRUE(files_in(out_dir_).empty());
}

TEST_F(ExportFileTest, UnknownDocumentsFolderFailsWithoutAFolder) {
  setenv("HOME", "relative", 1);
  Payload payload;
  payload.dir_key = Payload::Dir::Absent;
  ipc::Answer answer = invoke(payload);
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.body, "系统目录解析失败: unknown path");
  payload.dir_key = Payload::Dir::Given;  // a given folder needs no workspace
  EXPECT_TRUE(invoke(payload).ok);
}

TEST_F(ExportFileTest, MalformedArgumentsAreRefusedBeforeAnyWork) {
  const std::string base = "\"path\":\"/n/plan.md\",\"styleId\":\"\",\"pageCss\":\"\",\"styleName\":\"\"";
  const std::string dir = ",\"dir\":\"" + out_dir_ + "\"";
  const std::pair<std::string, std::string> cases[] = {
      {"{" + base + dir + "}",
       "invalid args `blocks` for command `doc_export`: command doc_export missing required key blocks"},
      {"{\"path\":\"/n/plan.md\",\"blocks\":[]" + dir + "}",
       "invalid args `styleId` for command `doc_export`: command doc_export missing required key styleId"},
      {"{" + base + ",\"blocks\":{}" + dir + "}",
       "invalid args `blocks` for command `doc_export`: invalid type: map, expected a sequence"},
      {"{" + base + ",\"blocks\":[{\"html\":\"<p>a</p>\"},{\"text\":\"x\"}]" + dir + "}",
       "invalid args `blocks` for command `doc_export`: missing field `html`"},
      {"{" + base + ",\"blocks\":[{\"html\":\"a\",\"html\":\"b\"}]" + dir + "}",
       "invalid args `blocks` for command `doc_export`: duplicate field `html`"},
      {"{" + base + ",\"blocks\":[{\"html\":5}]" + dir + "}",
       "invalid args `blocks` for command `doc_export`: invalid type: integer `5`, expected a string"},
      {"{" + base + ",\"blocks\":[],\"dir\":7}",
       "invalid args `dir` for command `doc_export`: invalid type: integer `7`, expected a string"},
      {"{" + base + ",\"blocks\":[],\"theme\":true" + dir + "}",
       "invalid args `theme` for command `doc_export`: invalid type: boolean `true`, expected a string"},
      {"{\"path\":1,\"styleId\":\"\",\"pageCss\":\"\",\"styleName\":\"\",\"blocks\":[]" + dir + "}",
       "invalid args `path` for command `doc_export`: invalid type: integer `1`, expected a string"},
  };
  for (const auto& [args, error] : cases) {
    ipc::Answer answer = app_.invoke("doc_export", args);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.body, error);
  }
  EXPECT_FALSE(fs::exists(out_dir_));
  EXPECT_TRUE(log_messages().empty());
  // Other members of a block are ignored.
  EXPECT_TRUE(app_.invoke("doc_export", "{" + base + ",\"blocks\":[{\"id\":1,\"html\":\"x\"}]" + dir + "}").ok);
}

TEST_F(ExportFileTest, PagesShowTheDateOfTheGivenClock) {
  using namespace std::chrono;
  vault::Clock new_year_eve = [] { return system_clock::time_point{sys_days{2030y / 12 / 31} + 16h + 30min}; };
  std::vector<vault::ExportBlock> blocks = {{"<h1>T</h1>"}};
  vault::ExportResult page =
      vault::export_html("/n/plan.md", "", "", "", blocks, out_dir_, std::nullopt, new_year_eve);
  HtmlTree tree(read_file(page.path));
  EXPECT_EQ(text_of(child_elements(tree.first_with_class("doc-meta"))[1]), "导出于 2031-01-01");

  vault::ExportResult deck =
      vault::export_html("/n/plan.md", "", "", "", blocks, out_dir_, std::string("swiss-deck"), new_year_eve);
  EXPECT_EQ(deck.path, out_dir_ + "/plan-2.html");
  HtmlTree deck_tree(read_file(deck.path));
  EXPECT_EQ(text_of(child_elements(deck_tree.first_with_class("sl-top"))[2]), "2031-01-01");
}

}  // namespace
}  // namespace quillnest::testing
