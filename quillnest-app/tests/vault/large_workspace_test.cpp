// A workspace of a few years of notes: whatever the user did last is in the
// listing the tree and the note search are built from.
#include <algorithm>
#include <string>
#include <vector>

#include "import/document_import.hpp"
#include "json/json.hpp"
#include "vault_commands_fixture.hpp"

namespace quillnest::vault {
namespace {

using testing::args;

class LargeWorkspace : public testing::VaultCommands {
 protected:
  static constexpr int kFolders = 25, kPerFolder = 100;

  void SetUp() override {
    VaultCommands::SetUp();
    for (int f = 0; f < kFolders; ++f) {
      std::string folder = root + "/年份 " + std::to_string(f);
      make_dir(folder);
      for (int n = 0; n < kPerFolder; ++n) write(folder + "/笔记 " + std::to_string(n) + ".md", "");
    }
  }

  // The relative paths `vault_list` answers.
  std::vector<std::string> listed() {
    ipc::Answer a = call("vault_list", "{}");
    EXPECT_TRUE(a.ok) << a.body;
    std::vector<std::string> rels;
    json::Value v = json::parse(a.ok ? a.body : "[]");
    for (const json::Value& entry : *v.as_array()) rels.push_back(*entry.find("rel")->as_string());
    return rels;
  }

  void expect_listed(const std::string& rel, const std::string& absent = "") {
    std::vector<std::string> rels = listed();
    EXPECT_EQ(rels.size(), static_cast<size_t>(kFolders * (kPerFolder + 1) + 1)) << rel;
    EXPECT_NE(std::find(rels.begin(), rels.end(), rel), rels.end()) << rel;
    if (!absent.empty()) EXPECT_EQ(std::find(rels.begin(), rels.end(), absent), rels.end()) << absent;
  }
};

TEST_F(LargeWorkspace, TheNoteCreatedRenamedMovedOrImportedLastIsListed) {
  std::string created = path_of("note_create", args({{"name", "最后一篇"}}));
  expect_listed("最后一篇.md");

  std::string renamed = path_of("note_rename", args({{"path", created}, {"name", "改过名"}}));
  expect_listed("改过名.md", "最后一篇.md");

  path_of("note_move", args({{"path", renamed}, {"dest", "年份 24"}}));
  expect_listed("年份 24/改过名.md", "改过名.md");

  std::string page = path("in.html");
  write(page, "<h1>导入</h1>");
  quillnest::testing::RecordingHost host;
  import::run_documents_job(host, {import::ImportKind::Documents, {page}});
  std::vector<std::string> rels = listed();
  EXPECT_EQ(rels.size(), static_cast<size_t>(kFolders * (kPerFolder + 1) + 2));
  EXPECT_NE(std::find(rels.begin(), rels.end(), "in.md"), rels.end());
}

}  // namespace
}  // namespace quillnest::vault
