#include <sys/stat.h>

#include "support/test_app.hpp"
#include "vault/listing.hpp"
#include "vault/vault_error.hpp"
#include "vault/workspace.hpp"
#include "vault_sandbox.hpp"

namespace quillnest::vault {
namespace {

using Listing = testing::VaultSandbox;
using quillnest::testing::TestApp;

// [{path, rel, kind}] as the command writes it, for rows below `root`.
std::string expected_json(const std::string& root, std::vector<std::pair<std::string, std::string>> rows) {
  std::string out = "[";
  for (auto& [rel, kind] : rows) {
    if (out.size() > 1) out += ',';
    out += "{\"path\":\"" + root + "/" + rel + "\",\"rel\":\"" + rel + "\",\"kind\":\"" + kind + "\"}";
  }
  return out + "]";
}

TEST_F(Listing, TheFixtureGivesExactlyTheVisibleEntriesSortedByBytes) {
  std::string root = use_workspace(path("ws"));
  for (const char* d : {"Ideas", "images", "Images", "attachments", "exports", ".git", ".obsidian", "b.md", "a",
                        "sub/images", "bad\xFE", "linked-target"})
    make_dir(root + "/" + d);
  for (const char* f : {"Ideas/a.md", "images/pasted.png", "images/inside.md", "Images/x.md", "attachments/p.PDF",
                        "exports/page.html", "exports/deck.pdf", ".git/HEAD.md", ".obsidian/x.md", "a.MD",
                        "a.markdown", "a b.md", "a.md", "a/x.md", ".md", ".hidden.md", ".a.md.quillnest-tmp-1-0",
                        "sub/images/y.md", "notes.txt", "pdf", "bad\xFE/in.md", "\xFF.md", "linked-target/t.md",
                        "x.pdf.txt"})
    write(root + "/" + f, "");
  symlink(root + "/linked-target", root + "/link");
  symlink(root + "/missing", root + "/dangling.md");
  ASSERT_EQ(::mkfifo((root + "/fifo.md").c_str(), 0644), 0);

  ipc::Answer a = TestApp().invoke("vault_list");
  ASSERT_TRUE(a.ok) << a.body;
  EXPECT_EQ(a.body, expected_json(root, {{"Ideas", "dir"},
                                         {"Ideas/a.md", "note"},
                                         {"Images", "dir"},
                                         {"Images/x.md", "note"},
                                         {"a", "dir"},
                                         {"a b.md", "note"},
                                         {"a.markdown", "note"},
                                         {"a.md", "note"},
                                         {"a/x.md", "note"},
                                         {"attachments", "dir"},
                                         {"attachments/p.PDF", "attachment"},
                                         {"b.md", "dir"},
                                         {"dangling.md", "note"},
                                         {"exports", "dir"},
                                         {"exports/deck.pdf", "attachment"},
                                         {"fifo.md", "note"},
                                         {"link", "dir"},
                                         {"link/t.md", "note"},
                                         {"linked-target", "dir"},
                                         {"linked-target/t.md", "note"},
                                         {"sub", "dir"},
                                         {"sub/images", "dir"},
                                         {"sub/images/y.md", "note"}}));
  std::vector<std::string> warnings;
  for (const std::string& line : log_lines())
    if (line.starts_with("WARN")) warnings.push_back(line);
  EXPECT_EQ(warnings.size(), 2u);
  for (const std::string& w : warnings) EXPECT_TRUE(w.starts_with("WARN  quillnest_app_lib::vault] ")) << w;
}

TEST_F(Listing, AMissingRootIsEmptyAndIsNotCreated) {
  save_workspace_config(path("nowhere"));
  ipc::Answer a = TestApp().invoke("vault_list");
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.body, "[]");
  struct stat st;
  EXPECT_NE(::stat(path("nowhere").c_str(), &st), 0);
}

TEST_F(Listing, EveryEntryIsListedThenSorted) {
  std::string root = use_workspace(path("ws"));
  for (int i = 0; i < 2500; ++i) write(root + "/n" + std::to_string(i) + ".md", "");
  std::vector<VaultEntry> list = list_vault(root);
  ASSERT_EQ(list.size(), 2500u);
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](auto& x, auto& y) { return x.rel < y.rel; }));
}

TEST_F(Listing, AWorkspaceBeyondTheBoundIsRefusedAndLoggedOnce) {
  std::string root = use_workspace(path("ws"));
  make_dir(root + "/d");
  for (int i = 0; i < 4; ++i) write(root + "/d/n" + std::to_string(i) + ".md", "");
  // Five entries: a bound of five holds them all, a bound of four does not,
  // however often it is asked.
  EXPECT_EQ(list_vault(root, 5).size(), 5u);
  for (int round = 0; round < 2; ++round) {
    try {
      list_vault(root, 4);
      ADD_FAILURE() << "listed beyond the bound";
    } catch (const VaultError& e) {
      EXPECT_EQ(std::string(e.what()), "笔记目录读取失败: vault 条目超过上限 4");
    }
  }
  EXPECT_EQ(log_lines(), (std::vector<std::string>{"WARN  quillnest_app_lib::vault] vault 条目超过上限 4，停止扫描: " + root}));
}

TEST_F(Listing, AFolderAlreadyOnThePathIsNotEnteredAgain) {
  // Links back to the root and to a folder above: each real folder is listed
  // once, as fast as without them; a link to a folder beside is followed.
  std::string root = use_workspace(path("ws"));
  make_dir(root + "/d/e");
  make_dir(root + "/other");
  write(root + "/n.md", "");
  write(root + "/d/e/deep.md", "");
  write(root + "/other/o.md", "");
  symlink(".", root + "/loop");
  symlink("..", root + "/d/up");
  symlink("../..", root + "/d/e/top");
  symlink("../../other", root + "/d/e/beside");
  ipc::Answer a = TestApp().invoke("vault_list");
  ASSERT_TRUE(a.ok) << a.body;
  EXPECT_EQ(a.body, expected_json(root, {{"d", "dir"},
                                         {"d/e", "dir"},
                                         {"d/e/beside", "dir"},
                                         {"d/e/beside/o.md", "note"},
                                         {"d/e/deep.md", "note"},
                                         {"n.md", "note"},
                                         {"other", "dir"},
                                         {"other/o.md", "note"}}));
}

TEST_F(Listing, ARootThatIsNotUtf8FailsWithTheWritersText) {
  // Only the default root can be such a path: workspace.json holds UTF-8.
  ::setenv("HOME", path("h\xFF").c_str(), 1);
  std::string root = path("h\xFF/Documents/quillnest");
  make_dir(root);
  write(root + "/a.md", "");
  ipc::Answer a = TestApp().invoke("vault_list");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.body, "JSON error: path contains invalid UTF-8 characters");
}

TEST_F(Listing, UnreadableFoldersAreLeftOutSilently) {
  std::string root = use_workspace(path("ws"));
  make_dir(root + "/closed");
  write(root + "/closed/secret.md", "");
  write(root + "/open.md", "");
  ASSERT_EQ(::chmod((root + "/closed").c_str(), 0), 0);
  EXPECT_TRUE(testing::as_unprivileged_user([&] {
    std::vector<VaultEntry> list = list_vault(root);
    return list.size() == 2 && list[0].rel == "closed" && list[1].rel == "open.md";
  }));
}

}  // namespace
}  // namespace quillnest::vault
