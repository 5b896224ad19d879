// Renames are made durable: after the atomic write's rename the folder is
// flushed, and after a move the destination folder, each seen through an
// injected sync function.
#include <sys/stat.h>

#include <functional>
#include <mutex>

#include "vault/atomic_write.hpp"
#include "vault/file_io.hpp"
#include "vault/sync.hpp"
#include "vault_commands_fixture.hpp"

namespace quillnest::vault {
namespace {

using testing::args;

// One call of the sync function: a folder or a file, which one, and what the
// watched path held at that moment.
struct Synced {
  bool folder;
  ino_t inode;
  std::string watched;
};

std::mutex g_lock;
std::vector<Synced> g_synced;
std::string g_watched_path;

std::string bytes_at(const std::string& path) {
  int fd;
  if (open_regular_file(path, fd) != 0) return "(none)";
  FdGuard guard(fd);
  std::string out;
  return read_all(fd, out) == 0 ? out : "(unreadable)";
}

int recording_sync(int fd) {
  struct stat st;
  ::fstat(fd, &st);
  std::lock_guard guard(g_lock);
  g_synced.push_back({S_ISDIR(st.st_mode), st.st_ino, bytes_at(g_watched_path)});
  return 0;
}

ino_t inode_of(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class DurableRenames : public testing::VaultCommands {
 protected:
  void SetUp() override {
    VaultCommands::SetUp();
    set_sync_function(recording_sync);
  }
  void TearDown() override {
    set_sync_function(nullptr);
    VaultCommands::TearDown();
  }
  // Watches `path` and answers the syncs made while `run` runs.
  template <class F>
  std::vector<Synced> synced_during(const std::string& path, F&& run) {
    {
      std::lock_guard guard(g_lock);
      g_synced.clear();
      g_watched_path = path;
    }
    run();
    std::lock_guard guard(g_lock);
    return g_synced;
  }
};

TEST_F(DurableRenames, TheFileThenItsFolderAfterTheRename) {
  const std::string note = ws("n.md");
  write(note, "old");
  const struct {
    const char* what;
    std::function<void()> run;
  } writes[] = {
      {"atomic_write", [&] { ASSERT_EQ(atomic_write(note, "new"), 0); }},
      {"doc_save", [&] {
         open_note(note);
         replace_text(note, "new");
         EXPECT_EQ(call("doc_save", args({{"path", note}})).body, "null");
       }},
  };
  for (const auto& w : writes) {
    write(note, "old");
    std::vector<Synced> seen = synced_during(note, w.run);
    ASSERT_EQ(seen.size(), 2u) << w.what;
    EXPECT_FALSE(seen[0].folder) << w.what;
    EXPECT_EQ(seen[0].watched, "old") << w.what << ": the temporary file is flushed before the rename";
    EXPECT_TRUE(seen[1].folder) << w.what;
    EXPECT_EQ(seen[1].inode, inode_of(root)) << w.what;
    EXPECT_EQ(seen[1].watched, "new") << w.what << ": the folder is flushed after the rename";
  }
}

TEST_F(DurableRenames, TheDestinationFolderAfterAMove) {
  make_dir(ws("Dest"));
  make_dir(ws("F"));
  write(ws("F/f.md"), "f");
  write(ws("m.md"), "moved");
  write(ws("r.md"), "renamed");
  const struct {
    const char* command;
    std::string json_args;
    std::string moved_to, watched, folder;
  } cases[] = {
      {"note_move", args({{"path", ws("m.md")}, {"dest", "Dest/Sub"}}), ws("Dest/Sub/m.md"), ws("Dest/Sub/m.md"),
       ws("Dest/Sub")},
      {"note_rename", args({{"path", ws("r.md")}, {"name", "r2"}}), ws("r2.md"), ws("r2.md"), root},
      {"folder_move", args({{"path", ws("F")}, {"dest", "Dest"}}), ws("Dest/F"), ws("Dest/F/f.md"), ws("Dest")},
  };
  for (const auto& c : cases) {
    std::vector<Synced> seen =
        synced_during(c.watched, [&] { EXPECT_EQ(path_of(c.command, c.json_args), c.moved_to) << c.command; });
    ASSERT_EQ(seen.size(), 1u) << c.command;
    EXPECT_TRUE(seen[0].folder) << c.command;
    EXPECT_EQ(seen[0].inode, inode_of(c.folder)) << c.command;
    EXPECT_NE(seen[0].watched, "(none)") << c.command << ": flushed after the rename";
  }
}

}  // namespace
}  // namespace quillnest::vault
