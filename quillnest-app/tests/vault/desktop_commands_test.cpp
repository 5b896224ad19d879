#include "platform/launcher.hpp"
#include "vault/file_uri.hpp"
#include "vault_commands_fixture.hpp"

namespace quillnest::vault {
namespace {

using testing::args;

class RecordingLauncher : public platform::Launcher {
 public:
  std::string open_uri(const std::string& uri) override {
    calls.push_back("open_uri " + uri);
    return open_error;
  }
  bool show_items(const std::vector<std::string>& uris) override {
    for (const std::string& uri : uris) calls.push_back("show_items " + uri);
    return file_manager_answers;
  }
  std::string open_file_with(const std::string& path, const std::string& content_type) override {
    calls.push_back("open_file_with " + path + " " + content_type);
    return open_error;
  }

  bool file_manager_answers = true;
  std::string open_error;
  std::vector<std::string> calls;
};

class DesktopCommands : public testing::VaultCommands {
 protected:
  void SetUp() override {
    VaultCommands::SetUp();
    platform::set_launcher(&launcher);
  }
  void TearDown() override {
    platform::set_launcher(nullptr);
    VaultCommands::TearDown();
  }
  RecordingLauncher launcher;
};

TEST(FileUri, EscapesEverythingButUnreservedAndSlash) {
  EXPECT_EQ(file_uri("/w/a b/笔记#1?.md"), "file:///w/a%20b/%E7%AC%94%E8%AE%B0%231%3F.md");
  EXPECT_EQ(file_uri("/w/A-z_0.9~"), "file:///w/A-z_0.9~");
}

TEST_F(DesktopCommands, RevealShowsTheItemOrOpensItsFolder) {
  make_dir(ws("Ideas"));
  write(ws("Ideas/a b.md"), "");
  EXPECT_EQ(call("workspace_reveal", args({{"path", ws("Ideas/a b.md")}})).body, "null");
  EXPECT_EQ(launcher.calls, std::vector<std::string>{"show_items " + file_uri(ws("Ideas/a b.md"))});

  launcher.calls.clear();
  launcher.file_manager_answers = false;
  EXPECT_EQ(call("workspace_reveal", args({{"path", ws("Ideas/a b.md")}})).body, "null");
  EXPECT_EQ(call("workspace_reveal", args({{"path", root}})).body, "null");
  EXPECT_EQ(launcher.calls, (std::vector<std::string>{"show_items " + file_uri(ws("Ideas/a b.md")),
                                                      "open_uri " + file_uri(ws("Ideas")), "show_items " + file_uri(root),
                                                      "open_uri " + file_uri(dir())}));

  launcher.calls.clear();
  launcher.open_error = "no handler for inode/directory";
  expect_refusals({
      {"workspace_reveal", args({{"path", root}}), "在访达中显示失败: " + root + ": no handler for inode/directory"},
      {"workspace_reveal", args({{"path", ws("missing.md")}}),
       "在访达中显示失败: " + ws("missing.md") + ": No such file or directory (os error 2)"},
      {"workspace_reveal", args({{"path", ws(std::string("a\0b", 3))}}),
       "在访达中显示失败: " + ws("a") + "\\u0000b: Invalid argument (os error 22)"},
  });
  EXPECT_EQ(launcher.calls.size(), 2u) << "a refused path never reaches the desktop";
  EXPECT_TRUE(log_lines().empty());
}

TEST_F(DesktopCommands, AttachmentOpensOnlyPdfsInsideWithThePdfHandler) {
  make_dir(ws("attachments"));
  make_dir(path("outside"));
  write(ws("attachments/a.PDF"), "%PDF");
  write(ws("attachments/run.sh"), "#!/bin/sh");
  write(ws("note.md"), "");
  write(path("outside/o.pdf"), "%PDF");
  symlink(ws("attachments/run.sh"), ws("attachments/inside.pdf"));
  symlink(path("outside/o.pdf"), ws("attachments/leak.pdf"));
  symlink(ws("attachments"), path("door"));
  EXPECT_EQ(call("attachment_open", args({{"path", ws("attachments/a.PDF")}})).body, "null");
  EXPECT_EQ(call("attachment_open", args({{"path", ws("attachments/inside.pdf")}})).body, "null");
  EXPECT_EQ(call("attachment_open", args({{"path", path("door/a.PDF")}})).body, "null");
  EXPECT_EQ(launcher.calls, (std::vector<std::string>{"open_file_with " + ws("attachments/a.PDF") + " application/pdf",
                                                      "open_file_with " + ws("attachments/run.sh") + " application/pdf",
                                                      "open_file_with " + ws("attachments/a.PDF") + " application/pdf"}));
  launcher.calls.clear();
  expect_refusals({
      {"attachment_open", args({{"path", ws("note.md")}}), "打开附件失败: 非附件文件: " + ws("note.md")},
      {"attachment_open", args({{"path", path("outside/o.pdf")}}), "打开附件失败: 越权路径: " + path("outside/o.pdf")},
      {"attachment_open", args({{"path", ws("attachments/leak.pdf")}}),
       "打开附件失败: 越权路径: " + ws("attachments/leak.pdf")},
      {"attachment_open", args({{"path", ws("../ws/attachments/a.PDF")}}),
       "打开附件失败: 越权路径: " + ws("../ws/attachments/a.PDF")},
      {"attachment_open", args({{"path", ws("attachments/none.pdf")}}),
       "打开附件失败: " + ws("attachments/none.pdf") + ": No such file or directory (os error 2)"},
      {"attachment_open", args({{"path", ws(std::string("a\0.pdf", 6))}}), "打开附件失败: 越权路径: " + ws("a") + "\\u0000.pdf"},
  });
  EXPECT_TRUE(launcher.calls.empty());
  launcher.open_error = "no application for application/pdf";
  EXPECT_EQ(call("attachment_open", args({{"path", ws("attachments/a.PDF")}})).body,
            "打开附件失败: " + ws("attachments/a.PDF") + ": no application for application/pdf");
  EXPECT_TRUE(log_lines().empty());
}

}  // namespace
}  // namespace quillnest::vault
