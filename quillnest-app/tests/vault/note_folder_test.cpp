// A note's folder renamed or removed by another program while the note is
// open: the save makes it again inside the workspace, so that the text
// reaches the disk; outside the workspace the save says the folder is gone
// and the page's text can go to a file the user chooses.
#include <filesystem>
#include <functional>

#include "vault_commands_fixture.hpp"

namespace quillnest::vault::testing {
namespace {

namespace fs = std::filesystem;
using NoteFolders = VaultCommands;

TEST_F(NoteFolders, ASaveMakesTheNotesFolderAgainInsideTheWorkspace) {
  const struct {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"the folder renamed", [this] { fs::rename(ws("读书笔记"), ws("书")); }},
      {"the folder deleted", [this] { fs::remove_all(ws("读书笔记")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(ws("读书笔记"));
    fs::remove_all(ws("书"));
    const std::string note = ws("读书笔记/深入/三体.md");
    make_dir(ws("读书笔记/深入"));
    write(note, "# 三体");
    open_edited(note, "# 三体\n\n读到第二部");
    c.change();
    EXPECT_EQ(call("doc_save", args({{"path", note}})).body, json::quote(ws("读书笔记")))
        << "the answer names the outermost folder made again";
    EXPECT_EQ(read(note), "# 三体\n\n读到第二部");
    EXPECT_EQ(call("doc_save", args({{"path", note}})).body, "null") << "the next save finds the folder";
    call("doc_close", args({{"path", note}}));
  }
  const std::vector<std::string> lines = log_lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "INFO  quillnest_app_lib::vault] 重新创建文件夹: " + ws("读书笔记")), 2);
}

TEST_F(NoteFolders, ThePagesOwnVersionGoesIntoTheFolderMadeAgain) {
  const std::string note = ws("周报/本周.md");
  make_dir(ws("周报"));
  write(note, "mine");
  open_edited(note, "mine, edited");
  write(note, "theirs");
  ASSERT_EQ(call("doc_save", args({{"path", note}})).body, "文件已在外部修改");
  fs::remove_all(ws("周报"));
  const std::string copy = ws("周报/本周（我的版本）.md");
  EXPECT_EQ(call("doc_save_beside", args({{"path", note}})).body,
            "{\"path\":" + json::quote(copy) + ",\"remade\":" + json::quote(ws("周报")) + "}");
  EXPECT_EQ(read(copy), "mine, edited");
  expect_open(copy, "mine, edited");
}

TEST_F(NoteFolders, OutsideTheWorkspaceTheFolderIsNotMadeAndTheTextGoesWhereTheUserChooses) {
  const struct {
    const char* what;
    std::string note;
    std::function<void()> change;
  } cases[] = {
      {"a note outside the workspace", path("outside/a.md"), [this] { fs::remove_all(path("outside")); }},
      {"a file where the folder was", ws("占位/a.md"),
       [this] {
         fs::remove_all(ws("占位"));
         write(ws("占位"), "a file now");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    make_dir(c.note.substr(0, c.note.rfind('/')));
    write(c.note, "a");
    open_edited(c.note, "a, typed");
    c.change();
    const std::string folder = c.note.substr(0, c.note.rfind('/'));
    EXPECT_EQ(call("doc_save", args({{"path", c.note}})).body, "文件夹已不存在: " + folder);
    EXPECT_EQ(call("doc_save_beside", args({{"path", c.note}})).body, "文件夹已不存在: " + folder);
    EXPECT_FALSE(fs::is_directory(path("outside")));
    expect_open(c.note, "a, typed");

    const std::string chosen = path("chosen.md");
    EXPECT_EQ(call("doc_save_to", args({{"path", c.note}, {"dest", chosen}})).body, json::quote(chosen));
    EXPECT_EQ(read(chosen), "a, typed");
    expect_open(chosen, "a, typed");
    EXPECT_EQ(call("doc_save", args({{"path", c.note}})).body, "文档不在打开列表中");
    call("doc_close", args({{"path", chosen}}));
    fs::remove(chosen);
  }
}

TEST_F(NoteFolders, TheTextIsNeverWrittenOverAnotherOpenDocument) {
  const std::string a = ws("a.md");
  const std::string b = ws("b.md");
  write(a, "a");
  write(b, "b");
  open_edited(a, "a, typed");
  open_edited(b, "b, typed");
  EXPECT_EQ(call("doc_save_to", args({{"path", a}, {"dest", b}})).body, "文件读取失败: File exists (os error 17)");
  expect_open(b, "b, typed");
  EXPECT_EQ(read(b), "b");
}

}  // namespace
}  // namespace quillnest::vault::testing
