// Saves killed at any moment: the note holds its old or its new bytes, and
// the next listing removes the temporary files they left.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "vault/atomic_write.hpp"
#include "vault/file_io.hpp"
#include "vault/sync.hpp"
#include "vault_commands_fixture.hpp"

namespace quillnest::vault {
namespace {

using KilledSaves = testing::VaultCommands;

std::vector<std::string> temporaries_in(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  while (dirent* e = dir ? ::readdir(dir) : nullptr)
    if (std::string_view(e->d_name).find(".quillnest-tmp-") != std::string_view::npos) names.emplace_back(e->d_name);
  if (dir) ::closedir(dir);
  return names;
}

void make_older(const std::string& path, int seconds) {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  struct timespec times[2] = {{now.tv_sec - seconds, 0}, {now.tv_sec - seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST_F(KilledSaves, LeaveTheOldOrTheNewBytesAndNoTemporaryFileAfterTheNextListing) {
  const std::string note = ws("big.md");
  const std::string old_bytes(5 << 20, 'o'), new_bytes(5 << 20, 'n');
  write(note, old_bytes);
  std::minstd_rand random(24);
  // On a loaded machine the writes wait on the disk's write-back; the rounds
  // then end at a time budget, so the test stays under its time limit.
  const auto budget_end = std::chrono::steady_clock::now() + std::chrono::seconds(45);
  for (int round = 0; round < 100 && (round < 10 || std::chrono::steady_clock::now() < budget_end); ++round) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // A kill loses nothing the page cache holds, so flushing to the disk only
      // makes each round wait on a busy machine's disk.
      set_sync_function([](int) { return 0; });
      for (int i = 0;; ++i) (void)atomic_write(note, i % 2 ? old_bytes : new_bytes);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 15000));
    ::kill(child, SIGKILL);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string seen = read(note);
    ASSERT_TRUE(seen == old_bytes || seen == new_bytes) << "round " << round << ": " << seen.size() << " bytes";
  }
  std::vector<std::string> left = temporaries_in(root);
  ASSERT_FALSE(left.empty()) << "no kill landed inside a save";
  // Process ids come round again: on a busy machine the id of a killed save
  // is soon another program's. Give one left-over the id of a process that
  // runs now, started after the save was killed.
  pid_t reused = ::fork();
  ASSERT_GE(reused, 0);
  if (reused == 0) {
    ::sleep(60);  // outlives the listing, never the test run
    ::_exit(0);
  }
  const std::string renamed = left.front().substr(0, left.front().rfind("-tmp-") + 5) + std::to_string(reused) + "-0";
  ASSERT_EQ(::rename(ws(left.front()).c_str(), ws(renamed).c_str()), 0);
  left.front() = renamed;
  // Only files older than a minute are left-overs; make them so.
  for (const std::string& name : left) make_older(ws(name), 120);

  ipc::Answer listed = call("vault_list", "{}");
  ASSERT_TRUE(listed.ok) << listed.body;
  EXPECT_EQ(listed.body, "[{\"path\":" + json::quote(note) + ",\"rel\":\"big.md\",\"kind\":\"note\"}]");
  EXPECT_EQ(temporaries_in(root), std::vector<std::string>{});
  const std::string seen = read(note);
  EXPECT_TRUE(seen == old_bytes || seen == new_bytes);
  ::kill(reused, SIGKILL);
  ::waitpid(reused, nullptr, 0);
}

// The process id of a process that has ended.
pid_t ended_process() {
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST_F(KilledSaves, OnlyOldTemporaryFilesOfEndedProcessesAreRemoved) {
  // Process 1 started before any of these files was written; this test's
  // own process started after the dates they are given.
  const std::string dead = std::to_string(ended_process()), alive = "1", reused = std::to_string(::getpid());
  make_dir(ws("sub"));
  make_dir(ws("images"));
  struct Case {
    std::string rel;
    int age;
    bool removed;
  } cases[] = {
      {".a.md.quillnest-tmp-" + dead + "-0", 120, true},
      {"sub/.b.md.quillnest-tmp-" + dead + "-7", 120, true},
      {"images/.paste-1.png.quillnest-tmp-" + dead + "-3", 120, true},
      {".fresh.md.quillnest-tmp-" + dead + "-1", 10, false},     // its save may still be under way elsewhere
      {".mine.md.quillnest-tmp-" + alive + "-2", 120, false},   // the process still runs
      {".gone.md.quillnest-tmp-" + reused + "-2", 120, true},   // its id is another process's now
      {".x.md.quillnest-tmp-" + dead + "-1x", 120, false},       // not a name the write makes
      {".x.md.quillnest-tmp-0-1", 120, false},
      {".hidden.md", 120, false},
  };
  for (const Case& c : cases) {
    write(ws(c.rel), "left");
    make_older(ws(c.rel), c.age);
  }
  const std::string folder_named_so = ws(".d.quillnest-tmp-" + dead + "-4");
  make_dir(folder_named_so);
  make_older(folder_named_so, 120);
  symlink(ws("sub"), ws(".l.quillnest-tmp-" + dead + "-5"));

  ASSERT_TRUE(call("vault_list", "{}").ok);
  for (const Case& c : cases) EXPECT_EQ(read(ws(c.rel)) != "left", c.removed) << c.rel;
  EXPECT_TRUE(is_folder(folder_named_so));
  struct stat st;
  EXPECT_EQ(::lstat(ws(".l.quillnest-tmp-" + dead + "-5").c_str(), &st), 0);
  std::vector<std::string> lines = log_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "INFO  quillnest_app_lib::vault] 清理残留临时文件: " + ws(".a.md.quillnest-tmp-" + dead + "-0")),
            lines.end());
}

TEST_F(KilledSaves, NothingIsRemovedThroughALinkOrOutsideTheWorkspace) {
  const std::string temp = ".o.md.quillnest-tmp-" + std::to_string(ended_process()) + "-0";
  const std::string outside = path("outside");
  make_dir(outside + "/pics");
  make_dir(ws("sub"));
  const std::string kept[] = {outside + "/" + temp, outside + "/pics/" + temp};
  for (const std::string& file : kept) write(file, "left");
  write(ws("sub/" + temp), "left");
  for (const std::string& file : {kept[0], kept[1], ws("sub/" + temp)}) make_older(file, 120);
  // A folder link out of the workspace, the root's images folder as one, and
  // a link to a folder of the workspace (swept where it really is).
  symlink(outside, ws("ext"));
  symlink(outside + "/pics", ws("images"));
  symlink(ws("sub"), ws("alias"));

  ASSERT_TRUE(call("vault_list", "{}").ok);
  for (const std::string& file : kept) EXPECT_EQ(read(file), "left") << file;
  EXPECT_EQ(temporaries_in(ws("sub")), std::vector<std::string>{});
}

}  // namespace
}  // namespace quillnest::vault
