#include <cerrno>

#include "fake_documents.hpp"
#include "vault/file_io.hpp"
#include "vault/relocate.hpp"
#include "vault/rekey.hpp"
#include "vault/names.hpp"
#include "vault_sandbox.hpp"

namespace quillnest::vault {
namespace {

using testing::find_fake;
using testing::open_fake;

class Rekey : public testing::VaultSandbox {
 protected:
  void SetUp() override {
    VaultSandbox::SetUp();
    testing::use_fake_documents();
  }
  OpenDocuments store;
};

TEST_F(Rekey, OneDocumentFollowsItsNewPathAndReplacesTheTargetEntry) {
  open_fake(store, "/w/a.md", "text of a");
  open_fake(store, "/w/b.md", "text of b");
  {
    std::lock_guard guard(store.lock);
    rekey_open_document(store, "/w//./a.md", "/w/c.md");
    rekey_open_document(store, "/w/not-open.md", "/w/d.md");
    rekey_open_document(store, "/w/c.md", "/w/b.md");
  }
  EXPECT_EQ(store.by_path.size(), 1u);
  ASSERT_NE(find_fake(store, "/w/b.md"), nullptr);
  EXPECT_EQ(find_fake(store, "/w/b.md")->path, "/w/b.md");
  EXPECT_EQ(find_fake(store, "/w/b.md")->unsaved_text, "text of a");
  EXPECT_EQ(find_fake(store, "/w/d.md"), nullptr);
}

TEST_F(Rekey, AFolderCarriesTheDocumentsBelowIt) {
  open_fake(store, "/w/a/x.md");
  open_fake(store, "/w/a/sub/y.md");
  open_fake(store, "/w/ab/z.md");
  {
    std::lock_guard guard(store.lock);
    rekey_open_documents_under(store, "/w/a", "/w/b/");
  }
  EXPECT_EQ(find_fake(store, "/w/b/x.md")->path, "/w/b/x.md");
  EXPECT_EQ(find_fake(store, "/w/b/sub/y.md")->path, "/w/b/sub/y.md");
  EXPECT_EQ(find_fake(store, "/w/ab/z.md")->path, "/w/ab/z.md");
  EXPECT_EQ(find_fake(store, "/w/a/x.md"), nullptr);
  EXPECT_EQ(store.by_path.size(), 3u);
}

TEST_F(Rekey, RenameNeverReplaces) {
  write(path("a"), "a");
  write(path("b"), "b");
  EXPECT_EQ(rename_no_replace(path("a"), path("b")), EEXIST);
  EXPECT_EQ(read(path("a")), "a");
  EXPECT_EQ(read(path("b")), "b");
  EXPECT_EQ(rename_no_replace(path("a"), path("c")), 0);
  EXPECT_EQ(read(path("c")), "a");
}

TEST_F(Rekey, RelocationSkipsNamesTakenOnDiskOrByAnOpenDocument) {
  make_dir(path("w"));
  write(path("w/n.md"), "note");
  write(path("w/t.md"), "taken");
  open_fake(store, path("w/t 2.md"), "unsaved text of a deleted file");
  std::lock_guard guard(store.lock);
  Relocation moved = relocate(store, path("w/n.md"), path("w"), "t", nth_note_name, EntryType::File);
  EXPECT_EQ(moved.error, 0);
  EXPECT_EQ(moved.path, path("w/t 3.md"));
  EXPECT_EQ(read(path("w/t 3.md")), "note");
  EXPECT_EQ(read(path("w/t.md")), "taken");
  EXPECT_EQ(store.by_path.size(), 1u);
  // The source itself is no change at all.
  moved = relocate(store, path("w/t.md"), path("w"), "t", nth_note_name, EntryType::File);
  EXPECT_EQ(moved.path, path("w/t.md"));
  moved = relocate(store, path("w/gone.md"), path("w"), "x", nth_note_name, EntryType::File);
  EXPECT_EQ(moved.error, ENOENT);
}

}  // namespace
}  // namespace quillnest::vault
