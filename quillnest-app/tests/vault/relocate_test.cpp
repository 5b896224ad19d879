#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "documents/document_file.hpp"
#include "documents/document_store.hpp"
#include "vault/file_io.hpp"
#include "vault/names.hpp"
#include "vault/paths.hpp"
#include "vault/relocate.hpp"
#include "vault_sandbox.hpp"

namespace quillnest::vault {
namespace {

class Relocate : public testing::VaultSandbox {
 protected:
  // Opens the note at `rel` as doc_open would, then removes its file when
  // asked: the open document then holds the only copy of its text.
  void open(const std::string& rel, bool delete_file = false) {
    std::lock_guard guard(store.lock);
    documents::insert_open_document(store, path(rel), documents::read_open_document(path(rel), {}));
    if (delete_file) {
      ASSERT_EQ(::unlink(path(rel).c_str()), 0);
    }
  }
  // The entry at `rel`, held by its folder as the commands hold it.
  HeldEntry held(const std::string& rel) {
    HeldEntry entry;
    EXPECT_EQ(Folder::open(*parent_path(path(rel)), entry.folder), 0);
    entry.name = std::string(*file_name(rel));
    entry.path = path(rel);
    return entry;
  }
  Folder folder(const std::string& rel) {
    Folder out;
    EXPECT_EQ(Folder::open(path(rel), out), 0);
    return out;
  }
  std::string saved_path(const std::string& rel) {
    std::shared_ptr<OpenDocument> document = documents::find_open_document(store, path(rel));
    return document && document->path ? *document->path : "";
  }
  OpenDocuments store;
};

TEST_F(Relocate, RenameNeverReplaces) {
  write(path("a"), "a");
  write(path("b"), "b");
  EXPECT_EQ(rename_no_replace(AT_FDCWD, path("a"), AT_FDCWD, path("b")), EEXIST);
  EXPECT_EQ(read(path("a")), "a");
  EXPECT_EQ(read(path("b")), "b");
  EXPECT_EQ(rename_no_replace(AT_FDCWD, path("a"), AT_FDCWD, path("c")), 0);
  EXPECT_EQ(read(path("c")), "a");
}

TEST_F(Relocate, AFileSkipsNamesTakenOnDiskOrByAnOpenDocumentAndTakesItsDocumentAlong) {
  make_dir(path("w"));
  write(path("w/n.md"), "note");
  write(path("w/t.md"), "taken");
  write(path("w/t 2.md"), "unsaved text of a deleted file");
  open("w/n.md");
  open("w/t 2.md", true);
  std::lock_guard guard(store.lock);
  Relocation moved = relocate(store, held("w/n.md"), folder("w"), "t", nth_note_name, EntryType::File);
  EXPECT_EQ(moved.error, 0);
  EXPECT_EQ(moved.path, path("w/t 3.md"));
  EXPECT_EQ(read(path("w/t 3.md")), "note");
  EXPECT_EQ(read(path("w/t.md")), "taken");
  EXPECT_EQ(saved_path("w/t 3.md"), path("w/t 3.md"));
  EXPECT_EQ(saved_path("w/t 2.md"), path("w/t 2.md"));
  EXPECT_EQ(store.by_path.size(), 2u);
  // The source itself is no change at all.
  moved = relocate(store, held("w/t.md"), folder("w"), "t", nth_note_name, EntryType::File);
  EXPECT_EQ(moved.path, path("w/t.md"));
  moved = relocate(store, held("w/gone.md"), folder("w"), "x", nth_note_name, EntryType::File);
  EXPECT_EQ(moved.error, ENOENT);
}

TEST_F(Relocate, AFolderSkipsANameWithOpenDocumentsBelowIt) {
  make_dir(path("w/D"));
  make_dir(path("w/E"));
  write(path("w/D/d.md"), "d");
  write(path("w/E/e.md"), "unsaved text of a deleted folder");
  open("w/D/d.md");
  open("w/E/e.md", true);
  ASSERT_EQ(::rmdir(path("w/E").c_str()), 0);
  std::lock_guard guard(store.lock);
  Relocation moved = relocate(store, held("w/D"), folder("w"), "E", nth_plain_name, EntryType::Folder);
  EXPECT_EQ(moved.error, 0);
  EXPECT_EQ(moved.path, path("w/E 2"));
  EXPECT_EQ(saved_path("w/E 2/d.md"), path("w/E 2/d.md"));
  EXPECT_EQ(saved_path("w/E/e.md"), path("w/E/e.md"));
  EXPECT_EQ(store.by_path.size(), 2u);
}

}  // namespace
}  // namespace quillnest::vault
