#include <sys/stat.h>

#include "ipc/request.hpp"
#include "support/test_app.hpp"
#include "vault/vault_error.hpp"
#include "vault/workspace.hpp"
#include "vault_sandbox.hpp"

namespace quillnest::vault {
namespace {

using Workspace = testing::VaultSandbox;
using quillnest::testing::TestApp;

std::string answer_text(const std::string& path) { return "\"" + path + "\""; }

TEST_F(Workspace, FileContentsDecideTheRoot) {
  const std::string fallback = path("home/Documents/quillnest");
  struct Case {
    const char* contents;
    bool usable;
  } cases[] = {
      {R"({"version":1,"path":"/srv/notes"})", true},
      {" \t\r\n{\"version\":1,\"path\":\"/srv/notes\"}\n ", true},
      {R"({"path":"/srv/notes","version":7})", true},
      {R"({"version":1,"path":"/srv/notes","theme":"dark","theme":1})", true},
      {R"({"version":4294967295,"path":"/srv/notes"})", true},
      {"", false},
      {"null", false},
      {R"([1,"/srv/notes"])", false},
      {R"({"path":"/srv/notes"})", false},
      {R"({"version":1})", false},
      {R"({"version":-1,"path":"/srv/notes"})", false},
      {R"({"version":4294967296,"path":"/srv/notes"})", false},
      {R"({"version":1.0,"path":"/srv/notes"})", false},
      {R"({"version":"1","path":"/srv/notes"})", false},
      {R"({"version":1,"path":7})", false},
      {R"({"version":1,"path":"/srv/notes"}x)", false},
      {R"({"version":1,"path":"/srv/notes"}{})", false},
      {R"({"version":1,"path":"/a","path":"/b"})", false},
      {R"({"version":1,"version":1,"path":"/srv/notes"})", false},
      {"\xEF\xBB\xBF{\"version\":1,\"path\":\"/srv/notes\"}", false},
      {R"({"version":1,"path":""})", false},
      {R"({"version":1,"path":"notes"})", false},
      {R"({"version":1,"path":"/srv/\u0000notes"})", false},
      {"{\"version\":1,\"path\":\"/srv/\xFFnotes\"}", false},
      {R"({"version":1,"path":"/srv/notes")", false},
  };
  make_dir(path("data/com.quillnest.desktop"));
  for (const Case& c : cases) {
    write(config_file(), c.contents);
    TestApp t;
    ipc::Answer a = t.invoke("workspace_get");
    EXPECT_TRUE(a.ok) << c.contents;
    EXPECT_EQ(a.body, answer_text(c.usable ? "/srv/notes" : fallback)) << c.contents;
    EXPECT_EQ(read(config_file()), c.contents) << "the file is never rewritten";
  }
  struct stat st;
  EXPECT_NE(::stat(fallback.c_str(), &st), 0) << "the default root is not created";
  EXPECT_TRUE(log_lines().empty());
}

TEST_F(Workspace, NoFileGivesTheDocumentsFolderFromUserDirs) {
  EXPECT_EQ(TestApp().invoke("workspace_get").body, answer_text(path("home/Documents/quillnest")));
  write(path("config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/文档\"\n");
  EXPECT_EQ(TestApp().invoke("workspace_get").body, answer_text(path("home/文档/quillnest")));
  struct stat st;
  EXPECT_NE(::stat(path("data/com.quillnest.desktop").c_str(), &st), 0) << "nothing is created";
}

TEST_F(Workspace, VersionZeroIsMigratedOnce) {
  make_dir(path("data/com.quillnest.desktop"));
  write(config_file(), R"({ "version": 0, "path": "/srv/old" })");
  EXPECT_EQ(resolve_workspace_root(), "/srv/old");
  EXPECT_EQ(read(config_file()), R"({"version":1,"path":"/srv/old"})");
  EXPECT_EQ(resolve_workspace_root(), "/srv/old");
  EXPECT_EQ(log_lines(), std::vector<std::string>{"INFO  quillnest_app_lib::vault] 配置迁移 v0 → v1: /srv/old"});
}

TEST_F(Workspace, SetCreatesTheFolderAndAnswersItsArgument) {
  TestApp t;
  std::string chosen = path("deep/new/ws") + "/";
  ipc::Answer a = t.invoke("workspace_set", "{\"path\":\"" + chosen + "\"}");
  ASSERT_TRUE(a.ok) << a.body;
  EXPECT_EQ(a.body, answer_text(chosen));
  struct stat st;
  EXPECT_EQ(::stat(path("deep/new/ws").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(read(config_file()), "{\"version\":1,\"path\":\"" + chosen + "\"}");
  EXPECT_EQ(t.invoke("workspace_get").body, answer_text(chosen));
  EXPECT_EQ(log_lines(), std::vector<std::string>{"INFO  quillnest_app_lib::vault] 工作空间切换: " + chosen});
}

TEST_F(Workspace, SetRefusesWhatCannotBecomeTheRoot) {
  TestApp t;
  write(path("file"), "x");
  struct Case {
    std::string args;
    std::string text;
  } cases[] = {
      {"{\"path\":\"" + path("file") + "\"}", "笔记目录读取失败: File exists (os error 17)"},
      {"{\"path\":\"" + path("file/sub") + "\"}", "笔记目录读取失败: Not a directory (os error 20)"},
      {R"({"path":"relative/ws"})", "笔记目录读取失败: 工作空间必须是绝对路径: relative/ws"},
      {R"({"path":""})", "笔记目录读取失败: 工作空间路径为空"},
      {"{\"path\":\"" + path("a\\u0000b") + "\"}", "笔记目录读取失败: Invalid argument (os error 22)"},
      {R"({"path":7})", "invalid args `path` for command `workspace_set`: invalid type: integer `7`, expected a string"},
      {"{}", "invalid args `path` for command `workspace_set`: command workspace_set missing required key path"},
  };
  for (const Case& c : cases) {
    ipc::Answer a = t.invoke("workspace_set", c.args);
    EXPECT_FALSE(a.ok) << c.args;
    EXPECT_EQ(a.body, c.text) << c.args;
  }
  struct stat st;
  EXPECT_NE(::stat(config_file().c_str(), &st), 0);
  EXPECT_NE(::stat(path("a").c_str(), &st), 0);
}

TEST_F(Workspace, UnknownFoldersGiveThePathText) {
  ::setenv("HOME", "relative", 1);
  ipc::Answer a = TestApp().invoke("workspace_get");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.body, "系统目录解析失败: unknown path");
  ::unsetenv("XDG_DATA_HOME");
  a = TestApp().invoke("workspace_set", "{\"path\":\"" + path("ws") + "\"}");
  EXPECT_EQ(a.body, "系统目录解析失败: unknown path");
}

TEST_F(Workspace, AnUnreadableFileFallsBackSilently) {
  use_workspace(path("ws"));
  ASSERT_EQ(::chmod(config_file().c_str(), 0), 0);
  std::string fallback = path("home/Documents/quillnest");
  EXPECT_TRUE(testing::as_unprivileged_user([&] { return resolve_workspace_root() == fallback; }));
}

TEST(VaultErrorText, EveryVariantHasItsPrefix) {
  struct Case {
    VaultErrorKind kind;
    const char* text;
  } cases[] = {
      {VaultErrorKind::Io, "笔记目录读取失败: m"},      {VaultErrorKind::Path, "系统目录解析失败: m"},
      {VaultErrorKind::Create, "新建笔记失败: m"},      {VaultErrorKind::Delete, "删除笔记失败: m"},
      {VaultErrorKind::Adopt, "收编文件失败: m"},       {VaultErrorKind::Rename, "重命名失败: m"},
      {VaultErrorKind::Move, "移动失败: m"},            {VaultErrorKind::Reveal, "在访达中显示失败: m"},
      {VaultErrorKind::OpenAttachment, "打开附件失败: m"}, {VaultErrorKind::Convert, "文档转换失败: m"},
  };
  for (const Case& c : cases) EXPECT_STREQ(VaultError(c.kind, "m").what(), c.text);
  EXPECT_STREQ(VaultError::io(ENOENT).what(), "笔记目录读取失败: No such file or directory (os error 2)");
  EXPECT_STREQ(VaultError(VaultErrorKind::Move, "解析不出文件名").what(), "移动失败: 解析不出文件名");
}

}  // namespace
}  // namespace quillnest::vault
